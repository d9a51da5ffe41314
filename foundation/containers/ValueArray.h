#pragma once
// Growable arrays of values. An array grows by its fixed growth step (never by
// doubling) when an insertion finds it full; a step of 0 makes the capacity fixed.

#include "foundation/containers/ValueCollection.h"

#include <algorithm>
#include <climits>
#include <new>

namespace lumetra {

// What both kinds of array share: the element block, the count and the growth rules.
// Every slot holds a constructed element; slots at count and above keep old values
// until they are overwritten or the block is freed.
template <class T>
class ValueArrayStorage : public ValueCollection<T> {
public:
    int32_t getCount() const override { return count_; }
    bool isEmpty() const override { return count_ == 0; }
    int32_t getGrowthStep() const { return growthStep_; }

    // Moves the elements behind index one slot down; the last slot keeps its old value.
    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= count_)
            return false;
        std::copy(block_.get() + index + 1, block_.get() + count_, block_.get() + index);
        --count_;
        return true;
    }

    // Count 0; the capacity, the block and the slot values stay.
    void removeAll() override { count_ = 0; }

    T& at(int32_t index) override
    {
        return index >= 0 && index < count_ ? block_[index] : this->placeholder_;
    }

    // New capacity 0 frees the block. Otherwise the elements move to a new block, the
    // ones behind a smaller capacity are dropped. False only when the new block cannot
    // be allocated; the array is then unchanged.
    bool resize(int32_t capacity)
    {
        if (capacity <= 0) {
            count_ = 0;
            block_.reset();
            this->size_ = 0;
            return true;
        }
        std::unique_ptr<T[]> block(new (std::nothrow) T[static_cast<size_t>(capacity)]);
        if (!block)
            return false;
        count_ = std::min(count_, capacity);
        std::copy(block_.get(), block_.get() + count_, block.get());
        block_ = std::move(block);
        this->size_ = capacity;
        return true;
    }

    std::unique_ptr<ValueIterator<T>> newIterator() override
    {
        return std::make_unique<Iterator>(*this);
    }

protected:
    ValueArrayStorage(int32_t capacity, int32_t growthStep) : growthStep_(growthStep)
    {
        if (capacity > 0)
            resize(capacity);
    }
    // The source's growth step and capacity; the elements are added by the kind.
    ValueArrayStorage(const ValueArrayStorage& other)
        : ValueCollection<T>(other), growthStep_(other.growthStep_)
    {
        if (other.size_ > 0)
            resize(other.size_);
    }
    ValueArrayStorage& operator=(const ValueArrayStorage&) = delete;

    // Frees the block and takes other's parameters; the kind then adds the elements.
    void resetLike(const ValueArrayStorage& other)
    {
        resize(0);
        growthStep_ = other.growthStep_;
        if (other.size_ > 0)
            resize(other.size_);
    }

    // Makes room for one more element: grows by exactly the growth step when full.
    bool reserveOne()
    {
        if (count_ < this->size_)
            return true;
        if (growthStep_ <= 0 || this->size_ > INT32_MAX - growthStep_)
            return false;
        return resize(this->size_ + growthStep_);
    }

    // Moves the elements from index up by one slot and copies element in at index.
    // Needs a free slot (reserveOne).
    void insertInto(int32_t index, const T& element)
    {
        std::copy_backward(block_.get() + index, block_.get() + count_,
                           block_.get() + count_ + 1);
        block_[index] = element;
        ++count_;
    }

    T* begin() const { return block_.get(); }
    T* end() const { return block_.get() + count_; }

    int32_t growthStep_;
    int32_t count_ = 0;
    std::unique_ptr<T[]> block_;

private:
    class Iterator : public ValueIterator<T> {
    public:
        explicit Iterator(ValueArrayStorage& array) : array_(array) {}
        bool isDone() const override { return index_ < 0 || index_ >= array_.count_; }
        T& next() override { return isDone() ? array_.placeholder_ : array_.block_[index_++]; }
        T& previous() override
        {
            return isDone() ? array_.placeholder_ : array_.block_[index_--];
        }
        T& current() override { return isDone() ? array_.placeholder_ : array_.block_[index_]; }
        void first() override { index_ = 0; }
        void last() override { index_ = array_.count_ - 1; }

    private:
        ValueArrayStorage& array_;
        int32_t index_ = 0;
    };
};

template <class T>
class ValueArray : public ValueArrayStorage<T> {
public:
    // A block of capacity elements when capacity > 0 (capacity 0 when it cannot be
    // allocated).
    explicit ValueArray(int32_t capacity = 0, int32_t growthStep = 10)
        : ValueArrayStorage<T>(capacity, growthStep)
    {
    }
    ValueArray(const ValueArray& other) : ValueArrayStorage<T>(other) { this->copyElements(other); }
    // The placeholder stays.
    ValueArray& operator=(const ValueArray& other)
    {
        if (&other != this) {
            this->resetLike(other);
            this->copyElements(other);
        }
        return *this;
    }

    std::unique_ptr<ValueCollection<T>> newEmpty() const override
    {
        return std::make_unique<ValueArray>(0, 10);
    }

    bool add(const T& element) override { return insertAt(this->count_, element); }

    // An index equal to the count appends.
    bool insertAt(int32_t index, const T& element)
    {
        if (index < 0 || index > this->count_ || !this->reserveOne())
            return false;
        this->insertInto(index, element);
        return true;
    }

    bool replaceAt(int32_t index, const T& element)
    {
        if (index < 0 || index >= this->count_)
            return false;
        this->block_[index] = element;
        return true;
    }

    bool remove(const T& element) override
    {
        const int32_t index = indexOf(element);
        return index >= 0 && this->removeAt(index);
    }

    // The first index whose element equals the argument; -1 when none.
    int32_t indexOf(const T& element) const
    {
        const T* found = std::find(this->begin(), this->end(), element);
        return found == this->end() ? -1 : static_cast<int32_t>(found - this->begin());
    }

    T& find(const T& element) override { return this->at(indexOf(element)); }
    bool contains(const T& element) const override { return indexOf(element) >= 0; }
    int32_t occurrencesOf(const T& element) const override
    {
        return static_cast<int32_t>(std::count(this->begin(), this->end(), element));
    }
};

// A pair of words; two pairs are equal when their first words are. A word holds a
// 32-bit number or a pointer.
struct CmPair {
    uintptr_t first = 0;
    uintptr_t second = 0;

    friend bool operator==(const CmPair& a, const CmPair& b) { return a.first == b.first; }
};

using CmPairArray = ValueArray<CmPair>;

} // namespace lumetra
