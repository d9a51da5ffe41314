/*
 * Turns a staff's or an event's quantize settings into the note and rest grid that rules the
 * notation from one position on. A new element is inserted first and attached afterwards, because
 * attaching looks at its neighbours, its time and its staff. Attaching takes the values from the
 * event's own record if there is one and otherwise from the staff settings, where the rest grid is
 * fitted to the note grid. Deleting an element at the staff start resets it to those settings,
 * while one further on goes away with its event.
 */
#include "score/elements/Quantize.h"

#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "model/commands/MInsertCommand.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>

namespace lumetra {

// The smallest triplet step is 10 ticks (1920 / 128 = 15, times 2 / 3). A triplet value is a
// multiple of 10 but not of 3: 320 and 160 pass, while 480, the dotted 720 and 0 are divisible by
// 3 and fail.
bool isTripletGrid(int32_t ticks)
{
    constexpr int32_t kWholeNote = 1920;
    constexpr int32_t third = ((kWholeNote / 128) * 2) / 3;
    return ticks % third == 0 && ticks % 3 != 0;
}

std::string quantizeGridName(int32_t ticks)
{
    constexpr int32_t kWholeNote = 1920;
    for (int32_t d = 1; d <= 128; d *= 2) {
        const int32_t straight = kWholeNote / d;
        if (ticks == straight)
            return std::to_string(d);
        // Both sides are multiplied out so that no division truncates. 320 * 3 equals 480 * 2 and
        // gives "4T"; below, 720 * 2 equals 480 * 3 and gives "4.". A value that fits no grid,
        // such as 100, is named by its ticks.
        if (ticks * 3 == straight * 2)
            return std::to_string(d) + "T";
        if (ticks * 2 == straight * 3)
            return std::to_string(d) + ".";
    }
    return std::to_string(ticks);
}

bool Quantize::accept(ElVisitor& visitor) { return visitor.visitQuantize(this); }

std::string Quantize::getName() const
{
    // Appended rather than prefixed: GCC's -O2 flow analysis misreads the prefix's insert
    // as an unbounded copy (-Wstringop-overflow).
    std::string name(1, 'Q');
    name += quantizeGridName(noteValue);
    return name;
}

int16_t Quantize::getFilterBit() const { return eventRef && eventRef->refersToEvent() ? 0 : -1; }

void Quantize::attach(Voice* staff)
{
    if (eventRef) {
        // One quantize a position: an event's replaces whatever stands at its place in the
        // voice (the staff start's too).
        auto removeOthers = [this](El* e, bool forward) {
            // The neighbour is fetched before the deletion, since the element cannot be read
            // afterwards. The walk ends at the voice head, the list end or the first element with
            // another time.
            while (e && e->getKind() != kElVoice && !e->isListEnd() && e->time == time) {
                El* following = forward ? e->next : e->prev;
                if (e->getKind() == kElQuantize)
                    e->unlinkAndDelete();
                e = following;
            }
        };
        removeOthers(prev, false);
        removeOthers(next, true);
        // An event before the line's first tick still rules from there but does not show.
        Voice* line = staff ? staff : getStaff();
        if (line && eventRef->refersToEvent() && eventRef->getStartTicks() < line->time)
            flags |= kHidden;
    }
    // A quantize event holds its own values; a staff's start (or an event without its record)
    // takes the staff's settings.
    if (const auto* record = eventRef ? dynamic_cast<const ScQuantizeAttrib*>(eventRef->getScoreData(-1)) : nullptr) {
        noteValue = record->notes;
        restValue = record->rests;
        quantizeFlags = record->flags;
        return;
    }
    // Zero keeps the staff's own note value.
    applyStaffQuantize(this, 0, staff);
}

uint16_t Quantize::supports(int16_t code)
{
    const bool stored = eventRef && eventRef->refersToEvent();
    Voice* line = getStaff();
    switch (code) {
    case 0: return stored;
    case 1: return stored && line && time != line->time;
    case 2:
    case 3:
    case 4: return 1;
    default: return 0;
    }
}

intptr_t Quantize::handleAction(ScoreAction& action)
{
    if (action.code == 9)
        return reinterpret_cast<intptr_t>(this);
    Score* score = action.score ? action.score : getScore();
    Voice* line = getStaff();
    if (action.code != 2 || !score || !score->mode || !line)
        return 0;
    constexpr int32_t kQuarter = 480;
    // Posted before anything is removed, while the element's time and staff can still be read. The
    // range starts a quarter early and reaches at least the end of what is shown, as the grid
    // rules everything after it.
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.setStaff(line->trackIndex);
    update.from = time - kQuarter;
    update.to = std::max(time, score->shownEnd);
    score->mode->postUpdate(update);
    if (time != line->time)
        return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
    // The staff start keeps its element, so it falls back to the staff settings and only the event
    // behind it, if there is one, is removed.
    applyStaffQuantize(this, 0, line);
    if (eventRef && eventRef->refersToEvent())
        if (MCommand* remove = eventRef->makeRemoveCommand())
            score->mode->performCommand(remove, "Delete Event");
    return reinterpret_cast<intptr_t>(this);
}

void applyStaffQuantize(Quantize* quantize, int32_t noteValue, Voice* staff)
{
    if (!quantize)
        return;
    if (!staff)
        staff = quantize->getStaff();
    if (!staff)
        return;
    const StaffQuantize& settings = quantizeOf(*staff).quantize;
    quantize->noteValue = settings.notes;
    quantize->restValue = settings.rests;
    quantize->quantizeFlags = settings.flags;
    if (noteValue > 0)
        quantize->noteValue = int16_t(noteValue);
    const int32_t note = quantize->noteValue, rest = quantize->restValue;
    if (isTripletGrid(note) && !isTripletGrid(rest)) {
        // A triplet note grid pulls a straight rest grid along only when three notes are longer
        // than the rest. Note 160 with rest 240 gives 480 > 240, so the rest becomes 160; with
        // rest 480 it stays. The opposite case has no such limit: note 240 with rest 160 makes the
        // rest 240.
        if (note * 3 > rest)
            quantize->restValue = int16_t(rest * 2 / 3);
    } else if (!isTripletGrid(note) && isTripletGrid(rest)) {
        quantize->restValue = int16_t(rest * 3 / 2);
    }
}

bool makeStaffStart(Voice* staff)
{
    const int32_t from = staff->time;
    auto* key = new Key();
    key->insertAt(staff, from, false);
    key->attach(staff);
    staff->transpose = int8_t(displayTranspose(*staff));
    auto* clef = new Clef();
    clef->insertAt(staff, from, false);
    clef->attach(staff);
    auto* quantize = new Quantize();
    quantize->insertAt(staff, from, false);
    quantize->attach(staff);
    return true;
}

} // namespace lumetra
