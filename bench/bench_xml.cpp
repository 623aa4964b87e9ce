// XML parse throughput: our reader against pugixml on the same generated
// document of about 10 MB, shaped like a large demo script (layers of keys
// with numeric attributes, some text with entities, CR LF line ends).
// Each iteration parses the whole buffer and destroys the tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <pugixml.hpp>

#include "xml/Xml.h"

namespace {

constexpr size_t kDocumentBytes = 10u << 20;

// Deterministic pseudo-random numbers so every run parses the same text.
class Lcg {
public:
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

private:
    uint32_t m_state = 12345;
};

std::string MakeDocument()
{
    Lcg random;
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<demo version=\"2\" name=\"bench\">\r\n";
    char line[256];
    for (int layer = 0; doc.size() < kDocumentBytes; ++layer) {
        std::snprintf(line, sizeof line, "    <layer name=\"layer%d\" start=\"%u.%03u\" effect='Blur &amp; Glow'>\r\n",
                      layer, random.Next() % 600, random.Next() % 1000);
        doc += line;
        for (int key = 0; key < 40; ++key) {
            std::snprintf(line, sizeof line, "        <key time=\"%u.%03u\" value=\"%d.%04u\" curve=\"%s\"/>\r\n",
                          random.Next() % 600, random.Next() % 1000, static_cast<int>(random.Next() % 200) - 100,
                          random.Next() % 10000, key % 3 ? "linear" : "smooth");
            doc += line;
        }
        doc += "        <comment>Fades the layer in &lt;slowly&gt; while the bass plays.</comment>\r\n";
        doc += "    </layer>\r\n";
    }
    doc += "</demo>\r\n";
    return doc;
}

const std::string& Document()
{
    static const std::string doc = MakeDocument();
    return doc;
}

void BM_ShowrunnerXml(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        XmlNodePtr root = XmlParseBuffer(doc.data(), doc.size());
        if (!root)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// pugixml copying the buffer first, as our reader copies the text into its tree.
void BM_Pugixml(benchmark::State& state)
{
    const std::string& doc = Document();
    for (auto _ : state) {
        pugi::xml_document tree;
        if (!tree.load_buffer(doc.data(), doc.size()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(tree.first_child().internal_object());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// pugixml parsing in place in a buffer the caller already copied (copy not timed).
void BM_PugixmlInPlace(benchmark::State& state)
{
    const std::string& doc = Document();
    std::string work;
    for (auto _ : state) {
        state.PauseTiming();
        work = doc;
        state.ResumeTiming();
        pugi::xml_document tree;
        if (!tree.load_buffer_inplace(work.data(), work.size()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(tree.first_child().internal_object());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

} // namespace

BENCHMARK(BM_ShowrunnerXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlInPlace)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
