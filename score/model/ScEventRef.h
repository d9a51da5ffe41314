#pragma once
// The link from a score element back to the project: the event, the context it lies in and,
// while an element of one of a note's attached records is made, that record. Every reading and
// editing of project data by the score goes through it: positions between score ticks and the
// part's local time, the selection, and the undoable commands of an edit.

#include "score/data/ScNoteAttrib.h"

#include <cstdint>

namespace lumetra {

class CmIterator;
class CmObject;
class El;
class MAddData;
class MCommand;
class MContext;
class MDataNode;
class MEvent;
class MRemoveCommand;
class MRemoveData;
class MReplaceData;
class MSetChannelCommand;
class MSetShared;
class Polyphonic;
class ScAttrib;
class Voice;

// Score ticks to a local position of the context and back. A context that does not convert
// passes ticks through (truncated on the way back).
double ticksToLocal(int32_t ticks, const MContext* context);
int32_t localToTicks(double local, const MContext* context);

class ScEventRef {
public:
    // The four-character id of the note flag word (a 64-bit integer attribute, absent = 0).
    static constexpr uint32_t kFlagWordId = eventAttributeId("Flag");
    // Element flag of elements made while an attached record is addressed.
    static constexpr uint32_t kMarkedElement = 0x10000;

    ScEventRef() = default;
    ScEventRef(MEvent* event, MContext* context);
    ScEventRef(const ScEventRef& other);
    ScEventRef& operator=(const ScEventRef& other);
    ~ScEventRef();

    void set(MEvent* event, MContext* context);
    // Same event and record; the other's context, when it has one, must be the same too.
    bool operator==(const ScEventRef& other) const;
    bool equals(const ScEventRef& other) const { return *this == other; }

    MEvent* getEvent() const { return event_; }
    MContext* getContext() const { return context_; }
    ScAttrib* getAttached() const { return attached_; }
    bool refersToEvent() const { return event_ != nullptr; }

    double ticksToLocal(int32_t ticks) const { return lumetra::ticksToLocal(ticks, context_); }
    int32_t localToTicks(double local) const { return lumetra::localToTicks(local, context_); }
    int32_t getStartTicks() const;
    // The converted end less the converted start: a tempo change inside the event counts.
    int32_t getLengthTicks() const;
    int32_t getEndTicks() const;

    bool setAttached(ScAttrib* record);
    bool isSelected() const;
    // True when the state changed.
    bool setSelected(bool on) const;

    // The node the event lives in: the context's, else the event's own parent.
    MDataNode* containerNode() const;
    MRemoveCommand* makeRemoveCommand() const;
    MCommand* makeMoveCommand(int32_t ticks, int16_t mode) const;
    MCommand* makeSizeCommand(int32_t lengthTicks) const;

    // The note flag word: any bit of the mask, sign-extended, set?
    bool getFlags(int32_t mask) const;
    // Works on the low 32 bits, stores them sign-extended; 0 removes the attribute.
    void setFlag(int32_t mask, bool on) const;

    // Status (with channel), data1, data2, data3 of a MIDI event; false for others.
    bool getMidiBytes(uint8_t bytes[4]) const;
    int16_t getPitch() const;
    // 10 for a text, 1 for a MIDI note, 36 for a key event or a key-signature meta event, 51
    // for a clef event, 20 for a tuplet event, 21 and 40 for a chord's and a grace chord's
    // stored stem end, -1 for anything else (and for attached records but texts).
    int16_t getElementKind() const;
    int16_t getKind() const { return getElementKind(); }
    // The element that shows the event: a note at its start, a key, a clef change, a tuplet
    // or a stem length; none for anything else (no text element exists yet) and while a record is
    // attached. The caller owns it.
    El* createElement() const;
    // The key code of a key-signature meta event of an imported file (its sharps or flats,
    // clamped to seven); false for any other event.
    bool smfKeyCode(int16_t& code) const;

    // Which voices of a staff take a non-note event: 0 every voice, 1 none here (shown
    // elsewhere), 2 the voice of its slot only, 3 the half of its slot among the used voices,
    // 4 the half of its slot. A key-signature meta event goes to every voice; a score event's
    // key or clef to its staff half, any other score event to its own voice (its voice byte).
    int16_t getVoicePlacement(int16_t& slot) const;
    // 1 when the header of `voiceIndex` takes the event, 2 when it is shown elsewhere, else 0.
    int16_t belongsToVoice(const Polyphonic& settings, int16_t voiceIndex) const;

    // The lower staff (1) and voice offset (4) of a note below the staff's split key.
    int16_t getSplitStaff(const Polyphonic& settings) const;
    int16_t getSplitVoiceOffset(const Polyphonic& settings) const;
    // Which of the staff's headers (0 the first, counted over the used voices) shows a note;
    // -1 when no voice takes it. A polyphonic staff with a split key parts by pitch: the first
    // voice at or above it, below it the lower staff's first voice (or the second voice of a
    // one-staff setting); without a split key each note goes to the voice of its channel.
    int16_t getVoiceSlot(const Polyphonic& settings) const;
    // The staff of a system that shows the reference: from `system` (the system's first
    // staff) along the staves, the first of the context's track, then its lower staff for a
    // note below the split key; none when the walk ends. (Staves have no partner links yet,
    // so only the track decides.)
    Voice* findStaff(Voice* system) const;
    // Removes the event, without undo, when the program is next idle (DeferredEventRemoval);
    // false when nothing was queued.
    bool removeLater() const;
    // Whether the voice belongs to the upper staff's set in the settings' mode.
    static int16_t voiceMatch(const Polyphonic& settings, int16_t voice);
    MSetChannelCommand* makeSetChannelCommand(const Polyphonic& settings, int16_t voice) const;

    ScAttrib* getScoreData(int16_t kind) const;
    // An iterator over the records of a note (of exactly that class) that has some; none
    // otherwise. The caller deletes it.
    CmIterator* newAttachedIterator() const;
    MAddData* makeAddDataCommand(ScAttrib* record) const;
    MRemoveData* makeRemoveDataCommand(ScAttrib* record) const;
    // Null when there is nothing to replace; a clone of the record goes in.
    MReplaceData* makeReplaceDataCommand(ScAttrib* record);
    // Replace when the event has a record of that kind, else add.
    MCommand* makeStoreDataCommand(ScAttrib* record);
    CmObject* getAttribute(uint32_t id) const;
    // Sets a clone of the object under the id; the command holds the only reference to it.
    MSetShared* makeSetAttributeCommand(const CmObject* object, uint32_t id) const;

    bool getFlag0() const;
    bool getFlag1() const;

private:
    MEvent* event_ = nullptr;
    MContext* context_ = nullptr;
    ScAttrib* attached_ = nullptr;
};

// What inserts a new score event: its record, its kind and the event itself.
class ScEventInserter {
public:
    virtual ~ScEventInserter() = default;
    // The record of the new event (the caller releases it), or none.
    virtual ScAttrib* createData(const ScEventRef& ref) = 0;
    virtual int16_t getEventKind() const = 0;
    virtual MEvent* createEvent();
    // The staff the event goes to.
    virtual Voice* getStaff() const = 0;
};

// The part of the staff's track whose range holds the ticks; else, when asked, the track's
// last part; else none.
MContext* staffPartAt(const Voice& staff, int32_t ticks, bool orLast);

// A new score event, the default event of an inserter.
MEvent* newScoreEvent();

// Inserts the inserter's event at the ticks into the part of its staff's track that holds them
// (else the track's last part), selected and with its record, as "Insert Score Event"; with an
// existing reference its event gets the record instead. The staff choices 1 and 2 insert into
// the score's first and second global context instead. An empty reference when the staff's
// track has no part, or the score no such global context.
ScEventRef insertScoreEvent(ScEventInserter& inserter, int32_t ticks, int16_t staffChoice,
                            const ScEventRef* existing);

// A note's display options, copied to work on: loaded at construction (the defaults when the
// note has none, and flag 3 always the event's muted state), stored back with storeNoteAttrib.
class ScNoteAttribView {
public:
    explicit ScNoteAttribView(const ScEventRef& ref);
    explicit ScNoteAttribView(const El& element);
    virtual ~ScNoteAttribView() = default;
    virtual void load();

    // The record fields only; the reference is not compared.
    bool operator==(const ScNoteAttribView& other) const { return fields.sameFields(other.fields); }
    bool operator!=(const ScNoteAttribView& other) const { return !(*this == other); }

    ScNoteAttrib fields;
    ScEventRef ref;
};

// The view's fields as a new 'ScNt' record set on the view's event; the caller performs it
// with its own description.
MSetShared* storeNoteAttrib(const ScNoteAttribView& view);

} // namespace lumetra
