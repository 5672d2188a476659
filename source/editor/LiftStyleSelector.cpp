#include "TavornEditor.h"

#include "plugin/LiftMode.h"

namespace vell
{
namespace
{

constexpr int ascendItemId = ascendMode + 1;
constexpr int bloomItemId = bloomMode + 1;

} // namespace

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
    if (itemId <= 0)
        return;

    if (itemId == ascendItemId)
    {
        // Ascend layers over whichever profile is set, so the profile is kept.
        liftAscendAttachment->setValueAsCompleteGesture (1.0f);
        liftBloomAttachment->setValueAsCompleteGesture (0.0f);
    }
    else if (itemId == bloomItemId)
    {
        liftBloomAttachment->setValueAsCompleteGesture (1.0f);
        liftProfileAttachment->setValueAsCompleteGesture ((float) classicMode);
        liftAscendAttachment->setValueAsCompleteGesture (0.0f);
    }
    else
    {
        liftProfileAttachment->setValueAsCompleteGesture ((float) (itemId - 1));
        liftBloomAttachment->setValueAsCompleteGesture (0.0f);
        liftAscendAttachment->setValueAsCompleteGesture (0.0f);
    }
}

} // namespace vell
