#pragma once
// A track's automation: the track list of its automation tracks, whose track objects take
// the device of the track they automate. This is the part the model itself relies on;
// the automation tracks build the rest on it.

#include "model/MTrackList.h"

namespace lumetra {

class PDeviceNode;

class MAutomationNode : public MTrackList {
    LUMETRA_DECLARE_CLASS(MAutomationNode, MTrackList)
public:
    explicit MAutomationNode(const char* name = nullptr) : MTrackList(name) {}
    MAutomationNode(const MAutomationNode& other) : MTrackList(other) {}

    CmObject* clone() const override { return new MAutomationNode(*this); }

    // Hands the automated device to the track object of every automation track (none
    // takes it away).
    virtual void setDevice(PDeviceNode* device);
    PDeviceNode* getDevice() const { return device_; }

private:
    PDeviceNode* device_ = nullptr; // not counted
};

void registerAutomationNodeClasses();

} // namespace lumetra
