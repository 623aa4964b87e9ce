// showrunner-tool fx, run as a user would: listing, messages, exit codes and
// the compiled form it writes.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

const char kGood[] = R"(
float4 Colour < string UIName = "Colour"; > = {1, 0, 0, 1};
texture Tex;
sampler S = sampler_state { Texture = <Tex>; };
float4 Vs(float4 p : POSITION) : POSITION { return p; }
float4 Ps() : COLOR { return Colour * tex2D(S, 0.5); }
technique Main { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 Ps(); Lighting = true; } }
)";

TEST(FxTool, ListsCompilesAndWritesTheCompiledForm)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "good.fx", kGood);
    const auto result = TestSupport::RunCommand({TestSupport::BuiltProgram("showrunner-tool"), "fx",
                                                 (dir / "good.fx").string(), "--output", (dir / "good.sfx").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
    // The unsupported Lighting state is reported, yet the exit code is 0, so it is a warning, not
    // an error.
    EXPECT_NE(result.output.find("technique Main (1 passes: P0)"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("parameter Colour: float4 = {1, 0, 0, 1} <UIName = \"Colour\"; >"),
              std::string::npos);
    EXPECT_NE(result.output.find("texture Tex: texture"), std::string::npos);
    EXPECT_NE(result.output.find("good.fx(7): state 'Lighting' is not supported"), std::string::npos);
    const std::string compiled = TestSupport::ReadFile(dir / "good.sfx");
    // The compiled output starts with the four bytes "SRFX".
    ASSERT_EQ(compiled.compare(0, 4, "SRFX"), 0);

    // Reading back the compiled .sfx lists the same technique, so the command accepts both source
    // and compiled form.
    const auto again = TestSupport::RunCommand({TestSupport::BuiltProgram("showrunner-tool"), "fx",
                                                (dir / "good.sfx").string()});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("technique Main (1 passes: P0)"), std::string::npos);
}

TEST(FxTool, FailsOnErrorsAndMicrosoftBinaries)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "bad.fx", "float4 Ps() : COLOR { return missing; }\n"
                                           "technique T { pass P { PixelShader = compile ps_2_0 Ps(); } }\n");
    // The length 8 is given explicitly because the literal contains NUL bytes, which the const
    // char* constructor would stop at.
    TestSupport::WriteFile(dir / "d3dx.fxo", std::string("\x01\x09\xFF\xFE\0\0\0\0", 8));
    // Both files are given in one call: one failure makes the exit code 1, and both problems are
    // reported on stdout.
    const auto result = TestSupport::RunCommand({TestSupport::BuiltProgram("showrunner-tool"), "fx",
                                                 (dir / "bad.fx").string(), (dir / "d3dx.fxo").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("bad.fx(1): 'missing'"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("a D3DX binary"), std::string::npos) << result.output;
}

// -D passes macros as a host application does (DSfix's PIXEL_SIZE).
TEST(FxTool, DefinesMacrosTheHostPasses)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "host.fx", "static float2 px = PIXEL_SIZE;\n"
                                            "float4 Ps() : COLOR { return float4(px, STRENGTH, 1); }\n"
                                            "technique T { pass P { PixelShader = compile ps_2_0 Ps(); } }\n");
    const std::string tool = TestSupport::BuiltProgram("showrunner-tool");
    const std::string file = (dir / "host.fx").string();
    // Without -D, PIXEL_SIZE is an unknown name and the compile fails with exit 1.
    const auto without = TestSupport::RunCommand({tool, "fx", file});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_NE(without.output.find("'PIXEL_SIZE'"), std::string::npos) << without.output;
    // A macro may follow -D as a separate argument or be joined to it, as -DSTRENGTH=0.5 is.
    const auto with = TestSupport::RunCommand({tool, "fx", "-D", "PIXEL_SIZE=float2(1.0/1280.0, 1.0/720.0)",
                                               "-DSTRENGTH=0.5", file});
    EXPECT_EQ(with.exitCode, 0) << with.output << with.errors;
    // A definition with an empty name is a usage error (exit 2).
    const auto bad = TestSupport::RunCommand({tool, "fx", "-D", "=1", file});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.errors.find("usage:"), std::string::npos) << bad.errors;
}

} // namespace
