// Fuzz target: the engine's audio path as a careless host drives it. The input is a script: a
// preparation, then process calls of any length up to the prepared block size, with control
// changes, whole-settings loads, style choices, resets and new preparations between them, over
// audio that holds noise, silence, denormals, huge numbers, infinities and NaN. The script runs
// on two fresh engines, once cut into blocks as written and once with the same stream cut
// differently (every control change at the same sample), and what must always hold is checked:
//
// 1. On the channels a call processes, every output sample is finite and within the bound below:
//    a non-finite input sample is held to the bound for an input of 0, which is how every stage
//    reads it, and leaves as 0 where both stages rest. No reset is needed for that: nothing
//    non-finite ever reaches a stage's memory, so a finite sample right after a NaN is held to
//    the same bound as any other. Channels a call does not process (beyond its channel count or
//    the prepared one) come back as they came, bit for bit.
// 2. The process calls neither allocate nor lock (RealTimeAudit in the ordinary build; under
//    AddressSanitizer, which interposes the same functions, allocations are counted through the
//    sanitizer's own allocation hooks and locks go unchecked), nor raise the floating-point
//    exceptions a host's traps would stop at (by their flags, so the run goes on to the checks).
// 3. Both cuttings give the same output, bit for bit: nothing in the engine may depend on where
//    the host's blocks begin and end.
//
// The bound, per sample and channel, for an input sample x: |y| <= max (|x|, 1) + 128. What the
// code proves of it, and what it does not:
//  - Mass mixes the sample with its shaped path convexly (w = 0.84 m <= 0.84), and the shaped
//    path ends in the soft ceiling, below 1 for any finite value: Mass stays within max (|x|, 1).
//  - Every filter, detector and delay line of both stages reads the input held to +-32, so the
//    one-pole high-pass pair of every send gives |h1| <= 2 * 32 and |h2| <= 4 * 32 = 128. The
//    Lift direct path mixes the dry sample convexly with its send and ducks it (factor <= 1):
//    within max (|x|, 1, 128) for Classic, Air, Ascend and Bloom. Spiral mixes its bands into
//    the send (2.9 times three band-passes whose window weights add up to 1.5: up to
//    0.35 * 128 + 0.65 * 2.9 * 1.5 * 128, about 407, by this reckoning) and Surge its driven
//    layer (make-up up to 3.2), so for those two the clamp alone gives more than 128.
//  - The Lift soft clip only ever pulls a sample towards 0, and the style cross-fade (gains
//    summing to 1) and the fade to dry are convex: neither adds anything.
//  - The ambience adds to the direct path. Its networks have loop gains below 1, but no clamp
//    limits their peak: worst-case (l1) gains from the +-32 clamp run to several hundred for the
//    profile voices, and the Householder networks of Ascend and Bloom have none that the clamp
//    alone yields.
// So 128 over max (|x|, 1) is the design's headroom, not a proof: the clamps keep the part of
// the output that depends on earlier samples bounded, and the figure says how far it may go.
// +-32 square waves, the hardest edges for the high-passes, reach 37 above max (|x|, 1) at every
// voice, Lift, Mass and rate from 8 kHz to 384 kHz; a sample beyond 128 is a gain gone wrong.
#include "FloatingPointTraps.h"
#include "FuzzCheck.h"

#include "engine/AudioEngine.h"
#include "engine/EngineSettings.h"
#include "engine/ParameterGrid.h"

#if TAVORN_REALTIME_AUDIT
 #include "RealTimeAudit.h"
#endif

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #include <sanitizer/allocator_interface.h>
  #define TAVORN_COUNT_SANITIZER_ALLOCATIONS 1
 #endif
#endif

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace
{
using vell::fuzz::require;

// A script's length in frames is capped so that the fuzzer tries many scripts a second even
// under the sanitizers; it is still several times the longest ramp (the 45 ms style cross-fade)
// up to 96 kHz. At the highest rates a script ends inside its first cross-fade, which the lower
// rates cover.
constexpr int maxScriptFrames = 1 << 14;
constexpr int maxSteps = 2048;
constexpr int maxBlockSizeLimit = 4096;

class Reader
{
public:
    Reader (const std::uint8_t* bytes, std::size_t count) : data (bytes), size (count) {}

    bool atEnd() const { return position >= size; }
    std::uint8_t byte() { return position < size ? data[position++] : 0; }
    // Low byte first; one statement per read, since the operands of | may be read in any order.
    std::uint16_t u16()
    {
        const std::uint16_t low = byte();
        return (std::uint16_t) (low | byte() << 8);
    }

    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | (std::uint32_t) u16() << 16;
    }
    float anyFloat() { return std::bit_cast<float> (u32()); }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

struct Preparation
{
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int numChannels = 2; // as asked for; the engine holds it to 1..2
};

// Common rates, odd ones, and the few a broken host might send.
constexpr double listedRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0,
                                   96000.0, 176400.0, 192000.0, 352800.0, 384000.0, 8001.0, 44099.5, 383999.0,
                                   12345.678, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() };

Preparation readPreparation (Reader& in)
{
    Preparation p;
    const std::uint8_t rateChoice = in.byte();
    if (rateChoice < 128)
    {
        p.sampleRate = listedRates[rateChoice % std::size (listedRates)];
    }
    else
    {
        const double whole = 8000.0 + (double) (in.u32() % 376000u);
        p.sampleRate = whole + in.byte() / 256.0;
    }
    p.maxBlockSize = 1 + in.u16() % maxBlockSizeLimit;
    constexpr int channelChoices[] = { 1, 2, 2, 0, 3 };
    p.numChannels = channelChoices[in.byte() % std::size (channelChoices)];
    return p;
}

// A control value as a host may write it: ends, beyond the ends, non-finite, any bits, or a
// value within the range.
float readControlValue (Reader& in, const vell::ParameterSpec& spec)
{
    const float span = spec.maximum - spec.minimum;
    switch (in.byte() % 14)
    {
        case 0: return spec.minimum;
        case 1: return spec.maximum;
        case 2: return spec.minimum - span * (float) (1 + in.byte());
        case 3: return spec.maximum + span * (float) (1 + in.byte());
        case 4: return std::numeric_limits<float>::infinity();
        case 5: return -std::numeric_limits<float>::infinity();
        case 6: return std::numeric_limits<float>::quiet_NaN();
        case 7: return FLT_MAX;
        case 8: return -FLT_MAX;
        case 9: return std::numeric_limits<float>::denorm_min();
        case 10: return in.anyFloat();
        default: return spec.minimum + span * (float) in.u16() / 65535.0f;
    }
}

// Through the entry the plug-in formats use; a format that hands over plain values (LV2) puts
// continuous ones on the parameter grid first.
void setControl (vell::HostValues& values, Reader& in)
{
    const std::uint8_t choice = in.byte();
    const auto parameter = (vell::Parameter) (choice % vell::numParameters);
    const auto& spec = vell::specOf (parameter);
    float value = readControlValue (in, spec);
    if (choice & 0x80)
        value = vell::onParameterGrid (spec, value);
    values[(std::size_t) parameter] = value;
}

// The settings filled in directly by a caller that checks nothing, which the engine allows.
vell::EngineSettings readRawSettings (Reader& in)
{
    vell::EngineSettings settings;
    settings.mass = in.anyFloat();
    settings.lift = in.anyFloat();
    settings.massTone = in.anyFloat();
    settings.massDrive = in.anyFloat();
    settings.liftStyle = (vell::LiftStyle) (int) in.u32();
    settings.massVoicing = (int) in.u32();
    return settings;
}

std::uint32_t nextRandom (std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float randomUnit (std::uint32_t& state) // -1 .. 1
{
    return (float) (nextRandom (state) >> 8) * 0x1.0p-23f - 1.0f;
}

float specialValue (std::uint32_t& state)
{
    constexpr float specials[] = { 0.0f, -0.0f, FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(),
                                   -1.0e-40f, 1.0e30f, -3.0e38f, FLT_MAX, -FLT_MAX,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                   std::bit_cast<float> (0x7fa00001u) /* signalling NaN */, 32.0f, -32.0f };
    return specials[nextRandom (state) % std::size (specials)];
}

// One channel of a block's audio.
void fillAudio (float* out, int n, std::uint8_t kind, std::uint8_t level, std::uint32_t seed, Reader& in)
{
    std::uint32_t state = seed | 1u;
    const float amplitude = std::ldexp (1.0f, (int) (level % 44) - 22);
    for (int i = 0; i < n; ++i)
    {
        float& x = out[i];
        switch (kind % 11)
        {
            case 0: x = 0.0f; break;
            case 1: x = amplitude * randomUnit (state); break;
            case 2: x = randomUnit (state) * 1.0e-38f * 0x1.0p-10f; break; // denormals
            case 3: // huge, finite
            {
                const float mantissa = randomUnit (state);
                x = std::ldexp (mantissa, 20 + (int) (nextRandom (state) % 108));
                break;
            }
            case 4: x = (nextRandom (state) & 1) ? FLT_MAX : -FLT_MAX; break;
            case 5: x = (nextRandom (state) & 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity(); break;
            case 6: x = std::numeric_limits<float>::quiet_NaN(); break;
            case 7: x = in.anyFloat(); break;
            case 8: x = (nextRandom (state) % 8 == 0) ? specialValue (state) : amplitude * randomUnit (state); break;
            case 9: x = ((i / (1 + level)) % 2 == 0) ? 32.0f : -32.0f; break; // the hardest edge for the high-passes
            default: x = amplitude * std::sin ((float) i * (float) (1 + level) * 0.001f); break;
        }
    }
}

struct Step
{
    enum class Kind
    {
        process,
        reset,
        prepare
    };

    Kind kind = Kind::process;
    vell::EngineSettings settings; // process: the settings the host hands over with the block
    int numChannels = 2;           // process: the channels of the call (0..2)
    int start = 0;                 // process: the block's first frame in the stream
    int numFrames = 0;
    Preparation preparation; // prepare
};

struct Script
{
    std::vector<Step> steps;
    std::vector<float> input[2]; // the whole stream, both channels
    std::uint8_t recut = 0;      // how the second run cuts the stream
    std::uint32_t recutSeed = 1;
};

Script readScript (Reader& in)
{
    Script script;
    script.recut = in.byte();
    script.recutSeed = in.u32() | 1u;

    Step first;
    first.kind = Step::Kind::prepare;
    first.preparation = readPreparation (in);
    int maxBlockSize = first.preparation.maxBlockSize;
    script.steps.push_back (first);

    for (auto& channel : script.input)
        channel.reserve (maxScriptFrames);

    vell::HostValues values = vell::defaultHostValues; // the host's parameters
    vell::EngineSettings settings;                      // what they make, or what a caller filled in
    int frames = 0;

    while (! in.atEnd() && (int) script.steps.size() < maxSteps && frames < maxScriptFrames)
    {
        const std::uint8_t op = in.byte();
        switch (op % 8)
        {
            case 0:
            case 1:
            case 2: // a block
            {
                Step step;
                step.settings = settings;
                step.numChannels = ((op >> 3) & 3) % 3;
                step.start = frames;
                const int wanted = op & 0x80 ? maxBlockSize : in.u16() % (maxBlockSize + 1);
                step.numFrames = std::min (wanted, maxScriptFrames - frames);
                const std::uint8_t kind = in.byte(), level = in.byte();
                const std::uint32_t seed = in.u32();
                for (int ch = 0; ch < 2; ++ch)
                {
                    script.input[ch].resize ((size_t) (frames + step.numFrames));
                    fillAudio (script.input[ch].data() + frames, step.numFrames, ch == 1 && (op & 0x40) ? kind >> 4 : kind,
                               level, seed + (std::uint32_t) ch * 0x9e3779b9u, in);
                }
                frames += step.numFrames;
                script.steps.push_back (step);
                break;
            }
            case 3:
                setControl (values, in);
                settings = vell::settingsFromHostValues (values);
                break;
            case 4: // a saved state's eight values, through the same entry
                for (int p = 0; p < vell::numParameters; ++p)
                    values[(std::size_t) p] = readControlValue (in, vell::specOf ((vell::Parameter) p));
                settings = vell::settingsFromHostValues (values);
                break;
            case 5: // a style chosen in the editor
                vell::writeStyleSettings ((vell::LiftStyle) (in.byte() % vell::numLiftStyles), [&values] (vell::StyleParameter setting, int value)
                {
                    values[(std::size_t) vell::parameterOf (setting)] = (float) value;
                });
                settings = vell::settingsFromHostValues (values);
                break;
            case 6:
                if (op & 0x80)
                    settings = readRawSettings (in);
                else
                    script.steps.push_back ({ .kind = Step::Kind::reset });
                break;
            default: // a new preparation (what a host does after releasing the resources)
            {
                Step step;
                step.kind = Step::Kind::prepare;
                step.preparation = readPreparation (in);
                maxBlockSize = step.preparation.maxBlockSize;
                script.steps.push_back (step);
                break;
            }
        }
    }

    return script;
}

bool sameBits (float a, float b)
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

bool sameSettings (const vell::EngineSettings& a, const vell::EngineSettings& b)
{
    return sameBits (a.mass, b.mass) && sameBits (a.lift, b.lift) && sameBits (a.massTone, b.massTone)
        && sameBits (a.massDrive, b.massDrive) && a.liftStyle == b.liftStyle && a.massVoicing == b.massVoicing;
}

#if TAVORN_COUNT_SANITIZER_ALLOCATIONS
thread_local bool countingAllocations = false;
thread_local std::int64_t sanitizerAllocations = 0;

void noteSanitizerAllocation (const volatile void*, std::size_t)
{
    if (countingAllocations)
        ++sanitizerAllocations;
}

void noteSanitizerRelease (const volatile void*) {}
#endif

// Counts what the process calls do that the audio thread must not.
class AudioPathAudit
{
public:
    AudioPathAudit()
    {
#if TAVORN_REALTIME_AUDIT
        audit.pause();
#endif
    }

    void enter()
    {
        std::feclearexcept (vell::testing::TrapsOn::watched);
#if TAVORN_REALTIME_AUDIT
        audit.resume();
#endif
#if TAVORN_COUNT_SANITIZER_ALLOCATIONS
        countingAllocations = true;
#endif
    }

    void leave()
    {
        raisedExceptions |= std::fetestexcept (vell::testing::TrapsOn::watched);
#if TAVORN_REALTIME_AUDIT
        audit.pause();
#endif
#if TAVORN_COUNT_SANITIZER_ALLOCATIONS
        countingAllocations = false;
#endif
    }

    void check() const
    {
        require (raisedExceptions == 0, "the audio path raises no floating-point exception");
#if TAVORN_REALTIME_AUDIT
        require (audit.allocations() == 0, "the audio path never allocates");
        require (audit.locks() == 0, "the audio path never takes a lock");
#endif
#if TAVORN_COUNT_SANITIZER_ALLOCATIONS
        require (sanitizerAllocations == 0, "the audio path never allocates");
#endif
    }

private:
    int raisedExceptions = 0;
#if TAVORN_REALTIME_AUDIT
    vell::testing::RealTimeAudit audit;
#endif
};

// The engines live as long as the process: preparing sizes their delay lines, and a fresh
// object per input keeps every input reproducible on its own.
std::optional<vell::AudioEngine> engine;

void prepare (const Preparation& p)
{
    engine.emplace();
    engine->prepare (p.sampleRate, p.maxBlockSize, p.numChannels);
}

void processFrames (const Step& step, std::vector<float> (&stream)[2], int start, int numFrames, AudioPathAudit& audit)
{
    float* const channels[2] = { stream[0].data() + start, stream[1].data() + start };
    audit.enter();
    engine->process (step.settings, channels, step.numChannels, numFrames);
    audit.leave();
}

// The script in the blocks it was written in.
void runAsWritten (const Script& script, std::vector<float> (&stream)[2])
{
    AudioPathAudit audit;
    for (const auto& step : script.steps)
    {
        switch (step.kind)
        {
            case Step::Kind::prepare: prepare (step.preparation); break;
            case Step::Kind::reset: engine->reset(); break;
            case Step::Kind::process: processFrames (step, stream, step.start, step.numFrames, audit); break;
        }
    }
    audit.check();
}

// The same script with every stretch of blocks that share their settings and channels cut
// anew: into blocks of the largest size, of random sizes, of random sizes with empty blocks
// among them, or of one to three frames. A stretch always begins with a call, even an empty
// one, because the engine takes the settings at the start of every call.
void runRecut (const Script& script, std::vector<float> (&stream)[2])
{
    std::uint32_t random = script.recutSeed;
    int maxBlockSize = 1;

    const auto nextBlock = [&] (int left) {
        int size = maxBlockSize;
        switch (script.recut % 4)
        {
            case 1: size = 1 + (int) (nextRandom (random) % (std::uint32_t) maxBlockSize); break;
            case 2: size = (int) (nextRandom (random) % (std::uint32_t) (maxBlockSize + 1)); break;
            case 3: size = 1 + (int) (nextRandom (random) % 3); break;
            default: break;
        }
        return std::min ({ size, left, maxBlockSize });
    };

    const auto& steps = script.steps;
    for (std::size_t i = 0; i < steps.size();)
    {
        const auto& step = steps[i];
        if (step.kind != Step::Kind::process)
        {
            if (step.kind == Step::Kind::prepare)
            {
                prepare (step.preparation);
                maxBlockSize = step.preparation.maxBlockSize;
            }
            else
            {
                engine->reset();
            }
            ++i;
            continue;
        }

        std::size_t end = i + 1;
        while (end < steps.size() && steps[end].kind == Step::Kind::process && steps[end].numChannels == step.numChannels
               && sameSettings (steps[end].settings, step.settings))
            ++end;

        const int start = step.start;
        const int length = steps[end - 1].start + steps[end - 1].numFrames - start;

        AudioPathAudit audit;
        int done = 0;
        do
        {
            const int size = nextBlock (length - done);
            processFrames (step, stream, start + done, size, audit);
            done += size;
        } while (done < length);
        audit.check();

        i = end;
    }
}

constexpr float headroom = 128.0f;
// Samples far beyond the +-32 the filters see come through the direct paths with a small
// relative excess: every voice in a style cross-fade carries the dry sample, and their gains,
// each stepped on its own, sum to a little over 1 (1 + 7.9e-6 seen, at the Lift bank's +-2^100
// limit). 2^-10 of the sample is allowed on top of the headroom; a gain gone wrong is far
// beyond it.
constexpr float relativeHeadroom = 1.0f / 1024.0f;

void describeBlockAt (const Script& script, int frame)
{
    for (const auto& step : script.steps)
        if (step.kind == Step::Kind::process && frame >= step.start && frame < step.start + step.numFrames)
        {
            const auto& s = step.settings;
            std::fprintf (stderr,
                          "in the block of frames %d..%d on %d channels: mass %g lift %g tone %g drive %g, style %d\n",
                          step.start, step.start + step.numFrames - 1, step.numChannels, (double) s.mass,
                          (double) s.lift, (double) s.massTone, (double) s.massDrive,
                          (int) vell::heldLiftStyle (s.liftStyle));
            return;
        }
}

// Per frame of the stream, how many of its channels the engine processes: those of the call, at
// most as many as the engine was prepared for (which it holds to one or two).
std::vector<int> processedChannelsPerFrame (const Script& script)
{
    std::vector<int> processed (script.input[0].size(), 0);
    int prepared = 0;
    for (const auto& step : script.steps)
    {
        if (step.kind == Step::Kind::prepare)
            prepared = std::clamp (step.preparation.numChannels, 1, 2);
        else if (step.kind == Step::Kind::process)
            std::fill_n (processed.begin() + step.start, step.numFrames, std::min (step.numChannels, prepared));
    }
    return processed;
}

void checkOutput (const Script& script, const std::vector<float> (&output)[2])
{
    const auto processedChannels = processedChannelsPerFrame (script);

    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < output[ch].size(); ++i)
        {
            const float x = script.input[ch][i], y = output[ch][i];
            if (ch >= processedChannels[i])
            {
                if (sameBits (x, y))
                    continue;

                std::fprintf (stderr, "channel %d frame %zu: input %a, output %a\n", ch, i, (double) x, (double) y);
                describeBlockAt (script, (int) i);
                require (false, "a channel the call does not process comes back as it came");
            }

            const float level = std::isfinite (x) ? std::max (std::abs (x), 1.0f) : 1.0f; // read as 0
            if (std::isfinite (y) && std::abs (y) <= level * (1.0f + relativeHeadroom) + headroom)
                continue;

            std::fprintf (stderr, "channel %d frame %zu: input %g, output %g\n", ch, i, (double) x, (double) y);
            describeBlockAt (script, (int) i);
            require (std::isfinite (y), std::isfinite (x) ? "a finite input sample comes out finite"
                                                          : "a non-finite input sample comes out finite");
            require (false, "the output stays within max (|x|, 1) + 128");
        }
}

void checkSameOutput (const Script& script, const std::vector<float> (&asWritten)[2], const std::vector<float> (&recut)[2])
{
    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < asWritten[ch].size(); ++i)
            if (! sameBits (asWritten[ch][i], recut[ch][i]))
            {
                std::fprintf (stderr, "channel %d frame %zu: %a as written, %a cut anew (cut %d)\n", ch, i,
                              (double) asWritten[ch][i], (double) recut[ch][i], script.recut % 4);
                describeBlockAt (script, (int) i);
                require (false, "the output does not depend on where the blocks are cut");
            }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
#if TAVORN_COUNT_SANITIZER_ALLOCATIONS
    __sanitizer_install_malloc_and_free_hooks (noteSanitizerAllocation, noteSanitizerRelease);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Reader in (data, size);
    const Script script = readScript (in);

    std::vector<float> asWritten[2] = { script.input[0], script.input[1] };
    runAsWritten (script, asWritten);
    checkOutput (script, asWritten);

    std::vector<float> recut[2] = { script.input[0], script.input[1] };
    runRecut (script, recut);
    checkSameOutput (script, asWritten, recut);
    return 0;
}
