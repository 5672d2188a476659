/*
 * Plays the host's side of an LV2 window on a real X server. The constructor connects to X, makes
 * the parent window and fetches the module's descriptor; open() then passes features and callbacks
 * to the module, and port events, idle calls and resizes act on the instance it returns. Mouse and
 * keyboard input goes through the X server instead, so the window receives it on its own
 * connection. What the window reports comes back through the static callbacks, which append to one
 * list in order of arrival. Callers idle between an input and the check of its effect.
 */
#include "X11UiHost.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tavorn_test
{
namespace
{
    // Larger than 1152 x 736, the largest size the tests see the window take, which leaves room
    // beside it to park the pointer.
    constexpr int parentWidth = 1400;
    constexpr int parentHeight = 900;

    // In microseconds: 2 ms a round, so idle (30) takes at least 60 ms and 500 failed connection
    // attempts about a second.
    constexpr useconds_t pauseBetweenRounds = 2000;
    constexpr int maxConnectAttempts = 500;

    // X errors of every connection of the process, the window's own included: Xlib's handler is
    // one for all, and its default ends the process.
    std::vector<XErrorEvent> xErrors;

    int recordXError (Display*, XErrorEvent* error)
    {
        // Returning lets the process go on; the failed request shows up only in this list.
        xErrors.push_back (*error);
        return 0;
    }

    // Loaded once per process, as hosts keep a module loaded while any of its windows may open.
    const LV2UI_Descriptor* loadDescriptor()
    {
        // A static's initialiser runs once, and again on the next call if it threw. The module is
        // never unloaded, so the descriptor stays valid for every later host.
        static const LV2UI_Descriptor* const descriptor = []() -> const LV2UI_Descriptor*
        {
            // RTLD_NOW makes an unresolved function fail here rather than at its first call;
            // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
            void* module = dlopen (TAVORN_LV2_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                throw std::runtime_error (std::string ("cannot load the window's module: ") + dlerror());
            auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (module, "lv2ui_descriptor"));
            if (entry == nullptr)
                throw std::runtime_error ("the module has no lv2ui_descriptor");
            // The module answers null past its last descriptor, which ends the loop.
            for (std::uint32_t i = 0; auto* d = entry (i); ++i)
                if (std::strcmp (d->URI, TAVORN_LV2_URI "#ui") == 0)
                    return d;
            throw std::runtime_error ("the module does not offer " TAVORN_LV2_URI "#ui");
        }();
        return descriptor;
    }
} // namespace

X11UiHost::X11UiHost()
{
    // Installed before the first connection, so no error meets the default handler.
    XSetErrorHandler (recordXError);
    // Right after the window's own connection closes, a busy server may turn a new one away for
    // a moment ("resource temporarily unavailable").
    for (int attempt = 0; attempt < maxConnectAttempts && x11 == nullptr; ++attempt)
        if ((x11 = XOpenDisplay (nullptr)) == nullptr)
            usleep (pauseBetweenRounds);
    if (x11 == nullptr)
        throw std::runtime_error ("no X display (run under xvfb-run)");

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (x11, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error ("the X server has no XTest");

    const int screen = DefaultScreen (x11);
    parentWindow = XCreateSimpleWindow (x11, RootWindow (x11, screen), 0, 0, parentWidth, parentHeight, 0,
                                        BlackPixel (x11, screen), BlackPixel (x11, screen));
    XMapRaised (x11, parentWindow);
    sync();

    descriptor = loadDescriptor();
    idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    resizeInterface = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));

    // The module hands `this` back as the handle, and the static callbacks cast it to reach this
    // host.
    resizeFeature = { this, resize };
    touchFeature = { this, touch };
}

X11UiHost::~X11UiHost()
{
    // The window goes first, while its parent and the connection still exist.
    close();
    XDestroyWindow (x11, parentWindow);
    XCloseDisplay (x11);
}

bool X11UiHost::open (const std::vector<std::string>& withheldFeatures)
{
    // The parent's data is the window id itself, cast to a pointer, not the address of a variable.
    const LV2_Feature parentFeature { LV2_UI__parent, (void*) parentWindow };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature resizeFeatureEntry { LV2_UI__resize, &resizeFeature };
    const LV2_Feature touchFeatureEntry { LV2_UI__touch, &touchFeature };
    std::vector<const LV2_Feature*> features;
    // Compares a std::string with the URI's characters, so a withheld name need not be the same
    // pointer.
    for (const auto* feature : { &parentFeature, &idleFeature, &resizeFeatureEntry, &touchFeatureEntry })
        if (std::find (withheldFeatures.begin(), withheldFeatures.end(), feature->URI) == withheldFeatures.end())
            features.push_back (feature);
    // LV2 finds the end of the feature array by this null.
    features.push_back (nullptr);

    ui = descriptor->instantiate (descriptor, TAVORN_LV2_URI, TAVORN_LV2_BUNDLE, write, this, &widget, features.data());
    return ui != nullptr && widget != nullptr;
}

void X11UiHost::close()
{
    if (ui != nullptr)
        descriptor->cleanup (ui);
    // Cleared so that the destructor's close() after an explicit one does not clean up twice.
    ui = nullptr;
    widget = nullptr;
    sync();
}

void X11UiHost::portEvent (std::uint32_t port, float value)
{
    // Format 0 means a single float, which `value` holds for the length of the call.
    descriptor->port_event (ui, port, sizeof (float), 0, &value);
}

void X11UiHost::portEventsShown (const std::vector<std::pair<std::uint32_t, float>>& events)
{
    // The picture must be taken before the events are sent. Values that leave every pixel as it
    // was would keep the wait below from ending.
    const auto before = windowPixels();
    for (const auto& [port, value] : events)
        portEvent (port, value);
    idleUntil ([&] { return windowPixels() != before; });
}

void X11UiHost::idle (int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        // Non-zero is how LV2's idle interface says the user closed the window.
        if (idleInterface->idle (ui) != 0)
            throw std::runtime_error ("the window says it was closed");
        sync();
        usleep (pauseBetweenRounds);
    }
}

bool X11UiHost::idleUntil (const std::function<bool()>& done)
{
    // Tested before the first idle call, so a condition that already holds costs no round.
    while (! done())
        idle();
    return true;
}

int X11UiHost::hostResize (int width, int height)
{
    // The parent takes the full size asked for, even where the window then stops at its own limit.
    XResizeWindow (x11, parentWindow, (unsigned) width, (unsigned) height);
    sync();
    return resizeInterface->ui_resize (ui, width, height);
}

void X11UiHost::pressMouse (int x, int y)
{
    // A faked button event carries no position; it lands wherever the pointer is.
    dragMouse (x, y);
    XTestFakeButtonEvent (x11, 1, True, CurrentTime);
    sync();
}

void X11UiHost::dragMouse (int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates. Translating on each call follows the window's
    // present place, and points outside it work too.
    XTranslateCoordinates (x11, window(), DefaultRootWindow (x11), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (x11, DefaultScreen (x11), rootX, rootY, CurrentTime);
    sync();
}

void X11UiHost::releaseMouse()
{
    XTestFakeButtonEvent (x11, 1, False, CurrentTime);
    sync();
}

void X11UiHost::pressKey (unsigned long keySym)
{
    // XTest takes key codes, not symbols. No modifier is held, so a symbol that needs Shift would
    // arrive as the key's plain one.
    const auto code = XKeysymToKeycode (x11, keySym);
    XTestFakeKeyEvent (x11, code, True, CurrentTime);
    XTestFakeKeyEvent (x11, code, False, CurrentTime);
    sync();
}

bool X11UiHost::isViewable() const
{
    XWindowAttributes attributes {};
    // IsViewable, unlike merely mapped, also requires that every ancestor is mapped.
    return XGetWindowAttributes (x11, window(), &attributes) != 0 && attributes.map_state == IsViewable;
}

std::pair<int, int> X11UiHost::windowSize() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (x11, window(), &attributes);
    return { attributes.width, attributes.height };
}

std::vector<std::uint32_t> X11UiHost::windowPixels() const
{
    const auto [width, height] = windowSize();
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage (x11, window(), 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    // Empty when the server refuses the picture, as it does for a window not yet viewable; the
    // refusal is also recorded as an X error.
    if (image == nullptr)
        return pixels;
    pixels.reserve ((std::size_t) width * (std::size_t) height);
    // Row by row from the top, so pixel (x, y) is at y * width + x and two pictures of one size
    // compare directly.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back ((std::uint32_t) XGetPixel (image, x, y));
    XDestroyImage (image);
    return pixels;
}

int X11UiHost::numChildrenOfParent() const
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned numChildren = 0;
    XQueryTree (x11, parentWindow, &root, &parentOfParent, &children, &numChildren);
    // Xlib allocates the list and leaves it to the caller to free; it is null when there are no
    // children.
    if (children != nullptr)
        XFree (children);
    return (int) numChildren;
}

std::vector<std::string> X11UiHost::unexpectedXErrors()
{
    std::vector<std::string> unexpected;
    for (const auto& error : xErrors)
        if (error.error_code != BadAtom)
            unexpected.push_back ("error " + std::to_string (error.error_code) + " of request "
                                  + std::to_string (error.request_code));
    // Drops the ignored errors too, so the next call starts from nothing, whichever host asks.
    xErrors.clear();
    return unexpected;
}

std::vector<HostEvent> X11UiHost::writes() const
{
    std::vector<HostEvent> result;
    for (const auto& event : recorded)
        if (event.kind == HostEvent::Kind::write)
            result.push_back (event);
    return result;
}

void X11UiHost::write (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                       const void* buffer)
{
    auto& host = *static_cast<X11UiHost*> (controller);
    // Anything but one plain float is counted without reading its buffer.
    if (format != 0 || size != sizeof (float))
    {
        ++host.numOtherWrites;
        return;
    }
    host.recorded.push_back ({ HostEvent::Kind::write, port, *static_cast<const float*> (buffer) });
}

void X11UiHost::touch (LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed)
{
    static_cast<X11UiHost*> (handle)->recorded.push_back ({ grabbed ? HostEvent::Kind::touch : HostEvent::Kind::release, port });
}

int X11UiHost::resize (LV2UI_Feature_Handle handle, int width, int height)
{
    auto& host = *static_cast<X11UiHost*> (handle);
    // Records the request, then grants it by sizing the parent to match. The X request may wait in
    // Xlib's queue until the next sync().
    host.recorded.push_back ({ HostEvent::Kind::resize, 0, 0.0f, width, height });
    XResizeWindow (host.x11, host.parentWindow, (unsigned) width, (unsigned) height);
    return 0;
}

void X11UiHost::sync() const
{
    // Waits until the server has handled every request sent so far, so their errors are recorded
    // by the time it returns. False keeps queued events.
    XSync (x11, False);
}

} // namespace tavorn_test
