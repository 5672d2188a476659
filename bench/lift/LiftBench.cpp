#include "lift/LiftBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Cost of the Lift stage per stereo frame at 48 kHz: each voice alone at full Lift, and a
// cross-fade between two voices. A block goes through the bank in runs, as the engine hands it
// over; the block size also decides how often the style is (re)selected, as the engine does once
// per block.
namespace
{

constexpr double benchRate = 48000.0;
constexpr int benchChannels = 2;

vell::LiftSetup benchSetup()
{
    return { benchRate, benchChannels, vell::FilterRates::forSampleRate (benchRate),
             (int) std::lround (0.045 * benchRate) };
}

std::vector<float> makeNoise (int numFrames)
{
    std::vector<float> samples ((size_t) numFrames * benchChannels);
    std::uint32_t state = 987654321u;
    for (auto& s : samples)
    {
        state = state * 1664525u + 1013904223u;
        s = (float) (state >> 8) / 8388608.0f - 1.0f;
    }
    return samples;
}

constexpr int inputFrames = 1 << 14;

void runBlocks (benchmark::State& state, vell::LiftBank& bank, int blockSize, int (*styleForBlock) (std::int64_t))
{
    static const auto input = makeNoise (inputFrames);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    const std::vector<float> amounts ((size_t) blockSize, 1.0f);
    int position = 0;
    std::int64_t block = 0;

    for (auto _ : state)
    {
        bank.selectStyle ((vell::LiftStyle) styleForBlock (block++), false);

        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = input[(size_t) position * 2];
            right[(size_t) i] = input[(size_t) position * 2 + 1];
            position = (position + 1) & (inputFrames - 1);
        }

        vell::playInRuns (blockSize, [&] (int first, int count)
        {
            float* const run[2] = { left.data() + first, right.data() + first };
            benchmark::DoNotOptimize (bank.process (run, benchChannels, amounts.data() + first, count));
            return count;
        });
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }

    // Seconds per stereo frame of CPU time; printed with an SI prefix, so "58.6n" is 58.6 ns.
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <int style>
int fixedStyle (std::int64_t) { return style; }

void BM_LiftVoice (benchmark::State& state)
{
    const int style = (int) state.range (0);
    const int blockSize = (int) state.range (1);

    static vell::LiftBank bank;
    bank.prepare (benchSetup());
    bank.reset();
    bank.selectStyle ((vell::LiftStyle) style, true);

    static int (*const styles[]) (std::int64_t) = { fixedStyle<0>, fixedStyle<1>, fixedStyle<2>,
                                                    fixedStyle<3>, fixedStyle<4>, fixedStyle<5> };
    runBlocks (state, bank, blockSize, styles[style]);
}

BENCHMARK (BM_LiftVoice)
    ->ArgNames ({ "voice", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 64, 512 } });

// Alternates between Spiral and Bloom so that, with the 2160-frame fade at 48 kHz, both voices
// run for most of the time: the worst realistic case of a style change.
void BM_LiftCrossFade (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);

    static vell::LiftBank bank;
    bank.prepare (benchSetup());
    bank.reset();
    bank.selectStyle (vell::LiftStyle::spiral, true);

    const std::int64_t blocksPerSwitch = std::max<std::int64_t> (1, 2160 / blockSize);
    static std::int64_t switchEvery;
    switchEvery = blocksPerSwitch;

    runBlocks (state, bank, blockSize, [] (std::int64_t block) { return (block / switchEvery) % 2 == 0 ? 5 : 2; });
}

BENCHMARK (BM_LiftCrossFade)->ArgName ("block")->Arg (64)->Arg (512);

} // namespace
