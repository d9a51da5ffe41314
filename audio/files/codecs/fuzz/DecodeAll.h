#pragma once
// What the decoder fuzz targets ask of any decoder that opened: reads of the chunk size
// until it ends, each in whole 16-bit samples and no larger than asked, and a position
// equal to what was delivered.

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lumetra::fuzz {

template <class Decoder>
void decodeAll(Decoder& decoder, int64_t chunk)
{
    std::vector<uint8_t> out(static_cast<size_t>(chunk));
    int64_t total = 0;
    int64_t n = 0;
    // A decoder that never ends would hang here: the fuzzer's timeout reports it.
    while ((n = decoder.read(out.data(), chunk)) > 0) {
        if (n > chunk || n % 2 != 0)
            std::abort();
        total += n;
    }
    if (decoder.tell() != total)
        std::abort();
    decoder.close();
}

} // namespace lumetra::fuzz
