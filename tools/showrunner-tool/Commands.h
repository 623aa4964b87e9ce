// The subcommands of showrunner-tool. Each lives in its own Cmd*.cpp file and
// is listed in the table of ToolMain.cpp. A command receives the arguments
// after its name, prints "--help" text on request and returns the exit code.
#pragma once

#include <string>
#include <vector>

using ToolArgs = std::vector<std::string>;

struct ToolCommand {
    const char* name;     // first argument that selects the command
    const char* summary;  // one line for the overview
    int (*run)(const ToolArgs& args);
};

// True when args ask for help ("--help" or "-h" anywhere).
bool ToolWantsHelp(const ToolArgs& args);
// Prints "showrunner-tool: message" to standard error and returns 1 (or code).
int ToolFail(const std::string& message, int code = 1);
// Installs the log hook that reports errors on standard error.
void ToolInitLog();

int CmdCapture(const ToolArgs& args);
int CmdCpu(const ToolArgs& args);
int CmdFx(const ToolArgs& args);
int CmdGpu(const ToolArgs& args);
int CmdImage(const ToolArgs& args);
int CmdLaunchWindow(const ToolArgs& args);
int CmdMusic(const ToolArgs& args);
int CmdNew(const ToolArgs& args);
int CmdPack(const ToolArgs& args);
// pack build OUT SCRIPT [--no-sandbox] (CmdPackBuild.cpp).
int PackBuild(const std::string& out, const std::string& script, bool noSandbox);
int CmdPlay(const ToolArgs& args);
int CmdPost(const ToolArgs& args);
int CmdScene(const ToolArgs& args);
int CmdScript(const ToolArgs& args);
int CmdTexture(const ToolArgs& args);
int CmdVideo(const ToolArgs& args);
int CmdXml(const ToolArgs& args);
