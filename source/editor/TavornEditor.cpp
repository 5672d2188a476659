/*
 * Styles the window's controls, ties them to the processor's parameters and places them. The
 * constructor runs in a fixed order: each control is configured, then attachParameters() connects
 * them, then setSize() causes the first layout, and only then does the meter timer start. The
 * sliders and the voicing box each follow one parameter through a stock JUCE attachment. The Lift
 * selector stands for three parameters, so three callbacks each store one value in a field and
 * call showLiftStyle(), while a user's choice goes back through chooseLiftStyle(). resized() turns
 * the design table's boxes into pixels for the current window size.
 */
#include "TavornEditor.h"

#include "DesignSpace.h"
#include "EmbeddedArtwork.h"
#include "Palette.h"
#include "WindowDesign.h"
#include "lift/LiftVoiceCatalogue.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/TavornProcessor.h"

namespace vell
{
namespace
{

// With 200 pixels for the full range, a 50 pixel drag moves a dial by a quarter of its travel.
constexpr int dialDragPixelsForFullRange = 200;

// Passed to Colour::brighter(), which moves each channel towards 255: the outline's red goes from
// 73 to about 100.
constexpr float selectorOutlineBrightening = 0.18f;
// A fraction of the way from the panel colour to the Mass accent: red goes from 21 to about 51, so
// the lit button stays dark behind its accent text.
constexpr float settingsButtonOnTint = 0.13f;

// The limits come to 576 x 368 and 1152 x 736, both in the design's own proportions, so they agree
// with the fixed aspect ratio set in the constructor.
constexpr int minimumWidth = (int) (design::smallestScale * design::width);
constexpr int minimumHeight = (int) (design::smallestScale * design::height);
constexpr int maximumWidth = (int) (design::largestScale * design::width);
constexpr int maximumHeight = (int) (design::largestScale * design::height);

constexpr int meterRefreshHz = 30;

const auto& layout = design::controls;

} // namespace

TavornEditor::TavornEditor (TavornProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processorRef (owner),
      identityDrawable (makeIdentityDrawable()),
      brandImage (makeBrandImage())
{
    setTitle (juce::String (identity::productName.data()));
    // An opaque component promises to fill its whole area, so paint() must leave no pixel
    // uncovered.
    setOpaque (true);

    configureMacroDial (massDial, "mass", "Mass", "Compression and saturation", palette::massAccent);
    configureMacroDial (liftDial, "lift", "Lift", "Filter sweep and ambience", palette::liftAccent);
    // Tab order is spread over several methods: the dials take 1 and 2, the settings button 3 and
    // the Lift selector 4. The panel's controls set no number, which JUCE sorts after the numbered
    // ones.
    massDial.setExplicitFocusOrder (1);
    liftDial.setExplicitFocusOrder (2);

    configureDetailSlider (massToneSlider, "massTone", "Tone", "Shape the saturation from warm to bright");
    configureDetailSlider (massDriveSlider, "massDrive", "Input drive", "Set how hard Mass is driven");

    configureMassSettingsButton();
    configureLiftStyleBox();
    configureMassVoicingBox();
    configurePopupMenuColours();
    // Must follow the configure calls: the voicing attachment picks its item as soon as it is
    // created, so the box has to be filled by then.
    attachParameters();

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // Calls resized() at once, so it comes after every control has been set up.
    setSize (designWidth, designHeight);

    // Does one tick's work now instead of leaving the window about 33 ms without it until the
    // timer first fires.
    timerCallback();
    startTimerHz (meterRefreshHz);
}

TavornEditor::~TavornEditor()
{
    stopTimer();

    // The list must name each control that was given dialLook, so none still refers to it when the
    // members are destroyed. A new control using that look has to be added here.
    for (auto* control : std::initializer_list<juce::Component*> { &massDial, &liftDial, &massToneSlider, &massDriveSlider,
                                                                   &massSettingsButton, &liftStyleBox, &massVoicingBox })
        control->setLookAndFeel (nullptr);
}

void TavornEditor::configureMacroDial (juce::Slider& slider, const juce::String& componentId, const juce::String& name,
                                       const juce::String& description, juce::Colour accent)
{
    slider.setComponentID (componentId);
    slider.setName (name);
    slider.setTitle (name);
    slider.setDescription (description);
    slider.setTooltip (description + ". Double-click the dial to reset.");

    slider.setWantsKeyboardFocus (true);
    slider.setLookAndFeel (&dialLook);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The sweep is 270 degrees, from 225 to 495, so the half-way position is 360, straight up. The
    // last argument stops a drag at either end instead of letting it wrap round to the other.
    slider.setRotaryParameters (design::dial.startAngle, design::dial.endAngle, true);

    // Both macros rest at 0, the bottom of their range; Alt-click does the same as a double-click.
    slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    slider.setMouseDragSensitivity (dialDragPixelsForFullRange);
    // Keeps a drag proportional to distance, whatever its speed, which is what makes the pixel
    // count above hold.
    slider.setVelocityBasedMode (false);

    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.setColour (juce::Slider::textBoxTextColourId, palette::textColour);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, palette::panelColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.4f));

    // False leaves the box editable. Its 24 pixels come out of the dial's scaled area: at scale 1
    // the 149 pixel height leaves 125 for the dial, at 0.8 about 95.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) layout.dialValueBox.width, (int) layout.dialValueBox.height);
    addAndMakeVisible (slider);
}

void TavornEditor::configureDetailSlider (juce::Slider& slider, const juce::String& componentId,
                                          const juce::String& title, const juce::String& description)
{
    slider.setComponentID (componentId);
    slider.setTitle (title);
    slider.setDescription (description);
    slider.setTooltip (description);

    slider.setWantsKeyboardFocus (true);
    slider.setLookAndFeel (&dialLook);

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The 64 pixel box leaves about 102 of the slider's 166 pixels for the track at scale 1, and
    // about 69 at 0.8.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, (int) layout.detailValueBox.width, (int) layout.detailValueBox.height);

    slider.setColour (juce::Slider::backgroundColourId, palette::outlineColour);
    slider.setColour (juce::Slider::trackColourId, palette::massAccent.withAlpha (0.65f));
    slider.setColour (juce::Slider::thumbColourId, palette::massAccent);
    slider.setColour (juce::Slider::textBoxTextColourId, palette::textColour);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, palette::panelColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, palette::massAccent.withAlpha (0.4f));

    // Added hidden, because the settings panel starts closed and this slider belongs to it.
    addChildComponent (slider);
}

void TavornEditor::configureMassSettingsButton()
{
    massSettingsButton.setComponentID ("massSettings");
    massSettingsButton.setTitle ("Mass tone, voicing and input drive");
    massSettingsButton.setTooltip ("Adjust tone, voicing and input drive");
    massSettingsButton.setLookAndFeel (&dialLook);

    massSettingsButton.setColour (juce::TextButton::buttonColourId, palette::panelColour);
    massSettingsButton.setColour (juce::TextButton::buttonOnColourId,
                                  palette::panelColour.interpolatedWith (palette::massAccent, settingsButtonOnTint));
    massSettingsButton.setColour (juce::TextButton::textColourOffId, palette::mutedTextColour);
    massSettingsButton.setColour (juce::TextButton::textColourOnId, palette::massAccent);

    // The button flips its state before onClick runs, so the handler below reads the new state,
    // not the one before the click.
    massSettingsButton.setClickingTogglesState (true);
    massSettingsButton.setWantsKeyboardFocus (true);
    massSettingsButton.setExplicitFocusOrder (3);
    massSettingsButton.onClick = [this] { setMassSettingsOpen (massSettingsButton.getToggleState()); };
    addAndMakeVisible (massSettingsButton);
}

void TavornEditor::configureLiftStyleBox()
{
    liftStyleBox.setComponentID ("liftStyle");
    liftStyleBox.setTitle ("Lift profile");
    liftStyleBox.setTooltip ("Choose a buildup profile");
    liftStyleBox.setLookAndFeel (&dialLook);

    liftStyleBox.setColour (juce::ComboBox::backgroundColourId, palette::panelColour);
    liftStyleBox.setColour (juce::ComboBox::outlineColourId, palette::outlineColour.brighter (selectorOutlineBrightening));
    liftStyleBox.setColour (juce::ComboBox::textColourId, palette::liftAccent);
    liftStyleBox.setColour (juce::ComboBox::arrowColourId, palette::liftAccent);

    // The profiles first, then the styles the switches reach; an item's ID is its style + 1.
    liftStyleBox.addItemList (choiceNamesOf (Parameter::liftProfile), 1);
    // Numbering carries on from the profiles, which is gapless only while choiceNamesOf() returns
    // exactly numLiftProfiles names. IDs start at 1 because ComboBox keeps 0 for "nothing
    // selected".
    for (int style = numLiftProfiles; style < numLiftStyles; ++style)
        liftStyleBox.addItem (juce::String (std::string (liftStyleNames[(size_t) style])), style + 1);

    liftStyleBox.setExplicitFocusOrder (4);
    // Passes an item ID, not a style, so the receiver has to subtract 1. Selecting an item from
    // code also lands here unless it is done with dontSendNotification.
    liftStyleBox.onChange = [this] { chooseLiftStyle (liftStyleBox.getSelectedId()); };
    addAndMakeVisible (liftStyleBox);
}

void TavornEditor::configureMassVoicingBox()
{
    massVoicingBox.setComponentID ("massVoicing");
    massVoicingBox.setTitle ("Mass voicing");
    massVoicingBox.setTooltip ("Tilt shapes the output. Focus drives a frequency band into saturation.");
    massVoicingBox.setLookAndFeel (&dialLook);

    massVoicingBox.setColour (juce::ComboBox::backgroundColourId, palette::panelColour);
    massVoicingBox.setColour (juce::ComboBox::outlineColourId, palette::outlineColour.brighter (selectorOutlineBrightening));
    massVoicingBox.setColour (juce::ComboBox::textColourId, palette::massAccent);
    massVoicingBox.setColour (juce::ComboBox::arrowColourId, palette::massAccent);

    // The attachment matches items to choices by position, so the names must stay in the
    // parameter's own order.
    massVoicingBox.addItemList (choiceNamesOf (Parameter::massVoicing), 1);
    addChildComponent (massVoicingBox);
}

void TavornEditor::configurePopupMenuColours()
{
    // A popup menu takes its colours from the look-and-feel, not from the box that opened it, so
    // both selectors' menus share these, Lift accent highlight included.
    dialLook.setColour (juce::PopupMenu::backgroundColourId, palette::panelColour);
    dialLook.setColour (juce::PopupMenu::textColourId, palette::textColour);
    dialLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::outlineColour);
    dialLook.setColour (juce::PopupMenu::highlightedTextColourId, palette::liftAccent);
}

void TavornEditor::attachParameters()
{
    using APVTS = juce::AudioProcessorValueTreeState;
    auto& state = processorRef.parameters;

    massAttachment = std::make_unique<APVTS::SliderAttachment> (state, ids::mass, massDial);
    liftAttachment = std::make_unique<APVTS::SliderAttachment> (state, ids::lift, liftDial);
    massToneAttachment = std::make_unique<APVTS::SliderAttachment> (state, ids::massTone, massToneSlider);
    massDriveAttachment = std::make_unique<APVTS::SliderAttachment> (state, ids::massDrive, massDriveSlider);
    massVoicingAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, ids::massVoicing, massVoicingBox);

    // Makes a one-way listener: onValue gets the parameter's real value, not the 0 to 1 form, on
    // the message thread even when the change came from another. The ID must exist in the tree,
    // since the pointer is dereferenced unchecked.
    auto attach = [&state] (const char* parameterId, std::function<void (float)> onValue)
    {
        return std::make_unique<juce::ParameterAttachment> (*state.getParameter (parameterId), std::move (onValue), nullptr);
    };

    liftProfileAttachment = attach (ids::liftProfile, [this] (float value)
    {
        liftProfileIndex = juce::roundToInt (value);
        showLiftStyle();
    });
    liftAscendAttachment = attach (ids::liftAscend, [this] (float value)
    {
        // A switch arrives as 0 or 1 in a float, so the test splits at the midpoint.
        liftAscendOn = value >= 0.5f;
        showLiftStyle();
    });
    liftBloomAttachment = attach (ids::liftBloom, [this] (float value)
    {
        liftBloomOn = value >= 0.5f;
        showLiftStyle();
    });

    // These attachments report nothing on creation, so without this the fields would keep their
    // defaults until a parameter changed. showLiftStyle() runs three times here; the first two
    // runs may see fields not yet loaded, and the last sees all three.
    liftProfileAttachment->sendInitialUpdate();
    liftAscendAttachment->sendInitialUpdate();
    liftBloomAttachment->sendInitialUpdate();
}

void TavornEditor::resized()
{
    const auto scale = DesignScale::forSize (getWidth(), getHeight());

    // The open position ends at x = 143, clear of the panel's left edge at 149, whereas the closed
    // one reaches 274. Toggling the panel therefore needs another resized() for the dial to move.
    massDial.setBounds (toComponentBounds (isMassSettingsOpen() ? layout.massDialOpen : layout.massDialClosed, scale));
    liftDial.setBounds (toComponentBounds (layout.liftDial, scale));
    massSettingsButton.setBounds (toComponentBounds (layout.massSettingsButton, scale));
    liftStyleBox.setBounds (toComponentBounds (layout.liftStyleBox, scale));

    // The panel's controls are placed even while hidden, so opening it moves nothing but the dial.
    massVoicingBox.setBounds (toComponentBounds (layout.massVoicingBox, scale));
    massToneSlider.setBounds (toComponentBounds (layout.massToneSlider, scale));
    massDriveSlider.setBounds (toComponentBounds (layout.massDriveSlider, scale));
}

} // namespace vell
