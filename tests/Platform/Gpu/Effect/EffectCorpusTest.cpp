// The real-world corpus of Direct3D 9 effect files (../shared/corpus/fx or
// /work/shared/corpus/fx; skipped with a message when absent), row by row
// from its MANIFEST.tsv: include-only files are compiled through the files
// that include them; files under d3d10/ and asm/ must be refused with file,
// line and construct; every other file must compile, link, and draw the first
// pass of each technique on the small shared target without a GL error.
// Files whose host passes macros at compile time get them as the host
// passes them (support/EffectCorpus.h). A file that fails must be in kKnownFailures with
// its reason, and a listed file that starts passing fails the test too, so
// the table stays true. Prints the rate and one line per failure.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/GpuFixture.h"
#include "support/EffectCorpus.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Files of the main set that do not work yet, with the reason.
struct SKnownFailure {
    const char* path;
    const char* reason;
};
const SKnownFailure kKnownFailures[] = {
    {"walbourn__directx-sdk-legacy-samples/Direct3D/ParallaxOcclusionMapping/ParallaxOcclusionMapping.fx",
     "assigns to a constructor, 'float4(dxSize, dx) = ddx(...)', which only the Direct3D 9 compiler took; "
     "the rewrite needs the types of the local variables"},
};

const char* KnownFailure(const std::string& path)
{
    for (const SKnownFailure& known : kKnownFailures)
        if (path == known.path)
            return known.reason;
    return nullptr;
}

std::string Joined(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += (text.empty() ? "" : " | ") + message;
    return text;
}

std::unique_ptr<Gpu::CEffect> Create(const fs::path& file, const std::string& path, std::vector<std::string>& messages)
{
    static TRef<Gpu::CEffectPool> pool;
    pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
    Gpu::SEffectCreateInfo info;
    info.device = &GpuTest::Device();
    info.pool = pool.Get();
    info.messages = &messages;
    info.defines = EffectCorpus::HostMacros(path);
    return Gpu::CEffect::CreateFromFile(file.string(), info);
}

// Links every pass, then draws the first pass of each technique; empty when
// all went well, else what failed.
std::string LinkAndDraw(Gpu::CEffect& effect)
{
    std::string errors;
    if (!effect.LinkAll(&errors))
        return "does not link: " + errors;
    Gpu::CDevice& device = GpuTest::Device();
    for (unsigned t = 0; t < effect.TechniqueCount(); ++t) {
        const GpuFx::FxTechnique* technique = effect.GetTechniqueDesc(effect.GetTechnique(t));
        unsigned passes = 0;
        if (!effect.SetTechnique(effect.GetTechnique(t)) || !effect.Begin(&passes, 0))
            return "technique " + technique->name + " does not begin";
        if (passes && !effect.BeginPass(0)) {
            effect.End();
            return "the first pass of technique " + technique->name + " does not begin";
        }
        if (passes) {
            GpuTest::DrawFullQuad(device);
            effect.EndPass();
        }
        effect.End();
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            char text[64];
            std::snprintf(text, sizeof text, "GL error 0x%04X", error);
            return std::string(text) + " drawing technique " + technique->name;
        }
    }
    return {};
}

TEST(EffectCorpus, ManifestRowsCompileLinkAndDrawOrAreRefused)
{
    const fs::path corpus = TestSupport::CorpusDir();
    if (corpus.empty() || !fs::is_regular_file(corpus / "fx" / "MANIFEST.tsv"))
        GTEST_SKIP() << "no effect corpus at ../shared/corpus/fx or /work/shared/corpus/fx";
    const fs::path root = corpus / "fx";
    // "file(line): ... is not supported ...": where, and which construct.
    const std::regex refusal(R"(\(\d+\): .*(is not supported|not supported))");
    int targets = 0, working = 0, refused = 0, mustRefuse = 0;
    std::vector<std::string> failures;
    for (const EffectCorpus::SRow& row : EffectCorpus::ReadManifest((root / "MANIFEST.tsv").string())) {
        if (EffectCorpus::IncludeOnly(row))
            continue;
        std::vector<std::string> messages;
        auto effect = Create(root / row.path, row.path, messages);
        if (EffectCorpus::MustBeRefused(row.path)) {
            ++mustRefuse;
            const std::string text = Joined(messages);
            if (!effect && std::regex_search(text, refusal)) {
                ++refused;
                std::printf("refused as it must be: %s: %s\n", row.path.c_str(), messages.back().c_str());
            } else {
                ADD_FAILURE() << row.path << ": not refused with file, line and construct: "
                              << (effect ? "it compiled" : text);
            }
            continue;
        }
        ++targets;
        const std::string problem = effect ? LinkAndDraw(*effect) : "does not compile: " + Joined(messages);
        const char* known = KnownFailure(row.path);
        if (problem.empty()) {
            ++working;
            if (known)
                ADD_FAILURE() << row.path << " now works: remove it from kKnownFailures";
            continue;
        }
        failures.push_back(row.path + ": " + problem + (known ? std::string(" (known: ") + known + ")" : ""));
        if (!known)
            ADD_FAILURE() << row.path << ": " << problem;
    }
    std::printf("effect corpus: %d of %d Direct3D 9 effects compile, link and draw (%.1f%%); "
                "%d of %d Direct3D 10/11 and assembly effects refused\n",
                working, targets, targets ? 100.0 * working / targets : 0.0, refused, mustRefuse);
    for (const std::string& failure : failures)
        std::printf("  failed: %s\n", failure.c_str());
    EXPECT_GT(targets, 0) << "the manifest lists no effects";
}

} // namespace
