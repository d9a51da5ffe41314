#pragma once
// What the user has selected in a viewer: a container of the selected objects (not
// retained) with an owner told of every change, a switch that holds notifications back
// during a batch of changes, and a kind that tools test.

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"

namespace lumetra {

class GSelection : public CmContainer {
    LUMETRA_DECLARE_CLASS(GSelection, CmContainer)
public:
    static constexpr int32_t kNotifying = 1;
    // Kinds.
    static constexpr int32_t kKindList = 1;
    static constexpr int32_t kKindRange = 2;

    // Empty, notifying; the owner is not retained.
    explicit GSelection(CmObject* owner) : owner_(owner) {}
    GSelection(const GSelection& other) : CmContainer(other), owner_(other.owner_), flags_(other.flags_) {}
    GSelection& operator=(const GSelection&) = delete;

    CmObject* getOwner() const { return owner_; }
    void setOwner(CmObject* owner) { owner_ = owner; }
    int32_t getFlags() const { return flags_; }
    bool isNotifying() const { return flags_ & kNotifying; }

    // Tells the owner, after the dependents, with (this, 1).
    void didChange() override;
    // A selection removes nothing by index.
    bool removeAt(int32_t) override { return false; }

    virtual int32_t getKind() const = 0;
    // Turning notifying on announces one change at once, whatever changed meanwhile.
    virtual void setNotifying(bool on);

protected:
    // The deferred change 1 that every edit makes while notifying.
    void announce();

private:
    CmObject* owner_;
    int32_t flags_ = kNotifying;
};

class GSelectionList : public GSelection {
    LUMETRA_DECLARE_CLASS(GSelectionList, GSelection)
public:
    explicit GSelectionList(CmObject* owner = nullptr) : GSelection(owner) {}
    // The same objects in the same order, owner and flags.
    GSelectionList(const GSelectionList& other);
    GSelectionList& operator=(const GSelectionList&) = delete;

    CmObject* clone() const override { return new GSelectionList(*this); }

    // Each object is held once, by identity; a second add answers false and tells nobody.
    bool add(CmObject* object) override;
    bool remove(const CmObject* object) override;
    // The iterator must come from newIterator.
    bool removeCurrent(CmIterator& iterator) override;
    void removeAll() override;
    bool contains(const CmObject* object) const override;
    // In the order of selection.
    CmIterator* newIterator() const override { return list_.newIterator(); }
    int32_t getKind() const override { return kKindList; }

private:
    CmDLinkedList list_;
};

void registerSelectionClasses();

} // namespace lumetra
