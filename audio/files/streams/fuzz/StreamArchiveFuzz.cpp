// Stored clusters, segments and memory streams: any bytes must load or be refused cleanly.
#include "audio/AudioRegistration.h"
#include "audio/files/streams/fuzz/StreamArchiveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerAudio(), true);
    (void)registered;
    return lumetra::fuzzing::readStreamArchive(data, size);
}
