#include "midi/effects/PMidiEffectBase.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumetra {

namespace {
struct MakerEntry {
    std::string name;
    PMidiEffectBase::Maker maker;
    bool visible;
};

std::vector<MakerEntry>& makers()
{
    static auto* list = new std::vector<MakerEntry>;
    return *list;
}

bool isChainMessage(const FMessage& message)
{
    return message.is("Advance") || message.is("Flush Track") || message.is("Deactivate") ||
           message.is("Relocate");
}
} // namespace

// ---- PMidiEffectOutput

// ---- PMidiEffectBase

PMidiEffectBase::PMidiEffectBase() = default;

PMidiEffectBase::PMidiEffectBase(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
    : PDevice(name)
{
    placeholder_ = name && std::strcmp(name, kNoEffect) == 0;
    bind(host, index, isInsert, isSend);
}

PMidiEffectBase::~PMidiEffectBase() = default;

PMidiEffectBase* PMidiEffectBase::fromObject(CmObject* object) { return dynamic_cast<PMidiEffectBase*>(object); }

PMidiEffectBase* PMidiEffectBase::create(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, kNoEffect) == 0)
        return new PMidiEffectBase(kNoEffect, nullptr, 0, false, false);
    for (const MakerEntry& entry : makers())
        if (entry.name == name)
            return entry.maker ? entry.maker() : nullptr;
    return nullptr;
}

void PMidiEffectBase::registerMaker(const char* name, Maker maker, bool visible)
{
    if (!name || !*name || std::strcmp(name, kNoEffect) == 0)
        return;
    for (MakerEntry& entry : makers())
        if (entry.name == name) {
            entry.maker = maker;
            entry.visible = visible;
            return;
        }
    makers().push_back({name, maker, visible});
}

std::vector<const char*> PMidiEffectBase::visibleNames()
{
    std::vector<const char*> names;
    for (const MakerEntry& entry : makers())
        if (entry.visible)
            names.push_back(entry.name.c_str());
    return names;
}

void PMidiEffectBase::resetMakersForTesting() { makers().clear(); }

void PMidiEffectBase::makePorts()
{
    if (input_)
        return;
    input_ = new PMidiInput(this, "Input", this);
    output_ = new PMidiEffectOutput(this, "Output");
    addInput(input_, false);
    addOutput(output_, false);
}

void PMidiEffectBase::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    host_ = host;
    if (index != -1 || (!isInsert && !isSend))
        index_ = index;
    isInsert_ = isInsert;
    isSend_ = isSend;
    makePorts();
    input_->setHandler(this);
}

PMidiInput* PMidiEffectBase::getEffectInput()
{
    makePorts();
    return input_;
}

PMidiEffectOutput* PMidiEffectBase::getEffectOutput()
{
    makePorts();
    return output_;
}

void PMidiEffectBase::start()
{
    makePorts();
    output_->activate();
    started_ = true;
}

void PMidiEffectBase::stop()
{
    if (output_)
        output_->deactivate();
    started_ = false;
}

bool PMidiEffectBase::closeEditor()
{
    const bool wasOpen = editorOpen_;
    editorOpen_ = false;
    std::vector<UValue*> values;
    values.swap(editorValues_);
    for (UValue* value : values)
        if (value)
            value->setValue(0);
    return wasOpen;
}

void PMidiEffectBase::addEditorValue(UValue* value)
{
    if (value && std::find(editorValues_.begin(), editorValues_.end(), value) == editorValues_.end())
        editorValues_.push_back(value);
}

int32_t PMidiEffectBase::getEffectParameterTag(int32_t localIndex) const
{
    if (localIndex < 0 || localIndex >= countEffectParameters())
        return -1;
    return encodeEffectTag(isSend_, index_, localIndex);
}

bool PMidiEffectBase::getEffectParameterName(int32_t, CmStr&) const { return false; }

bool PMidiEffectBase::handleParameterEvent(int32_t, double, double) { return false; }

bool PMidiEffectBase::handleGenericEvent(int32_t, double, double) { return false; }

int32_t PMidiEffectBase::encodeEffectTag(bool isSend, int32_t slot, int32_t index)
{
    const int32_t slots = isSend ? 4 : 6;
    if (slot < 0 || slot >= slots || index < 0 || index >= kSlotSpan)
        return -1;
    return kEffectTagBase + (isSend ? kKindSpan : 0) + slot * kSlotSpan + index;
}

bool PMidiEffectBase::decodeEffectTag(int32_t tag, bool& isSend, int32_t& slot, int32_t& index)
{
    if (tag < kEffectTagBase || tag >= kEffectTagBase + 2 * kKindSpan)
        return false;
    const int32_t offset = tag - kEffectTagBase;
    const bool send = offset >= kKindSpan;
    const int32_t inKind = offset % kKindSpan;
    const int32_t s = inKind / kSlotSpan;
    if (s >= (send ? 4 : 6))
        return false;
    isSend = send;
    slot = s;
    index = inKind % kSlotSpan;
    return true;
}

bool PMidiEffectBase::read(FArchive& archive)
{
    if (!PDevice::read(archive))
        return false;
    placeholder_ = std::strcmp(getName().text(), kNoEffect) == 0;
    loaded_ = true;
    return true;
}

bool PMidiEffectBase::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", getName().text(), true);
    return true;
}

bool PMidiEffectBase::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Name", name))
        setName(name.text());
    loaded_ = true;
    return true;
}

void PMidiEffectBase::setName(const char* text)
{
    PDevice::setName(text);
    placeholder_ = text && std::strcmp(text, kNoEffect) == 0;
}

bool PMidiEffectBase::handleMessage(FMessage* message)
{
    if (message && isChainMessage(*message)) {
        lastMessage_ = message->getID();
        if (message->is("Advance"))
            lastPlayerState_ = message->getInt("PlayerState");
        if (output_)
            output_->forwardMessage(message);
        return true;
    }
    if (message && message->is("Reset MIDI") && isSend_ && host_) {
        const int32_t channel = host_->getSendChannel(index_);
        if (channel >= 0)
            message->setInt("Channel", channel + 1);
    }
    return PDevice::handleMessage(message);
}

void PMidiEffectBase::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event || !output_)
        return;
    if (isSend_) {
        if (!host_ || !host_->isSendOn(index_))
            return;
        const int32_t channel = host_->getSendChannel(index_);
        if (channel < 0) {
            output_->sendEvent(event);
            return;
        }
        // The main path goes on with the original: the send's events are copies.
        auto* copy = new PMidiEvent(*event);
        copy->setChannel(uint8_t(channel));
        output_->sendEvent(copy);
        copy->release();
        return;
    }
    // An insert that is off, and every stand-in effect, passes the event on unchanged.
    output_->sendEvent(event);
}

// ---- TrackParaEffect

TrackParaEffect::TrackParaEffect() : PMidiEffectBase(kName, nullptr, 0, true, false) {}

TrackParaEffect::TrackParaEffect(PMidiEffectHost* host, int32_t slot) : PMidiEffectBase(kName, host, slot, true, false)
{
}

void registerMidiEffectClasses()
{
    registerClass<PMidiEffectOutput>(PMidiOutput::classRecord(), &createDefaultInstance<PMidiEffectOutput>);
    registerClass<PMidiEffectBase>(PDevice::classRecord(), &createDefaultInstance<PMidiEffectBase>);
    registerClass<TrackParaEffect>(PMidiEffectBase::classRecord(), &createDefaultInstance<TrackParaEffect>);
}

} // namespace lumetra
