// Fuzz target for the effect front end: any bytes are preprocessed (includes
// resolve to a small in-memory file) and read as an effect file (with the
// code cut for each entry point, constructors rewritten and shader-array
// index expressions evaluated), and read as our compiled form. glslang is left out: it is a library we call, not a
// reader of ours, and its own parser is fuzzed upstream.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Gpu/Effect/EffectFileEntryCode.h"
#include "Platform/Gpu/Effect/EffectFileIdioms.h"
#include "Platform/Gpu/Effect/EffectFileParser.h"
#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"
#include "Platform/Gpu/Effect/EffectFileSelector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GpuFx::FxPreprocessed source;
    GpuFx::FxError error;
    const auto reader = [&](const std::string&, std::string& out) {
        out = "float4 Included; #define INCLUDED 1\n";
        return true;
    };
    if (GpuFx::PreprocessFx(bytes, "fuzz.fx", reader, source, error)) {
        GpuFx::FxParsed parsed;
        if (GpuFx::ParseFx(source, parsed, error)) {
            for (const GpuFx::FxShaderEntry& entry : parsed.model.shaders) {
                std::vector<GpuFx::FxToken> code = GpuFx::FxCodeForEntry(parsed.hlsl, entry);
                std::set<std::pair<uint32_t, uint32_t>> lines;
                for (const GpuFx::FxToken& t : code)
                    lines.insert({t.file, t.line});
                GpuFx::FxRewriteConstructors(code, lines);
            }
            const GpuFx::FxSelectorLookup one = [](const std::string&, bool, uint32_t, float& value) {
                value = 1;
                return true;
            };
            for (const GpuFx::FxTechnique& technique : parsed.model.techniques)
                for (const GpuFx::FxPass& pass : technique.passes)
                    for (const GpuFx::FxShaderChoice* choice : {&pass.vertex, &pass.pixel}) {
                        float value = 0;
                        std::string message;
                        if (!choice->selector.empty())
                            GpuFx::FxEvalSelector(choice->selector, one, value, message);
                    }
        }
    }
    GpuFx::FxCompiledEffect compiled;
    std::string reason;
    if (GpuFx::FxReadBinary(bytes, compiled, reason))
        GpuFx::FxWriteBinary(compiled);
    return 0;
}
