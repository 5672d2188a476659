// tavorn-dsp-compare: compares two folders written by tavorn-dsp-render (two platforms, or two
// builds) scenario by scenario and prints, for each, "identical" or its largest difference,
// that difference in dBFS and where it lies. Fails when a scenario is missing, has another
// shape, or differs beyond the limits.
//
//   tavorn-dsp-compare A_FOLDER B_FOLDER [--tolerance T] [--floor F]
//     --tolerance T   differences up to T are admitted (reported, not failed); default 0
//     --floor F       samples below F in magnitude on both sides are ignored; default 0

#include "RenderComparison.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

namespace
{
using namespace vell::dsprender;

bool readLimit (const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text, &end);
    return end != text && *end == '\0' && std::isfinite (value) && value >= 0.0;
}

void printDifference (const Render& render, const RenderDifference& d)
{
    std::printf ("%-44s ", render.name.c_str());
    if (! d.sameShape)
    {
        std::printf ("FAILED: the two renders differ in rate, channels or length\n");
        return;
    }
    if (d.differentBits == d.belowFloor)
    {
        if (d.identical())
            std::printf ("identical\n");
        else
            std::printf ("identical above the floor (%lld samples below it differ)\n", (long long) d.belowFloor);
        return;
    }
    const double seconds = render.sampleRate;
    std::printf ("%s: largest difference %.3g (%.1f dBFS) at %.4f s (frame %lld, channel %d: %.9g vs %.9g); "
                 "%lld of %lld samples differ, the first at %.4f s\n",
                 d.withinLimits() ? "admitted" : "FAILED", d.largest, 20.0 * std::log10 (d.largest),
                 (double) d.frameOfLargest / seconds, (long long) d.frameOfLargest, d.channelOfLargest, (double) d.aAtLargest,
                 (double) d.bAtLargest, (long long) (d.differentBits - d.belowFloor), (long long) render.samples.size(),
                 (double) d.firstDifferentFrame / seconds);
}
} // namespace

int main (int argc, char* argv[])
{
    ComparisonLimits limits;
    bool usable = argc >= 3 && argv[1][0] != '-' && argv[2][0] != '-';
    for (int i = 3; usable && i < argc; i += 2)
    {
        const std::string option = argv[i];
        usable = i + 1 < argc
                 && ((option == "--tolerance" && readLimit (argv[i + 1], limits.tolerance))
                     || (option == "--floor" && readLimit (argv[i + 1], limits.floor)));
    }
    if (! usable)
    {
        std::fprintf (stderr, "usage: tavorn-dsp-compare A_FOLDER B_FOLDER [--tolerance T] [--floor F]\n");
        return 2;
    }

    try
    {
        const auto a = RenderSet::read (argv[1]);
        const auto b = RenderSet::read (argv[2]);
        std::map<std::string, const Render*> byName;
        for (const auto& render : b)
            byName[render.name] = &render;

        int failed = 0, identical = 0, admitted = 0;
        for (const auto& render : a)
        {
            const auto other = byName.find (render.name);
            if (other == byName.end())
            {
                std::printf ("%-44s FAILED: missing from %s\n", render.name.c_str(), argv[2]);
                ++failed;
                continue;
            }
            const auto difference = compare (render, *other->second, limits);
            printDifference (render, difference);
            byName.erase (other);
            if (! difference.withinLimits())
                ++failed;
            else if (difference.differentBits == difference.belowFloor)
                ++identical;
            else
                ++admitted;
        }
        for (const auto& [name, render] : byName)
        {
            std::printf ("%-44s FAILED: missing from %s\n", name.c_str(), argv[1]);
            ++failed;
        }

        std::printf ("%d scenarios: %d identical, %d within the tolerance %g, %d failed (floor %g)\n", identical + admitted + failed,
                     identical, admitted, limits.tolerance, failed, limits.floor);
        return failed == 0 ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "error: %s\n", e.what());
        return 2;
    }
}
