/*
 * Implements a keyed list of attribute cells, kept in an ordered array that is created on first
 * need. Lookups are binary searches through compareKey, and the setters share one find-or-create
 * step, so a key that is already present has its cell updated instead of duplicated. Transient
 * cells live in memory only: copying a list and writing it to an archive both skip them. The array
 * owns the cells it has accepted, while a cell it refuses is released by the code that created it.
 */
#include "persistence/attributes/FAttributeList.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"

namespace lumetra {

namespace {

// Compares instead of subtracting, because the difference of two unsigned ids can wrap: 1 minus
// 4294967295 would give 2 and order them the wrong way round. This order must agree with the
// array's own, or indexOf misses cells.
int32_t compareKey(const FIntIDAttribute& cell, uint32_t id)
{
    return cell.getID() == id ? 0 : (cell.getID() < id ? -1 : 1);
}

int32_t compareKey(const FStringIDAttribute& cell, const char* name)
{
    return cell.getName().compare(name);
}

// Translates a container ownership mode into the flag a value stores with its object. Any other
// mode gives 0, meaning neither owned nor retained.
uint16_t ownershipOfMode(int32_t mode)
{
    switch (mode) {
    case CmContainer::kModeOwned:
        return FAttributeValue::kKindOwned;
    case CmContainer::kModeShared:
        return FAttributeValue::kKindRetained;
    default:
        return 0;
    }
}

} // namespace

template <class Cell, class Key>
FKeyedAttributeList<Cell, Key>::FKeyedAttributeList(const FKeyedAttributeList& other)
{
    if (other.array_)
        addClonesOf(other);
}

template <class Cell, class Key>
FKeyedAttributeList<Cell, Key>& FKeyedAttributeList<Cell, Key>::operator=(const FKeyedAttributeList& other)
{
    // Without this check, self-assignment would empty the list before copying from it.
    if (this == &other)
        return *this;
    removeAll();
    if (!other.array_) {
        if (array_)
            array_->release();
        array_ = nullptr;
        return *this;
    }
    addClonesOf(other);
    return *this;
}

template <class Cell, class Key>
FKeyedAttributeList<Cell, Key>::~FKeyedAttributeList()
{
    if (array_)
        array_->release();
}

template <class Cell, class Key>
CmOrderedArray* FKeyedAttributeList<Cell, Key>::ensureList()
{
    if (!array_) {
        array_ = new CmOrderedArray(0, 10);
        // Under this mode accepted cells belong to the array, which is why remove and removeAll
        // don't release them here.
        array_->setOwnershipMode(CmContainer::kModeOwned);
    }
    return array_;
}

template <class Cell, class Key>
int32_t FKeyedAttributeList<Cell, Key>::getCount() const
{
    return array_ ? array_->getCount() : 0;
}

template <class Cell, class Key>
Cell* FKeyedAttributeList<Cell, Key>::at(int32_t index) const
{
    return array_ ? static_cast<Cell*>(array_->at(index)) : nullptr;
}

// Binary search, returning -1 when the key is absent. With ids 2, 5, 9 and key 5, the range
// narrows from 0..3 to 0..1 to 1..1, giving index 1. Key 6 ends at index 2, where 9 does not
// match, so the result is -1.
template <class Cell, class Key>
int32_t FKeyedAttributeList<Cell, Key>::indexOf(Key key) const
{
    // The first position whose cell does not order before the key.
    int32_t low = 0;
    int32_t high = getCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (compareKey(*at(middle), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // A key beyond the last cell leaves low equal to the count, so the bound is tested before the
    // cell is touched.
    return low < getCount() && compareKey(*at(low), key) == 0 ? low : -1;
}

template <class Cell, class Key>
Cell* FKeyedAttributeList<Cell, Key>::find(Key key) const
{
    const int32_t index = indexOf(key);
    return index < 0 ? nullptr : at(index);
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::getInt64(Key key, int64_t& out) const
{
    const Cell* cell = find(key);
    // The kind must match exactly; a cell of another kind counts as a failure and leaves out
    // unchanged.
    if (!cell || cell->getValueKind() != FAttributeValue::kKindInt64)
        return false;
    out = cell->getInt();
    return true;
}

// Unlike getInt64, this does not check the kind, and a missing key yields 0, so callers can't tell
// it from a stored 0.
template <class Cell, class Key>
int64_t FKeyedAttributeList<Cell, Key>::getInt64Value(Key key) const
{
    const Cell* cell = find(key);
    return cell ? cell->getInt() : 0;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::getDouble(Key key, double& out) const
{
    const Cell* cell = find(key);
    if (!cell || cell->getValueKind() != FAttributeValue::kKindDouble)
        return false;
    out = cell->getDouble();
    return true;
}

// The transient flag applies only to a cell created here. If key 7 exists as transient, setting it
// again with transient false changes its value but not its flag.
template <class Cell, class Key>
Cell* FKeyedAttributeList<Cell, Key>::findOrCreate(Key key, bool transient)
{
    if (Cell* cell = find(key))
        return cell;
    auto* cell = new Cell(key);
    cell->setTransient(transient);
    // A refused cell is still held by this method, so it is released here, and the null result
    // makes the setter return false.
    if (!ensureList()->add(cell)) {
        cell->release();
        return nullptr;
    }
    return cell;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::setInt64(Key key, int64_t value, bool transient)
{
    Cell* cell = findOrCreate(key, transient);
    if (!cell)
        return false;
    cell->setInt(value);
    return true;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::setDouble(Key key, double value, bool transient)
{
    Cell* cell = findOrCreate(key, transient);
    if (!cell)
        return false;
    cell->setDouble(value);
    return true;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::setString(Key key, const char* text, bool shared, bool transient)
{
    Cell* cell = findOrCreate(key, transient);
    if (!cell)
        return false;
    cell->setString(text, shared);
    return true;
}

template <class Cell, class Key>
const char* FKeyedAttributeList<Cell, Key>::getString(Key key) const
{
    const Cell* cell = find(key);
    return cell ? cell->getString() : nullptr;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::setObject(Key key, CmObject* object, int32_t mode, bool transient)
{
    // Storing null means removing the key, and it succeeds even if the key was not there.
    if (!object) {
        remove(key);
        return true;
    }
    Cell* cell = findOrCreate(key, transient);
    if (!cell)
        return false;
    cell->setObject(object, ownershipOfMode(mode));
    return true;
}

template <class Cell, class Key>
CmObject* FKeyedAttributeList<Cell, Key>::getObject(Key key, const char* className) const
{
    const Cell* cell = find(key);
    CmObject* object = cell ? cell->getObject() : nullptr;
    // A null className accepts any object; a class mismatch looks the same to the caller as a
    // missing key.
    if (!object || (className && !object->isA(className)))
        return nullptr;
    return object;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::remove(Key key)
{
    const int32_t index = indexOf(key);
    // A non-negative index implies the array exists, since without one the count is 0 and the
    // search finds nothing.
    return index >= 0 && array_->removeAt(index);
}

template <class Cell, class Key>
void FKeyedAttributeList<Cell, Key>::removeAll()
{
    if (array_)
        array_->removeAll();
}

// Adds to whatever the list already holds, so assignment empties it first.
template <class Cell, class Key>
void FKeyedAttributeList<Cell, Key>::addClonesOf(const FKeyedAttributeList& other)
{
    CmOrderedArray* array = ensureList();
    for (int32_t i = 0; i < other.getCount(); ++i) {
        const Cell* cell = other.at(i);
        if (cell->isTransient())
            continue;
        auto* copy = new Cell(*cell);
        if (!array->add(copy))
            copy->release();
    }
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::writeToStream(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The count precedes the cells and must match what the second loop writes, so both loops apply
    // the same transient test. Three cells with one transient store a count of 2.
    int32_t count = 0;
    for (int32_t i = 0; i < getCount(); ++i)
        count += at(i)->isTransient() ? 0 : 1;
    if (!stream->writeInt32(count))
        return false;
    for (int32_t i = 0; i < getCount(); ++i) {
        Cell* cell = at(i);
        if (!cell->isTransient() && !cell->write(archive))
            return false;
    }
    return true;
}

template <class Cell, class Key>
bool FKeyedAttributeList<Cell, Key>::readFromStream(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count))
        return false;
    if (count < 1)
        return true;
    CmOrderedArray* array = ensureList();
    array->removeAll();
    // Each cell consumes stored bytes, so a damaged count ends at the stream's end.
    for (int32_t i = 0; i < count; ++i) {
        auto* cell = new Cell();
        if (cell->read(archive)) {
            if (!array->add(cell))
                cell->release();
            continue;
        }
        cell->release();
        // These two errors cost only the current cell: it is dropped, the error is cleared and
        // reading goes on. Any other error ends the read with false, keeping the cells already
        // added.
        const int32_t error = archive.getError();
        if (error != kArchiveObjectReadFailed && error != kArchiveMissing)
            return false;
        archive.setError(kArchiveNoError);
    }
    return true;
}

// The member bodies are defined in this source file, so other sources can link only against the
// pairs instantiated here. A new pair needs its own line and a matching compareKey.
template class FKeyedAttributeList<FIntIDAttribute, uint32_t>;
template class FKeyedAttributeList<FStringIDAttribute, const char*>;

} // namespace lumetra
