/*
 * Edits the notes and controllers of one MIDI part: lengths, velocities, pitches, order, doubles
 * and overlaps. The editing functions walk the scope's event lists, work out new values and add
 * commands to the scope's transaction; committing is left to the caller. Several touch considered
 * events only, while deleteDoubles(), deleteControllers() and convertONotes() take the whole part.
 * Loops that look ahead or stop early rely on the lists being ordered by start. Transposing,
 * changing velocities and deleting notes read their values from the settings sections.
 */
#include "editors/midieditors/functions/MMidiNoteFunctions.h"

#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiFunctionSettings.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace lumetra {

namespace {

constexpr double kOverlapMinimumTicks = 12.0;
constexpr int32_t kSustainPedal = 64;

double endOf(const MMidiEvent* event) { return event->getStart() + event->getLength(); }

// The part's end as a position inside the part.
double partEndInside(MidiFunctionScope& scope)
{
    MEditContext& context = scope.context();
    // With a parent context, the part's end is taken there as a global position and brought into
    // the part; otherwise the context's own end is used, converted to seconds first.
    if (MEditContext* source = context.getParent())
        return context.globalToLocal(source->eventEndToGlobal(&scope.part()));
    return context.globalToLocal(context.getEnd().convertInto(gSecondsDomain));
}

void removeEvent(MidiFunctionScope& scope, MEvent* event)
{
    // When the scope has no selection object, considers() reads this flag, so a removed event no
    // longer counts as considered in a selected-only run. Ask considers() before removing.
    event->setSelected(false);
    scope.transaction().addCommand(new MRemoveCommand(event, scope.node()));
}

void setLength(MidiFunctionScope& scope, MEvent* event, double length)
{
    scope.transaction().addCommand(new MLengthCommand(event, scope.node(), length));
}

// A length of the part's units as whole project ticks toward zero, back in the part's
// units, measured from `start`.
double truncatedToTicks(MidiFunctionScope& scope, double start, double length)
{
    // Both ends are converted separately because, in a linear part, the number of ticks in a
    // length depends on where it lies. A span of 100.7 ticks becomes 100, and one below a tick
    // becomes 0, which restrictPolyphony() takes as a reason to remove the note.
    const double from = scope.toTicks(start);
    const double ticks = std::max(0.0, std::trunc(scope.toTicks(start + length) - from));
    return scope.fromTicks(from + ticks) - start;
}

} // namespace

// Lengthens each considered note up to the next later start, whether or not the note found there
// is considered itself. With a next start of 480 and an overlap of 10, a note at 0 gets length
// 490; if its own pitch sounds again at 480 it gets 479, so that the two do not touch.
void legato(MidiFunctionScope& scope)
{
    const std::vector<MMidiNote*>& notes = scope.notes();
    if (notes.empty())
        return;
    const double partEnd = partEndInside(scope);
    const int32_t overlap = PMidiSetup::get().getLegatoOverlap();
    for (size_t i = 0; i < notes.size(); ++i) {
        MMidiNote* note = notes[i];
        if (!scope.considers(note))
            continue;
        // Notes of the same chord share a start and are skipped; otherwise the gap to fill would
        // be zero.
        size_t next = i + 1;
        while (next < notes.size() && notes[next]->getStart() == note->getStart())
            ++next;
        // With no later start, the part's end takes its place.
        double nextStart = partEnd;
        bool samePitch = false;
        if (next < notes.size()) {
            nextStart = notes[next]->getStart();
            // The whole next chord is searched, since the repeated pitch need not be its first
            // note.
            for (size_t k = next; k < notes.size() && notes[k]->getStart() == nextStart; ++k)
                samePitch = samePitch || notes[k]->getKey() == note->getKey();
        }
        if (endOf(note) >= nextStart)
            continue;
        double end = nextStart;
        // A negative overlap setting leaves the end exactly on the next start.
        if (samePitch)
            end = scope.shiftByTicks(nextStart, -1.0);
        else if (overlap >= 0)
            end = scope.shiftByTicks(nextStart, double(overlap));
        const double length = end - note->getStart();
        // Legato never shortens. A note ending at 479.5 before the same pitch at 480 would get the
        // end 479, so it is left as it is.
        if (length > note->getLength())
            setLength(scope, note, length);
    }
}

// The length is in the part's own units and is passed on unconverted. Notes that already have it
// get no command.
void fixLengths(MidiFunctionScope& scope, double length)
{
    for (MMidiNote* note : scope.consideredNotes())
        if (note->getLength() != length)
            setLength(scope, note, length);
}

// Keeps the first note in node order of those sharing start, key and channel. Velocity and length
// play no part in the comparison.
void deleteDoubles(MidiFunctionScope& scope)
{
    const std::vector<MMidiNote*>& notes = scope.notes();
    std::vector<MMidiNote*> marked;
    std::set<const MMidiNote*> seen;
    for (size_t i = 0; i < notes.size(); ++i) {
        // A note already marked as a double is not used as a reference again; its equals were
        // found from the first one.
        if (seen.count(notes[i]))
            continue;
        for (size_t k = i + 1; k < notes.size() && notes[k]->getStart() == notes[i]->getStart(); ++k)
            if (notes[k]->getKey() == notes[i]->getKey() && notes[k]->getChannel() == notes[i]->getChannel() &&
                seen.insert(notes[k]).second)
                marked.push_back(notes[k]);
    }
    for (MMidiNote* note : marked)
        removeEvent(scope, note);
}

void deleteControllers(MidiFunctionScope& scope)
{
    for (MMidiEvent* event : scope.events()) {
        // The low four bits of a channel message hold the channel, so they are masked off. The
        // kinds removed are polyphonic pressure, control change, channel pressure and pitch bend;
        // notes and program changes (0xC0) stay.
        const uint8_t kind = event->getStatus() & 0xF0;
        if (kind == 0xA0 || kind == 0xB0 || kind == 0xD0 || kind == 0xE0)
            removeEvent(scope, event);
    }
}

void fixVelocity(MidiFunctionScope& scope, int32_t velocity)
{
    for (MMidiNote* note : scope.consideredNotes())
        if (note->getValue() != velocity)
            scope.transaction().addCommand(new MMidiCVerticalCommand(note, scope.node(), velocity));
}

void transposeNotes(MidiFunctionScope& scope)
{
    FDefaults* section = FDefaultPool::getSection(kTransposeSection, 0, true);
    const int32_t amount = section ? section->getInt("Amount") : 0;
    const bool useRange = section && section->getInt("Use Range") != 0;
    // An amount of 0 still has work to do when a range is set, because notes outside it are folded
    // in.
    if (amount == 0 && !useRange)
        return;
    const int32_t top = useRange ? section->getInt("Top Note") : 127;
    const int32_t bottom = useRange ? section->getInt("Bottom Note") : 0;
    for (MMidiNote* note : scope.consideredNotes()) {
        int32_t pitch = note->getKey() + amount;
        // Whole octaves keep the note name: with range 48 to 72, pitch 79 becomes 67. A range
        // narrower than an octave may have no such pitch: with 60 to 65, pitch 70 drops to 58,
        // rises to 70 again and is then clamped to 65.
        if (useRange && top >= bottom) {
            while (pitch > top)
                pitch -= 12;
            while (pitch < bottom)
                pitch += 12;
        }
        // The lower bound is the smaller of the two because std::clamp requires low not to exceed
        // high. Without a range this limits the pitch to 0 to 127.
        pitch = std::clamp(pitch, std::min(bottom, top), top);
        if (pitch != note->getKey())
            scope.transaction().addCommand(new MMidiPitchCommand(note, scope.node(), pitch));
    }
}

void changeVelocity(MidiFunctionScope& scope)
{
    FDefaults* section = FDefaultPool::getSection(kVelocitySection, 0, true);
    if (!section)
        return;
    // The meaning of the two values depends on the type: an amount to add in "Value 1", a
    // percentage in "Value 1", or an upper limit in "Value 1" with a lower limit in "Value 2". An
    // unknown type changes nothing.
    const int32_t type = section->getInt("Type");
    const int32_t first = section->getInt("Value 1");
    const int32_t second = section->getInt("Value 2");
    for (MMidiNote* note : scope.consideredNotes()) {
        int32_t velocity = note->getValue();
        switch (type) {
        case 0:
            velocity = std::clamp(velocity + first, 0, 127);
            break;
        case 1:
            // The fraction is cut off before the cap: velocity 101 at 50 percent gives 50, and 100
            // at 150 percent gives 127.
            velocity = std::min(127, int32_t(double(velocity) * (double(first) / 100.0)));
            break;
        case 2:
            if (velocity > first)
                velocity = first;
            else if (velocity < second)
                velocity = second;
            break;
        default:
            break;
        }
        if (velocity != note->getValue())
            scope.transaction().addCommand(new MMidiCVerticalCommand(note, scope.node(), velocity));
    }
}

void deleteNotes(MidiFunctionScope& scope)
{
    FDefaults* section = FDefaultPool::getSection(kRemoveNotesSection, 0, true);
    if (!section)
        return;
    const bool useTicks = section->getInt("Use Ticks") != 0;
    const bool useVelocity = section->getInt("Use Velocity") != 0;
    // With neither criterion switched on, no note can qualify.
    if (!useTicks && !useVelocity)
        return;
    const double minimumTicks = double(section->getInt("Minimum Ticks"));
    const int32_t minimumVelocity = section->getInt("Minimum Velocity");
    const int32_t combination = section->getInt("Combination");
    for (MMidiNote* note : scope.consideredNotes()) {
        // The minimum is project ticks, also in a linear part.
        const double ticks = scope.toTicks(note->getStart() + note->getLength()) - scope.toTicks(note->getStart());
        const bool shortNote = ticks < minimumTicks;
        const bool soft = note->getValue() < minimumVelocity;
        bool remove = false;
        // Combination 0 needs both criteria and 1 either of them; any other value removes nothing.
        // With minimums of 60 ticks and velocity 20, a note of 30 ticks and velocity 80 stays
        // under 0 and goes under 1.
        if (useTicks && useVelocity)
            remove = combination == 0 ? shortNote && soft : combination == 1 && (shortNote || soft);
        else
            remove = useTicks ? shortNote : soft;
        if (remove)
            removeEvent(scope, note);
    }
}

// Limits how many considered notes sound at once by ending the oldest when a new one starts. With
// two voices and notes at 0, 100 and 200 that all last 480, the third start cuts the first note to
// 200.
void restrictPolyphony(MidiFunctionScope& scope, int32_t voices)
{
    // Working copies: the start and the length the function has given the note so far.
    struct Sounding {
        MMidiNote* note;
        double start;
        double length;
    };
    std::vector<Sounding> sounding;
    for (MMidiNote* note : scope.consideredNotes()) {
        sounding.push_back({note, note->getStart(), note->getLength()});
        const double start = note->getStart();
        // A note ending exactly at this start no longer takes a voice. The new note is already in
        // the list, so one of zero length drops out here too.
        sounding.erase(std::remove_if(sounding.begin(), sounding.end(),
                                      [start](const Sounding& s) { return s.start + s.length <= start; }),
                       sounding.end());
        const int32_t count = int32_t(sounding.size());
        if (count <= voices)
            continue;
        const int32_t cuts = count - voices;
        // Entries stand in node order, so the cuts begin with the earliest note, which is paired
        // with the one just added.
        for (int32_t k = 0; k < cuts; ++k) {
            Sounding& oldest = sounding[size_t(k)];
            const Sounding& newest = sounding[size_t(count - 1 - k)];
            const double d = truncatedToTicks(scope, oldest.start, newest.start - oldest.start);
            if (d > 0.0)
                setLength(scope, oldest.note, d);
            else
                removeEvent(scope, oldest.note);
            oldest.length = d;
        }
        // A removed or cut copy ends at or before this start: the next note drops it.
    }
}

// Replaces held sustain pedals by longer notes. With the pedal down at 100 and up at 500, a note
// at 50 that ends at 150 gets length 450, so it ends when the pedal rises.
void pedalsToNoteLength(MidiFunctionScope& scope)
{
    // One press position per channel; -1 means that no pedal is down.
    std::array<double, 16> down;
    down.fill(-1.0);
    const std::vector<MMidiEvent*>& events = scope.events();
    for (MMidiEvent* event : events) {
        if ((event->getStatus() & 0xF0) != 0xB0 || event->getData1() != kSustainPedal || !scope.considers(event))
            continue;
        const uint8_t channel = event->getChannel() & 0x0F;
        // Any non-zero value counts as pressed, and a further press on the channel replaces the
        // stored position.
        if (event->getData2() != 0) {
            down[channel] = event->getStart();
            removeEvent(scope, event);
            continue;
        }
        const double up = event->getStart();
        // A release without an earlier press on its channel has no span to apply.
        if (down[channel] < 0.0 || up <= down[channel])
            continue;
        const double pressed = down[channel];
        down[channel] = -1.0;
        for (MMidiEvent* other : events) {
            // Later events start after the release and cannot have been held by this pedal.
            if (other->getStart() > up)
                break;
            if ((other->getStatus() & 0xF0) != 0x90 || other->getChannel() != event->getChannel())
                continue;
            const double end = endOf(other);
            // Only notes that end while the pedal is down are extended; one ending before the
            // press or lasting to the release keeps its length.
            if (end > pressed && end < up)
                setLength(scope, other, up - other->getStart());
        }
    }
}

// Mirrors the starts of the considered events between the earliest and the latest start; lengths
// are not changed. Starts 0, 480 and 1200 become 1200, 720 and 0.
void reverseEvents(MidiFunctionScope& scope)
{
    std::vector<MMidiEvent*> considered;
    for (MMidiEvent* event : scope.events())
        if (scope.considers(event))
            considered.push_back(event);
    if (considered.empty())
        return;
    double first = 2147483647.0;
    double last = 0.0;
    for (MMidiEvent* event : considered) {
        first = std::min(first, event->getStart());
        if (endOf(event) > last)
            last = event->getStart();
    }
    // A lone event keeps its start (mirrored about the part's length it would land at the
    // part's end, where it no longer plays).
    for (MMidiEvent* event : considered) {
        const double position = first + (last - event->getStart());
        if (position != event->getStart())
            scope.transaction().addCommand(new MMoveInsideCommand(event, scope.node(), position, 0, -1));
    }
}

// Mode 1 shortens a considered note at the next later start of the same pitch. Any other mode
// compares whole chords regardless of pitch: notes of 480 and 600 starting at 0 are both cut to
// 240 when a considered note starts there.
void deleteOverlaps(MidiFunctionScope& scope, int32_t mode)
{
    const std::vector<MMidiNote*>& notes = scope.notes();
    if (mode == 1) {
        for (size_t i = 0; i < notes.size(); ++i) {
            MMidiNote* note = notes[i];
            if (!scope.considers(note))
                continue;
            const double end = endOf(note);
            // A note of the pitch at the same start would cut this one to nothing: that is a
            // double, which "Delete Doubles" removes; the cut is at the next later start.
            for (size_t k = i + 1; k < notes.size() && notes[k]->getStart() < end; ++k)
                if (notes[k]->getKey() == note->getKey() && notes[k]->getStart() > note->getStart()) {
                    setLength(scope, note, notes[k]->getStart() - note->getStart());
                    break;
                }
        }
        return;
    }
    if (notes.empty())
        return;
    double groupStart = notes[0]->getStart();
    double groupEnd = endOf(notes[0]);
    for (size_t i = 1; i < notes.size(); ++i) {
        MMidiNote* note = notes[i];
        // Notes of one chord do not overlap each other in this mode; the group's end is that of
        // its longest note.
        if (note->getStart() == groupStart) {
            groupEnd = std::max(groupEnd, endOf(note));
            continue;
        }
        if (!scope.considers(note))
            continue;
        if (note->getStart() < groupEnd) {
            const double chordStart = notes[i - 1]->getStart();
            // Walks back over the chord just before this note, down to index 0 at most; the size_t
            // index is tested before it is decremented, so it cannot wrap inside the body.
            for (size_t k = i; k-- > 0 && notes[k]->getStart() == chordStart;) {
                MMidiNote* held = notes[k];
                if (endOf(held) < note->getStart())
                    continue;
                double length = note->getStart() - held->getStart();
                // A cut that leaves no length is replaced by the minimum of 12 project ticks,
                // converted for the part's time base.
                if (length <= 0.0)
                    length = scope.shiftByTicks(held->getStart(), kOverlapMinimumTicks) - held->getStart();
                setLength(scope, held, length);
            }
        }
        groupStart = note->getStart();
        groupEnd = endOf(note);
    }
}

std::string oNoteQuestion(const char* mapName)
{
    static const char* const english = "The O-Note Assignment in Drummap \"%s\" is not unique.\nSome Events may not "
                                       "be converted correctly.\nDo you want to execute the O-Note conversion?";
    // Only a translation with exactly the English conversion ("%s" once, no other '%').
    const auto conversions = [](const std::string& text) {
        std::string found;
        // Stepping by two takes "%%" as one conversion, so a translation containing it also fails
        // the comparison and the English text is used.
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2))
            found += text.substr(at, 2);
        return found;
    };
    std::string format = tr(english);
    if (conversions(format) != "%s")
        format = english;
    // The search must succeed, since both possible texts contain "%s". The name is inserted by
    // replacement, not by a format function, so a '%' in it stays plain text.
    const size_t at = format.find("%s");
    return format.replace(at, 2, mapName ? mapName : "");
}

bool convertONotes(MidiFunctionScope& scope, const PDrumMap& map)
{
    // Reverse lookup from output note to drum map pitch, with -1 for output notes nobody sends. If
    // pitch 36 sends 48, table[48] is 36 and notes on 48 move to 36.
    std::array<int32_t, 128> table;
    table.fill(-1);
    bool unique = true;
    for (int32_t pitch = 0; pitch < 128; ++pitch) {
        const PDrumMapEntry* sound = map.getSoundForNote(pitch, PDrumMap::kModePitch);
        // An output note beyond the MIDI range sends nothing to convert back.
        if (!sound || sound->onote > 127)
            continue;
        // When several pitches send the same output note, the lowest keeps the entry and the user
        // is asked below.
        if (table[sound->onote] == -1)
            table[sound->onote] = pitch;
        else
            unique = false;
    }
    if (!unique) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = oNoteQuestion(map.getName());
        request.buttons = {tr("Yes"), tr("Cancel")};
        // The first button, "Yes", is number 1. Any other answer returns before a command has been
        // added.
        if (dialogs::alertBackend().run(request).button != 1)
            return false;
    }
    for (MMidiNote* note : scope.notes()) {
        const int32_t pitch = note->getKey();
        if (pitch >= 0 && pitch < 128 && table[size_t(pitch)] != -1 && table[size_t(pitch)] != pitch)
            scope.transaction().addCommand(new MMidiPitchCommand(note, scope.node(), table[size_t(pitch)]));
    }
    return true;
}

const PDrumMap* trackDrumMap(const MContext* context)
{
    auto* track = context ? dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent()) : nullptr;
    MMidiTrack* midi = track ? track->getMidiTrack() : nullptr;
    // A drum map that is assigned but not active counts as none, so callers must expect null.
    return midi && midi->hasStatus(MMidiTrack::kDrumMapActive) ? midi->getDrumMap() : nullptr;
}

} // namespace lumetra
