// A component built on its own against the media interface header alone: it reads a
// host audio file as 32-bit float frames and writes them to a new AIFF file of 16 bits.
#include "persistence/host/PMediaInterfaces.h"

#include <vector>

using namespace lumetra;

// 0 when the copy is whole; otherwise the number of the step that failed.
extern "C" __attribute__((visibility("default"))) int32_t copyMediaAsFloat(PMediaAudioFileInterface* source,
                                                                           PMediaAudioFileInterface* target,
                                                                           FPathInterface* targetPath)
{
    PMediaAudioAccessInterface* in = nullptr;
    if (source->open(false, &in) != 0)
        return 1;
    PMediaFormatRecord format{};
    in->getFormat(&format);
    PMediaFormatRecord asFloat{format.sampleRate, format.channels, 0, 32, 0};
    if (in->setFormat(&asFloat) != 0)
        return 2;
    PMediaFormatRecord stored{format.sampleRate, format.channels, 0, 16, 0};
    if (target->setPath(targetPath, 1) != 0 || target->setFormat(&stored) != 0)
        return 3;
    PMediaAudioAccessInterface* out = nullptr;
    if (target->createForWrite(&out) != 0)
        return 4;
    if (out->setFormat(&asFloat) != 0)
        return 5;
    int32_t result = 0;
    std::vector<float> frames(size_t(512 * format.channels));
    int64_t got = 0;
    while (result == 0 && in->read(512, frames.data(), &got) == 0) {
        int64_t put = 0;
        if (out->write(got, frames.data(), &put) != 0 || put != got)
            result = 6;
    }
    out->release();
    in->release();
    return result;
}
