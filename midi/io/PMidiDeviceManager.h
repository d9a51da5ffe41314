#pragma once
// The MIDI device manager and what it owns: the installed MIDI devices with their node
// trees, and the filter side the hardware port and channel nodes use (standard filters,
// filter equality, known messages turned into events). The parameters of those nodes are
// declared here too, as the manager makes their messages.

#include <cstdint>

#include <mutex>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PortReference.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class CmContainer;
class MidiKnownMessage;
class MidiMessageFilter;
class MidiSpecificMessageFilter;
class MidiStandardMessageFilter;
class PPresetBank;
class PParamDeviceOutput;
class PPort;
class PPortValue;
class UStringListValue;
class PParamDeviceInput;
class PMidiParameterNode;
class PMidiString;
class PSubMidiParameter;
class UValue;

// A parameter of a hardware port or channel node: the standard filter whose message
// carries it, and its own value object over the range of the filter's first main slot
// (0 to 1 when it has none). The node owns its entries, so an entry does not count the
// node (that would keep both alive for ever).
class PMidiParameter : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiParameter, FShared)
public:
    // Takes a reference to the filter; the value starts at the initial value.
    PMidiParameter(int32_t tag, const char* name, MidiMessageFilter* filter, PMidiParameterNode* node,
                   int32_t initialValue);
    PMidiParameter(const PMidiParameter&) = delete;
    PMidiParameter& operator=(const PMidiParameter&) = delete;
    ~PMidiParameter() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getTag() const { return tag_; }
    const CmStr& getName() const { return name_; }
    MidiMessageFilter* getFilter() const { return filter_; }
    PMidiParameterNode* getNode() const { return node_; }
    int32_t getInitialValue() const { return initialValue_; }
    UValue* getValue() const { return value_; }

    // The filter's message with trunc(v × (max − min) + min) in its first main slot, v
    // from 0 to 1 (the caller's reference); null when the filter makes none.
    MidiKnownMessage* makeMessage(float normalized) const;
    // The node goes before the entry does.
    void forgetNode() { node_ = nullptr; }

    // The device nodes' parameters that mirror this one (not counted: each leaves before
    // it goes); removeMirror answers how many are left.
    void addMirror(CmObject* mirror) { mirrors_.push_back(mirror); }
    int32_t removeMirror(CmObject* mirror);
    int32_t getMirrorCount() const { return int32_t(mirrors_.size()); }

private:
    std::vector<CmObject*> mirrors_;
    int32_t tag_;
    CmStr name_;
    MidiMessageFilter* filter_;
    PMidiParameterNode* node_;
    int32_t initialValue_;
    UValue* value_;
};

// A node of an installed MIDI device's tree: the root stands for the instrument, channel
// nodes for its MIDI channels. Each knows its channel, the patch banks it offers, the
// message filters of its parameters and where its MIDI goes (a port reference).
class PMidiDeviceNode : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(PMidiDeviceNode, PDeviceNode)
public:
    static constexpr int32_t kMagic = 0x504D444E; // 'PMDN'
    static constexpr int32_t kMaxVersion = 100;
    // Stored trees nest no deeper than this.
    static constexpr int32_t kMaxDepth = 32;
    static constexpr int32_t kPortValueTag = 4008;

    // No bank, no name, no parent, channel -1.
    PMidiDeviceNode() : PMidiDeviceNode(nullptr, nullptr, nullptr, -1) {}
    explicit PMidiDeviceNode(const char* name) : PMidiDeviceNode(nullptr, name, nullptr, -1) {}
    // The parent is only recorded; a channel of 0 or more makes a channel node; a bank
    // given is the first of the node's banks.
    PMidiDeviceNode(PPresetBank* bank, const char* name, FNode* parent, int8_t channel);
    ~PMidiDeviceNode() override;
    CmObject* clone() const override { return nullptr; }
    // Null unbinds. True when done.
    virtual bool bind(PDeviceNode* node)
    {
        bound_ = node;
        return true;
    }
    PDeviceNode* getBound() const { return bound_; }

    int32_t getFilterCount() const { return int32_t(filters_.size()); }
    MidiMessageFilter* getFilter(int32_t index) const;
    // The filter at the index when it is a specific filter.
    MidiSpecificMessageFilter* getSpecificFilter(int32_t index) const;
    // Retains it; a node without filters that is not a channel node becomes one when the
    // filter's messages carry a channel.
    bool addFilter(MidiMessageFilter* filter);
    // Hands the node's reference to the caller; false when the filter is not the node's.
    bool removeFilter(MidiMessageFilter* filter);
    // The browser's names for the filters.
    virtual int32_t getMidiParameterCount() { return getFilterCount(); }
    virtual CmObject* getMidiParameter(int32_t index);

    int32_t getPresetBankCount() override { return int32_t(banks_.size()); }
    PPresetBank* getPresetBank(int32_t index) override;
    // Retains it; a null bank is refused.
    bool addBank(PPresetBank* bank);
    bool insertBankFirst(PPresetBank* bank);
    bool removeBank(PPresetBank* bank);
    // The bank becomes the node's current one in place of the current one, and the
    // node's preset choice shows it; a null bank changes nothing.
    bool replaceCurrentBank(PPresetBank* bank);
    // The bank choice of a top channel node (null for other nodes): the device's banks by
    // name, the node's current bank chosen, disabled while the device has none. Made on
    // first use; the node is its owner, so a choice arrives in update.
    UStringListValue* getBankMenuValue();

    bool isChannelNode() const { return channelFlag_ != 0; }
    int8_t getOwnChannel() const { return channel_; }
    // A top channel node's own channel; any other node its parent's (-1 at the top).
    int32_t getChannel() const;
    // The parent is not a node of a device tree.
    bool isRoot() const;
    // A non-channel root is; its non-channel children are not; theirs again are.
    bool isPortLevel() const;
    virtual bool isTopChannelNode() const;
    PMidiDeviceNode* findRootNode();
    PortReference& getRouting() { return routing_; }
    const PortReference& getRouting() const { return routing_; }

    // The node of a device definition's top (the browser's root icon).
    virtual bool isTopNode() const { return isRoot(); }
    // Whether the node may be bound to the target: always to none or to the manager; to a
    // hardware node that is there, a channel node to a channel and any other node to a
    // port; a root to its own device.
    virtual bool canConnectTo(PDeviceNode* target);
    // Binds the node's parameters to the hardware behind the target (none: the parent, the
    // device, the manager): the old ones go, one mirror per specific filter is made, and
    // the children follow (a channel child of a non-channel node to the hardware of its
    // channel). False, changing nothing, when canConnectTo refuses.
    virtual bool attachTo(PDeviceNode* target);
    // Automation of a parameter by its tag: the event's tag and normalized value become
    // the hardware parameter's, which the hardware node then plays. False for a tag that
    // is not one of the node's mirrors.
    bool processParameterEvent(int32_t& tag, double& normalized);
    void playAutomation(int32_t tag, double time, double normalized) override;
    int32_t getSubParameterCount() const { return int32_t(parameters_.size()); }
    PSubMidiParameter* getSubParameter(int32_t index) const;
    // Adds, each once, the objects a move or removal of this node changes: per node the
    // hardware node behind it, else its parent device, else its studio target; then its
    // children's.
    virtual void collectTargets(CmContainer& list);
    // The landed names of the three above.
    bool canMoveTo(PDeviceNode* target) { return canConnectTo(target); }
    bool moveTo(PDeviceNode* target) { return attachTo(target); }
    void collectAffected(CmContainer& list) { collectTargets(list); }

    // The root answers its device, other nodes their parent's.
    PDevice* getDevice() override;
    void setDevice(PDevice* device) { device_ = device; }
    PParamDeviceOutput* getOutputPort() const;
    PParamDeviceInput* getInputPort() const { return input_; }
    // The hardware port or channel node behind a node for a channel (-1 for any): a
    // parameter node answers itself outside 0 to 15, passes the question up when it is
    // not a port node, and a port node answers its channel node; a device node answers
    // the interface's node for its output's first connection, else its parent's answer.
    // Null for anything else.
    static PDeviceNode* findHardwareNode(FNode* node, int32_t channel);
    // The first studio device installed with this node's root: the device when the root
    // is a channel node or port-level, else the root; null without one.
    CmObject* findStudioTarget();
    // The node of this subtree that sends to the port on the channel (-1: the port-level
    // node itself); null for a null port.
    PMidiDeviceNode* findNodeForPort(const PPort* port, int32_t channel);
    // From the stored routing: a kind-3 routing records the studio connection of the
    // node's output port (also when the interface or port is missing) and names the
    // hardware node; the node is attached to it; then every child connects.
    virtual void connect();
    // The studio connection goes, the node is attached to its parent, every child
    // disconnects.
    virtual void disconnect();

    // Makes the port pairs of this node and every node below it: port-level nodes (and a
    // root that is a top channel node) get one named device + " " + node, its index the
    // device's input count. True when every pair needed was made.
    bool createPorts();

    // The output-port choice (tag 4008), made on first request over the node's output
    // port; the node is its owner. Null without a studio.
    PPortValue* getPortValue();
    // Tag 4008 answers the port value.
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    // A choice in the port value routes the node anew: to the interface port chosen (kind
    // 3 with the node's channel), or to none (kind 2) when no port is chosen. A choice in
    // the bank menu makes the device's bank of that index the current one.
    void update(CmObject* sender, int32_t hint) override;

    // The request kind of a node's setup panel.
    static constexpr int32_t kSetupPanelKind = 101;
    // A top channel node's bank view: its name and, 10 pixels to the right, an option
    // menu (100 by 16) over the bank menu value; null for other nodes. The caller's
    // reference.
    virtual UView* createBankView();
    // The setup panel (kind 101; none for other kinds), the caller's reference: a node
    // below the port level answers its bank view; a port-level node or root without an
    // output port answers its bank view or none; otherwise a frame titled with the node's
    // name holding the output-port menu "Test Out" and either the bank view or its
    // children's panels one below the other.
    UView* createView(int32_t kind) override;

    // "DeviceWasRenamed" and "PortWasRenamed" keep the routing's names those of the
    // renamed hardware: a node with an output port takes the message's "DeviceName" or
    // "PortName" when its "OutputPort" is that port; other nodes hand it to their
    // children. True for both.
    bool handleMessage(FMessage* message) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The node's attributes first, then "DefChannel", "IsChannelNode" (1, only for a
    // channel node), the routing ("Connection Type", "Device Name", "Channel ID", "Port
    // Name", only for a routing of a device), "Filters" and "Banks".
    bool saveAttributes(FAttributes& attributes) override;
    // The same keys; a missing "IsChannelNode" clears the flag, a missing "Connection
    // Type" keeps the routing; the node's attributes last.
    bool loadAttributes(FAttributes& attributes) override;

protected:
    // The filters the parameters mirror: the node's own specific filters.
    virtual int32_t getParameterFilterCount() const { return getFilterCount(); }
    virtual MidiSpecificMessageFilter* getParameterFilter(int32_t index) const { return getSpecificFilter(index); }
    // The channel the parameters are bound for; -1 for any.
    virtual int32_t getParameterChannel() const { return isChannelNode() ? getChannel() : -1; }
    void detachParameters();
    // A node that takes a channel node's place (a tree folding a level into its parent)
    // carries its channel from here on: it routes and binds on that channel.
    void takeOwnChannel(int8_t channel)
    {
        channel_ = channel;
        if (channel >= 0)
            channelFlag_ = 1;
    }

private:
    // The timer thread plays automation through the mirrors while the main thread binds
    // them: the list is guarded (the hardware node's own lock is taken after this one).
    mutable std::recursive_mutex parametersLock_;
    std::vector<PSubMidiParameter*> parameters_; // counted
    PDeviceNode* bound_ = nullptr; // not counted
    PPortValue* portValue_ = nullptr;      // owned
    UStringListValue* bankMenu_ = nullptr; // owned
    PDevice* device_ = nullptr;     // the root's device, not counted
    PParamDeviceOutput* output_ = nullptr; // the device's
    PParamDeviceInput* input_ = nullptr;   // the device's
    std::vector<MidiMessageFilter*> filters_; // counted
    std::vector<PPresetBank*> banks_;         // counted
    PortReference routing_;
    int8_t channel_ = -1;
    uint8_t channelFlag_ = 0;
};

// The default parameters ("Volume", "Pan") of one hardware channel: a node outside any
// device, bound to the channel, whose mirrors are the default channel filters'.
class PMidiDefaultChannelParams : public PMidiDeviceNode {
    LUMETRA_DECLARE_CLASS(PMidiDefaultChannelParams, PMidiDeviceNode)
public:
    explicit PMidiDefaultChannelParams(int8_t channel = 0);
    // Unbound first, while the manager is there.
    ~PMidiDefaultChannelParams() override;
    int8_t getHardwareChannel() const { return channel_; }

protected:
    int32_t getParameterFilterCount() const override;
    MidiSpecificMessageFilter* getParameterFilter(int32_t index) const override;
    int32_t getParameterChannel() const override { return channel_; }

private:
    int8_t channel_;
};

class PMidiParameterDevice;
class PSoundScript;

// The one studio device that owns the installed MIDI devices (its children, in
// installation order) and keeps them in the file "Midi Devices". The four operations of
// the parameter nodes are overridden where messages and parameters are made.
class FStream;

class PMidiDeviceManager : public PDevice {
    LUMETRA_DECLARE_CLASS(PMidiDeviceManager, PDevice)
public:
    // The file of the installed devices in the settings folder.
    static constexpr const char* kFileName = "Midi Devices";

    // "MIDI Device Manager".
    PMidiDeviceManager();
    // The devices still installed leave the studio with it.
    ~PMidiDeviceManager() override;
    CmObject* clone() const override { return nullptr; }

    // The registered standard filter for the filter, with one more reference; an equal
    // registered one when there is one, else a new one named by a sample message's bytes
    // ("%02X " each) and registered. Null for null or without the registry.
    MidiStandardMessageFilter* getStandardFilter(MidiMessageFilter* filter);
    // The landed name of getStandardFilter for a message built from outside bytes: an equal
    // known message is answered in its place.
    MidiStandardMessageFilter* registerMessage(MidiMessageFilter* filter) { return getStandardFilter(filter); }
    // Retains it; false for null.
    bool addFilter(MidiStandardMessageFilter* filter);
    int32_t getFilterCount() const;
    MidiStandardMessageFilter* getFilter(int32_t index) const;
    static bool filtersEqual(const MidiMessageFilter* a, const MidiMessageFilter* b);
    // One string of events from the known messages among the objects (checksums applied),
    // each at the time (the caller's reference); null when none converts or one is
    // malformed.
    static PMidiString* makeMidiString(CmObject* const* objects, int32_t count, double time);

    // The landed names of the parameter nodes' operations: the parameter's message at the
    // normalized value, the events of messages, comparing filters.
    MidiKnownMessage* makeMessage(PMidiParameter& parameter, float normalized) const
    {
        return parameter.makeMessage(normalized);
    }
    PMidiString* buildEvents(MidiKnownMessage* const* messages, int32_t count, double time) const;
    bool isSameDefinition(const MidiMessageFilter* a, const MidiMessageFilter* b) const { return filtersEqual(a, b); }
    // Attaches the node's default parameters (for a channel node those of its channel);
    // answers false, attaching none, until the default channel parameters exist.
    virtual bool attachDefaults(PMidiParameterNode& node) { return attachDefaultChannelParams(&node, nullptr); }
    // A hardware channel node without an existing object gets a new default parameter
    // object for its channel (every call makes one, kept in the list); an object that
    // cannot bind to the node leaves the list. True.
    bool attachDefaultChannelParams(PMidiParameterNode* node, PMidiDefaultChannelParams* existing);
    static int32_t getDefaultChannelParamsCount();
    static PMidiDefaultChannelParams* getDefaultChannelParams(int32_t index);
    // Takes the node out of its device's tree (the landed name of deleteNode).
    virtual bool removeNode(PMidiDeviceNode* node) { return deleteNode(node); }
    // Deactivates the device's ports, removes and releases the node, activates them again;
    // false for a node without a parent.
    bool deleteNode(PMidiDeviceNode* node);

    using PDevice::getDevice;
    int32_t getDeviceCount() const { return getChildCount(); }
    PMidiParameterDevice* getDevice(int32_t index) const;
    // Takes over the caller's reference: the last child, its port pairs made.
    bool addDevice(PMidiParameterDevice* device);
    // Removes and releases it; false when it is not one of the manager's.
    bool removeDevice(PMidiParameterDevice* device);
    bool removeDeviceAt(int32_t index);
    // A bank for a new device, and the MIDI channel it is meant for (-1 for none).
    struct ChannelBank {
        PPresetBank* bank = nullptr;
        int32_t channel = -1;
    };
    // Installs a device of the name with the banks, in order (the first its default), whose
    // root holds sixteen channel nodes "Channel 1" to "Channel 16": each holds the first
    // bank meant for its channel, else the default bank. False, installing nothing, for an
    // empty name, no banks or a null bank. The banks are retained.
    bool installChannelDevice(const char* name, const std::vector<ChannelBank>& banks);
    // A device of the name on one empty bank "Empty Bank".
    bool newEmptyDevice(const char* name);
    // A device whose banks are the script's root groups, each given to the channel of its
    // mode; named `name`, else after the script. False when the script does not load or
    // has no root groups.
    bool installScriptDevice(PSoundScript* script, const char* name);

    // Version 0, the registered standard filters, then the devices (ports deactivated
    // while each is written).
    bool write(FArchive& archive) override;
    // The filters are held by the archive for the devices that refer to them; the devices
    // read are installed. False at the first missing one; those before it stay.
    bool read(FArchive& archive) override;
    // Every device, in order, to the object list "Devices" (its ports deactivated while
    // it is stored); reading installs every device of the list.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Importing devices from a setup file: beginImport reads the tree's "Devices" into a
    // pending list and their names into `names` (true when there was one);
    // installImported installs those at the indices given; endImport drops the rest.
    bool beginImport(FAttributes& attributes, std::vector<CmStr>& names);
    // The same from a setup file's XML (the document element "MidiDevices"), which comes from
    // elsewhere: only the classes a device setup holds are made.
    bool beginImport(FStream& stream, std::vector<CmStr>& names);
    bool installImported(const std::vector<int32_t>& indices);
    void endImport();
    int32_t getPendingImportCount() const { return int32_t(pending_.size()); }

    // The file in the settings folder; a failed save leaves the old file.
    bool loadDevices();
    // Writes only when the devices differ from what the file was read or last written as.
    bool saveDevices();

    // The studio's activation loads the installed devices from their file, its
    // deactivation saves them there and removes them.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;

    // The installed manager (not owned), null when none is.
    static PMidiDeviceManager* get();
    static void install(PMidiDeviceManager* manager);
    // Makes the process's manager, adds it to the studio (category 5) with its panel
    // maker "MIDI Device Manager" and registers the catalogue's filters; shutDown undoes it.
    static bool startUp();
    static bool shutDown();
    // The default channel filters, made by the start-up hook "PMidiDefaultChannelParams"
    // after the manager's: "Volume" over the catalogue's controller 7 (identifier 1025,
    // default 127), then "Pan" over controller 10 (1026, default 63). None before the hook
    // or after its shut-down.
    static bool makeDefaultChannelFilters();
    static bool clearDefaultChannelFilters();
    static int32_t getDefaultChannelFilterCount();
    static MidiSpecificMessageFilter* getDefaultChannelFilter(int32_t index);
    // The setup window (kind 1000, what the panel maker "MIDI Device Manager" opens): an
    // open one (its window's owner a "PMidiDeviceSetupController") comes to the front and
    // none is answered; otherwise the window the opener makes. None for other kinds.
    static constexpr int32_t kSetupWindowKind = 1000;
    UView* createView(int32_t kind) override;
    // The setup window is made elsewhere; until it is, the manager opens none. Answers the
    // opener it replaces, which one borrowing the place puts back.
    using PanelOpener = UView* (*)(PMidiDeviceManager& manager);
    static PanelOpener setPanelOpener(PanelOpener opener);

    // A new top node of an older mixer map named `name` (the caller's reference), made by
    // the maker the mixer maps install; null without one.
    PMidiDeviceNode* createMixmap(const char* name);
    using MixmapMaker = PMidiDeviceNode* (*)(const char* name);
    static void setMixmapMaker(MixmapMaker maker);

private:
    // The devices as stored, in the file's form.
    std::vector<uint8_t> storedForm();

    std::vector<PMidiParameterDevice*> pending_; // counted
    std::vector<uint8_t> saved_;                 // what the file holds, as last read or written
};

void registerMidiDeviceManagerClasses();

} // namespace lumetra
