// The engine behind a plain C interface for JavaScript: one instance per call to tavorn_create,
// its own channel buffers that the caller fills and reads back through tavorn_channel, and the
// parameters as the plug-in holds them. Only create and prepare allocate.
#include "ProductIdentity.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterTable.h"
#include "engine/ParameterText.h"
#include "lift/LiftStyle.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#define TAVORN_EXPORT(name) extern "C" __attribute__ ((export_name (#name)))

namespace
{

// The plug-in's continuous parameters, in the table's order: Mass, Lift, Tone, Drive (dB).
constexpr auto floatParameters = []
{
    std::array<const vell::ParameterSpec*, vell::numParameters> found {};
    std::size_t count = 0;
    for (const auto& spec : vell::parameterTable)
        if (spec.kind == vell::ParameterKind::continuous)
            found[count++] = &spec;
    return std::pair { found, count };
}();
constexpr int numFloatParameters = (int) floatParameters.second;

// JavaScript passes plain numbers: an index out of range reads the nearest parameter.
int parameterIndex (int i) { return std::clamp (i, 0, numFloatParameters - 1); }

// The Lift styles in the order the selector lists them.
constexpr int numLiftStyles = vell::numLiftStyles;

float clampTo0To1 (float x) { return std::clamp (x, 0.0f, 1.0f); }

const vell::ParameterSpec& floatParameter (int i) { return *floatParameters.first[(std::size_t) parameterIndex (i)]; }

float snapToStep (const vell::ParameterSpec& p, float v)
{
    if (p.step > 0.0f)
        v = p.minimum + p.step * std::floor ((v - p.minimum) / p.step + 0.5f);
    return (v <= p.minimum || p.maximum <= p.minimum) ? p.minimum : (v >= p.maximum ? p.maximum : v);
}

float toNormalised (const vell::ParameterSpec& p, float v) { return clampTo0To1 ((snapToStep (p, v) - p.minimum) / (p.maximum - p.minimum)); }
float fromNormalised (const vell::ParameterSpec& p, float n) { return snapToStep (p, p.minimum + (p.maximum - p.minimum) * clampTo0To1 (n)); }

// What the processor reads back after a value is set in its own units: the host keeps the
// parameter normalised, so it goes to 0..1 and back twice, rounded to its step each way, in
// float as the plug-in does it.
float asThePlugInHoldsIt (const vell::ParameterSpec& p, float v)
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
    vell::EngineSettings settings;
    for (int i = 0; i < numFloatParameters; ++i)
        vell::setFromHostValue (settings, floatParameter (i).parameter, instance->values[i]);
    vell::setFromHostValue (settings, vell::Parameter::massVoicing, instance->focus ? 1.0f : 0.0f);
    settings = vell::withLiftStyle (settings, (vell::LiftStyle) instance->style);
    instance->meters = instance->engine.process (settings, instance->channels, instance->numChannels,
                                                 std::clamp (numSamples, 0, instance->maximumBlockSize));
}

// Float parameters by index, in the order of the table above.
TAVORN_EXPORT (tavorn_parameter_count) int tavorn_parameter_count() { return numFloatParameters; }
// The name a host lists, and the word the renderer's option for it takes ("drive" for --drive).
TAVORN_EXPORT (tavorn_parameter_name) const char* tavorn_parameter_name (int i) { return floatParameter (i).name.data(); }
TAVORN_EXPORT (tavorn_parameter_word) const char* tavorn_parameter_word (int i) { return floatParameter (i).optionWord.data(); }
TAVORN_EXPORT (tavorn_parameter_minimum) float tavorn_parameter_minimum (int i) { return floatParameter (i).minimum; }
TAVORN_EXPORT (tavorn_parameter_maximum) float tavorn_parameter_maximum (int i) { return floatParameter (i).maximum; }
TAVORN_EXPORT (tavorn_parameter_step) float tavorn_parameter_step (int i) { return floatParameter (i).step; }

TAVORN_EXPORT (tavorn_set_parameter) void tavorn_set_parameter (Instance* instance, int i, float value)
{
    if (i >= 0 && i < numFloatParameters && std::isfinite (value))
        instance->values[i] = asThePlugInHoldsIt (floatParameter (i), value);
}

// The value as the plug-in holds it, read as the plug-in writes it ("35%", "+3.5 dB", "Center"),
// so the page shows no text of its own making. The text lives in the module until the next call.
TAVORN_EXPORT (tavorn_parameter_text) const char* tavorn_parameter_text (int i, float value)
{
    static char text[64];
    const auto& spec = floatParameter (i);
    const auto written = vell::textOf (spec, asThePlugInHoldsIt (spec, std::isfinite (value) ? value : spec.defaultValue));
    const auto length = std::min (written.size(), sizeof (text) - 1);
    std::memcpy (text, written.data(), length);
    text[length] = '\0';
    return text;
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

TAVORN_EXPORT (tavorn_tail_seconds) double tavorn_tail_seconds() { return vell::identity::tailSeconds; }

// What the last block left for the meters.
TAVORN_EXPORT (tavorn_gain_reduction_db) float tavorn_gain_reduction_db (Instance* instance) { return instance->meters.gainReductionDb; }
TAVORN_EXPORT (tavorn_lift_high_pass_hz) float tavorn_lift_high_pass_hz (Instance* instance) { return instance->meters.liftHighPassHz; }
TAVORN_EXPORT (tavorn_ambience_level) float tavorn_ambience_level (Instance* instance) { return instance->meters.ambienceLevel; }
