/*
 * Keeps the mixer channels of MIDI tracks in a sorted, reference-counted list and copies settings
 * from one channel to another through a memory stream. Program hooks put the single instance into
 * the studio and empty it again at the end. Value changes arrive in update, which posts selection
 * changes as a message to be handled later and runs copy and paste directly. Both of those set the
 * paste switch themselves, so a shared flag keeps that change from starting another paste. Sorting
 * waits for an idle message, received only while the device is registered with the idle hook.
 */
#include "midi/tracks/PMidiMixerDevice.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/PMidiChannel.h"
#include "mixer/model/PMixerChannel.h"
#include "foundation/object/FClass.h"
#include "model/MModelServices.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

// True between a successful startup and the next shutdown, so a repeated startup cannot add the
// device twice.
bool gInStudio = false;

// Reports success even when startup returns false, as it does without a studio or when the device
// is already listed.
bool startupHook()
{
    PMidiMixerDevice::startup();
    return true;
}

bool shutdownHook()
{
    PMidiMixerDevice::shutdown();
    return true;
}

} // namespace

PMidiMixerDevice::PMidiMixerDevice() : PMixerDevice("Midi Mixer") {}

PMidiMixerDevice::~PMidiMixerDevice()
{
    // A posted message still waiting would otherwise reach a destroyed receiver.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

PMidiMixerDevice& PMidiMixerDevice::instance()
{
    // Never destroyed: tracks and windows may still name it while the process ends.
    static PMidiMixerDevice* device = new PMidiMixerDevice;
    return *device;
}

bool PMidiMixerDevice::startup()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || gInStudio)
        return false;
    PMidiMixerDevice& device = instance();
    device.retain();
    studio->addDevice(&device, kStudioFlags);
    gInStudio = true;
    return true;
}

void PMidiMixerDevice::shutdown()
{
    // The program's studio let it go; its projects' channels go with the program.
    PMidiMixerDevice& device = instance();
    while (device.getChannelCount() > 0)
        device.removeMidiChannel(device.getChannel(device.getChannelCount() - 1));
    // The next program's studio lists the device as the first program's did: without a
    // channel folder until its first MIDI track.
    device.dropEmptyChannelNode();
    gInStudio = false;
}

void PMidiMixerDevice::resetForTesting()
{
    PMidiMixerDevice& device = instance();
    while (device.getChannelCount() > 0)
        device.removeMidiChannel(device.getChannel(device.getChannelCount() - 1));
}

bool PMidiMixerDevice::addMidiChannel(PDeviceNode* channel)
{
    if (!channel || containsChannel(channel))
        return false;
    // The list's own reference, taken before the insert and given back if the insert is refused;
    // removeMidiChannel releases it otherwise.
    channel->retain();
    // Joining the list numbers the node's name among its new siblings; the name the user
    // sees (and the track follows) stays.
    auto* mixerChannel = dynamic_cast<PMixerChannel*>(channel);
    const CmStr shown = mixerChannel ? mixerChannel->getName() : CmStr();
    if (!insertChannelSorted(channel)) {
        channel->release();
        return false;
    }
    if (mixerChannel && mixerChannel->getName().compare(shown) != 0)
        mixerChannel->getNameValue().setText(shown.text());
    return true;
}

bool PMidiMixerDevice::removeMidiChannel(PDeviceNode* channel)
{
    if (!channel || !containsChannel(channel) || !removeChannel(channel))
        return false;
    // Released only after the node has left the list, since this may be the last reference.
    channel->release();
    return true;
}

bool PMidiMixerDevice::activatePorts()
{
    // The flag prevents a second registration when ports are activated twice. Without an idle hook
    // it stays false, so the next activation tries again.
    if (!idleReceiver_)
        if (MIdleHook* idle = MModelServices::instance().idle) {
            idle->addIdleReceiver(this);
            idleReceiver_ = true;
        }
    return PMixerDevice::activatePorts();
}

bool PMidiMixerDevice::deactivatePorts(bool flag)
{
    if (idleReceiver_)
        if (MIdleHook* idle = MModelServices::instance().idle) {
            idle->removeIdleReceiver(this);
            idleReceiver_ = false;
        }
    return PMixerDevice::deactivatePorts(flag);
}

bool PMidiMixerDevice::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(PMidiChannel::kIdleMessage)) {
        if (areChannelsUnsorted())
            sortChannels();
        return true;
    }
    if (message->is("Change Selection")) {
        // The base's handling of the selection value, not this device's (which posts).
        PMixerDevice::update(PMixerDevice::queryParameterKind5(kSelectedTag), 1);
        return true;
    }
    return PMixerDevice::handleMessage(message);
}

void PMidiMixerDevice::update(CmObject* sender, int32_t hint)
{
    PMixerDevice::update(sender, hint);
    // A null sender or one that is not a value gives null here, and values owned by other objects
    // are passed over, so only this device's own switches mark it changed.
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getOwner() != this)
        return;
    markChanged();
    switch (value->getTag()) {
    case kSelectedTag:
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage("Change Selection"));
        break;
    case kCopyTag:
        // Switched off with a channel selected: the copy stays.
        if (value->getValue() != 0 || !getSelectedChannel(0))
            copySelected();
        break;
    case kPasteTag:
        // The paste switch set below comes back here.
        if (!pasting_) {
            pasting_ = true;
            pasteSelected();
            pasting_ = false;
        }
        break;
    default: break;
    }
}

void PMidiMixerDevice::copySelected()
{
    UValue* paste = PMixerDevice::queryParameterKind5(kPasteTag);
    auto* channel = dynamic_cast<PMidiChannel*>(getSelectedChannel(0));
    bool kept = false;
    if (channel) {
        if (!copy_)
            copy_ = std::make_unique<FMemoryStream>();
        // The stream is reused, so a new copy overwrites the previous one from the start.
        copy_->rewind();
        FBinaryArchive archive(copy_.get(), true);
        kept = channel->write(archive);
        // The send channels follow the record (a channel's record reads them only inside a
        // track's).
        for (int32_t i = 0; kept && i < PMidiChannel::kSends; ++i)
            kept = copy_->writeInt32(channel->getSendChannelValue(i).getValue());
    }
    if (kept) {
        // Cuts what remains of a longer earlier copy: after 900 bytes, a new record of 700 would
        // otherwise keep 200 old ones at its end.
        copy_->truncate();
    } else {
        // Reached with no MIDI channel selected or after a failed write; a partial record is never
        // kept for pasting.
        copy_.reset();
    }
    pasting_ = true;
    paste->setValue(copy_ ? 1 : 0);
    pasting_ = false;
}

void PMidiMixerDevice::pasteSelected()
{
    auto* channel = dynamic_cast<PMidiChannel*>(getSelectedChannel(0));
    if (channel && copy_) {
        copy_->rewind();
        // The record is read into a temporary channel first, so a failed read leaves the selected
        // channel untouched.
        auto* source = new PMidiChannel();
        bool read = false;
        {
            FBinaryArchive archive(copy_.get(), false);
            read = source->read(archive);
        }
        // Reads the send channels in the order copySelected wrote them, right behind the record.
        // One failed read ends the loop and cancels the whole paste.
        for (int32_t i = 0; read && i < PMidiChannel::kSends; ++i) {
            int32_t sendChannel = -1;
            read = copy_->readInt32(sendChannel);
            source->getSendChannelValue(i).setValue(sendChannel);
        }
        if (read) {
            const CmStr name = channel->getName();
            channel->takeSettingsFrom(*source);
            if (channel->getName().compare(name) != 0)
                channel->getNameValue().setText(name.text());
            selectChannel(channel);
        }
        source->release();
    }
    // Runs on every path, so the switch goes back to showing whether a copy exists, even when
    // nothing was pasted.
    PMixerDevice::queryParameterKind5(kPasteTag)->setValue(copy_ ? 1 : 0);
}

void registerMidiMixerDeviceClasses()
{
    registerClass<PMidiMixerDevice>(PMixerDevice::classRecord(), &createDefaultInstance<PMidiMixerDevice>);
    // Being static, the two hooks are registered once, however often this function is called.
    static FInitializer startup(&startupHook, "Midi Mixer", nullptr, FHookScope::kProgram);
    static FTerminator shutdown(&shutdownHook, "Midi Mixer", FHookScope::kProgram);
}

} // namespace lumetra
