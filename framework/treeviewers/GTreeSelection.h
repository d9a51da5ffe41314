#pragma once
// The selection of a tree viewer: the selected entries in the order they were selected
// (the first is the anchor of range selections, the last the lead). Each listed entry
// holds a reference, so that an entry the tree drops cannot dangle here until the viewers
// take it out on the tree's notice. Membership answers for an
// entry and for the data object it shows, and iterating yields the data objects (an entry
// without one stands for itself).

#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"

namespace lumetra {

class GTreeEntry;

class GTreeSelection : public GSelection {
    LUMETRA_DECLARE_CLASS(GTreeSelection, GSelection)
public:
    explicit GTreeSelection(CmObject* owner = nullptr);
    // The same entries (not copied), owner and flags.
    GTreeSelection(const GTreeSelection& other);
    GTreeSelection& operator=(const GTreeSelection&) = delete;
    CmObject* clone() const override { return new GTreeSelection(*this); }

    // While notifying an entry is held once; with notifying off duplicates are taken
    // unchecked (a batch of changes).
    bool add(CmObject* entry) override;
    // Unlinks one occurrence of that very entry.
    bool remove(const CmObject* entry) override;
    // Removes the entry the iterator stands on (its current entry, not the data object
    // it yields); the iterator must come from newIterator.
    bool removeCurrent(CmIterator& iterator) override;
    void removeAll() override;
    // An entry, or the data object of a selected entry.
    bool contains(const CmObject* object) const override;
    CmIterator* newIterator() const override;
    int32_t getKind() const override { return kKindList; }

    // The selected entries themselves, in selection order.
    const CmLinkedList& getEntries() const { return entries_; }
    GTreeEntry* getFirstEntry() const;
    GTreeEntry* getLastEntry() const;
    // By identity.
    bool containsEntry(const GTreeEntry* entry) const;

private:
    CmLinkedList entries_; // shared: one reference per listing
};

// Walks a tree selection: the current object is the entry's data object, else the entry.
class GTreeSelectionIterator : public CmIterator {
public:
    explicit GTreeSelectionIterator(const GTreeSelection* selection);
    ~GTreeSelectionIterator() override;
    GTreeSelectionIterator(const GTreeSelectionIterator&) = delete;
    GTreeSelectionIterator& operator=(const GTreeSelectionIterator&) = delete;

    bool isDone() const override { return inner_->isDone(); }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override { inner_->first(); }
    void last() override { inner_->last(); }

    // The entry the iterator stands on.
    GTreeEntry* currentEntry() const;
    CmIterator& inner() { return *inner_; }
    const GTreeSelection* getSelection() const { return selection_; }

private:
    const GTreeSelection* selection_;
    CmIterator* inner_;
};

void registerTreeSelectionClass();

} // namespace lumetra
