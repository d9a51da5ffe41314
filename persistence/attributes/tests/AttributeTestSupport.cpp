/*
 * Stores a Probe as a single integer on the archive's stream and makes the class known to
 * archives.
 */
#include "persistence/attributes/tests/AttributeTestSupport.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra::test {

bool Probe::write(FArchive& archive)
{
    return archive.getStream()->writeInt32(value);
}

bool Probe::read(FArchive& archive)
{
    // The value is read before failReads counts, so a forced failure still moves past the probe's
    // bytes.
    return archive.getStream()->readInt32(value) && !failReads;
}

void registerProbeClass()
{
    static const bool registered = [] {
        registerClass<Probe>(FShared::classRecord(), &createDefaultInstance<Probe>);
        return true;
    }();
    (void)registered;
}

} // namespace lumetra::test
