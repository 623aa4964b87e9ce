// MP3 decoding through libmpg123. The whole file is scanned once at opening
// (mpg123_scan) so that length and seeks are exact even for VBR files without
// a Xing/LAME header. The library is told to stay quiet: damaged input is
// reported through our error numbers, not on standard error.
#include <mpg123.h>

#include <cstdio>
#include <mutex>

#include "Platform/Audio/Decoder.h"

namespace Audio {

namespace {

mpg123_ssize_t ReadCallback(void* handle, void* buffer, size_t size)
{
    return static_cast<mpg123_ssize_t>(static_cast<CByteSource*>(handle)->Read(buffer, size));
}

off_t SeekCallback(void* handle, off_t offset, int whence)
{
    return static_cast<off_t>(static_cast<CByteSource*>(handle)->Seek(offset, whence));
}

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Accepts every rate the library knows, one or two channels, as 32-bit float.
void AllowFloatFormats(mpg123_handle* handle)
{
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
}

// Frames decoded ahead of a seek target. A layer III frame may take its data
// from up to 511 (MPEG-1) or 255 (MPEG-2) bytes of earlier frames; at the
// lowest bitrates that reaches back about 24 frames, and without them the
// decoder outputs silence after a seek (measured on LAME VBR files).
constexpr long kSeekPreFrames = 32;

class CMpg123Decoder final : public IDecoder {
public:
    explicit CMpg123Decoder(std::unique_ptr<CByteSource> source) : m_source(std::move(source)) {}
    ~CMpg123Decoder() override
    {
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }

    bool Open()
    {
        int error = MPG123_OK;
        m_handle = mpg123_new(nullptr, &error);
        if (!m_handle)
            return false;
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
        mpg123_param(m_handle, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
        mpg123_param(m_handle, MPG123_PREFRAMES, kSeekPreFrames, 0);
        AllowFloatFormats(m_handle);
        if (mpg123_replace_reader_handle(m_handle, ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_handle, m_source.get()) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
            channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return false;
        // Fix the format so that a stray frame of another kind cannot change it mid-stream.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, channels, encoding);
        if (mpg123_scan(m_handle) != MPG123_OK)
            return false;
        const off_t length = mpg123_length(m_handle);
        if (length <= 0)
            return false;
        m_rate = static_cast<uint32_t>(rate);
        m_channels = static_cast<uint32_t>(channels);
        m_length = static_cast<uint64_t>(length);
        return mpg123_seek(m_handle, 0, SEEK_SET) == 0;
    }

    // Hands the source back after a failed Open so another decoder can try it.
    std::unique_ptr<CByteSource> TakeSource() { return std::move(m_source); }

    uint32_t Rate() const override { return m_rate; }
    uint32_t Channels() const override { return m_channels; }
    uint64_t LengthFrames() const override { return m_length; }

    size_t Read(float* frames, size_t maxFrames) override
    {
        const size_t frameBytes = sizeof(float) * m_channels;
        size_t done = 0;
        // A format notice or an empty read is not the end; a bounded number of retries is.
        for (int attempt = 0; done < maxFrames && attempt < 64; ++attempt) {
            size_t bytes = 0;
            const int result = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(frames + done * m_channels),
                                           (maxFrames - done) * frameBytes, &bytes);
            done += bytes / frameBytes;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
            if (bytes)
                attempt = 0;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame >= m_length)
            return false;
        return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
    }

private:
    std::unique_ptr<CByteSource> m_source;
    mpg123_handle* m_handle = nullptr;
    uint32_t m_rate = 0;
    uint32_t m_channels = 0;
    uint64_t m_length = 0;
};

} // namespace

std::unique_ptr<IDecoder> OpenMpg123Decoder(std::unique_ptr<CByteSource>& source)
{
    InitLibraryOnce();
    return OpenFromStart<CMpg123Decoder>(source);
}

} // namespace Audio
