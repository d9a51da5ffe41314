#pragma once
// The patch banks of installed MIDI devices: a preset is a name and the known messages that
// select the program on the instrument; a ROM bank keeps presets and sub-banks, and a root
// bank starts with the preset "Off" that selects nothing. A script bank is made from a
// patch-name script's group and cannot be edited.

#include "devices/core/PPresetBank.h"
#include "foundation/text/CmStr.h"

#include <vector>

namespace lumetra {

class MidiKnownMessage;
class PSoundScriptGroup;
class PSoundScriptPatch;

class PMidiPreset : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiPreset, FShared)
public:
    explicit PMidiPreset(const char* name = nullptr);
    PMidiPreset(const PMidiPreset& other);
    PMidiPreset& operator=(const PMidiPreset&) = delete;
    ~PMidiPreset() override;
    CmObject* clone() const override { return new PMidiPreset(*this); }

    const CmStr& getName() const { return name_; }
    bool setName(const char* name);
    int32_t getMessageCount() const { return int32_t(messages_.size()); }
    MidiKnownMessage* getMessage(int32_t index) const;
    // Retains it; a negative index appends; false for null.
    bool insertMessage(int32_t index, MidiKnownMessage* message);
    bool removeMessageAt(int32_t index);

    // Equal names and messages whose bytes match with the channel masked out: the channel
    // is the node's, not the preset's. Neither preset's messages change.
    bool isEqual(const CmObject* other) const override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void clearMessages();
    CmStr name_;
    std::vector<MidiKnownMessage*> messages_; // counted
};

class PMidiRomBank : public PPresetBank {
    LUMETRA_DECLARE_CLASS(PMidiRomBank, PPresetBank)
public:
    // A bank without a parent starts with the preset "Off".
    explicit PMidiRomBank(const char* name = nullptr, PPresetBank* parent = nullptr, bool withOff = true);
    ~PMidiRomBank() override;
    CmObject* clone() const override;

    int32_t getBankKind() const override { return 0; }
    const char* getPresetCategory() const override { return "Midi Message Presets"; }
    bool isEditable() const override { return true; }
    int32_t getPresetCount() const override { return int32_t(presets_.size()); }
    const char* getPresetName(int32_t index) const override;
    bool isMidiMessageBank() const override { return true; }
    // Refused for a missing preset, a null name and the "Off" of a root bank.
    bool setPresetName(const char* name, int32_t index) override;
    bool selectPreset(int32_t index, PDeviceNode* target) override;
    int32_t findCurrentPreset(PDeviceNode* target) override;
    bool newPreset(PDeviceNode* source, const char* name) override;
    bool removePreset(int32_t index) override;
    bool removePresets(CmContainer* list) override;
    bool canRemovePreset(int32_t) override { return true; }
    bool isPresetEditable(int32_t index) override;
    CmObject* getPresetObject(int32_t index) override { return getPreset(index); }
    int32_t indexOfPreset(const CmObject* object) override;
    // The preset's messages with the node's channel, at once on the node's port, then the
    // preset becomes the node's program.
    bool transmitPreset(CmObject* preset, PDeviceNode* target) override;
    const char* getPresetObjectName(CmObject* object) override;
    // The preset's editor from the maker the window layer installs; null without one or for
    // a missing preset.
    CmObject* createPresetEditor(int32_t index) override;
    using PresetEditorMaker = CmObject* (*)(PMidiRomBank& bank, int32_t index);
    static void setPresetEditorMaker(PresetEditorMaker maker);
    PPresetBank* newSubBank(const char* name, int32_t index) override;
    bool insertSubBank(PPresetBank* bank, int32_t index) override;
    bool removeSubBank(PPresetBank* bank) override;
    bool canHaveSubBanks() const override { return true; }

    PMidiPreset* getPreset(int32_t index) const;
    // Take over the caller's reference; announce the shift.
    bool addPreset(PMidiPreset* preset);
    bool addPresets(const std::vector<PMidiPreset*>& presets);
    bool replacePresetAt(int32_t index, PMidiPreset* preset);

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    bool isRoot() const { return !getParent(); }
    void clearPresets();
    std::vector<PMidiPreset*> presets_; // counted
};

class PSoundscriptBank : public PMidiRomBank {
    LUMETRA_DECLARE_CLASS(PSoundscriptBank, PMidiRomBank)
public:
    PSoundscriptBank() : PMidiRomBank(nullptr, nullptr, false) {}
    // Named like the group; its patches become presets and its groups sub-banks.
    PSoundscriptBank(const PSoundScriptGroup& group, PPresetBank* parent);
    CmObject* clone() const override;

    const char* getPresetCategory() const override { return "Midi Soundscript Presets"; }
    bool isEditable() const override { return false; }

    // A bank select (14-bit with both numbers, else controller 0 or 32) and a program
    // change; false for a nameless patch or one without numbers.
    bool addPatch(const PSoundScriptPatch& patch);
};

void registerMidiRomBankClasses();

} // namespace lumetra
