// showrunner-tool image: what the image library makes of a file (format,
// size, levels, faces) and conversion between formats and file types with
// the library's readers, converters and writers.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Img/GrImage.h"
#include "Img/ImgWrite.h"
#include "Rtl/File.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool image info FILE\n"
    "       showrunner-tool image convert IN OUT [--format NAME]\n"
    "\n"
    "info     decodes FILE (DDS, BMP, DCX, PCX, PSD, TGA, PNG or JPEG) and prints\n"
    "           format: NAME     pixel format, e.g. \"DXT5\" or \"RGB 888\"\n"
    "           size: W x H      in pixels\n"
    "           levels: N        mip levels\n"
    "           faces: N         6 for a cube map, else 1\n"
    "convert  decodes IN, converts it to the pixel format NAME when given (spaces\n"
    "         optional: \"RGB 565\" or RGB565) and writes OUT as PNG, TGA, BMP, DDS\n"
    "         or JPEG by its extension. Only DDS keeps mip levels and cube faces;\n"
    "         the others take the first level of the first face.\n"
    "A file no reader accepts exits with 1, bad arguments with 2.\n";

// Prints the usage to the given stream and passes the exit code through, so callers can return it
// directly.
int Usage(FILE* out, int code)
{
    std::fputs(kUsage, out);
    return code;
}

// False when the file cannot be read or when no decoder accepts its bytes; the caller reports both
// cases the same way.
bool ReadImage(const std::string& path, CImgMem& image)
{
    std::vector<uint8_t> bytes;
    if (!IFile::ReadWholeFile(path, bytes))
        return false;
    return GrImageDecodeAny(bytes.data(), bytes.size(), image);
}

// A format name compared without spaces and ASCII case.
int FormatFromArgument(const std::string& text)
{
    // Drops spaces and upper-cases ASCII letters; "rgb 565" becomes "RGB565". Both sides are
    // squeezed, so "RGB565" and "RGB 565" match the same name.
    auto squeeze = [](std::string name) {
        std::string out;
        for (char c : name)
            if (c != ' ')
                out += char(c >= 'a' && c <= 'z' ? c - 32 : c);
        return out;
    };
    // A linear scan over every format in which the first match wins; GR_FMT_NONE means no name
    // matched.
    for (int format = 0; format < kGrFormatCount; ++format)
        if (squeeze(GrFormatName(format)) == squeeze(text))
            return format;
    return GR_FMT_NONE;
}

int Info(const std::string& path)
{
    CImgMem image;
    if (!ReadImage(path, image))
        return ToolFail("image: no reader accepts '" + path + "'");
    std::printf("format: %s\nsize: %u x %u\nlevels: %u\nfaces: %u\n", GrFormatName(image.Format()), image.Width(),
                image.Height(), image.Levels(), image.Faces());
    return 0;
}

int Convert(const std::string& in, const std::string& out, const std::string& formatName)
{
    int format = GR_FMT_NONE;
    // The lookup runs only when a name was given. An empty name leaves GR_FMT_NONE, which means no
    // conversion.
    if (!formatName.empty() && (format = FormatFromArgument(formatName)) == GR_FMT_NONE)
        return ToolFail("image: unknown pixel format '" + formatName + "'", 2);
    // The output extension is checked before the input is read, so a bad target exits with 2
    // without decoding anything.
    if (!GrImageWriterKnown(out))
        return ToolFail("image: cannot tell the file type of '" + out + "' (png, tga, bmp, dds, jpg)", 2);
    CImgMem image;
    if (!ReadImage(in, image))
        return ToolFail("image: no reader accepts '" + in + "'");
    // The image is converted only when a format was requested and differs from the decoded one.
    // Otherwise it is written as decoded.
    if (format != GR_FMT_NONE && format != image.Format()) {
        CImgMem converted;
        if (!GrImageConvertTo(converted, image, format))
            return ToolFail(std::string("image: cannot convert ") + GrFormatName(image.Format()) + " to " +
                            GrFormatName(format));
        // On success the converted image replaces the decoded one; on failure the command exits
        // before anything is written.
        image = std::move(converted);
    }
    if (!GrImageWriteFile(out, image))
        return ToolFail("image: cannot write '" + out + "'");
    return 0;
}

} // namespace

int CmdImage(const ToolArgs& args)
{
    if (ToolWantsHelp(args))
        return Usage(stdout, 0);
    // Forms are matched by exact argument count; "--format" is only recognised as the fourth
    // argument of convert.
    if (args.size() == 2 && args[0] == "info")
        return Info(args[1]);
    if (args.size() == 3 && args[0] == "convert")
        return Convert(args[1], args[2], "");
    if (args.size() == 5 && args[0] == "convert" && args[3] == "--format")
        return Convert(args[1], args[2], args[4]);
    // Any other argument shape prints the usage to standard error and exits with 2.
    return Usage(stderr, 2);
}
