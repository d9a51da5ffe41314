// Image files and value records are outside bytes (copied projects, damaged disks): any
// of them must be refused or read within what the bytes and the stream's length allow.
//   byte 0: channels of the stream (1 to 8); bytes 1-3: its length in frames (big-endian);
//   the rest: the image file, also read as a value record.
#include "audio/files/streams/AudioStream.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace lumetra;

// A stream that only tells its shape: the readers never need its frames.
class ShapeStream : public AudioStream {
public:
    ShapeStream(FPath* path, int32_t channels, int64_t length) : AudioStream(path), channels_(channels), length_(length) {}
    bool create() override { return false; }
    bool openInMode(int32_t) override { return false; }
    bool close() override { return true; }
    int64_t readFrames(int64_t, void*) override { return -1; }
    int64_t writeFrames(int64_t, const void*) override { return -1; }
    int64_t setPosition(int64_t) override { return -1; }
    int64_t getPosition() override { return 0; }
    int32_t getNumChannels() override { return channels_; }
    int64_t getLength() override { return length_; }

private:
    int32_t channels_;
    int64_t length_;
};

const std::string& imageFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("lumetra-image-fuzz-" + std::to_string(::getpid()) + ".peak")).string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t channels = 1 + data[0] % 8;
    const int64_t length = int64_t(data[1]) << 16 | int64_t(data[2]) << 8 | data[3];
    const uint8_t* bytes = data + 4;
    const int64_t count = int64_t(size - 4);

    FReleasedPtr<FMemoryStream> memory(new FMemoryStream);
    memory->write(bytes, count);
    AudioImageHeader header;
    AudioImage::readHeader(*memory, header);

    if (std::FILE* file = std::fopen(imageFile().c_str(), "wb")) {
        std::fwrite(bytes, 1, size_t(count), file);
        std::fclose(file);
    }
    FReleasedPtr<FNPath> path(new FNPath(imageFile().c_str(), kPathFile));
    // The audio is the image file itself: the same modification time counts as current.
    FReleasedPtr<ShapeStream> stream(new ShapeStream(path.get(), channels, length));
    AudioImage::isImageFileValid(path.get(), stream.get(), nullptr);
    AudioImage::isImageFileValid(path.get(), stream.get(), path.get());
    {
        FReleasedPtr<AudioImage> image(new AudioImage(stream.get(), path.get(), true));
        for (int32_t i = 0; i < image->getValueCount(); i += 97)
            (void)*image->valueAt(i);
    }

    memory->seek(0, kSeekFromStart);
    FBinaryArchive archive(memory.get(), false);
    FReleasedPtr<AudioImage> record(new AudioImage(stream.get(), nullptr, false));
    if (record->readValues(archive) && record->getValueCount() > 0)
        (void)*record->valueAt(record->getValueCount() - 1);
    return 0;
}
