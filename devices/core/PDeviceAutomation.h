#pragma once
// The automation data of one device node as the node sees it: it records the node's
// parameter edits and plays them back. The track kinds implement it; the node holds one
// reference.

#include "framework/GModel.h"

namespace lumetra {

class PDeviceNode;
class UValue;

class PDeviceAutomation : public GModel {
    LUMETRA_DECLARE_CLASS(PDeviceAutomation, GModel)
public:
    explicit PDeviceAutomation(const char* name = nullptr) : GModel(name) {}
    PDeviceAutomation(const PDeviceAutomation& other) : GModel(other) {}

    // The node's write and read switches changed.
    virtual void setWriteEnabled(bool on) = 0;
    virtual void setReadEnabled(bool on) = 0;
    // An edit of a bracketing value at the play time in seconds; true when the automation
    // took it (the node then leaves the value alone).
    virtual bool recordValue(double time, PDeviceNode* node, UValue* value) = 0;
    // A playback event the node forwards (a parameter event).
    virtual void applyEvent(CmObject* event) = 0;
    // The node the automation serves; null when the node is going away.
    virtual void setDevice(PDeviceNode* node) = 0;
};

} // namespace lumetra
