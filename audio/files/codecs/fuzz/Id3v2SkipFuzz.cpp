// MPEG audio from outside through MPEGDecoder and the libmpg123 module beside this program:
// a leading ID3v2 tag is skipped, the rest decoded in reads of a size the input picks. Any
// bytes must decode or end without a crash, in whole 16-bit samples, with the position
// equal to what was delivered.
#include "audio/files/codecs/MPEGDecoder.h"
#include "audio/files/codecs/fuzz/DecodeAll.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size < 1)
        return 0;
    const int64_t chunk = 2 + int64_t(data[0]) * 97;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int64_t skip = MPEGDecoder::id3v2SkipBytes(bytes.data(), int64_t(bytes.size()));
    if (skip != 0 && (skip < 10 || skip > (int64_t(1) << 28) + 19))
        std::abort();
    FMemoryStream* input = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    MPEGDecoder* decoder = new MPEGDecoder();
    if (decoder->open(input)) {
        fuzz::decodeAll(*decoder, chunk);
    }
    decoder->release();
    input->release();
    return 0;
}
