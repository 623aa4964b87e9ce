// The log: formatting, the 1,023-character cut and the table of four hooks.
#include "Log/Log.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "Rtl/Str.h"

namespace {

// Hook slots guarded by the mutex; an empty slot holds null.
struct HookTable {
    std::mutex lock;
    std::array<LogHook, kLogMaxHooks> hooks{};
};

// Function-local static, so the table is built on first use and its construction is thread-safe,
// even when a message is logged during another file's static initialisation.
HookTable& Hooks()
{
    static HookTable table;
    return table;
}

// glibc reads "%S" as a wchar_t string; our strings are UTF-8, so "%S" means "%s".
std::string NormaliseFormat(const char* format)
{
    // Example: "%-10S" copies '%', then '-', '1' and '0', then turns 'S' into 's', giving "%-10s".
    // "%%" survives, because the second '%' is not in the set and is copied as the conversion. A
    // '%' at the very end stops the loop at the terminator.
    std::string out;
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p != '%')
            continue;
        // Copy flags, width, precision and length modifiers up to the conversion.
        ++p;
        while (*p && std::string_view("-+ #0123456789.*hljztL'").find(*p) != std::string_view::npos)
            out += *p++;
        if (!*p)
            break;
        out += (*p == 'S') ? 's' : *p;
    }
    return out;
}

void Dispatch(int level, const std::string& message)
{
    // The table is copied under the lock and the hooks are called outside it. A hook can therefore
    // log, add or remove hooks without deadlocking the non-recursive mutex. A hook removed
    // meanwhile may still receive this message.
    std::array<LogHook, kLogMaxHooks> hooks;
    {
        std::lock_guard<std::mutex> guard(Hooks().lock);
        hooks = Hooks().hooks;
    }
    for (LogHook hook : hooks)
        if (hook)
            hook(level, message.c_str());
}

} // namespace

bool LogAddHook(LogHook hook)
{
    if (!hook)
        return false;
    std::lock_guard<std::mutex> guard(Hooks().lock);
    // Duplicates are checked across all slots before the first empty one is filled. Dispatch walks
    // the slots in order, so a hook placed in a freed early slot runs before hooks in later slots.
    for (LogHook existing : Hooks().hooks)
        if (existing == hook)
            return false;
    for (LogHook& slot : Hooks().hooks) {
        if (!slot) {
            slot = hook;
            return true;
        }
    }
    return false;
}

bool LogRemoveHook(LogHook hook)
{
    std::lock_guard<std::mutex> guard(Hooks().lock);
    for (LogHook& slot : Hooks().hooks) {
        // A null hook never matches, so removing null returns false even though empty slots hold
        // null.
        if (slot == hook && hook) {
            slot = nullptr;
            return true;
        }
    }
    return false;
}

std::string LogFormatV(const char* format, va_list args)
{
    if (!format)
        return {};
    const std::string fixed = NormaliseFormat(format);
    va_list copy;
    // The first vsnprintf consumes the list, and args is still needed for the second pass.
    va_copy(copy, args);
    char small[1024];
    // vsnprintf returns the full length without the terminator, e.g. 1500 for a 1500-character
    // text, even though only 1023 characters plus the NUL fit in small.
    const int needed = std::vsnprintf(small, sizeof small, fixed.c_str(), copy);
    va_end(copy);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    // One extra byte for the NUL that vsnprintf writes; the resize drops it again.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fixed.c_str(), args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::string LogFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = LogFormatV(format, args);
    va_end(args);
    return out;
}

void LogPrintV(int level, const char* format, va_list args)
{
    const std::string text = LogFormatV(format, args);
    // Formatting has no limit; the cut to kLogMaxChars happens only here, before dispatch.
    Dispatch(level, std::string(Str::TruncateUtf8Bytes(text, kLogMaxChars)));
}

void LogPrintWV(int level, const char* format, va_list args)
{
    // Same formatting as LogPrintV; only the cut differs, measured by Str::TruncateUtf16.
    Dispatch(level, Str::TruncateUtf16(LogFormatV(format, args), kLogMaxChars));
}

void LogPrint(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogPrintV(level, format, args);
    va_end(args);
}

void LogPrintW(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogPrintWV(level, format, args);
    va_end(args);
}
