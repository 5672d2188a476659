/*
 * Defines a fixed list of test scenarios and renders any one of them through the audio engine.
 * Each scenario carries a name, a rate, a channel count, a length in seconds and a function from
 * time to engine settings. Rendering feeds synthesised input through the engine in blocks of
 * uneven size, asks that function for settings once per block, and returns interleaved samples.
 * Engine and input are built afresh for each render, so no scenario depends on those rendered
 * before it.
 */
#include "Scenario.h"

#include "SynthesisedInput.h"
#include "engine/AudioEngine.h"
#include "lift/LiftVoiceCatalogue.h"
#include "renderer/AutomationCurve.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vell::dsprender
{
namespace
{
// For scenario names only, by style; the renderer's --style words.
constexpr auto& voiceNames = liftStyleWords;

// Uneven on purpose, down to single frames, so block boundaries fall everywhere.
constexpr std::array<int, 7> blockPattern { 512, 64, 1, 333, 2048, 17, 480 };
// Must be no smaller than the largest entry of blockPattern: the engine is prepared for this size
// and the channel buffers hold just this many frames.
constexpr int largestBlock = 2048;

// The renderer's automation: straight lines between (seconds, value) points, held beyond the ends.
using Curve = render::AutomationCurve;

std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%g", (double) value);
    return text;
}

void addVoiceScenarios (std::vector<Scenario>& scenarios)
{
    for (int style = 0; style < numLiftStyles; ++style)
        for (const float lift : { 0.35f, 1.0f })
            for (const float mass : { 0.0f, 0.7f })
            {
                std::string name = "voice-" + std::string (voiceNames[(size_t) style]) + "-lift" + number (lift);
                if (mass > 0.0f)
                    name += "-mass" + number (mass);
                // Captures by value because the function outlives the loop variables. It ignores
                // the time, so the settings hold for the whole run.
                scenarios.push_back ({ name, 48000.0, 2, 2.0, [=] (double) {
                                          return EngineSettings { mass, lift, -0.2f, 4.0f, (LiftStyle) style, 0 };
                                      } });
            }

    // The other rate and layout, each voice once.
    for (int style = 0; style < numLiftStyles; ++style)
        scenarios.push_back ({ "voice-" + std::string (voiceNames[(size_t) style]) + "-lift0.7-mass0.5-44k-mono", 44100.0, 1, 1.5,
                               [=] (double) { return EngineSettings { 0.5f, 0.7f, 0.3f, -3.0f, (LiftStyle) style, 1 }; } });
}

// Lift stays at 0 here, so what varies is Mass with its tone, drive and voicing. Each setting runs
// twice, in stereo at 48 kHz and in mono at 44.1 kHz.
void addMassScenarios (std::vector<Scenario>& scenarios)
{
    struct MassSetting
    {
        float mass, tone, driveDb;
        bool focus;
    };
    constexpr MassSetting settings[] = {
        { 1.0f, 0.0f, 0.0f, false },  { 0.6f, -1.0f, 12.0f, false }, { 1.0f, 1.0f, -18.0f, false },
        { 1.0f, 0.0f, 0.0f, true },   { 0.6f, 0.5f, -6.0f, true },   { 1.0f, -0.7f, 18.0f, true },
    };
    for (const auto& s : settings)
        for (const double rate : { 48000.0, 44100.0 })
        {
            const bool stereo = rate == 48000.0;
            // The second setting at 44.1 kHz, for example, becomes
            // "mass-tilt0.6-drive12-tone-1-44k-mono".
            const std::string name = std::string ("mass-") + (s.focus ? "focus" : "tilt") + number (s.mass) + "-drive" + number (s.driveDb)
                                     + "-tone" + number (s.tone) + (stereo ? "" : "-44k-mono");
            scenarios.push_back ({ name, rate, stereo ? 2 : 1, 1.5, [=] (double) {
                                      return EngineSettings { s.mass, 0.0f, s.tone, s.driveDb, LiftStyle::classic, s.focus ? 1 : 0 };
                                  } });
        }
}

void addCrossFadeScenarios (std::vector<Scenario>& scenarios)
{
    // Every voice after every other while Lift is audible: a new voice every 0.25 s, long
    // enough for each 45 ms cross-fade to finish.
    constexpr std::array<int, 13> tour { 0, 1, 2, 3, 4, 5, 0, 2, 4, 1, 3, 5, 2 };
    for (const float mass : { 0.0f, 1.0f })
        scenarios.push_back ({ "crossfade-tour" + std::string (mass > 0.0f ? "-mass1" : ""), 48000.0, 2, 3.25, [=] (double t) {
                                  // The 13 entries at 0.25 s each fill the 3.25 s exactly; t = 0.6
                                  // picks entry 2. The clamp holds the last voice for any later
                                  // time.
                                  const auto step = std::min ((size_t) (t / 0.25), tour.size() - 1);
                                  return EngineSettings { mass, 0.8f, 0.0f, 0.0f, (LiftStyle) tour[step], 0 };
                              } });

    // Changes every 20 ms, each interrupting the fade before it, with Lift gliding.
    scenarios.push_back ({ "crossfade-flicks-mass1", 48000.0, 2, 2.0, [lift = Curve ({ { 0.0, 0.3f }, { 2.0, 1.0f } })] (double t) {
                              const auto step = (std::uint32_t) (t / 0.02);
                              // As 7 leaves 1 when divided by 6, the voice moves on by one each
                              // step and by two at every fifth, so neighbouring steps never share
                              // a voice: steps 3, 4, 5 and 6 give 3, 4, 0 and 1. The voicing
                              // changes every 25 steps, or 0.5 s.
                              return EngineSettings { 1.0f, lift.valueAt (t), 0.4f, 6.0f,
                                                      (LiftStyle) ((step * 7u + step / 5u) % 6u), step % 50u >= 25u ? 1 : 0 };
                          } });

    // Bloom switched off at full Lift (the gate fade) and back, in mono at 44.1 kHz.
    scenarios.push_back ({ "crossfade-bloom-gate-44k-mono", 44100.0, 1, 2.0, [] (double t) {
                              // Bloom is left twice, for classic at 0.5 s and for surge at 1.5 s.
                              const auto style = t < 0.5 ? LiftStyle::bloom : t < 1.0 ? LiftStyle::classic : t < 1.5 ? LiftStyle::bloom : LiftStyle::surge;
                              return EngineSettings { 0.4f, 1.0f, 0.0f, 0.0f, style, 0 };
                          } });
}

void addRampScenarios (std::vector<Scenario>& scenarios)
{
    // Mass and Lift rise from rest, cross, and fall back to rest, so the tails ring out.
    for (const double rate : { 48000.0, 44100.0 })
        for (const int channels : { 2, 1 })
            scenarios.push_back ({ "ramps-mass-lift-" + std::string (rate == 48000.0 ? "48k" : "44k") + (channels == 2 ? "-stereo" : "-mono"),
                                   rate, channels, 4.0,
                                   [mass = Curve ({ { 0.0, 0.0f }, { 1.5, 1.0f }, { 3.0, 0.0f } }),
                                    lift = Curve ({ { 0.5, 0.0f }, { 2.0, 1.0f }, { 2.5, 1.0f }, { 3.2, 0.0f } })] (double t) {
                                       // The curves cross at 1.75 s, both near 0.83. Lift is the
                                       // last to reach 0, at 3.2 s, which leaves 0.8 s for the
                                       // tails.
                                       return EngineSettings { mass.valueAt (t), lift.valueAt (t), 0.0f, 0.0f, LiftStyle::spiral, 0 };
                                   } });

    // Tone and Drive sweep across their whole ranges while the voicing flips.
    scenarios.push_back ({ "ramps-tone-drive-voicing", 48000.0, 2, 3.0,
                           [tone = Curve ({ { 0.0, -1.0f }, { 3.0, 1.0f } }),
                            drive = Curve ({ { 0.0, 18.0f }, { 1.5, -18.0f }, { 3.0, 18.0f } })] (double t) {
                              return EngineSettings { 0.8f, 0.5f, tone.valueAt (t), drive.valueAt (t), LiftStyle::air,
                                                      (int) (t / 0.4) % 2 == 1 ? 1 : 0 };
                          } });

    // Jumps rather than glides: every parameter steps between extremes from one block to the next.
    scenarios.push_back ({ "ramps-jumps", 48000.0, 2, 2.0, [] (double t) {
                              // Each parameter follows its own period in steps, so they jump in
                              // changing combinations. From step 4 to step 5, Mass and Lift stay
                              // at 1 while tone goes from -1 to 1 and drive from -18 to 18.
                              const auto step = (std::uint32_t) (t / 0.1);
                              return EngineSettings { step % 3u == 0 ? 0.0f : 1.0f, step % 4u < 2 ? 1.0f : 0.0f,
                                                      step % 2u == 0 ? -1.0f : 1.0f, step % 5u < 2 ? 18.0f : -18.0f,
                                                      (LiftStyle) (step % 6u), step % 7u < 3 ? 1 : 0 };
                          } });
}
} // namespace

std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> scenarios;
    addVoiceScenarios (scenarios);
    addMassScenarios (scenarios);
    addCrossFadeScenarios (scenarios);
    addRampScenarios (scenarios);
    return scenarios;
}

// Expects one or two channels, as there are just two channel buffers.
std::vector<float> render (const Scenario& scenario)
{
    AudioEngine engine;
    engine.prepare (scenario.sampleRate, largestBlock, scenario.numChannels);

    const auto totalFrames = (std::int64_t) (scenario.seconds * scenario.sampleRate);
    std::vector<float> output ((size_t) (totalFrames * scenario.numChannels));
    SynthesisedInput input (scenario.sampleRate, 20260316u);
    std::array<std::vector<float>, 2> block;
    for (auto& channel : block)
        channel.assign (largestBlock, 0.0f);
    float* const channels[2] = { block[0].data(), block[1].data() };

    std::int64_t done = 0;
    for (size_t blockIndex = 0; done < totalFrames; ++blockIndex)
    {
        // The last block is cut to what remains. For 96000 frames the pattern of 3455 runs 27
        // times, and then a 2048 block shrinks to 1805.
        const int frames = (int) std::min<std::int64_t> (blockPattern[blockIndex % blockPattern.size()], totalFrames - done);
        for (int i = 0; i < frames; ++i)
        {
            float left = 0.0f, right = 0.0f;
            // Called once per frame whatever the layout, so a mono run takes the left signal and
            // drops the right instead of mixing them.
            input.next (left, right);
            block[0][(size_t) i] = left;
            if (scenario.numChannels == 2)
                block[1][(size_t) i] = right;
        }

        // Settings are taken at the block's first frame and passed once for all of it, so the
        // block pattern is part of the result: 2048 frames at 48 kHz span about 43 ms. The engine
        // writes its output over the input in the same buffers.
        engine.process (scenario.controlsAt ((double) done / scenario.sampleRate), channels, scenario.numChannels, frames);

        // Interleaves the block after the frames already done: in stereo, frame 10 of channel 1
        // lands at index 21.
        for (int ch = 0; ch < scenario.numChannels; ++ch)
            for (int i = 0; i < frames; ++i)
                output[(size_t) ((done + i) * scenario.numChannels + ch)] = block[(size_t) ch][(size_t) i];
        done += frames;
    }
    return output;
}

} // namespace vell::dsprender
