// Stream costs: typed values through a memory stream, a buffered stream reading a large
// file against cat, and compression against zlib's deflate in process and gzip as a whole
// process, all at level 4 on the same bytes. The generated data
// (about 270 MB) goes below $TMPDIR (or /tmp) in lumetra-streams-bench, is made once and
// reused by later runs; --remove_data removes it after the run.
#include "persistence/PersistenceRegistration.h"
#include "persistence/streams/FBufferedStream.h"
#include "persistence/streams/FCompressionStream.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

constexpr int kValues = 10'000'000;

std::string dataFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/lumetra-streams-bench";
}

std::string dataFile(const char* name, int64_t bytes, bool compressible)
{
    std::error_code e;
    std::filesystem::create_directories(dataFolder(), e);
    const std::string path = dataFolder() + "/" + name;
    if (std::filesystem::exists(path, e) && int64_t(std::filesystem::file_size(path, e)) == bytes)
        return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> block(1 << 20);
    std::mt19937 random(1);
    for (int64_t done = 0; done < bytes; done += int64_t(block.size())) {
        for (size_t i = 0; i < block.size(); ++i)
            // Text-like data for compression (repeated words with noise), noise otherwise.
            block[i] = compressible ? uint8_t("project track region event "[(i + done / 7) % 27] ^
                                              (random() % 11 == 0 ? 1 : 0))
                                    : uint8_t(random());
        std::fwrite(block.data(), 1, std::min<int64_t>(int64_t(block.size()), bytes - done), f);
    }
    std::fclose(f);
    return path;
}

double secondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WriteInt32(benchmark::State& state)
{
    // The block is reserved and touched once, so the figure is the writes, not page faults.
    FMemoryStream s;
    s.reserve(int64_t(kValues) * 4);
    for (auto _ : state) {
        s.rewind();
        for (int32_t i = 0; i < kValues; ++i)
            s.writeInt32(i);
        benchmark::DoNotOptimize(s.getBuffer());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_ReadInt32(benchmark::State& state)
{
    FMemoryStream s;
    s.reserve(int64_t(kValues) * 4);
    for (int32_t i = 0; i < kValues; ++i)
        s.writeInt32(i);
    for (auto _ : state) {
        s.rewind();
        int32_t v, sum = 0;
        for (int32_t i = 0; i < kValues; ++i) {
            s.readInt32(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

constexpr int64_t kLargeFile = 200LL << 20;

// A 64 KB buffered stream over the file, read in 4 KB pieces (and the same as int32s).
void BM_BufferedRead200MB(benchmark::State& state)
{
    const std::string path = dataFile("buffered-200mb.bin", kLargeFile, false);
    const bool typed = state.range(0) == 1;
    std::vector<uint8_t> piece(4096);
    for (auto _ : state) {
        auto* file = new FFileStream;
        file->openNative(path.c_str(), "rb");
        auto* buffered = new FBufferedStream(file, 65536, false);
        int64_t total = 0;
        if (typed) {
            int32_t v;
            while (buffered->readInt32(v))
                total += 4;
        } else {
            int64_t n;
            while ((n = buffered->read(piece.data(), int64_t(piece.size()))) > 0)
                total += n;
        }
        benchmark::DoNotOptimize(total);
        buffered->release();
        file->release();
    }
    state.SetBytesProcessed(state.iterations() * kLargeFile);
}

void BM_Cat200MB(benchmark::State& state)
{
    const std::string path = dataFile("buffered-200mb.bin", kLargeFile, false);
    for (auto _ : state)
        state.SetIterationTime(secondsOf("cat '" + path + "' > /dev/null"));
    state.SetBytesProcessed(state.iterations() * kLargeFile);
}

constexpr int64_t kCompressFile = 50LL << 20;

// Level 0.5 is zlib level 4: the same work as gzip -4 on the same bytes.
void BM_Compress50MB(benchmark::State& state)
{
    const std::string path = dataFile("compress-50mb.bin", kCompressFile, true);
    std::vector<uint8_t> data(static_cast<size_t>(kCompressFile));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    int64_t packed = 0;
    for (auto _ : state) {
        FStreamCounter out;
        {
            FCompressionStream s(&out, nullptr);
            s.beginCompression(0.5);
            s.write(data.data(), int64_t(got));
        }
        packed = out.getSize();
    }
    state.counters["ratio"] = double(packed) / double(got);
    state.SetBytesProcessed(state.iterations() * int64_t(got));
}

// The peer in the same process: zlib's deflate at level 4 on the same bytes, its output
// counted and dropped as the counter stream does.
void BM_ZlibDeflate4_50MB(benchmark::State& state)
{
    const std::string path = dataFile("compress-50mb.bin", kCompressFile, true);
    std::vector<uint8_t> data(static_cast<size_t>(kCompressFile));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::vector<uint8_t> out(1 << 16);
    int64_t packed = 0;
    for (auto _ : state) {
        z_stream z{};
        if (deflateInit(&z, 4) != Z_OK) {
            state.SkipWithError("deflateInit failed");
            return;
        }
        z.next_in = data.data();
        z.avail_in = uInt(got);
        packed = 0;
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            result = deflate(&z, Z_FINISH);
            packed += int64_t(out.size() - z.avail_out);
        }
        deflateEnd(&z);
    }
    state.counters["ratio"] = double(packed) / double(got);
    state.SetBytesProcessed(state.iterations() * int64_t(got));
}

// The whole-process form: gzip reading the file, its output dropped.
void BM_Gzip4_50MB(benchmark::State& state)
{
    const std::string path = dataFile("compress-50mb.bin", kCompressFile, true);
    for (auto _ : state)
        state.SetIterationTime(secondsOf("gzip -4 -c '" + path + "' > /dev/null"));
    state.SetBytesProcessed(state.iterations() * kCompressFile);
}

} // namespace

BENCHMARK(BM_WriteInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedRead200MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat200MB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate4_50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gzip4_50MB)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bool removeData = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--remove_data")
            removeData = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // The folder's path goes into shell commands between single quotes.
    if (dataFolder().find('\'') != std::string::npos) {
        std::fprintf(stderr, "TMPDIR must not contain a single quote\n");
        return 1;
    }
    registerPersistence();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (removeData) {
        std::error_code e;
        std::filesystem::remove_all(dataFolder(), e);
    }
    return 0;
}
