// Packages: writing and mounting compound files, ReadDemoFile from the
// package or the disk, the recorder of files read from disk, stream names,
// replaced streams, refused names, and damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Log/Log.h"
#include "Platform/Storage/Storage.h"
#include "Rtl/Package.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Makes sure no test leaves a package in the slot for the next one.
class Package : public testing::Test {
protected:
    // The package slot is shared by all the Package functions, so each test ends with
    // PackageUnmount even after a failed assertion.
    void TearDown() override { PackageUnmount(); }
};

std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return bytes;
}

// The demo file's bytes through ReadDemoFile, or "<missing>".
std::string DemoFile(const std::string& path)
{
    std::string bytes;
    // The marker is a string no test stores, so a failed read can't pass for an empty stream.
    return ReadDemoFile(bytes, path) ? bytes : "<missing>";
}

void WritePackage(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& streams)
{
    // A failing ASSERT here returns from this helper only; the calling test keeps running.
    ASSERT_TRUE(PackageCreate(path.string()));
    for (const auto& [name, bytes] : streams)
        ASSERT_TRUE(PackageWriteFile(name, bytes.data(), bytes.size())) << name;
    ASSERT_TRUE(PackageUnmount());
}

std::vector<std::string> StreamNames(const fs::path& path)
{
    // Adopt takes over the reference Open returns; a file that does not open leaves storage empty
    // and the list empty.
    TRef<Storage::CReadStorage> storage = TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::Open(path));
    std::vector<std::string> names;
    for (size_t i = 0; storage && i < storage->StreamCount(); ++i)
        names.push_back(storage->StreamName(i));
    return names;
}

// Runs body with standard error sent to a file; returns what was written there.
template <class Fn>
std::string StandardErrorOf(const fs::path& capture, Fn&& body)
{
    // Flushing first keeps earlier buffered output out of the capture; fd 2 is saved with dup,
    // pointed at the file, then restored after body and a second flush.
    fflush(stderr);
    const int saved = dup(2);
    const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadFile(capture);
}

} // namespace

TEST_F(Package, StreamsRoundTripThroughMountAndReadDemoFile)
{
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> streams = {
        {"script.xml", "<demo/>"}, {"empty.bin", ""}, {"small.bin", Pattern(4095, 1)}, {"big.bin", Pattern(300000, 2)},
    };
    WritePackage(dir / "demo.dat", streams);
    ASSERT_TRUE(PackageMount((dir / "demo.dat").string()));
    for (const auto& [name, bytes] : streams) {
        // The stale content checks that a read replaces the string rather than appending to it.
        std::string text = "stale";
        ASSERT_TRUE(ReadDemoFile(text, name)) << name;
        EXPECT_EQ(text, bytes) << name;
        std::vector<uint8_t> raw;
        // The directory part of the path is ignored, and the byte-vector overload yields the same
        // bytes.
        ASSERT_TRUE(ReadDemoFile(raw, "gfx\\" + name));
        EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes);
    }
}

TEST_F(Package, StreamNameIsTheFileNamePartWithBangsReplaced)
{
    // The name is what follows the last backslash, slash or colon, with each '!' turned into '_';
    // a path ending in a separator gives an empty name.
    const struct { const char* path; const char* name; } cases[] = {
        {"textures\\a.tga", "a.tga"}, {"models/a.tga", "a.tga"}, {"C:x!y.fx", "x_y.fx"},
        {"a/b\\c:d!!", "d__"},        {"plain", "plain"},        {"dir\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PackageStreamName(c.path), c.name) << c.path;
}

TEST_F(Package, PathsWithTheSameFileNameShareAStreamFoundInAnyCase)
{
    TempDir dir;
    WritePackage(dir / "p.dat", {{"a.tga", "tga bytes"}, {"script.xml", "<s/>"}});
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    // Any directory and any letter case reach the single a.tga stream.
    for (const char* path : {"textures\\a.tga", "models\\a.tga", "C:\\X\\A.TGA"})
        EXPECT_EQ(DemoFile(path), "tga bytes") << path;
    EXPECT_EQ(DemoFile("SCRIPT.XML"), "<s/>");
}

TEST_F(Package, BangInFileNameIsStoredAndFoundAsUnderscore)
{
    TempDir dir;
    WriteFile(dir / "x!y.fx", "effect");
    ASSERT_TRUE(PackageCreate((dir / "p.dat").string()));
    // PackageAddFile reads the disk file and stores it under the stream name of its path.
    EXPECT_TRUE(PackageAddFile((dir / "x!y.fx").string()));
    ASSERT_TRUE(PackageUnmount());
    EXPECT_EQ(StreamNames(dir / "p.dat"), std::vector<std::string>{"x_y.fx"});
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    // The lookup applies the same name rule, so the '!' in the asked path finds x_y.fx.
    EXPECT_EQ(DemoFile("fx\\x!y.fx"), "effect");
}

TEST_F(Package, MountedPackageHidesTheDisk)
{
    TempDir dir;
    WriteFile(dir / "loose.txt", "on disk");
    WritePackage(dir / "p.dat", {{"other.txt", "x"}});
    const std::string loose = (dir / "loose.txt").string();
    std::string bytes;
    EXPECT_TRUE(ReadDemoFile(bytes, loose));
    EXPECT_EQ(bytes, "on disk");
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    // While a package is mounted the disk is not consulted, and a failed read leaves the string
    // empty.
    EXPECT_FALSE(ReadDemoFile(bytes, loose));
    EXPECT_TRUE(bytes.empty());
    PackageUnmount();
    EXPECT_FALSE(PackageIsMounted());
    EXPECT_TRUE(ReadDemoFile(bytes, loose));
}

TEST_F(Package, RecorderListsTheFilesReadFromDiskFoundOrNot)
{
    TempDir dir;
    WriteFile(dir / "used.fx", "effect");
    WritePackage(dir / "p.dat", {{"packed.fx", "x"}});
    std::string bytes;
    // The recorder keeps full paths of files ReadDemoFile looks for on disk, including ones not
    // found, with '..' resolved, as inner's set shows.
    CDemoFileRecorder outer;
    EXPECT_TRUE(ReadDemoFile(bytes, (dir / "used.fx").string()));
    {
        CDemoFileRecorder inner;  // the newest recorder takes the reads
        EXPECT_FALSE(ReadDemoFile(bytes, (dir / "sub" / ".." / "later.png").string()));
        // Only the newest recorder sees a read: later.png is in inner's set and absent from
        // outer's.
        EXPECT_EQ(inner.Files(), (std::set<std::string>{(dir / "later.png").string()}));
    }
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    EXPECT_TRUE(ReadDemoFile(bytes, "packed.fx"));  // from the package: not a file on disk
    PackageUnmount();
    EXPECT_FALSE(ReadDemoFile(bytes, (dir / "gone.py").string()));
    // outer gets the disk reads from before and after inner's life, but not the read served by the
    // package.
    EXPECT_EQ(outer.Files(), (std::set<std::string>{(dir / "gone.py").string(), (dir / "used.fx").string()}));
}

TEST_F(Package, LaterWriteInAnyCaseReplacesTheEarlierOne)
{
    TempDir dir;
    ASSERT_TRUE(PackageCreate((dir / "p.dat").string()));
    ASSERT_TRUE(PackageWriteFile("Tex.tga", "first", 5));
    // A name differing only in case replaces the earlier stream, and the stored name takes the
    // later spelling, tex.TGA.
    ASSERT_TRUE(PackageWriteFile("tex.TGA", "second!", 7));
    // Reads during a build see what was written so far.
    EXPECT_EQ(DemoFile("TEX.tga"), "second!");
    ASSERT_TRUE(PackageUnmount());
    EXPECT_EQ(StreamNames(dir / "p.dat"), std::vector<std::string>{"tex.TGA"});
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    EXPECT_EQ(DemoFile("tex.tga"), "second!");
}

TEST_F(Package, NamesThatDoNotFitAnEntryAreRefusedWithAMessage)
{
    TempDir dir;
    // 31 characters is the most an entry name holds, counted in characters, not bytes: 31 two-byte
    // sequences fit though they take 62 bytes, and one more character is refused either way.
    const std::string longest(31, 'n');
    const std::string accented = [] { std::string s; for (int i = 0; i < 31; ++i) s += "\xC3\xA9"; return s; }();
    ASSERT_TRUE(PackageCreate((dir / "p.dat").string()));
    TestSupport::CLogRecorder log({LOG_ERROR});
    // Besides overlong names, an empty name and names with a slash or colon are refused, each
    // logging an error.
    for (const std::string& name : {longest + "n", std::string(), std::string("a/b"), std::string("c:d"), accented + "e"}) {
        EXPECT_FALSE(PackageWriteFile(name, "x", 1)) << name;
        ASSERT_FALSE(log.Messages().empty());
        EXPECT_NE(log.Messages().back().find("Cannot write stream"), std::string::npos);
    }
    EXPECT_TRUE(PackageWriteFile(longest, "long", 4));
    EXPECT_TRUE(PackageWriteFile(accented, "accented", 8));
    ASSERT_TRUE(PackageUnmount());
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    EXPECT_EQ(DemoFile(longest), "long");
    EXPECT_EQ(DemoFile(accented), "accented");
}

TEST_F(Package, AddFileThatCannotBeOpenedLogsItsPath)
{
    TempDir dir;
    ASSERT_TRUE(PackageCreate((dir / "p.dat").string()));
    TestSupport::CLogRecorder log({LOG_ERROR});
    const std::string missing = (dir / "missing.tga").string();
    EXPECT_FALSE(PackageAddFile(missing));
    // The message names the failing function and the full path.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"PackageAddFile - couldn't open '" + missing + "'"});
}

TEST_F(Package, WritingNeedsAPackageBeingWritten)
{
    TempDir dir;
    TestSupport::CLogRecorder log({LOG_ERROR});
    EXPECT_FALSE(PackageWriteFile("a.txt", "x", 1));
    WritePackage(dir / "p.dat", {{"a.txt", "x"}});
    ASSERT_TRUE(PackageMount((dir / "p.dat").string()));
    EXPECT_FALSE(PackageWriteFile("b.txt", "y", 1));
    // One error each comes from writing with nothing open and from writing to a package mounted
    // for reading.
    EXPECT_EQ(log.Messages().size(), 2u);
    // A create that cannot make its file fails without leaving anything mounted.
    EXPECT_FALSE(PackageCreate((dir / "no" / "such" / "dir.dat").string()));
    EXPECT_FALSE(PackageIsMounted());
}

TEST_F(Package, BadFilesDoNotMountAndSayWhyOnlyThroughTheLog)
{
    TempDir dir;
    WritePackage(dir / "good.dat", {{"a.bin", Pattern(20000, 3)}, {"b.bin", Pattern(100, 4)}});
    const std::string good = ReadFile(dir / "good.dat");
    WriteFile(dir / "text.dat", "this is not a compound file\n");
    WriteFile(dir / "empty.dat", "");
    // The first 512 bytes are only the compound file's header sector, so the directory and data it
    // points to are gone.
    WriteFile(dir / "header.dat", good.substr(0, 512));
    const std::vector<std::string> bad = {"text.dat", "empty.dat", "header.dat", "missing.dat"};
    TestSupport::CLogRecorder log({LOG_ERROR});
    // Every refusal is reported through the log, one message per file, and nothing reaches
    // standard error.
    const std::string errors = StandardErrorOf(dir / "stderr.txt", [&] {
        for (const std::string& name : bad) {
            EXPECT_FALSE(PackageMount((dir / name).string())) << name;
            EXPECT_FALSE(PackageIsMounted());
        }
    });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(log.Messages().size(), bad.size());
}

TEST_F(Package, DamagedFilesNeverYieldWrongSizedStreams)
{
    TempDir dir;
    WritePackage(dir / "good.dat", {{"a.bin", Pattern(20000, 5)}, {"b.bin", Pattern(3000, 6)}});
    const std::string good = ReadFile(dir / "good.dat");
    // Truncations and single-byte damage everywhere in the header sectors and
    // at the start of every later sector.
    std::vector<std::string> damaged;
    // Cuts every 256 bytes, starting with an empty file.
    for (size_t cut = 0; cut < good.size(); cut += 256)
        damaged.push_back(good.substr(0, cut));
    // Every fourth byte of the 512-byte header and the first byte of each later sector get each of
    // three values.
    for (size_t at = 0; at < good.size(); at += (at < 512 ? 4 : 512))
        for (char value : {'\x00', '\xFF', '\x7F'}) {
            std::string copy = good;
            copy[at] = value;
            damaged.push_back(copy);
        }
    const std::string errors = StandardErrorOf(dir / "stderr.txt", [&] {
        for (const std::string& bytes : damaged) {
            TRef<Storage::CReadStorage> storage = TRef<Storage::CReadStorage>::Adopt(
                Storage::CReadStorage::OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            for (size_t i = 0; storage && i < storage->StreamCount(); ++i) {
                // A reported size never exceeds the whole file, which also keeps the buffer below
                // from being sized by a bogus value.
                EXPECT_LE(storage->StreamSize(i), bytes.size());
                std::vector<uint8_t> content(storage->StreamSize(i));
                storage->ReadStream(i, content.data());  // ASan checks the bounds
            }
        }
    });
    EXPECT_EQ(errors, "");
}
