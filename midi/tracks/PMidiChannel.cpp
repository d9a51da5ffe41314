#include "midi/tracks/PMidiChannel.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

namespace {
PMidiChannel::Factory& factory()
{
    static PMidiChannel::Factory installed = nullptr;
    return installed;
}
} // namespace

PMidiChannel::PMidiChannel() : PDevice("MIDI Channel")
{
    input_ = new PMidiInput(this, "Input", this);
    output_ = new PMidiOutput(this, "Output");
    addInput(input_, false);
    addOutput(output_, false);
    name_.setTag(kNameTag);
    scale_.setValue(-1);
    scale_.setTag(kScaleTag);
    monitor_.setTag(kMonitorTag);
    record_.setTag(kRecordEnableTag);
}

PMidiChannel::~PMidiChannel() = default;

PMidiChannel* PMidiChannel::create(MMidiTrack* track)
{
    PMidiChannel* channel = factory() ? factory()(track) : new PMidiChannel;
    if (channel)
        channel->attachTrack(track);
    return channel;
}

void PMidiChannel::setFactory(Factory installed) { factory() = installed; }

UValue* PMidiChannel::queryParameterKind5(int32_t tag)
{
    switch (tag) {
    case kNameTag:
        return &name_;
    case kScaleTag:
        return &scale_;
    case kMonitorTag:
        return &monitor_;
    case kRecordEnableTag:
        return &record_;
    default:
        return nullptr;
    }
}

bool PMidiChannel::getParameter(int32_t tag, double& value) const
{
    const auto found = tagged_.find(tag);
    if (found == tagged_.end())
        return false;
    value = found->second;
    return true;
}

bool PMidiChannel::getParameter(const char* name, double& value) const
{
    const auto found = named_.find(name ? name : "");
    if (found == named_.end())
        return false;
    value = found->second;
    return true;
}

CmObject* PMidiChannel::getInstrument() const
{
    PPort* target = output_->getConnection(0);
    PDevice* owner = target ? target->getOwner() : nullptr;
    return owner && owner->isA("PMidiInstrument") ? owner : nullptr;
}

void PMidiChannel::handleMidiEvent(int32_t, PMidiEvent* event) { output_->sendEvent(event); }

// ---- Mixer lists

PMixerChannelList& PMixerChannelList::midiMixer()
{
    static PMixerChannelList* list = new PMixerChannelList("Midi Mixer");
    return *list;
}

PMixerChannelList& PMixerChannelList::projectMixer()
{
    static PMixerChannelList* list = new PMixerChannelList("Mixer");
    return *list;
}

void PMixerChannelList::resetForTesting()
{
    midiMixer().clear();
    projectMixer().clear();
}

bool PMixerChannelList::add(PDeviceNode* channel)
{
    if (!channel || contains(channel))
        return false;
    channels_.push_back(channel);
    return true;
}

bool PMixerChannelList::remove(PDeviceNode* channel)
{
    const auto found = std::find(channels_.begin(), channels_.end(), channel);
    if (found == channels_.end())
        return false;
    channels_.erase(found);
    return true;
}

bool PMixerChannelList::contains(const PDeviceNode* channel) const
{
    return std::find(channels_.begin(), channels_.end(), channel) != channels_.end();
}

void registerMidiChannelClasses()
{
    registerClass<PMidiChannel>(PDevice::classRecord(), &createDefaultInstance<PMidiChannel>, 0);
}

} // namespace lumetra
