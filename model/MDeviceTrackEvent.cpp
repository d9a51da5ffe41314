#include "model/MDeviceTrackEvent.h"

#include "foundation/object/FClass.h"
#include "model/automation/MAutomationNode.h"
#include "model/MListNode.h"
#include "model/MTrackList.h"

#include <vector>

namespace lumetra {

MDeviceTrackEvent::MDeviceTrackEvent(MTrack* track)
{
    auto* node = new MListNode;
    setNode(node);
    node->release();
    auto* automation = new MAutomationNode;
    setAutomation(automation);
    automation->release();
    setTrack(track);
}

bool MDeviceTrackEvent::takeAutomationFrom(MTrackEvent* old)
{
    MAutomationNode* from = old ? old->getAutomation() : nullptr;
    MAutomationNode* to = getAutomation();
    if (!from || !to || from == to)
        return false;
    std::vector<MEvent*> tracks;
    for (CmIDLink* link = from->getTracks().getFirst(); link; link = link->getNext())
        tracks.push_back(static_cast<MEvent*>(link));
    for (MEvent* track : tracks)
        if (from->removeEvent(track) && !to->addEvent(track))
            track->release();
    // Whatever the old track kept beside its automation tracks (its name) comes along.
    to->setName(from->getName().text());
    return true;
}

void registerDeviceTrackClasses()
{
    registerClass<MDeviceTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MDeviceTrackEvent>);
}

} // namespace lumetra
