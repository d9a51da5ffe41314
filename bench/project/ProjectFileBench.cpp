// Saving and opening a project of 200 tracks with 2,000 events each. The save (crash-safe:
// temporary file, fsync, rename, folder fsync) is measured against its floor, the same
// container written to memory and then to a file with one write and one fsync; the open
// reads the file back into a document and activates it.
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/document/ProjectDocumentRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace lumetra;

constexpr int kTracks = 200;
constexpr int kEvents = 2000;

// Makes the folder on the first call and answers the same one afterwards, so the benchmarks share
// their files and main can remove them all. mkdtemp writes the unique name over the six X
// characters in place, which is why the pattern is a modifiable string.
std::string benchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-project-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

PArrangement* makeProject()
{
    // The comma expression runs the registration while the static is initialized, hence once per
    // process and before the first document is constructed.
    static const bool registered = (registerProjectDocument(), true);
    (void)registered;
    FNPath folder(benchFolder().c_str(), kPathFolder);
    auto* document = new PArrangement(&folder);
    MDataNode* tracks = document->getRoot()->getNode();
    for (int t = 0; t < kTracks; ++t) {
        auto* content = new MListNode("Track");
        // Events lie 0.01 apart, from 0 to 19.99 in each track. Values climb from 0 to 1 and start
        // again every 128 events: event 127 has 1.0, event 128 has 0. In all the project holds
        // 400,000 events.
        for (int e = 0; e < kEvents; ++e)
            content->addEvent(new MParamEvent(e * 0.01, float(e % 128) / 127.0f, false));
        tracks->addEvent(new MTrackEvent(content, nullptr));
        // Gives up the creator's own reference; the track event keeps the content from here on.
        content->release();
    }
    return document;
}

PArrangement* project()
{
    // One document serves all the benchmarks, built before their loops start, so that both sides
    // of the save comparison write the same content.
    static PArrangement* document = makeProject();
    return document;
}

std::string projectPath() { return benchFolder() + "/Bench.lpr"; }

void BM_SaveProject(benchmark::State& state)
{
    PArrangement* document = project();
    FNPath path(projectPath().c_str(), kPathFile);
    for (auto _ : state)
        benchmark::DoNotOptimize(PProjectFiles::instance().saveProject(document, &path));
    // The size is read from disk after the loop, once the saves have produced the file.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(projectPath())));
}

void BM_SaveFloorMemoryThenOneFsync(benchmark::State& state)
{
    PArrangement* document = project();
    const std::string file = benchFolder() + "/Floor.lpr";
    int64_t size = 0;
    for (auto _ : state) {
        auto* stream = new FMemoryStream;
        stream->byteOrder = 1;
        PProjectFiles::writeContainer(*stream, document);
        size = stream->getSize();
        // The container is gathered into one contiguous buffer so that a single write call can
        // take it. The rewind is needed because writing left the stream's position at the end.
        std::string bytes(size_t(size), '\0');
        stream->rewind();
        stream->read(bytes.data(), size);
        stream->release();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_OpenProject(benchmark::State& state)
{
    PArrangement* document = project();
    FNPath path(projectPath().c_str(), kPathFile);
    // Saves first, so that this benchmark finds a file even when a filter runs it alone.
    PProjectFiles::instance().saveProject(document, &path);
    for (auto _ : state) {
        PArrangement* opened = PProjectFiles::instance().openProject(&path, true);
        benchmark::DoNotOptimize(opened);
        // Taking the opened project down is kept out of the time, which is to cover the opening
        // only.
        state.PauseTiming();
        if (opened)
            opened->release();
        else
            state.SkipWithError("the project did not open");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloorMemoryThenOneFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::benchmark::Initialize(&argc, argv);
    // Leaving here strands no files, because the folder is not made until something first asks for
    // it.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The project files are tens of megabytes: none is left behind.
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot spoil a finished run.
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
