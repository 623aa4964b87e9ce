// showrunner-tool scene SUBCOMMAND ...: the dispatcher of the scene-file
// subcommands listed in SceneCommands.h, with the two that change a file's
// form: compress (plain image -> compressed form) and decompress (either form
// -> plain image), both through the scene file layer the player uses.
#include <cstdio>
#include <fstream>

#include "Rtl/File.h"
#include "Scene/SceneFile.h"
#include "SceneCommands.h"

namespace {

using NScene::kSceneSignature;

// One line per subcommand, in the order of the usage text.
const ToolCommand kSubcommands[] = {
    {"compress", "store a plain scene file compressed (plain size + compressed block)", SceneCompress},
    {"decompress", "write the plain scene image of a compressed or plain scene file", SceneDecompress},
    {"import", "turn a glTF 2.0 or OBJ model into a scene file", CmdSceneImport},
    {"info", "print what a scene file holds", CmdSceneInfo},
    {"render", "render a scene file's models through its camera at given times", CmdSceneRender},
};

void PrintUsage(FILE* out)
{
    std::fputs("usage: showrunner-tool scene SUBCOMMAND [ARGS...]\n\nsubcommands:\n", out);
    for (const ToolCommand& command : kSubcommands)
        std::fprintf(out, "  %-11s %s\n", command.name, command.summary);
    std::fputs("\n'showrunner-tool scene SUBCOMMAND --help' describes a subcommand.\n", out);
}


bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return bool(out.flush());
}

// Usage and argument count shared by compress and decompress.
int TwoPaths(const ToolArgs& args, const char* usage, int (*run)(const std::string& in, const std::string& out))
{
    if (ToolWantsHelp(args)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (args.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    return run(args[0], args[1]);
}

const char kCompressUsage[] =
    "usage: showrunner-tool scene compress IN OUT\n"
    "\n"
    "Reads IN, a plain scene file (it begins with \"SCEN\"), and writes OUT as the\n"
    "player's compressed form: the plain size as a 32-bit little-endian number,\n"
    "then the compressed block. Data that does not compress is stored as it is\n"
    "behind the size, which the player reads the same way. Prints the sizes.\n";

int Compress(const std::string& inPath, const std::string& outPath)
{
    std::vector<uint8_t> plain;
    if (!IFile::ReadWholeFile(inPath, plain))
        return ToolFail("scene compress: cannot read '" + inPath + "'");
    if (NScene::SceneFileIsCompressed(plain))
        return ToolFail("scene compress: '" + inPath + "' is not a plain scene file (it does not begin with SCEN)");
    // Beyond this the loader refuses the announced size (it also keeps the
    // size field from ever reading as the signature).
    static_assert(NScene::kMaxScenePlainSize < kSceneSignature);
    if (plain.size() > NScene::kMaxScenePlainSize)
        return ToolFail("scene compress: '" + inPath + "' is larger than a compressed scene file may be");
    const std::vector<uint8_t> stored = NScene::SceneEncodeFile(plain, true);
    if (!WriteBytes(outPath, stored.data(), stored.size()))
        return ToolFail("scene compress: cannot write '" + outPath + "'");
    std::printf("%s: %zu bytes plain, %zu bytes compressed%s\n", outPath.c_str(), plain.size(), stored.size(),
                stored.size() == plain.size() + 4 ? " (stored: compression did not pay)" : "");
    return 0;
}

const char kDecompressUsage[] =
    "usage: showrunner-tool scene decompress IN OUT\n"
    "\n"
    "Reads IN, a scene file in either form, and writes its plain image to OUT\n"
    "(a plain file is copied as it is). A file that does not decompress fails\n"
    "with the log line \"CmpDecompress(): corrupt data\"; an image that does not\n"
    "begin with \"SCEN\" fails as well.\n";

int Decompress(const std::string& inPath, const std::string& outPath)
{
    std::vector<uint8_t> stored;
    if (!IFile::ReadWholeFile(inPath, stored))
        return ToolFail("scene decompress: cannot read '" + inPath + "'");
    if (stored.size() < 4)
        return ToolFail("scene decompress: '" + inPath + "' is too short to be a scene file");
    // A block that does not decompress comes back as the stored bytes, which
    // then lack the signature, as the player sees it.
    const std::vector<uint8_t> image = NScene::SceneDecodeFile(stored);
    if (NScene::SceneFileIsCompressed(image))
        return ToolFail("scene decompress: '" + inPath +
                        "' does not give a scene image (corrupt data, or no SCEN signature once decompressed)");
    if (!WriteBytes(outPath, image.data(), image.size()))
        return ToolFail("scene decompress: cannot write '" + outPath + "'");
    return 0;
}

} // namespace

int SceneCompress(const ToolArgs& args)
{
    return TwoPaths(args, kCompressUsage, Compress);
}

int SceneDecompress(const ToolArgs& args)
{
    return TwoPaths(args, kDecompressUsage, Decompress);
}

int CmdScene(const ToolArgs& args)
{
    if (args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    for (const ToolCommand& command : kSubcommands)
        if (args[0] == command.name)
            return command.run(ToolArgs(args.begin() + 1, args.end()));
    PrintUsage(stderr);
    return ToolFail("scene: unknown subcommand '" + args[0] + "'", 2);
}
