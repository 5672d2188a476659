// The LV2 plug-in through a host built on lilv instead of the framework: what the bundle
// declares, compared with the product's parameter table written out by hand, and what the
// plug-in plays when a host sets each parameter through its patch property to each labelled
// scale point, its minimum and its maximum, compared sample for sample with the renderer given
// the setting the label names.
//
// Environment: LV2_PATH (where to find the bundle: the build's LV2 folder, or an installed
// prefix's lib/lv2) and TAVORN_RENDER (the renderer to compare with).

#include "AudioFiles.h"
#include "ExpectedParameters.h"
#include "Lv2Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace lv2host
{
namespace
{
const std::string pluginUri = TAVORN_LV2_URI;

std::string parameterUri (const std::string& id) { return pluginUri + ":" + id; }

struct ExpectedParameter
{
    std::string id, label;
    float minimum, maximum, defaultValue;
    std::vector<ScalePoint> scalePoints;
};

// The product's eight parameters, in the order they are published, with the scale points a
// host offers for choices and switches.
std::vector<ExpectedParameter> publishedParameters()
{
    std::vector<ExpectedParameter> parameters;
    for (const auto& row : vell::expected::parameters)
    {
        std::vector<ScalePoint> points;
        for (std::size_t item = 0; item < row.choices.size(); ++item)
            points.push_back ({ std::string (row.choices[item]), row.minimum + (float) item });
        if (row.kind == vell::expected::Kind::toggle)
            points = { { "Off", 0.0f }, { "On", 1.0f } };
        parameters.push_back ({ std::string (row.id), std::string (row.name), row.minimum, row.maximum, row.defaultValue, points });
    }
    return parameters;
}

std::string getEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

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

TEST_F (LilvHost, FindsTheBundleOnLv2PathAndProvidesWhatItRequires)
{
    // A copy installed elsewhere on the system must not stand in for the one under test.
    const auto bundle = plugin->bundlePath();
    std::istringstream searchPath (getEnvironment ("LV2_PATH"));
    bool onPath = false;
    for (std::string folder; std::getline (searchPath, folder, ':');)
        onPath = onPath || (! folder.empty() && bundle.rfind (std::filesystem::weakly_canonical (folder).string(), 0) == 0);
    EXPECT_TRUE (onPath) << bundle << " is not under LV2_PATH " << getEnvironment ("LV2_PATH");

    // The constructor has refused any feature beyond these; all of these are asked for.
    std::set<std::string> required;
    for (const auto& feature : plugin->requiredFeatures())
        required.insert (feature);
    EXPECT_EQ (required, (std::set<std::string> { "http://lv2plug.in/ns/ext/urid#map", "http://lv2plug.in/ns/ext/options#options",
                                                  "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength" }));
}

TEST_F (LilvHost, NamesNoMaintainerAddressThatIsNotThere)
{
    // An empty link resolves to the description file's own path, which hosts show as the address.
    EXPECT_EQ (plugin->authorEmail(), std::nullopt);
    EXPECT_EQ (plugin->authorHomepage(), std::nullopt);
}

TEST_F (LilvHost, DeclaresEachParameterWithItsRangeDefaultAndScalePoints)
{
    const auto declared = plugin->parameters();
    const auto expectedParameters = publishedParameters();
    ASSERT_EQ (declared.size(), expectedParameters.size());
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto found = std::find_if (declared.begin(), declared.end(),
                                         [&] (const DeclaredParameter& p) { return p.uri == parameterUri (expected.id); });
        ASSERT_NE (found, declared.end());
        EXPECT_EQ (found->label, expected.label);
        EXPECT_EQ (found->minimum, expected.minimum);
        EXPECT_EQ (found->maximum, expected.maximum);
        EXPECT_EQ (found->defaultValue, expected.defaultValue);
        ASSERT_EQ (found->scalePoints.size(), expected.scalePoints.size());
        for (size_t i = 0; i < expected.scalePoints.size(); ++i)
        {
            EXPECT_EQ (found->scalePoints[i].label, expected.scalePoints[i].label);
            EXPECT_EQ (found->scalePoints[i].value, expected.scalePoints[i].value) << expected.scalePoints[i].label;
        }
    }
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

// Every case also sets Mass 0.6 and Lift 0.4 through the plug-in's patch properties, so both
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

// What the host sends for a setting: the value the bundle declares for that label or limit.
float declaredValue (const std::vector<DeclaredParameter>& declared, const Setting& setting)
{
    const auto parameter = std::find_if (declared.begin(), declared.end(),
                                         [&] (const DeclaredParameter& p) { return p.uri == parameterUri (setting.id); });
    if (parameter == declared.end())
        throw std::runtime_error ("the bundle declares no " + setting.id);
    if (setting.choice == "minimum")
        return parameter->minimum.value();
    if (setting.choice == "maximum")
        return parameter->maximum.value();
    for (const auto& point : parameter->scalePoints)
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

void runRenderer (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        // The renderer's progress goes nowhere: only its failure matters here.
        freopen ("/dev/null", "w", stdout);
        execv (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    waitpid (child, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        throw std::runtime_error ("the renderer failed: " + arguments[0]);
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

TEST_F (LilvHost, PlaysWhatEachLabelAndLimitNamesAsTheRendererDoes)
{
    const auto renderer = getEnvironment ("TAVORN_RENDER");
    ASSERT_FALSE (renderer.empty()) << "TAVORN_RENDER names the renderer to compare with";

    constexpr int sampleRate = 48000, blockSize = 512;
    const long tailFrames = std::lround (2.6 * sampleRate); // the renderer's tail after its input
    const ScratchFolder scratch;
    const auto input = makeInput (sampleRate);
    writeFloatWav (scratch.path / "input.wav", input, sampleRate);
    const auto declared = plugin->parameters();

    std::ostringstream table;
    table << std::left << std::setw (24) << "setting" << std::setw (30) << "sent" << "largest difference from the renderer\n";
    for (const auto& playCase : playCases)
    {
        SCOPED_TRACE (playCase.name);
        std::map<std::string, float> settings { { parameterUri ("mass"), 0.6f }, { parameterUri ("lift"), 0.4f } };
        std::ostringstream sent;
        for (const auto& setting : playCase.settings)
        {
            const float value = declaredValue (declared, setting);
            settings[parameterUri (setting.id)] = value;
            sent << setting.id << "=" << value << " ";
        }
        const auto fromHost = plugin->render (input, tailFrames, sampleRate, blockSize, settings);

        std::vector<std::string> arguments { renderer, (scratch.path / "input.wav").string(), (scratch.path / "expected.wav").string(),
                                             "--block", std::to_string (blockSize) };
        arguments.insert (arguments.end(), playCase.rendererOptions.begin(), playCase.rendererOptions.end());
        for (const auto& [option, value] : { std::pair { "--mass", "0.6" }, std::pair { "--lift", "0.4" } })
            if (std::find (arguments.begin(), arguments.end(), option) == arguments.end())
                arguments.insert (arguments.end(), { option, value });
        runRenderer (arguments);
        int renderedRate = 0;
        const auto expected = readStereo (scratch.path / "expected.wav", renderedRate);
        ASSERT_EQ (renderedRate, sampleRate);
        ASSERT_EQ (expected[0].size(), fromHost[0].size());

        float largest = 0.0f;
        double energy = 0.0;
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < expected[channel].size(); ++i)
            {
                largest = std::max (largest, std::abs (expected[channel][i] - fromHost[channel][i]));
                energy += static_cast<double> (fromHost[channel][i]) * fromHost[channel][i];
            }
        // Identical code on identical input and settings: the host's output is the renderer's, exactly.
        EXPECT_EQ (largest, 0.0f);
        EXPECT_GT (energy, 0.0) << "the plug-in played silence";
        table << std::setw (24) << playCase.name << std::setw (30) << sent.str() << (largest == 0.0f ? "0 (exact)" : std::to_string (largest)) << "\n";
    }
    std::cout << table.str();
}
} // namespace
} // namespace lv2host
