#pragma once
// Growable arrays of object references: CmArray (index access, insertion and removal by
// shifting, sorting) and CmOrderedArray (kept sorted by the elements' own compare, found
// by binary search). Both grow by a fixed step, never by doubling, and follow the
// container protocol and its ownership modes.

#include "foundation/containers/CmContainer.h"

namespace lumetra {

// The storage both arrays share: a block of capacity slots (the container's size field),
// the first count of them filled.
class CmArraySlots {
public:
    CmArraySlots() = default;
    CmArraySlots(const CmArraySlots&) = delete;
    CmArraySlots& operator=(const CmArraySlots&) = delete;
    ~CmArraySlots();

    CmObject** elements = nullptr;
    int32_t count = 0;
    int32_t step = 0;

    CmObject* at(int32_t index) const
    {
        return index >= 0 && index < count ? elements[index] : nullptr;
    }
    int32_t indexOfIdentical(const CmObject* object) const;
    // element.isEqual(object), the first from the front.
    int32_t indexOfEqual(const CmObject* object) const;
    int32_t occurrencesOf(const CmObject* object) const;

    // The block operations; `owner` releases per its mode and holds the capacity.
    bool allocate(int32_t& capacity, int32_t slots);
    // Empties the slots and starts over with a new block of `slots` and the step.
    void reset(CmContainer& owner, int32_t& capacity, int32_t slots, int32_t growthStep);
    bool resize(CmContainer& owner, int32_t& capacity, int32_t slots);
    // Room for one more element: grows by the step when full; false with step 0 or when
    // the block cannot be had.
    bool makeRoom(CmContainer& owner, int32_t& capacity);
    void insertAt(const CmContainer& owner, int32_t index, CmObject* element);
    bool removeAt(const CmContainer& owner, int32_t index);
    void removeAll(const CmContainer& owner);
};

// Iterates an array's slots in index order.
class CmArraySlotIterator : public CmIterator {
public:
    explicit CmArraySlotIterator(const CmArraySlots& slots) : slots_(&slots) {}
    bool isDone() const override { return index_ < 0 || index_ >= slots_->count; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return slots_->at(index_); }
    void first() override { index_ = 0; }
    void last() override { index_ = slots_->count - 1; }
    int32_t getIndex() const { return index_; }

private:
    const CmArraySlots* slots_;
    int32_t index_ = 0;
};

class CmArrayIterator : public CmArraySlotIterator {
public:
    using CmArraySlotIterator::CmArraySlotIterator;
};

class CmOrderedArrayIterator : public CmArraySlotIterator {
public:
    using CmArraySlotIterator::CmArraySlotIterator;
};

class CmArray : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmArray, CmContainer)
public:
    // The largest growth step a stored array may have: 65536 slots (512 KB) at a time.
    static constexpr int32_t kMaxStoredGrowthStep = 1 << 16;
    // How a fixed array grows while it reads its elements.
    static constexpr int32_t kReadingGrowthStep = 64;

    // Capacity 0 when capacity <= 0 or the block cannot be had. A growth step of 0 makes
    // the capacity fixed.
    explicit CmArray(int32_t capacity = 0, int32_t growthStep = 10);
    // The source's capacity and step, then copyFrom (mode taken over, clones in mode 1).
    CmArray(const CmArray& other);
    CmArray& operator=(const CmArray& other);
    ~CmArray() override;
    CmObject* clone() const override { return new CmArray(*this); }

    int32_t getSize() const override { return size_; }
    int32_t getCount() const override { return slots_.count; }
    bool isEmpty() const override { return slots_.count == 0; }
    int32_t getGrowthStep() const { return slots_.step; }

    bool add(CmObject* element) override;
    // 0 .. count; count appends.
    bool insertAt(int32_t index, CmObject* element);
    // Releases the old element per mode.
    bool replaceAt(int32_t index, CmObject* element);
    // By identity: the first slot holding this very object.
    bool remove(const CmObject* element) override;
    // The first slot holding the iterator's current element; the iterator stays.
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // The capacity and block stay.
    void removeAll() override;
    // n = 0 frees the block; below the count releases the elements beyond. False only
    // when a new block cannot be had (nothing changes then).
    bool resize(int32_t capacity);

    CmObject* at(int32_t index) const override { return slots_.at(index); }
    // element.isEqual(object), the first from the front; -1 when none.
    int32_t indexOf(const CmObject* object) const override;
    int32_t indexOfIdentical(const CmObject* object) const { return slots_.indexOfIdentical(object); }
    CmObject* find(const CmObject* object) const override { return slots_.at(indexOf(object)); }
    bool contains(const CmObject* object) const override { return indexOf(object) != -1; }
    bool containsIdentical(const CmObject* object) const override { return indexOfIdentical(object) != -1; }
    int32_t occurrencesOf(const CmObject* object) const override { return slots_.occurrencesOf(object); }
    // Quicksort by a.compare(b); not stable.
    void sort();
    CmIterator* newIterator() const override { return new CmArrayIterator(slots_); }

    // int32 growth step, then the container body. The capacity is not stored. A stored
    // step below 0 or above kMaxStoredGrowthStep fails the read.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    CmArraySlots slots_;
};

class CmOrderedArray : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmOrderedArray, CmContainer)
public:
    explicit CmOrderedArray(int32_t capacity = 0, int32_t growthStep = 10);
    // The source's capacity and step, then its elements added one by one in its order.
    CmOrderedArray(const CmOrderedArray& other);
    CmOrderedArray& operator=(const CmOrderedArray& other);
    ~CmOrderedArray() override;
    CmObject* clone() const override { return new CmOrderedArray(*this); }

    int32_t getSize() const override { return size_; }
    int32_t getCount() const override { return slots_.count; }
    bool isEmpty() const override { return slots_.count == 0; }
    int32_t getGrowthStep() const { return slots_.step; }

    // At its place in the order, behind the elements it compares equal to.
    bool add(CmObject* element) override;
    // Where an element must go to keep the order (behind equal ones); -1 for null or a
    // full array.
    int32_t findInsertPosition(const CmObject* element) const;
    // By equality: the first element for which element.isEqual(object).
    bool remove(const CmObject* object) override;
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    bool resize(int32_t capacity);

    CmObject* at(int32_t index) const override { return slots_.at(index); }
    // Below three elements a linear search by isEqual; from three a binary search by
    // compare, answering the first of a run of equal elements. -1 when none.
    int32_t indexOf(const CmObject* object) const override;
    CmObject* find(const CmObject* object) const override { return slots_.at(indexOf(object)); }
    bool contains(const CmObject* object) const override { return indexOf(object) != -1; }
    int32_t occurrencesOf(const CmObject* object) const override { return slots_.occurrencesOf(object); }
    CmIterator* newIterator() const override { return new CmOrderedArrayIterator(slots_); }

    // The container body alone; reading adds through add, so the elements sort again.
    bool read(FArchive& archive) override { return readElements(archive); }
    bool write(FArchive& archive) override { return writeElements(archive); }

protected:
    // For subclasses that insert by themselves at findInsertPosition: room for one more.
    bool makeRoom() { return slots_.makeRoom(*this, size_); }
    void insertAt(int32_t index, CmObject* element) { slots_.insertAt(*this, index, element); }

private:
    CmArraySlots slots_;
};

} // namespace lumetra
