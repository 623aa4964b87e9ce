// The values of the tools' options: frame sizes, numbers, lists of numbers
// and display aspect ratios, each read whole or refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "WxH" into width and height, whole numbers from 1 to 536870911 (whether
// the device makes that size is checked when it opens); false when it does
// not read.
bool ToolParseSize(const std::string& text, uint32_t* width, uint32_t* height);
// A finite number, the whole text.
bool ToolParseFloat(const std::string& text, float* value);
// Finite numbers separated by commas, appended to values; false when one does
// not read or there is none.
bool ToolParseFloatList(const std::string& text, std::vector<float>& values);
// "4:3", "16:10" or "16:9" as a ratio; false for anything else.
bool ToolParseAspect(const std::string& text, float* ratio);
