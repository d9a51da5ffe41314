/*
 * Keeps elements in an array of buckets, each a singly linked chain with its first node, last node
 * and length. An element's own hash, given the bucket count, picks the bucket and isEqual decides
 * within it, so equal elements must hash alike and a stored element's hash must not change. size_
 * is the number of buckets, count_ the number of elements. The set and the hash dictionary filter
 * what enters and leave the chaining to the table; dictionaries store associations and look them
 * up with a temporary one. CmDictionary offers similar operations on a linked list.
 */
#include "foundation/containers/CmHashTable.h"

#include "foundation/containers/CmAssociation.h"
#include "foundation/object/FClass.h"

#include <memory>
#include <new>
#include <vector>

namespace lumetra {

// --- Iterator -----------------------------------------------------------------------

CmHashTableIterator::CmHashTableIterator(const CmHashTable& table) : table_(&table) { first(); }

void CmHashTableIterator::first()
{
    node_ = nullptr;
    for (bucket_ = 0; bucket_ < table_->size_; ++bucket_) {
        if (table_->buckets_[bucket_].length != 0) {
            node_ = table_->buckets_[bucket_].first;
            return;
        }
    }
}

void CmHashTableIterator::last()
{
    node_ = nullptr;
    for (bucket_ = table_->size_ - 1; bucket_ >= 0; --bucket_) {
        if (table_->buckets_[bucket_].length != 0) {
            node_ = table_->buckets_[bucket_].last;
            return;
        }
    }
}

CmObject* CmHashTableIterator::next()
{
    if (!node_)
        return nullptr;
    CmObject* element = node_->element;
    // Moves on before returning, so the node of the returned element may be removed without
    // disturbing the position. With bucket lengths 2, 0 and 1, the second call leaves bucket 0,
    // skips bucket 1 and stops at the node of bucket 2.
    node_ = node_->next;
    while (!node_ && ++bucket_ < table_->size_) {
        if (table_->buckets_[bucket_].length != 0)
            node_ = table_->buckets_[bucket_].first;
    }
    return element;
}

CmObject* CmHashTableIterator::previous()
{
    if (!node_)
        return nullptr;
    CmObject* element = node_->element;
    const CmHashBucket& bucket = table_->buckets_[bucket_];
    if (node_ != bucket.first) {
        // Nodes have no back link, so the predecessor is found by walking from the head of the
        // chain; a step back costs more the deeper the position lies.
        CmHashNode* before = bucket.first;
        while (before->next != node_)
            before = before->next;
        node_ = before;
        return element;
    }
    node_ = nullptr;
    while (--bucket_ >= 0) {
        if (table_->buckets_[bucket_].length != 0) {
            node_ = table_->buckets_[bucket_].last;
            break;
        }
    }
    return element;
}

// --- CmHashTable --------------------------------------------------------------------

CmHashTable::CmHashTable(int32_t bucketCount)
{
    // A count below 1 allocates nothing. With size_ at 0, bucketOf answers -1 and add refuses
    // every element until rehash builds some buckets.
    if (bucketCount >= 1) {
        buckets_ = new CmHashBucket[size_t(bucketCount)];
        size_ = bucketCount;
    }
}

CmHashTable::CmHashTable(const CmHashTable& other) : CmHashTable(other.size_) { copyFrom(other); }

CmHashTable::~CmHashTable()
{
    removeAll();
    delete[] buckets_;
}

int32_t CmHashTable::bucketOf(const CmObject* object) const
{
    if (!object || size_ < 1)
        return -1;
    // The hash is taken for the current bucket count, so an index is valid only until the next
    // rehash. An answer outside the range counts as no bucket, and callers then refuse or find
    // nothing.
    const int32_t index = object->hash(size_);
    return index >= 0 && index < size_ ? index : -1;
}

bool CmHashTable::add(CmObject* element)
{
    const int32_t index = bucketOf(element);
    if (index < 0)
        return false;
    auto* node = new (std::nothrow) CmHashNode{nullptr, element};
    if (!node)
        return false;
    // Appending at the tail keeps the elements of one bucket in the order they were added. An
    // empty bucket has no last node, and then the new node becomes the head as well.
    CmHashBucket& bucket = buckets_[index];
    (bucket.last ? bucket.last->next : bucket.first) = node;
    bucket.last = node;
    ++bucket.length;
    ++count_;
    retainElement(element);
    return true;
}

CmObject* CmHashTable::findInBucket(const CmObject* object) const
{
    const int32_t index = bucketOf(object);
    if (index < 0)
        return nullptr;
    for (CmHashNode* node = buckets_[index].first; node; node = node->next) {
        if (node->element->isEqual(object))
            return node->element;
    }
    return nullptr;
}

bool CmHashTable::takeOut(int32_t index, const CmObject* element, bool release)
{
    if (index < 0 || index >= size_)
        return false;
    CmHashBucket& bucket = buckets_[index];
    CmHashNode* before = nullptr;
    CmHashNode* node = bucket.first;
    while (node && node->element != element) {
        before = node;
        node = node->next;
    }
    if (!node)
        return false;
    (before ? before->next : bucket.first) = node->next;
    // Removing B from the chain A, B makes A the last node; removing a lone A sets last to null,
    // which add reads as an empty bucket.
    if (bucket.last == node)
        bucket.last = before;
    --bucket.length;
    --count_;
    CmObject* taken = node->element;
    delete node;
    // Released last, since this may destroy the element: chain and counts are already consistent
    // if its destructor reaches the table.
    if (release)
        releaseElement(taken);
    return true;
}

int32_t CmHashTable::bucketHolding(const CmObject* element) const
{
    if (!element)
        return -1;
    for (int32_t i = 0; i < size_; ++i) {
        for (CmHashNode* node = buckets_[i].first; node; node = node->next) {
            if (node->element == element)
                return i;
        }
    }
    return -1;
}

bool CmHashTable::remove(const CmObject* object)
{
    CmObject* stored = findInBucket(object);
    return stored && takeOut(bucketOf(object), stored, true);
}

bool CmHashTable::removeCurrent(CmIterator& iterator)
{
    CmObject* element = iterator.current();
    return element && takeOut(bucketHolding(element), element, true);
}

bool CmHashTable::removeAt(int32_t index)
{
    CmObject* element = at(index);
    return element && takeOut(bucketHolding(element), element, true);
}

void CmHashTable::clearChains(bool release)
{
    for (int32_t i = 0; i < size_; ++i) {
        CmHashBucket& bucket = buckets_[i];
        CmHashNode* node = bucket.first;
        // The bucket is emptied before its elements are released, so code run by a release does
        // not meet freed nodes in it.
        bucket = CmHashBucket{};
        while (node) {
            CmHashNode* next = node->next;
            CmObject* element = node->element;
            delete node;
            --count_;
            if (release)
                releaseElement(element);
            node = next;
        }
    }
    count_ = 0;
}

void CmHashTable::removeAll() { clearChains(true); }

CmObject* CmHashTable::find(const CmObject* object) const { return findInBucket(object); }

bool CmHashTable::containsIdentical(const CmObject* object) const
{
    const int32_t index = bucketOf(object);
    if (index < 0)
        return false;
    for (CmHashNode* node = buckets_[index].first; node; node = node->next) {
        if (node->element == object)
            return true;
    }
    return false;
}

int32_t CmHashTable::occurrencesOf(const CmObject* object) const
{
    if (!object)
        return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < size_; ++i) {
        for (CmHashNode* node = buckets_[i].first; node; node = node->next)
            n += node->element->isEqual(object) ? 1 : 0;
    }
    return n;
}

bool CmHashTable::rehash(int32_t bucketCount)
{
    if (bucketCount < 1)
        bucketCount = 1;
    auto* fresh = new (std::nothrow) CmHashBucket[size_t(bucketCount)];
    if (!fresh)
        return false;
    // The new chains are built before anything moves, so a failure leaves the table as
    // it was.
    int32_t counted = 0;
    // Each element gets a second node, and until the old chains go both nodes refer to it without
    // any retain. Elements that land in the same new bucket keep their iteration order.
    CmHashTableIterator it(*this);
    CmHashBucket* old = buckets_;
    std::unique_ptr<CmHashBucket[]> table(fresh);
    while (!it.isDone()) {
        CmObject* element = it.next();
        // hash is called directly because bucketOf would use the old count in size_.
        const int32_t raw = element->hash(bucketCount);
        const int32_t index = raw >= 0 && raw < bucketCount ? raw : 0;
        auto* node = new (std::nothrow) CmHashNode{nullptr, element};
        if (!node) {
            // Undo: free the new chains, keep the old table.
            for (int32_t i = 0; i < bucketCount; ++i) {
                // The unique_ptr frees just the bucket array, so the nodes are deleted by hand.
                for (CmHashNode* n = fresh[i].first; n;) {
                    CmHashNode* next = n->next;
                    delete n;
                    n = next;
                }
            }
            return false;
        }
        CmHashBucket& bucket = fresh[index];
        (bucket.last ? bucket.last->next : bucket.first) = node;
        bucket.last = node;
        ++bucket.length;
        ++counted;
    }
    // The old chains go without releasing anything: the elements moved.
    clearChains(false);
    // The members change only after clearChains, which walks buckets_ up to the old size_. It also
    // sets count_ to 0, hence the separate tally in counted.
    delete[] old;
    buckets_ = table.release();
    size_ = bucketCount;
    count_ = counted;
    return true;
}

// --- CmHashSet ----------------------------------------------------------------------

CmHashSet::CmHashSet(const CmHashSet& other) : CmHashTable(other.getSize())
{
    // The base was given only a bucket count: copying in its constructor would call
    // CmHashTable::add, since the set's own override is not yet active there.
    copyFrom(other);
}

bool CmHashSet::add(CmObject* element)
{
    // A null element passes this test and is refused by the table's add.
    if (contains(element))
        return false;
    return CmHashTable::add(element);
}

// --- Dictionaries -------------------------------------------------------------------

namespace {

CmAssociation* asAssociation(CmObject* object)
{
    return object && object->isA("CmAssociation") ? static_cast<CmAssociation*>(object) : nullptr;
}

// A dictionary's copy never shares associations with its source (each dictionary
// deletes its own): mode 1 clones key and value, the others pair the same key and value.
CmObject* copyOfAssociation(CmObject* element, CmContainer::Mode mode)
{
    CmAssociation* association = asAssociation(element);
    if (!association)
        return nullptr;
    if (mode == CmContainer::kModeOwned)
        return association->clone();
    return new CmAssociation(association->getKey(), association->getValue());
}

CmObject* keyOf(const CmAssociation* association) { return association ? association->getKey() : nullptr; }
CmObject* valueOf(const CmAssociation* association) { return association ? association->getValue() : nullptr; }

// A new association of key and value, kept when the dictionary takes it.
template <class Dictionary>
bool putInto(Dictionary& dictionary, CmObject* key, CmObject* value)
{
    if (!key)
        return false;
    auto* association = new CmAssociation(key, value);
    // A key already present makes add refuse, so put keeps the old value and answers false;
    // replacing a value takes removeKey first.
    if (!dictionary.add(association)) {
        delete association;
        return false;
    }
    return true;
}

// Has an effect only in modes 1 and 2, through releaseElement, and must run while the association
// still exists to name its key and value.
void releaseKeyAndValue(const CmContainer& dictionary, CmAssociation* association)
{
    if (CmObject* key = association->getKey())
        dictionary.releaseElement(key);
    if (CmObject* value = association->getValue())
        dictionary.releaseElement(value);
}

} // namespace

CmHashDictionary::CmHashDictionary(const CmHashDictionary& other) : CmHashTable(other.getSize())
{
    // Done here rather than in the base constructor so that copyOfElement and add are the
    // dictionary's own and the copy gets its own associations.
    copyFrom(other);
}

// Must happen here, while the overriding removeAll is in force; in the base destructor the call
// would reach CmHashTable::removeAll, which now finds the chains empty.
CmHashDictionary::~CmHashDictionary() { removeAll(); }

CmObject* CmHashDictionary::copyOfElement(CmObject* element) const
{
    return copyOfAssociation(element, getOwnershipMode());
}

bool CmHashDictionary::put(CmObject* key, CmObject* value) { return putInto(*this, key, value); }

bool CmHashDictionary::add(CmObject* element)
{
    CmAssociation* association = asAssociation(element);
    if (!association || !association->getKey() || findInBucket(association))
        return false;
    return CmHashTable::add(association);
}

CmAssociation* CmHashDictionary::findAssociation(const CmObject* key) const
{
    if (!key)
        return nullptr;
    // A stack association with a null value is enough for the search, which only hashes and
    // compares it. The lookup therefore relies on associations hashing and comparing by key alone.
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    return static_cast<CmAssociation*>(findInBucket(&probe));
}

// Null means either no such key or a key stored with a null value; findAssociation tells them
// apart.
CmObject* CmHashDictionary::get(const CmObject* key) const { return valueOf(findAssociation(key)); }

CmObject* CmHashDictionary::findKey(const CmObject* key) const { return keyOf(findAssociation(key)); }

int32_t CmHashDictionary::occurrencesOf(const CmObject* key) const
{
    if (!key)
        return 0;
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    return CmHashTable::occurrencesOf(&probe);
}

bool CmHashDictionary::removeKey(const CmObject* key)
{
    CmAssociation* association = findAssociation(key);
    if (!association)
        return false;
    // Taken out unreleased because the association is deleted below. The argument may be the
    // stored key itself, so it is not used once the release has run.
    takeOut(bucketOf(association), association, false);
    releaseKeyAndValue(*this, association);
    delete association;
    return true;
}

bool CmHashDictionary::removeCurrent(CmIterator& iterator)
{
    CmObject* association = iterator.current();
    if (!association || !takeOut(bucketHolding(association), association, false))
        return false;
    delete association;
    return true;
}

bool CmHashDictionary::removeAt(int32_t index)
{
    CmObject* association = at(index);
    if (!association || !takeOut(bucketHolding(association), association, false))
        return false;
    delete association;
    return true;
}

void CmHashDictionary::removeAll()
{
    std::unique_ptr<CmIterator> it(newIterator());
    // The associations are gathered first because clearChains deletes the nodes that lead to them.
    // The cast holds since add accepts nothing but associations.
    std::vector<CmAssociation*> associations;
    while (!it->isDone())
        associations.push_back(static_cast<CmAssociation*>(it->next()));
    clearChains(false);
    for (CmAssociation* association : associations) {
        releaseKeyAndValue(*this, association);
        delete association;
    }
}

CmDictionary::CmDictionary(const CmDictionary& other) : CmDLinkedList() { copyFrom(other); }

CmDictionary::~CmDictionary() { removeAll(); }

CmObject* CmDictionary::copyOfElement(CmObject* element) const
{
    return copyOfAssociation(element, getOwnershipMode());
}

CmDictionary::Node* CmDictionary::nodeOfKey(const CmObject* key) const
{
    if (!key)
        return nullptr;
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    // There is no hashing here: a lookup compares association after association, so its cost grows
    // with the number of entries.
    for (Node* node = head_; node; node = node->next) {
        if (node->element->isEqual(&probe))
            return node;
    }
    return nullptr;
}

bool CmDictionary::put(CmObject* key, CmObject* value) { return putInto(*this, key, value); }

bool CmDictionary::add(CmObject* element)
{
    CmAssociation* association = asAssociation(element);
    if (!association || !association->getKey() || nodeOfKey(association->getKey()))
        return false;
    return addLast(association);
}

CmAssociation* CmDictionary::findAssociation(const CmObject* key) const
{
    Node* node = nodeOfKey(key);
    return node ? static_cast<CmAssociation*>(node->element) : nullptr;
}

CmObject* CmDictionary::get(const CmObject* key) const { return valueOf(findAssociation(key)); }

CmObject* CmDictionary::findKey(const CmObject* key) const { return keyOf(findAssociation(key)); }

int32_t CmDictionary::occurrencesOf(const CmObject* key) const
{
    if (!key)
        return 0;
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    int32_t n = 0;
    for (Node* node = head_; node; node = node->next)
        n += node->element->isEqual(&probe) ? 1 : 0;
    return n;
}

bool CmDictionary::removeKey(const CmObject* key)
{
    Node* node = nodeOfKey(key);
    if (!node)
        return false;
    auto* association = static_cast<CmAssociation*>(unlink(node));
    releaseKeyAndValue(*this, association);
    delete association;
    return true;
}

bool CmDictionary::removeCurrent(CmIterator& iterator)
{
    // Fetched before the list's removal, since the iterator need not answer it afterwards. In
    // modes 1 and 2 the pointer may be dangling by then, and it is not used.
    CmObject* association = iterator.current();
    if (!association)
        return false;
    // The list's removal releases per mode, which deletes an association in modes 1 and
    // 2; in mode 0 it is deleted here, as it belongs to the dictionary.
    if (!CmDLinkedList::removeCurrent(iterator))
        return false;
    if (getOwnershipMode() == kModeNone)
        delete association;
    return true;
}

bool CmDictionary::removeAt(int32_t index)
{
    // The lookup precedes the removal because afterwards the index no longer names this
    // association.
    CmObject* association = at(index);
    if (!association || !CmDLinkedList::removeAt(index))
        return false;
    if (getOwnershipMode() == kModeNone)
        delete association;
    return true;
}

void CmDictionary::removeAll()
{
    // Each association is off the list before its key and value are released, so code run by a
    // release meets only the remaining entries.
    while (CmObject* element = removeFirst()) {
        auto* association = static_cast<CmAssociation*>(element);
        releaseKeyAndValue(*this, association);
        delete association;
    }
}

void registerHashTableClasses()
{
    // Comes first because the returned record is the parent of the bag, the set and the hash
    // dictionary below; CmDictionary is a list and goes under the list's record.
    const FClass& table = registerClass<CmHashTable>(CmContainer::classRecord(), &createDefaultInstance<CmHashTable>);
    registerClass<CmBag>(&table, &createDefaultInstance<CmBag>);
    registerClass<CmHashSet>(&table, &createDefaultInstance<CmHashSet>);
    registerClass<CmHashDictionary>(&table, &createDefaultInstance<CmHashDictionary>);
    registerClass<CmDictionary>(CmDLinkedList::classRecord(), &createDefaultInstance<CmDictionary>);
}

} // namespace lumetra
