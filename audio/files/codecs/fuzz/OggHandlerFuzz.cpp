// An Ogg Vorbis file from outside: opened through its handler, its comments read into the
// tag, frames read, positions set from the input's own bytes and read again. Any bytes must
// be read or refused without a crash.
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    AudioFile* file = testing::makeFuzzFile(data, size, "fuzz.ogg");
    if (file->openInMode(kAudioOpenRead)) {
        (void)file->getObjectAttribute("ID3v1Tag");
        const int64_t length = file->getLength();
        const int32_t frameBytes = file->getBytesPerFrame();
        if (frameBytes <= 0 || frameBytes > 255 * 2)
            std::abort();
        std::vector<uint8_t> frames(size_t(frameBytes) * 4096);
        // A bounded read of the start, then seeks the input's last bytes choose.
        for (int i = 0; i < 8 && file->readFrames(4096, frames.data()) > 0; ++i) {
        }
        for (size_t k = 0; k < 4 && k < size; ++k) {
            const int64_t target = length > 0 ? int64_t(data[size - 1 - k]) * length / 255 : int64_t(data[k]);
            const int64_t reached = file->setPosition(target);
            if (reached == target && file->getPosition() != target)
                std::abort();
            (void)file->readFrames(1024, frames.data());
        }
        file->close();
    }
    file->release();
    return 0;
}
