// CMusic: the music clock over the audio layer, the spectrum cache and the
// music slot.
#include "Demo/Music.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "Log/Log.h"
#include "Rtl/File.h"
#include "Rtl/Str.h"

namespace {

// Stream flags the music is opened with: UTF-16 name, exact positions, loop.
constexpr uint32_t kMusicStreamFlags = Audio::STREAM_UNICODE | Audio::STREAM_PRESCAN | Audio::STREAM_LOOP;
// Directories this long or longer are not used, as on the demos' original platform.
constexpr size_t kMaxDirectoryChars = 260;

static_assert(kSpectrumRawBins == Audio::kFftBins, "one spectrum band per 8 FFT bins");

CMusic* g_musicSlot = nullptr;

// The current directory; empty (after logging why) when it cannot be read.
std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            LogPrintW(LOG_ERROR, "GetDir() failed %#x", static_cast<unsigned>(errno));
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    std::string directory(buffer.data());
    if (Str::Utf16Length(directory) >= kMaxDirectoryChars) {
        LogPrintW(LOG_ERROR, "GetDir() failed %#x", static_cast<unsigned>(ERANGE));
        return {};
    }
    return directory;
}

bool IsRelative(std::string_view name)
{
    return name.empty() || (name[0] != '\\' && name[0] != '/' && (name.size() < 2 || name[1] != ':'));
}

} // namespace

CMusic::CMusic()
{
    if (Audio::Init(-1, kOutputRate) || Audio::Init(1, kOutputRate))
        m_ownsOutput = true;
    else
        LogPrint(LOG_ERROR, "Error %u initializing BASS", static_cast<unsigned>(Audio::ErrorGetCode()));
    if (!g_musicSlot)
        g_musicSlot = this;
}

CMusic::~CMusic()
{
    FreeStream();
    // Only the state that opened the output closes it, so a second demo
    // cannot silence the first.
    if (m_ownsOutput)
        Audio::Free();
    if (g_musicSlot == this)
        g_musicSlot = nullptr;
}

CMusic* CMusic::Slot()
{
    return g_musicSlot;
}

void CMusic::FreeStream()
{
    if (m_stream)
        Audio::StreamFree(m_stream);
    m_stream = 0;
}

std::string CMusic::ResolveName(std::string_view name)
{
    std::string path(name);
    if (IsRelative(name))
        path = CurrentDirectory() + "\\" + path;
    const std::string resolved = IFile::FullPath(path);
    return resolved.empty() ? IFile::NativePath(path) : resolved;
}

bool CMusic::OpenStream(std::string_view name)
{
    m_stream = Audio::StreamCreateFile(ResolveName(name), kMusicStreamFlags);
    if (m_stream)
        return true;
    LogPrintW(LOG_ERROR, "Error %u loading audio '%S'", static_cast<unsigned>(Audio::ErrorGetCode()),
              std::string(name).c_str());
    return false;
}

void CMusic::SetMusicFile(std::optional<std::string_view> name)
{
    if (name && Str::EqualsNoCase(*name, m_musicFile))
        return;
    m_musicFile = name ? std::string(*name) : std::string();
    FreeStream();
    if (name && !OpenStream(*name))
        return;
    // The output runs while the stream starts, then all output pauses at 0.
    Audio::Start();
    if (m_stream) {
        Audio::ChannelPlay(m_stream, false);
        Audio::Pause();
        Audio::ChannelGetFrequency(m_stream, &m_baseFrequency);
    } else {
        Audio::Pause();
    }
    m_storedTime = 0.0f;
    m_paused = true;
}

float CMusic::GetTime() const
{
    if (!m_stream)
        return m_storedTime;
    return static_cast<float>(Audio::ChannelBytes2Seconds(m_stream, Audio::ChannelGetPosition(m_stream)));
}

void CMusic::SetPaused(bool paused)
{
    m_paused = paused;
    if (paused)
        Audio::Pause();
    else
        Audio::Start();
}

void CMusic::Seek(float time)
{
    if (time < 0.0f)
        time = 0.0f;
    m_storedTime = time;
    if (!m_stream)
        return;
    Audio::ChannelSetPosition(m_stream, Audio::ChannelSeconds2Bytes(m_stream, time));
    if (m_paused)
        Audio::Pause();
}

void CMusic::SetSpeed(float speed)
{
    m_speed = speed;
    if (!m_stream)
        return;
    // The integer part of speed x base frequency; a product no int can hold keeps the rate.
    const float frequency = speed * static_cast<float>(m_baseFrequency);
    const bool representable = std::isfinite(frequency) && std::fabs(frequency) < 2.0e9f;
    Audio::ChannelSetFrequency(m_stream, representable ? static_cast<int>(frequency) : -1);
}

float CMusic::GetLength() const
{
    if (!m_stream)
        return 0.0f;
    return static_cast<float>(Audio::ChannelBytes2Seconds(m_stream, Audio::ChannelGetLength(m_stream)));
}

bool CMusic::IsFinished(float lastTime) const
{
    return GetLength() < lastTime;
}

SpectrumFunction CMusic::GetSpectrumFunction() const
{
    return MusicSpectrum;
}

void CMusic::AdvanceStoredTime(float step)
{
    if (!m_paused)
        m_storedTime += m_speed * step;
}

const CSpectrum& CMusic::ReadSpectrum()
{
    if (!m_spectrum.IsFresh()) {
        float raw[kSpectrumRawBins] = {};
        if (m_stream)
            Audio::ChannelGetData(m_stream, raw, Audio::DATA_FFT1024);
        m_spectrum.Update(raw);
    }
    return m_spectrum;
}

float CMusic::SpectrumBand(int32_t band)
{
    return ReadSpectrum().Band(band);
}

float MusicSpectrum(int32_t band)
{
    CMusic* music = CMusic::Slot();
    return music ? music->SpectrumBand(band) : 0.0f;
}
