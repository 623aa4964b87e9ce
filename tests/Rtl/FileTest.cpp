// The file layer: whole-file reads, shared registry entries, Windows-style
// paths, the full-path limit and concurrent readers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>
#include <vector>

#include "Rtl/Exe/ExeFile.h"
#include "Rtl/File.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// The whole content through a fresh handle, or "<none>" when it cannot be read.
std::string ReadThroughLayer(const std::string& path, uint32_t flags = IFile::FILE_OPEN_READ_ALL | IFile::FILE_OPEN_SYSTEM)
{
    // Adopt takes over the reference FileOpen returns without adding one; the test below expects a
    // count of 1 right after it.
    TRef<IFile::CFileHandle> handle = TRef<IFile::CFileHandle>::Adopt(IFile::FileOpen(flags, path));
    if (!handle)
        return "<none>";
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!IFile::FileReadAll(handle.Get(), &data, &size))
        return "<unreadable>";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The bytes are copied into the string before the data block is released.
    IFile::FileReleaseData(data);
    return bytes;
}

// "C:" followed by the path with backslashes, as a demo made on Windows names it.
std::string WindowsPath(const fs::path& path)
{
    std::string text = "C:" + path.string();
    // Every '/' becomes '\\', so the result has no native separators left.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which is undefined.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Runs the body with the current directory set to dir, then restores it.
template <class Fn>
void InDirectory(const fs::path& dir, Fn&& body)
{
    // Restoring the previous directory keeps later tests from resolving relative paths against a
    // temporary directory that is removed when the test ends.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(previous);
}

} // namespace

TEST(File, WholeFileIsFollowedByTwoZeroBytes)
{
    TempDir dir;
    const std::string content("abc\0def", 7);
    WriteFile(dir / "a.bin", content);
    WriteFile(dir / "empty.bin", "");
    for (const std::string& name : {std::string("a.bin"), std::string("empty.bin")}) {
        TRef<IFile::CFileHandle> handle = TRef<IFile::CFileHandle>::Adopt(IFile::FileOpen(9, (dir / name).string()));
        ASSERT_TRUE(handle) << name;
        EXPECT_EQ(handle->GetRefCount(), 1u);
        const uint8_t* data = nullptr;
        // Starting at 99 makes the size checks fail if FileReadAll leaves the size untouched, even
        // for the empty file.
        size_t size = 99;
        ASSERT_TRUE(IFile::FileReadAll(handle.Get(), &data, &size));
        const std::string expected = name == "a.bin" ? content : "";
        ASSERT_EQ(size, expected.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
        // Two zero bytes follow the content; for the empty file these are data[0] and data[1].
        EXPECT_EQ(data[size], 0);
        EXPECT_EQ(data[size + 1], 0);
        IFile::FileReleaseData(data);
    }
}

// The one whole-file read of the file layer, for files read once (the device's
// texture loads, scene resources, the effect-file preprocessor, the tools).
TEST(File, ReadWholeFileGivesTheExactBytesOrFalse)
{
    TempDir dir;
    const std::string binary("a\0b\r\n\xff\0", 7);
    const struct {
        const char* name;
        const std::string* content;  // null: no such file
    } cases[] = {{"binary.bin", &binary}, {"empty.bin", nullptr}, {"missing.bin", nullptr}};
    WriteFile(dir / "binary.bin", binary);
    WriteFile(dir / "empty.bin", "");
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        const bool exists = fs::exists(path);
        // Both outputs start with stale content, so the checks below prove a successful read
        // replaces it and a missing file leaves it empty.
        std::vector<uint8_t> asBytes = {1, 2, 3};
        std::string asText = "stale";
        EXPECT_EQ(IFile::ReadWholeFile(path, asBytes), exists) << c.name;
        EXPECT_EQ(IFile::ReadWholeFile(path, asText), exists) << c.name;
        const std::string expected = c.content ? *c.content : "";
        EXPECT_EQ(std::string(asBytes.begin(), asBytes.end()), expected) << c.name;
        EXPECT_EQ(asText, expected) << c.name;
    }
    // A native path is taken as written: no case resolution (FullPath does that).
    std::vector<uint8_t> bytes;
    // On a case-sensitive file system the upper-case name finds nothing; only FullPath maps it to
    // the file's real name.
    EXPECT_FALSE(IFile::ReadWholeFile((dir / "BINARY.BIN").string(), bytes));
    EXPECT_TRUE(IFile::ReadWholeFile(IFile::FullPath((dir / "BINARY.BIN").string()), bytes));
    EXPECT_EQ(bytes.size(), binary.size());
}

TEST(File, OnlyRegularFilesOpen)
{
    TempDir dir;
    // Opening a FIFO for reading waits for a writer, so the test would hang if the layer opened it
    // before refusing it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not block the open either
    for (const std::string& path :
         {(dir / "missing.txt").string(), dir.Path().string(), std::string(), (dir / "fifo").string()})
        EXPECT_EQ(IFile::FileOpen(9, path), nullptr) << path;
    // None of the refused paths leaves an entry in the registry.
    EXPECT_EQ(IExeFile::RegistryCount(), 0u);
}

TEST(File, DriveLetterPathInAnyCaseSharesTheOpenEntry)
{
    TempDir dir;
    fs::create_directory(dir / "demo");
    WriteFile(dir / "demo" / "a.tga", "first");
    const std::string lower = WindowsPath(dir / "demo" / "a.tga");
    TRef<IFile::CFileHandle> first = TRef<IFile::CFileHandle>::Adopt(IFile::FileOpen(9, lower));
    ASSERT_TRUE(first);
    // While the first handle is open the file is not read again.
    WriteFile(dir / "demo" / "a.tga", "changed on disk");
    TRef<IFile::CFileHandle> second = TRef<IFile::CFileHandle>::Adopt(IFile::FileOpen(9, Upper(lower)));
    ASSERT_TRUE(second);
    EXPECT_EQ(first->Entry(), second->Entry());
    EXPECT_EQ(first->Entry()->RefCount(), 2u);
    EXPECT_EQ(IExeFile::RegistryCount(), 1u);
    // A third handle on the upper-case path also reads the cached "first", not the new file
    // content.
    EXPECT_EQ(ReadThroughLayer(Upper(lower)), "first");

    // Once both handles are gone the entry is dropped, and the next open reads the file from disk
    // again.
    first.Reset();
    second.Reset();
    EXPECT_EQ(IExeFile::RegistryCount(), 0u);
    EXPECT_EQ(ReadThroughLayer(lower), "changed on disk");
}

TEST(File, DataOutlivesItsHandleUntilReleased)
{
    TempDir dir;
    WriteFile(dir / "f", "payload");
    IFile::CFileHandle* handle = IFile::FileOpen(9, (dir / "f").string());
    ASSERT_NE(handle, nullptr);
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(IFile::FileReadAll(handle, &data, &size));
    // Release returns the remaining count; 0 here means the handle and its registry entry are
    // gone.
    EXPECT_EQ(handle->Release(), 0u);
    EXPECT_EQ(IExeFile::RegistryCount(), 0u);
    // Still valid (the sanitizers would report a freed block).
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "payload");
    IFile::FileReleaseData(data);
}

TEST(File, ReadsOnDemandWhenOpenedWithoutTheReadFlag)
{
    TempDir dir;
    WriteFile(dir / "lazy.txt", "later");
    // Without the read-all flag, FileReadAll must still read the file when it is called.
    EXPECT_EQ(ReadThroughLayer((dir / "lazy.txt").string(), IFile::FILE_OPEN_SYSTEM), "later");
}

TEST(File, NativePathTurnsWindowsPathsAround)
{
    // A drive letter is dropped with or without a backslash after it, and backslashes become
    // slashes.
    const struct { const char* in; const char* out; } cases[] = {
        {"gfx\\logo.png", "gfx/logo.png"},
        {"C:\\demo\\music.ogg", "/demo/music.ogg"},
        {"d:music.ogg", "/music.ogg"},
        {"/already/native", "/already/native"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IFile::NativePath(c.in), c.out) << c.in;
}

TEST(File, RelativePathsResolveAgainstTheCurrentDirectoryIgnoringCase)
{
    TempDir dir;
    fs::create_directories(dir / "Gfx" / "Sub");
    WriteFile(dir / "Gfx" / "Logo.PNG", "png");
    // The expected paths are built on the canonical root, the same directory that InDirectory
    // makes current.
    const std::string root = fs::canonical(dir.Path()).string();
    InDirectory(dir.Path(), [&] {
        EXPECT_EQ(IFile::FullPath("gfx\\logo.png"), root + "/Gfx/Logo.PNG");
        // "..", "." and case are resolved one component at a time, so sub\\..\\. cancels out and
        // LOGO.png matches Logo.PNG.
        EXPECT_EQ(IFile::FullPath("GFX\\sub\\..\\.\\LOGO.png"), root + "/Gfx/Logo.PNG");
        // Unmatched components stay as written.
        EXPECT_EQ(IFile::FullPath("gfx\\none\\x.png"), root + "/Gfx/none/x.png");
        EXPECT_EQ(ReadThroughLayer("gfx\\LOGO.png"), "png");
    });
    EXPECT_EQ(IFile::FullPath(""), "");
    // ".." at the root stays at the root.
    EXPECT_EQ(IFile::FullPath("C:\\..\\.."), "/");
}

TEST(File, FullPathsLongerThan260CharactersDoNotOpen)
{
    TempDir dir;
    const std::string base = fs::canonical(dir.Path()).string();
    // A folder and a file whose full paths are exactly 260 and 261 characters.
    const size_t folderLength = 200 - base.size() - 1;
    const fs::path folder = fs::path(base) / std::string(folderLength, 'd');
    fs::create_directory(folder);
    const std::string at260 = folder.string() + "/" + std::string(260 - 201, 'f');
    const std::string at261 = folder.string() + "/" + std::string(261 - 201, 'f');
    ASSERT_EQ(at260.size(), 260u);
    WriteFile(at260, "fits");
    WriteFile(at261, "too long");
    EXPECT_EQ(ReadThroughLayer(at260), "fits");
    EXPECT_EQ(ReadThroughLayer(at261), "<none>");
}

TEST(File, ConcurrentReadersOfOneFileAgree)
{
    TempDir dir;
    std::string content(1 << 20, '\0');
    // A pattern that changes from byte to byte, so a block read at the wrong offset or mixed in
    // from another read counts as a mismatch.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 % 251);
    WriteFile(dir / "big.bin", content);
    const std::string path = (dir / "big.bin").string();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round)
                mismatches[t] += ReadThroughLayer(path, round % 2 ? 9 : 8) != content;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
    // After every thread joins, all handles are released and no entry remains.
    EXPECT_EQ(IExeFile::RegistryCount(), 0u);
}
