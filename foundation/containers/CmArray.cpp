/*
 * Implements two containers of CmObject pointers over one shared block of slots: CmArray keeps the
 * order of insertion until sort() is called, CmOrderedArray keeps its elements in compare() order.
 * CmArraySlots holds the block, the count and the growth step, while the capacity lives in the
 * container as size_ and is passed in by reference. Elements are retained and released through the
 * owning container, so the slots get it as an argument. Additions call makeRoom before insertAt,
 * and removals by object or iterator end in removeAt, which turns down the -1 of a failed search.
 */
#include "foundation/containers/CmArray.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>

namespace lumetra {

// --- The shared slots ---------------------------------------------------------------

CmArraySlots::~CmArraySlots() { std::free(elements); }

// Compares pointers, so an equal but different object is not found. With the same object in
// several slots the first one is answered.
int32_t CmArraySlots::indexOfIdentical(const CmObject* object) const
{
    if (!object)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (elements[i] == object)
            return i;
    }
    return -1;
}

// Asks each element's isEqual in turn and answers the first match, so it needs no particular order
// of the elements.
int32_t CmArraySlots::indexOfEqual(const CmObject* object) const
{
    if (!object)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (elements[i]->isEqual(object))
            return i;
    }
    return -1;
}

int32_t CmArraySlots::occurrencesOf(const CmObject* object) const
{
    if (!object)
        return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        n += elements[i]->isEqual(object) ? 1 : 0;
    return n;
}

// Does not free an earlier block, so `elements` must be null on entry, as reset() sees to. Zero or
// fewer slots succeed without a block. The capacity is raised only once the memory is there.
bool CmArraySlots::allocate(int32_t& capacity, int32_t slots)
{
    capacity = 0;
    if (slots <= 0)
        return true;
    elements = static_cast<CmObject**>(std::calloc(size_t(slots), sizeof(CmObject*)));
    if (!elements)
        return false;
    capacity = slots;
    return true;
}

// The old elements are released before their block is freed. If the new block cannot be had, the
// array is left empty with capacity 0, and with a positive step a later makeRoom tries again,
// since realloc of a null pointer allocates.
void CmArraySlots::reset(CmContainer& owner, int32_t& capacity, int32_t slots, int32_t growthStep)
{
    removeAll(owner);
    std::free(elements);
    elements = nullptr;
    step = growthStep;
    allocate(capacity, slots);
}

// Sets the capacity to exactly `slots`; a smaller capacity releases the elements beyond it. A
// negative value or a failed growth answers false and leaves block, elements and capacity as they
// were.
bool CmArraySlots::resize(CmContainer& owner, int32_t& capacity, int32_t slots)
{
    if (slots < 0)
        return false;
    // Handled apart because realloc with a size of 0 does not behave alike everywhere.
    if (slots == 0) {
        removeAll(owner);
        std::free(elements);
        elements = nullptr;
        capacity = 0;
        return true;
    }
    if (slots > capacity) {
        // realloc keeps the elements; a fixed step of growth mostly extends in place.
        auto* grown = static_cast<CmObject**>(std::realloc(elements, size_t(slots) * sizeof(CmObject*)));
        if (!grown)
            return false;
        // realloc leaves the added slots undefined; clearing them keeps the rule that slots past
        // the count are null.
        std::memset(grown + capacity, 0, size_t(slots - capacity) * sizeof(CmObject*));
        elements = grown;
        capacity = slots;
        return true;
    }
    // Drops elements from the end, each taken out of its slot before its release. Going from 5
    // elements to 3 slots releases index 4, then index 3.
    while (count > slots) {
        CmObject* element = elements[--count];
        elements[count] = nullptr;
        owner.releaseElement(element);
    }
    // A smaller block; should the heap refuse it, the larger one serves as well.
    if (auto* shrunk = static_cast<CmObject**>(std::realloc(elements, size_t(slots) * sizeof(CmObject*))))
        elements = shrunk;
    capacity = slots;
    return true;
}

// Grows by one step only when the array is full: with 10 of 10 slots used and a step of 5 it gets
// 15. A step of 0 makes the array fixed, so a full one refuses. The second test keeps the sum from
// overflowing int32_t.
bool CmArraySlots::makeRoom(CmContainer& owner, int32_t& capacity)
{
    if (count < capacity)
        return true;
    if (step <= 0 || capacity > INT32_MAX - step)
        return false;
    return resize(owner, capacity, capacity + step);
}

// Needs a free slot and an index from 0 to count, which the callers ensure. With 4 elements and
// index 1, three pointers move up by one.
void CmArraySlots::insertAt(const CmContainer& owner, int32_t index, CmObject* element)
{
    std::memmove(elements + index + 1, elements + index, size_t(count - index) * sizeof(CmObject*));
    elements[index] = element;
    ++count;
    owner.retainElement(element);
}

bool CmArraySlots::removeAt(const CmContainer& owner, int32_t index)
{
    if (index < 0 || index >= count)
        return false;
    // The gap is closed and the count lowered before the release, so code that the release runs
    // sees an array without the element.
    CmObject* element = elements[index];
    std::memmove(elements + index, elements + index + 1, size_t(count - index - 1) * sizeof(CmObject*));
    elements[--count] = nullptr;
    owner.releaseElement(element);
    return true;
}

void CmArraySlots::removeAll(const CmContainer& owner)
{
    // Taken out first, so that a released element that looks at the array finds it empty.
    const int32_t n = count;
    count = 0;
    for (int32_t i = 0; i < n; ++i) {
        CmObject* element = elements[i];
        elements[i] = nullptr;
        owner.releaseElement(element);
    }
}

// Answers the element at the index and then moves on. At index 2, next() answers element 2 and
// leaves the index at 3, so a previous() right after it starts from element 3, not 2.
CmObject* CmArraySlotIterator::next()
{
    if (isDone())
        return nullptr;
    return slots_->elements[index_++];
}

CmObject* CmArraySlotIterator::previous()
{
    if (isDone())
        return nullptr;
    return slots_->elements[index_--];
}

namespace {

// The index of the iterator's current element in these slots, by identity; -1 when it
// has none.
int32_t currentIndex(const CmArraySlots& slots, const CmIterator& iterator)
{
    if (slots.count == 0)
        return -1;
    return slots.indexOfIdentical(iterator.current());
}

// Quicksort with the middle element as pivot; the smaller side recurses, so the depth
// stays logarithmic. Every probe stays inside [low, high] whatever compare answers.
void quicksort(CmObject** elements, int32_t low, int32_t high)
{
    while (low < high) {
        // The pointer is copied because the swaps below may move the pivot to another slot.
        CmObject* pivot = elements[low + (high - low) / 2];
        int32_t i = low;
        int32_t j = high;
        while (i <= j) {
            while (i < high && elements[i]->compare(pivot) < 0)
                ++i;
            while (j > low && pivot->compare(elements[j]) < 0)
                --j;
            if (i <= j) {
                std::swap(elements[i], elements[j]);
                ++i;
                --j;
            }
        }
        if (j - low < high - i) {
            quicksort(elements, low, j);
            low = i;
        } else {
            quicksort(elements, i, high);
            high = j;
        }
    }
}

} // namespace

// --- CmArray ------------------------------------------------------------------------

CmArray::CmArray(int32_t capacity, int32_t growthStep)
{
    slots_.reset(*this, size_, capacity, growthStep);
}

CmArray::CmArray(const CmArray& other) : CmContainer(other)
{
    // Taking over the other's capacity first gives even a fixed array (step 0) room for as many
    // elements as the other holds.
    slots_.reset(*this, size_, other.size_, other.slots_.step);
    copyFrom(other);
}

CmArray& CmArray::operator=(const CmArray& other)
{
    // Without this test, assigning an array to itself would release its elements in reset() before
    // they could be copied.
    if (&other != this) {
        slots_.reset(*this, size_, other.size_, other.slots_.step);
        copyFrom(other);
    }
    return *this;
}

// The slots' own destructor only frees the block, so the elements must be released here.
CmArray::~CmArray() { removeAll(); }

bool CmArray::add(CmObject* element)
{
    if (!element || !slots_.makeRoom(*this, size_))
        return false;
    slots_.insertAt(*this, slots_.count, element);
    return true;
}

bool CmArray::insertAt(int32_t index, CmObject* element)
{
    // makeRoom comes last, so a null element or a bad index does not make the array grow. An index
    // equal to the count appends.
    if (!element || index < 0 || index > slots_.count || !slots_.makeRoom(*this, size_))
        return false;
    slots_.insertAt(*this, index, element);
    return true;
}

bool CmArray::replaceAt(int32_t index, CmObject* element)
{
    if (!element || index < 0 || index >= slots_.count)
        return false;
    CmObject* old = slots_.elements[index];
    slots_.elements[index] = element;
    // Retained before the old one is released: if both are the same object, releasing first could
    // destroy it.
    retainElement(element);
    releaseElement(old);
    return true;
}

// Goes by identity, whereas indexOf goes by isEqual, so an object that indexOf finds may still not
// be removable through an equal copy.
bool CmArray::remove(const CmObject* element)
{
    return slots_.removeAt(*this, slots_.indexOfIdentical(element));
}

bool CmArray::removeCurrent(CmIterator& iterator)
{
    return slots_.removeAt(*this, currentIndex(slots_, iterator));
}

bool CmArray::removeAt(int32_t index) { return slots_.removeAt(*this, index); }
void CmArray::removeAll() { slots_.removeAll(*this); }
bool CmArray::resize(int32_t capacity) { return slots_.resize(*this, size_, capacity); }
int32_t CmArray::indexOf(const CmObject* object) const { return slots_.indexOfEqual(object); }

void CmArray::sort()
{
    if (slots_.count > 1)
        quicksort(slots_.elements, 0, slots_.count - 1);
}

bool CmArray::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t step = 0;
    // The step decides the next allocation: a stored one beyond any real array's would
    // have four bytes of a file allocate gigabytes.
    if (!stream || !stream->readLong(step) || step < 0 || step > kMaxStoredGrowthStep)
        return false;
    // A fixed array (step 0) must still take its elements: it grows while reading and
    // keeps no more slots than it had or holds.
    const int32_t capacity = size_;
    slots_.step = step > 0 ? step : kReadingGrowthStep;
    const bool ok = readElements(archive);
    // Step and capacity are put right before the result is returned, so a failed reading does not
    // leave a fixed array growing. If an array with 4 slots and step 0 reads 6 elements, it is
    // trimmed to 6 slots; if it reads 2, it ends with 4.
    slots_.step = step;
    const int32_t needed = std::max(capacity, slots_.count);
    if (step == 0 && size_ > needed)
        resize(needed);
    return ok;
}

bool CmArray::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The step goes ahead of the elements, the order in which read() takes them.
    return stream && stream->writeLong(slots_.step) && writeElements(archive);
}

// --- CmOrderedArray -----------------------------------------------------------------

CmOrderedArray::CmOrderedArray(int32_t capacity, int32_t growthStep)
{
    slots_.reset(*this, size_, capacity, growthStep);
}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& other) : CmContainer(other)
{
    slots_.reset(*this, size_, other.size_, other.slots_.step);
    copyFrom(other);
}

CmOrderedArray& CmOrderedArray::operator=(const CmOrderedArray& other)
{
    if (&other != this) {
        slots_.reset(*this, size_, other.size_, other.slots_.step);
        copyFrom(other);
    }
    return *this;
}

CmOrderedArray::~CmOrderedArray() { removeAll(); }

bool CmOrderedArray::add(CmObject* element)
{
    if (!element || !slots_.makeRoom(*this, size_))
        return false;
    // Room is made first because findInsertPosition answers -1 for a full array.
    const int32_t position = findInsertPosition(element);
    if (position < 0)
        return false;
    slots_.insertAt(*this, position, element);
    return true;
}

// Answers the place behind all elements that compare equal, so equals stay in the order they were
// added. The two ends are tested first, which makes adding in ascending order cheap. Relies on the
// elements being in compare() order: one whose sort key changes while it is held can mislead the
// search.
int32_t CmOrderedArray::findInsertPosition(const CmObject* element) const
{
    const int32_t count = slots_.count;
    CmObject* const* elements = slots_.elements;
    if (!element || count == size_)
        return -1;
    if (count == 0)
        return 0;
    if (element->compare(elements[0]) < 0)
        return 0;
    if (element->compare(elements[count - 1]) >= 0)
        return count;
    int32_t low = 0;
    int32_t high = count - 1;
    int32_t middle = high / 2;
    while (low <= high) {
        const int32_t c = elements[middle]->compare(element);
        if (c == 0)
            break;
        if (c > 0)
            high = middle - 1;
        else
            low = middle + 1;
        if (high < low)
            break;
        middle = (low + high) / 2;
    }
    // Behind every element it compares greater than or equal to.
    while (middle < count && element->compare(elements[middle]) >= 0)
        ++middle;
    return middle;
}

// Searches by isEqual from the front, unlike CmArray::remove, so an equal object is enough to name
// the element.
bool CmOrderedArray::remove(const CmObject* object)
{
    return slots_.removeAt(*this, slots_.indexOfEqual(object));
}

bool CmOrderedArray::removeCurrent(CmIterator& iterator)
{
    return slots_.removeAt(*this, currentIndex(slots_, iterator));
}

bool CmOrderedArray::removeAt(int32_t index) { return slots_.removeAt(*this, index); }
void CmOrderedArray::removeAll() { slots_.removeAll(*this); }
bool CmOrderedArray::resize(int32_t capacity) { return slots_.resize(*this, size_, capacity); }

// Up to two elements are searched by isEqual, more by halving with compare(), so the two must
// agree for the answer not to depend on the count.
int32_t CmOrderedArray::indexOf(const CmObject* object) const
{
    const int32_t count = slots_.count;
    CmObject* const* elements = slots_.elements;
    if (!object || count == 0)
        return -1;
    if (count < 3)
        return slots_.indexOfEqual(object);
    int32_t low = 0;
    int32_t high = count - 1;
    int32_t middle = (count - 1) / 2;
    for (;;) {
        const int32_t c = elements[middle]->compare(object);
        if (c == 0)
            break;
        if (c > 0)
            high = middle - 1;
        else
            low = middle + 1;
        if (high < low)
            return -1;
        middle = (low + high) / 2;
    }
    // Halving may hit anywhere in a run of equals; stepping back gives the first. In 2, 4, 4, 4, 9
    // the search for 4 hits index 2 and answers 1.
    while (middle > 0 && elements[middle - 1]->compare(object) == 0)
        --middle;
    return middle;
}

// Registers both classes below the container's record, each with a function that creates a default
// instance.
void registerArrayClasses()
{
    const FClass* container = CmContainer::classRecord();
    registerClass<CmArray>(container, &createDefaultInstance<CmArray>);
    registerClass<CmOrderedArray>(container, &createDefaultInstance<CmOrderedArray>);
}

} // namespace lumetra
