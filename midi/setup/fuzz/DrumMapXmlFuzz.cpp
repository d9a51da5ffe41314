// The XML drum map file: the bytes follow the "<DrumMap>" that makes the reader take XML.
#include "midi/setup/fuzz/DrumMapFileFuzz.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char start[] = "<DrumMap>";
    std::vector<uint8_t> bytes(start, start + sizeof(start) - 1);
    // A seed that is a whole file already starts with it.
    const bool whole = size >= bytes.size() && std::equal(bytes.begin(), bytes.end(), data);
    if (whole)
        bytes.clear();
    bytes.insert(bytes.end(), data, data + size);
    return lumetra::fuzz::readAndRewrite(std::move(bytes), true);
}
