// CEffect: a Direct3D 9 effect on the GPU layer, shaped like ID3DXEffect.
//
// Create from effect source (.fx text) or from our compiled form (the bytes
// tell which; D3DX binaries are refused with a message). Errors and warnings
// go to the log with file and line; creation then returns null. Then:
//   lookup      GetParameterByName / GetParameterBySemantic / GetParameter(i),
//               GetParameterElement, GetTechniqueByName / GetTechnique(i),
//               GetPass(technique, i) / GetPassByName, GetAnnotation(object, i) /
//               GetAnnotationByName, and the *Desc calls for what they are;
//   values      SetFloat/SetInt/SetBool/SetVector/SetVectorArray/SetFloatArray/
//               SetMatrix/SetMatrixTranspose/SetTexture (parameters declared
//               `shared` live in the pool and are common to its effects), and
//               the matching Get calls, which also read annotations;
//   drawing     SetTechnique -> Begin -> BeginPass(i) -> draws -> CommitChanges
//               after changing values inside a pass -> EndPass ... -> End.
// A pass applies its render states on top of the state in force at Begin (the
// caller passes it, since it is the one that set it); End restores that state.
// Programs are linked on first use of a pass (LinkAll links them all ahead,
// Prepare also has them compiled for drawing).
// Handles are small integers, 0 meaning none; they stay valid for the effect's life.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileCompiler.h"
#include "Platform/Gpu/Effect/EffectPool.h"
#include "Platform/Gpu/Math/D3dxMath.h"
#include "Platform/Gpu/Program.h"
#include "Platform/Gpu/RenderState.h"

namespace Gpu {

class CDevice;
class CTexture;
class CVertexLayout;

using FXHANDLE = uint32_t;
constexpr FXHANDLE kNoHandle = 0;

struct SEffectCreateInfo {
    CDevice* device = nullptr;                 // null: no drawing (compile and inspect only)
    CEffectPool* pool = nullptr;               // optional; holds `shared` parameters
    GpuFx::FxIncludeReader reader = GpuFx::ReadFxFileFromDisk;
    GpuFx::FxDefines defines;                  // macros passed at compile time (sources only)
    std::vector<std::string>* messages = nullptr;  // also receives the messages of creation
};

class CEffect {
public:
    // Source or compiled bytes; fileName names them in messages and anchors includes.
    static std::unique_ptr<CEffect> Create(std::string_view bytes, const std::string& fileName,
                                           const SEffectCreateInfo& info);
    static std::unique_ptr<CEffect> CreateFromFile(const std::string& path, const SEffectCreateInfo& info);
    ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // The compiled form of this effect (see EffectBinary.h). It goes into
    // packages that authors share, so source files are named by their
    // file-name part only: messages stay readable, local folders stay private.
    std::string CompiledForm() const;
    const GpuFx::FxCompiledEffect& Compiled() const { return m_compiled; }
    const std::string& FileName() const { return m_fileName; }
    // Links the programs of every pass and shader variant; false with the first error.
    bool LinkAll(std::string* errors = nullptr);
    // What a first draw of every pass would do, done now (while loading): links
    // every program, makes the sampler objects of its samplers and has the
    // device compile it for the pass's states and the given vertex layout
    // (CDevice::WarmProgram). False with the first link error.
    bool Prepare(const CVertexLayout* layout = nullptr, std::string* errors = nullptr);

    // --- lookup ---
    unsigned ParameterCount() const { return static_cast<unsigned>(m_compiled.model.parameters.size()); }
    unsigned TechniqueCount() const { return static_cast<unsigned>(m_compiled.model.techniques.size()); }
    FXHANDLE GetParameter(FXHANDLE parent, unsigned index) const;
    FXHANDLE GetParameterByName(FXHANDLE parent, std::string_view name) const;
    FXHANDLE GetParameterBySemantic(FXHANDLE parent, std::string_view semantic) const;
    FXHANDLE GetParameterElement(FXHANDLE parameter, unsigned index) const;
    FXHANDLE GetTechnique(unsigned index) const;
    FXHANDLE GetTechniqueByName(std::string_view name) const;
    FXHANDLE GetPass(FXHANDLE technique, unsigned index) const;
    FXHANDLE GetPassByName(FXHANDLE technique, std::string_view name) const;
    // Annotations of a parameter, technique or pass.
    FXHANDLE GetAnnotation(FXHANDLE object, unsigned index) const;
    FXHANDLE GetAnnotationByName(FXHANDLE object, std::string_view name) const;
    const GpuFx::FxParameter* GetParameterDesc(FXHANDLE parameter) const;
    const GpuFx::FxTechnique* GetTechniqueDesc(FXHANDLE technique) const;
    const GpuFx::FxPass* GetPassDesc(FXHANDLE pass) const;
    const GpuFx::FxAnnotation* GetAnnotationDesc(FXHANDLE annotation) const;

    // --- values (parameters; the getters also read annotations) ---
    bool SetFloat(FXHANDLE h, float value);
    bool SetInt(FXHANDLE h, int value);
    bool SetBool(FXHANDLE h, bool value);
    bool SetFloatArray(FXHANDLE h, const float* values, unsigned count);
    bool SetVector(FXHANDLE h, const D3DXVECTOR4* value);
    bool SetVectorArray(FXHANDLE h, const D3DXVECTOR4* values, unsigned count);
    bool SetMatrix(FXHANDLE h, const D3DXMATRIX* value);
    bool SetMatrixTranspose(FXHANDLE h, const D3DXMATRIX* value);
    bool SetTexture(FXHANDLE h, const CTexture* texture);
    bool GetFloat(FXHANDLE h, float* value) const;
    bool GetInt(FXHANDLE h, int* value) const;
    bool GetBool(FXHANDLE h, bool* value) const;
    bool GetVector(FXHANDLE h, D3DXVECTOR4* value) const;
    bool GetMatrix(FXHANDLE h, D3DXMATRIX* value) const;
    bool GetString(FXHANDLE h, std::string* value) const;
    bool GetTexture(FXHANDLE h, const CTexture** texture) const;

    // --- drawing ---
    bool SetTechnique(FXHANDLE technique);
    FXHANDLE GetCurrentTechnique() const { return m_technique; }
    bool Begin(unsigned* passes, uint32_t flags, const SRenderState& outside = SRenderState());
    bool BeginPass(unsigned pass);
    // Sends values changed inside a pass to the program.
    bool CommitChanges();
    bool EndPass();
    bool End();

    // The reset path: programs and values survive a back-buffer change on
    // OpenGL; textures are set again by their owners after OnResetDevice.
    void OnLostDevice() { m_lost = true; }
    void OnResetDevice() { m_lost = false; }
    bool Lost() const { return m_lost; }

private:
    struct SAnnotationRef {
        FXHANDLE owner;
        const GpuFx::FxAnnotation* annotation;
    };
    struct SBinding {
        const SConstant* constant;
        int parameter;  // -1: the alpha-test member
    };
    struct SLinked {
        std::unique_ptr<CProgram> program;
        std::vector<SBinding> bindings;
    };
    // Running state of a technique between Begin and End.
    struct SStencil {
        bool enable = false, twoSided = false;
        uint32_t func = 8, ref = 0, mask = 0xFFFFFFFF, writeMask = 0xFFFFFFFF;
        uint32_t fail = 1, zFail = 1, pass = 1, ccwFunc = 8, ccwFail = 1, ccwZFail = 1, ccwPass = 1;
    };
    struct SPassState {
        SRenderState render;
        SStencil stencil;
        bool alphaTest = false;
        uint32_t alphaFunc = 8;
        float alphaRef = 0.0f;
        int scissor = -1;  // -1: as outside the effect
    };

    CEffect() = default;
    void Init(GpuFx::FxCompiledEffect compiled, const std::string& fileName, const SEffectCreateInfo& info);
    void Report(int level, const std::string& message) const;
    void ReportOnce(const std::string& message);

    int ParameterIndex(FXHANDLE h, unsigned* element) const;
    SEffectValue* Value(FXHANDLE h, const GpuFx::FxParameter** desc, unsigned* element);
    const SEffectValue* Value(FXHANDLE h, const GpuFx::FxParameter** desc, unsigned* element) const;
    bool WriteNumbers(FXHANDLE h, const float* values, size_t count, size_t stride, size_t perItem);
    bool WriteMatrix(FXHANDLE h, const D3DXMATRIX* value, bool transpose);
    float ScalarOf(const GpuFx::FxStateAssign& state) const;

    struct SPin {  // one parameter held at a value while index expressions are evaluated
        std::string name;
        float value;
    };
    std::set<std::pair<int, int>> ProgramsOf(const GpuFx::FxPass& pass) const;
    int EntryIndex(const GpuFx::FxShaderChoice& choice, const SPin* pin, std::string* problem) const;
    SLinked* Program(int vertexEntry, int pixelEntry, const std::string& where);
    int GlslParameter(const std::string& glslName) const;
    void UploadParameters(SLinked& linked);
    void BindTextures(const SLinked& linked);
    SSamplerState SamplerStateOf(const GpuFx::FxParameter& sampler) const;
    void ApplyState(const GpuFx::FxStateAssign& state);
    void ApplyPassState();

    GpuFx::FxCompiledEffect m_compiled;
    std::string m_fileName;
    CDevice* m_device = nullptr;
    TRef<CEffectPool> m_pool;
    std::vector<std::string> m_reported;          // messages said once
    std::vector<SEffectValue> m_ownValues;        // one per parameter
    std::vector<SEffectValue*> m_values;          // own or shared
    std::map<std::string, int> m_parameterIndex;  // by name
    std::vector<SAnnotationRef> m_annotations;
    std::map<std::pair<int, int>, SLinked> m_programs;  // (vertex entry, pixel entry), -1 pass-through
    FXHANDLE m_technique = kNoHandle;
    bool m_begun = false;
    int m_pass = -1;
    SLinked* m_current = nullptr;
    SRenderState m_outside;
    SPassState m_state;
    bool m_lost = false;
};

} // namespace Gpu
