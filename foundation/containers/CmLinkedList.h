#pragma once
// Singly and doubly linked lists of object references: one small node per element, in
// insertion order. The same object may be held more than once; null is never held.
//
// Iteration and removal: an iterator holds a node. Removing the element that next has
// just answered is safe (the iterator already stands on the following node). Removing
// the element at the iterator's position through removeCurrent leaves the iterator done;
// removing that node any other way leaves it invalid. In both cases only first, last or
// destruction may follow. Insertions never disturb an iterator.

#include "foundation/containers/CmChainIterator.h"

namespace lumetra {

class CmLinkedList;
class CmDLinkedList;

struct CmLinkedListNode {
    CmLinkedListNode* next;
    CmObject* element;
};

struct CmDLinkedListNode {
    CmDLinkedListNode* next;
    CmObject* element;
    CmDLinkedListNode* previous;
};

class CmLinkedListIterator : public CmChainIterator<CmLinkedList, CmLinkedListNode> {
public:
    using CmChainIterator::CmChainIterator;
};

class CmLinkedList : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmLinkedList, CmContainer)
public:
    CmLinkedList() = default;
    // Empty, then copyFrom the source: its mode, and clones of its elements in mode 1.
    CmLinkedList(const CmLinkedList& other);
    explicit CmLinkedList(const CmContainer& other);
    CmLinkedList& operator=(const CmLinkedList& other);
    ~CmLinkedList() override;

    CmObject* clone() const override { return new CmLinkedList(*this); }

    // Equality questions go to the stored element: element.isEqual(argument).
    bool add(CmObject* element) override { return addLast(element); }
    bool addLast(CmObject* element);
    bool addFirst(CmObject* element);
    // Index 0 .. count; the element gets that index.
    bool insertAt(int32_t index, CmObject* element);
    // Ahead of the first stored element that compares greater (behind equal ones), except
    // that an element not above the head goes in front of it.
    bool addSorted(CmObject* element);
    // After (before) the first element equal to the reference; false when none.
    bool insertAfter(const CmObject* reference, CmObject* element);
    bool insertBefore(const CmObject* reference, CmObject* element);
    bool insertBeforeCurrent(CmIterator& iterator, CmObject* element);
    // Releases the old element per mode and stores the new one (retained in mode 2).
    bool replaceAt(int32_t index, CmObject* element);

    // By identity.
    bool remove(const CmObject* element) override;
    bool removeObject(const CmObject* element);
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // Empties the list first, then releases the elements per mode.
    void removeAll() override;
    // Take the element out without releasing it: the caller takes over the list's
    // reference. Null when empty.
    CmObject* removeFirst();
    CmObject* removeLast();

    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject* object) const override;
    bool contains(const CmObject* object) const override;
    bool containsIdentical(const CmObject* object) const override;
    int32_t occurrencesOf(const CmObject* object) const override;
    CmIterator* newIterator() const override;

    // Adds every element of the other container through add, never cloning. True.
    bool addAll(const CmContainer& other);
    // Moves the iterator to this very element (done when absent), for removeCurrent. True.
    bool seek(CmIterator& iterator, const CmObject* element) const;

protected:
    using Node = CmLinkedListNode;
    using Iterator = CmChainIterator<CmLinkedList, Node>;
    friend Iterator;
    static CmObject* elementOf(Node* node) { return node->element; }
    static Node* nextOf(Node* node) { return node->next; }
    // Found by walking from the head.
    Node* previousOf(const Node* node) const { return predecessorOf(node); }
    // Links a new node after `before` (at the head for null); retains per mode.
    void linkAfter(Node* before, CmObject* element);
    // Unlinks `node`, whose predecessor is `before` (null for the head), frees it and
    // answers its element, unreleased.
    CmObject* unlink(Node* before, Node* node);
    Node* predecessorOf(const Node* node) const;

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

class CmDLinkedListIterator : public CmChainIterator<CmDLinkedList, CmDLinkedListNode> {
public:
    using CmChainIterator::CmChainIterator;
};

class CmDLinkedList : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmDLinkedList, CmContainer)
public:
    CmDLinkedList() = default;
    CmDLinkedList(const CmDLinkedList& other);
    explicit CmDLinkedList(const CmContainer& other);
    CmDLinkedList& operator=(const CmDLinkedList& other);
    ~CmDLinkedList() override;

    CmObject* clone() const override { return new CmDLinkedList(*this); }

    bool add(CmObject* element) override { return addLast(element); }
    bool addLast(CmObject* element);
    bool addFirst(CmObject* element);
    // After the first element equal to the reference; false when none.
    bool insertAfter(const CmObject* reference, CmObject* element);
    bool insertAfterCurrent(CmIterator& iterator, CmObject* element);
    bool insertBeforeCurrent(CmIterator& iterator, CmObject* element);

    // By identity.
    bool remove(const CmObject* element) override { return removeObject(element); }
    bool removeObject(const CmObject* element);
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* removeFirst();

    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject* object) const override;
    bool contains(const CmObject* object) const override;
    int32_t occurrencesOf(const CmObject* object) const override;
    CmIterator* newIterator() const override;

protected:
    using Node = CmDLinkedListNode;
    using Iterator = CmChainIterator<CmDLinkedList, Node>;
    friend Iterator;
    static CmObject* elementOf(Node* node) { return node->element; }
    static Node* nextOf(Node* node) { return node->next; }
    Node* previousOf(const Node* node) const { return node->previous; }
    // Links a new node between `before` and `after` (either null at an end).
    void linkBetween(Node* before, Node* after, CmObject* element);
    CmObject* unlink(Node* node);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

} // namespace lumetra
