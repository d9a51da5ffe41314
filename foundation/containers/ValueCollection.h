#pragma once
// Containers for plain values (numbers, pointers, pairs, small records, texts), copied in
// and out by value. They never retain, release or clone what they hold.
//
// Every collection owns one placeholder element, default-constructed with it. An
// operation that has no element to answer (index out of range, nothing found, a done
// iterator) answers the placeholder by reference; callers tell a miss from a hit by the
// identity of the answered reference (compare with placeholder()), never by its value.
// The placeholder is writable: later misses answer what was written into it.

#include <cstdint>
#include <memory>

namespace lumetra {

template <class T>
class ValueIterator;

template <class T>
class ValueCollection {
public:
    using Element = T;

    ValueCollection() = default;
    // A copy has its own placeholder; the kinds copy the elements.
    ValueCollection(const ValueCollection&) : placeholder_() {}
    ValueCollection& operator=(const ValueCollection&) { return *this; }
    virtual ~ValueCollection() = default;

    // A new, empty collection of the same kind with default parameters.
    virtual std::unique_ptr<ValueCollection> newEmpty() const = 0;
    // Capacity of an array, element count of a list, bucket count of a hash table.
    virtual int32_t getSize() const { return size_; }
    virtual int32_t getCount() const { return size_; }
    virtual bool isEmpty() const { return size_ == 0; }
    // Puts a copy in; false when refused.
    virtual bool add(const T& element) = 0;
    // Takes out the first element equal to the argument; false when none is.
    virtual bool remove(const T& element) = 0;
    // remove(iterator.current()): the first equal element, wherever it stands.
    virtual bool removeCurrent(ValueIterator<T>& iterator);
    // Takes out the element with that index in iteration order.
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;
    virtual T& at(int32_t index);
    // The first element equal to the argument, or the placeholder.
    virtual T& find(const T& element);
    virtual bool contains(const T& element) const;
    virtual int32_t occurrencesOf(const T& element) const;
    // A new iterator standing on the first element.
    virtual std::unique_ptr<ValueIterator<T>> newIterator() = 0;

    T& placeholder() { return placeholder_; }
    const T& placeholder() const { return placeholder_; }
    bool isPlaceholder(const T& element) const { return &element == &placeholder_; }
    // Adds every element of other, in other's iteration order.
    void copyElements(const ValueCollection& other);

protected:
    // Iterating does not change a collection; the iterator protocol just has no const
    // form, so the read-only walks below go through this.
    ValueCollection& self() const { return const_cast<ValueCollection&>(*this); }

    T placeholder_{};
    int32_t size_ = 0;
};

// A cursor over one collection, which must outlive it.
template <class T>
class ValueIterator {
public:
    virtual ~ValueIterator() = default;
    // True when the position holds no element.
    virtual bool isDone() const = 0;
    // The element at the position, then one step forward; the placeholder when done.
    virtual T& next() = 0;
    // The element at the position, then one step back; the placeholder when done.
    virtual T& previous() = 0;
    virtual T& current() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};

template <class T>
bool ValueCollection<T>::removeCurrent(ValueIterator<T>& iterator)
{
    // A copy: removing may destroy the element the iterator refers to.
    const T element = iterator.current();
    return remove(element);
}

template <class T>
T& ValueCollection<T>::at(int32_t index)
{
    if (index < 0 || index >= getCount())
        return placeholder_;
    auto iterator = newIterator();
    for (int32_t i = 0; !iterator->isDone(); ++i) {
        T& element = iterator->next();
        if (i == index)
            return element;
    }
    return placeholder_;
}

template <class T>
T& ValueCollection<T>::find(const T& element)
{
    for (auto iterator = newIterator(); !iterator->isDone();) {
        T& candidate = iterator->next();
        if (candidate == element)
            return candidate;
    }
    return placeholder_;
}

template <class T>
bool ValueCollection<T>::contains(const T& element) const
{
    return !self().isPlaceholder(self().find(element));
}

template <class T>
int32_t ValueCollection<T>::occurrencesOf(const T& element) const
{
    int32_t count = 0;
    for (auto iterator = self().newIterator(); !iterator->isDone();) {
        if (iterator->next() == element)
            ++count;
    }
    return count;
}

template <class T>
void ValueCollection<T>::copyElements(const ValueCollection& other)
{
    for (auto iterator = other.self().newIterator(); !iterator->isDone();)
        add(iterator->next());
}

} // namespace lumetra
