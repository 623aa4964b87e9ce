// Fuzz target: JPEG decoding through libjpeg as the image library drives it.
#include "Img/ImgPngJpeg.h"
#include "fuzz_img_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImgMem image;
    if (ImgReadJpeg(data, size, image, kFuzzMaxPixels))
        FuzzExerciseImage(image);
    return 0;
}
