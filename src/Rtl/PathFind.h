// Directory search for the shell: the plain files of a directory whose names
// match a wildcard pattern, in the order the directory enumeration returns
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Full paths of the plain files matching pattern ("dir/*.dat", or "*.dat" for
// the current directory): regular files (a link counts as what it points
// to), not hidden (no leading '.'), matched without regard to ASCII case as
// the system the demos come from does. A missing directory yields nothing;
// any other failure to read it is logged as "PathFindFiles(%s) failed %#x"
// with the pattern and the error number, and also yields nothing.
std::vector<std::string> PathFindFiles(std::string_view pattern);
