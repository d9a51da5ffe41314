/*
 * Builds and copies a preset bank that adds a list name and an owner word.
 */
#include "devices/core/PHostPresets.h"

#include "foundation/object/FClass.h"

namespace lumetra {

// A null list name is kept as empty text.
PHostPresets::PHostPresets(const char* name, const char* listName, int32_t ownerWord)
    : PPresetBank(name), listName_(listName ? listName : ""), ownerWord_(ownerWord)
{
}

CmObject* PHostPresets::clone() const
{
    return new PHostPresets(getName().text(), listName_.text(), ownerWord_);
}

void registerHostPresetsClass()
{
    registerClass<PHostPresets>(PPresetBank::classRecord(), &createDefaultInstance<PHostPresets>);
}

} // namespace lumetra
