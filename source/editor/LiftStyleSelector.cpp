#include "TavornEditor.h"

#include "lift/LiftVoiceCatalogue.h"

namespace vell
{
// Called back by each of the three attachments: the selector always shows the style that the
// processor will play, whichever of the three parameters changed and whoever changed it.
void TavornEditor::showLiftStyle()
{
    const auto style = liftStyleFor (liftProfileIndex, liftAscendOn, liftBloomOn);
    liftStyleBox.setSelectedId ((int) style + 1, juce::dontSendNotification);
}

// Writes only what differs, each as one complete gesture; every write comes back through
// showLiftStyle, so the selector settles on the style of the final values.
void TavornEditor::chooseLiftStyle (int itemId)
{
    if (itemId <= 0 || itemId > numLiftStyles)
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
