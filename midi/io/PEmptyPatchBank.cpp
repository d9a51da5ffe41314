/*
 * Archives a bank as its name alone, one string that read() takes back as write() put it out.
 */
#include "midi/io/PEmptyPatchBank.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

namespace lumetra {

bool PEmptyPatchBank::read(FArchive& archive)
{
    CmStr name;
    // A failed read leaves the present name unchanged.
    if (!archive.readString(name))
        return false;
    setName(name.text());
    return true;
}

bool PEmptyPatchBank::write(FArchive& archive) { return archive.writeString(getName()); }

void registerEmptyPatchBankClass()
{
    registerClass<PEmptyPatchBank>(PPresetBank::classRecord(), &createDefaultInstance<PEmptyPatchBank>);
}

} // namespace lumetra
