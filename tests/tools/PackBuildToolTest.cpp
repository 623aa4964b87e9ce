// showrunner-tool pack build: a loose demo exported as a package plays the
// same frames, same-named files share one stream, the music stays out,
// effect files go in compiled or as their source, missing files fail the
// build after the package is written, a write failure leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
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

CommandResult Tool(const std::vector<std::string>& args)
{
    return TestSupport::RunTool(args);
}

// name -> size, as "pack list" prints them.
std::string Listing(const fs::path& package)
{
    return Tool({"pack", "list", package.string()}).output;
}

const char kScript[] = R"(<script><config name="Exported" aspectRatio="16:10"/>
    <resources>
        <resource type="image" file="a\logo.png"/>
        <resource type="image" file="B\LOGO.png"/>
        <resource type="mp3" file="music.ogg"/>
    </resources>
    <timeline><effect id="0" type="colorClear" length="10"><param name="color_r" value="10" curve="0"/>
        <param name="color_b" value="99"/></effect></timeline>
    <modifiers><curves><curve type="Linear"><keys><key time="0" value="0"/><key time="10" value="250"/></keys></curve></curves>
    </modifiers></script>)";

TEST(PackBuildTool, ExportedDemoPlaysTheSameFramesAsItsLooseFiles)
{
    TempDir temp;
    const fs::path loose = temp / "loose";
    fs::create_directories(loose / "a");
    fs::create_directories(loose / "b");
    WriteFile(loose / "script.xml", kScript);
    WriteFile(loose / "a" / "logo.png", "first");
    WriteFile(loose / "b" / "logo.png", "second, longer");
    WriteFile(loose / "music.ogg", "not needed in the package");
    // The package path holds a space and a non-ASCII letter, so the build, list and capture
    // commands must pass paths through without splitting or mangling them.
    const fs::path package = temp / "out dir" / "démo.dat";
    fs::create_directories(package.parent_path());

    // The package path comes before the script path; the tool reads the resources from the script
    // and resolves their files relative to it.
    const CommandResult built = Tool({"pack", "build", package.string(), (loose / "script.xml").string()});
    ASSERT_EQ(built.exitCode, 0) << built.errors;
    const std::string listing = Listing(package);
    // One logo stream (the later file wins), the script; no music.
    EXPECT_NE(listing.find("14\tLOGO.png"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\tscript.xml"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("music"), std::string::npos) << listing;
    // Two streams are the merged logo and script.xml.
    EXPECT_NE(built.output.find("streams: 2, bytes: "), std::string::npos) << built.output;
    // Both counts are zero because the script names no material resources.
    EXPECT_NE(built.output.find(", compiled: 0, source: 0\n"), std::string::npos) << built.output;
    // The progress count on standard error reaches 3 of 3, so the music resource is counted even
    // though it is left out.
    EXPECT_NE(built.errors.find("pack: resource 3 of 3"), std::string::npos) << built.errors;
    // No temporary file is left beside the package.
    for (const auto& entry : fs::directory_iterator(package.parent_path()))
        EXPECT_EQ(entry.path().filename(), package.filename());

    // frames[0] comes from the loose script and frames[1] from the package built from it, captured
    // the same way.
    std::vector<std::string> frames[2];
    const fs::path demos[2] = {loose / "script.xml", package};
    for (int i = 0; i < 2; ++i) {
        const fs::path out = temp / ("frames" + std::to_string(i));
        // Both captures use the same times, size and aspect, so their PNG files can be compared
        // byte for byte.
        const CommandResult result = Tool({"capture", demos[i].string(), "--times", "0,4,9.5", "--size", "40x30",
                                           "--aspect", "16:10", "--out", out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // Three times give three frames, numbered frame_000000 to frame_000002 in the output
        // folder.
        for (int f = 0; f < 3; ++f)
            frames[i].push_back(ReadFile(out / ("frame_00000" + std::to_string(f) + ".png")));
    }
    EXPECT_EQ(frames[0], frames[1]);
}

TEST(PackBuildTool, MissingFilesAndUnwritablePackages)
{
    TempDir temp;
    WriteFile(temp / "script.xml", R"(<script><config/><resources><resource type="image" file="gone.png"/>
        </resources></script>)");
    const fs::path package = temp / "demo.dat";
    const CommandResult missing = Tool({"pack", "build", package.string(), (temp / "script.xml").string()});
    // A missing resource fails the build with exit 1, but the package is still written, as the
    // listing check below shows.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("PackageAddFile - couldn't open"), std::string::npos) << missing.errors;
    EXPECT_NE(missing.errors.find("showrunner-tool: pack: not in the package: " + (temp / "gone.png").string() +
                                  ": cannot open the file\n"),
              std::string::npos)
        << missing.errors;
    EXPECT_NE(Listing(package).find("\tscript.xml"), std::string::npos);  // written all the same

    // The package's folder does not exist, so the write fails before any stream is added.
    const CommandResult nowhere =
        Tool({"pack", "build", (temp / "no" / "such" / "dir.dat").string(), (temp / "script.xml").string()});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.errors.find("showrunner-tool: pack: cannot write the package"), std::string::npos);
    // A script path that does not exist also fails with exit 1.
    EXPECT_EQ(Tool({"pack", "build", package.string(), (temp / "none.xml").string()}).exitCode, 1);
    // Leaving out the script argument is a usage error, exit 2, not a build failure.
    EXPECT_EQ(Tool({"pack", "build", package.string()}).exitCode, 2);
}

// One constant and a ps_2_0 pixel shader; it compiles, so it goes into the package in compiled
// form.
const char kGoodEffect[] = R"(float4 tint = {1, 0, 0, 1};
float4 PS() : COLOR0 { return tint; }
technique regular { pass P0 { PixelShader = compile ps_2_0 PS(); } })";

TEST(PackBuildTool, EffectFilesGoInCompiledOrAsSourceWhenTheyDoNotCompile)
{
    TempDir temp;
    WriteFile(temp / "script.xml", R"(<script><config/><resources><resource type="material" file="good.fx"/>
        <resource type="material" file="bad.fx"/></resources></script>)");
    WriteFile(temp / "good.fx", kGoodEffect);
    // undefinedThing is never declared, so compiling fails and the file goes in as its source.
    const std::string broken = "float4 PS() : COLOR0 { return undefinedThing; }\n"
                               "technique regular { pass P0 { PixelShader = compile ps_2_0 PS(); } }\n";
    WriteFile(temp / "bad.fx", broken);
    const fs::path package = temp / "out" / "effects.dat";
    fs::create_directories(package.parent_path());

    const CommandResult built = Tool({"pack", "build", package.string(), (temp / "script.xml").string()});
    ASSERT_EQ(built.exitCode, 0) << built.errors;
    // Three streams: script.xml, good.fx and bad.fx.
    EXPECT_NE(built.output.find("streams: 3, bytes: "), std::string::npos) << built.output;
    EXPECT_NE(built.output.find(", compiled: 1, source: 1\n"), std::string::npos) << built.output;
    const fs::path extracted = temp / "extracted";
    ASSERT_EQ(Tool({"pack", "extract", package.string(), extracted.string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(extracted / "bad.fx"), broken);
    // The compiled form is stored, so the extracted file differs from the source written above.
    EXPECT_NE(ReadFile(extracted / "good.fx"), kGoodEffect);
    // The author's folders do not travel with the package.
    EXPECT_EQ(ReadFile(extracted / "good.fx").find(temp.Path().string()), std::string::npos);
    // The compiled form is what the player loads: the packaged demo still compiles its material.
    const CommandResult fx = Tool({"fx", (extracted / "good.fx").string()});
    EXPECT_EQ(fx.exitCode, 0) << fx.errors;
}

TEST(PackBuildTool, AWriteFailureFailsTheBuildAndLeavesNoTemporaryFile)
{
    TempDir temp;
    WriteFile(temp / "script.xml", R"(<script><config/><resources><resource type="image" file="big.bin"/>
        </resources></script>)");
    // 256 KiB is far past the 16 KiB write limit set below.
    WriteFile(temp / "big.bin", std::string(256 * 1024, 'x'));
    const fs::path out = temp / "out";
    fs::create_directories(out);
    // The file-size limit makes every write past 16 KiB fail (EFBIG), as a full disk would.
    const std::string command = "trap '' XFSZ; ulimit -f 32; exec \"$0\" pack build \"$1\" \"$2\"";
    // The program path becomes $0, the package $1 and the script $2.
    const CommandResult built = RunCommand({"sh", "-c", command, BuiltProgram("showrunner-tool"),
                                            (out / "demo.dat").string(), (temp / "script.xml").string()});
    EXPECT_EQ(built.exitCode, 1) << built.errors;
    EXPECT_NE(built.errors.find("showrunner-tool: pack: cannot write the package"), std::string::npos) << built.errors;
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind("dst", 0), std::string::npos) << entry.path();
}

} // namespace
