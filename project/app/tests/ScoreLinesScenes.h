#pragma once
// What the program tests of score lines, slurs and rehearsal marks share: the marks the score
// shows, the palette's pick of a symbol, the tool keys and where a staff's point is on the
// screen.

#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {
class MLineEvent;
class MMidiPartEvent;
class NewSlur;
class Score;
class ScoreFrame;
class ScLine;
class Voice;
}

namespace lumetra::testing {

// The tool keys: Shift+Option+Command and a letter choose a tool of the score window.
constexpr uint8_t kScoreToolKeys = ui::kShift | ui::kOption | ui::kCommand;
// Gives the select, eraser and symbol tools the tool keys with 's', 'e' and 't'.
void assignScoreToolKeys();

// What the palette window does when a symbol's button is pressed: the symbol of the class
// and glyph becomes the current one.
bool pickInThePalette(const char* elementClass, int16_t glyph);

// A point of a staff (staff units) on the screen.
raster::Point onScreen(ScoreFrame* frame, Voice* staff, int32_t x, int32_t y);

// The score's first slur; none.
NewSlur* slurOf(Score* score);
// The first segment of the score's lines of the class, or the continuation with `continued`.
ScLine* lineOf(Score* score, const char* className, bool continued = false);
// The line marks and rehearsal marks the score shows, in staff order.
std::vector<std::string> marksOf(Score* score);
// The part's first line event of the kind (MScoreEvent's kinds); none.
MLineEvent* lineEventOf(MMidiPartEvent* part, uint8_t kind);

} // namespace lumetra::testing
