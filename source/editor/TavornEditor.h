#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KeyboardDial.h"

namespace vell
{

class TavornProcessor;

// The plug-in window: two macro dials, the Lift style selector, the Mass settings panel and the
// meters, laid out in a 720 x 460 design space scaled to the window. Built by the processor each
// time the host opens the window and owned by the host. Everything here runs on the message
// thread; the only thing it reads from the audio side is the processor's five relaxed atomic meter
// values, polled at 30 Hz. Nothing it holds is saved: a new window starts with the panel closed.
class TavornEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    explicit TavornEditor (TavornProcessor& owner);
    ~TavornEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    // The look of every control in the window: dials, the settings button, the selectors and the
    // value boxes. Drawing only; it holds no state.
    class DialLook : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
        juce::Font getComboBoxFont (juce::ComboBox& box) override;
        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
        juce::Label* createSliderTextBox (juce::Slider& slider) override;
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    };

private:
    void configureMacroDial (juce::Slider& slider, const juce::String& componentId, const juce::String& name,
                             const juce::String& description, juce::Colour accent);
    void configureDetailSlider (juce::Slider& slider, const juce::String& componentId, const juce::String& title,
                                const juce::String& description);
    void configureMassSettingsButton();
    void configureLiftStyleBox();
    void configureMassVoicingBox();
    void configurePopupMenuColours();
    void attachParameters();

    // The Lift style selector stands for three parameters: liftProfile, liftAscend, liftBloom.
    void showLiftStyle();
    void chooseLiftStyle (int itemId);

    void setMassSettingsOpen (bool open);
    bool isMassSettingsOpen() const;

    // Copies the processor's meter values; true when any of them differs from what is shown.
    bool pollMeters();

    // Declared first so it outlives every control that draws with it.
    DialLook dialLook;
    TavornProcessor& processorRef;

    std::unique_ptr<juce::Drawable> identityDrawable;
    juce::Image brandImage;

    KeyboardDial massDial;
    KeyboardDial liftDial;
    juce::Slider massToneSlider;
    juce::Slider massDriveSlider;
    juce::TextButton massSettingsButton { "Tone / Drive" };
    juce::ComboBox liftStyleBox;
    juce::ComboBox massVoicingBox;

    // After the controls, so they are destroyed before them.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> massAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> liftAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> massToneAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> massDriveAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> massVoicingAttachment;
    std::unique_ptr<juce::ParameterAttachment> liftProfileAttachment;
    std::unique_ptr<juce::ParameterAttachment> liftAscendAttachment;
    std::unique_ptr<juce::ParameterAttachment> liftBloomAttachment;

    int liftProfileIndex = 0;
    bool liftAscendOn = false;
    bool liftBloomOn = false;

    float shownInputPeak = 0.0f;
    float shownOutputPeak = 0.0f;
    float shownGainReductionDb = 0.0f;
    float shownLiftHighPassHz = 0.0f;
    float shownAmbienceLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavornEditor)
};

} // namespace vell
