#pragma once
// Hash containers: CmHashTable (a multiset over a fixed number of buckets, each a chain in
// insertion order), CmBag (the same under its own name), CmHashSet (refuses an element
// equal to one present) and the dictionaries of key-value associations: CmHashDictionary
// (hashed by key) and CmDictionary (a list searched linearly). The bucket count never
// changes by itself; rehash changes it.

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"

namespace lumetra {

class CmAssociation;
class CmHashTable;

struct CmHashNode {
    CmHashNode* next;
    CmObject* element;
};

struct CmHashBucket {
    int32_t length = 0;
    CmHashNode* first = nullptr;
    CmHashNode* last = nullptr;
};

// Buckets in ascending index, each chain in insertion order. An iterator survives the
// removal of the element it answered last: it already stands on the following one.
class CmHashTableIterator : public CmIterator {
public:
    explicit CmHashTableIterator(const CmHashTable& table);
    bool isDone() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->element : nullptr; }
    void first() override;
    void last() override;

private:
    const CmHashTable* table_;
    int32_t bucket_ = 0;
    CmHashNode* node_ = nullptr;
};

class CmHashTable : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmHashTable, CmContainer)
public:
    // A count below 1 leaves the table without buckets; it then refuses every element
    // until rehash gives it some.
    explicit CmHashTable(int32_t bucketCount = 10);
    // The source's bucket count, then copyFrom.
    CmHashTable(const CmHashTable& other);
    CmHashTable& operator=(const CmHashTable&) = delete;
    ~CmHashTable() override;
    CmObject* clone() const override { return new CmHashTable(*this); }

    // The bucket count / the element count.
    int32_t getSize() const override { return size_; }
    int32_t getCount() const override { return count_; }
    bool isEmpty() const override { return count_ == 0; }

    // At the end of its bucket's chain; equal elements are accepted again.
    bool add(CmObject* element) override;
    // The first element of the object's bucket equal to it (stored.isEqual(object)).
    bool remove(const CmObject* object) override;
    // The iterator's current element (identity), from the first bucket that holds it.
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // The buckets stay.
    void removeAll() override;

    CmObject* find(const CmObject* object) const override;
    bool contains(const CmObject* object) const override { return find(object) != nullptr; }
    bool containsIdentical(const CmObject* object) const override;
    int32_t occurrencesOf(const CmObject* object) const override;
    CmIterator* newIterator() const override { return new CmHashTableIterator(*this); }

    // Rebuilds the table over `bucketCount` buckets (at least 1), keeping the elements.
    // False when the new block cannot be had; the table is then unchanged.
    bool rehash(int32_t bucketCount);

    // For the iterator and subclasses.
    const CmHashBucket* getBucket(int32_t index) const
    {
        return index >= 0 && index < size_ ? &buckets_[index] : nullptr;
    }

protected:
    // The bucket index the element's hash gives; -1 without buckets or for a hash out of
    // range (a broken hash operation must not reach outside the block).
    int32_t bucketOf(const CmObject* object) const;
    // The first element of the object's bucket equal to it.
    CmObject* findInBucket(const CmObject* object) const;
    // Takes this very element out of the bucket's chain; releases it when asked.
    bool takeOut(int32_t bucket, const CmObject* element, bool release);
    // The first bucket, in index order, that holds this very element; -1 when none.
    int32_t bucketHolding(const CmObject* element) const;
    // Frees every chain node; releases the elements when asked.
    void clearChains(bool release);

private:
    friend class CmHashTableIterator;
    CmHashBucket* buckets_ = nullptr;
    int32_t count_ = 0;
};

// The hash multiset under its own class name.
class CmBag : public CmHashTable {
    LUMETRA_DECLARE_CLASS(CmBag, CmHashTable)
public:
    explicit CmBag(int32_t bucketCount = 10) : CmHashTable(bucketCount) {}
    CmBag(const CmBag& other) : CmHashTable(other) {}
    CmObject* clone() const override { return new CmBag(*this); }
};

class CmHashSet : public CmHashTable {
    LUMETRA_DECLARE_CLASS(CmHashSet, CmHashTable)
public:
    explicit CmHashSet(int32_t bucketCount = 10) : CmHashTable(bucketCount) {}
    CmHashSet(const CmHashSet& other);
    CmObject* clone() const override { return new CmHashSet(*this); }
    // False when an equal element is present.
    bool add(CmObject* element) override;
};

// Keys are unique by equality. put and add do not retain keys or values; removeKey and
// removeAll release them in modes 1 and 2. The associations belong to the dictionary: it
// deletes each one that leaves it, whatever the mode. find, contains, occurrencesOf and
// remove take a key.
class CmHashDictionary : public CmHashTable {
    LUMETRA_DECLARE_CLASS(CmHashDictionary, CmHashTable)
public:
    explicit CmHashDictionary(int32_t bucketCount = 10) : CmHashTable(bucketCount) {}
    CmHashDictionary(const CmHashDictionary& other);
    ~CmHashDictionary() override;
    CmObject* clone() const override { return new CmHashDictionary(*this); }

    // False (the old value stays) when the key is present.
    bool put(CmObject* key, CmObject* value);
    // Only associations; false when one with an equal key is present.
    bool add(CmObject* association) override;
    CmObject* get(const CmObject* key) const;
    CmObject* findKey(const CmObject* key) const;
    CmAssociation* findAssociation(const CmObject* key) const;
    bool containsKey(const CmObject* key) const { return findAssociation(key) != nullptr; }

    CmObject* find(const CmObject* key) const override { return findKey(key); }
    bool contains(const CmObject* key) const override { return containsKey(key); }
    int32_t occurrencesOf(const CmObject* key) const override;
    bool remove(const CmObject* key) override { return removeKey(key); }
    bool removeKey(const CmObject* key);
    // The association at the position leaves and is deleted; key and value stay.
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;

protected:
    CmObject* copyOfElement(CmObject* element) const override;
    // The associations are the dictionary's own in every mode.
    bool givesBack(Mode, const CmObject*) const override { return true; }
};

class CmDictionary : public CmDLinkedList {
    LUMETRA_DECLARE_CLASS(CmDictionary, CmDLinkedList)
public:
    CmDictionary() = default;
    CmDictionary(const CmDictionary& other);
    CmDictionary& operator=(const CmDictionary&) = delete;
    ~CmDictionary() override;
    CmObject* clone() const override { return new CmDictionary(*this); }

    bool put(CmObject* key, CmObject* value);
    // Appends an association; false for anything else or an equal key present.
    bool add(CmObject* association) override;
    CmObject* get(const CmObject* key) const;
    CmObject* findKey(const CmObject* key) const;
    CmAssociation* findAssociation(const CmObject* key) const;
    bool containsKey(const CmObject* key) const { return findAssociation(key) != nullptr; }

    CmObject* find(const CmObject* key) const override { return findKey(key); }
    bool contains(const CmObject* key) const override { return containsKey(key); }
    int32_t occurrencesOf(const CmObject* key) const override;
    bool remove(const CmObject* key) override { return removeKey(key); }
    bool removeKey(const CmObject* key);
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;

protected:
    CmObject* copyOfElement(CmObject* element) const override;
    // The associations are the dictionary's own in every mode.
    bool givesBack(Mode, const CmObject*) const override { return true; }

private:
    Node* nodeOfKey(const CmObject* key) const;
};

} // namespace lumetra
