/*
 * Puts a drum map between a track and its ports. The main input takes what the track plays and
 * hands it to the base class's routing; the thru input takes what the source port brings and sends
 * it on through the thru output. The constructor opens these ports, and receiveEvent tells the two
 * inputs apart by index. Renames and connection changes come back through handleMessage and
 * update, which pass them to the track and the map.
 */
#include "midi/tracks/PDrumMapTrackDevice.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"

#include <cstring>

namespace lumetra {

PDrumMapTrackDevice::PDrumMapTrackDevice() = default;

PDrumMapTrackDevice::PDrumMapTrackDevice(PDrumMap* map, const PortReference& destination,
                                         const PortReference& source, MMidiTrack* track)
    : source_(source), track_(track)
{
    defaultDestination_ = destination;
    PStudio* studio = PStudio::getStudio();
    // Destination, source and track are already stored at this point, but the port pointers stay
    // null, which is why the destructor tests each of them.
    if (!map || !studio)
        return;
    mainInput_ = new PMidiInput(this, numbered("DrumMapInput").text(), this, kPlaybackInput);
    addInput(mainInput_, false);
    defaultOutput_ = new PMidiOutput(this, numbered("DrumMapDefaultOutput").text());
    studio->addConnection(defaultOutput_, defaultDestination_);
    thruOutput_ = new PMidiOutput(this, numbered("DrumMapOutput").text());
    studio->registerPort(thruOutput_);
    thruInput_ = new PMidiInput(this, numbered("DrumMapInput").text(), this, kThruInput);
    addInput(thruInput_, false);
    studio->addConnection(thruInput_, source_);
    // Attached and watching, with the map outputs; then the first snapshot.
    takeMap(map);
}

PDrumMapTrackDevice::~PDrumMapTrackDevice()
{
    retireRouting();
    PStudio* studio = PStudio::getStudio();
    if (defaultOutput_) {
        if (studio)
            studio->removeConnection(defaultOutput_, defaultDestination_);
        defaultOutput_->disconnectAll();
        if (studio)
            studio->unregisterPort(defaultOutput_);
        defaultOutput_->release();
        defaultOutput_ = nullptr;
    }
    if (thruOutput_) {
        thruOutput_->disconnectAll();
        if (studio)
            studio->unregisterPort(thruOutput_);
        thruOutput_->release();
        thruOutput_ = nullptr;
    }
    if (thruInput_) {
        if (studio)
            studio->removeConnection(thruInput_, source_);
        thruInput_->disconnectAll();
        removeInput(thruInput_);
        thruInput_ = nullptr;
    }
    dropMap();
}

int32_t PDrumMapTrackDevice::setSourcePort(PPort* port) { return redirect(thruInput_, port, source_); }

bool PDrumMapTrackDevice::addToStudio()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || inStudio_)
        return inStudio_;
    // Taken before addDevice, so the studio does not hold the device without a counted reference;
    // a refusal gives it back below.
    retain(); // the studio's reference
    // The studio may number the device's name to keep it unique: that is no rename of the map.
    joining_ = true;
    const bool added = studio->addDevice(this, kStudioFlags);
    joining_ = false;
    if (!added) {
        release();
        return false;
    }
    inStudio_ = true;
    return true;
}

void PDrumMapTrackDevice::removeFromStudio()
{
    PStudio* studio = PStudio::getStudio();
    if (!inStudio_)
        return;
    // Cleared before the removal, because the reference given back there may be the last one and
    // no member may be touched after that.
    inStudio_ = false;
    if (studio)
        studio->removeDevice(this); // gives back the studio's reference
}

void PDrumMapTrackDevice::mapDeleted()
{
    // The track may let go of its reference inside removeDrumMap; this one keeps the device alive
    // until dropMap has run.
    retain();
    if (MMidiTrack* track = track_)
        track->removeDrumMap();
    dropMap();
    release();
}

void PDrumMapTrackDevice::receiveEvent(int32_t inputIndex, PMidiEvent* event)
{
    if (inputIndex == kPlaybackInput)
        routePlayback(event, false, true);
    else if (inputIndex == kThruInput)
        routeThru(event, thruOutput_);
}

PPort* PDrumMapTrackDevice::findOutput(const char* name) const
{
    // The thru output is not in the output list, so it is compared here before the base class
    // searches.
    if (thruOutput_ && name && std::strcmp(thruOutput_->getName().text(), name) == 0)
        return thruOutput_;
    return PDrumMapDevice::findOutput(name);
}

void PDrumMapTrackDevice::setName(const char* name)
{
    if (map_ && !joining_)
        map_->setName(name);
    PDrumMapDevice::setName(name);
}

bool PDrumMapTrackDevice::handleMessage(FMessage* message)
{
    if (!message || !map_)
        return PDrumMapDevice::handleMessage(message);
    const bool deviceRenamed = message->is("DeviceWasRenamed");
    if (deviceRenamed || message->is("PortWasRenamed")) {
        CmObject* port = message->getObject("OutputPort");
        // A message about another port goes to the base class. One that names no port at all ends
        // below without a change.
        if (port && port != defaultOutput_)
            return PDrumMapDevice::handleMessage(message);
        auto* text = dynamic_cast<CmString*>(message->getObject(deviceRenamed ? "DeviceName" : "PortName"));
        if (!port || !track_ || !text)
            return true;
        CmStr& name = deviceRenamed ? defaultDestination_.deviceName : defaultDestination_.portName;
        if (std::strcmp(name.text(), text->text()) != 0)
            name = text->text();
        // The track gets the whole reference, although only one half of it, the device name or the
        // port name, has changed.
        track_->setPortReference(defaultDestination_);
        map_->changed(1);
        return true;
    }
    if ((message->is("SoloOn") || message->is("SoloOff")) && thruOutput_) {
        const int32_t count = thruOutput_->isConnected();
        for (int32_t i = 0; i < count; ++i) {
            // A track's input has no owning device: the track is the input's handler.
            auto* input = dynamic_cast<PMidiInput*>(thruOutput_->getConnection(i));
            if (auto* track = input ? dynamic_cast<MMidiTrack*>(input->getHandler()) : nullptr)
                track->handleMessage(message);
        }
    }
    return PDrumMapDevice::handleMessage(message);
}

void PDrumMapTrackDevice::update(CmObject* sender, int32_t hint)
{
    const int32_t count = getNumOutputs();
    for (int32_t i = 0; i < count; ++i) {
        // Output i belongs to the map's port entry i + 1, so output 0 needs a map with at least
        // two entries. The first match ends the search.
        if (getOutput(i) != sender)
            continue;
        const bool unconnected = getOutput(i)->getConnection(0) == nullptr;
        if (map_ && map_->getPortCount() > i + 1)
            map_->portConnectionChanged(unconnected, map_->getPortEntry(i + 1), i + 1);
        return;
    }
    PDrumMapDevice::update(sender, hint);
}

void registerDrumMapTrackDeviceClasses()
{
    registerClass<PDrumMapTrackDevice>(PDrumMapDevice::classRecord(), &createDefaultInstance<PDrumMapTrackDevice>, 0);
}

} // namespace lumetra
