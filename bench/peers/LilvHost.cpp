/*
 * Loads LV2 plug-ins through lilv and runs them block by block on the calling thread. The host
 * builds its options and features once, and each instance appends a worker schedule feature of its
 * own before it is instantiated. Ports are connected during construction, so a block needs only
 * new values in the connected buffers and a call to run(), which also carries out the work the
 * plug-in scheduled. Plug-ins receive pointers to members of both classes, so the host must
 * outlive its instances.
 */
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>

#include <cstring>
#include <stdexcept>

namespace vell::peers
{

namespace
{
    // lilv hands out nodes that the caller frees; this keeps them from leaking on a throw.
    struct Node
    {
        LilvNode* node;
        // Takes ownership, so pass only nodes the caller must free; those returned by
        // lilv_plugin_get_uri and similar getters belong to lilv.
        explicit Node (LilvNode* n) : node (n) {}
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
    };
} // namespace

LilvHost::LilvHost (double sampleRate, int blockLength)
    : lilvWorld (lilv_world_new()), rate (sampleRate), block (blockLength), blockOption (blockLength),
      rateOption ((float) sampleRate)
{
    lilv_world_load_all (lilvWorld);

    // These are the first two URIs mapped, so they get the URIDs 1 and 2, and the option keys
    // below follow from 3.
    const LV2_URID atomInt = map (LV2_ATOM__Int);
    const LV2_URID atomFloat = map (LV2_ATOM__Float);
    const auto option = [&] (const char* key, LV2_URID type, const void* value, std::uint32_t size)
    {
        // Only the address of the value is stored, which is why the values are members and not
        // locals.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (key), size, type, value });
    };
    // Minimum, maximum and nominal length all point to the same value: plug-ins are told to expect
    // blocks of exactly this length.
    option (LV2_BUF_SIZE__minBlockLength, atomInt, &blockOption, sizeof (blockOption));
    option (LV2_BUF_SIZE__maxBlockLength, atomInt, &blockOption, sizeof (blockOption));
    option (LV2_BUF_SIZE__nominalBlockLength, atomInt, &blockOption, sizeof (blockOption));
    option (LV2_BUF_SIZE__sequenceSize, atomInt, &sequenceSizeOption, sizeof (sequenceSizeOption));
    option (LV2_PARAMETERS__sampleRate, atomFloat, &rateOption, sizeof (rateOption));
    // A zeroed entry ends the array. It has to be added before options.data() is taken below,
    // since a later push_back could move the storage.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    featureStore = {
        { LV2_URID__map, &uridMap },
        { LV2_URID__unmap, &uridUnmap },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };
    // The list points into featureStore, so that vector must not grow or be reassigned from here
    // on.
    for (const auto& feature : featureStore)
        featureList.push_back (&feature);
    featureList.push_back (nullptr);
}

LilvHost::~LilvHost()
{
    lilv_world_free (lilvWorld);
}

void LilvHost::loadBundle (const std::string& folder)
{
    // A bundle is named by a folder URI with a closing slash; lilv escapes what a path may hold.
    const std::string withSlash = folder.ends_with ('/') ? folder : folder + "/";
    Node bundle (lilv_new_file_uri (lilvWorld, nullptr, withSlash.c_str()));
    lilv_world_load_bundle (lilvWorld, bundle.node);
}

// The search node is freed on return, but the plug-in found belongs to the world and stays valid
// as long as it does.
const LilvPlugin* LilvHost::find (std::string_view uri) const
{
    Node node (lilv_new_uri (lilvWorld, std::string (uri).c_str()));
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), node.node);
}

bool LilvHost::isFrom (std::string_view uri, const std::string& folder) const
{
    const auto* plugin = find (uri);
    if (plugin == nullptr)
        return false;
    // Needs the same closing slash as loadBundle, because the URIs are compared whole: "/a/b" and
    // "/a/b/" must both name one bundle.
    const std::string withSlash = folder.ends_with ('/') ? folder : folder + "/";
    Node bundle (lilv_new_file_uri (lilvWorld, nullptr, withSlash.c_str()));
    return lilv_node_equals (lilv_plugin_get_bundle_uri (plugin), bundle.node);
}

// Returns the position in uris plus one, adding the URI if it is new, so the same URI gets the
// same number each time. 0 is never given out, as LV2 reserves it for "no URID". Entries must not
// be removed or reordered, or numbers already handed to plug-ins would change meaning.
LV2_URID LilvHost::map (std::string_view uri)
{
    for (std::size_t n = 0; n < uris.size(); ++n)
        if (uris[n] == uri)
            return (LV2_URID) n + 1;
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

LV2_URID LilvHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*> (handle)->map (uri);
}

const char* LilvHost::unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<LilvHost*> (handle)->uris;
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

HostedPlugin::HostedPlugin (LilvHost& hostToUse, const LilvPlugin& pluginToRun) : host (hostToUse), plugin (pluginToRun)
{
    LilvWorld* world = host.world();
    Node audioClass (lilv_new_uri (world, LV2_CORE__AudioPort));
    Node controlClass (lilv_new_uri (world, LV2_CORE__ControlPort));
    Node atomClass (lilv_new_uri (world, LV2_ATOM__AtomPort));
    Node inputClass (lilv_new_uri (world, LV2_CORE__InputPort));
    sequenceType = host.map (LV2_ATOM__Sequence);
    chunkType = host.map (LV2_ATOM__Chunk);

    const std::uint32_t numPorts = lilv_plugin_get_num_ports (&plugin);
    controls.assign (numPorts, 0.0f);
    // Only the defaults are asked for; the two null arguments skip the minima and maxima.
    lilv_plugin_get_port_ranges_float (&plugin, nullptr, nullptr, controls.data());

    // The host's list is copied up to its closing null so that this instance's scheduler can go in
    // before a new one.
    for (const auto* feature = host.features(); *feature != nullptr; ++feature)
        features.push_back (*feature);
    features.push_back (&scheduleFeature);
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (&plugin, host.sampleRate(), features.data());
    if (instance == nullptr)
        throw std::runtime_error (std::string ("cannot instantiate ") + lilv_node_as_uri (lilv_plugin_get_uri (&plugin)));
    // Null when the plug-in offers no worker interface; run() then stops after the audio.
    worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

    const auto frames = (std::size_t) host.blockLength();
    for (int c = 0; c < 2; ++c)
    {
        audioInStore[c].assign (frames, 0.0f);
        audioOut[c].assign (frames, 0.0f);
        audioIn[c] = audioInStore[c].data();
    }

    // Audio ports are collected in index order, so the lowest audio input becomes channel 0.
    // Control ports, outputs included, are tied to their slot in controls, which must therefore
    // never be resized.
    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (&plugin, index);
        const bool isInput = lilv_port_is_a (&plugin, port, inputClass.node);

        if (lilv_port_is_a (&plugin, port, audioClass.node))
            (isInput ? audioInputPorts : audioOutputPorts).push_back (index);
        else if (lilv_port_is_a (&plugin, port, controlClass.node))
            lilv_instance_connect_port (instance, index, &controls[index]);
        else if (lilv_port_is_a (&plugin, port, atomClass.node))
            atomPorts.emplace_back (index, isInput);
        else
            lilv_instance_connect_port (instance, index, nullptr);
    }

    if (audioInputPorts.size() != 2 || audioOutputPorts.size() != 2)
        throw std::runtime_error ("a stereo plug-in was expected");

    // The atom buffers never move after this, so they are connected once.
    atomBuffers.resize (atomPorts.size());
    for (std::size_t n = 0; n < atomPorts.size(); ++n)
    {
        // 8192 bytes make 1024 elements of 8 bytes, matching the sequence size the host announces
        // in its options.
        atomBuffers[n].assign (8192 / sizeof (std::uint64_t), 0);
        lilv_instance_connect_port (instance, atomPorts[n].first, atomBuffers[n].data());
    }

    connectAudio();
    lilv_instance_activate (instance);
}

HostedPlugin::~HostedPlugin()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void HostedPlugin::set (std::string_view symbol, float value)
{
    Node node (lilv_new_string (host.world(), std::string (symbol).c_str()));
    const LilvPort* port = lilv_plugin_get_port_by_symbol (&plugin, node.node);
    if (port == nullptr)
        throw std::runtime_error ("no control port " + std::string (symbol));
    // The port is connected to this slot, so the plug-in sees the value at its next run without
    // reconnecting.
    controls[lilv_port_get_index (&plugin, port)] = value;
}

// Afterwards input() returns the upstream's output buffer. The upstream has to run first in each
// block and must outlive its use here.
void HostedPlugin::takeInputFrom (HostedPlugin& upstream)
{
    for (int c = 0; c < 2; ++c)
        audioIn[c] = upstream.output (c);
    connectAudio();
}

void HostedPlugin::connectAudio()
{
    for (int c = 0; c < 2; ++c)
    {
        lilv_instance_connect_port (instance, audioInputPorts[(size_t) c], audioIn[c]);
        lilv_instance_connect_port (instance, audioOutputPorts[(size_t) c], audioOut[c].data());
    }
}

// numFrames must not exceed the host's block length, which is the size of the audio buffers.
void HostedPlugin::run (std::uint32_t numFrames)
{
    // An empty sequence in, room for one out, as a host hands them over before every block.
    for (std::size_t n = 0; n < atomPorts.size(); ++n)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[n].data());
        if (atomPorts[n].second)
        {
            // The size counts only the sequence body, 8 bytes with no events after it.
            sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            sequence->body = { 0, 0 };
        }
        else
        {
            // An output's size states the room behind the atom header: 8192 - 8 = 8184 bytes. The
            // plug-in overwrites this header with what it wrote, so it is set again for each
            // block.
            sequence->atom = { (std::uint32_t) (atomBuffers[n].size() * sizeof (std::uint64_t) - sizeof (LV2_Atom)), chunkType };
        }
    }

    lilv_instance_run (instance, numFrames);

    if (worker == nullptr)
        return;

    // The work of this block, then its responses, then the end of the run, as a worker thread
    // would have delivered them before the next block.
    auto work = std::move (pendingWork);
    pendingWork.clear();
    for (const auto& item : work)
        worker->work (lilv_instance_get_handle (instance), respond, this, (std::uint32_t) item.bytes.size(), item.bytes.data());
    // Taken out of the member first, like the work above: anything scheduled from work_response
    // lands in pendingWork and waits for the next block, without disturbing these loops.
    auto answers = std::move (responses);
    responses.clear();
    for (const auto& item : answers)
        worker->work_response (lilv_instance_get_handle (instance), (std::uint32_t) item.bytes.size(), item.bytes.data());
    if (worker->end_run != nullptr)
        worker->end_run (lilv_instance_get_handle (instance));
}

LV2_Worker_Status HostedPlugin::scheduleWork (LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data)
{
    // The bytes are copied because the plug-in's data need not outlive this call.
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    static_cast<HostedPlugin*> (handle)->pendingWork.push_back ({ { bytes, bytes + size } });
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status HostedPlugin::respond (LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    static_cast<HostedPlugin*> (handle)->responses.push_back ({ { bytes, bytes + size } });
    return LV2_WORKER_SUCCESS;
}

} // namespace vell::peers
