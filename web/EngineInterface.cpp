// The engine behind a plain C interface for JavaScript: one instance per call to tavorn_create,
// its own channel buffers that the caller fills and reads back through tavorn_channel, and the
// parameters as the plug-in holds them. Only create and prepare allocate.
#include "engine/AudioEngine.h"
#include "engine/ControlRanges.h"
#include "lift/LiftStyle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define TAVORN_EXPORT(name) extern "C" __attribute__ ((export_name (#name)))

namespace
{

// The plug-in's float parameters: range and step. The steps repeat the plug-in's parameter
// layout, which needs JUCE and cannot be compiled here; the node check renders against
// tavorn-render, so a drift between the two fails there.
struct FloatParameter
{
    const char* name;
    float start, end, interval;
};

constexpr FloatParameter floatParameters[] = {
    { "Mass", vell::massControlRange.minimum, vell::massControlRange.maximum, 0.001f },
    { "Lift", vell::liftControlRange.minimum, vell::liftControlRange.maximum, 0.001f },
    { "Tone", vell::toneControlRange.minimum, vell::toneControlRange.maximum, 0.01f },
    { "Drive", vell::driveControlRange.minimum, vell::driveControlRange.maximum, 0.1f }, // dB
};
constexpr int numFloatParameters = (int) std::size (floatParameters);

// JavaScript passes plain numbers: an index out of range reads the nearest parameter.
int parameterIndex (int i) { return std::clamp (i, 0, numFloatParameters - 1); }

// The Lift styles in the order the selector lists them.
constexpr int numLiftStyles = vell::numLiftStyles;

// The tail the plug-in reports to hosts and the renderer plays after the input.
constexpr double tailSeconds = 2.6;

float clampTo0To1 (float x) { return std::clamp (x, 0.0f, 1.0f); }

float snapToStep (const FloatParameter& p, float v)
{
    if (p.interval > 0.0f)
        v = p.start + p.interval * std::floor ((v - p.start) / p.interval + 0.5f);
    return (v <= p.start || p.end <= p.start) ? p.start : (v >= p.end ? p.end : v);
}

float toNormalised (const FloatParameter& p, float v) { return clampTo0To1 ((snapToStep (p, v) - p.start) / (p.end - p.start)); }
float fromNormalised (const FloatParameter& p, float n) { return snapToStep (p, p.start + (p.end - p.start) * clampTo0To1 (n)); }

// What the processor reads back after a value is set in its own units: the host keeps the
// parameter normalised, so it goes to 0..1 and back twice, rounded to its step each way, in
// float as the plug-in does it.
float asThePlugInHoldsIt (const FloatParameter& p, float v)
{
    const float stored = fromNormalised (p, toNormalised (p, v));
    return fromNormalised (p, toNormalised (p, stored));
}

struct Instance
{
    vell::AudioEngine engine;
    std::vector<float> storage;
    float* channels[2] {};
    int numChannels = 0;
    int maximumBlockSize = 0;
    vell::EngineMeters meters; // what the last block left

    float values[numFloatParameters] {};
    int style = 0;
    bool focus = false;
};

} // namespace

TAVORN_EXPORT (tavorn_create) Instance* tavorn_create() { return new Instance(); }
TAVORN_EXPORT (tavorn_destroy) void tavorn_destroy (Instance* instance) { delete instance; }

// Returns 0 when the block size or channel count cannot be served.
TAVORN_EXPORT (tavorn_prepare) int tavorn_prepare (Instance* instance, double sampleRate, int maximumBlockSize, int numChannels)
{
    if (maximumBlockSize < 1 || numChannels < 1 || numChannels > 2)
        return 0;

    instance->storage.assign ((size_t) maximumBlockSize * (size_t) numChannels, 0.0f);
    instance->maximumBlockSize = maximumBlockSize;
    instance->numChannels = numChannels;
    for (int c = 0; c < numChannels; ++c)
        instance->channels[c] = instance->storage.data() + (size_t) c * (size_t) maximumBlockSize;

    instance->engine.prepare (sampleRate, maximumBlockSize, numChannels);
    return 1;
}

TAVORN_EXPORT (tavorn_reset) void tavorn_reset (Instance* instance)
{
    instance->engine.reset();
    instance->meters = {};
}

// Where the caller writes a block of input for channel c and reads the output back.
TAVORN_EXPORT (tavorn_channel) float* tavorn_channel (Instance* instance, int c)
{
    return c >= 0 && c < instance->numChannels ? instance->channels[c] : nullptr;
}

// Processes the first numSamples frames of the channel buffers in place.
TAVORN_EXPORT (tavorn_process) void tavorn_process (Instance* instance, int numSamples)
{
    const float* v = instance->values;
    vell::EngineSettings settings { .mass = v[0], .lift = v[1], .massTone = v[2], .massDrive = v[3],
                                    .massVoicing = instance->focus ? 1 : 0 };
    settings = vell::withLiftStyle (settings, (vell::LiftStyle) instance->style);
    instance->meters = instance->engine.process (settings, instance->channels, instance->numChannels,
                                                 std::clamp (numSamples, 0, instance->maximumBlockSize));
}

// Float parameters by index: 0 Mass, 1 Lift, 2 Tone, 3 Drive (dB).
TAVORN_EXPORT (tavorn_parameter_count) int tavorn_parameter_count() { return numFloatParameters; }
TAVORN_EXPORT (tavorn_parameter_name) const char* tavorn_parameter_name (int i) { return floatParameters[parameterIndex (i)].name; }
TAVORN_EXPORT (tavorn_parameter_minimum) float tavorn_parameter_minimum (int i) { return floatParameters[parameterIndex (i)].start; }
TAVORN_EXPORT (tavorn_parameter_maximum) float tavorn_parameter_maximum (int i) { return floatParameters[parameterIndex (i)].end; }
TAVORN_EXPORT (tavorn_parameter_step) float tavorn_parameter_step (int i) { return floatParameters[parameterIndex (i)].interval; }

TAVORN_EXPORT (tavorn_set_parameter) void tavorn_set_parameter (Instance* instance, int i, float value)
{
    if (i >= 0 && i < numFloatParameters && std::isfinite (value))
        instance->values[i] = asThePlugInHoldsIt (floatParameters[i], value);
}

TAVORN_EXPORT (tavorn_parameter) float tavorn_parameter (Instance* instance, int i) { return instance->values[parameterIndex (i)]; }

TAVORN_EXPORT (tavorn_style_count) int tavorn_style_count() { return numLiftStyles; }

// The style's name as a NUL-terminated string in the module's memory.
TAVORN_EXPORT (tavorn_style_name) const char* tavorn_style_name (int style)
{
    return style >= 0 && style < numLiftStyles ? vell::liftStyleNames[(size_t) style].data() : "";
}

TAVORN_EXPORT (tavorn_set_style) void tavorn_set_style (Instance* instance, int style)
{
    if (style >= 0 && style < numLiftStyles)
        instance->style = style;
}

TAVORN_EXPORT (tavorn_set_focus_voicing) void tavorn_set_focus_voicing (Instance* instance, int focus) { instance->focus = focus != 0; }

TAVORN_EXPORT (tavorn_tail_seconds) double tavorn_tail_seconds() { return tailSeconds; }

// What the last block left for the meters.
TAVORN_EXPORT (tavorn_gain_reduction_db) float tavorn_gain_reduction_db (Instance* instance) { return instance->meters.gainReductionDb; }
TAVORN_EXPORT (tavorn_lift_high_pass_hz) float tavorn_lift_high_pass_hz (Instance* instance) { return instance->meters.liftHighPassHz; }
TAVORN_EXPORT (tavorn_ambience_level) float tavorn_ambience_level (Instance* instance) { return instance->meters.ambienceLevel; }
