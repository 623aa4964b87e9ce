// The subcommands of "showrunner-tool scene". Each subcommand is a function in
// its own CmdScene*.cpp file (compress and decompress live with the dispatcher
// in CmdScene.cpp), declared here and listed in the dispatcher's table
// (kSubcommands in CmdScene.cpp), which also makes its usage text.
#pragma once

#include "Commands.h"

// A subcommand receives the arguments after its name, handles "--help" and
// returns the exit code (0 done, 1 failed, 2 usage).
int SceneCompress(const ToolArgs& args);
int SceneDecompress(const ToolArgs& args);
int CmdSceneImport(const ToolArgs& args);
int CmdSceneInfo(const ToolArgs& args);
int CmdSceneRender(const ToolArgs& args);
