// A channel's routing through the host busses, its record enable and name on the deck, and
// its two insert slots: loading a plug-in from the type menu, the editor switch, reloading
// the slots from their saved states and emptying them.

#include "zovhost/mixer/ZOVChannel.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/windows/UAlert.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/ZOVDeckInterface.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <string>

namespace lumetra {

namespace {

// A modifier bit. inputBusChanged compares the whole modifier state with it, so a second modifier
// key turns the spread off there; insertEditChanged tests only the bit.
constexpr uint32_t kCommand = 4;
constexpr const char* kRecordEnableMessage = "RecordEnable";
constexpr const char* kRecordFromFirstInputMessage = "RecordFromFirstInput";

UTranslatedString tStereoLimit{"Can not switch to stereo. The audio track count is at the limit!"};

} // namespace

// The mixer that holds the channel comes first; a channel outside one falls back to the global
// mixer, which can be null, so callers check the result.
ZOVMixerDevice* ZOVChannel::owningMixer() const
{
    if (auto* mixer = dynamic_cast<ZOVMixerDevice*>(const_cast<ZOVChannel*>(this)->getDevice()))
        return mixer;
    return ZOVMixerDevice::get();
}

// ---------------------------------------------------------------- routing

ZOVChannel* ZOVChannel::getGroupChannel() const
{
    // The answer comes from the routing the busses hold now, not from outputBus_. routeOutput
    // therefore has to set the new output before it asks for the group.
    ZOVMixerDevice* mixer = owningMixer();
    AHostBusses* busses = AHostBusses::get();
    if (!mixer || !busses)
        return nullptr;
    const int32_t d = busses->getChannelOutput(getNumber());
    if (busses->getOutputDestinationKind(d) != kExternalBusStrip)
        return nullptr;
    return mixer->getChannelByEngineIndex(busses->getOutputDestinationChannel(d));
}

void ZOVChannel::leaveGroupChannel()
{
    // Goes by the recorded leader instead of the routing, so the old group is found even after the
    // output has moved elsewhere.
    if (SoloMuteSwitch* leader = getLeader())
        leader->removeFollower(this);
}

void ZOVChannel::routeOutput()
{
    // Leaving comes before the early returns: a channel with no busses or a negative output value
    // ends up without a leader instead of still following its old group.
    leaveGroupChannel();
    AHostBusses* busses = AHostBusses::get();
    if (!busses)
        return;
    const int32_t d = outputBus_.getValue();
    if (d < 0)
        return;
    const int32_t number = getNumber();
    busses->setChannelOutput(number, d);
    // Both sides of a stereo channel go to the same destination: channel 4 with d = 2 sends 4 and
    // 5 to 2.
    if (isStereo())
        busses->setChannelOutput(number + 1, d);
    ZOVChannel* group = getGroupChannel();
    // A strip whose output leads back to itself must not become its own follower.
    if (group && group != this)
        group->addFollower(this);
}

void ZOVChannel::routeInput()
{
    AHostBusses* busses = AHostBusses::get();
    if (kind_ != kDisk || !busses)
        return;
    const int32_t x = inputBus_.getValue();
    if (x < 0)
        return;
    const int32_t number = getNumber();
    if (isStereo()) {
        // For a stereo channel the value counts input pairs, for a mono channel single inputs: x =
        // 1 gives a stereo channel inputs 2 and 3, while a mono channel gets input 1.
        busses->setChannelInput(number, 2 * x);
        busses->setChannelInput(number + 1, 2 * x + 1);
    } else {
        busses->setChannelInput(number, x);
    }
}

void ZOVChannel::inputBusChanged()
{
    AHostBusses* busses = AHostBusses::get();
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    if (!busses || kind_ != kDisk)
        return;
    // During recording the input stays as it is and the value is put back from the mapping in
    // force: mapping 4 shows as 2 on a stereo channel and as 4 on a mono one.
    if (deck && deck->isRecording()) {
        const int32_t mapping = busses->getChannelMapping(getNumber());
        inputBus_.setValue(isStereo() ? mapping / 2 : mapping);
        return;
    }
    const int32_t inputs = busses->getActiveInputCount();
    ZOVMixerDevice* mixer = owningMixer();
    if (PModifierSource::last() == kCommand && inputs > 0 && mixer) {
        // Command-click spreads the inputs over every channel in turn.
        for (int32_t i = 0; i < mixer->getChannelCount(); ++i) {
            auto* channel = dynamic_cast<ZOVChannel*>(mixer->getChannel(i));
            if (!channel || channel->getKind() != kDisk)
                continue;
            const int32_t n = channel->getNumber();
            // Channel numbers wrap around the active inputs: with 4 inputs, channel 5 takes input
            // 1.
            const int32_t input = n % inputs;
            if (channel->isStereo()) {
                // A pair starts on an even input, because the value can only express whole pairs.
                // With 4 inputs, stereo channel 6 gets 6 % 4 = 2, so it takes inputs 2 and 3 and
                // its value becomes 1.
                const int32_t even = input & ~1;
                busses->setChannelInput(n, even);
                busses->setChannelInput(n + 1, even + 1);
                channel->inputBus_.setValue(even / 2);
            } else {
                busses->setChannelInput(n, input);
                channel->inputBus_.setValue(input);
            }
        }
    } else {
        routeInput();
    }
    if (mixer)
        mixer->syncMonitorStates();
}

void ZOVChannel::routeSend(int32_t s)
{
    if (s < 0 || s >= kSends)
        return;
    Send& one = sends_[size_t(s)];
    const int32_t number = getNumber();
    // The width is set before the checks below, so the send's value matches the channel's mono or
    // stereo state even when nothing can be routed yet.
    one.bus.setBusWidth(isStereo() ? ZOVBusValue::kSendByOutput : ZOVBusValue::kSend, number);
    AHostBusses* busses = AHostBusses::get();
    const int32_t v = one.bus.getChannelIndex();
    if (!busses || v < 0)
        return;
    busses->setChannelSend(number, s, v);
    if (!isStereo())
        return;
    // A stereo channel's partner takes the other side of an output pair.
    const bool pairSide = v >= kSends && v - kSends < busses->getActiveOutputCount() + busses->getPlainBusStripCount();
    // Flipping the lowest bit finds the other side in either direction: within the pair range 10
    // gives 11 and 11 gives 10. Outside that range both channels share the same bus.
    busses->setChannelSend(number + 1, s, pairSide ? v ^ 1 : v);
}

void ZOVChannel::followSendEffect(int32_t s)
{
    // The index is used unchecked, unlike in routeSend: callers must pass 0 to kSends - 1.
    Send& one = sends_[size_t(s)];
    const int32_t bus = one.bus.getChannelIndex();
    // Only a plain send whose bus lies in 0 to kSends - 1 follows an effect; that bus number is
    // also the slot asked for below. Sends by output keep their switch.
    if (one.bus.getKind() >= ZOVBusValue::kSendByOutput || bus < 0 || bus >= kSends)
        return;
    AFxManager* manager = AFxManager::get();
    const bool effect = manager && manager->getEffect(0, -1, bus);
    // changeValue is called only when the switch disagrees with the slot, so a repeated call with
    // nothing new changes nothing.
    if (!effect && one.on.getValue() != 0)
        one.on.changeValue(0);
    else if (effect && one.on.getValue() == 0)
        one.on.changeValue(1);
}

bool ZOVChannel::setMonitor(bool on)
{
    AChannelActivation& activation = AChannelActivation::instance();
    const int32_t number = getNumber();
    activation.setMonitor(number, on);
    // Success is judged by the state read back afterwards. A stereo channel tries its partner only
    // when its own number did not take the request.
    bool took = activation.isMonitoring(number) == on;
    if (isStereo() && !took) {
        activation.setMonitor(number + 1, on);
        took = activation.isMonitoring(number + 1) == on;
    }
    // Runs on failure too, so the mixer's monitor switches are brought in line with what really
    // took effect.
    if (ZOVMixerDevice* mixer = owningMixer())
        mixer->syncMonitorStates();
    return took;
}

// ---------------------------------------------------------------- deck

bool ZOVChannel::stereoAllowed(bool on)
{
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    // A mono channel on an even number whose odd neighbour is empty already holds its pair
    // (the count is rounded up to even): it turns stereo without another channel.
    const int32_t number = getNumber();
    const bool pairHeld = number >= 0 && number < kFirstBusStrip && (number & 1) == 0 && deck &&
                          deck->getChannelForIndex(number) == this && !deck->getChannelForIndex(number + 1);
    // Without a held pair, turning stereo needs two free audio channels. With one free, channel 3
    // is refused, while channel 4 with an empty 5 passes even on a full deck. Switching to mono
    // never meets this limit.
    if (on && kind_ == kDisk && deck && !pairHeld && deck->getFreeChannelCount(ZOVDeckInterface::kAudioKind) < 2) {
        showNoteAlert(tStereoLimit.getText());
        stereo_.setValue(0);
        return false;
    }
    // While the deck records, neither direction is allowed for a deck channel, and the switch goes
    // back to the state the activation reports. Bus strips are exempt.
    if (deck && deck->isRecording() && getNumber() < kFirstBusStrip) {
        stereo_.setValue(AChannelActivation::instance().isStereo(getNumber()) ? 1 : 0);
        return false;
    }
    return true;
}

void ZOVChannel::nameBusStrips()
{
    AHostBusses* busses = AHostBusses::get();
    if (!busses)
        return;
    const CmStr& name = getName();
    const int32_t strip = getNumber() - kFirstBusStrip;
    // The channel's own strip takes the plain name and a stereo partner the same name with a
    // suffix: "Drums" and "Drums R".
    if (BusStripRecord* record = busses->getBusStrip(strip))
        busses->setBusStripName(record, name.text());
    if (isStereo())
        if (BusStripRecord* partner = busses->getBusStrip(strip + 1))
            busses->setBusStripName(partner, (std::string(name.text()) + " R").c_str());
}

void ZOVChannel::nameChanged()
{
    if (isBusStrip()) {
        nameBusStrips();
        // Bus strips are routing destinations, so the menus that list them must pick up the new
        // name.
        if (ZOVMixerDevice* mixer = owningMixer())
            mixer->refreshRoutingMenus();
    } else if (ZOVDeckInterface* deck = ZOVDeckInterface::get()) {
        deck->renameChannel(getNumber(), getName().text());
    }
    changed(1);
}

void ZOVChannel::recordEnableChanged(int32_t x)
{
    if (kind_ != kDisk)
        return;
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    if (!deck)
        return;
    // A device whose inputs are all closed gives an armed track nothing to record: its first
    // input (pair) opens, which restarts the device, and the arm follows once it plays again.
    AHostBusses* busses = AHostBusses::get();
    // The order matters: the pair is activated and committed only for an arm request on a device
    // that has inputs but none active. If either step fails, arming goes on below in the ordinary
    // way.
    if (x != 0 && busses && busses->getActiveInputCount() == 0 && busses->getInputCount() > 0 &&
        busses->activateInputPair(0) && busses->commit(false)) {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage(kRecordFromFirstInputMessage));
        return;
    }
    // Only arming waits for a rebuild; disarming goes straight to the deck.
    if (deck->isRebuilding() && x != 0) {
        // The channel numbers are not settled yet: arm once they are.
        if (FMessenger* messenger = FMessenger::getMessenger()) {
            messenger->post(this, new FMessage(kRecordEnableMessage));
            messenger->skipNextDispatch();
        }
        return;
    }
    // A refused request turns the switch off, so it does not show an arm the deck did not accept.
    if (!deck->setRecording(getNumber(), x != 0))
        recordEnable_.setValue(0);
}

bool ZOVChannel::handleMessage(FMessage* message)
{
    if (message && message->is(kRecordFromFirstInputMessage)) {
        // The inputs just opened: the channel takes the first once the device plays again.
        ZOVDeckInterface* deck = ZOVDeckInterface::get();
        AHostBusses* busses = AHostBusses::get();
        // While the deck is still rebuilding, the same message is posted again, so the channel
        // keeps asking until the numbers are settled.
        if (deck && deck->isRebuilding()) {
            if (FMessenger* messenger = FMessenger::getMessenger()) {
                // The posted message needs a reference of its own: recordEnableChanged hands over
                // a new message without releasing it, and the repost follows the same rule.
                message->retain();
                messenger->post(this, message);
            }
        } else if (!deck || !busses || !busses->setChannelInput(getNumber(), 0) ||
                   !deck->setRecording(getNumber(), true)) {
            // Reached as soon as one step fails. The input is set before recording is asked for,
            // so a channel that cannot take input 0 is not armed.
            recordEnable_.setValue(0);
        }
        return true;
    }
    if (message && message->is(kRecordEnableMessage)) {
        ZOVDeckInterface* deck = ZOVDeckInterface::get();
        if (deck && deck->isRebuilding()) {
            if (FMessenger* messenger = FMessenger::getMessenger()) {
                message->retain();
                messenger->post(this, message);
            }
        } else if (!deck || !deck->setRecording(getNumber(), true)) {
            recordEnable_.setValue(0);
        }
        return true;
    }
    return PMixerChannel::handleMessage(message);
}

// ---------------------------------------------------------------- inserts

void ZOVChannel::updateInserts(bool switchEngine)
{
    const bool bypassed = insertsBypass_.getValue() != 0;
    ZOVMixerDevice* mixer = owningMixer();
    for (int32_t slot = 0; slot < kInsertSlots; ++slot) {
        // One mask bit per slot: mask 2 means slot 0 off and slot 1 on. Bypass overrides the
        // result but leaves the mask alone, so ending it brings back the earlier switches.
        const bool on = !bypassed && (insertOnMask_ & (1 << slot)) != 0;
        UValue& value = inserts_[size_t(slot)].activeValue_;
        value.setValue(on ? 1 : 0);
        value.setEnabled(!bypassed);
        // Without switchEngine only the shown values change and the running effects are left as
        // they are.
        if (switchEngine && mixer)
            mixer->setEffectActive(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot, on);
    }
    updateInsertActive();
}

void ZOVChannel::restoreInserts()
{
    for (int32_t slot = 0; slot < kInsertSlots; ++slot) {
        ZOVFxState& state = inserts_[size_t(slot)];
        // The state must know its channel and slot before it restores. An active slot then adds
        // its bit, slot 1 turning mask 1 into 3, and the closing updateInserts passes the result
        // to the engine.
        state.bind(getNumber(), int16_t(slot));
        state.restore();
        if (state.isActive())
            insertOnMask_ = int16_t(insertOnMask_ | (1 << slot));
    }
    updateInserts(true);
}

void ZOVChannel::addInsertNode(PDeviceNode* node)
{
    // A node already shown is ignored, so adding it twice neither duplicates it nor reports a
    // change.
    if (!node || insertNode_->indexOfChild(node) >= 0)
        return;
    ZOVFXDevice::showNode(insertNode_, node);
    deferChanged(1);
}

void ZOVChannel::removeInsertNode(PDeviceNode* node)
{
    if (!node || insertNode_->indexOfChild(node) < 0)
        return;
    ZOVFXDevice::hideNode(insertNode_, node);
    deferChanged(1);
}

void ZOVChannel::hideInsertNodes()
{
    // Nodes go from the last to the first. The loop relies on hideNode taking the node out of
    // insertNode_, since the child count has to fall on each pass.
    while (insertNode_->getChildCount() > 0)
        ZOVFXDevice::hideNode(insertNode_, static_cast<PDeviceNode*>(insertNode_->getChild(insertNode_->getChildCount() - 1)));
}

void ZOVChannel::removeInserts()
{
    // The nodes are hidden before their effects are uninstalled, with a single change notice for
    // all of them.
    if (insertNode_->getChildCount() > 0) {
        hideInsertNodes();
        deferChanged(1);
    }
    ZOVMixerDevice* mixer = owningMixer();
    AFxManager* manager = AFxManager::get();
    for (int32_t slot = 0; slot < kInsertSlots; ++slot) {
        // An effect index of -1 empties the slot. The manager is called directly only when there
        // is no mixer to do it.
        if (mixer)
            mixer->installEffect(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot, -1);
        else if (manager)
            manager->setInsertEffect(getNumber(), slot, -1);
    }
}

void ZOVChannel::insertTypeChanged(int32_t slot, int32_t x)
{
    ZOVMixerDevice* mixer = owningMixer();
    AFxManager* manager = AFxManager::get();
    ZOVFxState& state = inserts_[size_t(slot)];
    // The user's choice ends what the slot held of a state its plug-in refused.
    state.releaseHeld();
    // Menu entry 0 means no plug-in, so list indexes are one lower: x = 3 installs index 2 and x =
    // 0 passes -1, which empties the slot. Without a mixer the result counts as 0, nothing
    // installed.
    const int32_t result = mixer ? mixer->installEffect(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot, x - 1) : 0;
    // The user's choice replaces what the slot kept of a plug-in that is not installed.
    if (!(manager && manager->getEffect(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot)))
        state.forgetPlugIn();
    // A negative result resets the menu to none. Zero makes it show what the slot still holds, so
    // list index 2 appears as entry 3. A positive result for a real plug-in also switches the slot
    // on.
    if (result < 0) {
        state.typeValue_.setValue(0);
    } else if (result == 0) {
        ANEffect* held = manager ? manager->getEffect(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot) : nullptr;
        state.typeValue_.setValue(held ? held->listIndex + 1 : 0);
    } else if (x != 0) {
        NestedChange nested;
        state.activeValue_.changeValue(1);
    }
    if (x != 0) {
        NestedChange nested;
        state.editValue_.changeValue(1);
    } else {
        state.editValue_.setValue(0);
    }
    // Only a positive result saves the slot's state, so a failed choice does not overwrite it.
    if (result > 0)
        state.capture();
}

void ZOVChannel::insertEditChanged(int32_t slot, int32_t x)
{
    AFxManager* manager = AFxManager::get();
    ANEffect* effect = manager ? manager->getEffect(ZOVEffectTypeValue::kInsertSlot, getNumber(), slot) : nullptr;
    UValue& edit = inserts_[size_t(slot)].editValue_;
    // An empty slot has no editor, so the switch falls back to off.
    if (!effect) {
        edit.setValue(0);
        return;
    }
    if (effect->getEditorPane()) {
        if (x == 0) {
            // With the editor open, a Command-click on the switch keeps it on and raises the
            // window instead of closing it.
            if (PModifierSource::last() & kCommand) {
                edit.setValue(1);
                if (ANEffectEditorFactory* factory = ANEffect::getEditorFactory())
                    factory->bringToFront(effect->getEditorPane());
            } else {
                effect->closeEditorWindow();
            }
        }
        return;
    }
    // Without an editor window service the editor cannot open; the switch shows that.
    if (x != 0 && !effect->openEditor(getName().text(), nullptr))
        edit.setValue(0);
}

} // namespace lumetra
