#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vell::peers
{

// The part of an LV2 host a timing needs, on lilv: every plug-in installed on the system (and any
// bundle named), instantiated with the features the common plug-in frameworks insist on (URID
// map, options with the block length and rate, a worker that runs scheduled work right after the
// block that asked for it). Single-threaded: the benchmark's thread does everything.
class LilvHost
{
public:
    LilvHost (double sampleRate, int blockLength);
    ~LilvHost();

    LilvHost (const LilvHost&) = delete;
    LilvHost& operator= (const LilvHost&) = delete;

    // Loads one more bundle folder (the product's own, from the build tree), which wins over an
    // installed bundle of the same plug-in.
    void loadBundle (const std::string& folder);

    // nullptr when no plug-in of that URI is installed.
    const LilvPlugin* find (std::string_view uri) const;

    // Whether the plug-in of that URI is the one in that bundle folder.
    bool isFrom (std::string_view uri, const std::string& folder) const;

    LilvWorld* world() const noexcept { return lilvWorld; }
    const LV2_Feature* const* features() const noexcept { return featureList.data(); }
    LV2_URID map (std::string_view uri);
    double sampleRate() const noexcept { return rate; }
    int blockLength() const noexcept { return block; }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* lilvWorld = nullptr;
    double rate;
    int block;
    std::int32_t blockOption;
    float rateOption;
    std::int32_t sequenceSizeOption = 8192;

    std::vector<std::string> uris; // URID n is uris[n - 1]
    LV2_URID_Map uridMap { this, mapUri };
    LV2_URID_Unmap uridUnmap { this, unmapUrid };
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> featureList;
};

// One running instance with its own port buffers: stereo audio in and out of blockLength frames,
// every control input at its default until set, outputs and atom ports given somewhere to write.
// The input buffers may be swapped for another instance's outputs to chain the two.
class HostedPlugin
{
public:
    HostedPlugin (LilvHost& host, const LilvPlugin& plugin);
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    // Throws when the plug-in has no control input of that symbol.
    void set (std::string_view symbol, float value);

    float* input (int channel) noexcept { return audioIn[(size_t) channel]; }
    float* output (int channel) noexcept { return audioOut[(size_t) channel].data(); }
    void takeInputFrom (HostedPlugin& upstream);

    void run (std::uint32_t numFrames);

private:
    struct WorkItem
    {
        std::vector<std::uint8_t> bytes;
    };

    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data);
    void connectAudio();

    LilvHost& host;
    const LilvPlugin& plugin;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;

    std::vector<std::uint32_t> audioInputPorts, audioOutputPorts;
    std::vector<float> audioInStore[2];
    std::vector<float> audioOut[2];
    float* audioIn[2] {};
    std::vector<float> controls;
    std::vector<std::vector<std::uint64_t>> atomBuffers; // 8-byte aligned, as atoms must be
    std::vector<std::pair<std::uint32_t, bool>> atomPorts; // index, is input
    LV2_URID sequenceType = 0, chunkType = 0;

    LV2_Worker_Schedule schedule { this, scheduleWork };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    std::vector<const LV2_Feature*> features;
    std::vector<WorkItem> pendingWork, responses;
};

} // namespace vell::peers
