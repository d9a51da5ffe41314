#pragma once
// A studio object that produces, passes on or consumes playback events: a node of the
// device tree that owns its input and output ports and an optional "Channels" node under
// which its channel nodes hang.

#include <cstdint>
#include <vector>

#include "devices/core/PDeviceNode.h"

namespace lumetra {

class FClassFilter;
class PPort;

class PDevice : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(PDevice, PDeviceNode)
public:
    // "Noname Device", the name of a device made by class name.
    PDevice();
    explicit PDevice(const char* name);
    // Disconnects and unregisters every port, inputs first, then releases the channel node
    // and the ports.
    ~PDevice() override;
    // A plain device of the same name with clones of the ports (new identifiers, owned by
    // the clone, unconnected); classes with state of their own override it.
    CmObject* clone() const override;

    virtual bool activatePorts();
    virtual bool deactivatePorts(bool flag);
    virtual bool reset(bool flag);
    virtual bool suspend(bool) { return true; }
    virtual bool resume(bool) { return true; }
    virtual int32_t getChannelCount() const;
    virtual PDeviceNode* getChannel(int32_t index) const;
    virtual int32_t indexOfChannel(const PDeviceNode* channel) const;
    virtual bool addChannel(PDeviceNode* channel);
    // -1 appends.
    virtual bool insertChannel(PDeviceNode* channel, int32_t index);
    // Takes the channel out without releasing it.
    virtual bool removeChannel(PDeviceNode* channel);
    virtual bool removeChannelAt(int32_t index);
    // Takes away the "Channels" node the first channel made, once it holds no channel, so
    // that the device shows as it did before any; false while channels remain or without one.
    bool dropEmptyChannelNode();
    virtual PDeviceNode* createChannel(int32_t, const char*) { return nullptr; }
    // A channel for a track that connects by name and index, with the track's number;
    // devices that make channels for tracks override it. The base has none.
    virtual PDeviceNode* getChannelForTrack(int32_t, int32_t) { return nullptr; }
    // Takes back a channel given by getChannelForTrack: the device removes it.
    virtual void returnChannel(PDeviceNode* channel);
    virtual bool deleteChannel(PDeviceNode*) { return true; }
    virtual int32_t getNumInputs() const { return int32_t(inputs_.size()); }
    virtual PPort* getInput(int32_t index) const;
    // By model name first, then by port name.
    virtual PPort* findInput(const char* name) const;
    virtual int32_t getNumOutputs() const { return int32_t(outputs_.size()); }
    virtual PPort* getOutput(int32_t index) const;
    virtual PPort* findOutput(const char* name) const;
    // Not retained for the caller; none yet.
    virtual CmObject* getIcon() const { return nullptr; }
    virtual void studioUpdated() {}
    virtual void saveSettings() {}
    // The classes the device's stored state (its read) may make; project files come from
    // elsewhere. The base's state holds no objects.
    virtual const FClassFilter& getStateClasses() const;
    // Takes over the port's reference; registering lets pending connections complete.
    virtual bool addInput(PPort* port, bool registerPort);
    // Unregisters and releases the port; its connections are the caller's to undo first.
    virtual bool removeInput(PPort* port);
    virtual bool addOutput(PPort* port, bool registerPort);
    virtual bool removeOutput(PPort* port);

    // "Broadcast": the text of its "Message" becomes a message offered to every input,
    // then every output.
    bool handleMessage(FMessage* message) override;
    bool removeChild(FNode* child) override;
    PDevice* getDevice() override { return this; }
    UView* createView(int32_t) override { return nullptr; }

protected:
    // Clones of the other's ports, owned by this device.
    void clonePortsFrom(const PDevice& other);

private:
    static PPort* findIn(const std::vector<PPort*>& ports, const char* name);
    bool ensureChannelNode();

    PDeviceNode* channelNode_ = nullptr; // a child; the tree holds its reference
    std::vector<PPort*> inputs_;         // owned
    std::vector<PPort*> outputs_;        // owned
};

void registerDeviceClasses();

} // namespace lumetra
