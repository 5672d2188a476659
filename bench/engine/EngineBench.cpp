// Cost of AudioEngine::process per stereo frame at 48 kHz, in the counter ns_per_frame (CPU
// time; the library prints inverted rates with an "s" after them, read it as nanoseconds).
// Each block first copies fresh input into the work buffer (a few hundred bytes; part of the
// measured time, well under 1 %). The cross-fade cases switch between Classic and Spiral every
// 45 ms, so a fade is under way nearly all the time (Mass with them is the worst case); the automated case moves Mass every block,
// so the stage never runs with settled smoothers.

#include "BenchMaterial.h"
#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using vell::bench::makeNoise;
using vell::bench::nanosecondsPerFrame;

constexpr double sampleRate = 48000.0;
constexpr int sourceLength = vell::bench::materialLength;

// What a case does beside holding its settings.
struct Movement
{
    bool crossFading = false; // alternate Classic and Spiral so a fade is always under way
    bool automated = false;   // Mass alternates with 0.9 of itself every block: its smoother never settles
};

void runEngine (benchmark::State& state, const vell::EngineSettings& settings, Movement movement = {})
{
    const int blockSize = (int) state.range (0);
    const auto left = makeNoise (1u);
    const auto right = makeNoise (2u);
    std::vector<float> workLeft ((size_t) blockSize), workRight ((size_t) blockSize);

    vell::AudioEngine engine;
    engine.prepare (sampleRate, blockSize, 2);

    float* const channels[2] = { workLeft.data(), workRight.data() };

    const int fadeLength = 2160; // 45 ms
    int position = 0;
    std::int64_t framesDone = 0;

    for (auto _ : state)
    {
        if (position + blockSize > sourceLength)
            position = 0;
        std::copy_n (left.begin() + position, blockSize, workLeft.begin());
        std::copy_n (right.begin() + position, blockSize, workRight.begin());
        position += blockSize;

        auto blockSettings = settings;
        if (movement.crossFading)
            blockSettings.liftStyle = (framesDone / fadeLength) % 2 == 1 ? vell::LiftStyle::spiral : vell::LiftStyle::classic;
        if (movement.automated && (framesDone / blockSize) % 2 == 1)
            blockSettings.mass = 0.9f * settings.mass;
        engine.process (blockSettings, channels, 2, blockSize);
        benchmark::DoNotOptimize (workLeft.data());
        benchmark::ClobberMemory();
        framesDone += blockSize;
    }

    state.counters["ns_per_frame"] = nanosecondsPerFrame (framesDone);
}

// At rest nothing touches the buffer, so no copy either: this is the block overhead alone.
void BM_EngineAtRest (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    std::vector<float> workLeft ((size_t) blockSize, 0.1f), workRight ((size_t) blockSize, 0.1f);

    vell::AudioEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    float* const channels[2] = { workLeft.data(), workRight.data() };
    const vell::EngineSettings atRest { .liftStyle = vell::LiftStyle::bloom };

    std::int64_t framesDone = 0;
    for (auto _ : state)
    {
        engine.process (atRest, channels, 2, blockSize);
        benchmark::ClobberMemory();
        framesDone += blockSize;
    }

    state.counters["ns_per_frame"] = nanosecondsPerFrame (framesDone);
}

void BM_EngineMassFull (benchmark::State& state) { runEngine (state, { .mass = 1.0f, .liftStyle = vell::LiftStyle::classic }); }
void BM_EngineMassFullFocus (benchmark::State& state)
{
    runEngine (state, { .mass = 1.0f, .liftStyle = vell::LiftStyle::classic, .massVoicing = 1 });
}
void BM_EngineMassAutomated (benchmark::State& state)
{
    runEngine (state, { .mass = 1.0f, .liftStyle = vell::LiftStyle::classic }, { .automated = true });
}
void BM_EngineLiftCrossFade (benchmark::State& state) { runEngine (state, { .lift = 1.0f }, { .crossFading = true }); }
void BM_EngineMassAndLiftCrossFade (benchmark::State& state)
{
    runEngine (state, { .mass = 1.0f, .lift = 1.0f }, { .crossFading = true });
}

// Each Lift voice at full Lift, alone and under Mass 1: together they should cost about what
// the two parts cost apart.
void BM_EngineVoice (benchmark::State& state) { runEngine (state, { .lift = 1.0f, .liftStyle = (vell::LiftStyle) state.range (1) }); }
void BM_EngineMassAndVoice (benchmark::State& state)
{
    runEngine (state, { .mass = 1.0f, .lift = 1.0f, .liftStyle = (vell::LiftStyle) state.range (1) });
}

} // namespace

BENCHMARK (BM_EngineVoice)->ArgNames ({ "block", "voice" })->ArgsProduct ({ { 512 }, { 0, 1, 2, 3, 4, 5 } });
BENCHMARK (BM_EngineMassAndVoice)->ArgNames ({ "block", "voice" })->ArgsProduct ({ { 512 }, { 0, 1, 2, 3, 4, 5 } });
BENCHMARK (BM_EngineAtRest)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineMassFull)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineMassFullFocus)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineMassAutomated)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineLiftCrossFade)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineMassAndLiftCrossFade)->Arg (64)->Arg (512);
