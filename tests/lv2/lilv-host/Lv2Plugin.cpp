/*
 * Looks up one LV2 plug-in by URI through lilv, answers questions about what its Turtle data
 * declares, and runs audio through it. The constructor loads a lilv world that the other methods
 * query, and the plug-in pointer is borrowed from that world, so it is valid only while the world
 * lives. The queries copy lilv's strings and numbers into standard types, which leaves callers
 * with no lilv memory to free. Rendering builds on the port list: it wires one float or one audio
 * buffer to each port by index, then runs block by block while applying timed control changes.
 */
#include "Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lv2host
{
namespace
{
const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
const char* const rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
const char* const portGroups = "http://lv2plug.in/ns/ext/port-groups#";
const char* const rangeStepsUri = "http://lv2plug.in/ns/ext/port-props#rangeSteps";

// Frees its node at the end of the scope, on early returns and exceptions too. Copying is deleted
// because two holders of one node would free it twice. A null node is fine, since lilv_node_free
// ignores it.
struct NodeHolder
{
    LilvNode* node;
    explicit NodeHolder (LilvNode* n) : node (n) {}
    ~NodeHolder() { lilv_node_free (node); }
    NodeHolder (const NodeHolder&) = delete;
    NodeHolder& operator= (const NodeHolder&) = delete;
};

// Takes ownership of the node, so pass only nodes the caller owns, never ones borrowed from lilv.
// Null, lilv's answer for a missing value, becomes nullopt.
std::optional<std::string> textOf (LilvNode* node)
{
    if (node == nullptr)
        return std::nullopt;
    // The returned characters belong to the node, so they are copied before it is freed.
    std::string text = lilv_node_as_string (node);
    lilv_node_free (node);
    return text;
}

// The part of a URI after its vocabulary: "http://lv2plug.in/ns/lv2core#toggled" -> "toggled".
std::string localName (const std::string& uri)
{
    const auto cut = uri.find_last_of ("#/");
    return cut == std::string::npos ? uri : uri.substr (cut + 1);
}

// Reduces a collection of URIs to their local names and drops duplicates. The collection stays the
// caller's, because some of lilv's collections are borrowed and others must be freed.
std::set<std::string> localNames (const LilvNodes* nodes)
{
    std::set<std::string> names;
    LILV_FOREACH (nodes, i, nodes)
        names.insert (localName (lilv_node_as_uri (lilv_nodes_get (nodes, i))));
    return names;
}

// Unlike textOf, this leaves the node to the caller. Integers count as numbers too, so a Turtle
// value of 20 gives 20.0f, while a string or a missing node gives nullopt.
std::optional<float> numberOf (const LilvNode* node)
{
    if (node == nullptr || ! (lilv_node_is_float (node) || lilv_node_is_int (node)))
        return std::nullopt;
    return lilv_node_as_float (node);
}
} // namespace

// Throws when the URI is not found. The destructor does not run for an object whose constructor
// throws, so the failure path frees the node and the world itself.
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
}

Lv2Plugin::~Lv2Plugin()
{
    // Nodes go before the world that created them; freeing the world also releases the plug-in
    // data.
    lilv_node_free (pluginUriNode);
    lilv_world_free (world);
}

std::string Lv2Plugin::bundlePath() const
{
    // lilv allocates the parsed path, hence lilv_free below. A URI that is not a file URI gives
    // null, which becomes an empty string.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
    std::string result = path != nullptr ? path : "";
    lilv_free (path);
    return result;
}

std::string Lv2Plugin::classUri() const
{
    return lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin)));
}

std::string Lv2Plugin::name() const { return textOf (lilv_plugin_get_name (plugin)).value_or (""); }
std::optional<std::string> Lv2Plugin::authorName() const { return textOf (lilv_plugin_get_author_name (plugin)); }
std::optional<std::string> Lv2Plugin::authorEmail() const { return textOf (lilv_plugin_get_author_email (plugin)); }
std::optional<std::string> Lv2Plugin::authorHomepage() const { return textOf (lilv_plugin_get_author_homepage (plugin)); }

std::vector<std::string> Lv2Plugin::requiredFeatures() const
{
    std::vector<std::string> features;
    LilvNodes* nodes = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, i, nodes)
        features.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
    lilv_nodes_free (nodes);
    return features;
}

// Returns one value of the predicate for this subject, or an empty string if there is none. The
// result string is built before the holders free their nodes, so it does not point into lilv's
// memory.
std::string Lv2Plugin::stringOf (const LilvNode* subject, const char* predicate) const
{
    NodeHolder predicateNode (lilv_new_uri (world, predicate));
    NodeHolder value (lilv_world_get (world, subject, predicateNode.node, nullptr));
    return value.node != nullptr ? lilv_node_as_string (value.node) : "";
}

// Builds the list in port index order, so an element's position equals its index; render relies on
// this when it indexes its control values.
std::vector<DeclaredPort> Lv2Plugin::ports() const
{
    NodeHolder designation (lilv_new_uri (world, LV2_CORE__designation));
    NodeHolder unit (lilv_new_uri (world, LV2_UNITS__unit));
    NodeHolder groupPredicate (lilv_new_uri (world, (std::string (portGroups) + "group").c_str()));
    NodeHolder rangeSteps (lilv_new_uri (world, rangeStepsUri));

    std::vector<DeclaredPort> result;
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        DeclaredPort declared;
        declared.index = index;
        declared.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        declared.name = textOf (lilv_port_get_name (plugin, port)).value_or ("");
        // Port classes are borrowed from the plug-in and must not be freed, whereas the properties
        // fetched next belong to the caller.
        declared.classes = localNames (lilv_port_get_classes (plugin, port));

        LilvNodes* properties = lilv_port_get_properties (plugin, port);
        declared.properties = localNames (properties);
        lilv_nodes_free (properties);

        // Inside these checks the node is not null, so dereferencing textOf's result is valid, and
        // textOf frees the node.
        if (LilvNode* node = lilv_port_get (plugin, port, designation.node))
            declared.designation = *textOf (node);
        if (LilvNode* node = lilv_port_get (plugin, port, unit.node))
            declared.unit = localName (*textOf (node));
        if (LilvNode* node = lilv_port_get (plugin, port, groupPredicate.node))
            declared.group = *textOf (node);
        if (LilvNode* node = lilv_port_get (plugin, port, rangeSteps.node))
        {
            if (lilv_node_is_int (node))
                declared.rangeSteps = lilv_node_as_int (node);
            lilv_node_free (node);
        }

        LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
        // Each bound that the port does not declare stays null; numberOf turns it into nullopt and
        // lilv_node_free accepts it.
        lilv_port_get_range (plugin, port, &defaultNode, &minimumNode, &maximumNode);
        declared.defaultValue = numberOf (defaultNode);
        declared.minimum = numberOf (minimumNode);
        declared.maximum = numberOf (maximumNode);
        for (auto* node : { defaultNode, minimumNode, maximumNode })
            lilv_node_free (node);

        if (LilvScalePoints* points = lilv_port_get_scale_points (plugin, port))
        {
            LILV_FOREACH (scale_points, i, points)
            {
                const LilvScalePoint* point = lilv_scale_points_get (points, i);
                // A point whose value is not numeric gets -1.0e9, which keeps it in the list and
                // sorts it ahead of ordinary values.
                declared.scalePoints.push_back ({ lilv_node_as_string (lilv_scale_point_get_label (point)),
                                                  numberOf (lilv_scale_point_get_value (point)).value_or (-1.0e9f) });
            }
            lilv_scale_points_free (points);
        }
        // lilv promises no order for scale points, so sorting by value makes the result
        // repeatable.
        std::sort (declared.scalePoints.begin(), declared.scalePoints.end(),
                   [] (const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
        result.push_back (declared);
    }
    return result;
}

// Gives the group's URI only when exactly one is declared; none or several both give an empty
// string.
std::string Lv2Plugin::mainGroup (const std::string& which) const
{
    NodeHolder predicate (lilv_new_uri (world, (portGroups + which).c_str()));
    LilvNodes* groups = lilv_plugin_get_value (plugin, predicate.node);
    std::string result = lilv_nodes_size (groups) == 1 ? lilv_node_as_uri (lilv_nodes_get_first (groups)) : "";
    lilv_nodes_free (groups);
    return result;
}

// Queries the whole world with the group as subject, since a group is a resource of its own and
// not a property of a port. A URI without data gives empty fields.
Lv2Plugin::Group Lv2Plugin::group (const std::string& groupUri) const
{
    NodeHolder subject (lilv_new_uri (world, groupUri.c_str()));
    NodeHolder type (lilv_new_uri (world, rdfType));
    Group result;
    LilvNodes* classes = lilv_world_find_nodes (world, subject.node, type.node, nullptr);
    result.classes = localNames (classes);
    lilv_nodes_free (classes);
    result.symbol = stringOf (subject.node, LV2_CORE__symbol);
    result.label = stringOf (subject.node, rdfsLabel);
    result.source = stringOf (subject.node, (std::string (portGroups) + "source").c_str());
    return result;
}

// Maps preset labels to URIs. Presets sharing a label collapse to the one visited last, and those
// without a label share the empty key.
std::map<std::string, std::string> Lv2Plugin::presets() const
{
    std::map<std::string, std::string> result;
    NodeHolder presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    LilvNodes* related = lilv_plugin_get_related (plugin, presetClass.node);
    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, i);
        // A preset's own data usually sits in a separate file that the manifest only points to, so
        // it is loaded before the label is read.
        lilv_world_load_resource (world, preset);
        result[stringOf (preset, rdfsLabel)] = lilv_node_as_uri (preset);
    }
    lilv_nodes_free (related);
    return result;
}

ControlValues Lv2Plugin::presetValues (const std::string& presetUri)
{
    NodeHolder preset (lilv_new_uri (world, presetUri.c_str()));
    lilv_world_load_resource (world, preset.node);
    LilvState* state = lilv_state_new_from_world (world, urids.mapFeatureData(), preset.node);
    if (state == nullptr)
        throw std::runtime_error ("no preset " + presetUri);

    // The restore callback has to be a plain C function pointer and cannot capture, so this struct
    // carries its state through the user data pointer.
    struct Collected
    {
        UridMap& urids;
        ControlValues values;
        std::string unreadable; // a port whose value is of a type no control port holds
    } collected { urids, {}, {} };
    // With no instance given, lilv only reports the port values to the callback. Types are
    // compared through the same URID map that loaded the state, so the numbers agree. Doubles and
    // integers are narrowed to float: an Int of 3 is stored as 3.0f.
    lilv_state_restore (
        state, nullptr,
        [] (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type) {
            auto& into = *static_cast<Collected*> (userData);
            if (type == into.urids.map (LV2_ATOM__Float) && size == sizeof (float))
                into.values[symbol] = *static_cast<const float*> (value);
            else if (type == into.urids.map (LV2_ATOM__Double) && size == sizeof (double))
                into.values[symbol] = (float) *static_cast<const double*> (value);
            else if (type == into.urids.map (LV2_ATOM__Int) && size == sizeof (int32_t))
                into.values[symbol] = (float) *static_cast<const int32_t*> (value);
            else
                into.unreadable = symbol;
        },
        &collected, 0, nullptr);
    lilv_state_free (state);
    // The callback only records the problem, so the throw comes after the state is freed and does
    // not pass through lilv's C code.
    if (! collected.unreadable.empty())
        throw std::runtime_error ("the preset gives " + collected.unreadable + " a value of another type than a number");
    return collected.values;
}

// Changes must be sorted by fromFrame and blockSize must be positive. The output is tailFrames
// longer than the input, with silence fed in during the tail.
Rendered Lv2Plugin::render (const StereoAudio& input, long tailFrames, double sampleRate, int blockSize,
                            const std::vector<ControlChange>& changes, const std::set<std::string>& unconnected)
{
    const LV2_Feature* const noFeatures[] = { nullptr };
    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, noFeatures);
    if (instance == nullptr)
        throw std::runtime_error ("the plug-in could not be instantiated without features");

    const auto declared = ports();
    // Sized once and not resized afterwards, because the plug-in keeps pointers to these elements.
    std::vector<float> controls (declared.size(), 0.0f);
    std::vector<std::vector<float>> audioIn, audioOut;
    for (const auto& port : declared)
    {
        if (port.classes.count ("AudioPort") != 0)
        {
            auto& buffers = port.classes.count ("InputPort") != 0 ? audioIn : audioOut;
            // Growing the outer vector moves the inner ones, which keep their storage, so pointers
            // already connected stay valid.
            buffers.emplace_back (static_cast<size_t> (blockSize));
            lilv_instance_connect_port (instance, port.index, buffers.back().data());
            continue;
        }
        // Ports start at their declared default, or 0 without one. A port listed as unconnected
        // still has a slot here, but the plug-in does not see it.
        controls[port.index] = port.defaultValue.value_or (0.0f);
        if (unconnected.count (port.symbol) == 0)
            lilv_instance_connect_port (instance, port.index, &controls[port.index]);
    }
    if (audioIn.size() != 2 || audioOut.size() != 2)
        throw std::runtime_error ("the plug-in is not stereo in and out");

    const auto indexOf = [&] (const std::string& symbol) {
        const auto found = std::find_if (declared.begin(), declared.end(), [&] (const DeclaredPort& p) { return p.symbol == symbol; });
        if (found == declared.end())
            throw std::runtime_error ("the plug-in has no port " + symbol);
        return found->index;
    };

    const long inputFrames = static_cast<long> (input.at (0).size());
    const long totalFrames = inputFrames + tailFrames;
    Rendered rendered;
    rendered.audio.assign (2, std::vector<float> (static_cast<size_t> (totalFrames)));

    lilv_instance_activate (instance);
    auto change = changes.begin();
    for (long position = 0; position < totalFrames;)
    {
        // Applies each change due by now before the run; for the same port at the same frame, the
        // later entry wins. An unknown symbol throws through indexOf.
        for (; change != changes.end() && change->fromFrame <= position; ++change)
            for (const auto& [symbol, value] : change->values)
                controls[indexOf (symbol)] = value;

        // A block is cut short at the next change so that it lands on its exact frame. With blocks
        // of 512, a change at 700 and 1000 frames in total, the runs are 512, 188 and 300 frames.
        // Pending changes lie beyond position, so each run has at least one frame.
        long end = std::min<long> (position + blockSize, totalFrames);
        if (change != changes.end())
            end = std::min (end, change->fromFrame);
        const int frames = static_cast<int> (end - position);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < frames; ++i)
                audioIn[channel][i] = position + i < inputFrames ? input[channel][position + i] : 0.0f;
        lilv_instance_run (instance, static_cast<uint32_t> (frames));
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (audioOut[channel].begin(), frames, rendered.audio[channel].begin() + position);
        position = end;
    }
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    // Output controls hold whatever the last run wrote, so only their final values are reported;
    // an unconnected one keeps its starting value.
    for (const auto& port : declared)
        if (port.classes.count ("ControlPort") != 0 && port.classes.count ("OutputPort") != 0)
            rendered.outputs[port.symbol] = controls[port.index];
    return rendered;
}
} // namespace lv2host
