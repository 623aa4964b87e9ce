// Name tokens, material tables built from an effect, binding by token and the
// messages of tokens without a match, creation failures and skinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9SharedParams.h"
#include "Dx9/Dx9Texture.h"
#include "Dx9/GrToken.h"
#include "Rtl/RefObject.h"
#include "support/LogRecorder.h"

namespace {

using TestSupport::CLogRecorder;
using Dx9Test::Device;
using Gr::NameToken;
using Gr::TokenSpelling;

// The token is checked only when token is non-zero, and the match only when sameAs is set. The
// spelling is always checked and shows that tokens lose letters: "Diffuse" spells as "iffuse", and
// both "a" and "_2B" spell as empty.
TEST(NameToken, TableOfNames)
{
    struct Case {
        const char* name;
        const char* sameAs;     // a name with the same token, or null
        uint32_t token;         // expected token, or 0 to skip
        const char* spelling;   // the token turned back into letters
    };
    const Case cases[] = {
        {"a", nullptr, 0x30000000u, ""},
        {"b", nullptr, 0x30000001u, "b"},
        {"ba", "b", 0x30000001u, "b"},
        {"Diffuse", "iffuse", 0, "iffuse"},
        {"fogColor", "fogolo", 0, "fogolo"},
        {"glowstrength", "glowstr", 0, "glowstr"},
        {"ab", nullptr, 0x30000000u + 23u, "ab"},
        {"j", "k", 0x30000009u, "k"},
        {"q", "v", 0x3000000Fu, "v"},
        {"x", "z", 0x30000015u, "x"},
        {"y", nullptr, 0x30000016u, "y"},
        {"_2B", nullptr, 0x30000000u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.token) {
            EXPECT_EQ(NameToken(c.name), c.token);
        }
        if (c.sameAs) {
            EXPECT_EQ(NameToken(c.name), NameToken(c.sameAs));
        }
        EXPECT_EQ(TokenSpelling(NameToken(c.name)), c.spelling);
    }
    // Letter order matters: "ab" and "ba" differ, though "ba" shares its token with "b".
    EXPECT_NE(NameToken("ab"), NameToken("ba"));
}

// Techniques: "inst" (instanced, first), "regular", "zeta"; constants, the
// sort-order parameter, textures and a parameter of another type.
const char kTableEffect[] = R"(
float4 diffuse;
float4 MorvantaMaterial < string SortOrder = "Translucent"; >;
float opacity = 1.0;
int count = 3;
texture base;
texture2D bump;
float4x3 Bones[4];
sampler s = sampler_state { Texture = <base>; };
float4 VS(float4 p : POSITION) : POSITION { return p * opacity; }
float4 PS() : COLOR0 { return diffuse + tex2D(s, float2(0, 0)); }
technique inst < bool instanced = true; > { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique zeta { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// The size passed counts the terminating NUL of the text. Create returns a material even when the
// effect fails, and FailuresLeaveAnInertMaterial depends on that.
TRef<Dx9::CDxMaterial> MakeMaterial(const char* text)
{
    return TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(Device(), static_cast<uint32_t>(std::strlen(text) + 1), text));
}

// The material's tables are ordered by token value, so the expected tokens are sorted the same way
// before comparing.
std::vector<uint32_t> Tokens(const char* const* names, size_t count)
{
    std::vector<uint32_t> tokens;
    for (size_t i = 0; i < count; ++i)
        tokens.push_back(NameToken(names[i]));
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

// On the device's own caps the "inst" technique is dropped, leaving two. The constant table holds
// diffuse, opacity and Bones, but not MorvantaMaterial, the int count or the textures. The texture
// table takes both texture and texture2D.
TEST(Dx9Material, TablesSortedByTokenWithoutInstancing)
{
    auto material = MakeMaterial(kTableEffect);
    ASSERT_TRUE(material->GetEffect());
    const char* techniques[] = {"regular", "zeta"};
    const char* constants[] = {"diffuse", "opacity", "Bones"};
    const char* textures[] = {"base", "bump"};
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < material->GetTechniqueCount(); ++i)
        got.push_back(material->GetTechniqueToken(i));
    EXPECT_EQ(got, Tokens(techniques, 2));
    got.clear();
    for (uint32_t i = 0; i < material->GetConstantCount(); ++i)
        got.push_back(material->GetConstantToken(i));
    EXPECT_EQ(got, Tokens(constants, 3));
    got.clear();
    for (uint32_t i = 0; i < material->GetTextureCount(); ++i)
        got.push_back(material->GetTextureToken(i));
    EXPECT_EQ(got, Tokens(textures, 2));
    // The first technique entered is current; the sort order picked the queue.
    EXPECT_EQ(material->GetCurrentTechniqueToken(), NameToken("regular"));
    EXPECT_EQ(material->GetEffect()->GetCurrentTechnique(), material->GetEffect()->GetTechniqueByName("regular"));
    EXPECT_EQ(material->GetDrawQueue(), Dx9::DX_QUEUE_TRANSLUCENT);
}

TEST(Dx9Material, InstancedTechniqueKeptWithInstancing)
{
    Dx9::CDxDevice& device = Device();
    const uint32_t caps = device.GetCaps();
    // Instancing is read only while the material is created. The caps are restored right after
    // Create, yet the material keeps all three techniques, with "inst", the first in the source,
    // current.
    device.OverrideCaps(caps | Gr::GR_CAPS_INSTANCING);
    auto material = MakeMaterial(kTableEffect);
    device.OverrideCaps(caps);
    EXPECT_EQ(material->GetTechniqueCount(), 3u);
    EXPECT_EQ(material->GetCurrentTechniqueToken(), NameToken("inst"));
}

TEST(Dx9Material, BindingByToken)
{
    auto material = MakeMaterial(kTableEffect);
    Gpu::CEffect& effect = *material->GetEffect();
    CLogRecorder log;
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // SetConstant writes through to the effect parameter at once, so the effect reads back y =
    // 0.5. Matching tokens log nothing.
    material->SetConstant(NameToken("diffuse"), value);
    D3DXVECTOR4 stored;
    ASSERT_TRUE(effect.GetVector(effect.GetParameterByName(0, "diffuse"), &stored));
    EXPECT_EQ(stored.y, 0.5f);
    material->SetTechnique(NameToken("zeta"));
    EXPECT_EQ(effect.GetCurrentTechnique(), effect.GetTechniqueByName("zeta"));
    EXPECT_EQ(material->GetCurrentTechniqueToken(), NameToken("zeta"));
    EXPECT_TRUE(log.Messages().empty());

    // A texture is referenced while bound and released when replaced by none.
    TRef<Gr::ITexture> texture = TRef<Gr::ITexture>::Adopt(Device().CreateRenderTarget(4, 4, 0, 0));
    material->SetTexture(NameToken("bump"), texture.Get());
    // While bound, the material holds its own reference, giving a count of 2 with the test's.
    // Binding null releases it and clears the effect's texture parameter.
    EXPECT_EQ(texture->GetRefCount(), 2u);
    const Gpu::CTexture* bound = nullptr;
    ASSERT_TRUE(effect.GetTexture(effect.GetParameterByName(0, "bump"), &bound));
    EXPECT_EQ(bound, Dx9::GpuTextureOf(texture.Get()));
    material->SetTexture(NameToken("bump"), nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1u);
    ASSERT_TRUE(effect.GetTexture(effect.GetParameterByName(0, "bump"), &bound));
    EXPECT_EQ(bound, nullptr);
}

TEST(Dx9Material, TokensWithoutMatchAreReportedAndChangeNothing)
{
    auto material = MakeMaterial(kTableEffect);
    Gpu::CEffect& effect = *material->GetEffect();
    CLogRecorder log;
    const float value[4] = {9, 9, 9, 9};
    // Each unmatched token logs one message naming it by TokenSpelling, so "fogColor" shows as
    // "fogolo". "MorvantaMaterial" is not in the constant table, and "inst" was dropped without
    // instancing. A material made from memory has an empty name.
    material->SetConstant(NameToken("fogColor"), value);
    material->SetConstantArray(NameToken("MorvantaMaterial"), 1, value);
    material->SetTechnique(NameToken("inst"));
    material->SetTexture(NameToken("glowstrength"), nullptr);
    const std::vector<std::string> expected = {
        "No matching constant token found for 'fogolo' in material ''",
        "No matching constant token found for 'orvant' in material ''",
        "No matching technique token found for 'inst' in material ''",
        "No matching texture token found for 'glowstr' in material ''",
    };
    EXPECT_EQ(log.Messages(), expected);
    // After the misses the technique is still "regular" and diffuse still reads 0.
    EXPECT_EQ(effect.GetCurrentTechnique(), effect.GetTechniqueByName("regular"));
    D3DXVECTOR4 stored;
    ASSERT_TRUE(effect.GetVector(effect.GetParameterByName(0, "diffuse"), &stored));
    EXPECT_EQ(stored.x, 0.0f);
}

TEST(Dx9Material, FailuresLeaveAnInertMaterial)
{
    CLogRecorder log;
    // One effect fails to compile and one file does not exist. Each logs its error and leaves a
    // material with no effect and empty tables, whose setters then log nothing.
    auto broken = MakeMaterial("technique t { pass p { VertexShader = compile vs_2_0 Missing(); } }");
    EXPECT_TRUE(log.Contains("Error creating material"));
    auto missing = TRef<Dx9::CDxMaterial>::Adopt(Dx9::CDxMaterial::Load(Device(), "/nonexistent/dir/effect.fx"));
    EXPECT_TRUE(log.Contains("Error loading material /nonexistent/dir/effect.fx"));
    for (Dx9::CDxMaterial* material : {broken.Get(), missing.Get()}) {
        EXPECT_EQ(material->GetEffect(), nullptr);
        EXPECT_EQ(material->GetTechniqueCount(), 0u);
        const size_t before = log.Messages().size();
        const float value[4] = {};
        material->SetConstant(NameToken("a"), value);
        material->SetTechnique(NameToken("a"));
        EXPECT_EQ(log.Messages().size(), before);
    }
}

TEST(Dx9Material, LoadsAFileAndNamesItInMessages)
{
    // The file is written to the test's temporary directory and removed at the end. An effect
    // without SortOrder goes to DX_QUEUE_OPAQUE.
    const std::string path = testing::TempDir() + "mat_plain.fx";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fputs("float4 tint; technique t { pass p { } }", file);
    std::fclose(file);
    auto material = TRef<Dx9::CDxMaterial>::Adopt(Dx9::CDxMaterial::Load(Device(), path));
    ASSERT_TRUE(material->GetEffect());
    EXPECT_EQ(material->GetDrawQueue(), Dx9::DX_QUEUE_OPAQUE);
    CLogRecorder log;
    material->SetTechnique(NameToken("nope"));
    // A material loaded from a file is named by its path in every message.
    EXPECT_TRUE(log.Contains("No matching technique token found for 'nope' in material '" + path + "'"));
    // This effect declares no Bones array, and Skin with it logs that the material does not
    // support skinning.
    material->Skin(nullptr, 0, 2);
    EXPECT_TRUE(log.Contains("Material '" + path + "' used on skinned model but does not support skinning."));
    std::remove(path.c_str());
}

// Writes bone i as a translation by (i, 2i, 3i), as three columns of four floats.
class CTranslatingSkin : public Gr::ISkinSource {
public:
    // Each bone's three columns end with one translation component, so bone 2 carries (2, 4, 6).
    // The test reads these back from row 3 of the effect's matrix.
    void WriteBoneMatrices(uint32_t, uint32_t boneCount, float* matrices) override
    {
        for (uint32_t i = 0; i < boneCount; ++i) {
            const float columns[12] = {1, 0, 0, float(i), 0, 1, 0, 2.0f * i, 0, 0, 1, 3.0f * i};
            std::memcpy(matrices + i * 12, columns, sizeof columns);
        }
    }
    void Prepare() override {}
};

TEST(Dx9Material, SkinningSetsBonesFromTheSkinSource)
{
    auto material = MakeMaterial(kTableEffect);
    Gpu::CEffect& effect = *material->GetEffect();
    CTranslatingSkin skin;
    // Three bones are written into the four-element Bones array.
    material->Skin(&skin, 0, 3);
    D3DXMATRIX bone;
    ASSERT_TRUE(effect.GetMatrix(effect.GetParameterElement(effect.GetParameterByName(0, "Bones"), 2), &bone));
    // Bone 2's translation lands in m[3][0..2] as (2, 4, 6), and the rotation part stays identity.
    EXPECT_EQ(bone.m[3][0], 2.0f);
    EXPECT_EQ(bone.m[3][1], 4.0f);
    EXPECT_EQ(bone.m[3][2], 6.0f);
    EXPECT_EQ(bone.m[0][0], 1.0f);
}

TEST(Dx9Material, SharedBlockIsTheExactText)
{
    // The shared block has a fixed text length and 7 parameters, each of which must carry the
    // shared flag.
    EXPECT_EQ(Dx9::kSharedParameterText.size(), 461u);
    const Gpu::CEffect* shared = Dx9::CDxSharedParameters::Get().Effect();
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->ParameterCount(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_TRUE(shared->GetParameterDesc(shared->GetParameter(0, i))->shared);
}

} // namespace

namespace {

// Compiled bytes give the same table sizes, the same second texture token and the translucent
// queue, so the SortOrder annotation survives compilation. The exact byte count is passed, with no
// NUL added.
TEST(Dx9Material, CompiledFormGivesTheSameTables)
{
    auto fromSource = MakeMaterial(kTableEffect);
    const std::string compiled = fromSource->GetEffect()->CompiledForm();
    auto fromBytes = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(Device(), static_cast<uint32_t>(compiled.size()), compiled.data()));
    ASSERT_TRUE(fromBytes->GetEffect());
    EXPECT_EQ(fromBytes->GetTechniqueCount(), fromSource->GetTechniqueCount());
    EXPECT_EQ(fromBytes->GetConstantCount(), fromSource->GetConstantCount());
    EXPECT_EQ(fromBytes->GetTextureToken(1), fromSource->GetTextureToken(1));
    EXPECT_EQ(fromBytes->GetDrawQueue(), Dx9::DX_QUEUE_TRANSLUCENT);
}

// A reset remakes render targets; the material binds the new storage again.
TEST(Dx9Material, ResetBindsTexturesAgain)
{
    auto material = MakeMaterial(kTableEffect);
    TRef<Gr::ITexture> target = TRef<Gr::ITexture>::Adopt(Device().CreateRenderTarget(8, 8, 0, 0));
    material->SetTexture(NameToken("base"), target.Get());
    // Taken before Device() is called again. That call resets the device, and the count must grow.
    const uint32_t resets = Device().GetResetCount();
    Dx9::CDxDevice& device = Device();  // applies its settings again: a reset
    ASSERT_GT(device.GetResetCount(), resets);
    const Gpu::CEffect& effect = *material->GetEffect();
    const Gpu::CTexture* bound = nullptr;
    // After the reset, the effect must point at the target's current GPU texture and must not be
    // lost.
    ASSERT_TRUE(effect.GetTexture(effect.GetParameterByName(0, "base"), &bound));
    EXPECT_EQ(bound, Dx9::GpuTextureOf(target.Get()));
    EXPECT_FALSE(effect.Lost());
}

} // namespace
