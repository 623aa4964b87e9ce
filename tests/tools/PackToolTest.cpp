// showrunner-tool pack, run as a user would: packages it creates read by an
// independent reader (python3-olefile), compound files from an independent
// writer (Perl's OLE::Storage_Lite) listed and extracted, and bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::BuiltProgram;
using TestSupport::CommandResult;
using TestSupport::ReadFile;
using TestSupport::RunCommand;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Every call runs the pack subcommand; the action (create, list, extract) or --help comes first in
// args.
CommandResult Pack(const std::vector<std::string>& args)
{
    return TestSupport::RunTool({"pack"}, args);
}

// The bytes are deterministic, and each seed shifts every byte by seed*7. The i>>9 term steps once
// every 512 bytes, so the data does not repeat every 256 bytes: with seed 1, i=0 gives 7 and i=512
// gives (15872+7+1)&0xFF = 8.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

// Each pair of hex digits becomes one byte, so "0aff" gives the bytes 10 and 255. The i+1 < size
// test drops an odd trailing digit.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Every stream of the compound file as python3-olefile reads it: path -> bytes.
std::map<std::string, std::string> ReadWithOlefile(const fs::path& file)
{
    // The script prints one line per stream: its path joined with '/', a tab, and the bytes in
    // hex. Hex keeps binary data, including newlines and tabs, from breaking the line parsing
    // below.
    const char* script =
        "import olefile, sys\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "for entry in ole.listdir(streams=True, storages=False):\n"
        "    print('/'.join(entry) + '\\t' + ole.openstream(entry).read().hex())\n";
    const CommandResult result = RunCommand({TestSupport::DebianPython(), "-c", script, file.string()});
    // EXPECT rather than ASSERT lets the helper still return its map; a failed run gives an empty
    // or partial map, and the caller's comparison then fails.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::map<std::string, std::string> streams;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        // Lines without a tab are skipped, so the map only ever holds path and bytes pairs.
        if (tab != std::string::npos)
            streams[line.substr(0, tab)] = FromHex(line.substr(tab + 1));
    }
    return streams;
}

// Writes a compound file with Perl's OLE::Storage_Lite: each spec is
// "NAME=FILE" for a stream, or "dir:NAME=" for a sub-storage holding one stream.
void WriteWithStorageLite(const fs::path& out, const std::vector<std::string>& specs)
{
    // Each spec is split on its first '=' only, so a file path may itself contain '='. A "dir:"
    // spec ignores its file part and makes a storage holding one stream named inner with the byte
    // x. Reading an empty file gives undef, which is replaced by the empty string.
    const char* script =
        "use strict; use OLE::Storage_Lite;\n"
        "my ($out, @specs) = @ARGV; my @kids;\n"
        "sub U { OLE::Storage_Lite::Asc2Ucs($_[0]) }\n"
        "for my $spec (@specs) {\n"
        "  my ($name, $file) = split /=/, $spec, 2;\n"
        "  if ($name =~ s/^dir://) {\n"
        "    push @kids, OLE::Storage_Lite::PPS::Dir->new(U($name), undef, undef,\n"
        "      [OLE::Storage_Lite::PPS::File->new(U('inner'), 'x')]); next; }\n"
        "  open(my $fh, '<:raw', $file) or die \"$file: $!\"; local $/; my $data = <$fh>; close $fh;\n"
        "  $data = '' unless defined $data;\n"
        "  push @kids, OLE::Storage_Lite::PPS::File->new(U($name), $data);\n"
        "}\n"
        "OLE::Storage_Lite::PPS::Root->new(undef, undef, \\@kids)->save($out) or die 'save failed';\n";
    std::vector<std::string> argv = {"perl", "-e", script, out.string()};
    argv.insert(argv.end(), specs.begin(), specs.end());
    const CommandResult result = RunCommand(argv);
    // ASSERT in a void helper returns only from the helper; the calling test goes on and fails on
    // what it checks next.
    ASSERT_EQ(result.exitCode, 0) << result.errors;
}

} // namespace

TEST(PackTool, CreatedPackageIsReadByOlefileWithEqualBytes)
{
    TempDir dir;
    fs::create_directories(dir / "textures");
    fs::create_directories(dir / "models");
    // The names include a '!' and two files in different folders whose names differ only in letter
    // case.
    const std::map<std::string, std::string> files = {
        {"script.xml", "<demo><config name=\"x\"/></demo>"},
        {"textures/big.tga", Pattern(70000, 1)},
        {"small!one.fx", Pattern(4000, 2)},
        {"empty.bin", ""},
        {"textures/dup.tga", "the earlier bytes"},
        {"models/DUP.TGA", "the later bytes win"},
    };
    std::vector<std::string> args = {"create", (dir / "demo.dat").string()};
    // The explicit order puts textures/dup.tga before models/DUP.TGA, so the later one wins.
    // Iterating the map would give models/DUP.TGA first instead.
    for (const char* name : {"script.xml", "textures/big.tga", "small!one.fx", "empty.bin", "textures/dup.tga", "models/DUP.TGA"}) {
        WriteFile(dir / name, files.at(name));
        args.push_back((dir / name).string());
    }
    const CommandResult created = Pack(args);
    ASSERT_EQ(created.exitCode, 0) << created.errors;
    // Standard error reports that one file replaces another.
    EXPECT_NE(created.errors.find("replaces"), std::string::npos);

    // Folders are dropped, '!' becomes '_', the empty stream is kept, and the case-clashing pair
    // leaves one stream with the later file's name and bytes.
    const std::map<std::string, std::string> expected = {
        {"script.xml", files.at("script.xml")}, {"big.tga", files.at("textures/big.tga")},
        {"small_one.fx", files.at("small!one.fx")}, {"empty.bin", ""},
        {"DUP.TGA", files.at("models/DUP.TGA")},
    };
    // Comparing whole maps also proves that no extra stream, such as dup.tga, is present.
    EXPECT_EQ(ReadWithOlefile(dir / "demo.dat"), expected);

    const CommandResult listed = Pack({"list", (dir / "demo.dat").string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    // Each listed line is the size, a tab, then the name.
    for (const auto& [name, bytes] : expected)
        EXPECT_NE(listed.output.find(std::to_string(bytes.size()) + "\t" + name + "\n"), std::string::npos) << name;
}

TEST(PackTool, StorageLiteFileIsListedAndExtractedWithOddNamesRenamed)
{
    TempDir dir;
    WriteFile(dir / "big.bin", Pattern(10000, 3));
    WriteFile(dir / "small.txt", "hello");
    WriteFile(dir / "empty", "");
    // The names cover mixed case, an empty stream, a '/' inside the name, "..", and a sub-storage.
    WriteWithStorageLite(dir / "lite.dat", {"big.bin=" + (dir / "big.bin").string(),
                                            "Small.TXT=" + (dir / "small.txt").string(),
                                            "zero=" + (dir / "empty").string(),
                                            "a/b=" + (dir / "small.txt").string(),
                                            "..=" + (dir / "big.bin").string(), "dir:sub="});

    const CommandResult listed = Pack({"list", (dir / "lite.dat").string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    // The listing shows the stored names as they are, even the ones extract must rename.
    for (const char* line : {"10000\tbig.bin\n", "5\tSmall.TXT\n", "0\tzero\n", "5\ta/b\n", "10000\t..\n"})
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << " in\n" << listed.output;
    EXPECT_EQ(listed.output.find("sub"), std::string::npos);  // sub-storages are not streams

    const fs::path out = dir / "out";
    const CommandResult extracted = Pack({"extract", (dir / "lite.dat").string(), out.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.errors;
    EXPECT_EQ(ReadFile(out / "big.bin"), Pattern(10000, 3));
    EXPECT_EQ(ReadFile(out / "Small.TXT"), "hello");
    EXPECT_EQ(ReadFile(out / "zero"), "");
    // The two odd names are written under substitutes and reported.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        ++files;
        const std::string name = entry.path().filename().string();
        // Substitute names begin with "stream-", and each one must be reported on standard error.
        if (name.rfind("stream-", 0) == 0) {
            EXPECT_NE(extracted.errors.find("written as '" + name + "'"), std::string::npos) << name;
        }
    }
    // Five files: big.bin, Small.TXT, zero and the two substitutes. Neither the sub-storage nor
    // its inner stream is extracted.
    EXPECT_EQ(files, 5u);
    EXPECT_NE(extracted.errors.find("('a/b')"), std::string::npos) << extracted.errors;
    EXPECT_NE(extracted.errors.find("('..')"), std::string::npos) << extracted.errors;
    // Nothing was written beside the output folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5);
}

TEST(PackTool, BadPackagesFailWithAClearMessage)
{
    TempDir dir;
    WriteFile(dir / "good-source", Pattern(9000, 4));
    // A real package is needed so that truncated.dat below starts like a compound file.
    ASSERT_EQ(Pack({"create", (dir / "good.dat").string(), (dir / "good-source").string()}).exitCode, 0);
    const std::string good = ReadFile(dir / "good.dat");
    WriteFile(dir / "text.dat", "plain text, not a compound file\n");
    // The first 300 bytes end inside the 512-byte compound-file header.
    WriteFile(dir / "truncated.dat", good.substr(0, 300));
    const struct { const char* file; const char* message; } cases[] = {
        {"text.dat", "is not a compound file"},
        {"truncated.dat", "is not a compound file"},
        {"missing.dat", "no such file"},
    };
    // Every bad input is run through both list and extract; extract also takes an output folder.
    for (const auto& c : cases)
        for (const std::string action : {"list", "extract"}) {
            std::vector<std::string> args = {action, (dir / c.file).string()};
            if (action == "extract")
                args.push_back((dir / "out").string());
            const CommandResult result = Pack(args);
            EXPECT_EQ(result.exitCode, 1) << c.file;
            EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.file << ": " << result.errors;
            // The failure must be the tool's own message, not a CRITICAL log line.
            EXPECT_EQ(result.errors.find("CRITICAL"), std::string::npos) << result.errors;
        }
}

TEST(PackTool, CreateWithAMissingFileWritesNothing)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    const std::string missing = (dir / "gone.txt").string();
    // The missing file comes after a good one, so the good file has already been read when the
    // failure happens.
    const CommandResult result = Pack({"create", (dir / "p.dat").string(), (dir / "a.txt").string(), missing});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("PackageAddFile - couldn't open '" + missing + "'"), std::string::npos)
        << result.errors;
    // No package file is left at all, not even a partial one.
    EXPECT_FALSE(fs::exists(dir / "p.dat"));
}

TEST(PackTool, HelpOnEveryAction)
{
    // Help on every action prints the full usage, including the extract line.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"list", "--help"}, {"extract", "--help"}, {"create", "--help"}}) {
        const CommandResult result = Pack(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.output.find("showrunner-tool pack extract PACKAGE DIR"), std::string::npos);
    }
    // list without a package is a usage error: exit 2 with usage on standard error.
    const CommandResult wrong = Pack({"list"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("usage:"), std::string::npos);
}
