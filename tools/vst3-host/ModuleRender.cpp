/*
 * Turns render settings into VST3 parameter changes and runs audio through a plug-in instance
 * block by block, returning the input's length plus the reported tail. renderWithSettings joins
 * the steps: it creates an instance, starts it offline, looks up parameter IDs by title to build
 * the changes, and hands them to renderThrough, which passes them on with the first block only. A
 * missing parameter, an unknown style or a refused start or block ends the render with an
 * exception, so no partial audio is returned.
 */
#include "ModuleRender.h"

#include "lift/LiftVoiceCatalogue.h"

#include <algorithm>
#include <stdexcept>

namespace vell::host
{
using namespace Steinberg;

namespace
{
    // Normalised values: Mass and Lift span 0..1 already, the profiles sit evenly from 0 to 1,
    // the switches at 0 and 1.
    constexpr double profileStep = 1.0 / (numLiftProfiles - 1);

    // Throws instead of skipping, because a render with one parameter left at its default would
    // look valid and be wrong.
    void set (ParameterChanges& changes, PluginInstance& instance, const std::string& title, double normalised)
    {
        const auto id = instance.parameterId (title);
        if (! id)
            throw std::runtime_error ("the plug-in publishes no parameter \"" + title + "\"");
        changes.setAtStart (*id, normalised);
    }

    // As the editor's Lift style selector writes the three style parameters.
    void setStyle (ParameterChanges& changes, PluginInstance& instance, const std::string& style)
    {
        // The position of the word is used as the LiftStyle value below, so the word list and the
        // enumeration must keep the same order.
        const auto word = std::find (liftStyleWords.begin(), liftStyleWords.end(), style);
        if (word == liftStyleWords.end())
            throw std::runtime_error ("unknown Lift style \"" + style + "\"");

        writeStyleSettings ((LiftStyle) (word - liftStyleWords.begin()), [&] (StyleParameter parameter, int value)
        {
            // The profile arrives as an index and is scaled to 0 to 1; with four profiles, index 2
            // becomes 2/3. The two switches arrive as 0 or 1, which are normalised values already.
            if (parameter == StyleParameter::profile)
                set (changes, instance, "Lift Profile", value * profileStep);
            else
                set (changes, instance, parameter == StyleParameter::ascend ? "Lift Ascend" : "Lift Bloom", (double) value);
        });
    }
} // namespace

ParameterChanges settingsAsParameterChanges (PluginInstance& instance, const RenderSettings& settings)
{
    ParameterChanges changes;
    set (changes, instance, "Mass", settings.mass);
    set (changes, instance, "Lift", settings.lift);
    setStyle (changes, instance, settings.style);
    return changes;
}

Vst::SpeakerArrangement arrangementFor (int numChannels)
{
    // Every count other than one gives stereo, so callers must pass one or two channels.
    return numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
}

Audio renderThrough (PluginInstance& instance, const Audio& input, int blockSize, ParameterChanges* firstBlockChanges)
{
    const int numChannels = input.numChannels();
    // Read from the started instance because the tail in samples depends on the sample rate set
    // there.
    const long long tailFrames = instance.processor().getTailSamples();
    const long long numFrames = input.numFrames() + tailFrames;

    Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign ((std::size_t) numChannels, std::vector<float> ((std::size_t) numFrames));

    // The pointers taken below are reused for every block, so these vectors must not be resized
    // during the render.
    std::vector<std::vector<float>> inBlock ((std::size_t) numChannels, std::vector<float> ((std::size_t) blockSize));
    std::vector<std::vector<float>> outBlock = inBlock;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        inPointers.push_back (inBlock[(std::size_t) ch].data());
        outPointers.push_back (outBlock[(std::size_t) ch].data());
    }

    for (long long position = 0; position < numFrames; position += blockSize)
    {
        // The last block may be shorter: 1000 frames in blocks of 256 go through as 256, 256, 256
        // and 232.
        const int length = (int) std::min<long long> (blockSize, numFrames - position);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& source = input.channels[(std::size_t) ch];
            // Silence begins at the exact frame where the input ends, even in the middle of a
            // block.
            for (int i = 0; i < length; ++i)
                inBlock[(std::size_t) ch][(std::size_t) i] = position + i < input.numFrames() ? source[(std::size_t) (position + i)] : 0.0f;
        }

        if (! instance.process (inPointers.data(), outPointers.data(), numChannels, length,
                                position == 0 ? firstBlockChanges : nullptr))
            throw std::runtime_error ("the plug-in refused to process the block at frame " + std::to_string (position));

        // Copies only the frames just processed, since the rest of a short last block still holds
        // older samples.
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (outBlock[(std::size_t) ch].begin(), length, output.channels[(std::size_t) ch].begin() + position);
    }
    return output;
}

Audio renderWithSettings (IPluginFactory& factory, HostApplication& host, const Audio& input, const RenderSettings& settings)
{
    PluginInstance instance (factory, host);
    if (! instance.start (input.sampleRate, settings.blockSize, arrangementFor (input.numChannels()), Vst::kOffline))
        throw std::runtime_error ("the plug-in refused to start with " + std::to_string (input.numChannels())
                                  + " channels at " + std::to_string ((int) input.sampleRate) + " Hz");
    auto changes = settingsAsParameterChanges (instance, settings);
    return renderThrough (instance, input, settings.blockSize, &changes);
}

} // namespace vell::host
