#pragma once

#include <gtest/gtest.h>

#include "editor/TavornEditor.h"
#include "plugin/TavornProcessor.h"

namespace vell::test
{

// A processor and a window on it, the window destroyed first as a host does.
struct EditorFixture : ::testing::Test
{
    TavornProcessor processor;
    std::unique_ptr<TavornEditor> editor;

    void SetUp() override { openEditor(); }
    void TearDown() override { editor.reset(); }

    void openEditor()
    {
        editor.reset();
        editor = std::make_unique<TavornEditor> (processor);
    }

    template <typename ComponentType>
    ComponentType& child (const juce::String& componentId) const
    {
        auto* found = dynamic_cast<ComponentType*> (editor->findChildWithID (componentId));
        if (found == nullptr)
            throw std::runtime_error ("no child " + componentId.toStdString());
        return *found;
    }

    juce::Slider& slider (const juce::String& id) const { return child<juce::Slider> (id); }
    juce::ComboBox& comboBox (const juce::String& id) const { return child<juce::ComboBox> (id); }
    juce::TextButton& settingsButton() const { return child<juce::TextButton> ("massSettings"); }

    float parameterValue (const char* id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // What a host does when it automates a parameter.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// A bare test display has no window manager, so some atoms a window asks for do not exist; the
// X errors that follow are harmless but fatal unless handled, and JUCE handles them only in
// stand-alone applications. Call before putting a window on the desktop.
void ignoreXErrors();

inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Blocks of a constant-magnitude signal: +level and -level alternating, so the block peak is
// exactly the level.
inline void feedBlocks (TavornProcessor& processor, float level, int numBlocks, int blockSize = 480)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (i % 2 == 0) ? level : -level);

        processor.processBlock (buffer, midi);
    }
}

inline juce::Image renderEditor (TavornEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

// The pixel under a design-space point at the window's current scale.
inline juce::Colour pixelAtDesignPoint (const juce::Image& image, float designX, float designY)
{
    const auto x = (int) (designX * (float) image.getWidth() / 720.0f);
    const auto y = (int) (designY * (float) image.getHeight() / 460.0f);
    return image.getPixelAt (x, y);
}

inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Opaque `over` with the given alpha laid on an opaque `under`.
inline juce::Colour blended (juce::Colour under, juce::Colour over, float alpha)
{
    return under.overlaidWith (over.withAlpha (alpha));
}

} // namespace vell::test
