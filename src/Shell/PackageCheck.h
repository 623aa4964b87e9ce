// What the player can tell about its package before it starts: where the
// package is (the path given on the command line, else the first "*.dat" of
// the current directory, then of the executable's), whether it can be played
// (a one-line reason when not: no package, a file that is not a package, a
// package without a readable script.xml) and what is missing but not needed
// (the music beside the package). The reasons fill SLaunchState's problem and
// warning, which the launch window shows and the shell reports.
#pragma once

#include <string>
#include <vector>

#include "Shell/LaunchState.h"

namespace Shell {

// The folders searched when no package is named: the current directory, then
// the executable's (left out when it is the same folder or cannot be found).
std::vector<std::string> DefaultPackageDirectories();

// Fills state.packagePath: the package named by `argument` (a file, or a
// folder searched like the others), else the first "*.dat" of the first of
// `directories` that has one. When there is none, state.problem says so
// ("No demo package (*.dat) in DIR" or "... in DIR1 or DIR2", or
// "FILE: no such file") and the package path stays empty.
void LocateDemoPackage(const std::string& argument, const std::vector<std::string>& directories,
                       SLaunchState& state);

// Reads the located package's name and splash, and checks that it can be
// played: state.problem becomes "PATH is damaged: CAUSE" when it is not a
// compound file or holds no script.xml that parses; state.warning names the
// music file the script asks for when that file is not beside the package.
// Does nothing when state.problem is already set. Leaves nothing mounted.
void CheckDemoPackage(SLaunchState& state);

// Where a packaged demo's music is looked for: beside the package, under the
// file-name part of the name the script gives.
std::string MusicPathBesidePackage(const std::string& packagePath, const std::string& musicName);

} // namespace Shell
