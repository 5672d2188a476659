/*
 * Paints the window from the editor's own copies of the meter values and keeps those copies
 * current. On a timer tick pollMeters reads the processor's meters and compares them with the
 * copies; only a difference leads to a repaint. paint then works from the copies alone, and the
 * conversion to text and bar lengths happens there.
 */
#include "TavornEditor.h"

#include "DesignSpace.h"
#include "EditorDrawing.h"
#include "MeterText.h"
#include "Palette.h"
#include "lift/LiftVoiceCatalogue.h"
#include "plugin/TavornProcessor.h"

namespace vell
{

void TavornEditor::paint (juce::Graphics& g)
{
    // Filled before the transform is added, so it covers the component at its actual size.
    g.fillAll (palette::windowColour);

    const auto scale = DesignScale::forSize (getWidth(), getHeight());
    // Everything drawn after this is in design units. The axes scale separately: a window twice
    // the design width at the design height gives x 2 and y 1.
    g.addTransform (juce::AffineTransform::scale (scale.x, scale.y));

    drawHeader (g, identityDrawable.get(), brandImage);

    drawMacroCard (g, drawing::massCardArea, design::massWords, gainReductionText (shownGainReductionDb),
                   gainReductionProportion (shownGainReductionDb), palette::massAccent);

    if (isMassSettingsOpen())
        drawMassSettingsPanel (g);

    // The subtitle and meter label follow the cached style parameters, so they change with the
    // next repaint.
    const bool risingLayer = liftStyleHasRisingLayer[(size_t) liftStyleFor (liftProfileIndex, liftAscendOn, liftBloomOn)];
    drawMacroCard (g, drawing::liftCardArea, risingLayer ? design::liftRisingWords : design::liftWords,
                   highPassText (shownLiftHighPassHz), levelProportion (shownAmbienceLevel), palette::liftAccent);

    drawFooter (g);
    drawLevelMeter (g, design::levelMeter.inputLabel, shownInputPeak, design::levelMeter.inputOrigin);
    drawLevelMeter (g, design::levelMeter.outputLabel, shownOutputPeak, design::levelMeter.outputOrigin);
}

void TavornEditor::timerCallback()
{
    if (pollMeters())
        repaint();
}

bool TavornEditor::pollMeters()
{
    const auto& meters = processorRef.getMeters();

    // Each meter is read once into a local, so the value compared below is also the value stored,
    // even if the processor updates it in between.
    const auto inputPeak = MeterValues::read (meters.inputPeak);
    const auto outputPeak = MeterValues::read (meters.outputPeak);
    const auto gainReductionDb = MeterValues::read (meters.gainReductionDb);
    const auto liftHighPassHz = MeterValues::read (meters.liftHighPassHz);
    const auto ambienceLevel = MeterValues::read (meters.ambienceLevel);

    // A NaN never compares equal, so it counts as a change; the drawing shows it as silence.
    if (inputPeak == shownInputPeak && outputPeak == shownOutputPeak && gainReductionDb == shownGainReductionDb
        && liftHighPassHz == shownLiftHighPassHz && ambienceLevel == shownAmbienceLevel)
        return false;

    // All five are stored together, so the next poll compares against exactly what the coming
    // repaint shows.
    shownInputPeak = inputPeak;
    shownOutputPeak = outputPeak;
    shownGainReductionDb = gainReductionDb;
    shownLiftHighPassHz = liftHighPassHz;
    shownAmbienceLevel = ambienceLevel;
    return true;
}

} // namespace vell
