// Runs tests/FX/scene_fx_reference.py (numpy, Debian's interpreter) and hands
// back its named arrays, with the comparisons the scene-effect tests share.
#pragma once

#include <map>
#include <string>
#include <vector>

using ReferenceArrays = std::map<std::string, std::vector<double>>;

// Runs the helper with the arguments; fails the current test (and returns an
// empty map) when it does not run cleanly.
ReferenceArrays RunSceneFxReference(const std::vector<std::string>& arguments);

// |actual - expected| <= 1e-5 * max(|expected|, floor): relative, with a floor
// for values that are zero in exact arithmetic.
bool NearRelative(double actual, double expected, double floor);
// The largest magnitude in values.
double MaxAbs(const std::vector<double>& values);
