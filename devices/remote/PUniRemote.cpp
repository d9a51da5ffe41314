/*
 * Links a MIDI control surface to values of the studio's devices and keeps the two in step.
 * Selecting a bank resolves its entries to values, watches them and sends their state to the
 * surface. Input runs from processMidiEvent through parseEvent, which yields a control index and a
 * number, to handleControl, which runs a command or changes the bound value; changes made
 * elsewhere arrive in update and leave through sendFeedback. Both directions share two arrays
 * indexed by control: the bound values and the numbers last sent, which suppress repeats.
 * activatePorts comes before jogging and transport handling can work, since it finds the
 * transport's values and fills in a default map and banks.
 */
#include "devices/remote/PUniRemote.h"

#include "devices/core/PChannel.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/values/TTimeValue.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// The remote constructed last. When that one dies the pointer becomes null; an older remote does
// not take its place again.
PUniRemote* gCurrent = nullptr;

int32_t steadyMilliseconds()
{
    using namespace std::chrono;
    // The mask keeps 30 bits, so the result is non-negative and cannot equal 0x7FFFFFFF, which
    // lastJogTime_ uses for "no jog pending".
    return int32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() & 0x3FFFFFFF);
}

// Replaceable through setClock, where null brings the steady clock back; jog and finishJog must
// read the same clock for their difference to mean anything.
PUniRemote::Clock gClock = &steadyMilliseconds;
// Both locations are shared by the remotes of the process: activatePorts loads them from the
// settings and saveSettings writes them back.
UPoint gStatusWindowLocation(50, 50);
UPoint gSetupWindowLocation(50, 50);

// Packs four characters into a tag, the first in the top byte: "FXG0" becomes 0x46584730. The
// array size of 5 counts the closing zero, so a text of another length does not compile.
constexpr int32_t fourCharCode(const char (&code)[5])
{
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

using Entry = PUniRemoteControlEntry;

// The value's range as a count; 0 when it wraps (max = min - 1 over the whole int32 range).
uint64_t rangeOf(const UValue* value)
{
    // The difference is taken in 64 bits because it may not fit in 32: 0..127 gives 128, and the
    // whole int32 range gives 2^32, which the mask turns into 0.
    return uint64_t(int64_t(value->getMax()) - int64_t(value->getMin()) + 1) & 0xFFFFFFFFu;
}

// A control's scale as a count; 0 when its maximum is the largest uint32, which binds nothing.
uint64_t stepsOf(const Entry* control) { return (uint64_t(control->max) + 1) & 0xFFFFFFFFu; }

} // namespace

// The text is looked up by the current number at each call, so a menu showing this value lists
// bank names. It is empty for a number without a bank and once the remote is gone.
void PUniBankValue::getString(CmStr& text) const
{
    text = remote ? remote->getBankName(getValue()) : CmStr("");
}

PUniRemote::PUniRemote(const char* name) : PMidiRemote(name ? name : kDeviceClass)
{
    bankValue_ = new PUniBankValue(this);
    bankValue_->setOwner(this, kBankTag);
    // The remote depends on its own bank number: a number set from outside comes back through
    // update and ends in selectBank.
    bankValue_->addDependent(this);
    sentValues_.fill(0);
    gCurrent = this;
}

PUniRemote::~PUniRemote()
{
    // Runs first, while banks, map and bank value still exist: on an active remote it ends edits,
    // drops the bindings and saves the settings.
    deactivatePorts(false);
    // A remote removed without deactivation takes its windows with it all the same.
    closeWindows();
    for (int32_t i = 0; i < banks_.getCount(); ++i) {
        // A bank may outlive this reference, so the dependency goes before the release; otherwise
        // the bank would go on notifying a deleted remote.
        banks_.at(i)->removeDependent(this);
        banks_.at(i)->release();
    }
    banks_.removeAll();
    currentBank_ = nullptr;
    bankValue_->removeDependent(this);
    // A menu may still hold the number: it no longer names a bank of this remote.
    bankValue_->remote = nullptr;
    bankValue_->release();
    // Not through unwatch(), which erases from the list this loop is walking.
    for (CmObject* object : watched_)
        object->removeDependent(this);
    watched_.clear();
    if (controlMap_)
        controlMap_->release();
    if (gCurrent == this)
        gCurrent = nullptr;
}

PUniRemote* PUniRemote::current() { return gCurrent; }

void PUniRemote::setClock(Clock clock) { gClock = clock ? clock : &steadyMilliseconds; }

// Decided by the name alone. The answer controls whether the description path is read at
// activation and written by saveSettings.
bool PUniRemote::isGenericRemote() const { return std::strcmp(getName().text(), kDeviceClass) == 0; }

// --- Banks ---------------------------------------------------------------------------------

PUniRemoteBank* PUniRemote::getBank(int32_t index) const
{
    return index >= 0 && index < banks_.getCount() ? banks_.at(index) : nullptr;
}

CmStr PUniRemote::getBankName(int32_t index) const
{
    PUniRemoteBank* bank = getBank(index);
    return bank ? bank->getName() : CmStr("");
}

// Gives the first match, so a later bank of the same name can be reached by index but not by name.
// A null name looks for a bank with an empty one.
int32_t PUniRemote::findBank(const char* name) const
{
    const CmStr wanted(name ? name : "");
    for (int32_t i = 0; i < banks_.getCount(); ++i)
        if (banks_.at(i)->getName().compare(wanted) == 0)
            return i;
    return -1;
}

void PUniRemote::selectBankByName(const char* name)
{
    if (const int32_t index = findBank(name); index >= 0)
        selectBank(index);
}

bool PUniRemote::addBank(PUniRemoteBank* bank)
{
    // Either way the remote ends up with one reference of its own: a new bank brings it, a passed
    // bank is retained. The caller still has to release its own.
    if (!bank)
        bank = new PUniRemoteBank(controlMap_, nullptr);
    else
        bank->retain();
    if (!banks_.add(bank)) {
        bank->release();
        return false;
    }
    bank->addDependent(this);
    // The maximum is the last index, so four banks give 0..3.
    bankValue_->setMax(banks_.getCount() - 1);
    return true;
}

bool PUniRemote::removeBank(int32_t index)
{
    PUniRemoteBank* bank = getBank(index);
    // The last remaining bank cannot be removed, so a remote that has banks keeps at least one
    // here.
    if (!bank || banks_.getCount() < 2)
        return false;
    bank->removeDependent(this);
    banks_.removeAt(index);
    bankValue_->setMax(banks_.getCount() - 1);
    // The maximum has just dropped, so a number past it has to follow: with four banks and the
    // number at 3, a removal leaves 2 as the highest.
    if (bankValue_->getValue() > bankValue_->getMax())
        bankValue_->setValue(bankValue_->getMax());
    // Edits end while the bindings still stand, because endEdit finds its value through them.
    // currentBank_ is null before nextBank, so selectBank sees no previous bank.
    if (bank == currentBank_) {
        endEdits();
        unbindAll();
        currentBank_ = nullptr;
        nextBank();
    }
    // The array's reference is given up last, since the bank is still used after it has left the
    // array.
    bank->release();
    return true;
}

void PUniRemote::nextBank()
{
    // Wraps at the end: with four banks, 3 is followed by 0.
    const int32_t next = bankValue_->getValue() + 1;
    selectBank(next < banks_.getCount() ? next : 0);
}

void PUniRemote::previousBank()
{
    // Wraps at the start: with four banks, 0 is followed by 3.
    const int32_t previous = bankValue_->getValue() - 1;
    selectBank(previous >= 0 ? previous : banks_.getCount() - 1);
}

void PUniRemote::selectBank(int32_t index)
{
    PUniRemoteBank* bank = getBank(index);
    if (!bank || bank == currentBank_)
        return;
    PUniRemoteBank* previous = currentBank_;
    // A bank that refuses to activate leaves the old one current with its bindings; nothing has
    // been changed up to here.
    if (!bank->activate())
        return;
    // The value's own notice comes back as a bank choice: it finds this bank current.
    currentBank_ = bank;
    bankValue_->setValue(index);
    // A new bank starts unshifted. Range and shift must be set before bindValues, because
    // resolveNode adds the shift to the channel numbers.
    channelShift_.setMax(bank->getChannelShiftRange());
    channelShift_.setValue(0);
    bindValues();
    bank->didActivate();
    // The old bank is deactivated after the new one is bound and told so; both are active for that
    // stretch.
    if (previous)
        previous->deactivate();
}

bool PUniRemote::selectLayer(const char* name)
{
    if (!currentBank_)
        return false;
    const int32_t layer = currentBank_->findLayer(name);
    if (layer < 0)
        return false;
    // Entries are fetched by layer number because the bank still has its old layer selected during
    // this loop. Controls for which the layer has no entry keep the value they are bound to.
    const int32_t count = std::min(currentBank_->getEntryCount(), kMaxBoundControls);
    for (int32_t i = 0; i < count; ++i) {
        PUniDescription* entry = currentBank_->getEntry(i, layer);
        if (!entry)
            continue;
        auto* value = dynamic_cast<PUniRemoteBankValueEntry*>(entry);
        if (!value) {
            // An entry that is not a value entry, such as a command, needs no value: the old
            // binding goes, or its feedback would still reach the control.
            if (boundValues_[size_t(i)]) {
                endEdit(i);
                unbindControl(i);
            }
            continue;
        }
        // Before any rebinding, because endEdit looks the value up by control index and would
        // afterwards find the new one.
        endEdit(i);
        UValue* resolved = resolveValue(value->tag, value->device, value->channel);
        // A control whose value stays the same is left alone, so switching layers sends nothing
        // for it.
        if (resolved != boundValues_[size_t(i)]) {
            unbindControl(i);
            bindControl(i, resolved);
            if (resolved) {
                // unbindControl has left 0 here, so a new value that scales to 0 would count as
                // already sent and the control would keep its old position.
                sentValues_[size_t(i)] = kForceSend;
                sendFeedback(i, resolved);
            }
        }
    }
    currentBank_->selectLayer(name);
    return true;
}

void PUniRemote::shiftChannels(int32_t delta)
{
    // The shift is held within the range the current bank set. The bindings are then rebuilt,
    // because entries with a channel of 0 or more resolve to other channels.
    channelShift_.setValue(channelShift_.limit(channelShift_.getValue() + delta));
    bindValues();
}

void PUniRemote::resetBanks()
{
    // selectBank ignores the bank that is already current, so the current one is dropped first;
    // this way bank 0 is activated and bound again even if it was selected.
    if (currentBank_) {
        currentBank_->deactivate();
        endEdits();
        unbindAll();
        currentBank_ = nullptr;
    }
    selectBank(0);
}

// --- Binding -------------------------------------------------------------------------------

PDevice* PUniRemote::getDevice(int32_t deviceIndex) const
{
    // The index counts the current bank's device names, not the studio's devices. The result is
    // null for a name that bindValues could not find.
    return deviceIndex >= 0 && deviceIndex < devices_.getCount() ? devices_.at(deviceIndex) : nullptr;
}

PDeviceNode* PUniRemote::getSelectedChannel(int32_t deviceIndex) const
{
    PDevice* device = getDevice(deviceIndex);
    // selectedChannelValues_ runs parallel to devices_; its value is the number of the selected
    // channel, and null stands for a device without one.
    UValue* selected = deviceIndex < selectedChannelValues_.getCount() ? selectedChannelValues_.at(deviceIndex) : nullptr;
    if (!device || !selected)
        return nullptr;
    return dynamic_cast<PChannel*>(device->getChannel(selected->getValue()));
}

// A channel of 0 or more is a number to which the shift is added; negative ones are codes for the
// device itself or its selected channel, which the shift does not touch. Channel 3 with shift 8
// asks for 11, which the current bank may map further.
PDeviceNode* PUniRemote::resolveNode(int32_t deviceIndex, int32_t channel) const
{
    PDevice* device = getDevice(deviceIndex);
    if (!device)
        return nullptr;
    if (channel >= 0) {
        const int32_t shift = channelShift_.getValue();
        return device->getChannel(currentBank_ ? currentBank_->mapChannel(channel + shift, shift) : channel + shift);
    }
    if (channel == PUniRemoteBankValueEntry::kDeviceItself)
        return device;
    if (channel == PUniRemoteBankValueEntry::kSelectedChannel) {
        UValue* selected = deviceIndex < selectedChannelValues_.getCount() ? selectedChannelValues_.at(deviceIndex) : nullptr;
        return selected ? device->getChannel(selected->getValue()) : nullptr;
    }
    return nullptr;
}

UValue* PUniRemote::resolveValue(int32_t tag, int32_t deviceIndex, int32_t channel)
{
    // Tag -1 stands for "no parameter", so the entry stays without a value.
    if (tag == -1)
        return nullptr;
    PDeviceNode* node = resolveNode(deviceIndex, channel);
    return node ? node->queryParameterKind5(tag) : nullptr;
}

UValue* PUniRemote::getBoundValue(int32_t index) const
{
    return index >= 0 && index < kMaxBoundControls ? boundValues_[size_t(index)] : nullptr;
}

uint32_t PUniRemote::getSentValue(int32_t index) const
{
    return index >= 0 && index < kMaxBoundControls ? sentValues_[size_t(index)] : 0;
}

UValue* PUniRemote::valueForControl(const char* controlName) const
{
    return controlMap_ ? getBoundValue(controlMap_->findControlByName(controlName)) : nullptr;
}

void PUniRemote::watch(CmObject* object)
{
    // An object is watched once however many uses it has: one value may sit on several controls
    // and also be a selected channel. That is why a single use that ends must go through
    // unwatchValueIfUnused.
    if (object && std::find(watched_.begin(), watched_.end(), object) == watched_.end()) {
        object->addDependent(this);
        watched_.push_back(object);
    }
}

void PUniRemote::unwatch(CmObject* object)
{
    const auto found = std::find(watched_.begin(), watched_.end(), object);
    if (found == watched_.end())
        return;
    watched_.erase(found);
    object->removeDependent(this);
}

void PUniRemote::watchValue(UValue* value) { watch(value); }

// Drops the dependency when no use is left: transport value, bound control or selected channel.
// The caller has to clear its own slot first, or the value is found there and stays watched.
void PUniRemote::unwatchValueIfUnused(UValue* value)
{
    if (!value || value == stopValue_ || value == positionValue_)
        return;
    if (std::find(boundValues_.begin(), boundValues_.end(), value) != boundValues_.end())
        return;
    for (int32_t i = 0; i < selectedChannelValues_.getCount(); ++i)
        if (selectedChannelValues_.at(i) == value)
            return;
    unwatch(value);
}

// Overwrites the slot without letting the old value go; callers unbind first or, like bindValues,
// keep a copy of the old bindings and drop them afterwards.
void PUniRemote::bindControl(int32_t index, UValue* value)
{
    if (index < 0 || index >= kMaxBoundControls)
        return;
    PUniRemoteControlEntry* control = controlMap_ ? controlMap_->getControl(index) : nullptr;
    // A control whose scale or value whose range wraps to nothing would divide by zero.
    if (value && (!control || stepsOf(control) == 0 || rangeOf(value) == 0))
        value = nullptr;
    boundValues_[size_t(index)] = value;
    // One past the highest bound index: binding control 12 makes it at least 13. The loops over
    // bindings stop there; unbindControl does not lower it, so slots below it may be null.
    if (value)
        boundLimit_ = std::max(boundLimit_, index + 1);
    watchValue(value);
}

// Makes the next sendFeedback for this control go through even if the number is unchanged.
void PUniRemote::forgetSentValue(int32_t index)
{
    if (index >= 0 && index < kMaxBoundControls)
        sentValues_[size_t(index)] = kForceSend;
}

void PUniRemote::setControlMap(PUniRemoteControlMap* map)
{
    if (map == controlMap_)
        return;
    if (controlMap_)
        controlMap_->release();
    // The map is not retained: the remote takes over the reference passed in and releases it in
    // the destructor or when the map is replaced.
    controlMap_ = map;
}

void PUniRemote::unbindControl(int32_t index)
{
    if (index < 0 || index >= kMaxBoundControls)
        return;
    UValue* value = boundValues_[size_t(index)];
    // Cleared before the check below, which would otherwise find the value in this very slot and
    // keep watching it.
    boundValues_[size_t(index)] = nullptr;
    sentValues_[size_t(index)] = 0;
    unwatchValueIfUnused(value);
}

void PUniRemote::unbindAll()
{
    for (int32_t i = 0; i < boundLimit_; ++i)
        if (boundValues_[size_t(i)])
            unbindControl(i);
    boundLimit_ = 0;
}

void PUniRemote::endEdit(int32_t index)
{
    UValue* value = getBoundValue(index);
    // Ends an open edit and writes the value again unchanged, the counterpart of the beginEdit and
    // changeValue pair in handleControl. Controls without an open edit are left alone.
    if (value && value->isEditing()) {
        value->endEdit();
        value->changeValue(value->getValue());
    }
}

void PUniRemote::endEdits()
{
    for (int32_t i = 0; i < boundLimit_; ++i)
        endEdit(i);
}

void PUniRemote::clearDevices()
{
    for (int32_t i = 0; i < devices_.getCount(); ++i)
        unwatch(devices_.at(i));
    devices_.removeAll();
    // The member list is emptied before the values are checked, because unwatchValueIfUnused
    // counts a value in that list as still in use.
    ValueArray<UValue*> values(selectedChannelValues_);
    selectedChannelValues_.removeAll();
    for (int32_t i = 0; i < values.getCount(); ++i)
        unwatchValueIfUnused(values.at(i));
}

// Rebuilds devices, selected channels and bindings from the current bank and shift. Edits end
// first, while the old bindings still lead to the values being edited. Without a current bank only
// the device lists are cleared and the bindings stay.
void PUniRemote::bindValues()
{
    endEdits();
    clearDevices();
    if (!currentBank_)
        return;
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; i < currentBank_->getDeviceCount(); ++i) {
        const CmStr* name = currentBank_->getDeviceName(i);
        PDevice* device = nullptr;
        // A bank may name the remote itself, which lets a control be bound to the bank number.
        if (name && name->compare(getName()) == 0)
            device = this;
        else if (name && studio)
            device = studio->findDeviceByName(name->text());
        // A device that was not found is added as null, so that the device numbers in the entries
        // still match their places in the list.
        devices_.add(device);
        UValue* selected = nullptr;
        if (device) {
            watch(device);
            // Watched so that update can rebind the controls that follow the selection when
            // another channel is chosen.
            selected = device->queryParameterKind5(kSelectedChannelTag);
            watchValue(selected);
        }
        selectedChannelValues_.add(selected);
    }
    // Every control takes its current entry's value; a value no control keeps is let go.
    std::array<UValue*, kMaxBoundControls> before = boundValues_;
    // The slots are emptied without unwatching: a value bound again below keeps its dependency,
    // and the copy is used to drop the rest afterwards.
    boundValues_.fill(nullptr);
    boundLimit_ = 0;
    const int32_t controls = controlMap_ ? std::min(controlMap_->getControlCount(), kMaxBoundControls) : 0;
    for (int32_t i = 0; i < controls; ++i)
        if (auto* entry = dynamic_cast<PUniRemoteBankValueEntry*>(currentBank_->getEntry(i, -1)))
            bindControl(i, resolveValue(entry->tag, entry->device, entry->channel));
    for (UValue* value : before)
        unwatchValueIfUnused(value);
    rebindSelectedChannels();
    refreshFeedback();
}

void PUniRemote::rebindSelectedChannels()
{
    if (!currentBank_)
        return;
    const int32_t controls = controlMap_ ? std::min(controlMap_->getControlCount(), kMaxBoundControls) : 0;
    for (int32_t i = 0; i < controls; ++i) {
        auto* entry = dynamic_cast<PUniRemoteBankValueEntry*>(currentBank_->getEntry(i, -1));
        if (!entry || entry->channel != PUniRemoteBankValueEntry::kSelectedChannel)
            continue;
        // The edit ends on the old channel's value; after the rebinding this control could no
        // longer reach it.
        endEdit(i);
        unbindControl(i);
        if (UValue* value = resolveValue(entry->tag, entry->device, entry->channel)) {
            bindControl(i, value);
            sentValues_[size_t(i)] = kForceSend;
            sendFeedback(i, value);
        }
    }
}

void PUniRemote::refreshFeedback()
{
    // With kForceSend in all slots the comparison in sendFeedback does not hold anything back, so
    // the surface is brought fully up to date.
    sentValues_.fill(kForceSend);
    for (int32_t i = 0; i < boundLimit_; ++i)
        if (UValue* value = boundValues_[size_t(i)])
            sendFeedback(i, value);
}

// --- Input ---------------------------------------------------------------------------------

bool PUniRemote::parseEvent(const PMidiEvent& event, int32_t& index, uint32_t& value)
{
    const uint8_t status = event.getStatus();
    const uint8_t ch = event.getChannel();
    const int32_t d1 = event.getData1() & 0x7F;
    const int32_t d2 = event.getData2() & 0x7F;
    // The last message is noted before any lookup, so getLastMessage also reports messages that
    // belong to no control.
    lastStatus_ = status;
    // System messages, from 0xF0 up, carry no channel.
    lastChannel_ = status >= 0xF0 ? 0 : ch;
    lastFlags_ = 0;
    index = -1;
    if (!controlMap_)
        return false;
    PUniRemoteControlMap& map = *controlMap_;
    // Kept per MIDI channel, because a parameter number or a 14-bit value arrives in several
    // messages, and those of different channels may interleave.
    ChannelParse& parse = parse_[ch];
    switch (status) {
    case 0xB0: {
        // Without parameter controls in the map, controllers 6, 38 and 98 to 101 are treated as
        // ordinary controllers below.
        if (map.hasParameterControls()) {
            if (d1 == 98 || d1 == 99 || d1 == 100 || d1 == 101) {
                parse.paramKind = (d1 == 98 || d1 == 99) ? Entry::kKindNrpn : Entry::kKindRpn;
                const int16_t number = parse.pendingNumber < 0 ? 0 : parse.pendingNumber;
                // Each half replaces its own seven bits, so the halves may come in either order:
                // 99 with 2 and 98 with 5 give 2 * 128 + 5 = 261.
                parse.pendingNumber = (d1 == 98 || d1 == 100) ? int16_t((number & ~0x7F) | d2)
                                                              : int16_t((number & 0x7F) | (d2 << 7));
                // The value collected so far belonged to the previous parameter.
                parse.pendingValue = 0;
                return false;
            }
            if (d1 == 6 || d1 == 38) {
                // The message is reported by parameter number and kind instead of as controller 6
                // or 38.
                lastAddress_ = uint16_t(parse.pendingNumber < 0 ? 0 : parse.pendingNumber);
                lastStatus_ = uint8_t(parse.paramKind);
                Entry* control =
                    map.findControl(uint8_t(parse.paramKind), ch, parse.pendingNumber, 0, &index);
                if (!control)
                    return false;
                // A high-resolution control is complete at the fine half: 6 with 64 stores 8192
                // and reports nothing, then 38 with 3 reports 8195. The stored value stays, so a
                // further 38 alone changes just the low bits.
                if (control->flags & Entry::kHighResolution) {
                    if (d1 == 38) {
                        parse.pendingValue = (parse.pendingValue & ~0x7Fu) | uint32_t(d2);
                        lastFlags_ |= Entry::kHighResolution;
                        value = parse.pendingValue;
                        return true;
                    }
                    parse.pendingValue = (parse.pendingValue & 0x7Fu) | (uint32_t(d2) << 7);
                    return false;
                }
                // For other controls the fine half is noted in the flags and otherwise ignored;
                // the coarse half has already delivered the value.
                if (d1 == 38) {
                    lastFlags_ |= Entry::kHighResolution;
                    return false;
                }
                // The coarse half alone is enough here, but it is put on the 14-bit scale the
                // control uses: 64 becomes 8192. A control up to 127 takes the 64 as it is.
                if (control->max > 127) {
                    parse.pendingValue = (parse.pendingValue & 0x7Fu) | (uint32_t(d2) << 7);
                    value = parse.pendingValue;
                } else {
                    value = uint32_t(d2);
                }
                return true;
            }
        }
        // MIDI pairs a controller with the one 32 above it for the low seven bits. Controller 7
        // with 100 followed by 39 with 5 gives 100 * 128 + 5 = 12805, reported for controller 7.
        if (parse.pendingNumber >= 0 && d1 == parse.pendingNumber + 32) {
            if (map.findControl(0xB0, ch, parse.pendingNumber, d2, &index)) {
                value = parse.pendingValue | uint32_t(d2);
                lastAddress_ = uint16_t(parse.pendingNumber);
                // The pair is used up, so the next low half without a high half before it is
                // looked up as a controller of its own.
                parse.pendingNumber = -1;
                parse.pendingValue = 0;
                return true;
            }
        }
        lastAddress_ = uint16_t(d1);
        Entry* control = map.findControl(0xB0, ch, d1, d2, &index);
        if (!control)
            return false;
        // Here the controller number itself is the value; sendControl builds the same form, with
        // the address as the data byte.
        if (control->status == Entry::kKindPairedController) {
            value = uint32_t(d1);
            return true;
        }
        // The lowest data bit tells on from off; the other bits are part of the address, as in
        // sendControl.
        if (control->status == Entry::kKindButtonPair) {
            value = uint32_t(d2 & 1);
            return true;
        }
        // A 7-bit controller is complete with this one message.
        if (control->max < 128 && !(control->flags & Entry::kHighResolution)) {
            value = uint32_t(d2);
            return true;
        }
        // The upper half waits for controller d1 + 32. The lookup has already filled in the index,
        // so it is reset: no control has a finished value yet.
        parse.pendingNumber = int16_t(d1);
        parse.pendingValue = uint32_t(d2) << 7;
        index = -1;
        return false;
    }
    case 0x90:
    case 0x80:
    case 0xA0:
        lastAddress_ = uint16_t(d1);
        value = uint32_t(d2);
        return map.findControl(status, ch, d1, 0, &index) != nullptr;
    case 0xE0:
        lastAddress_ = 0;
        // Pitch bend sends the low seven bits first: 0 and 64 give 8192, the middle.
        value = uint32_t(d1) | (uint32_t(d2) << 7);
        return map.findControl(Entry::kKindPitchBend, ch, 0, 0, &index) != nullptr;
    // Program change and channel pressure have a single data byte, which is the value.
    case 0xC0:
    case 0xD0:
        lastAddress_ = 0;
        value = uint32_t(d1);
        return map.findControl(status, ch, 0, 0, &index) != nullptr;
    default:
        return false;
    }
}

void PUniRemote::processMidiEvent(PMidiEvent* event)
{
    int32_t index = -1;
    uint32_t value = 0;
    if (event && parseEvent(*event, index, value))
        handleControl(index, value);
}

void PUniRemote::handleControl(int32_t index, uint32_t value)
{
    if (!currentBank_ || !controlMap_ || index < 0 || index >= controlMap_->getControlCount())
        return;
    Entry* control = controlMap_->getControl(index);
    if (!(control->flags & Entry::kReceive))
        return;
    PUniDescription* entry = currentBank_->getEntry(index, -1);
    if (!entry)
        return;
    if (auto* command = dynamic_cast<PUniRemoteBankCommandEntry*>(entry)) {
        // A push button acts when pressed; its release arrives as 0 and would run the command a
        // second time.
        if (value == 0 && (command->flags & PUniRemoteBankCommandEntry::kPushButton))
            return;
        if (GCommand* known =
                GCommandManager::instance().findCommand(command->category.text(), command->action.text())) {
            known->execute(0);
            return;
        }
        // No command is registered under these names, so a temporary one carries them for a single
        // execution.
        auto* temporary = new GCommand(command->category.text(), command->action.text(), command->action.text());
        temporary->execute(0);
        temporary->release();
        return;
    }
    auto* valueEntry = dynamic_cast<PUniRemoteBankValueEntry*>(entry);
    UValue* v = getBoundValue(index);
    if (!valueEntry || !v)
        return;
    const uint32_t flags = valueEntry->flags;
    if ((flags & PUniRemoteBankValueEntry::kPushButton) && value == 0)
        return;
    const int64_t min = v->getMin();
    const int64_t max = v->getMax();
    const uint64_t range = rangeOf(v);
    const uint64_t steps = stepsOf(control);
    // Both are divisors below.
    if (range == 0 || steps == 0)
        return;
    // A touch sensor opens and closes the edit without moving the value. The isEditing checks keep
    // a repeated touch or release from doing it twice.
    if (flags & PUniRemoteBankValueEntry::kTouch) {
        if (value != 0 && !v->isEditing()) {
            v->beginEdit();
            v->changeValue(v->getValue());
        } else if (value == 0 && v->isEditing()) {
            v->endEdit();
            v->changeValue(v->getValue());
        }
        return;
    }
    int64_t next;
    if (flags & PUniRemoteBankValueEntry::kToggle) {
        // The incoming number does not matter: anything but the minimum goes back to the minimum.
        // With kPushButton set the release was dropped above, so one press flips once.
        next = v->getValue() == min ? max : min;
    } else if (control->flags & Entry::kRelative) {
        // Steps come as 7-bit two's complement: 1 is one up, 127 is one down and 65 is 63 down.
        const int32_t low = int32_t(value & 0x7F);
        const int64_t step = low > 64 ? low - 128 : int64_t(value);
        if (v == positionValue_) {
            jog(v, int32_t(step), flags);
            return;
        }
        // One step of the control moves the value by its share of the range: 1024 values on 128
        // steps move by 8. A range smaller than the scale still moves by 1, or slow turns would do
        // nothing.
        const int64_t factor = range < steps ? 1 : int64_t(float(range) / float(steps));
        next = step * factor + v->getValue();
    } else if (v == positionValue_) {
        // The position takes the number as it is, without scaling it to the range.
        next = int64_t(value);
    } else {
        // 64 bits: a 14-bit control on a wide range overflows 32.
        next = min + int64_t((uint64_t(value) * range) / steps);
    }
    // The first move opens the edit and later ones find it open. It stays open until a touch
    // release, the transport's stop or a rebinding ends it.
    if (!v->isEditing() && !(flags & PUniRemoteBankValueEntry::kNotAutomated)) {
        v->beginEdit();
        v->changeValue(v->getValue());
    }
    // Relative steps can run past either end of the range.
    v->changeValue(int32_t(std::clamp<int64_t>(next, min, max)));
    // Noted as sent so that the loop below does not echo it back. On a 0..1 value a control at 100
    // sets 1, which counts as 64; without this the surface would be told to move from 100 to 64.
    if (control->flags & Entry::kTransmit)
        sentValues_[size_t(index)] = uint32_t((uint64_t(int64_t(v->getValue()) - min) * steps) / range);
    // The same value may sit on several controls; the others have to follow.
    for (int32_t i = 0; i < boundLimit_; ++i)
        if (boundValues_[size_t(i)] == v)
            sendFeedback(i, v);
}

void PUniRemote::jog(UValue* position, int32_t steps, uint32_t entryFlags)
{
    auto* time = dynamic_cast<TTimeValue*>(position);
    if (steps == 0 || !time)
        return;
    // This edit is closed by finishJog once the jogging has paused.
    if (!time->isEditing() && !(entryFlags & PUniRemoteBankValueEntry::kNotAutomated))
        time->beginEdit();
    // One beat a message in the musical domain (the beat of the signature there), else the
    // steps in units of the domain the transport shows.
    const TTimeDomain shown = gTransport().getDisplayDomain();
    // Converts the current time into the domain the transport displays, so that the step can be
    // added in its units.
    TTime moved(shown, time->getTime());
    if (shown.isMusical()) {
        // In the musical domain the number of steps is ignored and only its sign counts. 480
        // serves as the beat when no signature is found at this position.
        int32_t beat = 480;
        TBarPosition bar;
        if (TSignatureMap* signatures = shown.getSignatureMap();
            signatures && signatures->getBarPosition(int32_t(moved.getValue()), bar))
            beat = signatureLengths(bar.numerator, bar.denominator).beat;
        moved.setValue(moved.getValue() + (steps > 0 ? beat : -beat));
    } else {
        moved.setValue(moved.getValue() + steps);
    }
    time->setTimeAndNotify(moved);
    // Each step restarts the waiting time that finishJog measures.
    lastJogTime_ = gClock();
}

void PUniRemote::finishJog()
{
    // Called with the idle message. 0x7FFFFFFF means that the last jog has already been dealt
    // with.
    if (!positionValue_ || !positionValue_->isEditing() || lastJogTime_ == 0x7FFFFFFF)
        return;
    // The wheel may still be turning: the transport is left alone until more than kJogSettleMs
    // have passed since the last step.
    if (gClock() - lastJogTime_ <= kJogSettleMs)
        return;
    positionValue_->endEdit();
    // The jog moved the display position; the transport's own position is set here, once, to where
    // the jog ended.
    auto* shown = dynamic_cast<TTimeValue*>(positionValue_);
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* transport = studio->findDeviceByName("Transport"))
            if (auto* locate = dynamic_cast<TTimeValue*>(transport->queryParameterKind5(kTransportPositionTag));
                locate && shown)
                locate->setTimeAndNotify(shown->getTime());
    lastJogTime_ = 0x7FFFFFFF;
}

// --- Output --------------------------------------------------------------------------------

bool PUniRemote::sendFeedback(int32_t index, UValue* value)
{
    Entry* control = controlMap_ ? controlMap_->getControl(index) : nullptr;
    if (!control || !value || index >= kMaxBoundControls)
        return false;
    // A text has no number to scale or compare, so it is shown at each call, even if unchanged.
    if (control->status == Entry::kKindDisplay && (control->flags & Entry::kTransmit) &&
        value->isA("UStringValue")) {
        showValue(control, index, value);
        return true;
    }
    const uint64_t range = rangeOf(value);
    const uint64_t steps = stepsOf(control);
    if (range == 0 || steps == 0)
        return false;
    // The inverse of the scaling in handleControl: 512 on 0..1023 gives 512 * 128 / 1024 = 64 on a
    // control with 128 steps.
    const uint32_t scaled = uint32_t((uint64_t(int64_t(value->getValue()) - value->getMin()) * steps) / range);
    // A change too small to move the control by one step ends here, which keeps a finely stepped
    // value from flooding the port.
    if (scaled == sentValues_[size_t(index)])
        return false;
    sentValues_[size_t(index)] = scaled;
    // The number is recorded for controls that do not transmit as well, so the result still tells
    // whether the position changed.
    if (!(control->flags & Entry::kTransmit))
        return true;
    // A display gets the value's text, although the scaled number decided whether there was
    // anything new to show.
    if (control->status == Entry::kKindDisplay)
        showValue(control, index, value);
    else
        sendControl(control, index, scaled);
    return true;
}

void PUniRemote::showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value)
{
    CmStr text;
    value->getString(text);
    showText(control, index, text.text());
}

void PUniRemote::sendControl(PUniRemoteControlEntry* control, int32_t, uint32_t value)
{
    const int32_t c = control->channel & 0x0F;
    const int32_t address = control->address;
    const int32_t low = int32_t(value & 0x7F);
    switch (control->status) {
    case 128:
    case 144:
    case 160:
        sendShortMessage(control->status + c, address & 0x7F, low);
        break;
    case 176:
        if (control->max < 128 && !(control->flags & Entry::kHighResolution)) {
            sendShortMessage(0xB0 + c, address & 0x7F, low);
        } else {
            // The upper half goes first, the order parseEvent needs: 12805 is sent as 100 and then
            // 5 on the controller 32 above.
            sendShortMessage(0xB0 + c, address & 0x7F, int32_t((value >> 7) & 0x7F));
            // Controllers from 96 up have no number 32 above them within the 7-bit limit, so just
            // the upper half is sent.
            if (address + 32 < 128)
                sendShortMessage(0xB0 + c, address + 32, low);
        }
        break;
    case 192:
    case 208:
        sendShortMessage(control->status + c, low, 0);
        break;
    case 224:
        sendShortMessage(0xE0 + c, low, int32_t((value >> 7) & 0x7F));
        break;
    case Entry::kKindNrpn:
    case Entry::kKindRpn: {
        const bool nrpn = control->status == Entry::kKindNrpn;
        // The parameter number must precede the data entry, since the receiver applies controllers
        // 6 and 38 to the number chosen last. Parameter 261 goes out as 2 and 5.
        sendShortMessage(0xB0 + c, nrpn ? 99 : 101, (address >> 7) & 0x7F);
        sendShortMessage(0xB0 + c, nrpn ? 98 : 100, address & 0x7F);
        if (control->max < 128) {
            sendShortMessage(0xB0 + c, 6, low);
        } else {
            sendShortMessage(0xB0 + c, 6, int32_t((value >> 7) & 0x7F));
            sendShortMessage(0xB0 + c, 38, low);
        }
        break;
    }
    case Entry::kKindPairedController:
        sendShortMessage(0xB0 + c, int32_t(value & 0x7F), address & 0x7F);
        break;
    case Entry::kKindButtonPair:
        // The address holds the controller in its upper byte and the data in its lower one, whose
        // last bit is replaced by the state: 0x1042 sends controller 16 with 66 for off and 67 for
        // on.
        sendShortMessage(0xB0 + c, (address >> 8) & 0x7F, int32_t((address & 0x7E) | (value & 1)));
        break;
    default:
        break;
    }
}

void PUniRemote::formatText(std::string& destination, const char* text, int32_t width, int32_t alignment)
{
    // A copy, because text may point into destination, which is cleared next.
    const std::string source = text ? text : "";
    destination.clear();
    if (width <= 0)
        return;
    const size_t w = size_t(width);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (source.size() > w) {
        // A number too long for the cell loses its last digits and keeps sign and leading ones:
        // "-12.345" in 5 characters becomes "-12.3".
        const bool number = isDigit(source[0]) || (source[0] == '-' && source.size() > 1 && isDigit(source[1]));
        if (number) {
            destination = source.substr(0, w);
        } else if (!isDigit(source.back())) {
            // Other text gives up its spaces first and is then cut: "Low Shelf Gain" in 8
            // characters becomes "LowShelf".
            for (char c : source) {
                if (destination.size() == w)
                    break;
                if (!std::isspace(static_cast<unsigned char>(c)))
                    destination += char(c & 0x7F);
            }
        } else {
            // A number at the end is what tells such names apart, so it replaces the tail of the
            // shortened text: "Channel 12" in 6 characters becomes "Chan12".
            destination = source.substr(0, w);
            size_t digits = 0;
            while (digits < source.size() && isDigit(source[source.size() - 1 - digits]))
                ++digits;
            // Leaves room for at least one leading character when the number alone would fill the
            // cell.
            digits = std::min(digits, w - 1);
            destination.replace(w - digits, digits, source.substr(source.size() - digits));
        }
        return;
    }
    const size_t spare = w - source.size();
    // Alignment 1 puts the text on the right and 2 in the middle, where an odd spare space falls
    // behind it. Nothing is added after the text, so the result may be shorter than the width.
    if (alignment == 1)
        destination.assign(spare, ' ');
    else if (alignment == 2)
        destination.assign(spare / 2, ' ');
    destination += source;
}

// --- The device ----------------------------------------------------------------------------

UValue* PUniRemote::queryParameterKind5(int32_t tag) { return tag == kBankTag ? bankValue_ : nullptr; }

void PUniRemote::buildDefaultMap()
{
    if (!controlMap_)
        controlMap_ = new PUniStandardMIDIControlMap;
    // Banks that exist already, such as those of a description just read, are kept.
    if (banks_.getCount() > 0)
        return;
    static const struct {
        const char* format;
        int32_t tag;
        uint32_t flags;
    } rows[] = {
        {"Fader %d", 1025, 0},
        {"Pan %d", 1026, 0},
        {"Send-1 %d", fourCharCode("FXG0"), 0},
        {"Send-2 %d", fourCharCode("FXG1"), 0},
        {"Mute %d", 1027, PUniRemoteBankValueEntry::kPushButton | PUniRemoteBankValueEntry::kToggle},
    };
    for (int32_t b = 0; b < 4; ++b) {
        char name[32];
        // Four banks of 16 channels, from "ZOV 1-16" to "ZOV 49-64".
        std::snprintf(name, sizeof name, "ZOV %d-%d", b * 16 + 1, b * 16 + 16);
        auto* bank = new PUniStandardMIDIRemoteBank(controlMap_, name);
        bank->addDevice("ZOV Mixer");
        for (int32_t c = 16 * b; c < 16 * b + 16; ++c)
            for (const auto& row : rows) {
                char control[32];
                // The control names start again at 1 in each bank while c runs on: channel 17,
                // counted from 0, is "Fader 2" of the second bank.
                std::snprintf(control, sizeof control, row.format, c - 16 * b + 1);
                auto* entry = new PUniRemoteBankValueEntry(-1, row.tag, c, 0, row.flags);
                // A refused entry still belongs to this loop.
                if (!bank->addEntry(control, entry))
                    delete entry;
            }
        addBank(bank);
        // addBank has retained the bank, so the reference from new is given back.
        bank->release();
    }
}

// Takes over the caller's references to the map and the banks. Edits, bindings and devices go
// first, while the old map and banks are still there.
void PUniRemote::replaceDescription(PUniRemoteControlMap* map, ValueArray<PUniRemoteBank*>& banks)
{
    endEdits();
    unbindAll();
    clearDevices();
    for (int32_t i = 0; i < banks_.getCount(); ++i) {
        banks_.at(i)->removeDependent(this);
        banks_.at(i)->release();
    }
    banks_.removeAll();
    currentBank_ = nullptr;
    if (controlMap_)
        controlMap_->release();
    controlMap_ = map;
    // No bank is left at this point, so the notice from the number selects nothing.
    bankValue_->setMax(0);
    bankValue_->setValue(0);
    for (int32_t i = 0; i < banks.getCount(); ++i) {
        addBank(banks.at(i));
        banks.at(i)->release();
    }
    // Dependents hear of the change once the new banks are in place, but before the first one is
    // selected.
    changed(1);
    selectBank(0);
}

bool PUniRemote::activatePorts()
{
    if (activated_)
        return true;
    PMidiRemote::activatePorts();
    activated_ = true;
    if (PStudio* studio = PStudio::getStudio())
        studio->addPanelMaker(getName().text(), 0, &openStatusPanel);
    // 0xFF counts as "no message" in getLastMessage until the first event arrives.
    lastStatus_ = 0xFF;
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* transport = studio->findDeviceByName("Transport")) {
            // The stop value ends open edits in update; the display position is the one jog moves.
            // Both stay watched even when no control is bound to them.
            stopValue_ = transport->queryParameterKind5(kTransportStopTag);
            positionValue_ = transport->queryParameterKind5(kTransportDisplayTag);
            watchValue(stopValue_);
            watchValue(positionValue_);
        }
    // The generic remote alone has its description in the settings; a path with an empty name
    // means that none was chosen.
    if (isGenericRemote())
        if (auto* script = dynamic_cast<FNPath*>(FDefaultPool::getObject(kSettingsSection, "RemoteScript", "FNPath", 0)))
            if (*script->getName()) {
                descriptionPath_ = *script;
                readDescription(*script);
            }
    if (auto* point = dynamic_cast<UPoint*>(FDefaultPool::getObject(kSettingsSection, "Status Window Location", "UPoint", 0)))
        gStatusWindowLocation = *point;
    if (auto* point = dynamic_cast<UPoint*>(FDefaultPool::getObject(kSettingsSection, "Setup Window Location", "UPoint", 0)))
        gSetupWindowLocation = *point;
    // After the description has been read, because it fills in only a map or banks that are still
    // missing.
    buildDefaultMap();
    if (!commandTarget_) {
        GCommandManager::instance().addCommandTarget(this);
        commandTarget_ = true;
    }
    // The bank current when the ports went (a remote restored before the studio starts it)
    // is activated and bound again: selecting it as the current one would change nothing.
    if (currentBank_) {
        currentBank_ = nullptr;
        selectBank(bankValue_->getValue());
    }
    return true;
}

bool PUniRemote::deactivatePorts(bool flag)
{
    if (!activated_)
        return PMidiRemote::deactivatePorts(flag);
    activated_ = false;
    if (PStudio* studio = PStudio::getStudio())
        studio->removePanelMaker(getName().text(), 0);
    // currentBank_ keeps its pointer although the bank is inactive, which is how activatePorts
    // knows to bring it back.
    if (currentBank_)
        currentBank_->deactivate();
    saveSettings();
    closeWindows();
    if (commandTarget_) {
        GCommandManager::instance().removeCommandTarget(this);
        commandTarget_ = false;
    }
    PMidiRemote::deactivatePorts(flag);
    endEdits();
    unbindAll();
    // The members are nulled first and the copies checked afterwards, since unwatchValueIfUnused
    // does not let go of a value these members still name.
    UValue* stop = stopValue_;
    UValue* position = positionValue_;
    stopValue_ = positionValue_ = nullptr;
    unwatchValueIfUnused(stop);
    unwatchValueIfUnused(position);
    clearDevices();
    return true;
}

bool PUniRemote::reset(bool)
{
    // The base class's versions are called by name: ports are closed and opened again while
    // windows, command target and transport values stay as they are.
    PMidiRemote::deactivatePorts(false);
    PMidiRemote::activatePorts();
    resetBanks();
    return true;
}

void PUniRemote::saveSettings()
{
    if (isGenericRemote())
        FDefaultPool::setObject(kSettingsSection, "RemoteScript", new FNPath(descriptionPath_), 0);
    FDefaultPool::setObject(kSettingsSection, "Status Window Location", new UPoint(gStatusWindowLocation), 0);
    FDefaultPool::setObject(kSettingsSection, "Setup Window Location", new UPoint(gSetupWindowLocation), 0);
    PMidiRemote::saveSettings();
}

namespace {
// Set from outside through setViewMaker; while it is null there is no status window, and other
// kinds come from the base class.
PUniRemote::ViewMaker gViewMaker = nullptr;
} // namespace

void PUniRemote::setViewMaker(ViewMaker maker) { gViewMaker = maker; }

UPoint& PUniRemote::statusWindowLocation() { return gStatusWindowLocation; }
UPoint& PUniRemote::setupWindowLocation() { return gSetupWindowLocation; }

UView* PUniRemote::openStatusPanel(int32_t, PPanelMaker* maker, bool)
{
    PStudio* studio = PStudio::getStudio();
    // A static callback has no remote at hand, so it finds one by the name activatePorts gave the
    // panel maker.
    auto* remote = studio && maker ? dynamic_cast<PUniRemote*>(studio->findDeviceByName(maker->getName().text())) : nullptr;
    return remote ? remote->createView(kStatusWindowKind) : nullptr;
}

void PUniRemote::setSetupWindow(UWindow* window)
{
    if (setupWindow_ == window)
        return;
    if (setupWindow_)
        setupWindow_->removeDependent(this);
    setupWindow_ = window;
    // The dependency brings the window's destruction to update, which clears the pointer.
    if (setupWindow_)
        setupWindow_->addDependent(this);
}

void PUniRemote::closeWindows()
{
    // The setup window first: the status window's switch follows it.
    if (UWindow* setup = setupWindow_) {
        // Forgotten before it is closed, so that its destruction does not come back to update
        // while this runs.
        setSetupWindow(nullptr);
        setup->close();
    }
    if (UWindow* status = statusWindow_) {
        status->removeDependent(this);
        statusWindow_ = nullptr;
        status->close();
    }
}

UView* PUniRemote::createView(int32_t kind)
{
    if (kind == kStatusWindowKind) {
        // There is one status window: while it is open, a further request returns the same one.
        // Other kinds are asked of the maker each time.
        if (!statusWindow_ && gViewMaker) {
            statusWindow_ = dynamic_cast<UWindow*>(gViewMaker(this, kind));
            if (statusWindow_)
                statusWindow_->addDependent(this);
        }
        return statusWindow_;
    }
    if (gViewMaker)
        if (UView* view = gViewMaker(this, kind))
            return view;
    return PMidiRemote::createView(kind);
}

bool PUniRemote::getLastMessage(uint8_t& status, uint8_t& channel, uint16_t& address, uint32_t& flags) const
{
    // True for system messages and for the 0xFF set at activation.
    if ((lastStatus_ & 0xF0) == 0xF0)
        return false;
    status = lastStatus_;
    channel = lastChannel_;
    address = lastAddress_;
    flags = lastFlags_;
    return true;
}

void PUniRemote::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // The sender is being destroyed, so its pointer is cleared without closing or releasing
    // anything.
    if (hint == UValue::kHintDestroyed && (sender == statusWindow_ || sender == setupWindow_)) {
        sender->removeDependent(this);
        (sender == statusWindow_ ? statusWindow_ : setupWindow_) = nullptr;
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender)) {
        if (hint == UValue::kHintChanged) {
            // Stopping the transport ends the edits that moves on the surface have left open.
            if (value == stopValue_ && value->getValue() == 1)
                endEdits();
            if (value == bankValue_) {
                selectBank(value->getValue());
                return;
            }
            // One match is enough, since rebindSelectedChannels goes through the controls of all
            // devices. The value may also be bound to a control itself, so the next loop still
            // runs.
            for (int32_t i = 0; i < selectedChannelValues_.getCount(); ++i)
                if (selectedChannelValues_.at(i) == value) {
                    rebindSelectedChannels();
                    break;
                }
            for (int32_t i = 0; i < boundLimit_; ++i)
                if (boundValues_[size_t(i)] == value)
                    sendFeedback(i, value);
        } else if (hint == UValue::kHintDestroyed) {
            unwatch(value);
            // The whole array is searched, and the value's pointer must vanish from each list, or
            // a later call would use a dead object.
            for (UValue*& slot : boundValues_)
                if (slot == value)
                    slot = nullptr;
            for (int32_t i = 0; i < selectedChannelValues_.getCount(); ++i)
                if (selectedChannelValues_.at(i) == value)
                    selectedChannelValues_.at(i) = nullptr;
            if (value == stopValue_)
                stopValue_ = nullptr;
            if (value == positionValue_)
                positionValue_ = nullptr;
        }
        return;
    }
    // The bank's contents changed: it is activated anew and its entries are resolved again, while
    // the shift is kept and just its maximum is updated.
    if (sender == currentBank_ && hint == UValue::kHintChanged) {
        currentBank_->deactivate();
        currentBank_->activate();
        channelShift_.setMax(currentBank_->getChannelShiftRange());
        bindValues();
        currentBank_->didActivate();
        return;
    }
    // A changed device may have replaced its values, so the bindings are dropped at once. The
    // rebuilding waits for the bank's deferred change, which arrives in the block above.
    for (int32_t i = 0; i < devices_.getCount(); ++i)
        if (devices_.at(i) == sender) {
            endEdits();
            unbindAll();
            if (hint == UValue::kHintDestroyed) {
                unwatch(sender);
                // The slot stays as null, so the numbers of the devices after it do not move.
                devices_.at(i) = nullptr;
            } else if (currentBank_) {
                currentBank_->deferChanged(UValue::kHintChanged);
            }
            return;
        }
}

bool PUniRemote::handleAction(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    // Actions of other categories are left for other targets.
    if (!action || action->getCategory().compare(actionCategory_) != 0)
        return false;
    const char* name = action->getName().text();
    static const struct {
        const char* name;
        int32_t shift;
    } shifts[] = {{"Channel Shift Right", 1},
                  {"Channel Shift Left", -1},
                  {"Channel Shift 8 Right", 8},
                  {"Channel Shift 8 Left", -8}};
    if (std::strcmp(name, "Bank Decrement") == 0) {
        previousBank();
        return true;
    }
    if (std::strcmp(name, "Bank Increment") == 0) {
        nextBank();
        return true;
    }
    for (const auto& shift : shifts)
        if (std::strcmp(name, shift.name) == 0) {
            shiftChannels(shift.shift);
            return true;
        }
    // Layers of the current bank come before banks, so a layer hides a bank of the same name.
    if (currentBank_ && currentBank_->findLayer(name) >= 0) {
        selectLayer(name);
        return true;
    }
    if (const int32_t bank = findBank(name); bank >= 0) {
        selectBank(bank);
        return true;
    }
    return false;
}

bool PUniRemote::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kActionPerform) && handleAction(message)) {
        setMessageAnswer(message, 1);
        return true;
    }
    // The idle message drives the end of a jog and is then passed on to the base class like any
    // other.
    if (message->isID(kIdleMessage))
        finishJog();
    return PMidiRemote::handleMessage(message);
}

namespace {

CmObject* makeGenericRemote(CmObject*) { return new PUniRemote(PUniRemote::kDeviceClass); }

bool registerGenericRemoteComponent()
{
    FComponentManager::registerComponent("Device Class", PUniRemote::kDeviceClass, FComponent::kAnyNumber,
                                         &makeGenericRemote);
    FDefaults* section = FDefaultPool::getSection(PUniRemote::kSettingsSection, 0, true);
    // Defaults go into an empty section only; settings the user already has are not overwritten.
    if (section && section->isEmpty()) {
        section->setObject("Status Window Location", new UPoint(50, 50));
        section->setObject("Setup Window Location", new UPoint(50, 50));
        section->setObject("RemoteScript", new FNPath);
    }
    return true;
}

} // namespace

void registerUniRemoteClasses()
{
    registerClass<PUniRemote>(PMidiRemote::classRecord(), &createDefaultInstance<PUniRemote>);
    registerClass<PUniBankValue>(UIntValue::classRecord(), &createDefaultInstance<PUniBankValue>);
}

// A function's static object is built once, so further calls do not register the component again.
void registerUniRemoteHooks() { static FInitializer start(&registerGenericRemoteComponent, "PUniRemote"); }

} // namespace lumetra
