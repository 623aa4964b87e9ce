// The audio layer the demo's music runs on: one output device (SDL2 audio),
// streams decoded from MP3 or Ogg Vorbis files that play through it, their
// position, length, playback rate and a 1024-sample FFT of what is heard.
//
// Order of calls: Init once (the device starts running), StreamCreateFile,
// ChannelPlay; Start / Pause resume and pause all output; StreamFree; Free.
// Every call is made from one thread (the main thread); decoding and mixing
// run on SDL's audio thread under the device lock. A failed call returns
// false, 0 or -1 and leaves its reason for ErrorGetCode (AudioError.h).
// Positions are in bytes as a 16-bit stream would count them: frames x
// channels x 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Audio/AudioError.h"

namespace Audio {

using HSTREAM = uint32_t;

// The output device's mixing format.
constexpr uint32_t kDeviceChannels = 2;
constexpr uint16_t kDeviceBufferFrames = 1024;

// Stream flags.
constexpr uint32_t STREAM_LOOP = 4;              // restart at the end
constexpr uint32_t STREAM_PRESCAN = 0x20000;     // exact positions (always done)
constexpr uint32_t STREAM_UNICODE = 0x80000000;  // UTF-16 names on the original platform; paths here are UTF-8

// ChannelGetData flag: 512 magnitudes of a 1024-sample FFT (2048 bytes).
constexpr uint32_t DATA_FFT1024 = 0x80000001;
constexpr size_t kFftSize = 1024;
constexpr size_t kFftBins = kFftSize / 2;

// device -1 is the default output, n >= 1 the n-th device SDL lists.
bool Init(int device, uint32_t frequency);
bool Free();
// Resume / pause all output. Pausing stops the device at once, so every
// stream's position stands still.
bool Start();
bool Pause();

// Opens a stream on a native path. 0 on failure (AUDIO_ERROR_FILEOPEN when
// the file cannot be read, AUDIO_ERROR_FILEFORM when it is not MP3 or Ogg).
HSTREAM StreamCreateFile(const std::string& path, uint32_t flags);
bool StreamFree(HSTREAM stream);
// Starts a stream; restart moves it to its beginning first.
bool ChannelPlay(HSTREAM stream, bool restart);

// The current playback frequency in Hz: until changed, the file's sample rate
// limited to 100..100000 Hz like every change.
bool ChannelGetFrequency(HSTREAM stream, uint32_t* frequency);
// Sets the playback frequency: -1 keeps the current one, 0 restores the
// file's rate, other values are limited to 100..100000 Hz. Pitch follows.
bool ChannelSetFrequency(HSTREAM stream, int frequency);

// Position of what is heard and length, in bytes; UINT64_MAX on failure.
uint64_t ChannelGetPosition(HSTREAM stream);
uint64_t ChannelGetLength(HSTREAM stream);
// Moves to a byte position (rounded down to a whole frame) below the length.
bool ChannelSetPosition(HSTREAM stream, uint64_t bytes);
// Conversions at the file's sample rate. Seconds2Bytes rounds down to a whole
// frame; negative seconds give 0 and a value that is not a number UINT64_MAX.
double ChannelBytes2Seconds(HSTREAM stream, uint64_t bytes);
uint64_t ChannelSeconds2Bytes(HSTREAM stream, double seconds);

// With DATA_FFT1024: the Hann-windowed FFT of the mean of the channels over
// the 1024 frames from the heard position, as kFftBins magnitudes
// |X_k| x 2 / 1024 (a full-scale sine at a bin centre reads about 0.5).
// Returns the bytes written (2048) or -1.
int ChannelGetData(HSTREAM stream, float* buffer, uint32_t flags);

// The error of the last call made on this thread.
int ErrorGetCode();

} // namespace Audio
