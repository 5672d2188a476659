#include "Lv2Plugin.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace lv2host
{
namespace
{
const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
const char* const rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

struct NodeHolder
{
    LilvNode* node;
    explicit NodeHolder (LilvNode* n) : node (n) {}
    ~NodeHolder() { lilv_node_free (node); }
    NodeHolder (const NodeHolder&) = delete;
    NodeHolder& operator= (const NodeHolder&) = delete;
};

std::optional<std::string> uriText (const LilvNode* node)
{
    if (node == nullptr)
        return std::nullopt;
    return std::string (lilv_node_as_string (node));
}

// Atom buffers are sized in whole atoms so the forge writes aligned events.
struct AtomBuffer
{
    explicit AtomBuffer (size_t bytes) : storage ((bytes + sizeof (uint64_t) - 1) / sizeof (uint64_t)) {}
    void* data() { return storage.data(); }
    uint32_t size() const { return static_cast<uint32_t> (storage.size() * sizeof (uint64_t)); }
    LV2_Atom_Sequence* sequence() { return static_cast<LV2_Atom_Sequence*> (data()); }
    std::vector<uint64_t> storage;
};
} // namespace

Lv2Plugin::Lv2Plugin (const std::string& pluginUri)
{
    world = lilv_world_new();
    lilv_world_load_all (world); // the bundles on LV2_PATH
    pluginUriNode = lilv_new_uri (world, pluginUri.c_str());
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUriNode);
    if (plugin == nullptr)
    {
        lilv_node_free (pluginUriNode);
        lilv_world_free (world);
        throw std::runtime_error ("no plug-in " + pluginUri + " on LV2_PATH");
    }
    lilv_world_load_resource (world, pluginUriNode);

    const std::set<std::string> provided { LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength };
    for (const auto& feature : requiredFeatures())
        if (provided.count (feature) == 0)
        {
            lilv_node_free (pluginUriNode);
            lilv_world_free (world);
            throw std::runtime_error ("the plug-in requires " + feature + ", which this host does not provide");
        }
}

Lv2Plugin::~Lv2Plugin()
{
    lilv_node_free (pluginUriNode);
    lilv_world_free (world);
}

std::string Lv2Plugin::bundlePath() const
{
    char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
    std::string result = path != nullptr ? path : "";
    lilv_free (path);
    return result;
}

std::optional<std::string> Lv2Plugin::authorEmail() const
{
    LilvNode* node = lilv_plugin_get_author_email (plugin);
    auto text = uriText (node);
    lilv_node_free (node);
    return text;
}

std::optional<std::string> Lv2Plugin::authorHomepage() const
{
    LilvNode* node = lilv_plugin_get_author_homepage (plugin);
    auto text = uriText (node);
    lilv_node_free (node);
    return text;
}

std::vector<std::string> Lv2Plugin::requiredFeatures() const
{
    std::vector<std::string> features;
    LilvNodes* nodes = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, i, nodes)
        features.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return features;
}

std::string Lv2Plugin::stringOf (const LilvNode* subject, const char* predicate) const
{
    NodeHolder predicateNode (lilv_new_uri (world, predicate));
    NodeHolder value (lilv_world_get (world, subject, predicateNode.node, nullptr));
    return value.node != nullptr ? lilv_node_as_string (value.node) : "";
}

std::optional<float> Lv2Plugin::numberOf (const LilvNode* subject, const char* predicate) const
{
    NodeHolder predicateNode (lilv_new_uri (world, predicate));
    NodeHolder value (lilv_world_get (world, subject, predicateNode.node, nullptr));
    if (value.node == nullptr || ! (lilv_node_is_float (value.node) || lilv_node_is_int (value.node)))
        return std::nullopt;
    return lilv_node_as_float (value.node);
}

std::vector<DeclaredParameter> Lv2Plugin::parameters() const
{
    std::vector<DeclaredParameter> result;
    NodeHolder writable (lilv_new_uri (world, LV2_PATCH__writable));
    NodeHolder scalePoint (lilv_new_uri (world, LV2_CORE__scalePoint));
    LilvNodes* parameterNodes = lilv_world_find_nodes (world, pluginUriNode, writable.node, nullptr);
    LILV_FOREACH (nodes, i, parameterNodes)
    {
        const LilvNode* node = lilv_nodes_get (parameterNodes, i);
        DeclaredParameter parameter;
        parameter.uri = lilv_node_as_uri (node);
        parameter.label = stringOf (node, rdfsLabel);
        parameter.minimum = numberOf (node, LV2_CORE__minimum);
        parameter.maximum = numberOf (node, LV2_CORE__maximum);
        parameter.defaultValue = numberOf (node, LV2_CORE__default);

        LilvNodes* points = lilv_world_find_nodes (world, node, scalePoint.node, nullptr);
        LILV_FOREACH (nodes, j, points)
        {
            const LilvNode* point = lilv_nodes_get (points, j);
            parameter.scalePoints.push_back ({ stringOf (point, rdfsLabel), numberOf (point, rdfValue).value_or (-1.0e9f) });
        }
        lilv_nodes_free (points);
        std::sort (parameter.scalePoints.begin(), parameter.scalePoints.end(),
                   [] (const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
        result.push_back (parameter);
    }
    lilv_nodes_free (parameterNodes);
    return result;
}

uint32_t Lv2Plugin::portIndex (const char* symbol) const
{
    NodeHolder symbolNode (lilv_new_string (world, symbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode.node);
    if (port == nullptr)
        throw std::runtime_error (std::string ("the plug-in has no port '") + symbol + "'");
    return lilv_port_get_index (plugin, port);
}

StereoAudio Lv2Plugin::render (const StereoAudio& input, long tailFrames, double sampleRate, int blockSize,
                               const std::map<std::string, float>& settings)
{
    // Options the plug-in reads when it is made: block lengths and the atom sequence size.
    const int32_t minimumBlock = 0, maximumBlock = blockSize, sequenceSize = 1 << 16;
    const LV2_URID atomInt = urids.map (LV2_ATOM__Int);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minimumBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maximumBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, urids.mapFeatureData() };
    const LV2_Feature unmapFeature { LV2_URID__unmap, urids.unmapFeatureData() };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        throw std::runtime_error ("the plug-in could not be instantiated");

    const long inputFrames = static_cast<long> (input.at (0).size());
    const long totalFrames = inputFrames + tailFrames;
    std::vector<float> inputBlock[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> outputBlock[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    AtomBuffer control (sequenceSize), notifications (sequenceSize);

    lilv_instance_connect_port (instance, portIndex ("audio_in_1"), inputBlock[0].data());
    lilv_instance_connect_port (instance, portIndex ("audio_in_2"), inputBlock[1].data());
    lilv_instance_connect_port (instance, portIndex ("audio_out_1"), outputBlock[0].data());
    lilv_instance_connect_port (instance, portIndex ("audio_out_2"), outputBlock[1].data());
    lilv_instance_connect_port (instance, portIndex ("in"), control.data());
    lilv_instance_connect_port (instance, portIndex ("out"), notifications.data());
    lilv_instance_connect_port (instance, portIndex ("latency"), &latency);
    lilv_instance_connect_port (instance, portIndex ("freeWheeling"), &freeWheeling);
    lilv_instance_connect_port (instance, portIndex ("enabled"), &enabled);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, urids.mapFeatureData());
    const LV2_URID patchSet = urids.map (LV2_PATCH__Set);
    const LV2_URID patchProperty = urids.map (LV2_PATCH__property);
    const LV2_URID patchValue = urids.map (LV2_PATCH__value);
    const LV2_URID atomChunk = urids.map (LV2_ATOM__Chunk);

    StereoAudio output (2, std::vector<float> (static_cast<size_t> (totalFrames)));
    lilv_instance_activate (instance);
    for (long position = 0; position < totalFrames; position += blockSize)
    {
        const int frames = static_cast<int> (std::min<long> (blockSize, totalFrames - position));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < frames; ++i)
                inputBlock[channel][i] = position + i < inputFrames ? input[channel][position + i] : 0.0f;

        // The settings travel with the first block, at its first frame.
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (control.data()), control.size());
        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        if (position == 0)
            for (const auto& [uri, value] : settings)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
                lv2_atom_forge_key (&forge, patchProperty);
                lv2_atom_forge_urid (&forge, urids.map (uri));
                lv2_atom_forge_key (&forge, patchValue);
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
        lv2_atom_forge_pop (&forge, &sequenceFrame);

        notifications.sequence()->atom.type = atomChunk;
        notifications.sequence()->atom.size = notifications.size() - sizeof (LV2_Atom);

        lilv_instance_run (instance, static_cast<uint32_t> (frames));
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (outputBlock[channel].begin(), frames, output[channel].begin() + position);
    }
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    return output;
}
} // namespace lv2host
