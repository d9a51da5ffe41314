#pragma once
// Moving one handle of a score element with the mouse: while the button is held, every new
// mouse point (in the element's staff coordinates) goes to the tracker's update, and the window
// draws the score again, the element showing what the update made of it. The element's own
// handle editor derives from it and turns the last point into commands on release.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Score;
class Voice;

class HandleTracker {
public:
    // The element's handle points (not owned; the dragged one is written back) and the index
    // of the one that moves; an index the points do not have tracks nothing (count 0).
    HandleTracker(El& element, ScPoint* points, int16_t count, int16_t index);
    HandleTracker(const HandleTracker&) = delete;
    HandleTracker& operator=(const HandleTracker&) = delete;
    virtual ~HandleTracker() = default;

    // The dragged handle at `point`; false refuses the place (the handle stays where it was).
    // The base stores the point.
    virtual bool update(const ScPoint& point);

    // Follows the mouse from the press (device pixels) through the score's window until the
    // button is released. False without a window to track in or when the handle did not move.
    bool track(Score& score, const ScPoint& press);
    // One point of the window's loop (the handle's start moved by the mouse's way, staff
    // coordinates): to update when it differs from where the handle is.
    bool follow(const ScPoint& point);

    El& element() const { return element_; }
    Voice* staff() const { return element_.getStaff(); }
    ScPoint* points() const { return points_; }
    int16_t count() const { return count_; }
    int16_t index() const { return index_; }
    // The handle where the press found it, and where it is now.
    const ScPoint& startPoint() const { return start_; }
    const ScPoint& point() const { return points_[index_]; }
    bool moved() const { return !(points_[index_] == start_); }

private:
    El& element_;
    ScPoint* points_;
    int16_t count_;
    int16_t index_;
    ScPoint start_;
};

} // namespace lumetra
