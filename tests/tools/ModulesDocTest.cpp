// docs/modules.md is generated from the docstrings the script modules carry
// (tools/modules_md.py run in the player's own script host): the checked-in
// file must be what the modules say now.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace {

TEST(ModulesDoc, MatchesTheModules)
{
    const std::string generator = (TestSupport::SourceDir() / "tools" / "modules_md.py").string();
    const auto run = CaptureSupport::RunTool({"script", "run", generator});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string checkedIn = TestSupport::ReadFile(TestSupport::SourceDir() / "docs" / "modules.md");
    if (run.output == checkedIn)
        return;
    // The first line that differs, to say what changed.
    std::istringstream generated(run.output), file(checkedIn);
    std::string a, b;
    int line = 1;
    for (;; ++line) {
        const bool moreGenerated = bool(std::getline(generated, a)), moreFile = bool(std::getline(file, b));
        if (!moreGenerated)
            a = "(end)";
        if (!moreFile)
            b = "(end)";
        if (!moreGenerated || !moreFile || a != b)
            break;
    }
    ADD_FAILURE() << "docs/modules.md differs from the modules at line " << line << ":\n  file:      " << b
                  << "\n  generated: " << a << "\nRegenerate it from the source folder with\n  "
                  << TestSupport::BuiltProgram("showrunner-tool")
                  << " script run tools/modules_md.py > docs/modules.md";
}

} // namespace
