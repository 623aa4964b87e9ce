// Running other programs from the tool without a shell (arguments are never
// interpreted): ffmpeg and ffprobe for videos, and copies of this program for
// capture's --jobs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] (a path) with the arguments, its standard error going to a
// pipe whose reading end is put in *errors (the caller closes it); -1 when
// it cannot start.
pid_t ChildStartWithErrorPipe(const std::vector<std::string>& argv, int* errors);
// Waits for a started child: its exit code, or 128 + the signal that ended it.
int ChildWait(pid_t pid);
// Runs argv to its end with its standard output collected into *output
// (standard error passes through); the exit code, -1 when it cannot start.
int ChildRun(const std::vector<std::string>& argv, std::string* output);
// The absolute path of this program.
std::string ChildSelfPath();
