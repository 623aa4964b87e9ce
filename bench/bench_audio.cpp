// Audio costs: decoding speed as a multiple of real time for MP3 and Ogg, the
// Ogg page walk made when a file opens, a sample-exact MP3 seek, and one
// spectrum read (FFT of the heard 1024 frames plus the band folding the
// curves use). Needs ffmpeg for its input files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Demo/Music.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/Decoder.h"
#include "Platform/Audio/OggPages.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 30;

// Thirty seconds of a rich signal (two tones, a sweep and noise), written once.
fs::path InputFile(const char* extension)
{
    static const TestSupport::TempDir dir;  // removed at exit
    const fs::path path = dir / (std::string("music.") + extension);
    if (!fs::exists(path)) {
        const std::string expr = "0.3*sin(2*PI*440*t)+0.2*sin(2*PI*(100+50*t)*t)+0.1*(random(0)-0.5)";
        std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "aevalsrc=" + expr + "|" + expr + ":s=44100:d=" + std::to_string(kSeconds)};
        if (std::string(extension) == "ogg")
            command.insert(command.end(), {"-c:a", "libvorbis", "-q:a", "5"});
        else
            command.insert(command.end(), {"-c:a", "libmp3lame", "-q:a", "2"});
        command.push_back(path.string());
        const TestSupport::CommandResult ffmpeg = TestSupport::RunCommand(command);
        if (ffmpeg.exitCode != 0)
            std::fprintf(stderr, "bench_audio: ffmpeg failed on %s: %s\n", path.c_str(), ffmpeg.errors.c_str());
    }
    return path;
}

void Decode(benchmark::State& state, const char* extension)
{
    const fs::path path = InputFile(extension);
    std::vector<float> chunk(4096 * 2);
    double audioSeconds = 0.0;
    for (auto _ : state) {
        int error = 0;
        auto decoder = Audio::OpenDecoder(Audio::OpenFileSource(path.string()), &error);
        if (!decoder) {
            state.SkipWithError("cannot open the input");
            return;
        }
        uint64_t frames = 0;
        for (size_t got; (got = decoder->Read(chunk.data(), 4096)) > 0;)
            frames += got;
        audioSeconds += static_cast<double>(frames) / decoder->Rate();
    }
    // Audio seconds decoded per second of wall time: the multiple of real time.
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_DecodeMp3(benchmark::State& state) { Decode(state, "mp3"); }
void BM_DecodeOgg(benchmark::State& state) { Decode(state, "ogg"); }
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

// A seek to a varying exact frame of an MP3, with the frames decoded ahead of it.
void BM_SeekMp3(benchmark::State& state)
{
    int error = 0;
    auto decoder = Audio::OpenDecoder(Audio::OpenFileSource(InputFile("mp3").string()), &error);
    if (!decoder) {
        state.SkipWithError("cannot open the input");
        return;
    }
    uint64_t frame = 12345;
    float buffer[2 * 64];
    for (auto _ : state) {
        frame = (frame * 7919 + 104729) % (decoder->LengthFrames() - 64);
        decoder->Seek(frame);
        benchmark::DoNotOptimize(decoder->Read(buffer, 64));
    }
}
BENCHMARK(BM_SeekMp3)->Unit(benchmark::kMicrosecond);

// The structural walk every Ogg file gets before libvorbisfile sees it (part
// of each open): bytes walked per second.
void BM_OggPageWalk(benchmark::State& state)
{
    const fs::path path = InputFile("ogg");
    const std::string bytes = TestSupport::ReadFile(path);
    for (auto _ : state) {
        auto source = Audio::MemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!Audio::OggPagesSound(*source)) {
            state.SkipWithError("the walk refused the input");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OggPageWalk)->Unit(benchmark::kMillisecond);

// One spectrum read as a frame does it: FFT of the heard window and the bands.
void BM_SpectrumRead(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CMusic music;
    music.SetMusicFile(InputFile("ogg").string());
    if (!music.GetStream()) {
        state.SkipWithError("cannot open the input");
        return;
    }
    music.Seek(10.0f);
    for (auto _ : state) {
        music.MarkSpectrumStale();
        benchmark::DoNotOptimize(music.SpectrumBand(2));
    }
}
BENCHMARK(BM_SpectrumRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
