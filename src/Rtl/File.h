// The file layer: whole-file reads from disk through a registry of open files,
// and the demo-file functions that read from the mounted package or from disk.
//
// FileOpen(flags, path) gives a handle (reference count 1) on the registry
// entry of the path's full path; two handles on the same path (in any ASCII
// letter case) share one entry and one buffer. With FILE_OPEN_READ_ALL the
// whole file is read as part of opening. FileReadAll returns the bytes, which
// are followed by two zero bytes and stay valid until FileReleaseData.
// Paths may be written the Windows way ("gfx\logo.png", "C:\demo\a.tga"):
// they are turned into native paths and resolved without regard to ASCII
// case where the path does not exist as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Rtl/RefObject.h"

namespace IExeFile {
class CBaseFile;
}

namespace IFile {

enum FileOpenFlags : uint32_t {
    FILE_OPEN_READ_ALL = 1,  // read the whole file into a buffer while opening
    FILE_OPEN_SYSTEM = 8,    // kept with the handle; POSIX open has no matching option
};

// The longest full path the layer accepts, in characters.
constexpr size_t kMaxFullPath = 260;

class CFileHandle : public CRefObject {
public:
    CFileHandle(IExeFile::CBaseFile* entry, uint32_t flags);
    ~CFileHandle() override;

    IExeFile::CBaseFile* Entry() const { return m_entry; }
    uint32_t Flags() const { return m_flags; }

private:
    IExeFile::CBaseFile* m_entry;
    uint32_t m_flags;
};

// Opens a file on disk; null when it cannot be opened (no message).
CFileHandle* FileOpen(uint32_t flags, std::string_view path);
// Whole content of the file; data stays valid until FileReleaseData(data).
// False when the handle has no readable content.
bool FileReadAll(CFileHandle* handle, const uint8_t** data, size_t* size);
void FileReleaseData(const void* data);

// Windows-style path to a native one: '\' becomes '/', a leading drive letter
// and colon is dropped and the rest taken as absolute.
std::string NativePath(std::string_view path);
// Full native path (relative paths against the current directory), resolved
// component by component without regard to ASCII case when it does not exist
// as written. Empty when the path is empty.
std::string FullPath(std::string_view path);

// The whole file at a native path, as written (FullPath first resolves a demo's
// path), without the registry: for files read once. False when the file cannot
// be opened or a read fails; the bytes are then empty.
bool ReadWholeFile(const std::string& nativePath, std::vector<uint8_t>& bytes);
bool ReadWholeFile(const std::string& nativePath, std::string& bytes);

} // namespace IFile
