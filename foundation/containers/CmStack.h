#pragma once
// A stack, a queue and a double-ended queue: the singly linked list in three shapes. They
// add no fields and keep every list operation and the list's ownership mode.

#include "foundation/containers/CmLinkedList.h"

namespace lumetra {

// The top is the list's head.
class CmStack : public CmLinkedList {
    LUMETRA_DECLARE_CLASS(CmStack, CmLinkedList)
public:
    CmStack() = default;
    CmStack(const CmStack& other) : CmLinkedList(other) {}
    CmStack& operator=(const CmStack& other) = default;
    CmObject* clone() const override { return new CmStack(*this); }

    // False for null; retained in mode 2.
    bool push(CmObject* element) { return addFirst(element); }
    // The top element, unreleased (the caller takes over the stack's reference); null
    // when empty.
    CmObject* pop() { return removeFirst(); }
    CmObject* top() const { return head_ ? head_->element : nullptr; }
};

// The front is the head, the back the tail.
class CmQueue : public CmLinkedList {
    LUMETRA_DECLARE_CLASS(CmQueue, CmLinkedList)
public:
    CmQueue() = default;
    CmQueue(const CmQueue& other) : CmLinkedList(other) {}
    CmQueue& operator=(const CmQueue& other) = default;
    CmObject* clone() const override { return new CmQueue(*this); }

    bool enqueue(CmObject* element) { return addLast(element); }
    // The front element, unreleased; null when empty.
    CmObject* dequeue() { return removeFirst(); }
};

// addFirst, addLast, removeFirst and removeLast of the list serve both ends.
class CmDeque : public CmLinkedList {
    LUMETRA_DECLARE_CLASS(CmDeque, CmLinkedList)
public:
    CmDeque() = default;
    CmDeque(const CmDeque& other) : CmLinkedList(other) {}
    CmDeque& operator=(const CmDeque& other) = default;
    CmObject* clone() const override { return new CmDeque(*this); }
};

} // namespace lumetra
