#pragma once

#include "HostMessageLoop.h"
#include "PortLink.h"

#include "plugin/TavornProcessor.h"

#include <lv2/ui/ui.h>

#include <memory>

namespace vell::lv2
{

// One open window in an LV2 host: the product's editor, embedded in the X11 window the host
// gives as parent, over a model (a TavornProcessor that never plays) tied to the plug-in's ports.
// The editor keeps its own size limits and aspect ratio: a host that resizes the window gets the
// nearest size the editor allows; a size the editor takes itself (its first, or one the user
// drags its corner to) is passed to the host's resize feature when it offers one. Built,
// driven and destroyed on the host's GUI thread.
class Lv2Window : private juce::ComponentListener
{
public:
    Lv2Window (void* parentWindow, PortLink::Host host, const LV2UI_Resize* hostResize);
    ~Lv2Window() override;

    LV2UI_Widget widget() const;

    void portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);
    void idle();
    int resize (int width, int height);

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void tellHostSize();

    // First, so the framework outlives everything below it.
    HostMessageLoop messageLoop;
    TavornProcessor model;
    PortLink ports;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2Window)
};

} // namespace vell::lv2
