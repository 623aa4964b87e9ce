// Fuzz target: UTF-8 decoding, UTF-16 conversion and truncation on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Rtl/Str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = Str::Utf8ToUtf16(text);
    const std::string back = Str::Utf16ToUtf8(wide);
    // Re-encoding valid output must be stable.
    if (Str::Utf8ToUtf16(back) != wide)
        __builtin_trap();
    const std::string cut = Str::TruncateUtf16(text, size / 2);
    if (Str::Utf16Length(cut) > size / 2)
        __builtin_trap();
    (void)Str::TruncateUtf8Bytes(text, size / 3);
    (void)Str::CompareUtf16(text.substr(0, size / 2), text.substr(size / 2));
    return 0;
}
