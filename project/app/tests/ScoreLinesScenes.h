#pragma once
// What the program tests of score lines, slurs and rehearsal marks share: the marks the score
// shows, the palette's pick of a symbol, the tool keys and where a staff's point is on the
// screen.

#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {
class MLineEvent;
class MMidiPartEvent;
class NewSlur;
class Score;
class ScoreFrame;
class ScLine;
class ScSymbol;
class ScSymbolPaletteView;
class UView;
class Voice;
}

namespace lumetra::ui {
class UiTestHost;
}

namespace lumetra::testing {

// The tool keys: Shift+Option+Command and a letter choose a tool of the score window.
constexpr uint8_t kScoreToolKeys = ui::kShift | ui::kOption | ui::kCommand;
// Gives the select, eraser and symbol tools the tool keys with 's', 'e' and 't'.
void assignScoreToolKeys();

// The registry's symbol of the class and glyph: the one the test means to click.
ScSymbol* paletteSymbol(const char* elementClass, int16_t glyph);
// The symbol palette open on the front score window; none.
ScSymbolPaletteView* shownPalette();
// The centre of a view on the screen.
raster::Point centreOnScreen(UView* view);
// Steps that pick a symbol as a user does: MIDI > Scores > "Symbol Palette..." when the palette
// is not open, a click on the palette's button and one on the symbol's cell; they end when the
// symbol is picked and the score window has the symbol tool.
std::vector<std::function<bool()>> clickInThePalette(ui::UiTestHost& host, int16_t palette, const char* elementClass,
                                                     int16_t glyph);
// For a twin, whose stage hands its input over at once: the palette opened by its command when
// it is not open, then a click on the palette's button and one on the symbol's cell where the
// button's click puts it.
void clickInThePaletteAtOnce(const std::function<void(raster::Point)>& click, int16_t palette,
                             const char* elementClass, int16_t glyph);
// The same steps run before `then`, as one step of a scene (a scene's steps are a list).
std::function<bool()> pickedByClicks(ui::UiTestHost& host, int16_t palette, const char* elementClass, int16_t glyph,
                                     std::function<bool()> then);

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
