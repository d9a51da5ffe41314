/*
 * Implements a value cell whose kind word decides both which union member is live and whether the
 * cell must release it. A setter that replaces the payload drops the old one under the old flags,
 * then installs the new kind and carries the transient bit over. The stored form is the kind
 * followed by one payload; reading rebuilds the ownership bits so that they match the reference
 * the archive handed out. The keyed cells put their key in front of that record and compare by key
 * alone, which is what lookups in keyed lists rest on.
 */
#include "persistence/attributes/FAttributeValue.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <bit>

namespace lumetra {

// The kind is copied whole, so the copy keeps the transient mark too; a list that leaves transient
// cells out has to test the mark before it clones.
FAttributeValue::FAttributeValue(const FAttributeValue& other) : CmObject(other), kind_(other.kind_)
{
    switch (other.getValueKind()) {
    case kKindObject:
        if (!other.value_.object)
            value_.object = nullptr;
        else if (kind_ & kKindOwned)
            value_.object = other.value_.object->clone();
        else {
            // An object that is neither owned nor retained is shared without a reference, so the
            // copy depends on the object's owner just as the source does.
            value_.object = other.value_.object;
            if (kind_ & kKindRetained)
                value_.object->retain();
        }
        break;
    case kKindString:
        if (kind_ & kKindSharedText)
            value_.characters = other.value_.characters;
        else
            value_.string = other.value_.string ? new CmString(other.value_.string->getStr())
                                                : nullptr;
        break;
    default:
        value_ = other.value_;
        break;
    }
}

FAttributeValue::~FAttributeValue() { clear(); }

void FAttributeValue::setTransient(bool transient)
{
    kind_ = transient ? kind_ | kKindTransient : kind_ & ~kKindTransient;
}

void FAttributeValue::clear()
{
    switch (getValueKind()) {
    case kKindObject:
        // A retained cell took its own reference and an owned one inherited the caller's, so in
        // both cases exactly one release is due.
        if (value_.object && (kind_ & (kKindRetained | kKindOwned)))
            value_.object->release();
        break;
    case kKindString:
        // Bit 16 means the opposite here of what it means for an object: the characters are not
        // the cell's. That is why the value kind has to be told apart before the flag is read.
        if (value_.string && !(kind_ & kKindSharedText))
            value_.string->release();
        break;
    default:
        break;
    }
    // Zeroing prevents a second release when the cell is cleared again or destroyed, since the
    // kind still names the old type.
    value_.integer = 0;
}

void FAttributeValue::setInt(int64_t value)
{
    // clear() reads the old kind, so it must run before kind_ is overwritten; otherwise an owned
    // object would go without its release.
    clear();
    value_.integer = value;
    // An owned transient object cell has kind 98 (2 + 32 + 64) and becomes 65 (1 + 64).
    kind_ = kKindInt64 | (kind_ & kKindTransient);
}

void FAttributeValue::setDouble(double value)
{
    clear();
    value_.real = value;
    kind_ = kKindDouble | (kind_ & kKindTransient);
}

void FAttributeValue::setObject(CmObject* object, uint16_t ownership)
{
    // Clearing first could release the last reference on the very object that is about to be
    // stored.
    if (getValueKind() == kKindObject && value_.object == object)
        return;
    clear();
    // Stray bits are masked off so that the argument cannot change the value kind or the transient
    // mark.
    ownership &= kKindRetained | kKindOwned;
    value_.object = object;
    kind_ = kKindObject | ownership | (kind_ & kKindTransient);
    if (object && (ownership & kKindRetained))
        object->retain();
}

CmObject* FAttributeValue::takeObject()
{
    if (getValueKind() != kKindObject)
        return nullptr;
    CmObject* object = value_.object;
    // With the pointer gone the destructor releases nothing. The caller inherits the cell's
    // reference if it had one, which getKind still tells.
    value_.object = nullptr;
    return object;
}

void FAttributeValue::setString(const char* text, bool shared)
{
    const uint16_t transient = kind_ & kKindTransient;
    // The union may be treated as a CmString only when the old cell owned a text; under other
    // kinds the same bits are a number or another pointer.
    const bool ownText = getValueKind() == kKindString && !(kind_ & kKindSharedText);
    if (shared) {
        clear();
        value_.characters = text;
        kind_ = kKindString | kKindSharedText | transient;
        return;
    }
    if (ownText && value_.string) {
        value_.string->getStr().assign(text);
    } else {
        clear();
        value_.string = new CmString(text);
    }
    kind_ = kKindString | transient;
}

const char* FAttributeValue::getString() const
{
    if (getValueKind() != kKindString)
        return nullptr;
    // A text cell answers "" rather than null, so callers can parse or measure the result once
    // they know the kind.
    if (kind_ & kKindSharedText)
        return value_.characters ? value_.characters : CmStr::emptyText;
    return value_.string ? value_.string->text() : CmStr::emptyText;
}

bool FAttributeValue::isStorable() const
{
    const uint16_t valueKind = getValueKind();
    // The single-bit test refuses kind 0 and mixtures such as 3; read() applies the same test to
    // what it finds.
    return std::has_single_bit(valueKind) && !(valueKind == kKindString && (kind_ & kKindSharedText));
}

bool FAttributeValue::write(FArchive& archive)
{
    if (!isStorable())
        return false;
    const uint16_t valueKind = getValueKind();
    FByteStream* stream = archive.getStream();
    // The whole kind goes out, ownership and transient bits included, not just the value bits.
    if (!stream || !stream->writeUInt16(kind_))
        return false;
    bool written = false; // isStorable: exactly one of the cases
    switch (valueKind) {
    case kKindObject:
        written = archive.writeSharedObject(value_.object);
        break;
    case kKindString:
        written = archive.writeSharedObject(value_.string);
        break;
    case kKindInt64:
        written = stream->writeInt64(value_.integer);
        break;
    case kKindDouble:
        written = stream->writeDouble(value_.real);
        break;
    }
    return written && archive.getError() == kArchiveNoError;
}

bool FAttributeValue::read(FArchive& archive)
{
    clear();
    // kind_ stays 0 until the payload has arrived, so a failed read leaves an empty cell with
    // nothing to release.
    kind_ = 0;
    FByteStream* stream = archive.getStream();
    uint16_t kind = 0;
    if (!stream || !stream->readUInt16(kind) || archive.getError() != kArchiveNoError)
        return false;
    const uint16_t valueKind = kind & kKindValueMask;
    // Only one payload follows, so a kind naming none or several cannot be read; the rest
    // of the record is unknown and nothing after it can be trusted.
    if (valueKind == 0 || !std::has_single_bit(valueKind))
        return false;

    switch (valueKind) {
    case kKindObject: {
        CmObject* object = archive.readObject("CmObject", true);
        if (archive.getError() != kArchiveNoError) {
            if (object)
                object->release();
            return false;
        }
        // A reference back to an object that encloses this value would make the two hold
        // each other for ever: the value is skipped as unreadable.
        if (object && archive.isBeingRead(object)) {
            object->release();
            // This is the error that list readers treat as one lost cell, so the rest of the list
            // can still be read.
            archive.setError(kArchiveObjectReadFailed);
            return false;
        }
        // The reference the archive hands out is the cell's: a kind stored without
        // ownership would otherwise lose track of it.
        if (!(kind & (kKindRetained | kKindOwned)))
            kind |= kKindOwned;
        // A stored kind of 2 has become 34 here, while 18 (retained) stays as it is: clear()
        // releases under either flag.
        value_.object = object;
        break;
    }
    case kKindString: {
        CmObject* object = archive.readObject("CmString", true);
        auto* string = dynamic_cast<CmString*>(object);
        // No object at all is accepted and gives an empty text; an object of another class is
        // refused and released.
        if (archive.getError() != kArchiveNoError || (object && !string)) {
            if (object)
                object->release();
            return false;
        }
        // What was read is the cell's own text, whatever the stored flags said.
        kind &= ~kKindSharedText;
        value_.string = string;
        break;
    }
    case kKindInt64:
        if (!stream->readInt64(value_.integer)) {
            value_.integer = 0;
            return false;
        }
        break;
    case kKindDouble:
        if (!stream->readDouble(value_.real)) {
            value_.integer = 0;
            return false;
        }
        break;
    }
    kind_ = kind;
    return true;
}

// --- Keyed cells ------------------------------------------------------------------------

bool FIntIDAttribute::isEqual(const CmObject* other) const
{
    const auto* cell = dynamic_cast<const FIntIDAttribute*>(other);
    return cell ? cell->id_ == id_ : CmObject::isEqual(other);
}

int32_t FIntIDAttribute::compare(const CmObject* other) const
{
    const auto* cell = dynamic_cast<const FIntIDAttribute*>(other);
    if (!cell)
        return CmObject::compare(other);
    // Compared rather than subtracted, because an unsigned difference wraps: 1 - 2 would come out
    // as 4294967295.
    return id_ == cell->id_ ? 0 : (id_ < cell->id_ ? -1 : 1);
}

bool FIntIDAttribute::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Storability is tested before the id goes out, so a refused cell leaves no lone id to put the
    // reader out of step.
    return isStorable() && stream && stream->writeUInt32(id_) && FAttributeValue::write(archive);
}

bool FIntIDAttribute::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readUInt32(id_) && FAttributeValue::read(archive);
}

bool FStringIDAttribute::isEqual(const CmObject* other) const
{
    const auto* cell = dynamic_cast<const FStringIDAttribute*>(other);
    return cell ? name_.compare(cell->name_) == 0 : CmObject::isEqual(other);
}

int32_t FStringIDAttribute::compare(const CmObject* other) const
{
    const auto* cell = dynamic_cast<const FStringIDAttribute*>(other);
    return cell ? name_.compare(cell->name_) : CmObject::compare(other);
}

bool FStringIDAttribute::write(FArchive& archive)
{
    return isStorable() && name_.write(archive) && FAttributeValue::write(archive);
}

bool FStringIDAttribute::read(FArchive& archive)
{
    return name_.read(archive) && FAttributeValue::read(archive);
}

void registerAttributeValueClasses()
{
    // The base class goes first because its record is the parent that both keyed classes are
    // registered under.
    const FClass& value =
        registerClass<FAttributeValue>(CmObject::classRecord(), &createDefaultInstance<FAttributeValue>);
    registerClass<FIntIDAttribute>(&value, &createDefaultInstance<FIntIDAttribute>);
    registerClass<FStringIDAttribute>(&value, &createDefaultInstance<FStringIDAttribute>);
}

} // namespace lumetra
