// The product beside the chain a user would otherwise build, through one host: every case is an
// LV2 plug-in (or two in series) loaded with lilv and timed in run() on 512-frame stereo blocks
// at 48 kHz of the same material, in the counter ns_per_frame (CPU time per stereo frame; the
// library prints the inverted rate with an "s" after it, read it as nanoseconds).
//
// The product's cases are the engine benchmark's (bench/engine): Mass 1, Bloom at Lift 1, the
// two together, and the worst case, Mass 1 and Lift 1 with Classic and Spiral swapped every
// 45 ms so that a style cross-fade runs nearly all the time. The peers run at their defaults:
// a stereo compressor and a room reverb, alone and in series.
//
//   tavorn_peer_bench [--bundle=FOLDER] [benchmark options]
//
// FOLDER is the product's LV2 bundle (default: the one this build tree makes). A case whose
// plug-in is not installed is skipped with a message; tools/bench-peers.sh installs the peers.

#include "BenchMaterial.h"
#include "LilvHost.h"
#include "ProductIdentity.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using vell::bench::makeNoise;
using vell::bench::nanosecondsPerFrame;
using vell::peers::HostedPlugin;
using vell::peers::LilvHost;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int sourceLength = vell::bench::materialLength;
constexpr int styleSwapFrames = 2160; // 45 ms

constexpr const char* compressorUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
constexpr const char* reverbUri = "urn:dragonfly:room";

std::string productBundle = TAVORN_LV2_BUNDLE_DIR;

LilvHost& host()
{
    static const auto instance = []
    {
        auto made = std::make_unique<LilvHost> (sampleRate, blockSize);
        made->loadBundle (productBundle);
        return made;
    }();
    return *instance;
}

struct ProductSettings
{
    float mass = 0.0f;
    float lift = 0.0f;
    bool bloom = false;
    bool swapStyles = false; // Classic and Spiral in turn
};

// A case: one plug-in or several in series, the first fed the material, and what changes
// between blocks.
struct Chain
{
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    std::function<void (std::int64_t framesDone)> beforeBlock = [] (std::int64_t) {};
};

void runChain (benchmark::State& state, Chain& chain)
{
    const auto left = makeNoise (1u);
    const auto right = makeNoise (2u);
    for (std::size_t n = 1; n < chain.plugins.size(); ++n)
        chain.plugins[n]->takeInputFrom (*chain.plugins[n - 1]);

    auto& first = *chain.plugins.front();
    int position = 0;
    std::int64_t framesDone = 0;

    for (auto _ : state)
    {
        if (position + blockSize > sourceLength)
            position = 0;
        std::memcpy (first.input (0), left.data() + position, sizeof (float) * blockSize);
        std::memcpy (first.input (1), right.data() + position, sizeof (float) * blockSize);
        position += blockSize;

        chain.beforeBlock (framesDone);
        for (auto& plugin : chain.plugins)
            plugin->run (blockSize);
        benchmark::DoNotOptimize (chain.plugins.back()->output (0));
        benchmark::ClobberMemory();
        framesDone += blockSize;
    }

    state.counters["ns_per_frame"] = nanosecondsPerFrame (framesDone);

    // A plug-in that was hosted wrongly tends to pass nothing, which would time as cheap.
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < blockSize; ++k)
            peak = std::max (peak, std::abs (chain.plugins.back()->output (c)[k]));
    state.counters["output_peak"] = peak;
}

std::unique_ptr<HostedPlugin> instantiate (benchmark::State& state, const char* uri)
{
    const auto* plugin = host().find (uri);
    if (plugin == nullptr)
    {
        state.SkipWithError ((std::string (uri) + " is not installed (tools/bench-peers.sh installs it)").c_str());
        return nullptr;
    }
    return std::make_unique<HostedPlugin> (host(), *plugin);
}

std::unique_ptr<HostedPlugin> product (benchmark::State& state, const ProductSettings& settings, Chain& chain)
{
    const std::string uri (vell::identity::lv2Uri);
    if (! host().isFrom (uri, productBundle))
    {
        state.SkipWithError (("the product's plug-in does not come from " + productBundle).c_str());
        return nullptr;
    }
    auto plugin = instantiate (state, uri.c_str());
    if (plugin == nullptr)
        return nullptr;

    plugin->set ("mass", settings.mass);
    plugin->set ("lift", settings.lift);
    plugin->set ("liftProfile", 0.0f);
    plugin->set ("liftBloom", settings.bloom ? 1.0f : 0.0f);

    if (settings.swapStyles)
    {
        HostedPlugin* swapped = plugin.get();
        chain.beforeBlock = [swapped] (std::int64_t framesDone)
        {
            swapped->set ("liftProfile", (framesDone / styleSwapFrames) % 2 == 1 ? 2.0f : 0.0f);
        };
    }
    return plugin;
}

void runProduct (benchmark::State& state, ProductSettings settings)
{
    Chain chain;
    auto plugin = product (state, settings, chain);
    if (plugin == nullptr)
        return;
    chain.plugins.push_back (std::move (plugin));
    runChain (state, chain);
}

void runPeers (benchmark::State& state, std::vector<const char*> uris)
{
    Chain chain;
    for (const char* uri : uris)
    {
        auto plugin = instantiate (state, uri);
        if (plugin == nullptr)
            return;
        chain.plugins.push_back (std::move (plugin));
    }
    runChain (state, chain);
}

void BM_ProductMass (benchmark::State& state) { runProduct (state, { .mass = 1.0f }); }
void BM_ProductBloom (benchmark::State& state) { runProduct (state, { .lift = 1.0f, .bloom = true }); }
void BM_ProductMassAndBloom (benchmark::State& state) { runProduct (state, { .mass = 1.0f, .lift = 1.0f, .bloom = true }); }
void BM_ProductWorstCase (benchmark::State& state)
{
    runProduct (state, { .mass = 1.0f, .lift = 1.0f, .swapStyles = true });
}
void BM_PeerCompressor (benchmark::State& state) { runPeers (state, { compressorUri }); }
void BM_PeerReverb (benchmark::State& state) { runPeers (state, { reverbUri }); }
void BM_PeerChain (benchmark::State& state) { runPeers (state, { compressorUri, reverbUri }); }

} // namespace

BENCHMARK (BM_ProductMass);
BENCHMARK (BM_ProductBloom);
BENCHMARK (BM_ProductMassAndBloom);
BENCHMARK (BM_ProductWorstCase);
BENCHMARK (BM_PeerCompressor);
BENCHMARK (BM_PeerReverb);
BENCHMARK (BM_PeerChain);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    for (int n = 1; n < argc; ++n)
    {
        const std::string argument = argv[n];
        if (argument.starts_with ("--bundle="))
        {
            productBundle = argument.substr (std::strlen ("--bundle="));
            continue;
        }
        std::cerr << "tavorn_peer_bench: unknown option " << argument << "\n";
        return 2;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
