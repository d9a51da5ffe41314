// Reading a cluster of 1000 segments (pieces of ten files in turn) through an accessor,
// against reading the same number of frames from one file; and memory stream reads against
// memcpy of the same bytes. Compare the pairs' times from one run.

#include "audio/AudioRegistration.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Times two pairs of reads over one million 16-bit stereo frames each, all in steps of the same
// block size. The first pair sends a cluster and a plain file through the same read function, so
// the difference lies in the streams and not in the loop around them. The second pair copies equal
// amounts of memory, once through a stream and once directly. Wave inputs are created on first use
// and kept for later runs, and everything is built before the timed loops.
constexpr int64_t kBlockFrames = 4096;
constexpr int64_t kSegments = 1000;
constexpr int64_t kSegmentFrames = 1000;
constexpr int64_t kFiles = 10;
constexpr int64_t kTotalFrames = kSegments * kSegmentFrames;
constexpr int32_t kBytesPerFrame = 4; // 16-bit stereo

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/" + name; }

// The caller owns the returned path and must release it.
FNPath* pathOf(const std::string& name)
{
    return new FNPath(dataPath(name).c_str(), kPathFile);
}

// A 16-bit stereo Wave file of the frames, written unless it is there already.
void ensureFile(const std::string& name, int64_t frames, int32_t seed)
{
    std::error_code e;
    const std::string path = dataPath(name);
    // The size test has a file that was cut short written again: a piece of 100000 frames needs at
    // least 400000 bytes. If the size cannot be read, the result converts to -1 and the file is
    // rewritten too.
    if (std::filesystem::exists(path, e) && int64_t(std::filesystem::file_size(path, e)) >= frames * kBytesPerFrame)
        return;
    FNPath* p = pathOf(name);
    auto* file = new AudioFile(p);
    p->release();
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    file->setSampleRate(44100.0);
    if (file->create()) {
        // Two samples per frame, so i below counts samples and not frames.
        std::vector<int16_t> block(size_t(kBlockFrames) * 2);
        for (int64_t done = 0; done < frames; done += kBlockFrames) {
            // Each seed has its own band of values: seed 0 gives 0 to 2998, seed 9 gives 27000 to
            // 29998, which still fits 16 bits.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = int16_t(seed * 3000 + (done + int64_t(i)) % 2999);
            file->writeFrames(std::min(kBlockFrames, frames - done), block.data());
        }
        file->close();
    }
    file->release();
}

AudioCluster* clusterOver(const std::string& name)
{
    FNPath* p = pathOf(name);
    auto* cluster = new AudioCluster(p);
    p->release();
    return cluster;
}

// Segment k plays frames of file k % 10 at offset (k / 10) x 1000.
AudioCluster* thousandSegments()
{
    std::vector<AudioCluster*> files;
    for (int32_t k = 0; k < kFiles; ++k) {
        const std::string name = "cluster-piece-" + std::to_string(k) + ".wav";
        ensureFile(name, kTotalFrames / kFiles, k);
        files.push_back(clusterOver(name));
    }
    AudioCluster* cluster = files[0]->copyRange(0, kSegmentFrames);
    // For k = 237 the piece is file 7 from frame 23000; k = 999 takes the last 1000 of file 9's
    // 100000 frames. Neighbouring segments always come from different files, so none continues the
    // one before it.
    for (int64_t k = 1; k < kSegments; ++k) {
        AudioCluster* piece = files[size_t(k % kFiles)]->copyRange((k / kFiles) * kSegmentFrames, kSegmentFrames);
        // Inserting at the current length appends the piece.
        cluster->insertRange(cluster->getLength(), kSegmentFrames, piece);
        piece->release();
    }
    // The ten source clusters are let go only after the last range has been copied from them. The
    // assembled cluster belongs to the caller.
    for (AudioCluster* file : files)
        file->release();
    return cluster;
}

// Returns the frames read, which is less than the length if the accessor is not open or a read
// gives nothing; callers compare the total. The block must hold 4096 frames of 4 bytes, 16384
// bytes.
int64_t readThrough(AudioStream* stream, std::vector<uint8_t>& block)
{
    AudioAccessor accessor(stream, 0, 0);
    // The stream's own byte order: no conversion on either side.
    accessor.setBigEndian(stream->isBigEndian());
    // Clusters answer silence past their end, so the read stops at the length.
    const int64_t length = stream->getLength();
    int64_t total = 0;
    int64_t got;
    // One million frames take 244 full reads and a last one of 576.
    while (accessor.isOpen() && total < length &&
           (got = accessor.readFrames(std::min(kBlockFrames, length - total), block.data())) > 0)
        total += got;
    return total;
}

void BM_ClusterOfThousandSegments(benchmark::State& state)
{
    AudioCluster* cluster = thousandSegments();
    // Without this check a cluster that had joined its segments would be timed as if it still had
    // a thousand.
    if (cluster->countSegments() != kSegments)
        state.SkipWithError("the cluster does not hold 1000 segments");
    std::vector<uint8_t> block(size_t(kBlockFrames) * kBytesPerFrame);
    int64_t total = 0;
    for (auto _ : state)
        total = readThrough(cluster, block);
    if (total != kTotalFrames)
        state.SkipWithError("the cluster did not read whole");
    state.SetItemsProcessed(state.iterations() * kTotalFrames);
    cluster->release();
}
BENCHMARK(BM_ClusterOfThousandSegments)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_OneFileOfTheSameFrames(benchmark::State& state)
{
    // Same format and frame count as the cluster, so both report the same number of items.
    ensureFile("cluster-whole.wav", kTotalFrames, 0);
    FNPath* p = pathOf("cluster-whole.wav");
    auto* file = new AudioFile(p);
    p->release();
    std::vector<uint8_t> block(size_t(kBlockFrames) * kBytesPerFrame);
    int64_t total = 0;
    for (auto _ : state)
        total = readThrough(file, block);
    if (total != kTotalFrames)
        state.SkipWithError("the file did not read whole");
    state.SetItemsProcessed(state.iterations() * kTotalFrames);
    file->release();
}
BENCHMARK(BM_OneFileOfTheSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_MemoryStreamReads(benchmark::State& state)
{
    AudioMemoryStream stream;
    stream.setNumChannels(2);
    std::vector<uint8_t> block(size_t(kBlockFrames) * kBytesPerFrame, 7);
    // The stream is filled before timing starts; the loop below only rewinds and reads.
    for (int64_t done = 0; done < kTotalFrames; done += kBlockFrames)
        stream.writeFrames(std::min(kBlockFrames, kTotalFrames - done), block.data());
    for (auto _ : state) {
        stream.setPosition(0);
        for (int64_t done = 0; done < kTotalFrames; done += kBlockFrames)
            stream.readFrames(std::min(kBlockFrames, kTotalFrames - done), block.data());
        // Marks the block as used and memory as touched, so the compiler cannot drop the copies
        // whose bytes nobody looks at.
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kTotalFrames * kBytesPerFrame);
}
BENCHMARK(BM_MemoryStreamReads)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    // The 4 extra bytes make room for the shifted start of the copies: the last one ends at byte
    // 4000004, exactly the size of the source.
    std::vector<uint8_t> source(size_t(kTotalFrames) * kBytesPerFrame + 4, 7);
    std::vector<uint8_t> block(size_t(kBlockFrames) * kBytesPerFrame);
    for (auto _ : state) {
        for (int64_t done = 0; done < kTotalFrames; done += kBlockFrames) {
            const int64_t frames = std::min(kBlockFrames, kTotalFrames - done);
            std::memcpy(block.data(), source.data() + 4 + done * kBytesPerFrame, size_t(frames * kBytesPerFrame));
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kTotalFrames * kBytesPerFrame);
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Has to precede the benchmarks, since they create and open Wave files.
    lumetra::registerAudio();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
