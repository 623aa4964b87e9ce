// Package export: every resource writes its files into a new package, then
// the script, saved through a temporary file beside the package, is stored
// as "script.xml". The music stays out: the player reads it from disk.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Demo/Demo.h"
#include "Log/Log.h"
#include "Rtl/File.h"
#include "Rtl/Package.h"

namespace {

// A uniquely named empty file in the current directory, created without a
// race (mkstemp); removed when the holder dies, whatever happened.
class CTempFile {
public:
    CTempFile()
    {
        char name[] = "dstXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        close(fd);
        m_name = name;
    }
    ~CTempFile()
    {
        if (!m_name.empty())
            std::remove(m_name.c_str());
    }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// Stores the saved script file as the package's "script.xml".
bool StoreScript(const std::string& savedPath)
{
    std::vector<uint8_t> bytes;
    IFile::CFileHandle* handle = IFile::FileOpen(1, savedPath);
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool stored = false;
    if (handle && IFile::FileReadAll(handle, &data, &size)) {
        stored = PackageWriteFile(PackageStreamName("script.xml"), data, size);
        IFile::FileReleaseData(data);
    }
    if (handle)
        handle->Release();
    return stored;
}

} // namespace

bool CDemo::ExportPackage(std::string_view path)
{
    return ExportPackage(path, nullptr);
}

bool CDemo::ExportPackage(std::string_view path, const ExportProgress& progress, ExportMisses* misses)
{
    const std::filesystem::path package = std::filesystem::absolute(std::string(path));
    if (!PackageCreate(package.string()))
        return false;
    // Relative resource names now resolve against the package's directory (and stay so).
    std::error_code code;
    std::filesystem::current_path(package.parent_path(), code);
    ExportMisses missing;
    for (size_t i = 0; i < m_resources.Count(); ++i) {
        if (progress)
            progress(i, m_resources.Count(), *m_resources[i]);
        m_resources[i]->Export(missing);
    }
    if (misses)
        misses->insert(misses->end(), missing.begin(), missing.end());
    bool result = false;
    {
        CTempFile temp;
        if (!temp.Name().empty()) {
            const std::string saved = (package.parent_path() / temp.Name()).string();
            result = SaveScript(saved) && StoreScript(saved);
        }
    }
    // Writing the collected streams happens now; a failure there fails the export.
    return PackageUnmount() && result;
}
