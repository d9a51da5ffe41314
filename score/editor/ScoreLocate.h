#pragma once
// The score window following the transport: each shown position the transport tells
// ("Locate") brings the line of staves that holds it into view.

#include <cstdint>

namespace lumetra {

class FMessage;
class ScoreFrame;

class ScoreLocate {
public:
    static constexpr const char* kMessage = "Locate";
    static constexpr const char* kTimeAttribute = "Time";

    // The transport's "Locate" {"Time"}: a locate while the transport stands turns the
    // autoscroll on again when scrolling by hand had turned it off; while the autoscroll is on
    // the score shows the position. Always 1.
    static int32_t answer(ScoreFrame& frame, FMessage& message);
    // The tick's line of staves (in page mode on its page, shown first) becomes the current
    // line and scrolls to the top of the view. False when no shown line holds the tick.
    static bool showPosition(ScoreFrame& frame, int32_t tick);
};

} // namespace lumetra
