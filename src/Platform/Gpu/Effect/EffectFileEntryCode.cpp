// Shader code for one entry point (see EffectFileEntryCode.h).
#include "Platform/Gpu/Effect/EffectFileEntryCode.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace GpuFx {

namespace {

// Index of the bracket closing the one at 'open' (the end when unbalanced).
size_t Closing(const std::vector<FxToken>& t, size_t open, const char* opening, const char* closing)
{
    // Counts only the given bracket kind. When it never balances, k stops at t.size().
    size_t k = open;
    for (int depth = 0; k < t.size(); ++k) {
        if (t[k].Is(opening))
            ++depth;
        else if (t[k].Is(closing) && --depth == 0)
            break;
    }
    return k;
}

// A top-level function definition of the shader code: its tokens run from
// 'start' (the return type) to 'end'; the body starts at 'body'.
struct FunctionRange {
    // Token indices; end is one past the closing brace of the body.
    size_t start, body, end;
};

// The definitions by name (overloads share one) and the names called outside
// any function (static initialisers).
std::map<std::string, std::vector<FunctionRange>> FunctionRanges(const std::vector<FxToken>& t,
                                                                 std::set<std::string>& calledOutside)
{
    std::map<std::string, std::vector<FunctionRange>> ranges;
    int depth = 0;
    // Because the range starts at itemStart, a function's return type, storage words and
    // attributes are dropped or kept along with its body.
    size_t itemStart = 0;  // first token after the last top-level ';' or '}'
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Is("(") || t[i].Is("[") || t[i].Is("{")) {
            ++depth;
        } else if (t[i].Is(")") || t[i].Is("]") || t[i].Is("}")) {
            // Only a closing brace back at depth 0 ends a top-level item; ')' and ']' do not.
            if (--depth == 0 && t[i].Is("}"))
                itemStart = i + 1;
        } else if (depth == 0 && (t[i].Is(";") || t[i].kind == FxTok::Directive)) {
            itemStart = i + 1;
        } else if (t[i].kind == FxTok::Ident && i + 1 < t.size() && t[i + 1].Is("(")) {
            // Function bodies are skipped as a whole, so depth > 0 here means a bracket outside
            // any function, such as a static initialiser's braces. A call there keeps its
            // function.
            if (depth > 0) {
                calledOutside.insert(t[i].text);
                continue;
            }
            size_t k = Closing(t, i + 1, "(", ")");
            // Skips what follows the parameter list, such as ": COLOR0", up to the body or the end
            // of the declaration.
            while (k + 1 < t.size() && !t[k + 1].Is("{") && !t[k + 1].Is(";") && !t[k + 1].Is("}"))
                ++k;  // return semantic
            // With no body this is a prototype or a call in an initialiser such as "static float x
            // = f(1);". Either way the name is kept as called.
            if (k + 1 >= t.size() || !t[k + 1].Is("{")) {
                calledOutside.insert(t[i].text);
                continue;
            }
            const size_t end = std::min(Closing(t, k + 1, "{", "}") + 1, t.size());
            ranges[t[i].text].push_back({itemStart, k + 1, end});
            // Jumps past the body; the loop's ++i then lands on end.
            i = end - 1;
            itemStart = end;
        }
    }
    return ranges;
}

} // namespace

std::vector<FxToken> FxCodeForEntry(const std::vector<FxToken>& t, const FxShaderEntry& entry)
{
    // reached starts with the entry function, and FunctionRanges adds every name called outside
    // functions. Both are scanned first.
    std::set<std::string> reached{entry.function};
    const auto ranges = FunctionRanges(t, reached);
    // Worklist of names whose bodies are still to be scanned. A name enters reached only once, so
    // mutual recursion ends.
    std::vector<std::string> work(reached.begin(), reached.end());
    std::map<std::string, std::set<std::string>> kinds;  // sampler -> declaration types its lookups need
    std::set<std::string> used;                          // names read by the reached functions
    for (const std::string& argument : entry.arguments) {  // compile arguments name samplers too
        std::string word;
        // Each argument is split into identifier words. The appended space flushes the last word,
        // so "s, 2" yields "s" and "2".
        for (char c : argument + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
            } else if (!word.empty()) {
                used.insert(word);
                word.clear();
            }
        }
    }
    while (!work.empty()) {
        const auto found = ranges.find(work.back());
        work.pop_back();
        if (found == ranges.end())
            continue;
        // All overloads sharing the name are scanned, since a call cannot be matched to one of
        // them here.
        for (const FunctionRange& range : found->second)
            for (size_t i = range.start; i < range.end; ++i) {
                if (t[i].kind == FxTok::Ident)
                    used.insert(t[i].text);
                // i + 2 must stay inside the function so that the first argument token can be
                // read.
                if (t[i].kind != FxTok::Ident || i + 2 >= range.end || !t[i + 1].Is("("))
                    continue;
                if (ranges.count(t[i].text) && reached.insert(t[i].text).second)
                    work.push_back(t[i].text);
                const std::string& f = t[i].text;
                // The lookup's prefix picks the sampler type. Variants such as tex2Dlod or
                // tex2Dproj count as 2D by prefix.
                const char* kind = f.rfind("texCUBE", 0) == 0 ? "samplerCUBE"
                                   : f.rfind("tex3D", 0) == 0  ? "sampler3D"
                                   : f.rfind("tex2D", 0) == 0 || f.rfind("tex1D", 0) == 0 || f.rfind("fx_tex1D", 0) == 0
                                       ? "sampler2D"
                                       : nullptr;
                // Only a plain identifier as first argument is recorded. A sampler used by several
                // kinds of lookup collects each kind.
                if (kind && t[i + 2].kind == FxTok::Ident)
                    kinds[t[i + 2].text].insert(kind);
            }
    }
    // Functions never reached are cut whole, from return type to closing brace.
    std::vector<bool> drop(t.size(), false);
    for (const auto& [name, list] : ranges)
        if (!reached.count(name))
            for (const FunctionRange& range : list)
                std::fill(drop.begin() + static_cast<std::ptrdiff_t>(range.start),
                          drop.begin() + static_cast<std::ptrdiff_t>(range.end), true);
    std::vector<FxToken> out;
    out.reserve(t.size());
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (drop[i])
            continue;
        if (t[i].Is("(") || t[i].Is("[") || t[i].Is("{")) {
            ++depth;
        } else if (t[i].Is(")") || t[i].Is("]") || t[i].Is("}")) {
            --depth;
        } else if (depth == 0 && i + 2 < t.size() &&
                   (t[i].Is("sampler2D") || t[i].Is("samplerCUBE") || t[i].Is("sampler3D")) &&
                   t[i + 1].kind == FxTok::Ident && (t[i + 2].Is(";") || t[i + 2].Is("["))) {
            // An unread top-level sampler is skipped through its ';'. The loop's ++i also passes
            // the ';' itself.
            if (!used.count(t[i + 1].text)) {
                while (i < t.size() && !t[i].Is(";"))
                    ++i;
                continue;
            }
            out.push_back(t[i]);
            const auto found = kinds.find(t[i + 1].text);
            // The type is changed only when the lookups agree on one kind. A sampler2D read only
            // with texCUBE becomes samplerCUBE; with mixed or no lookups it keeps its declared
            // type.
            if (found != kinds.end() && found->second.size() == 1)
                out.back().text = *found->second.begin();
            continue;
        }
        out.push_back(t[i]);
    }
    return out;
}

} // namespace GpuFx
