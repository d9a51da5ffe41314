#pragma once
// A score window's frame (no view) over staves of the score benchmarks: every bar of each
// staff as addBar makes it, without triplets (which are not built in place).
#include "bench/score/BenchStaves.h"

#include "foundation/containers/CmArray.h"
#include "score/editor/ScoreFrame.h"

namespace lumetra::bench {

struct FramedScore : BenchScore {
    // `editedStaff` names the staff whose part `edited` is; none with -1.
    FramedScore(int32_t bars, int32_t staves, int32_t editedStaff = -1) : BenchScore(bars)
    {
        for (int32_t s = 0; s < staves; ++s) {
            MMidiPartEvent* part = addTrackWithPart(bars);
            for (int32_t b = 0; b < bars; ++b)
                addBar(part, b, s, false);
            if (s == editedStaff)
                edited = part;
        }
        items.setOwnershipMode(CmContainer::kModeShared);
        for (MContext* part : parts)
            items.add(part);
        frame = new ScoreFrame(items, nullptr);
    }
    ~FramedScore()
    {
        frame->release();
        items.removeAll();
    }
    CmArray items{0, 8};
    ScoreFrame* frame = nullptr;
    MMidiPartEvent* edited = nullptr;
};

} // namespace lumetra::bench
