// Preprocessor of effect files (see EffectFilePreprocessor.h for what it accepts and refuses).
#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "Rtl/File.h"
#include "Rtl/Str.h"

namespace GpuFx {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

namespace {

// Matches each missing component of path without regard to ASCII case.
fs::path ResolveNoCase(const fs::path& path)
{
    // The error_code overloads keep a missing or unreadable path from throwing, and a failed check
    // counts as not existing.
    std::error_code ec;
    if (fs::exists(path, ec))
        return path;
    // The walk starts at the root for an absolute path and at the current directory otherwise. For
    // example, "Shaders/common.fxh" is rebuilt one component at a time under ".".
    fs::path resolved = path.is_absolute() ? path.root_path() : fs::path(".");
    for (const fs::path& part : path.relative_path()) {
        fs::path next = resolved / part;
        // A component is searched for only when it is absent as spelled. The first directory entry
        // whose lowercased name equals the lowercased component replaces it. If no entry matches,
        // the given spelling is kept and the walk goes on with it.
        if (!fs::exists(next, ec)) {
            std::string wanted = part.string();
            std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
            for (const auto& entry : fs::directory_iterator(resolved, ec)) {
                std::string name = entry.path().filename().string();
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                if (name == wanted) {
                    next = entry.path();
                    break;
                }
            }
        }
        resolved = next;
    }
    // The result may still name nothing, and reading it then fails in IFile::ReadWholeFile.
    return resolved;
}

} // namespace

bool ReadFxFileFromDisk(const std::string& path, std::string& bytes)
{
    // Backslashes become forward slashes so that paths written Windows-style split into components
    // before the case-insensitive lookup.
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return IFile::ReadWholeFile(ResolveNoCase(native), bytes);
}

// ---------------------------------------------------------------------------
// Preprocessor
// ---------------------------------------------------------------------------

namespace {

// A macro from #define or from the host. It is object-like while function is false. params holds
// the parameter names in order, with __VA_ARGS__ last for a variadic macro, and body is the
// replacement list, kept unexpanded.
struct Macro {
    bool function = false;
    bool variadic = false;
    std::vector<std::string> params;
    std::vector<FxToken> body;
};

// Text saved as UTF-16 (with its byte-order mark) as UTF-8; empty for other text.
std::string FromUtf16(std::string_view text)
{
    // Only a leading byte-order mark selects UTF-16: FF FE means little-endian and FE FF means
    // big-endian. Anything else yields an empty string, so the caller keeps the original bytes.
    if (text.size() < 2 || !((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return {};
    const bool little = text[0] == '\xFF';
    std::u16string units;
    // Byte pairs after the mark become code units, and an odd trailing byte is dropped. For
    // example, little-endian bytes 41 00 give unit 0x0041.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(text[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(text[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return Str::Utf16ToUtf8(units);
}

// One open #if group. parentActive records whether the enclosing text was being read, so a group
// inside a skipped region never becomes active, whatever its conditions say.
struct Conditional {
    bool active;     // this branch is being read
    bool taken;      // some branch of the group was taken
    bool parentActive;
};

using TokenList = std::vector<FxToken>;

// Each file is lexed and its lines are split into directives and text. Active text is
// macro-expanded into m_out.tokens, and an included file is processed in place at its #include.
// Macros persist across files. The first failure stores m_error, and every caller then returns
// false at once.
class Preprocessor {
public:
    Preprocessor(const FxIncludeReader& reader, FxPreprocessed& out, FxError& error, const FxPreprocessLimits& limits)
        : m_reader(reader), m_out(out), m_error(error), m_limits(limits)
    {
    }

    bool Run(std::string_view text, const std::string& fileName, const FxDefines& defines)
    {
        // File index 0 is the main file. A source without a name gets a placeholder and is flagged
        // as read from memory, because it has no directory to search beside.
        m_out.files.push_back(fileName.empty() ? std::string("(memory)") : fileName);
        m_includedBy.push_back(0);
        m_mainFromMemory = fileName.empty();
        // Host defines are installed before any text is read, so the source can test, undefine or
        // redefine them.
        for (const FxDefine& define : defines)
            if (!Predefine(define))
                return false;
        return ProcessFile(text, 0, 0);
    }

private:
    // Records the file and line of the token and returns false, so callers can write return
    // Fail(...).
    bool Fail(const FxToken& at, const std::string& message)
    {
        m_error = FxError{at.file, at.line, message};
        return false;
    }

    bool FailFile(uint32_t file, const std::string& message)
    {
        m_error = FxError{file, 0, message};
        return false;
    }

    bool ProcessFile(std::string_view text, uint32_t file, int depth)
    {
        // The size limit applies to the raw bytes, before any UTF-16 conversion.
        if (text.size() > m_limits.maxFileBytes)
            return FailFile(file, "the file is too large");
        const std::string utf8 = FromUtf16(text);
        if (!utf8.empty())
            text = utf8;
        TokenList tokens;
        // LexFxText writes its own message into m_error on failure.
        if (!LexFxText(text, file, tokens, m_error, m_limits.maxTokens))
            return false;
        std::vector<Conditional> conditionals;
        TokenList pending;
        size_t i = 0;
        while (i < tokens.size()) {
            // Each pass takes one logical line, from tokens[i] up to the next token flagged
            // lineStart.
            size_t end = i + 1;
            while (end < tokens.size() && !tokens[end].lineStart)
                ++end;
            const bool active = conditionals.empty() || conditionals.back().active;
            // Directive lines are examined even in skipped regions, because #elif, #else and
            // #endif must still be seen to close them.
            if (tokens[i].Is("#") && tokens[i].lineStart) {
                // Text gathered so far is expanded before the directive acts. A #define or #undef
                // therefore affects only later lines, and included tokens land after the text that
                // precedes the #include.
                if (active && !Flush(pending))
                    return false;
                TokenList line(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                               tokens.begin() + static_cast<std::ptrdiff_t>(end));
                if (!Directive(line, conditionals, depth))
                    return false;
            } else if (active) {
                // Active lines are collected instead of being expanded one at a time, so a
                // function-like macro call whose arguments span several lines is still gathered as
                // one call.
                pending.insert(pending.end(), std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(i)),
                               std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(end)));
            }
            i = end;
        }
        // conditionals is local to this call, so every file, included ones too, must close all of
        // its own groups.
        if (!conditionals.empty())
            return FailFile(file, "#if without #endif");
        return Flush(pending);
    }

    // Expands pending into the output with no macros marked active, and clears pending whether or
    // not expansion succeeds.
    bool Flush(TokenList& pending)
    {
        if (pending.empty())
            return true;
        std::vector<std::string> active;
        const bool ok = Expand(pending, m_out.tokens, active, 0);
        pending.clear();
        // This limit counts the output of all files together; Expand checks it as well during each
        // macro.
        if (ok && m_out.tokens.size() > m_limits.maxTokens)
            return Fail(m_out.tokens.back(), "the effect has too many tokens");
        return ok;
    }

    // --- directives ---------------------------------------------------------

    bool Directive(const TokenList& line, std::vector<Conditional>& conditionals, int depth)
    {
        // A line holding only '#' is a null directive.
        if (line.size() < 2)
            return true;  // a lone '#'
        const std::string& name = line[1].text;
        const bool active = conditionals.empty() || conditionals.back().active;
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            // Depth is counted per file, since each ProcessFile keeps its own stack of groups.
            if (static_cast<int>(conditionals.size()) >= m_limits.maxConditionalDepth)
                return Fail(line[0], "conditionals nested too deeply");
            bool value = false;
            // The condition is evaluated only in active text, so a bad expression inside a skipped
            // region is no error.
            if (active && !Condition(line, name, value))
                return false;
            // In a skipped region the new group starts, and stays, with active and taken both
            // false.
            conditionals.push_back({active && value, active && value, active});
            return true;
        }
        if (name == "elif" || name == "else") {
            if (conditionals.empty())
                return Fail(line[0], "#" + name + " without #if");
            Conditional& c = conditionals.back();
            bool value = name == "else";
            // An #elif is evaluated only while the parent is active and no earlier branch was
            // taken; #else uses value true. For example, with #if 0, #elif 1, #else: the #elif
            // sets active and taken, then the #else gets active false because taken is set.
            if (c.parentActive && !c.taken && name == "elif" && !Condition(line, name, value))
                return false;
            c.active = c.parentActive && !c.taken && value;
            c.taken = c.taken || c.active;
            return true;
        }
        if (name == "endif") {
            if (conditionals.empty())
                return Fail(line[0], "#endif without #if");
            conditionals.pop_back();
            return true;
        }
        // All the directives below act only in active text.
        if (!active)
            return true;
        if (name == "define")
            return Define(line);
        if (name == "undef") {
            // Erasing a name that is not defined does nothing.
            if (line.size() > 2)
                m_macros.erase(line[2].text);
            return true;
        }
        if (name == "include")
            return Include(line, depth);
        if (name == "pragma") {
            if (line.size() > 2 && line[2].Is("pack_matrix"))
                m_out.tokens.push_back(DirectiveToken(line));
            return true;
        }
        if (name == "error")
            return Fail(line[0], "#error" + JoinTokens(line, 2));
        // #line, #warning and a '#' followed by a number are accepted and have no effect.
        if (name == "line" || name == "warning" || line[1].kind == FxTok::Number)
            return true;
        return Fail(line[0], "unknown preprocessor directive #" + name);
    }

    // Each token gets one space before it, so a non-empty result always starts with a space.
    static std::string JoinTokens(const TokenList& line, size_t from)
    {
        std::string text;
        for (size_t i = from; i < line.size(); ++i)
            text += " " + line[i].text;
        return text;
    }

    static FxToken DirectiveToken(const TokenList& line)
    {
        FxToken token = line[0];
        token.kind = FxTok::Directive;
        token.text = "#" + JoinTokens(line, 1).substr(1);
        return token;
    }

    bool Define(const TokenList& line)
    {
        if (line.size() < 3 || line[2].kind != FxTok::Ident)
            return Fail(line[0], "#define without a macro name");
        Macro macro;
        size_t i = 3;
        // A '(' with no space after the name makes the macro function-like. "#define F (x)" is
        // object-like, with body "( x )".
        if (i < line.size() && line[i].Is("(") && !line[i].spaceBefore) {
            macro.function = true;
            ++i;
            while (i < line.size() && !line[i].Is(")")) {
                if (line[i].Is("...") || line[i].Is(".")) {
                    macro.variadic = true;
                    // The variadic part is stored as a parameter named __VA_ARGS__, placed where
                    // it appears in the list.
                    macro.params.push_back("__VA_ARGS__");
                    while (i < line.size() && line[i].Is("."))
                        ++i;
                    continue;
                }
                // Commas are skipped, and any other token that is not an identifier rejects the
                // list.
                if (line[i].kind == FxTok::Ident)
                    macro.params.push_back(line[i].text);
                else if (!line[i].Is(","))
                    return Fail(line[i], "bad macro parameter list");
                ++i;
            }
            if (i >= line.size())
                return Fail(line[0], "unterminated macro parameter list");
            ++i;
        }
        // The body stays unexpanded; macros in it are expanded at each use, with the definitions
        // in force at that time.
        macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(i), line.end());
        // A redefinition silently replaces the earlier definition.
        m_macros[line[2].text] = std::move(macro);
        return true;
    }

    // A macro from the host: its value is lexed like a #define body.
    bool Predefine(const FxDefine& define)
    {
        TokenList body;
        // Host values lex as file 0 with at most 4096 tokens, and a lexer error gets the macro
        // name prefixed.
        if (!LexFxText(define.value, 0, body, m_error, 4096)) {
            m_error.message = "bad value of macro " + define.name + ": " + m_error.message;
            return false;
        }
        Macro macro;
        // Host macros are always object-like.
        macro.body = std::move(body);
        m_macros[define.name] = std::move(macro);
        return true;
    }

    // The included file: beside the including file, then beside each file that
    // included that one, up to the main file. The first candidate names the
    // file when none exists.
    bool FindInclude(const std::string& name, uint32_t from, fs::path& path, std::string& bytes) const
    {
        // An absolute name goes straight to the reader, with no search.
        fs::path relative(name);
        if (relative.is_absolute()) {
            path = relative;
            return m_reader && m_reader(path.string(), bytes);
        }
        // The main file read from memory has no directory, so names included from it go to the
        // reader as written.
        if (from == 0 && m_mainFromMemory) {
            path = relative;
            return m_reader && m_reader(path.string(), bytes);
        }
        std::vector<fs::path> tried;
        // The search climbs the include chain through m_includedBy and stops once the main file
        // has been tried. steps bounds the walk at files.size() + 1 candidates. For example, y.h
        // included from a/b/x.fxh, which a/m.fx included, is tried as a/b/y.h and then a/y.h.
        for (uint32_t file = from, steps = 0; steps <= m_out.files.size(); file = m_includedBy[file], ++steps) {
            const fs::path candidate = fs::path(m_out.files[file]).parent_path() / relative;
            // A candidate already tried is not offered to the reader again.
            if (std::find(tried.begin(), tried.end(), candidate) == tried.end()) {
                tried.push_back(candidate);
                if (m_reader && m_reader(candidate.string(), bytes)) {
                    path = candidate;
                    return true;
                }
            }
            if (file == 0)
                break;
        }
        path = tried.empty() ? relative : tried.front();
        return false;
    }

    bool Include(const TokenList& line, int depth)
    {
        if (line.size() < 3)
            return Fail(line[0], "#include without a file name");
        std::string name;
        // Quoted names are unescaped by FxStringValue. In the angle form, the tokens up to '>' are
        // joined without spaces.
        if (line[2].kind == FxTok::String) {
            name = FxStringValue(line[2]);
        } else if (line[2].Is("<")) {
            for (size_t i = 3; i < line.size() && !line[i].Is(">"); ++i)
                name += line[i].text;
        } else {
            return Fail(line[0], "#include without a file name");
        }
        if (depth + 1 > m_limits.maxIncludeDepth)
            return Fail(line[0], "includes nested too deeply");
        // This counts every #include in the run, repeats of the same file included, apart from the
        // depth limit.
        if (++m_includeCount > 1024)
            return Fail(line[0], "too many includes");
        std::replace(name.begin(), name.end(), '\\', '/');
        fs::path path;
        std::string bytes;
        if (!FindInclude(name, line[0].file, path, bytes))
            return Fail(line[0], "cannot open include file '" + name + "'");
        // The file table is capped at 0xFFFF entries.
        if (m_out.files.size() >= 0xFFFF)
            return Fail(line[0], "too many includes");
        // The new file is registered with its includer before it is processed, so its own includes
        // search beside it and its errors point at it.
        m_out.files.push_back(path.string());
        m_includedBy.push_back(line[0].file);
        return ProcessFile(bytes, static_cast<uint32_t>(m_out.files.size() - 1), depth + 1);
    }

    // --- #if expressions ------------------------------------------------------

    bool Condition(const TokenList& line, const std::string& name, bool& value)
    {
        // #ifdef and #ifndef test only line[2], and any tokens after it are ignored.
        if (name == "ifdef" || name == "ifndef") {
            if (line.size() < 3)
                return Fail(line[0], "#" + name + " without a macro name");
            value = m_macros.count(line[2].text) != 0;
            if (name == "ifndef")
                value = !value;
            return true;
        }
        TokenList replaced;
        // "defined X" and "defined(X)" become 1 or 0 before expansion, so the name itself is never
        // expanded. For example, "defined(A) && B" becomes "1 && B" when A exists, and then B is
        // expanded.
        for (size_t i = 2; i < line.size(); ++i) {
            if (!line[i].Is("defined")) {
                replaced.push_back(line[i]);
                continue;
            }
            const bool paren = i + 1 < line.size() && line[i + 1].Is("(");
            const size_t nameAt = i + (paren ? 2 : 1);
            if (nameAt >= line.size())
                return Fail(line[i], "defined without a macro name");
            FxToken result = line[i];
            result.kind = FxTok::Number;
            result.text = m_macros.count(line[nameAt].text) ? "1" : "0";
            replaced.push_back(result);
            // With parentheses, i moves one token past the name to step over the closing ')'.
            i = nameAt + (paren ? 1 : 0);
        }
        TokenList expanded;
        std::vector<std::string> active;
        if (!Expand(replaced, expanded, active, 0))
            return false;
        ExprParser parser{expanded, 0, false};
        const long long result = parser.Ternary(0);
        // The expression must use up the whole expanded list; leftover tokens make it bad.
        if (parser.failed || parser.pos != expanded.size())
            return Fail(line[0], "bad #" + name + " expression");
        value = result != 0;
        return true;
    }

    // A recursive-descent evaluator that uses precedence climbing for binary operators. Errors set
    // failed instead of unwinding, and Condition checks failed afterwards. depth grows through
    // Ternary, unary operators and parentheses, and is capped at 64.
    struct ExprParser {
        const TokenList& t;
        size_t pos;
        bool failed;

        bool Accept(const char* op)
        {
            if (pos < t.size() && t[pos].Is(op)) {
                ++pos;
                return true;
            }
            return false;
        }
        // Both branches are always parsed and evaluated, so a division by zero in the branch not
        // chosen still sets failed.
        long long Ternary(int depth)
        {
            if (depth > 64) {
                failed = true;
                return 0;
            }
            const long long c = Binary(0, depth);
            if (!Accept("?"))
                return c;
            const long long a = Ternary(depth + 1);
            if (!Accept(":"))
                failed = true;
            const long long b = Ternary(depth + 1);
            return c ? a : b;
        }
        // Higher numbers bind tighter, and 0 marks a token that is not a binary operator, which
        // ends the loop in Binary. In 1 + 2 * 3, '*' (10) binds before '+' (9), giving 7.
        static int Precedence(const std::string& op)
        {
            static const std::map<std::string, int> table = {
                {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
                {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
            const auto it = table.find(op);
            return it == table.end() ? 0 : it->second;
        }
        long long Binary(int minPrecedence, int depth)
        {
            long long left = Unary(depth);
            while (pos < t.size() && t[pos].kind == FxTok::Punct) {
                const std::string op = t[pos].text;
                const int p = Precedence(op);
                // Stopping at an equal level makes operators left-associative: 8 - 3 - 2 is (8 -
                // 3) - 2 = 3.
                if (p == 0 || p <= minPrecedence)
                    break;
                ++pos;
                const long long right = Binary(p, depth);
                left = Apply(op, left, right);
            }
            return left;
        }
        long long Apply(const std::string& op, long long a, long long b)
        {
            // +, -, * and << work on unsigned copies, so overflow wraps instead of being
            // undefined, and shift counts are masked to 0..63.
            const unsigned long long ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
            if (op == "||") return a || b;
            if (op == "&&") return a && b;
            if (op == "|") return a | b;
            if (op == "^") return a ^ b;
            if (op == "&") return a & b;
            if (op == "==") return a == b;
            if (op == "!=") return a != b;
            if (op == "<") return a < b;
            if (op == ">") return a > b;
            if (op == "<=") return a <= b;
            if (op == ">=") return a >= b;
            if (op == "<<") return static_cast<long long>(ua << (ub & 63));
            if (op == ">>") return a >> (ub & 63);
            if (op == "+") return static_cast<long long>(ua + ub);
            if (op == "-") return static_cast<long long>(ua - ub);
            if (op == "*") return static_cast<long long>(ua * ub);
            // Division or remainder by zero, and INT64_MIN / -1, whose result does not fit, mark
            // the expression bad.
            if ((op == "/" || op == "%") && (b == 0 || (a == INT64_MIN && b == -1))) {
                failed = true;
                return 0;
            }
            return op == "/" ? a / b : a % b;
        }
        long long Unary(int depth)
        {
            if (depth > 64 || pos >= t.size()) {
                failed = true;
                return 0;
            }
            if (Accept("!")) return !Unary(depth + 1);
            if (Accept("~")) return ~Unary(depth + 1);
            // Negation also goes through unsigned, so negating INT64_MIN wraps back to INT64_MIN.
            if (Accept("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary(depth + 1)));
            if (Accept("+")) return Unary(depth + 1);
            if (Accept("(")) {
                const long long v = Ternary(depth + 1);
                if (!Accept(")"))
                    failed = true;
                return v;
            }
            const FxToken& token = t[pos++];
            // An identifier left after expansion names no macro and counts as 0, except "true",
            // which counts as 1.
            if (token.kind == FxTok::Ident)
                return token.Is("true") ? 1 : 0;
            if (token.kind == FxTok::Number)
                return std::strtoll(token.text.c_str(), nullptr, 0);
            failed = true;
            return 0;
        }
    };

    // --- macro expansion --------------------------------------------------------

    bool Expand(const TokenList& in, TokenList& out, std::vector<std::string>& active, int depth)
    {
        // active holds the macros being expanded along the current path. A name found in it is
        // copied unexpanded, which ends self-reference such as #define A A + 1.
        if (depth > m_limits.maxMacroDepth)
            return Fail(in.empty() ? FxToken{} : in[0], "macros nested too deeply");
        for (size_t i = 0; i < in.size(); ++i) {
            const FxToken& token = in[i];
            const auto it = token.kind == FxTok::Ident ? m_macros.find(token.text) : m_macros.end();
            // A token is copied unchanged when it names no macro, names one already being
            // expanded, or names a function-like macro with no '(' right after it in this list.
            if (it == m_macros.end() ||
                std::find(active.begin(), active.end(), token.text) != active.end() ||
                (it->second.function && (i + 1 >= in.size() || !in[i + 1].Is("(")))) {
                out.push_back(token);
                continue;
            }
            const Macro& macro = it->second;
            std::vector<TokenList> args;
            // CollectArguments moves i onto the closing ')', so the loop resumes after the call.
            if (macro.function && !CollectArguments(in, i, args))
                return false;
            TokenList substituted;
            if (!Substitute(macro, args, token, substituted, active, depth))
                return false;
            // m_expanded totals substituted tokens over the whole run, which bounds the growth of
            // macros that expand into several copies of each other.
            m_expanded += substituted.size();
            if (m_expanded > m_limits.maxExpansionTokens)
                return Fail(token, "macro expansion too large");
            // The result is rescanned with this macro marked active, and then unmarked so that
            // later uses expand again.
            active.push_back(token.text);
            const bool ok = Expand(substituted, out, active, depth + 1);
            active.pop_back();
            if (!ok)
                return false;
            if (out.size() > m_limits.maxTokens)
                return Fail(token, "macro expansion too large");
        }
        return true;
    }

    // Reads the parenthesised arguments after the macro name at in[at]; at ends on ')'.
    bool CollectArguments(const TokenList& in, size_t& at, std::vector<TokenList>& args)
    {
        const FxToken& name = in[at];
        // Scanning starts after the '('. All bracket kinds nest, so commas inside them do not
        // split arguments: F(a, g(b, c), {d, e}) has three arguments.
        size_t i = at + 2;
        int nesting = 0;
        args.emplace_back();
        for (; i < in.size(); ++i) {
            const FxToken& t = in[i];
            if ((t.Is("(") || t.Is("[") || t.Is("{")) && ++nesting > m_limits.maxMacroDepth)
                return Fail(name, "brackets nested too deeply in a call of macro " + name.text);
            if ((t.Is(")") || t.Is("]") || t.Is("}")) && nesting-- == 0)
                break;
            if (t.Is(",") && nesting == 0)
                args.emplace_back();
            else
                args.back().push_back(t);
        }
        if (i >= in.size())
            return Fail(name, "unterminated call of macro " + name.text);
        // F() yields no arguments. A macro without parameters accepts that, while a one-parameter
        // macro fails the count check in Substitute.
        if (args.size() == 1 && args[0].empty())
            args.clear();
        at = i;
        return true;
    }

    bool Substitute(const Macro& macro, std::vector<TokenList>& args, const FxToken& at, TokenList& result,
                    std::vector<std::string>& active, int depth)
    {
        // Extra arguments of a variadic call are folded into the last parameter, with commas
        // between them. V(x, ...) called as V(1, 2, 3) gives __VA_ARGS__ = "2 , 3".
        if (macro.variadic && args.size() > macro.params.size()) {
            TokenList& rest = args[macro.params.size() - 1];
            for (size_t k = macro.params.size(); k < args.size(); ++k) {
                FxToken comma = at;
                comma.kind = FxTok::Punct;
                comma.text = ",";
                rest.push_back(comma);
                rest.insert(rest.end(), args[k].begin(), args[k].end());
            }
            args.resize(macro.params.size());
        }
        if (macro.function && args.size() != macro.params.size() && !(macro.params.empty() && args.empty()))
            return Fail(at, "wrong number of arguments for macro " + at.text);
        // Gives the position of a body identifier among the parameters, or -1.
        const auto paramIndex = [&](const FxToken& t) -> int {
            if (t.kind != FxTok::Ident)
                return -1;
            const auto p = std::find(macro.params.begin(), macro.params.end(), t.text);
            return p == macro.params.end() ? -1 : static_cast<int>(p - macro.params.begin());
        };
        bool paste = false;
        const auto& body = macro.body;
        for (size_t k = 0; k < body.size(); ++k) {
            if (body[k].Is("##")) {
                // '##' only sets paste; with nothing before it in the result, it is dropped.
                paste = !result.empty();
                continue;
            }
            TokenList piece;
            const int p = paramIndex(body[k]);
            // #param builds a string from the argument's raw tokens, with one space wherever a
            // token after the first had whitespace before it. #x with x = "a +b" gives "a +b" in
            // quotes.
            if (body[k].Is("#") && macro.function && k + 1 < body.size() && paramIndex(body[k + 1]) >= 0) {
                FxToken s = at;
                s.kind = FxTok::String;
                s.text = "\"";
                for (const FxToken& t : args[static_cast<size_t>(paramIndex(body[k + 1]))])
                    s.text += (s.text.size() > 1 && t.spaceBefore ? " " : "") + t.text;
                s.text += "\"";
                piece.push_back(s);
                ++k;
            } else if (p >= 0) {
                // An argument next to ## is used unexpanded; any other argument is fully expanded
                // first, under the same active list.
                const bool raw = paste || (k + 1 < body.size() && body[k + 1].Is("##"));
                if (raw)
                    piece = args[static_cast<size_t>(p)];
                else if (!Expand(args[static_cast<size_t>(p)], piece, active, depth + 1))
                    return false;
            } else {
                piece.push_back(body[k]);
            }
            // The first token of the piece is joined onto the last token of the result. An empty
            // piece leaves that token unchanged, and paste is cleared either way.
            if (paste && !piece.empty()) {
                Paste(result.back(), piece.front());
                piece.erase(piece.begin());
            }
            paste = false;
            for (FxToken& t : piece) {
                // Substituted tokens take the location of the macro use, so errors inside an
                // expansion point at the call.
                t.file = at.file;
                t.line = at.line;
                t.lineStart = false;
                result.push_back(std::move(t));
            }
            // Checked during substitution too, so an argument repeated many times in the body is
            // stopped before result grows past the limit.
            if (m_expanded + result.size() > m_limits.maxExpansionTokens)
                return Fail(at, "macro expansion too large");
        }
        if (!result.empty())
            result.front().spaceBefore = true;
        return true;
    }

    // The joined text is relexed. If it forms exactly one token, that token's kind is taken, so x
    // ## 1 becomes the identifier x1. Otherwise the left token keeps its kind and holds the joined
    // text.
    static void Paste(FxToken& left, const FxToken& right)
    {
        TokenList relexed;
        FxError ignored;
        const std::string joined = left.text + right.text;
        if (LexFxText(joined, left.file, relexed, ignored, 4) && relexed.size() == 1) {
            left.kind = relexed[0].kind;
            left.text = joined;
        } else {
            left.text = joined;
        }
    }

    const FxIncludeReader& m_reader;
    FxPreprocessed& m_out;
    FxError& m_error;
    const FxPreprocessLimits& m_limits;
    // Macros last from file to file for the whole run, including across includes.
    std::map<std::string, Macro> m_macros;
    std::vector<uint32_t> m_includedBy;  // per file: the file that included it (0 for the main file)
    // Run-wide totals of substituted tokens and of #include directives, checked against the
    // limits.
    size_t m_expanded = 0;
    int m_includeCount = 0;
    bool m_mainFromMemory = false;
};

} // namespace

bool PreprocessFx(std::string_view text, const std::string& fileName, const FxIncludeReader& reader,
                  FxPreprocessed& out, FxError& error, const FxPreprocessLimits& limits, const FxDefines& defines)
{
    // out and error are reset first, so they hold only what this run produces.
    out = FxPreprocessed{};
    error = FxError{};
    return Preprocessor(reader, out, error, limits).Run(text, fileName, defines);
}

// Parses NAME or NAME=VALUE; without '=', the value is "1". The name must be alphanumerics or
// underscores and must not start with a digit: "DEBUG=2" gives DEBUG and 2, while "2X=1" fails.
// out is filled even when the name is rejected.
bool FxParseDefine(const std::string& text, FxDefine& out)
{
    const size_t equals = text.find('=');
    out.name = text.substr(0, equals);
    out.value = equals == std::string::npos ? "1" : text.substr(equals + 1);
    if (out.name.empty() || std::isdigit(static_cast<unsigned char>(out.name[0])))
        return false;
    for (char c : out.name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

} // namespace GpuFx
