// The LV2 plug-in through a host built on lilv instead of the framework: what the bundle
// declares, against a port list written out by hand; and what the plug-in plays when a host sets
// its control ports to each labelled scale point, minimum and maximum, to values no control can
// hold, or through a preset, compared sample for sample with the renderer given the same setting.
// Every instance is made with no host feature at all, as the plainest LV2 host makes it.
//
// Environment: LV2_PATH (where to find the bundle: the build's LV2 folder, or an installed
// prefix's lib/lv2, then the system's, for the LV2 vocabulary), TAVORN_RENDER (the renderer to
// compare with) and TAVORN_LV2APPLY (lilv's file processor; the test of it is skipped without).

#include "AudioFiles.h"
#include "Lv2Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace lv2host
{
namespace
{
const std::string pluginUri = TAVORN_LV2_URI;
const std::string lv2core = "http://lv2plug.in/ns/lv2core#";
const std::string portGroups = "http://lv2plug.in/ns/ext/port-groups#";

std::string getEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

// Every port as hosts must see it, in index order.
struct ExpectedPort
{
    std::string symbol, name;
    std::set<std::string> classes, properties;
    std::string designation, unit;
    std::optional<float> minimum, maximum, defaultValue;
    std::vector<ScalePoint> scalePoints;
    std::string group = {};
    std::optional<int> rangeSteps = {}; // the values a host offers, both ends included
};

const std::string inputGroup = pluginUri + "#in", outputGroup = pluginUri + "#out";

const std::set<std::string> audioIn { "InputPort", "AudioPort" }, audioOut { "OutputPort", "AudioPort" };
const std::set<std::string> controlIn { "InputPort", "ControlPort" }, controlOut { "OutputPort", "ControlPort" };
const std::set<std::string> menu { "integer", "enumeration" }, toggle { "integer", "toggled" };

const std::vector<ExpectedPort> expectedPorts {
    { "in_l", "In Left", audioIn, {}, portGroups + "left", "", {}, {}, {}, {}, inputGroup },
    { "in_r", "In Right", audioIn, {}, portGroups + "right", "", {}, {}, {}, {}, inputGroup },
    { "out_l", "Out Left", audioOut, {}, portGroups + "left", "", {}, {}, {}, {}, outputGroup },
    { "out_r", "Out Right", audioOut, {}, portGroups + "right", "", {}, {}, {}, {}, outputGroup },
    { "enabled", "Enabled", controlIn, toggle, lv2core + "enabled", "", 0.0f, 1.0f, 1.0f, {} },
    { "latency", "Latency", controlOut, { "integer", "reportsLatency" }, lv2core + "latency", "frame", 0.0f, 0.0f, {}, {} },
    { "gainReduction", "Gain Reduction", controlOut, {}, "", "db", 0.0f, 24.0f, {}, {} },
    { "liftHighPass", "Lift High-Pass", controlOut, {}, "", "hz", 0.0f, 20000.0f, {}, {} },
    { "ambienceLevel", "Ambience Level", controlOut, {}, "", "coef", 0.0f, 1.0f, {}, {} },
    { "inputPeak", "Input Peak", controlOut, {}, "", "coef", 0.0f, 1.0f, {}, {} },
    { "outputPeak", "Output Peak", controlOut, {}, "", "coef", 0.0f, 1.0f, {}, {} },
    // The README's steps: 0.1 % over 0-100 %, 1 over -100 ... 100, 0.1 dB over -18 ... +18 dB.
    { "mass", "Mass", controlIn, {}, "", "", 0.0f, 1.0f, 0.0f, {}, "", 1001 },
    { "lift", "Lift", controlIn, {}, "", "", 0.0f, 1.0f, 0.0f, {}, "", 1001 },
    { "massTone", "Mass Tone", controlIn, {}, "", "", -1.0f, 1.0f, 0.0f, {}, "", 201 },
    { "massDrive", "Mass Drive", controlIn, {}, "", "db", -18.0f, 18.0f, 0.0f, {}, "", 361 },
    { "liftProfile", "Lift Profile", controlIn, menu, "", "", 0.0f, 3.0f, 0.0f,
      { { "Classic", 0.0f }, { "Air", 1.0f }, { "Spiral", 2.0f }, { "Surge", 3.0f } } },
    { "liftAscend", "Lift Ascend", controlIn, toggle, "", "", 0.0f, 1.0f, 0.0f, {} },
    { "massVoicing", "Mass Voicing", controlIn, menu, "", "", 0.0f, 1.0f, 0.0f, { { "Tilt", 0.0f }, { "Focus", 1.0f } } },
    { "liftBloom", "Lift Bloom", controlIn, toggle, "", "", 0.0f, 1.0f, 1.0f, {} },
};

class LilvHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE (getEnvironment ("LV2_PATH").empty()) << "LV2_PATH names where the bundle is";
        plugin = new Lv2Plugin (pluginUri);
    }
    static void TearDownTestSuite()
    {
        delete plugin;
        plugin = nullptr;
    }

    static Lv2Plugin* plugin;
};

Lv2Plugin* LilvHost::plugin = nullptr;

TEST_F (LilvHost, FindsTheBundleOnLv2PathAsADynamicsPluginThatNeedsNoFeature)
{
    // A copy installed elsewhere on the system must not stand in for the one under test.
    const auto bundle = plugin->bundlePath();
    std::istringstream searchPath (getEnvironment ("LV2_PATH"));
    std::string firstFolder;
    std::getline (searchPath, firstFolder, ':');
    EXPECT_EQ (bundle.rfind (std::filesystem::weakly_canonical (firstFolder).string(), 0), 0u)
        << bundle << " is not under the first folder of LV2_PATH " << getEnvironment ("LV2_PATH");

    EXPECT_EQ (plugin->classUri(), lv2core + "DynamicsPlugin");
    EXPECT_EQ (plugin->name(), "Vellurant TAVORN");
    EXPECT_EQ (plugin->requiredFeatures(), std::vector<std::string> {});
}

TEST_F (LilvHost, NamesItsMakerAndNoAddressThatIsNotThere)
{
    EXPECT_EQ (plugin->authorName(), "SELWRIN");
    EXPECT_EQ (plugin->authorEmail(), "mailto:packages@selwrin.example");
    // An empty link resolves to the description file's own path, which hosts show as the address.
    EXPECT_EQ (plugin->authorHomepage(), std::nullopt);
}

TEST_F (LilvHost, DeclaresEveryPortWithItsRangeDefaultUnitAndScalePoints)
{
    const auto declared = plugin->ports();
    ASSERT_EQ (declared.size(), expectedPorts.size());
    for (size_t index = 0; index < expectedPorts.size(); ++index)
    {
        const auto& expected = expectedPorts[index];
        const auto& found = declared[index];
        SCOPED_TRACE (expected.symbol);
        EXPECT_EQ (found.symbol, expected.symbol);
        EXPECT_EQ (found.name, expected.name);
        EXPECT_EQ (found.classes, expected.classes);
        EXPECT_EQ (found.properties, expected.properties);
        EXPECT_EQ (found.designation, expected.designation);
        EXPECT_EQ (found.unit, expected.unit);
        EXPECT_EQ (found.minimum, expected.minimum);
        EXPECT_EQ (found.maximum, expected.maximum);
        EXPECT_EQ (found.defaultValue, expected.defaultValue);
        EXPECT_EQ (found.scalePoints, expected.scalePoints);
        EXPECT_EQ (found.group, expected.group);
        EXPECT_EQ (found.rangeSteps, expected.rangeSteps);
    }
}

// The audio ports as one stereo pair in and one out, the plug-in's main input and output, so a
// host that lays out channels by group connects a stereo track's left and right as such.
TEST_F (LilvHost, GroupsItsAudioPortsAsTheMainStereoInputAndOutput)
{
    EXPECT_EQ (plugin->mainGroup ("mainInput"), inputGroup);
    EXPECT_EQ (plugin->mainGroup ("mainOutput"), outputGroup);

    const auto input = plugin->group (inputGroup);
    EXPECT_EQ (input.classes, (std::set<std::string> { "InputGroup", "StereoGroup" }));
    EXPECT_EQ (input.symbol, "in");
    EXPECT_EQ (input.label, "Input");
    EXPECT_EQ (input.source, "");

    const auto output = plugin->group (outputGroup);
    EXPECT_EQ (output.classes, (std::set<std::string> { "OutputGroup", "StereoGroup" }));
    EXPECT_EQ (output.symbol, "out");
    EXPECT_EQ (output.label, "Output");
    EXPECT_EQ (output.source, inputGroup);
}

// One setting a host makes: a parameter and which of its declared values it sends (a scale
// point's label, "minimum" or "maximum").
struct Setting
{
    std::string id, choice;
};

struct PlayCase
{
    std::string name;
    std::vector<Setting> settings;
    std::vector<std::string> rendererOptions; // what the same label means to the renderer
};

// Every case also sets Mass 0.6 and Lift 0.4 through its control ports, so both
// stages are heard, and gives the renderer the same.
const std::vector<PlayCase> playCases {
    { "defaults", {}, {} },
    { "Lift Profile Classic", { { "liftProfile", "Classic" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "classic" } },
    { "Lift Profile Air", { { "liftProfile", "Air" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "air" } },
    { "Lift Profile Spiral", { { "liftProfile", "Spiral" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "spiral" } },
    { "Lift Profile Surge", { { "liftProfile", "Surge" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "surge" } },
    { "Lift Profile minimum", { { "liftProfile", "minimum" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "classic" } },
    { "Lift Profile maximum", { { "liftProfile", "maximum" }, { "liftAscend", "Off" }, { "liftBloom", "Off" } }, { "--style", "surge" } },
    // Ascend on plays Ascend whatever the profile and Bloom; off leaves the fresh Classic with Bloom.
    { "Lift Ascend On", { { "liftAscend", "On" } }, { "--style", "ascend" } },
    { "Lift Ascend Off", { { "liftAscend", "Off" } }, { "--style", "bloom" } },
    { "Lift Ascend minimum", { { "liftAscend", "minimum" } }, { "--style", "bloom" } },
    { "Lift Ascend maximum", { { "liftAscend", "maximum" } }, { "--style", "ascend" } },
    { "Lift Bloom On", { { "liftBloom", "On" } }, { "--style", "bloom" } },
    { "Lift Bloom Off", { { "liftBloom", "Off" } }, { "--style", "classic" } },
    { "Lift Bloom minimum", { { "liftBloom", "minimum" } }, { "--style", "classic" } },
    { "Lift Bloom maximum", { { "liftBloom", "maximum" } }, { "--style", "bloom" } },
    { "Mass Voicing Tilt", { { "massVoicing", "Tilt" } }, { "--voicing", "tilt" } },
    { "Mass Voicing Focus", { { "massVoicing", "Focus" } }, { "--voicing", "focus" } },
    { "Mass Voicing minimum", { { "massVoicing", "minimum" } }, { "--voicing", "tilt" } },
    { "Mass Voicing maximum", { { "massVoicing", "maximum" } }, { "--voicing", "focus" } },
    { "Mass minimum", { { "mass", "minimum" } }, { "--mass", "0" } },
    { "Mass maximum", { { "mass", "maximum" } }, { "--mass", "1" } },
    { "Lift minimum", { { "lift", "minimum" } }, { "--lift", "0" } },
    { "Lift maximum", { { "lift", "maximum" } }, { "--lift", "1" } },
    { "Mass Tone minimum", { { "massTone", "minimum" } }, { "--tone", "-1" } },
    { "Mass Tone maximum", { { "massTone", "maximum" } }, { "--tone", "1" } },
    { "Mass Drive minimum", { { "massDrive", "minimum" } }, { "--drive", "-18" } },
    { "Mass Drive maximum", { { "massDrive", "maximum" } }, { "--drive", "18" } },
};


// What the host writes for a setting: the value the bundle declares for that label or limit
// (a switch's "On" and "Off" are its ends).
float declaredValue (const std::vector<DeclaredPort>& declared, const Setting& setting)
{
    const auto port = std::find_if (declared.begin(), declared.end(),
                                    [&] (const DeclaredPort& p) { return p.symbol == setting.id; });
    if (port == declared.end())
        throw std::runtime_error ("the bundle declares no " + setting.id);
    const bool toggled = port->properties.count ("toggled") != 0;
    if (setting.choice == "minimum" || (toggled && setting.choice == "Off"))
        return port->minimum.value();
    if (setting.choice == "maximum" || (toggled && setting.choice == "On"))
        return port->maximum.value();
    for (const auto& point : port->scalePoints)
        if (point.label == setting.choice)
            return point.value;
    throw std::runtime_error (setting.id + " has no scale point " + setting.choice);
}

// 1.5 s of material a plug-in can show its character on: a low
// note with its harmonics on the left, a higher one on the right, and bursts of noise.
StereoAudio makeInput (int sampleRate)
{
    const int frames = sampleRate * 3 / 2;
    StereoAudio audio (2, std::vector<float> (static_cast<size_t> (frames)));
    uint32_t noise = 0x2545f491u;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
        const double burst = std::fmod (t, 0.25) < 0.03 ? (static_cast<double> (noise) / 4294967295.0 * 2.0 - 1.0) * 0.4 : 0.0;
        const double low = 0.3 * std::sin (2 * pi * 110 * t) + 0.12 * std::sin (2 * pi * 220 * t) + 0.06 * std::sin (2 * pi * 330 * t);
        const double high = 0.25 * std::sin (2 * pi * 440 * t + 0.5) + 0.1 * std::sin (2 * pi * 1320 * t);
        audio[0][static_cast<size_t> (i)] = static_cast<float> (low + burst);
        audio[1][static_cast<size_t> (i)] = static_cast<float> (high + 0.7 * burst);
    }
    return audio;
}

void runProgram (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        // The program's progress goes nowhere: only its failure matters here.
        freopen ("/dev/null", "w", stdout);
        execv (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    waitpid (child, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        throw std::runtime_error ("failed: " + arguments[0]);
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavorn-lilv-host.XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a scratch folder");
        path = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all (path); }
    std::filesystem::path path;
};


constexpr int sampleRate = 48000;
const long tailFrames = std::lround (2.6 * sampleRate); // the renderer's tail after its input

// The renderer's output for the test input with the given options (Mass 0.6 and Lift 0.4
// unless they are among them).
class RendererReference
{
public:
    RendererReference() : renderer (getEnvironment ("TAVORN_RENDER")), input (makeInput (sampleRate))
    {
        if (renderer.empty())
            throw std::runtime_error ("TAVORN_RENDER names the renderer to compare with");
        writeFloatWav (inputFile(), input, sampleRate);
    }

    std::filesystem::path inputFile() const { return scratch.path / "input.wav"; }

    StereoAudio render (std::vector<std::string> options) const
    {
        std::vector<std::string> arguments { renderer, inputFile().string(), (scratch.path / "expected.wav").string() };
        for (const auto& [option, value] : { std::pair { "--mass", "0.6" }, std::pair { "--lift", "0.4" } })
            if (std::find (options.begin(), options.end(), option) == options.end())
                options.insert (options.end(), { option, value });
        arguments.insert (arguments.end(), options.begin(), options.end());
        runProgram (arguments);
        int renderedRate = 0;
        auto expected = readStereo (scratch.path / "expected.wav", renderedRate);
        std::filesystem::remove (scratch.path / "expected.wav");
        if (renderedRate != sampleRate)
            throw std::runtime_error ("the renderer changed the rate");
        return expected;
    }

    const std::string renderer;
    const StereoAudio input;
    const ScratchFolder scratch;
};

// The largest difference between two renders of the same length (infinity if the lengths
// differ), and whether the first is all finite and not silent.
float largestDifference (const StereoAudio& a, const StereoAudio& b)
{
    if (a.size() != b.size() || a[0].size() != b[0].size())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t channel = 0; channel < a.size(); ++channel)
        for (size_t i = 0; i < a[channel].size(); ++i)
            largest = std::max (largest, std::abs (a[channel][i] - b[channel][i]));
    return largest;
}

bool soundsAndIsFinite (const StereoAudio& audio)
{
    double energy = 0.0;
    for (const auto& channel : audio)
        for (const float sample : channel)
        {
            if (! std::isfinite (sample))
                return false;
            energy += (double) sample * sample;
        }
    return energy > 0.0;
}

ControlValues massAndLift() { return { { "mass", 0.6f }, { "lift", 0.4f } }; }

TEST_F (LilvHost, PlaysWhatEachLabelAndLimitNamesAsTheRendererDoes)
{
    const RendererReference reference;
    const auto declared = plugin->ports();

    std::ostringstream table;
    table << std::left << std::setw (24) << "setting" << std::setw (30) << "sent" << "largest difference from the renderer\n";
    for (const auto& playCase : playCases)
    {
        SCOPED_TRACE (playCase.name);
        auto settings = massAndLift();
        std::ostringstream sent;
        for (const auto& setting : playCase.settings)
        {
            const float value = declaredValue (declared, setting);
            settings[setting.id] = value;
            sent << setting.id << "=" << value << " ";
        }
        const auto fromHost = plugin->render (reference.input, tailFrames, sampleRate, 512, { { 0, settings } });
        const auto expected = reference.render (playCase.rendererOptions);

        // Identical code on identical input and settings: the host's output is the renderer's, exactly.
        const float largest = largestDifference (fromHost.audio, expected);
        EXPECT_EQ (largest, 0.0f);
        EXPECT_TRUE (soundsAndIsFinite (fromHost.audio));
        table << std::setw (24) << playCase.name << std::setw (30) << sent.str() << (largest == 0.0f ? "0 (exact)" : std::to_string (largest)) << "\n";
    }
    std::cout << table.str();
}

TEST_F (LilvHost, PlaysTheSameWhateverTheHostsBlockLength)
{
    const RendererReference reference;
    const auto expected = reference.render ({ "--style", "spiral", "--drive", "6" });
    for (const int blockSize : { 1, 37, 256, 257, 4096, 200000 })
    {
        SCOPED_TRACE (blockSize);
        auto settings = massAndLift();
        settings.insert ({ { "liftProfile", 2.0f }, { "liftBloom", 0.0f }, { "massDrive", 6.0f } });
        const auto fromHost = plugin->render (reference.input, tailFrames, sampleRate, blockSize, { { 0, settings } });
        EXPECT_EQ (largestDifference (fromHost.audio, expected), 0.0f);
    }
}

// A host may write any float into a control port. Beyond a range reads as that end, positive
// infinity as the top and negative infinity as the bottom, NaN (no value at all) as the default.
TEST_F (LilvHost, HoldsValuesNoControlCanHoldToTheRangeAsTheRendererPlaysIt)
{
    const RendererReference reference;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct HostileCase
    {
        std::string symbol;
        float sent;
        std::vector<std::string> rendererOptions;
    };
    const std::vector<HostileCase> cases {
        { "mass", 1.0e30f, { "--mass", "1" } },       { "mass", -5.0f, { "--mass", "0" } },
        { "mass", nan, { "--mass", "0" } },           { "mass", infinity, { "--mass", "1" } },
        { "lift", infinity, { "--lift", "1" } },      { "lift", -infinity, { "--lift", "0" } },
        { "lift", 7.0f, { "--lift", "1" } },          { "massTone", -infinity, { "--tone", "-1" } },
        { "massTone", infinity, { "--tone", "1" } },  { "massTone", nan, { "--tone", "0" } },
        { "massTone", -3.0f, { "--tone", "-1" } },    { "massDrive", 1.0e30f, { "--drive", "18" } },
        { "massDrive", nan, { "--drive", "0" } },     { "massDrive", -1.0e30f, { "--drive", "-18" } },
        { "massDrive", infinity, { "--drive", "18" } }, { "massDrive", -infinity, { "--drive", "-18" } },
        { "liftProfile", 1.0e30f, { "--style", "surge" } }, { "liftProfile", nan, { "--style", "bloom" } },
        { "liftProfile", infinity, { "--style", "surge" } }, { "liftProfile", -2.0f, { "--style", "bloom" } },
        { "liftAscend", 1.0e30f, { "--style", "ascend" } }, { "liftAscend", infinity, { "--style", "ascend" } },
        { "liftAscend", nan, { "--style", "bloom" } },      { "liftBloom", -infinity, { "--style", "classic" } },
        { "liftBloom", nan, { "--style", "bloom" } },       { "liftBloom", infinity, { "--style", "bloom" } },
        { "massVoicing", 9.0f, { "--voicing", "focus" } },  { "massVoicing", nan, { "--voicing", "tilt" } },
        { "massVoicing", infinity, { "--voicing", "focus" } },
        // The host's bypass: NaN is its default, on, as is positive infinity.
        { "enabled", nan, {} },                       { "enabled", infinity, {} },
    };
    for (const auto& hostile : cases)
    {
        SCOPED_TRACE (hostile.symbol + " = " + std::to_string (hostile.sent));
        auto settings = massAndLift();
        settings[hostile.symbol] = hostile.sent;
        const auto fromHost = plugin->render (reference.input, tailFrames, sampleRate, 512, { { 0, settings } });
        EXPECT_EQ (largestDifference (fromHost.audio, reference.render (hostile.rendererOptions)), 0.0f);
    }
}

TEST_F (LilvHost, TheDefaultPresetSetsEveryControlToItsDefault)
{
    const auto presets = plugin->presets();
    ASSERT_EQ (presets.size(), 1u);
    ASSERT_EQ (presets.begin()->first, "Default");

    const auto values = plugin->presetValues (presets.begin()->second);
    const ControlValues defaults { { "mass", 0.0f },        { "lift", 0.0f },       { "massTone", 0.0f },
                                   { "massDrive", 0.0f },   { "liftProfile", 0.0f }, { "liftAscend", 0.0f },
                                   { "massVoicing", 0.0f }, { "liftBloom", 1.0f } };
    EXPECT_EQ (values, defaults);

    // Applied after other settings, the preset plays as a fresh instance does.
    const RendererReference reference;
    ControlValues moved { { "mass", 0.5f }, { "lift", 0.7f }, { "massDrive", 9.0f }, { "liftBloom", 0.0f } };
    const auto before = plugin->render (reference.input, 0, sampleRate, 512, { { 0, moved } });
    const auto afterPreset = plugin->render (reference.input, 0, sampleRate, 512, { { 0, moved }, { 0, values } });
    const auto fresh = plugin->render (reference.input, 0, sampleRate, 512, {});
    EXPECT_NE (largestDifference (before.audio, fresh.audio), 0.0f);
    EXPECT_EQ (largestDifference (afterPreset.audio, fresh.audio), 0.0f);
}

TEST_F (LilvHost, PassesTheInputThroughUntouchedWhenTheHostDisablesIt)
{
    const auto input = makeInput (sampleRate);
    for (const float off : { 0.0f, -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (off);
        auto settings = massAndLift();
        settings["mass"] = 1.0f;
        settings["enabled"] = off;
        const auto bypassed = plugin->render (input, 0, sampleRate, 300, { { 0, settings } });
        EXPECT_EQ (bypassed.audio, input);
    }
}

// A host may leave a control port unconnected: it plays at its default. Lift Bloom is on by
// default (the README's table), so a Lift of 0.4 with the style ports left alone plays Bloom.
TEST_F (LilvHost, PlaysAControlPortTheHostLeftUnconnectedAtItsDefault)
{
    const RendererReference reference;
    const std::set<std::string> unconnected { "massTone", "massDrive", "liftProfile", "liftAscend", "massVoicing", "liftBloom" };
    const auto fromHost = plugin->render (reference.input, tailFrames, sampleRate, 512, { { 0, massAndLift() } }, unconnected);
    EXPECT_EQ (largestDifference (fromHost.audio, reference.render ({ "--style", "bloom" })), 0.0f);
}

// The effect's tail is cleared by a stretch of bypass: played again over silence, it plays
// silence, as nothing of what came before is left to sound. Without the bypass, the same
// silence carries Bloom's tail: the test can tell the two apart.
TEST_F (LilvHost, PlaysNothingOfTheTailFromBeforeAStretchOfBypass)
{
    const auto input = makeInput (sampleRate);
    const long end = (long) input[0].size(), backOn = end + sampleRate / 10, total = end + 2 * sampleRate;
    const auto loudnessAfterBackOn = [&] (const Rendered& rendered) {
        double energy = 0.0;
        for (const auto& channel : rendered.audio)
            for (long i = backOn; i < total; ++i)
                energy += (double) channel[(size_t) i] * channel[(size_t) i];
        return energy;
    };

    const ControlValues bloomUp { { "lift", 0.8f }, { "mass", 0.5f } };
    const auto bypassed = plugin->render (input, total - end, sampleRate, 256,
                                          { { 0, bloomUp }, { end, { { "enabled", 0.0f } } }, { backOn, { { "enabled", 1.0f } } } });
    EXPECT_EQ (loudnessAfterBackOn (bypassed), 0.0);

    const auto ringing = plugin->render (input, total - end, sampleRate, 256, { { 0, bloomUp } });
    EXPECT_GT (loudnessAfterBackOn (ringing), 0.0);
}

// The meters a host reads from the output ports, after one block holding the whole input: the
// peaks are the block's own, and each effect's meter moves only when its effect is on.
TEST_F (LilvHost, ReportsNoLatencyAndMetersThatFollowTheSound)
{
    const auto input = makeInput (sampleRate);
    const long frames = (long) input[0].size();
    float inputPeak = 0.0f;
    for (const auto& channel : input)
        for (const float sample : channel)
            inputPeak = std::max (inputPeak, std::abs (sample));

    const auto idle = plugin->render (input, 0, sampleRate, (int) frames, {});
    EXPECT_EQ (idle.outputs.at ("latency"), 0.0f);
    EXPECT_EQ (idle.outputs.at ("inputPeak"), inputPeak);
    EXPECT_EQ (idle.outputs.at ("outputPeak"), inputPeak); // at rest the output is the input
    EXPECT_EQ (idle.outputs.at ("gainReduction"), 0.0f);
    EXPECT_EQ (idle.outputs.at ("liftHighPass"), 0.0f);
    EXPECT_EQ (idle.outputs.at ("ambienceLevel"), 0.0f);

    const auto full = plugin->render (input, 0, sampleRate, (int) frames, { { 0, { { "mass", 1.0f }, { "lift", 1.0f } } } });
    float outputPeak = 0.0f;
    for (const auto& channel : full.audio)
        for (const float sample : channel)
            outputPeak = std::max (outputPeak, std::abs (sample));
    EXPECT_EQ (full.outputs.at ("latency"), 0.0f);
    EXPECT_EQ (full.outputs.at ("inputPeak"), inputPeak);
    EXPECT_EQ (full.outputs.at ("outputPeak"), outputPeak);
    EXPECT_GT (full.outputs.at ("gainReduction"), 0.0f);
    EXPECT_GT (full.outputs.at ("liftHighPass"), 20.0f);
    EXPECT_GT (full.outputs.at ("ambienceLevel"), 0.0f);
}

// lilv's own file processor, as a script on a headless machine would use it.
TEST_F (LilvHost, Lv2applyOnAFilePlaysWhatTheRendererPlays)
{
    const auto lv2apply = getEnvironment ("TAVORN_LV2APPLY");
    if (lv2apply.empty())
        GTEST_SKIP() << "TAVORN_LV2APPLY names lilv's lv2apply";
    const RendererReference reference;
    const auto output = reference.scratch.path / "lv2apply.wav";
    runProgram ({ lv2apply, "-i", reference.inputFile().string(), "-o", output.string(), "-c", "mass", "0.6", "-c", "lift",
                  "0.4", "-c", "liftProfile", "1", "-c", "liftBloom", "0", "-c", "massTone", "0.3", pluginUri });
    int rate = 0;
    const auto applied = readStereo (output, rate);
    EXPECT_EQ (rate, sampleRate);

    // lv2apply plays the file and no tail: the renderer's first frames.
    auto expected = reference.render ({ "--style", "air", "--tone", "0.3" });
    for (auto& channel : expected)
        channel.resize (reference.input[0].size());
    EXPECT_EQ (largestDifference (applied, expected), 0.0f);
}

// A user's "inf" on lv2apply's command line is the end of the range it points to.
TEST_F (LilvHost, Lv2applyPlaysInfinityAsTheEndOfTheRange)
{
    const auto lv2apply = getEnvironment ("TAVORN_LV2APPLY");
    if (lv2apply.empty())
        GTEST_SKIP() << "TAVORN_LV2APPLY names lilv's lv2apply";
    const RendererReference reference;
    const auto output = reference.scratch.path / "lv2apply.wav";
    runProgram ({ lv2apply, "-i", reference.inputFile().string(), "-o", output.string(), "-c", "mass", "inf", "-c",
                  "massDrive", "-inf", "-c", "lift", "0.4", pluginUri });
    int rate = 0;
    const auto applied = readStereo (output, rate);

    auto expected = reference.render ({ "--mass", "1", "--drive", "-18" });
    for (auto& channel : expected)
        channel.resize (reference.input[0].size());
    EXPECT_EQ (largestDifference (applied, expected), 0.0f);
}
} // namespace
} // namespace lv2host
