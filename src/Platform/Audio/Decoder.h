// Audio decoders: turn an MP3 (libmpg123) or Ogg Vorbis (libvorbisfile) byte
// source into interleaved float frames with sample-exact length and seeking.
// A decoder holds only the codec's own small working buffers; callers pull
// frames in chunks, so no track is ever decoded whole into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Platform/Audio/ByteSource.h"

namespace Audio {

// Channel counts above this are refused as an unsupported format.
constexpr uint32_t kMaxDecoderChannels = 8;

class IDecoder {
public:
    virtual ~IDecoder() = default;
    virtual uint32_t Rate() const = 0;
    virtual uint32_t Channels() const = 0;
    // Exact length in frames (one sample per channel), known at opening.
    virtual uint64_t LengthFrames() const = 0;
    // Decodes up to maxFrames frames into frames (Channels() floats each).
    // Returns the count decoded; 0 at the end of the data or on an error.
    virtual size_t Read(float* frames, size_t maxFrames) = 0;
    // Moves to an exact frame below LengthFrames(); false when that fails.
    virtual bool Seek(uint64_t frame) = 0;
};

// Opens an Ogg Vorbis or MP3 decoder on the source, chosen by content. On
// failure returns null and sets *error to one of the AudioError numbers.
std::unique_ptr<IDecoder> OpenDecoder(std::unique_ptr<CByteSource> source, int* error);

// The codec-specific openers OpenDecoder tries; null when the data is not of
// their kind (or is damaged beyond use). They take the source only on success.
std::unique_ptr<IDecoder> OpenVorbisDecoder(std::unique_ptr<CByteSource>& source);
std::unique_ptr<IDecoder> OpenMpg123Decoder(std::unique_ptr<CByteSource>& source);

// The openers' common part: TDecoder(source) takes the source, Open() reads
// the headers and TakeSource() gives the source back after a failed Open.
template <class TDecoder>
std::unique_ptr<IDecoder> OpenFromStart(std::unique_ptr<CByteSource>& source)
{
    if (source->Seek(0, SEEK_SET) != 0)
        return nullptr;
    auto decoder = std::make_unique<TDecoder>(std::move(source));
    if (!decoder->Open()) {
        source = decoder->TakeSource();
        return nullptr;
    }
    return decoder;
}

} // namespace Audio
