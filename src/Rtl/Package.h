// Demo files and the package: the one process-wide mounted package (a
// compound file whose root holds every demo file as a stream named by the
// file-name part of its path) and ReadDemoFile, through which every demo file
// is read: from the mounted package when there is one, else from disk.
//
// Reading a packaged demo: PackageMount, ReadDemoFile..., PackageUnmount.
// Building one: PackageCreate, PackageWriteFile / PackageAddFile...,
// PackageUnmount (which writes the collected streams). The slot and the
// stream-name buffer belong to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Mounts the compound file at path for reading (any mounted package is
// unmounted first). False, and the slot empty, when it is missing or not a
// compound file.
bool PackageMount(std::string_view path);
// Creates a new compound file at path and mounts it for writing. False, and
// the slot empty, when it cannot be created.
bool PackageCreate(std::string_view path);
// Releases the mounted package and empties the slot. A package being written
// gets its streams written now; false when that failed.
bool PackageUnmount();
bool PackageIsMounted();

// The whole file: true and the bytes, or false and an empty string when the
// file is missing (from the package while one is mounted, else from disk).
// While a package is being written, reads see the streams written so far.
bool ReadDemoFile(std::string& bytes, std::string_view path);
bool ReadDemoFile(std::vector<uint8_t>& bytes, std::string_view path);

// The files a demo reads from disk, for a player that reloads the demo when
// one of them changes: while a recorder lives, every ReadDemoFile from disk
// (no package mounted) adds the full path it looked for, found or not, so a
// file the demo asks for before it exists counts too. Recorders nest; the
// newest one records. Main thread only, like the package slot.
class CDemoFileRecorder {
public:
    CDemoFileRecorder();
    ~CDemoFileRecorder();
    CDemoFileRecorder(const CDemoFileRecorder&) = delete;
    CDemoFileRecorder& operator=(const CDemoFileRecorder&) = delete;

    const std::set<std::string>& Files() const { return m_files; }
    void Add(const std::string& fullPath) { m_files.insert(fullPath); }

private:
    std::set<std::string> m_files;
    CDemoFileRecorder* m_outer;
};

// The stream name of a path: its file-name part (after the last '\', '/' or
// ':') with every '!' turned into '_'. The text lives in a static buffer
// valid until the next call.
const char* PackageStreamName(std::string_view path);

// What messages call a demo file: its stream name while a package is
// mounted (that is where ReadDemoFile finds it), else its full path on disk
// (the path itself when that cannot be made).
std::string DemoFileName(std::string_view path);

// Writes the stream `name` ('!' turned into '_') into the package being
// written; a later write of the same name, in any letter case, replaces the
// earlier one. False (with a logged reason, also put in *problem when given)
// without such a package or when the name does not fit a compound-file entry.
bool PackageWriteFile(std::string_view name, const void* bytes, size_t size, std::string* problem = nullptr);
// Reads the file from disk through the file layer and writes it under its
// file-name part. False, logging "PackageAddFile - couldn't open '%S'", when
// it cannot be read, or PackageWriteFile's reason when it cannot be written;
// *problem, when given, then says which.
bool PackageAddFile(std::string_view path, std::string* problem = nullptr);
