// Parameter values of effects without a GPU: elements, arrays, transposes of
// packed bone matrices, and the pool's shared values.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Gpu/Effect/Effect.h"

namespace {

using Gpu::CEffect;
using Gpu::kNoHandle;

// Leaves the device unset: these tests only set and read parameter values. A null pool gives the
// effect no shared values.
std::unique_ptr<CEffect> Make(const char* source, Gpu::CEffectPool* pool = nullptr)
{
    Gpu::SEffectCreateInfo info;
    info.pool = pool;
    return CEffect::Create(source, "values.fx", info);
}

TEST(EffectValues, BoneElementsTakePackedTransposedMatrices)
{
    auto effect = Make("float4x3 Bones[2]; technique T { pass P { } }");
    ASSERT_TRUE(effect);
    // Two bones of three columns (4 floats each), packed 48 bytes apart, nothing after.
    std::vector<float> packed(24);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<float>(i);
    const auto bones = effect->GetParameterByName(kNoHandle, "Bones");
    for (unsigned bone = 0; bone < 2; ++bone)
        ASSERT_TRUE(effect->SetMatrixTranspose(effect->GetParameterElement(bones, bone),
                                               reinterpret_cast<const D3DXMATRIX*>(packed.data() + 12 * bone)));
    // Bones has two elements, so index 2 yields no handle.
    EXPECT_EQ(effect->GetParameterElement(bones, 2), kNoHandle);
    D3DXMATRIX m;
    ASSERT_TRUE(effect->GetMatrix(effect->GetParameterElement(bones, 1), &m));
    // Element 1 was given floats 12..23 transposed, so m[r][c] is packed column c, row r: for
    // example m[2][1] = 12 + 1 * 4 + 2 = 18.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.m[r][c], static_cast<float>(12 + c * 4 + r)) << r << "," << c;
}

TEST(EffectValues, ArraysVectorsAndScalars)
{
    auto effect = Make("float4 Lights[3]; float3 Dir; float Weights[4]; technique T { pass P { } }");
    ASSERT_TRUE(effect);
    const D3DXVECTOR4 lights[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // Only two of the three Lights are set; element 1 then reads back {5, 6, 7, 8}, so z is 7.
    ASSERT_TRUE(effect->SetVectorArray(effect->GetParameterByName(kNoHandle, "Lights"), lights, 2));
    D3DXVECTOR4 v;
    ASSERT_TRUE(effect->GetVector(effect->GetParameterElement(effect->GetParameterByName(kNoHandle, "Lights"), 1), &v));
    EXPECT_EQ(v.z, 7);
    ASSERT_TRUE(effect->SetVector(effect->GetParameterByName(kNoHandle, "Dir"), &lights[1]));
    ASSERT_TRUE(effect->GetVector(effect->GetParameterByName(kNoHandle, "Dir"), &v));
    EXPECT_EQ(v.z, 7);
    EXPECT_EQ(v.w, 0);  // a float3 keeps three
    const float weights[4] = {0.5f, 0.25f, 0.125f, 2};
    ASSERT_TRUE(effect->SetFloatArray(effect->GetParameterByName(kNoHandle, "Weights"), weights, 4));
    float w = 0;
    ASSERT_TRUE(effect->GetFloat(effect->GetParameterElement(effect->GetParameterByName(kNoHandle, "Weights"), 3), &w));
    EXPECT_EQ(w, 2);
}

TEST(EffectValues, PoolSharesOnlyMatchingDeclarations)
{
    TRef<Gpu::CEffectPool> pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
    auto a = Make("shared float4 Eye = {1, 2, 3, 4}; shared float4x4 View; technique T { pass P { } }", pool.Get());
    // b declares Eye with the same type and no default, so it shares a's value; its View is a
    // float4x3, not a's float4x4, so the two stay apart.
    auto b = Make("shared float4 Eye; shared float4x3 View; technique T { pass P { } }", pool.Get());
    ASSERT_TRUE(a && b);
    D3DXVECTOR4 eye;
    ASSERT_TRUE(b->GetVector(b->GetParameterByName(kNoHandle, "Eye"), &eye));
    EXPECT_EQ(eye.w, 4);  // the first declaration's default is the shared value
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    ASSERT_TRUE(a->SetMatrix(a->GetParameterByName(kNoHandle, "View"), &view));
    D3DXMATRIX seen;
    ASSERT_TRUE(b->GetMatrix(b->GetParameterByName(kNoHandle, "View"), &seen));
    // The translation puts 1 at m[3][0] of a's View; b's View never sees it.
    EXPECT_EQ(seen.m[3][0], 0);  // a float4x3 is not the float4x4 of the same name
}

} // namespace
