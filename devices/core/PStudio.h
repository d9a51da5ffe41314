#pragma once
// The one studio: the list of devices and the device tree they hang in, the ports the
// devices register, the value objects that pick ports, the recorded connections (also
// those whose far end is not present yet) and a registry of named service objects. Main
// thread only; real-time threads reach devices and ports directly, never these lists.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/core/PPanelMaker.h"
#include "devices/core/PortReference.h"
#include "devices/core/SoloMuteSwitch.h"
#include "framework/GModel.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class FArchive;
class FStream;
class PDevice;
class PDeviceNode;
class PDeviceTree;
class PPort;
class PPortValue;
class PStudioSetup;
class UMenu;
class UWindow;

// Where the studio reads the keyboard's modifier bits (1 Shift, 2 Option, 4 Command,
// 8 Control): now, and as they were at the last input event. Until the event controller
// provides them, code installs a source; without one both are 0.
class PModifierSource {
public:
    virtual uint32_t getModifiers() = 0;
    virtual uint32_t getLastModifiers() = 0;

    // Not owned; null goes back to none.
    static void set(PModifierSource* source);
    static PModifierSource* get();
    static uint32_t current();
    static uint32_t last();

protected:
    ~PModifierSource() = default;
};

// One entry of the device list.
struct PDeviceDescription {
    // Device-list flags.
    static constexpr uint32_t kFixed = 1;
    static constexpr uint32_t kProjectDevice = 2;
    static constexpr uint32_t kNotListed = 4;
    static constexpr uint32_t kNotSaved = 8;

    PDevice* device; // counted
    uint32_t flags;
};

// One recorded connection: the port that asked for it, the port it reached (null while
// pending) and the far end by device and port name.
struct PConnection {
    PPort* ownPort = nullptr; // null once that port unregistered
    PPort* peerPort = nullptr;
    PortReference target;
};

class PStudio : public GModel {
    LUMETRA_DECLARE_CLASS(PStudio, GModel)
public:
    // Change hints.
    static constexpr int32_t kHintDevicesChanged = 102;
    static constexpr int32_t kHintPanelsChanged = 103;
    static constexpr int32_t kHintPortsChanged = 104;
    // Device kinds of the port filter.
    static constexpr int32_t kKindInstruments = 1;
    static constexpr int32_t kKindInterfaces = 2;
    static constexpr int32_t kKindParameterDevices = 4;
    static constexpr int32_t kKindDrumMaps = 8;
    static constexpr int32_t kKindSynths = 16;
    static constexpr int32_t kKindLinkDevices = 32;
    // Owner tags of the two lamps.
    static constexpr int32_t kMuteLampTag = 0x12001;
    static constexpr int32_t kSoloLampTag = 0x12002;
    // The modifier bits the studio asks for.
    static constexpr uint32_t kShiftKey = 1;
    static constexpr uint32_t kCommandKey = 4;

    // Becomes the studio global.
    PStudio();
    PStudio(const PStudio&) = delete;
    PStudio& operator=(const PStudio&) = delete;
    // Devices still listed are released; the global is cleared when it is this studio.
    ~PStudio() override;
    CmObject* clone() const override { return nullptr; }

    // The studio global; null before the first studio and after it went.
    static PStudio* getStudio();

    // Device list. addDevice takes over the caller's reference. Adding, removing and
    // renaming announce kHintDevicesChanged.
    int32_t addDevice(PDevice* device, uint32_t flags);
    bool removeDevice(PDevice* device);
    void renameDevice(PDevice* device, const char* name);
    void renamePort(PPort* port, const char* name);
    PDevice* findDeviceByName(const char* name) const;
    PDevice* findDeviceOfClass(const char* className) const;
    PDevice* getDevice(int32_t index) const;
    int32_t getDeviceCount() const { return int32_t(devices_.size()); }
    uint32_t getDeviceFlags(const PDevice* device) const;
    // The flags of the index-th entry (0 past the ends), without a search.
    uint32_t getDeviceFlagsAt(int32_t index) const;
    // A stored node path, resolved from the device tree's root (at most 64 levels).
    PDeviceNode* findNodeByPath(FStream& stream) const;
    PDeviceTree* getDeviceTree() const { return tree_; }

    int32_t activate();
    int32_t deactivate();
    bool isActive() const { return active_; }
    int32_t suspendDevices(bool flag);
    int32_t resumeDevices(bool flag);
    bool isSuspended() const { return suspended_; }
    int32_t resetDevices();
    int32_t clear();

    // Ports.
    // While one lives, the port values hear of ports registered and unregistered once, when
    // the last one ends, rather than at every port: for a device that changes many at once.
    class PortBatch {
    public:
        explicit PortBatch(PStudio* studio);
        ~PortBatch();
        PortBatch(const PortBatch&) = delete;
        PortBatch& operator=(const PortBatch&) = delete;

    private:
        PStudio* studio_;
    };
    int32_t registerPort(PPort* port);
    bool unregisterPort(PPort* port);
    int32_t getRegisteredPortCount() const { return int32_t(ports_.size()); }
    // The index-th candidate, counted from 1; null for 0 or past the last.
    PPort* getPort(int32_t index, bool wantInput, const char* eventClass, int32_t flags) const;
    int32_t countPorts(bool wantInput, const char* eventClass, int32_t flags) const;
    // Every candidate in order (what getPort answers for 1, 2, ...).
    void collectPorts(bool wantInput, const char* eventClass, int32_t flags, std::vector<PPort*>& out) const;
    bool isPortExcluded(const PPort* port, int32_t flags) const;
    PPort* findConnectedPort(const PPort* port) const;
    void setDefaultInputPort(PPort* port) { defaultInput_ = port; }
    PPort* getDefaultInputPort() const { return defaultInput_; }
    void setDefaultOutputPort(PPort* port) { defaultOutput_ = port; }
    PPort* getDefaultOutputPort() const { return defaultOutput_; }
    // The same two defaults by what they are to MIDI: the default MIDI output is an input
    // port of its device (an output socket), the default MIDI input an output port.
    void setDefaultMidiOutput(PPort* port) { setDefaultInputPort(port); }
    PPort* getDefaultMidiOutput() const { return getDefaultInputPort(); }
    void setDefaultMidiInput(PPort* port) { setDefaultOutputPort(port); }
    PPort* getDefaultMidiInput() const { return getDefaultOutputPort(); }
    // The values that pick ports list themselves here (not counted) to hear of port changes.
    void addPortValue(CmObject* value);
    void removePortValue(CmObject* value);
    void notifyPortValues(int32_t hint);
    // A new port value for the port; it lists itself with the studio. The caller owns it.
    PPortValue* createPortValue(PPort* port, const char* eventClass, int32_t flags);

    // Connections.
    bool addConnection(PPort* port, const PortReference& target);
    bool removeConnection(PPort* port, const PortReference& target);
    void resolveConnections();
    int32_t getConnectionCount() const { return int32_t(connections_.size()); }
    const PConnection* getConnection(int32_t index) const;
    PConnection* getConnection(int32_t index)
    {
        return const_cast<PConnection*>(static_cast<const PStudio*>(this)->getConnection(index));
    }
    // The dialog that assigns ports to the missing MIDI targets, run only when there is one;
    // true when it ran.
    bool showPendingConnections();
    // Kind 100 is the "Device Setup" dialog, none while one is open; the caller runs and
    // releases it. Other kinds make nothing.
    static constexpr int32_t kSetupWindowKind = 100;
    UWindow* createWindow(int32_t kind);
    // Makes, runs and releases the setup dialog; false when none was made.
    bool openSetupDialog();

    // Named objects; the registry owns what it stores.
    bool registerByName(CmObject* object, const char* name);
    CmObject* lookupByName(const char* name) const;
    // The previewer of a media class, found under the class's name; a later one takes the
    // place of the one before (released). The studio keeps a reference.
    bool addPreviewer(FShared* previewer, const char* mediaClass);

    // The settings store, section version 0.
    int32_t setDefaultObject(const char* section, const char* key, CmObject* object);
    int32_t setDefaultValue(const char* section, const char* key, int32_t value);
    CmObject* getDefaultObject(const char* section, const char* key) const;
    bool getDefaultValue(const char* section, const char* key, int32_t& value) const;

    // Solo and mute of every registered switch (main thread). The switches are not
    // counted: their owners register them while they exist.
    int32_t addSoloMuteSwitch(SoloMuteSwitch* item);
    void removeSoloMuteSwitch(SoloMuteSwitch* item);
    // Drops the switch from the list without any call (a switch whose owner has gone).
    void forgetSoloMuteSwitch(SoloMuteSwitch* item);
    // The user's solo button: the first solo saves every mute, Command makes it exclusive.
    int32_t setSolo(SoloMuteSwitch* item, bool on);
    // The switch and its followers, without the exclusive rule.
    int32_t setSoloLinked(SoloMuteSwitch* item, bool on);
    // One switch, its group and its leader; counted.
    int32_t soloSwitch(SoloMuteSwitch* item, bool on);
    int32_t applySoloState(SoloMuteSwitch* item, bool on) { return soloSwitch(item, on); }
    // The user's mute button; during a solo it becomes the opposite solo request.
    int32_t setMute(SoloMuteSwitch* item, bool on);
    int32_t setSoloDefeat(SoloMuteSwitch* item, bool on);
    // The implied mutes of the present solo state (or the restored mutes without one),
    // then both lamps.
    int32_t updateSoloMute();
    // The loaded solo states, or without any the loaded mutes, through the normal rules.
    int32_t reapplySoloMute();
    bool isSoloActive() const { return soloCount_ > 0; }
    int32_t getSoloCount() const { return soloCount_; }
    void updateSoloLamp();
    void updateMuteLamp();
    UValue& getSoloLamp() { return soloLamp_; }
    UValue& getMuteLamp() { return muteLamp_; }
    const SwitchList& getSoloMuteSwitches() const { return switches_; }
    // Set while a project's device states are read: switches that register are only
    // listed until projectLoaded.
    bool isProjectLoading() const { return projectLoading_; }

    // The studio setup in the settings store (section "Studio", key "DeviceList") and the
    // project devices' state block.
    int32_t saveSetup();
    // Holding Shift alone skips the stored setup.
    int32_t restoreSetup();
    // The removable devices become those the setup names: those present of a named class
    // stay (one for each time it is named), the others go, the missing ones are made; names
    // of classes that cannot be made are dropped from the setup.
    int32_t applySetup(PStudioSetup* setup);
    // int32 count, then per project device its name and its state as an int32 size and a
    // binary object archive.
    int32_t writeProjectDevices(FArchive& archive);
    // Into the present project devices of the same names; false when the block ends early
    // or a device's state cannot be read (those read before keep their new state).
    bool readProjectDevices(FArchive& archive);
    int32_t resetProjectDevices();
    void projectLoaded();

    // Panel makers: named panels the Devices menu, key commands (category "Devices") and
    // the "Devices" strip open, kept sorted by name. Adding or removing one announces
    // kHintPanelsChanged and rebuilds an open strip.
    static constexpr int32_t kFirstPanelTag = 0x12000;
    int32_t addPanelMaker(const char* name, int32_t cookie, PPanelMaker::Factory factory);
    // The first maker of that name and cookie; its open panel closes. False when none.
    bool removePanelMaker(const char* name, int32_t cookie);
    int32_t getPanelMakerCount() const { return int32_t(panels_.size()); }
    // False (the name untouched) when there is no such maker.
    bool getPanelMakerName(int32_t index, CmStr& name) const;
    PPanelMaker* getPanelMaker(int32_t index) const;
    // Opens a closed panel; brings a document panel that is not active to the front;
    // closes a floating or active one when quitting or when it agrees. The window opened,
    // else null.
    UWindow* togglePanel(int32_t index);
    UWindow* togglePanelByName(const char* name);
    // The maker's view in its window, attached to the desktop; null when it makes none.
    UWindow* openPanel(PPanelMaker* maker, bool show);
    // One item per maker, tag kFirstPanelTag + i, the studio its target.
    void fillPanelMenu(UMenu* menu);
    // Brings the open strip to the front, else opens one through the installed maker.
    void showPanelStrip();
    UWindow* getPanelStrip() const { return panelStrip_; }
    // The "Devices" strip's class lives above the studio: its library installs the maker.
    using PanelStripMaker = UWindow* (*)();
    static void setPanelStripMaker(PanelStripMaker maker);

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool isModified() const override;
    void clearModified() override;

    // For tests: forgets the global without destroying anything.
    static void resetGlobal();

private:
    // The name, or the name and " 2", " 3", ... that no listed device has.
    CmStr uniqueName(const char* name) const;
    bool isNameTaken(const CmStr& name, const PDevice* except) const;
    bool isCandidate(const PPort* port, bool wantInput, const char* eventClass, int32_t flags) const;
    void resolve(PConnection& connection);
    // The port values hear of a port change now, or when the last batch ends.
    void portsChanged();
    void announceTree();
    std::vector<PDeviceDescription> entriesCopy() const { return devices_; }
    void soloLampClicked();
    void muteLampClicked();
    // The mute button's steps while no solo is active.
    void applyUserMute(SoloMuteSwitch* item, bool on);

    std::vector<PDeviceDescription> devices_;
    std::vector<PPort*> ports_;        // not counted
    std::vector<CmObject*> portValues_; // not counted
    int32_t portBatches_ = 0;
    bool portsChangedInBatch_ = false;
    std::vector<PConnection*> connections_;
    PDeviceTree* tree_ = nullptr;
    std::map<std::string, CmObject*> named_; // counted
    bool active_ = false;
    bool suspended_ = false;
    PPort* defaultInput_ = nullptr;
    PPort* defaultOutput_ = nullptr;

    SwitchList switches_;
    SoloMuteSwitch* currentSwitch_ = nullptr;
    int32_t soloCount_ = 0;
    UValue muteLamp_;
    UValue soloLamp_;
    bool projectLoading_ = false;
    PPanelMaker* findPanelMaker(const char* name) const;
    UWindow* togglePanel(PPanelMaker* maker);
    void closePanelStrip();
    void rebuildPanelStrip();
    std::vector<PPanelMaker*> panels_; // counted, sorted by name
    UWindow* panelStrip_ = nullptr;    // followed, not counted
};

// The attribute name of a standard parameter tag, "" for any other tag.
const char* getStandardParameterName(int32_t tag);

void registerStudioClasses();

} // namespace lumetra
