// An AIFF or AIFC file from outside: the bytes become a file on disk, which is opened, measured
// and read. Any bytes must open or be refused without a crash.
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::testing::openFuzzFile(data, size, "fuzz.aif");
    return 0;
}
