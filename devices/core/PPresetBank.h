#pragma once
// The common base of every bank of presets. A bank is a tree node with presets of its own
// and sub-banks as children; every preset of a tree of banks has one global index, its own
// bank's presets before those of its sub-banks, depth first. Subclasses keep the presets
// and apply them; the base numbers them and tells the root's observers when the numbering
// shifts.

#include <cstdint>

#include "persistence/tree/FNode.h"

namespace lumetra {

class CmContainer;
class PDeviceNode;

class PPresetBank : public FNode {
    LUMETRA_DECLARE_CLASS(PPresetBank, FNode)
public:
    PPresetBank(const char* name = nullptr, FNode* parent = nullptr);
    PPresetBank(const PPresetBank&) = delete;
    PPresetBank& operator=(const PPresetBank&) = delete;
    // Tells the dependents with hint 2 first.
    ~PPresetBank() override;

    // Own presets plus those of every sub-bank.
    int32_t getTotalCount() const;
    int32_t countAll() const { return getTotalCount(); }
    int32_t getBaseIndex() const;
    // -1 when the index is not below the own count.
    int32_t toGlobalIndex(int32_t index) const;
    // The bank holding the index (counted from this bank's first preset) and the index in
    // it; null, local 0, beyond the total.
    PPresetBank* findBankOfIndex(int32_t index, int32_t& local);
    PPresetBank* findBankForIndex(int32_t index, int32_t& local) { return findBankOfIndex(index, local); }
    // -1 when no bank of this tree holds the object.
    int32_t findGlobalIndex(const CmObject* preset);
    // Meaningful inside the root's change notification (hint 1) only.
    void getIndexShift(int32_t& first, int32_t& delta) const;
    void getLastChange(int32_t& first, int32_t& delta) const { getIndexShift(first, delta); }
    // Announces a shift of the numbering at first by delta through the root.
    void notifyIndexShift(int32_t first, int32_t delta);
    // The preset the target uses now.
    int32_t getCurrentIndex(PDeviceNode* target) { return findCurrentPreset(target); }

    virtual int32_t getBankKind() const = 0;
    virtual const char* getPresetCategory() const { return nullptr; }
    virtual bool isEditable() const { return false; }
    virtual bool rename(const char* name);
    virtual int32_t getPresetCount() const = 0;
    virtual const char* getPresetName(int32_t index) const = 0;
    virtual bool isMidiMessageBank() const { return false; }
    virtual bool setPresetName(const char*, int32_t) { return false; }
    // Sets the target's preset choice to the preset's global index.
    virtual bool selectPreset(int32_t index, PDeviceNode* target);
    // The global index of the target's current preset, -1 when none.
    virtual int32_t findCurrentPreset(PDeviceNode* target) = 0;
    virtual bool newPreset(PDeviceNode*, const char*) { return false; }
    virtual bool replacePreset(int32_t, PDeviceNode*, const char*) { return false; }
    virtual bool removePreset(int32_t) { return false; }
    virtual bool removePresets(CmContainer* list);
    virtual bool canRemovePreset(int32_t) { return false; }
    virtual CmObject* createPresetEditor(int32_t) { return nullptr; }
    virtual bool isPresetEditable(int32_t) { return false; }
    virtual CmObject* getPresetObject(int32_t) { return nullptr; }
    virtual int32_t indexOfPreset(const CmObject*) { return -1; }
    virtual bool transmitPreset(CmObject*, PDeviceNode*) { return false; }
    virtual const char* getPresetObjectName(CmObject*) { return nullptr; }
    virtual int32_t findProgram(int32_t, int32_t) { return -1; }
    // The global index of the preset that the program and bank numbers select; -1 when
    // none does.
    virtual int32_t lookupPreset(int8_t, int16_t) { return -1; }
    virtual const char* getTitle() const { return nullptr; }
    virtual int32_t getSubBankCount() const { return getChildCount(); }
    virtual FNode* getSubBank(int32_t index) const { return getChild(index); }
    virtual PPresetBank* newSubBank(const char*, int32_t) { return nullptr; }
    virtual bool insertSubBank(PPresetBank*, int32_t) { return false; }
    virtual bool removeSubBank(PPresetBank*) { return false; }
    virtual bool canHaveSubBanks() const { return false; }
    virtual bool isTrackRecallable() const { return true; }

    // Stores nothing in object archives.
    bool read(FArchive&) override { return true; }
    bool write(FArchive&) override { return true; }

private:
    PPresetBank* parentBank() const;

    int32_t indexShiftFirst_ = 0;
    int32_t indexShiftDelta_ = 0;
};

void registerPresetBankClasses();

} // namespace lumetra
