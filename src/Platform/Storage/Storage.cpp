// Compound files over libgsf: listing and reading the root's streams,
// collecting and writing new ones, and GLib's log routed into ours.
#include "Platform/Storage/Storage.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <mutex>

#include "Log/Log.h"
#include "Rtl/Str.h"

namespace Storage {

namespace {

// libgsf reads at most this much in one call, so a large stream is copied in pieces.
constexpr size_t kReadChunk = 1u << 20;

// Every message from the domains that RouteGLibLog registers, and from any other domain through
// the default handler, lands here whatever its level, so all of them are logged at debug level
// only.
void ForwardGLibMessage(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer)
{
    // Damaged files make libgsf complain through GLib; what matters to the
    // user is reported by this layer, so these stay at debug level.
    LogPrint(LOG_DEBUG, "%s: %s", domain ? domain : "GLib", message ? message : "");
}

// Both Open paths and Create call this first; call_once makes the library set-up and the log
// routing happen once per process, even when several threads open files at the same time.
void InitGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        RouteGLibLog();
    });
}

// Takes ownership of the GError and frees it, so callers can pass the error straight into a log
// call; a null error or one without a message gives "unknown error".
std::string TakeErrorText(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

// Checks run in order and only the first problem is reported; for example "a/b" passes the UTF-8
// and length checks and is refused for its slash.
const char* StreamNameProblem(std::string_view name)
{
    if (name.empty())
        return "the name is empty";
    // A name is taken as valid UTF-8 only when converting it to UTF-16 and back gives exactly the
    // same bytes.
    if (Str::Utf16ToUtf8(Str::Utf8ToUtf16(name)) != name)
        return "the name is not valid UTF-8";
    // Counts UTF-16 units rather than bytes or characters, so a character outside the basic plane
    // uses two of the 31 units.
    if (Str::Utf16Length(name) > kMaxStreamNameUnits)
        return "the name is longer than 31 characters";
    if (name.find_first_of("/\\:!") != std::string_view::npos)
        return "the name holds one of / \\ : !";
    return nullptr;
}

void RouteGLibLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The mask covers every level, and the two flags let fatal and recursive messages reach
        // the handler as well.
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"GLib", "GLib-GObject", "GLib-GIO", "libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, ForwardGLibMessage, nullptr);
        // Domains without a handler of their own, including messages with no domain, go through
        // the default handler.
        g_log_set_default_handler(ForwardGLibMessage, nullptr);
    });
}

// ---------------------------------------------------------------- CReadStorage

CReadStorage::CReadStorage(GsfInput* source, GsfInfile* root) : m_source(source), m_root(root) {}

// Releases the two references taken when the storage was opened: the root first, then the source
// it was read from.
CReadStorage::~CReadStorage()
{
    g_object_unref(m_root);
    g_object_unref(m_source);
}

CReadStorage* CReadStorage::Open(const std::string& path)
{
    InitGsf();
    GError* error = nullptr;
    GsfInput* source = gsf_input_stdio_new(path.c_str(), &error);
    if (!source) {
        LogPrintW(LOG_ERROR, "Cannot open '%S': %s", path.c_str(), TakeErrorText(error).c_str());
        return nullptr;
    }
    return OpenSource(source, path);
}

CReadStorage* CReadStorage::OpenMemory(const uint8_t* data, size_t size)
{
    InitGsf();
    // FALSE tells libgsf not to free the buffer, so the caller keeps ownership and must keep the
    // bytes alive as long as the storage exists.
    GsfInput* source = gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE);
    if (!source)
        return nullptr;
    return OpenSource(source, "<memory>");
}

// Takes ownership of source. On failure it is released here; on success the new storage holds both
// the source and the root.
CReadStorage* CReadStorage::OpenSource(GsfInput* source, const std::string& label)
{
    GError* error = nullptr;
    GsfInfile* root = gsf_infile_msole_new(source, &error);
    if (!root) {
        LogPrintW(LOG_ERROR, "'%S' is not a compound file: %s", label.c_str(), TakeErrorText(error).c_str());
        g_object_unref(source);
        return nullptr;
    }
    // libgsf can return a root and still set an error; that error is freed, and the file is used.
    if (error)
        g_error_free(error);
    auto* storage = new CReadStorage(source, root);
    // The list is built once here. Later Find and ReadStream calls only use m_streams and never
    // enumerate the children again.
    storage->ListStreams();
    return storage;
}

void CReadStorage::ListStreams()
{
    const gsf_off_t containerSize = gsf_input_size(m_source);
    const int count = gsf_infile_num_children(m_root);
    for (int i = 0; i < count; ++i) {
        GsfInput* child = gsf_infile_child_by_index(m_root, i);
        if (!child) {
            LogPrint(LOG_DEBUG, "compound file: entry %d cannot be opened", i);
            continue;
        }
        // Sub-storages are not part of a package; only streams count.
        const bool isStream = !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
        const gsf_off_t size = gsf_input_size(child);
        const char* name = gsf_infile_name_by_index(m_root, i);
        // A stream cannot be larger than the file that holds it; a damaged
        // entry claiming so is left out rather than trusted for an allocation.
        if (isStream && size >= 0 && size <= containerSize)
            m_streams.push_back({name ? name : "", static_cast<uint64_t>(size), i});
        else if (isStream)
            LogPrint(LOG_DEBUG, "compound file: entry %d claims %lld bytes", i, static_cast<long long>(size));
        // Releases the child reference taken by gsf_infile_child_by_index; only the index is kept,
        // and it is reopened on each read.
        g_object_unref(child);
    }
}

// Linear search. When two entries differ only in ASCII case, the one listed first wins.
size_t CReadStorage::Find(std::string_view name) const
{
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (Str::EqualsNoCase(m_streams[i].name, name))
            return i;
    return npos;
}

// The destination must hold StreamSize(index) bytes. An index out of range returns false without
// touching it.
bool CReadStorage::ReadStream(size_t index, uint8_t* destination) const
{
    if (index >= m_streams.size())
        return false;
    const StreamEntry& entry = m_streams[index];
    if (entry.size == 0)
        return true;  // libgsf answers a read of 0 bytes with "failure"
    GsfInput* child = gsf_infile_child_by_index(m_root, entry.child);
    if (!child)
        return false;
    // If the child's size no longer matches the listed size, nothing is read, so exactly
    // entry.size bytes are never exceeded.
    bool ok = gsf_input_size(child) == static_cast<gsf_off_t>(entry.size);
    for (uint64_t done = 0; ok && done < entry.size;) {
        // For example, a 2.5 MiB stream is read in pieces of 1 MiB, 1 MiB and 0.5 MiB;
        // gsf_input_read returns null on a short or failed read, which stops the loop.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(kReadChunk, entry.size - done));
        ok = gsf_input_read(child, piece, destination + done) != nullptr;
        done += piece;
    }
    g_object_unref(child);
    return ok;
}

// --------------------------------------------------------------- CWriteStorage

CWriteStorage::CWriteStorage(GsfOutput* sink, GsfOutfile* root, std::string path)
    : m_sink(sink), m_root(root), m_path(std::move(path))
{
}

// Any collected streams are written when the last reference goes; the result of that Commit is
// only logged, so callers that need it should call Commit themselves.
CWriteStorage::~CWriteStorage()
{
    Commit();
    g_object_unref(m_root);
    g_object_unref(m_sink);
}

CWriteStorage* CWriteStorage::Create(const std::string& path)
{
    InitGsf();
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
    if (!sink) {
        LogPrintW(LOG_ERROR, "Cannot create '%S': %s", path.c_str(), TakeErrorText(error).c_str());
        return nullptr;
    }
    // If no writer can be made over the sink, the sink is closed and released here, so no
    // half-made object is returned.
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    if (!root) {
        LogPrintW(LOG_ERROR, "Cannot create '%S': no compound-file writer", path.c_str());
        gsf_output_close(sink);
        g_object_unref(sink);
        return nullptr;
    }
    return new CWriteStorage(sink, root, path);
}

bool CWriteStorage::WriteStream(std::string_view name, const uint8_t* data, size_t size)
{
    // The name is checked before the committed state, so a bad name is reported even after Commit.
    if (const char* problem = StreamNameProblem(name)) {
        LogPrintW(LOG_ERROR, "Cannot write stream '%S' into '%S': %s", std::string(name).c_str(), m_path.c_str(),
                  problem);
        return false;
    }
    if (m_committed) {
        LogPrintW(LOG_ERROR, "Cannot write stream '%S': '%S' is already written", std::string(name).c_str(),
                  m_path.c_str());
        return false;
    }
    // The key is the ASCII-folded name, so writing "Data" and then "DATA" leaves one entry named
    // "DATA" that holds the second call's bytes.
    PendingStream& stream = m_pending[Str::FoldAscii(name)];
    stream.name = name;
    stream.bytes.assign(data, data + size);
    return true;
}

// Looks only at streams collected and not yet written; after Commit clears m_pending it always
// returns null.
const std::vector<uint8_t>* CWriteStorage::Find(std::string_view name) const
{
    const auto found = m_pending.find(Str::FoldAscii(name));
    return found == m_pending.end() ? nullptr : &found->second.bytes;
}

bool CWriteStorage::WriteOne(const PendingStream& stream)
{
    // FALSE makes the child a stream, not a sub-storage.
    GsfOutput* child = gsf_outfile_new_child(m_root, stream.name.c_str(), FALSE);
    if (!child)
        return false;
    // An empty stream skips the write call and is only created and closed.
    bool ok = stream.bytes.empty() || gsf_output_write(child, stream.bytes.size(), stream.bytes.data());
    // The close comes first in the expression so it runs even after a failed write; swapping the
    // operands would skip it through short-circuiting.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    return ok;
}

bool CWriteStorage::Commit()
{
    if (m_committed)
        return m_commitResult;
    // Set before writing, so a failed commit is not retried by the destructor, and WriteStream
    // refuses new streams from now on.
    m_committed = true;
    bool ok = true;
    // std::map iterates in key order, so streams are written sorted by folded name. One failing
    // stream does not stop the others.
    for (const auto& [key, stream] : m_pending)
        if (!WriteOne(stream)) {
            LogPrintW(LOG_ERROR, "Cannot write stream '%S' into '%S'", stream.name.c_str(), m_path.c_str());
            ok = false;
        }
    m_pending.clear();
    // The root is closed even when a stream failed, and its result is combined after the call so
    // the close always runs; the sink is then closed only if it is still open.
    ok = gsf_output_close(GSF_OUTPUT(m_root)) && ok;
    if (!gsf_output_is_closed(m_sink))
        ok = gsf_output_close(m_sink) && ok;
    if (!ok)
        LogPrintW(LOG_ERROR, "Cannot write the compound file '%S'", m_path.c_str());
    m_commitResult = ok;
    return ok;
}

} // namespace Storage
