#pragma once
// The graphic marks' glyphs: a mark stores an internal glyph code, which a table maps to the
// score font's character; some codes have an upper and a lower variant, the dynamics form a
// ladder that the editor steps up and down, and the code decides the layer the mark draws in.
// The palette's graphic symbols are listed here too.

#include <cstdint>

namespace lumetra {

struct GraphicGlyph {
    int16_t code;
    int16_t character;
};

class GraphicGlyphs {
public:
    static constexpr int32_t kCount = 118;
    // The size of a code outside the table (every entry's own is 0).
    static constexpr int8_t kDefaultSize = 48;
    static constexpr int32_t kLadderSteps = 10;
    // The code of the separator glyph between systems.
    static constexpr int16_t kSeparatorCode = 38;

    static const GraphicGlyph* table();
    // The character of the first entry with the code; -1 for a code outside the table.
    static int16_t character(int32_t code);
    // The code of the first entry with the character; -1 when none has it.
    static int16_t codeOf(int32_t character);
    static int8_t defaultSize(int32_t code);
    // The character drawn for a code at a position below the staff's middle or not: the
    // lower or the upper variant of a code pair, else the code's own.
    static int16_t characterAt(int32_t code, bool belowMiddle);
    // The ladder position (0 ... 9) of a dynamic's code; -1 for any other code.
    static int16_t ladderPosition(int32_t code);
    // The character at a ladder position; -1 outside 0 ... 9.
    static int16_t ladderCharacter(int32_t position);
    // The layer a mark of the code draws in (0, 2 or 3).
    static int16_t layer(int32_t code);
    // The codes that the chord layout places by a rule of their own (tremolo strokes).
    static bool hasOwnPlacement(int32_t code);
};

// Adds the graphic symbols to the score's palette, once.
void registerGraphicSymbols();

} // namespace lumetra
