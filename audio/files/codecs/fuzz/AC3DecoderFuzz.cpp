// Bytes from outside handed to the liba52 decoder module as frames: the input split where
// its own bytes say, each piece decoded by one decoder in turn (so that what one frame
// leaves behind meets the next). Any bytes must decode or be refused without a crash, and
// no more samples than asked for may come back.
#include "audio/files/codecs/AC3Decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static std::unique_ptr<AC3Decoder> decoder = AC3Decoder::create();
    if (!decoder)
        std::abort(); // the module lies beside the target
    decoder->reset();
    static std::vector<float> planes[AC3Decoder::kMaxChannels];
    float* outputs[AC3Decoder::kMaxChannels];
    for (int32_t c = 0; c < AC3Decoder::kMaxChannels; ++c) {
        planes[c].assign(4096 + 1, 0.0f);
        planes[c][4096] = 12345.0f; // a guard past the capacity
        outputs[c] = planes[c].data();
    }
    size_t at = 0;
    while (at + 2 < size) {
        // Two bytes give the piece's length, the capacity the decoder gets its low bits.
        const size_t length = std::min<size_t>(size - at - 2, (size_t(data[at]) << 8 | data[at + 1]) % 3900);
        const int32_t capacity = 256 + int32_t(data[at + 1] % 16) * 256;
        int32_t produced = -1;
        const int32_t channels = decoder->decode(data + at + 2, int32_t(length), outputs, capacity, produced);
        if (channels < 0 || channels > AC3Decoder::kMaxChannels || produced < 0 || produced > capacity ||
            (channels == 0 && produced != 0))
            std::abort();
        for (int32_t c = 0; c < AC3Decoder::kMaxChannels; ++c)
            if (planes[c][4096] != 12345.0f)
                std::abort();
        at += 2 + length;
    }
    return 0;
}
