#pragma once
// The intrusive list of events inside a list node, kept in start order by insertSorted.

#include "foundation/containers/CmIDLinkedList.h"

namespace lumetra {

class MEvent;

class MEventList : public CmIDLinkedList {
    LUMETRA_DECLARE_CLASS(MEventList, CmIDLinkedList)
public:
    MEventList() = default;
    // The same mode, and a clone of every event in order.
    MEventList(const MEventList& other);

    CmObject* clone() const override { return new MEventList(*this); }

    MEvent* firstEvent() const;
    MEvent* lastEvent() const;

    // After every event whose start is not later: events arriving in ascending order are
    // placed without a walk, and equal starts keep their arrival order.
    bool insertSorted(MEvent* event);
    // Empties this list, releasing its events, and appends clones of the other's events;
    // the mode stays. Nothing for the list itself.
    void assign(const MEventList& other);

    // int32 count, then each event as a shared object.
    bool write(FArchive& archive) override;
    // int32 count, then up to that many events appended in order; unreadable events
    // (-97, -98) are skipped. The count is bounded by the bytes that remain. A read that
    // fails appends nothing.
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    // Appends the "Events" objects; neither sorts nor empties first.
    bool loadAttributes(FAttributes& attributes) override;
    std::ostream& printOn(std::ostream& out) const override;

    // Not linked into `list` or another list, and in no node: an event that may enter
    // `list`. The lone member of a list has no neighbours, so the list's head is asked too.
    static bool isFree(const CmIDLinkedList& list, const MEvent* event);

private:
    bool isFree(const MEvent* event) const { return isFree(*this, event); }
    bool readEvents(FArchive& archive);
    void adopt(MEvent* event);
};

} // namespace lumetra
