#pragma once
// The plug-in as an LV2 host finds it with lilv: the bundle found through LV2_PATH, its
// parameters as the bundle declares them, and instances run with the features the bundle asks
// for. Parameters are set as a host's generic controls set them: a patch:Set message on the
// control input port.

#include "UridMap.h"

#include <lilv/lilv.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lv2host
{
struct ScalePoint
{
    std::string label;
    float value = 0.0f;
};

struct DeclaredParameter
{
    std::string uri;
    std::string label;
    std::optional<float> minimum, maximum, defaultValue;
    std::vector<ScalePoint> scalePoints; // in ascending value order
};

// Audio is stereo, one vector per channel.
using StereoAudio = std::vector<std::vector<float>>;

class Lv2Plugin
{
public:
    // Loads every bundle on LV2_PATH and finds the plug-in; throws std::runtime_error when it
    // is not there or asks for a feature this host does not provide.
    explicit Lv2Plugin (const std::string& pluginUri);
    ~Lv2Plugin();
    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    std::string bundlePath() const;
    std::optional<std::string> authorEmail() const;
    std::optional<std::string> authorHomepage() const;
    std::vector<std::string> requiredFeatures() const;

    // The parameters the plug-in accepts through patch:Set (patch:writable), in declared order.
    std::vector<DeclaredParameter> parameters() const;

    // Runs `input` followed by `tailFrames` of silence through a fresh instance in blocks of
    // `blockSize`, after setting the given parameters (URI to value in the declared range) with
    // patch:Set messages ahead of the first block.
    StereoAudio render (const StereoAudio& input, long tailFrames, double sampleRate, int blockSize,
                        const std::map<std::string, float>& settings);

private:
    std::string stringOf (const LilvNode* subject, const char* predicate) const;
    std::optional<float> numberOf (const LilvNode* subject, const char* predicate) const;
    uint32_t portIndex (const char* symbol) const;

    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvNode* pluginUriNode = nullptr;
};
} // namespace lv2host
