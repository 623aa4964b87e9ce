// Lexer for effect-file text.
#include "Platform/Gpu/Effect/EffectFileToken.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace GpuFx {

namespace {

// Only ASCII letters and the underscore start a name. Bytes from 0x80 up, such as UTF-8 or 8-bit
// code-page text, are never identifier characters, so outside comments and strings they reach the
// punctuation check in LexToken and fail there.
bool IsIdentStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentChar(unsigned char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The loop in LexToken takes the first entry that matches, so a longer operator must come before
// any prefix of it. "<<=" is listed before "<<" so that it stays one token rather than "<<"
// followed by "=". Single-character operators are tried only after every entry here has missed.
const char* const kLongPuncts[] = {"<<=", ">>=", "##", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                   "||",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::", "->"};

class Lexer {
public:
    // The lexer works on its own normalised copy, so token text is cut from m_text and not from
    // the caller's buffer. The caller owns out and error and must keep them alive while Run
    // executes.
    Lexer(std::string_view text, uint32_t file, std::vector<FxToken>& out, FxError& error, size_t maxTokens)
        : m_text(Normalise(text)), m_file(file), m_out(out), m_error(error), m_maxTokens(maxTokens)
    {
    }

    // Skipping blanks and reading a token alternate until the text runs out. The limit compares
    // against the whole size of out, so tokens already in the vector when the lexer starts count
    // toward maxTokens.
    bool Run()
    {
        while (m_pos < m_text.size()) {
            if (!SkipSpaceAndComments())
                return false;
            if (m_pos >= m_text.size())
                break;
            if (m_out.size() >= m_maxTokens)
                return Fail("the file has too many tokens");
            if (!LexToken())
                return false;
        }
        return true;
    }

private:
    // Line ends become '\n', line continuations vanish, a byte-order mark is dropped.
    static std::string Normalise(std::string_view text)
    {
        // A UTF-8 byte-order mark is removed before line ends are examined, so it never reaches
        // LexToken as bytes that cannot start a token.
        if (text.size() >= 3 && !std::memcmp(text.data(), "\xEF\xBB\xBF", 3))
            text.remove_prefix(3);
        std::string result;
        result.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                c = '\n';
            }
            result.push_back(c);
        }
        // Continuations: a backslash right before a line end joins the lines but
        // keeps the line count by moving the newline behind the joined line.
        std::string joined;
        joined.reserve(result.size());
        size_t pendingNewlines = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            if (result[i] == '\\' && i + 1 < result.size() && result[i + 1] == '\n') {
                ++pendingNewlines;
                ++i;
                continue;
            }
            joined.push_back(result[i]);
            if (result[i] == '\n') {
                joined.append(pendingNewlines, '\n');
                pendingNewlines = 0;
            }
        }
        return joined;
    }

    bool Fail(const std::string& message)
    {
        // The error carries the line the scan has reached, which for an unterminated comment is
        // the line where that comment starts.
        m_error = FxError{m_file, m_line, message};
        return false;
    }

    // This sets the two flags that Emit copies into the next token and then clears. A NUL byte
    // counts as blank. A line comment stops before its '\n', so the newline branch still counts
    // that line and marks the line start.
    bool SkipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                m_lineStart = true;
                m_space = true;
            } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0') {
                ++m_pos;
                m_space = true;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
                m_space = true;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                // The newlines inside a block comment are added to m_line so that later tokens
                // keep their real line. m_lineStart is not set, so a token that follows a
                // multi-line comment on the same line is not marked as first on its line.
                const size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos)
                    return Fail("unterminated comment");
                for (size_t i = m_pos; i < end; ++i)
                    m_line += m_text[i] == '\n';
                m_pos = end + 2;
                m_space = true;
            } else {
                return true;
            }
        }
        return true;
    }

    // Token text is the range from start to m_pos, so the caller must advance m_pos past the token
    // before calling this.
    void Emit(FxTok kind, size_t start)
    {
        FxToken token;
        token.kind = kind;
        token.lineStart = m_lineStart;
        token.spaceBefore = m_space;
        token.file = m_file;
        token.line = m_line;
        token.text.assign(m_text, start, m_pos - start);
        m_out.push_back(std::move(token));
        m_lineStart = false;
        m_space = false;
    }

    bool LexToken()
    {
        const size_t start = m_pos;
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        if (IsIdentStart(c)) {
            while (m_pos < m_text.size() && IsIdentChar(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
            Emit(FxTok::Ident, start);
            return true;
        }
        // A number may begin with a dot when a digit follows, as in ".5". A dot followed by
        // anything else is handled as punctuation.
        if (IsDigit(c) || (c == '.' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]))) {
            LexNumber();
            Emit(FxTok::Number, start);
            return true;
        }
        // Both quote kinds go to LexString. There a single-quoted literal becomes a Number token,
        // and an unpaired quote becomes punctuation.
        if (c == '"' || c == '\'')
            return LexString(static_cast<char>(c), start);
        for (const char* p : kLongPuncts) {
            const size_t n = std::strlen(p);
            if (m_text.compare(m_pos, n, p) == 0) {
                m_pos += n;
                Emit(FxTok::Punct, start);
                return true;
            }
        }
        // strchr also matches the terminating NUL of its set, so the "&& c" keeps a zero byte out
        // of this branch.
        if (std::strchr("{}[]()<>;:,.=+-*/%!~?&|^#\\@$`", c) && c) {
            ++m_pos;
            Emit(FxTok::Punct, start);
            return true;
        }
        // The byte is reported in hexadecimal, so the message stays readable whatever code page
        // the file uses.
        char what[64];
        std::snprintf(what, sizeof what, "unexpected character 0x%02X", c);
        return Fail(what);
    }

    // Decimal, hexadecimal and floating forms with D3D's suffixes (f, h, l, u)
    // and the "1.#INF" spelling some tools write.
    void LexNumber()
    {
        // Advances m_pos while the predicate accepts the current byte. The byte is passed as
        // unsigned char so that std::isxdigit never receives a negative value.
        auto more = [&](auto pred) {
            while (m_pos < m_text.size() && pred(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
        };
        if (m_text.compare(m_pos, 2, "0x") == 0 || m_text.compare(m_pos, 2, "0X") == 0) {
            m_pos += 2;
            more([](unsigned char ch) { return std::isxdigit(ch) != 0; });
        } else {
            more(IsDigit);
            if (m_pos < m_text.size() && m_text[m_pos] == '.') {
                ++m_pos;
                // After "1." the spellings "#INF" and "#IND" are swallowed into the number, so
                // "1.#INF" is one token and not a number, a '#' and a name.
                if (m_text.compare(m_pos, 4, "#INF") == 0 || m_text.compare(m_pos, 4, "#IND") == 0)
                    m_pos += 4;
                more(IsDigit);
            }
            // The exponent, with its sign, is taken only when a digit follows. In "1e+x" the 'e'
            // is still taken by the suffix loop below, but '+' and 'x' become separate tokens.
            if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
                size_t p = m_pos + 1;
                if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
                    ++p;
                if (p < m_text.size() && IsDigit(m_text[p])) {
                    m_pos = p;
                    more(IsDigit);
                }
            }
        }
        // This catches suffixes such as "1.0f" and "10u". It also catches "0x1Fh" and "2D", which
        // become single tokens.
        more(IsIdentChar);  // suffixes, and pp-numbers such as "2D" that pasting may join
    }

    // A quote without its partner on the line stays a lone punctuation token:
    // text such as "don't" inside #if 0 must not stop the file.
    bool LexString(char quote, size_t start)
    {
        // The scan stops at the matching quote or at the end of the line. A backslash skips the
        // next byte unless that byte is a newline, so "a\"b" does not end at the escaped quote.
        size_t end = m_pos + 1;
        while (end < m_text.size() && m_text[end] != quote && m_text[end] != '\n') {
            if (m_text[end] == '\\' && end + 1 < m_text.size() && m_text[end + 1] != '\n')
                ++end;
            ++end;
        }
        // With no partner on the line, only the quote itself is emitted. Lexing resumes right
        // after it, so the rest of the line is read as ordinary tokens.
        if (end >= m_text.size() || m_text[end] != quote) {
            ++m_pos;
            Emit(FxTok::Punct, start);
            return true;
        }
        m_pos = end + 1;
        Emit(quote == '"' ? FxTok::String : FxTok::Number, start);
        return true;
    }

    std::string m_text;
    uint32_t m_file;
    std::vector<FxToken>& m_out;
    FxError& m_error;
    size_t m_maxTokens;
    size_t m_pos = 0;
    // Lines are counted from 1. This matches the 1-based line field of FxToken.
    uint32_t m_line = 1;
    bool m_lineStart = true;
    bool m_space = false;
};

} // namespace

// Each call builds a fresh Lexer, so no position or line state carries over between files. Tokens
// are appended to out.
bool LexFxText(std::string_view text, uint32_t file, std::vector<FxToken>& out, FxError& error, size_t maxTokens)
{
    return Lexer(text, file, out, error, maxTokens).Run();
}

std::string FxStringValue(const FxToken& token)
{
    std::string value;
    const std::string& t = token.text;
    // The first and last bytes, which are the quotes, are skipped. The test i + 2 < t.size() keeps
    // a backslash before the closing quote as written. For example, the token "a\"b" yields a"b.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == '\\' && i + 2 < t.size() && (t[i + 1] == '"' || t[i + 1] == '\\'))
            ++i;
        value.push_back(t[i]);
    }
    return value;
}

} // namespace GpuFx
