/*
 * Writes the mouse's points into one handle of an element's point array, and refuses them when the
 * array or the index was not valid.
 */
#include "score/symbols/HandleTracker.h"

#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"

namespace lumetra {

HandleTracker::HandleTracker(El& element, ScPoint* points, int16_t count, int16_t index)
    : element_(element), points_(points), count_(count), index_(index)
{
    // A handle the points do not have tracks nothing.
    if (!points_ || index_ < 0 || index_ >= count_) {
        // With points_ on start_, point() stays readable and moved() compares start_ with itself,
        // so it is false.
        points_ = &start_;
        count_ = 0;
        index_ = 0;
        return;
    }
    start_ = points_[index_];
}

bool HandleTracker::update(const ScPoint& point)
{
    if (count_ == 0)
        return false;
    points_[index_] = point;
    return true;
}

bool HandleTracker::follow(const ScPoint& point)
{
    if (count_ == 0 || point == points_[index_])
        return false;
    return update(point);
}

bool HandleTracker::track(Score& score, const ScPoint& press)
{
    if (count_ == 0 || !score.mode || !staff() || !score.mode->trackHandle(*this, press))
        return false;
    return moved();
}

} // namespace lumetra
