// Untrusted bytes as the binary form of an attribute tree inside an object archive:
// reading, walking and writing what was read must end cleanly, whatever the counts.
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/fuzz/FuzzWalk.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/FArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    static const lumetra::FClassAllowList allowed{"FAttributes", "Attributes", "CmString", "FMemoryStream"};
    auto* stream = new lumetra::FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    auto* tree = new lumetra::FAttributes();
    {
        lumetra::FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        tree->read(archive);
    }
    lumetra::fuzzing::walkTree(*tree);
    tree->rewindAll();
    auto* out = new lumetra::FMemoryStream;
    {
        lumetra::FBinaryArchive writer(out, true);
        tree->write(writer);
    }
    out->release();
    tree->release();
    stream->release();
    return 0;
}
