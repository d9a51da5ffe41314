// The disk service pass against a plain pread loop: both read the same files in 32 KB
// blocks, one block of every file per round, with the page cache warm or dropped
// (posix_fadvise DONTNEED) before each pass. Bytes per second are the files' bytes.

#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"
#include "engine/streaming/DiskIo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace {

// The pool's cluster size, the length of each read and the stride of the file offsets: block b
// starts at b * 32768, so the last one, b = 3, ends at 131072, the end of the file.
constexpr int32_t kBlock = 32 * 1024;
constexpr int32_t kBlocksPerFile = 4;
// Has to cover the largest Arg registered below: a run that wants more files than were made ends
// with an error instead of a measurement.
constexpr int32_t kMaxFiles = 502;

// The benchmark's files, made once: 502 files of 128 KB below the temporary folder.
class BenchFiles {
public:
    // Stops at the first file that can't be opened or written in full, so paths() lists complete
    // files alone and its length tells a benchmark whether it has enough of them.
    BenchFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-disk-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so after the call pattern holds the name
        // of the new folder.
        folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
        std::vector<char> bytes(size_t(kBlock) * kBlocksPerFile);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13);
        for (int32_t f = 0; f < kMaxFiles && !folder_.empty(); ++f) {
            const std::string path = folder_ + "/" + std::to_string(f) + ".raw";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            ::fsync(fd);
            ::close(fd);
            paths_.push_back(path);
        }
    }
    ~BenchFiles()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::string folder_;
    std::vector<std::string> paths_;
};

// The files are made on the first call, which both benchmarks reach before their timed loops, and
// removed when the static is destroyed at exit.
BenchFiles& benchFiles()
{
    static BenchFiles files;
    return files;
}

// DONTNEED leaves dirty pages in the cache, so it relies on the constructor having synced the
// files; a length of 0 means up to the end of the file.
void dropCache(const std::vector<int>& fds)
{
    for (int fd : fds)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

void BM_DiskServicePass(benchmark::State& state, bool cold)
{
    const int32_t files = int32_t(state.range(0));
    if (int32_t(benchFiles().paths().size()) < files) {
        state.SkipWithError("could not make the files");
        return;
    }
    // The destructors run in reverse, list, pool, io, so the pool outlives the list that was given
    // its address, and io outlives the pool.
    PosixDiskIo io;
    ClusterPool pool;
    pool.setDiskIo(&io);
    DiskFileList list;
    if (!pool.create(files, files * 3, kBlock) || !list.create(&pool, files)) {
        state.SkipWithError("no memory for the cache");
        return;
    }
    std::vector<DiskFile*> open;
    for (int32_t f = 0; f < files; ++f)
        open.push_back(list.open(benchFiles().paths()[size_t(f)].c_str(), f, kDiskModeRead, false));
    // One pass runs between the opens and the first use of fileRef, and another after the closes
    // at the end.
    pool.service();
    std::vector<int> fds;
    for (DiskFile* file : open)
        fds.push_back(io.descriptor(file->fileRef));
    std::vector<Cluster*> round(size_t(files), nullptr);
    for (auto _ : state) {
        if (cold) {
            // Paused so that the time spent dropping the cache doesn't count as reading.
            state.PauseTiming();
            dropCache(fds);
            state.ResumeTiming();
        }
        for (int32_t b = 0; b < kBlocksPerFile; ++b) {
            for (int32_t f = 0; f < files; ++f) {
                Cluster* c = pool.take(true);
                c->channel = f;
                c->filePos = int64_t(b) * kBlock;
                c->transferBytes = kBlock;
                pool.postRead(c, open[size_t(f)], false);
                round[size_t(f)] = c;
            }
            pool.service();
            // The clusters go back only after the pass over their reads and before the next block
            // takes new ones, so the loop holds at most one per file.
            for (Cluster* c : round)
                pool.give(c);
        }
    }
    // With 64 files an iteration counts 64 * 32768 * 4 = 8388608 bytes; iterations() is 64-bit and
    // comes first, so the whole product is too.
    state.SetBytesProcessed(state.iterations() * int64_t(files) * kBlock * kBlocksPerFile);
    for (int32_t f = 0; f < files; ++f)
        list.close(open[size_t(f)], f, false);
    pool.service();
}

// The peer: the same reads as pread calls on open descriptors, into one buffer per file
// as the pass reads into one cluster per file, so that both move the same memory.
void BM_PreadLoop(benchmark::State& state, bool cold)
{
    const int32_t files = int32_t(state.range(0));
    if (int32_t(benchFiles().paths().size()) < files) {
        state.SkipWithError("could not make the files");
        return;
    }
    std::vector<int> fds;
    for (int32_t f = 0; f < files; ++f)
        fds.push_back(::open(benchFiles().paths()[size_t(f)].c_str(), O_RDONLY));
    std::vector<std::vector<char>> buffers(static_cast<size_t>(files), std::vector<char>(kBlock));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropCache(fds);
            state.ResumeTiming();
        }
        for (int32_t b = 0; b < kBlocksPerFile; ++b)
            for (size_t f = 0; f < fds.size(); ++f)
                benchmark::DoNotOptimize(::pread(fds[f], buffers[f].data(), kBlock, off_t(b) * kBlock));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(files) * kBlock * kBlocksPerFile);
    for (int fd : fds)
        ::close(fd);
}

// Real time, because a thread that waits for the disk uses no CPU time, and rates taken from CPU
// time would leave that wait out.
BENCHMARK_CAPTURE(BM_DiskServicePass, warm, false)->Arg(64)->Arg(128)->Arg(256)->Arg(502)->UseRealTime();
BENCHMARK_CAPTURE(BM_PreadLoop, warm, false)->Arg(64)->Arg(128)->Arg(256)->Arg(502)->UseRealTime();
BENCHMARK_CAPTURE(BM_DiskServicePass, cold, true)->Arg(64)->Arg(502)->UseRealTime();
BENCHMARK_CAPTURE(BM_PreadLoop, cold, true)->Arg(64)->Arg(502)->UseRealTime();

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
