#include "score/elements/Quantize.h"

#include "score/data/ScMarkRecords.h"
#include "score/data/StaffSettings.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"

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
