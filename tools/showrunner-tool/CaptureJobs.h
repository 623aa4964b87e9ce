// capture --jobs N: the range in N chunks on N processes of this machine (this
// program again, with --chunk I/N), joined when all have finished: PNG files
// land in the one folder under their numbers in the range; chunk videos are
// concatenated without re-encoding and the music muxed once (VideoJoin.h).
#pragma once

#include <cstdint>
#include <string>

#include "Commands.h"

// args: capture's own arguments (with --jobs); video: the absolute --video
// path or empty. The exit code: 0 when every chunk and the join succeeded.
int RunCaptureJobs(const ToolArgs& args, uint32_t jobs, const std::string& video);
