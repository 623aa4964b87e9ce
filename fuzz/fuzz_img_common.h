// Shared body of the image reader fuzz targets: run one reader on the bytes
// with a pixel limit that keeps runs fast, then push a decoded image through
// palette expansion, conversion to "ARGB 8888" and the DDS writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgReaders.h"
#include "Img/ImgWrite.h"

constexpr uint64_t kFuzzMaxPixels = 1u << 20;

inline void FuzzExerciseImage(CImgMem& image)
{
    if (image.IsEmpty() || !GrDepalettize(image))
        return;
    CImgMem argb;
    GrImageConvertTo(argb, image, GR_FMT_ARGB8888);
    std::vector<uint8_t> written;
    GrImageWriteDds(image, written);
}

inline int FuzzImageReader(ImgReadResult (*reader)(const CImgBytes&, CImgMem&, const ImgReadLimits&),
                           const uint8_t* data, size_t size)
{
    CImgMem image;
    if (reader(CImgBytes(data, size), image, ImgReadLimits{kFuzzMaxPixels}) == ImgReadResult::Decoded)
        FuzzExerciseImage(image);
    return 0;
}
