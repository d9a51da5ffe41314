// Untrusted bytes as a MIDI file: files are exchanged between users and programs.
#include "midi/data/fuzz/FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)lumetra::fuzzing::readSmf(data, size);
    return 0;
}
