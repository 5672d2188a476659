/*
 * Gives the Lift tests their shared fixtures: repeatable input, a filter worked out apart from the
 * voices, and two ways to run a voice frame by frame. ProfileVoiceRig holds one profile voice
 * directly and reads its private state through ProfileVoiceInspector, while SingleVoiceBank drives
 * a whole LiftBank set to one style and carries the meters from frame to frame. Both are prepared
 * in their constructors, so a test can process at once.
 */
#pragma once

#include "LiftFrames.h"
#include "lift/LiftBank.h"
#include "LiftVoiceInspector.h"
#include "lift/ProfileVoice.h"

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

namespace vell::test
{

inline constexpr double studioRate = 48000.0;

// Rounds to the nearest sample but never below 1: 0.045 s at 48000 Hz is 2160 samples, and a
// microsecond, which would round to 0, is still 1.
inline int samplesFor (double sampleRate, double seconds)
{
    return (int) std::max (1L, std::lround (sampleRate * seconds));
}

inline LiftSetup makeLiftSetup (double sampleRate, int numChannels)
{
    return { sampleRate, numChannels, FilterRates::forSampleRate (sampleRate), samplesFor (sampleRate, 0.045) };
}

// Repeatable white noise in [-1, 1) for test inputs; independent of the voices' own generator.
class TestNoise
{
public:
    explicit TestNoise (std::uint32_t seed = 12345u) : state (seed) {}

    float next()
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly: 0 gives -1, 2^23 gives
        // 0, and the largest, 2^24 - 1, stays just under 1.
        return (float) (state >> 8) / 8388608.0f - 1.0f;
    }

private:
    std::uint32_t state;
};

// The two-section 12 dB/oct high-pass the voices use, computed independently in double.
class ReferenceSteepHighPass
{
public:
    explicit ReferenceSteepHighPass (double coefficient) : c (coefficient) {}

    double process (double v)
    {
        // Each low-pass state moves before it is subtracted, so from rest with c = 0.25 and v = 1,
        // s1 is 0.25, h1 is 0.75, s2 is 0.1875 and the output is 0.5625, that is (1 - c)^2.
        s1 += c * (v - s1);
        const double h1 = v - s1;
        s2 += c * (h1 - s2);
        return h1 - s2;
    }

private:
    double c;
    double s1 = 0.0;
    double s2 = 0.0;
};

// A profile voice chosen by style, outside any bank.
struct ProfileVoiceRig
{
    using AnyProfile = std::variant<ProfileVoice<LiftStyle::classic>, ProfileVoice<LiftStyle::air>, ProfileVoice<LiftStyle::spiral>,
                                    ProfileVoice<LiftStyle::surge>>;

    FilterRates rates;
    AnyProfile voice;

    ProfileVoiceRig (LiftStyle style, double sampleRate, int numChannels)
        : rates (FilterRates::forSampleRate (sampleRate)), voice (makeVoice (style))
    {
        std::visit ([&] (auto& v) { v.prepare (sampleRate, numChannels); }, voice);
    }

    void clear()
    {
        std::visit ([] (auto& v) { v.clear(); }, voice);
    }

    LiftVoiceOutput process (const float* input, int numChannels, float lift)
    {
        return std::visit ([&] (auto& v) { return processOneFrame (v, input, numChannels, lift, rates); }, voice);
    }

    const ProfileLines& lines (int channel) const
    {
        // The return type is spelled out to keep this a reference into the rig's own voice, valid
        // while the rig lives; deduced, each style would return its own channel type by value.
        return std::visit ([&] (const auto& v) -> const ProfileLines& { return ProfileVoiceInspector { v }.channel (channel); }, voice);
    }

    // A Surge rig's layer history.
    const SurgeHistory& surgeHistory (int channel) const
    {
        // std::get throws std::bad_variant_access if the rig was made with another style.
        return ProfileVoiceInspector { std::get<ProfileVoice<LiftStyle::surge>> (voice) }.channel (channel).history;
    }

    float bandPhase() const
    {
        return std::visit ([] (const auto& v) { return ProfileVoiceInspector { v }.spiralPhase(); }, voice);
    }

private:
    static AnyProfile makeVoice (LiftStyle style)
    {
        switch (style)
        {
            case LiftStyle::classic: return ProfileVoice<LiftStyle::classic> {};
            case LiftStyle::air: return ProfileVoice<LiftStyle::air> {};
            case LiftStyle::spiral: return ProfileVoice<LiftStyle::spiral> {};
            // Every value other than the three above, Ascend and Bloom included, ends up as Surge.
            default: return ProfileVoice<LiftStyle::surge> {};
        }
    }
};

// A bank running one style alone, the way the engine drives it while Lift is steady.
struct SingleVoiceBank
{
    LiftBank bank;
    int numChannels;
    float highPassHz = 0.0f;
    float ambienceLevel = 0.0f;

    // Takes the number of any of the bank's styles, Ascend and Bloom too, which the rig cannot
    // hold.
    SingleVoiceBank (int style, double sampleRate, int channels) : numChannels (channels)
    {
        bank.prepare (makeLiftSetup (sampleRate, channels));
        bank.reset();
        bank.selectStyle ((LiftStyle) style, true);
    }

    // Returns the processed frame in place.
    void process (float* frame, float lift)
    {
        // Starts from the previous frame's readings, so folding continues across calls instead of
        // beginning afresh with each frame.
        LiftMeters meters { highPassHz, ambienceLevel };
        foldMeters (meters, processFrame (bank, frame, numChannels, lift));
        highPassHz = meters.highPassHz;
        ambienceLevel = meters.ambienceLevel;
    }
};

inline const char* voiceName (int style)
{
    // Indexed by LiftStyle's numeric value, so the order must follow that enum and style must lie
    // in 0 to 5.
    static const char* const names[] = { "Classic", "Air", "Spiral", "Surge", "Ascend", "Bloom" };
    return names[style];
}

inline const char* voiceName (LiftStyle style)
{
    return voiceName ((int) style);
}

} // namespace vell::test
