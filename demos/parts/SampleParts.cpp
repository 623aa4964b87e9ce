// Reading the sample demo's parts table.
#include "SampleParts.h"

#include <cstdlib>
#include <sstream>

namespace SampleParts {

namespace {

// Also strips the CR that getline leaves on CR LF lines. " 1.5\r" becomes "1.5"; an all-blank cell
// becomes empty.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The cells between the bars of a table row.
std::vector<std::string> Cells(const std::string& line)
{
    // Starts at index 1 to pass the leading bar. Text after the last bar is dropped, so "| a | b
    // |" gives {"a", "b"}.
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// "A - B" into two numbers.
bool ReadRange(const std::string& cell, float* start, float* end)
{
    // The dash needs a space on each side, so "-1 - 2" splits after "-1" and reads as -1 to 2.
    // "1-2" does not read.
    const size_t dash = cell.find(" - ");
    if (dash == std::string::npos)
        return false;
    const std::string a = Trim(cell.substr(0, dash)), b = Trim(cell.substr(dash + 3));
    char* stop = nullptr;
    *start = std::strtof(a.c_str(), &stop);
    // An empty cell is checked separately because strtof on "" stops at once and returns 0. A
    // nonzero *stop means text follows the number.
    if (a.empty() || *stop)
        return false;
    *end = std::strtof(b.c_str(), &stop);
    // End must exceed start: "3 - 3" is rejected.
    return !b.empty() && !*stop && *end > *start;
}

std::vector<std::string> Layers(const std::string& cell)
{
    std::vector<std::string> layers;
    std::stringstream in(cell);
    // Empty entries from ",," or a trailing comma are dropped.
    for (std::string layer; std::getline(in, layer, ',');)
        if (!Trim(layer).empty())
            layers.push_back(Trim(layer));
    return layers;
}

} // namespace

std::vector<SPart> ReadParts(const std::string& readmeText, std::string* error)
{
    std::vector<SPart> parts;
    std::stringstream in(readmeText);
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // Each level-2 heading switches the section on or off, so only rows before the next "## "
        // heading count. A "### " heading does not match and leaves the section on.
        if (line.rfind("## ", 0) == 0) {
            inSection = Trim(line) == "## Parts";
            continue;
        }
        if (!inSection || line.rfind("|", 0) != 0)
            continue;
        const std::vector<std::string> cells = Cells(line);
        // Skips the header row (first cell "Part"), the separator row, and rows with fewer than
        // four cells.
        if (cells.size() < 4 || cells[0] == "Part" || cells[0].rfind("---", 0) == 0)
            continue;
        SPart part;
        part.name = cells[0];
        // One broken range discards every part read so far. error is written without a null check,
        // so callers must pass one.
        if (!ReadRange(cells[1], &part.start, &part.end)) {
            *error = "part '" + part.name + "': time range '" + cells[1] + "' does not read as 'A - B'";
            return {};
        }
        part.layers = Layers(cells[2]);
        parts.push_back(part);
    }
    // On success *error is left untouched.
    if (parts.empty())
        *error = "no rows in the '## Parts' table";
    return parts;
}

std::filesystem::path ReadmePath()
{
    return std::filesystem::path(SHOWRUNNER_SAMPLE_SOURCE) / "README.md";
}

std::filesystem::path PackagePath()
{
    return std::filesystem::path(SHOWRUNNER_SAMPLE_BUILD) / "sample.dat";
}

std::filesystem::path LooseScriptPath()
{
    return std::filesystem::path(SHOWRUNNER_SAMPLE_BUILD) / "loose" / "script.xml";
}

} // namespace SampleParts
