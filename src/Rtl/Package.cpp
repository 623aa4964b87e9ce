// The mounted-package slot, ReadDemoFile, and the package write side.
#include "Rtl/Package.h"

#include <algorithm>

#include "Log/Log.h"
#include "Platform/Storage/Storage.h"
#include "Rtl/File.h"
#include "Rtl/Str.h"

namespace {

// The one mounted package: a compound file open for reading, or one being
// written, or nothing.
struct MountedPackage {
    // Set only by PackageMount. PackageMount and PackageCreate both unmount first, so at most one
    // of reader and writer is set at a time.
    TRef<Storage::CReadStorage> reader;
    TRef<Storage::CWriteStorage> writer;
    CDemoFileRecorder* recorder = nullptr;  // not owned: the live recorder, if any
};

// A function-local static, so the slot is built on first use and both the reader and the writer
// side share it.
MountedPackage& Slot()
{
    static MountedPackage slot;
    return slot;
}

// Every '!' becomes '_', e.g. "logo!2.png" gives "logo_2.png".
std::string WithoutBangs(std::string_view name)
{
    std::string result(name);
    std::replace(result.begin(), result.end(), '!', '_');
    return result;
}

template <class Bytes>
bool ReadFromPackage(Bytes& bytes, std::string_view path)
{
    // PackageStreamName returns a static buffer that the next call overwrites, so the name is
    // copied into a std::string at once.
    const std::string name = PackageStreamName(path);
    MountedPackage& slot = Slot();
    // A package being written answers from its collected streams, so reads see what was written so
    // far. This is only reached while a package is mounted, so when there is no writer the reader
    // is set.
    if (slot.writer) {
        const std::vector<uint8_t>* written = slot.writer->Find(name);
        if (!written)
            return false;
        bytes.assign(written->begin(), written->end());
        return true;
    }
    const size_t index = slot.reader->Find(name);
    if (index == Storage::CReadStorage::npos)
        return false;
    // The bytes are sized to the stream first so that ReadStream can fill them in place.
    bytes.resize(static_cast<size_t>(slot.reader->StreamSize(index)));
    if (!slot.reader->ReadStream(index, reinterpret_cast<uint8_t*>(bytes.data()))) {
        LogPrintW(LOG_ERROR, "The package's stream '%S' is damaged", name.c_str());
        // Cleared so that a failed read leaves the bytes empty, as ReadDemoFile promises.
        bytes.clear();
        return false;
    }
    return true;
}

// Hands the whole file, read from disk through the file layer, to use(data, size).
template <class Use>
bool WithFileFromDisk(std::string_view path, Use&& use)
{
    // FileOpen returns a handle holding one reference. Adopt takes over that reference, so the
    // handle is released on every return. A null result gives an empty TRef.
    TRef<IFile::CFileHandle> handle = TRef<IFile::CFileHandle>::Adopt(
        IFile::FileOpen(IFile::FILE_OPEN_READ_ALL | IFile::FILE_OPEN_SYSTEM, path));
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!handle || !IFile::FileReadAll(handle.Get(), &data, &size))
        return false;
    // The data is valid only until FileReleaseData, so use must copy what it keeps before the next
    // line.
    use(data, size);
    IFile::FileReleaseData(data);
    return true;
}

template <class Bytes>
bool ReadFromDisk(Bytes& bytes, std::string_view path)
{
    // The path is recorded before the read is tried, so a file that is missing still counts.
    if (CDemoFileRecorder* recorder = Slot().recorder) {
        const std::string fullPath = IFile::FullPath(path);
        if (!fullPath.empty())
            recorder->Add(fullPath);
    }
    return WithFileFromDisk(path, [&bytes](const uint8_t* data, size_t size) { bytes.assign(data, data + size); });
}

template <class Bytes>
bool ReadDemoFileInto(Bytes& bytes, std::string_view path)
{
    // Cleared first, so every failure path leaves the bytes empty.
    bytes.clear();
    return PackageIsMounted() ? ReadFromPackage(bytes, path) : ReadFromDisk(bytes, path);
}

} // namespace

bool PackageMount(std::string_view path)
{
    PackageUnmount();
    const std::string fullPath = IFile::FullPath(path);
    if (fullPath.empty())
        return false;
    // When Open yields null, the slot stays empty and PackageIsMounted reports false.
    Slot().reader = TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::Open(fullPath));
    return PackageIsMounted();
}

bool PackageCreate(std::string_view path)
{
    PackageUnmount();
    const std::string fullPath = IFile::FullPath(path);
    if (fullPath.empty())
        return false;
    Slot().writer = TRef<Storage::CWriteStorage>::Adopt(Storage::CWriteStorage::Create(fullPath));
    return PackageIsMounted();
}

bool PackageUnmount()
{
    MountedPackage& slot = Slot();
    // Only a writer has anything to commit; with no writer this counts as success. Both sides are
    // reset whatever Commit returned.
    const bool written = !slot.writer || slot.writer->Commit();
    slot.reader.Reset();
    slot.writer.Reset();
    return written;
}

bool PackageIsMounted()
{
    return Slot().reader || Slot().writer;
}

bool ReadDemoFile(std::string& bytes, std::string_view path)
{
    return ReadDemoFileInto(bytes, path);
}

bool ReadDemoFile(std::vector<uint8_t>& bytes, std::string_view path)
{
    return ReadDemoFileInto(bytes, path);
}

// The previous recorder is saved and restored by the destructor, so recorders must end in reverse
// order of creation.
CDemoFileRecorder::CDemoFileRecorder() : m_outer(Slot().recorder)
{
    Slot().recorder = this;
}

CDemoFileRecorder::~CDemoFileRecorder()
{
    Slot().recorder = m_outer;
}

const char* PackageStreamName(std::string_view path)
{
    // Reused by every call; the returned pointer is valid only until the next call.
    static std::string name;
    name = WithoutBangs(Str::FileNamePart(path));
    return name.c_str();
}

std::string DemoFileName(std::string_view path)
{
    if (PackageIsMounted())
        return PackageStreamName(path);
    const std::string full = IFile::FullPath(path);
    // When no full path can be made, the path is returned as given.
    return full.empty() ? std::string(path) : full;
}

bool PackageWriteFile(std::string_view name, const void* bytes, size_t size, std::string* problem)
{
    const std::string streamName = WithoutBangs(name);
    std::string why;
    if (!Slot().writer) {
        LogPrintW(LOG_ERROR, "PackageWriteFile - no package is being written for '%S'", streamName.c_str());
        why = "no package is being written";
    } else if (Slot().writer->WriteStream(streamName, static_cast<const uint8_t*>(bytes), size)) {
        return true;
    } else if (const char* nameProblem = Storage::StreamNameProblem(streamName)) {
        why = "its stream name '" + streamName + "' cannot be stored: " + nameProblem;
    } else {
        why = "the package is already written";
    }
    if (problem)
        *problem = why;
    return false;
}

bool PackageAddFile(std::string_view path, std::string* problem)
{
    // Stays false when the file cannot be read. When the read succeeds but the write fails,
    // PackageWriteFile has already filled *problem.
    bool written = false;
    const bool read = WithFileFromDisk(path, [&](const uint8_t* data, size_t size) {
        written = PackageWriteFile(Str::FileNamePart(path), data, size, problem);
    });
    if (!read) {
        LogPrintW(LOG_ERROR, "PackageAddFile - couldn't open '%S'", std::string(path).c_str());
        if (problem)
            *problem = "cannot open the file";
    }
    return written;
}
