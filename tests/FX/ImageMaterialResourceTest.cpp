// Image and material resources: the shared-texture table (one texture per
// file name, the white 4 x 4 stand-in for a missing file), the default
// material for a missing effect file, the cube-texture table, and what the
// demo's ReloadResources does to them.
#include <gtest/gtest.h>

#include <memory>

#include "Demo/Demo.h"
#include "Dx9/Dx9Fixture.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrToken.h"
#include "FX/FxImageResource.h"
#include "FX/FxMaterialResource.h"
#include "Img/ImgMem.h"
#include "Img/ImgWrite.h"
#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Render/Post.h"
#include "Render/PostFixture.h"
#include "Render/SharedTextures.h"
#include "Rtl/Package.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {

using TestSupport::TempDir;

// CDemo is released through Destroy rather than delete, so the unique_ptr member takes this
// deleter.
struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};

// Only the width and height of the written image matter: the tests load it back and compare sizes.
// An ASSERT failure here returns only from this helper, not from the calling test.
void WriteImage(const std::filesystem::path& path, uint32_t width, uint32_t height)
{
    CImgMem image;
    ASSERT_TRUE(image.Create(GR_FMT_XRGB8888, width, height));
    ASSERT_TRUE(GrImageWriteFile(path.string(), image));
}

class ImageMaterial : public testing::Test {
protected:
    // Both directories get a file named logo.png, 8 x 2 in a and 16 x 16 in b, so the size of a
    // loaded texture shows which file was actually read.
    void SetUp() override
    {
        PostTest::Device();
        std::filesystem::create_directories(m_temp / "a");
        std::filesystem::create_directories(m_temp / "b");
        WriteImage(m_temp / "a" / "logo.png", 8, 2);
        WriteImage(m_temp / "b" / "logo.png", 16, 16);
        m_demo.reset(new CDemo());
    }
    void TearDown() override
    {
        // The demo and its resources are destroyed before RestorePost runs, the reverse of the
        // order in SetUp.
        m_demo.reset();
        PostTest::RestorePost();
    }

    // Creates a resource through the demo's factory, registers it with the demo and checks that
    // its type string matches. dynamic_cast yields nullptr when the object is not a T, which the
    // callers assert against.
    template <class T>
    T* Add(const char* type, const std::string& path)
    {
        IResource* resource = m_demo->CreateResource(type, path);
        m_demo->AddResource(resource);
        EXPECT_EQ(resource->GetType(), type);
        return dynamic_cast<T*>(resource);
    }

    TempDir m_temp;
    std::unique_ptr<CDemo, DemoDeleter> m_demo;
};

TEST_F(ImageMaterial, ImagesShareTheTextureOfTheirFileNameAndAMissingFileIsWhite)
{
    TestSupport::CLogRecorder log;
    auto* first = Add<CImageResource>("image", (m_temp / "a" / "logo.png").string());
    auto* second = Add<CImageResource>("image", (m_temp / "b" / "logo.png").string());
    ASSERT_TRUE(first && second);
    // The table is keyed on the file name, not the full path, so b's 16 x 16 file is never read
    // and both resources get a's 8 x 2 texture.
    EXPECT_EQ(first->GetTexture(), second->GetTexture()) << "b\\logo.png shows a\\logo.png's texture";
    int width = 0, height = 0;
    first->GetTexture()->GetSize(&width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 2);

    const std::string gone = (m_temp / "gone.png").string();
    auto* missing = Add<CImageResource>("image", gone);
    ASSERT_TRUE(missing && missing->GetTexture());
    // The logged error names the full path that failed to load.
    EXPECT_TRUE(log.Contains("Error loading texture '" + gone + "'"));
    missing->GetTexture()->GetSize(&width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    Gr::SLockedRect* locked = missing->GetTexture()->Lock();
    ASSERT_NE(locked, nullptr);
    // Four rows of 16 bytes are four 4-byte pixels per row, all 0xFF. Rows are stepped by the
    // locked pitch rather than by 16, since the pitch can be wider than one row.
    for (int row = 0; row < 4; ++row)
        for (int byte = 0; byte < 16; ++byte)
            ASSERT_EQ(static_cast<const uint8_t*>(locked->bits)[row * locked->pitch + byte], 0xFF);
    missing->GetTexture()->Unlock();
    // The stand-in is not cached: a second missing image gets a texture of its own.
    auto* again = Add<CImageResource>("image", gone);
    EXPECT_NE(again->GetTexture(), missing->GetTexture());
}

TEST_F(ImageMaterial, ReloadingReadsTheFilesAgain)
{
    auto* image = Add<CImageResource>("image", (m_temp / "a" / "logo.png").string());
    // No file exists at this path yet; it is written below, just before the reload.
    auto* material = Add<CMaterialResource>("material", (m_temp / "missing.fx").string());
    ASSERT_TRUE(image && material && material->GetMaterial());
    // A missing effect file gives the default material: the texture "base", technique "regular".
    ASSERT_EQ(material->GetMaterial()->GetTechniqueCount(), 1u);
    EXPECT_EQ(material->GetMaterial()->GetTechniqueToken(0), Gr::NameToken("regular"));
    ASSERT_EQ(material->GetMaterial()->GetTextureCount(), 1u);
    EXPECT_EQ(material->GetMaterial()->GetTextureToken(0), Gr::NameToken("base"));

    // Rewriting the image at 32 x 4 makes a reread visible, because the cached texture is 8 wide.
    WriteImage(m_temp / "a" / "logo.png", 32, 4);
    TestSupport::WriteFile(m_temp / "missing.fx", R"(float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }
float4 PS() : COLOR0 { return 1; }
technique first { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique second { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    // The image and material pointers taken before the reload are still used after it, so
    // ReloadResources refreshes the same objects in place.
    m_demo->ReloadResources();
    int width = 0, height = 0;
    image->GetTexture()->GetSize(&width, &height);
    EXPECT_EQ(width, 32) << "the shared table was emptied, so the file was read again";
    // The newly written effect has two techniques where the default material had one, so a count
    // of 2 proves the material was rebuilt from the file.
    EXPECT_EQ(material->GetMaterial()->GetTechniqueCount(), 2u);
}

TEST_F(ImageMaterial, AMaterialExportsItsEffectCompiled)
{
    TestSupport::WriteFile(m_temp / "flat.fx", R"(float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }
float4 PS() : COLOR0 { return 1; }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    auto* material = Add<CMaterialResource>("material", (m_temp / "flat.fx").string());
    const std::string package = (m_temp / "out.dat").string();
    // The material loads its effect before the package exists; Export then writes into whatever
    // package is open, and an empty misses list means nothing failed to export.
    ASSERT_TRUE(PackageCreate(package));
    ExportMisses misses;
    material->Export(misses);
    EXPECT_TRUE(misses.empty());
    ASSERT_TRUE(PackageUnmount());
    // The package is mounted again so that ReadDemoFile finds flat.fx inside it by name.
    ASSERT_TRUE(PackageMount(package));
    std::string bytes;
    EXPECT_TRUE(ReadDemoFile(bytes, "flat.fx"));
    PackageUnmount();
    EXPECT_EQ(GpuFx::FxClassifyBytes(bytes), GpuFx::FxBytesKind::Compiled);
}

TEST_F(ImageMaterial, CubeTexturesHaveATableOfTheirOwn)
{
    const std::string path = (m_temp / "a" / "logo.png").string();
    // Each load hands the caller a texture to release, which the loop below does.
    Gr::ITexture* plain = LoadSharedTexture(path);
    Gr::ITexture* cube = LoadSharedCubeTexture(path);
    Gr::ITexture* cubeAgain = LoadSharedCubeTexture((m_temp / "b" / "logo.png").string());
    ASSERT_TRUE(plain && cube && cubeAgain);
    // A path used in both tables gives two different textures, so plain and cube textures never
    // share a table entry.
    EXPECT_NE(plain, cube);
    // The cube table is also keyed on the file name, so b's logo.png returns the texture already
    // loaded from a.
    EXPECT_EQ(cube, cubeAgain);
    for (Gr::ITexture* texture : {plain, cube, cubeAgain})
        texture->Release();
    // After the table is cleared, loading the same path still yields a texture; the final clear
    // leaves the table empty.
    ClearSharedTextures();
    Gr::ITexture* fresh = LoadSharedCubeTexture(path);
    EXPECT_NE(fresh, nullptr);
    fresh->Release();
    ClearSharedTextures();
}

} // namespace
