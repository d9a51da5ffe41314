#pragma once
// The selection of the views that show project events. It keeps no member list of its own:
// an event is selected when its own selected flag is set, so every view of the same events
// sees the same selection. The selection counts the selected events of its holder's edit
// contexts and keeps a list of them for iteration; both are rebuilt when asked for after a
// change made them stale.

#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"

namespace lumetra {

class MEditContextHolder;
class UView;

class MEventSelection : public GSelection {
    LUMETRA_DECLARE_CLASS(MEventSelection, GSelection)
public:
    // The count must be recounted (set at construction).
    static constexpr int32_t kRecount = 0x2;

    // For creation by class name: no owner, no holder (it then counts nothing).
    MEventSelection();
    // The view owns the selection; neither is retained.
    MEventSelection(UView* view, MEditContextHolder* holder);
    MEventSelection(const MEventSelection& other);
    CmObject* clone() const override { return new MEventSelection(*this); }

    // The number of selected events of the holder's contexts, each node counted once.
    // When the holder gives no accessor for a context the count is 0 and stays stale.
    int32_t getSize() const override;
    int32_t getCount() const override { return getSize(); }
    bool isEmpty() const override { return getSize() == 0; }
    // Selects an event (true); anything else is refused.
    bool add(CmObject* object) override;
    // Deselects an event; false, as the selection holds no members to take out.
    bool remove(const CmObject* object) override;
    bool removeCurrent(CmIterator& iterator) override;
    // Deselects every event of every context.
    void removeAll() override;
    bool contains(const CmObject* object) const override;
    // Over the selected events, node by node in context order.
    CmIterator* newIterator() const override;
    int32_t getKind() const override { return kKindList; }
    // A change of the owner view or the holder's view (hint 1: the contexts changed)
    // makes the count and the list stale.
    void update(CmObject* sender, int32_t hint) override;

    MEditContextHolder* getHolder() const { return holder_; }
    bool needsRecount() const { return recount_; }

private:
    void invalidate() const;
    // False when the holder gave no accessor for a context.
    bool walkSelected(void (*visit)(CmObject* event, void* data), void* data) const;

    MEditContextHolder* holder_ = nullptr;
    mutable CmLinkedList cache_; // not owning
    mutable bool recount_ = true;
};

void registerEventSelectionClasses();

} // namespace lumetra
