#pragma once
// The tree informer of preset browsers: a device lists its preset banks, a bank its
// sub-banks and then one PBrowsePreset per preset. Presets are applied to the device an
// entry belongs to, which subclasses may find their own way.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "framework/trees/GTreeInformer.h"

namespace lumetra {

class GTreeEntry;
class PDeviceNode;
class PPresetBank;

// One preset of a bank as an entry of a tree: not counted, its release deletes it.
class PBrowsePreset : public CmObject {
    LUMETRA_DECLARE_CLASS(PBrowsePreset, CmObject)
public:
    PBrowsePreset(PPresetBank* bank = nullptr, const char* name = nullptr, int32_t index = -1)
        : bank_(bank), name_(name ? name : ""), index_(index)
    {
    }
    PPresetBank* getBank() const { return bank_; }
    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    // The local index in its bank.
    int32_t getIndex() const { return index_; }

private:
    PPresetBank* bank_; // not counted: the tree holds the bank's entry
    CmStr name_;
    int32_t index_;
};

class PPresetInformerBase : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(PPresetInformerBase, GTreeInformer)
public:
    explicit PPresetInformerBase(GTree* tree = nullptr, int32_t options = 0) : GTreeInformer(tree, options) {}
    CmObject* clone() const override { return nullptr; }

    bool getTitle(CmObject* object, CmStr& title) override;
    bool hasChildren(CmObject* object) override;
    // A preset shows "bmDevtreePresetOpen", a bank "bmDevtreePresetSlotOpen" (the skin's).
    bool getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon) override;
    bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags) override;

    // The device of the nearest entry at or above this one that holds one; null at the top.
    virtual PDeviceNode* getDeviceForEntry(GTreeEntry* entry);
    // Selects a preset entry's preset for its device; false for other entries.
    bool applyPreset(GTreeEntry* entry);
    // A preset entry whose preset its device uses now.
    bool isActivePreset(GTreeEntry* entry);
    // The global index the device uses in the bank's numbering: its preset choice, else
    // the bank's own answer; -1 when none.
    static int32_t currentIndexOf(PDeviceNode* device, PPresetBank* bank);
    // The bank of the entry or of its nearest ancestor that holds one; null when none.
    static PPresetBank* findBankOfEntry(GTreeEntry* entry);

protected:
    // The bank's sub-banks, then its presets as new PBrowsePreset objects (the tree takes
    // them over).
    static void listBank(PPresetBank* bank, CmContainer& list);
};

void registerPresetInformerClasses();

} // namespace lumetra
