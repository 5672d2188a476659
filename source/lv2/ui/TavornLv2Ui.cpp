// The plug-in's window in LV2 hosts: the C interface hosts call, over Lv2Window. It reaches the
// engine only through the plug-in's ports, so it works in hosts that run the plug-in in
// another process, and asks a host for no more than an X11 parent and idle calls.

#include "Lv2Window.h"

#include "ProductIdentity.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
using vell::lv2::Lv2Window;

const LV2_Feature* featureOf (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

bool hasFeature (const LV2_Feature* const* features, const char* uri)
{
    return featureOf (features, uri) != nullptr;
}

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    const auto* feature = featureOf (features, uri);
    return feature != nullptr ? feature->data : nullptr;
}

Lv2Window& windowOf (LV2UI_Handle handle)
{
    return *static_cast<Lv2Window*> (handle);
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (pluginUri == nullptr || std::string_view (pluginUri) != vell::identity::lv2Uri || write == nullptr
        || widget == nullptr)
        return nullptr;

    // Without idle calls nothing would ever be drawn: a host that makes none is better off
    // showing its own controls. The feature's presence is the host's promise; it carries no data.
    auto* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
    if (parent == nullptr || ! hasFeature (features, LV2_UI__idleInterface))
        return nullptr;

    const vell::lv2::PortLink::Host host { write, controller,
                                           static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)) };
    const auto* hostResize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));

    try
    {
        // No widget when the framework could not reach the X server the host's window is on.
        auto window = std::make_unique<Lv2Window> (parent, host, hostResize);
        if ((*widget = window->widget()) == nullptr)
            return nullptr;
        return window.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanup (LV2UI_Handle handle)
{
    delete static_cast<Lv2Window*> (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    windowOf (handle).portEvent (port, bufferSize, format, buffer);
}

int idle (LV2UI_Handle handle)
{
    windowOf (handle).idle();
    return 0;
}

int resize (LV2UI_Feature_Handle handle, int width, int height)
{
    return windowOf (handle).resize (width, height);
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    // As extension data the handle goes unused: the host passes the window's own.
    static const LV2UI_Resize resizeInterface { nullptr, resize };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const std::string uiUri { vell::identity::lv2UiUri };

} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor { uiUri.c_str(), instantiate, cleanup, portEvent, extensionData };
    return index == 0 ? &descriptor : nullptr;
}
