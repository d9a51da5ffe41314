#include "model/PMarkerDevice.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

PMarkerDevice::PMarkerDevice() = default;

PMarkerDevice::PMarkerDevice(const char* name, MRoot* root) : GModel(name)
{
    auto* node = new MListNode(name);
    auto* track = new MTrack();
    event_ = new MTrackEvent(node, track);
    node->release();
    track->release();
    if (root)
        event_->setRoot(root);
}

PMarkerDevice::~PMarkerDevice()
{
    if (event_)
        event_->release();
}

void PMarkerDevice::adopt(MTrackEvent* event)
{
    if (event_)
        event_->release();
    event_ = event;
}

bool PMarkerDevice::write(FArchive& archive)
{
    return archive.writeString(name_) && archive.writeObject(event_, true);
}

bool PMarkerDevice::read(FArchive& archive)
{
    if (!archive.readString(name_))
        return false;
    CmObject* object = archive.readObject("MTrackEvent", true);
    auto* event = dynamic_cast<MTrackEvent*>(object);
    if (!event) {
        if (object)
            object->release();
        return false;
    }
    adopt(event);
    return true;
}

bool PMarkerDevice::saveAttributes(FAttributes& attributes)
{
    return attributes.setCString("Name", name_.text()) && attributes.setObject("Marker Track", event_);
}

bool PMarkerDevice::loadAttributes(FAttributes& attributes)
{
    if (const char* name = attributes.getCString("Name"))
        name_ = name;
    auto* event = dynamic_cast<MTrackEvent*>(attributes.getObject("Marker Track", "MTrackEvent"));
    if (!event)
        return false;
    event->retain();
    adopt(event);
    return true;
}

void registerMarkerDeviceClasses()
{
    registerClass<PMarkerDevice>(GModel::classRecord(), &createDefaultInstance<PMarkerDevice>);
}

} // namespace lumetra
