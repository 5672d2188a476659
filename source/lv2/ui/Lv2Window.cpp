#include "Lv2Window.h"

namespace vell::lv2
{

Lv2Window::Lv2Window (void* parentWindow, PortLink::Host host, const LV2UI_Resize* hostResize_)
    : ports (model, host),
      hostResize (hostResize_),
      editor (model.createEditorIfNeeded())
{
    editor->addToDesktop (0, parentWindow);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    editor->addComponentListener (this);
    tellHostSize();
}

Lv2Window::~Lv2Window()
{
    editor->removeComponentListener (this);
    model.editorBeingDeleted (editor.get());
    editor.reset();
}

LV2UI_Widget Lv2Window::widget() const
{
    return editor->getWindowHandle();
}

void Lv2Window::portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer)
{
    ports.portEvent (port, bufferSize, format, buffer);
}

void Lv2Window::idle()
{
    messageLoop.dispatchPending();
}

int Lv2Window::resize (int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1;

    // The host has already sized its own window: telling it the editor's nearest size back
    // could start a tug of war with a host that insists on its own.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    editor->setBoundsConstrained ({ 0, 0, width, height });
    return 0;
}

void Lv2Window::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost)
        tellHostSize();
}

void Lv2Window::tellHostSize()
{
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, editor->getWidth(), editor->getHeight());
}

} // namespace vell::lv2
