// showrunner-tool fx: compiles effect files as a material would be created
// (shared against one pool, every pass linked on a hidden OpenGL device when
// one can be made) and prints what they declare; writes the compiled form.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Effect/Effect.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool fx [-D NAME[=VALUE]]... FILE... [--output OUT]\n"
    "\n"
    "Compiles each effect file (.fx source or compiled form) and prints its\n"
    "techniques (name, passes), parameters (name, type, semantic, annotations),\n"
    "textures and any messages. Every pass is linked on a hidden OpenGL device\n"
    "when one can be made. Exits with 1 when a file does not compile.\n"
    "  -D NAME[=VALUE]  defines a macro before each file is read, as the host\n"
    "                application passes it (NAME alone means 1); may be repeated\n"
    "  --output OUT  writes the compiled form: to OUT for one file, or into the\n"
    "                folder OUT (under each file's own name) for several\n";

// A hidden window with a device, when the machine can make one.
struct SHiddenDevice {
    // Stays null when SDL_CreateWindow fails; the destructor destroys it only when set.
    SDL_Window* window = nullptr;
    // Null whenever the video subsystem, the window or the device itself could not be made; CmdFx
    // then compiles without linking.
    std::unique_ptr<Gpu::CDevice> device;
    // Records whether SDL_InitSubSystem succeeded, so the destructor quits only a subsystem this
    // object started.
    bool video = false;

    // Each step runs only if the one before it succeeded. Failure is not reported here and leaves
    // the device null.
    SHiddenDevice()
    {
        video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video)
            return;
        // Runs before SDL_CreateWindow, so whatever it sets is already in place when the OpenGL
        // window is made.
        Gpu::CDevice::PrepareWindowAttributes();
        window = SDL_CreateWindow("fx", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            device = Gpu::CDevice::Create(window, 16, 16, false);
    }
    ~SHiddenDevice()
    {
        // The device is released before the window it was created on is destroyed.
        device.reset();
        if (window)
            SDL_DestroyWindow(window);
        if (video)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Joins at most 16 values with ", " in %g form; a longer list ends in ", ...". For example, {1,
// 0.5} gives "1, 0.5", 20 values give the first 16 then ", ...", and an empty list gives "".
std::string Numbers(const std::vector<float>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size() && i < 16; ++i) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%g", i ? ", " : "", static_cast<double>(numbers[i]));
        text += buffer;
    }
    return text + (numbers.size() > 16 ? ", ..." : "");
}

// Appends the shape to the base type name: columns for a vector, "RxC" for a matrix (rows 4,
// columns 3 gives "4x3"). A nonzero element count adds "[N]", and zero means not an array.
std::string TypeText(const GpuFx::FxParameter& p)
{
    std::string type = GpuFx::FxTypeName(p.type);
    if (p.cls == GpuFx::FxClass::Vector)
        type += std::to_string(p.columns);
    else if (p.cls == GpuFx::FxClass::Matrix)
        type += std::to_string(p.rows) + "x" + std::to_string(p.columns);
    if (p.elements)
        type += "[" + std::to_string(p.elements) + "]";
    return type;
}

// Strings are quoted and anything else goes through Numbers. Two annotations a=1 and b="x" give "
// <a = 1; b = \"x\"; >", and an empty list gives "".
std::string AnnotationsText(const std::vector<GpuFx::FxAnnotation>& annotations)
{
    std::string text;
    for (const GpuFx::FxAnnotation& a : annotations) {
        const std::string value = a.type == GpuFx::FxType::String ? "\"" + a.text + "\"" : Numbers(a.numbers);
        text += (text.empty() ? " <" : " ") + a.name + " = " + value + ";";
    }
    return text.empty() ? text : text + " >";
}

void Print(const Gpu::CEffect& effect)
{
    const GpuFx::FxEffectModel& model = effect.Compiled().model;
    for (const GpuFx::FxTechnique& t : model.techniques) {
        std::string passes;
        for (const GpuFx::FxPass& p : t.passes)
            passes += (passes.empty() ? "" : ", ") + (p.name.empty() ? std::string("(unnamed)") : p.name);
        std::printf("  technique %s (%zu passes: %s)%s\n", t.name.c_str(), t.passes.size(), passes.c_str(),
                    AnnotationsText(t.annotations).c_str());
    }
    for (const GpuFx::FxParameter& p : model.parameters) {
        // Shader-typed parameters are skipped, so only textures and ordinary parameters are
        // listed.
        if (p.type == GpuFx::FxType::VertexShader || p.type == GpuFx::FxType::PixelShader)
            continue;
        const char* kind = GpuFx::FxIsTexture(p.type) ? "texture" : "parameter";
        // The temporary strings built inside the argument list live until the end of the full
        // expression, so their c_str pointers stay valid for the printf call.
        std::printf("  %s %s: %s%s%s%s%s\n", kind, p.name.c_str(), TypeText(p).c_str(),
                    p.semantic.empty() ? "" : (" : " + p.semantic).c_str(), p.shared ? " shared" : "",
                    p.defaults.empty() ? "" : (" = {" + Numbers(p.defaults) + "}").c_str(),
                    AnnotationsText(p.annotations).c_str());
    }
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Returns the stream's state after the write, which is false if the file could not be opened
    // or the write failed.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int CmdFx(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    std::string output;
    GpuFx::FxDefines defines;
    for (size_t i = 0; i < args.size(); ++i) {
        // "--output" with nothing after it fails this test and falls to the unknown-option branch,
        // which exits with 2. A repeated --output keeps the last value.
        if (args[i] == "--output" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i].rfind("-D", 0) == 0) {
            // "-D NAME=VALUE" or "-DNAME=VALUE"
            const std::string text = args[i].size() > 2 ? args[i].substr(2) : i + 1 < args.size() ? args[++i] : "";
            GpuFx::FxDefine define;
            if (!GpuFx::FxParseDefine(text, define)) {
                std::fprintf(stderr, "showrunner-tool: fx: bad macro definition '%s'\n%s", text.c_str(), kUsage);
                return 2;
            }
            defines.push_back(define);
        } else if (args[i].rfind("-", 0) == 0) {
            return ToolFail("fx: unknown option '" + args[i] + "'", 2);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Made once before the loop and shared by every file. It is torn down when CmdFx returns,
    // after all effects are gone.
    SHiddenDevice hidden;
    if (!hidden.device)
        std::printf("no OpenGL device (%s): compiling without linking\n", SDL_GetError());
    // One pool outlives the loop, and every file is compiled against it.
    TRef<Gpu::CEffectPool> pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
    int failures = 0;
    for (const std::string& file : files) {
        std::vector<std::string> messages;
        Gpu::SEffectCreateInfo info;
        info.device = hidden.device.get();
        info.pool = pool.Get();
        info.messages = &messages;
        info.defines = defines;
        std::unique_ptr<Gpu::CEffect> effect = Gpu::CEffect::CreateFromFile(file, info);
        std::string linkError;
        // Without a device, a successful compile counts as linked. With one, LinkAll must also
        // succeed, and its error text is reported below.
        const bool linked = effect && (!hidden.device || effect->LinkAll(&linkError));
        std::printf("%s: %s\n", file.c_str(), !effect ? "FAILED" : !linked ? "FAILED to link" : "ok");
        for (const std::string& message : messages)
            std::printf("  message: %s\n", message.c_str());
        if (!linkError.empty())
            std::printf("  message: %s\n", linkError.c_str());
        // A failing file is counted and the loop moves on, so the remaining files are still
        // compiled; the exit code becomes 1 at the end.
        if (!effect || !linked) {
            ++failures;
            continue;
        }
        Print(*effect);
        if (!output.empty()) {
            // With one file, OUT is the target path itself. With several, the target is OUT joined
            // with each input's file name: a/x.fx and b/y.fx with --output out go to out/x.fx and
            // out/y.fx.
            const std::filesystem::path target = files.size() == 1 ? std::filesystem::path(output)
                                                                   : std::filesystem::path(output) / std::filesystem::path(file).filename();
            std::error_code ec;
            // Errors from creating the folder are kept in ec and not checked; a folder that cannot
            // be made shows up as a write failure.
            if (files.size() > 1)
                std::filesystem::create_directories(output, ec);
            // A write failure returns at once, so later files are neither compiled nor written.
            if (!WriteBytes(target, effect->CompiledForm()))
                return ToolFail("fx: cannot write '" + target.string() + "'");
        }
    }
    return failures ? 1 : 0;
}
