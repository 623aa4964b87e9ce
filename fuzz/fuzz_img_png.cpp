// Fuzz target: PNG decoding through libpng as the image library drives it;
// mutated inputs mostly keep right chunk CRCs, so changes reach the decoder.
#include "Img/ImgPngJpeg.h"
#include "fuzz_checksums.h"
#include "fuzz_img_common.h"
#include "png_checksums.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return MutateKeepingChecksums<FixPngChunkCrcs>(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImgMem image;
    if (ImgReadPng(data, size, image, kFuzzMaxPixels))
        FuzzExerciseImage(image);
    return 0;
}
