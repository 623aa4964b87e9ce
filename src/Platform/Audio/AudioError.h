// Error numbers of the audio layer. They keep the numbering of the audio
// library the demos were written against, so logged messages such as
// "Error 2 loading audio '...'" read the same as they always did.
#pragma once

namespace Audio {

enum AudioError : int {
    AUDIO_OK = 0,
    AUDIO_ERROR_MEM = 1,        // out of memory
    AUDIO_ERROR_FILEOPEN = 2,   // the file could not be opened
    AUDIO_ERROR_DRIVER = 3,     // no usable output driver
    AUDIO_ERROR_HANDLE = 5,     // not a valid stream handle
    AUDIO_ERROR_POSITION = 7,   // position outside the stream
    AUDIO_ERROR_INIT = 8,       // Init has not succeeded
    AUDIO_ERROR_ALREADY = 14,   // already initialised
    AUDIO_ERROR_ILLPARAM = 20,  // an argument is invalid
    AUDIO_ERROR_DEVICE = 23,    // no such output device
    AUDIO_ERROR_FILEFORM = 41,  // not an MP3 or Ogg Vorbis file, or damaged
    AUDIO_ERROR_UNKNOWN = -1,
};

} // namespace Audio
