#pragma once
// An installed MIDI device: one outboard instrument the user described, as a named device
// with a tree of device nodes, a list of patch banks and one pair of MIDI ports for every
// port-level node. An event arriving at input i leaves, unchanged, on output i.

#include <cstdint>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"

namespace lumetra {

class PMidiDeviceNode;
class PPresetBank;

// An input of an installed device; its index is that of its output partner.
class PParamDeviceInput : public PMidiInput {
    LUMETRA_DECLARE_CLASS(PParamDeviceInput, PMidiInput)
public:
    PParamDeviceInput() = default;
    PParamDeviceInput(PDevice* owner, const char* name, PMidiInputHandler* handler, int32_t index)
        : PMidiInput(owner, name, handler, index)
    {
    }
    CmObject* clone() const override { return new PParamDeviceInput(*this); }
    // A source's flush goes on through every output of the device to the hardware.
    intptr_t flushEvents(CmObject* source) override;
    // A port connecting shows the device's setup window when an output has no connection.
    bool attach(PPort* port) override;
};

class PMidiParameterDevice : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiParameterDevice, PDevice)
public:
    static constexpr int32_t kMagic = 0x4D504420; // 'MPD '
    static constexpr int32_t kMaxVersion = 100;

    // "Midi Device" without a root, until its record is read.
    PMidiParameterDevice();
    // Takes over the caller's reference to the root, which becomes its only child.
    PMidiParameterDevice(PMidiDeviceNode* root, const char* name);
    ~PMidiParameterDevice() override;
    CmObject* clone() const override { return nullptr; }

    PMidiDeviceNode* getRoot() const;
    int32_t getBankCount() const { return int32_t(banks_.size()); }
    PPresetBank* getBank(int32_t index) const;
    int32_t getPresetBankCount() override { return getBankCount(); }
    PPresetBank* getPresetBank(int32_t index) override { return getBank(index); }
    // Retains it; null is refused.
    bool addBank(PPresetBank* bank);
    // Nodes whose current bank it was take the device's new first bank, when there is one.
    bool removeBank(PPresetBank* bank);

    // Renames the root and the ports with it: a port's name keeps what followed the old
    // device name. The ports connected to each port hear "DeviceWasRenamed" (object
    // "DeviceName") before its rename and "PortWasRenamed" (object "PortName") after.
    void setName(const char* text) override;

    // "ConnectMidiThru"/"DisconnectMidiThru" go to the hardware behind the output
    // partnering the message's "Input" (which becomes that hardware port); false without
    // one. Rename messages go to the root, "Flush Track" to the first port connected to
    // every output.
    bool handleMessage(FMessage* message) override;

    // The node of the tree that sends to the port on the channel; null without a root
    // or port.
    PMidiDeviceNode* findNodeForPort(const PPort* port, int32_t channel) const;
    // The root when it is port-level.
    PMidiDeviceNode* getPortLevelRoot() const;

    // When an output has no connection: the window "<name> Setup" with the root's setup
    // panel, brought to the front when it is open already. Nothing without a desktop.
    void checkOutputsConnected();
    // The root's panel of the kind (see PMidiDeviceNode::createView); none without a root.
    UView* createView(int32_t kind) override;

    // Missing port pairs are made and every node connects to its stored routing; the
    // ports activate.
    bool activatePorts() override;
    // Every node disconnects; the ports deactivate.
    bool deactivatePorts(bool flag) override;

    // To output i.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The node's attributes (the root as its child) and "Banks".
    bool saveAttributes(FAttributes& attributes) override;
    // "Banks", then the node's attributes; a root read becomes the device's.
    bool loadAttributes(FAttributes& attributes) override;

private:
    std::vector<PPresetBank*> banks_; // counted
};

void registerMidiParameterDeviceClasses();

} // namespace lumetra
