// Fuzz target: arbitrary bytes opened as a package (compound file); every
// stream is looked up by name and read whole. Sizes must never exceed the
// input and a lookup must find a stream of the same name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Storage/Storage.h"
#include "Rtl/Str.h"

// libgsf 1.14.50 loses a few directory entries (some hundred bytes) while it
// rejects certain damaged files; that leak is inside the library, not ours.
// The suppression names a libgsf function, which only a full unwind sees
// (GLib is built without frame pointers).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:gsf_infile_msole_new\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRef<Storage::CReadStorage> package =
        TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::OpenMemory(data, size));
    if (!package)
        return 0;
    for (size_t i = 0; i < package->StreamCount(); ++i) {
        if (package->StreamSize(i) > size)
            __builtin_trap();
        const size_t found = package->Find(package->StreamName(i));
        if (found == Storage::CReadStorage::npos ||
            !Str::EqualsNoCase(package->StreamName(found), package->StreamName(i)))
            __builtin_trap();
        std::vector<uint8_t> bytes(static_cast<size_t>(package->StreamSize(i)));
        package->ReadStream(i, bytes.data());
    }
    return 0;
}
