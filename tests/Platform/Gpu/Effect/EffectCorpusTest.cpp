// The real-world corpus of Direct3D 9 effect files beside the checkout
// (../shared/corpus/fx, skipped when absent): every compile target that our
// rules do not refuse must compile and link; files under d3d10/ must be refused
// with a message that names the construct. Prints the acceptance rate and each
// failure with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/GpuFixture.h"
#include "Rtl/Str.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Compile targets: .fx files (included .fxh/.h files are compiled through them).
std::vector<fs::path> CorpusEffects(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && Str::EqualsNoCase(entry.path().extension().string(), ".fx"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool UnderD3d10(const fs::path& root, const fs::path& file)
{
    const fs::path relative = fs::relative(file, root);
    return !relative.empty() && Str::EqualsNoCase(relative.begin()->string(), "d3d10");
}

TEST(EffectCorpus, RealWorldEffectsCompileAndLink)
{
    const fs::path corpus = TestSupport::CorpusDir();
    if (corpus.empty() || !fs::is_directory(corpus / "fx"))
        GTEST_SKIP() << "no effect corpus at ../shared/corpus/fx";
    const fs::path root = corpus / "fx";
    int accepted = 0, refused = 0, targets = 0;
    std::vector<std::string> failures;
    for (const fs::path& file : CorpusEffects(root)) {
        ++targets;
        std::vector<std::string> messages;
        TRef<Gpu::CEffectPool> pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
        Gpu::SEffectCreateInfo info;
        info.device = &GpuTest::Device();
        info.pool = pool.Get();
        info.messages = &messages;
        auto effect = Gpu::CEffect::CreateFromFile(file.string(), info);
        std::string errors;
        const bool linked = effect && effect->LinkAll(&errors);
        std::string reason = errors;
        for (const std::string& message : messages)
            reason += (reason.empty() ? "" : " | ") + message;
        const bool refusedByRule = !effect && reason.find("is not supported") != std::string::npos;
        const std::string name = fs::relative(file, root).string();
        if (UnderD3d10(root, file)) {
            if (refusedByRule)
                ++refused;
            else
                failures.push_back(name + ": not refused as a Direct3D 10 effect" + (effect ? "" : " (" + reason + ")"));
        } else if (linked) {
            ++accepted;
        } else if (refusedByRule) {
            ++refused;
            std::printf("refused by rule: %s: %s\n", name.c_str(), reason.c_str());
        } else {
            failures.push_back(name + ": " + reason);
        }
    }
    std::printf("effect corpus: %d files, %d compiled and linked, %d refused by rule, %d failed; "
                "acceptance %.1f%% of the targets not refused\n",
                targets, accepted, refused, static_cast<int>(failures.size()),
                accepted + failures.size() ? 100.0 * accepted / static_cast<double>(accepted + failures.size()) : 100.0);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

} // namespace
