#pragma once
// A Turtle file held as the stream of events a reader produces (base, prefixes, statements and
// the ends of anonymous nodes), so it can be changed statement by statement and written back
// with its prefixes and nesting intact.

#include <serd/serd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lv2meta
{
// A node that owns its text.
class Node
{
public:
    Node() = default;
    explicit Node (const SerdNode* from);
    Node (SerdType type, const std::string& text);
    Node (const Node& other);
    Node& operator= (const Node& other);
    ~Node();

    const SerdNode* get() const { return node.type == SERD_NOTHING ? nullptr : &node; }
    SerdType type() const { return node.type; }
    std::string text() const;

private:
    SerdNode node = SERD_NODE_NULL;
};

struct Event
{
    enum class Kind { base, prefix, statement, endAnonymous };

    Kind kind = Kind::statement;
    SerdStatementFlags flags = 0;
    // statement: subject, predicate, object, datatype, language (graph is never used in Turtle);
    // prefix: name in subject, URI in object; base and endAnonymous: the node in subject.
    Node subject, predicate, object, datatype, language;
    // Full URIs of subject, predicate and object (prefixed names expanded), for matching.
    std::string subjectUri, predicateUri, objectUri;
};

struct TurtleDocument
{
    std::vector<Event> events;

    // Throws std::runtime_error with the reader's message when the file is not valid Turtle.
    static TurtleDocument read (const std::filesystem::path& file);

    // Writes beside the file and renames over it, so the file is either the old or the new one,
    // never half written. Throws std::runtime_error on failure.
    void replace (const std::filesystem::path& file) const;
};
} // namespace lv2meta
