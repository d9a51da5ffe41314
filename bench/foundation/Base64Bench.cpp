// Base64 of 10 MB of 7-bit text against coreutils' encoder of the same bytes
// ("base64 -w0", no line breaks either), run as a child that reads the bytes from a file
// and writes to /dev/null; its time includes starting the process (about a millisecond,
// small beside the encoding). Ours is timed for the encoding alone, the copy of the input
// that each pass needs (the text is replaced in place) left out.
#include <benchmark/benchmark.h>

#include "foundation/text/Base64.h"
#include "foundation/text/CmStr.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

extern char** environ;

namespace {

constexpr size_t kBytes = 10 * 1000 * 1000;

const std::string& input()
{
    static const std::string text = [] {
        std::string s(kBytes, ' ');
        std::mt19937 random(64);
        for (char& c : s)
            c = char(32 + random() % 95);
        return s;
    }();
    return text;
}

void BM_EncodeBase64(benchmark::State& state)
{
    for (auto _ : state) {
        lumetra::CmStr text(input().c_str(), int32_t(input().size()));
        const auto start = std::chrono::steady_clock::now();
        if (!lumetra::encodeBase64(text))
            std::abort();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(text.text());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_EncodeBase64)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CoreutilsBase64(benchmark::State& state)
{
    char path[] = "/tmp/lumetra-base64-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, input().data(), input().size()) != ssize_t(input().size()))
        std::abort();
    close(fd);
    const std::string command = std::string("exec base64 -w0 < ") + path + " > /dev/null";
    for (auto _ : state) {
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t child = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            std::abort();
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    unlink(path);
}
BENCHMARK(BM_CoreutilsBase64)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
