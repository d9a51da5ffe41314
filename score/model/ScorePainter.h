#pragma once
// What the score elements ask of the drawing layer: the bounds that come from symbol boxes
// and the drawing of notes, chords, rests, bar lines, clefs and keys. The model does not link the drawing
// layer (the command line builds scores without it); the drawing layer installs its painter
// when it registers. Without one these elements have no symbol bounds and draw nothing.

#include <cstdint>

namespace lumetra {

class Chord;
class Clef;
class Key;
class Measure;
class Note;
class Rest;
class Score;
class TimeSign;
struct ScPoint;
struct ScRect;
struct ScTextStyle;

class ScorePainter {
public:
    virtual ~ScorePainter() = default;

    // The head's bounds placed at the note (mode above 0); the answer of El::getBounds.
    virtual uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) = 0;
    virtual void drawNote(const Note& note) = 0;
    // The notes (or the rest) and the ledger lines of a chord.
    virtual void drawChord(const Chord& chord, const ScRect& bounds) = 0;
    // The stem's offset from the chord's x in scaled units.
    virtual uint8_t headWidthUnits(const Chord& chord) = 0;
    virtual uint16_t restBounds(const Rest& rest, ScRect& out, int16_t mode) = 0;
    virtual void drawRest(const Rest& rest, const ScRect& bounds) = 0;
    virtual uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) = 0;
    virtual void drawMeasure(const Measure& measure, const ScRect& bounds) = 0;
    // A clef's and a key's box relative to their origin (false: none) and their drawing in
    // their page bounds. Laying out a key marks whether it shows only its transposition.
    virtual bool clefBounds(const Clef&, ScRect&) { return false; }
    virtual void drawClef(const Clef&, const ScRect&) {}
    virtual bool keyBounds(Key&, ScRect&) { return false; }
    virtual void drawKey(const Key&, const ScRect&) {}
    // A score symbol's box at the current dimensions, relative to its origin; false: none.
    virtual bool symbolBox(int16_t, ScRect&) { return false; }
    // A head shape's width less the black head's, in units (0 for the black head and
    // without the drawing layer's symbols).
    virtual int16_t headWidthDelta(int16_t) { return 0; }
    // A beam `units` score units thick as page mode draws it: whole device pixels at the
    // score's zoom (at least 1), back in score units; 0 without the drawing layer.
    virtual int32_t pageBeamThickness(const Score&, float) { return 0; }
    // A tuplet's number or text (the number when the text is empty) in the tuplet text
    // style: its box centred on the line between the two points. False without the style.
    virtual bool tupletNumberBox(const Score*, ScRect&, const ScPoint[2], const char*, int16_t) { return false; }
    // The number (none when `text` is null) and, with `bracket`, the bracket with its hooks
    // toward the notes (down for a mark above them).
    virtual void drawTupletMark(const Score*, const char*, const ScPoint[2], int16_t, bool, bool) {}
    // Half the height above the baseline of "3" in the tuplet text style.
    virtual int16_t tupletHalfHeight(const Score*) { return 0; }
    // A time signature's numbers or sign in its page bounds.
    virtual void drawTimeSign(const TimeSign&, const ScRect&) {}
    // A slur's quadratic curve (start, end, control point) with a pen `width` score units
    // wide; a slur shaped by hand may be shown in its own colour.
    virtual void drawSlurCurve(const ScPoint[3], int32_t, bool) {}
    // Line marks: a dashed line (dashes 2 × `dash` long every 6 × `dash`), a free beam stroke
    // `thickness` units thick below the segment, and the score's beam style (3 thickens free
    // beams).
    virtual void drawDashedSymbolLine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void drawBeamStroke(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual int16_t beamStyle() { return 0; }
    // A staff name's box in the staff name style, relative to its baseline start (false:
    // none), and the name drawn in its page bounds.
    virtual bool staffNameBox(Score*, const char*, ScRect&) { return false; }
    virtual void drawStaffName(Score*, const char*, const ScRect&) {}
    // A graphic mark's score font glyph at the current dimensions' percent: its box relative
    // to its origin (false: none), and the glyph drawn at (x, y).
    virtual bool graphicGlyphBox(int16_t, ScRect&) { return false; }
    virtual void drawGraphicGlyph(int16_t, int32_t, int32_t) {}
    // A score text run in its style: its box relative to its baseline start (false: none),
    // its drawing from the baseline start, and a line of a text's extension `width` units
    // thick.
    virtual bool textRunBox(Score*, const ScTextStyle&, const char*, ScRect&) { return false; }
    virtual void drawTextRun(const ScTextStyle&, const char*, int32_t, int32_t) {}
    virtual void drawSymbolLine(int32_t, int32_t, int32_t, int32_t, float) {}
    // A text in one of the score's text styles: its box relative to its baseline start
    // (false: none), and its drawing from there.
    virtual bool textStyleBox(Score*, int16_t, const char*, ScRect&) { return false; }
    virtual void drawTextStyle(Score*, int16_t, const char*, int32_t, int32_t) {}
    // The font of one of the score's text styles (false: none).
    virtual bool textStyleOf(int16_t, ScTextStyle&) { return false; }
    // The score's colour request for what the element draws next: mode 2 a colour of the
    // named table, mode 4 a verse colour (1 ... 6); neither while printing or with colours off.
    virtual void setScoreColour(int16_t, int16_t) {}
    // Braces: a filled rectangle, and the area between the two cubic curves of four points
    // each that outline half of a curly brace.
    virtual void fillScoreRect(const ScRect&) {}
    virtual void fillBraceHalf(const ScPoint[8]) {}
};

// The installed painter, null without the drawing layer.
ScorePainter* scorePainter();
// Null removes it (tests).
void setScorePainter(ScorePainter* painter);

} // namespace lumetra
