// The old drum map file: a big-endian chunk stream.
#include "midi/setup/fuzz/DrumMapFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return lumetra::fuzz::readAndRewrite(std::vector<uint8_t>(data, data + size), false);
}
