// What hosts read about the plug-in, its ports and its presets, made from the parameter table and
// the port list: a parameter's range, default and names are written down nowhere else.

#include "BundleFiles.h"
#include "Turtle.h"

#include "ProductIdentity.h"
#include "lv2/Lv2Ports.h"

#include <cmath>
#include <sstream>

namespace vell::lv2
{
namespace
{
    // The strings below are built from pluginUri during static initialisation, which runs in order
    // of definition within a file, so pluginUri has to stay above them.
    const std::string pluginUri { identity::lv2Uri };
    const std::string uiUri { identity::lv2UiUri };
    const std::string defaultPresetUri = pluginUri + "#default";
    const std::string projectUri = pluginUri + "#project";
    // The stereo pairs of audio ports, as hosts that lay out channels by group read them.
    const std::string inputGroupUri = pluginUri + "#in";
    const std::string outputGroupUri = pluginUri + "#out";
    // As the package's copyright file declares it.
    const std::string licenseUri = "https://spdx.org/licenses/GPL-3.0-only";

    std::string uriRef (const std::string& uri) { return "<" + uri + ">"; }

    std::string portClasses (PortKind kind)
    {
        switch (kind)
        {
            case PortKind::audioInput: return "lv2:InputPort, lv2:AudioPort";
            case PortKind::audioOutput: return "lv2:OutputPort, lv2:AudioPort";
            case PortKind::controlInput: return "lv2:InputPort, lv2:ControlPort";
            case PortKind::controlOutput: return "lv2:OutputPort, lv2:ControlPort";
        }
        // Reached only by a kind without a case above. The port's "a" would then have no class
        // after it, which is not valid Turtle, so a new kind needs its own case.
        return {};
    }

    // The lines a fixed port adds to its own: what the host is to do with it.
    std::string fixedPortRole (Port port)
    {
        // Yields two complete predicate lines, each closed by " ;" so that further lines can
        // follow; the channel is the local name after "pg:", as in pg:left.
        const auto inGroup = [] (const std::string& groupUri, const char* channel) {
            return "pg:group " + uriRef (groupUri) + " ;\nlv2:designation pg:" + channel + " ;\n";
        };
        switch (port)
        {
            case Port::inLeft: return inGroup (inputGroupUri, "left");
            case Port::inRight: return inGroup (inputGroupUri, "right");
            case Port::outLeft: return inGroup (outputGroupUri, "left");
            case Port::outRight: return inGroup (outputGroupUri, "right");
            // The default stands here because writeFixedPort takes only the range from the spec,
            // not a default.
            case Port::enabled:
                return "lv2:designation lv2:enabled ;\n"
                       "lv2:portProperty lv2:integer, lv2:toggled ;\n"
                       "lv2:default 1 ;\n";
            case Port::latency:
                return "lv2:designation lv2:latency ;\n"
                       "lv2:portProperty lv2:reportsLatency, lv2:integer ;\n";
            // A port with no special role adds no lines.
            default: return {};
        }
    }

    // Writes one port as a blank node. Each predicate ends in " ;", including the last before the
    // bracket, which Turtle allows, so optional lines can come and go without repairing
    // punctuation.
    void writeFixedPort (std::ostream& out, const FixedPortSpec& spec)
    {
        out << "    [\n        a " << portClasses (spec.kind) << " ;\n"
            << "        lv2:index " << indexOf (spec.port) << " ;\n"
            << "        lv2:symbol " << turtleString (spec.symbol) << " ;\n"
            << "        lv2:name " << turtleString (spec.name) << " ;\n";
        // The role text is split only to indent it. An empty role gives no lines at all, and the
        // newline at its end does not produce a blank one.
        std::istringstream role (fixedPortRole (spec.port));
        for (std::string line; std::getline (role, line);)
            out << "        " << line << "\n";
        // Audio ports carry no range, so bounds are written for control ports alone.
        if (spec.kind == PortKind::controlInput || spec.kind == PortKind::controlOutput)
        {
            // These two ports are declared lv2:integer in fixedPortRole, so their bounds must be
            // integer literals: 1 is written as 1 here and as 1.0 for the other control ports. A
            // fractional bound on either makes turtleInteger throw.
            const bool whole = spec.port == Port::enabled || spec.port == Port::latency;
            out << "        lv2:minimum " << (whole ? turtleInteger (spec.minimum) : turtleNumber (spec.minimum)) << " ;\n"
                << "        lv2:maximum " << (whole ? turtleInteger (spec.maximum) : turtleNumber (spec.maximum)) << " ;\n";
        }
        // The unit is pasted after "units:" unquoted, so the spec has to hold a name from that
        // vocabulary, spelled as it is there, such as db.
        if (! spec.unit.empty())
            out << "        units:unit units:" << spec.unit << " ;\n";
        // No comma or full stop here: the caller knows whether another port follows.
        out << "    ]";
    }

    // Hosts show a choice as a menu of its scale points and a switch as a check box; a value
    // between two of them never reaches the sound (the nearest item plays).
    void writeParameterPort (std::ostream& out, const ParameterSpec& spec)
    {
        // Choices and toggles are declared lv2:integer below, so their default, bounds and scale
        // points all go through turtleInteger, which throws if the table holds a fraction for
        // them.
        const bool whole = spec.kind != ParameterKind::continuous;
        const auto number = [whole] (float value) { return whole ? turtleInteger (value) : turtleNumber (value); };

        // The symbol is the parameter's id, the same one presetsDescription() writes; a preset
        // finds its port by this symbol, so the two must stay equal.
        out << "    [\n        a lv2:InputPort, lv2:ControlPort ;\n"
            << "        lv2:index " << portOf (spec.parameter) << " ;\n"
            << "        lv2:symbol " << turtleString (spec.id) << " ;\n"
            << "        lv2:name " << turtleString (spec.name) << " ;\n"
            << "        lv2:default " << number (spec.defaultValue) << " ;\n"
            << "        lv2:minimum " << number (spec.minimum) << " ;\n"
            << "        lv2:maximum " << number (spec.maximum) << " ;\n";

        switch (spec.kind)
        {
            case ParameterKind::continuous:
                // Counts the values including both ends: -12 to 12 in steps of 0.5 gives 48 + 1 =
                // 49. Rounding before the cast keeps a quotient that lands just under a whole
                // number from losing a step. The step must not be zero.
                out << "        pprops:rangeSteps " << (long long) std::nearbyint ((spec.maximum - spec.minimum) / spec.step) + 1
                    << " ;\n";
                // The table's "dB" is turned into the vocabulary's units:db; a parameter with
                // another unit gets no unit line.
                if (spec.unit == "dB")
                    out << "        units:unit units:db ;\n";
                break;
            case ParameterKind::choice:
                out << "        lv2:portProperty lv2:integer, lv2:enumeration ;\n";
                // An item's value is its position counted from the minimum: with a minimum of 0
                // the third item is 2. Reordering the choices therefore changes what a stored
                // value selects.
                for (std::size_t item = 0; item < spec.choices.size(); ++item)
                    out << "        lv2:scalePoint [ rdfs:label " << turtleString (spec.choices[item]) << " ; rdf:value "
                        << number (spec.minimum + (float) item) << " ] ;\n";
                break;
            case ParameterKind::toggle:
                out << "        lv2:portProperty lv2:integer, lv2:toggled ;\n";
                break;
        }
        out << "    ]";
    }
} // namespace

// The index of the bundle: it names the plug-in, its interface and the default preset, and points
// each to the file with the details. Those file names must match the ones under which the other
// texts are saved. The binary names go between angle brackets unescaped, as references relative to
// the bundle, so they must be valid there.
std::string manifestDescription (const BundleBinaries& binaries)
{
    std::ostringstream out;
    out << turtlePrefixes()
        << uriRef (pluginUri) << "\n    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binaries.plugin << "> ;\n"
        << "    rdfs:seeAlso <dsp.ttl> .\n\n"
        << uriRef (uiUri) << "\n    a ui:X11UI ;\n"
        << "    ui:binary <" << binaries.ui << "> ;\n"
        << "    rdfs:seeAlso <ui.ttl> .\n\n"
        << uriRef (defaultPresetUri) << "\n    a pset:Preset ;\n"
        << "    lv2:appliesTo " << uriRef (pluginUri) << " ;\n"
        << "    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

// Writes the plug-in as one long statement that stays open through its port list, then the port
// groups and the project it refers to by URI as statements of their own.
std::string pluginDescription()
{
    std::ostringstream out;
    out << turtlePrefixes()
        << uriRef (pluginUri) << "\n"
        << "    a lv2:Plugin, lv2:DynamicsPlugin ;\n"
        << "    doap:name " << turtleString (identity::productName) << " ;\n"
        << "    doap:license " << uriRef (licenseUri) << " ;\n"
        << "    lv2:project " << uriRef (projectUri) << " ;\n"
        << "    rdfs:comment " << turtleString ("Two macro effects, each on one big dial. Mass makes a sound heavier and "
                                                "denser: a linked compressor, antialiased saturation, tone and a soft "
                                                "ceiling. Lift builds it up before a drop: a rising high-pass with "
                                                "ambience from six voices.")
        << " ;\n"
        << "    lv2:minorVersion " << identity::versionMinor << " ;\n"
        << "    lv2:microVersion " << identity::versionPatch << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput " << uriRef (inputGroupUri) << " ;\n"
        << "    pg:mainOutput " << uriRef (outputGroupUri) << " ;\n"
        << "    ui:ui " << uriRef (uiUri) << " ;\n"
        << "    lv2:port\n";

    bool first = true;
    // Puts the comma before each port except the first. Both loops share the flag, so the list
    // also joins correctly where the fixed ports end and the parameters begin.
    const auto separate = [&] {
        out << (first ? "" : " ,\n");
        first = false;
    };
    for (const auto& spec : fixedPorts)
    {
        separate();
        writeFixedPort (out, spec);
    }
    // Port numbers come from portOf and indexOf, not from the position in these loops.
    for (const auto& spec : parameterTable)
    {
        separate();
        writeParameterPort (out, spec);
    }
    // Ends the list and the plug-in's statement; without the full stop the group below would be
    // read as part of it.
    out << " .\n\n";

    out << uriRef (inputGroupUri) << "\n"
        << "    a pg:InputGroup, pg:StereoGroup ;\n"
        << "    lv2:symbol \"in\" ;\n"
        << "    rdfs:label \"Input\" .\n\n"
        << uriRef (outputGroupUri) << "\n"
        << "    a pg:OutputGroup, pg:StereoGroup ;\n"
        << "    lv2:symbol \"out\" ;\n"
        << "    rdfs:label \"Output\" ;\n"
        << "    pg:source " << uriRef (inputGroupUri) << " .\n\n";

    // Who makes it, as the package says.
    out << uriRef (projectUri) << "\n"
        << "    a doap:Project ;\n"
        << "    doap:name " << turtleString (identity::productName) << " ;\n"
        << "    doap:license " << uriRef (licenseUri) << " ;\n"
        << "    doap:maintainer [\n"
        << "        a foaf:Organization ;\n"
        << "        foaf:name " << turtleString (identity::maker) << " ;\n"
        << "        foaf:mbox <mailto:" << identity::makerEmail << ">\n"
        << "    ] .\n";
    return out.str();
}

// Gives the default preset named in the manifest its values, taken from the same table as the port
// defaults, so loading it sets each parameter to its default.
std::string presetsDescription()
{
    std::ostringstream out;
    out << turtlePrefixes()
        << uriRef (defaultPresetUri) << "\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo " << uriRef (pluginUri) << " ;\n"
        << "    rdfs:label \"Default\" ;\n"
        << "    lv2:port\n";
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& spec = parameterTable[i];
        // Values are written as decimals for switches and choices too, so a default of 1 reads 1.0
        // here and 1 in the port. The last entry closes the statement with a full stop.
        out << "        [ lv2:symbol " << turtleString (spec.id) << " ; pset:value " << turtleNumber (spec.defaultValue) << " ]"
            << (i + 1 < parameterTable.size() ? " ,\n" : " .\n");
    }
    return out.str();
}

} // namespace vell::lv2
