// Compound files (OLE structured storage) over libgsf: the streams directly
// in a file's root storage, read or written whole.
//
// Reading: CReadStorage::Open (or OpenMemory) lists the root's streams once;
// Find looks a name up without regard to ASCII case, as compound files
// compare names; ReadStream copies exactly StreamSize bytes and never more.
// Writing: CWriteStorage::Create makes the file; WriteStream collects
// streams by name (a later write in any letter case replaces an earlier one,
// since libgsf would add a second entry); Commit (or the last Release)
// writes them all. GLib's and libgsf's own log messages go into our log at
// debug level; failures are reported by this layer in plain words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Rtl/RefObject.h"

typedef struct _GsfInfile GsfInfile;
typedef struct _GsfInput GsfInput;
typedef struct _GsfOutfile GsfOutfile;
typedef struct _GsfOutput GsfOutput;

namespace Storage {

// The longest stream name a compound-file directory entry holds, in UTF-16 units.
constexpr size_t kMaxStreamNameUnits = 31;

// Sends GLib's, GObject's and libgsf's log messages to our log (once per process).
void RouteGLibLog();

// A compound file opened for reading.
class CReadStorage : public CRefObject {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Null (and a logged reason) when the file cannot be read as a compound file.
    static CReadStorage* Open(const std::string& path);
    // The same over bytes in memory, which must outlive the storage.
    static CReadStorage* OpenMemory(const uint8_t* data, size_t size);

    size_t StreamCount() const { return m_streams.size(); }
    // Name as libgsf decodes it (UTF-8; possibly empty or odd in damaged files).
    const std::string& StreamName(size_t index) const { return m_streams[index].name; }
    uint64_t StreamSize(size_t index) const { return m_streams[index].size; }
    // First stream whose name equals `name` without regard to ASCII case, or npos.
    size_t Find(std::string_view name) const;
    // Copies the whole stream (StreamSize bytes) to destination; false when
    // the stream is damaged (the destination then holds no meaning).
    bool ReadStream(size_t index, uint8_t* destination) const;

private:
    struct StreamEntry {
        std::string name;
        uint64_t size;
        int child;  // index among the root's children
    };

    CReadStorage(GsfInput* source, GsfInfile* root);
    ~CReadStorage() override;
    static CReadStorage* OpenSource(GsfInput* source, const std::string& label);
    void ListStreams();

    GsfInput* m_source;
    GsfInfile* m_root;
    std::vector<StreamEntry> m_streams;
};

// Why `name` cannot be a stream name (empty, longer than
// kMaxStreamNameUnits, not UTF-8, or holding one of '/', '\', ':', '!'), or
// null when it can.
const char* StreamNameProblem(std::string_view name);

// A compound file being written. The file exists from Create on; its
// streams are written by Commit, which the last Release calls when needed.
class CWriteStorage : public CRefObject {
public:
    // Null (and a logged reason) when the file cannot be created.
    static CWriteStorage* Create(const std::string& path);

    // Collects a stream; false (and a logged reason) when the name does not
    // fit a directory entry: empty, longer than kMaxStreamNameUnits, or
    // holding one of '/', '\', ':', '!'.
    bool WriteStream(std::string_view name, const uint8_t* data, size_t size);
    // The bytes collected under name (any letter case), or null.
    const std::vector<uint8_t>* Find(std::string_view name) const;
    // Writes every collected stream and closes the file; false when writing
    // failed. Later calls return the first result.
    bool Commit();

private:
    struct PendingStream {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    CWriteStorage(GsfOutput* sink, GsfOutfile* root, std::string path);
    ~CWriteStorage() override;
    bool WriteOne(const PendingStream& stream);

    GsfOutput* m_sink;
    GsfOutfile* m_root;
    std::string m_path;
    std::map<std::string, PendingStream> m_pending;  // keyed by the ASCII-folded name
    bool m_committed = false;
    bool m_commitResult = false;
};

} // namespace Storage
