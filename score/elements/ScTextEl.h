#pragma once
// A score text: a free text (a score event of the text kind) or a lyric (a text record
// attached to a note, voice-bound, standing after its note). The text itself lives in the
// event's text record; the element shows where it stands.

#include "score/model/El.h"

#include <string>
#include <vector>

namespace lumetra {

// One piece of a text: plain text, or one glyph escape, on its line.
struct ScTextRun {
    int16_t line = 0;
    bool glyph = false;
    std::string text;
};

class ScTextAttrib;
class Score;

class ScTextEl : public El {
    LUMETRA_DECLARE_CLASS(ScTextEl, El)
public:
    explicit ScTextEl(const ScEventRef* ref = nullptr) : El(ref) {}
    ScTextEl(const ScTextEl& other) = default;
    CmObject* clone() const override { return new ScTextEl(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScTextEl; }

    // The record attached to the element's reference (a lyric's), else the referenced
    // event's first score record; none when that is no text record.
    ScTextAttrib* textRecord() const;
    // A lyric: the element stands for a record attached to a note.
    bool isLyric() const { return (flags & kVoiceBound) != 0; }

    // The text's box (its lines of runs, a lyric's hyphen left out) relative to its first
    // baseline's start, placed at the element in mode above 0; answers 1, 0 without extent.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // The runs line by line, glyph escapes as glyphs, then a lyric's hyphen.
    void draw(const ScRect& bounds) override;
    // x from the tick (a lyric's chord) plus the record's x, y the record's y, in page units.
    bool prepareLayout(ScLayoutContext& context) override;
    uint16_t supports(int16_t code) override;
    intptr_t handleAction(ScoreAction& action) override;
    int16_t getLayer() const;
    // The text shown: a lyric ending in '-' or '~' loses it and the spaces before it (a
    // lone one stays); `hyphen` tells whether a hyphen follows the syllable.
    std::string shownText(bool* hyphen = nullptr) const;
    // Where the hyphen after a syllable is centred: halfway to the next lyric of the voice,
    // else just after the syllable; staff coordinates.
    int32_t hyphenCentre();
    // A one-line text with a melisma: the x its extension reaches (the melisma counted in the
    // staff's display grid from the text's tick). False without one.
    bool extensionEnd(const std::vector<ScTextRun>& runs, int32_t& endX);
    // The extension the style's bits ask for, from the text's box (page units) to endX: a line
    // (0x80) with a stroke down (0x1000) or up (0x800) at its end, or an arrow head (0x400).
    void drawExtension(const ScRect& box, int32_t endX);
    // The room a lyric needs beside the chord it stands at: to the right, and to the left
    // (-1: none); none for a free text or while the score's flag 0x800000 is set.
    void reserveSpace(bool ownPosition, int32_t lyricDistance, int32_t& right, int32_t& left);
    // Moves the text by (dx, dy) page units as "Move Event".
    bool moveBy(Score& score, int32_t dx, int32_t dy);
    // The window's in-place editor opens on the text at its place; the typed text replaces the
    // record's as "Edit Text" (an empty one changes nothing), and Option+Return goes on to the
    // next chord. `fresh`: the text was just inserted, and goes again when it is left empty.
    // False without a record, a staff or a window that edits text.
    bool editInPlace(Score& score, bool fresh);
};

// A text cut into runs: at each carriage return a new line starts, and "@c" stands for the
// glyph of the score font's character c (a trailing "@" is dropped).
std::vector<ScTextRun> splitTextRuns(const std::string& text);

} // namespace lumetra
