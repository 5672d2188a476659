// tavorn-lv2-render: a minimal LV2 host of our own plug-in, with nothing but dlopen and LV2's C
// interface, so it runs wherever the module runs (a headless ARM board, an emulator). It plays
// the render harness's synthesised input through the module and writes a folder that
// tavorn-dsp-compare reads: the same folder from two platforms shows whether the plug-in as a
// host meets it computes the same bits on both.
//
//   tavorn-lv2-render MODULE OUT_FOLDER SCENARIO...      (OUT_FOLDER must be new or empty)
//     SCENARIO: --scenario NAME [--rate HZ] [--block FRAMES] [--seconds S] [--in-place] [--dry]
//               [SYMBOL=VALUE[@SECONDS]]...
//
// Each scenario is a fresh instance at its rate (default 48000), run in blocks of FRAMES
// (default 512; the last one shorter) over S seconds (default 2). SYMBOL is a control input's
// port symbol (enabled, mass, lift, liftProfile, ...); its value holds from the block that
// starts at or after SECONDS (default 0) on. --in-place hands the plug-in the same buffers for
// input and output; --dry writes the input itself, without the plug-in. NAME.f32 holds the
// output (stereo), NAME-meters.f32 the control outputs after each block (latency, gain
// reduction, high-pass corner, ambience, input peak, output peak).

#include "Lv2Module.h"
#include "ProductIdentity.h"
#include "RenderSet.h"
#include "SynthesisedInput.h"
#include "lv2/Lv2Ports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace vell;
using namespace vell::lv2;
using namespace vell::lv2render;
using dsprender::Render;

// The harness's own seed, so both hosts of the engine hear the same signal.
constexpr std::uint32_t inputSeed = 20260316u;
constexpr int numChannels = 2;

constexpr std::array<Port, 6> meterPorts { Port::latency, Port::gainReduction, Port::liftHighPass,
                                           Port::ambienceLevel, Port::inputPeak, Port::outputPeak };

struct ControlChange
{
    std::uint32_t port = 0;
    float value = 0.0f;
    double seconds = 0.0;
};

struct Scenario
{
    std::string name;
    double sampleRate = 48000.0;
    std::uint32_t blockFrames = 512;
    double seconds = 2.0;
    bool inPlace = false;
    bool dry = false;
    std::vector<ControlChange> changes;
};

std::optional<std::uint32_t> controlInputNamed (std::string_view symbol)
{
    for (const auto& spec : fixedPorts)
        if (spec.kind == PortKind::controlInput && spec.symbol == symbol)
            return indexOf (spec.port);
    for (const auto& spec : parameterTable)
        if (spec.id == symbol)
            return portOf (spec.parameter);
    return std::nullopt;
}

// A fresh instance's control inputs: enabled, every parameter at its default.
std::array<float, numPorts> defaultControls()
{
    std::array<float, numPorts> controls {};
    controls[indexOf (Port::enabled)] = 1.0f;
    for (const auto& spec : parameterTable)
        controls[portOf (spec.parameter)] = spec.defaultValue;
    return controls;
}

double number (const std::string& text, const char* what)
{
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    if (text.empty() || *end != '\0' || ! std::isfinite (value))
        throw std::invalid_argument ("not a number for " + std::string (what) + ": " + text);
    return value;
}

ControlChange controlChange (const std::string& argument)
{
    const auto equals = argument.find ('=');
    const auto at = argument.find ('@', equals);
    const auto port = controlInputNamed (std::string_view (argument).substr (0, equals));
    if (! port)
        throw std::invalid_argument ("no control input is called " + argument.substr (0, equals));
    const auto value = argument.substr (equals + 1, at == std::string::npos ? std::string::npos : at - equals - 1);
    const double seconds = at == std::string::npos ? 0.0 : number (argument.substr (at + 1), "a time");
    if (seconds < 0.0)
        throw std::invalid_argument ("a time before the start: " + argument);
    return { *port, (float) number (value, argument.c_str()), seconds };
}

bool usableName (const std::string& name)
{
    return ! name.empty() && name[0] != '.' && name[0] != '-'
           && std::all_of (name.begin(), name.end(), [] (char c) {
                  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
              });
}

std::vector<Scenario> scenariosFrom (int argc, char* argv[])
{
    std::vector<Scenario> scenarios;
    std::set<std::string> names;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--scenario" && hasValue)
        {
            Scenario scenario;
            scenario.name = argv[++i];
            // Each scenario writes NAME and NAME-meters: neither may meet another's.
            if (! usableName (scenario.name) || ! names.insert (scenario.name).second || ! names.insert (scenario.name + "-meters").second)
                throw std::invalid_argument ("a scenario needs a name of its own of letters, digits, '.', '_' and '-': " + scenario.name);
            scenarios.push_back (scenario);
            continue;
        }
        if (scenarios.empty())
            throw std::invalid_argument ("--scenario NAME comes before " + argument);

        auto& scenario = scenarios.back();
        if (argument == "--rate" && hasValue)
            scenario.sampleRate = number (argv[++i], "--rate");
        else if (argument == "--block" && hasValue)
        {
            const double frames = number (argv[++i], "--block");
            if (frames < 1.0 || frames > 65536.0 || frames != std::floor (frames))
                throw std::invalid_argument ("--block takes a whole number of frames from 1 to 65536");
            scenario.blockFrames = (std::uint32_t) frames;
        }
        else if (argument == "--seconds" && hasValue)
            scenario.seconds = number (argv[++i], "--seconds");
        else if (argument == "--in-place")
            scenario.inPlace = true;
        else if (argument == "--dry")
            scenario.dry = true;
        else if (argument.find ('=') != std::string::npos)
            scenario.changes.push_back (controlChange (argument));
        else
            throw std::invalid_argument ("unknown option " + argument);

        if (! (scenario.sampleRate > 0.0) || ! (scenario.seconds > 0.0 && scenario.seconds <= 600.0))
            throw std::invalid_argument ("scenario " + scenario.name + " needs a positive rate and 0 to 600 seconds");
    }
    if (scenarios.empty())
        throw std::invalid_argument ("no scenario named");
    return scenarios;
}

// Runs one scenario and returns its output and the meters after each block, both interleaved.
std::pair<Render, Render> render (const Lv2Module& module, const Scenario& scenario)
{
    const auto totalFrames = (std::int64_t) (scenario.seconds * scenario.sampleRate);
    const auto block = (size_t) scenario.blockFrames;
    Render output { scenario.name, scenario.sampleRate, numChannels, {} };
    Render meters { scenario.name + "-meters", scenario.sampleRate / (double) block, (int) meterPorts.size(), {} };
    output.samples.reserve ((size_t) totalFrames * numChannels);

    std::array<std::vector<float>, numChannels> in, out;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        in[(size_t) ch].assign (block, 0.0f);
        out[(size_t) ch].assign (block, 0.0f);
    }
    auto& played = scenario.inPlace ? in : out;
    auto controls = defaultControls();

    std::optional<Lv2Instance> instance;
    if (! scenario.dry)
    {
        instance.emplace (module, scenario.sampleRate);
        for (std::uint32_t port = 0; port < numPorts; ++port)
            instance->connect (port, &controls[port]);
        instance->connect (indexOf (Port::inLeft), in[0].data());
        instance->connect (indexOf (Port::inRight), in[1].data());
        instance->connect (indexOf (Port::outLeft), played[0].data());
        instance->connect (indexOf (Port::outRight), played[1].data());
    }

    auto changes = scenario.changes;
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    auto nextChange = changes.begin();

    dsprender::SynthesisedInput signal (scenario.sampleRate, inputSeed);
    for (std::int64_t done = 0; done < totalFrames;)
    {
        const auto frames = (std::uint32_t) std::min<std::int64_t> ((std::int64_t) block, totalFrames - done);
        for (; nextChange != changes.end() && nextChange->seconds * scenario.sampleRate <= (double) done; ++nextChange)
            controls[nextChange->port] = nextChange->value;
        for (std::uint32_t i = 0; i < frames; ++i)
            signal.next (in[0][i], in[1][i]);

        if (instance)
            instance->run (frames);
        const auto& result = instance ? played : in;
        for (std::uint32_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                output.samples.push_back (result[(size_t) ch][i]);
        for (const auto port : meterPorts)
            meters.samples.push_back (controls[indexOf (port)]);
        done += frames;
    }
    return { std::move (output), std::move (meters) };
}

int usage()
{
    std::fprintf (stderr, "usage: tavorn-lv2-render MODULE OUT_FOLDER --scenario NAME [--rate HZ] [--block FRAMES] [--seconds S]\n"
                          "           [--in-place] [--dry] [SYMBOL=VALUE[@SECONDS]]... [--scenario NAME ...]...\n"
                          "  OUT_FOLDER must be new or empty; defaults: 48000 Hz, blocks of 512 frames, 2 seconds\n"
                          "  SYMBOL: enabled");
    for (const auto& spec : parameterTable)
        std::fprintf (stderr, ", %.*s", (int) spec.id.size(), spec.id.data());
    std::fprintf (stderr, "\n  VALUE holds from the first block starting at or after SECONDS (default 0)\n"
                          "  --in-place: the same buffers for input and output; --dry: the input, without the plug-in\n");
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 4 || argv[1][0] == '-' || argv[2][0] == '-')
        return usage();

    std::vector<Scenario> scenarios;
    try
    {
        scenarios = scenariosFrom (argc, argv);
    }
    catch (const std::invalid_argument& e)
    {
        std::fprintf (stderr, "error: %s\n", e.what());
        return usage();
    }

    try
    {
        const std::filesystem::path folder = argv[2];
        if (std::filesystem::exists (folder) && ! std::filesystem::is_empty (folder))
        {
            std::fprintf (stderr, "error: %s is not empty; name a new folder\n", argv[2]);
            return 2;
        }

        const Lv2Module module (argv[1], identity::lv2Uri);
        dsprender::RenderSet set (folder);
        for (const auto& scenario : scenarios)
        {
            const auto [output, meters] = render (module, scenario);
            set.add (output);
            set.add (meters);
        }
        set.writeManifest();
        std::printf ("%zu scenarios rendered into %s\n", scenarios.size(), argv[2]);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "error: %s\n", e.what());
        return 1;
    }
}
