/*
 * Supplies the shared groundwork for the built-in MIDI effects: parameter lookup and storage,
 * editor opening, event copies and automation routing. An effect typically passes an incoming
 * event to takeIn first, then changes a pooled copy and hands it to sendOwn, which sends and
 * releases it. Several helpers are called from an effect's overrides and in turn call the base
 * class by its qualified name, so that they do not end up in the same override again.
 */
#include "midi/effects/PBuiltinEffects.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "midi/effects/DensityProcessor.h"
#include "midi/effects/GenericCCPlug.h"
#include "midi/effects/MidiCompressor.h"
#include "midi/effects/MidiEnveloper.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/TrackParaEffect.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "model/playback/PParamEvent.h"
#include "ui/controls/UValue.h"

#include <cmath>
#include <cstring>

namespace lumetra {

// Keeps a pointer to the value, which must outlive the table. The id becomes the value's tag at
// once, even before an owner is set.
void PEffectParameterTable::add(int32_t localId, const char* skinName, const char* displayName, UValue& value)
{
    value.setTag(localId);
    entries_.push_back({localId, skinName, displayName, &value});
}

const PEffectParameterTable::Entry* PEffectParameterTable::byId(int32_t localId) const
{
    for (const Entry& entry : entries_)
        if (entry.localId == localId)
            return &entry;
    return nullptr;
}

const PEffectParameterTable::Entry* PEffectParameterTable::byName(const char* name) const
{
    if (!name)
        return nullptr;
    for (const Entry& entry : entries_)
        if (std::strcmp(entry.skinName, name) == 0)
            return &entry;
    return nullptr;
}

UValue* PEffectParameterTable::answer(PMidiEffectBase& effect, int32_t localId) const
{
    const Entry* entry = byId(localId);
    if (!entry)
        return nullptr;
    entry->value->setOwner(&effect, localId);
    return entry->value;
}

// Goes through the effect's queryParameterKind5 rather than straight to the entry, so that an
// effect's own version of that lookup takes part and the owner is set.
UValue* PEffectParameterTable::byName(PMidiEffectBase& effect, const char* name) const
{
    if (const Entry* entry = byName(name))
        return effect.queryParameterKind5(entry->localId);
    // The qualified call is needed: the effects' getParameterTag leads here, and a virtual call
    // would loop for an unknown name.
    return effect.PMidiEffectBase::getParameterTag(name);
}

bool PEffectParameterTable::nameOf(const PMidiEffectBase& effect, int32_t tag, CmStr& text) const
{
    const Entry* entry = byId(effect.localIdForTag(tag));
    if (!entry || !entry->displayName)
        return false;
    text = entry->displayName;
    effect.appendSlotName(text);
    return true;
}

// Neither ids nor a count are written, so a record can be read only by a table with the same
// entries in the same order.
bool PEffectParameterTable::write(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    for (const Entry& entry : entries_)
        if (!stream->writeInt32(entry.value->getValue()))
            return false;
    return true;
}

bool PEffectParameterTable::read(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    for (const Entry& entry : entries_) {
        int32_t stored = 0;
        if (!stream->readInt32(stored))
            return false;
        // Values are set as they are read; when the stream ends early, the earlier entries already
        // have their new values although the answer is false.
        entry.value->setValue(stored);
    }
    return true;
}

namespace {
// Main thread only, like the windows they make.
PEffectEditorBuilder gEditorBuilder = nullptr;
PEffectEditorCloser gEditorCloser = nullptr;
} // namespace

void setEffectEditorHooks(PEffectEditorBuilder builder, PEffectEditorCloser closer)
{
    gEditorBuilder = builder;
    gEditorCloser = closer;
}

PEffectEditorBuilder getEffectEditorBuilder() { return gEditorBuilder; }

// Works without an installed closer, in which case only the base's part runs. Effects call it from
// their destructors as well as from closeEditors, so the base is named explicitly.
bool closeBuiltinEditors(PMidiEffectBase& effect)
{
    if (gEditorCloser)
        gEditorCloser(effect);
    return effect.PMidiEffectBase::closeEditors();
}

UView* openBuiltinEditor(PMidiEffectBase& effect, const char* component, const char* window, const char* view,
                         int32_t mode, const char* title)
{
    PEffectEditorBuilder builder = getEffectEditorBuilder();
    if (!builder || (mode != 0 && mode != 1))
        return nullptr;
    // An embedded view has no title, so the text is built only for a window.
    if (mode == 0)
        return builder(effect, view, 0, nullptr);
    // Component "Control" and title "Track 1" give "Control Track 1". The text is local and ends
    // with this call.
    CmStr text = component;
    text += " ";
    text += title ? title : "";
    return builder(effect, window, 1, text.text());
}

PMidiEvent* copyForChange(const PMidiEvent& from)
{
    PMidiEvent* event = PMidiEvent::fromReserve();
    if (event)
        PEventStore::copyPlain(*event, from);
    return event;
}

// The flag is set on the copy only, and an empty reserve is passed on as null, which sendOwn
// accepts.
PMidiEvent* makeAddedEvent(const PMidiEvent& from)
{
    PMidiEvent* event = copyForChange(from);
    if (event)
        event->setFlag(PEvent::kTransportTimeFlag, true);
    return event;
}

void applySendChannel(const PMidiEffectBase& effect, PMidiEvent& event)
{
    if (!effect.isSend() || !effect.getHost())
        return;
    const int32_t channel = effect.getHost()->getSendChannel(effect.getIndex());
    if (channel >= 0)
        event.setChannel(uint8_t(channel));
}

// Takes over the caller's reference: the event must not be used after this call. Null is allowed
// and answers false, so results of makeAddedEvent can be passed in unchecked.
bool sendOwn(PMidiEffectBase& effect, PMidiEvent* event)
{
    if (!event)
        return false;
    applySendChannel(effect, *event);
    effect.getEffectOutput()->sendEvent(event);
    event->release();
    return true;
}

int32_t automationPosition(const PMidiEffectBase& effect, int32_t tag)
{
    bool isSend = false;
    int32_t index = 0;
    int32_t position = 0;
    // The slot index must match too, because the tag carries it along with the position. Checking
    // the upper bound here lets callers use the position as an index into the registered
    // parameters.
    if (!PMidiEffectBase::decodeTag(tag, isSend, index, position) || index != effect.getIndex() || position < 0 ||
        position >= int32_t(effect.getParameterIds().size()))
        return -1;
    return position;
}

bool playTaggedAutomation(PMidiEffectBase& effect, int32_t tag, double time, double value)
{
    // On the stack: the event thread takes nothing from the heap.
    PParamEvent event;
    event.setTag(tag);
    event.setTime(time);
    event.setValue(float(value));
    return effect.applyParamEvent(event);
}

bool takeParameterEvent(PMidiEffectBase& effect, PEvent* event)
{
    auto* parameter = dynamic_cast<PParamEvent*>(event);
    if (!parameter)
        return false;
    // The result is ignored on purpose of routing: a parameter event counts as taken even if the
    // effect did not apply it, so it is not handled as a note afterwards.
    effect.applyParamEvent(*parameter);
    return true;
}

PEffectIntake takeIn(PMidiEffectBase& effect, PEvent* event)
{
    // The connection is tested before automation, so with no connected output parameter events are
    // refused as well.
    if (!event || !effect.getEffectOutput()->isConnected())
        return PEffectIntake::kRefused;
    return takeParameterEvent(effect, event) ? PEffectIntake::kAutomation : PEffectIntake::kOwn;
}

bool applyOwnParameterEvent(PMidiEffectBase& effect, const PParamEvent& event)
{
    // A negative position means another slot or a tag that is no registered parameter, which the
    // base handles. The qualified call avoids coming back here through the effect's override.
    if (automationPosition(effect, event.getTag()) < 0)
        return effect.PMidiEffectBase::applyParamEvent(event);
    effect.setParameterFromEvent(event);
    return true;
}

// Input outside 0 to 1 is clamped first, and not-a-number ends up as min, because fmax returns its
// other argument. For 0 to 127, 0.5 gives 63.5, which lround takes to 64.
int32_t mapNormalized(float normalized, int32_t min, int32_t max)
{
    const double clamped = std::fmin(1.0, std::fmax(0.0, double(normalized)));
    return int32_t(std::lround(min + clamped * double(max - min)));
}

// Each call registers the class under the effect base and offers the effect by its component name.
// TrackParaEffect is registered with class version 1, the others with the default 0.
void registerBuiltinMidiEffects()
{
    registerBuiltinClass<ReGroover>(PMidiEffectBase::classRecord());
    registerBuiltinClass<DensityProcessor>(PMidiEffectBase::classRecord());
    registerBuiltinClass<MidiEnveloper>(PMidiEffectBase::classRecord());
    registerBuiltinClass<MidiCompressor>(PMidiEffectBase::classRecord());
    registerBuiltinClass<GenericCCPlug>(PMidiEffectBase::classRecord());
    registerBuiltinClass<TrackParaEffect>(PMidiEffectBase::classRecord(), 1);
}

} // namespace lumetra
