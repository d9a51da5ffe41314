// The mixdown export of N stereo 16-bit tracks of S seconds each by lumetra-cli
// export-mixdown on one processor (the program pinned to one core), against a plain loop of
// the same work on that core in this process: every file read in 512-frame preads, its
// samples turned to floats and summed, the sum rounded and clipped to 16 bits and written to
// a file. Two sizes: 48 x 60 s and 4 x 3600 s (LUMETRA_BENCH_SECONDS scales the seconds
// down, as it does elsewhere). The ratio of the two times is printed per size; the export's
// time includes the program's start.
#include "bench/BenchSeconds.h"
#include "bench/engine/PeerRatios.h"
#include "bench/project/DemoProject.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kRate = 44100;
constexpr int64_t kHeader = 44;
constexpr int32_t kBlock = 512;

struct Size {
    int32_t tracks;
    int64_t seconds;
};
const Size kSizes[] = {{48, bench::benchScaled(60, 1)}, {4, bench::benchScaled(3600, 60)}};

void put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(v >> (8 * i)));
}

// A stereo 16-bit Wave file of a quiet tone, its samples after a 44-byte header.
bool writeTone(const std::string& path, int64_t frames, double frequency)
{
    std::string header = "RIFF";
    const uint64_t bytes = uint64_t(frames) * 4;
    put(header, uint32_t(36 + bytes), 4);
    header += "WAVEfmt ";
    put(header, 16, 4);
    put(header, 1, 2);
    put(header, 2, 2);
    put(header, kRate, 4);
    put(header, kRate * 4, 4);
    put(header, 4, 2);
    put(header, 16, 2);
    header += "data";
    put(header, uint32_t(bytes), 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<int16_t> block(size_t(kRate) * 2);
    for (int64_t at = 0; ok && at < frames; at += kRate) {
        const int64_t n = std::min<int64_t>(kRate, frames - at);
        for (int64_t f = 0; f < n; ++f)
            block[size_t(2 * f)] = block[size_t(2 * f + 1)] =
                int16_t(std::lround(800.0 * std::sin(2.0 * std::numbers::pi * frequency * double(at + f) / kRate)));
        ok = std::fwrite(block.data(), 4, size_t(n), file) == size_t(n);
    }
    return std::fclose(file) == 0 && ok;
}

struct Material {
    std::vector<std::string> files;
    std::string project;
};

// The tones and a project holding each on a track of its own from 0 s; empty when either
// could not be made.
const Material& material(int index)
{
    static Material made[2];
    Material& m = made[index];
    if (!m.project.empty() || !m.files.empty())
        return m;
    const Size size = kSizes[index];
    const std::string folder = bench::benchFolder() + "/size" + std::to_string(index);
    std::filesystem::create_directories(folder);
    for (int32_t t = 0; t < size.tracks; ++t) {
        const std::string file = folder + "/track" + std::to_string(t) + ".wav";
        if (!writeTone(file, size.seconds * kRate, 110.0 + 10.0 * t))
            return m;
        m.files.push_back(file);
    }
    const std::string project = folder + "/Mix/Mix.lpr";
    std::vector<std::vector<std::string>> lines = {{"new", folder + "/Mix"}};
    for (int32_t t = 0; t < size.tracks; ++t)
        lines.push_back({"add-track", project, "--kind", "Audio"});
    std::vector<std::string> import = {"import-audio", project};
    import.insert(import.end(), m.files.begin(), m.files.end());
    for (int32_t t = 0; t < size.tracks; ++t)
        import.insert(import.end(), {"--track", std::to_string(t + 1)});
    import.insert(import.end(), {"--at", "0"});
    lines.push_back(import);
    if (bench::runCliLines(LUMETRA_TEST_SESSION, lines) == 0)
        m.project = project;
    return m;
}

// The first core this process may run on: the export and the loop run there.
int firstCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            return c;
    return 0;
}

void BM_OneProcessorExport(benchmark::State& state)
{
    const Material& m = material(int(state.range(0)));
    if (m.project.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const std::string out = bench::benchFolder() + "/export.wav";
    const std::string folder = bench::benchFolder();
    for (auto _ : state)
        if (bench::runProgram("taskset", {"-c", std::to_string(firstCore()), LUMETRA_CLI, "--config-home",
                                          folder + "/config", "--data-home", folder + "/data", "export-mixdown",
                                          m.project, out}) != 0) {
            state.SkipWithError("export-mixdown failed");
            break;
        }
    std::filesystem::remove(out);
}

// The same work plainly: 512-frame preads of every file, summed in floats, written in 16 bits.
void BM_PlainPreadLoop(benchmark::State& state)
{
    const Material& m = material(int(state.range(0)));
    if (m.files.empty()) {
        state.SkipWithError("the tones could not be written");
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(firstCore(), &one);
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    sched_setaffinity(0, sizeof one, &one);
    const int64_t frames = kSizes[state.range(0)].seconds * kRate;
    const std::string out = bench::benchFolder() + "/plain.raw";
    std::vector<int16_t> in(size_t(kBlock) * 2);
    std::vector<float> sum(size_t(kBlock) * 2);
    std::vector<int16_t> mixed(size_t(kBlock) * 2);
    for (auto _ : state) {
        std::vector<int> fds;
        for (const std::string& file : m.files)
            fds.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        const int target = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = target >= 0;
        for (int64_t at = 0; ok && at < frames; at += kBlock) {
            const int32_t n = int32_t(std::min<int64_t>(kBlock, frames - at));
            std::fill(sum.begin(), sum.begin() + 2 * n, 0.0f);
            for (const int fd : fds) {
                const ssize_t got = ::pread(fd, in.data(), size_t(n) * 4, kHeader + at * 4);
                if (got != ssize_t(n) * 4) {
                    ok = false;
                    break;
                }
                for (int32_t i = 0; i < 2 * n; ++i)
                    sum[size_t(i)] += float(in[size_t(i)]) * (1.0f / 32768.0f);
            }
            for (int32_t i = 0; i < 2 * n; ++i)
                mixed[size_t(i)] = int16_t(std::lround(std::clamp(sum[size_t(i)] * 32768.0f, -32768.0f, 32767.0f)));
            ok = ok && ::write(target, mixed.data(), size_t(n) * 4) == ssize_t(n) * 4;
        }
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
        if (target >= 0)
            ::close(target);
        if (!ok) {
            state.SkipWithError("the plain loop could not read or write");
            break;
        }
    }
    sched_setaffinity(0, sizeof before, &before);
    std::filesystem::remove(out);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
BENCHMARK(BM_OneProcessorExport)->Apply(sizes);
BENCHMARK(BM_PlainPreadLoop)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    return runWithPeerRatios(
        argc, argv, PeerRatioReporter::Clock::wall, "The one-processor export against the plain 512-frame pread loop",
        [](PeerRatioReporter& reporter) {
            for (int i = 0; i < 2; ++i) {
                const std::string title =
                    joined({std::to_string(kSizes[i].tracks), " x ", std::to_string(kSizes[i].seconds), " s"});
                const std::string arg = joined({"/size:", std::to_string(i)});
                reporter.add({title, joined({"BM_OneProcessorExport", arg}),
                              int64_t(kSizes[i].tracks) * kSizes[i].seconds * kRate * 2,
                              {{"plain loop", joined({"BM_PlainPreadLoop", arg})}}});
            }
        });
}
