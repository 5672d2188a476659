#pragma once
// The plug-in as an LV2 host finds it with lilv: the bundle found through LV2_PATH, its ports as
// the bundle declares them, its presets, and instances made with no feature at all and run with
// every control port set the way a host's generic controls set them.

#include "UridMap.h"

#include <lilv/lilv.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lv2host
{
struct ScalePoint
{
    std::string label;
    float value = 0.0f;

    bool operator== (const ScalePoint&) const = default;
};

struct DeclaredPort
{
    unsigned index = 0;
    std::string symbol, name;
    std::set<std::string> classes;    // local names in the LV2 core vocabulary: InputPort, ControlPort, ...
    std::set<std::string> properties; // lv2:portProperty local names: integer, toggled, ...
    std::string designation;          // the full URI, or empty
    std::string group;                // the port group's full URI, or empty
    std::string unit;                 // the units vocabulary's local name, or empty
    std::optional<float> minimum, maximum, defaultValue;
    std::optional<int> rangeSteps;       // the port-props extension's number of steps a host offers
    std::vector<ScalePoint> scalePoints; // in ascending value order
};

// Audio is stereo, one vector per channel.
using StereoAudio = std::vector<std::vector<float>>;

// What a control port holds over a stretch of blocks, from a frame on.
using ControlValues = std::map<std::string, float>; // by port symbol

struct ControlChange
{
    long fromFrame = 0; // a block starts here
    ControlValues values;
};

struct Rendered
{
    StereoAudio audio;
    ControlValues outputs; // the output control ports after the last block
};

class Lv2Plugin
{
public:
    // Loads every bundle on LV2_PATH and finds the plug-in; throws std::runtime_error when it
    // is not there.
    explicit Lv2Plugin (const std::string& pluginUri);
    ~Lv2Plugin();
    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    std::string bundlePath() const;
    std::string classUri() const;
    std::string name() const;
    std::optional<std::string> authorName() const;
    std::optional<std::string> authorEmail() const;
    std::optional<std::string> authorHomepage() const;
    std::vector<std::string> requiredFeatures() const;
    std::vector<DeclaredPort> ports() const;

    // A port group as the bundle declares it: its classes (local names in the port-groups
    // vocabulary), symbol, label and the group it is the output of.
    struct Group
    {
        std::set<std::string> classes;
        std::string symbol, label, source;
    };
    // The group the plug-in names as its main input or output ("mainInput", "mainOutput"): its
    // URI, empty if none.
    std::string mainGroup (const std::string& which) const;
    Group group (const std::string& groupUri) const;

    // Preset labels to their URIs.
    std::map<std::string, std::string> presets() const;

    // The control values a preset sets, as a host applies it: lilv reads the preset's state and
    // hands each port value to the host.
    ControlValues presetValues (const std::string& presetUri);

    // Runs `input` followed by `tailFrames` of silence through a fresh instance, made with no
    // features, in blocks of `blockSize`. Every input control port starts at its default; the
    // changes apply from the block that starts at their frame (a block is cut there). The
    // control ports named in `unconnected` are never connected, as a host may leave them.
    Rendered render (const StereoAudio& input, long tailFrames, double sampleRate, int blockSize,
                     const std::vector<ControlChange>& changes, const std::set<std::string>& unconnected = {});

private:
    std::string stringOf (const LilvNode* subject, const char* predicate) const;

    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvNode* pluginUriNode = nullptr;
};
} // namespace lv2host
