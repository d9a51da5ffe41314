#pragma once
// A chained hash table of values with a fixed bucket count (it never rehashes) and a
// hash function set after construction. ValueHashMap adds (key, value) operations.

#include "foundation/containers/ValueCollection.h"

#include <new>

namespace lumetra {

template <class T>
class ValueHashTable : public ValueCollection<T> {
public:
    // Answers the bucket of an element: an index in 0 to bucketCount - 1.
    using HashFunction = int32_t (*)(const T& element, int32_t bucketCount);

    // That many empty buckets (0 when the argument is <= 0 or they cannot be allocated).
    explicit ValueHashTable(int32_t bucketCount)
    {
        if (bucketCount > 0) {
            buckets_.reset(new (std::nothrow) Bucket[static_cast<size_t>(bucketCount)]);
            this->size_ = buckets_ ? bucketCount : 0;
        }
    }
    ValueHashTable(const ValueHashTable&) = delete;
    ValueHashTable& operator=(const ValueHashTable&) = delete;
    ~ValueHashTable() override { removeAll(); }

    void setHashFunction(HashFunction function) { hash_ = function; }
    HashFunction getHashFunction() const { return hash_; }

    // A plain table of 10 buckets without a hash function, whatever this one is.
    std::unique_ptr<ValueCollection<T>> newEmpty() const override
    {
        return std::make_unique<ValueHashTable>(10);
    }

    int32_t getCount() const override { return count_; }
    bool isEmpty() const override { return count_ == 0; }

    // Appends at the tail of the element's bucket; equal elements may be held more than
    // once. False without a hash function, or when the function answers no bucket.
    bool add(const T& element) override
    {
        Bucket* bucket = bucketOf(element);
        if (!bucket)
            return false;
        Node* node = new (std::nothrow) Node{nullptr, element};
        if (!node)
            return false;
        (bucket->tail ? bucket->tail->next : bucket->head) = node;
        bucket->tail = node;
        ++bucket->count;
        ++count_;
        return true;
    }

    bool remove(const T& element) override
    {
        Bucket* bucket = bucketOf(element);
        if (!bucket)
            return false;
        Node* before = nullptr;
        for (Node* node = bucket->head; node; before = node, node = node->next) {
            if (node->value == element) {
                unlink(*bucket, before, node);
                return true;
            }
        }
        return false;
    }

    // The element with that index in iteration order.
    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= count_)
            return false;
        for (int32_t b = 0; b < this->size_; ++b) {
            Bucket& bucket = buckets_[b];
            if (index >= bucket.count) {
                index -= bucket.count;
                continue;
            }
            Node* before = nullptr;
            Node* node = bucket.head;
            for (; index > 0; --index) {
                before = node;
                node = node->next;
            }
            unlink(bucket, before, node);
            return true;
        }
        return false;
    }

    void removeAll() override
    {
        for (int32_t b = 0; b < this->size_; ++b) {
            Bucket& bucket = buckets_[b];
            while (bucket.head) {
                Node* next = bucket.head->next;
                delete bucket.head;
                bucket.head = next;
            }
            bucket.tail = nullptr;
            bucket.count = 0;
        }
        count_ = 0;
    }

    // Looks only in the element's bucket.
    T& find(const T& element) override
    {
        if (Bucket* bucket = bucketOf(element)) {
            for (Node* node = bucket->head; node; node = node->next) {
                if (node->value == element)
                    return node->value;
            }
        }
        return this->placeholder_;
    }

    bool contains(const T& element) const override
    {
        return !this->isPlaceholder(this->self().find(element));
    }

    std::unique_ptr<ValueIterator<T>> newIterator() override
    {
        return std::make_unique<Iterator>(*this);
    }

private:
    struct Node {
        Node* next;
        T value;
    };
    struct Bucket {
        int32_t count = 0;
        Node* head = nullptr;
        Node* tail = nullptr;
    };

    // Null without a hash function or for an index outside the buckets.
    Bucket* bucketOf(const T& element) const
    {
        if (!hash_ || this->size_ == 0)
            return nullptr;
        const int32_t index = hash_(element, this->size_);
        return index >= 0 && index < this->size_ ? &buckets_[index] : nullptr;
    }

    void unlink(Bucket& bucket, Node* before, Node* node)
    {
        (before ? before->next : bucket.head) = node->next;
        if (bucket.tail == node)
            bucket.tail = before;
        delete node;
        --bucket.count;
        --count_;
    }

    // Buckets 0 to n - 1, each in insertion order.
    class Iterator : public ValueIterator<T> {
    public:
        explicit Iterator(ValueHashTable& table) : table_(table) { first(); }
        bool isDone() const override { return node_ == nullptr; }
        T& next() override
        {
            if (!node_)
                return table_.placeholder_;
            T& element = node_->value;
            node_ = node_->next;
            if (!node_)
                moveToHeadFrom(bucket_ + 1);
            return element;
        }
        T& previous() override
        {
            if (!node_)
                return table_.placeholder_;
            T& element = node_->value;
            Bucket& bucket = table_.buckets_[bucket_];
            if (node_ == bucket.head) {
                moveToTailFrom(bucket_ - 1);
            } else {
                Node* before = bucket.head;
                while (before->next != node_)
                    before = before->next;
                node_ = before;
            }
            return element;
        }
        T& current() override { return node_ ? node_->value : table_.placeholder_; }
        void first() override { moveToHeadFrom(0); }
        void last() override { moveToTailFrom(table_.size_ - 1); }

    private:
        // The head of the first bucket from b on that is not empty; done past the last.
        void moveToHeadFrom(int32_t b)
        {
            for (; b < table_.size_; ++b) {
                if (table_.buckets_[b].head) {
                    bucket_ = b;
                    node_ = table_.buckets_[b].head;
                    return;
                }
            }
            node_ = nullptr;
        }
        // The tail of the nearest bucket from b down that is not empty; done before 0.
        void moveToTailFrom(int32_t b)
        {
            for (; b >= 0; --b) {
                if (table_.buckets_[b].tail) {
                    bucket_ = b;
                    node_ = table_.buckets_[b].tail;
                    return;
                }
            }
            node_ = nullptr;
        }

        ValueHashTable& table_;
        int32_t bucket_ = 0;
        Node* node_ = nullptr;
    };

    HashFunction hash_ = nullptr;
    int32_t count_ = 0;
    std::unique_ptr<Bucket[]> buckets_;
};

// The element of a ValueHashMap: two entries are equal when their keys are.
template <class K, class V>
struct ValueMapEntry {
    K key{};
    V value{};

    friend bool operator==(const ValueMapEntry& a, const ValueMapEntry& b)
    {
        return a.key == b.key;
    }
};

template <class K, class V>
class ValueHashMap : public ValueHashTable<ValueMapEntry<K, V>> {
public:
    using Entry = ValueMapEntry<K, V>;
    using ValueHashTable<Entry>::ValueHashTable;

    // False when an entry with this key is present (its value stays).
    bool addUnique(const K& key, const V& value)
    {
        const Entry entry{key, value};
        return !this->contains(entry) && this->add(entry);
    }

    // The value of the entry with this key, or the placeholder's value when there is
    // none; callers test for absence by comparing with &placeholder().value.
    V& lookup(const K& key) { return this->find(Entry{key, V{}}).value; }
};

} // namespace lumetra
