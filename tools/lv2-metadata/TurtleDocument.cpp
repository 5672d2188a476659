/*
 * Reads a Turtle file through serd into a list of events and writes such a list back over a file.
 * The reader's callbacks share one ReadState, which collects the events, the prefixes seen so far
 * and the first error. Prefixes go in as they are met, so the statements after them can have their
 * names expanded. Writing replays the events in order into a temporary file and renames it over
 * the target, while a signal handler stands ready to delete the temporary.
 */
#include "TurtleDocument.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lv2meta
{
Node::Node (const SerdNode* from) : node (from != nullptr ? serd_node_copy (from) : SERD_NODE_NULL) {}

Node::Node (SerdType type, const std::string& text)
{
    // The shallow node only borrows the characters of text, so the member takes a copy of its own
    // that outlives the call.
    const auto shallow = serd_node_from_string (type, reinterpret_cast<const uint8_t*> (text.c_str()));
    node = serd_node_copy (&shallow);
}

Node::Node (const Node& other) : node (serd_node_copy (&other.node)) {}

Node& Node::operator= (const Node& other)
{
    // Assigning a node to itself would otherwise free the text before copying it.
    if (this != &other)
    {
        serd_node_free (&node);
        node = serd_node_copy (&other.node);
    }
    return *this;
}

Node::~Node() { serd_node_free (&node); }

std::string Node::text() const
{
    return node.buf != nullptr ? std::string (reinterpret_cast<const char*> (node.buf), node.n_bytes) : std::string();
}

namespace
{
struct ReadState
{
    TurtleDocument document;
    SerdEnv* env = serd_env_new (nullptr);
    std::string error;

    ~ReadState() { serd_env_free (env); }

    std::string expand (const SerdNode* node) const
    {
        // Literals and blank nodes have no full URI and give an empty string. A URI comes back as
        // written, without being resolved against a base.
        if (node == nullptr || (node->type != SERD_URI && node->type != SERD_CURIE))
            return {};
        if (node->type == SERD_URI)
            return Node (node).text();
        // With the prefix ex bound to urn:demo: the name ex:gain becomes urn:demo:gain; an unknown
        // prefix yields no buffer and so an empty string. The expanded node is owned here and must
        // be freed.
        SerdNode full = serd_env_expand_node (env, node);
        std::string text = full.buf != nullptr ? reinterpret_cast<const char*> (full.buf) : "";
        serd_node_free (&full);
        return text;
    }
};

// The file being written, removed if the build is interrupted while it is, so no half-written
// file is left in the bundle.
char pendingFile[4096] = {};

// Deletes the temporary, then lets the signal end the process as it would have without a handler,
// so the caller still sees an interrupted build.
extern "C" void removePendingFileAndStop (int signalNumber)
{
    if (pendingFile[0] != 0)
        unlink (pendingFile);
    // The default action has to be back before the raise, or the signal would come to this handler
    // again.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

class PendingFile
{
public:
    PendingFile()
    {
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            std::signal (signalNumber, removePendingFileAndStop);
    }
    ~PendingFile()
    {
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            std::signal (signalNumber, SIG_DFL);
        pendingFile[0] = 0;
    }
    // A copy's destructor would take the handlers away while the first object still needs them.
    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;
};

ReadState& stateOf (void* handle) { return *static_cast<ReadState*> (handle); }

SerdStatus onBase (void* handle, const SerdNode* uri)
{
    Event event;
    event.kind = Event::Kind::base;
    event.subject = Node (uri);
    stateOf (handle).document.events.push_back (event);
    return SERD_SUCCESS;
}

SerdStatus onPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
{
    auto& state = stateOf (handle);
    serd_env_set_prefix (state.env, name, uri);
    Event event;
    event.kind = Event::Kind::prefix;
    event.subject = Node (name);
    event.object = Node (uri);
    state.document.events.push_back (event);
    return SERD_SUCCESS;
}

// The flags carry the nesting of anonymous nodes and lists, which the writer needs again to
// reproduce it.
SerdStatus onStatement (void* handle, SerdStatementFlags flags, const SerdNode*, const SerdNode* subject,
                        const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype,
                        const SerdNode* language)
{
    auto& state = stateOf (handle);
    Event event;
    event.flags = flags;
    event.subject = Node (subject);
    event.predicate = Node (predicate);
    event.object = Node (object);
    event.datatype = Node (datatype);
    event.language = Node (language);
    // The "_:" mark keeps blank node names apart from URIs. Subject and object get it alike, so
    // the node b1 is "_:b1" in both places and a statement pointing to it can be matched with
    // those describing it.
    event.subjectUri = subject->type == SERD_BLANK ? "_:" + event.subject.text() : state.expand (subject);
    event.predicateUri = state.expand (predicate);
    event.objectUri = object->type == SERD_BLANK ? "_:" + event.object.text() : state.expand (object);
    state.document.events.push_back (event);
    return SERD_SUCCESS;
}

SerdStatus onEnd (void* handle, const SerdNode* node)
{
    Event event;
    event.kind = Event::Kind::endAnonymous;
    event.subject = Node (node);
    stateOf (handle).document.events.push_back (event);
    return SERD_SUCCESS;
}

// Keeps the first message only, as file:line: message, cut to 511 characters. It returns success,
// so read() has to look at the stored error as well as the reader's status.
SerdStatus onError (void* handle, const SerdError* error)
{
    char message[512];
    std::vsnprintf (message, sizeof message, error->fmt, *error->args);
    auto& state = stateOf (handle);
    if (state.error.empty())
        state.error = std::string (reinterpret_cast<const char*> (error->filename)) + ":" + std::to_string (error->line)
                    + ": " + message;
    return SERD_SUCCESS;
}
} // namespace

TurtleDocument TurtleDocument::read (const std::filesystem::path& file)
{
    ReadState state;
    // The state lives on this stack frame, so the reader gets no function to free it with.
    SerdReader* reader = serd_reader_new (SERD_TURTLE, &state, nullptr, onBase, onPrefix, onStatement, onEnd);
    serd_reader_set_error_sink (reader, onError, &state);
    const auto status = serd_reader_read_file (reader, reinterpret_cast<const uint8_t*> (file.c_str()));
    serd_reader_free (reader);
    if (status != SERD_SUCCESS || ! state.error.empty())
        throw std::runtime_error ("cannot read " + file.string() + ": "
                                  + (state.error.empty() ? reinterpret_cast<const char*> (serd_strerror (status)) : state.error));
    // A member is not moved implicitly on return; without the move the whole event list would be
    // copied.
    return std::move (state.document);
}

void TurtleDocument::replace (const std::filesystem::path& file) const
{
    std::string temporaryName = file.string() + ".XXXXXX";
    // Names of up to 4095 characters pass, which leaves the last byte of the buffer as a
    // terminating zero.
    if (temporaryName.size() >= sizeof pendingFile)
        throw std::runtime_error ("the path is too long: " + file.string());
    // Made before the temporary exists and destroyed on return or throw, so the handlers cover the
    // whole write.
    const PendingFile pending;
    const int descriptor = mkstemp (temporaryName.data());
    if (descriptor >= 0)
        temporaryName.copy (pendingFile, temporaryName.size());
    if (descriptor < 0)
        throw std::runtime_error ("cannot create a file beside " + file.string() + ": " + std::strerror (errno));

    // The new file keeps the old one's permissions (mkstemp makes it private to its owner).
    struct stat original {};
    // The mask drops the file type bits and keeps the permissions. If there is no old file, the
    // private mode stays.
    if (stat (file.c_str(), &original) == 0)
        fchmod (descriptor, original.st_mode & 07777);

    FILE* stream = fdopen (descriptor, "w");
    if (stream == nullptr)
    {
        // Without a stream the descriptor still belongs to this function; later on, fclose closes
        // it.
        close (descriptor);
        unlink (temporaryName.c_str());
        throw std::runtime_error ("cannot write " + temporaryName);
    }

    SerdEnv* env = serd_env_new (nullptr);
    SerdWriter* writer = serd_writer_new (SERD_TURTLE, static_cast<SerdStyle> (SERD_STYLE_ABBREVIATED | SERD_STYLE_CURIED),
                                          env, nullptr, serd_file_sink, stream);
    SerdStatus status = SERD_SUCCESS;
    for (const auto& event : events)
    {
        switch (event.kind)
        {
            case Event::Kind::base: break; // every URI the writer meets is written as it was read
            case Event::Kind::prefix: status = serd_writer_set_prefix (writer, event.subject.get(), event.object.get()); break;
            case Event::Kind::endAnonymous: status = serd_writer_end_anon (writer, event.subject.get()); break;
            case Event::Kind::statement:
                status = serd_writer_write_statement (writer, event.flags, nullptr, event.subject.get(), event.predicate.get(),
                                                      event.object.get(), event.datatype.get(), event.language.get());
                break;
        }
        // Stops at the first failure, so the status is not overwritten by a later event that
        // succeeds.
        if (status != SERD_SUCCESS)
            break;
    }
    if (status == SERD_SUCCESS)
        status = serd_writer_finish (writer);
    // The writer uses the environment, so it is freed first, and both go before the stream they
    // write to is closed.
    serd_writer_free (writer);
    serd_env_free (env);

    // The data is flushed and synced to disk before the rename, so the final name never points to
    // contents still waiting to be written.
    const bool written = status == SERD_SUCCESS && std::fflush (stream) == 0 && fsync (fileno (stream)) == 0;
    // Closed on its own line so that it also happens when writing failed; the rename is tried only
    // if both succeeded.
    const bool closed = std::fclose (stream) == 0;
    if (! written || ! closed || std::rename (temporaryName.c_str(), file.c_str()) != 0)
    {
        unlink (temporaryName.c_str());
        throw std::runtime_error ("cannot write " + file.string());
    }
}
} // namespace lv2meta
