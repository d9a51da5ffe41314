// An MPEG audio file from outside: its frame headers scanned, its Info frame and trailing
// tag read, its content probed, frames decoded and positions set from the input's own
// bytes. Any bytes must be read or refused without a crash.
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    AudioFile* file = testing::makeFuzzFile(data, size, "fuzz.mp3");
    (void)MP3FileHandler::probe(file->getPath());
    if (file->openInMode(kAudioOpenRead)) {
        const int64_t length = file->getLength();
        const int32_t frameBytes = file->getBytesPerFrame();
        if (frameBytes != 2 && frameBytes != 4)
            std::abort();
        if (length < 0)
            std::abort();
        std::vector<uint8_t> frames(size_t(frameBytes) * 4096);
        for (int i = 0; i < 8 && file->readFrames(4096, frames.data()) > 0; ++i) {
        }
        for (size_t k = 0; k < 4 && k < size; ++k) {
            const int64_t target = length > 0 ? int64_t(data[size - 1 - k]) * length / 255 : int64_t(data[k]);
            const int64_t reached = file->setPosition(target);
            if (reached >= 0 && file->getPosition() != reached)
                std::abort();
            (void)file->readFrames(1024, frames.data());
        }
        file->close();
    }
    file->release();
    return 0;
}
