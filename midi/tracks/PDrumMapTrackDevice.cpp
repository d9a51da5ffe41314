#include "midi/tracks/PDrumMapTrackDevice.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PDrumMapTrackDevice::PDrumMapTrackDevice() : PDrumMapTrackDevice(nullptr, PortReference(), PortReference(), nullptr) {}

PDrumMapTrackDevice::PDrumMapTrackDevice(PDrumMap* map, const PortReference& output, const PortReference& input,
                                         MMidiTrack* track)
    : PDevice("Drum Map"), map_(map), track_(track), output_(output), inputConnection_(input)
{
    input_ = new PMidiInput(this, "Input", this);
    main_ = new PMidiOutput(this, "Output");
    second_ = new PMidiOutput(this, "Output 2");
    addInput(input_, false);
    addOutput(main_, false);
    addOutput(second_, false);
    output_.kind = PortReference::kDevicePort;
    inputConnection_.kind = PortReference::kDevicePort;
}

PDrumMapTrackDevice::~PDrumMapTrackDevice() = default;

void PDrumMapTrackDevice::setOutput(PPort* port)
{
    PStudio* studio = inStudio_ ? PStudio::getStudio() : nullptr;
    if (studio)
        studio->removeConnection(main_, output_);
    nameConnectionAfter(output_, port);
    if (studio && port && port->getOwner())
        studio->addConnection(main_, output_);
}

void PDrumMapTrackDevice::setInput(PPort* port) { nameConnectionAfter(inputConnection_, port); }

bool PDrumMapTrackDevice::addToStudio()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || inStudio_)
        return inStudio_;
    retain(); // the studio's reference
    if (!studio->addDevice(this, kStudioCategory)) {
        release();
        return false;
    }
    inStudio_ = true;
    studio->addConnection(main_, output_);
    return true;
}

void PDrumMapTrackDevice::removeFromStudio()
{
    PStudio* studio = PStudio::getStudio();
    if (!inStudio_)
        return;
    inStudio_ = false;
    if (!studio)
        return;
    studio->removeConnection(main_, output_);
    main_->disconnectAll();
    second_->disconnectAll();
    input_->disconnectAll();
    studio->removeDevice(this); // gives back the studio's reference
}

void PDrumMapTrackDevice::handleMidiEvent(int32_t, PMidiEvent* event) { main_->sendEvent(event); }

void registerDrumMapTrackDeviceClasses()
{
    registerClass<PDrumMapTrackDevice>(PDevice::classRecord(), &createDefaultInstance<PDrumMapTrackDevice>, 0);
}

} // namespace lumetra
