// A REX2 file from outside, decoded by the REX library's test double (which reports what
// the bytes say): the handler must bound what it is told, open or refuse, and read into
// the loop and past it, preview it and convert it without a crash.
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"
#include "audio/files/streams/AudioFileHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    AudioFile* file = testing::makeFuzzFile(data, size, "fuzz.rx2");
    if (file->openInMode(kAudioOpenRead)) {
        const int64_t frames = std::min<int64_t>(file->getLength() + 100, 200000);
        std::vector<float> buffer(size_t(4096 * std::max(1, file->getNumChannels())));
        for (int64_t at = 0; at < frames; at += 4096)
            file->readFrames(std::min<int64_t>(4096, frames - at), buffer.data());
        AudioFileHandler* handler = file->getHandler();
        (void)handler->getRexPreviewLength();
        std::vector<float> left(256), right(256);
        float* buffers[2] = {left.data(), right.data()};
        if (handler->startRexPreview()) {
            handler->renderRexPreview(256, buffers);
            handler->stopRexPreview();
        }
        auto* target = new FNPath((testing::fuzzFolder() + "/copy.rex").c_str(), kPathFile);
        if (AudioFile* rex = handler->createRexFile(target))
            rex->release();
        target->release();
        file->close();
    }
    file->release();
    return 0;
}
