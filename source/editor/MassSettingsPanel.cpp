#include "TavornEditor.h"

namespace vell
{

// The panel has no flag of its own: it is open exactly while the button is toggled on.
bool TavornEditor::isMassSettingsOpen() const
{
    return massSettingsButton.getToggleState();
}

void TavornEditor::setMassSettingsOpen (bool open)
{
    massSettingsButton.setToggleState (open, juce::dontSendNotification);
    massSettingsButton.setButtonText (open ? "Done" : "Tone / Drive");
    massSettingsButton.setTooltip (open ? "Close Mass settings" : "Adjust tone, voicing and input drive");

    massToneSlider.setVisible (open);
    massDriveSlider.setVisible (open);
    massVoicingBox.setVisible (open);

    resized();
    repaint();
}

bool TavornEditor::keyPressed (const juce::KeyPress& key)
{
    // A bare Escape only: with Shift, Ctrl or Alt held the key belongs to the host.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;

    if (! isMassSettingsOpen())
        return false;

    setMassSettingsOpen (false);
    massSettingsButton.grabKeyboardFocus();
    return true;
}

} // namespace vell
