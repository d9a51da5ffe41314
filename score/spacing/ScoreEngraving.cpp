/*
 * Lays out and draws the beams of a score in two passes that share one engraving object per score.
 * The layout pass goes from layOutBeams to layoutGroup, which fits a beam line over the group's
 * notes, cuts every stem of the chain to it and moves rests out of its way. The drawing pass,
 * drawGroup, takes the stored stem ends of the outer chords, records how many beams each chord
 * carries and sends beam segments and then stems to a sink. Layout must therefore have run before
 * drawing. Smaller y is higher throughout.
 */
#include "score/spacing/ScoreEngraving.h"

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/model/BeamPass.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreTime.h"
#include "score/model/StemPass.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/settings/ScSettingsSets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumetra {

namespace {

// The normal black head, whose tremolo beams stop short of the stems.
constexpr int16_t kBlackHeadSymbol = 9;

// At least 1, also without a staff, so that offsets multiplied by it do not vanish.
int32_t unitOf(const Voice* staff) { return staff ? std::max<int32_t>(staff->scaledUnit(), 1) : 1; }

bool isNoteChord(const Chord& c) { return (c.chordFlags & Chord::kNoteChord) != 0; }

bool hasStaffAttributes(const Voice* staff) { return staff && staff->score && staff->score->context; }

// The number of integer halvings that bring the denominator to 2 or less: 8 gives 2, 16 gives 3.
// recordChord takes one off to get the beams, so an eighth has one and a 16th two.
int32_t halvingsDownTo2(int32_t denominator)
{
    int32_t n = 0;
    for (int32_t v = denominator; v > 2; v /= 2)
        ++n;
    return n;
}

// The extreme y over the notes of a chord: the highest (smallest y) or the lowest.
int32_t extremeY(const Chord& chord, bool highest)
{
    const int32_t s = chord.staff ? chord.staff->stepHeight : 0;
    int32_t y = highest ? INT32_MAX : INT32_MIN;
    for (El* e = chord.next; e && e->isKindOf(kElNote); e = e->next) {
        const int32_t ny = static_cast<Note*>(e)->step * s;
        y = highest ? std::min(y, ny) : std::max(y, ny);
    }
    // A chord without notes leaves the starting value in place; 0 stands in for it so that later
    // sums cannot overflow.
    return y == INT32_MAX || y == INT32_MIN ? 0 : y;
}

} // namespace

ScoreEngraving::ScoreEngraving(Score* owner) : score(owner) {}

// The window's chord style switches, as the passes read them.
uint16_t ScoreEngraving::styleSwitches() const { return score && score->mode ? score->mode->styleSwitches() : 0; }

// Interpolates between the two ends and extends the line beyond them: from (0, 0) to (100, 50), x
// 40 gives 20 and x 120 gives 60. Ends at the same x would divide by zero, so the first end's y is
// used.
int32_t ScoreEngraving::lineYAt(int32_t x) const
{
    if (line[1].x == line[0].x)
        return line[0].y;
    return int32_t(line[0].y + double(x - line[0].x) * double(line[1].y - line[0].y) / double(line[1].x - line[0].x));
}

// The height of one beam in score units, at least 1. With a unit of 10 and a size of 100 percent,
// factor 2.0 gives 20; at 50 percent it gives 10. In page mode the painter's figure wins when it
// is positive.
int32_t ScoreEngraving::beamThickness(float factor) const
{
    const int32_t e = score ? score->unitCopy : int32_t(scoreUnit());
    // Beams are as thick as the staff's size makes its symbols.
    factor = factor * float(ScDimInfo::current()->percent) / 100.0f;
    // Page mode draws whole device pixels; the layout reckons with what will be drawn.
    if (score && score->pageMode())
        if (ScorePainter* painter = scorePainter())
            if (const int32_t units = painter->pageBeamThickness(*score, factor * float(e)); units > 0)
                return units;
    return std::max<int32_t>(int32_t(factor * float(e)), 1);
}

// 2.0 for normal chords and 1.2 for small or grace chords; beam type 3 adds 1.0 to either.
float ScoreEngraving::thicknessFactorOf(const Chord& chord, bool grace, int16_t beamType)
{
    const bool small = (chord.chordFlags & kChordSmall) || grace;
    return (small ? 1.2f : 2.0f) + (beamType == 3 ? 1.0f : 0.0f);
}

// The height of the main beam with all further beams under it, one gap before each. With a beam of
// 20 and a gap of 10, a group that reaches 16ths is 20 + 1 * 30 = 50 high.
int32_t ScoreEngraving::stackHeight() const
{
    int32_t n = 0;
    for (const uint16_t bit : {kSecondBeam, kThirdBeam, kFourthBeam, kFifthBeam})
        if (shapeFlags & bit)
            ++n;
    const int32_t t = beamThickness(thicknessFactor), g = beamThickness(1.0f);
    return t + n * (t + g);
}

// Walks the beam chain, fills shapeFlags and the slope limits, and returns the last chord that
// counts for the beam, or null. Layout calls it with record false, which leaves count and isGrace
// as the caller set them; drawing calls it with record true to fill the per-chord arrays as well.
Chord* ScoreEngraving::collect(Chord& first, bool record)
{
    const Voice* staff = first.staff;
    // Slope ratios are 100 * width / rise, so a larger ratio is a flatter beam. A minimum of 300
    // lets the beam rise by a third of its width, 1000 by only a tenth; above 800, less than an
    // eighth, limitSlope levels it.
    minSlopeRatio = (beamFlags & kFlatterSlopes) ? 1000 : 300;
    flatSlopeRatio = 800;
    // With a limit of 0 every slope whose ratio is at least 1 counts as flat enough to level.
    if (hasStaffAttributes(staff) && (quantizeOf(*staff).quantize.flags & kStaffFlatBeams))
        flatSlopeRatio = 0;
    shapeFlags = 0;
    tremolo = 0;
    if (record) {
        count = 0;
        isGrace = first.getKind() == kElGraceChord || (first.flags & kChordOwnGroup) ? 1 : 0;
    }
    const bool restsBeamed = (styleSwitches() & kStyleRestsInBeams) != 0;
    Chord* last = nullptr;
    bool restSeen = false;
    bool tremoloHead = false;
    for (Chord* c = &first; c; c = c->nextInBeam) {
        // The first tremolo chord settles the further beams by its own flags. From then on
        // tremoloHead stays set, so the durations of later chords add none.
        if (!tremoloHead && (c->flags & kChordTremolo)) {
            tremoloHead = true;
            if (c->duration >= kScoreTicksPerQuarter)
                tremolo = 1;
            if (c->flags & kChordTremolo1)
                shapeFlags |= kSecondBeam;
            if (c->flags & kChordTremolo2)
                shapeFlags |= kThirdBeam;
            if (c->flags & kChordTremolo3)
                shapeFlags |= kFourthBeam;
        } else if (!tremoloHead) {
            // The thresholds add up: a denominator of 64 sets the second, third and fourth beam
            // bits, which stackHeight counts one by one.
            const int32_t v = getNoteValueDenominator(c->duration);
            if (v > 15)
                shapeFlags |= kSecondBeam;
            if (v > 31)
                shapeFlags |= kThirdBeam;
            if (v > 63)
                shapeFlags |= kFourthBeam;
            if (v > 127)
                shapeFlags |= kFifthBeam;
        }
        if (!isNoteChord(*c)) {
            const El* rest = c->restMember();
            const int32_t v = getNoteValueDenominator(c->duration);
            if (rest && !rest->isHidden()) {
                if (v >= 64)
                    shapeFlags |= kShortRest;
                if (v >= 128)
                    shapeFlags |= kRest128;
            }
            restSeen = true;
        } else if (restSeen) {
            // Set as soon as a note chord follows a rest in the chain.
            shapeFlags |= kRestBeforeLast;
        }
        // Rests count as beam members only when the style beams them, so the chord returned is a
        // note chord otherwise.
        if (isNoteChord(*c) || restsBeamed) {
            if (record)
                recordChord(*c, tremoloHead && c == &first);
            last = c;
        }
    }
    // Limiting compares neighbours, so it has to wait until all chords are recorded.
    if (record)
        limitBeamCounts(hasStaffAttributes(staff) && (quantizeOf(*staff).quantize.flags & kStaffBreakAtBeats));
    // The first chord of the chain alone gives the group's direction, even when later stems point
    // the other way.
    if (first.chordFlags & Chord::kStemUp)
        shapeFlags |= kStemsUp;
    else
        shapeFlags |= kStemsDown;
    return last;
}

void ScoreEngraving::recordChord(Chord& chord, bool isTremoloHead)
{
    // Further chords are dropped here, and drawGroup draws nothing once count has reached
    // kMaxChords, so a cut-off group is never drawn.
    if (count >= kMaxChords)
        return;
    Record& r = chords[count];
    r = Record();
    const bool inTremolo = tremolo || (chord.flags & kChordTremolo);
    // The highest tremolo flag decides: none gives one beam, the third gives four.
    if (isTremoloHead) {
        r.ownBeams = (chord.flags & kChordTremolo3) ? 4 : (chord.flags & kChordTremolo2) ? 3
                     : (chord.flags & kChordTremolo1)                                   ? 2
                                                                                        : 1;
        r.breakAfter = chord.nextInBeam == nullptr;
        r.offBeat = tremolo;
    } else if (inTremolo && count > 0) {
        // The previous chord's counts are still unlimited at this point, so the head's number is
        // handed on through the whole tremolo.
        r.ownBeams = chords[count - 1].leftBeams;
        r.breakAfter = chord.nextInBeam == nullptr;
        r.offBeat = tremolo;
    } else {
        // Denominator 16 halves three times, which gives two beams; a quarter gives 1 - 1 = 0, and
        // the floor keeps longer values from going negative.
        r.ownBeams = uint8_t(std::max(halvingsDownTo2(getNoteValueDenominator(chord.duration)) - 1, 0));
        int32_t beatStart = chord.time, beatLength = 0;
        if (score) {
            // Without a bar grid the chord is taken to start its own beat, with a beat length of
            // 0, and recording goes on.
            try {
                ScMeasureGrid& grid = score->barGrid(chord.time);
                beatStart = grid.beatStart;
                beatLength = grid.beatLength;
            } catch (const ScoreError&) {
                beatLength = 0;
            }
        }
        r.breakAfter = isGroupBoundaryAfter(chord.time - beatStart, chord.duration, beatLength, false);
        r.offBeat = isOffBeat(chord.time - beatStart, chord.duration);
    }
    r.rightBeams = r.leftBeams = r.ownBeams;
    r.stemUp = (chord.chordFlags & Chord::kStemUp) != 0;
    r.slashed = (chord.flags & 0x0200) != 0;
    const int32_t u = unitOf(chord.staff);
    // The base x leaves out the stem offset, which is kept beside it in stemShift; users add the
    // two to get the stem's x.
    stemBase[count] = ScPoint{int32_t(std::trunc(chord.x)), lumetra::stemBase(chord, styleSwitches())};
    stemShift[count] = int16_t(chord.stemOffset * u);
    recorded_[count] = &chord;
    ++count;
}

// Turns each chord's own beam count into what it shares with its left and right neighbour. Eighth,
// 16th, 16th, eighth start with 1, 2, 2, 1 and end with left/right counts 0/1, 1/2, 2/1, 1/0. A
// group with tremolo set keeps its full counts on both sides, including the outer ones.
void ScoreEngraving::limitBeamCounts(bool breakAtBeats)
{
    if (count == 0 || tremolo)
        return;
    chords[0].leftBeams = 0;
    chords[count - 1].rightBeams = 0;
    // Left counts are settled first, against the neighbour's right count; the second loop then
    // trims the right counts to the settled left ones, so both sides of each pair agree.
    for (int32_t i = 1; i < count; ++i)
        chords[i].leftBeams = std::min(chords[i].leftBeams, chords[i - 1].rightBeams);
    for (int32_t i = 0; i + 1 < count; ++i)
        chords[i].rightBeams = std::min(chords[i].rightBeams, chords[i + 1].leftBeams);
    if (breakAtBeats && !isGrace)
        for (int32_t i = 0; i + 1 < count; ++i)
            if (chords[i].breakAfter) {
                // One beam fewer crosses the beat: three become two. The floor of 1 keeps the main
                // beam running through.
                chords[i].rightBeams = uint8_t(std::max(chords[i].rightBeams - 1, 1));
                chords[i + 1].leftBeams = uint8_t(std::max(chords[i + 1].leftBeams - 1, 1));
            }
    // A chord with more beams than reach it gets a stub: right, or left when it is off the
    // beat and not the first.
    for (int32_t i = 0; i < count; ++i) {
        Record& r = chords[i];
        if (r.ownBeams <= std::max(r.leftBeams, r.rightBeams))
            continue;
        // The last of several chords gets its stub on the left even on the beat, as nothing
        // follows on its right. In a dotted eighth and a 16th, the 16th owns two beams, shares one
        // and so gets a left count of 2.
        if (r.offBeat && i > 0)
            r.leftBeams = r.ownBeams;
        else if (i + 1 < count || i == 0)
            r.rightBeams = r.ownBeams;
        else
            r.leftBeams = r.ownBeams;
    }
}

// Sets the stem lengths, beam thickness and column width for the group. It reads shapeFlags and
// isGrace, so collect must have run and isGrace must be set. Both beamLine and drawGroup need it
// before they ask for a thickness.
void ScoreEngraving::setBeamLengths(const Chord& first)
{
    const Voice* staff = first.staff;
    const int32_t u = unitOf(staff);
    const bool small = (first.chordFlags & kChordSmall) || isGrace;
    const int32_t lineDistance = staffDim(staff, kDimLineDistance);
    const int32_t step = staffDim(staff, kDimStepHeight);
    if (small) {
        beamStemLen = staffDim(staff, kDimSmallBeamStemLength);
        minStemLen = staffDim(staff, kDimSmallStemLength);
    } else {
        beamStemLen = staffDim(staff, kDimBeamStemLength) - lineDistance;
        minStemLen = staffDim(staff, kDimStemLength);
    }
    if (first.chordFlags & kChordStemForced) {
        beamStemLen -= 2 * u;
        minStemLen -= 2 * u;
    }
    middleGap = 2 * lineDistance;
    // From three beams on, the length is replaced and not adjusted, so the small or forced length
    // set above no longer counts for beamStemLen; minStemLen keeps it.
    if (shapeFlags & (kThirdBeam | kFourthBeam | kFifthBeam))
        beamStemLen = staffDim(staff, kDimBeamStemLength) - step;
    if (shapeFlags & kFourthBeam)
        middleGap += step;
    if (shapeFlags & kFifthBeam) {
        middleGap += step;
        beamStemLen += step;
    }
    thicknessFactor = thicknessFactorOf(first, isGrace, beamType);
    columnWidth = small ? staffDim(staff, kDimGraceColumnWidth) : staffDim(staff, kDimColumnWidth);
}

// Levels a nearly flat line or cuts a steep one, and returns whether the line is level. At a width
// of 1000, a rise of 100 has ratio 1000, above 800, and is levelled; a rise of 500 has ratio 200,
// below 300, and is cut to 333.
bool ScoreEngraving::limitSlope(bool flatStaff)
{
    const int32_t dx = line[1].x - line[0].x;
    const int32_t dy = line[1].y - line[0].y;
    // Level ends: already flat, nothing to divide by.
    if (dy == 0 || dx <= 0)
        return dy == 0;
    const int32_t r = int32_t(100LL * dx / std::abs(dy));
    const bool up = stemsUp();
    // The end farther from the heads stays: the higher one for stems up, the lower one for stems
    // down. The other end then moves outward, so neither end stem gets shorter.
    const int32_t keep = up ? (line[0].y <= line[1].y ? 0 : 1) : (line[0].y >= line[1].y ? 0 : 1);
    if (r > flatSlopeRatio && (flatStaff || !(beamFlags & kKeepSlanted))) {
        line[1 - keep].y = line[keep].y;
        return true;
    }
    if (r < minSlopeRatio) {
        const int32_t rise = int32_t(100LL * dx / minSlopeRatio);
        line[1 - keep].y = line[keep].y + (line[1 - keep].y > line[keep].y ? rise : -rise);
    }
    return false;
}

// Moves a level beam to a height where it sits well with the staff lines. Inside the staff it goes
// to the nearest line without leaving the staff: at a line distance of 20, y 27 becomes 20 and y
// 33 becomes 40. Outside, but with its stack still reaching in, it goes by steps of a beam and two
// units; clear of the staff it stays put.
int32_t ScoreEngraving::snapFlatBeam(int32_t y) const
{
    const Voice* staff = count > 0 && recorded_[0] ? recorded_[0]->staff : nullptr;
    const int32_t ld = std::max<int32_t>(staffDim(staff, kDimLineDistance), 1);
    const int32_t height = staffDim(staff, kDimStaffHeight);
    const int32_t e = score ? score->unitCopy : int32_t(scoreUnit());
    const int32_t t = beamThickness(thicknessFactor);
    const int32_t h = stackHeight();
    const int32_t pitch = std::max(t + 2 * e, 1);
    auto nearest = [](int32_t v, int32_t m) { return int32_t(std::lround(double(v) / m)) * m; };
    if (stemsUp()) {
        if (y > 0)
            return std::max(nearest(y, ld), 0);
        if (y + h > 0)
            return nearest(y, pitch);
        return y;
    }
    if (y < height)
        return std::min(nearest(y, ld), height);
    if (y - h < height)
        return height + nearest(y - height, pitch) - e;
    return y;
}

// Finds the beam line for the group: ends from the outer notes, then a turn for inner stems, the
// slope limits, the reach into the staff and, for a level line, snapping. The order matters,
// because each step works on the line the one before it left.
void ScoreEngraving::beamLine(Chord& first, Chord& last)
{
    setBeamLengths(first);
    const Voice* staff = first.staff;
    const int32_t u = unitOf(staff);
    const bool up = stemsUp();
    const int32_t lineDistance = staffDim(staff, kDimLineDistance);
    line[0].x = int32_t(std::trunc(first.x + float(first.stemOffset * u)));
    line[1].x = int32_t(std::trunc(last.x + float(last.stemOffset * u)));
    firstNoteY = extremeY(first, up);
    lastNoteY = extremeY(last, up);
    // Notes on the beam's far side of the staff use minStemLen, the others beamStemLen. With stems
    // up and a line distance of 20, a note at y 70 uses minStemLen and one at 60 does not.
    auto endFor = [&](int32_t noteY) {
        if (up)
            return noteY - (noteY > 3 * lineDistance ? minStemLen : beamStemLen);
        return noteY + (noteY < lineDistance ? minStemLen : beamStemLen);
    };
    line[0].y = endFor(firstNoteY);
    line[1].y = endFor(lastNoteY);
    bool forcedFlat = false;
    if (lastNoteY < firstNoteY) {
        shapeFlags |= kRising;
        // The two stem lengths can tilt the line against the notes. With minStemLen 80 and
        // beamStemLen 60, stems up and notes at 70 and 60, the ends are -10 and 0: the notes rise
        // but the line falls, so it is levelled at -10.
        if (line[1].y > line[0].y) {
            line[1].y = line[0].y;
            forcedFlat = true;
        }
    } else if (lastNoteY > firstNoteY) {
        shapeFlags |= kFalling;
        if (line[0].y > line[1].y) {
            line[0].y = line[1].y;
            forcedFlat = true;
        }
    }
    // Inner stems keep at least the beamed length: the line turns about the end opposite the
    // contour.
    const ScPoint unturned[2] = {line[0], line[1]};
    collision = 0;
    // The starting value doubles as the mark for no inner notes, which the levelling step below
    // tests.
    innerNoteY = int16_t(up ? INT16_MAX : INT16_MIN);
    for (Chord* c = first.nextInBeam; c && c != &last; c = c->nextInBeam) {
        if (!isNoteChord(*c))
            continue;
        const int32_t noteY = extremeY(*c, up);
        innerNoteY = int16_t(up ? std::min<int32_t>(innerNoteY, noteY) : std::max<int32_t>(innerNoteY, noteY));
        const int32_t sx = int32_t(std::trunc(c->x + float(c->stemOffset * u)));
        const int32_t target = up ? noteY - beamStemLen : noteY + beamStemLen;
        const int32_t at = lineYAt(sx);
        // This stem is already long enough. Each correction moves the line farther from the heads
        // over all stems between the ends, so stems passed earlier stay long enough.
        if (up ? at <= target : at >= target)
            continue;
        collision = 1;
        const int32_t pivot = (shapeFlags & kRising) ? 1 : 0;
        const int32_t other = 1 - pivot;
        // A stem standing on the pivot cannot be helped by turning, and the division would be by
        // zero, so the whole line moves.
        if (sx == line[pivot].x) {
            line[0].y += target - at;
            line[1].y += target - at;
        } else {
            // Puts the far end where the line meets the target at this stem: pivot (0, 0), far end
            // at x 100, stem at x 50 and target -30 give a far end at -60.
            line[other].y = int32_t(line[pivot].y + double(target - line[pivot].y) * (line[other].x - line[pivot].x) /
                                                        double(sx - line[pivot].x));
        }
    }
    const bool flatStaff = flatSlopeRatio == 0;
    bool flat = forcedFlat || line[0].y == line[1].y;
    if (!forcedFlat && !collision)
        flat = limitSlope(flatStaff);
    // Turned for an inner stem near one end (a run of steps, a squeezed bar), the line can
    // stand almost upright: one steeper than the steepest slope allowed is made level, clear
    // of the inner notes, as a level beam always is.
    if (collision && !flat &&
        int64_t(100) * (line[1].x - line[0].x) < int64_t(minSlopeRatio) * std::abs(line[1].y - line[0].y)) {
        // Level from the ends as the notes gave them, not from the turned far end.
        line[0] = unturned[0];
        line[1] = unturned[1];
        flat = true;
    }
    if (flat) {
        // The level line takes the end farther from the heads, then moves on until the outermost
        // inner note has its beamed length too.
        int32_t y = up ? std::min(line[0].y, line[1].y) : std::max(line[0].y, line[1].y);
        if (innerNoteY != (up ? INT16_MAX : INT16_MIN))
            y = up ? std::min<int32_t>(y, innerNoteY - beamStemLen) : std::max<int32_t>(y, innerNoteY + beamStemLen);
        line[0].y = line[1].y = y;
    }
    if (!isGrace) {
        const int32_t height = staffDim(staff, kDimStaffHeight);
        if (up) {
            // The beam must reach at least middleGap into the staff from the heads' side, however
            // far off the notes lie. With a staff height of 80 and a gap of 40, ends at 50 and 30
            // both move up by 10; moving them together keeps the slope.
            const int32_t limit = height - middleGap;
            const int32_t excess = std::max(line[0].y, line[1].y) - limit;
            if (excess > 0) {
                line[0].y -= excess;
                line[1].y -= excess;
            }
        } else {
            const int32_t excess = middleGap - std::min(line[0].y, line[1].y);
            if (excess > 0) {
                line[0].y += excess;
                line[1].y += excess;
            }
        }
    }
    if (line[0].y == line[1].y) {
        const int32_t t = std::max(beamThickness(thicknessFactor), 1);
        const int32_t y = int32_t(std::lround(double(line[0].y) / t)) * t;
        line[0].y = line[1].y = snapFlatBeam(y);
    }
}

// Sets the stem ends of one beam chain, starting from its head. Groups that are not beamed, or in
// which fewer than two chords count, get ordinary stems from computeStems. Fixed drum heights
// replace the computed line, and stored stem ends in page mode come after and override both.
void ScoreEngraving::layoutGroup(Chord& head)
{
    DimScope dims(head.staff, false);
    const uint16_t style = styleSwitches();
    const bool beamed = head.isBeamed((style & kStyleRestsInBeams) != 0);
    for (Chord* c = &head; c; c = c->nextInBeam)
        c->inDrawnBeam = beamed;
    if (!beamed) {
        computeStems(head, style, false);
        return;
    }
    // collect does not touch these when it does not record, and the engraving object still holds
    // the previous group's values, so they are reset here before setBeamLengths reads isGrace.
    count = 0;
    isGrace = head.getKind() == kElGraceChord || (head.flags & kChordOwnGroup) ? 1 : 0;
    Chord* first = nullptr;
    for (Chord* c = &head; c && !first; c = c->nextInBeam)
        if (isNoteChord(*c) || (style & kStyleRestsInBeams))
            first = c;
    Chord* last = collect(head, false);
    if (!first || !last || first == last) {
        computeStems(head, style, false);
        return;
    }
    beamLine(*first, *last);
    const Voice* staff = head.staff;
    if (first->getKind() != kElGraceChord && hasStaffAttributes(staff) && (drumOf(*staff).flags & 0x0008)) {
        const StaffDrumAttrib& drum = drumOf(*staff);
        const int32_t u = unitOf(staff);
        line[0].y = line[1].y = ((first->chordFlags & Chord::kStemUp) ? drum.fixedUp : drum.fixedDown) * u;
    }
    const int32_t u = unitOf(staff);
    // In page mode a stored stem end at either end chord replaces that end.
    if (score && score->pageMode()) {
        int32_t stored = 0;
        if (storedStemEnd(*first, stored))
            line[0].y = stored;
        if (storedStemEnd(*last, stored))
            line[1].y = stored;
    }
    // A group ending on another staff: the line's end follows that staff's position.
    if (last->staff && staff && last->staff != staff)
        line[1].y += int32_t(last->staff->y - staff->y);
    const int32_t step = staff ? staff->stepHeight : 1;
    const Chord* lastNote = nullptr;
    for (Chord* c = &head; c; c = c->nextInBeam) {
        // Rests in the chain get a stem end as well, which the clearance below is measured from.
        // drawGroup later reads the outer chords' ends as its beam line.
        c->stem.x = int32_t(std::trunc(c->x + float(c->stemOffset * u)));
        c->stem.y = lineYAt(c->stem.x);
        c->chordFlags |= Chord::kStemDraggable;
        if (isNoteChord(*c))
            lastNote = c;
        auto* rest = static_cast<Rest*>(c->restMember());
        if (!rest)
            continue;
        // A rest under the beam moves clear of it by whole, even note steps, by as many beams
        // as its value (with rests beamed) or its neighbours' would carry.
        const bool restsBeamed = (style & kStyleRestsInBeams) != 0;
        int32_t value = c->duration;
        // Between two neighbours the shorter value counts, so the rest clears the beams of the
        // busier side.
        if (!restsBeamed && c->nextInBeam)
            value = lastNote ? std::min(c->nextInBeam->duration, lastNote->duration) : c->nextInBeam->duration;
        const int32_t t = beamThickness(thicknessFactor);
        int32_t clearance = 3 * u + t + (restsBeamed ? 2 * u : 0);
        // Adds a beam and a gap for each halving beyond an eighth: a 32nd goes from 32 over 16 to
        // 8 and adds two.
        for (int32_t v = getNoteValueDenominator(value); v > 8; v /= 2)
            clearance += t + beamThickness(1.0f);
        // The rest is measured without its shift, which is then put back, so an earlier shift does
        // not affect the overlap found here.
        const int16_t shift = rest->verticalShift;
        rest->verticalShift = 0;
        ScRect box;
        const bool measured = rest->getBounds(box, 1) && !box.isEmpty();
        rest->verticalShift = shift;
        if (!measured || step <= 0)
            continue;
        auto evenUp = [](int32_t n) { return n % 2 == 0 ? n : n + 1; };
        if (c->chordFlags & Chord::kStemUp || stemsUp()) {
            if (box.top < c->stem.y + clearance) {
                // An overlap of 25 with steps of 10 rounds up to 3 steps and then to 4. An even
                // number keeps the rest's position relative to the staff lines. An overlap of a
                // staff height or more goes into the free vertical shift instead.
                const int32_t d = c->stem.y + clearance - box.top;
                if (d < staffDim(staff, kDimStaffHeight))
                    rest->position = int8_t(rest->position + evenUp((d + step - 1) / step));
                else
                    rest->verticalShift = int16_t(rest->verticalShift + d);
            }
        } else if (box.bottom > c->stem.y - clearance) {
            const int32_t d = box.bottom - (c->stem.y - clearance);
            rest->position = int8_t(rest->position - evenUp((d + step - 1) / step));
        }
    }
    turnCollidingStems(head);
}

// Passes one beam piece to the sink and, when stems point both ways, lets the stems of the given
// chords reach it. The chord range is clipped to the recorded chords.
void ScoreEngraving::segment(BeamSink& sink, ScPoint from, ScPoint to, int32_t direction, int32_t level,
                             int32_t thickness, int32_t gap, int32_t firstChord, int32_t lastChord)
{
    sink.beamSegment(from, to, direction, level, thickness, gap);
    if (!mixedStems_)
        return;
    // Where the segment's body lies over each stem it crosses, stacked as the drawing stacks
    // it: a stem up reaches the body's top, a stem down its bottom, the farthest one winning.
    // Page mode stacks by whole pixels: a beam and a gap (see the drawing).
    const int32_t step = score && score->pageMode() ? thickness + gap : thickness + 2 * stackUnit;
    // With a beam of 20 and a stack unit of 10, outside page mode, level 1 lies 40 from the main
    // beam, toward the heads when direction is that of the stem.
    const int32_t shift = level * direction * step;
    for (int32_t i = std::max(firstChord, 0); i <= lastChord && i < count; ++i) {
        const int32_t x = stemBase[i].x + stemShift[i];
        if (x < std::min(from.x, to.x) || x > std::max(from.x, to.x))
            continue;
        const int32_t y = (from.x == to.x ? from.y
                                          : int32_t(from.y + double(x - from.x) * double(to.y - from.y) /
                                                                 double(to.x - from.x))) +
                          shift;
        const int32_t top = direction > 0 ? y : y - thickness;
        const int32_t bottom = direction > 0 ? y + thickness : y;
        stemReach_[i] = chords[i].stemUp ? std::min(stemReach_[i], top) : std::max(stemReach_[i], bottom);
    }
}

// Draws the main beam, then the further beams level by level, and collects in stemReach_ how far
// each stem must run. The caller must have set line, stackUnit and the recorded arrays.
void ScoreEngraving::drawBeams(BeamSink& sink, ScPoint from, ScPoint to)
{
    const int32_t e = score ? score->unitCopy : int32_t(scoreUnit());
    // The length of a stub, shorter the more beams there are; the later tests win, so a tremolo
    // uses 3 units whatever its beams.
    int32_t k = 7 * e;
    if (shapeFlags & kThirdBeam)
        k = 6 * e;
    if (shapeFlags & kFourthBeam)
        k = 5 * e;
    if (tremolo)
        k = 3 * e;
    // Only a group with tremolo set still has outward counts at its outer chords, since
    // limitBeamCounts clears them otherwise; its beams stick out past both ends.
    if (count > 0 && chords[0].leftBeams > 1)
        from.x -= k;
    if (count > 0 && chords[count - 1].rightBeams > 1)
        to.x += k;
    if (score && score->pageMode()) {
        from.y = sink.throughDevice(from.y);
        to.y = sink.throughDevice(to.y);
    }
    // A difference under 4 is drawn level.
    if (std::abs(from.y - to.y) < 4)
        from.y = to.y;
    const bool up = stemsUp();
    const int32_t direction = up ? 1 : -1;
    const int32_t t = beamThickness(thicknessFactor);
    const int32_t gap = beamThickness(1.0f);
    // Stems meet the beam line; stems that point both ways each run on to the farthest beam
    // over them on their side (in a group of one direction every beam lies between the main
    // beam and the heads).
    mixedStems_ = false;
    for (int32_t i = 1; i < count && !mixedStems_; ++i)
        mixedStems_ = chords[i].stemUp != chords[0].stemUp;
    // Each stem starts out ending on the beam line as the caller left it; segment only moves these
    // ends when the stems are mixed.
    for (int32_t i = 0; i < count; ++i)
        stemReach_[i] = lineYAt(stemBase[i].x + stemShift[i]);
    segment(sink, from, to, direction, 0, t, gap, 0, count - 1);
    const ScPoint a = from, b = to;
    // Further beams follow the main beam as drawn, with its ends lengthened and rounded, so that
    // they stay parallel to it.
    auto yAt = [&](int32_t x) {
        return a.x == b.x ? a.y : int32_t(a.y + double(x - a.x) * double(b.y - a.y) / double(b.x - a.x));
    };
    int32_t maxBeams = 1;
    for (int32_t i = 0; i < count; ++i)
        maxBeams = std::max<int32_t>(maxBeams, std::max(chords[i].leftBeams, chords[i].rightBeams));
    // Further beams stack from the main beam toward the heads of the chord they start on:
    // each direction counts its own levels, a new one each time a level starts on it.
    upLevel = downLevel = 0;
    upLevelKey = downLevelKey = 0;
    auto levelFor = [this](int32_t i, int32_t v, int32_t& dir) {
        const bool upward = chords[i].stemUp != 0;
        dir = upward ? 1 : -1;
        int16_t& level = upward ? upLevel : downLevel;
        int16_t& key = upward ? upLevelKey : downLevelKey;
        // The keys start at 0 and v at 2, so the first piece in a direction opens level 1. Later
        // pieces of the same v in that direction share the level.
        if (key != v) {
            key = int16_t(v);
            ++level;
        }
        return int32_t(level);
    };
    // Eighth, 16th, 16th, eighth have one piece at v 2, from the second chord to the third; the
    // left count of the third adds no stub because the second already reaches it.
    for (int32_t v = 2; v <= maxBeams; ++v) {
        for (int32_t i = 0; i < count; ++i) {
            const Record& r = chords[i];
            const int32_t x = stemBase[i].x + stemShift[i];
            const bool joinsNext = i + 1 < count && chords[i + 1].leftBeams >= v;
            int32_t dir = direction;
            if (r.rightBeams >= v && joinsNext) {
                const int32_t level = levelFor(i, v, dir);
                const int32_t x2 = stemBase[i + 1].x + stemShift[i + 1];
                segment(sink, ScPoint{x, yAt(x)}, ScPoint{x2, yAt(x2)}, dir, level, t, gap, i, i + 1);
            } else if (r.rightBeams >= v) {
                // A stub to the right; the last chord's reaches the line's end.
                const int32_t level = levelFor(i, v, dir);
                const int32_t x2 = i + 1 < count || b.x <= x ? x + k : b.x;
                segment(sink, ScPoint{x, yAt(x)}, ScPoint{x2, yAt(x2)}, dir, level, t, gap, i, i);
            }
            // A left stub is needed only where the previous chord's beam does not arrive; without
            // this test a joined beam would be drawn twice.
            if (r.leftBeams >= v && (i == 0 || chords[i - 1].rightBeams < v)) {
                const int32_t level = levelFor(i, v, dir);
                const int32_t x0 = x - k;
                segment(sink, ScPoint{x0, yAt(x0)}, ScPoint{x, yAt(x)}, dir, level, t, gap, i, i);
            }
        }
    }
}

// Draws one beam chain from the stem ends that layoutGroup stored. It draws nothing for fewer than
// two recorded chords or when the record arrays are full.
void ScoreEngraving::drawGroup(Chord& head, BeamSink& sink)
{
    const Voice* staff = head.staff;
    if (hasStaffAttributes(staff) && (instrumentOf(*staff).flags & 0x4))
        return;
    DimScope dims(staff, false);
    Chord* last = collect(head, true);
    if (count >= kMaxChords || count < 2 || !last)
        return;
    // The first recorded chord can lie after the head, when the chain opens with a rest that is
    // not beamed.
    setBeamLengths(*recorded_[0]);
    const Chord& first = *recorded_[0];
    const Chord& end = *recorded_[count - 1];
    ScPoint from{first.stem.x, first.stem.y};
    ScPoint to{end.stem.x, end.stem.y};
    const int32_t u = unitOf(staff);
    if (tremolo && count == 2 && first.next && first.next->getKind() == kElNote &&
        noteHeadRow(static_cast<const Note*>(first.next)->getHeadSymbol()).symbol == kBlackHeadSymbol) {
        from.x += 5 * u;
        to.x -= 5 * u;
    }
    // The beam's body lies on the side given by the group's direction, so an end stem pointing the
    // other way must meet its opposite edge. With a thickness of 20 and a last stem up ending at
    // 100, the line goes to 120 and the body covers 100 to 120.
    if (chords[0].stemUp != chords[count - 1].stemUp) {
        const int32_t t = beamThickness(thicknessFactor);
        to.y += chords[count - 1].stemUp ? t : -t;
    }
    line[0] = from;
    line[1] = to;
    stackUnit = u;
    drawBeams(sink, from, to);
    // Stems come after all beams, because stemReach_ is final only then. Rests and chords marked
    // stemless have none.
    for (int32_t i = 0; i < count; ++i) {
        const Chord& c = *recorded_[i];
        if (!isNoteChord(c) || (c.chordFlags & Chord::kNoStem))
            continue;
        sink.stem(c, stemBase[i].x + stemShift[i], stemBase[i].y, stemReach_[i]);
    }
}

// Makes the engraving object on first use and keeps it with the score. The global beam settings
// are read again on each call, so a change takes effect at the next layout or drawing that comes
// through here.
ScoreEngraving& engravingOf(Score& score)
{
    if (!score.engraving)
        score.engraving = std::make_shared<ScoreEngraving>(&score);
    ScoreEngraving& engraving = *score.engraving;
    engraving.beamType = ScBeamSet::global().thickBeams;
    engraving.beamFlags = ScBeamSet::global().flags;
    return engraving;
}

// Lays out all beam groups of the staves in the mask, which has one bit per staff and 32 staves to
// a word: staff 35 is bit 3 of word 1. A null mask selects all staves. The index also advances
// over skipped staves, so the bits keep matching.
void layOutBeams(Score& score, const uint32_t* staffMask)
{
    ScoreEngraving& engraving = engravingOf(score);
    int32_t index = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff, ++index) {
        if (staffMask && !(staffMask[index / 32] & (1u << (index % 32))))
            continue;
        // Only group heads start a layout; the other chords are reached through the head's chain,
        // and laying them out again would treat part of a group as a whole one.
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->isKindOf(kElChord) && !(e->flags & Chord::kPlaceholder) &&
                (static_cast<Chord*>(e)->chordFlags & Chord::kBeamGroupHead)) {
                auto* chord = static_cast<Chord*>(e);
                // layoutGroup takes its units and distances from the head's staff, so a missing
                // one is filled in first.
                if (!chord->staff)
                    chord->staff = staff;
                engraving.layoutGroup(*chord);
            }
    }
}

} // namespace lumetra
