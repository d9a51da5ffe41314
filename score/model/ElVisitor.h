#pragma once
// The visitor that every operation over many score elements is written as, and the element
// predicates of the list searches.

#include "score/model/El.h"
#include "score/model/ScoreSeams.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MContext;
class MDataNode;
class MEvent;
class Score;
class Voice;

class ElVisitor {
public:
    explicit ElVisitor(Score* score = nullptr) : score(score) {}
    virtual ~ElVisitor() = default;

#define LUMETRA_SCORE_VISIT(name) \
    virtual bool name(El*) { return true; }
    LUMETRA_SCORE_VISIT(visitNote)
    LUMETRA_SCORE_VISIT(visitNoteOff)
    LUMETRA_SCORE_VISIT(visitRest)
    LUMETRA_SCORE_VISIT(visitChord)
    LUMETRA_SCORE_VISIT(visitGraceChord)
    LUMETRA_SCORE_VISIT(visitGraphicNoteChord)
    LUMETRA_SCORE_VISIT(visitMeasure)
    LUMETRA_SCORE_VISIT(visitKey)
    LUMETRA_SCORE_VISIT(visitClef)
    LUMETRA_SCORE_VISIT(visitChangeClef)
    LUMETRA_SCORE_VISIT(visitTimeSign)
    LUMETRA_SCORE_VISIT(visitQuantize)
    LUMETRA_SCORE_VISIT(visitScTextEl)
    LUMETRA_SCORE_VISIT(visitScGrafic)
    LUMETRA_SCORE_VISIT(visitSysSep)
    LUMETRA_SCORE_VISIT(visitDamperPedal)
    LUMETRA_SCORE_VISIT(visitArpeggio)
    LUMETRA_SCORE_VISIT(visitTuplet)
    LUMETRA_SCORE_VISIT(visitBarnum)
    LUMETRA_SCORE_VISIT(visitSysName)
    LUMETRA_SCORE_VISIT(visitMarkerEvent)
    LUMETRA_SCORE_VISIT(visitNewSlur)
    LUMETRA_SCORE_VISIT(visitOctaveSym)
    LUMETRA_SCORE_VISIT(visitTriller)
    LUMETRA_SCORE_VISIT(visitCutflag)
    LUMETRA_SCORE_VISIT(visitGrouping)
    LUMETRA_SCORE_VISIT(visitNecklen)
    LUMETRA_SCORE_VISIT(visitGraceNecklen)
    LUMETRA_SCORE_VISIT(visitHideEl)
    LUMETRA_SCORE_VISIT(visitHiddenVoice)
    LUMETRA_SCORE_VISIT(visitSpacer)
    LUMETRA_SCORE_VISIT(visitSplitMultiRest)
    LUMETRA_SCORE_VISIT(visitLoBarOff)
    LUMETRA_SCORE_VISIT(visitRehearsal)
    LUMETRA_SCORE_VISIT(visitEnding)
    LUMETRA_SCORE_VISIT(visitSyncGroup)
    LUMETRA_SCORE_VISIT(visitScMultiElPlaceholder)
    LUMETRA_SCORE_VISIT(visitVoice)
    LUMETRA_SCORE_VISIT(visitVoiceEnd)
    LUMETRA_SCORE_VISIT(visitScTime)
    LUMETRA_SCORE_VISIT(visitLoStartEl)
    LUMETRA_SCORE_VISIT(visitInsertList)
    LUMETRA_SCORE_VISIT(visitScoreLine)
    LUMETRA_SCORE_VISIT(visitScCresc)
    LUMETRA_SCORE_VISIT(visitScBeamLine)
    LUMETRA_SCORE_VISIT(visitScTupletLine)
    LUMETRA_SCORE_VISIT(visitBezierBrace)
    LUMETRA_SCORE_VISIT(visitBracketBrace)
    LUMETRA_SCORE_VISIT(visitScGlobalText)
#undef LUMETRA_SCORE_VISIT

    // Steering of the traversal.
    virtual bool afterElement(El*) { return true; }
    // 0 skips the element, a positive answer visits it, a negative one ends the traversal.
    virtual int16_t filter(El* element) { return (element->flags & El::kDeleted) ? 0 : 1; }
    virtual bool beginStaff(Voice*, int16_t) { return true; }
    virtual bool endStaff(Voice*) { return true; }
    virtual bool isDone(El* element);

    bool staffSelected(int32_t number) const
    {
        return number >= 0 && number < 128 && (staffMask[number / 32] & (1u << (number % 32))) != 0;
    }
    void clearStaff(int32_t number)
    {
        if (number >= 0 && number < 128)
            staffMask[number / 32] &= ~(1u << (number % 32));
    }

    bool callAfter = false;
    Score* score = nullptr;
    Voice* staff = nullptr;
    El* current = nullptr;
    uint32_t staffMask[4] = {~0u, ~0u, ~0u, ~0u};
    int32_t rangeStart = kScoreEmptyEnd;
    int32_t rangeEnd = kScoreNoTime;
    // The working end of the staff being walked (set by the traversal).
    int32_t workEnd = kScoreNoTime;
};

// Runs the visitor over the score's staves and shown range; false when a visitor operation
// ended it.
bool traverse(Score& score, ElVisitor& visitor);

// What forEachEvent calls for each event of the edited parts (`part` is its part, null for an
// event of an extra container); false ends the walk.
class EventFunctor {
public:
    virtual ~EventFunctor() = default;
    virtual bool apply(MEvent* event, const MContext* part) = 0;
    // Two optional containers whose events are walked after the parts'.
    MDataNode* extra[2] = {nullptr, nullptr};
};

// Every event of every edited part, track by track in the score's order, then the extra
// containers' events; false as soon as the functor answers false.
bool forEachEvent(Score& score, EventFunctor& functor);

// Clears the selection of every event it meets.
class DeselectEventFunctor : public EventFunctor {
public:
    bool apply(MEvent* event, const MContext*) override;
};

// --- concrete visitors -----------------------------------------------------------------------

// Unlinks and deletes each element marked Deleted.
class PurgeDeletedVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    int16_t filter(El* element) override;
    int32_t purged = 0;
};

// In the current staff (the score's current staff's system position and staff number): the
// first selected, visible element, or with `last` the last one.
class FindSelectedVisitor : public ElVisitor {
public:
    FindSelectedVisitor(Score* score, bool last) : ElVisitor(score), last(last) {}
    int16_t filter(El* element) override;
    bool last;
    El* found = nullptr;
};

// Clears Moving on every element and staff header, and the events' moving flag.
class ClearMovingVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    int16_t filter(El* element) override;
    bool beginStaff(Voice* staff, int16_t number) override;
};

// Deselects every selected element (with `notesOnly`: only notes) and staff header.
class DeselectAllVisitor : public ElVisitor {
public:
    DeselectAllVisitor(Score* score, bool notesOnly) : ElVisitor(score), notesOnly(notesOnly) {}
    int16_t filter(El* element) override;
    bool beginStaff(Voice* staff, int16_t number) override;
    bool notesOnly;
};

// Finds the element whose event reference equals a given one.
class EventSearchVisitor : public ElVisitor {
public:
    EventSearchVisitor(Score* score, const ScEventRef& ref) : ElVisitor(score), ref(ref) {}
    int16_t filter(El* element) override;
    const ScEventRef& ref;
    El* found = nullptr;
};

// Collects the selected, visible elements that show an event (no element twice; a Purge-marked
// one with an event reference is left out) and the first element of the first one's kind that
// follows it unselected. Its end deletes what it collected, in order, through the action.
class CollectSelectedVisitor : public ElVisitor {
public:
    CollectSelectedVisitor(Score* score, ScoreAction& action, bool redraw)
        : ElVisitor(score), action(action), redraw(redraw)
    {
    }
    ~CollectSelectedVisitor() override;
    int16_t filter(El* element) override;
    ScoreAction& action;
    bool redraw;
    std::vector<El*> collected;
    El* follower = nullptr;
};

// Stops at the first selected note.
class FirstSelectedNoteVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    bool visitNote(El* element) override;
    El* found = nullptr;
};

// Toggles the selection of every element that the action's rectangle hits, staff by staff.
class ToggleInRectVisitor : public ElVisitor {
public:
    ToggleInRectVisitor(Score* score, ScoreAction& action) : ElVisitor(score), action(action) {}
    int16_t filter(El* element) override;
    bool beginStaff(Voice* staff, int16_t number) override;
    ScoreAction& action;
    int32_t toggled = 0;
};

// From a tick on, selects the elements of a kind in one staff; an element that supports
// operation 18 ends the run after it.
class SelectKindFromVisitor : public ElVisitor {
public:
    SelectKindFromVisitor(Score* score, Voice* inStaff, int16_t kind, int32_t fromTick)
        : ElVisitor(score), inStaff(inStaff), kind(kind), fromTick(fromTick)
    {
    }
    int16_t filter(El* element) override;
    Voice* inStaff;
    int16_t kind;
    int32_t fromTick;
};

// Hands the edit (code 9) of one element to every other element of its kind: at the same tick,
// or (mode 1) selected inside the score's selection range.
class ApplyToKindVisitor : public ElVisitor {
public:
    enum : int16_t { kSameTick = 0, kSelectionRange = 1 };
    ApplyToKindVisitor(Score* score, ScoreAction& action, El* edited, int16_t mode)
        : ElVisitor(score), action(action), edited(edited), mode(mode)
    {
    }
    int16_t filter(El* element) override;
    ScoreAction& action;
    El* edited;
    int16_t mode;
};

// Hands a drag's action (code 3 move, 4 copy, 10 spacing) to the selected elements: each
// goes to the staff that lies to its own as the drop staff (the action's) lies to the staff
// the drag started on. A move into a staff of another number becomes a copy there and deletes
// the original, unless the element keeps the move (operation 17); a copy deselects it.
class ActionToSelectedVisitor : public ElVisitor {
public:
    ActionToSelectedVisitor(Score* score, ScoreAction& action, Voice* startStaff)
        : ElVisitor(score), action(action), startStaff(startStaff), dropStaff(action.staff), code(action.code)
    {
    }
    int16_t filter(El* element) override;
    bool beginStaff(Voice* staff, int16_t number) override;
    ScoreAction& action;
    Voice* startStaff;
    Voice* dropStaff;
    int16_t code;
};

// Clears the moved-by-hand mark (0x8000) of every spacer.
class SpacerResetVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    bool visitSpacer(El* element) override;
};

// Marks in a record the staves of every note drawn on another staff.
class MovedNoteStaffVisitor : public ElVisitor {
public:
    MovedNoteStaffVisitor(Score* score, ScMask& record) : ElVisitor(score), record(record) {}
    bool visitNote(El* element) override;
    ScMask& record;
};

// Selects the events of a track from a tick on whose score kind is `kind` (MIDI notes only of
// `pitch`), and the elements that show them.
class SelectMatchingFunctor : public EventFunctor {
public:
    SelectMatchingFunctor(Score* score, int16_t track, int32_t fromTick, int16_t kind, int32_t pitch)
        : score(score), track(track), fromTick(fromTick), kind(kind), pitch(pitch)
    {
    }
    bool apply(MEvent* event, const MContext* part) override;
    Score* score;
    int16_t track;
    int32_t fromTick;
    int16_t kind;
    int32_t pitch;
    int32_t selected = 0;
};

// What forEachSelectedRun calls for each run of chords with a selected note; false ends the
// staff.
class RunFunctor {
public:
    virtual ~RunFunctor() = default;
    virtual bool apply(El* first, El* last, int32_t tick, int32_t length) = 0;
};
// The runs of consecutive chords with selected members in every staff of the first system.
bool forEachSelectedRun(Score& score, RunFunctor& functor);

// Element predicates of the list searches.
class ElPredicate {
public:
    virtual ~ElPredicate() = default;
    virtual bool test(El* element) = 0;
};
class ChordTest : public ElPredicate {
public:
    bool test(El* element) override { return element->getKind() == kElChord || element->getKind() == kElGraceChord; }
};
class KindEquals : public ElPredicate {
public:
    explicit KindEquals(int16_t kind) : kind(kind) {}
    bool test(El* element) override { return element->getKind() == kind; }
    int16_t kind;
};
class KindOfTest : public ElPredicate {
public:
    explicit KindOfTest(int16_t kind) : kind(kind) {}
    bool test(El* element) override { return element->isKindOf(kind); }
    int16_t kind;
};
class SameEventTest : public ElPredicate {
public:
    explicit SameEventTest(const ScEventRef* ref) : ref(ref) {}
    bool test(El* element) override
    {
        const ScEventRef* own = element->getEventRef();
        return ref && own && own->equals(*ref);
    }
    const ScEventRef* ref;
};
// A note (exactly) that is no continuation, of the same pitch as the given note's event.
class SamePitchTest : public ElPredicate {
public:
    explicit SamePitchTest(const El* note);
    bool test(El* element) override;
    int32_t pitch;
};

} // namespace lumetra
