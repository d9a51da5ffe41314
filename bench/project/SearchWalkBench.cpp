// The search pane's walk over a tree of 100,000 files, against find(1) looking for the same
// names (`find ROOT -iname '*kick*'`) on the same tree. Both are timed in real time, the
// walk from the thread's start to its join; the walk also asks each of the 1,000 matching
// (empty) files whether it is audio, which find does not.
#include "foundation/messaging/FMessenger.h"
#include "persistence/files/FPath.h"
#include "project/pool/PSearchThread.h"
#include "project/pool/ProjectPoolRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

const std::string& tree()
{
    static const std::string root = [] {
        const fs::path base = fs::temp_directory_path() / "lumetra-search-bench";
        fs::remove_all(base);
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = base / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                char name[64];
                // One name in a hundred holds "kick".
                std::snprintf(name, sizeof name, i % 100 == 0 ? "Kick %04d.wav" : "take %04d.wav", i);
                std::ofstream(folder / name);
            }
        }
        return base.string();
    }();
    return root;
}

class Drop : public CmObject {
public:
    bool handleMessage(FMessage*) override { return true; }
};

void BM_SearchThreadWalk(benchmark::State& state)
{
    registerProjectPool();
    const std::string& root = tree();
    FNPath folder(root.c_str(), kPathFolder);
    Drop receiver;
    for (auto _ : state) {
        PSearchThread thread("*kick*", &folder, &receiver);
        thread.start(nullptr, PSearchThread::kThreadName);
        thread.waitForExit();
        state.PauseTiming();
        FMessenger::getMessenger()->cancelPosted(&receiver, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_SearchThreadWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindPeer(benchmark::State& state)
{
    const std::string command = "find '" + tree() + "' -iname '*kick*' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_FindPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
