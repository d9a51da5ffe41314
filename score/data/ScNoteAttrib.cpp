/*
 * Stores, restores and compares a note's display options as a record of fixed size. The three
 * array loops and the two numbers between them run in the same order in write and read, and the
 * array sizes are part of the stored form. A read changes the note's record only after the last
 * option has arrived.
 */
#include "score/data/ScNoteAttrib.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

bool ScNoteAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s)
        return false;
    // The record has no length of its own: 16 + 10 + 4 + 2 + 6 = 38 bytes, so a larger kFlagCount
    // would shift all that follows.
    for (bool flag : flags)
        if (!s->writeBool(flag))
            return false;
    for (int8_t value : values)
        if (!s->writeInt8(value))
            return false;
    if (!s->writeInt32(displayLength) || !s->writeInt16(staffValue))
        return false;
    for (bool option : options)
        if (!s->writeBool(option))
            return false;
    return true;
}

bool ScNoteAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s)
        return false;
    // Read whole into a copy, so that a record cut short keeps what it held.
    ScNoteAttrib in;
    for (bool& flag : in.flags)
        if (!s->readBool(flag))
            return false;
    for (int8_t& value : in.values)
        if (!s->readInt8(value))
            return false;
    if (!s->readInt32(in.displayLength) || !s->readInt16(in.staffValue))
        return false;
    for (bool& option : in.options)
        if (!s->readBool(option))
            return false;
    // Copied one field at a time, so the FShared part, with its reference count, stays that of
    // this object.
    std::copy(std::begin(in.flags), std::end(in.flags), flags);
    std::copy(std::begin(in.values), std::end(in.values), values);
    displayLength = in.displayLength;
    staffValue = in.staffValue;
    std::copy(std::begin(in.options), std::end(in.options), options);
    return true;
}

bool ScNoteAttrib::sameFields(const ScNoteAttrib& other) const
{
    // A new record has 99 in values[1], so it differs from one that holds 0 there.
    return std::equal(std::begin(flags), std::end(flags), other.flags) &&
           std::equal(std::begin(values), std::end(values), other.values) && displayLength == other.displayLength &&
           staffValue == other.staffValue && std::equal(std::begin(options), std::end(options), other.options);
}

void registerScoreNoteAttribClasses()
{
    registerClass<ScNoteAttrib>(FShared::classRecord(), &createDefaultInstance<ScNoteAttrib>);
    registerClass<TextRef>(FShared::classRecord(), &createDefaultInstance<TextRef>);
}

} // namespace lumetra
