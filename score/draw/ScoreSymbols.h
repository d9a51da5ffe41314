#pragma once
// The score's music symbols: a table of 216 symbols (character code and box in score units at
// unit 16), the note-head widths derived from it, the switch between the fine and the coarse
// unit, and the drawing of a symbol from the program's own glyph outlines, fitted to its box.

#include <cstdint>

namespace lumetra {

class ScoreGraphics;
class UGlyphOutline;
class URect;

struct ScSymbolEntry {
    int16_t code;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

class ScoreSymbols {
public:
    static constexpr int16_t kCount = 216;
    static constexpr int16_t kHeadShapes = 31;
    static constexpr int16_t kBlackHead = 9;
    static constexpr int16_t kWholeHead = 7;
    static constexpr int16_t kHalfHead = 8;
    static constexpr int16_t kSmallHead = 106;
    static constexpr int16_t kInvisibleHead = 128;
    static constexpr const char* kHookName = "ScoreGraphics";

    // The start-up step: right edges rounded to multiples of the unit, the head widths, the
    // invisible head as wide as the black one, the glyphs.
    static bool prepare();
    static const ScSymbolEntry& entry(int16_t symbol);
    // The symbol of a note-head shape (0 ... 30).
    static int16_t headSymbol(int16_t shape);

    static int16_t blackHeadWidth;
    static int16_t smallHeadWidth;
    static int16_t headWidthDelta[kHeadShapes];
    // The current symbol size percent.
    static int16_t sizePercent;
};

int16_t symbolCode(int16_t symbol);
// The first symbol with the code; -1 when none has it.
int16_t symbolIndex(int16_t code);
// The box scaled by the symbol size percent and its width; 0, rect untouched, for a number
// outside the table.
int16_t symbolBounds(int16_t symbol, URect& rect);
// Draws the symbol's glyph at (x + dx, y) and answers its advance width; a number outside
// the table (it comes from stored data) draws nothing and answers 0.
int16_t drawSymbol(ScoreGraphics& ctx, int16_t symbol, int32_t x, int32_t y, int32_t dx = 0);
// Switches the drawing unit, rescaling the table from its start-up values (so that switches
// back and forth lose nothing) and the spacing distances; false when it is already in force.
bool setUnit(int16_t newUnit);

// The glyph of a symbol, in score units at unit 16 relative to the drawing point; the
// invisible head's is empty.
const UGlyphOutline& scoreGlyph(int16_t symbol);
// Builds every glyph to fit its box in the start-up table.
void buildScoreGlyphs(const ScSymbolEntry* table);

} // namespace lumetra
