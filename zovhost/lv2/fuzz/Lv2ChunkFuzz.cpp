// The LV2 state chunk reader on any bytes: it never crashes, and what it accepts writes back
// as the same bytes.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "zovhost/lv2/Lv2Chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::lv2::Chunk chunk;
    if (!lumetra::lv2::readChunk(data, size, chunk))
        return 0;
    const std::vector<uint8_t> again = lumetra::lv2::writeChunk(chunk);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
    return 0;
}
