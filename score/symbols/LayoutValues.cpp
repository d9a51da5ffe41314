/*
 * Keeps layout adjustments as elements in the staff's list and applies them to what stands at the
 * same tick. Targets are found by walking the list, which relies on its time order: a spacer
 * shifts its target, a hide element sets the hidden flag. A drag goes through dragWithSpacer and
 * moveWithSpacer, which change or insert the spacer's event; attach loads the event's record into
 * the element, and layoutSpacers applies the offsets in page mode. Deleting takes the effect back
 * before the event goes. The label functions measure and draw flags governed by the mode's status
 * bits.
 */
#include "score/symbols/LayoutValues.h"

#include "foundation/object/FClass.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScMarkRecords.h"
#include "score/elements/Chord.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScoreEventInsert.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/symbols/MarkerEvent.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>

namespace lumetra {

LayoutValue* layoutValueOf(El* element) { return dynamic_cast<LayoutValue*>(element); }

bool layoutFlagShown(El& element, const LayoutFlagLabel& label)
{
    Voice* staff = element.getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!score || !score->mode || (score->mode->viewFlags & ScoreFrameState::kPrinting))
        return false;
    const auto mask = uint16_t(score->mode->statusFlags());
    const int16_t bit = label.getFilterBit();
    // Each label has one bit of the 16-bit status word: bit 3 shows when the flags hold 0x0008.
    // The range test also keeps the shift valid.
    return mask != 0 && bit >= 0 && bit < 16 && ((mask >> bit) & 1u) != 0;
}

namespace {

ScPoint labelPosition(El& element, const LayoutFlagLabel& label)
{
    Voice* staff = element.getStaff();
    if (!staff)
        return {};
    const int32_t s = symbols::staffSize(staff);
    int32_t y = label.getLabelY();
    if (y == LayoutFlagLabel::kAutomaticY) {
        // Indexes 4 to 7 share the rows of 0 to 3. Index 5 at staff size 2 gives row 1, so y = 28
        // + 24 = 52.
        const int32_t voice = staff->voiceIndex > 3 ? staff->voiceIndex - 4 : staff->voiceIndex;
        y = 14 * s + voice * 12 * s;
    }
    return {symbols::tickX(*staff, element.time), y};
}

} // namespace

uint16_t layoutFlagBounds(El& element, const LayoutFlagLabel& label, ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    if (!painter || !layoutFlagShown(element, label))
        return 0;
    Voice* staff = element.getStaff();
    if (!painter->textStyleBox(staff->score, LayoutFlagLabel::kTextStyle, label.getName().c_str(), out))
        return 0;
    // Mode 0 leaves the box as the painter measured it; higher modes move it to where
    // drawLayoutFlag puts the text.
    if (mode >= 1) {
        const ScPoint at = labelPosition(element, label);
        out.offset(at.x, at.y);
    }
    return 1;
}

void drawLayoutFlag(El& element, const LayoutFlagLabel& label)
{
    ScorePainter* painter = scorePainter();
    if (!painter || !layoutFlagShown(element, label))
        return;
    const ScPoint at = labelPosition(element, label);
    painter->drawTextStyle(element.getStaff()->score, LayoutFlagLabel::kTextStyle, label.getName().c_str(), at.x, at.y);
}

// --- the layout tool ---------------------------------------------------------------------------

namespace {

// The elements of the staff at the tick, from the first: null when none stands there.
El* firstAt(Voice& staff, int32_t at)
{
    // Stops at the first element not before the tick, so a list out of time order would hide later
    // matches.
    El* e = staff.next;
    while (e && !e->isListEnd() && !e->isKindOf(kElVoice) && e->time < at)
        e = e->next;
    return e && !e->isListEnd() && !e->isKindOf(kElVoice) && e->time == at ? e : nullptr;
}

// Tries the elements at the tick in list order and returns the first match not marked deleted.
template <class Visit>
El* findAt(Voice& staff, int32_t at, Visit matches)
{
    for (El* e = firstAt(staff, at); e && !e->isListEnd() && !e->isKindOf(kElVoice) && e->time == at; e = e->next)
        if (!(e->flags & El::kDeleted) && matches(e))
            return e;
    return nullptr;
}

// The chord a note or rest belongs to: the first chord before it in its voice.
Chord* chordBefore(El& element)
{
    for (El* e = element.prev; e && !e->isKindOf(kElVoice); e = e->prev)
        if (e->isKindOf(kElChord))
            return static_cast<Chord*>(e);
    return nullptr;
}

// Callers post this once before and once after they change a position, with the same tick in from
// and to. A null element leaves the reference empty, and without a mode nothing is posted.
void postMoved(Score& score, Voice& staff, El* element, int32_t from, int32_t to)
{
    if (!score.mode)
        return;
    ScMask update;
    update.kind = ScMask::kMoved;
    update.score = &score;
    update.element = element ? ScElementRef::of(element) : ScElementRef();
    update.setStaff(staff.trackIndex);
    update.from = from;
    update.to = to;
    score.mode->postUpdate(update);
}

// Offsets are clamped to 16 bits, so 40000 is stored as 32767. The caller gets a new record and
// has to pass it on or release it.
ScSpacerData* spacerRecord(int32_t x, int32_t y, int16_t kind, CmObject* target)
{
    auto* record = new ScSpacerData();
    record->values[0] = int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
    record->values[1] = int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
    record->values[2] = kind;
    record->setShared(target);
    return record;
}

// Keeps the values until the record is asked for; the target is a plain pointer and has to stay
// alive until then.
class SpacerInserter : public ScoreEventInsert {
public:
    SpacerInserter(Voice& staff, int32_t at, int16_t kind, CmObject* target, int32_t dx, int32_t dy)
        : ScoreEventInsert(&staff, kElSpacer, at, ScPoint{}, false, 0), kind_(kind), target_(target), dx_(dx), dy_(dy)
    {
    }
    ScAttrib* makeAttribute(ScEventRef*) override { return spacerRecord(dx_, dy_, kind_, target_); }
    int16_t getEventKind() const override { return ScSpacerData::kKind; }

private:
    int16_t kind_;
    CmObject* target_;
    int32_t dx_, dy_;
};

} // namespace

// Without a spacer record the fields keep what they had.
void Spacer::attach(Voice*)
{
    const auto* record = eventRef ? dynamic_cast<const ScSpacerData*>(eventRef->getScoreData(-1)) : nullptr;
    if (!record)
        return;
    coord.x = float(record->values[0]);
    coord.y = float(record->values[1]);
    value = record->values[2];
    // Kept as an integer word, which targetEvent turns back into a pointer and SpacerMatch
    // compares as a number.
    lastWord = reinterpret_cast<intptr_t>(record->getShared());
}

MEvent* Spacer::targetEvent() const { return dynamic_cast<MEvent*>(reinterpret_cast<CmObject*>(lastWord)); }

El* Spacer::findTarget()
{
    Voice* staff = getStaff();
    if (!staff)
        return nullptr;
    // The event is the exact match. When none is stored, or no element at this tick shows it, the
    // first element of the stored kind serves instead; the test against this keeps a spacer from
    // finding itself.
    if (MEvent* event = targetEvent())
        if (El* shown = findAt(*staff, time, [event](El* e) { return e != nullptr && e->eventRef && e->eventRef->getEvent() == event; }))
            return shown;
    const auto kind = int16_t(value);
    return findAt(*staff, time, [kind, this](El* e) { return e != this && e->getKind() == kind; });
}

bool Spacer::layoutTarget()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    El* target = score && score->pageMode() ? findTarget() : nullptr;
    if (!target)
        return false;
    if (target->isKindOf(kElChord)) {
        // Added to the position the chord has, so a second run without placing the chord anew
        // would shift it twice. The symbol record further down is overwritten and gives the same
        // result each time.
        target->x += coord.x;
        // A rest chord's rests move down by the vertical offset.
        for (El* e = target->next; e && !e->isListEnd() && e->isNoteOrRest(); e = e->next)
            if (e->isKindOf(kElRest))
                e->y += coord.y;
        return true;
    }
    ScoreCoord* record = target->getSymbolRecord();
    if (!record)
        return false;
    record->x = coord.x;
    record->y = coord.y;
    return true;
}

intptr_t Spacer::handleAction(ScoreAction& action)
{
    if (action.code == 9)
        return reinterpret_cast<intptr_t>(this);
    // Code 2 is the deletion that Poly1Value carries out. Spacers for chords go straight there, as
    // their offset is not kept in a symbol record.
    if (action.code != 2 || value == kMovesChord || value == kMovesGraceChords)
        return Poly1Value::handleAction(action);
    // The target stands where it would without the offset before the spacer goes.
    Score* score = action.score ? action.score : getScore();
    Voice* staff = getStaff();
    El* target = findTarget();
    if (score && staff && target) {
        postMoved(*score, *staff, target, target->time, target->time);
        if (ScoreCoord* record = target->getSymbolRecord()) {
            record->x = 0.0f;
            record->y = 0.0f;
        }
        postMoved(*score, *staff, target, target->time, target->time);
    }
    return Poly1Value::handleAction(action);
}

Spacer* newSpacer(Voice& staff, El* target, int16_t targetKind, int32_t at, int32_t dx, int32_t dy)
{
    // Without a target or its event the spacer stores just the kind and is found by that.
    MEvent* event = target && target->eventRef ? target->eventRef->getEvent() : nullptr;
    SpacerInserter inserter(staff, at, targetKind, event, dx, dy);
    El* made = inserter.create();
    return made && made->isKind(kElSpacer) ? static_cast<Spacer*>(made) : nullptr;
}

bool moveWithSpacer(El& element, int32_t dx, int32_t dy, ScPoint& offset)
{
    Voice* staff = element.getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!staff || !score || !score->mode)
        return false;
    const bool note = element.isNoteOrRest();
    // A note or rest moves by way of its chord: the spacer goes at the chord's tick with the
    // chord's kind and no event, as target stays null. Without a chord before it the move is
    // refused.
    Chord* chord = note ? chordBefore(element) : nullptr;
    if (note && !chord)
        return false;
    const auto kind = note ? int16_t(kElChord) : element.getKind();
    const int32_t at = note ? chord->time : element.time;
    El* target = note ? nullptr : &element;
    MEvent* event = target && target->eventRef ? target->eventRef->getEvent() : nullptr;
    SpacerMatch match;
    match.value = kind;
    // Cast to CmObject first, because targetEvent reads the word back as that type and the address
    // must be that of the same base.
    match.object = reinterpret_cast<intptr_t>(static_cast<CmObject*>(event));
    auto* spacer = static_cast<Spacer*>(findAt(*staff, at, [&match](El* e) { return match(e); }));
    // A spacer with this flag is reported and not moved, so a second note of the same chord does
    // not add the delta again.
    if (spacer && (spacer->flags & Spacer::kLaidOut)) {
        offset = {int32_t(spacer->coord.x), int32_t(spacer->coord.y)};
        return true;
    }
    // Kept for the chord, which moves by the difference alone: from 10 with a dx of 5 the record
    // gets 15 and the chord shifts by 5. A new spacer starts from zero.
    const ScPoint before = spacer ? ScPoint{int32_t(spacer->coord.x), int32_t(spacer->coord.y)} : ScPoint{};
    if (spacer) {
        const ScPoint moved{before.x + dx, before.y + dy};
        ScSpacerData* record = spacerRecord(moved.x, moved.y, kind, event);
        MCommand* command = spacer->eventRef ? spacer->eventRef->makeReplaceDataCommand(record) : nullptr;
        // The reference held here is dropped whether or not a command came back.
        record->release();
        if (command)
            score->mode->performCommand(command, "Edit Spacer");
        spacer->coord.x = float(moved.x);
        spacer->coord.y = float(moved.y);
    } else {
        spacer = newSpacer(*staff, target, kind, at, dx, dy);
        if (!spacer)
            return false;
        // Fills the fields that attach takes from a record, so SpacerMatch finds the new spacer on
        // the next move.
        spacer->coord.x = float(dx);
        spacer->coord.y = float(dy);
        spacer->value = kind;
        spacer->lastWord = reinterpret_cast<intptr_t>(static_cast<CmObject*>(event));
    }
    spacer->flags |= Spacer::kLaidOut;
    if (note) {
        // The chord takes the horizontal change only; a dragged rest takes the vertical one
        // itself.
        chord->x += spacer->coord.x - float(before.x);
        if (element.isKindOf(kElRest))
            element.y += spacer->coord.y - float(before.y);
    }
    offset = {int32_t(spacer->coord.x), int32_t(spacer->coord.y)};
    return true;
}

bool dragWithSpacer(El& element, ScoreCoord* out, ScoreAction& action)
{
    ScPoint offset;
    if (!moveWithSpacer(element, action.moveDelta.x, action.moveDelta.y, offset))
        return false;
    Voice* staff = element.getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!staff || !score)
        return true;
    postMoved(*score, *staff, &element, element.time, element.time);
    if (out) {
        // This is the spacer's whole offset, not the step of this drag: 10 moved by 5 gives 15.
        // The write has to stay between the two updates.
        out->x = float(offset.x);
        out->y = float(offset.y);
    }
    postMoved(*score, *staff, &element, element.time, element.time);
    return true;
}

namespace {

class SpacerLayoutVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    bool visitSpacer(El* element) override
    {
        static_cast<Spacer*>(element)->layoutTarget();
        return true;
    }
};

} // namespace

void layoutSpacers(Score& score)
{
    if (!score.pageMode())
        return;
    SpacerLayoutVisitor visitor(&score);
    traverse(score, visitor);
}

bool SpacerMatch::operator()(const El* element) const
{
    const auto* spacer = element && element->isKind(kElSpacer) ? dynamic_cast<const Spacer*>(element) : nullptr;
    if (!spacer)
        return false;
    // An event, when given, decides alone; the kind counts only without one, which is how a
    // chord's spacer is found.
    return object ? spacer->lastWord == object : spacer->value == value;
}

El* applyHideEl(HideEl& hide)
{
    // The flag stays on the target until HideEl::undo clears it here; a hide element without a
    // target changes nothing.
    El* target = hideTarget(hide);
    if (target)
        target->flags |= El::kHidden;
    return target;
}

El* hideTarget(HideEl& hide)
{
    // This value is tested before the bits are taken apart, since it names no kind. Otherwise the
    // low seven bits are the kind to look for.
    if (hide.value == HideEl::kWholeBar)
        return nullptr;
    const int16_t kind = int16_t(hide.value & 0x7F);
    const int32_t t = hide.time;
    El* e = &hide;
    if (hide.value & HideEl::kFromLineStart) {
        // At a line's start the search begins where the staff's previous line ends: what
        // stands at the break there (its closing bar line, a courtesy change).
        Voice* header = hide.getStaff();
        El* before = nullptr;
        if (header && header->time == t) {
            // An element linked ahead of the header is taken first; otherwise the staff at the
            // same place in the system is looked up one tick earlier. If neither exists, the
            // search starts from the hide element.
            before = header->prev;
            if (!before && header->score && t > header->score->rangeStart)
                if (Voice* previous = header->score->findStaffAt(t - 1, header->positionInSystem);
                    previous && previous != header)
                    before = previous->lastElement();
        }
        if (before) {
            e = before;
            if (e->isKindOf(kElVoice) && e->next)
                e = e->next;
        }
    }
    // Goes back past the tick and then forward to it, so that elements at the tick standing ahead
    // of the starting one are found as well. The first of the kind that is not marked deleted
    // wins.
    while (e->prev && !e->prev->isKindOf(kElVoice) && e->time >= t)
        e = e->prev;
    while (e && !e->isListEnd() && e->time < t)
        e = e->next;
    for (; e && e->time == t; e = e->next) {
        if (e->isListEnd())
            return nullptr;
        if (!(e->flags & El::kDeleted) && e->getKind() == kind)
            return e;
    }
    return nullptr;
}

// Reads the same status bits as layoutFlagShown, but does not look at the printing flag.
bool Poly1Value::isVisible() const
{
    const Voice* staff = const_cast<Poly1Value*>(this)->getStaff();
    const Score* score = staff ? staff->score : nullptr;
    const int16_t bit = getFilterBit();
    if (!score || !score->mode || bit < 0 || bit >= 16)
        return false;
    return ((uint16_t(score->mode->statusFlags()) >> bit) & 1u) != 0;
}

intptr_t Poly1Value::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = getStaff();
    if (action.code != 2 || !score || !score->mode || !staff || !eventRef || !eventRef->refersToEvent())
        return 0;
    // Comes before deleteEvent because undo finds its target from this element's staff and time.
    undo(*score);
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.setStaff(staff->trackIndex);
    actsOn(update.from, update.to);
    score->mode->postUpdate(update);
    return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
}

void HideEl::undo(Score& score)
{
    El* hidden = hideTarget(*this);
    Voice* staff = getStaff();
    if (!hidden || !staff || !score.mode)
        return;
    hidden->flags &= ~El::kHidden;
    // Fixed elements are laid out again with their bar; a whole bar is built again.
    constexpr int16_t kRelayout = 7;
    ScMask update;
    update.score = &score;
    update.setStaff(staff->trackIndex);
    update.from = update.to = hidden->time;
    if (value == kWholeBar) {
        update.kind = ScMask::kEventsChanged;
        update.to = hidden->time + 1;
    } else if (hidden->isKindOf(kElClef) || hidden->isKindOf(kElKey)) {
        update.kind = kRelayout;
        // Stretches the range one tick back, towards the line before: a key at tick 960 gives 959
        // to 960.
        if (value & kFromLineStart)
            update.from = hidden->time - 1;
    } else {
        update.kind = ScMask::kDeleted;
        update.element = ScElementRef::of(hidden);
    }
    score.mode->postUpdate(update);
}

bool HideElVisitor::visitHideEl(El* element)
{
    auto* hide = static_cast<HideEl*>(element);
    const bool lineStart = hide->value != HideEl::kWholeBar && (hide->value & HideEl::kFromLineStart);
    // Unless all are wanted, one kind of pass takes the elements with the line start flag and the
    // other those without it.
    if (which == kAll || (which == kLineStartOnly) == lineStart)
        applyHideEl(*hide);
    return true;
}

int16_t HiddenVoice::getLabelY() const
{
    Voice* staff = const_cast<HiddenVoice*>(this)->getStaff();
    // The label moves to the other side of the staff, at -24 for staff size 2, only when the
    // staff's slot lies beyond the hidden one.
    if (!staff || staff->verticalSlot <= hiddenSlot)
        return kAutomaticY;
    return int16_t(-12 * symbols::staffSize(staff));
}

void registerLayoutValueClasses()
{
    // Has no creator function, unlike the classes below, and serves as the parent record for them;
    // GraceNecklen hangs under Necklen instead.
    registerClass<Poly1Value>(El::classRecord(), nullptr, 0);
    registerClass<Cutflag>(Poly1Value::classRecord(), &createDefaultInstance<Cutflag>, 0);
    registerClass<Grouping>(Poly1Value::classRecord(), &createDefaultInstance<Grouping>, 0);
    registerClass<Necklen>(Poly1Value::classRecord(), &createDefaultInstance<Necklen>, 0);
    registerClass<GraceNecklen>(Necklen::classRecord(), &createDefaultInstance<GraceNecklen>, 0);
    registerClass<HideEl>(Poly1Value::classRecord(), &createDefaultInstance<HideEl>, 0);
    registerClass<Spacer>(Poly1Value::classRecord(), &createDefaultInstance<Spacer>, 0);
    registerClass<SplitMultiRest>(Poly1Value::classRecord(), &createDefaultInstance<SplitMultiRest>, 0);
    registerClass<HiddenVoice>(El::classRecord(), &createDefaultInstance<HiddenVoice>, 0);
    registerClass<MarkerEvent>(SysName::classRecord(), &createDefaultInstance<MarkerEvent>, 0);
}

} // namespace lumetra
