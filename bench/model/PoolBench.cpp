// The media pool over 10,000 audio items: checking the working directory of a project
// opened where it was saved and checking its files (every file missing), each against one
// stat of every file; and writing and reading its cache file against writing and reading
// the same bytes with a file stream. The files go below $TMPDIR (or /tmp) in
// lumetra-pool-bench and are removed after the run.
#include "model/ModelRegistration.h"
#include "model/PPool.h"
#include "model/tests/PoolTestSupport.h"
#include "persistence/streams/FFileStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace lumetra;

// Also the number of items each checking benchmark reports per iteration, which makes their items
// per second directly comparable with the stat peer.
constexpr int kItems = 10'000;

// Shared by all benchmarks of this program and expensive to build, so it is made once. It holds a
// reference to both pools and to the document path, and its destructor also deletes the folder on
// disk.
struct Project {
    std::string folder;
    std::vector<std::string> files;
    PPool* present = nullptr; // items over existing files
    PPool* missing = nullptr; // items over files that do not exist
    FNPath* document = nullptr;

    Project()
    {
        static const bool registered = (registerModel(), test::registerClipDoubles(), true);
        (void)registered;
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumetra-pool-bench";
        // Creates missing parents too and accepts a folder that is already there. The Gone folder
        // used below is never created, which is what makes its files missing.
        std::filesystem::create_directories(folder + "/Audio");
        present = new PPool(nullptr);
        missing = new PPool(nullptr);
        for (int i = 0; i < kItems; ++i) {
            const std::string file = folder + "/Audio/take" + std::to_string(i) + ".wav";
            // Files left from an earlier run are kept; the others are created empty, since the
            // checks need a file to exist and not to hold audio.
            if (!std::filesystem::exists(file))
                std::fclose(std::fopen(file.c_str(), "wb"));
            files.push_back(file);
            test::Ref<test::PAudioClip> clip(test::clipAt(file, 44100));
            // Gives each clip 64 bytes of one letter, cycling through the alphabet: clip 0 gets
            // 'a', clip 27 gets 'b'. Over 10,000 clips that is 640,000 bytes of cache data.
            clip->cacheData = std::string(64, char('a' + i % 26));
            present->addMedia(clip.get());
            test::Ref<test::PAudioClip> lost(test::clipAt(folder + "/Gone/take" + std::to_string(i) + ".wav", 44100));
            missing->addMedia(lost.get());
        }
        test::Ref<FNPath> wd(new FNPath(folder.c_str(), kPathFolder));
        // The working directory is the folder that also holds the document, so the check is given
        // a project that has not moved.
        present->setWorkingDirectory(wd.get());
        document = new FNPath((folder + "/Song.qpl").c_str(), kPathFile);
        present->setDocumentPath(document);
    }
    ~Project()
    {
        present->release();
        missing->release();
        document->release();
        // With an error code remove_all reports failure without throwing for file system errors;
        // an exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Project& project()
{
    // Built by the first benchmark that asks for it. Each benchmark fetches it ahead of its loop,
    // so the building is never timed. A static pointer is not destroyed at exit, which is why main
    // deletes the object.
    static Project* made = new Project;
    return *made;
}

void BM_CheckWorkingDirectory(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.present->checkWorkingDirectory(p.document, false));
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_CheckFilesAllMissing(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.missing->checkFiles(false, false));
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The peer: one stat of every file.
void BM_StatEveryFile(benchmark::State& state)
{
    Project& p = project();
    struct stat info;
    for (auto _ : state)
        for (const std::string& file : p.files)
            benchmark::DoNotOptimize(::stat(file.c_str(), &info));
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Same folder and stem as the document, Song.qpl. The benchmarks depend on writeCacheFile putting
// its file here, because they take the size and the bytes from this path.
std::string cachePath() { return project().folder + "/Song.pch"; }
const FFileType& cacheType() { return PPool::getFileType(PPool::kPoolCacheFileType); }

void BM_WriteCacheFile(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.present->writeCacheFile(p.document, cacheType()));
    // The size is taken after the loop, when the file has been written; file_size throws if it
    // does not exist.
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(cachePath())));
}

void BM_ReadCacheFile(benchmark::State& state)
{
    Project& p = project();
    // Written once ahead of the loop, so that this benchmark also works when a filter runs it
    // alone.
    p.present->writeCacheFile(p.document, cacheType());
    for (auto _ : state)
        benchmark::DoNotOptimize(p.present->readCacheFile(p.document, cacheType()));
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(cachePath())));
}

// The peers: the same bytes through a file stream, written whole and read whole.
std::vector<uint8_t> cacheBytes()
{
    Project& p = project();
    p.present->writeCacheFile(p.document, cacheType());
    std::vector<uint8_t> bytes(std::filesystem::file_size(cachePath()));
    std::FILE* f = std::fopen(cachePath().c_str(), "rb");
    // A missing or short file stops the program, as the peers would otherwise be timed on other
    // bytes than the pool's.
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
    return bytes;
}

void BM_WriteSameBytesWithFileStream(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = cacheBytes();
    // A file of its own, so the pool's cache file stays untouched. It lies in the shared folder
    // and is removed with it.
    const std::string path = project().folder + "/plain.bin";
    for (auto _ : state) {
        // Opening and closing belong to the measured work, since the pool's call also starts from
        // a path. Mode "wb" truncates, so each iteration writes the whole file anew.
        auto* stream = new FFileStream(2);
        stream->openNative(path.c_str(), "wb");
        benchmark::DoNotOptimize(stream->write(bytes.data(), int64_t(bytes.size())));
        stream->close();
        stream->release();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_ReadSameBytesWithFileStream(benchmark::State& state)
{
    // Serves as the read buffer, which already has the right size, so nothing is allocated for it
    // inside the loop. The call also makes sure that the cache file exists.
    std::vector<uint8_t> bytes = cacheBytes();
    for (auto _ : state) {
        auto* stream = new FFileStream(1);
        stream->openNative(cachePath().c_str(), "rb");
        benchmark::DoNotOptimize(stream->read(bytes.data(), int64_t(bytes.size())));
        stream->close();
        stream->release();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

BENCHMARK(BM_CheckWorkingDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFilesAllMissing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatEveryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytesWithFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytesWithFileStream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs the destructor that removes the files. project() must not be used after this, because
    // its static pointer still holds the old address.
    delete &project();
    return 0;
}
