#include "score/model/WholeScoreBuild.h"

#include "score/elements/Quantize.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScorePasses.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"

namespace lumetra {

bool buildWholeScore(Score& score, std::vector<std::string>& errors, std::vector<int16_t>* codes)
{
    // The staves take their voices, keys and clefs from their tracks' settings as they are made.
    // Page mode builds every line, so each bar measures as it does on any page; the layout
    // shows the page's lines and hides the others.
    const int32_t from = score.pageMode() ? score.rangeStart : score.shownStart;
    struct ShownStart {
        Score& score;
        int32_t shown;
        ~ShownStart() { score.shownStart = shown; }
    } keep{score, score.shownStart};
    score.shownStart = from;
    score.createStaves(from);
    // One line again until the layout deals the staves into lines.
    score.unbroken = 1;
    if (score.pageMode())
        score.shownEnd = score.rangeEnd;
    // Each track's staff built from its notes over the whole range; a row that no voice of
    // the track fills still shows its start.
    int32_t number = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        ++number;
        if (!(staff->flags & Voice::kMainHeader))
            continue;
        constexpr uint16_t kBuild = ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild;
        ScoreBuilder builder(&score, staff, from, score.rangeEnd, kBuild);
        // The marks an update in place left on the track's notes go.
        prepareStaffRange(&score, staff, from, score.rangeEnd, kBuild);
        if (!builder.build()) {
            errors.push_back("Staff " + std::to_string(number) + ": Score Error " + std::to_string(builder.errorCode));
            if (codes)
                codes->push_back(builder.errorCode);
        }
    }
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        if (!staff->next || staff->next->isListEnd()) {
            ScoreStaffAccess(*staff).applyKeyAndClef(staff);
            makeStaffStart(staff);
        }
    // The passes that follow a rebuild, then what bar spacing will run: heads, accidental
    // columns and the stems without beams.
    try {
        runRebuildPasses(score, nullptr, from, score.rangeEnd, true);
        layOutChords(score, nullptr);
    } catch (const ScoreError& error) {
        errors.push_back("Score Error " + std::to_string(error.code));
        if (codes)
            codes->push_back(error.code);
        return false;
    }
    return true;
}

} // namespace lumetra
