#pragma once
// How far apart two staves must stand so that nothing of one touches the other: each staff's
// area is a union of rectangles (its rows and their elements), the lower one is moved down a
// drawing unit at a time until the two no longer meet. A chain of staves is measured pairwise,
// each area built once.

#include "score/model/El.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumetra {

class Score;
class Voice;

// A union of rectangles in score units.
class ScRegion {
public:
    void add(const ScRect& rect);
    void add(const ScRegion& other);
    void offset(int32_t dx, int32_t dy);
    bool intersects(const ScRegion& other) const;
    bool isEmpty() const { return rects_.empty(); }
    const std::vector<ScRect>& rects() const { return rects_; }

private:
    std::vector<ScRect> rects_;
};

class StaffSpacingRegion {
public:
    // The farthest a staff is moved: past it the search stops.
    static constexpr int32_t kMaxDistance = 12000;

    StaffSpacingRegion(Score& owner, int32_t staffMargin);
    // The distance B must move down to clear A, plus the staff margin. The region of B is
    // kept: the next call's A is taken to be this call's B.
    int16_t distance(Voice& a, Voice& b);
    // The staff's rows at its place (hidden rows left out) and their elements up to the list
    // end, in page units; a chord reaches its row vertically.
    static ScRegion buildRegion(Voice& staff);

private:
    Score& owner_;
    int32_t margin_;
    std::optional<ScRegion> previous_;
};

} // namespace lumetra
