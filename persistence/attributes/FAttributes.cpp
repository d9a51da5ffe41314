/*
 * Keeps named members of mixed types in one array, found by linear search, and converts numbers as
 * they are read: an integer, double or text cell can answer either numeric getter. Lists,
 * sub-trees and byte blocks are objects held by such cells. Objects save themselves into a tree
 * and load themselves from it, and the tree goes to and from a binary archive in which each
 * member's kind and form fix the layout. Reading builds owning linked lists where appending made
 * lists of borrowed pointers, so the walking methods accept both. Process-wide hooks replace
 * placeholder objects by the real ones.
 */
#include "persistence/attributes/FAttributes.h"

#include "persistence/archives/ArchiveSupport.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/StoredMemberForms.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmBuffer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmString.h"
#include "foundation/text/FormattedNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace lumetra {

namespace {

// One set of hooks serves all trees and is made on first use. A hook may be unset, so each use
// tests it before the call.
FAttributePlaceholders& placeholders()
{
    static FAttributePlaceholders hooks;
    return hooks;
}

bool isXmlReading()
{
    return placeholders().isReading && placeholders().isReading();
}

FStringIDAttribute* cellAt(const CmArray& array, int32_t index)
{
    return static_cast<FStringIDAttribute*>(array.at(index));
}

// The array is in order of insertion, not sorted, so this is a linear walk and the first match
// wins. A list without an array answers -1 like a missing name.
int32_t indexOfName(const FNamedAttributeList& list, const char* name)
{
    if (!list.array)
        return -1;
    for (int32_t i = 0; i < list.array->getCount(); ++i) {
        if (cellAt(*list.array, i)->getName().compare(name) == 0)
            return i;
    }
    return -1;
}

// Only a new cell takes the transient mark; a found one keeps its own. A new cell has no value
// yet, so the caller must set one straight away.
FStringIDAttribute* findOrCreate(FNamedAttributeList& list, const char* name, bool transient)
{
    if (FStringIDAttribute* cell = FAttributes::findNamedAttribute(list, name))
        return cell;
    auto* cell = new FStringIDAttribute(name);
    cell->setTransient(transient);
    // On success the owning array takes over the new cell's reference; on failure it is still ours
    // and has to be released.
    if (!FAttributes::namedArray(list)->add(cell)) {
        cell->release();
        return nullptr;
    }
    return cell;
}

// A signed decimal number at the start of the text, as formatted input reads it; false
// when none follows the white space or it does not fit.
bool parseInt64(const char* text, int64_t& out)
{
    int64_t value = 0;
    bool outOfRange = false;
    if (!scanInt64(text, value, outOfRange) || outOfRange)
        return false;
    // Written only on success, so a default the caller put into out survives a failed parse.
    out = value;
    return true;
}

// A decimal floating-point number at the start of the text, as formatted input reads it
// (no infinities, no NaN, no hexadecimal form).
bool parseDouble(const char* text, double& out)
{
    text = skipFormattedSpace(text);
    const char* number = text;
    if (*text == '+' || *text == '-')
        ++text;
    // from_chars would also accept "inf" and "nan"; asking for a digit, or a point and a digit,
    // keeps them out.
    const bool digitFirst = (*text >= '0' && *text <= '9') || (*text == '.' && text[1] >= '0' && text[1] <= '9');
    if (!digitFirst)
        return false;
    // from_chars takes a minus sign but not a plus, so "+1.5" is handed over as "1.5" and "-1.5"
    // as it stands.
    const char* start = *number == '+' ? number + 1 : number;
    double value = 0;
    // Text after the number is ignored: "2.5 dB" gives 2.5, and "0x10" gives 0 because the parse
    // stops at the x. A number outside the range of double, such as "1e400", reports an error and
    // answers false.
    const auto [rest, error] = std::from_chars(start, start + std::strlen(start), value,
                                               std::chars_format::general);
    (void)rest;
    if (error != std::errc())
        return false;
    out = value;
    return true;
}

// Casting a double that does not fit into int64_t is undefined, so the limits are caught first.
// The bound is 2^63 because a double holds it exactly, which it cannot do for the largest int64_t.
// 1e19 gives the maximum, -2.9 gives -2.
int64_t truncateSaturating(double value)
{
    constexpr double upper = 9223372036854775808.0; // 2^63
    if (value >= upper)
        return std::numeric_limits<int64_t>::max();
    if (value <= -upper)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Narrows without a range check: a stored 200 read as int8_t comes out as -56. A failed read
// leaves out untouched.
template <class T>
bool lowBits(const FAttributes& tree, const char* name, T& out)
{
    int64_t value = 0;
    if (!tree.getInt64(name, value))
        return false;
    out = static_cast<T>(value);
    return true;
}

// The member's object when it is exactly the wanted list class; otherwise a new list of
// that class replaces the member (owned by the tree). Null only when it cannot be stored.
template <class List>
List* ensureListMember(FNamedAttributeList& members, const char* name, const char* className)
{
    if (CmObject* object = FAttributes::getNamedObject(members, name, className))
        return static_cast<List*>(object);
    auto* list = new List();
    // Storing goes through the cell that already has this name, so a value of another kind is
    // dropped: appending an integer to a text member loses the text.
    if (!FAttributes::setObjectCreating(members, name, list, CmContainer::kModeOwned, false)) {
        list->release();
        return nullptr;
    }
    return list;
}

CmLinkedList* ensureLinkedListMember(FNamedAttributeList& members, const char* name)
{
    if (CmObject* object = FAttributes::getNamedObject(members, name, "CmLinkedList"))
        return static_cast<CmLinkedList*>(object);
    auto* list = new CmLinkedList();
    // The list must own its elements, because appendString gives it strings that nobody else
    // holds.
    list->setOwnershipMode(CmContainer::kModeOwned);
    if (!FAttributes::setObjectCreating(members, name, list, CmContainer::kModeOwned, false)) {
        list->release();
        return nullptr;
    }
    return list;
}

// The bytes and size of a block member: a memory stream, a copied buffer (its capacity
// counts) or a block of the caller's bytes, tested in that order.
bool blockOf(CmObject* object, const void*& bytes, int64_t& size)
{
    if (!object)
        return false;
    if (object->isA("FMemoryStream")) {
        auto* stream = static_cast<FMemoryStream*>(object);
        // The pointer leads into the member's own memory and is good only while that member stays
        // as it is, so callers use it at once and do not keep it.
        bytes = stream->getBuffer();
        size = stream->getSize();
    } else if (object->isA("CmBuffer")) {
        auto* buffer = static_cast<CmBuffer*>(object);
        bytes = buffer->getData();
        size = buffer->getCapacity();
    } else if (object->isA("FBuffer")) {
        auto* buffer = static_cast<FBuffer*>(object);
        bytes = buffer->getBytes();
        size = buffer->getSize();
    } else {
        return false;
    }
    return true;
}

} // namespace

FNamedAttributeList::~FNamedAttributeList()
{
    // The array may be shared with other trees through shareNamedArray, so one reference is
    // dropped instead of the array being deleted.
    if (array)
        array->release();
}

// --- The member list --------------------------------------------------------------------

CmArray* FAttributes::namedArray(FNamedAttributeList& list)
{
    // Made on first need, so a tree without members costs no array. Code that shares or walks the
    // array comes through here to be sure it is not null.
    if (!list.array) {
        list.array = new CmArray(0, 10);
        list.array->setOwnershipMode(CmContainer::kModeOwned);
    }
    return list.array;
}

FStringIDAttribute* FAttributes::findNamedAttribute(const FNamedAttributeList& list, const char* name)
{
    const int32_t index = indexOfName(list, name);
    return index < 0 ? nullptr : cellAt(*list.array, index);
}

bool FAttributes::setIntCreating(FNamedAttributeList& list, const char* name, int64_t value, bool transient)
{
    FStringIDAttribute* cell = findOrCreate(list, name, transient);
    if (!cell)
        return false;
    // A found cell changes value and kind in place and keeps its position, so overwriting a member
    // does not move it in the stored order.
    cell->setInt(value);
    return true;
}

bool FAttributes::setFloatCreating(FNamedAttributeList& list, const char* name, double value, bool transient)
{
    FStringIDAttribute* cell = findOrCreate(list, name, transient);
    if (!cell)
        return false;
    cell->setDouble(value);
    return true;
}

bool FAttributes::setObjectCreating(FNamedAttributeList& list, const char* name, CmObject* object,
                                    int32_t mode, bool transient)
{
    // Storing null means removing the member, and that counts as success even when there was none.
    if (!object) {
        removeNamed(list, name);
        return true;
    }
    FStringIDAttribute* cell = findOrCreate(list, name, transient);
    if (!cell)
        return false;
    // Owned takes over the caller's reference, shared adds one, and any other mode only points.
    // When the call fails the reference stays with the caller, which is why setBinary and
    // storeMember release theirs.
    const uint16_t ownership = mode == CmContainer::kModeOwned    ? FAttributeValue::kKindOwned
                               : mode == CmContainer::kModeShared ? FAttributeValue::kKindRetained
                                                                  : 0;
    cell->setObject(object, ownership);
    return true;
}

CmObject* FAttributes::getNamedObject(const FNamedAttributeList& list, const char* name, const char* className)
{
    const FStringIDAttribute* cell = findNamedAttribute(list, name);
    CmObject* object = cell ? cell->getObject() : nullptr;
    // A null class name accepts any object. The result is lent: no reference is added for the
    // caller.
    if (!object || (className && !object->isA(className)))
        return nullptr;
    return object;
}

bool FAttributes::setStringCreating(FNamedAttributeList& list, const char* name, const char* text,
                                    bool shared, bool transient)
{
    FStringIDAttribute* cell = findOrCreate(list, name, transient);
    if (!cell)
        return false;
    cell->setString(text, shared);
    return true;
}

const char* FAttributes::getNamedString(const FNamedAttributeList& list, const char* name)
{
    const FStringIDAttribute* cell = findNamedAttribute(list, name);
    // Null means that the member is missing or no text; a text member without characters answers
    // "".
    return cell ? cell->getString() : nullptr;
}

bool FAttributes::containsNamed(const FNamedAttributeList& list, const char* name)
{
    return indexOfName(list, name) >= 0;
}

bool FAttributes::removeNamed(FNamedAttributeList& list, const char* name)
{
    const int32_t index = indexOfName(list, name);
    return index >= 0 && list.array->removeAt(index);
}

void FAttributes::shareNamedArray(FNamedAttributeList& target, CmArray* source)
{
    if (source)
        source->retain(); // first: the target may already hold this very array
    // From here on both lists are one: a member set through either shows up in the other, unlike
    // after copyNamedList. A null source leaves the target without an array.
    if (target.array)
        target.array->release();
    target.array = source;
}

void FAttributes::copyNamedList(FNamedAttributeList& target, const FNamedAttributeList& source)
{
    // The copy is complete before the target's array is released, so target and source may be
    // using the same array.
    CmArray* copy = nullptr;
    if (source.array) {
        copy = new CmArray(0, 10);
        copy->setOwnershipMode(CmContainer::kModeOwned);
        for (int32_t i = 0; i < source.array->getCount(); ++i) {
            const FStringIDAttribute* cell = cellAt(*source.array, i);
            if (cell->isTransient())
                continue;
            // The cell's copy constructor settles ownership: owned objects are cloned, retained
            // ones get a further reference, and pointed-to ones stay merely pointed to.
            auto* cellCopy = new FStringIDAttribute(*cell);
            if (!copy->add(cellCopy))
                cellCopy->release();
        }
    }
    if (target.array)
        target.array->release();
    target.array = copy;
}

// --- The tree ----------------------------------------------------------------------------

FAttributes::FAttributes(const FAttributes& other) : FShared(other)
{
    // A copied tree gets an array of its own, so later changes do not cross over as they do after
    // saveAttributes.
    copyNamedList(members_, other.members_);
}

FAttributes::~FAttributes() = default;

bool FAttributes::getInt64(const char* name, int64_t& out) const
{
    const FStringIDAttribute* cell = findNamedAttribute(name);
    if (!cell)
        return false;
    switch (cell->getValueKind()) {
    case FAttributeValue::kKindInt64:
        out = cell->getInt();
        return true;
    case FAttributeValue::kKindDouble:
        // NaN has no integer to offer and answers false, while the infinities saturate to the
        // limits of int64_t.
        if (std::isnan(cell->getDouble()))
            return false;
        out = truncateSaturating(cell->getDouble());
        return true;
    case FAttributeValue::kKindString:
        // getString cannot be null here because the kind is known to be text. A text that starts
        // with no number answers false and leaves out alone.
        return parseInt64(cell->getString(), out);
    default:
        return false;
    }
}

int64_t FAttributes::getInt(const char* name) const
{
    int64_t value = 0;
    // A missing or unreadable member also gives 0; callers who must tell that from a stored 0 use
    // getInt64.
    return getInt64(name, value) ? value : 0;
}

// Conversion happens in getInt64 before the narrowing: a double member 300.7 is first cut to 300,
// and getUInt8 then answers 44.
bool FAttributes::getInt8(const char* name, int8_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getUInt8(const char* name, uint8_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getInt16(const char* name, int16_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getUInt16(const char* name, uint16_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getInt32(const char* name, int32_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getUInt32(const char* name, uint32_t& out) const { return lowBits(*this, name, out); }
bool FAttributes::getLong(const char* name, int32_t& out) const { return lowBits(*this, name, out); }

bool FAttributes::getBool(const char* name, bool& out) const
{
    int64_t value = 0;
    if (!getInt64(name, value))
        return false;
    // Only positive numbers are true. A stored -1 is false, and so is a double 0.5, which getInt64
    // has already cut to 0.
    out = value > 0;
    return true;
}

bool FAttributes::getDouble(const char* name, double& out) const
{
    const FStringIDAttribute* cell = findNamedAttribute(name);
    if (!cell)
        return false;
    switch (cell->getValueKind()) {
    case FAttributeValue::kKindDouble:
        out = cell->getDouble();
        return true;
    case FAttributeValue::kKindInt64:
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(cell->getInt());
        return true;
    case FAttributeValue::kKindString:
        return parseDouble(cell->getString(), out);
    default:
        return false;
    }
}

bool FAttributes::getFloat(const char* name, float& out) const
{
    double value = 0;
    if (!getDouble(name, value))
        return false;
    out = static_cast<float>(value);
    return true;
}

bool FAttributes::setString(const char* name, const char* text, bool copy)
{
    // The list's flag means "shared", so copy is inverted. Without a copy the caller keeps the
    // characters alive while the tree is used; writeTree can still store them, since it writes the
    // characters and not the cell's own record.
    return setStringCreating(members_, name, text ? text : CmStr::emptyText, !copy, false);
}

bool FAttributes::getString(const char* name, CmStr& out) const
{
    const char* text = getCString(name);
    // An empty text answers false just like a missing member, and out keeps what it had.
    if (!text || !*text)
        return false;
    out.assign(text);
    return true;
}

bool FAttributes::appendInt(const char* name, int64_t value)
{
    FIntList* list = ensureListMember<FIntList>(members_, name, "FIntList");
    return list && list->append(value);
}

bool FAttributes::getNextInt(const char* name, int64_t& out)
{
    auto* list = static_cast<FIntList*>(getNamedObject(members_, name, "FIntList"));
    // The cursor lives in the list, so everyone walking this member shares it. With 5 and 7
    // stored, the calls give 5, 7, false, then 5 again.
    return list && list->getNext(out);
}

bool FAttributes::appendFloat(const char* name, double value)
{
    FFloatList* list = ensureListMember<FFloatList>(members_, name, "FFloatList");
    return list && list->append(value);
}

bool FAttributes::getNextFloat(const char* name, double& out)
{
    auto* list = static_cast<FFloatList*>(getNamedObject(members_, name, "FFloatList"));
    return list && list->getNext(out);
}

bool FAttributes::appendString(const char* name, const char* text, bool asObjects)
{
    if (asObjects) {
        // The two forms are different classes and do not mix: appending in the other form replaces
        // the list collected so far.
        CmLinkedList* list = ensureLinkedListMember(members_, name);
        if (!list)
            return false;
        // This form copies the text into a string that the list will own; the form below keeps the
        // caller's pointer.
        auto* string = new CmString(text);
        if (!list->addLast(string)) {
            string->release();
            return false;
        }
        return true;
    }
    FStringList* list = ensureListMember<FStringList>(members_, name, "FStringList");
    return list && list->append(text);
}

bool FAttributes::getNextString(const char* name, CmStr& out)
{
    // While XML is being read only the linked-list form is walked; an FStringList under this name
    // is then passed over.
    if (!isXmlReading()) {
        if (auto* list = static_cast<FStringList*>(getNamedObject(members_, name, "FStringList"))) {
            const char* text = nullptr;
            // The end of this form resets its cursor, so the list can be walked again, whereas the
            // linked list below is used up.
            if (!list->getNext(text))
                return false;
            out.assign(text);
            return true;
        }
    }
    auto* list = static_cast<CmLinkedList*>(getNamedObject(members_, name, "CmLinkedList"));
    // The first element is checked before it is removed, so an element of another class stays in
    // the list.
    if (!list || list->isEmpty() || !list->at(0)->isTypeOf("CmString"))
        return false;
    auto* string = static_cast<CmString*>(list->removeFirst());
    // Taking the string out of the list left its reference with us, so the text can be moved out
    // before the string is released. Rewinding does not bring it back.
    out = std::move(string->getStr());
    string->release();
    return true;
}

bool FAttributes::setObject(const char* name, CmObject* object)
{
    // A null object leaves the member as it is, where setObjectCreating would remove it. The
    // object is pointed to without a reference, so the caller keeps it alive while the tree uses
    // it.
    if (object)
        setObjectCreating(members_, name, object, CmContainer::kModeNone, false);
    return true;
}

CmObject* FAttributes::getObject(const char* name, const char* className) const
{
    CmObject* object = getNamedObject(members_, name);
    if (!object)
        return nullptr;
    // Streams and trees are handed out without asking the resolver, and with a reference that the
    // caller must release. Objects of other classes are lent.
    if (object->isA("FMemoryStream") || object->isA("FAttributes")) {
        if (className && !object->isA(className))
            return nullptr;
        object->retain();
        return object;
    }
    // The class name is tested against the resolved object, since a placeholder has a class of its
    // own.
    CmObject* resolved = resolveObject(object);
    if (!resolved || (className && !resolved->isA(className)))
        return nullptr;
    // A stream or sub-tree comes with a reference however it was stored, also as an
    // object element that a reference names: the archive keeps that one only until it goes.
    if (resolved->isA("FMemoryStream") || resolved->isA("FAttributes"))
        resolved->retain();
    return resolved;
}

CmObject* FAttributes::resolveObject(CmObject* object)
{
    // Without a resolver the object stands for itself. The placeholder flag is of no use here
    // because nothing is released and the result is only lent.
    if (!object || !placeholders().resolve)
        return object;
    bool isPlaceholder = false;
    return placeholders().resolve(object, isPlaceholder);
}

bool FAttributes::appendObject(const char* name, CmObject* object)
{
    FObjectList* list = ensureListMember<FObjectList>(members_, name, "FObjectList");
    return list && list->append(object);
}

CmObject* FAttributes::getNextObject(const char* name, const char* className)
{
    CmObject* member = getNamedObject(members_, name);
    if (!member)
        return nullptr;
    CmObject* element = nullptr;
    // Remembers which form the element came from. Taking it out of the linked list leaves the
    // caller with a reference, while an FObjectList lends its element and keeps it for the next
    // walk.
    bool ownReference = false;
    if (member->isA("CmLinkedList")) {
        auto* list = static_cast<CmLinkedList*>(member);
        element = list->removeFirst();
        ownReference = true;
        // A stored list that owns nothing only points at its elements (the archive that read
        // them keeps their reference): the caller still gets one of its own.
        if (element && list->getOwnershipMode() == CmContainer::kModeNone)
            element->retain();
    } else if (member->isA("FObjectList")) {
        if (!static_cast<FObjectList*>(member)->getNext(element))
            return nullptr;
    } else {
        return nullptr;
    }
    if (!element)
        return nullptr;
    if (placeholders().resolve) {
        bool isPlaceholder = false;
        CmObject* resolved = placeholders().resolve(element, isPlaceholder);
        if (isPlaceholder) {
            // Only the linked-list form holds placeholders, and its reference is ours: the
            // caller gets one on the resolved object instead (the resolver lends it).
            if (ownReference) {
                // The new reference is taken before the placeholder is released, in case the
                // placeholder was what kept the object alive.
                if (resolved)
                    resolved->retain();
                element->release();
            }
            element = resolved;
        }
    }
    // A placeholder that resolves to nothing passes this test and answers null below.
    if (element && className && !element->isA(className)) {
        // An element taken from a linked list is not put back: its reference goes.
        if (ownReference)
            element->release();
        return nullptr;
    }
    return element;
}

bool FAttributes::setBinary(const char* name, const void* bytes, int32_t size, bool copy)
{
    // Null bytes are accepted only with size 0, which stores an empty block; getBinary answers
    // false for such a block because it asks for at least one stored byte.
    if (size < 0 || (!bytes && size > 0))
        return false;
    // Either way the cell owns the block object. Whether the bytes are owned as well depends on
    // the class: CmBuffer copies them, FBuffer points at the caller's.
    CmObject* block = copy ? static_cast<CmObject*>(new CmBuffer(bytes, size))
                           : static_cast<CmObject*>(new FBuffer(bytes, size));
    if (!setObjectCreating(members_, name, block, CmContainer::kModeOwned, false)) {
        block->release();
        return false;
    }
    return true;
}

bool FAttributes::getBinary(const char* name, void* target, int32_t size) const
{
    const void* bytes = nullptr;
    int64_t stored = 0;
    if (!blockOf(getNamedObject(members_, name), bytes, stored) || !bytes || stored <= 0)
        return false;
    // A shorter request is fine, a longer one fails without copying anything: of 16 stored bytes,
    // size 4 copies the first four and size 20 answers false. Size 0 just tests that there is
    // data.
    if (size < 0 || size > stored || (!target && size > 0))
        return false;
    if (size > 0)
        std::memcpy(target, bytes, static_cast<size_t>(size));
    return true;
}

int32_t FAttributes::getBinarySize(const char* name) const
{
    const void* bytes = nullptr;
    int64_t stored = 0;
    if (!blockOf(getNamedObject(members_, name), bytes, stored))
        return 0;
    // Sizes are 64-bit inside, so a block beyond the 32-bit range reports the largest int32_t
    // instead of a wrapped, perhaps negative number.
    return static_cast<int32_t>(std::min<int64_t>(stored, std::numeric_limits<int32_t>::max()));
}

bool FAttributes::storeMember(const char* name, CmObject* object)
{
    if (!object)
        return false;
    auto* tree = new FAttributes();
    // The object saves into a fresh tree, which becomes the member only after that succeeded; a
    // failing save leaves an earlier member of this name in place.
    if (!object->saveAttributes(*tree)
        || !setObjectCreating(members_, name, tree, CmContainer::kModeOwned, false)) {
        tree->release();
        return false;
    }
    return true;
}

bool FAttributes::restoreMember(const char* name, CmObject* object)
{
    // This tree is lent by the member and must not be released, unlike the one getNextAttributes
    // gives to restoreNextMember.
    FAttributes* tree = getAttributes(name);
    return tree && object && object->loadAttributes(*tree);
}

bool FAttributes::appendMember(const char* name, CmObject* object)
{
    if (!object)
        return false;
    auto* tree = new FAttributes();
    // The list takes over the tree's reference only when the append succeeds, so either failure
    // leaves it here to be released.
    if (!object->saveAttributes(*tree) || !appendAttributes(name, tree)) {
        tree->release();
        return false;
    }
    return true;
}

bool FAttributes::restoreNextMember(const char* name, CmObject* object)
{
    if (!object)
        return false;
    FAttributes* tree = getNextAttributes(name);
    if (!tree)
        return false;
    // The cursor has already moved on, so after a failed load the next call tries the following
    // tree. The reference from getNextAttributes is released in both cases.
    const bool loaded = object->loadAttributes(*tree);
    tree->release();
    return loaded;
}

bool FAttributes::setAttributes(const char* name, FAttributes* tree, bool owned)
{
    // With owned set, the member takes over the caller's reference, and on failure the caller
    // still has it. A null tree removes the member.
    return setObjectCreating(members_, name, tree, owned ? CmContainer::kModeOwned : CmContainer::kModeNone,
                             false);
}

FAttributes* FAttributes::getAttributes(const char* name) const
{
    return static_cast<FAttributes*>(getNamedObject(members_, name, "FAttributes"));
}

bool FAttributes::appendAttributes(const char* name, FAttributes* tree)
{
    if (!tree)
        return false;
    FSubList* list = ensureListMember<FSubList>(members_, name, "FSubList");
    return list && list->append(tree);
}

FAttributes* FAttributes::getNextAttributes(const char* name)
{
    auto* list = static_cast<FSubList*>(getNamedObject(members_, name, "FSubList"));
    return list ? list->getNext() : nullptr;
}

bool FAttributes::rewindValue(CmObject* object)
{
    if (!object)
        return false;
    // The value lists share a template but no common base class with a rewind, so each class is
    // named. A CmLinkedList ends up at false: its walk consumes it and there is no cursor to
    // reset.
    if (object->isA("FIntList"))
        static_cast<FIntList*>(object)->rewind();
    else if (object->isA("FFloatList"))
        static_cast<FFloatList*>(object)->rewind();
    else if (object->isA("FStringList"))
        static_cast<FStringList*>(object)->rewind();
    else if (object->isA("FObjectList"))
        static_cast<FObjectList*>(object)->rewind();
    else if (object->isA("FSubList"))
        static_cast<FSubList*>(object)->rewind();
    else
        return false;
    return true;
}

bool FAttributes::rewind(const char* name)
{
    return rewindValue(getNamedObject(members_, name));
}

void FAttributes::rewindAll() { rewindAll(0); }

void FAttributes::rewindAll(int32_t depth)
{
    // A tree that holds itself (unowned) somewhere below would recurse without end.
    if (depth > kMaxNestingDepth)
        return;
    CmArray* array = namedArray(members_);
    for (int32_t i = 0; i < array->getCount(); ++i) {
        CmObject* object = cellAt(*array, i)->getObject();
        if (!object)
            continue;
        if (object->isA("FAttributes")) {
            static_cast<FAttributes*>(object)->rewindAll(depth + 1);
        } else if (object->isA("FSubList")) {
            auto* list = static_cast<FSubList*>(object);
            list->rewind();
            for (int32_t t = 0; t < list->getCount(); ++t)
                list->at(t)->rewindAll(depth + 1);
        } else {
            // Objects without a cursor answer false here, which does not matter when rewinding
            // everything.
            rewindValue(object);
        }
    }
}

// The array is emptied, not replaced, so any tree that shares it loses its members too.
void FAttributes::removeAll() { namedArray(members_)->removeAll(); }

bool FAttributes::saveAttributes(FAttributes& target)
{
    // The target's former members are dropped and both trees then use one array. namedArray makes
    // it even for an empty tree, so that members added later are shared as well.
    shareNamedArray(target.members_, namedArray(members_));
    return true;
}

bool FAttributes::loadAttributes(FAttributes& source)
{
    // The same sharing in the other direction: this tree gives up its own array for the source's.
    shareNamedArray(members_, namedArray(source.members_));
    return true;
}

// --- The binary form inside object archives -------------------------------------------------

namespace {

// Object forms of members that hold objects.
enum ObjectForm : uint16_t {
    // These numbers are stored, so existing ones must not change. Forms 1 to 5 carry an element
    // count and readObjectMember tests for exactly that range; a new form with a count has to be
    // added to that test.
    kFormObjectList = 1,
    kFormIntList = 2,
    kFormFloatList = 3,
    kFormStringList = 4,
    kFormSubList = 5,
    kFormTree = 6,
    kFormBlock = 7,
    kFormObject = 8,
};

// Longest text cell, in bytes, that readTree accepts. It is tested before the buffer is allocated,
// so a damaged length cannot ask for a huge one.
constexpr int32_t kMaxStoredText = 10000;

// Trees inside trees, and trees inside objects inside trees, on this thread: the limit
// holds however the nesting is reached.
thread_local int32_t treeNesting = 0;

// Counts one level for as long as it lives, so every early return of writeTree and readTree takes
// its level back. A copy would count down twice, hence none is allowed. The limit itself still
// passes; one level more is too deep.
struct NestingGuard {
    NestingGuard() { ++treeNesting; }
    ~NestingGuard() { --treeNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool tooDeep() const { return treeNesting > kMaxNestingDepth; }
};

// The stream position, to tell an element that was skipped from one that found nothing;
// -1 when the stream cannot tell.
int64_t positionOf(FArchive& archive)
{
    auto* stream = dynamic_cast<FStream*>(archive.getStream());
    return stream ? stream->tell() : -1;
}

bool writeName(FByteStream& stream, const char* name)
{
    // An empty name is stored as a bare zero with no characters after it.
    return *name ? stream.writeCString(name) : stream.writeLong(0);
}

// Declared ahead because writeTree and writeObjectMember call each other.
bool writeTree(FAttributes& tree, FArchive& archive);

// The object form, the element count, then every element as writeElement(i) puts it.
template <class WriteElement>
void writeCounted(FByteStream& stream, uint16_t form, int32_t count, WriteElement writeElement)
{
    // Nothing marks the end of the elements, so the count must match what writeElement puts out;
    // otherwise the reader takes the next member for an element.
    stream.writeUInt16(form);
    stream.writeInt32(count);
    for (int32_t i = 0; i < count; ++i)
        writeElement(i);
}

bool writeObjectMember(CmObject* object, FArchive& archive, FByteStream& stream)
{
    if (object && object->isTypeOf("FObjectList")) {
        auto* list = static_cast<FObjectList*>(object);
        // Elements that are, or resolve to, none are left out; the count says how many
        // follow, so it counts the resolved ones.
        std::vector<CmObject*> elements;
        for (int32_t i = 0; i < list->getCount(); ++i)
            if (CmObject* element = FAttributes::resolveObject(list->at(i)))
                elements.push_back(element);
        writeCounted(stream, kFormObjectList, static_cast<int32_t>(elements.size()),
                     [&](int32_t i) { archive.writeObject(elements[size_t(i)], true); });
        return true;
    }
    if (object && object->isTypeOf("FIntList")) {
        auto* list = static_cast<FIntList*>(object);
        // The cursor is not stored, so a list that is read back starts at its first element.
        writeCounted(stream, kFormIntList, list->getCount(), [&](int32_t i) { stream.writeInt64(list->at(i)); });
        return true;
    }
    if (object && object->isTypeOf("FFloatList")) {
        auto* list = static_cast<FFloatList*>(object);
        writeCounted(stream, kFormFloatList, list->getCount(), [&](int32_t i) { stream.writeDouble(list->at(i)); });
        return true;
    }
    if (object && object->isTypeOf("FStringList")) {
        auto* list = static_cast<FStringList*>(object);
        writeCounted(stream, kFormStringList, list->getCount(), [&](int32_t i) { stream.writeCString(list->at(i)); });
        return true;
    }
    // appendString and the reader below both make linked lists of strings; they go out in the same
    // form as an FStringList, so the reader needs just one case for texts.
    if (object && stored_forms::isTextList(*object)) {
        const std::vector<const char*> texts = stored_forms::textsOf(*static_cast<CmLinkedList*>(object));
        writeCounted(stream, kFormStringList, static_cast<int32_t>(texts.size()),
                     [&](int32_t i) { stream.writeCString(texts[size_t(i)]); });
        return true;
    }
    if (object && object->isTypeOf("FSubList")) {
        auto* list = static_cast<FSubList*>(object);
        // The lambda calls writeTree before it looks at ok, so the remaining sub-trees are still
        // attempted after one fails and the answer covers them all.
        bool ok = true;
        writeCounted(stream, kFormSubList, list->getCount(),
                     [&](int32_t i) { ok = writeTree(*list->at(i), archive) && ok; });
        return ok;
    }
    if (object && object->isTypeOf("FAttributes")) {
        stream.writeUInt16(kFormTree);
        return writeTree(*static_cast<FAttributes*>(object), archive);
    }
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
    if (object && stored_forms::blockBytes(*object, bytes, size)) {
        // The size field is 32-bit: a larger block is not written at all.
        if (size > std::numeric_limits<int32_t>::max())
            return false;
        stream.writeUInt16(kFormBlock);
        stream.writeInt32(static_cast<int32_t>(size));
        stream.writeBytes(bytes, size);
        return true;
    }
    // Any other object, or none (which reads back as a member left out).
    stream.writeUInt16(kFormObject);
    // Resolved first, so that the real object is stored and not its placeholder.
    archive.writeObject(FAttributes::resolveObject(object), true);
    return true;
}

bool writeTree(FAttributes& tree, FArchive& archive)
{
    NestingGuard nesting;
    FByteStream* stream = archive.getStream();
    // A tree that holds itself (unowned) somewhere below would never end.
    if (!stream || nesting.tooDeep())
        return false;
    CmArray* array = FAttributes::namedArray(tree.getMembers());
    // A tree is its member count, then for each member the name, the value kind and the payload,
    // in insertion order.
    stream->writeInt32(array->getCount());
    for (int32_t i = 0; i < array->getCount(); ++i) {
        FStringIDAttribute* cell = cellAt(*array, i);
        if (!cell)
            return false;
        writeName(*stream, cell->getName().text());
        // Only the value bits go out. The ownership bits would mean nothing to the reader, which
        // makes cells of its own and settles ownership itself.
        const uint16_t kind = cell->getValueKind();
        stream->writeUInt16(kind);
        switch (kind) {
        case FAttributeValue::kKindInt64: stream->writeInt64(cell->getInt()); break;
        case FAttributeValue::kKindDouble: stream->writeDouble(cell->getDouble()); break;
        case FAttributeValue::kKindString: {
            const char* text = cell->getString();
            // The length leaves out the closing zero, which readTree puts back.
            const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
            stream->writeInt32(length);
            stream->writeBytes(text, length);
            break;
        }
        case FAttributeValue::kKindObject:
            if (!writeObjectMember(cell->getObject(), archive, *stream))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

// The archive could not give an element: true (and the error cleared) when that leaves the
// element out and reading goes on, false when reading must stop. An element that consumed
// nothing means the stream has ended: a damaged count must not spin on.
bool skipUnreadable(FArchive& archive, int64_t before)
{
    const int32_t error = archive.getError();
    if (error != kArchiveNoError && error != kArchiveMissing && error != kArchiveObjectReadFailed)
        return false;
    const int64_t after = positionOf(archive);
    // Without a known position there is no proof of progress, so an unknown one stops the read as
    // well.
    if (after < 0 || after == before)
        return false;
    archive.setError(kArchiveNoError);
    return true;
}

bool readTree(FAttributes& tree, FArchive& archive);

bool readObjectMember(FAttributes& tree, const char* name, FArchive& archive, FByteStream& stream)
{
    uint16_t form = 0;
    if (!stream.readUInt16(form))
        return false;
    int32_t count = 0;
    // A negative count passes, but the loops below then run zero times, as for an empty list.
    if (form >= kFormObjectList && form <= kFormSubList && !stream.readInt32(count))
        return false;
    switch (form) {
    case kFormObjectList: {
        // The writer had an FObjectList, but that would not keep the references the archive hands
        // out, so reading makes an owning linked list. getNextObject walks either.
        CmLinkedList* list = stored_forms::newOwningList();
        bool ok = true;
        for (int32_t i = 0; i < count && ok; ++i) {
            const int64_t before = positionOf(archive);
            if (CmObject* object = archive.readObject(nullptr, true)) {
                // A reference back to an object still being read would make the tree
                // own its own encloser: a cycle nothing frees. It is left out.
                if (archive.isBeingRead(object))
                    object->release();
                else
                    stored_forms::appendOwned(*list, object);
                continue;
            }
            ok = skipUnreadable(archive, before);
        }
        // The list is stored before ok is looked at, so it has an owner even when reading stopped
        // early, and the elements read so far stay in the tree.
        return stored_forms::storeOwned(tree, name, list) && ok;
    }
    case kFormIntList:
    case kFormFloatList:
        // Each element is 8 stored bytes: a damaged count ends at the stream's end.
        for (int32_t i = 0; i < count; ++i) {
            if (form == kFormIntList) {
                int64_t value = 0;
                if (!stream.readInt64(value))
                    return false;
                // The first appendInt makes the list, so a stored count of 0 leaves no member at
                // all.
                tree.appendInt(name, value);
            } else {
                double value = 0;
                if (!stream.readDouble(value))
                    return false;
                tree.appendFloat(name, value);
            }
        }
        return true;
    case kFormStringList: {
        // An FStringList only points at characters that someone else keeps. These texts come from
        // the stream, so they need a list that owns them.
        CmLinkedList* list = stored_forms::newOwningList();
        bool ok = true;
        for (int32_t i = 0; i < count && ok; ++i) {
            auto* text = new CmString();
            ok = text->read(archive);
            if (ok)
                stored_forms::appendOwned(*list, text);
            else
                text->release();
        }
        return stored_forms::storeOwned(tree, name, list) && ok;
    }
    case kFormSubList: {
        auto* list = new FSubList();
        // A sub-tree that fails leaves the stream somewhere inside it: nothing after it can
        // be trusted, so the read stops there.
        bool ok = true;
        for (int32_t i = 0; i < count && ok; ++i) {
            auto* subTree = new FAttributes();
            ok = readTree(*subTree, archive);
            // Appended even when its read failed, so that the part that did arrive has an owner;
            // ok then ends the loop.
            if (!list->append(subTree))
                subTree->release();
        }
        return stored_forms::storeOwned(tree, name, list) && ok;
    }
    case kFormTree: {
        auto* subTree = new FAttributes();
        const bool ok = readTree(*subTree, archive);
        return stored_forms::storeOwned(tree, name, subTree) && ok;
    }
    case kFormBlock: {
        int32_t size = 0;
        if (!stream.readInt32(size) || size < 0)
            return false;
        auto* block = new FMemoryStream();
        // The block grows with the bytes that arrive, so a damaged size costs no more
        // memory than the stream holds.
        std::vector<uint8_t> piece(size_t(std::min<int32_t>(size, 65536)));
        for (int64_t left = size; left > 0;) {
            const int64_t wanted = std::min<int64_t>(left, int64_t(piece.size()));
            const int64_t got = stream.read(piece.data(), wanted);
            if (got > 0)
                block->write(piece.data(), got);
            // A short read means that the stream ended inside the block, so the part collected so
            // far is given up.
            if (got != wanted) {
                block->release();
                return false;
            }
            left -= got;
        }
        // Writing left the position at the end; whoever takes the stream expects to read from the
        // start.
        block->rewind();
        return stored_forms::storeOwned(tree, name, block);
    }
    case kFormObject: {
        if (CmObject* object = archive.readObject(nullptr, true)) {
            if (!archive.isBeingRead(object))
                return stored_forms::storeOwned(tree, name, object);
            object->release(); // an encloser, as in a list
            return true;
        }
        const int32_t error = archive.getError();
        // Clearing these two errors leaves out just this member and lets the next ones be read. A
        // stored null object arrives here without an error and is left out too.
        if (error == kArchiveMissing || error == kArchiveObjectReadFailed)
            archive.setError(kArchiveNoError);
        return true;
    }
    // The payload of an unknown form has no known length, so it cannot be skipped and the read
    // ends.
    default: return false;
    }
}

bool readTree(FAttributes& tree, FArchive& archive)
{
    NestingGuard nesting;
    FByteStream* stream = archive.getStream();
    if (!stream || nesting.tooDeep())
        return false;
    // The tree is not emptied first: stored members join those it already has, and after a failure
    // the ones read so far remain.
    int32_t count = 0;
    if (!stream->readInt32(count))
        return false;
    // Every member consumes stored bytes, so a damaged count ends at the stream's end.
    for (int32_t i = 0; i < count; ++i) {
        CmStr name;
        uint16_t kind = 0;
        if (!name.read(archive) || !stream->readUInt16(kind))
            return false;
        switch (kind) {
        case FAttributeValue::kKindInt64: {
            int64_t value = 0;
            if (!stream->readInt64(value))
                return false;
            tree.setInt(name.text(), value);
            break;
        }
        case FAttributeValue::kKindDouble: {
            double value = 0;
            if (!stream->readDouble(value))
                return false;
            tree.setFloat(name.text(), value);
            break;
        }
        case FAttributeValue::kKindString: {
            int32_t length = 0;
            if (!stream->readInt32(length) || length < 0 || length > kMaxStoredText)
                return false;
            // The extra byte stays 0 and closes the text, which is stored without its terminator.
            std::vector<char> text(size_t(length) + 1, 0);
            if (!stream->readBytes(text.data(), length))
                return false;
            // Copied into the cell because the buffer goes away at the end of this case.
            tree.setString(name.text(), text.data(), true);
            break;
        }
        case FAttributeValue::kKindObject:
            if (!readObjectMember(tree, name.text(), archive, *stream))
                return false;
            break;
        // As with an unknown form, the length of what follows cannot be known, so nothing after it
        // can be read.
        default: return false;
        }
    }
    return true;
}

} // namespace

bool FAttributes::read(FArchive& archive) { return readTree(*this, archive); }
bool FAttributes::write(FArchive& archive) { return writeTree(*this, archive); }

// --- Additional attributes ---------------------------------------------------------------------

namespace {

// Links storeAttributeList and restoreAttributeList. It is also stored as the member's name, so
// changing it would hide the lists in trees that were already written.
constexpr const char* kAdditionalAttributes = "Additional Attributes";

} // namespace

bool FAttributes::storeAttributeList(FAttributeList& list)
{
    list.ensureList();
    FAttributes* extra = nullptr;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        FIntIDAttribute* entry = list.at(i);
        // The tree is made at the first cell that is kept, so a list with nothing but transient
        // cells adds no member.
        if (!entry || entry->isTransient())
            continue;
        if (!extra)
            extra = new FAttributes();
        // The id's characters, lowest byte first.
        const uint32_t id = entry->getID();
        // The id 0x64636261 becomes "abcd"; restoreAttributeList puts it together in the same
        // order.
        const char name[5] = {char(id & 0xFF), char((id >> 8) & 0xFF), char((id >> 16) & 0xFF), char(id >> 24), 0};
        switch (entry->getValueKind()) {
        case FAttributeValue::kKindInt64: extra->setInt(name, entry->getInt()); break;
        case FAttributeValue::kKindDouble: extra->setFloat(name, entry->getDouble()); break;
        // Texts and objects are only pointed to, so the list has to stay alive and unchanged until
        // the tree has been written or read out.
        case FAttributeValue::kKindString: extra->setString(name, entry->getString(), false); break;
        case FAttributeValue::kKindObject: extra->setObject(name, entry->getObject()); break;
        default: break;
        }
    }
    if (extra && !setAttributes(kAdditionalAttributes, extra, true))
        extra->release();
    return true;
}

bool FAttributes::restoreAttributeList(FAttributeList& list)
{
    FAttributes* extra = getAttributes(kAdditionalAttributes);
    if (!extra)
        return false;
    CmArray* array = namedArray(extra->members_);
    for (int32_t i = 0; i < array->getCount(); ++i) {
        FStringIDAttribute* cell = cellAt(*array, i);
        // Read as unsigned bytes, because a signed character of 0x80 or more would spread its sign
        // over the higher bytes of the id.
        const auto* name = reinterpret_cast<const unsigned char*>(cell->getName().text());
        uint32_t id = 0;
        // Stops at the closing zero, so the shorter name "ab" gives 0x6261 with the upper bytes 0.
        for (int32_t k = 0; k < 4 && name[k]; ++k)
            id |= uint32_t(name[k]) << (8 * k);
        switch (cell->getValueKind()) {
        case FAttributeValue::kKindInt64: list.setInt64(id, cell->getInt(), false); break;
        case FAttributeValue::kKindDouble: list.setDouble(id, cell->getDouble(), false); break;
        // The list makes its own copy because the tree holding these characters is removed at the
        // end.
        case FAttributeValue::kKindString: list.setString(id, cell->getString(), false, false); break;
        case FAttributeValue::kKindObject: {
            // The list takes over a reference: the cell's own when it had one.
            const bool hadReference = (cell->getKind() & (FAttributeValue::kKindOwned | FAttributeValue::kKindRetained)) != 0;
            // Taken out of the cell so that removing the tree below does not release an object
            // that the list now holds.
            CmObject* object = cell->takeObject();
            if (!object)
                break;
            // An object that keeps no count stays its owner's: the list only points to it.
            const int32_t mode = hadReference || archive_support::tableReference(object)
                                     ? CmContainer::kModeOwned
                                     : CmContainer::kModeNone;
            bool isPlaceholder = false;
            CmObject* resolved = placeholders().resolve ? placeholders().resolve(object, isPlaceholder) : object;
            if (isPlaceholder) {
                // The resolver lends the object: the list gets a reference of its own and
                // the placeholder goes.
                if (resolved)
                    resolved->retain();
                object->release();
            }
            // A resolved placeholder goes in as owned, which uses up the reference taken just
            // above. Nothing is stored for an unresolved one, since a null object would remove a
            // cell of that id.
            if (resolved)
                list.setObject(id, resolved, isPlaceholder ? CmContainer::kModeOwned : mode, false);
            break;
        }
        default: break;
        }
    }
    // The objects have been moved out, so the member is spent. A second call finds nothing and
    // answers false.
    removeNamed(members_, kAdditionalAttributes);
    return true;
}

// Replaces all hooks at once, for every tree in the process; a hook left unset in the new set is
// switched off.
void FAttributes::setPlaceholders(const FAttributePlaceholders& hooks) { placeholders() = hooks; }

void registerAttributeTreeClasses()
{
    const FClass& tree = registerClass<FAttributes>(FShared::classRecord(), &createDefaultInstance<FAttributes>);
    // The alias lets the class be found under this second name as well as its own.
    registerAlias(tree, "Attributes");
}

} // namespace lumetra
