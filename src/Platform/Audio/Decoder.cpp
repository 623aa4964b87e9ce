// Chooses the decoder for a file by its content.
#include "Platform/Audio/Decoder.h"

#include "Platform/Audio/AudioError.h"

namespace Audio {

std::unique_ptr<IDecoder> OpenDecoder(std::unique_ptr<CByteSource> source, int* error)
{
    *error = AUDIO_ERROR_FILEFORM;
    if (!source)
        return nullptr;
    std::unique_ptr<IDecoder> decoder = OpenVorbisDecoder(source);
    if (!decoder)
        decoder = OpenMpg123Decoder(source);
    if (decoder)
        *error = AUDIO_OK;
    return decoder;
}

} // namespace Audio
