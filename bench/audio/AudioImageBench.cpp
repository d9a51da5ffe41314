// Building a waveform image of a 10-minute 44.1 kHz stereo Wave file (16 and 24 bits)
// against reading the same frames as 16-bit through AudioAccessor::readFrames alone, and
// against cat copying the file to /dev/null; loading the image of one hour of stereo audio
// against a raw read of the same file into fresh memory. Compare the pairs' times from one
// run.

#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "audio/images/ImagesRegistration.h"
#include "foundation/object/FInitializer.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FFileStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace {

// Times image building and image loading next to plainer jobs over the same bytes. waveFile() and
// hourImage() create their data files on first use, before the timed loops, and later runs find
// them by name. The build, read and cat benchmarks of one sample width share one Wave file; the
// two hour benchmarks share one image file, which is made from a stream that has a length but no
// audio. Files, streams and paths are opened once per benchmark, while images, accessors and read
// buffers are made anew in each pass.
constexpr int64_t kTenMinutes = 44100LL * 600;
constexpr int64_t kOneHour = 44100LL * 3600;
// Taken from the image class, so the plain read asks for blocks of the size the image code names
// for its own reads.
constexpr int64_t kChunk = AudioImage::kReadFrames;

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/" + name; }

// A stereo Wave file of the given width with a moving signal, written unless it exists.
std::string waveFile(int32_t bits)
{
    const std::string name = dataPath("image-" + std::to_string(bits) + ".wav");
    std::error_code e;
    if (std::filesystem::exists(name, e))
        return name;
    FNPath* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setNumChannels(2);
    file->setBitsPerSample(bits);
    file->setSampleRate(44100.0);
    if (file->create()) {
        const int32_t bytes = bits / 8;
        // The byte order is asked of the created file, and the samples below are laid out to match
        // it.
        const bool big = file->isBigEndian() != 0;
        std::vector<uint8_t> block(size_t(kChunk * 2 * bytes));
        for (int64_t done = 0; done < kTenMinutes; done += kChunk) {
            const int64_t n = std::min(kChunk, kTenMinutes - done);
            uint8_t* out = block.data();
            for (int64_t i = 0; i < n * 2; ++i) {
                // Each sample steps by 7919 modulo 65536 and is centred on zero, then shifted up
                // to the full width, so bits must be at least 16. Sample 1 is 7919 - 32768 =
                // -24849, or 0x9EEF in 16 bits; at 24 bits it becomes 0x9EEF00. The product is
                // taken in 64 bits because it passes the 32-bit range within the ten minutes.
                const auto value = uint32_t(int32_t((done * 2 + i) * 7919 % 65536 - 32768) << (bits - 16));
                // For 0x9EEF00 a big-endian file gets 9E, EF, 00 and a little-endian one 00, EF,
                // 9E.
                for (int32_t b = 0; b < bytes; ++b)
                    *out++ = uint8_t(value >> (big ? 8 * (bytes - 1 - b) : 8 * b));
            }
            file->writeFrames(n, block.data());
        }
        file->close();
    }
    file->release();
    return name;
}

// The caller must release the returned file.
AudioFile* openFile(const std::string& name)
{
    FNPath* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    return file;
}

void buildImage(benchmark::State& state, int32_t bits)
{
    AudioFile* file = openFile(waveFile(bits));
    for (auto _ : state) {
        // A new image in each pass makes build() start from nothing. No path is given for an image
        // file.
        auto* image = new AudioImage(file, nullptr, false);
        if (!image->build(0, 0, true))
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(image->getValueCount());
        image->release();
    }
    file->release();
}

void readAsSixteenBits(benchmark::State& state, int32_t bits)
{
    AudioFile* file = openFile(waveFile(bits));
    std::vector<int16_t> buffer(size_t(kChunk * 2));
    for (auto _ : state) {
        auto* accessor = new AudioAccessor(file, 0, 0);
        // The target format has to be set before the first read: the buffer has room for 4 bytes a
        // frame, while a stereo 24-bit frame takes 6.
        accessor->setBitsPerSample(16);
        accessor->setSampleType(1);
        accessor->setFormatTag(0);
        accessor->setBigEndian(0);
        accessor->setPosition(0);
        int64_t frames = 0;
        // The loop ends on zero at the end of the file and on a negative result alike.
        for (int64_t got; (got = accessor->readFrames(kChunk, buffer.data())) > 0;)
            frames += got;
        benchmark::DoNotOptimize(frames);
        accessor->release();
    }
    file->release();
}

void catToNull(benchmark::State& state, int32_t bits)
{
    // waveFile() runs while the command is built, so making the file stays outside the timing.
    const std::string command = "cat '" + waveFile(bits) + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
}

// BENCHMARK names a result after its function, so each job and width gets a small function of its
// own.
void BM_BuildImage16(benchmark::State& state) { buildImage(state, 16); }
void BM_AccessorRead16(benchmark::State& state) { readAsSixteenBits(state, 16); }
void BM_CatToNull16(benchmark::State& state) { catToNull(state, 16); }
void BM_BuildImage24(benchmark::State& state) { buildImage(state, 24); }
void BM_AccessorRead24(benchmark::State& state) { readAsSixteenBits(state, 24); }
void BM_CatToNull24(benchmark::State& state) { catToNull(state, 24); }
BENCHMARK(BM_BuildImage16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccessorRead16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatToNull16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildImage24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccessorRead24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatToNull24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shape of one hour of stereo audio, with no frames: loading needs only its length.
// Its path is the image file itself, so the freshness test finds them equally new.
class HourStream : public AudioStream {
public:
    explicit HourStream(FPath* path) : AudioStream(path) {}
    // Calls that would open or move audio data report failure, so an image made on this stream has
    // to get its values from elsewhere.
    bool create() override { return false; }
    bool openInMode(int32_t) override { return false; }
    bool close() override { return true; }
    int64_t readFrames(int64_t, void*) override { return -1; }
    int64_t writeFrames(int64_t, const void*) override { return -1; }
    int64_t setPosition(int64_t) override { return -1; }
    int64_t getPosition() override { return 0; }
    int32_t getNumChannels() override { return 2; }
    int64_t getLength() override { return kOneHour; }
};

// Returns the path of the hour's image, creating the file if it is missing. The caller must
// release the path.
FNPath* hourImage()
{
    const std::string name = dataPath("hour.peak");
    FNPath* path = new FNPath(name.c_str(), kPathFile);
    std::error_code e;
    if (!std::filesystem::exists(name, e)) {
        auto* stream = new HourStream(path);
        auto* image = new AudioImage(stream, path, false);
        // The values come in as a value record, the one way in besides building.
        const int32_t bytes = image->bytesForFrames(-1);
        // The order of the writes is the layout readValues() takes in: frames per value, two equal
        // byte counts, then the values.
        auto* record = new FMemoryStream;
        record->writeInt32(AudioImage::kFramesPerValue);
        record->writeUInt32(uint32_t(bytes));
        record->writeUInt32(uint32_t(bytes));
        for (int32_t i = 0; i < bytes; ++i)
            record->writeBytes(&"\x10\x70\x33\x5a"[i % 4], 1);
        // Writing left the position at the end of the record; reading has to start at its first
        // byte.
        record->seek(0, kSeekFromStart);
        {
            // The archive works on the record, so it is destroyed before the record is released.
            FBinaryArchive archive(record, false);
            image->readValues(archive);
        }
        record->release();
        image->saveImageFile();
        image->release();
        stream->release();
    }
    return path;
}

void BM_LoadHourImage(benchmark::State& state)
{
    FNPath* path = hourImage();
    auto* stream = new HourStream(path);
    for (auto _ : state) {
        // With true as the last argument the values are there right after construction, so making
        // the image is the load being timed.
        auto* image = new AudioImage(stream, path, true);
        if (image->getValueCount() == 0)
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(image->valueAt(image->getValueCount() - 1));
        image->release();
    }
    stream->release();
    path->release();
}
BENCHMARK(BM_LoadHourImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawReadHourImage(benchmark::State& state)
{
    FNPath* path = hourImage();
    const std::string name = path->nativePath();
    // This overload throws if the file is missing, so hourImage() has to come first.
    const auto size = int64_t(std::filesystem::file_size(name));
    for (auto _ : state) {
        // Fresh memory each time, as a load needs for its values.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(size)]());
        FFileStream file;
        if (!file.openNative(name.c_str(), "rb") || file.read(buffer.get(), size) != size)
            state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(buffer.get());
    }
    path->release();
}
BENCHMARK(BM_RawReadHourImage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerAudioImages();
    lumetra::FInitializer::runAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
