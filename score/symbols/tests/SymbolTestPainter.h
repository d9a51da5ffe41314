/*
 * Stands in for a real painter by answering measuring calls with fixed arithmetic and storing
 * drawing calls in public vectors, which a test reads afterwards. Note heads, glyphs, text and
 * staff names get sizes; chords, rests and measures are answered with zero or ignored. Each vector
 * keeps its own call order, but the order between two vectors is lost. Nothing here empties them,
 * so records from successive draws add up in one painter.
 */
#pragma once
// A painter for the score symbols' tests: glyphs 40 units wide and 20 high above their
// baseline (scaled by the current percent), text runs 10 units a character with "W" 25 high,
// a note's head 28 by 24 around its line; glyph, text and line drawing recorded.

#include "score/elements/Note.h"
#include "score/model/El.h"
#include "score/model/ScDimInfo.h"
#include "score/data/ScTextAttrib.h"
#include "score/model/ScorePainter.h"

#include <string>
#include <tuple>
#include <vector>

namespace lumetra::test {

class SymbolPainter : public ScorePainter {
public:
    uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) override
    {
        // The box is relative to the note's own origin; only a positive mode moves it, so a note
        // at (100, 50) gives 100, 38, 128, 62.
        out = {0, -12, 28, 12};
        if (mode > 0)
            out.offset(int32_t(note.x), int32_t(note.y));
        return 1;
    }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 0; }
    uint16_t restBounds(const Rest&, ScRect&, int16_t) override { return 0; }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure&, ScRect&, int16_t) override { return 0; }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool graphicGlyphBox(int16_t character, ScRect& out) override
    {
        // A negative character fails and leaves out untouched.
        if (character < 0)
            return false;
        // Only the height follows the percent, in whole units: 50 gives a top of -10, 33 gives -6,
        // and the width stays 40.
        out = {0, -20 * ScDimInfo::current()->percent / 100, 40, 0};
        return true;
    }
    void drawGraphicGlyph(int16_t character, int32_t x, int32_t y) override { drawn.push_back({character, x, y}); }
    bool textRunBox(Score*, const ScTextStyle&, const char* text, ScRect& out) override
    {
        // Counts bytes, so a multi-byte character widens the run more than once. The text must not
        // be null.
        const auto n = int32_t(std::string(text).size());
        out = {0, -20, 10 * n, 5};
        // Empty text reports failure, though out has already been filled with a zero-width box.
        return n > 0;
    }
    void drawTextRun(const ScTextStyle&, const char* text, int32_t x, int32_t y) override
    {
        texts.push_back({text, x, y});
    }
    void drawSymbolLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float) override
    {
        lines.push_back({x0, y0, x1, y1});
    }
    bool staffNameBox(Score*, const char* text, ScRect& out) override
    {
        const auto n = int32_t(std::string(text).size());
        // Unlike a text run, a name has no depth below the baseline: its bottom is 0, not 5.
        out = {0, -20, 10 * n, 0};
        return n > 0;
    }
    void drawStaffName(Score*, const char* text, const ScRect& r) override { names.push_back({text, r}); }
    bool textStyleBox(Score* score, int16_t, const char* text, ScRect& out) override
    {
        // The style number is ignored, so every style measures like a default text run.
        return textRunBox(score, ScTextStyle{}, text, out);
    }
    void drawTextStyle(Score*, int16_t, const char* text, int32_t x, int32_t y) override
    {
        // Shares the list with drawTextRun, so a record doesn't show which of the two calls made
        // it.
        texts.push_back({text, x, y});
    }
    void setScoreColour(int16_t mode, int16_t colour) override { colours.push_back({mode, colour}); }
    void fillScoreRect(const ScRect& r) override { filled.push_back(r); }
    // An array parameter arrives as a bare pointer, so the caller must supply eight points; they
    // are copied and outlive the call.
    void fillBraceHalf(const ScPoint points[8]) override { braceHalves.push_back(std::vector<ScPoint>(points, points + 8)); }
    std::vector<ScRect> filled;
    std::vector<std::vector<ScPoint>> braceHalves;
    std::vector<std::tuple<int16_t, int32_t, int32_t>> drawn;
    std::vector<std::pair<int16_t, int16_t>> colours;
    std::vector<std::pair<std::string, ScRect>> names;
    std::vector<std::tuple<std::string, int32_t, int32_t>> texts;
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> lines;
};

} // namespace lumetra::test
