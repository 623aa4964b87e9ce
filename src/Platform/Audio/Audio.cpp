// The audio layer over SDL2 audio: the device, the stream table, errors.
//
// Sections: error reporting | the system (device + streams) | the SDL
// callback | device calls | stream calls | data.
#include "Platform/Audio/Audio.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "Platform/Audio/Fft.h"
#include "Platform/Audio/Stream.h"

namespace Audio {

namespace {

// ---- Error reporting ------------------------------------------------------

thread_local int t_error = AUDIO_OK;

// Stores the reason for ErrorGetCode and yields false, so bool calls write return Fail(e) and
// others use the comma form Fail(e), 0.
bool Fail(int error)
{
    t_error = error;
    return false;
}

// Every successful call must end here, otherwise ErrorGetCode would still report an earlier
// failure on this thread.
bool Succeed()
{
    t_error = AUDIO_OK;
    return true;
}

// ---- The system: one device and the streams it plays ----------------------

struct CSystem {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = 0;
    std::map<HSTREAM, std::unique_ptr<CStream>> streams;  // changed on the main thread under the lock
    // Starts at 1 and only grows, so 0 stays free as StreamCreateFile's failure value.
    HSTREAM nextHandle = 1;
    CFft fft;
};

// The one output device of the process, as the audio library it replaces had.
std::unique_ptr<CSystem>& System()
{
    // Null before Init and after Free; every call checks it first and fails with AUDIO_ERROR_INIT.
    static std::unique_ptr<CSystem> system;
    return system;
}

// Holds SDL's device lock for a scope, so MixCallback cannot run while the main thread changes
// streams or reads their position.
class CDeviceLock {
public:
    explicit CDeviceLock(SDL_AudioDeviceID device) : m_device(device) { SDL_LockAudioDevice(m_device); }
    ~CDeviceLock() { SDL_UnlockAudioDevice(m_device); }
    CDeviceLock(const CDeviceLock&) = delete;
    CDeviceLock& operator=(const CDeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

// The stream behind a handle, or null (error set) when there is none.
CStream* Find(HSTREAM handle)
{
    if (!System()) {
        Fail(AUDIO_ERROR_INIT);
        return nullptr;
    }
    auto found = System()->streams.find(handle);
    if (found == System()->streams.end()) {
        Fail(AUDIO_ERROR_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

uint32_t BytesPerFrame(const CStream& stream)
{
    // Counted as 16-bit samples although the device mixes floats: a stereo frame is 4 bytes, so
    // 44100 frames are 176400 bytes.
    return stream.Channels() * 2;
}

// ---- The SDL callback (audio thread, device lock held) ---------------------

void MixCallback(void* user, Uint8* bytes, int length)
{
    CSystem* system = static_cast<CSystem*>(user);
    // Streams add into the buffer, so it starts as silence; with nothing playing, silence is what
    // is heard.
    std::memset(bytes, 0, static_cast<size_t>(length));
    float* out = reinterpret_cast<float*>(bytes);
    // Float stereo frames are 8 bytes: an 8192-byte buffer holds 1024 frames.
    const size_t frames = static_cast<size_t>(length) / (sizeof(float) * kDeviceChannels);
    for (auto& entry : system->streams)
        if (entry.second->Playing())
            entry.second->MixInto(out, frames, system->rate);
}

SDL_AudioDeviceID OpenDevice(int device, uint32_t frequency, CSystem* system)
{
    const char* name = nullptr;
    // Device numbers here are 1-based and SDL indices 0-based; -1 leaves name null, which opens
    // the default device.
    if (device >= 1) {
        if (device > SDL_GetNumAudioDevices(0))
            return Fail(AUDIO_ERROR_DEVICE), 0;
        name = SDL_GetAudioDeviceName(device - 1, 0);
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(frequency);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = MixCallback;
    wanted.userdata = system;
    SDL_AudioSpec obtained{};
    // With no allowed changes SDL converts to the wanted format, so the callback can always assume
    // float stereo.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (!id)
        Fail(AUDIO_ERROR_DRIVER);
    return id;
}

} // namespace

// ---- Device calls -------------------------------------------------------------

bool Init(int device, uint32_t frequency)
{
    if (System())
        return Fail(AUDIO_ERROR_ALREADY);
    // Only -1 and positive device numbers pass; OpenDevice checks the upper bound.
    if (device == 0 || device < -1)
        return Fail(AUDIO_ERROR_DEVICE);
    if (frequency == 0 || frequency > 192000)
        return Fail(AUDIO_ERROR_ILLPARAM);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Fail(AUDIO_ERROR_DRIVER);
    auto system = std::make_unique<CSystem>();
    system->rate = frequency;
    // The callback receives this raw pointer; moving the unique_ptr into System() keeps the object
    // where it is, so the pointer stays valid.
    system->device = OpenDevice(device, frequency, system.get());
    if (!system->device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    System() = std::move(system);
    // SDL opens devices paused; this starts output at once.
    SDL_PauseAudioDevice(System()->device, 0);
    return Succeed();
}

bool Free()
{
    if (!System())
        return Fail(AUDIO_ERROR_INIT);
    SDL_CloseAudioDevice(System()->device);  // waits for a running callback
    System().reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Succeed();
}

bool Start()
{
    if (!System())
        return Fail(AUDIO_ERROR_INIT);
    SDL_PauseAudioDevice(System()->device, 0);
    return Succeed();
}

bool Pause()
{
    if (!System())
        return Fail(AUDIO_ERROR_INIT);
    SDL_PauseAudioDevice(System()->device, 1);
    return Succeed();
}

// ---- Stream calls -------------------------------------------------------------

HSTREAM StreamCreateFile(const std::string& path, uint32_t flags)
{
    if (!System())
        return Fail(AUDIO_ERROR_INIT), 0;
    std::unique_ptr<CByteSource> source = OpenFileSource(path);
    if (!source)
        return Fail(AUDIO_ERROR_FILEOPEN), 0;
    int error = AUDIO_OK;
    std::unique_ptr<IDecoder> decoder = OpenDecoder(std::move(source), &error);
    if (!decoder)
        return Fail(error), 0;
    auto stream = std::make_unique<CStream>(std::move(decoder), (flags & STREAM_LOOP) != 0);
    CSystem& system = *System();
    const HSTREAM handle = system.nextHandle++;
    CDeviceLock lock(system.device);
    system.streams.emplace(handle, std::move(stream));
    Succeed();
    return handle;
}

bool StreamFree(HSTREAM handle)
{
    if (!Find(handle))
        return false;
    // Moved out under the lock but destroyed at return, after the lock is released, so tearing
    // down the decoder never holds up the audio thread.
    std::unique_ptr<CStream> stream;
    {
        CDeviceLock lock(System()->device);
        auto found = System()->streams.find(handle);
        stream = std::move(found->second);
        System()->streams.erase(found);
    }
    return Succeed();
}

bool ChannelPlay(HSTREAM handle, bool restart)
{
    CStream* stream = Find(handle);
    if (!stream)
        return false;
    CDeviceLock lock(System()->device);
    // Seek and start under one lock, so the callback never mixes from the old position once
    // playing.
    if (restart)
        stream->SeekFrame(0);
    stream->SetPlaying(true);
    return Succeed();
}

bool ChannelGetFrequency(HSTREAM handle, uint32_t* frequency)
{
    CStream* stream = Find(handle);
    if (!stream)
        return false;
    CDeviceLock lock(System()->device);
    *frequency = stream->Frequency();
    return Succeed();
}

bool ChannelSetFrequency(HSTREAM handle, int frequency)
{
    CStream* stream = Find(handle);
    if (!stream)
        return false;
    if (frequency < 0)
        return frequency == -1 ? Succeed() : Fail(AUDIO_ERROR_ILLPARAM);
    const uint32_t rate = frequency == 0 ? stream->BaseRate() : static_cast<uint32_t>(frequency);
    CDeviceLock lock(System()->device);
    stream->SetFrequency(rate);
    return Succeed();
}

uint64_t ChannelGetPosition(HSTREAM handle)
{
    CStream* stream = Find(handle);
    if (!stream)
        return UINT64_MAX;
    CDeviceLock lock(System()->device);
    Succeed();
    // Frames times bytes per frame: 22050 frames of a stereo stream report 88200.
    return stream->PositionFrames() * BytesPerFrame(*stream);
}

uint64_t ChannelGetLength(HSTREAM handle)
{
    CStream* stream = Find(handle);
    if (!stream)
        return UINT64_MAX;
    Succeed();
    return stream->LengthFrames() * BytesPerFrame(*stream);
}

bool ChannelSetPosition(HSTREAM handle, uint64_t bytes)
{
    CStream* stream = Find(handle);
    if (!stream)
        return false;
    CDeviceLock lock(System()->device);
    // Rounds down to a frame: 7 bytes of stereo is frame 1; a frame SeekFrame refuses gives
    // AUDIO_ERROR_POSITION.
    if (!stream->SeekFrame(bytes / BytesPerFrame(*stream)))
        return Fail(AUDIO_ERROR_POSITION);
    return Succeed();
}

double ChannelBytes2Seconds(HSTREAM handle, uint64_t bytes)
{
    CStream* stream = Find(handle);
    if (!stream)
        return -1.0;
    Succeed();
    // Integer division drops a partial frame, and the file's rate is used rather than the playback
    // frequency: 176400 stereo bytes at 44100 Hz are 1.0 s at any speed.
    return static_cast<double>(bytes / BytesPerFrame(*stream)) / stream->BaseRate();
}

uint64_t ChannelSeconds2Bytes(HSTREAM handle, double seconds)
{
    CStream* stream = Find(handle);
    if (!stream)
        return UINT64_MAX;
    // NaN is checked first because it fails every comparison and would reach the cast below.
    if (std::isnan(seconds))
        return Fail(AUDIO_ERROR_ILLPARAM), UINT64_MAX;
    Succeed();
    if (seconds <= 0.0)
        return 0;
    // Beyond any stream's length: report a position no seek accepts.
    const double frames = std::floor(seconds * stream->BaseRate());
    // 9.0e15 is under 2^53, so the floored frame count is a whole number the cast keeps exactly.
    if (frames >= 9.0e15)
        return UINT64_MAX;
    // 1.5 s at 44100 Hz stereo: 66150 frames x 4 = 264600 bytes.
    return static_cast<uint64_t>(frames) * BytesPerFrame(*stream);
}

// ---- Data ---------------------------------------------------------------------

int ChannelGetData(HSTREAM handle, float* buffer, uint32_t flags)
{
    CStream* stream = Find(handle);
    if (!stream)
        return -1;
    if (flags != DATA_FFT1024)
        return Fail(AUDIO_ERROR_ILLPARAM), -1;
    float mono[kFftSize];
    {
        CDeviceLock lock(System()->device);
        // Only the copy runs under the lock; the FFT afterwards does not delay mixing.
        stream->PeekMono(mono, kFftSize);
    }
    System()->fft.Magnitudes(mono, buffer);
    Succeed();
    return static_cast<int>(kFftBins * sizeof(float));
}

int ErrorGetCode()
{
    // t_error is thread_local, so this reads the calling thread's last result.
    return t_error;
}

} // namespace Audio
