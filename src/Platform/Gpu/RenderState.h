// Fixed-function state of the GPU layer in Direct3D 9's terms: blending, depth,
// culling and colour writes per pass, filtering and addressing per texture unit.
// Enumerator values are Direct3D's, so effect state assignments map one to one.
#pragma once

#include <cstdint>

namespace Gpu {

enum class ECull : uint8_t { None = 1, Cw = 2, Ccw = 3 };
enum class ECompare : uint8_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class EBlend : uint8_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
    DestColor, InvDestColor, SrcAlphaSat, BothSrcAlpha, BothInvSrcAlpha, BlendFactor, InvBlendFactor
};
enum class EBlendOp : uint8_t { Add = 1, Subtract, RevSubtract, Min, Max };
enum class EFill : uint8_t { Point = 1, Wireframe, Solid };

// Pass state; the defaults are Direct3D's device defaults (with a depth buffer).
struct SRenderState {
    ECull cull = ECull::Ccw;
    EFill fill = EFill::Solid;
    bool zEnable = true;
    bool zWrite = true;
    ECompare zFunc = ECompare::LessEqual;
    bool blendEnable = false;
    EBlend srcBlend = EBlend::One;
    EBlend destBlend = EBlend::Zero;
    EBlendOp blendOp = EBlendOp::Add;
    bool separateAlphaBlend = false;
    EBlend srcBlendAlpha = EBlend::One;
    EBlend destBlendAlpha = EBlend::Zero;
    EBlendOp blendOpAlpha = EBlendOp::Add;
    uint32_t blendFactor = 0xFFFFFFFF;  // ARGB
    uint8_t colorWriteMask = 0xF;       // 1 red, 2 green, 4 blue, 8 alpha
    float depthBias = 0.0f;
    float slopeScaleDepthBias = 0.0f;

    bool operator==(const SRenderState&) const = default;
};

enum class EAddress : uint8_t { Wrap = 1, Mirror, Clamp, Border, MirrorOnce };
enum class EFilter : uint8_t { None = 0, Point, Linear, Anisotropic };

// Sampler state of one texture unit; defaults are Direct3D's.
struct SSamplerState {
    EAddress addressU = EAddress::Wrap;
    EAddress addressV = EAddress::Wrap;
    EAddress addressW = EAddress::Wrap;
    EFilter magFilter = EFilter::Point;
    EFilter minFilter = EFilter::Point;
    EFilter mipFilter = EFilter::None;
    uint32_t borderColor = 0;  // ARGB
    uint8_t maxAnisotropy = 1;
    uint8_t maxMipLevel = 0;   // most detailed level used
    float mipLodBias = 0.0f;

    bool operator==(const SSamplerState&) const = default;
};

} // namespace Gpu
