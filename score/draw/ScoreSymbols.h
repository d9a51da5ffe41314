#pragma once
// The score's music symbols: a table of 216 symbols (character code and box in score units at
// unit 16), the note-head widths derived from it, the switch between the fine and the coarse
// unit, and the drawing of a symbol from the program's own glyph outlines, fitted to its box.

#include <cstdint>

namespace lumetra {

class ScoreGraphics;
class UGlyphOutline;
class URect;

// The sizes symbols are drawn at: a percent of the table's boxes and the notation size in
// score units, which follows the unit (the outlines are drawn at notation size over its
// unit-16 value, times the percent). One record is current at a time: the base record unless
// a drawing makes another one current.
struct SymbolSizeRecord {
    // The notation size at unit 16: 24 points of 16 score units.
    static constexpr int16_t kBaseNotationSize = 384;

    int16_t percent = 100;
    int16_t notationSize = kBaseNotationSize;

    // v × percent / 100, truncated toward zero; unchanged at 100.
    int16_t scale(int32_t v) const { return int16_t(percent == 100 ? v : v * percent / 100); }
    void scale(URect& rect) const;
    // The sizes from unit-16 values to `unit` (size × unit / 16), the last at least 1, so that
    // switching back and forth loses nothing.
    void rescaleFromBase(int16_t unit);

    static SymbolSizeRecord& base();
    static SymbolSizeRecord& current();
    // Null makes the base record current again.
    static void makeCurrent(SymbolSizeRecord* record);
};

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
};

int16_t symbolCode(int16_t symbol);
// The first symbol with the code; -1 when none has it.
int16_t symbolIndex(int16_t code);
// The box scaled by the current symbol size percent and the size of the staff whose dimensions
// are current, and its width; 0, rect untouched, for a number outside the table.
int16_t symbolBounds(int16_t symbol, URect& rect);
// Draws the symbol's glyph at (x + dx, y) and answers its advance width; a number outside
// the table (it comes from stored data) draws nothing and answers 0.
int16_t drawSymbol(ScoreGraphics& ctx, int16_t symbol, int32_t x, int32_t y, int32_t dx = 0);
// Switches the score unit (`setScoreUnit`, whose followers rescale the spacing distances)
// and with it the drawing's. False when the unit is already in force.
bool setUnit(int16_t newUnit);
// The drawing's follower of the score unit: rescales the table and the base symbol size
// record from their start-up values (so that switches back and forth lose nothing); the base
// record becomes current.
void followScoreUnit(uint16_t unit);

// The glyph of a symbol, in score units at unit 16 relative to the drawing point; the
// invisible head's is empty.
const UGlyphOutline& scoreGlyph(int16_t symbol);
// The letters a glyph is made of (a dynamic, "Ped.", "tr"); null for a drawn shape.
const char* scoreGlyphText(int16_t symbol);
// Builds every glyph to fit its box in the start-up table.
void buildScoreGlyphs(const ScSymbolEntry* table);

} // namespace lumetra
