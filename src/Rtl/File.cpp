// The file layer: Windows-style paths to native full paths, handles on the
// registry entries, and whole-file reads.
#include "Rtl/File.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "Rtl/Exe/ExeFile.h"
#include "Rtl/Str.h"

namespace IFile {

namespace {

bool HasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Splits an absolute native path into its components, dropping empty and "."
// ones and letting ".." take the previous one away (never above the root).
std::vector<std::string> NormalComponents(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// The entry of `directory` whose name equals `name` without regard to ASCII
// case; the smallest such name when several do, so the choice is stable.
// Empty when there is none.
std::string FindNoCase(const std::string& directory, const std::string& name)
{
    DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (!dir)
        return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        if (Str::EqualsNoCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(dir);
    return best;
}

// Joins the components to a path, taking at each step the name as written
// when it exists and otherwise the directory's entry that matches it without
// regard to ASCII case. Components past the first unmatched one stay as written.
std::string ResolveNoCase(const std::vector<std::string>& parts)
{
    std::string path;
    bool matching = true;
    for (const std::string& part : parts) {
        std::string next = path + "/" + part;
        if (matching && !Exists(next)) {
            const std::string found = FindNoCase(path, part);
            if (found.empty())
                matching = false;
            else
                next = path + "/" + found;
        }
        path = std::move(next);
    }
    return path.empty() ? "/" : path;
}

} // namespace

// ------------------------------------------------------------------- Paths

std::string NativePath(std::string_view path)
{
    bool needsRoot = false;
    if (HasDriveLetter(path)) {
        path.remove_prefix(2);
        needsRoot = path.empty() || (path.front() != '\\' && path.front() != '/');
    }
    // Built in one step: GCC 12 warns (falsely) about appending to a short string here.
    std::string native(needsRoot ? 1 : 0, '/');
    native.insert(native.end(), path.begin(), path.end());
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

std::string FullPath(std::string_view path)
{
    if (path.empty())
        return {};
    std::string native = NativePath(path);
    if (native.front() != '/') {
        const std::string current = CurrentDirectory();
        if (current.empty())
            return {};
        native = current + "/" + native;
    }
    const std::vector<std::string> parts = NormalComponents(native);
    std::string joined;
    for (const std::string& part : parts)
        joined += "/" + part;
    if (joined.empty())
        return "/";
    return Exists(joined) ? joined : ResolveNoCase(parts);
}

// ----------------------------------------------------------------- Handles

CFileHandle::CFileHandle(IExeFile::CBaseFile* entry, uint32_t flags) : m_entry(entry), m_flags(flags) {}

CFileHandle::~CFileHandle()
{
    std::lock_guard<std::mutex> guard(IExeFile::FileLock());
    IExeFile::RegistryRelease(m_entry);
}

CFileHandle* FileOpen(uint32_t flags, std::string_view path)
{
    const std::string fullPath = FullPath(path);
    if (fullPath.empty() || Str::Utf16Length(fullPath) > kMaxFullPath)
        return nullptr;
    IExeFile::CBaseFile* entry;
    bool mustRead = false;
    {
        std::lock_guard<std::mutex> guard(IExeFile::FileLock());
        entry = IExeFile::RegistryOpen(fullPath, flags);
        if (!entry)
            return nullptr;
        if (flags & FILE_OPEN_READ_ALL)
            mustRead = entry->StartRead();
    }
    // The read runs outside the lock; others who want the bytes wait for it
    // in FileReadAll. The entry reference we hold keeps it alive meanwhile.
    if (mustRead)
        entry->FinishRead();
    return new CFileHandle(entry, flags);
}

bool FileReadAll(CFileHandle* handle, const uint8_t** data, size_t* size)
{
    if (!handle || !data || !size)
        return false;
    IExeFile::CBaseFile* entry = handle->Entry();
    std::unique_lock<std::mutex> lock(IExeFile::FileLock());
    if (!entry->Buffer() && entry->StartRead()) {
        // Opened without reading: read now, as the opener would have.
        lock.unlock();
        entry->FinishRead();
        lock.lock();
    }
    IExeFile::CFileBuffer* buffer = entry->Buffer();
    if (!buffer)
        return false;
    buffer->BeginUse();
    // wait() gives the lock up while it sleeps, so a pending read can finish.
    IExeFile::ReadFinished().wait(lock, [buffer] { return buffer->State() != IExeFile::CFileBuffer::READ_PENDING; });
    if (buffer->State() == IExeFile::CFileBuffer::READ_FAILED) {
        buffer->EndUse();
        return false;
    }
    *data = buffer->Data();
    *size = buffer->Size();
    return true;
}

void FileReleaseData(const void* data)
{
    if (!data)
        return;
    std::lock_guard<std::mutex> guard(IExeFile::FileLock());
    IExeFile::CFileBuffer::FromData(data)->EndUse();
}

namespace {

// One whole-file read for both kinds of buffer.
template <typename Buffer>
bool ReadWhole(const std::string& nativePath, Buffer& bytes)
{
    bytes.clear();
    std::ifstream in(nativePath, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& nativePath, std::vector<uint8_t>& bytes)
{
    return ReadWhole(nativePath, bytes);
}

bool ReadWholeFile(const std::string& nativePath, std::string& bytes)
{
    return ReadWhole(nativePath, bytes);
}

} // namespace IFile
