// showrunner-tool pack build: loads a loose demo (script.xml and its files)
// headless and exports it as a package the player plays: resources write
// their files, effect files go in compiled (or as source when they do not
// compile), the script is stored as "script.xml", the music stays out. Every
// file the demo needs that could not go in is listed, and fails the build.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Demo/Demo.h"
#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Storage/Storage.h"
#include "Rtl/Str.h"
#include "ToolDemo.h"
#include "ToolSandbox.h"
#include "xml/Xml.h"

namespace {

struct SPackageSummary {
    size_t streams = 0, compiled = 0, source = 0;
    uint64_t bytes = 0;
};

bool IsEffectFile(const std::string& name)
{
    return name.size() > 3 && Str::EqualsNoCase(std::string_view(name).substr(name.size() - 3), ".fx");
}

// Reads the package back: streams, bytes, and how each effect file was stored.
bool Summarise(const std::string& path, SPackageSummary& summary)
{
    TRef<Storage::CReadStorage> package = TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::Open(path));
    if (!package)
        return false;
    for (size_t i = 0; i < package->StreamCount(); ++i) {
        ++summary.streams;
        summary.bytes += package->StreamSize(i);
        if (!IsEffectFile(package->StreamName(i)))
            continue;
        std::string bytes(static_cast<size_t>(package->StreamSize(i)), '\0');
        if (!package->ReadStream(i, reinterpret_cast<uint8_t*>(bytes.data())))
            return false;
        if (GpuFx::FxClassifyBytes(bytes) == GpuFx::FxBytesKind::Compiled)
            ++summary.compiled;
        else
            ++summary.source;
    }
    return true;
}

} // namespace

int PackBuild(const std::string& out, const std::string& script, bool noSandbox)
{
    std::error_code code;
    // The demo loads from its own folder and the export then moves to the
    // package's: resolve the package's path first.
    const std::string outPath = std::filesystem::absolute(out, code).string();
    const std::string scriptPath = ToolEnterDemoFolder(script);
    if (!ToolEnterSandbox("pack", {noSandbox, {scriptPath}, {std::filesystem::path(outPath).parent_path()}, {}}))
        return 1;
    ToolUseHeadlessDrivers();
    XmlNodePtr root = scriptPath.empty() ? nullptr : XmlLoadFile(scriptPath);
    if (!root)
        return ToolFail("pack: cannot read the script '" + script + "'");
    CDemo* demo = new CDemo();
    if (!demo->OpenDevice(320, 240, 4.0f / 3.0f))
        std::fprintf(stderr, "pack: no graphics device; resources load without one\n");
    std::fprintf(stderr, "pack: loading %s\n", script.c_str());
    demo->LoadScriptTree(*root, std::filesystem::path(scriptPath).parent_path().string() + "/");
    ExportMisses misses;
    const auto progress = [](size_t i, size_t n, const IResource& resource) {
        std::fprintf(stderr, "pack: resource %zu of %zu: %s\n", i + 1, n, resource.GetFileName().c_str());
    };
    const bool exported = demo->ExportPackage(outPath, progress, &misses);
    demo->Destroy();
    if (!exported)
        return ToolFail("pack: cannot write the package '" + out + "'");
    SPackageSummary summary;
    if (!Summarise(outPath, summary))
        return ToolFail("pack: the package '" + out + "' cannot be read back");
    std::printf("streams: %zu, bytes: %llu, compiled: %zu, source: %zu\n", summary.streams,
                static_cast<unsigned long long>(summary.bytes), summary.compiled, summary.source);
    for (const SExportMiss& miss : misses)
        ToolFail("pack: not in the package: " + miss.file + ": " + miss.reason);
    if (!misses.empty())
        return ToolFail("pack: " + std::to_string(misses.size()) +
                        " file(s) the demo needs are not in the package; it was written without them");
    return 0;
}
