// A time signature that changes where a line breaks is announced at the end of the line
// before, inside that line's right edge; a line after which nothing changes ends plainly.

#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/TimeSign.h"
#include "score/model/ScorePainter.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/SystemStarts.h"
#include "score/model/SystemContinuation.h"
#include "score/symbols/TimeSignature.h"
#include "score/model/ScoreSeams.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Boxes of known widths for heads, bar lines, clefs and the signature's digits.
class SignatureBoxes : public ScorePainter {
public:
    static constexpr int32_t kBarLine = 4, kDigit = 24;
    uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, note.step * 12 - 12, 28, note.step * 12 + 12};
        if (mode > 0)
            out.offset(int32_t(note.x), 0);
        return 1;
    }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 7; }
    uint16_t restBounds(const Rest&, ScRect& out, int16_t) override
    {
        out = ScRect{0, 30, 12, 66};
        return 1;
    }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, 0, kBarLine, 96};
        if (mode > 0)
            out.offset(int32_t(measure.x), 0);
        return 1;
    }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool clefBounds(const Clef&, ScRect& out) override
    {
        out = ScRect{0, -20, 40, 110};
        return true;
    }
    bool symbolBox(int16_t symbol, ScRect& out) override
    {
        if (symbol < TimeSign::kDigitGlyph || symbol > TimeSign::kDigitGlyph + 9)
            return false;
        out = ScRect{0, -16, kDigit, 0};
        return true;
    }
};

class LineEndSignature : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // Two tracks of quarters over 16 bars of 4/4 on a window's line, the signature changing to
    // `numerator`/4 at `change` (none when 0); the staves end on a bar line.
    void layOut(int32_t change, int16_t numerator = 3, uint32_t displayOptions = 0)
    {
        if (score) {
            score->release();
            score = nullptr;
        }
        signatureChanges = {{0, 4, 4}};
        if (change > 0)
            signatureChanges.push_back({change, numerator, 4});
        std::vector<Played> quarters;
        for (int32_t t = 0; t < 16 * 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters, quarters}, 4, 16);
        std::vector<std::string> errors;
        score->displayOptions = displayOptions;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code << " laying out with a change at " << change;
        }
    }
    // The second line's first tick.
    int32_t secondLineStart() const
    {
        const Voice* first = score->firstStaff;
        return first && first->systemLast && first->systemLast->nextStaff ? first->systemLast->nextStaff->time : 0;
    }
    // The signatures standing at the end of the line (at its last tick), in list order.
    static std::vector<TimeSign*> signaturesAtEnd(Voice* line)
    {
        std::vector<TimeSign*> signs;
        for (El* e = line->next; e && !e->isListEnd(); e = e->next)
            if (e->time == line->end && e->getKind() == kElTimeSign)
                signs.push_back(static_cast<TimeSign*>(e));
        return signs;
    }
    // Per header: its first tick and how many signatures close it.
    std::vector<std::pair<int32_t, size_t>> lineEnds()
    {
        std::vector<std::pair<int32_t, size_t>> ends;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            ends.push_back({line->time, signaturesAtEnd(line).size()});
        return ends;
    }
    SignatureBoxes painter;
};

TEST_F(LineEndSignature, AChangeAtALineBreakIsAnnouncedInsideTheEndOfTheLineBefore)
{
    // Where the second line starts without a change; the change there leaves the first
    // line's bars as they were, so the break stays.
    layOut(0);
    const int32_t breakTick = secondLineStart();
    ASSERT_GT(breakTick, 0) << "the score must break into several lines";
    layOut(breakTick);
    ASSERT_EQ(secondLineStart(), breakTick);

    int32_t announced = 0;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
        SCOPED_TRACE("line at " + std::to_string(line->time) + " place " + std::to_string(line->positionInSystem));
        const std::vector<TimeSign*> signs = signaturesAtEnd(line);
        if (line->end != breakTick) {
            // No change follows this line.
            EXPECT_TRUE(signs.empty());
            continue;
        }
        ASSERT_EQ(signs.size(), 1u);
        TimeSign* copy = signs.front();
        ++announced;
        // A made copy of the next line's 3/4, after the closing bar line.
        EXPECT_TRUE(copy->flags & El::kPurge);
        EXPECT_FALSE(copy->isHidden());
        EXPECT_EQ(copy->numerators[0], 3);
        EXPECT_EQ(copy->denominator, 4);
        ASSERT_NE(copy->prev, nullptr);
        ASSERT_EQ(copy->prev->getKind(), kElMeasure);
        EXPECT_EQ(copy->prev->time, breakTick);
        // The spacing kept room for it: it stands right of the bar line and inside the line,
        // and the bar's last chord stands left of the bar line.
        ScRect box;
        ASSERT_EQ(copy->getBounds(box, 1), 2);
        EXPECT_EQ(box.right - box.left, SignatureBoxes::kDigit);
        EXPECT_GT(copy->x, copy->prev->x + float(SignatureBoxes::kBarLine));
        EXPECT_LE(box.right, line->length);
        Chord* last = chordAt(line, breakTick - 480);
        ASSERT_NE(last, nullptr);
        EXPECT_LT(last->x + 28.0f, copy->prev->x);
        // The next line opens with the signature itself.
        Voice* next = line->systemLast->nextStaff;
        while (next && next->positionInSystem != line->positionInSystem)
            next = next->nextStaff;
        ASSERT_NE(next, nullptr);
        bool opens = false;
        for (El* e = next->next; e && !e->isListEnd() && e->time == breakTick; e = e->next)
            opens = opens || (e->getKind() == kElTimeSign && !(e->flags & El::kPurge));
        EXPECT_TRUE(opens);
    }
    EXPECT_EQ(announced, 2) << "each staff's first line";

    // Built and laid out again, as the window does after a change: still one a line.
    const auto before = lineEnds();
    std::vector<std::string> errors;
    ASSERT_TRUE(buildWholeScore(*score, errors));
    layOutScore(*score);
    EXPECT_EQ(lineEnds(), before);
}

TEST_F(LineEndSignature, TheDisplayOptionHidesTheAnnouncementButNotTheChange)
{
    layOut(0);
    const int32_t breakTick = secondLineStart();
    ASSERT_GT(breakTick, 0);
    layOut(breakTick, 3, TimeSign::kHideAtLineEnd);
    ASSERT_EQ(secondLineStart(), breakTick);
    int32_t hidden = 0;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
        for (TimeSign* sign : signaturesAtEnd(line)) {
            EXPECT_TRUE(sign->isHidden()) << "line at " << line->time;
            ++hidden;
        }
        // The signature that opens a line (the change itself) stays shown.
        for (El* e = line->next; e && !e->isListEnd() && e->time == line->time; e = e->next)
            if (e->getKind() == kElTimeSign) {
                EXPECT_FALSE(e->isHidden()) << "line at " << line->time;
            }
    }
    EXPECT_EQ(hidden, 2) << "each staff's first line still holds its (hidden) copy";
}

TEST_F(LineEndSignature, ASignatureIsNeverEditedInTheScoreAndMovesOnlyOutsideDisplayModeOne)
{
    layOut(0);
    TimeSign* sign = nullptr;
    for (El* e = score->firstStaff->next; e && !e->isListEnd() && !sign; e = e->next)
        if (e->getKind() == kElTimeSign)
            sign = static_cast<TimeSign*>(e);
    ASSERT_NE(sign, nullptr);
    // Operations 0 to 8 in display modes 0 and 1: only 2 depends on the mode.
    const std::vector<uint16_t> inMode0{1, 0, 1, 1, 0, 1, 0, 1, 0};
    for (const int16_t mode : {0, 1}) {
        score->displayMode = mode;
        std::vector<uint16_t> answers;
        for (int16_t op = 0; op <= 8; ++op)
            answers.push_back(sign->supports(op));
        std::vector<uint16_t> expected = inMode0;
        expected[2] = mode == 1 ? 0 : 1;
        EXPECT_EQ(answers, expected) << "display mode " << mode;
    }
    score->displayMode = 0;
    for (const int16_t code : {1, 2, 3, 4, 5, 10, 11, 12}) {
        ScoreAction action;
        action.code = code;
        EXPECT_EQ(sign->handleAction(action), 0) << "code " << code;
    }

    // Added once at start-up.
    const ScSymbol* symbol = ScSymbolPalette::instance().findByElementClass("TimeSign");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->glyph, ScTimeSignSymbol::kGlyph);
    EXPECT_EQ(symbol->group, 0);
    EXPECT_EQ(symbol->placementCode, 0);
    EXPECT_EQ(symbol->getEventKind(), 0);
    EXPECT_EQ(symbol->getInsertMode(), 0);
    int32_t found = 0;
    ScSymbolPalette::instance().findSymbol([&found](const ScSymbol& s) {
        found += std::string(s.getElementClass()) == "TimeSign";
        return false;
    });
    EXPECT_EQ(found, 1);
}

TEST_F(LineEndSignature, NoLineEndsWithASignatureWhereNoneChangesAtTheBreak)
{
    // No change at all, then a change to 2/4 inside a line, one bar before the break.
    layOut(0);
    const int32_t breakTick = secondLineStart();
    ASSERT_GT(breakTick, 1920);
    for (const int32_t change : {0, breakTick - 1920}) {
        SCOPED_TRACE("change at " + std::to_string(change));
        layOut(change, 2);
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            EXPECT_TRUE(signaturesAtEnd(line).empty()) << "line at " << line->time;
    }
}

TEST_F(LineEndSignature, EveryLineThatGoesOnEndsAtAnElementOrTheLayoutFails)
{
    layOut(0);
    Voice* line = score->firstStaff;
    ASSERT_TRUE(line && nextLineOfStaff(line)) << "the score must break into several lines";
    El* end = lineEndElement(*line);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->isKind(kElMeasure));
    EXPECT_EQ(end->time, line->end);
    // A signature that the layout did not make, right after the bar line, ends the line.
    auto* sign = new TimeSign();
    sign->time = line->end;
    sign->insertAfter(end);
    EXPECT_EQ(lineEndElement(*line), sign);
    // One the layout made (an announced change) leaves the bar line the end.
    sign->flags |= El::kPurge;
    EXPECT_EQ(lineEndElement(*line), end);
    sign->unlinkAndDelete();
    // Deleted, the bar line ends nothing: score error 4.
    end->flags |= El::kDeleted;
    try {
        lineEndElement(*line);
        ADD_FAILURE() << "no error";
    } catch (const ScoreError& error) {
        EXPECT_EQ(error.code, 4);
    }
    EXPECT_THROW(checkLineEnds(*score), ScoreError);
    end->flags &= ~El::kDeleted;
    EXPECT_NO_THROW(checkLineEnds(*score));
}

// The bar numbers the layout puts on the same score's lines: on each system's first staff,
// at the bars the "Print Barnums" setting asks for.
class BarNumbersOnLines : public LineEndSignature {
protected:
    // Per number made: its bar (from 1), the line it stands on by its first tick, and whether
    // that line is its system's first staff.
    struct Shown {
        int32_t bar;
        int32_t line;
        bool firstStaff;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> numbers()
    {
        std::vector<Shown> shown;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* number = dynamic_cast<Barnum*>(e)) {
                    EXPECT_TRUE(number->flags & Barnum::kGenerated);
                    shown.push_back({number->number, line->time, line == line->systemFirst});
                }
        return shown;
    }
    std::vector<int32_t> lineStarts()
    {
        std::vector<int32_t> starts;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            if (line == line->systemFirst)
                starts.push_back(line->time);
        return starts;
    }
    std::vector<int32_t> bars(const std::vector<Shown>& shown)
    {
        std::vector<int32_t> out;
        for (const Shown& s : shown) {
            EXPECT_TRUE(s.firstStaff) << "bar " << s.bar;
            EXPECT_LE(s.line, (s.bar - 1) * 1920) << "bar " << s.bar << " on a line that starts after it";
            out.push_back(s.bar);
        }
        return out;
    }
};

TEST_F(BarNumbersOnLines, TheSettingChoosesTheNumberedBarsOnEachSystemsFirstStaff)
{
    layOut(0);
    const std::vector<int32_t> starts = lineStarts();
    ASSERT_GT(starts.size(), 1u) << "the score must break into several lines";
    std::vector<int32_t> startBars;
    for (const int32_t t : starts)
        startBars.push_back(t / 1920 + 1);
    struct Case {
        int16_t every;
        std::vector<int32_t> bars;
    };
    const Case cases[] = {
        {4, {1, 5, 9, 13}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {0, {}},            {-1, startBars},
        // Every 15th, 16th and 17th bar of 16.
        {15, {1, 16}},      {16, {1}},
        {17, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Print Barnums " + std::to_string(c.every));
        ScBeamSet::global().printBarnums = c.every;
        layOut(0);
        ASSERT_EQ(lineStarts(), starts);
        const std::vector<Shown> first = numbers();
        EXPECT_EQ(bars(first), c.bars);
        // Laid out again, as the window does after an edit: the same numbers, none doubled.
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        layOutScore(*score);
        EXPECT_EQ(numbers(), first);
    }
}

TEST_F(BarNumbersOnLines, BarsOfChangingSignaturesAreNumberedInOrder)
{
    // 4/4 and 3/4 bars one after another, every bar numbered.
    ScBeamSet::global().printBarnums = 1;
    if (score) {
        score->release();
        score = nullptr;
    }
    std::vector<Played> quarters;
    int32_t at = 0;
    for (int32_t bar = 0; bar < 12; ++bar) {
        signatureChanges.push_back({at, int16_t(bar % 2 ? 3 : 4), 4});
        at += (bar % 2 ? 3 : 4) * 480;
    }
    for (int32_t t = 0; t < at; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters}, 4, 12);
    std::vector<std::string> errors;
    ASSERT_TRUE(buildWholeScore(*score, errors));
    layOutScore(*score);
    const std::vector<int32_t> shown = bars(numbers());
    ASSERT_GE(shown.size(), 12u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], int32_t(i) + 1);
}

TEST_F(BarNumbersOnLines, NumbersMoveToTheLastStaffAndSeparatorsOpenTheLaterLines)
{
    ScBeamSet::global().printBarnums = -1;
    layOut(0);
    BarNumbering numbering;
    numbering.printBarnums = -1;
    numbering.flags = BarNumbering::kOnLastStaff;
    numbering.separators = true;
    const int32_t made = placeBarNumbers(*score, numbering);
    EXPECT_EQ(made, int32_t(lineStarts().size()));
    int32_t separators = 0;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
        const bool last = line == lastVisibleInSystem(line), first = line == line->systemFirst;
        int32_t numbersHere = 0, separatorsHere = 0;
        for (El* e = line->next; e && !e->isListEnd(); e = e->next) {
            numbersHere += e->isKind(kElBarnum);
            if (e->isKind(kElSysSep)) {
                ++separatorsHere;
                EXPECT_EQ(e->time, line->time);
            }
        }
        EXPECT_EQ(numbersHere, last ? 1 : 0) << "line at " << line->time;
        // The line that opens the shown range has none; every later system's first has one.
        EXPECT_EQ(separatorsHere, first && line->time != score->shownStart ? 1 : 0) << "line at " << line->time;
        separators += separatorsHere;
    }
    EXPECT_EQ(separators, int32_t(lineStarts().size()) - 1);
}

} // namespace
} // namespace lumetra::test
