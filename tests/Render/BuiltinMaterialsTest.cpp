// The default material draws its "base" texture on the geometry's texture
// coordinates; the loading-screen line material has its technique and colour.
#include <gtest/gtest.h>

#include <cstring>

#include "PostFixture.h"
#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Dx9/GrToken.h"
#include "Platform/Gpu/Texture.h"
#include "Render/BuiltinMaterials.h"
#include "Render/Post.h"

namespace {

using PostTest::Device;

// Builds each built-in material from its embedded effect text on the shared test device and checks
// what it does. The default material gets a 2 x 2 texture under the name "base", is drawn on a
// full-screen quad through an orthographic camera, and must show the four texels in the four
// quarters of the 64 x 64 back buffer. The loading-line material must have one "regular"
// technique, a "modelclr" whose components sum to 4, a shared WorldViewProjection and seven pass
// states, and it must link. Builtin adopts the created material, so the TRef releases it when the
// test ends.
TRef<Dx9::CDxMaterial> Builtin(const char* text, unsigned size)
{
    return TRef<Dx9::CDxMaterial>::Adopt(Dx9::CDxMaterial::Create(Device(), size, text));
}

// A full-screen quad with texture coordinates shows the 2 x 2 texture's four
// colours in the four quarters of the back buffer.
TEST(BuiltinMaterials, DefaultMaterialShowsItsTexture)
{
    Dx9::CDxDevice& device = Device();
    auto material = Builtin(kDefaultMaterialText, kDefaultMaterialSize);
    ASSERT_TRUE(material->GetEffect());
    ASSERT_EQ(material->GetTechniqueCount(), 1u);
    EXPECT_EQ(material->GetTechniqueToken(0), Gr::NameToken("regular"));
    ASSERT_EQ(material->GetTextureCount(), 1u);

    // The top byte is alpha, then red, green and blue, so these texels read back as red, green,
    // blue and white, the order of expected below.
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // top row first
    TRef<Gr::ITexture> texture = TRef<Gr::ITexture>::Adopt(device.CreateTexture(2, 2, 1, 0));
    Gr::SLockedRect* locked = texture->Lock();
    ASSERT_TRUE(locked);
    // Each row is two 4-byte texels (8 bytes). Rows start at y * pitch because the locked pitch
    // can be wider than 8.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked->bits) + y * locked->pitch, texels + y * 2, 8);
    texture->Unlock();
    material->SetTexture(Gr::NameToken("base"), texture.Get());

    static const int32_t kFormat[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_FLOAT2, Gr::GR_VU_TEXCOORD,
                                      Gr::GR_VT_END};
    auto geometry = TRef<Gr::IGeometry>::Adopt(device.CreateGeometry(kFormat, 0, 0));
    // Six vertices of five floats (x, y, z, u, v) make two triangles that cover the -1..1 square
    // at z = 0. u runs 0 to 1 from left to right and v runs 0 to 1 from top to bottom; for
    // example, the first vertex (-1, 1, 0) has coordinate (0, 0).
    const float v[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1};
    std::memcpy(geometry->LockVertices(6), v, sizeof v);
    geometry->UnlockVertices();
    Gr::IGeometry* g = geometry.Get();
    Gr::IMaterial* m = material.Get();
    auto model = TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(1, &g, &m, nullptr, 0));
    auto area = TRef<Gr::CArea>::Adopt(new Gr::CArea);
    area->Add(model.Get());
    Dx9::CDxCamera camera(area.Get());
    const float eye[3] = {0, 0, 5}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0}, rect[4] = {-1, -1, 1, 1};
    // The eye sits 5 units from the quad, inside the 1..10 depth range, and the -1..1 rectangle
    // matches the quad, so the quad fills the whole view.
    camera.SetOrthographic(eye, target, up, rect, 1, 10);

    PostSetTarget(POST_SURFACE_BACK_BUFFER);
    const uint32_t black = 0xFF000000;
    // Opaque black first, so any pixel the quad missed would fail the colour checks.
    device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &black);
    Dx9::DrawSceneWith(device, &camera);
    const PostTest::SImage back = PostTest::ReadBackBuffer();
    const float expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    // Each texel covers a 32 x 32 quarter of the 64 x 64 buffer, and these are the quarters'
    // centres.
    const int probes[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};  // texel centres (wrapped addressing)
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back.At(probes[q][0], probes[q][1])[k], expected[q][k], 0.02f) << q;
}

TEST(BuiltinMaterials, LoadingLineMaterial)
{
    auto material = Builtin(kLoadingLineMaterialText, kLoadingLineMaterialSize);
    ASSERT_TRUE(material->GetEffect());
    ASSERT_EQ(material->GetTechniqueCount(), 1u);
    EXPECT_EQ(material->GetTechniqueToken(0), Gr::NameToken("regular"));
    Gpu::CEffect& effect = *material->GetEffect();
    D3DXVECTOR4 colour;
    ASSERT_TRUE(effect.GetVector(effect.GetParameterByName(0, "modelclr"), &colour));
    EXPECT_EQ(colour.x + colour.y + colour.z + colour.w, 4.0f);
    EXPECT_TRUE(effect.GetParameterDesc(effect.GetParameterByName(0, "WorldViewProjection"))->shared);
    const GpuFx::FxPass& pass = effect.GetTechniqueDesc(effect.GetTechnique(0))->passes[0];
    EXPECT_EQ(pass.states.size(), 7u);
    // Every technique of the effect must link its shaders.
    EXPECT_TRUE(effect.LinkAll());
}

} // namespace
