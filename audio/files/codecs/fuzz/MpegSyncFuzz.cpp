// MPEG audio from outside: headers are searched for, decoded and described frame after
// frame. Any bytes must be walked or refused without a crash.
#include "audio/files/codecs/MPEGAudioFrameHeader.h"
#include "foundation/text/CmStr.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    MPEGAudioFrameHeader header;
    bool search = true;
    for (int frames = 0; frames < 10000 && header.sync(*stream, search); ++frames) {
        search = frames % 2 == 0;
        CmStr text;
        header.describe(text);
        (void)header.getSamplesPerFrame();
        (void)header.computeFrameLength();
        const int64_t start = stream->tell() - 4;
        if (stream->seek(start + header.getFrameLength(), kSeekFromStart) < 0)
            break;
    }
    stream->release();
    return 0;
}
