/*
 * Retunes notes by a cent offset per pitch class. Main-thread edits go through parameterChanged to
 * publish, which copies the shown values into the atomics that detune, getOffsets and the event
 * methods read. processEvent detunes live input and User Map notes at once on a copy; with the
 * other tuning modes it holds notes until processRange detunes them and puts a tuning message in
 * front of each. Those messages, and the ones sent on a locate or an automation event, are lent
 * from a preallocated ring, while sendTable on the main thread allocates its own.
 */
#include "midi/effects/builtin/HmtProcessor.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/builtin/PEffectBlocks.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "transport/TGTransport.h"
#include "foundation/object/CmObject.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// Indexed by the tuning mode's value and ended by the null, so "User Map" has to stay at index 7,
// the value of kUserMap.
constexpr const char* kTuningNames[] = {"HMT vertical", "HMT natur sept", "HMT horizontal", "HMT superhorizontal",
                                        "HMT 3-5",      "HMT 3-5-7",      "HMT adaptiv",    "User Map",
                                        nullptr};
// In the order of ConvertMode: a reordering here would show one mode's name while
// fillTuningMessage builds another's bytes.
constexpr const char* kConvertNames[] = {"ZOV Instrument", "Std. Midi (Real Time)", "Std. Midi (Non Real Time)", nullptr};
constexpr const char* kPitchClassNames[HmtProcessor::kPitchClasses] = {" C ",  " C# ", " D ",  " D# ", " E ",  " F ",
                                                                      " F# ", " G ",  " G# ", " A ",  " A# ", " B "};
constexpr int32_t kOffsetRange = 64;
constexpr uint16_t kTransportTime = PEvent::kTransportTimeFlag;
// The order of the stored words after the magic.
constexpr int32_t kStoredSettings[] = {HmtProcessor::kChannel, HmtProcessor::kTuningMode, HmtProcessor::kConvertMode,
                                       HmtProcessor::kPurity};

// Compares the status without a velocity test, so a note-on of velocity 0 counts as a note too.
bool isNote(const PMidiEvent& event) { return event.getStatus() == 0x90 || event.getStatus() == 0x80; }

} // namespace

HmtProcessor::HmtProcessor()
    : PMidiEffect(kComponent, nullptr, 0, true, false), tuningMode_(kTuningNames), convertMode_(kConvertNames)
{
    tuningMode_.setMin(0);
    tuningMode_.setMax(kUserMap);
    tuningMode_.setValue(kUserMap);
    convertMode_.setMin(kInstrument);
    convertMode_.setMax(kNonRealTime);
    convertMode_.setValue(kInstrument);
    channel_.setValue(0);
    purity_.setValue(80);
    values_[kTuningMode] = &tuningMode_;
    values_[kConvertMode] = &convertMode_;
    values_[kChannel] = &channel_;
    values_[kPurity] = &purity_;
    // The offsets alone are registered for automation, as local ids 0x2006 (C) to 0x2011 (B).
    // setParameterFromEvent finds its way back from an event to an offset through this list.
    for (int32_t p = 0; p < kPitchClasses; ++p) {
        UIntValue& offset = offsetValues_[size_t(p)];
        offset.setMin(-kOffsetRange);
        offset.setMax(kOffsetRange);
        offset.setValue(0);
        values_[size_t(kFirstOffset + p)] = &offset;
        addParameter(kFirstId + kFirstOffset + p);
    }
    // Tags 2 and 3 have no value behind them and stay null, which is why loops over values_ test
    // each entry first.
    for (int32_t tag = 0; tag < kTagEnd; ++tag)
        if (values_[size_t(tag)])
            values_[size_t(tag)]->setTag(kFirstId + tag);
    // Room for the longer message: the ring's messages are rewritten in place.
    const std::vector<uint8_t> longest(size_t(kNonRealTimeLength), 0xF7);
    // Sized for the 36-byte message, so the 20-byte one fits as well and ringMessage need not
    // allocate on the player's thread.
    for (PSysexEvent*& message : ring_)
        message = new PSysexEvent(longest.data(), kNonRealTimeLength);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
    // From here the atomics agree with the values just set; detune and fillTuningMessage are fed
    // from the atomics, not from the shown values.
    publish();
}

HmtProcessor::~HmtProcessor()
{
    // Off the transport's thread before the messages its ring lends it go.
    deactivate();
    closeEditors();
    // Gives up the ring's own reference, the one that makes an unlent message's retain count 1.
    for (PSysexEvent* message : ring_)
        message->release();
}

// Copies the shown values one by one, then publishes them in the copy, whose atomics would
// otherwise still hold the constructor's defaults. Offsets that automation has changed are not
// carried over, as they live in this object's atomics alone.
CmObject* HmtProcessor::clone() const
{
    auto* copy = new HmtProcessor;
    copy->setName(getName().text());
    for (int32_t tag = 0; tag < kTagEnd; ++tag)
        if (values_[size_t(tag)])
            copy->values_[size_t(tag)]->setValue(values_[size_t(tag)]->getValue());
    copy->publish();
    return copy;
}

// Relaxed stores suffice because each number is used by itself; a reader may briefly see a mix of
// old and new offsets. Every call also replaces offsets stored by automation with the shown ones.
void HmtProcessor::publish()
{
    for (int32_t p = 0; p < kPitchClasses; ++p)
        offsets_[size_t(p)].store(offsetValues_[size_t(p)].getValue(), std::memory_order_relaxed);
    playedTuning_.store(tuningMode_.getValue(), std::memory_order_relaxed);
    playedConvert_.store(convertMode_.getValue(), std::memory_order_relaxed);
}

void HmtProcessor::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    // Ports are activated after the base has taken the host, and not at all when the effect is
    // unbound with a null host.
    if (host)
        activatePorts();
}

// ---- Tuning

int32_t HmtProcessor::fillTuningMessage(int32_t convertMode, const std::array<int32_t, kPitchClasses>& offsets,
                                        std::array<uint8_t, kNonRealTimeLength>& bytes)
{
    // The instrument mode, or a value outside the enum, gives length 0 and leaves `bytes`
    // untouched; callers take 0 as "no message".
    if (convertMode != kRealTime && convertMode != kNonRealTime)
        return 0;
    // Both carry the universal non-real-time identifier, as hardware reads them.
    const uint8_t head[] = {0xF0, 0x7E, 0x7F, uint8_t(convertMode == kRealTime ? 0x01 : 0x08),
                            uint8_t(convertMode == kRealTime ? 0x03 : 0x05), 0x7F, 0x7F};
    // The running length ends at 7 + 12 + 1 = 20 for the real-time form and 7 + 16 + 12 + 1 = 36
    // for the other, which fills the array exactly. A longer head or name needs a larger
    // kNonRealTimeLength.
    int32_t length = 0;
    for (uint8_t b : head)
        bytes[size_t(length++)] = b;
    if (convertMode == kNonRealTime)
        for (int32_t i = 0; i < 16; ++i)
            bytes[size_t(length++)] = 0x20; // a blank name
    // +64 cents is the top byte, not 0 (which is -64).
    for (int32_t offset : offsets)
        bytes[size_t(length++)] = uint8_t(std::clamp(offset + kOffsetRange, 0, 0x7F));
    // Closes the table of twelve bytes, C first. An offset of 0 became 64, -64 became 0, and +64
    // gave 128, cut to 127 because a data byte inside a system exclusive message must stay below
    // 0x80.
    bytes[size_t(length++)] = 0xF7;
    return length;
}

// Allocates its result, so it serves the main thread's sendTable; the player's thread uses
// fillTuningMessage with an array on the stack.
std::vector<uint8_t> HmtProcessor::tuningMessage(int32_t convertMode, const std::array<int32_t, kPitchClasses>& offsets)
{
    std::array<uint8_t, kNonRealTimeLength> bytes{};
    const int32_t length = fillTuningMessage(convertMode, offsets, bytes);
    return {bytes.begin(), bytes.begin() + length};
}

// Reads the player's copies, so a table built from this includes automated offsets as well as
// edited ones.
std::array<int32_t, HmtProcessor::kPitchClasses> HmtProcessor::getOffsets() const
{
    std::array<int32_t, kPitchClasses> offsets{};
    for (int32_t p = 0; p < kPitchClasses; ++p)
        offsets[size_t(p)] = getOffset(p);
    return offsets;
}

// The key modulo 12 picks the offset: key 61 gives 1, the C# offset. The note is changed in place,
// so callers holding an event that others may share must pass a copy.
void HmtProcessor::detune(PMidiEvent& note) const
{
    note.setNoteExtra(getOffset(note.getData1() % kPitchClasses));
}

PSysexEvent* HmtProcessor::ringMessage(int32_t convertMode)
{
    std::array<uint8_t, kNonRealTimeLength> bytes{};
    const int32_t length = fillTuningMessage(convertMode, getOffsets(), bytes);
    if (length == 0)
        return nullptr;
    // Looks at each message at most once, starting after the last one taken. A count above 1 means
    // an output still holds the message, and rewriting it would change bytes that are waiting to
    // be sent. The unsigned cursor may overflow without a jump, since 64 divides its range.
    for (int32_t tries = 0; tries < kRingMessages; ++tries) {
        PSysexEvent* message = ring_[ringCursor_++ % kRingMessages];
        if (message->getRetainCount() != 1)
            continue;
        message->overwrite(bytes.data(), length);
        // Clears what the previous use left behind, such as the transport-time flag from
        // processRange. Callers that want a time set it after this.
        message->setFlags(0);
        message->setTime(-1.0);
        message->setLength(0.0);
        return message;
    }
    // All 64 are still lent: the caller goes on without a message, and in processRange the note is
    // still emitted.
    return nullptr;
}

void HmtProcessor::sendTable()
{
    // Built fresh instead of lent, so the ring and its cursor are not touched from the main
    // thread.
    const std::vector<uint8_t> bytes = tuningMessage(convertMode_.getValue(), getOffsets());
    PDuplicator* output = getEffectOutput();
    if (bytes.empty() || !output || !output->isConnected())
        return;
    auto* message = new PSysexEvent(bytes.data(), int32_t(bytes.size()));
    message->setTime(-1.0);
    output->sendEvent(message);
    message->release();
}

// ---- Events (the player's thread)

bool HmtProcessor::processEvent(PEvent* event)
{
    // Anything takeIn does not leave to this effect ends here; the answer is true for automation
    // and false for the other outcomes.
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (event->hasFlag(PMidiEvent::kLiveInputFlag)) {
        // Live note-ons are detuned in the instrument mode alone. Live note-offs, other live
        // events and live notes meant for hardware pass on unchanged, and so does the original
        // when no copy could be made.
        PMidiEvent* copy = midi && midi->getStatus() == 0x90 &&
                                   playedConvert_.load(std::memory_order_relaxed) == kInstrument
                               ? copyForChange(*midi)
                               : nullptr;
        if (!copy)
            return passOn(event);
        detune(*copy);
        getEffectOutput()->sendEvent(copy);
        copy->release();
        return true;
    }
    if (!midi || !isNote(*midi))
        return passOn(event);
    // A user map needs no held note: the detuned copy leaves at once, without a tuning message of
    // its own. The copy keeps the incoming event unaltered for whoever else reads it.
    if (playedTuning_.load(std::memory_order_relaxed) == kUserMap) {
        PMidiEvent* copy = copyForChange(*midi);
        if (!copy)
            return passOn(event);
        detune(*copy);
        sendOwn(*this, copy);
        return true;
    }
    // For the other tuning modes the note waits in the held list until processRange reaches its
    // time.
    holdInput(event);
    return true;
}

int32_t HmtProcessor::processRange(double fromTicks, double toTicks, int32_t)
{
    // Loaded once, so a mode change in the middle of a range applies from the next range on.
    const int32_t convert = playedConvert_.load(std::memory_order_relaxed);
    int32_t sent = 0;
    // Each event taken carries a reference that is released at the loop's end, whether or not it
    // was a PMidiEvent. The result counts notes, not the tuning messages.
    while (PEvent* event = nextInputEvent(fromTicks, toTicks, getHeldInput())) {
        if (auto* note = dynamic_cast<PMidiEvent*>(event)) {
            applySendChannel(*this, *note);
            detune(*note);
            // The tuning first, at the note's time.
            if (PSysexEvent* message = ringMessage(convert)) {
                message->setTime(note->getTime());
                message->setLength(0.0);
                // ringMessage cleared the flags, so this is set anew for each message to go with
                // the time taken from the note.
                message->setFlag(kTransportTime, true);
                emit(message);
            }
            emit(note);
            ++sent;
        }
        event->release();
    }
    return sent;
}

void HmtProcessor::onLocated(const TBarPosition&)
{
    // After a jump the output receives the whole table again, then the notes held from the old
    // position are dropped so that they do not sound at the new one.
    PDuplicator* output = getEffectOutput();
    if (output && output->isConnected())
        if (PSysexEvent* message = ringMessage(playedConvert_.load(std::memory_order_relaxed)))
            output->sendEvent(message);
    dropHeld(0);
}

// ---- Values

int32_t HmtProcessor::tagOf(int32_t localId) const
{
    // Turns 0x2005 into 5; ids outside the range and the two empty slots, 0x2002 and 0x2003, give
    // -1.
    const int32_t tag = localId - kFirstId;
    return tag >= 0 && tag < kTagEnd && values_[size_t(tag)] ? tag : -1;
}

UValue* HmtProcessor::queryParameterKind5(int32_t tag)
{
    const int32_t index = tagOf(localIdForTag(tag));
    if (index < 0)
        return nullptr;
    // The owner is set on each query, with the local id that parameterChanged later reads back
    // from the value.
    values_[size_t(index)]->setOwner(this, kFirstId + index);
    return values_[size_t(index)];
}

UValue* HmtProcessor::getParameterTag(const char* name)
{
    if (!name)
        return PMidiEffect::getParameterTag(name);
    // Indexed by tag, with nulls at the two empty slots. The spellings are lookup keys compared
    // exactly.
    const char* fixed[] = {"tuningmode", "convertmode", nullptr, nullptr, "channel", "Reinheit"};
    for (int32_t tag = 0; tag < kFirstOffset; ++tag)
        if (fixed[tag] && std::strcmp(name, fixed[tag]) == 0)
            return queryParameterKind5(kFirstId + tag);
    constexpr const char* kOffsetName = "HmtTuningOffsetTable";
    const size_t prefix = std::strlen(kOffsetName);
    // Suffixes count from 1: "HmtTuningOffsetTable1" is C and "HmtTuningOffsetTable12" is B. "01"
    // or "13" matches nothing and falls through to the base.
    if (std::strncmp(name, kOffsetName, prefix) == 0)
        for (int32_t p = 0; p < kPitchClasses; ++p)
            if (std::to_string(p + 1) == name + prefix)
                return queryParameterKind5(kFirstId + kFirstOffset + p);
    return PMidiEffect::getParameterTag(name);
}

bool HmtProcessor::getEffectParameterName(int32_t tag, CmStr& text) const
{
    const int32_t index = tagOf(localIdForTag(tag));
    // Catches both -1 and the four settings, leaving `text` as it was. Local id 0x2007 gives index
    // 7 and so the name " C# ".
    if (index < kFirstOffset)
        return false;
    text = kPitchClassNames[index - kFirstOffset];
    appendSlotName(text);
    return true;
}

bool HmtProcessor::getParameterName(int32_t tag, CmStr& text) { return getEffectParameterName(tag, text); }

bool HmtProcessor::parameterChanged(UValue* value, double)
{
    const int32_t tag = value ? tagOf(value->getTag()) : -1;
    if (tag < 0)
        return true;
    // Has to precede sendTable, which builds its message from the atomics. A change of mode,
    // channel or purity is published without sending a table.
    publish();
    if (tag >= kFirstOffset)
        sendTable();
    return true;
}

bool HmtProcessor::setParameterFromEvent(const PParamEvent& event)
{
    // Two steps lead to the offset: the event's tag gives a position in the automated list, and
    // the local id at that position gives the tag. Events for anything else are answered with true
    // and ignored.
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0)
        return true;
    const int32_t tag = tagOf(getParameterIds()[size_t(position)]);
    if (tag < kFirstOffset)
        return true;
    // The player's copy: the shown value belongs to the main thread.
    offsets_[size_t(tag - kFirstOffset)].store(mapNormalized(event.getValue(), -kOffsetRange, kOffsetRange),
                                               std::memory_order_relaxed);
    // Hardware hears the new table at once, as it does an edit.
    PDuplicator* output = getEffectOutput();
    if (output && output->isConnected())
        if (PSysexEvent* message = ringMessage(playedConvert_.load(std::memory_order_relaxed)))
            output->sendEvent(message);
    return true;
}

bool HmtProcessor::applyParamEvent(const PParamEvent& event) { return setParameterFromEvent(event); }

void HmtProcessor::update(CmObject* sender, int32_t hint)
{
    // Notices from the adopted keyboard end here whatever their hint; those of other senders
    // belong to the base.
    if (keyboard_ && sender == keyboard_->getObject()) {
        if (hint == 1)
            audition();
        return;
    }
    PMidiEffect::update(sender, hint);
}

void HmtProcessor::audition()
{
    PDuplicator* output = getEffectOutput();
    if (!output || !output->isConnected())
        return;
    const double now = gTransport().getPlayTimeSeconds();
    // Sends one note-on per marked key, so several marked keys sound together as a chord with the
    // same start time.
    for (int32_t key = 0; key < 128; ++key) {
        if (!keyboard_->isMarked(key))
            continue;
        // The key itself, with its own pitch class's offset.
        auto* note = new PMidiEvent(0x90, uint8_t(key), 127);
        note->setTime(now);
        note->setLength(kAuditionSeconds);
        note->setFlag(PMidiEvent::kLiveInputFlag, true);
        detune(*note);
        output->sendEvent(note);
        note->release();
    }
}

// ---- Editor

UView* HmtProcessor::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "HmtProcessorView", "HmtProcessorView", mode, title);
}

bool HmtProcessor::closeEditors()
{
    if (keyboard_) {
        // The view is released once and the pointer cleared, so a later call, such as the
        // destructor's, does not release it again.
        keyboard_->getObject()->release();
        keyboard_ = nullptr;
    }
    return closeBuiltinEditors(*this);
}

UView* HmtProcessor::createCustomView(UIElement* element, UIDescription*)
{
    if (UView* presets = preset_.makeView(element))
        return presets;
    return makeEffectKeyboard(*this, element);
}

bool HmtProcessor::getKeyboardLook(const char* name, PEffectKeyboard::Look& look)
{
    if (!name || std::strcmp(name, "KeyboardView") != 0)
        return false;
    look.options = 2;
    look.whiteKeyWidth = 40.0;
    // The octave from middle C: what an audition is for.
    look.lowestKey = 60;
    look.listener = this;
    return true;
}

void HmtProcessor::adoptKeyboard(const char*, PEffectKeyboard* keyboard)
{
    if (!keyboard)
        return;
    // One view is retained at a time: the earlier one goes before the new one is kept until
    // closeEditors.
    if (keyboard_)
        keyboard_->getObject()->release();
    keyboard_ = keyboard;
    keyboard->getObject()->retain();
}

// ---- Storage

bool HmtProcessor::writeBlock(FByteStream& stream) const
{
    // Seventeen words: the magic, four settings and twelve offsets. The shown values are stored,
    // not automated ones, and the first failed write stops the rest.
    bool ok = stream.writeInt32(effectblocks::kMagic);
    for (int32_t tag : kStoredSettings)
        ok = ok && stream.writeInt32(values_[size_t(tag)]->getValue());
    for (const UIntValue& offset : offsetValues_)
        ok = ok && stream.writeInt32(offset.getValue());
    return ok;
}

bool HmtProcessor::readBlock(FByteStream& stream, FArchive* archive)
{
    // Kept because a block with a reversed magic switches the stream's byte order, and whatever
    // follows in the stream must be read in the caller's order.
    const int16_t order = stream.byteOrder;
    int32_t magic = 0;
    const bool read = stream.readInt32(magic);
    if (magic != effectblocks::kMagic) {
        if (effectblocks::reversed(magic) == uint32_t(effectblocks::kMagic)) {
            stream.byteOrder = 1;
        } else {
            // The word just read was no magic but the block's first data, so a seekable stream
            // steps back 4 bytes and it is read again.
            if (read)
                if (auto* seekable = dynamic_cast<FStream*>(&stream))
                    seekable->seek(-4, 1);
            if (archive)
                PMidiEffectBase::readLegacyParameterBlock(*archive);
        }
    }
    for (int32_t tag : kStoredSettings)
        values_[size_t(tag)]->setValue(effectblocks::readValue(stream));
    for (UIntValue& offset : offsetValues_)
        offset.setValue(effectblocks::readValue(stream));
    stream.byteOrder = order;
    // Hands the loaded values to the player's side; without it the old tuning would go on
    // sounding.
    publish();
    return true;
}

bool HmtProcessor::write(FArchive& archive) { return effectblocks::write(*this, archive); }

bool HmtProcessor::read(FArchive& archive) { return effectblocks::read(*this, archive); }

FMemoryStream* HmtProcessor::createPresetData() const { return effectblocks::makePreset(*this); }

bool HmtProcessor::applyPresetData(CmObject* object) { return effectblocks::applyPreset(*this, object); }

void registerHmtProcessorClass() { registerBuiltinClass<HmtProcessor>(PMidiEffect::classRecord()); }

} // namespace lumetra
