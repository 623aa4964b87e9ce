// The real-world effect corpus (../shared/corpus/fx, see support/EffectCorpus.h):
// per file, the wall time of compiling it from source with glslang cold (the
// first compile of a fresh process, measured in a child process) and warm, and
// the time to load its compiled form. Prints figures, asserts nothing; skips
// with a message when the corpus is absent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Gpu/Effect/EffectFileCompiler.h"
#include "support/EffectCorpus.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path CorpusFx()
{
    const fs::path dir = TestSupport::CorpusDir() / "fx";
    return fs::is_regular_file(dir / "MANIFEST.tsv") ? dir : fs::path();
}

bool Compile(const fs::path& root, const std::string& path, GpuFx::FxCompiledEffect& compiled)
{
    std::string bytes;
    if (!GpuFx::ReadFxFileFromDisk((root / path).string(), bytes))
        return false;
    GpuFx::FxCompileMessages messages;
    return GpuFx::CompileFxEffect(bytes, (root / path).string(), GpuFx::ReadFxFileFromDisk, compiled, messages,
                                  EffectCorpus::HostMacros(path));
}

// "--cold PATH": one compile in this fresh process; prints its milliseconds.
int ColdCompile(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    GpuFx::FxCompiledEffect compiled;
    const bool ok = Compile(CorpusFx(), path, compiled);
    std::printf("%.3f %d\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                ok ? 1 : 0);
    return 0;
}

// The cold compile of 'path' in a child process; negative when it failed.
double ColdInChild(const char* self, const std::string& path)
{
    const TestSupport::CommandResult child = TestSupport::RunCommand({self, "--cold", path});
    double ms = -1;
    int ok = 0;
    if (child.exitCode != 0 || std::sscanf(child.output.c_str(), "%lf %d", &ms, &ok) != 2 || !ok)
        return -1;
    return ms;
}

void WarmCompile(benchmark::State& state, fs::path root, std::string path)
{
    for (auto _ : state) {
        GpuFx::FxCompiledEffect compiled;
        benchmark::DoNotOptimize(Compile(root, path, compiled));
    }
}

void LoadCompiledForm(benchmark::State& state, std::string bytes)
{
    for (auto _ : state) {
        GpuFx::FxCompiledEffect compiled;
        std::string reason;
        benchmark::DoNotOptimize(GpuFx::FxReadBinary(bytes, compiled, reason));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0)
        return ColdCompile(argv[2]);
    const fs::path root = CorpusFx();
    if (root.empty()) {
        std::printf("no effect corpus at ../shared/corpus/fx: nothing to measure\n");
        return 0;
    }
    std::printf("cold compile (first compile of a fresh process, glslang set-up included):\n");
    double coldTotal = 0;
    int files = 0;
    for (const EffectCorpus::SRow& row : EffectCorpus::ReadManifest((root / "MANIFEST.tsv").string())) {
        if (EffectCorpus::IncludeOnly(row) || EffectCorpus::MustBeRefused(row.path))
            continue;
        GpuFx::FxCompiledEffect compiled;
        if (!Compile(root, row.path, compiled)) {
            std::printf("  %-100s does not compile\n", row.path.c_str());
            continue;
        }
        const double cold = ColdInChild(argv[0], row.path);
        std::printf("  %8.2f ms  %s\n", cold, row.path.c_str());
        coldTotal += cold > 0 ? cold : 0;
        ++files;
        benchmark::RegisterBenchmark(("warm/" + row.path).c_str(), WarmCompile, root, row.path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("load/" + row.path).c_str(), LoadCompiledForm, GpuFx::FxWriteBinary(compiled))
            ->Unit(benchmark::kMicrosecond);
    }
    std::printf("cold compile: %d files, %.1f ms in all\n", files, coldTotal);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
