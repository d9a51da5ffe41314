#pragma once
// What the archive readers share: reading a stored class name, checking a class against
// the one the caller expects before anything is made, and handing out back-references.

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {
class FArchive;
}

#include <cstdint>
#include <vector>

namespace lumetra::archive_support {

// A record refused content that passing over it would lose (a cluster whose lists hold
// objects of other classes): the readers that skip a failed record go on, and the reader
// of the whole document asks takeDamage afterwards and refuses the document. Kept per
// archive (by its serial) until taken or the archive goes.
void markDamaged(const FArchive& archive);
// Whether the archive was marked, forgetting the mark.
bool takeDamage(const FArchive& archive);

// Class names longer than this are refused as damaged.
inline constexpr int32_t kMaxClassNameLength = 1024;

// A stored class name (int32 length counting the terminator, then the bytes) into name,
// always zero-terminated; false for a missing, empty or oversized name or a short read.
inline bool readClassName(FByteStream& stream, std::vector<char>& name)
{
    int32_t n;
    if (!stream.readLong(n) || n <= 0 || n > kMaxClassNameLength)
        return false;
    name.resize(size_t(n));
    if (!stream.readBytes(name.data(), n))
        return false;
    name.back() = 0;
    return true;
}

// False when objects of the record's class are certainly not of the expected class. An
// alias record names no bases, so its objects are checked once they are made.
inline bool mayBeOfClass(const FClass& record, const char* expectedClassName)
{
    if (!expectedClassName || record.inheritsFrom(expectedClassName))
        return true;
    return !record.getBase() && !record.isClass(CmObject::typeNames.name);
}

// Retains the object and tells whether the retain counted: a plain object answers 1 before
// and after. A counted one may be held on other threads too (an event's count is atomic
// because the players hold events on the timer thread), and one of those holders letting go
// between the two readings makes them equal; but no holder's release takes the caller's
// reference or the new one, so a counted object never answers less than 2 after the retain.
inline bool retainedCount(CmObject* object)
{
    const int32_t before = object->getRetainCount();
    object->retain();
    const int32_t after = object->getRetainCount();
    return after != before || after >= 2;
}

// The reference a reading archive's object table keeps to a remembered object, so that a
// back-reference never reaches an object that its holders have let go meanwhile (after a
// failed read whose error a reader cleared, or in a later record). An object that keeps
// no count cannot be handed out twice, since each holder would destroy it: the table
// keeps none (null) and back-references to it are refused.
// True when the object keeps a reference count; the count is left as it was.
inline bool keepsCount(CmObject* object)
{
    if (!retainedCount(object))
        return false; // retain did nothing, so no release may follow
    object->release();
    return true;
}

// A reader's object, made by its class: the reader hands its one reference on to whoever
// takes the object. An object that counts its holders only starts at 0 and is given that
// reference here, or the table's release at the archive's end would destroy it under its
// holder.
inline CmObject* madeInstance(const FClass& record)
{
    CmObject* object = record.createInstance();
    if (object && object->getRetainCount() == 0)
        object->retain();
    return object;
}

inline CmObject* tableReference(CmObject* object)
{
    return object && retainedCount(object) ? object : nullptr;
}

} // namespace lumetra::archive_support
