/*
 * Drives a plugin processor through a long simulated session and gathers what went wrong and how
 * long the blocks took. For each block, runSoak moves the parameters, generates input, processes a
 * copy of it in place under an audit and two clocks, then checks the output against the untouched
 * input. A minute of silence follows, to measure how the output dies away, and passed turns the
 * report into a verdict. Input and automation draw from generators seeded by the settings and take
 * their time from the sample count, so machine speed does not alter them.
 */
#include "SoakSession.h"

#include "HostTestMaterial.h"
#include "RealTimeAudit.h"
#include "lift/LiftVoiceCatalogue.h"
#include "plugin/TavornProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <time.h>

namespace vell::soak
{
namespace
{
using testing::RealTimeAudit;

// A session's worth of input, continuous across blocks: sections of a few seconds each of
// tones with slow swells, noise, clicks, silence, and now and then a short burst of garbage.
class SoakMaterial
{
public:
    // The member initialisers have run by the time the body calls startSection, so a drawn section
    // replaces the silent default before the first sample.
    SoakMaterial (double rate, std::uint32_t seed) : sampleRate (rate), random ((juce::int64) seed) { startSection(); }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Counting down before drawing means a section's first sample normally sees
            // sectionRemaining equal to sectionLength and its last sees 1. Sections can therefore
            // change in mid-block.
            if (--sectionRemaining <= 0)
                startSection();

            // Channels are the inner loop so that they share one position, and with it the same
            // time, while random kinds draw separately for each channel.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, nextSample (ch));
            ++position;
        }
    }

private:
    enum class Kind { tones, noise, clicks, silence, garbage };

    void startSection()
    {
        // Chances per section are 35% tones, 25% noise, 15% clicks, 21% silence and 4% garbage: a
        // roll of 59 is noise, 60 is clicks. Garbage takes far less of the time than that, as it
        // lasts only 0.05 s, or 2400 frames at 48 kHz.
        const int roll = random.nextInt (100);
        kind = roll < 35 ? Kind::tones : roll < 60 ? Kind::noise : roll < 75 ? Kind::clicks : roll < 96 ? Kind::silence : Kind::garbage;
        const double seconds = kind == Kind::garbage ? 0.05 : 0.5 + 3.5 * random.nextDouble();
        sectionRemaining = std::max (1, (int) (seconds * sampleRate));
        sectionLength = sectionRemaining;

        // The exponent spreads frequencies evenly by octave: a draw of 0.5 gives 40 * sqrt (125),
        // about 447 Hz, not the midpoint of 2520 Hz.
        for (auto& hz : partialHz)
            hz = 40.0 * std::pow (125.0, random.nextDouble()); // 40 Hz .. 5 kHz
    }

    float nextSample (int channel)
    {
        switch (kind)
        {
            case Kind::tones:
            {
                const double t = (double) position / sampleRate;
                // Half a sine over the section, from 0 up to 1 and back, so tones enter and leave
                // without a click. Three partials at 0.3 keep the sum within 0.9. In channel 1
                // they are shifted by 0, 0.3 and 0.6 radians, so the channels differ.
                const double swell = std::sin (juce::MathConstants<double>::pi * (double) (sectionLength - sectionRemaining) / (double) sectionLength);
                double sum = 0.0;
                for (size_t k = 0; k < partialHz.size(); ++k)
                    sum += std::sin (2.0 * juce::MathConstants<double>::pi * partialHz[k] * t + (double) channel * 0.3 * (double) k);
                return (float) (0.3 * swell * sum);
            }
            case Kind::noise:
                return random.nextFloat() * 1.6f - 0.8f;
            case Kind::clicks:
                // One sample in 4000 on average, so about 12 clicks per second in each channel at
                // 48 kHz.
                return random.nextInt (4000) == 0 ? (random.nextBool() ? 1.0f : -1.0f) : 0.0f;
            case Kind::silence:
                return 0.0f;
            case Kind::garbage:
            default:
            {
                constexpr float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity() };
                return random.nextInt (8) == 0 ? garbage[random.nextInt (3)] : random.nextFloat() - 0.5f;
            }
        }
    }

    double sampleRate;
    juce::Random random;
    Kind kind = Kind::silence;
    int sectionRemaining = 0, sectionLength = 1;
    std::int64_t position = 0;
    std::array<double, 3> partialHz {};
};

// The host's automation lanes. Every minute runs the same pattern: twelve five-second
// segments, each on one Lift voice (all six, first with Tilt, then with Focus), with Lift and
// Mass gliding between random targets or jumping to exactly 0, Tone and Drive wandering, and
// now and then a quick flick to another voice that interrupts the cross-fade.
class SoakAutomation
{
public:
    // Keeps the processor's own parameter order, which the indices 0 to 7 in applyAt rely on:
    // reordering the parameters there means changing them here. The offset of 7 gives this
    // generator a different seed from the input's.
    SoakAutomation (TavornProcessor& processor, std::uint32_t seed) : random ((juce::int64) seed + 7)
    {
        for (auto* parameter : processor.getParameters())
            parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    }

    // Call with times that never go back, since the lanes and flicks compare against stored end
    // times. Parameters hold still between calls, so runSoak changes them at block starts.
    void applyAt (double seconds)
    {
        const double inMinute = std::fmod (seconds, 60.0);
        const int segment = (int) (inMinute / 5.0);
        if (segment != currentSegment)
        {
            currentSegment = segment;
            // With six voices, 37 s into a minute is segment 7: style 1 with focus on.
            style = segment % numLiftStyles;
            focus = segment >= 6;
        }

        mass.advanceTo (seconds, random, 0.25);
        lift.advanceTo (seconds, random, 0.15);
        tone.advanceTo (seconds, random, 0.0);
        drive.advanceTo (seconds, random, 0.0);

        int shownStyle = style;
        // The chance is per call, so it depends on block length: with 10 ms blocks a flick starts
        // about every 4 s. It lasts 30 to 100 ms, and no new one starts while it runs. Afterwards
        // the segment's own style returns.
        if (seconds >= flickEnd && random.nextInt (400) == 0)
        {
            flickEnd = seconds + 0.03 + 0.07 * random.nextDouble();
            flickStyle = random.nextInt (numLiftStyles);
        }
        if (seconds < flickEnd)
            shownStyle = flickStyle;

        // The three style parameters for the voice; settings a voice ignores are left random.
        const bool isAscend = shownStyle == (int) ascendStyle;
        const bool isBloom = shownStyle == (int) bloomStyle;
        const int profile = shownStyle < numLiftProfiles ? shownStyle
                                                         : (isBloom ? (int) LiftStyle::classic : random.nextInt (numLiftProfiles));
        const bool ascend = isAscend;
        // Classic and Bloom share the classic profile and differ only in this switch, so it must
        // stay off for classic. For the other voices it is drawn afresh at each call, as is the
        // profile for Ascend.
        const bool bloom = isBloom || (shownStyle != (int) LiftStyle::classic && random.nextBool());

        set (0, mass.value);
        set (1, lift.value);
        set (2, tone.value);
        set (3, drive.value);
        set (4, (float) profile / (float) (numLiftProfiles - 1));
        set (5, ascend ? 1.0f : 0.0f);
        set (6, focus ? 1.0f : 0.0f);
        set (7, bloom ? 1.0f : 0.0f);
    }

private:
    // A normalised lane value gliding from one random target to the next.
    struct Lane
    {
        float value = 0.0f, from = 0.0f, to = 0.0f;
        double start = 0.0, end = 0.0;

        void advanceTo (double seconds, juce::Random& random, double chanceOfZero)
        {
            if (seconds >= end)
            {
                // Starting from the old target keeps glides continuous. std::lerp is exact at both
                // ends, so a target of 0 is reached as exactly 0. A jump has end equal to start,
                // which makes position 1 at once and lets the next call draw again.
                from = to;
                to = random.nextDouble() < chanceOfZero ? 0.0f : random.nextFloat();
                start = seconds;
                end = seconds + (random.nextInt (5) == 0 ? 0.0 : 0.2 + 1.3 * random.nextDouble()); // sometimes a jump
            }
            const double position = end > start ? std::clamp ((seconds - start) / (end - start), 0.0, 1.0) : 1.0;
            value = std::lerp (from, to, (float) position);
        }
    };

    // As the VST3 wrapper delivers automation on the audio thread.
    void set (size_t index, float normalised)
    {
        auto* parameter = parameters[index];
        if (parameter->getValue() == normalised)
            return;
        parameter->setValue (normalised);
        // JUCE's setValue does not tell listeners, so they are notified separately.
        parameter->sendValueChangedMessageToListeners (normalised);
    }

    juce::Random random;
    std::vector<juce::RangedAudioParameter*> parameters;
    Lane mass, lift, tone, drive;
    int currentSegment = -1, style = 0, flickStyle = 0;
    bool focus = false;
    double flickEnd = 0.0;
};

// CPU time this thread has used, in microseconds. Often a real system call rather than a vDSO
// read, so it is never taken inside an audited block.
double threadCpuMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3;
}

// Block times as they come, summarised per minute of audio and over the whole run.
class BlockTimeLog
{
public:
    explicit BlockTimeLog (std::size_t expectedBlocks) { all.reserve (expectedBlocks); }

    void add (double microseconds)
    {
        all.push_back (microseconds);
        times.slowest = std::max (times.slowest, microseconds);
        minuteSum += microseconds;
        ++minuteBlocks;
    }

    void endMinute()
    {
        // The maximum guards against dividing by zero when no block was added since the last call.
        times.meanByMinute.push_back (minuteSum / (double) std::max<std::int64_t> (1, minuteBlocks));
        minuteSum = 0.0;
        minuteBlocks = 0;
    }

    SoakReport::BlockTimes summary()
    {
        if (! all.empty())
        {
            // With 5000 blocks the rank is 4999 * 0.999, cut to 4994, which leaves five entries
            // above it. nth_element shuffles the log, so its time order is lost here.
            const auto rank = all.begin() + (std::ptrdiff_t) ((double) (all.size() - 1) * 0.999);
            std::nth_element (all.begin(), rank, all.end());
            times.percentile999 = *rank;
        }
        return times;
    }

private:
    std::vector<double> all;
    SoakReport::BlockTimes times;
    double minuteSum = 0.0;
    std::int64_t minuteBlocks = 0;
};

void useLayout (TavornProcessor& processor, int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}
} // namespace

SoakReport runSoak (const SoakSettings& settings)
{
    SoakReport report;
    report.audited = RealTimeAudit::available();

    TavornProcessor processor;
    useLayout (processor, settings.numChannels);
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    SoakMaterial material (settings.sampleRate, settings.seed);
    SoakAutomation automation (processor, settings.seed);
    juce::AudioBuffer<float> buffer (settings.numChannels, settings.blockSize);
    juce::AudioBuffer<float> input (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    const auto totalSamples = (std::int64_t) (settings.minutes * 60.0 * settings.sampleRate);
    const auto samplesPerMinute = (std::int64_t) (60.0 * settings.sampleRate);
    // The extra one covers a last block that runs past the end: 1000 samples in blocks of 512 take
    // 1000 / 512 + 1 = 2 blocks.
    const auto expectedBlocks = (std::size_t) (totalSamples / settings.blockSize + 1);
    BlockTimeLog cpuTimes (expectedBlocks), wallTimes (expectedBlocks);

    for (std::int64_t done = 0; done < totalSamples; done += settings.blockSize)
    {
        automation.applyAt ((double) done / settings.sampleRate);
        material.fill (input);
        // processBlock overwrites its buffer, and checkBlock needs the input as it was.
        buffer.makeCopyOf (input, true);

        // The wall clock (a vDSO read) sits inside the thread clock, so the wall time does not
        // carry the thread clock's own cost; both stay outside the audited call.
        const double cpuStarted = threadCpuMicroseconds();
        const auto wallStarted = std::chrono::steady_clock::now();
        {
            const RealTimeAudit audit;
            processor.processBlock (buffer, midi);
            report.allocations += audit.allocations();
            report.locks += audit.locks();
        }
        const auto wallEnded = std::chrono::steady_clock::now();
        cpuTimes.add (threadCpuMicroseconds() - cpuStarted);
        wallTimes.add (std::chrono::duration<double, std::micro> (wallEnded - wallStarted).count());

        const auto check = testing::checkBlock (buffer, input, settings.numChannels);
        for (int ch = 0; ch < settings.numChannels; ++ch)
            for (int i = 0; i < settings.blockSize; ++i)
                report.subnormalOutputs += std::fpclassify (buffer.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
        report.madeNonFinite += check.madeNonFinite;
        report.peak = std::max (report.peak, check.peak);
        ++report.blocks;

        // The quotient changes when a block reaches or crosses a minute boundary: at 48 kHz with
        // 512-sample blocks, the one from 2879488 to 2880000 takes it from 0 to 1. The second
        // condition closes a final partial minute, and joining them with "or" closes a minute once
        // when both hold.
        if ((done + settings.blockSize) / samplesPerMinute != done / samplesPerMinute || done + settings.blockSize >= totalSamples)
        {
            cpuTimes.endMinute();
            wallTimes.endMinute();
        }
    }
    report.cpuTime = cpuTimes.summary();
    report.wallTime = wallTimes.summary();

    // The automation stops where it is and the input goes silent.
    constexpr float quietLevel = 1.0e-6f;    // -120 dBFS
    constexpr float restingLevel = 1.0e-30f;
    const auto decaySamples = (std::int64_t) (60.0 * settings.sampleRate);
    const auto lastSecond = decaySamples - (std::int64_t) settings.sampleRate;
    // Minus one makes secondsToQuiet 0 when no sample exceeds quietLevel; a last loud sample at
    // 47999 gives 1 s at 48 kHz.
    std::int64_t lastLoud = -1;
    for (std::int64_t done = 0; done < decaySamples; done += settings.blockSize)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < settings.numChannels; ++ch)
            for (int i = 0; i < settings.blockSize; ++i)
            {
                const float magnitude = std::abs (buffer.getSample (ch, i));
                if (magnitude > quietLevel)
                    lastLoud = std::max (lastLoud, done + i);
                // Only the stretch from 59 s on counts towards the residual, so a long tail may
                // ring before it without failing diedAway.
                if (done + i >= lastSecond)
                    report.residualAfterDecay = std::max (report.residualAfterDecay, magnitude);
            }
    }
    report.diedAway = report.residualAfterDecay <= restingLevel;
    report.secondsToQuiet = (double) (lastLoud + 1) / settings.sampleRate;

    return report;
}

bool passed (const SoakReport& report)
{
    // Neither the block times, secondsToQuiet nor audited enters the verdict.
    return report.madeNonFinite == 0 && report.peak <= testing::outputBound && report.allocations == 0 && report.locks == 0
           && report.subnormalOutputs == 0 && report.diedAway;
}

} // namespace vell::soak
