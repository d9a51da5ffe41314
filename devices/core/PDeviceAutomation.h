#pragma once
// The automation data of one device node as the node sees it: it records the node's
// parameter edits and plays them back. The track kinds implement it; the node holds one
// reference.

#include "foundation/object/FShared.h"

namespace lumetra {

class PDeviceNode;
class UValue;

class PDeviceAutomation : public FShared {
    LUMETRA_DECLARE_CLASS(PDeviceAutomation, FShared)
public:
    virtual void writeEnableChanged(bool on) = 0;
    virtual void readEnableChanged(bool on) = 0;
    // An edit of a bracketing value at the play time in seconds.
    virtual void recordValueChange(double time, PDeviceNode* node, UValue* value) = 0;
    virtual void receiveEvent(CmObject* event) = 0;
    // The node is going away; the automation forgets it.
    virtual void nodeDestroyed(PDeviceNode* node) = 0;
};

} // namespace lumetra
