#include "HostMessageLoop.h"

namespace juce
{
// The framework's own step of its message loop on Linux: everything ready on its file
// descriptors (its message queue, the X connection) is dispatched. False when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vell::lv2
{
namespace
{
    // A bound on one idle call, so that a window that keeps posting to itself cannot hold the
    // host's GUI thread; what is left waits for the next call.
    constexpr int maxDispatchesPerIdle = 256;
} // namespace

HostMessageLoop::HostMessageLoop()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void HostMessageLoop::dispatchPending()
{
    // Claimed again on every call: it costs nothing, and the framework's checks then hold for
    // whichever thread the host drives its windows from, even one other than the opener's.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    for (int i = 0; i < maxDispatchesPerIdle; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

} // namespace vell::lv2
