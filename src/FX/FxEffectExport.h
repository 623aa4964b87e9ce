// Exporting an effect file into the package being written: the compiled form
// when the file compiles, else its source, under the file's name.
#pragma once

#include <string_view>

#include "Demo/Resource.h"

// True when the compiled form was stored; false when the source was stored
// instead, or nothing (the file cannot be read, which PackageAddFile logs, or
// its name cannot be a stream name): that goes into misses when given.
bool ExportEffectFile(std::string_view path, ExportMisses* misses = nullptr);
