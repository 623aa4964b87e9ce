// Entry point of every test program. Keeps Mesa's software driver loaded for
// the whole run so that LeakSanitizer can symbolise (and ignore) what it
// leaves behind after SDL_Quit.
#include <dlfcn.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
