// Untrusted bytes through the RIFF container reader.
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    lumetra::fuzzing::readRiff(data, size, int32_t(lumetra::fourcc("Lmtp")));
    return 0;
}
