/*
 * Ties an event to the context it is seen through and, optionally, to one data record attached to
 * it, holding a counted reference to each. From these it tells which element shows the event,
 * builds that element and finds the voice and staff it belongs to. Changes of position, length,
 * channel and records come back as command objects for the caller to perform, while selection and
 * the flag word are written directly. Inserting runs through an inserter that supplies the event,
 * its kind and its record, and performs the command itself. The note attribute view works on a
 * copy that has to be stored again through a command.
 */
#include "score/model/ScEventRef.h"

#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "foundation/containers/CmContainer.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "midi/data/MSmfEvent.h"
#include "score/data/VoiceData.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Note.h"
#include "score/elements/Quantize.h"
#include "score/elements/ScTextEl.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/GlobalTexts.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "score/elements/Tuplet.h"
#include "score/symbols/LayoutValues.h"
#include "score/model/DeferredEventRemoval.h"
#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumetra {

namespace {

// Casting a double outside the int32 range is undefined in C++, so the limits are tested first.
// NaN and both infinities give 0, not a limit.
int32_t truncatedTicks(double ticks)
{
    if (!std::isfinite(ticks))
        return 0;
    if (ticks >= double(INT32_MAX))
        return INT32_MAX;
    if (ticks <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(ticks);
}

// Through seconds a bar line comes back a trace below itself; it must not fall a tick short.
constexpr double kConversionTrace = 1e-6;

} // namespace

// Ticks go to seconds on the context's time line and from there to its local time. Without a
// converting context, local time and ticks are the same number.
double ticksToLocal(int32_t ticks, const MContext* context)
{
    if (!context || !context->convertsTicks())
        return double(ticks);
    return context->globalToLocal(context->ppqToSeconds(double(ticks)));
}

int32_t localToTicks(double local, const MContext* context)
{
    if (!context || !context->convertsTicks())
        return truncatedTicks(local);
    const double ticks = context->secondsToPPQ(context->localToGlobal(local));
    // The trace is added away from zero before truncating: 1919.9999999 becomes 1920 and
    // -1919.9999999 becomes -1920. The unconverted path above adds nothing and simply drops the
    // fraction.
    return truncatedTicks(ticks + (ticks >= 0 ? kConversionTrace : -kConversionTrace));
}

// ---- ScEventRef

ScEventRef::ScEventRef(MEvent* event, MContext* context)
    : event_(retainIfSet(event)), context_(retainIfSet(context))
{
}

ScEventRef::ScEventRef(const ScEventRef& other)
    : event_(retainIfSet(other.event_)), context_(retainIfSet(other.context_)),
      attached_(retainIfSet(other.attached_))
{
}

ScEventRef& ScEventRef::operator=(const ScEventRef& other)
{
    if (this != &other) {
        // The copy takes its references before the old ones are released at the end of the block,
        // so an object held by both sides does not lose its last reference in between.
        ScEventRef copy(other);
        std::swap(event_, copy.event_);
        std::swap(context_, copy.context_);
        std::swap(attached_, copy.attached_);
    }
    return *this;
}

ScEventRef::~ScEventRef()
{
    releaseIfSet(event_);
    releaseIfSet(context_);
    releaseIfSet(attached_);
}

// Also drops the attached record, since the fresh reference has none. The old objects are released
// when it goes out of scope, after the new ones are held.
void ScEventRef::set(MEvent* event, MContext* context)
{
    ScEventRef fresh(event, context);
    std::swap(event_, fresh.event_);
    std::swap(context_, fresh.context_);
    std::swap(attached_, fresh.attached_);
}

// A right-hand side without a context matches any context, so the order of the operands can
// matter. Event and attached record must be identical objects.
bool ScEventRef::operator==(const ScEventRef& other) const
{
    return event_ == other.event_ && attached_ == other.attached_ &&
           (!other.context_ || context_ == other.context_);
}

int32_t ScEventRef::getStartTicks() const { return event_ ? localToTicks(event_->getStart()) : 0; }

int32_t ScEventRef::getEndTicks() const
{
    // The sum is converted, not each part, so only one truncation takes place.
    return event_ ? localToTicks(event_->getStart() + event_->getLength()) : 0;
}

// Taken from the two truncated ends so that start plus length always meets the end. For
// unconverted ticks, a start of 10.6 and a length of 0.6 give 10 and 11, thus a length of 1.
int32_t ScEventRef::getLengthTicks() const { return getEndTicks() - getStartTicks(); }

bool ScEventRef::setAttached(ScAttrib* record)
{
    ScAttrib* old = attached_;
    // The new record is retained before the old one is released, so attaching the same record
    // again does not destroy it.
    attached_ = retainIfSet(record);
    releaseIfSet(old);
    return true;
}

// An attached record carries its own selection, so it can be selected while its event is not.
bool ScEventRef::isSelected() const
{
    if (attached_)
        return (attached_->attribFlags & ScAttrib::kSelectedFlag) != 0;
    return event_ && event_->isSelected();
}

// True means that the state really changed; an unchanged state or an empty reference gives false.
bool ScEventRef::setSelected(bool on) const
{
    if (isSelected() == on || (!attached_ && !event_))
        return false;
    if (attached_) {
        if (on)
            attached_->attribFlags |= ScAttrib::kSelectedFlag;
        else
            attached_->attribFlags &= uint8_t(~ScAttrib::kSelectedFlag);
    } else {
        event_->setSelected(on);
    }
    return true;
}

// The node that commands work in: the context's own if it has one, else the event's parent. It can
// be null, for an event that has not been inserted anywhere.
MDataNode* ScEventRef::containerNode() const
{
    if (context_ && context_->getNode())
        return context_->getNode();
    return event_ ? event_->getParentNode() : nullptr;
}

// Null without an event or a node, so callers test the result before performing it.
MRemoveCommand* ScEventRef::makeRemoveCommand() const
{
    MDataNode* node = containerNode();
    return event_ && node ? new MRemoveCommand(event_, node) : nullptr;
}

MCommand* ScEventRef::makeMoveCommand(int32_t ticks, int16_t mode) const
{
    MDataNode* node = containerNode();
    if (!event_ || !node)
        return nullptr;
    return new MMoveInsideCommand(event_, node, ticksToLocal(ticks), 0, mode);
}

MCommand* ScEventRef::makeSizeCommand(int32_t lengthTicks) const
{
    if (!event_ || !context_)
        return nullptr;
    // The command takes the new end rather than a length: a start of 480 with length 240 asks for
    // an end at 720.
    return new MSizeEndCommand(event_, *context_, ticksToLocal(getStartTicks() + lengthTicks));
}

// True if at least one bit of the mask is set. An event without the flag word counts as having no
// flags.
bool ScEventRef::getFlags(int32_t mask) const
{
    if (!event_)
        return false;
    int64_t word = 0;
    event_->getAttributes().getInt64(kFlagWordId, word);
    return (word & int64_t(mask)) != 0;
}

void ScEventRef::setFlag(int32_t mask, bool on) const
{
    if (!event_)
        return;
    int64_t word = 0;
    event_->getAttributes().getInt64(kFlagWordId, word);
    uint32_t low = uint32_t(word);
    low = on ? (low | uint32_t(mask)) : (low & ~uint32_t(mask));
    // An event whose last flag is cleared loses the attribute altogether instead of keeping a
    // zero. Otherwise the low 32 bits are stored sign-extended, which fits the widening of the
    // mask in getFlags.
    if (low == 0)
        event_->getAttributes().remove(kFlagWordId);
    else
        event_->getAttributes().setInt64(kFlagWordId, int64_t(int32_t(low)));
}

bool ScEventRef::getMidiBytes(uint8_t bytes[4]) const
{
    const auto* midi = dynamic_cast<const MMidiEvent*>(event_);
    if (!midi)
        return false;
    // Status and channel are joined into one byte: 0x90 on channel 2 gives 0x92. For an event that
    // is not MIDI the array stays untouched.
    bytes[0] = uint8_t(midi->getStatus() | (midi->getChannel() & 0x0F));
    bytes[1] = midi->getData1();
    bytes[2] = midi->getData2();
    bytes[3] = midi->getData3();
    return true;
}

int16_t ScEventRef::getPitch() const
{
    const auto* note = dynamic_cast<const MMidiNote*>(event_);
    return note ? int16_t(note->getKey()) : int16_t(-1);
}

// The order of the tests counts. An attached record's kind goes before the event's, so a text
// attached to a note yields a text element and not a second note. The result is -1 when nothing is
// to be shown.
int16_t ScEventRef::getElementKind() const
{
    int32_t kind = -1;
    if (attached_)
        kind = attached_->getKind();
    else if (const auto* score = dynamic_cast<const MScoreEvent*>(event_))
        kind = score->getKind();
    if (kind == MScoreEvent::kText)
        return kElScTextEl;
    if (kind == MScoreEvent::kGraphic)
        return kElScGrafic;
    // An arpeggio is shown only with its record (its layout needs it).
    if (kind == MScoreEvent::kArpeggio && !attached_)
        return dynamic_cast<const ScArpAttrib*>(getScoreData(-1)) ? int16_t(kElArpeggio) : int16_t(-1);
    if (!attached_ && isPedalEvent(event_))
        return kElDamperPedal;
    if (kind == MScoreEvent::kSlur && !attached_)
        return kElNewSlur;
    if (kind == Rehearsal::kEventKind && !attached_)
        return kElRehearsal;
    if (kind == ScGlobalText::kEventKind && !attached_)
        return kElScGlobalText;
    // A line event whose kind has no line element falls through to the tests below.
    if (!attached_ && dynamic_cast<const MLineEvent*>(event_))
        if (const int16_t line = lineElementKind(kind); line >= 0)
            return line;
    // Of the attached records only text and graphic have an element; the remaining cases look at
    // the event itself.
    if (attached_)
        return -1;
    switch (kind) {
    case MScoreEvent::kKey:
        return kElKey;
    case MScoreEvent::kClef:
        return kElChangeClef;
    case MScoreEvent::kTuplet:
        return kElTuplet;
    case MScoreEvent::kQuantize:
        return kElQuantize;
    case MScoreEvent::kLayout:
        return kElSpacer;
    case MScoreEvent::kGrouping:
        return kElGrouping;
    case kStemLengthEventKind:
        return kElNecklen;
    case kGraceStemLengthEventKind:
        return kElGraceNecklen;
    default:
        break;
    }
    // Notes and key signatures from MIDI files have no score event kind, so they are told apart by
    // their class after the switch.
    if (dynamic_cast<const MMidiNote*>(event_))
        return kElNote;
    int16_t code = 0;
    return smfKeyCode(code) ? int16_t(kElKey) : int16_t(-1);
}

// Builds a new element for the caller to insert, or null when the event has none. The kind comes
// from getElementKind, so a kind added there needs a case here as well.
El* ScEventRef::createElement() const
{
    switch (getElementKind()) {
    case kElNote:
        return new Note(*this, getStartTicks());
    case kElScTextEl:
        return new ScTextEl(this);
    case kElScGrafic:
        return new ScGrafic(this);
    case kElArpeggio:
        return new ScArpeggio(this);
    case kElDamperPedal:
        return new DamperPedal(this);
    case kElNewSlur:
        return new NewSlur(this);
    case kElRehearsal:
        return new Rehearsal(this);
    case kElScGlobalText:
        return new ScGlobalText(this);
    case kElOctaveSym:
    case kElTriller:
    case kElEnding:
    case kElScoreLine:
    case kElScCresc:
    case kElScBeamLine:
    case kElScTupletLine:
        return makeLineElement(getElementKind(), this);
    case kElKey:
        return new Key(*this);
    case kElChangeClef:
        return new ChangeClef(*this);
    case kElTuplet:
        return new Tuplet(*this);
    case kElQuantize: {
        // A display quantize from its tick on; its values come from the event's record when
        // it is attached (Quantize::attach).
        auto* quantize = new Quantize();
        quantize->eventRef = new ScEventRef(*this);
        return quantize;
    }
    case kElSpacer: {
        // The layout tool's spacer: its record holds the offset (x, y), the kind of element it
        // moves and the event of that element (or none).
        auto* spacer = new Spacer();
        spacer->eventRef = new ScEventRef(*this);
        spacer->flags |= El::kVoiceBound;
        spacer->attach(nullptr);
        return spacer;
    }
    case kElGrouping: {
        // A beam grouping window from its tick: the record's first number is its length in
        // ticks, the second its mode word; a grouping without a record keeps 0 for both.
        auto* grouping = new Grouping();
        grouping->eventRef = new ScEventRef(*this);
        // The cast also rejects a record of another class, which is then treated like a missing
        // one.
        if (const auto* record = dynamic_cast<const ScLongValue*>(getScoreData(-1))) {
            grouping->value = record->value1;
            grouping->mode = record->value2;
        }
        return grouping;
    }
    case kElNecklen:
    case kElGraceNecklen: {
        // A stem's stored end: the record's first value, in scaled units of the staff.
        Necklen* stem = getElementKind() == kElGraceNecklen ? new GraceNecklen() : new Necklen();
        stem->eventRef = new ScEventRef(*this);
        // Bound to its chord: it stands after the chord's notes, where the stems look.
        stem->flags |= El::kVoiceBound;
        // Without such a record the stem keeps the value it was constructed with.
        if (const auto* record = dynamic_cast<const ScLongValue*>(getScoreData(-1)))
            stem->value = record->value1;
        return stem;
    }
    default:
        return nullptr;
    }
}

// Reads a key signature meta event, type 0x59, from a MIDI file. The code is written only when the
// result is true.
bool ScEventRef::smfKeyCode(int16_t& code) const
{
    constexpr uint8_t kKeySignature = 0x59;
    const auto* meta = dynamic_cast<const MSmfEvent*>(event_);
    if (!meta || meta->getType() != kKeySignature || meta->getDataLength() < 1)
        return false;
    // The first byte counts sharps (positive) or flats (negative).
    const int16_t accidentals = std::clamp<int16_t>(int16_t(int8_t(meta->getData()[0])), -7, 7);
    code = toKeyCode(accidentals);
    return true;
}

// The result says how strictly the slot binds the event: 0 leaves it open to every voice, 2 means
// exactly this voice, and 4 means the voice's half of the staff pair. Keys and clefs get 4 because
// they hold for the whole staff and not for one voice.
int16_t ScEventRef::getVoicePlacement(int16_t& slot) const
{
    slot = 0;
    if (attached_)
        return 0;
    const auto* score = dynamic_cast<const MScoreEvent*>(event_);
    if (!score)
        return 0;
    slot = int16_t(score->getVoice() % MScoreEvent::kVoiceCount);
    return score->getKind() == MScoreEvent::kKey || score->getKind() == MScoreEvent::kClef ? 4 : 2;
}

int16_t ScEventRef::belongsToVoice(const Polyphonic& settings, int16_t voiceIndex) const
{
    int16_t slot = 0;
    int16_t mode = getVoicePlacement(slot);
    if (mode == 3) {
        if (settings.on && voiceIndex >= 0 && voiceIndex < Polyphonic::kVoiceCount &&
            !(settings.voices[voiceIndex].attributes & 0x10))
            return 0;
        mode = 4;
    }
    switch (mode) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return slot == voiceIndex ? 1 : 0;
    case 4:
        // Voices 0 to 3 form one group and those from 4 up the other. A clef stored for voice 5
        // therefore also belongs to voice 6, while a text stored for voice 5 does not.
        return (slot < 4) == (voiceIndex < 4) ? 1 : 0;
    default:
        return 0;
    }
}

// 1 for the lower staff, 0 for the upper. With a split note of 60, key 59 goes down and key 60
// stays up; a split note of zero or less means no split.
int16_t ScEventRef::getSplitStaff(const Polyphonic& settings) const
{
    const auto* midi = dynamic_cast<const MMidiEvent*>(event_);
    if (!midi || settings.splitNote <= 0)
        return 0;
    return midi->getData1() < settings.splitNote ? 1 : 0;
}

// Gives the number of staves to go down from the track's first one, counting only voices that have
// a channel. Without polyphonic settings the split note alone decides. A result of -1 means that
// no voice takes the event.
int16_t ScEventRef::getVoiceSlot(const Polyphonic& settings) const
{
    if (!settings.on)
        return getSplitStaff(settings);
    const auto* midi = dynamic_cast<const MMidiEvent*>(event_);
    if (!midi)
        return 0;
    int16_t lowerSlot = -1, used = 0;
    for (int32_t i = 0; i < Polyphonic::kVoiceCount; ++i) {
        const int8_t channel = settings.voices[i].channel;
        if (channel < 0)
            continue;
        // Without a split the channel decides. If voices 0 and 2 have channels and voice 1 has
        // none, an event on voice 2's channel gets slot 1, not 2.
        if (settings.splitNote <= 0 && channel == midi->getChannel())
            return used;
        // The first active voice from 4 up marks where the lower staff begins. With voices 0, 1, 4
        // and 5 active it is slot 2, which then takes all keys below the split note.
        if (i >= 4 && lowerSlot < 0)
            lowerSlot = used;
        ++used;
    }
    if (settings.splitNote <= 0 || used == 0)
        return -1;
    if (midi->getData1() >= settings.splitNote)
        return 0;
    if (lowerSlot >= 0)
        return lowerSlot;
    // With no active voice from 4 up, low keys go to the second active voice, or stay in the only
    // one.
    return used > 1 ? int16_t(1) : int16_t(0);
}

// The lower staff's voices start at index 4, so the offset is 0 or 4.
int16_t ScEventRef::getSplitVoiceOffset(const Polyphonic& settings) const
{
    return int16_t(getSplitStaff(settings) * 4);
}

int16_t ScEventRef::voiceMatch(const Polyphonic& settings, int16_t voice)
{
    if (voice < 0 || voice >= Polyphonic::kVoiceCount)
        return 0;
    if (settings.on && !(settings.voices[voice].attributes & 0x10))
        return 0;
    return voice < 4 ? 1 : 0;
}

// Only notes are moved between voices, and only with polyphonic settings on. A voice with a
// negative channel is inactive and gives no command.
MSetChannelCommand* ScEventRef::makeSetChannelCommand(const Polyphonic& settings, int16_t voice) const
{
    auto* note = dynamic_cast<MMidiNote*>(event_);
    MDataNode* node = containerNode();
    if (!note || !node || !settings.on || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return nullptr;
    const int8_t channel = settings.voices[voice].channel;
    if (channel < 0)
        return nullptr;
    return new MSetChannelCommand(note, node, channel);
}

ScAttrib* ScEventRef::getScoreData(int16_t kind) const
{
    // An attached record is returned whatever kind was asked for; the kind only matters for the
    // search in the event.
    return attached_ ? attached_ : getScoreAttributes(event_, kind);
}

// Null instead of an empty iterator when the event is no note or holds no records.
CmIterator* ScEventRef::newAttachedIterator() const
{
    if (!event_ || !event_->isTypeOf("MMidiNote"))
        return nullptr;
    CmAttribCollection* records = scoreAttributesOf(event_, false);
    return records && records->getCount() > 0 ? records->newIterator() : nullptr;
}

MAddData* ScEventRef::makeAddDataCommand(ScAttrib* record) const
{
    return event_ && record ? new MAddData(event_, containerNode(), record) : nullptr;
}

MRemoveData* ScEventRef::makeRemoveDataCommand(ScAttrib* record) const
{
    return event_ && record ? new MRemoveData(event_, containerNode(), record) : nullptr;
}

// The command gets a clone, so later changes to the caller's record do not reach it. An attached
// record is the one replaced; otherwise it is the one getScoreData finds, and with neither there
// is nothing to replace and the result is null.
MReplaceData* ScEventRef::makeReplaceDataCommand(ScAttrib* record)
{
    if (!event_ || !record)
        return nullptr;
    ScAttrib* old = attached_ ? attached_ : getScoreData(-1);
    if (!old)
        return nullptr;
    auto* clone = static_cast<ScAttrib*>(record->clone());
    if (!clone)
        return nullptr;
    old->retain(); // the attached record may be swapped for the clone below
    auto* command = new MReplaceData(event_, containerNode(), clone, old);
    // From here on the reference stands for the clone, even before the command is performed.
    if (attached_)
        setAttached(clone);
    old->release();
    clone->release();
    return command;
}

MCommand* ScEventRef::makeStoreDataCommand(ScAttrib* record)
{
    if (!record)
        return nullptr;
    // With a record attached, this finds it whatever its kind, so storing then replaces the
    // attached one. Without one, only a record of the same kind is replaced and a new kind is
    // added.
    if (getScoreData(record->getKind()))
        return makeReplaceDataCommand(record);
    return makeAddDataCommand(record);
}

CmObject* ScEventRef::getAttribute(uint32_t id) const
{
    return event_ ? event_->getAttributes().getObject(id) : nullptr;
}

// Clones the object, so the caller may go on changing or discard its own. The clone's first
// reference is given up here once the command has been made.
MSetShared* ScEventRef::makeSetAttributeCommand(const CmObject* object, uint32_t id) const
{
    if (!event_ || !object)
        return nullptr;
    CmObject* clone = object->clone();
    if (!clone)
        return nullptr;
    auto* command = new MSetShared(event_, containerNode(), clone, id);
    clone->release();
    return command;
}

// Each call loads the stored attributes anew, so code that needs several fields does better with
// one view.
bool ScEventRef::getFlag0() const { return ScNoteAttribView(*this).fields.flags[0]; }
bool ScEventRef::getFlag1() const { return ScNoteAttribView(*this).fields.flags[1]; }

// ---- inserting

MEvent* newScoreEvent() { return new MScoreEvent(); }

MEvent* ScEventInserter::createEvent() { return newScoreEvent(); }

// Finds the staff's part that contains the tick, or, if asked, the last of its parts in the
// context's order, which need not be the nearest one.
MContext* staffPartAt(const Voice& staff, int32_t ticks, bool orLast)
{
    const ScoreContext* context = staff.score ? staff.score->context : nullptr;
    if (!context)
        return nullptr;
    MContext* last = nullptr;
    for (MContext* part : context->contexts()) {
        if (context->trackIndexOfContext(part) != staff.trackIndex)
            continue;
        int32_t from = 0, to = 0;
        // The range is half open: with parts 0 to 1920 and 1920 to 3840, tick 1920 belongs to the
        // second only.
        if (ScoreContext::partRange(*part, from, to) && ticks >= from && ticks < to)
            return part;
        last = part;
    }
    return orLast ? last : nullptr;
}

// Either makes a new event or adds a record to an existing one. An existing event keeps its own
// context and position, and the tick and staff choice are not used. An empty reference comes back
// when there is no score mode, no context with a node, or no event from the inserter.
ScEventRef insertScoreEvent(ScEventInserter& inserter, int32_t ticks, int16_t staffChoice, const ScEventRef* existing)
{
    Voice* staff = inserter.getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!score || !score->mode)
        return ScEventRef();
    MContext* context = nullptr;
    if (existing && existing->getEvent())
        context = existing->getContext();
    else if (staffChoice == 1 || staffChoice == 2)
        context = staffChoice == 1 ? score->getGlobalContext1() : score->getGlobalContext2();
    else
        context = staffPartAt(*staff, ticks, true);
    if (!context || !context->getNode())
        return ScEventRef();
    MEvent* event = nullptr;
    MScoreEvent* scoreEvent = nullptr;
    if (existing && existing->getEvent()) {
        event = existing->getEvent();
    } else {
        event = inserter.createEvent();
        if (!event)
            return ScEventRef();
        scoreEvent = dynamic_cast<MScoreEvent*>(event);
        // The position is converted with the context the event will live in, since its start is
        // kept in that context's local time.
        event->setStart(ticksToLocal(ticks, context));
    }
    event->setSelected(true);
    ScEventRef ref(event, context);
    // The inserter sees the event with its context and start already set, so it can base the
    // record on them.
    ScAttrib* data = inserter.createData(ref);
    if (!existing || !existing->getEvent()) {
        // A new event gets its record before it is inserted, so one command brings in both.
        setScoreAttributes(event, data);
        // The command takes over the reference the inserter made.
        score->mode->performCommand(new MInsertCommand(event, context->getNode()), "Insert Score Event");
    } else if (data) {
        // The returned reference then stands for the added record and not for the event as a
        // whole.
        ref.setAttached(data);
        if (MCommand* add = ref.makeAddDataCommand(data))
            score->mode->performCommand(add, "Insert Score Event");
    }
    // Set only for a score event made here. An existing event, or one of another class from the
    // inserter, is not given a kind or voice.
    if (scoreEvent) {
        scoreEvent->setKind(uint8_t(inserter.getEventKind()));
        // The voice it was put into: a rebuild shows it there again.
        scoreEvent->setVoice(uint8_t(std::clamp<int16_t>(staff->voiceIndex, 0, MScoreEvent::kVoiceCount - 1)));
    }
    // Gives up the reference that createData handed over.
    releaseIfSet(data);
    return ref;
}

// ---- ScNoteAttribView

ScNoteAttribView::ScNoteAttribView(const ScEventRef& ref) : ref(ref) { ScNoteAttribView::load(); }

// An element without an event gives an empty reference, and the view then shows default values.
ScNoteAttribView::ScNoteAttribView(const El& element)
    : ref(element.getEventRef() ? *element.getEventRef() : ScEventRef())
{
    ScNoteAttribView::load();
}

// Copies the stored attributes, or defaults when there are none, so changing the fields leaves the
// event alone until storeNoteAttrib's command is performed.
void ScNoteAttribView::load()
{
    const auto* stored = dynamic_cast<const ScNoteAttrib*>(ref.getAttribute(ScNoteAttrib::kAttributeId));
    fields = stored ? ScNoteAttrib(*stored) : ScNoteAttrib();
    const MEvent* event = ref.getEvent();
    // The mute state comes from the event itself and overrides whatever the record holds in this
    // place.
    fields.flags[3] = event && event->isMuted();
}

// Null when the view has no event. The fields are cloned, so the view may be dropped before the
// command is performed.
MSetShared* storeNoteAttrib(const ScNoteAttribView& view)
{
    return view.ref.makeSetAttributeCommand(&view.fields, ScNoteAttrib::kAttributeId);
}

// Looks from the given staff onward for the first one owned by the context's track and then moves
// down by the voice slot.
Voice* ScEventRef::findStaff(Voice* system) const
{
    const MEvent* track = context_ ? context_->getTrackEvent() : nullptr;
    if (!track)
        return nullptr;
    for (Voice* staff = system; staff; staff = staff->nextStaff) {
        ScoreStaffAccess access(*staff);
        if (access.owner() != track)
            continue;
        const int16_t split = getVoiceSlot(access.polyphonic());
        // No voice takes the event, so the search ends here instead of trying further staves.
        if (split < 0)
            return nullptr;
        Voice* shown = staff;
        // Slot 0 stays on the track's first staff and slot 1 is the next one. If the staves run
        // out, the result is null.
        for (int16_t i = 0; i < split && shown; ++i)
            shown = shown->nextStaff;
        return shown;
    }
    return nullptr;
}

bool ScEventRef::removeLater() const { return DeferredEventRemoval::removeLater(*this); }

} // namespace lumetra
