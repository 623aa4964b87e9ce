// capture --jobs N: the range in N chunks on N processes of this machine (this
// program again, with --chunk I/N), joined when all have finished: PNG files
// land in the one folder under their numbers in the range; chunk videos are
// concatenated without re-encoding and the music muxed once (VideoJoin.h).
// One progress line covers the whole range; a stop is passed on to the chunks.
#pragma once

#include <cstdint>
#include <string>

#include "CaptureStop.h"
#include "Commands.h"

// args: capture's own arguments (with --jobs); rangeFrames: --frames; video:
// the absolute --video path or empty; stop: SIGINT/SIGTERM, passed on to the
// chunks. The chunks' progress is shown as one line for the range. The exit
// code: 0 when every chunk and the join succeeded; otherwise the chunks left
// incomplete are named with the commands that finish them.
int RunCaptureJobs(const ToolArgs& args, uint32_t jobs, uint32_t rangeFrames, const std::string& video,
                   const CCaptureStop& stop);
