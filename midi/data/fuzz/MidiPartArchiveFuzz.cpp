// Untrusted bytes as a stored MIDI part or MIDI part event: parts travel inside projects
// received from others.
#include "midi/data/fuzz/FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)lumetra::fuzzing::readMidiPartArchive(data, size);
    return 0;
}
