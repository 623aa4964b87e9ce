# Finds the system libraries every layer is built on; each becomes an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(SPIRVCROSS REQUIRED IMPORTED_TARGET spirv-cross-c-shared)

# glslang's pkg-config files leave out the default resource limits and the HLSL define.
pkg_check_modules(GLSLANG REQUIRED IMPORTED_TARGET glslang spirv)
add_library(showrunner_glslang INTERFACE)
target_compile_definitions(showrunner_glslang INTERFACE ENABLE_HLSL)
target_link_libraries(showrunner_glslang INTERFACE PkgConfig::GLSLANG glslang-default-resource-limits Threads::Threads)

# Embed Debian's interpreter, not the pyenv one that may come first on PATH:
# its pkg-config file lies in the system's own pkg-config folder.
set(_saved_pkg_config_path "$ENV{PKG_CONFIG_PATH}")
set(ENV{PKG_CONFIG_PATH} "/usr/lib/x86_64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
pkg_check_modules(PYTHON3EMBED REQUIRED IMPORTED_TARGET python3-embed)
set(ENV{PKG_CONFIG_PATH} "${_saved_pkg_config_path}")
add_library(showrunner_python INTERFACE)
target_link_libraries(showrunner_python INTERFACE PkgConfig::PYTHON3EMBED)

find_package(GTest)
find_package(benchmark)
