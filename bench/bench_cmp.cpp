// Scene-file compression: CmpDecompress beside zlib's inflate of the same data
// (zlib level 6, its default), and CmpCompress beside zlib level 9. Speeds are
// in bytes of plain output per second; the "ratio" counter is compressed size
// over plain size. Corpora: this repository's sources (text), and binary data
// shaped like scene images (vertex records of floats, 16/32-bit indices, names)
// together with the image fixtures of the fuzz corpora.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Rtl/Cmp.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file as binary through a string stream. A file that cannot be opened yields an
// empty vector, so it adds nothing to the corpus.
Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return Bytes(s.begin(), s.end());
}

// Every file below the listed folders of the checkout, in a fixed order.
Bytes FilesOf(std::initializer_list<const char*> dirs, bool (*keep)(const fs::path&))
{
    // Paths are gathered first and read only after sorting, so the corpus bytes come out the same
    // on every run, whatever order the directory walk returns.
    std::vector<fs::path> files;
    for (const char* dir : dirs)
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(SHOWRUNNER_SOURCE_DIR) / dir))
            if (entry.is_regular_file() && keep(entry.path()))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const fs::path& file : files) {
        const Bytes bytes = ReadAll(file);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}

// Keeps the text kinds of the repository (C++ sources and headers, text, Python, Markdown) and
// drops everything else.
bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".txt" || ext == ".py" || ext == ".md";
}

// Copies the object representation of value byte by byte, so the layout is the machine's own byte
// order and packing. An array argument appends the whole array, because sizeof covers every
// element.
template <typename T>
void Append(Bytes& out, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Meshes as a scene image holds them: interleaved position, normal and uv
// floats of a deformed grid, 16-bit triangle indices, and node names.
Bytes SceneLikeData()
{
    Bytes out;
    for (int mesh = 0; mesh < 12; ++mesh) {
        // The grid side grows from 64 for mesh 0 to 152 for mesh 11. Mesh 0 then has 4096 vertices
        // of 32 bytes each, 131072 bytes, and 63*63*6*2 = 47628 bytes of indices.
        const int n = 64 + mesh * 8;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float u = float(x) / float(n - 1), v = float(y) / float(n - 1);
                const float h = 0.3f * std::sin(6.0f * u + float(mesh)) * std::cos(4.0f * v);
                // Each vertex is eight floats: position (x, y, height), a normal whose middle two
                // components are constants, and uv. The repeated constants give the compressor the
                // regularity real vertex data has.
                const float record[8] = {u * 10.0f, v * 10.0f, h, -0.3f * std::cos(6.0f * u), 0.2f, 0.93f, u, v};
                Append(out, record);
            }
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                // The largest index is 152*152-1 = 23103 for the last mesh, so the indices still
                // fit in 16 bits.
                const uint16_t i = uint16_t(y * n + x);
                const uint16_t tri[6] = {i, uint16_t(i + 1), uint16_t(i + n), uint16_t(i + 1), uint16_t(i + n + 1),
                                         uint16_t(i + n)};
                Append(out, tri);
            }
        const std::string name = "Scene_Root/Group_" + std::to_string(mesh) + "/Mesh_Terrain_Patch";
        out.insert(out.end(), name.begin(), name.end() + 1);
    }
    // The fuzz corpus files are taken whole, with no extension filter, and follow the generated
    // meshes.
    const Bytes images = FilesOf({"fuzz/corpus"}, [](const fs::path&) { return true; });
    out.insert(out.end(), images.begin(), images.end());
    return out;
}

// All three byte forms of one input, prepared once so the benchmarks time only the call under
// test.
struct Corpus {
    Bytes plain;
    Bytes cmp;   // CmpCompress, default effort
    Bytes zlib;  // zlib level 6
};

Bytes ZlibCompress(const Bytes& plain, int level)
{
    // compressBound gives the worst-case output size. The buffer is sized to it, and after
    // compress2 the vector is cut to the length that compress2 wrote back into size.
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), uLong(plain.size()), level);
    out.resize(size);
    return out;
}

Corpus MakeCorpus(Bytes plain)
{
    Corpus corpus;
    // Both compressed forms are made before plain is moved into the corpus, since the move leaves
    // the parameter unusable.
    corpus.cmp = CmpCompress(plain.data(), plain.size());
    corpus.zlib = ZlibCompress(plain, 6);
    corpus.plain = std::move(plain);
    return corpus;
}

const Corpus& CorpusAt(int which)
{
    // Function-local statics: each corpus is read and compressed once, on its first use, and
    // shared by every benchmark after that. Any index other than 0 selects the scene-like corpus.
    static const Corpus sources = MakeCorpus(FilesOf({"src", "tests", "tools", "bench", "fuzz"}, IsSource));
    static const Corpus scene = MakeCorpus(SceneLikeData());
    return which == 0 ? sources : scene;
}

void Label(benchmark::State& state, const Corpus& corpus, size_t packed)
{
    state.SetLabel(state.range(0) == 0 ? "sources" : "scene-like");
    // Throughput counts plain bytes for both directions, so compress and decompress speeds can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.plain.size()));
    // For example, 1 MB packed from 4 MB plain reports 0.25; lower is better.
    state.counters["ratio"] = double(packed) / double(corpus.plain.size());
    state.counters["plainMB"] = double(corpus.plain.size()) / 1e6;
}

void BM_CmpDecompress(benchmark::State& state)
{
    const Corpus& corpus = CorpusAt(int(state.range(0)));
    // The output is sized exactly to the plain length, so the decompressor has no spare room. The
    // comparison after the loop checks that the last run restored every byte.
    Bytes out(corpus.plain.size());
    for (auto _ : state) {
        if (!CmpDecompress(corpus.cmp.data(), corpus.cmp.size(), out.data(), out.size()))
            state.SkipWithError("CmpDecompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != corpus.plain)
        state.SkipWithError("CmpDecompress gave other bytes");
    Label(state, corpus, corpus.cmp.size());
}

void BM_ZlibInflateLevel6(benchmark::State& state)
{
    const Corpus& corpus = CorpusAt(int(state.range(0)));
    Bytes out(corpus.plain.size());
    for (auto _ : state) {
        // size must be reset on each pass, because uncompress replaces it with the length it
        // actually wrote.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, corpus.zlib.data(), uLong(corpus.zlib.size())) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    Label(state, corpus, corpus.zlib.size());
}

void BM_CmpCompress(benchmark::State& state)
{
    const Corpus& corpus = CorpusAt(int(state.range(0)));
    // The second argument selects Best effort when it is nonzero.
    const CmpEffort effort = state.range(1) ? CmpEffort::Best : CmpEffort::Default;
    size_t packed = 0;
    for (auto _ : state)
        packed = CmpCompress(corpus.plain.data(), corpus.plain.size(), effort).size();
    Label(state, corpus, packed);
    state.counters["best"] = double(state.range(1));
}

void BM_ZlibCompress(benchmark::State& state)
{
    const Corpus& corpus = CorpusAt(int(state.range(0)));
    size_t packed = 0;
    for (auto _ : state)
        packed = ZlibCompress(corpus.plain, int(state.range(1))).size();
    Label(state, corpus, packed);
    state.counters["level"] = double(state.range(1));
}

} // namespace

// Argument 0 is the corpus: 0 for sources, 1 for scene-like.
BENCHMARK(BM_CmpDecompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateLevel6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmpCompress)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
// The second argument is passed straight to zlib as its compression level.
BENCHMARK(BM_ZlibCompress)->Args({0, 6})->Args({0, 9})->Args({1, 6})->Args({1, 9})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
