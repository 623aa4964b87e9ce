// Tokens of effect-file text and the lexer that makes them. Effect files come
// from many editors: any bytes may stand in comments and strings (8-bit code
// pages, a UTF-8 byte-order mark), lines end in LF, CR LF or CR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GpuFx {

enum class FxTok : uint8_t {
    End,
    Ident,
    Number,
    String,     // text keeps its quotes
    Punct,
    Directive,  // a preprocessor line handed on as it stands (#pragma)
};

struct FxToken {
    FxTok kind = FxTok::End;
    bool lineStart = false;    // first token on its line
    bool spaceBefore = false;  // white space or a comment precedes it
    uint32_t file = 0;         // index into the file table of the source
    uint32_t line = 0;         // 1-based
    std::string text;

    bool Is(std::string_view t) const { return kind != FxTok::String && text == t; }
};

// Where a problem was found, and what it is.
struct FxError {
    uint32_t file = 0;
    uint32_t line = 0;
    std::string message;
};

// Splits text into tokens. Fails on a byte that cannot start a token, an
// unterminated comment or string, or more than maxTokens tokens.
bool LexFxText(std::string_view text, uint32_t file, std::vector<FxToken>& out, FxError& error,
               size_t maxTokens);

// A string token's content without its quotes (escapes kept as written, except \" and \\).
std::string FxStringValue(const FxToken& token);

} // namespace GpuFx
