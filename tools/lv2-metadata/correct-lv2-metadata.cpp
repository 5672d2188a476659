// Corrects what the framework's LV2 generator writes into the bundle's dsp.ttl, after it has
// written it (a post-build step of the LV2 target):
//
//  - Scale points of a parameter carry the values a host must send to select them. The generator
//    writes them normalised (0, 1/3, 2/3, 1 for four choices) while it declares the parameter's
//    own range (0 to 3) and reads values from hosts in that range: a host offering "Spiral" would
//    send 2/3 and get the second choice. They are moved onto the declared range.
//  - A maintainer's e-mail or homepage left empty is written as `<>`, which hosts resolve to the
//    path of dsp.ttl and show as the maintainer's address: such links are left out.
//  - The plug-in is declared a doap:Project as well, the class the maintainer and release
//    properties belong to.
//  - Properties the framework's wrapper stores in presets under the plug-in's own URI are
//    declared, with a label (--declare-property URI LABEL).
//
// Running it again on a corrected file changes nothing.
//
// Usage: correct-lv2-metadata DSP_TTL [--declare-property URI LABEL]...

#include "TurtleDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

namespace lv2meta
{
namespace
{
const std::string rdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string rdfsNs = "http://www.w3.org/2000/01/rdf-schema#";
const std::string lv2Ns = "http://lv2plug.in/ns/lv2core#";
const std::string xsdNs = "http://www.w3.org/2001/XMLSchema#";
const std::string rdfType = rdfNs + "type";
const std::string rdfValue = rdfNs + "value";
const std::string lv2Plugin = lv2Ns + "Plugin";
const std::string lv2Minimum = lv2Ns + "minimum";
const std::string lv2Maximum = lv2Ns + "maximum";
const std::string lv2ScalePoint = lv2Ns + "scalePoint";
const std::string doapProject = "http://usefulinc.com/ns/doap#Project";
const std::string foafMbox = "http://xmlns.com/foaf/0.1/mbox";
const std::string foafHomepage = "http://xmlns.com/foaf/0.1/homepage";

struct ScaledParameter
{
    double minimum = 0.0, maximum = 1.0;
    std::vector<std::string> points; // blank nodes of its scale points, in document order
};

double numberIn (const Event& statement)
{
    char* end = nullptr;
    const auto text = statement.object.text();
    const double value = std::strtod (text.c_str(), &end);
    if (statement.object.type() != SERD_LITERAL || end == text.c_str() || *end != '\0')
        throw std::runtime_error (statement.subjectUri + " " + statement.predicateUri + " is not a number: " + text);
    return value;
}

// Plain Turtle numbers: an integer where the value is whole (as the generator writes the range),
// a decimal otherwise.
void setNumber (Event& statement, double value)
{
    char text[64];
    const bool whole = value == std::nearbyint (value) && std::abs (value) < 1e15;
    if (whole)
        std::snprintf (text, sizeof text, "%.0f", value);
    else
        std::snprintf (text, sizeof text, "%.9g", value);
    const std::string body = text;
    const bool decimal = ! whole && body.find_first_of ("eE") == std::string::npos;
    statement.object = Node (SERD_LITERAL, body);
    statement.datatype = Node (SERD_URI, xsdNs + (whole ? "integer" : decimal ? "decimal" : "double"));
}

bool near (double a, double b) { return std::abs (a - b) <= 1e-5 * std::max (1.0, std::abs (b)); }

void placeScalePointsOnRange (TurtleDocument& document)
{
    std::map<std::string, ScaledParameter> parameters;
    std::map<std::string, std::string> parameterOfPoint;
    for (const auto& event : document.events)
    {
        if (event.kind != Event::Kind::statement)
            continue;
        if (event.predicateUri == lv2Minimum)
            parameters[event.subjectUri].minimum = numberIn (event);
        else if (event.predicateUri == lv2Maximum)
            parameters[event.subjectUri].maximum = numberIn (event);
        else if (event.predicateUri == lv2ScalePoint)
        {
            parameters[event.subjectUri].points.push_back (event.objectUri);
            parameterOfPoint[event.objectUri] = event.subjectUri;
        }
    }

    std::map<std::string, std::vector<Event*>> valuesOfParameter;
    for (auto& event : document.events)
    {
        if (event.kind != Event::Kind::statement || event.predicateUri != rdfValue)
            continue;
        const auto owner = parameterOfPoint.find (event.subjectUri);
        if (owner != parameterOfPoint.end())
            valuesOfParameter[owner->second].push_back (&event);
    }

    // A parameter's points are either all on its range already (a corrected file) or all at
    // i/(n-1); values 0 and 1 alone fit both, so the decision is made over all of them.
    for (auto& [name, values] : valuesOfParameter)
    {
        const auto& parameter = parameters[name];
        const auto steps = static_cast<double> (parameter.points.size() - 1);
        const double stepSize = steps > 0 ? (parameter.maximum - parameter.minimum) / steps : 0.0;
        const auto onGrid = [steps] (double index)
        {
            return near (index, std::nearbyint (index)) && index > -0.5 && index < steps + 0.5;
        };
        const bool onRange = stepSize != 0.0 && std::all_of (values.begin(), values.end(), [&] (const Event* point)
        {
            return onGrid ((numberIn (*point) - parameter.minimum) / stepSize);
        });
        if (onRange)
            continue;
        for (auto* point : values)
        {
            const double normalisedIndex = numberIn (*point) * steps;
            if (! onGrid (normalisedIndex))
                throw std::runtime_error ("scale point of " + name + " at " + point->object.text()
                                          + " is neither on the declared range nor normalised");
            setNumber (*point, parameter.minimum + std::nearbyint (normalisedIndex) * stepSize);
        }
    }
}

void dropEmptyLinks (TurtleDocument& document)
{
    std::erase_if (document.events, [] (const Event& event)
    {
        return event.kind == Event::Kind::statement
            && (event.predicateUri == foafMbox || event.predicateUri == foafHomepage)
            && event.object.type() == SERD_URI && event.object.text().empty();
    });
}

void declarePluginsProjects (TurtleDocument& document)
{
    std::set<std::string> projects;
    for (const auto& event : document.events)
        if (event.kind == Event::Kind::statement && event.predicateUri == rdfType && event.objectUri == doapProject)
            projects.insert (event.subjectUri);

    for (auto it = document.events.begin(); it != document.events.end(); ++it)
    {
        if (it->kind != Event::Kind::statement || it->predicateUri != rdfType || it->objectUri != lv2Plugin
            || projects.count (it->subjectUri) != 0)
            continue;
        Event project = *it;
        project.flags = 0;
        project.object = Node (SERD_URI, doapProject);
        project.objectUri = doapProject;
        project.datatype = Node();
        project.language = Node();
        projects.insert (project.subjectUri);
        it = document.events.insert (it + 1, project);
    }
}

void declareProperty (TurtleDocument& document, const std::string& uri, const std::string& label)
{
    for (const auto& event : document.events)
        if (event.kind == Event::Kind::statement && event.subjectUri == uri && event.predicateUri == rdfType)
            return;

    const auto statement = [&] (const std::string& predicate, const Node& object, const std::string& objectUri)
    {
        Event event;
        event.subject = Node (SERD_URI, uri);
        event.subjectUri = uri;
        event.predicate = Node (SERD_URI, predicate);
        event.predicateUri = predicate;
        event.object = object;
        event.objectUri = objectUri;
        document.events.push_back (event);
    };
    statement (rdfType, Node (SERD_URI, rdfNs + "Property"), rdfNs + "Property");
    statement (rdfsNs + "label", Node (SERD_LITERAL, label), {});
}
} // namespace
} // namespace lv2meta

int main (int argc, char** argv)
{
    using namespace lv2meta;
    if (argc < 2 || (argc - 2) % 3 != 0)
    {
        std::cerr << "usage: " << argv[0] << " DSP_TTL [--declare-property URI LABEL]...\n";
        return 2;
    }
    try
    {
        const std::filesystem::path file = argv[1];
        auto document = TurtleDocument::read (file);
        placeScalePointsOnRange (document);
        dropEmptyLinks (document);
        declarePluginsProjects (document);
        for (int i = 2; i < argc; i += 3)
        {
            if (std::string (argv[i]) != "--declare-property")
            {
                std::cerr << "unknown option " << argv[i] << "\n";
                return 2;
            }
            declareProperty (document, argv[i + 1], argv[i + 2]);
        }
        document.replace (file);
    }
    catch (const std::exception& error)
    {
        std::cerr << "correct-lv2-metadata: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
