#pragma once
// Intrusive lists: the elements are link objects that carry their own chaining, so the
// list allocates nothing per element. CmIDLinkedList chains CmIDLink (next and previous),
// CmILinkedList chains CmILink (next only). A link is in one list at a time.
//
// A plain link's retain does nothing and its release deletes it, so in modes 1 and 2 a
// link that leaves its list is deleted unless its class overrides release.
//
// The lists are not searched by equality through the protocol (find, contains and
// occurrencesOf answer null, false and 0); CmIDLinkedList::containsEqual does that.
// Iteration and removal behave as in the linked lists: removing the link that next has
// just answered is safe; removing the link at the position leaves the iterator invalid
// (done after removeCurrent).

#include "foundation/containers/CmChainIterator.h"

namespace lumetra {

class CmIDLinkedList;
class CmILinkedList;

class CmIDLink : public CmObject {
    LUMETRA_DECLARE_CLASS(CmIDLink, CmObject)
public:
    CmIDLink() = default;
    // A copy is a new, unlinked link: chaining belongs to the list, not to the contents.
    CmIDLink(const CmIDLink& other) : CmObject(other) {}
    CmIDLink& operator=(const CmIDLink&) { return *this; }
    CmObject* clone() const override { return new CmIDLink(*this); }

    CmIDLink* getNext() const { return next_; }
    CmIDLink* getPrevious() const { return previous_; }

private:
    friend class CmIDLinkedList;
    CmIDLink* next_ = nullptr;
    CmIDLink* previous_ = nullptr;
};

class CmILink : public CmObject {
    LUMETRA_DECLARE_CLASS(CmILink, CmObject)
public:
    CmILink() = default;
    CmILink(const CmILink& other) : CmObject(other) {}
    CmILink& operator=(const CmILink&) { return *this; }
    CmObject* clone() const override { return new CmILink(*this); }

    CmILink* getNext() const { return next_; }

private:
    friend class CmILinkedList;
    CmILink* next_ = nullptr;
};

class CmIDLinkedListIterator : public CmChainIterator<CmIDLinkedList, CmIDLink> {
public:
    using CmChainIterator::CmChainIterator;
};

class CmIDLinkedList : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmIDLinkedList, CmContainer)
public:
    CmIDLinkedList() = default;
    // Empty, then copyFrom (meaningful in mode 1 only, see copyFrom).
    CmIDLinkedList(const CmIDLinkedList& other);
    CmIDLinkedList& operator=(const CmIDLinkedList&) = delete;
    ~CmIDLinkedList() override;

    CmObject* clone() const override { return new CmIDLinkedList(*this); }

    CmIDLink* getFirst() const { return head_; }
    CmIDLink* getLast() const { return tail_; }

    // Refuses anything that is not a CmIDLink.
    bool add(CmObject* element) override;
    bool append(CmIDLink* link) { return addLast(link); }
    bool addLast(CmIDLink* link);
    bool addFirst(CmIDLink* link);
    // Links `link` right after (before) the member `after` (`before`).
    bool insertAfter(CmIDLink* after, CmIDLink* link);
    bool insertAfterCurrent(CmIterator& iterator, CmIDLink* link);
    bool insertBefore(CmIDLink* before, CmIDLink* link);

    // Takes a member out, clears its references and releases it per mode. A link counts
    // as a member when it is the head or has a previous link, and is the tail or has a
    // next link; callers pass only members of this list or unlinked links.
    bool unlink(CmIDLink* link);
    // Unlinks the given link itself when some member is equal to it.
    bool removeEqual(CmIDLink* link);
    bool containsEqual(const CmObject* object) const;

    // Takes this very link out when it is a member (unlink); false otherwise.
    bool remove(const CmObject* element) override;
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // Releases every link in modes 1 and 2 and touches none in mode 0; the links' own
    // references stay as they were.
    void removeAll() override;
    // Unlink and answer the head (tail) unreleased; its own references stay as they were.
    CmIDLink* removeFirst();
    CmIDLink* removeLast();

    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject*) const override { return nullptr; }
    bool contains(const CmObject*) const override { return false; }
    int32_t occurrencesOf(const CmObject*) const override { return 0; }
    CmIterator* newIterator() const override;
    // A link can be in one list only: in mode 1 the copy holds clones; in modes 0 and 2
    // only the mode is taken over, since adding the source's own links would tear them
    // out of the source.
    void copyFrom(const CmContainer& other) override;

    // Takes over the other list's mode and links, after emptying this one; the other is
    // left empty. False for the list itself.
    bool takeOver(CmIDLinkedList& other);

protected:
    // A read link with a neighbour, or this list's only one, is chained already.
    bool chainsAlready(const CmObject* element) const override;
    bool chainsItsElements() const override { return true; }

private:
    using Iterator = CmChainIterator<CmIDLinkedList, CmIDLink>;
    friend Iterator;
    static CmObject* elementOf(CmIDLink* link) { return link; }
    static CmIDLink* nextOf(CmIDLink* link) { return link->next_; }
    CmIDLink* previousOf(const CmIDLink* link) const { return link->previous_; }
    bool isMember(const CmIDLink* link) const;
    void linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* link);
    // Joins the neighbours of a member and takes it out, without touching its own
    // references or releasing it.
    void detach(CmIDLink* link);

    CmIDLink* head_ = nullptr;
    CmIDLink* tail_ = nullptr;
};

// Walks back by finding the predecessor from the head.
class CmILinkedListIterator : public CmChainIterator<CmILinkedList, CmILink> {
public:
    using CmChainIterator::CmChainIterator;
};

class CmILinkedList : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmILinkedList, CmContainer)
public:
    CmILinkedList() = default;
    // Empty, then copyFrom (meaningful in mode 1 only, as for CmIDLinkedList).
    explicit CmILinkedList(const CmContainer& other);
    CmILinkedList(const CmILinkedList& other) : CmILinkedList(static_cast<const CmContainer&>(other)) {}
    CmILinkedList& operator=(const CmILinkedList&) = delete;
    ~CmILinkedList() override;

    CmObject* clone() const override { return new CmILinkedList(*this); }

    CmILink* getFirst() const { return head_; }
    CmILink* getLast() const { return tail_; }

    // Refuses anything that is not a CmILink. The appended link becomes the tail and its
    // next reference is cleared (a link removed earlier keeps its old one).
    bool add(CmObject* element) override;
    bool addLast(CmILink* link);

    // Takes this very link out (its predecessor found from the head) and releases it per
    // mode; false when it is no member. The link's own next stays as it was.
    bool removeObject(const CmILink* link);
    bool remove(const CmObject* element) override;
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmILink* removeFirst();
    CmILink* removeLast();

    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject*) const override { return nullptr; }
    bool contains(const CmObject*) const override { return false; }
    int32_t occurrencesOf(const CmObject*) const override { return 0; }
    CmIterator* newIterator() const override;
    void copyFrom(const CmContainer& other) override;

protected:
    // A read link with a successor, or this list's tail, is chained already.
    bool chainsAlready(const CmObject* element) const override;
    bool chainsItsElements() const override { return true; }

private:
    using Iterator = CmChainIterator<CmILinkedList, CmILink>;
    friend Iterator;
    static CmObject* elementOf(CmILink* link) { return link; }
    static CmILink* nextOf(CmILink* link) { return link->next_; }
    CmILink* previousOf(const CmILink* link) const;
    // Unlinks `link`, whose predecessor is `before` (null for the head), unreleased.
    CmILink* detach(CmILink* before, CmILink* link);
    bool removeMember(const CmILink* link);

    CmILink* head_ = nullptr;
    CmILink* tail_ = nullptr;
};

} // namespace lumetra
