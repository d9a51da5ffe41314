/*
 * Implements the two intrusive lists, whose elements are the links themselves, so that adding and
 * removing only rewires pointers inside those elements. In the doubly linked list insertions pass
 * through linkBetween and single removals through detach; the singly linked one must first find a
 * link's predecessor by walking from the head. Public methods check their arguments, rewire, and
 * only then release the link, because a release may delete it. Both removeAll methods empty the
 * list before the old chain is released. The head, tail and size have to change together, since
 * positions are checked against the size alone.
 */
#include "foundation/containers/CmIDLinkedList.h"

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

// Index 0 answers the head. The walk also stops at the end of the chain, so an index past it gives
// null.
template <class Link>
Link* linkAt(Link* head, int32_t index)
{
    Link* link = head;
    for (int32_t i = 0; link && i < index; ++i)
        link = link->getNext();
    return link;
}

// A doubly linked list walks from the nearer end.
CmIDLink* linkAt(CmIDLink* head, CmIDLink* tail, int32_t index, int32_t size)
{
    // With 10 links, index 7 is not below 5, so the walk starts at the tail (position 9) and takes
    // two steps back; index 3 takes three steps from the head.
    if (index < size / 2)
        return linkAt(head, index);
    CmIDLink* link = tail;
    for (int32_t i = size - 1; link && i > index; --i)
        link = link->getPrevious();
    return link;
}

// Frees a chain no longer reachable from its list; in mode 0 no link is touched.
template <class Link>
void releaseLinks(const CmContainer& list, Link* link)
{
    if (list.getOwnershipMode() == CmContainer::kModeNone)
        return;
    while (link) {
        // The successor is read first because the release may delete the link that holds it.
        Link* following = link->getNext();
        list.releaseElement(link);
        link = following;
    }
}

} // namespace

// --- CmIDLinkedList ----------------------------------------------------------------------

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& other) : CmContainer(other)
{
    copyFrom(other);
}

// Emptying happens here, while this class's head and tail still exist; the links are released or
// left alone according to the mode.
CmIDLinkedList::~CmIDLinkedList() { removeAll(); }

CmIterator* CmIDLinkedList::newIterator() const { return new CmIDLinkedListIterator(*this); }

// Decided from the link's own pointers without walking the list, so the answer means something
// only for members of this list and unlinked links.
bool CmIDLinkedList::isMember(const CmIDLink* link) const
{
    return (link == head_ || link->previous_) && (link == tail_ || link->next_);
}

// A null `before` makes the link the head and a null `after` makes it the tail; in an empty list
// both are null and the link becomes both. The neighbours must be adjacent, otherwise the links
// between them drop out of the chain.
void CmIDLinkedList::linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* link)
{
    link->previous_ = before;
    link->next_ = after;
    (before ? before->next_ : head_) = link;
    (after ? after->previous_ : tail_) = link;
    retainElement(link);
    ++size_;
}

void CmIDLinkedList::detach(CmIDLink* link)
{
    (link->previous_ ? link->previous_->next_ : head_) = link->next_;
    (link->next_ ? link->next_->previous_ : tail_) = link->previous_;
    --size_;
}

// The cast gives null for an object of another class, and addLast refuses null.
bool CmIDLinkedList::add(CmObject* element) { return addLast(dynamic_cast<CmIDLink*>(element)); }

bool CmIDLinkedList::chainsAlready(const CmObject* element) const
{
    // Only the pointers are looked at: a read link is either new (unlinked) or one this
    // archive read and chained before.
    const auto* link = dynamic_cast<const CmIDLink*>(element);
    return link && (link == head_ || link->next_ || link->previous_);
}

bool CmIDLinkedList::addLast(CmIDLink* link)
{
    if (!link)
        return false;
    linkBetween(tail_, nullptr, link);
    return true;
}

bool CmIDLinkedList::addFirst(CmIDLink* link)
{
    if (!link)
        return false;
    linkBetween(nullptr, head_, link);
    return true;
}

bool CmIDLinkedList::insertAfter(CmIDLink* after, CmIDLink* link)
{
    if (!after || !link || !head_)
        return false;
    linkBetween(after, after->next_, link);
    return true;
}

bool CmIDLinkedList::insertAfterCurrent(CmIterator& iterator, CmIDLink* link)
{
    // A null position is refused by insertAfter.
    return insertAfter(Iterator::positionIn(iterator, this), link);
}

bool CmIDLinkedList::insertBefore(CmIDLink* before, CmIDLink* link)
{
    if (!before || !link || !head_)
        return false;
    linkBetween(before->previous_, before, link);
    return true;
}

bool CmIDLinkedList::unlink(CmIDLink* link)
{
    if (!link || !head_ || !isMember(link))
        return false;
    detach(link);
    // Cleared before the release, after which the link may no longer exist. A link that survives
    // then fails isMember, so a second unlink answers false.
    link->next_ = link->previous_ = nullptr;
    releaseElement(link);
    return true;
}

bool CmIDLinkedList::containsEqual(const CmObject* object) const
{
    if (!object)
        return false;
    for (const CmIDLink* link = head_; link; link = link->next_) {
        if (link->isEqual(object))
            return true;
    }
    return false;
}

// The equal member and the link taken out may differ: an unlinked link equal to some member passes
// the first test, but unlink then refuses it and the list stays as it was.
bool CmIDLinkedList::removeEqual(CmIDLink* link)
{
    if (!link || !containsEqual(link))
        return false;
    return unlink(link);
}

bool CmIDLinkedList::remove(const CmObject* element)
{
    if (!element || !head_)
        return false;
    for (CmIDLink* link = head_; link; link = link->next_) {
        // Compares identity, not isEqual. It returns at once, since the loop could not step on
        // from a link that may have been deleted.
        if (link == element)
            return unlink(link);
    }
    return false;
}

bool CmIDLinkedList::removeCurrent(CmIterator& iterator)
{
    CmIDLink* link = Iterator::positionIn(iterator, this);
    if (!link)
        return false;
    // The iterator must let go of the link before unlink, which may delete it.
    Iterator::clearPosition(iterator);
    return unlink(link);
}

bool CmIDLinkedList::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    return unlink(linkAt(head_, tail_, index, size_));
}

void CmIDLinkedList::removeAll()
{
    // The list is already empty and consistent when the first link is released.
    CmIDLink* chain = head_;
    head_ = tail_ = nullptr;
    size_ = 0;
    releaseLinks(*this, chain);
}

CmIDLink* CmIDLinkedList::removeFirst()
{
    CmIDLink* link = head_;
    if (link)
        detach(link);
    return link;
}

CmIDLink* CmIDLinkedList::removeLast()
{
    CmIDLink* link = tail_;
    if (link)
        detach(link);
    return link;
}

CmObject* CmIDLinkedList::at(int32_t index) const
{
    if (index < 0 || index >= size_)
        return nullptr;
    return linkAt(head_, tail_, index, size_);
}

void CmIDLinkedList::copyFrom(const CmContainer& other) { copyClonesOnly(other); }

bool CmIDLinkedList::takeOver(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    // Must come before the mode is taken over: the old links are released under the mode they were
    // held in.
    removeAll();
    mode_ = other.mode_;
    head_ = other.head_;
    tail_ = other.tail_;
    size_ = other.size_;
    // The links move without being retained or released, so the other list has to forget them;
    // otherwise both lists would release the same chain.
    other.head_ = other.tail_ = nullptr;
    other.size_ = 0;
    return true;
}

// --- CmILinkedList -----------------------------------------------------------------------

CmILinkedList::CmILinkedList(const CmContainer& other) : CmContainer(other) { copyFrom(other); }

CmILinkedList::~CmILinkedList() { removeAll(); }

CmIterator* CmILinkedList::newIterator() const { return new CmILinkedListIterator(*this); }

// Null for the head, and also for a link the walk does not meet. The cost grows with the link's
// position.
CmILink* CmILinkedList::previousOf(const CmILink* link) const
{
    if (link == head_)
        return nullptr;
    CmILink* before = head_;
    while (before && before->next_ != link)
        before = before->next_;
    return before;
}

CmILink* CmILinkedList::detach(CmILink* before, CmILink* link)
{
    (before ? before->next_ : head_) = link->next_;
    // Taking out the only link has a null `before`, so head and tail both become null.
    if (link == tail_)
        tail_ = before;
    --size_;
    return link;
}

bool CmILinkedList::add(CmObject* element) { return addLast(dynamic_cast<CmILink*>(element)); }

bool CmILinkedList::chainsAlready(const CmObject* element) const
{
    const auto* link = dynamic_cast<const CmILink*>(element);
    return link && (link == tail_ || link->next_);
}

bool CmILinkedList::addLast(CmILink* link)
{
    if (!link)
        return false;
    // Walks end at a null next, not at the tail, so an old reference left here would lead them
    // beyond the list.
    link->next_ = nullptr;
    (tail_ ? tail_->next_ : head_) = link;
    tail_ = link;
    retainElement(link);
    ++size_;
    return true;
}

// The walk carries the predecessor along, so detach needs no second search. The argument is only
// compared by address until it is found, and the release comes after the link has left the chain.
bool CmILinkedList::removeMember(const CmILink* link)
{
    CmILink* before = nullptr;
    for (CmILink* member = head_; member; before = member, member = member->next_) {
        if (member == link) {
            releaseElement(detach(before, member));
            return true;
        }
    }
    return false;
}

bool CmILinkedList::removeObject(const CmILink* link)
{
    return link && removeMember(link);
}

bool CmILinkedList::remove(const CmObject* element)
{
    if (!element || !head_)
        return false;
    return removeObject(dynamic_cast<const CmILink*>(element));
}

bool CmILinkedList::removeCurrent(CmIterator& iterator)
{
    CmILink* link = Iterator::positionIn(iterator, this);
    if (!link)
        return false;
    // Done first because removeMember may delete the link the iterator stands on.
    Iterator::clearPosition(iterator);
    return removeMember(link);
}

bool CmILinkedList::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    return removeMember(linkAt(head_, index));
}

void CmILinkedList::removeAll()
{
    CmILink* chain = head_;
    head_ = tail_ = nullptr;
    size_ = 0;
    releaseLinks(*this, chain);
}

CmILink* CmILinkedList::removeFirst() { return head_ ? detach(nullptr, head_) : nullptr; }

CmILink* CmILinkedList::removeLast()
{
    // The new tail is found by walking from the head, so this takes longer as the list grows,
    // unlike removeFirst.
    return tail_ ? detach(previousOf(tail_), tail_) : nullptr;
}

CmObject* CmILinkedList::at(int32_t index) const
{
    if (index < 0 || index >= size_)
        return nullptr;
    return linkAt(head_, index);
}

void CmILinkedList::copyFrom(const CmContainer& other) { copyClonesOnly(other); }

void registerIntrusiveListClasses()
{
    const FClass* object = CmObject::classRecord();
    registerClass<CmIDLink>(object, &createDefaultInstance<CmIDLink>);
    registerClass<CmILink>(object, &createDefaultInstance<CmILink>);
    const FClass* container = CmContainer::classRecord();
    registerClass<CmIDLinkedList>(container, &createDefaultInstance<CmIDLinkedList>);
    registerClass<CmILinkedList>(container, &createDefaultInstance<CmILinkedList>);
}

} // namespace lumetra
