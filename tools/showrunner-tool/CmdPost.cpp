// showrunner-tool post: runs one post-processing operation of the render
// module on a still, the way a frame runs it, and writes the result, so that
// demo authors can see what an operation does to an image.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commands.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Texture.h"
#include "Img/GrImage.h"
#include "Platform/Gpu/Texture.h"
#include "Render/Post.h"
#include "Render/PostOps.h"
#include "Rtl/File.h"
#include "ToolRunner.h"

namespace {

// Printed by ToolRunSubcommand along with the parser and runner below. Its defaults are the same
// values SOptions starts with, so a change to one needs the same change in the other.
const char kUsage[] =
    "usage: showrunner-tool post OP SOURCE OUT [options]\n"
    "\n"
    "Loads the image SOURCE into the screen surface (the screen size is its size),\n"
    "runs the post operation OP from it into the destination surface and writes\n"
    "the destination to OUT (png, bmp, tga, jpg or dds, by extension).\n"
    "OP is one of: copy downsample idownsample blurhorz blurvert add addsmooth\n"
    "modx distort tint.\n"
    "  --dest IMAGE     the destination's content before the operation (what\n"
    "                   add, addsmooth and modx blend onto); default black\n"
    "  --quarter        the destination is a quarter-size surface\n"
    "  --amount A       amount of add, addsmooth and modx (default 1)\n"
    "  --radius R       radius of blurhorz and blurvert in texels (default 1)\n"
    "  --distort AMPLITUDE,FREQUENCY,TIME   distortion (default 0.05,10,0)\n"
    "  --tint SATURATION,CONTRAST,AMOUNT,R,G,B   final tint (default 1,1,0,1,1,1)\n"
    "Runs on a hidden OpenGL window at the image's own size; exits with 1 when an image cannot be read or\n"
    "written or no graphics device can be made, 2 on wrong arguments.\n";

// Filled by ParseArgs. distort holds amplitude, frequency and time in that order. tint holds
// saturation, contrast, amount, r, g and b in the order --tint takes them; RunOperation reorders
// them into the shader parameters.
struct SOptions {
    std::string op, source, out, dest;
    bool quarter = false;
    float amount = 1.0f;
    float radius = 1.0f;
    float distort[3] = {0.05f, 10.0f, 0.0f};
    float tint[6] = {1, 1, 0, 1, 1, 1};
};

// The names ParseArgs accepts. RunOperation has one branch per name except tint, which is its
// final else, so a name added here without its own branch there would run the tint.
const char* const kOperations[] = {"copy", "downsample", "idownsample", "blurhorz", "blurvert",
                                   "add",  "addsmooth",  "modx",        "distort",  "tint"};

// Reads count comma-separated numbers.
bool ParseNumbers(const std::string& text, float* values, int count)
{
    // strtof starts at p, which moves past each number and its comma. Example with count 3 and
    // "0.05,10,0": it reads 0.05, skips the comma, reads 10, skips the comma, reads 0 and ends on
    // the terminator. Leading spaces before a number are skipped by strtof, but trailing ones are
    // not.
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        // end == p means no number was found, as in "1,,2". isfinite rejects "inf" and "nan",
        // which strtof accepts.
        if (end == p || !std::isfinite(values[i]))
            return false;
        p = end;
        // A comma is required only between numbers. If the character is not a comma, the function
        // fails anyway, so p moving past it does no harm.
        if (i + 1 < count && *p++ != ',')
            return false;
    }
    // Extra text is refused. For example, "1,2,3,4" with count 3 stops at the last comma and fails
    // here.
    return *p == '\0';
}

// Empty on success, else what was wrong.
std::string ParseArgs(const ToolArgs& args, SOptions& options)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options that take a value match only when a word follows. A trailing "--amount" falls
        // through to the unknown-option branch below.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--quarter")
            options.quarter = true;
        else if (arg == "--dest" && hasValue)
            options.dest = args[++i];
        else if (arg == "--amount" && hasValue) {
            // The value is taken with ++i whatever it looks like, so "--amount -0.5" works.
            if (!ParseNumbers(args[++i], &options.amount, 1))
                return "--amount needs a number";
        } else if (arg == "--radius" && hasValue) {
            if (!ParseNumbers(args[++i], &options.radius, 1))
                return "--radius needs a number";
        } else if (arg == "--distort" && hasValue) {
            if (!ParseNumbers(args[++i], options.distort, 3))
                return "--distort needs AMPLITUDE,FREQUENCY,TIME";
        } else if (arg == "--tint" && hasValue) {
            if (!ParseNumbers(args[++i], options.tint, 6))
                return "--tint needs SATURATION,CONTRAST,AMOUNT,R,G,B";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            positional.push_back(arg);
        }
    }
    // Options may come between the three positionals, but the positionals keep the order OP SOURCE
    // OUT.
    if (positional.size() != 3)
        return "needs OP SOURCE OUT";
    options.op = positional[0];
    options.source = positional[1];
    options.out = positional[2];
    // The operation name is checked only after the positional count is known to be right.
    for (const char* op : kOperations)
        if (options.op == op)
            return {};
    return "unknown operation '" + options.op + "'";
}

// The whole file must be read and non-empty before any format is tried. Whatever the source
// format, the caller's argb ends up as an ARGB8888 image of the decoded size.
bool ReadImage(const std::string& path, CImgMem& argb)
{
    std::vector<uint8_t> bytes;
    CImgMem decoded;
    if (!IFile::ReadWholeFile(path, bytes) || bytes.empty() || !GrImageDecodeAny(bytes.data(), bytes.size(), decoded))
        return false;
    return argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height()) && GrImageConvertTo(argb, decoded, GR_FMT_ARGB8888);
}

// Fills the surface's texture from the image at its origin, using the image's pitch. The image
// must already be the surface's size: the source gets the screen size from PostPrepareSurfaces,
// and Run checks --dest.
bool Upload(int surface, const CImgMem& image)
{
    Gpu::CTexture* texture = Dx9::GpuTextureOf(PostSurface(surface));
    return texture && texture->Upload(0, 0, image.Pixels(), image.Pitch(0));
}

// A graphics device whose back buffer is the screen's size, whatever the
// display; null with the reason in error.
Dx9::CDxDevice* MakeDevice(uint32_t width, uint32_t height, std::string& error)
{
    // The image, its four surfaces and the back buffer's colour and depth.
    constexpr double kBytesPerPixel = 4 + 8.5 + 8;
    // From here on every failure path calls Release rather than delete.
    auto* device = new Dx9::CDxDevice();
    // Preset so that every later failure leaves a reason in error.
    error = "no graphics device";
    if (device->Init()) {
        // An empty result means the size fits. The per-pixel figure scales with the area: a
        // 1920x1080 image is 2073600 pixels, times 20.5 gives 42508800 bytes.
        error = device->BackBufferSizeProblem(width, height, kBytesPerPixel);
        if (!error.empty()) {
            error = "cannot work at " + std::to_string(width) + "x" + std::to_string(height) + ": " + error;
            device->Release();
            return nullptr;
        }
        // The empty size-problem text is replaced so that a failure in ApplySettings still reports
        // something.
        error = "no graphics device";
        // The windowed width and height are set before SetMode and ApplySettings, so the back
        // buffer is made at the image's exact size.
        device->SetExactBackBuffer(true);
        device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, width);
        device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, height);
        device->SetMode(Gr::GR_MODE_WINDOWED);
        device->ShowStatistics(false);
        if (device->ApplySettings())
            return device;
    }
    device->Release();
    return nullptr;
}

// The source is always screen surface A; Run picks dest. Every branch draws into dest.
void RunOperation(const SOptions& o, int dest)
{
    const int source = POST_SURFACE_RT_SCREEN_A;
    if (o.op == "copy") PostCopy(source, dest);
    else if (o.op == "downsample") PostDownSample(source, dest);
    else if (o.op == "idownsample") PostDownSampleIntensity(source, dest);
    else if (o.op == "blurhorz") PostBlurHorizontal(source, dest, o.radius);
    else if (o.op == "blurvert") PostBlurVertical(source, dest, o.radius);
    else if (o.op == "add") PostAdd(source, dest, o.amount);
    else if (o.op == "addsmooth") PostAddSmooth(source, dest, o.amount);
    else if (o.op == "modx") PostMod2x(source, dest, o.amount);
    else if (o.op == "distort") PostDistort(source, dest, o.distort[0], o.distort[1], o.distort[2]);
    else {
        // The final tint's parameters, into the destination surface.
        PostSetParameter("blurparms", 1.0f / float(PostScreenWidth()), 1.0f / float(PostScreenHeight()), 0, 0);
        // tintparms takes r, g, b and then the amount; the "amount" parameter takes contrast first
        // and saturation last. With the defaults 1,1,0,1,1,1 this gives tintparms (1,1,1,0) and
        // amount (1,0,0,1).
        PostSetParameter("tintparms", o.tint[3], o.tint[4], o.tint[5], o.tint[2]);
        PostSetParameter("amount", o.tint[1], 0, 0, o.tint[0]);
        // The technique is run by name, with the three parameters set just above.
        PostRunTechnique(dest, "tint", source);
    }
}

int Run(const SOptions& options, Dx9::CDxDevice& device, const CImgMem& source)
{
    // Without --quarter the destination is screen surface B, which has the same size as the
    // source.
    const int dest = options.quarter ? POST_SURFACE_RT_QUARTER_A : POST_SURFACE_RT_SCREEN_B;
    uint32_t destWidth = 0, destHeight = 0;
    // The screen surfaces have the image's size, which PostPrepareSurfaces has already accepted.
    // Only the quarter surface is expected to come out empty, which is what the message says.
    PostSurfaceSize(dest, &destWidth, &destHeight);
    if (!destWidth || !destHeight)
        return ToolFail("post: the image is too small for a quarter-size surface");
    CImgMem destImage;
    if (options.dest.empty()) {
        // The default destination gets 0xFF in the fourth byte of every 4-byte texel. It walks
        // rows through the pitch, so any padding at the ends of rows is left alone.
        destImage.Create(GR_FMT_ARGB8888, destWidth, destHeight);
        for (uint32_t y = 0; y < destHeight; ++y)
            for (uint32_t x = 0; x < destWidth; ++x)
                destImage.Pixels()[y * destImage.Pitch(0) + x * 4 + 3] = 0xFF;
    } else if (!ReadImage(options.dest, destImage)) {
        return ToolFail("post: cannot read the image '" + options.dest + "'");
    } else if (destImage.Width() != destWidth || destImage.Height() != destHeight) {
        return ToolFail("post: --dest must measure " + std::to_string(destWidth) + " x " + std::to_string(destHeight));
    }
    // Both surfaces are filled before the operation, because add, addsmooth and modx blend onto
    // what dest already holds.
    if (!Upload(POST_SURFACE_RT_SCREEN_A, source) || !Upload(dest, destImage))
        return ToolFail("post: cannot fill the surfaces");
    RunOperation(options, dest);
    // The destination is read back only after the frame has ended.
    device.EndFrame();
    // The output format follows the extension of OUT.
    if (!PostSurface(dest)->SaveToFile(options.out))
        return ToolFail("post: cannot write '" + options.out + "'");
    return 0;
}

// After the options have been read.
int RunCommand(const ToolArgs&, SOptions& options)
{
    // The source is read first, because its size sets the device's back buffer and the surface
    // sizes.
    CImgMem source;
    if (!ReadImage(options.source, source))
        return ToolFail("post: cannot read the image '" + options.source + "'");
    std::string error;
    Dx9::CDxDevice* device = MakeDevice(source.Width(), source.Height(), error);
    if (!device)
        return ToolFail("post: " + error);
    // PostInit comes after the device is made. PostShutdown and then Release undo it in reverse
    // order on every path below.
    PostInit(*device);
    // Stays 1 when the surfaces cannot be prepared; the value ToolFail returns in that branch is
    // ignored.
    int result = 1;
    if (PostPrepareSurfaces(source.Width(), source.Height()))
        result = Run(options, *device, source);
    else
        ToolFail("post: the image has no pixels");
    PostShutdown();
    device->Release();
    return result;
}

} // namespace

int CmdPost(const ToolArgs& args)
{
    // RunCommand gets the options that ParseArgs filled in; kUsage is the text shown for this
    // subcommand.
    return ToolRunSubcommand(args, "post", kUsage, ParseArgs, RunCommand);
}
