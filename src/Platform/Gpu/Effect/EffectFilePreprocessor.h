// The preprocessor of effect files: #define (with arguments, # and ##), #undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #include (looked up beside the including
// file, then beside each file that included it, up to the main file, as the
// Direct3D 9 compiler's default include handler does), #error, and macros the
// host passes at compile time (as D3DXMACRO does); "#pragma pack_matrix" is handed on, other pragmas are dropped.
//
// Hostile input is refused, not followed: file size, token count, include depth,
// conditional depth, macro nesting and the total size of macro expansions are all
// bounded, so a recursive or exponentially growing macro ends with an error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileToken.h"

namespace GpuFx {

// Reads an included file; path is the resolved native path. False when it cannot be read.
using FxIncludeReader = std::function<bool(const std::string& path, std::string& bytes)>;

// Reads a file from disk, taking '\' as a separator and, where the path does not
// exist as written, matching each component without regard to ASCII case.
bool ReadFxFileFromDisk(const std::string& path, std::string& bytes);

struct FxPreprocessed {
    std::vector<std::string> files;  // file table: [0] is the main file
    std::vector<FxToken> tokens;
};

// A macro the host defines before the text is read: "NAME" or "NAME=VALUE"
// ("NAME" alone means 1).
struct FxDefine {
    std::string name;
    std::string value = "1";
};
using FxDefines = std::vector<FxDefine>;

// "NAME[=VALUE]" as a define; false when NAME is not an identifier.
bool FxParseDefine(const std::string& text, FxDefine& out);

struct FxPreprocessLimits {
    size_t maxFileBytes = 16u << 20;
    size_t maxTokens = 1u << 20;          // after expansion
    size_t maxExpansionTokens = 256u << 10; // produced by all macro expansions together
    int maxIncludeDepth = 16;
    int maxConditionalDepth = 256;
    int maxMacroDepth = 128;
};

// Preprocesses text that came from file fileName (used for messages and to find
// includes; may be empty for text from memory, whose includes are then relative
// to the current directory).
bool PreprocessFx(std::string_view text, const std::string& fileName, const FxIncludeReader& reader,
                  FxPreprocessed& out, FxError& error, const FxPreprocessLimits& limits = {},
                  const FxDefines& defines = {});

} // namespace GpuFx
