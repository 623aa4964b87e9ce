// CStream: bounded decode ring, looping, linear resampling and the heard position.
#include "Platform/Audio/Stream.h"

#include <algorithm>
#include <cmath>

namespace Audio {

CStream::CStream(std::unique_ptr<IDecoder> decoder, bool loop)
    : m_decoder(std::move(decoder)),
      m_loop(loop),
      m_frequency(std::clamp(m_decoder->Rate(), kMinFrequency, kMaxFrequency)),
      m_samples(kRingFrames * m_decoder->Channels()),
      m_sourceFrame(kRingFrames),
      m_chunk(kDecodeChunkFrames * m_decoder->Channels())
{
}

bool CStream::SeekFrame(uint64_t frame)
{
    if (frame >= LengthFrames() || !m_decoder->Seek(frame))
        return false;
    // Forget everything decoded; sequence numbers keep counting up.
    m_begin = m_cursor = m_heardSeq = m_end;
    m_fraction = 0.0;
    // The target frame is both the next to decode and the position reported as heard until MixInto
    // runs again.
    m_decodePosition = frame;
    m_heardPosition = frame;
    m_ended = false;
    return true;
}

bool CStream::Fill(uint64_t seq)
{
    bool restarted = false;  // guards against a file that yields nothing after a restart
    while (m_end <= seq && !m_ended) {
        // room is what the ring can take without overwriting frames from OldestNeeded() on; when
        // it is 0, seq cannot be reached and Fill returns false.
        const uint64_t room = kRingFrames - (m_end - OldestNeeded());
        const size_t want = static_cast<size_t>(std::min<uint64_t>(room, kDecodeChunkFrames));
        if (want == 0)
            return false;
        const size_t got = m_decoder->Read(m_chunk.data(), want);
        if (got == 0) {
            // At the end of the data a looping stream seeks back to frame 0; a failed seek, or no
            // frames straight after a restart, ends the stream.
            if (!m_loop || restarted || !m_decoder->Seek(0)) {
                m_ended = true;
                break;
            }
            restarted = true;
            m_decodePosition = 0;
            continue;
        }
        restarted = false;
        const uint32_t channels = Channels();
        for (size_t i = 0; i < got; ++i) {
            const size_t slot = static_cast<size_t>(m_end % kRingFrames);
            std::copy_n(&m_chunk[i * channels], channels, &m_samples[slot * channels]);
            // Each slot records its frame's place in the source, so after a loop the heard
            // position starts again from 0.
            m_sourceFrame[slot] = m_decodePosition++;
            ++m_end;
        }
        // m_begin is the oldest sequence number still held: once m_end passes kRingFrames, newer
        // frames have overwritten the slots of older ones.
        m_begin = std::max(m_begin, m_end > kRingFrames ? m_end - kRingFrames : 0);
    }
    return m_end > seq;
}

float CStream::Sample(uint64_t seq, uint32_t c) const
{
    // Frames not held read as silence, so interpolation past the last frame fades towards 0.
    return seq >= m_begin && seq < m_end ? FrameAt(seq)[c] : 0.0f;
}

void CStream::MixInto(float* out, size_t frames, uint32_t deviceRate)
{
    // A new buffer starts here: nothing before it is needed any more.
    m_heardSeq = m_cursor;
    Fill(m_cursor);
    if (m_cursor < m_end)
        m_heardPosition = m_sourceFrame[m_cursor % kRingFrames];
    else if (m_ended)
        m_heardPosition = LengthFrames();

    const uint32_t channels = Channels();
    // A mono stream reads channel 0 for both sides; channels past the second are not mixed.
    const uint32_t right = channels > 1 ? 1 : 0;
    // Linear interpolation: a 22050 Hz stream on a 44100 Hz device gives step 0.5, so each source
    // frame is used at t = 0 and again at t = 0.5 between it and the next.
    const double step = static_cast<double>(m_frequency) / deviceRate;
    for (size_t i = 0; i < frames; ++i) {
        Fill(m_cursor + 1);
        if (m_ended && m_cursor >= m_end)
            break;
        const float t = static_cast<float>(m_fraction);
        const float l0 = Sample(m_cursor, 0), l1 = Sample(m_cursor + 1, 0);
        const float r0 = Sample(m_cursor, right), r1 = Sample(m_cursor + 1, right);
        out[2 * i] += l0 + (l1 - l0) * t;
        out[2 * i + 1] += r0 + (r1 - r0) * t;
        m_fraction += step;
        const double whole = std::floor(m_fraction);
        m_cursor += static_cast<uint64_t>(whole);
        m_fraction -= whole;
    }
}

void CStream::PeekMono(float* out, size_t count)
{
    // Averages the channels from m_heardSeq, the first frame of the buffer last mixed, decoding
    // ahead only as far as the ring has room.
    if (count)
        Fill(m_heardSeq + count - 1);
    const uint32_t channels = Channels();
    for (size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < channels; ++c)
            sum += Sample(m_heardSeq + i, c);
        out[i] = sum / static_cast<float>(channels);
    }
}

} // namespace Audio
