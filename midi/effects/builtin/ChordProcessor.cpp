/*
 * Turns incoming notes into chords read from a table of note bits, and lets two on-screen
 * keyboards edit that table. On the sending side processEvent takes up pending clear requests,
 * then makeChord follows the held keys, picks a variation and a zone, and sends one shifted copy
 * of the played note for each chord note. On the main side changes arrive through update and
 * parameterChanged, and publish copies the settings into atomics that makeChord and its helpers
 * read. State owned by the sending thread is cleared by raising a counter, which that thread
 * compares with the last value it saw. The same block format serves songs and presets.
 */
#include "midi/effects/builtin/ChordProcessor.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "midi/effects/builtin/PEffectBlocks.h"
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/object/CmObject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

// The order follows ChordMode, as the list's index is used as the mode; the null ends the list.
constexpr const char* kChordModeNames[] = {"All Notes", "One Octave", "Global Transpose", nullptr};
constexpr const char* kSwitchModeNames[] = {"Velocity Switch", "Note Range Switch", "No Switch", nullptr};
// Indexed by Tag, so a new tag needs its name at the same position. getParameterTag compares
// exactly, which keeps "chordmode" apart from "chordMode1".
constexpr const char* kValueNames[ChordProcessor::kTagCount] = {
    "chordmode",   "channel",     "switchMode",  "chordZones",  "resetButton", "thruButton",
    "variationLimiter", "chordMode1", "chordMode2", "chordMode3", "switchMode1", "switchMode2",
    "switchMode3", "switchMode4", "variation1",  "variation2",  "variation3",  "variation4",
    "variation5",  "variation6",  "variation7",  "variation8"};
constexpr int32_t kRadioCount = ChordProcessor::kTagCount - ChordProcessor::kFirstChordModeRadio;
// lowest() is the most negative double, whereas min() would be a tiny positive one. An end of this
// value is never later than a note's start, so the key counts as not held.
constexpr double kNoEnd = std::numeric_limits<double>::lowest();
// Keys shown on the trigger keyboard: one octave, or the nine octaves from its lowest key.
constexpr double kOctaveWhiteKeys = 7.0;
constexpr double kAllWhiteKeys = 63.0;
constexpr int32_t kTriggerColour = 13;
constexpr int32_t kChordColour = 19;

// Finds the lowest set bit by taking the first non-zero word and counting its trailing zeros. Note
// 60 is bit 28 of word 1, giving 1 * 32 + 28. An empty set gives kNone.
int32_t lowestOf(const std::array<uint32_t, ChordProcessor::kZoneWords>& words)
{
    for (int32_t w = 0; w < ChordProcessor::kZoneWords; ++w)
        if (words[size_t(w)])
            return w * 32 + std::countr_zero(words[size_t(w)]);
    return ChordProcessor::kNone;
}

} // namespace

ChordProcessor::ChordProcessor()
    : PMidiEffectBase(kComponent, nullptr, 0, true, false), chordMode_(kChordModeNames), switchMode_(kSwitchModeNames)
{
    chordMode_.setMin(kAllNotes);
    chordMode_.setMax(kGlobalTranspose);
    chordMode_.setValue(kGlobalTranspose);
    switchMode_.setMin(kVelocitySwitch);
    switchMode_.setMax(kNoSwitch);
    switchMode_.setValue(kNoSwitch);
    channel_.setValue(0);
    thru_.setValue(1);
    variationLimit_.setValue(1);
    values_ = {&chordMode_, &channel_, &switchMode_, &chordZones_, &reset_, &thru_, &variationLimit_};
    // The seven named values fill tags 0 to 6 and the fifteen radios tags 7 to 21, so no pointer
    // in values_ stays null for the tagging loop below or for value().
    for (int32_t i = 0; i < kRadioCount; ++i)
        values_[size_t(kFirstChordModeRadio + i)] = &radios_[size_t(i)];
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        values_[size_t(tag)]->setTag(kFirstId + tag);
    ends_.fill(kNoEnd);
    // With kNone remembered, a note-off for a key that has had no note-on makes no chord.
    memory_.fill(int8_t(kNone));
    showRadios();
    publish();
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

ChordProcessor::~ChordProcessor()
{
    // Off the transport's thread before the members it reads go.
    deactivate();
    // Gives back the references taken in adoptKeyboard; the pointers become null, so this does no
    // harm after closeEditors has already run.
    dropKeyboards();
    closeBuiltinEditors(*this);
}

void ChordProcessor::copyFrom(const ChordProcessor& other)
{
    setName(other.getName().text());
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        value(tag).setValue(other.value(tag).getValue());
    for (int32_t zone = 0; zone < kZones; ++zone)
        for (int32_t w = 0; w < kZoneWords; ++w)
            zones_[size_t(zone)][size_t(w)].store(other.zones_[size_t(zone)][size_t(w)].load());
    held_ = other.held_;
    ends_ = other.ends_;
    memory_ = other.memory_;
    displayKey_ = other.displayKey_;
    // The radios and the atomics are derived from the copied values, so both are brought into line
    // once the values are in place.
    showRadios();
    publish();
}

CmObject* ChordProcessor::clone() const
{
    auto* copy = new ChordProcessor;
    copy->copyFrom(*this);
    return copy;
}

// ---- Zones

bool ChordProcessor::hasNote(int32_t zone, int32_t note) const
{
    if (zone < 0 || zone >= kZones || note < 0 || note >= kKeys)
        return false;
    return (zones_[size_t(zone)][size_t(note / 32)].load(std::memory_order_relaxed) >> (note % 32)) & 1u;
}

// Changes a single bit atomically, so the other 31 notes in the word survive a concurrent change.
// A zone or note out of range is ignored.
void ChordProcessor::setNote(int32_t zone, int32_t note, bool on)
{
    if (zone < 0 || zone >= kZones || note < 0 || note >= kKeys)
        return;
    const uint32_t bit = 1u << (note % 32);
    auto& word = zones_[size_t(zone)][size_t(note / 32)];
    if (on)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
}

bool ChordProcessor::isZoneEmpty(int32_t zone) const
{
    for (const auto& word : zones_[size_t(zone)])
        if (word.load(std::memory_order_relaxed))
            return false;
    return true;
}

void ChordProcessor::getZone(int32_t zone, CmBitSet& bits) const
{
    bits.resize(kKeys);
    bits.clearAll();
    for (int32_t note = 0; note < kKeys; ++note)
        if (hasNote(zone, note))
            bits.set(note);
}

void ChordProcessor::clearZones()
{
    for (auto& zone : zones_)
        for (auto& word : zone)
            word.store(0, std::memory_order_relaxed);
}

// Walks each key's variations upwards, carrying the last chord found. With chords in 0 and 2 only,
// variation 1 receives chord 0 and variations 3 to 7 receive chord 2. Empty variations below the
// first chord stay empty. A filled variation then counts as having a chord of its own, so later
// edits of the lower one no longer reach it.
void ChordProcessor::fillEmptyVariations()
{
    for (int32_t key = 0; key < kKeys; ++key) {
        std::array<uint32_t, kZoneWords> carried{};
        for (int32_t variation = 0; variation < kVariations; ++variation) {
            auto& zone = zones_[size_t(zoneIndex(key, variation))];
            if (isZoneEmpty(zoneIndex(key, variation))) {
                for (int32_t w = 0; w < kZoneWords; ++w)
                    zone[size_t(w)].store(carried[size_t(w)], std::memory_order_relaxed);
            } else {
                for (int32_t w = 0; w < kZoneWords; ++w)
                    carried[size_t(w)] = zone[size_t(w)].load(std::memory_order_relaxed);
            }
        }
    }
}

// Does more than read: without a switch the edited variation is set back to 0, the one
// chooseVariation then plays. In one-octave mode display key 74 maps to 60 + 74 % 12 = 62, the
// same folding makeChord applies to played keys.
int32_t ChordProcessor::getZoneKey()
{
    if (switchMode_.getValue() == kNoSwitch)
        chordZones_.setValue(0);
    switch (chordMode_.getValue()) {
    case kAllNotes:
        return displayKey_;
    case kOneOctave:
        return kDefaultDisplayKey + displayKey_ % 12;
    default:
        return kDefaultDisplayKey;
    }
}

// ---- Events (the sending thread)

bool ChordProcessor::processEvent(PEvent* event)
{
    // Only an event marked kOwn goes on to the chord code; for the others the result is true just
    // for automation.
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    // Must come before makeChord, or this note would still be judged by held keys and note ends
    // that the main thread has asked to forget.
    takeUpClearing();
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    const uint8_t status = midi ? midi->getStatus() : 0;
    const bool note = status == 0x90 || status == 0x80;
    if (note)
        makeChord(*midi);
    // The chord has been sent by now, so with thru on the played note follows it. Other MIDI
    // messages pass whatever the setting, while an event that is no PMidiEvent passes only with
    // thru on.
    if (playedThru_.load(std::memory_order_relaxed) || (midi && !note))
        passOn(event);
    return true;
}

// Compares counters instead of clearing a flag, so the main thread never writes the sender's
// arrays, and several requests between two events cost one clearing. The acquire load pairs with
// the release increment, so what the main thread wrote before the request is visible here.
void ChordProcessor::takeUpClearing()
{
    const uint32_t resets = resets_.load(std::memory_order_acquire);
    if (resets != seenResets_) {
        seenResets_ = resets;
        ends_.fill(kNoEnd);
        lastStart_ = kNoEnd;
    }
    const uint32_t clearings = clearings_.load(std::memory_order_acquire);
    if (clearings != seenClearings_) {
        seenClearings_ = clearings;
        held_.fill(0);
    }
}

// Keeps held_ in two ways. Live notes set and clear bits as keys go down and up; played-back notes
// carry a length, so a key counts as held while its noted end lies after the current start.
void ChordProcessor::followHeldKeys(const PMidiEvent& played)
{
    const int32_t key = played.getData1() & 0x7F;
    const bool noteOff = played.getStatus() == 0x80 || played.getData2() == 0;
    if (played.hasFlag(PMidiEvent::kLiveInputFlag)) {
        if (noteOff)
            held_[size_t(key / 32)] &= ~(1u << (key % 32));
        else
            held_[size_t(key / 32)] |= 1u << (key % 32);
        return;
    }
    const double start = played.getTime();
    // Played from an earlier place (a locate, a cycle's return): the ends noted later on
    // belong to notes that no longer sound.
    if (start < lastStart_)
        ends_.fill(kNoEnd);
    lastStart_ = start;
    // A note at 0 with length 480 is held for a note starting at 240 but not for one starting at
    // 480, since the test below is strictly greater.
    if (!noteOff)
        ends_[size_t(key)] = start + played.getLength();
    // Only the interval switch reads the held keys: the other modes skip the walk.
    if (playedSwitchMode_.load(std::memory_order_relaxed) != kNoteRangeSwitch)
        return;
    held_.fill(0);
    for (int32_t k = 0; k < kKeys; ++k) {
        if (ends_[size_t(k)] > start)
            held_[size_t(k / 32)] |= 1u << (k % 32);
        else
            ends_[size_t(k)] = kNoEnd;
    }
}

// Returns the variation for a note-on, or kNone when no chord is due. In interval mode it also
// moves key to the lower held key, which then selects the zone and the transposition.
int32_t ChordProcessor::chooseVariation(const PMidiEvent& played, int32_t& key) const
{
    // The clamp keeps the limit at 1 or more, as the velocity case divides by it.
    const int32_t limit = std::clamp(playedLimit_.load(std::memory_order_relaxed), 1, kVariations);
    switch (playedSwitchMode_.load(std::memory_order_relaxed)) {
    case kVelocitySwitch:
        // Splits the velocities into equal steps. With a limit of 3 a step is 128 / 3 = 42, so
        // velocity 41 gives 0 and 42 gives 1; 127 / 42 is 3, which the minimum brings back to 2.
        return std::min((played.getData2() & 0x7F) / (128 / limit), limit - 1);
    case kNoteRangeSwitch: {
        int32_t count = 0;
        for (uint32_t word : held_)
            count += std::popcount(word);
        // An interval needs exactly two keys: one held key or three give no chord.
        if (count != 2)
            return kNone;
        const int32_t lowest = lowestOf(held_);
        int32_t highest = kNone;
        for (int32_t w = kZoneWords - 1; w >= 0 && highest < 0; --w)
            if (held_[size_t(w)])
                highest = w * 32 + 31 - std::countl_zero(held_[size_t(w)]);
        key = lowest;
        // A semitone selects variation 0. Keys 60 and 64 give 64 - 60 - 1 = 3, and wider intervals
        // than the limit allows share the last variation.
        return std::min(highest - lowest - 1, limit - 1);
    }
    default:
        return 0;
    }
}

// Builds the chord for note-ons and note-offs alike, by copying the played event and replacing
// only its pitch, so the copies keep its kind and velocity.
void ChordProcessor::makeChord(const PMidiEvent& played)
{
    // Runs first because the interval switch counts the keys including this one.
    followHeldKeys(played);
    int32_t key = played.getData1() & 0x7F;
    int32_t variation = chooseVariation(played, key);
    // Every note-off takes the variation its note-on chose, so that the chord's notes end
    // as they began (a played-back note-off with a release velocity too).
    const bool noteOff = played.getStatus() == 0x80 || played.getData2() == 0;
    if (noteOff)
        variation = memory_[size_t(key)];
    else
        memory_[size_t(key)] = int8_t(variation);
    if (variation < 0)
        return;
    const int32_t mode = playedChordMode_.load(std::memory_order_relaxed);
    const int32_t zoneKey = mode == kAllNotes ? key : mode == kOneOctave ? kDefaultDisplayKey + key % 12 : kDefaultDisplayKey;
    int32_t zone = zoneIndex(zoneKey, variation);
    // A variation without notes falls back to the key's variation 0 while playing; if that is
    // empty as well, lowest is kNone and nothing is sent.
    if (isZoneEmpty(zone))
        zone = zoneIndex(zoneKey, 0);
    std::array<uint32_t, kZoneWords> notes{};
    // Works on a local copy of the words, so the lowest note and the notes sent come from the same
    // set even if the chord is edited meanwhile.
    for (int32_t w = 0; w < kZoneWords; ++w)
        notes[size_t(w)] = zones_[size_t(zone)][size_t(w)].load(std::memory_order_relaxed);
    const int32_t lowest = lowestOf(notes);
    if (lowest < 0)
        return;
    // All-notes mode plays the chord as stored. One-octave mode moves it by whole octaves: key 74
    // uses the zone of 62, and a chord starting at 62 moves up 12. Global mode puts the lowest
    // chord note on the key: 60, 64, 67 played from 62 becomes 62, 66, 69.
    const int32_t shift = mode == kAllNotes ? 0 : mode == kOneOctave ? 12 * ((key - lowest) / 12) : key - lowest;
    for (int32_t n = lowest; n < kKeys; ++n) {
        if (!((notes[size_t(n / 32)] >> (n % 32)) & 1u))
            continue;
        // A chord note moved off the keyboard is left out: its low bits would sound
        // another note.
        const int32_t pitch = n + shift;
        if (pitch < 0 || pitch >= kKeys)
            continue;
        // Each chord note needs an event of its own; when no copy is returned, that note is
        // skipped and the rest still go out.
        if (PMidiEvent* chordNote = copyForChange(played)) {
            chordNote->setData1(uint8_t(pitch));
            sendOwn(*this, chordNote);
        }
    }
}

// ---- Values (the main thread)

void ChordProcessor::publish()
{
    // The sending thread reads these copies in place of the value objects, so a changed setting
    // takes effect only once this has run.
    playedChordMode_.store(chordMode_.getValue(), std::memory_order_relaxed);
    playedSwitchMode_.store(switchMode_.getValue(), std::memory_order_relaxed);
    playedLimit_.store(variationLimit_.getValue(), std::memory_order_relaxed);
    playedThru_.store(thru_.getValue() != 0, std::memory_order_relaxed);
}

void ChordProcessor::showRadios()
{
    const int32_t chordMode = chordMode_.getValue();
    const int32_t switchMode = switchMode_.getValue();
    const int32_t edited = chordZones_.getValue();
    for (int32_t i = 0; i < 3; ++i)
        radios_[size_t(i)].setValue(chordMode == i ? 1 : 0);
    for (int32_t i = 0; i < 4; ++i)
        radios_[size_t(3 + i)].setValue(switchMode == i ? 1 : 0);
    for (int32_t k = 0; k < kVariations; ++k) {
        UIntValue& radio = radios_[size_t(kFirstVariationRadio - kFirstChordModeRadio + k)];
        radio.setValue(edited == k ? 1 : 0);
        // Variation 0 can always be chosen. The others need a switch and a limit that reaches
        // them: with a limit of 3, radios 0 to 2 are enabled.
        radio.setEnabled(k == 0 || (variationLimit_.getValue() >= k + 1 && switchMode != kNoSwitch));
    }
}

UValue* ChordProcessor::queryParameterKind5(int32_t tag)
{
    const int32_t index = localIdForTag(tag) - kFirstId;
    if (index < 0 || index >= kTagCount)
        return nullptr;
    // Owner and id are set on each request, so a value handed out reports its changes to this
    // effect.
    values_[size_t(index)]->setOwner(this, kFirstId + index);
    return values_[size_t(index)];
}

UValue* ChordProcessor::getParameterTag(const char* name)
{
    if (name)
        for (int32_t tag = 0; tag < kTagCount; ++tag)
            if (std::strcmp(name, kValueNames[tag]) == 0)
                return queryParameterKind5(kFirstId + tag);
    return PMidiEffectBase::getParameterTag(name);
}

void ChordProcessor::update(CmObject* sender, int32_t hint)
{
    // A keyboard's message ends here whatever its hint, so marking keys neither fills empty
    // variations nor reaches the base class.
    if (trigger_ && sender == trigger_->getObject()) {
        if (hint == 1)
            triggerClicked();
        return;
    }
    if (chordKeys_ && sender == chordKeys_->getObject()) {
        if (hint == 1)
            chordClicked();
        return;
    }
    fillEmptyVariations();
    PMidiEffectBase::update(sender, hint);
}

bool ChordProcessor::parameterChanged(UValue* value, double)
{
    const int32_t tag = value ? value->getTag() - kFirstId : -1;
    if (tag < 0 || tag >= kTagCount)
        return true;
    switch (tag) {
    case kChordMode:
    case kSwitchMode:
    case kChordZones:
        publish();
        refreshEditor();
        break;
    case kChannel:
    case kThru:
        publish();
        break;
    case kReset:
        clearZones();
        // The release increment follows clearZones, so a sender that sees the new count also sees
        // the emptied zones. refreshEditor then raises clearings_ for the held keys.
        resets_.fetch_add(1, std::memory_order_release);
        refreshEditor();
        break;
    case kVariationLimit:
        publish();
        showRadios();
        break;
    default:
        // The remaining tags are radios, and the tag's distance from its group's first tag is the
        // new setting: tag 8 gives chord mode 8 - 7 = 1, tag 16 gives variation 16 - 14 = 2.
        if (tag < kFirstSwitchModeRadio) {
            chordMode_.setValue(tag - kFirstChordModeRadio);
            publish();
            showRadios();
            refreshEditor();
        } else if (tag < kFirstVariationRadio) {
            switchMode_.setValue(tag - kFirstSwitchModeRadio);
            publish();
            showRadios();
            // Held keys noted under another switch are not up to date.
            clearings_.fetch_add(1, std::memory_order_release);
        } else {
            chordZones_.setValue(tag - kFirstVariationRadio);
            showRadios();
            refreshEditor();
        }
        break;
    }
    return true;
}

// ---- Editor

UView* ChordProcessor::openEditor(int32_t mode, const char* title)
{
    UView* view = openBuiltinEditor(*this, kComponent, "MidiChordProcessorView", "MidiChordProcessorView", mode, title);
    // trigger_ is null unless adoptKeyboard has received the trigger keyboard, hence the test
    // before the display key is marked.
    if (mode == 1 && trigger_) {
        refreshEditor();
        trigger_->setMarked(displayKey_, true);
    }
    return view;
}

bool ChordProcessor::closeEditors()
{
    dropKeyboards();
    return closeBuiltinEditors(*this);
}

void ChordProcessor::dropKeyboards()
{
    for (PEffectKeyboard** keyboard : {&trigger_, &chordKeys_})
        if (*keyboard) {
            (*keyboard)->getObject()->release();
            *keyboard = nullptr;
        }
}

UView* ChordProcessor::createCustomView(UIElement* element, UIDescription*)
{
    if (UView* presets = preset_.makeView(element))
        return presets;
    return makeEffectKeyboard(*this, element);
}

// Answers for the two known names only; for another name, or null, it returns false and leaves
// look as it was.
bool ChordProcessor::getKeyboardLook(const char* name, PEffectKeyboard::Look& look)
{
    const bool trigger = name && std::strcmp(name, "KeyboardView1") == 0;
    if (!trigger && !(name && std::strcmp(name, "KeyboardView2") == 0))
        return false;
    look.options = kKeyboardOptions;
    look.markColour = trigger ? kTriggerColour : kChordColour;
    look.lowestKey = trigger ? 12 : 24;
    look.listener = this;
    return true;
}

void ChordProcessor::adoptKeyboard(const char* name, PEffectKeyboard* keyboard)
{
    if (!keyboard || !name)
        return;
    const bool trigger = std::strcmp(name, "KeyboardView1") == 0;
    // A reference to the member, so the code below replaces either keyboard by the same steps.
    PEffectKeyboard*& kept = trigger ? trigger_ : chordKeys_;
    if (kept)
        kept->getObject()->release();
    kept = keyboard;
    keyboard->getObject()->retain();
    if (trigger)
        layOutTrigger();
}

// Fits the visible octaves to the view's width: 630 units give keys 90 wide for one octave and 10
// wide for nine. Global mode hides the keyboard, as its single chord is stored under key 60
// whatever is played.
void ChordProcessor::layOutTrigger()
{
    if (!trigger_)
        return;
    const int32_t mode = chordMode_.getValue();
    trigger_->setShown(mode != kGlobalTranspose);
    if (mode != kGlobalTranspose)
        trigger_->setWhiteKeyWidth(trigger_->getWidth() / (mode == kOneOctave ? kOctaveWhiteKeys : kAllWhiteKeys));
}

void ChordProcessor::showEditedZone()
{
    if (!chordKeys_)
        return;
    const int32_t zone = getEditedZone();
    for (int32_t note = 0; note < kKeys; ++note)
        chordKeys_->setMarked(note, hasNote(zone, note));
}

void ChordProcessor::refreshEditor()
{
    layOutTrigger();
    showEditedZone();
    // The edited chord or mode may have changed, so the sender is asked to drop its held keys; the
    // note ends stay.
    clearings_.fetch_add(1, std::memory_order_release);
    if (trigger_)
        trigger_->announce();
}

// Clicks toggle keys, so after a click both the old and the new key can be marked. With 60 as
// display key, a click on 64 leaves both marked; taking the mark off 60 makes 64 the only one left
// for the search to find.
void ChordProcessor::triggerClicked()
{
    if (trigger_->isMarked(displayKey_))
        trigger_->setMarked(displayKey_, false);
    int32_t highest = kNone;
    for (int32_t key = kKeys - 1; key >= 0 && highest < 0; --key)
        if (trigger_->isMarked(key))
            highest = key;
    // A click on the trigger key itself leaves it the trigger key.
    if (highest < 0)
        trigger_->setMarked(displayKey_, true);
    else
        displayKey_ = highest;
    showEditedZone();
}

// Copies the keyboard's whole state into the edited zone, so unmarked keys remove their notes as
// well.
void ChordProcessor::chordClicked()
{
    const int32_t zone = getEditedZone();
    for (int32_t note = 0; note < kKeys; ++note)
        setNote(zone, note, chordKeys_->isMarked(note));
}

// ---- Storage

bool ChordProcessor::writeBlock(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    bool ok = true;
    CmBitSet bits(kKeys);
    for (int32_t zone = 0; zone < kZones && ok; ++zone) {
        getZone(zone, bits);
        ok = bits.write(archive);
    }
    // This order is part of the stored format and differs from the tag order; readBlock has to use
    // the same list.
    for (int32_t tag : {kChannel, kChordMode, kSwitchMode, kThru, kVariationLimit})
        ok = ok && stream->writeInt32(value(tag).getValue());
    return ok;
}

bool ChordProcessor::readBlock(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    CmBitSet bits;
    bool whole = true;
    for (int32_t zone = 0; zone < kZones; ++zone) {
        // Past a zone cut short every later one reads as empty.
        whole = whole && bits.read(archive);
        // setNote below only adds bits, so the old chord is wiped first, also for zones whose data
        // is not there.
        for (int32_t w = 0; w < kZoneWords; ++w)
            zones_[size_t(zone)][size_t(w)].store(0, std::memory_order_relaxed);
        // A stored set may have another size than 128 bits; the smaller count bounds the loop, and
        // notes beyond it stay off.
        if (whole)
            for (int32_t note = 0; note < std::min(kKeys, bits.getSize()); ++note)
                if (bits.test(note))
                    setNote(zone, note, true);
    }
    for (int32_t tag : {kChannel, kChordMode, kSwitchMode, kThru, kVariationLimit})
        value(tag).setValue(effectblocks::readValue(*stream));
    displayKey_ = kDefaultDisplayKey;
    // Raised after the zones and values are in, so that note ends and held keys from the earlier
    // settings are forgotten.
    resets_.fetch_add(1, std::memory_order_release);
    clearings_.fetch_add(1, std::memory_order_release);
    publish();
    showRadios();
    layOutTrigger();
    showEditedZone();
    if (trigger_) {
        for (int32_t key = 0; key < kKeys; ++key)
            trigger_->setMarked(key, key == displayKey_);
    }
    // A block cut short still counts as read; only an archive without a stream fails.
    return true;
}

bool ChordProcessor::write(FArchive& archive) { return PMidiEffectBase::write(archive) && writeBlock(archive); }

bool ChordProcessor::read(FArchive& archive) { return PMidiEffectBase::read(archive) && readBlock(archive); }

FMemoryStream* ChordProcessor::createPresetData() const
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 0;
    {
        // The inner scope ends the archive's life before the stream is rewound and handed to the
        // caller.
        FBinaryArchive archive(stream, true);
        writeBlock(archive);
    }
    stream->rewind();
    return stream;
}

bool ChordProcessor::applyPresetData(CmObject* object)
{
    auto* stream = dynamic_cast<FMemoryStream*>(object);
    if (!stream)
        return false;
    // Byte order and starting position are set as createPresetData left them, so the same preset
    // object can be applied repeatedly.
    stream->byteOrder = 0;
    stream->rewind();
    FBinaryArchive archive(stream, false);
    return readBlock(archive);
}

void registerChordProcessorClass() { registerBuiltinClass<ChordProcessor>(PMidiEffectBase::classRecord()); }

} // namespace lumetra
