// Fuzz target for the effect front end: any bytes are preprocessed (includes
// resolve to a small in-memory file) and read as an effect file, and read as
// our compiled form. glslang is left out: it is a library we call, not a
// reader of ours, and its own parser is fuzzed upstream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Gpu/Effect/FxParser.h"
#include "Platform/Gpu/Effect/FxPreprocessor.h"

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
        GpuFx::ParseFx(source, parsed, error);
    }
    GpuFx::FxCompiledEffect compiled;
    std::string reason;
    if (GpuFx::FxReadBinary(bytes, compiled, reason))
        GpuFx::FxWriteBinary(compiled);
    return 0;
}
