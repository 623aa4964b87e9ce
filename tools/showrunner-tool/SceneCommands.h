// The subcommands of "showrunner-tool scene". Each subcommand is a function in
// its own CmdScene*.cpp file (compress and decompress live with the dispatcher
// in CmdScene.cpp) and one line of SCENE_SUBCOMMANDS below, from which the
// dispatcher builds its table and usage text and which declares the function.
#pragma once

#include "Commands.h"

// X(name, function, one-line summary): add a subcommand by adding its line.
#define SCENE_SUBCOMMANDS(X)                                                                                  \
    X("compress", SceneCompress, "store a plain scene file compressed (plain size + compressed block)")        \
    X("decompress", SceneDecompress, "write the plain scene image of a compressed or plain scene file")        \
    X("import", CmdSceneImport, "turn a glTF 2.0 or OBJ model into a scene file")                              \
    X("info", CmdSceneInfo, "print what a scene file holds")                                                   \
    X("render", CmdSceneRender, "render a scene file's models through its camera at given times")             \
    /* one line per subcommand above this comment */

// A subcommand receives the arguments after its name, handles "--help" and
// returns the exit code (0 done, 1 failed, 2 usage).
#define SCENE_DECLARE_SUBCOMMAND(name, function, summary) int function(const ToolArgs& args);
SCENE_SUBCOMMANDS(SCENE_DECLARE_SUBCOMMAND)
#undef SCENE_DECLARE_SUBCOMMAND
