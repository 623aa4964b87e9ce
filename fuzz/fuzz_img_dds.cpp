// Fuzz target: the DDS reader of the image library on arbitrary bytes.
#include "fuzz_img_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageReader(ImgReadDds, data, size);
}
