/*
 * Gives each staff header its voice, channel, flags and transposition from the track's staff
 * settings, and turns a point on a staff into a MIDI pitch. assignVoice writes the header fields
 * that midiChannelOf and staffStateAt later read, so it has to run before them. For a pitch,
 * staffStateAt walks the staff's list to find the clef, key and transposition at a tick. pitchAt
 * then counts steps down from the clef's reference, applies the key and takes off the
 * transposition. Tablature staves go through tabPitchAt instead, which works from the string
 * tunings.
 */
#include "score/model/VoiceAssignment.h"

#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// Semitones above C of the seven natural steps, indexed by step modulo 7.
constexpr int16_t kDiatonic[7] = {0, 2, 4, 5, 7, 9, 11};
// The diatonic step at staff coordinate 0 for each clef kind, counted in sevenths of an octave and
// not in semitones. An entry of 45 is octave 6, step 3, so 12 * 6 + 5 = pitch 77; 33 gives 12 * 4
// + 9 = 57.
constexpr int16_t kClefReference[kClefKindCount] = {45, 33, 26, 19, 39, 37, 43, 59, 52, 45, 38, 45, 35, 41, 31, 45, 40};
constexpr uint16_t kControlKey = 0x08;

ScoreStaffAccess accessOf(const Voice& header) { return ScoreStaffAccess(header); }

int32_t clampPitch(int32_t pitch) { return std::clamp(pitch, 0, 127); }

} // namespace

const Polyphonic& polyphonicOf(const Voice& header) { return accessOf(header).polyphonic(); }
const StaffKeyClefAttrib& keyClefOf(const Voice& header) { return accessOf(header).keyClef(); }
const StaffQuantizeAttrib& quantizeOf(const Voice& header) { return accessOf(header).quantize(); }
const StaffDrumAttrib& drumOf(const Voice& header) { return accessOf(header).drum(); }
const StaffSizeAttrib& sizeOf(const Voice& header) { return accessOf(header).size(); }
const StaffInstrumentAttrib& instrumentOf(const Voice& header) { return accessOf(header).instrument(); }

// The cast makes the stored value signed: a byte of 0xF4 reads as -12.
int32_t displayTranspose(const Voice& header) { return int8_t(instrumentOf(header).transpose); }
bool isTablature(const Voice& header) { return (instrumentOf(header).flags & 0x0001) != 0; }
bool isDrumStaff(const Voice& header) { return (drumOf(header).flags & 0x0001) != 0; }
int32_t voiceCountOf(const Voice& header) { return polyphonicOf(header).countVoices(); }
int32_t staffCountOf(const Voice& header) { return polyphonicOf(header).countStaves(); }

// n counts from 0 over the used voices, not over the voice slots. With voices 0, 2 and 4 in use, n
// = 1 selects voice 2. When polyphony is off n is ignored and the header's kMainHeader flag
// decides, so that flag must be set before the call.
int32_t assignVoice(Voice* header, int16_t n)
{
    header->channel = 0;
    header->voiceIndex = 0;
    header->transpose = 0;
    header->voiceFlags = 0;
    const Polyphonic& settings = polyphonicOf(*header);
    if (settings.on) {
        int32_t used = 0, voice = -1;
        for (int32_t i = 0; i < Polyphonic::kVoiceCount; ++i)
            if (settings.voices[i].channel >= 0 && ++used > n) {
                voice = i;
                break;
            }
        // The caller makes no more headers than there are used voices.
        if (voice >= 0) {
            const Polyphonic::Voice& entry = settings.voices[voice];
            header->channel = entry.channel;
            header->voiceIndex = int8_t(voice);
            const uint8_t f = entry.attributes;
            uint8_t flags = 0;
            // The top two bits hold one stem mode: 0x80 gives 2 and 0x40 gives 1. Modes 0 and 3
            // set neither stem flag.
            const int32_t stemMode = (f >> 6) & 3;
            if (stemMode == 2)
                flags |= kVoiceOwnStems;
            else if (stemMode == 1)
                flags |= kVoiceStemsUp;
            if (f & 0x20)
                flags |= kVoiceShowsRests;
            if (f & 0x02)
                flags |= kVoiceSharesRests;
            if (f & 0x01)
                flags |= kVoiceCue;
            if (f & 0x04)
                flags |= kVoiceHidesBarRests;
            int32_t firstUsed = -1;
            // Voices 0 to 3 and 4 to 7 form separate staff halves, so a voice is paired only with
            // voices of its own half.
            const int32_t half = voice < 4 ? 0 : 4;
            if (settings.scanVoices(half, half + 4, firstUsed))
                flags |= voice == firstUsed ? kVoicePairUpper : kVoiceFurther;
            header->voiceFlags = flags;
        }
    } else {
        // Channel -1 marks a header without a polyphonic voice; midiChannelOf then asks the track
        // for the channel.
        header->channel = -1;
        header->voiceFlags = kVoiceOwnStems | kVoiceShowsRests;
        // A track's second row is its lower staff, also where the row count was set without
        // a split note: voice 0 there would show the upper staff's notes twice.
        header->voiceIndex = !(header->flags & Voice::kMainHeader) ? 4 : 0;
    }
    header->transpose = int8_t(displayTranspose(*header));
    return header->transpose;
}

// Selects the notes whose channel matches no voice and moves them to the first used voice. Answers
// -1 when the user declines or cannot be asked, 1 when a command was performed or noAsk is set,
// and 0 otherwise.
int32_t checkVoices(Voice* header, bool noAsk, bool reset)
{
    if (isDrumStaff(*header))
        return 0;
    Score* score = header->score;
    const Polyphonic& settings = polyphonicOf(*header);
    int32_t firstVoice = -1;
    for (int32_t i = 0; i < Polyphonic::kVoiceCount && firstVoice < 0; ++i)
        if (settings.voices[i].channel >= 0)
            firstVoice = i;
    bool corrected = false, asked = false;
    for (ScoreEventIterator it(score, header->trackIndex); it.isValid(); it.next()) {
        const ScEventRef ref(it.event(), it.currentPart());
        // This comes before the note test, so reset deselects events of other kinds too, and those
        // already passed stay deselected if the user then declines.
        if (reset)
            ref.setSelected(false);
        if (!it.event()->isA("MMidiNote"))
            continue;
        // A note whose channel no voice has belongs to no voice.
        if (ref.getVoiceSlot(settings) >= 0)
            continue;
        // The question comes at the first stray note and at most once per call; without a stray
        // note the user is not asked.
        if (!noAsk && !corrected && !asked) {
            asked = true;
            if (!score || !score->helper || !score->helper->confirmVoiceCorrection())
                return -1;
        }
        ref.setSelected(true);
        // Undoable, inside the edit that changed the settings.
        if (MCommand* command = ref.makeSetChannelCommand(settings, int16_t(firstVoice)))
            if (score && score->mode && score->mode->performCommand(command, "Set Channel"))
                corrected = true;
    }
    return corrected ? 1 : (noAsk ? 1 : 0);
}

int32_t clampToTrackRange(const Voice& header, int32_t tick)
{
    const ScoreContext* context = header.score ? header.score->context : nullptr;
    if (!context)
        return tick;
    const int32_t first = context->firstTickOfTrack(header.trackIndex);
    const int32_t end = context->lastTickOfTrack(header.trackIndex);
    // A track without parts has no range to hold the tick to.
    if (end <= first)
        return tick;
    // The end is exclusive: in a track from 0 to 1920, tick 1920 becomes 1919.
    return std::max(first, std::min(tick, end - 1));
}

// A tick inside no part yields the track's last part, not the nearest one: with parts 0-100 and
// 200-300, tick 50 gives the first, but 150 gives the second with start 200. Without parts the
// result is null and start is left untouched.
MContext* partAt(const Voice& header, int32_t tick, int32_t& start)
{
    MContext* last = nullptr;
    for (ScoreEventIterator it(header.score, header.trackIndex); ; ) {
        MContext* part = last ? it.nextPart() : it.firstPart();
        if (!part)
            break;
        last = part;
        int32_t from = 0, to = 0;
        ScoreContext::partRange(*part, from, to);
        start = from;
        if (tick >= from && tick < to)
            return part;
    }
    return last;
}

MTrack* trackOf(const Voice& header)
{
    const ScoreContext* context = header.score ? header.score->context : nullptr;
    MTrackEvent* track = context ? context->trackAt(header.trackIndex) : nullptr;
    return track ? track->getTrack() : nullptr;
}

int32_t midiChannelOf(const Voice& header)
{
    if (polyphonicOf(header).on)
        return header.channel;
    if (auto* midi = dynamic_cast<MMidiTrack*>(trackOf(header)))
        return int16_t(midi->getMidiChannel());
    return 0;
}

int16_t clefReferenceStep(int16_t clef, bool tablature)
{
    return tablature ? int16_t(45) : kClefReference[usableClefKind(clef)];
}

// Starts from the values in force at the header and lets each clef or key up to and including the
// tick override them. The walk stops at the first later element, so it relies on the list being in
// time order. A null staff gives the default state.
StaffState staffStateAt(Voice* staff, int32_t tick)
{
    StaffState state;
    state.staff = staff;
    if (!staff)
        return state;
    state.key = staff->currentKey;
    state.clef = staff->currentClef;
    state.transposition = staff->transpose;
    for (El* e = staff->next; e && !e->isListEnd() && e->time <= tick; e = e->next) {
        if (e->isKindOf(kElClef)) {
            state.clef = static_cast<Clef*>(e)->kind;
        } else if (e->getKind() == kElKey) {
            const auto* key = static_cast<Key*>(e);
            state.key = key->key;
            // A key without an event, or one holding kNoTranspose, changes the key but keeps the
            // transposition found so far.
            if (key->hasEvent() && key->transpose != kNoTranspose)
                state.transposition = key->transpose;
        }
    }
    return state;
}

int16_t transpositionAt(const Voice& header, const StaffState& state)
{
    return isDrumStaff(header) || isTablature(header) ? int16_t(0) : state.transposition;
}

// Moves a natural pitch by a semitone if the key alters its class. With two sharps, C (60) misses
// 6 in the first round, then matches 1 in the second and becomes 61.
int16_t applyKeySignature(int16_t pitch, int16_t key)
{
    const int16_t k = toSignedKey(usableKeyCode(key));
    // The second modulo keeps the class in 0 to 11 for negative pitches as well.
    const int16_t pc = int16_t(((pitch % 12) + 12) % 12);
    // The raised classes F#, C#, G# ... by fifths from 6; the lowered ones Bb, Eb, Ab ... by
    // fourths from 10 (so B raised is the next C, C lowered the B below).
    int16_t altered = k > 0 ? 6 : 10;
    for (int16_t i = 0; i < std::abs(k); ++i) {
        if (k > 0 && (pc + 1) % 12 == altered)
            return int16_t(pitch + 1);
        if (k < 0 && (pc + 11) % 12 == altered)
            return int16_t(pitch - 1);
        altered = int16_t((altered + (k > 0 ? 7 : 5)) % 12);
    }
    return pitch;
}

int32_t pitchAt(Voice* header, int16_t y, int32_t tick, int16_t modifiers)
{
    if (isTablature(*header))
        return tabPitchAt(header, y);
    const StaffState state = staffStateAt(header, tick);
    const int32_t v = header->deviceToStaffY(y);
    const int32_t s = header->stepHeight != 0 ? std::abs(header->stepHeight) : 1;
    // The step whose line or space is at or above the point, above the top line as below it
    // (rounded down, not toward the top line); r is how far below it the point lies.
    const int32_t q = v >= 0 ? v / s : -((-v + s - 1) / s);
    const int32_t r = v - q * s;
    // Staff coordinates grow downward while steps grow upward, hence the subtraction. With
    // reference 45, s = 3 and v = 7, q is 2 and step 43 gives 12 * 6 + 2 = 74; r = 1 then lowers
    // it to 73 if half steps are on.
    const int32_t step = clefReferenceStep(state.clef, false) - q;
    int32_t pitch = 0;
    if (step >= 0) {
        pitch = applyKeySignature(int16_t(12 * (step / 7) + kDiatonic[step % 7]), state.key);
        const bool control = (modifiers & kControlKey) != 0;
        const bool turned = header->score && header->score->mode &&
                            (header->score->mode->scoreSetupOptions() & ScoreFrameState::kSetupHalfStepsWithControl);
        // Half steps are on unless Control is held; the setup option reverses this, and drum
        // staves have them regardless.
        const bool halfSteps = isDrumStaff(*header) || (turned ? control : !control);
        // The lower half of the way to the next step down: the half step below this one.
        if (halfSteps && r != 0 && r >= s / 2)
            pitch -= 1;
    }
    if (pitch < 0)
        return 0;
    if (pitch > 127)
        return 127;
    // The display transposition can carry the pitch out of the MIDI range too.
    return clampPitch(pitch - transpositionAt(*header, state));
}

// Lines stand for strings, and the pitch is interpolated between the tunings of neighbouring
// lines. Outside the staff it goes on rising or falling from the outer string, at a rate that
// follows the zoom.
int32_t tabPitchAt(Voice* header, int16_t y)
{
    const StaffInstrumentAttrib& instrument = instrumentOf(*header);
    const auto string = [&](int32_t i) { return int32_t(int8_t(instrument.strings[i])); };
    const int32_t d = 2 * (header->stepHeight != 0 ? header->stepHeight : 1);
    // One string a line: at most the record's twelve.
    const int32_t lines = std::clamp<int32_t>(sizeOf(*header).numLines, 1, StaffInstrumentAttrib::kStringCount);
    int32_t v = header->deviceToStaffY(y);
    // With four lines or fewer, the first string's line lies one line distance below coordinate 0.
    if (lines <= 4)
        v -= d;
    const Score* score = header->score;
    const double zoom = score && score->zoomDen != 0 ? double(score->zoomNum) / score->zoomDen : 1.0;
    const int32_t bottom = d * (lines - 1);
    int32_t pitch = 0;
    if (v < 0) {
        pitch = string(0) - int32_t(std::trunc(0.4999999 + (v / 2) * zoom));
    } else if (v > bottom) {
        pitch = string(lines - 1) + int32_t(std::trunc(0.4999999 + ((bottom - v) / 2) * zoom));
    } else {
        // i is the string below the point and i - 1 the one at or above it. With d = 6 and strings
        // 64 and 59, v = 0 gives 64 and v = 3 gives 59 + 3 * 5 / 6 = 61.
        const int32_t i = v / d + 1;
        if (i >= lines)
            pitch = string(lines - 1); // the bottom line itself
        else
            pitch = string(i) + ((d - v % d) * (string(i - 1) - string(i))) / d;
    }
    return clampPitch(pitch);
}

} // namespace lumetra
