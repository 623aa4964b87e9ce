// The effect framework's start-up: hands the demo core what it creates by
// name, the built-in effect class "colorClear" (in the effect registry) and the
// "image", "material", "scene" and "script" resource types, in this order (the
// standard types every demo registers when it is constructed). Each program's
// main calls it once, before any demo is made: the player, the tool, the test
// programs, benchmarks and fuzz targets that make demos. An explicit call and
// not a static initialiser: the linker drops a static library's object file
// that nothing references, and its initialiser with it.
#pragma once

void RegisterEffectFramework();
