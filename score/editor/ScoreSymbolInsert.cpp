#include "score/editor/ScoreSymbolInsert.h"

#include "score/elements/ScTextEl.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/object/FClassRegistry.h"
#include "score/data/ScSymbolPalette.h"
#include "score/editor/ScoreDragTracking.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Chord.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

int16_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? int16_t(controller->getModifiers()) : int16_t(0);
}

bool ofClass(El* e, const char* className)
{
    return e && !e->isHidden() && std::strcmp(e->getClassName(), className) == 0;
}

template <typename F> void forEachElement(const Score& score, F f)
{
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            f(e);
}

// The point (view pixels) at the same offset from the target staff's origin as `where` from
// the clicked staff's.
UPoint onStaff(const Voice& clicked, const Voice& target, const UPoint& where)
{
    return UPoint(where.x - clicked.staffToDeviceX(0) + target.staffToDeviceX(0),
                  where.y - clicked.staffToDeviceY(0) + target.staffToDeviceY(0));
}

bool chordSelected(const Chord& chord)
{
    bool selected = chord.isSelected();
    chord.forEachMember([&](El* e) { selected = selected || (e->getKind() == kElNote && e->isSelected()); });
    return selected;
}

// The staves an insertion went into are built again, so that the new elements exist when the
// tool goes on with them (an attached record changes no event the part counts, so the part's
// change alone would not show it). Whole staves: a range built again would keep a mark at the
// line's first tick beside the one the builder makes anew.
void showInserted(ScoreFrame& frame, ScMask& staves)
{
    if (!staves.anyStaff())
        return;
    staves.score = frame.getScore();
    frame.rebuildScore(&staves);
    frame.flushPendingUpdate();
    frame.runPendingRebuild();
}

// One insertion into a staff, its commands left waiting for the gesture's end and its staff
// noted in `staves`.
bool insertOne(Score& score, Voice& staff, const ScSymbol& symbol, int16_t code, const UPoint& where,
               int16_t modifiers, ScMask& staves)
{
    ScoreAction action;
    ScoreSymbolInsert::setupAt(action, score, staff, code, where, modifiers);
    if (ScoreSymbolInsert::probeInsert(action, symbol) == 0)
        return false;
    staves.setStaff(ScoreVoiceCommands::staffNumber(score, &staff));
    return true;
}

} // namespace

void ScoreSymbolInsert::setupAt(ScoreAction& action, Score& score, Voice& staff, int16_t code, const UPoint& where,
                                int16_t modifiers)
{
    action.score = &score;
    action.staff = &staff;
    action.code = code;
    action.modifiers = modifiers;
    action.mouse = {where.x, where.y};
    action.hitRect = {where.x, where.y, where.x + 1, where.y + 1};
    ScoreDragTracking::computeTickAndLine(action, staff, where);
    action.staffHitRect = {action.staffPoint.x, action.staffPoint.y, action.staffPoint.x + 1, action.staffPoint.y + 1};
}

intptr_t ScoreSymbolInsert::probeInsert(ScoreAction& action, const ScSymbol& symbol)
{
    CmObject* made = FClassRegistry::getRegistry().createObject(symbol.getElementClass());
    El* probe = dynamic_cast<El*>(made);
    if (!probe) {
        if (made)
            made->release();
        return 0;
    }
    // The probe stands alone in a list of its own on the staff, so that it finds its staff
    // and time as an element of the staff would, and is never drawn or built.
    InsertList first, last;
    first.owner = last.owner = action.staff;
    first.time = INT32_MIN;
    last.time = INT32_MAX;
    first.next = probe;
    probe->prev = &first;
    probe->next = &last;
    last.prev = probe;
    probe->time = action.tick;
    if (symbol.placementCode < 0)
        probe->flags |= El::kVoiceBound;
    action.symbol = &symbol;
    const intptr_t answer = probe->handleAction(action);
    probe->prev = probe->next = nullptr;
    first.next = last.prev = nullptr;
    probe->release();
    return answer;
}

ScoreSymbolInsert::ElementKeys ScoreSymbolInsert::elementsOfClass(const Score& score, const char* className)
{
    ElementKeys keys;
    forEachElement(score, [&](El* e) {
        if (ofClass(e, className) && e->getEventRef())
            keys.insert({e->getEventRef()->getEvent(), e->getEventRef()->getAttached()});
    });
    return keys;
}

El* ScoreSymbolInsert::newElementOfClass(const Score& score, const char* className, const ElementKeys& before)
{
    El* found = nullptr;
    forEachElement(score, [&](El* e) {
        if (!found && ofClass(e, className) && e->getEventRef() &&
            !before.count({e->getEventRef()->getEvent(), e->getEventRef()->getAttached()}))
            found = e;
    });
    return found;
}

bool ScoreSymbolInsert::insertSymbolAt(ScoreFrame& frame, Voice& staff, const UPoint& where, bool keepStaff,
                                       bool toolClick)
{
    Score* score = frame.getScore();
    const ScSymbol* symbol = ScSymbolPalette::instance().getCurrentSymbol();
    if (!score || !symbol)
        return false;
    const int16_t keys = currentModifiers();
    Voice* target = &staff;
    if (!keepStaff)
        if (Voice* input = headerForActiveVoice(&staff))
            target = input;
    if (!keepStaff && !score->inEdit && !(keys & UKeyCode::kShift))
        score->deselectAll(false);
    // Held, the new symbol follows the mouse; the command key inserts at once.
    const bool repeat = toolClick && !(keys & UKeyCode::kCommand) && ScoreEditTools::heldFor(kRepeatHold);
    const ElementKeys before = elementsOfClass(*score, symbol->getElementClass());
    ScMask staves;
    if (!insertOne(*score, *target, *symbol, repeat ? kRepeatCode : kInsertCode, where, keys, staves)) {
        frame.discardCommands();
        return false;
    }
    if (!frame.commitCommands())
        return false;
    showInserted(frame, staves);
    score = frame.getScore();
    El* made = score ? newElementOfClass(*score, symbol->getElementClass(), before) : nullptr;
    if (made) {
        score->setSelected(made, made->getStaff(), true);
        made->flags &= ~uint32_t(El::kMoving);
    }
    if (UScoreView* view = frame.getView())
        ScoreEditTools::selectionShown(*view);
    if (repeat && made && frame.getView()) {
        made->flags |= El::kReinsert;
        // A line or slur is drawn out by its end handle; any other mark follows the mouse.
        if (!ScoreEditTools::dragHandle(*frame.getView(), *made, where))
            ScoreEditTools::dragElements(*frame.getView(), made, where);
        // The move may have built the staves again: only an element still shown is touched.
        bool shown = false;
        if (Score* now = frame.getScore())
            forEachElement(*now, [&](El* e) { shown = shown || e == made; });
        if (shown)
            made->flags &= ~uint32_t(El::kReinsert);
        else
            made = nullptr;
    }
    // A new text (a global text too: it has no other way to get its words) is typed in place
    // at once.
    if (made && made->isKindOf(kElScTextEl))
        if (Score* now = frame.getScore())
            static_cast<ScTextEl*>(made)->editInPlace(*now, true);
    return true;
}

std::pair<Voice*, Voice*> ScoreSymbolInsert::groupOf(const Score&, Voice& clicked)
{
    Voice* systemFirst = firstVisibleInSystem(&clicked);
    Voice* systemLast = lastVisibleInSystem(&clicked);
    Voice* first = nullptr;
    for (Voice* h = &clicked; h; h = h == systemFirst ? nullptr : previousHeader(h))
        if (h->isVisible() && (h->flags & Voice::kBarGroupStart)) {
            first = h;
            break;
        }
    Voice* last = nullptr;
    for (Voice* h = clicked.isVisible() ? &clicked : nextVisibleInSystem(&clicked); h; h = nextVisibleInSystem(h)) {
        Voice* after = nextVisibleInSystem(h);
        if (!after || (after->flags & Voice::kBarGroupStart)) {
            last = after ? h : nullptr;
            break;
        }
    }
    return {first ? first : systemFirst, last ? last : systemLast};
}

bool ScoreSymbolInsert::insertInStaves(ScoreFrame& frame, Voice& clicked, const UPoint& where, int16_t target)
{
    Score* score = frame.getScore();
    const ScSymbol* symbol = ScSymbolPalette::instance().getCurrentSymbol();
    if (!score || !symbol)
        return false;
    const int16_t keys = currentModifiers();
    const auto [groupFirst, groupLast] = groupOf(*score, clicked);
    int32_t inserted = 0;
    ScMask staves;
    const auto insertInto = [&](Voice& staff, const UPoint& at) {
        inserted += insertOne(*score, staff, *symbol, kInsertCode, at, keys, staves) ? 1 : 0;
    };
    switch (target) {
    case kGroupMainStaves:
        for (Voice* h = groupFirst; h; h = h == groupLast ? nullptr : nextVisibleInSystem(h))
            if ((h->flags & Voice::kMainHeader) && !(h->voiceFlags & Voice::kFurtherVoice))
                insertInto(*h, onStaff(clicked, *h, where));
        break;
    case kSystemStarts:
        for (Voice* h = firstVisibleInSystem(&clicked); h;) {
            insertInto(*h, onStaff(clicked, *h, where));
            Voice* last = lastVisibleInSystem(h);
            h = last && last->nextStaff ? firstVisibleInSystem(last->nextStaff) : nullptr;
        }
        break;
    case kSelectedChords: {
        std::vector<std::pair<Voice*, Chord*>> chords;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElChord && !e->isHidden() && chordSelected(*static_cast<Chord*>(e)))
                    chords.push_back({staff, static_cast<Chord*>(e)});
        for (auto [staff, chord] : chords) {
            const UPoint at = onStaff(clicked, *staff, where);
            insertInto(*staff, UPoint(staff->staffToDeviceX(int32_t(chord->x)), at.y));
        }
        break;
    }
    case kToGroupEnd:
        for (Voice* h = &clicked; h; h = h == groupLast ? nullptr : nextVisibleInSystem(h))
            if (!(h->voiceFlags & Voice::kFurtherVoice))
                insertInto(*h, onStaff(clicked, *h, where));
        break;
    default:
        return false;
    }
    ScoreAction release;
    release.score = score;
    score->setEditObject(release, nullptr);
    if (inserted == 0) {
        frame.discardCommands();
        return true;
    }
    frame.commitCommands();
    showInserted(frame, staves);
    if (UScoreView* view = frame.getView())
        ScoreEditTools::selectionShown(*view);
    return true;
}

bool ScoreSymbolInsert::click(UScoreView& view, const UPoint& where)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    Voice* staff = frame ? ScoreEditTools::staffAt(*frame, where) : nullptr;
    if (!score || !staff)
        return true;
    score->setCurrentStaff(staff, false);
    const ScSymbol* symbol = ScSymbolPalette::instance().getCurrentSymbol();
    if ((currentModifiers() & 0xF) == UKeyCode::kOption && symbol)
        insertInStaves(*frame, *staff, where, symbol->getInsertMode());
    else
        insertSymbolAt(*frame, *staff, where, false, true);
    // The insertion may have made the score anew.
    if (Score* now = frame->getScore())
        now->inEdit = 0;
    return true;
}

} // namespace lumetra
