// The state names an effect pass or sampler_state body may assign, and the
// Direct3D 9 values of their enumerated names (SrcAlpha, LessEqual, Clamp...).
// Names compare without regard to case; a "D3DBLEND_"-style prefix is accepted.
#pragma once

#include <cstdint>
#include <string_view>

namespace GpuFx {

enum FxStateId : uint16_t {
    FXS_UNKNOWN = 0,
    // render states the effect applies
    FXS_ZENABLE,
    FXS_ZWRITEENABLE,
    FXS_ZFUNC,
    FXS_CULLMODE,
    FXS_FILLMODE,
    FXS_ALPHABLENDENABLE,
    FXS_SRCBLEND,
    FXS_DESTBLEND,
    FXS_BLENDOP,
    FXS_SEPARATEALPHABLENDENABLE,
    FXS_SRCBLENDALPHA,
    FXS_DESTBLENDALPHA,
    FXS_BLENDOPALPHA,
    FXS_BLENDFACTOR,
    FXS_ALPHATESTENABLE,
    FXS_ALPHAREF,
    FXS_ALPHAFUNC,
    FXS_COLORWRITEENABLE,
    FXS_STENCILENABLE,
    FXS_STENCILFUNC,
    FXS_STENCILREF,
    FXS_STENCILMASK,
    FXS_STENCILWRITEMASK,
    FXS_STENCILFAIL,
    FXS_STENCILZFAIL,
    FXS_STENCILPASS,
    FXS_TWOSIDEDSTENCILMODE,
    FXS_CCW_STENCILFUNC,
    FXS_CCW_STENCILFAIL,
    FXS_CCW_STENCILZFAIL,
    FXS_CCW_STENCILPASS,
    FXS_SCISSORTESTENABLE,
    FXS_DEPTHBIAS,
    FXS_SLOPESCALEDEPTHBIAS,
    FXS_RENDER_LAST,
    // shaders
    FXS_VERTEXSHADER,
    FXS_PIXELSHADER,
    // sampler states (in sampler_state bodies, or Sampler[n]-style in passes)
    FXS_TEXTURE,
    FXS_ADDRESSU,
    FXS_ADDRESSV,
    FXS_ADDRESSW,
    FXS_MINFILTER,
    FXS_MAGFILTER,
    FXS_MIPFILTER,
    FXS_MAXANISOTROPY,
    FXS_BORDERCOLOR,
    FXS_SRGBTEXTURE,
    FXS_MIPMAPLODBIAS,
    FXS_MAXMIPLEVEL,
    FXS_SAMPLER_LAST,
    // known names we accept and ignore with a message
    FXS_UNSUPPORTED,
};

enum class FxStateKind : uint8_t { RenderState, Shader, SamplerState, Unsupported, Unknown };

// The state of that name, FXS_UNSUPPORTED for a known Direct3D state we do not
// apply, FXS_UNKNOWN for anything else.
FxStateId FxFindState(std::string_view name);
FxStateKind FxKindOfState(FxStateId id);
// The Direct3D value of an enumerated name assigned to a state; false when the
// name means nothing for that state. TRUE/FALSE are accepted everywhere.
bool FxStateEnumValue(FxStateId id, std::string_view name, uint32_t& value);

// Direct3D 9 values used by the runtime.
enum : uint32_t {
    FX_CMP_NEVER = 1, FX_CMP_LESS, FX_CMP_EQUAL, FX_CMP_LESSEQUAL, FX_CMP_GREATER, FX_CMP_NOTEQUAL,
    FX_CMP_GREATEREQUAL, FX_CMP_ALWAYS,
};
enum : uint32_t {
    FX_BLEND_ZERO = 1, FX_BLEND_ONE, FX_BLEND_SRCCOLOR, FX_BLEND_INVSRCCOLOR, FX_BLEND_SRCALPHA,
    FX_BLEND_INVSRCALPHA, FX_BLEND_DESTALPHA, FX_BLEND_INVDESTALPHA, FX_BLEND_DESTCOLOR, FX_BLEND_INVDESTCOLOR,
    FX_BLEND_SRCALPHASAT, FX_BLEND_BOTHSRCALPHA, FX_BLEND_BOTHINVSRCALPHA, FX_BLEND_BLENDFACTOR,
    FX_BLEND_INVBLENDFACTOR,
};
enum : uint32_t { FX_BLENDOP_ADD = 1, FX_BLENDOP_SUBTRACT, FX_BLENDOP_REVSUBTRACT, FX_BLENDOP_MIN, FX_BLENDOP_MAX };
enum : uint32_t { FX_CULL_NONE = 1, FX_CULL_CW, FX_CULL_CCW };
enum : uint32_t { FX_FILL_POINT = 1, FX_FILL_WIREFRAME, FX_FILL_SOLID };
enum : uint32_t {
    FX_STENCILOP_KEEP = 1, FX_STENCILOP_ZERO, FX_STENCILOP_REPLACE, FX_STENCILOP_INCRSAT, FX_STENCILOP_DECRSAT,
    FX_STENCILOP_INVERT, FX_STENCILOP_INCR, FX_STENCILOP_DECR,
};
enum : uint32_t { FX_ADDRESS_WRAP = 1, FX_ADDRESS_MIRROR, FX_ADDRESS_CLAMP, FX_ADDRESS_BORDER, FX_ADDRESS_MIRRORONCE };
enum : uint32_t { FX_FILTER_NONE = 0, FX_FILTER_POINT, FX_FILTER_LINEAR, FX_FILTER_ANISOTROPIC };

} // namespace GpuFx
