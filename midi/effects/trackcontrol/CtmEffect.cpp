/*
 * Turns the values of a chosen instrument's controls into MIDI messages and sends them through the
 * effect's output. The selector's library index decides which definitions rebuildValues() binds to
 * the controls, so the device has to be set and the values rebuilt before defaults or stored
 * values are given. Panel edits arrive through update(), automation through
 * setParameterFromEvent(), and locates through the transport client. These paths, with Reset and
 * Off, meet in sendControl(), which builds the bytes and hands finished events to sendEvent(). The
 * registration at the end ties the script library's lifetime to the program's and offers the
 * effect.
 */
#include "midi/effects/trackcontrol/CtmEffect.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace lumetra {

// --- CTMGenericValue --------------------------------------------------------------------------

CTMGenericValue::CTMGenericValue() : UIntValue(0, 127) {}

void CTMGenericValue::setValue(int32_t value)
{
    // Marked even when the value equals the current one: giving a value is what counts, not
    // changing it. assign() is the way round this mark.
    set_ = true;
    UIntValue::setValue(value);
}

void CTMGenericValue::decrement()
{
    // At the minimum the field is written directly, so no change is announced: in a range of 0 to
    // 127, a step down from 0 would give -1 and the value stays 0.
    if (getValue() - 1 < getMin())
        value_ = getMin();
    else
        changeValue(getValue() - 1);
}

void CTMGenericValue::increment()
{
    if (getValue() + 1 > getMax())
        value_ = getMax();
    else
        changeValue(getValue() + 1);
}

// Names UValue explicitly, so the call does not go through UIntValue's own version.
void CTMGenericValue::changeValue(int32_t value) { UValue::changeValue(value); }

void CTMGenericValue::getString(CmStr& text) const
{
    // The string from getValueText() is a temporary that lives until the end of this statement, so
    // its characters must be taken within it.
    text = definition_ ? definition_->getValueText(getValue()).c_str() : "";
}

// --- CTMMixMapValue ---------------------------------------------------------------------------

CTMMixMapValue::CTMMixMapValue() : UIntValue(-1, 32767) {}

void CTMMixMapValue::getString(CmStr& text) const
{
    const CTMDevice* device = CTMDeviceLibrary::instance().getDevice(getValue());
    text = device ? device->shortName.c_str() : "Off";
}

// --- CtmEffect --------------------------------------------------------------------------------

class CtmEffect::Client final : public TTransportClient {
public:
    // The effect owns this client and the client refers back to the effect, so it must leave the
    // transport before the effect is gone. Of the transport's calls, just a locate reaches the
    // effect.
    explicit Client(CtmEffect& effect) : effect_(effect) {}
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return effect_.onLocate(); }
    void setLocators(const TTime&, const TTime&) override {}

private:
    CtmEffect& effect_;
};

namespace {
// Main thread only.
CtmEffect::RebuildHook gRebuildHook = nullptr;
CtmEffect::EditorOpener gEditorOpener = nullptr;
} // namespace

// Both pointers are shared by all effects in the process. A null one is allowed: it is tested
// before each call.
void CtmEffect::setRebuildHook(RebuildHook hook) { gRebuildHook = hook; }
void CtmEffect::setEditorOpener(EditorOpener opener) { gEditorOpener = opener; }

// The order matters: tags and owners first, then the device, its definitions, and the defaults
// that need those definitions. The transport client joins last, so a locate finds the controls
// already bound.
CtmEffect::CtmEffect() : PMidiEffectBase(kComponent, nullptr, 0, true, false)
{
    for (int32_t i = 0; i < kControls; ++i)
        controls_[size_t(i)].setOwner(this, kFirstControlTag + i);
    selector_.setOwner(this, kDeviceTag);
    reset_.setOwner(this, kResetTag);
    off_.setOwner(this, kOffTag);
    selector_.setValue(CTMDeviceLibrary::instance().getDefaultDevice());
    rebuildValues(true);
    // Marks the defaults as set, so a new effect's first locate sends them, unlike the defaults
    // after a device change.
    applyDefaults(true);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
    client_ = std::make_unique<Client>(*this);
    PMidiEffectClock::transport().addClient(client_.get());
}

CtmEffect::~CtmEffect()
{
    // Done before the members are destroyed, so the transport holds no pointer to a client that is
    // about to go.
    PMidiEffectClock::transport().removeClient(client_.get());
    closeBuiltinEditors(*this);
}

// Binds definitions and ranges to the selected device and rebuilds the list of automation tags
// from nothing. It leaves the values themselves alone; callers follow it with defaults or stored
// values. The loop covers all 128 controls, so those the new device lacks lose their old
// definition and return to 0-127.
void CtmEffect::rebuildValues(bool reset)
{
    CTMDeviceLibrary& library = CTMDeviceLibrary::instance();
    clearParameters();
    const int32_t device = selector_.getValue();
    const CTMDevice* chosen = library.getDevice(device);
    controlCount_ = chosen ? chosen->controlCount : 0;
    for (int32_t i = 0; i < kControls; ++i) {
        CTMGenericValue& control = controls_[size_t(i)];
        control.setControlIndex(int16_t(i));
        const CTMValueDef* definition = library.getControl(device, i);
        control.setDefinition(definition);
        if (definition) {
            control.setMin(definition->getMinimum());
            control.setMax(definition->getMaximum());
        } else {
            control.setMin(0);
            control.setMax(127);
        }
        // read() passes false because it restores each stored mark itself afterwards.
        if (reset)
            control.setSet(false);
        // Only the first twelve can be automated.
        if (i < kAutomatedControls && definition)
            appendParameter(kFirstControlTag + i);
    }
}

void CtmEffect::applyDefaults(bool mark)
{
    for (CTMGenericValue& control : controls_)
        if (const CTMValueDef* definition = control.getDefinition()) {
            if (mark)
                control.setValue(definition->getDefaultValue());
            else
                control.assign(definition->getDefaultValue());
        }
}

// Takes over the caller's reference and releases it after sending, so the caller must not use the
// event afterwards. The event must not be null.
void CtmEffect::sendEvent(PMidiEvent* event, double time)
{
    applySendChannel(*this, *event);
    event->setTime(time);
    // -1.0 stands for "now" and is compared exactly, since callers pass that very constant. Any
    // other time is flagged as a transport time.
    if (time != -1.0)
        event->setFlag(PEvent::kTransportTimeFlag, true);
    getEffectOutput()->sendEvent(event);
    event->release();
}

// The system exclusive store is sized by the effect's constant and the build buffer by the
// definition's; they must agree for a full buffer to fit a store entry.
static_assert(CtmEffect::kMessageBytes == CTMValueDef::kMessageSize);

// The common way out for edits, locates, resets and automation. A control without a definition, a
// negative value and a refused message send nothing and are not counted as lost.
void CtmEffect::sendControl(int32_t index, int32_t value, double time)
{
    const CTMValueDef* definition = CTMDeviceLibrary::instance().getControl(selector_.getValue(), index);
    if (!definition || value < 0)
        return;
    // Channel messages come from the event pool's reserve and system exclusive ones from the
    // effect's store, so that a locate or automation on the transport's thread takes nothing
    // from the heap.
    const auto sendPlain = [&](uint8_t status, uint8_t data1, uint8_t data2) {
        PMidiEvent* event = PMidiEvent::fromReserve();
        if (!event) {
            // Relaxed order is enough because the counter is a plain tally; no other data is
            // published through it.
            lost_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // The temporary event lives on the stack and is copied into the reserved one, which keeps
        // this path off the heap.
        PEventStore::copyPlain(*event, PMidiEvent(status, data1, data2));
        sendEvent(event, time);
    };
    uint8_t buffer[CTMValueDef::kMessageSize] = {};
    const int32_t channel = getMidiChannel();
    // The form is chosen from the script's MIDI string before building: a leading 0xF0 or the
    // multi-message flag takes the long path, the rest go out as one event of three bytes.
    const bool longMessage =
        definition->getMidiString()[0] == 0xF0 || (definition->getFlags() & CTMValueDef::kMultiMessage);
    if (!longMessage) {
        // The buffer starts zeroed, so a two-byte message such as C0 05 goes out with 0 as its
        // second data byte.
        if (definition->buildMessage(value, buffer, channel) != CTMValueDef::kRefused)
            sendPlain(buffer[0], buffer[1], buffer[2]);
        return;
    }
    int32_t built = 0;
    if (definition->buildMessage(value, buffer, channel, &built) == CTMValueDef::kRefused)
        return;
    // The flag alone does not tell which kind of long message was built, so the first byte
    // decides. B0 07 64 0A 40 with a built length of 5 gives two events, B0 07 64 and B0 0A 40.
    // The length matters: the zero bytes after it would otherwise be read as further data pairs
    // under the same status.
    if (buffer[0] != 0xF0) {
        forEachChannelMessage(buffer, built, sendPlain);
        return;
    }
    if (PSysexEvent* event = sysex_.makeSysex(buffer, CTMDeviceLibrary::sysexLength(buffer)))
        sendEvent(event, time);
    else
        lost_.fetch_add(1, std::memory_order_relaxed);
}

void CtmEffect::sendSettings(double)
{
    // Goes in index order, so the instrument receives lower controls first.
    for (int32_t i = 0; i < kControls; ++i) {
        const CTMGenericValue& control = controls_[size_t(i)];
        if (control.isSet() && control.getDefinition())
            sendControl(i, control.getValue(), -1.0);
    }
}

bool CtmEffect::onLocate()
{
    if (!isBypassed())
        sendSettings(0.0);
    // True also when bypassed and nothing was sent.
    return true;
}

bool CtmEffect::handleMessage(FMessage* message)
{
    // The message still goes on to the base class after the settings are sent.
    if (message && message->is("Send Settings") && !isBypassed())
        sendSettings(double(message->getInt("SongPosition")));
    return PMidiEffectBase::handleMessage(message);
}

void CtmEffect::deactivate()
{
    // Dependents are told before the base class deactivates the effect.
    changed(kClosingHint);
    PMidiEffectBase::deactivate();
}

UValue* CtmEffect::queryParameterKind5(int32_t tag)
{
    const int32_t id = localIdForTag(tag);
    UValue* value = nullptr;
    if (id >= kFirstControlTag && id < kFirstControlTag + kControls) {
        value = &controls_[size_t(id - kFirstControlTag)];
        value->setWantsEditBrackets(true);
    } else if (id == kDeviceTag) {
        value = &selector_;
    } else if (id == kResetTag) {
        value = &reset_;
    } else if (id == kOffTag) {
        value = &off_;
    }
    // Ownership is renewed with the local id, so the value's later notifications carry that id
    // rather than the tag that was asked for.
    if (value)
        value->setOwner(this, id);
    return value;
}

UValue* CtmEffect::getParameterTag(const char* name)
{
    if (name && *name) {
        int32_t tag = 0;
        const char* end = name + std::strlen(name);
        const auto [rest, error] = std::from_chars(name, end, tag);
        // The whole name must be a number: "5002" gives control 2, while "5002x" or a number too
        // large for 32 bits goes to the base class. A number that matches no parameter answers
        // null without asking the base class.
        if (error == std::errc() && rest == end)
            return queryParameterKind5(tag);
    }
    return PMidiEffectBase::getParameterTag(name);
}

bool CtmEffect::nameOf(int32_t tag, CmStr& text) const
{
    const int32_t id = localIdForTag(tag);
    if (id == kNameTag || id == kSecondNameTag) {
        text = "Name";
        return true;
    }
    if (id < kFirstControlTag || id >= kFirstControlTag + kControls)
        return false;
    const CTMValueDef* definition = controls_[size_t(id - kFirstControlTag)].getDefinition();
    // A control without a definition still has a name, so the answer is true for all 128 control
    // tags.
    text = definition ? definition->getLongName().c_str() : "Unused";
    appendSlotName(text);
    return true;
}

bool CtmEffect::effectWantsEditBrackets(int32_t tag) const
{
    const int32_t id = localIdForTag(tag);
    return id >= kFirstControlTag && id < kFirstControlTag + kAutomatedControls;
}

// Finds the index from the value's place in the controls array. The selector and the two switches
// lie outside it and give -1, which update() relies on to tell them apart.
int32_t CtmEffect::controlOf(const UValue* value) const
{
    if (value < &controls_.front() || value > &controls_.back())
        return -1;
    return int32_t(static_cast<const CTMGenericValue*>(value) - controls_.data());
}

void CtmEffect::resetControls(bool toOff)
{
    for (int32_t i = 0; i < kControls; ++i) {
        CTMGenericValue& control = controls_[size_t(i)];
        const CTMValueDef* definition = control.getDefinition();
        if (!definition)
            continue;
        // setValue() also marks the control as set, so later locates send it, even when the flag
        // below keeps the message back now.
        control.setValue(toOff ? definition->getResetValue() : definition->getDefaultValue());
        // The send is explicit because update() holds its guard while this runs, and a
        // notification raised by setValue() would be dropped there.
        if (!(definition->getFlags() & CTMValueDef::kNoResetOnOff))
            sendControl(i, control.getValue(), -1.0);
    }
}

// Definitions are bound before the defaults are read from them, and the hook runs last so that the
// view rebuilds from the finished state. The defaults stay unmarked: choosing a device sends
// nothing, and a locate sends nothing until a control is given a value.
void CtmEffect::chooseDevice(int32_t index)
{
    selector_.setValue(index);
    rebuildValues(true);
    applyDefaults(false);
    if (gRebuildHook)
        gRebuildHook(*this);
}

void CtmEffect::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    const int32_t control = controlOf(value);
    // Senders that are not this effect's own values go to the base class and do not touch the
    // guard.
    if (!value || (control < 0 && value != &selector_ && value != &reset_ && value != &off_)) {
        PMidiEffectBase::update(sender, hint);
        return;
    }
    // The first update raises the counter from 0 to 1; one arriving meanwhile sees 1, takes its
    // own step back and leaves. Each way out must undo its step, or the counter would never return
    // to 0 and later updates would all be dropped.
    if (updating_.fetch_add(1) != 0) {
        updating_.fetch_sub(1);
        return;
    }
    // The push switches go on when pressed and off when let go: the press is the command.
    if (value == &reset_) {
        if (reset_.getValue() != 0)
            resetControls(false);
    } else if (value == &off_) {
        if (off_.getValue() != 0)
            resetControls(true);
    } else if (value == &selector_) {
        chooseDevice(selector_.getValue());
    } else {
        // The message goes out before the base class hears of the edit.
        sendControl(control, value->getValue(), -1.0);
        // The channel records the edit under the control's automation tag.
        PMidiEffectBase::update(sender, hint);
    }
    updating_.fetch_sub(1);
}

bool CtmEffect::setParameterFromEvent(const PParamEvent& event)
{
    // With controls 0, 2 and 3 defined, the list holds 5000, 5002 and 5003, so position 1 leads to
    // tag 5002 and control 2, not control 1.
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0)
        return false;
    // The list holds the tags of the defined controls in order: the position's tag names
    // the control, also where undefined controls leave gaps among the first twelve.
    const int32_t index = getParameterIds()[size_t(position)] - kFirstControlTag;
    if (index < 0 || index >= kControls)
        return false;
    // Read for its range alone: the event's value is mapped between this control's minimum and
    // maximum.
    const CTMGenericValue& shown = controls_[size_t(index)];
    // The panel keeps its value: automation plays the control without editing it.
    sendControl(index, mapNormalized(event.getValue(), shown.getMin(), shown.getMax()), event.getTime());
    return true;
}

UView* CtmEffect::openEditor(int32_t mode, const char* title)
{
    return gEditorOpener ? gEditorOpener(*this, mode, title) : nullptr;
}

bool CtmEffect::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PMidiEffectBase::write(archive) || !stream || !stream->writeInt32(controlCount_) ||
        !stream->writeInt32(CTMDeviceLibrary::instance().getUniqueId(selector_.getValue())))
        return false;
    // Stops at the first failed write, so false can leave a partly written record behind. The
    // count written above tells read() how many pairs follow.
    for (int32_t i = 0; i < controlCount_; ++i)
        if (!stream->writeInt32(controls_[size_t(i)].getValue()) || !stream->writeBool(controls_[size_t(i)].isSet()))
            return false;
    return true;
}

bool CtmEffect::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    int32_t uniqueId = 0;
    // The count is checked before it sizes the vector, so damaged data cannot ask for a huge or
    // negative number of entries.
    if (!PMidiEffectBase::read(archive) || !stream || !stream->readInt32(count) || !stream->readInt32(uniqueId) ||
        count < 0 || count > kControls)
        return false;
    // The pairs are read completely before the device or a control is touched, so a short stream
    // leaves the current selection and values as they were.
    std::vector<std::pair<int32_t, bool>> stored(static_cast<size_t>(count));
    for (auto& [value, set] : stored)
        if (!stream->readInt32(value) || !stream->readBool(set))
            return false;
    // A device whose script is gone leaves the effect "Off".
    selector_.setValue(uniqueId == 0 ? -1 : CTMDeviceLibrary::instance().findByUniqueId(uniqueId));
    // Must precede the loop, which needs the new device's definitions for the controls beyond the
    // stored count. With 5 stored and 7 defined, controls 5 and 6 get their defaults.
    rebuildValues(false);
    for (int32_t i = 0; i < kControls; ++i) {
        CTMGenericValue& control = controls_[size_t(i)];
        if (i < count) {
            control.setValue(stored[size_t(i)].first);
            // Has to follow setValue(), which marks the control as set; the other way round, a
            // stored "not set" would be lost.
            control.setSet(stored[size_t(i)].second);
        } else if (const CTMValueDef* definition = control.getDefinition()) {
            // A control the script added since the effect was stored starts from its default.
            control.assign(definition->getDefaultValue());
            control.setSet(false);
        }
    }
    return true;
}

// The hooks are function-local statics, so a second call does not create them again.
void registerTrackControlClasses()
{
    registerClass<CTMGenericValue>(UIntValue::classRecord(), &createDefaultInstance<CTMGenericValue>);
    registerClass<CTMMixMapValue>(UIntValue::classRecord(), &createDefaultInstance<CTMMixMapValue>);
    registerClass<CtmEffect>(PMidiEffectBase::classRecord(), &createDefaultInstance<CtmEffect>);
    // The instruments are the program's: read from its user's scripts when the program first
    // asks for them (an effect's making among them), and forgotten at its end, so that a later
    // program in the process reads its own folder's. The effect is offered once a process.
    static FInitializer scripts(
        [] {
            // Forgetting first also drops a reading still put off, so the one arranged next starts
            // from an empty library.
            CTMDeviceLibrary::forgetScripts();
            CTMDeviceLibrary::installAtFirstUse();
            return true;
        },
        "CTMDeviceLibrary", nullptr, FHookScope::kProgram);
    static FTerminator scriptsEnd([] { return CTMDeviceLibrary::forgetScripts(), true; }, "CTMDeviceLibrary",
                                  FHookScope::kProgram);
    static FInitializer hook(
        [] {
            registerBuiltinEffect<CtmEffect>(CtmEffect::kComponent);
            return true;
        },
        CtmEffect::typeNames.name, "CTMDeviceLibrary");
}

} // namespace lumetra
