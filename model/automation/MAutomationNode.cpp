#include "model/MAutomationNode.h"

#include "foundation/object/FClass.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"

namespace lumetra {

void MAutomationNode::setDevice(PDeviceNode* device)
{
    device_ = device;
    for (CmIDLink* link = getTracks().getFirst(); link; link = link->getNext()) {
        auto* event = static_cast<MEvent*>(link);
        if (!event->isTrackEvent())
            continue;
        if (MTrack* track = static_cast<MTrackEvent*>(event)->getTrack())
            track->setDevice(device);
    }
}

void registerAutomationNodeClasses()
{
    registerClass<MAutomationNode>(MTrackList::classRecord(), &createDefaultInstance<MAutomationNode>);
}

} // namespace lumetra
