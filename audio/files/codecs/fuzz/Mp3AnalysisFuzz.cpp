// MPEG audio from outside through the MP3 codec module beside this program: its analysis of the
// first bytes (the frame header and a Xing, Info or VBRI frame), and its feed decode in reads
// of a size the input picks. Any bytes must be analysed or refused and decode or end without a
// crash, in whole 16-bit samples, with the position equal to what was delivered.
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/fuzz/DecodeAll.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool loaded = MP3ProLibrary::loadDecoder();
    (void)loaded;
    if (size < 1)
        return 0;
    const int64_t chunk = 2 + int64_t(data[0]) * 97;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (std::unique_ptr<MP3ProStreamInfo> info = MP3ProStreamInfo::create()) {
        if (!bytes.empty() && info->analyse(bytes.data(), int32_t(bytes.size()), int64_t(bytes.size()))) {
            if (info->getDurationMs() < 0 || info->getChannels() < 0 || info->getByteOffsetForTime(1000) < 0)
                std::abort();
        }
    }
    FMemoryStream* input = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    if (MP3ProDecoder* decoder = MP3ProDecoder::create()) {
        if (decoder->open(input)) {
            fuzz::decodeAll(*decoder, chunk);
        }
        decoder->release();
    }
    input->release();
    return 0;
}
