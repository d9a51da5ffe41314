// Recording 64 mono channels of 24-bit input to 64 files: the recorder's block on the
// audio side, the hand-over of its filled buffers and the disk queue's writes, per
// 256-frame block. The peer is a plain pwrite loop that writes the same bytes to 64
// files in buffers of the same size. Both report bytes per second; their ratio is the
// recorder's cost over the bare writes.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/EngineLifecycle.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/Recorder.h"
#include "engine/tests/support/FakeBsioDriver.h"
#include "engine/threads/EngineThreads.h"

namespace lumetra {
namespace {

constexpr int32_t kChannels = 64;
constexpr int32_t kBlock = 256;
constexpr int32_t kBytes = 3;
constexpr int32_t kBufferSize = 32768;

struct Folder {
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(int32_t k) const { return path + "/take" + std::to_string(k) + ".raw"; }
    std::string path;
};

void BM_RecorderBlock(benchmark::State& state)
{
    Folder folder;
    FakeBsioConfig config;
    config.sampleRate = 48000;
    config.preferredBlock = kBlock;
    config.inputType = kBsioInt24LSB;
    FakeBsioHostSetup fake("Bench", config);
    FakeBsioDriver& driver = fake.driver;
    BsioHost& host = bsioHost();
    host.setSampleFormat(2);
    engineThreads().setThreadsEnabled(false);
    if (!host.loadDriver("Bench", "", true) || !engineCreate(kChannels, kChannels * 8, kBufferSize)) {
        state.SkipWithError("the engine could not be built");
        return;
    }
    busEngine()->setOn(false); // the recorder's block alone, called below
    ChannelPool& pool = *channelPool();
    Recorder& recorder = *audioRecorder();
    for (int32_t k = 0; k < kChannels; ++k) {
        ::close(::open(folder.file(k).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
        recorder.setFile(folder.file(k).c_str(), 0, k);
        if (!recorder.armChannel(k, false) || !recorder.startChannel(k)) {
            state.SkipWithError("a channel could not be armed");
            return;
        }
    }
    recorder.newTake();
    pool.setState(kPoolRunning);
    driver.runBlocks(1);
    for (auto _ : state) {
        recorder.processBlock();
        recorder.serviceDisk();
        pool.clusters().service();
    }
    state.SetBytesProcessed(state.iterations() * kChannels * kBlock * kBytes);
    state.counters["shortage"] = recorder.shortage() ? 1 : 0;
    pool.setState(kPoolIdle);
    for (int32_t k = 0; k < kChannels; ++k)
        recorder.stopChannel(k, true, true);
    engineDestroy();
    engineThreads().reset();
    bsioHostReset();
}
BENCHMARK(BM_RecorderBlock)->Iterations(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The peer: the same bytes a block, gathered per channel and written with pwrite when a
// buffer is full.
void BM_PwriteLoop(benchmark::State& state)
{
    Folder folder;
    std::vector<int> fds;
    for (int32_t k = 0; k < kChannels; ++k)
        fds.push_back(::open(folder.file(k).c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644));
    std::vector<std::vector<uint8_t>> buffers(kChannels, std::vector<uint8_t>(kBufferSize));
    std::vector<int32_t> filled(kChannels, 0);
    std::vector<int64_t> positions(kChannels, 0);
    std::vector<uint8_t> input(size_t(kBlock) * kBytes, 0x5a);
    const int32_t capacity = kBufferSize / kBytes * kBytes;
    for (auto _ : state) {
        for (int32_t k = 0; k < kChannels; ++k) {
            int32_t left = int32_t(input.size());
            const uint8_t* from = input.data();
            while (left > 0) {
                const int32_t m = std::min(left, capacity - filled[size_t(k)]);
                std::copy(from, from + m, buffers[size_t(k)].data() + filled[size_t(k)]);
                filled[size_t(k)] += m;
                from += m;
                left -= m;
                if (filled[size_t(k)] == capacity) {
                    if (::pwrite(fds[size_t(k)], buffers[size_t(k)].data(), size_t(capacity), positions[size_t(k)]) < 0)
                        state.SkipWithError("pwrite failed");
                    positions[size_t(k)] += capacity;
                    filled[size_t(k)] = 0;
                }
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kChannels * kBlock * kBytes);
    for (int fd : fds)
        ::close(fd);
}
BENCHMARK(BM_PwriteLoop)->Iterations(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
