/*
 * Keeps values in a chain of heap nodes in the order they were added. One template serves both
 * kinds of list: the Doubly flag decides whether a node stores a link to its predecessor or
 * nodeBefore finds it by walking from the head. add appends at tail_, the single removals meet in
 * unlink, which repairs head_, tail_ and the back link together, and removeAll frees the whole
 * chain. Positions are counted from the head in both kinds. A lookup that finds nothing answers a
 * reference to placeholder_, so contains or indexOf is needed to tell a miss from a hit.
 */
#pragma once
// Singly and doubly linked lists of values, in insertion order. One node per element;
// the size is the element count.

#include "foundation/containers/ValueCollection.h"

#include <new>
#include <type_traits>

namespace lumetra {

template <class T, bool Doubly>
class ValueListStorage : public ValueCollection<T> {
    struct NoLink {};
    // next, element and, in a doubly linked list, previous.
    struct Node {
        Node* next;
        T value;
        // NoLink is empty and the attribute lets it share storage, so a singly linked node need
        // not pay for a link it never uses.
        [[no_unique_address]] std::conditional_t<Doubly, Node*, NoLink> previous;
    };

public:
    ~ValueListStorage() override { removeAll(); }

    bool add(const T& element) override
    {
        // The empty braces give a null previous link or an empty NoLink. When the allocation fails
        // nothing has been touched yet, so the list stays as it was.
        Node* node = new (std::nothrow) Node{nullptr, element, {}};
        if (!node)
            return false;
        // Both links are made from the old tail_, so tail_ moves last. In an empty list there is
        // no tail and the node becomes the head instead.
        if constexpr (Doubly)
            node->previous = tail_;
        (tail_ ? tail_->next : head_) = node;
        tail_ = node;
        ++this->size_;
        return true;
    }

    bool remove(const T& element) override
    {
        const int32_t index = indexOf(element);
        return index >= 0 && removeAt(index);
    }

    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= this->size_)
            return false;
        // before trails node by one step. For index 2 the loop ends with before on node 1 and node
        // on node 2; for index 0 before stays null, which tells unlink to move the head.
        Node* before = nullptr;
        Node* node = head_;
        for (int32_t i = 0; i < index; ++i) {
            before = node;
            node = node->next;
        }
        unlink(before, node);
        return true;
    }

    void removeAll() override
    {
        while (head_) {
            // The link must be read before the node that holds it is deleted.
            Node* next = head_->next;
            delete head_;
            head_ = next;
        }
        tail_ = nullptr;
        this->size_ = 0;
    }

    // A copy of the head's element, which leaves the list; on an empty list a copy of
    // the placeholder, and nothing changes.
    T removeFirst()
    {
        if (!head_)
            return this->placeholder_;
        // Copied out first, because unlink deletes the node that holds the value.
        T element = head_->value;
        unlink(nullptr, head_);
        return element;
    }

    T removeLast()
    {
        if (!tail_)
            return this->placeholder_;
        T element = tail_->value;
        unlink(nodeBefore(tail_), tail_);
        return element;
    }

    T& first() { return head_ ? head_->value : this->placeholder_; }
    T& last() { return tail_ ? tail_->value : this->placeholder_; }

    T& at(int32_t index) override
    {
        if (index < 0 || index >= this->size_)
            return this->placeholder_;
        Node* node = head_;
        for (int32_t i = 0; i < index; ++i)
            node = node->next;
        return node->value;
    }

    int32_t indexOf(const T& element) const
    {
        int32_t index = 0;
        for (const Node* node = head_; node; node = node->next, ++index) {
            if (node->value == element)
                return index;
        }
        return -1;
    }

    T& find(const T& element) override
    {
        for (Node* node = head_; node; node = node->next) {
            if (node->value == element)
                return node->value;
        }
        return this->placeholder_;
    }

    bool contains(const T& element) const override { return indexOf(element) >= 0; }

    int32_t occurrencesOf(const T& element) const override
    {
        int32_t count = 0;
        for (const Node* node = head_; node; node = node->next)
            count += node->value == element ? 1 : 0;
        return count;
    }

    std::unique_ptr<ValueIterator<T>> newIterator() override
    {
        return std::make_unique<Iterator>(*this);
    }

protected:
    ValueListStorage() = default;
    ValueListStorage(const ValueListStorage& other) : ValueCollection<T>(other)
    {
        this->copyElements(other);
    }
    ValueListStorage& operator=(const ValueListStorage& other)
    {
        // Without this test a self-assignment would empty the list before copying from it.
        if (&other != this) {
            removeAll();
            this->copyElements(other);
        }
        return *this;
    }

private:
    // The node in front of node: the previous link, or a walk from the head.
    Node* nodeBefore(Node* node) const
    {
        if constexpr (Doubly) {
            return node->previous;
        } else {
            // node must belong to this list, since the walk stops only on meeting it. For the head
            // it stops at once and answers null.
            Node* before = nullptr;
            for (Node* n = head_; n != node; n = n->next)
                before = n;
            return before;
        }
    }

    // before must be the direct predecessor of node, or null when node is the head. Removing the
    // only node has null on both sides, so head_ and tail_ both become null.
    void unlink(Node* before, Node* node)
    {
        Node* after = node->next;
        (before ? before->next : head_) = after;
        if (after) {
            if constexpr (Doubly)
                after->previous = before;
        } else {
            tail_ = before;
        }
        delete node;
        --this->size_;
    }

    // Stands on the node that next, previous or current will answer; null means done, at either
    // end. Once done, next and previous answer the placeholder and stay done until first or last
    // sets a new position. The iterator refers to the list, so the list must outlive it.
    class Iterator : public ValueIterator<T> {
    public:
        explicit Iterator(ValueListStorage& list) : list_(list), node_(list.head_) {}
        bool isDone() const override { return node_ == nullptr; }
        T& next() override
        {
            if (!node_)
                return list_.placeholder_;
            T& element = node_->value;
            node_ = node_->next;
            return element;
        }
        T& previous() override
        {
            if (!node_)
                return list_.placeholder_;
            T& element = node_->value;
            node_ = list_.nodeBefore(node_);
            return element;
        }
        T& current() override { return node_ ? node_->value : list_.placeholder_; }
        void first() override { node_ = list_.head_; }
        void last() override { node_ = list_.tail_; }

    private:
        ValueListStorage& list_;
        Node* node_;
    };

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

// A singly linked list: removeLast, removeAt and the iterator's previous walk from the
// head.
template <class T>
class ValueLinkedList : public ValueListStorage<T, false> {
public:
    ValueLinkedList() = default;
    ValueLinkedList(const ValueLinkedList&) = default;
    ValueLinkedList& operator=(const ValueLinkedList&) = default;
    std::unique_ptr<ValueCollection<T>> newEmpty() const override
    {
        return std::make_unique<ValueLinkedList>();
    }
};

// A doubly linked list: every node also links to the one before it.
template <class T>
class ValueDLinkedList : public ValueListStorage<T, true> {
public:
    ValueDLinkedList() = default;
    ValueDLinkedList(const ValueDLinkedList&) = default;
    ValueDLinkedList& operator=(const ValueDLinkedList&) = default;
    std::unique_ptr<ValueCollection<T>> newEmpty() const override
    {
        return std::make_unique<ValueDLinkedList>();
    }
};

} // namespace lumetra
