#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace tavorn_test
{

// Xlib's names, without its macros (which clash with the test framework's).
using XWindowId = unsigned long;
using XDisplay = _XDisplay;

// What the window told the host, in order: a port written or touched, or a size it asked for.
struct HostEvent
{
    enum class Kind
    {
        write,
        touch,
        release,
        resize
    };

    Kind kind;
    std::uint32_t port = 0;
    float value = 0.0f;
    int width = 0;
    int height = 0;
};

// A plain X11 host for the window's module, written against LV2's C interface only: it loads the
// module, gives it a real top-level X window as parent, the idle interface, the resize and touch
// features, records everything the window sends back and drives it with port events, idle calls
// and (through XTest) the mouse and keyboard, as the X server delivers them to any window.
class X11UiHost
{
public:
    X11UiHost();
    ~X11UiHost();

    // Instantiates the window with every feature the host has, or all but those named; false if
    // the module refused.
    bool open (const std::vector<std::string>& withheldFeatures = {});
    void close(); // cleanup

    void portEvent (std::uint32_t port, float value);
    // Port events that change what the window shows, and idle until it has drawn the change.
    void portEventsShown (const std::vector<std::pair<std::uint32_t, float>>& events);
    void idle (int rounds = 1);
    // Runs idle until done() holds, however long a busy machine takes (CTest's timeout ends a
    // wait for something that never comes). True, so a caller can assert it.
    bool idleUntil (const std::function<bool()>& done);

    int hostResize (int width, int height); // through the window's resize interface

    // Mouse and keyboard, in the window's own pixel coordinates.
    void pressMouse (int x, int y);
    void dragMouse (int x, int y);
    void releaseMouse();
    void pressKey (unsigned long keySym);

    XWindowId window() const { return (XWindowId) widget; }
    bool isViewable() const;
    std::pair<int, int> windowSize() const;
    std::vector<std::uint32_t> windowPixels() const;
    int numChildrenOfParent() const;

    // X errors in the process since the last call, other than those a display without a window
    // manager causes: window properties named by atoms that only a window manager creates.
    static std::vector<std::string> unexpectedXErrors();

    const std::vector<HostEvent>& events() const { return recorded; }
    std::vector<HostEvent> writes() const;
    void clearEvents() { recorded.clear(); }
    int writesInOtherFormats() const { return numOtherWrites; } // anything but one float

private:
    static void write (LV2UI_Controller, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    static void touch (LV2UI_Feature_Handle, std::uint32_t port, bool grabbed);
    static int resize (LV2UI_Feature_Handle, int width, int height);

    void sync() const;

    XDisplay* x11 = nullptr;
    XWindowId parentWindow = 0;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* resizeInterface = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;

    LV2UI_Resize resizeFeature {};
    LV2UI_Touch touchFeature {};

    std::vector<HostEvent> recorded;
    int numOtherWrites = 0;
};

} // namespace tavorn_test
