// tavorn-soak: long runs of the processor under random automation, at 44.1 kHz and 96 kHz, mono
// and stereo. Prints the figures of each run and fails if a sample went non-finite, the output
// went past its bound or subnormal, the audio path allocated or locked, or the sound did not die
// away once the automation stopped. The time per block, as the audio thread's CPU time and as
// wall time, is printed minute by minute for reading, never judged.
//
//   tavorn-soak [--minutes M] [--block N] [--seed S]     (default: 10 minutes per run)

#include "SoakSession.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct Arguments
{
    double minutes = 10.0;
    int blockSize = 512;
    std::uint32_t seed = 1;
};

bool parse (int argc, char* argv[], Arguments& arguments)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];

        if (option == "--minutes")
            arguments.minutes = std::atof (value);
        else if (option == "--block")
            arguments.blockSize = std::atoi (value);
        else if (option == "--seed")
            arguments.seed = (std::uint32_t) std::strtoul (value, nullptr, 10);
        else
            return false;
    }
    return arguments.minutes > 0.0 && arguments.blockSize >= 1 && arguments.blockSize <= 65536;
}

void print (const vell::soak::SoakSettings& settings, const vell::soak::SoakReport& report)
{
    std::printf ("%6.0f Hz %-6s %6.2f min  blocks %lld  peak %.4f  made non-finite %lld  allocations %lld  locks %lld%s\n",
                 settings.sampleRate, settings.numChannels == 2 ? "stereo" : "mono", settings.minutes, (long long) report.blocks,
                 (double) report.peak, (long long) report.madeNonFinite, (long long) report.allocations, (long long) report.locks,
                 report.audited ? "" : " (not audited)");
    std::printf ("    subnormal outputs %lld; below -120 dBFS %.2f s after the automation stopped, %g after a minute\n",
                 (long long) report.subnormalOutputs, report.secondsToQuiet, (double) report.residualAfterDecay);
    const auto& cpu = report.cpuTime;
    const auto& wall = report.wallTime;
    std::printf ("    per %d-sample block (us)    CPU time   wall time\n", settings.blockSize);
    for (size_t minute = 0; minute < cpu.meanByMinute.size(); ++minute)
        std::printf ("      minute %-3zu mean        %9.2f   %9.2f\n", minute + 1, cpu.meanByMinute[minute], wall.meanByMinute[minute]);
    std::printf ("      99.9th percentile     %9.1f   %9.1f\n", cpu.percentile999, wall.percentile999);
    std::printf ("      slowest               %9.1f   %9.1f\n", cpu.slowest, wall.slowest);
}
} // namespace

int main (int argc, char* argv[])
{
    Arguments arguments;
    if (! parse (argc, argv, arguments))
    {
        std::fprintf (stderr, "usage: tavorn-soak [--minutes M] [--block N] [--seed S]\n");
        return 2;
    }

    // The parameter state runs a timer, which wants JUCE's message manager to exist.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    bool allPassed = true;
    for (const double sampleRate : { 44100.0, 96000.0 })
        for (const int numChannels : { 1, 2 })
        {
            const vell::soak::SoakSettings settings { sampleRate, numChannels, arguments.minutes, arguments.blockSize,
                                                      arguments.seed + (std::uint32_t) (sampleRate) + (std::uint32_t) numChannels };
            const auto report = vell::soak::runSoak (settings);
            print (settings, report);
            std::fflush (stdout);
            allPassed = allPassed && vell::soak::passed (report);
        }

    std::printf (allPassed ? "soak passed\n" : "soak FAILED\n");
    return allPassed ? 0 : 1;
}
