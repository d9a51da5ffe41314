// Grabbing a five-minute track of a BIN/CUE image into a Wave file: the program's grabber
// against the plainest loop over the same bytes (read 8192 bytes, swap to the file's order,
// write) and against libcdio's own reader writing the same sectors (cd-read).
#include "audio/AudioRegistration.h"
#include "audio/files/cd/AudioCDRegistration.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kSectors = 5 * 60 * 75;
constexpr int32_t kSectorBytes = 2352;

const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        std::filesystem::path path = std::filesystem::path(LUMETRA_BENCH_DATA_DIR) / "audio-cd";
        std::filesystem::create_directories(path / "out");
        if (!std::filesystem::exists(path / "five.cue")) {
            std::vector<char> sector(kSectorBytes);
            std::ofstream bin(path / "five.bin", std::ios::binary);
            for (int32_t s = 0; s < kSectors + 75; ++s) {
                for (int32_t b = 0; b < kSectorBytes; ++b)
                    sector[size_t(b)] = char((s * 31 + b * 7) & 0xFF);
                bin.write(sector.data(), kSectorBytes);
            }
            // The track, then a second of a second track so that the first ends where it does.
            std::ofstream(path / "five.cue") << "FILE \"five.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                "  TRACK 02 AUDIO\n    INDEX 01 05:00:00\n";
        }
        return path;
    }();
    return made;
}

void BM_Grabber(benchmark::State& state)
{
    LinuxAudioCDGrabber grabber(&openCdioDisc, {(folder() / "five.cue").string()});
    grabber.readToc();
    grabber.setTrackSelected(0, true);
    grabber.setDestination(FNPath((folder() / "out/Take").string().c_str(), kPathFile));
    for (auto _ : state) {
        if (!grabber.startGrabbing()) {
            state.SkipWithError("the grabber did not start");
            break;
        }
        grabber.waitForRun();
        state.PauseTiming();
        std::filesystem::remove_all(folder() / "out");
        std::filesystem::create_directories(folder() / "out");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(grabber.getTrackLength(0)) * kSectorBytes);
}
BENCHMARK(BM_Grabber)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same sectors, read and written by the plainest loop: 8192 bytes at a time, swapped to
// big-endian as the grabber hands them on, written after a 44-byte header.
void BM_PlainLoop(benchmark::State& state)
{
    const int64_t bytes = int64_t(kSectors - 1) * kSectorBytes;
    std::vector<char> block(8192);
    for (auto _ : state) {
        std::FILE* in = std::fopen((folder() / "five.bin").c_str(), "rb");
        std::FILE* out = std::fopen((folder() / "out/plain.wav").c_str(), "wb");
        if (!in || !out) {
            state.SkipWithError("no file");
            break;
        }
        char header[44] = {};
        std::fwrite(header, 1, sizeof header, out);
        for (int64_t done = 0; done < bytes;) {
            const size_t want = size_t(std::min<int64_t>(int64_t(block.size()), bytes - done));
            const size_t got = std::fread(block.data(), 1, want, in);
            if (got == 0)
                break;
            for (size_t i = 0; i + 1 < got; i += 2)
                std::swap(block[i], block[i + 1]);
            std::fwrite(block.data(), 1, got, out);
            done += int64_t(got);
        }
        std::fclose(in);
        std::fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CdRead(benchmark::State& state)
{
    const std::string command = "cd-read --no-header -m audio -c '" + (folder() / "five.cue").string() +
                                "' -s 0 -n " + std::to_string(kSectors - 1) + " -o '" +
                                (folder() / "out/cd-read.raw").string() + "' >/dev/null 2>&1";
    if (std::system("command -v cd-read >/dev/null 2>&1") != 0) {
        state.SkipWithError("cd-read is not installed");
        return;
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cd-read failed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSectors - 1) * kSectorBytes);
}
BENCHMARK(BM_CdRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudioCD();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
