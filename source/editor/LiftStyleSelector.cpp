#include "TavornEditor.h"

#include "lift/LiftStyle.h"

namespace vell
{
// Called back by each of the three attachments: the selector always shows the mode that the
// processor will run, whichever of the three parameters changed and whoever changed it.
void TavornEditor::showLiftStyle()
{
    const auto mode = liftModeFor (liftProfileIndex, liftAscendOn, liftBloomOn);
    liftStyleBox.setSelectedId (mode + 1, juce::dontSendNotification);
}

// Writes only what differs, each as one complete gesture; every write comes back through
// showLiftStyle, so the selector settles on the mode of the final values.
void TavornEditor::chooseLiftStyle (int itemId)
{
    if (itemId <= 0 || itemId > numLiftModes)
        return;

    writeStyleSettings ((LiftStyle) (itemId - 1), [this] (StyleParameter parameter, int value)
    {
        auto& attachment = parameter == StyleParameter::profile  ? *liftProfileAttachment
                           : parameter == StyleParameter::ascend ? *liftAscendAttachment
                                                                 : *liftBloomAttachment;
        attachment.setValueAsCompleteGesture ((float) value);
    });
}

} // namespace vell
