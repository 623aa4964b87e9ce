// State names and enumerated values of effect passes and sampler_state bodies.
#include "Platform/Gpu/Effect/EffectFileStates.h"

#include <cstring>
#include <string>

#include "Rtl/Str.h"

namespace GpuFx {

using Str::EqualsNoCase;

namespace {

// Pairs an enumerated name with its Direct3D 9 numeric value.
struct Named {
    const char* name;
    uint32_t value;
};

struct StateName {
    const char* name;
    FxStateId id;
};

// FxFindState searches this table first, matching names without regard to ASCII case.
const StateName kStates[] = {
    {"ZEnable", FXS_ZENABLE}, {"ZWriteEnable", FXS_ZWRITEENABLE}, {"ZFunc", FXS_ZFUNC},
    {"CullMode", FXS_CULLMODE}, {"FillMode", FXS_FILLMODE}, {"AlphaBlendEnable", FXS_ALPHABLENDENABLE},
    {"SrcBlend", FXS_SRCBLEND}, {"DestBlend", FXS_DESTBLEND}, {"BlendOp", FXS_BLENDOP},
    {"SeparateAlphaBlendEnable", FXS_SEPARATEALPHABLENDENABLE}, {"SrcBlendAlpha", FXS_SRCBLENDALPHA},
    {"DestBlendAlpha", FXS_DESTBLENDALPHA}, {"BlendOpAlpha", FXS_BLENDOPALPHA}, {"BlendFactor", FXS_BLENDFACTOR},
    {"AlphaTestEnable", FXS_ALPHATESTENABLE}, {"AlphaRef", FXS_ALPHAREF}, {"AlphaFunc", FXS_ALPHAFUNC},
    {"ColorWriteEnable", FXS_COLORWRITEENABLE}, {"StencilEnable", FXS_STENCILENABLE},
    {"StencilFunc", FXS_STENCILFUNC}, {"StencilRef", FXS_STENCILREF}, {"StencilMask", FXS_STENCILMASK},
    {"StencilWriteMask", FXS_STENCILWRITEMASK}, {"StencilFail", FXS_STENCILFAIL},
    {"StencilZFail", FXS_STENCILZFAIL}, {"StencilPass", FXS_STENCILPASS},
    {"TwoSidedStencilMode", FXS_TWOSIDEDSTENCILMODE}, {"CCW_StencilFunc", FXS_CCW_STENCILFUNC},
    {"CCW_StencilFail", FXS_CCW_STENCILFAIL}, {"CCW_StencilZFail", FXS_CCW_STENCILZFAIL},
    {"CCW_StencilPass", FXS_CCW_STENCILPASS}, {"ScissorTestEnable", FXS_SCISSORTESTENABLE},
    {"DepthBias", FXS_DEPTHBIAS}, {"SlopeScaleDepthBias", FXS_SLOPESCALEDEPTHBIAS},
    {"VertexShader", FXS_VERTEXSHADER}, {"PixelShader", FXS_PIXELSHADER},
    {"Texture", FXS_TEXTURE}, {"AddressU", FXS_ADDRESSU}, {"AddressV", FXS_ADDRESSV},
    {"AddressW", FXS_ADDRESSW}, {"MinFilter", FXS_MINFILTER}, {"MagFilter", FXS_MAGFILTER},
    {"MipFilter", FXS_MIPFILTER}, {"MaxAnisotropy", FXS_MAXANISOTROPY}, {"BorderColor", FXS_BORDERCOLOR},
    {"SRGBTexture", FXS_SRGBTEXTURE}, {"MipMapLodBias", FXS_MIPMAPLODBIAS}, {"MaxMipLevel", FXS_MAXMIPLEVEL},
};

// Direct3D 9 states we know but do not apply (fixed-function pipeline and friends).
const char* const kUnsupported[] = {
    "Lighting", "SpecularEnable", "FogEnable", "FogColor", "FogTableMode", "FogVertexMode", "FogStart", "FogEnd",
    "FogDensity", "RangeFogEnable", "ShadeMode", "DitherEnable", "LastPixel", "Ambient", "ColorVertex",
    "LocalViewer", "NormalizeNormals", "DiffuseMaterialSource", "SpecularMaterialSource",
    "AmbientMaterialSource", "EmissiveMaterialSource", "VertexBlend", "ClipPlaneEnable", "PointSize",
    "PointSize_Min", "PointSize_Max", "PointSpriteEnable", "PointScaleEnable", "PointScale_A", "PointScale_B",
    "PointScale_C", "MultiSampleAntialias", "MultiSampleMask", "PatchEdgeStyle", "DebugMonitorToken",
    "IndexedVertexBlendEnable", "TweenFactor", "PositionDegree", "NormalDegree", "AntialiasedLineEnable",
    "MinTessellationLevel", "MaxTessellationLevel", "AdaptiveTess_X", "AdaptiveTess_Y", "AdaptiveTess_Z",
    "AdaptiveTess_W", "EnableAdaptiveTessellation", "ColorWriteEnable1", "ColorWriteEnable2",
    "ColorWriteEnable3", "SRGBWriteEnable", "Wrap0", "Wrap1", "Wrap2", "Wrap3", "Wrap4", "Wrap5", "Wrap6",
    "Wrap7", "Wrap8", "Wrap9", "Wrap10", "Wrap11", "Wrap12", "Wrap13", "Wrap14", "Wrap15", "TextureFactor",
    "ClipPlane", "ClipPlaneEnable", "ColorOp", "ColorArg0", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg0",
    "AlphaArg1", "AlphaArg2", "ResultArg", "BumpEnvMat00", "BumpEnvMat01", "BumpEnvMat10", "BumpEnvMat11",
    "TexCoordIndex", "BumpEnvLScale", "BumpEnvLOffset", "TextureTransformFlags", "Constant", "Sampler",
    "ElementIndex", "DMapOffset", "VertexShaderConstant", "PixelShaderConstant", "VertexShaderConstantF",
    "PixelShaderConstantF", "VertexShaderConstantB", "PixelShaderConstantB", "VertexShaderConstantI",
    "PixelShaderConstantI", "VertexShaderConstant1", "VertexShaderConstant2", "VertexShaderConstant3",
    "VertexShaderConstant4", "PixelShaderConstant1", "PixelShaderConstant2", "PixelShaderConstant3",
    "PixelShaderConstant4", "FVF", "World", "View", "Projection", "WorldMatrix", "ViewTransform",
    "ProjectionTransform", "Texture0", "LightEnable", "LightType", "LightDiffuse", "LightSpecular",
    "LightAmbient", "LightPosition", "LightDirection", "LightRange", "LightFalloff", "LightAttenuation0",
    "LightAttenuation1", "LightAttenuation2", "LightTheta", "LightPhi", "MaterialDiffuse", "MaterialAmbient",
    "MaterialSpecular", "MaterialEmissive", "MaterialPower", "TextureTransform", "CullFaceEnable",
    "Clipping", "ZBias", "AlphaBlendEnable1", "ElementIndex", "DMapOffset",
};

// These are the D3DCMP numbers that the alpha test epilogue compares against, from 1 (never) to 8
// (always).
const Named kCompare[] = {{"Never", 1}, {"Less", 2}, {"Equal", 3}, {"LessEqual", 4}, {"Greater", 5},
                          {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const Named kBlend[] = {{"Zero", 1}, {"One", 2}, {"SrcColor", 3}, {"InvSrcColor", 4}, {"SrcAlpha", 5},
                        {"InvSrcAlpha", 6}, {"DestAlpha", 7}, {"InvDestAlpha", 8}, {"DestColor", 9},
                        {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12},
                        {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15}};
const Named kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const Named kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
const Named kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
const Named kStencilOp[] = {{"Keep", 1}, {"Zero", 2}, {"Replace", 3}, {"IncrSat", 4}, {"DecrSat", 5},
                            {"Invert", 6}, {"Incr", 7}, {"Decr", 8}};
// Only UseW is listed. true and false are turned into 1 and 0 before any table is consulted.
const Named kZBuffer[] = {{"UseW", 2}};
// Each name gives one bit: Red 1, Green 2, Blue 4, Alpha 8.
const Named kColorWrite[] = {{"Red", 1}, {"Green", 2}, {"Blue", 4}, {"Alpha", 8}};
const Named kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
// Values 4 and 5 have no name here, so they cannot be written by name.
const Named kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}, {"PyramidalQuad", 6},
                         {"GaussianQuad", 7}};

// Removes the prefix, ignoring case, only when the name is longer than the prefix. Then it scans
// the table ignoring case. Example: "D3DBLEND_SRCALPHA" becomes "SRCALPHA" and gives 5; "srcalpha"
// gives 5 as well. A name that is the bare prefix stays whole and is not found.
template <size_t N>
bool FindIn(const Named (&table)[N], std::string_view name, const char* prefix, uint32_t& value)
{
    const size_t prefixLength = std::strlen(prefix);
    if (name.size() > prefixLength && EqualsNoCase(name.substr(0, prefixLength), prefix))
        name.remove_prefix(prefixLength);
    for (const Named& entry : table)
        if (EqualsNoCase(name, entry.name)) {
            value = entry.value;
            return true;
        }
    return false;
}

} // namespace

// Known states win over the unsupported list. A name found in neither gives FXS_UNKNOWN, so a
// caller can tell a state it knows but ignores from a misspelling.
FxStateId FxFindState(std::string_view name)
{
    for (const StateName& state : kStates)
        if (EqualsNoCase(name, state.name))
            return state.id;
    for (const char* unsupported : kUnsupported)
        if (EqualsNoCase(name, unsupported))
            return FXS_UNSUPPORTED;
    return FXS_UNKNOWN;
}

// The kind depends only on the order of the FxStateId values. Render states lie strictly between
// FXS_UNKNOWN and FXS_RENDER_LAST, and sampler states run from FXS_TEXTURE up to, but not
// including, FXS_SAMPLER_LAST. The render range is tested before the shader ids.
FxStateKind FxKindOfState(FxStateId id)
{
    if (id > FXS_UNKNOWN && id < FXS_RENDER_LAST)
        return FxStateKind::RenderState;
    if (id == FXS_VERTEXSHADER || id == FXS_PIXELSHADER)
        return FxStateKind::Shader;
    if (id >= FXS_TEXTURE && id < FXS_SAMPLER_LAST)
        return FxStateKind::SamplerState;
    return id == FXS_UNSUPPORTED ? FxStateKind::Unsupported : FxStateKind::Unknown;
}

// "true" and "false" are accepted for every state, without regard to case. Example: "ZEnable =
// true" gives 1, and "D3DZB_USEW" for ZEnable gives 2. A state with no named values, such as
// StencilRef, returns false for any other name.
bool FxStateEnumValue(FxStateId id, std::string_view name, uint32_t& value)
{
    if (EqualsNoCase(name, "true")) {
        value = 1;
        return true;
    }
    if (EqualsNoCase(name, "false")) {
        value = 0;
        return true;
    }
    switch (id) {
    case FXS_ZFUNC:
    case FXS_ALPHAFUNC:
    case FXS_STENCILFUNC:
    case FXS_CCW_STENCILFUNC:
        return FindIn(kCompare, name, "D3DCMP_", value);
    case FXS_SRCBLEND:
    case FXS_DESTBLEND:
    case FXS_SRCBLENDALPHA:
    case FXS_DESTBLENDALPHA:
        return FindIn(kBlend, name, "D3DBLEND_", value);
    case FXS_BLENDOP:
    case FXS_BLENDOPALPHA:
        return FindIn(kBlendOp, name, "D3DBLENDOP_", value);
    case FXS_CULLMODE:
        return FindIn(kCull, name, "D3DCULL_", value);
    case FXS_FILLMODE:
        return FindIn(kFill, name, "D3DFILL_", value);
    case FXS_STENCILFAIL:
    case FXS_STENCILZFAIL:
    case FXS_STENCILPASS:
    case FXS_CCW_STENCILFAIL:
    case FXS_CCW_STENCILZFAIL:
    case FXS_CCW_STENCILPASS:
        return FindIn(kStencilOp, name, "D3DSTENCILOP_", value);
    case FXS_ZENABLE:
        return FindIn(kZBuffer, name, "D3DZB_", value);
    case FXS_COLORWRITEENABLE:
        return FindIn(kColorWrite, name, "D3DCOLORWRITEENABLE_", value);
    case FXS_ADDRESSU:
    case FXS_ADDRESSV:
    case FXS_ADDRESSW:
        return FindIn(kAddress, name, "D3DTADDRESS_", value);
    case FXS_MINFILTER:
    case FXS_MAGFILTER:
    case FXS_MIPFILTER:
        return FindIn(kFilter, name, "D3DTEXF_", value);
    // States outside the cases above, such as StencilRef or MaxAnisotropy, have no names other
    // than true and false, so any other text fails here.
    default:
        return false;
    }
}

} // namespace GpuFx
