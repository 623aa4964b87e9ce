// Effect-file export into a package being written: compiled when the file
// compiles, else the source bytes unchanged under the same name.
#include <gtest/gtest.h>

#include "FX/FxEffectExport.h"
#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Storage/Storage.h"
#include "Rtl/Package.h"
#include "support/TestSupport.h"

namespace {

// The effect declares a technique with vs_2_0 and ps_2_0 passes and compiles, so its stored stream
// must come back classified as compiled bytes rather than source text.
const char kGoodEffect[] = R"(float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 PS() : COLOR { return float4(1, 0, 0, 1); }
technique regular { pass p0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
// The pixel shader returns a name that is never declared, so compilation fails; the export still
// stores these exact bytes, which the read-back loop compares byte for byte.
const char kBadEffect[] = "float4 PS() : COLOR { return undefined_name; }\ntechnique t { pass { PixelShader = compile ps_2_0 PS(); } }\n";

TEST(EffectExport, StoresTheCompiledFormOrTheSource)
{
    TestSupport::TempDir temp;
    TestSupport::WriteFile(temp / "good.fx", kGoodEffect);
    TestSupport::WriteFile(temp / "bad.fx", kBadEffect);
    const std::string package = (temp / "out.dat").string();
    // ExportEffectFile writes into the package opened here, so PackageCreate must come first, and
    // PackageUnmount must close it before CReadStorage can open the file.
    ASSERT_TRUE(PackageCreate(package));
    EXPECT_TRUE(ExportEffectFile((temp / "good.fx").string()));
    // A false return here still leaves the source stored, while the missing file returns false and
    // adds no stream; that gives exactly two streams below.
    EXPECT_FALSE(ExportEffectFile((temp / "bad.fx").string()));
    EXPECT_FALSE(ExportEffectFile((temp / "missing.fx").string()));
    ASSERT_TRUE(PackageUnmount());

    TRef<Storage::CReadStorage> read = TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::Open(package));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->StreamCount(), 2u);
    for (size_t i = 0; i < read->StreamCount(); ++i) {
        // The buffer is sized from StreamSize first because ReadStream fills a caller-owned buffer
        // of that length.
        std::string bytes(static_cast<size_t>(read->StreamSize(i)), '\0');
        ASSERT_TRUE(read->ReadStream(i, reinterpret_cast<uint8_t*>(bytes.data())));
        if (read->StreamName(i) == "good.fx")
            EXPECT_EQ(GpuFx::FxClassifyBytes(bytes), GpuFx::FxBytesKind::Compiled);
        else
            EXPECT_EQ(bytes, kBadEffect) << read->StreamName(i);
    }
}

} // namespace
