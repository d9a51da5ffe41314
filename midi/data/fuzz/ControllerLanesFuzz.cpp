// Untrusted bytes as a part's stored controller lanes or a window layout's lane lists:
// both come from project and settings files received from others.
#include "midi/data/fuzz/FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)lumetra::fuzzing::readControllerLanes(data, size);
    return 0;
}
