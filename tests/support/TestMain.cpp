// Entry point of every test program (what each one sets up of its own:
// support/TestSetUp.h). Keeps Mesa's software driver (and its
// EGL, which SDL's offscreen windows load and unload) loaded for
// the whole run so that LeakSanitizer can symbolise (and ignore) what it
// leaves behind after SDL_Quit, and sets the sanitizer defaults for tests.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/TestSetUp.h"

// Under the sanitizers: let a failed allocation return null (so the program's
// own out-of-memory path runs) and ignore leaks inside libraries we embed.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3\n"
           "leak:libfontconfig\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libdbus-1\n"
           "leak:libX11\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           // libvorbisfile leaks a small block inside ov_open_callbacks when it
           // refuses certain files (see fuzz/fuzz_audio.cpp); with the fast
           // unwinding of the tests only the library itself can be named.
           "leak:libvorbisfile.so\n";
}

int main(int argc, char** argv)
{
    // Headless by default: no display, no sound card (a caller may choose others).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Set before Mesa is loaded below, which reads them early.
    // llvmpipe renders on the calling thread, in every test program alike.
    // LeakSanitizer's tracer (GCC 12) used to crash at exit reading the
    // thread-local storage of llvmpipe's worker threads; the likelier cause was
    // the modules SDL unloaded under them, which the dlopen calls below now keep
    // (with them, the GPU and scene-effect tests also pass with two worker
    // threads). Setting this is kept as the cheap half of that fix.
    setenv("LP_NUM_THREADS", "0", 0);
    const char* driver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
    for (const char* library : {driver, "libEGL_mesa.so.0"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    // The programs the tests run (the tools) need the same: preloaded, the
    // driver is never unloaded there either. A sanitizer build then sees it
    // ahead of its runtime, which is harmless here.
    if (access(driver, R_OK) == 0) {
        setenv("LD_PRELOAD", driver, 0);
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    SetUpTestProgram();
    return RUN_ALL_TESTS();
}
