// make-window-picture: paints the plug-in's window, as a host would show it while a beat plays
// through Mass and Lift, into a PNG for the user guide. The window paints itself with the
// software renderer, so the picture is the same on every machine that has the same fonts.
//
// usage: make-window-picture OUT.png

#include "editor/TavornEditor.h"
#include "plugin/ParameterIds.h"
#include "plugin/TavornProcessor.h"

#include <cmath>
#include <iostream>

namespace
{
using namespace vell;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

void setParameter (TavornProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Half a second of a kick-like thump under a bright pad, so every meter has something to show.
void playSomething (TavornProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (int block = 0; block < 50; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (block * blockSize + i) / sampleRate;
            const double beat = std::fmod (t, 0.5);
            const double kick = std::exp (-beat * 18.0) * std::sin (twoPi * 55.0 * beat);
            const double pad = 0.25 * (std::sin (twoPi * 440.0 * t) + std::sin (twoPi * 659.3 * t));
            buffer.setSample (0, i, (float) (0.9 * kick + pad));
            buffer.setSample (1, i, (float) (0.9 * kick - pad));
        }
        processor.processBlock (buffer, midi);
    }
}

bool writePng (const juce::Image& image, const juce::File& target)
{
    // Written beside the target and renamed, so an interrupted run never leaves half a picture.
    const juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make-window-picture OUT.png\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    TavornProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setParameter (processor, ids::mass, 0.7f);
    setParameter (processor, ids::lift, 0.55f);
    setParameter (processor, ids::massDrive, 4.0f);
    setParameter (processor, ids::liftProfile, 2.0f); // Spiral

    TavornEditor editor (processor);
    editor.setSize (720, 460);
    playSomething (processor);
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! writePng (image, target))
    {
        std::cerr << "make-window-picture: could not write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
