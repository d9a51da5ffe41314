#pragma once
// Small records the score keeps with its frame: the extent an edit changed, and the status
// text of the position and pitch under the mouse.

#include "foundation/text/CmStr.h"
#include "ui/draw/UGeometry.h"

#include <climits>
#include <cstdint>

namespace lumetra {

class Score;

// The ticks and the screen area an edit changed; empty after a reset.
struct ScoreChangeExtent {
    static constexpr int32_t kEmptyLeft = 32767;

    int32_t smallest = INT32_MAX;
    int32_t largest = INT32_MIN;
    int32_t position = 0;
    URect rect{kEmptyLeft, 0, 0, 0};

    void reset() { *this = ScoreChangeExtent{}; }
    bool hasRect() const { return rect.left != kEmptyLeft; }
    // The first rectangle is taken as it is; each later one is joined to it.
    void extend(const URect& area);
};

// The text that shows where the mouse is: the status values' position, ", ", their pitch, made
// for three keys (the score's position and pitch of the moment) and made again only when one
// of them changes.
class ScoreStatusText {
public:
    // Stores the score and the keys and makes the text from the status values of the score's
    // frame; the text is empty when the score has no frame with a view.
    void set(Score* score, int32_t key1, int32_t key2, int32_t key3);
    bool differs(int32_t key1, int32_t key2, int32_t key3) const;
    Score* score() const { return score_; }
    const CmStr& text() const { return text_; }

private:
    Score* score_ = nullptr; // not retained: the score's own record
    int32_t keys_[3] = {0, 0, 0};
    CmStr text_;
};

} // namespace lumetra
