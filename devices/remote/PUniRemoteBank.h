#pragma once
// What each control of a remote's control map drives in one bank: per control a list of
// entries, each a device parameter (a value entry) or a command (a command entry). Entries
// may belong to named layers; selecting a layer makes each control that has an entry on
// it use that one. Devices and layers are kept by name and entries refer to them by
// index, so a bank binds to whatever devices exist when it becomes current.

#include "foundation/containers/CmArray.h"
#include "foundation/containers/ValueArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <string>

namespace lumetra {

class PDevice;
class PDeviceNode;
class PUniRemoteControlMap;
class PUniRemoteBank;
class PUniXmlReader;

// An entry of a bank; a plain one (kind 0) binds nothing.
class PUniDescription : public CmObject {
    LUMETRA_DECLARE_CLASS(PUniDescription, CmObject)
public:
    static constexpr int32_t kKindEmpty = 0;
    static constexpr int32_t kKindValue = 2;
    static constexpr int32_t kKindCommand = 3;

    explicit PUniDescription(int32_t layer = -1) : layer(layer) {}
    CmObject* clone() const override { return new PUniDescription(*this); }
    virtual int32_t getKind() const { return kKindEmpty; }
    virtual void getFlagsText(CmStr& text) const { text = ""; }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int32_t layer = -1; // index into the bank's layer names; -1 none
};

class PUniRemoteBankValueEntry : public PUniDescription {
    LUMETRA_DECLARE_CLASS(PUniRemoteBankValueEntry, PUniDescription)
public:
    static constexpr uint32_t kPushButton = 0x001;
    static constexpr uint32_t kToggle = 0x100;
    static constexpr uint32_t kNotAutomated = 0x200;
    static constexpr uint32_t kTouch = 0x1000;
    // Channels beside the device's own.
    static constexpr int32_t kDeviceItself = -1;
    static constexpr int32_t kSelectedChannel = -2;

    PUniRemoteBankValueEntry() = default;
    PUniRemoteBankValueEntry(int32_t layer, int32_t tag, int32_t channel, int32_t device, uint32_t flags)
        : PUniDescription(layer), tag(tag), channel(channel), device(device), flags(flags)
    {
    }
    CmObject* clone() const override { return new PUniRemoteBankValueEntry(*this); }
    int32_t getKind() const override { return kKindValue; }
    void getFlagsText(CmStr& text) const override;
    // Layer, tag, device, channel (int32 each), flags (uint32).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int32_t tag = 0;
    int32_t channel = 0;
    int32_t device = 0;
    uint32_t flags = 0;
};

class PUniRemoteBankCommandEntry : public PUniDescription {
    LUMETRA_DECLARE_CLASS(PUniRemoteBankCommandEntry, PUniDescription)
public:
    static constexpr uint32_t kPushButton = 0x001;

    PUniRemoteBankCommandEntry() = default;
    PUniRemoteBankCommandEntry(int32_t layer, const char* category, const char* action, uint32_t flags)
        : PUniDescription(layer), category(category ? category : ""), action(action ? action : ""), flags(flags)
    {
    }
    CmObject* clone() const override { return new PUniRemoteBankCommandEntry(*this); }
    int32_t getKind() const override { return kKindCommand; }
    void getFlagsText(CmStr& text) const override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    CmStr category;
    CmStr action;
    uint32_t flags = 0;
};

// The entries of one control, first first, and the one last selected by layer.
class PUniCmArray : public CmArray {
    LUMETRA_DECLARE_CLASS(PUniCmArray, CmArray)
public:
    PUniCmArray(int32_t capacity = 0, int32_t growthStep = 10) : CmArray(capacity, growthStep) {}
    CmObject* clone() const override { return new PUniCmArray(*this); }
    PUniDescription* entryAt(int32_t index) const;

    PUniDescription* current = nullptr; // not owned
};

// One element per control index: an entry list once the control has entries.
class PUniBankDescription : public CmObject {
    LUMETRA_DECLARE_CLASS(PUniBankDescription, CmObject)
public:
    explicit PUniBankDescription(PUniRemoteBank* bank = nullptr, int32_t controls = 0);
    PUniBankDescription(const PUniBankDescription& other);
    CmObject* clone() const override { return new PUniBankDescription(*this); }

    int32_t getRowCount() const { return rows_.getCount(); }
    PUniCmArray* getRow(int32_t row) const;
    // Layer -1: the row's current entry, else its first. A layer of 0 or more: the first
    // entry of that layer, which becomes the current one.
    PUniDescription* getEntry(int32_t row, int32_t layer) const;
    // Takes the entry over; false (the caller keeps it) when no list can be made.
    bool addEntry(int32_t row, PUniDescription* entry);
    // Puts the entry in place of the row's shown one (getEntry with layer -1), which is
    // released; a row with no entry gets it added. Either way it becomes the row's current
    // entry. Takes the entry over; false (the caller keeps it) when it could not be placed.
    bool replaceEntry(int32_t row, PUniDescription* entry);
    // A row for one more control at the end.
    void appendRow();
    void removeRow(int32_t row);

    // Every control that has entries: its entry line, one line per value or command entry.
    void writeXml(std::string& out) const;
    bool readXml(PUniXmlReader& reader);

    PUniRemoteBank* bank = nullptr; // not owned

private:
    CmArray rows_; // owned: a PUniCmArray or a placeholder per control
};

class PUniRemoteBank : public FShared {
    LUMETRA_DECLARE_CLASS(PUniRemoteBank, FShared)
public:
    // Becomes a dependent of the map and of each of its controls.
    explicit PUniRemoteBank(PUniRemoteControlMap* map = nullptr, const char* name = nullptr);
    PUniRemoteBank(const PUniRemoteBank&) = delete;
    PUniRemoteBank& operator=(const PUniRemoteBank&) = delete;
    ~PUniRemoteBank() override;
    // A deep copy on the same map (a shallow one would free the entries twice).
    CmObject* clone() const override;

    // Hooks of the surface remotes' banks.
    virtual bool didActivate() { return true; }
    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    virtual bool selectLayer(const char* name) { return findLayer(name) >= 0; }
    virtual int32_t getChannelShiftRange() { return 0; }
    virtual int32_t mapChannel(int32_t shiftedChannel, int32_t) { return shiftedChannel; }

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    PUniRemoteControlMap* getControlMap() const { return map_; }
    PUniBankDescription* getDescription() const { return description_; }

    void addDevice(const char* name);
    int32_t getDeviceCount() const { return deviceNames_.getCount(); }
    const CmStr* getDeviceName(int32_t index) const;
    int32_t findDevice(const char* name) const;
    bool getDeviceLabel(int32_t index, CmStr& text) const;

    bool addLayer(const char* name);
    int32_t getLayerCount() const { return layerNames_.getCount(); }
    const CmStr* getLayerName(int32_t index) const;
    int32_t findLayer(const char* name) const;

    int32_t getEntryCount() const { return description_->getRowCount(); }
    PUniDescription* getEntry(int32_t control, int32_t layer) const { return description_->getEntry(control, layer); }
    // Each takes the entry over on success; on failure the caller still owns it.
    bool addEntryAt(int32_t control, PUniDescription* entry);
    bool addEntry(const char* controlName, PUniDescription* entry);
    bool addEntryOnLayer(const char* layerName, const char* controlName, PUniDescription* entry);

    bool getControlName(int32_t control, CmStr& text) const;
    // The studio's device named at the index, null when absent.
    PDevice* findStudioDevice(int32_t deviceIndex) const;
    // The label of a value entry's channel: "Device" (-1), "Selected" (-2), else the
    // channel's name, else its number.
    void getChannelLabel(int32_t deviceIndex, int32_t channel, CmStr& text) const;
    // The name of the parameter with the tag on the entry's node; false (and empty) when
    // there is no such node or parameter.
    bool getValueLabel(int32_t deviceIndex, int32_t channel, int32_t tag, CmStr& text, int32_t maximumLength) const;
    // The node a value entry addresses as the bank list shows it: the device for -1, the
    // channel the device's selection (4000) names for -2, else the channel by number.
    PDeviceNode* findStudioNode(int32_t deviceIndex, int32_t channel) const;
    // A device whose channels are stored by their own numbers, not by their places.
    static constexpr const char* kNumberedChannelsDevice = "Yamaha DS2416";
    static bool hasNumberedChannels(const PDevice* device);
    static int32_t channelOwnNumber(const PDeviceNode* channel);

    // Follows the map: a control added gets an empty entry, one destroyed takes its row.
    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    void writeXml(std::string& out) const;
    // From just after the "bank" tag to its closing tag.
    bool readXml(PUniXmlReader& reader);

protected:
    // A subclass's clone: the entries, devices and layers into a fresh bank on the same map.
    void copyEntriesInto(PUniRemoteBank& copy) const;

private:
    void watchControls();
    void forgetControls();

    PUniRemoteControlMap* map_ = nullptr; // not owned
    PUniBankDescription* description_ = nullptr;
    CmStr name_;
    mutable ValueArray<CmStr*> deviceNames_{16, 16}; // owned (at() has no const form)
    mutable ValueArray<CmStr*> layerNames_{16, 16};  // owned
};

// The class of the generic remote's default banks.
class PUniStandardMIDIRemoteBank : public PUniRemoteBank {
    LUMETRA_DECLARE_CLASS(PUniStandardMIDIRemoteBank, PUniRemoteBank)
public:
    using PUniRemoteBank::PUniRemoteBank;
};

void registerRemoteBankClasses();

} // namespace lumetra
