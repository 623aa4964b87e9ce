// The graphics device of the scene-effect tests: the post tests' device (one
// device per test program, since the script tests set up post-processing on
// the process's current device), with the back buffer bound and default state.
#pragma once

#include "Dx9/Dx9Dev.h"

Dx9::CDxDevice& SceneFxDevice();
