#pragma once
// The iterator of every chained list: its position is a node of the list (or, in the
// intrusive lists, a link), null when done. A new iterator stands on the head.
//
// The list befriends its iterator and gives it head_, tail_ and three steps:
//   static CmObject* elementOf(Position*)   the element at a position
//   static Position* nextOf(Position*)      one step forward
//   Position* previousOf(Position*) const   one step back (null before the head)

#include "foundation/containers/CmContainer.h"

namespace lumetra {

template <class List, class Position>
class CmChainIterator : public CmIterator {
public:
    explicit CmChainIterator(const List& list) : list_(&list), position_(list.head_) {}

    bool isDone() const override { return position_ == nullptr; }
    CmObject* current() const override
    {
        return position_ ? List::elementOf(position_) : nullptr;
    }
    CmObject* next() override
    {
        CmObject* element = current();
        if (position_)
            position_ = List::nextOf(position_);
        return element;
    }
    CmObject* previous() override
    {
        CmObject* element = current();
        if (position_)
            position_ = list_->previousOf(position_);
        return element;
    }
    void first() override { position_ = list_->head_; }
    void last() override { position_ = list_->tail_; }

    // The position of an iterator over this very list; null for any other iterator.
    static Position* positionIn(const CmIterator& iterator, const List* list)
    {
        const auto* it = dynamic_cast<const CmChainIterator*>(&iterator);
        return it && it->list_ == list ? it->position_ : nullptr;
    }
    // Leaves an iterator whose position is being removed done.
    static void clearPosition(CmIterator& iterator)
    {
        static_cast<CmChainIterator&>(iterator).position_ = nullptr;
    }

private:
    const List* list_;
    Position* position_;
};

} // namespace lumetra
