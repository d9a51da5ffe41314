#pragma once
// Edits of the score window that no click starts: the keyboard's moves of the selection and
// the current staff's settings.

#include <cstdint>

namespace lumetra {

class ScoreFrame;

class ScoreEditActions {
public:
    // The selection moved by the keys: the selected notes by the ticks (never before their
    // part's start) and pitch steps, the selected marks that stand on events of their own by
    // the ticks; one undo step under `description`. The first selected note sounds when the
    // pitch changed (while the window plays notes while editing). Nothing without a selected
    // note or with nothing to move; false then.
    static bool nudgeSelection(ScoreFrame& frame, int32_t ticks, int32_t steps, const char* description);
    // The current staff's settings (the first staff's without one) edited as a double-click
    // on its header edits them. False when the score has no staff or the header refuses.
    static bool editCurrentStaff(ScoreFrame& frame);
};

} // namespace lumetra
