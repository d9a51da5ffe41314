// The drawing, layout and editing of score texts and lyrics (the element is the model's).

#include "score/data/ScSymbolPalette.h"
#include "score/data/StaffSettings.h"
#include "score/data/ScTextAttrib.h"
#include "score/elements/Chord.h"
#include "score/elements/ScTextEl.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTextEntry.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <climits>

namespace lumetra {

namespace {

// Puts texts in layer 1 in getLayer and makes a lyric claim its whole width to the right in
// reserveSpace, instead of half the width on either side.
constexpr uint32_t kTextsInLayerOne = 0x1000;
// The score colour request's mode for verse colours.
constexpr int16_t kVerseColour = 4;
// While this is set, reserveSpace leaves both results at -1 and lyrics claim no room.
constexpr uint32_t kLyricsReserveNothing = 0x800000;
// A carriage return ends a line. A line feed isn't taken as a break and stays in its run like any
// other character.
constexpr char kNewLine = 13;
// The style bits of a lyric's extension (its melisma) and of a text set left of its place.
constexpr int16_t kExtensionLine = 0x0080;
constexpr int16_t kExtensionArrow = 0x0400;
constexpr int16_t kExtensionUp = 0x0800;
constexpr int16_t kExtensionDown = 0x1000;
constexpr int16_t kRightAligned = 0x2000;
// The score colour requests: a named colour, and the one of right-aligned texts.
constexpr int16_t kNamedColour = 2;
constexpr int16_t kRightAlignedColour = 17;
// The extension's strokes; the arrow's reach at most 4 handle margins of 3 units.
constexpr float kExtensionLineWidth = 1.0f;
constexpr int32_t kHandleMarginUnits = 3;
// The character after the escape is drawn as a glyph of the score font. "@@" therefore names the
// glyph '@' and doesn't print the escape as a letter.
constexpr char kGlyphEscape = '@';

// The measured lines of a text: the box relative to the first baseline and the line height.
struct TextMetrics {
    ScRect box = ScRect::empty();
    int32_t lineHeight = 0;
    // One width per run, in the order of the runs, so that draw can use the same index for both.
    std::vector<int32_t> runWidths;
};

// A run that can't be measured counts as 0 wide. The byte passes through uint8_t first, so that
// characters above 127 don't become negative glyph codes.
int32_t runWidth(Score* score, const ScTextStyle& style, const ScTextRun& run)
{
    ScorePainter* painter = scorePainter();
    ScRect r;
    if (run.glyph)
        return graficGlyphBox(int16_t(uint8_t(run.text[0])), r) ? r.right - r.left : 0;
    return painter && painter->textRunBox(score, style, run.text.c_str(), r) ? r.right - r.left : 0;
}

// Every line gets the same height: that of a "W", enlarged by any glyph that reaches farther up or
// down. With a "W" from -12 to 4 and a glyph from -20 to 2, a line is 24 high and two lines give a
// box from -20 to 28. A text without width, such as an empty one, returns false.
bool measureRuns(Score* score, const ScTextStyle& style, const std::vector<ScTextRun>& runs, TextMetrics& out)
{
    ScorePainter* painter = scorePainter();
    ScRect w;
    if (!painter || !painter->textRunBox(score, style, "W", w))
        return false;
    int32_t top = w.top, bottom = w.bottom;
    for (const ScTextRun& run : runs) {
        ScRect g;
        if (run.glyph && graficGlyphBox(int16_t(uint8_t(run.text[0])), g)) {
            top = std::min(top, g.top);
            bottom = std::max(bottom, g.bottom);
        }
    }
    out.lineHeight = bottom - top;
    int32_t widest = 0, lineWidth = 0, line = 0;
    out.runWidths.clear();
    for (const ScTextRun& run : runs) {
        // Compares line numbers instead of counting changes, because an empty line has no run and
        // the numbers may jump.
        if (run.line != line) {
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            line = run.line;
        }
        out.runWidths.push_back(runWidth(score, style, run));
        lineWidth += out.runWidths.back();
    }
    widest = std::max(widest, lineWidth);
    // Counted from the last run, so breaks at the very end of a text add no height.
    const int32_t lines = runs.empty() ? 1 : runs.back().line + 1;
    out.box = ScRect{0, top, widest, top + lines * out.lineHeight};
    return widest > 0;
}

// The box of a right-aligned text stands left of its place by its own width.
int32_t alignShift(const ScTextStyle& style, const ScRect& box)
{
    // The shift is that of the widest line and applies to the whole box. The lines of a
    // right-aligned text therefore still share one left edge.
    return (style.style & kRightAligned) ? -(box.right - box.left) : 0;
}

// Makes the record of a new text: the given style at offset 0, y the click's relative to
// the staff's size.
class TextInserter : public ScEventInserter {
public:
    // The style is held by reference and must outlive the inserter.
    TextInserter(Voice& staff, const ScTextStyle& style, float y) : staff_(staff), style_(style), y_(y) {}
    ScAttrib* createData(const ScEventRef&) override
    {
        auto* record = new ScTextAttrib();
        record->style = style_;
        record->style.position.x = 0.0f;
        // Stored relative to the staff's size, which is why prepareLayout scales the position
        // again. The x offset stays 0, since the tick or chord supplies the x.
        record->style.position.y = ScCoord::scaleToRelative(y_, symbols::staffSize(&staff_));
        return record;
    }
    int16_t getEventKind() const override { return ScTextAttrib::kKind; }
    Voice* getStaff() const override { return &staff_; }

private:
    Voice& staff_;
    const ScTextStyle& style_;
    float y_;
};

// The in-place edit of a text: the typed text goes into a copy of the record. A text just
// inserted that is left empty is taken away again, so that no text without extent (which
// nothing can hit) stays behind.
class TextEditRequest : public TextEntryRequest {
public:
    TextEditRequest(const ScEventRef& ref, bool fresh) : ref_(ref), fresh_(fresh) {}
    // The element is looked up again from its reference on each call, as no pointer to it is kept
    // while the entry is open.
    void textChanged(Score& score, bool) override
    {
        auto* text = dynamic_cast<ScTextEl*>(elementOfRef(score, ref_));
        const ScTextAttrib* record = text ? text->textRecord() : nullptr;
        if (!record || !score.mode)
            return;
        // An empty or unchanged entry writes nothing. A text that already had words keeps them
        // when the entry comes back empty, because dropIfEmpty acts only on a fresh one.
        if (style.text.isEmpty() || record->style.text.compare(style.text) == 0) {
            dropIfEmpty(score);
            return;
        }
        // Only the words change in the copy; style, offset and melisma stay those of the current
        // record.
        auto* copy = static_cast<ScTextAttrib*>(record->clone());
        copy->style.text = style.text;
        symbols::replaceRecord(*text, score, copy, kEditText);
        score.processUpdates();
    }
    void entryDropped(Score& score) override { dropIfEmpty(score); }
    El* entryElement(Score& score) override { return elementOfRef(score, ref_); }

    static constexpr const char* kEditText = "Edit Text";

private:
    // Looks at the stored record and not at the entry: a fresh text whose words were already
    // written is no longer empty and stays.
    void dropIfEmpty(Score& score)
    {
        auto* text = fresh_ ? dynamic_cast<ScTextEl*>(elementOfRef(score, ref_)) : nullptr;
        const ScTextAttrib* record = text ? text->textRecord() : nullptr;
        if (!record || !record->style.text.isEmpty() || !score.mode)
            return;
        symbols::deleteMark(*text, score, text->isLyric());
        score.processUpdates();
    }

    ScEventRef ref_;
    bool fresh_;
};

// A lyric needs a chord under the click, a free text only a tick. For a lyric the tick stays 0 and
// the chord gives the place; for a free text the chord stays null. False when neither is found or
// the score has no mode.
bool insertText(Score& score, Voice& staff, const ScTextStyle& style, bool lyric, ScPoint at)
{
    if (!score.mode)
        return false;
    Chord* chord = nullptr;
    int32_t tick = 0;
    if (lyric ? !(chord = symbols::chordUnder(staff, at.x)) : !symbols::tickUnder(staff, at.x, tick))
        return false;
    TextInserter inserter(staff, style, float(at.y));
    return symbols::insertMark(inserter, chord, tick);
}

} // namespace

std::vector<ScTextRun> splitTextRuns(const std::string& text)
{
    std::vector<ScTextRun> runs;
    int16_t line = 0;
    // Goes on with the last run unless that is a glyph or stands on an earlier line. The reference
    // is good only until the next push_back, so it is used at once.
    auto textRun = [&]() -> ScTextRun& {
        if (runs.empty() || runs.back().glyph || runs.back().line != line)
            runs.push_back({line, false, {}});
        return runs.back();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kNewLine) {
            ++line;
        } else if (c == kGlyphEscape) {
            // A trailing escape names no glyph.
            if (i + 1 < text.size())
                runs.push_back({line, true, std::string(1, text[++i])});
        } else {
            textRun().text += c;
        }
    }
    return runs;
}

// A lyric's closing '-' or '~' is a mark and not part of the shown word: it is cut off together
// with the spaces before it, and only '-' asks for a hyphen. "glo -" shows as "glo" with the
// hyphen set, "glo~" as "glo" without it. A single "-" is shown as typed.
std::string ScTextEl::shownText(bool* hyphen) const
{
    const ScTextAttrib* record = textRecord();
    std::string text = record ? record->style.text.text() : "";
    if (hyphen)
        *hyphen = false;
    if (!isLyric() || text.size() < 2 || (text.back() != '-' && text.back() != '~'))
        return text;
    if (hyphen)
        *hyphen = text.back() == '-';
    text.pop_back();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Mode 0 gives the box relative to the element, a mode above 0 the box at its place on the staff.
// 0 is returned for a text without extent, and callers then have to do without a box.
uint16_t ScTextEl::getBounds(ScRect& out, int16_t mode)
{
    const ScTextAttrib* record = textRecord();
    if (!record)
        return 0;
    TextMetrics metrics;
    const std::vector<ScTextRun> runs = splitTextRuns(shownText());
    if (!measureRuns(getScore(), record->style, runs, metrics))
        return 0;
    out = metrics.box;
    out.offset(alignShift(record->style, out), 0);
    // The extension's end belongs to the text.
    int32_t end = 0;
    // The extension's end is an x on the staff while the box is still relative here, hence the
    // subtraction. The offset by x further down puts it back.
    if (extensionEnd(runs, end))
        out.right = std::max(out.right, end - int32_t(x));
    if (mode > 0)
        out.offset(int32_t(x), int32_t(y));
    return 1;
}

// Only a text on a single line with a positive melisma has an extension. At time 960, a melisma of
// 2 in a grid of 240 ends at tick 1440, whose x is returned.
bool ScTextEl::extensionEnd(const std::vector<ScTextRun>& runs, int32_t& endX)
{
    const ScTextAttrib* record = textRecord();
    Voice* staff = getStaff();
    if (!record || !staff || record->style.melisma <= 0 || (!runs.empty() && runs.back().line > 0))
        return false;
    // The layout counts a melisma in the staff's display grid.
    const int64_t unit = std::max<int32_t>(quantizeOf(*staff).quantize.notes, 1);
    // Computed in 64 bits and capped, since a long melisma times the grid unit could leave the
    // 32-bit range.
    const int64_t tick = std::min<int64_t>(int64_t(time) + int64_t(record->style.melisma) * unit, INT32_MAX);
    endX = symbols::tickX(*staff, int32_t(tick));
    return true;
}

void ScTextEl::drawExtension(const ScRect& box, int32_t endX)
{
    ScorePainter* painter = scorePainter();
    const ScTextAttrib* record = textRecord();
    Voice* staff = getStaff();
    if (!painter || !record || !staff)
        return;
    const int16_t bits = record->style.style;
    // The height the extension starts at: the top, the baseline or the middle.
    const int32_t anchor = (bits & kExtensionDown) ? box.top : ((bits & kExtensionUp) || isLyric()) ? int32_t(y)
                                                                                                      : (box.top + box.bottom) / 2;
    const int32_t s = symbols::staffSize(staff);
    // The line begins two size units right of the words. Its hook at the end runs across the box:
    // down from the top for the down style, up from the baseline for the up style. With the line
    // bit set the arrow bit has no effect.
    if (bits & kExtensionLine) {
        painter->drawSymbolLine(box.right + 2 * s, anchor, endX, anchor, kExtensionLineWidth);
        if (bits & kExtensionDown)
            painter->drawSymbolLine(endX, anchor, endX, box.bottom, kExtensionLineWidth);
        else if (bits & kExtensionUp)
            painter->drawSymbolLine(endX, box.top, endX, anchor, kExtensionLineWidth);
    } else if (bits & kExtensionArrow) {
        const int32_t middle = (box.top + box.bottom) / 2;
        // The two strokes meet in a tip at the extension's end. They reach half the box's height
        // but at most 12 size units: a box 40 high at size 1 gives 12, not 20.
        const int32_t reach = std::min((box.bottom - box.top) / 2, 4 * kHandleMarginUnits * s);
        painter->drawSymbolLine(endX - reach, middle - reach, endX, middle, kExtensionLineWidth);
        painter->drawSymbolLine(endX - reach, middle + reach, endX, middle, kExtensionLineWidth);
    }
}

// Halfway between this word's right edge and the left edge of the next lyric: 100 and 140 give
// 120. Without room between them, or without a next lyric, the centre falls one dash width right
// of the word.
int32_t ScTextEl::hyphenCentre()
{
    ScRect own;
    if (!getBounds(own, 1))
        return int32_t(x);
    ScorePainter* painter = scorePainter();
    ScRect dash{0, 0, 0, 0};
    const ScTextAttrib* record = textRecord();
    if (painter && record)
        painter->textRunBox(getScore(), record->style, "-", dash);
    const int32_t fallback = own.right + (dash.right - dash.left);
    for (El* e = next; e && !e->isListEnd(); e = e->next) {
        auto* other = dynamic_cast<ScTextEl*>(e);
        // Lyrics at the same tick are passed over, as they stand above or below this one and not
        // after it.
        if (!other || !other->isLyric() || other->time <= time || (e->flags & kDeleted))
            continue;
        ScRect theirs;
        if (!other->getBounds(theirs, 1))
            break;
        const int32_t half = (own.right + theirs.left) / 2;
        // Needs at least two units of gap, because the halving rounds down and must still land
        // right of the word.
        return half > own.right ? half : fallback;
    }
    return fallback;
}

void ScTextEl::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    const ScTextAttrib* record = textRecord();
    if (!painter || !record)
        return;
    // The style's own colour; else a lyric of a later verse takes that verse's colour (verse 1
    // keeps the normal one), a right-aligned text the score's colour for those.
    const ScTextStyle& style = record->style;
    if (style.color != 0)
        painter->setScoreColour(kNamedColour, style.color);
    else if (isLyric() && style.verse > 1)
        painter->setScoreColour(kVerseColour, int16_t(style.verse - 1));
    else if (style.style & kRightAligned)
        painter->setScoreColour(kNamedColour, kRightAlignedColour);
    bool hyphen = false;
    const std::vector<ScTextRun> runs = splitTextRuns(shownText(&hyphen));
    int32_t end = 0;
    const bool extended = extensionEnd(runs, end);
    // One plain run needs no measuring: it starts at the element.
    if (runs.size() == 1 && !runs[0].glyph && !hyphen && !extended && !(style.style & kRightAligned)) {
        painter->drawTextRun(style, runs[0].text.c_str(), int32_t(x), int32_t(y));
        return;
    }
    // Measured again here because getBounds gives neither the line height nor the widths of the
    // runs.
    TextMetrics metrics;
    if (!measureRuns(getScore(), style, runs, metrics))
        return;
    const int32_t left = int32_t(x) + alignShift(style, metrics.box);
    int32_t at = left, line = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].line != line) {
            line = runs[i].line;
            // Each line starts again at the same left edge.
            at = left;
        }
        const int32_t baseline = int32_t(y) + line * metrics.lineHeight;
        if (runs[i].glyph)
            painter->drawGraphicGlyph(int16_t(uint8_t(runs[i].text[0])), at, baseline);
        else
            painter->drawTextRun(record->style, runs[i].text.c_str(), at, baseline);
        at += metrics.runWidths[i];
    }
    // A hyphen takes precedence, so a hyphenated lyric shows no extension.
    if (hyphen) {
        ScRect dash{0, 0, 0, 0};
        painter->textRunBox(getScore(), style, "-", dash);
        painter->drawTextRun(style, "-", hyphenCentre() - (dash.right - dash.left) / 2, int32_t(y));
    } else if (extended) {
        // Uses the measured words and not getBounds, whose right edge already includes the
        // extension; the line would otherwise start at its own end.
        ScRect box = metrics.box;
        box.offset(left, int32_t(y));
        drawExtension(box, end);
    }
}

// A lyric stands at the x of the chord found before it in the list, a free text at the x of its
// tick, both moved by the record's offset. The y is that offset alone. Without a staff or a record
// the old place is kept.
bool ScTextEl::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    const ScTextAttrib* record = textRecord();
    if (!staff || !record)
        return true;
    ScCoord page;
    page.copyScaled(record->style.position, symbols::staffSize(staff), false);
    Chord* chord = isLyric() ? symbols::chordBefore(this) : nullptr;
    x = float(chord ? int32_t(chord->x) : symbols::tickX(*staff, time)) + page.x;
    y = page.y;
    return true;
}

uint16_t ScTextEl::supports(int16_t code)
{
    switch (code) {
    case 0:
    case 6:
    case 11:
        return 1;
    case 1:
        return isLyric();
    default:
        return 0;
    }
}

int16_t ScTextEl::getLayer() const
{
    const Score* score = const_cast<ScTextEl*>(this)->getScore();
    return score && (score->displayFlags & kTextsInLayerOne) ? 1 : 2;
}

// A result of -1 means that nothing is claimed on that side. For a box 40 wide and a distance of
// 6, the centred case gives 26 on both sides, while the full one gives 46 on the right and leaves
// the left at -1. The distance is dropped for a lyric with its own position.
void ScTextEl::reserveSpace(bool ownPosition, int32_t lyricDistance, int32_t& right, int32_t& left)
{
    right = left = -1;
    Score* score = getScore();
    const uint32_t flags = score ? score->displayFlags : 0;
    ScRect box;
    if (!isLyric() || (flags & kLyricsReserveNothing) || !getBounds(box, 0))
        return;
    const bool full = (flags & kTextsInLayerOne) != 0;
    right = (full ? box.right - box.left : (box.right - box.left) / 2) + (ownPosition ? 0 : lyricDistance);
    if (!full)
        left = right;
}

bool ScTextEl::moveBy(Score& score, int32_t dx, int32_t dy)
{
    const ScTextAttrib* record = textRecord();
    if (!record || !eventRef || !score.mode)
        return false;
    auto* copy = static_cast<ScTextAttrib*>(record->clone());
    // The position passed is the one inside the copy, so the current record isn't changed here.
    symbols::moveMark(*this, score, copy, copy->style.position, dx, dy, isLyric());
    return true;
}

// Opens the entry over the text's box. fresh marks a text just inserted, which is removed again if
// the entry leaves it empty.
bool ScTextEl::editInPlace(Score& score, bool fresh)
{
    const ScTextAttrib* record = textRecord();
    Voice* staff = getStaff();
    if (!record || !eventRef || !staff || !score.mode)
        return false;
    ScRect box;
    // An empty text has no bounds, so the entry opens at the element's own point.
    if (!getBounds(box, 1))
        box = ScRect{int32_t(x), int32_t(y), int32_t(x), int32_t(y)};
    auto* request = new TextEditRequest(*eventRef, fresh);
    request->style = record->style;
    const bool opened = beginTextEntry(score, request, staff->rectToDevice(box), kTextEntryGoOnAlways);
    // Gives up the reference held since creation; the request must not be touched here afterwards.
    request->release();
    return opened;
}

// Inserting and copying answer with the staff, the other edits with this element, and 0 means that
// nothing was done. The action's own score and staff come before the element's.
intptr_t ScTextEl::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = action.staff ? action.staff : getStaff();
    if (!score)
        return 0;
    switch (action.code) {
    case 1:
    case 11: {
        const auto* symbol = static_cast<const ScSymbol*>(action.symbol);
        if (!staff || !dynamic_cast<const TextSymbol*>(symbol))
            return 0;
        ScTextStyle style;
        ScSymbolPalette::instance().getCurrentWordStyle(style);
        // A negative placement code makes the new text a lyric.
        return insertText(*score, *staff, style, symbol->placementCode < 0, action.staffPoint)
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    }
    case 2:
        symbols::deleteMark(*this, *score, isLyric());
        return reinterpret_cast<intptr_t>(this);
    case 3:
    case 10:
        moveBy(*score, action.moveDelta.x, action.moveDelta.y);
        return reinterpret_cast<intptr_t>(this);
    case 9:
        return editInPlace(*score, false) ? reinterpret_cast<intptr_t>(this) : 0;
    case 4: {
        const ScTextAttrib* record = textRecord();
        if (!staff || !record)
            return 0;
        // The copy takes the whole style, words included, but TextInserter replaces the offset, so
        // it stands where it was dropped.
        const ScPoint at{action.staffPoint.x + action.moveDelta.x, action.staffPoint.y + action.moveDelta.y};
        return insertText(*score, *staff, record->style, isLyric(), at) ? reinterpret_cast<intptr_t>(staff) : 0;
    }
    default:
        return 0;
    }
}

} // namespace lumetra

namespace lumetra {

void registerTextSymbol()
{
    // The static makes a second call do nothing, so the palette holds the symbol once and a later
    // choice of current symbol isn't overridden.
    static const bool added = [] {
        auto* text = new TextSymbol(8521, 5, 0, 3);
        ScSymbolPalette::instance().addSymbol(text);
        ScSymbolPalette::instance().setCurrentSymbol(text);
        return true;
    }();
    (void)added;
}

} // namespace lumetra
