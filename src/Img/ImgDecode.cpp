// Reader selection: the data is offered to each reader in a fixed order and
// the first that recognises it decodes it; palette images are expanded.
#include "Img/GrImage.h"
#include "Img/ImgPngJpeg.h"
#include "Img/ImgReaders.h"

bool ImgSizeAllowed(uint64_t width, uint64_t height, const ImgReadLimits& limits)
{
    // Zero sizes and sizes beyond 32 bits are refused; dividing maxPixels by height keeps width *
    // height from overflowing, e.g. maxPixels 100 and height 10 allow widths up to 10.
    if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu)
        return false;
    return width <= limits.maxPixels / height && GrImageSizeAcceptable(width, height);
}

bool ImgDecodeWithLimits(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    using Reader = ImgReadResult (*)(const CImgBytes&, CImgMem&, const ImgReadLimits&);
    static const Reader kReaders[] = {ImgReadDds, ImgReadBmp, ImgReadDcx, ImgReadPcx, ImgReadPsd, ImgReadTga};
    out.Clear();
    for (Reader reader : kReaders) {
        // Data of 25 bytes or fewer is never offered to the PSD reader.
        if (reader == ImgReadPsd && in.Size() <= 25)
            continue;
        const ImgReadResult result = reader(in, out, limits);
        // Rejected moves on to the next reader; a reader that accepts but fails, or whose result
        // cannot be depalettized, ends the search with false and an empty image.
        if (result == ImgReadResult::Rejected)
            continue;
        if (result == ImgReadResult::Decoded && GrDepalettize(out))
            return true;
        break;
    }
    out.Clear();
    return false;
}

bool ImgDecodeAnyWithLimits(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    // PNG and JPEG are recognised by signature before the other readers; they get only the pixel
    // limit and skip depalettization.
    if (ImgIsPng(in.Data(), in.Size()))
        return ImgReadPng(in.Data(), in.Size(), out, limits.maxPixels);
    if (ImgIsJpeg(in.Data(), in.Size()))
        return ImgReadJpeg(in.Data(), in.Size(), out, limits.maxPixels);
    return ImgDecodeWithLimits(in, out, limits);
}

bool GrImageDecode(const void* data, size_t size, CImgMem& out)
{
    // A null pointer is read as empty data, whatever size says.
    return ImgDecodeWithLimits(CImgBytes(data, data ? size : 0), out, ImgReadLimits{});
}

bool GrImageDecodeAny(const void* data, size_t size, CImgMem& out)
{
    return ImgDecodeAnyWithLimits(CImgBytes(data, data ? size : 0), out, ImgReadLimits{});
}
