// Exporting an effect file into the package being written: the compiled form
// when the file compiles, else its source, under the file's name.
#pragma once

#include <string_view>

// True when the compiled form was stored; false when the source was stored
// instead (or could not be read, which PackageAddFile logs).
bool ExportEffectFile(std::string_view path);
