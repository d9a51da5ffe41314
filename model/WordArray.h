#pragma once
// A small sorted array of plain words: event pointers (not owned) kept in the order of the
// events' key, sub-key and start (WordArray), or int32 values in numeric order
// (IntWordArray). Equal elements stay in the order they were added; a new one goes after
// its equals, and indexOf answers the first of a run.
//
// The array grows by its growth step when full; a step of 0 never grows, so add refuses
// once the capacity is reached. Reading outside the elements answers a reference to a
// zero default element (a null event).

#include "model/MEvent.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace lumetra {

// -1, 0 or 1 as a is before, equal to or after b.
struct EventOrder {
    static int compare(const MEvent* a, const MEvent* b)
    {
        const auto ka = uint32_t(a->getKey());
        const auto kb = uint32_t(b->getKey());
        if (ka != kb)
            return ka < kb ? -1 : 1;
        const auto sa = uint32_t(a->getSubKey());
        const auto sb = uint32_t(b->getSubKey());
        if (sa != sb)
            return sa < sb ? -1 : 1;
        const double ta = a->getStart();
        const double tb = b->getStart();
        return ta < tb ? -1 : (tb < ta ? 1 : 0);
    }
};

struct NumericOrder {
    static int compare(int32_t a, int32_t b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

template <class T, class Order>
class BasicWordArray {
public:
    class Iterator {
    public:
        explicit Iterator(BasicWordArray& array) : array_(array) {}
        bool isDone() const { return index_ < 0 || index_ >= array_.count_; }
        // The current element, then one place on (back for previous).
        T& next() { return array_.at(index_++); }
        T& previous() { return array_.at(index_--); }
        T& current() { return array_.at(index_); }
        void first() { index_ = 0; }
        void last() { index_ = array_.count_ - 1; }
        int32_t getIndex() const { return index_; }

    private:
        BasicWordArray& array_;
        int32_t index_ = 0;
    };

    BasicWordArray(int32_t initialCapacity, int32_t growthStep) : growthStep_(std::max(0, growthStep))
    {
        if (initialCapacity > 0) {
            elements_.reset(new (std::nothrow) T[size_t(initialCapacity)]());
            capacity_ = elements_ ? initialCapacity : 0;
        }
    }
    BasicWordArray(const BasicWordArray&) = delete;
    BasicWordArray& operator=(const BasicWordArray&) = delete;
    virtual ~BasicWordArray() = default;

    // A new empty array of the same kind: no slots, growth step 10.
    static std::unique_ptr<BasicWordArray> newEmpty() { return std::make_unique<BasicWordArray>(0, 10); }

    int32_t getSize() const { return capacity_; }
    int32_t getCount() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    int32_t getGrowthStep() const { return growthStep_; }

    bool add(T element)
    {
        if (count_ >= capacity_) {
            if (growthStep_ == 0 || capacity_ > INT32_MAX - growthStep_)
                return false;
            if (!reallocate(capacity_ + growthStep_))
                return false;
        }
        const int32_t index = insertionIndex(element);
        if (index < 0)
            return false;
        std::move_backward(elements_.get() + index, elements_.get() + count_, elements_.get() + count_ + 1);
        elements_[size_t(index)] = element;
        ++count_;
        return true;
    }

    // The first equal element, by a scan from the front.
    bool remove(T element)
    {
        for (int32_t i = 0; i < count_; ++i) {
            if (Order::compare(elements_[size_t(i)], element) == 0)
                return removeAt(i);
        }
        return false;
    }
    bool removeCurrent(Iterator& iterator) { return !iterator.isDone() && remove(iterator.current()); }
    bool removeAt(int32_t index)
    {
        if (index < 0 || index >= count_)
            return false;
        std::move(elements_.get() + index + 1, elements_.get() + count_, elements_.get() + index);
        --count_;
        elements_[size_t(count_)] = T();
        return true;
    }
    void removeAll() { count_ = 0; }

    T& at(int32_t index)
    {
        if (index < 0 || index >= count_) {
            defaultElement_ = T(); // a caller may have written through an earlier answer
            return defaultElement_;
        }
        return elements_[size_t(index)];
    }
    T& find(T element) { return at(indexOf(element)); }
    bool contains(T element) const { return indexOf(element) >= 0; }
    int32_t occurrencesOf(T element) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count_; ++i)
            n += Order::compare(elements_[size_t(i)], element) == 0 ? 1 : 0;
        return n;
    }
    Iterator newIterator() { return Iterator(*this); }

    // Where a new element goes: after every element it does not precede.
    int32_t insertionIndex(T element) const
    {
        if (count_ == 0)
            return 0;
        if (Order::compare(elements_[0], element) > 0)
            return 0;
        if (Order::compare(elements_[size_t(count_ - 1)], element) <= 0)
            return count_;
        int32_t low = 0;
        int32_t high = count_ - 1;
        int32_t index = 0;
        while (low <= high) {
            index = low + (high - low) / 2;
            const int c = Order::compare(elements_[size_t(index)], element);
            if (c == 0)
                break;
            if (c < 0)
                low = index + 1;
            else
                high = index - 1;
        }
        while (index > 0 && Order::compare(elements_[size_t(index - 1)], element) > 0)
            --index;
        while (index < count_ && Order::compare(elements_[size_t(index)], element) <= 0)
            ++index;
        return index;
    }

    // The first of the run of equal elements, or -1.
    int32_t indexOf(T element) const
    {
        int32_t low = 0;
        int32_t high = count_ - 1;
        while (low <= high) {
            int32_t index = low + (high - low) / 2;
            const int c = Order::compare(elements_[size_t(index)], element);
            if (c == 0) {
                while (index > 0 && Order::compare(elements_[size_t(index - 1)], element) == 0)
                    --index;
                return index;
            }
            if (c < 0)
                low = index + 1;
            else
                high = index - 1;
        }
        return -1;
    }

    // n slots, min(count, n) elements kept; 0 frees the slots. False when memory is short.
    bool reallocate(int32_t n)
    {
        if (n <= 0) {
            removeAll();
            elements_.reset();
            capacity_ = 0;
            return true;
        }
        std::unique_ptr<T[]> slots(new (std::nothrow) T[size_t(n)]());
        if (!slots)
            return false;
        count_ = std::min(count_, n);
        std::copy(elements_.get(), elements_.get() + count_, slots.get());
        elements_ = std::move(slots);
        capacity_ = n;
        return true;
    }

private:
    T defaultElement_ = T();
    int32_t capacity_ = 0;
    int32_t growthStep_;
    int32_t count_ = 0;
    std::unique_ptr<T[]> elements_;
};

using WordArray = BasicWordArray<MEvent*, EventOrder>;
using IntWordArray = BasicWordArray<int32_t, NumericOrder>;

} // namespace lumetra
