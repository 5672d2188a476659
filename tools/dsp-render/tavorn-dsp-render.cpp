// tavorn-dsp-render: runs the engine, without JUCE, over a synthesised input through every
// named scenario and writes the output into a folder that tavorn-dsp-compare reads; the same
// folder from two platforms shows whether they compute the same bits.
//
//   tavorn-dsp-render OUT_FOLDER [--only TEXT]     (OUT_FOLDER must be new or empty)
//   tavorn-dsp-render --list
//   tavorn-dsp-render --digests    (the table tests/dsp-render/render-digests.txt holds)

#include "RenderDigest.h"
#include "RenderSet.h"
#include "Scenario.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main (int argc, char* argv[])
{
    using namespace vell::dsprender;

    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--list" && argc == 2)
    {
        for (const auto& scenario : allScenarios())
            std::printf ("%s\n", scenario.name.c_str());
        return 0;
    }
    if (first == "--digests" && argc == 2)
    {
        std::printf ("# Each harness scenario's render, bit for bit: tavorn-dsp-render --digests\n");
        for (const auto& scenario : allScenarios())
            std::printf ("%s", digestTableLine (scenario.name, render (scenario)).c_str());
        return 0;
    }

    const bool filtered = argc == 4 && std::string (argv[2]) == "--only";
    if (first.empty() || first[0] == '-' || (argc != 2 && ! filtered))
    {
        std::fprintf (stderr, "usage: tavorn-dsp-render OUT_FOLDER [--only TEXT]\n       tavorn-dsp-render --list\n       tavorn-dsp-render --digests\n");
        return 2;
    }
    const std::string only = filtered ? argv[3] : "";

    try
    {
        const std::filesystem::path folder = first;
        if (std::filesystem::exists (folder) && ! std::filesystem::is_empty (folder))
        {
            std::fprintf (stderr, "error: %s is not empty; name a new folder\n", first.c_str());
            return 2;
        }

        RenderSet set (folder);
        int rendered = 0;
        for (const auto& scenario : allScenarios())
        {
            if (scenario.name.find (only) == std::string::npos)
                continue;
            set.add (Render { scenario.name, scenario.sampleRate, scenario.numChannels, render (scenario) });
            ++rendered;
        }
        set.writeManifest();
        std::printf ("%d scenarios rendered into %s\n", rendered, first.c_str());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "error: %s\n", e.what());
        return 1;
    }
}
