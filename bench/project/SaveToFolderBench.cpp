// "Save Project to New Folder" of a 2 GiB project (64 media files of 32 MiB in three
// sub-folders, each a pool item) against `cp -r` of the same tree, in one run: each
// iteration times the save into a fresh empty folder, then cp into another, both from the
// same source after the page cache holds it. The save also writes the project file and
// re-points the pool; cp copies bytes only. "ratio" is the save's time over cp's.
#include "bench/BenchSeconds.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/document/dialogs/PSaveToFolder.h"
#include "project/document/dialogs/ProjectDialogsRegistration.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 64;
// 32 MiB in a full run (LUMETRA_BENCH_SECONDS), 1 MiB at least in a short one.
const size_t kFileBytes = size_t(lumetra::bench::benchScaled(int64_t(32) << 20, int64_t(1) << 20));

const fs::path& base()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path made = fs::path(tmp ? tmp : "/tmp") / "lumetra-save-folder-bench";
        fs::remove_all(made);
        fs::create_directories(made / "config");
        ::setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (made / "config").c_str(), 1);
        std::vector<char> block(kFileBytes);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 13);
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = made / "Project" / (i % 3 == 0 ? "Audio" : i % 3 == 1 ? "Audio/Takes" : "Media") /
                                  ("item" + std::to_string(i) + ".bin");
            fs::create_directories(file.parent_path());
            block[0] = char(i);
            std::ofstream(file, std::ios::binary).write(block.data(), std::streamsize(block.size()));
        }
        return made;
    }();
    return folder;
}

PArrangement* makeProject()
{
    const fs::path project = base() / "Project";
    auto* where = new FNPath(project.c_str(), kPathFolder);
    auto* document = new PArrangement(where);
    document->getRoot()->setWorkingDirectory(where);
    where->release();
    PPool* pool = document->getRoot()->getPool();
    for (const auto& entry : fs::recursive_directory_iterator(project))
        if (entry.is_regular_file()) {
            auto* path = new FNPath(entry.path().c_str(), kPathFile);
            auto* item = new PMediaDescriptor(path);
            path->release();
            pool->addMedia(item);
            item->release();
        }
    auto* file = new FNPath((project / "Bench.lpr").c_str(), kPathFile);
    document->setPath(file);
    file->release();
    return document;
}

using lumetra::bench::secondsOf;

void BM_SaveToNewFolderAgainstCp(benchmark::State& state)
{
    registerProjectDialogs();
    const fs::path source = base() / "Project";
    // Once through the page cache, so that neither side pays the first read.
    std::system(("cat '" + source.string() + "'/*/* '" + source.string() + "'/Audio/Takes/* > /dev/null 2>&1").c_str());
    double ours = 0.0, peer = 0.0;
    int run = 0;
    static std::vector<PArrangement*> kept;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = base() / ("Saved" + std::to_string(run));
        const fs::path copied = base() / ("Copied" + std::to_string(run));
        fs::create_directories(target);
        PArrangement* document = makeProject();
        PSaveToFolderOptions options;
        options.name = "Moved";
        bool saved = false;
        state.ResumeTiming();
        const double a = secondsOf([&] {
            FNPath folder(target.c_str(), kPathFolder);
            saved = PSaveToFolder(document).run(&folder, options);
        });
        state.PauseTiming();
        const double b = secondsOf([&] {
            if (std::system(("cp -r '" + source.string() + "' '" + copied.string() + "'").c_str()) != 0)
                state.SkipWithError("cp failed");
        });
        if (!saved)
            state.SkipWithError("the save failed");
        ours += a;
        peer += b;
        // Kept to the end of the process: taking a project down is not what is measured.
        kept.push_back(document);
        fs::remove_all(target);
        fs::remove_all(copied);
        ++run;
        state.ResumeTiming();
    }
    state.counters["save_s"] = ours / run;
    state.counters["cp_s"] = peer / run;
    state.counters["ratio"] = peer > 0.0 ? ours / peer : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles) * int64_t(kFileBytes));
}
BENCHMARK(BM_SaveToNewFolderAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(lumetra::base());
    return 0;
}
