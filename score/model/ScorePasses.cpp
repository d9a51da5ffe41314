/*
 * Calls the separate passes over a score in their working order. runRebuildPasses settles
 * accidentals, beam groups, chord links and stem directions for a range; layOutChords walks the
 * chords of the masked staves and places their heads, accidentals and stems.
 */
#include "score/model/ScorePasses.h"

#include "score/elements/Chord.h"
#include "score/model/AccidentalPass.h"
#include "score/model/BeamPass.h"
#include "score/model/ChordLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/StemPass.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"
#include "score/symbols/LayoutValues.h"

namespace lumetra {

namespace {

bool selected(const uint32_t* mask, int32_t number)
{
    // A null mask selects every staff. With a mask, staff 37 is bit 5 (37 % 32) of word 1 (37 /
    // 32), and numbers outside 0 to 127 are never selected.
    return !mask || (number >= 0 && number < 128 && (mask[number / 32] & (1u << (number % 32))));
}

} // namespace

void runRebuildPasses(Score& score, const uint32_t* staffMask, int32_t from, int32_t to, bool fullRebuild)
{
    runAccidentalPass(score, staffMask, from, to);
    // Beaming and linking are given no staff mask, and linking no range either, so the caller's
    // limits do not confine them.
    beamPass(score, from, to);
    linkSimultaneousChords(score);
    runStemDirectionPass(score, staffMask, from, to);
    if (fullRebuild) {
        HideElVisitor hiding(&score);
        hiding.which = HideElVisitor::kExceptLineStart;
        hiding.rangeStart = score.shownStart;
        hiding.rangeEnd = score.shownEnd;
        traverse(score, hiding);
    }
}

void layOutChords(Score& score, const uint32_t* staffMask)
{
    const uint16_t style = score.mode ? score.mode->styleSwitches() : 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (!selected(staffMask, staff->trackIndex))
            continue;
        for (Chord* c = nextBeamChord(staff); c; c = nextBeamChord(c)) {
            // Filled in before the layout calls, which are handed only the chord.
            if (!c->staff)
                c->staff = staff;
            displaceSeconds(*c);
            stackAccidentals(*c);
            // Stems are computed once per beam group, from its head.
            if (c->chordFlags & Chord::kBeamGroupHead)
                computeStems(*c, style, false);
        }
    }
}

} // namespace lumetra
