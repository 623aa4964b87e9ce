// Fuzz target for the audio decoders: any bytes are opened as MP3 or Ogg
// Vorbis, decoded to the end (bounded) and sought around, as a music file
// of unknown quality would be. Mutated inputs mostly keep right page
// checksums, so changes reach the decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Audio/Decoder.h"
#include "fuzz_checksums.h"
#include "ogg_checksums.h"

namespace {

// Enough for every seed; stops a stream of endless tiny frames from timing out.
constexpr uint64_t kMaxFrames = 1u << 20;

void DecodeSome(Audio::IDecoder& decoder, uint64_t limit)
{
    std::vector<float> chunk(1024 * decoder.Channels());
    uint64_t frames = 0;
    for (size_t got; frames < limit && (got = decoder.Read(chunk.data(), 1024)) > 0;)
        frames += got;
}

} // namespace

// libvorbisfile 1.3.7 leaks a small block (8 bytes for a file of two logical
// streams) inside ov_open_callbacks when it refuses certain files; the block
// never reaches us, so our cleanup cannot free it. The suppression names the
// library's entry point, which only a full unwind sees: the library is built
// without frame pointers.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:ov_open_callbacks\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return MutateKeepingChecksums<FixOggPageCrcs>(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int error = 0;
    auto decoder = Audio::OpenDecoder(Audio::MemorySource(data, size), &error);
    if (!decoder)
        return 0;
    const uint64_t length = decoder->LengthFrames();
    DecodeSome(*decoder, kMaxFrames);
    for (uint64_t frame : {length / 2, length - 1, uint64_t(0), length}) {
        if (decoder->Seek(frame))
            DecodeSome(*decoder, 4096);
    }
    return 0;
}
