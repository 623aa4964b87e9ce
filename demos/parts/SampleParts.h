// The sample demo's parts as its README lists them (name, time range, layers),
// for the test that checks a frame of each part and the frame-time benchmark:
// one table, read where it is written, so the three never disagree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace SampleParts {

struct SPart {
    std::string name;
    float start = 0.0f, end = 0.0f;   // seconds; the part runs start <= t < end
    std::vector<std::string> layers;  // effect classes, bottom to top
};

// Rows of the "## Parts" table of a README: "| name | A - B | layer, layer | text |".
// Rows that do not read (header, separator) are skipped; *error says what
// went wrong when nothing could be read or a row's range is broken.
std::vector<SPart> ReadParts(const std::string& readmeText, std::string* error);

// Where the build keeps the sample: its README in the sources, the package
// and the loose demo in the build tree of the configuration that built this.
std::filesystem::path ReadmePath();
std::filesystem::path PackagePath();
std::filesystem::path LooseScriptPath();

} // namespace SampleParts
