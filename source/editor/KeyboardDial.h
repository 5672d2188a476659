#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vell
{

// A dial whose keys move it as the page's dials move: the arrows by a hundredth of its range,
// Page Up and Page Down by a tenth, Home and End to its ends (the framework's slider steps the
// arrows by its interval, a thousandth here, and ignores the others).
class KeyboardDial : public juce::Slider
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getModifiers().isAnyModifierKeyDown())
            return juce::Slider::keyPressed (key);

        const double range = getMaximum() - getMinimum();
        const int code = key.getKeyCode();
        double target;
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
            target = getValue() + range / 100.0;
        else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
            target = getValue() - range / 100.0;
        else if (code == juce::KeyPress::pageUpKey)
            target = getValue() + range / 10.0;
        else if (code == juce::KeyPress::pageDownKey)
            target = getValue() - range / 10.0;
        else if (code == juce::KeyPress::homeKey)
            target = getMinimum();
        else if (code == juce::KeyPress::endKey)
            target = getMaximum();
        else
            return juce::Slider::keyPressed (key);

        // The slider keeps the value on its interval and within its range.
        setValue (juce::jlimit (getMinimum(), getMaximum(), target), juce::sendNotificationSync);
        return true;
    }
};

} // namespace vell
