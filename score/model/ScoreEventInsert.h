#pragma once
// A mark made from code rather than by a tool: a score event (or a record on a note's event)
// created at a staff, tick and place, and its element put into the staff at once. A subclass
// says what record, event kind and event the mark is stored as.

#include <cstdint>

#include "score/model/El.h"
#include "score/model/ScEventRef.h"

namespace lumetra {

class Chord;
class El;
class MEvent;
class ScAttrib;
class Voice;

class ScoreEventInsert : public ScEventInserter {
public:
    // A negative tick is taken from x on the staff.
    // x and y in the staff's units from its origin.
    ScoreEventInsert(Voice* staff, int16_t kind, int32_t tick, int16_t x, int16_t y, bool onChord, int16_t layer);
    ScoreEventInsert(Voice* staff, int16_t kind, int32_t tick, ScPoint at, bool onChord, int16_t layer);
    // The kind, the voice binding (as onChord) and the layer of an element shown already.
    ScoreEventInsert(Voice* staff, const El& like, int32_t tick, ScPoint at);
    ~ScoreEventInsert() override = default;

    // The record of the event `ref` names (the caller releases it), or none.
    virtual ScAttrib* makeAttribute(ScEventRef* ref) = 0;
    int16_t getEventKind() const override = 0;
    // The new project event; a score event unless a subclass stores another.
    virtual MEvent* makeEvent();

    // Makes the event and, with insertElement, its element in the staff (selected, marked
    // moving, posted as moved). On a chord the record goes on the first note of the chord at
    // x that starts an event of its own, at that event's start. The element made; null when
    // nothing was made (no chord there, no part of the staff's track, or an element that
    // only a rebuild shows).
    El* create(ScEventRef* ref = nullptr);

    // The note chord whose width holds x on the staff; null.
    static Chord* chordAtX(Voice& staff, int32_t x);
    // The first note of the chord that is not the later part of a split event; null.
    static El* firstUntiedNote(Chord& chord);

    Voice* staff = nullptr;
    int16_t kind = 0;
    int32_t tick = 0;
    // In the staff's units from its origin.
    ScPoint position;
    bool onChord = false;
    int16_t layer = 0;
    bool insertElement = true;

    // The made event's reference after create (empty before or when nothing was made).
    const ScEventRef& made() const { return made_; }

private:
    ScAttrib* createData(const ScEventRef& ref) final;
    MEvent* createEvent() final { return makeEvent(); }
    Voice* getStaff() const final { return staff; }

    ScEventRef made_;
};

} // namespace lumetra
