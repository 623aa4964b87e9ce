// Ogg Vorbis decoding through libvorbisfile, reading through our byte source.
// ov_pcm_total and ov_pcm_seek give the exact length and sample-exact seeks.
// Files whose page structure is unsound never reach the library (OggPages.h).
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "Platform/Audio/Decoder.h"
#include "Platform/Audio/OggPages.h"

namespace Audio {

namespace {

// vorbisfile's read hook in fread form: the byte count is size * count and the result is whole
// items, so a trailing partial item is not counted; a size of 0 returns 0 before the division
// could run.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    return static_cast<CByteSource*>(source)->Read(buffer, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    // vorbisfile expects the fseek convention of 0 on success and -1 on failure, so any negative
    // result of the source's Seek becomes -1.
    return static_cast<CByteSource*>(source)->Seek(offset, whence) < 0 ? -1 : 0;
}

long TellCallback(void* source)
{
    return static_cast<long>(static_cast<CByteSource*>(source)->Tell());
}

class CVorbisDecoder final : public IDecoder {
public:
    explicit CVorbisDecoder(std::unique_ptr<CByteSource> source) : m_source(std::move(source)) {}
    ~CVorbisDecoder() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    bool Open()
    {
        // The page structure is checked first, then the source is rewound so the library starts
        // reading from byte 0 wherever the check left it.
        if (!OggPagesSound(*m_source) || m_source->Seek(0, SEEK_SET) != 0)
            return false;
        // There is no close hook: the source stays owned by m_source and ov_clear does not close
        // it.
        const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
        if (ov_open_callbacks(m_source.get(), &m_file, nullptr, 0, callbacks) != 0)
            return false;
        // Set as soon as the library holds the file, so the destructor calls ov_clear also when
        // the checks below refuse it.
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        const ogg_int64_t length = ov_pcm_total(&m_file, -1);
        // Link -1 is the current link, here the first one. A positive exact length and a seekable
        // stream are required because LengthFrames and Seek hand them on as they stand.
        if (!info || info->rate <= 0 || info->channels < 1 ||
            static_cast<uint32_t>(info->channels) > kMaxDecoderChannels || length <= 0 || !ov_seekable(&m_file))
            return false;
        m_rate = static_cast<uint32_t>(info->rate);
        m_channels = static_cast<uint32_t>(info->channels);
        m_length = static_cast<uint64_t>(length);
        return true;
    }

    // Hands the byte source out, leaving m_source empty.
    std::unique_ptr<CByteSource> TakeSource() { return std::move(m_source); }

    uint32_t Rate() const override { return m_rate; }
    uint32_t Channels() const override { return m_channels; }
    uint64_t LengthFrames() const override { return m_length; }

    size_t Read(float* frames, size_t maxFrames) override
    {
        size_t done = 0;
        // A hole in the data (OV_HOLE) is skipped; other errors end the stream.
        for (int holes = 0; done < maxFrames && holes < 64;) {
            float** planes = nullptr;
            int link = 0;
            // The count asked for is frames per channel and got is frames per channel too; link
            // tells which chained link they came from.
            const long got = ov_read_float(&m_file, &planes, static_cast<int>(maxFrames - done), &link);
            if (got == OV_HOLE) {
                ++holes;
                continue;
            }
            // 0 is the end of the data and other negative values are errors; frames already copied
            // are still returned.
            if (got <= 0)
                break;
            // Written at done * m_channels because every output frame has the opening link's
            // channel count, whatever the current link has.
            Interleave(planes, static_cast<size_t>(got), ChannelsOfLink(link), frames + done * m_channels);
            done += static_cast<size_t>(got);
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        // Frames at or past the end are refused before the library is asked.
        return frame < m_length && ov_pcm_seek(&m_file, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    // A chained file may change its channel count between links.
    uint32_t ChannelsOfLink(int link)
    {
        const vorbis_info* info = ov_info(&m_file, link);
        // A link without info gives 0 channels, and Interleave then writes silence for its frames.
        return info && info->channels > 0 ? static_cast<uint32_t>(info->channels) : 0;
    }

    // Copies planar output into our interleaving; missing channels read 0.
    void Interleave(float** planes, size_t count, uint32_t linkChannels, float* out) const
    {
        // With m_channels 2 and a mono link each frame becomes (planes[0][i], 0); with a 6-channel
        // link only the first two planes are kept.
        for (size_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < m_channels; ++c)
                out[i * m_channels + c] = c < linkChannels ? planes[c][i] : 0.0f;
    }

    std::unique_ptr<CByteSource> m_source;
    OggVorbis_File m_file{};
    bool m_open = false;
    uint32_t m_rate = 0;
    uint32_t m_channels = 0;
    uint64_t m_length = 0;
};

} // namespace

std::unique_ptr<IDecoder> OpenVorbisDecoder(std::unique_ptr<CByteSource>& source)
{
    return OpenFromStart<CVorbisDecoder>(source);
}

} // namespace Audio
