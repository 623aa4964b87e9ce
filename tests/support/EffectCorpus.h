// The real-world effect corpus (../shared/corpus/fx): its MANIFEST.tsv rows
// and the macros the files' hosts pass when they compile them. Shared by the
// corpus test and the corpus benchmark; header only, so the benchmark needs
// no test library.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"

namespace EffectCorpus {

struct SRow {
    std::string path;      // stored_path, relative to the corpus folder
    std::string features;  // notable_features
};

// Include-only files are compiled through the files that include them.
inline bool IncludeOnly(const SRow& row)
{
    return row.features.rfind("include-only", 0) == 0;
}

// Direct3D 10/11 effects and effects with live shader assembly: refused.
inline bool MustBeRefused(const std::string& path)
{
    return path.rfind("d3d10/", 0) == 0 || path.rfind("asm/", 0) == 0;
}

inline std::vector<SRow> ReadManifest(const std::string& file)
{
    std::vector<SRow> rows;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> columns;
        std::stringstream split(line);
        for (std::string column; std::getline(split, column, '\t');)
            columns.push_back(column);
        if (columns.size() >= 7)
            rows.push_back({columns[0], columns[6]});
    }
    return rows;
}

// Macros the hosts of these files define when they compile them, by path prefix.
struct SHostMacros {
    const char* prefix;
    std::vector<const char*> defines;
};

inline const std::vector<SHostMacros>& HostMacroTable()
{
    static const std::vector<SHostMacros> table = {
        // DSfix and GeDoSaTo prepend the frame size and the user's SSAO strength.
        {"PeterTh__dsfix/", {"PIXEL_SIZE=float2(1.0/1280.0,1.0/720.0)", "SCREEN_SIZE=float2(1280.0,720.0)",
                             "SSAO_STRENGTH_MEDIUM", "USE_SRGB=true"}},
        {"PeterTh__gedosato/", {"PIXEL_SIZE=float2(1.0/1280.0,1.0/720.0)", "SCREEN_SIZE=float2(1280.0,720.0)",
                                "SSAO_STRENGTH_MEDIUM", "USE_SRGB=true"}},
        // The Direct3D 10 sample compiles this file with D3D10 defined (its
        // Direct3D 9 path, without it, is a plain Direct3D 9 effect).
        {"d3d10/walbourn__directx-sdk-legacy-samples/Direct3D10/MultiStreamRendering/", {"D3D10"}},
    };
    return table;
}

inline GpuFx::FxDefines HostMacros(const std::string& path)
{
    GpuFx::FxDefines defines;
    for (const SHostMacros& host : HostMacroTable())
        if (path.rfind(host.prefix, 0) == 0)
            for (const char* text : host.defines) {
                GpuFx::FxDefine define;
                if (GpuFx::FxParseDefine(text, define))
                    defines.push_back(define);
            }
    return defines;
}

} // namespace EffectCorpus
