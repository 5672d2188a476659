// The engine behind a plain C interface for JavaScript: one instance per call to tavorn_create,
// its own channel buffers that the caller fills and reads back through tavorn_channel, and the
// parameters as the plug-in holds them. Only create and prepare allocate.
#include "ProductIdentity.h"
#include "engine/AudioEngine.h"
#include "engine/EngineSettings.h"
#include "engine/ParameterTable.h"
#include "engine/ParameterText.h"
#include "lift/LiftVoiceCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define TAVORN_EXPORT(name) extern "C" __attribute__ ((export_name (#name)))

namespace
{

float clampTo0To1 (float x) { return std::clamp (x, 0.0f, 1.0f); }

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

// JavaScript passes plain numbers: a parameter index out of the table reads the nearest one.
const vell::ParameterSpec& specAt (int i) { return vell::parameterTable[(std::size_t) std::clamp (i, 0, vell::numParameters - 1)]; }

struct Instance
{
    vell::AudioEngine engine;
    std::vector<float> storage;
    float* channels[2] {};
    int numChannels = 0;
    int maximumBlockSize = 0;
    vell::EngineMeters meters; // what the last block left

    // Every parameter of the table as the plug-in holds it, a fresh instance's to begin with.
    vell::HostValues values = vell::defaultHostValues;

    void set (vell::Parameter parameter, float value) { values[(std::size_t) parameter] = asThePlugInHoldsIt (vell::specOf (parameter), value); }
};

// JSON of the text a user reads: quotes and backslashes escaped (the table holds nothing else
// that needs it).
std::string quoted (std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A float as the shortest decimal that reads back as the same float.
std::string number (float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

std::string_view kindWord (vell::ParameterKind kind)
{
    switch (kind)
    {
        case vell::ParameterKind::continuous: return "continuous";
        case vell::ParameterKind::choice: return "choice";
        case vell::ParameterKind::toggle: return "toggle";
    }
    return "";
}

// Everything the page needs to know, from the tables the plug-in is made from: who the product
// is, its parameters in the host's order, and its Lift styles in the selector's order with their
// voices' traits and the parameter values that select each.
std::string describe()
{
    namespace id = vell::identity;
    std::string json = "{\"identity\":{\"name\":" + quoted (id::productName) + ",\"maker\":" + quoted (id::maker)
                       + ",\"version\":" + quoted (id::version) + ",\"tailSeconds\":" + number ((float) id::tailSeconds) + "},";
    json += "\"parameters\":[";
    for (const auto& spec : vell::parameterTable)
    {
        if (spec.parameter != vell::Parameter {})
            json += ',';
        json += "{\"index\":" + std::to_string ((int) spec.parameter) + ",\"id\":" + quoted (spec.id) + ",\"name\":" + quoted (spec.name)
                + ",\"kind\":" + quoted (kindWord (spec.kind)) + ",\"minimum\":" + number (spec.minimum)
                + ",\"maximum\":" + number (spec.maximum) + ",\"step\":" + number (spec.step)
                + ",\"default\":" + number (spec.defaultValue) + ",\"unit\":" + quoted (spec.unit)
                + ",\"word\":" + quoted (spec.optionWord) + ",\"minimumMeaning\":" + quoted (spec.minimumMeaning)
                + ",\"maximumMeaning\":" + quoted (spec.maximumMeaning) + ",\"choices\":[";
        for (std::size_t c = 0; c < spec.choices.size(); ++c)
            json += (c ? "," : "") + quoted (spec.choices[c]);
        json += "]}";
    }
    json += "],\"styles\":[";
    for (int style = 0; style < vell::numLiftStyles; ++style)
    {
        const auto selection = vell::styleSettingsFor ((vell::LiftStyle) style);
        // What the plug-in's parameters make of that selection, held to their ranges: a style
        // they cannot reach is not offered.
        const auto& profile = vell::specOf (vell::Parameter::liftProfile);
        const float heldProfile = asThePlugInHoldsIt (profile, (float) selection.profile.value_or ((int) profile.defaultValue));
        const bool reachable = vell::liftStyleFor ((int) heldProfile, selection.ascend, selection.bloom) == (vell::LiftStyle) style;
        const auto s = (std::size_t) style;
        json += std::string (style ? "," : "") + "{\"index\":" + std::to_string (style) + ",\"name\":" + quoted (vell::liftStyleNames[s])
                + ",\"word\":" + quoted (vell::liftStyleWords[s])
                + ",\"hasRisingLayer\":" + (vell::liftStyleHasRisingLayer[s] ? "true" : "false")
                + ",\"holdsLiftWhileGateCloses\":" + (vell::liftStyleHoldsLiftWhileGateCloses[s] ? "true" : "false")
                + ",\"clipsOutput\":" + (vell::liftStyleClipsOutput[s] ? "true" : "false")
                + ",\"selectedBy\":{\"liftProfile\":" + (selection.profile ? std::to_string (*selection.profile) : "null")
                + ",\"liftAscend\":" + (selection.ascend ? "1" : "0") + ",\"liftBloom\":" + (selection.bloom ? "1" : "0")
                + "},\"reachable\":" + (reachable ? "true" : "false") + "}";
    }
    return json + "]}";
}

} // namespace

TAVORN_EXPORT (tavorn_create) Instance* tavorn_create() { return new Instance(); }
TAVORN_EXPORT (tavorn_destroy) void tavorn_destroy (Instance* instance) { delete instance; }

// The description as JSON text, NUL-terminated, made once and kept for the module's life.
TAVORN_EXPORT (tavorn_description) const char* tavorn_description()
{
    static const std::string text = describe();
    return text.c_str();
}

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
    instance->meters = instance->engine.process (vell::settingsFromHostValues (instance->values), instance->channels, instance->numChannels,
                                                 std::clamp (numSamples, 0, instance->maximumBlockSize));
}

// Parameters by their place in the table (the description's "index"), values in their own units
// (choices and switches as numbers), held as the plug-in holds them.
TAVORN_EXPORT (tavorn_set_value) void tavorn_set_value (Instance* instance, int i, float value)
{
    if (i >= 0 && i < vell::numParameters && std::isfinite (value))
        instance->set (specAt (i).parameter, value);
}

TAVORN_EXPORT (tavorn_value) float tavorn_value (Instance* instance, int i) { return instance->values[(std::size_t) specAt (i).parameter]; }

// The value as the plug-in holds it, read as the plug-in writes it ("35%", "+3.5 dB", "Center",
// "Focus"), so the page shows no text of its own making. The text lives in the module until the
// next call.
TAVORN_EXPORT (tavorn_value_text) const char* tavorn_value_text (int i, float value)
{
    static char text[64];
    const auto& spec = specAt (i);
    const auto written = vell::textOf (spec, asThePlugInHoldsIt (spec, std::isfinite (value) ? value : spec.defaultValue));
    const auto length = std::min (written.size(), sizeof (text) - 1);
    std::memcpy (text, written.data(), length);
    text[length] = '\0';
    return text;
}

// A style by its place in the style table, written into the three style parameters as the
// editor's selector writes them and held to their ranges: the page plays what the plug-in would.
// A number outside the table changes nothing.
TAVORN_EXPORT (tavorn_set_style) void tavorn_set_style (Instance* instance, int style)
{
    if (style < 0 || style >= vell::numLiftStyles)
        return;
    vell::writeStyleSettings ((vell::LiftStyle) style, [instance] (vell::StyleParameter parameter, int value)
    {
        instance->set (vell::parameterOf (parameter), (float) value);
    });
}

// The style the three style parameters select now.
TAVORN_EXPORT (tavorn_style) int tavorn_style (Instance* instance)
{
    return (int) vell::liftStyleFromHost (instance->values);
}

// What the last block left for the meters.
TAVORN_EXPORT (tavorn_gain_reduction_db) float tavorn_gain_reduction_db (Instance* instance) { return instance->meters.gainReductionDb; }
TAVORN_EXPORT (tavorn_lift_high_pass_hz) float tavorn_lift_high_pass_hz (Instance* instance) { return instance->meters.liftHighPassHz; }
TAVORN_EXPORT (tavorn_ambience_level) float tavorn_ambience_level (Instance* instance) { return instance->meters.ambienceLevel; }
