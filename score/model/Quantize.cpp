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

#include <algorithm>

namespace lumetra {

namespace {

bool isTripletValue(int32_t value) { return value % 10 == 0 && value % 3 != 0; }

} // namespace

bool Quantize::accept(ElVisitor& visitor) { return visitor.visitQuantize(this); }

void Quantize::attach(Voice* staff)
{
    if (eventRef) {
        // One quantize a position: an event's replaces whatever stands at its place in the
        // voice (the staff start's too).
        auto removeOthers = [this](El* e, bool forward) {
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
    setQuantize(this, 0, staff);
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
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.setStaff(line->trackIndex);
    update.from = time - kQuarter;
    update.to = std::max(time, score->shownEnd);
    score->mode->postUpdate(update);
    if (time != line->time)
        return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
    setQuantize(this, 0, line);
    if (eventRef && eventRef->refersToEvent())
        if (MCommand* remove = eventRef->makeRemoveCommand())
            score->mode->performCommand(remove, "Delete Event");
    return reinterpret_cast<intptr_t>(this);
}

void setQuantize(Quantize* quantize, int32_t noteValue, Voice* staff)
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
    if (isTripletValue(note) && !isTripletValue(rest)) {
        if (note * 3 > rest)
            quantize->restValue = int16_t(rest * 2 / 3);
    } else if (!isTripletValue(note) && isTripletValue(rest)) {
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
