/*
 * Keeps object pointers in a singly and a doubly linked chain, with head, tail and count updated
 * together. Insertions pass through linkAfter or linkBetween and single removals through unlink;
 * the public methods check arguments and find the spot. unlink hands back an element whose
 * reference is still the list's, which the remove methods release and removeFirst and removeLast
 * pass to the caller. Lookup by value asks the stored elements through isEqual, while removal by
 * object compares pointers. The singly linked list has to walk from the head to find a
 * predecessor, where the doubly linked one reads it from the node.
 */
#include "foundation/containers/CmLinkedList.h"

#include "foundation/object/FClass.h"

#include <memory>

namespace lumetra {

namespace {

// Walks shared by both lists; their nodes both carry `next` and `element`.
template <class Node>
Node* nodeAt(Node* head, int32_t index)
{
    // An index past the end gives null and a negative one gives the head, so callers that
    // dereference the result check the range first. With A, B, C in the chain, index 2 takes two
    // steps and gives C.
    Node* node = head;
    for (int32_t i = 0; node && i < index; ++i)
        node = node->next;
    return node;
}

template <class Node>
Node* firstEqual(Node* head, const CmObject* object)
{
    if (!object)
        return nullptr;
    // The search stops at the first match from the head, so among equal elements the earliest one
    // is found. A null argument never matches and is not passed to isEqual.
    for (Node* node = head; node; node = node->next) {
        if (node->element->isEqual(object))
            return node;
    }
    return nullptr;
}

template <class Node>
int32_t countEqual(const Node* head, const CmObject* object)
{
    // Unlike firstEqual this walks the whole chain, and an object held twice counts twice.
    int32_t n = 0;
    if (object) {
        for (const Node* node = head; node; node = node->next) {
            if (node->element->isEqual(object))
                ++n;
        }
    }
    return n;
}

// Frees a chain that is no longer reachable from its list, releasing per the list's mode.
template <class Node>
void releaseChain(const CmContainer& list, Node* node)
{
    while (node) {
        // The successor is read before the node is deleted, since the node's memory can't be
        // touched afterwards.
        Node* following = node->next;
        list.releaseElement(node->element);
        delete node;
        node = following;
    }
}

} // namespace

// --- CmLinkedList ------------------------------------------------------------------------

CmLinkedList::CmLinkedList(const CmLinkedList& other) : CmContainer(other) { copyFrom(other); }

CmLinkedList::CmLinkedList(const CmContainer& other) : CmContainer(other) { copyFrom(other); }

CmLinkedList& CmLinkedList::operator=(const CmLinkedList& other)
{
    // Without this test, assigning a list to itself would empty the source before it could be
    // copied.
    if (&other != this) {
        removeAll();
        copyFrom(other);
    }
    return *this;
}

// Runs while the list's own members still exist. Called from a destructor, removeAll resolves to
// this class's version, so an override in a subclass is not reached here.
CmLinkedList::~CmLinkedList() { removeAll(); }

CmIterator* CmLinkedList::newIterator() const { return new CmLinkedListIterator(*this); }

// Linear in the node's position. Null means the node is the head, which linkAfter and unlink read
// as "work on head_"; a node that isn't in the chain also gives null, so callers pass only nodes
// of this list.
CmLinkedList::Node* CmLinkedList::predecessorOf(const Node* node) const
{
    if (node == head_)
        return nullptr;
    Node* before = head_;
    while (before && before->next != node)
        before = before->next;
    return before;
}

void CmLinkedList::linkAfter(Node* before, CmObject* element)
{
    // The new node copies the old successor before the link to it is overwritten, otherwise the
    // rest of the chain would be lost. Putting X after A in A, B first makes X point to B, then A
    // to X.
    Node* node = new Node{before ? before->next : head_, element};
    (before ? before->next : head_) = node;
    // Also covers the empty list, where both are null and the new node becomes head and tail. A
    // null `before` on a filled list differs from the tail, which then stays.
    if (before == tail_)
        tail_ = node;
    retainElement(element);
    ++size_;
}

CmObject* CmLinkedList::unlink(Node* before, Node* node)
{
    (before ? before->next : head_) = node->next;
    // Taking out the last node moves the tail back to its predecessor. For a one-element list that
    // is null, and head_ has just become null as well.
    if (node == tail_)
        tail_ = before;
    CmObject* element = node->element;
    delete node;
    --size_;
    return element;
}

bool CmLinkedList::addLast(CmObject* element)
{
    if (!element)
        return false;
    linkAfter(tail_, element);
    return true;
}

bool CmLinkedList::addFirst(CmObject* element)
{
    if (!element)
        return false;
    linkAfter(nullptr, element);
    return true;
}

bool CmLinkedList::insertAt(int32_t index, CmObject* element)
{
    if (!element || index < 0 || index > size_)
        return false;
    // The element goes behind the node at index - 1. With count 3, index 3 links after node 2, the
    // tail, and so appends; index 0 has no predecessor and goes to the head.
    linkAfter(index == 0 ? nullptr : nodeAt(head_, index - 1), element);
    return true;
}

bool CmLinkedList::addSorted(CmObject* element)
{
    if (!element)
        return false;
    if (!head_)
        return add(element);
    // The tail is tested before the head, so input that arrives in ascending order is appended
    // without a walk. It also settles the case where all stored elements equal the new one: it
    // goes last.
    if (element->compare(tail_->element) >= 0)
        return addLast(element);
    if (element->compare(head_->element) <= 0)
        return addFirst(element);
    // The tail compares greater, so the walk ends before it.
    Node* before = head_;
    // Steps over elements that are equal or smaller. Adding 5 to 3, 5, 8 stops at the stored 5,
    // because 8 is greater, and gives 3, 5, 5, 8.
    while (before->next && element->compare(before->next->element) >= 0)
        before = before->next;
    linkAfter(before, element);
    return true;
}

bool CmLinkedList::insertAfter(const CmObject* reference, CmObject* element)
{
    if (!reference || !element)
        return false;
    Node* node = firstEqual(head_, reference);
    if (!node)
        return false;
    linkAfter(node, element);
    return true;
}

bool CmLinkedList::insertBefore(const CmObject* reference, CmObject* element)
{
    if (!reference || !element)
        return false;
    // Trails one node behind the walk, which spares a second pass to find the predecessor. It is
    // still null when the head matches, and the element then becomes the new head.
    Node* before = nullptr;
    for (Node* node = head_; node; before = node, node = node->next) {
        if (node->element->isEqual(reference)) {
            linkAfter(before, element);
            return true;
        }
    }
    return false;
}

bool CmLinkedList::insertBeforeCurrent(CmIterator& iterator, CmObject* element)
{
    Node* node = Iterator::positionIn(iterator, this);
    if (!node || !element)
        return false;
    // The iterator knows only its own node, so the predecessor costs a walk from the head.
    linkAfter(predecessorOf(node), element);
    return true;
}

bool CmLinkedList::replaceAt(int32_t index, CmObject* element)
{
    if (!element || index < 0 || index >= size_)
        return false;
    Node* node = nodeAt(head_, index);
    // Replacing an element by itself keeps it; releasing it first could destroy it.
    if (node->element != element) {
        // The new element is retained before the old one is released, so it can't be lost if the
        // old one held the last other reference to it.
        retainElement(element);
        releaseElement(node->element);
        node->element = element;
    }
    return true;
}

bool CmLinkedList::remove(const CmObject* element)
{
    if (!element || !head_)
        return false;
    return removeObject(element);
}

bool CmLinkedList::removeObject(const CmObject* element)
{
    Node* before = nullptr;
    for (Node* node = head_; node; before = node, node = node->next) {
        if (node->element == element) {
            // The node is out of the chain and the count lowered before the release, so code run
            // by the element's destruction meets a consistent list. Only the first occurrence of
            // the pointer is removed.
            releaseElement(unlink(before, node));
            return true;
        }
    }
    return false;
}

bool CmLinkedList::removeCurrent(CmIterator& iterator)
{
    Node* node = Iterator::positionIn(iterator, this);
    if (!node)
        return false;
    // Cleared before the node is deleted, so the iterator is not left holding freed memory.
    Iterator::clearPosition(iterator);
    releaseElement(unlink(predecessorOf(node), node));
    return true;
}

bool CmLinkedList::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    // For index 2 this finds node 1 and the next line unlinks its successor. The range check
    // guarantees that the successor exists, or the head when the index is 0.
    Node* before = index == 0 ? nullptr : nodeAt(head_, index - 1);
    releaseElement(unlink(before, before ? before->next : head_));
    return true;
}

void CmLinkedList::removeAll()
{
    Node* chain = head_;
    // The list is already empty when the elements are released, so a destructor that looks at it
    // finds no node about to be freed.
    head_ = tail_ = nullptr;
    size_ = 0;
    releaseChain(*this, chain);
}

CmObject* CmLinkedList::removeFirst() { return head_ ? unlink(nullptr, head_) : nullptr; }

CmObject* CmLinkedList::removeLast()
{
    // The tail pointer alone isn't enough, because the new tail has to be found by walking the
    // chain. Removing from the end is therefore linear, while removeFirst is constant.
    return tail_ ? unlink(predecessorOf(tail_), tail_) : nullptr;
}

CmObject* CmLinkedList::at(int32_t index) const
{
    if (index < 0 || index >= size_)
        return nullptr;
    return nodeAt(head_, index)->element;
}

CmObject* CmLinkedList::find(const CmObject* object) const
{
    Node* node = firstEqual(head_, object);
    return node ? node->element : nullptr;
}

bool CmLinkedList::contains(const CmObject* object) const
{
    return firstEqual(head_, object) != nullptr;
}

bool CmLinkedList::containsIdentical(const CmObject* object) const
{
    if (!object)
        return false;
    // Compares pointers, so an equal but distinct object doesn't count, and isEqual is not called.
    for (const Node* node = head_; node; node = node->next) {
        if (node->element == object)
            return true;
    }
    return false;
}

int32_t CmLinkedList::occurrencesOf(const CmObject* object) const
{
    return countEqual(head_, object);
}

bool CmLinkedList::addAll(const CmContainer& other)
{
    // A list added to itself gets its elements once more, not forever.
    const int32_t count = other.getCount();
    // newIterator hands out an object made with new, so the smart pointer deletes it on return.
    std::unique_ptr<CmIterator> it(other.newIterator());
    for (int32_t i = 0; i < count && !it->isDone(); ++i)
        add(it->next());
    return true;
}

bool CmLinkedList::seek(CmIterator& iterator, const CmObject* element) const
{
    iterator.first();
    // Matches by pointer and stops at the first occurrence, which matters when the same object is
    // held more than once.
    while (!iterator.isDone() && iterator.current() != element)
        iterator.next();
    return true;
}

// --- CmDLinkedList -----------------------------------------------------------------------

CmDLinkedList::CmDLinkedList(const CmDLinkedList& other) : CmContainer(other) { copyFrom(other); }

CmDLinkedList::CmDLinkedList(const CmContainer& other) : CmContainer(other) { copyFrom(other); }

CmDLinkedList& CmDLinkedList::operator=(const CmDLinkedList& other)
{
    if (&other != this) {
        removeAll();
        copyFrom(other);
    }
    return *this;
}

CmDLinkedList::~CmDLinkedList() { removeAll(); }

CmIterator* CmDLinkedList::newIterator() const { return new CmDLinkedListIterator(*this); }

// The two nodes must be direct neighbours, or null at an end; any node between them would drop out
// of the chain. Both null is right only for an empty list, where the new node becomes head and
// tail.
void CmDLinkedList::linkBetween(Node* before, Node* after, CmObject* element)
{
    Node* node = new Node{after, element, before};
    (before ? before->next : head_) = node;
    (after ? after->previous : tail_) = node;
    retainElement(element);
    ++size_;
}

// A missing neighbour means the list's own end pointer is updated instead, so first, last, middle
// and sole nodes need no separate cases. No walk is needed, and the element comes back unreleased.
CmObject* CmDLinkedList::unlink(Node* node)
{
    (node->previous ? node->previous->next : head_) = node->next;
    (node->next ? node->next->previous : tail_) = node->previous;
    CmObject* element = node->element;
    delete node;
    --size_;
    return element;
}

bool CmDLinkedList::addLast(CmObject* element)
{
    if (!element)
        return false;
    linkBetween(tail_, nullptr, element);
    return true;
}

bool CmDLinkedList::addFirst(CmObject* element)
{
    if (!element)
        return false;
    linkBetween(nullptr, head_, element);
    return true;
}

bool CmDLinkedList::insertAfter(const CmObject* reference, CmObject* element)
{
    if (!reference || !element)
        return false;
    Node* node = firstEqual(head_, reference);
    if (!node)
        return false;
    linkBetween(node, node->next, element);
    return true;
}

bool CmDLinkedList::insertAfterCurrent(CmIterator& iterator, CmObject* element)
{
    Node* node = Iterator::positionIn(iterator, this);
    if (!node || !element)
        return false;
    linkBetween(node, node->next, element);
    return true;
}

bool CmDLinkedList::insertBeforeCurrent(CmIterator& iterator, CmObject* element)
{
    Node* node = Iterator::positionIn(iterator, this);
    if (!node || !element)
        return false;
    linkBetween(node->previous, node, element);
    return true;
}

bool CmDLinkedList::removeObject(const CmObject* element)
{
    if (!element)
        return false;
    for (Node* node = head_; node; node = node->next) {
        if (node->element == element) {
            releaseElement(unlink(node));
            return true;
        }
    }
    return false;
}

bool CmDLinkedList::removeCurrent(CmIterator& iterator)
{
    Node* node = Iterator::positionIn(iterator, this);
    if (!node)
        return false;
    // As in the singly linked list, the iterator lets go of the node before it is freed.
    Iterator::clearPosition(iterator);
    releaseElement(unlink(node));
    return true;
}

bool CmDLinkedList::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    // nodeAt can't give null here, because the index has been checked against the count.
    releaseElement(unlink(nodeAt(head_, index)));
    return true;
}

void CmDLinkedList::removeAll()
{
    // Emptied before any element is released, so that an element's destructor never
    // meets a half-freed list.
    Node* chain = head_;
    head_ = tail_ = nullptr;
    size_ = 0;
    releaseChain(*this, chain);
}

CmObject* CmDLinkedList::removeFirst() { return head_ ? unlink(head_) : nullptr; }

CmObject* CmDLinkedList::at(int32_t index) const
{
    if (index < 0 || index >= size_)
        return nullptr;
    return nodeAt(head_, index)->element;
}

CmObject* CmDLinkedList::find(const CmObject* object) const
{
    Node* node = firstEqual(head_, object);
    return node ? node->element : nullptr;
}

bool CmDLinkedList::contains(const CmObject* object) const
{
    return firstEqual(head_, object) != nullptr;
}

int32_t CmDLinkedList::occurrencesOf(const CmObject* object) const
{
    return countEqual(head_, object);
}

void registerLinkedListClasses()
{
    // Both lists are registered with the record of CmContainer, the base they name in their class
    // declarations.
    const FClass* container = CmContainer::classRecord();
    registerClass<CmLinkedList>(container, &createDefaultInstance<CmLinkedList>);
    registerClass<CmDLinkedList>(container, &createDefaultInstance<CmDLinkedList>);
}

} // namespace lumetra
