#pragma once
// The list selection of event views: its members are events whose selected flag it sets
// while they belong to it.

#include "framework/GSelection.h"

namespace lumetra {

class MEditContextHolder;
class UView;

class MEventSelection : public GSelectionList {
    LUMETRA_DECLARE_CLASS(MEventSelection, GSelectionList)
public:
    // The view owns the selection; neither is retained.
    MEventSelection(UView* view, MEditContextHolder* holder);
    MEventSelection(const MEventSelection& other) = default;
    CmObject* clone() const override { return new MEventSelection(*this); }

    // Only events join; each is flagged selected while it is a member.
    bool add(CmObject* object) override;
    bool remove(const CmObject* object) override;
    bool removeCurrent(CmIterator& iterator) override;
    void removeAll() override;

    MEditContextHolder* getHolder() const { return holder_; }

private:
    MEditContextHolder* holder_;
};

void registerEventSelectionClasses();

} // namespace lumetra
