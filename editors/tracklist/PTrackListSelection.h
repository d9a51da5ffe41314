#pragma once
// The object selection of the track view list: an event is selected exactly when its own
// selected flag is set. The selection counts the selected events of the list's rows
// lazily, caches them for iteration and keeps a virtual group's event selected with its
// members.

#include "foundation/containers/CmArray.h"
#include "framework/GSelection.h"

namespace lumetra {

class MEvent;
class MRoot;
class PTrackViewList;

class PTrackListSelection : public GSelection {
    LUMETRA_DECLARE_CLASS(PTrackListSelection, GSelection)
public:
    static constexpr int32_t kListGrowth = 200;
    static constexpr int32_t kFactoryGrowth = 10;
    // The count is stale: the next getSize walks the rows.
    static constexpr uint32_t kStale = 0x2;

    // No viewer: its walks find no rows.
    PTrackListSelection();
    PTrackListSelection(PTrackViewList* list, MRoot* root);
    PTrackListSelection(const PTrackListSelection&) = delete;
    ~PTrackListSelection() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getKind() const override { return kKindList; }
    void update(CmObject* sender, int32_t hint) override;
    int32_t getSize() const override;
    int32_t getCount() const override { return getSize(); }
    bool isEmpty() const override { return getSize() == 0; }
    bool add(CmObject* object) override;
    bool remove(const CmObject* object) override;
    bool removeCurrent(CmIterator& iterator) override;
    void removeAll() override;
    bool contains(const CmObject* object) const override;
    CmIterator* newIterator() const override;

    bool isStale() const { return stale_; }
    int32_t getCacheGrowth() const { return cache_.getGrowthStep(); }
    int32_t getCacheCount() const { return cache_.getCount(); }

private:
    void rebuild() const;
    void changedNow();
    MEvent* groupEventOf(const MEvent* event) const;

    PTrackViewList* list_ = nullptr; // not retained
    MRoot* root_ = nullptr;          // not retained
    mutable int32_t count_ = 0;
    mutable bool stale_ = false;
    mutable CmArray cache_;
};

void registerTrackListSelectionClasses();

} // namespace lumetra
