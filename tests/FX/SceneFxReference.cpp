// The numpy reference helper's runner and shared comparisons.
#include "FX/SceneFxReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/TestSupport.h"

ReferenceArrays RunSceneFxReference(const std::vector<std::string>& arguments)
{
    // The interpreter path comes first, then the script, then the caller's arguments.
    std::vector<std::string> argv{TestSupport::DebianPython(),
                                  (TestSupport::SourceDir() / "tests/FX/scene_fx_reference.py").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const TestSupport::CommandResult result = TestSupport::RunCommand(argv);
    // This is an EXPECT, so whatever output there is still gets parsed and returned.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    ReferenceArrays arrays;
    std::istringstream lines(result.output);
    std::string line;
    // Each line is a name followed by numbers. A name that appears on several lines collects all
    // their numbers in one array. Reading a line stops at its first word that is not a number.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::vector<double>& values = arrays[name];
        for (double v; words >> v;)
            values.push_back(v);
    }
    return arrays;
}

bool NearRelative(double actual, double expected, double floor)
{
    // With expected 0 and floor 1, |actual| may be up to 1e-5; with expected 200, the difference
    // may be up to 2e-3.
    return std::fabs(actual - expected) <= 1e-5 * std::max(std::fabs(expected), floor);
}

double MaxAbs(const std::vector<double>& values)
{
    // Starts at 0, so an empty vector gives 0.
    double m = 0;
    for (double v : values)
        m = std::max(m, std::fabs(v));
    return m;
}
