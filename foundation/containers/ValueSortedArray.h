#pragma once
// A growable array kept in key order and searched by binary search. Elements with equal
// keys stand in the order in which they were added.

#include "foundation/containers/ValueArray.h"

#include <functional>
#include <type_traits>

namespace lumetra {

// The key of an element: by default the element itself. A record type names its key
// field by giving ValueSortedArray a KeyOf type with a static key(element); addresses
// are compared unsigned.
template <class T>
struct ValueKeyOf {
    static auto key(const T& element)
    {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<uintptr_t>(element);
        else
            return element;
    }
};

template <class T, class KeyOf = ValueKeyOf<T>>
class ValueSortedArray : public ValueArrayStorage<T> {
public:
    explicit ValueSortedArray(int32_t capacity = 0, int32_t growthStep = 10)
        : ValueArrayStorage<T>(capacity, growthStep)
    {
    }
    ValueSortedArray(const ValueSortedArray& other) : ValueArrayStorage<T>(other)
    {
        this->copyElements(other);
    }
    ValueSortedArray& operator=(const ValueSortedArray& other)
    {
        if (&other != this) {
            this->resetLike(other);
            this->copyElements(other);
        }
        return *this;
    }

    std::unique_ptr<ValueCollection<T>> newEmpty() const override
    {
        return std::make_unique<ValueSortedArray>(0, 10);
    }

    // Goes behind every element with a smaller or equal key.
    bool add(const T& element) override
    {
        if (!this->reserveOne())
            return false;
        this->insertInto(insertPosition(element), element);
        return true;
    }

    // The slot behind every element whose key is smaller than or equal to element's.
    int32_t insertPosition(const T& element) const
    {
        const auto found = std::upper_bound(this->begin(), this->end(), element, keyLess);
        return static_cast<int32_t>(found - this->begin());
    }

    // The index of the first element with an equal key; -1 when none.
    int32_t indexOf(const T& element) const
    {
        const T* found = std::lower_bound(this->begin(), this->end(), element, keyLess);
        if (found == this->end() || keyLess(element, *found))
            return -1;
        return static_cast<int32_t>(found - this->begin());
    }

    T& find(const T& element) override { return this->at(indexOf(element)); }
    bool contains(const T& element) const override { return indexOf(element) >= 0; }

    // The first element with an equal key, found by a linear search.
    bool remove(const T& element) override
    {
        for (int32_t i = 0; i < this->count_; ++i) {
            if (keyEqual(this->block_[i], element))
                return this->removeAt(i);
        }
        return false;
    }

    int32_t occurrencesOf(const T& element) const override
    {
        return static_cast<int32_t>(std::count_if(
            this->begin(), this->end(), [&](const T& e) { return keyEqual(e, element); }));
    }

private:
    static bool keyLess(const T& a, const T& b)
    {
        return std::less<>()(KeyOf::key(a), KeyOf::key(b));
    }
    static bool keyEqual(const T& a, const T& b) { return !keyLess(a, b) && !keyLess(b, a); }
};

} // namespace lumetra
