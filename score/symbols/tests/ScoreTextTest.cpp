// Score texts and lyrics: runs and glyph escapes, a lyric's hyphen and its room, and texts in
// a built score (placed, drawn, moved, inserted by the text symbol, deleted).

#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/data/ScTextAttrib.h"
#include "score/elements/ScTextEl.h"
#include "score/elements/SysName.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScDimInfo.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

TEST(ScoreTextRuns, LinesAndGlyphEscapesCutTheTextIntoRuns)
{
    struct Case {
        const char* text;
        std::vector<std::tuple<int16_t, bool, std::string>> runs;
    } cases[] = {
        {"", {}},
        {"A@xB", {{0, false, "A"}, {0, true, "x"}, {0, false, "B"}}},
        {"one\rtwo", {{0, false, "one"}, {1, false, "two"}}},
        {"\r\r", {}},
        {"end@", {{0, false, "end"}}},
        {"@", {}},
        {"@@", {{0, true, "@"}}},
        {"@\r", {{0, true, "\r"}}},
        {"a\r@b", {{0, false, "a"}, {1, true, "b"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<int16_t, bool, std::string>> runs;
        for (const ScTextRun& r : splitTextRuns(c.text))
            runs.push_back({r.line, r.glyph, r.text});
        EXPECT_EQ(runs, c.runs) << c.text;
    }
}

class ScoreTexts : public BuiltScore {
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
    // A stored offset in page units on the staff.
    static float page(float stored)
    {
        return ScCoord::scaleToAbsolute(stored, ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit]);
    }
    static ScTextAttrib* textRecord(const char* text, float y)
    {
        auto* record = new ScTextAttrib();
        record->style.text = text;
        record->style.position.y = y;
        return record;
    }
    // The event holds the record from here.
    static void attach(MEvent* event, ScAttrib* record)
    {
        setScoreAttributes(event, record);
        record->release();
    }
    // Four quarters; the first three carry the lyrics, a free text "A@xB" at tick 960.
    void makeScore(const std::vector<const char*>& lyrics)
    {
        MMidiTrackEvent* track = addTrack("Voice");
        part = addPart(track, 0, 1920);
        for (int32_t i = 0; i < 4; ++i) {
            MEvent* note = addNote(part, i * 480, 480, 72);
            if (size_t(i) < lyrics.size())
                attach(note, textRecord(lyrics[size_t(i)], 60.0f));
        }
        auto* event = new MScoreEvent();
        event->setKind(MScoreEvent::kText);
        event->setStart(960);
        attach(event, textRecord("A@xB", -30.0f));
        part->getNode()->addEvent(event);
        open({contextOf(track, part)});
        rebuild();
    }
    void rebuild()
    {
        if (score)
            score->release();
        score = new Score(&frame, context);
        score->init(0);
        score->pageContentWidth = 2400;
        score->createStaves(score->shownStart);
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        layOutScore(*score);
    }
    std::vector<ScTextEl*> texts(bool lyrics)
    {
        std::vector<ScTextEl*> found;
        for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
            if (auto* t = dynamic_cast<ScTextEl*>(e); t && t->isLyric() == lyrics)
                found.push_back(t);
        return found;
    }
    SymbolPainter painter;
    MMidiPartEvent* part = nullptr;
};

TEST_F(ScoreTexts, ALyricsHyphenStandsHalfwayToTheNextSyllableOrJustAfterTheLast)
{
    makeScore({"Hap  -", "py", "day-"});
    const std::vector<ScTextEl*> lyrics = texts(true);
    ASSERT_EQ(lyrics.size(), 3u);
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    for (size_t i = 0; i < lyrics.size(); ++i) {
        EXPECT_EQ(int32_t(lyrics[i]->x), int32_t(chords[i]->x)) << i;
        EXPECT_FLOAT_EQ(lyrics[i]->y, page(60.0f));
    }
    bool hyphen = false;
    EXPECT_EQ(lyrics[0]->shownText(&hyphen), "Hap");
    EXPECT_TRUE(hyphen);
    EXPECT_EQ(lyrics[1]->shownText(&hyphen), "py");
    EXPECT_FALSE(hyphen);
    const auto ly = int32_t(page(60.0f));
    painter.texts.clear();
    lyrics[0]->draw(ScRect{});
    const int32_t right = int32_t(lyrics[0]->x) + 30;
    const int32_t centre = (right + int32_t(lyrics[1]->x)) / 2;
    const std::vector<std::tuple<std::string, int32_t, int32_t>> first = {
        {"Hap", int32_t(lyrics[0]->x), ly}, {"-", centre - 5, ly}};
    EXPECT_EQ(painter.texts, first);
    // The last syllable: right after its text.
    painter.texts.clear();
    lyrics[2]->draw(ScRect{});
    const int32_t last = int32_t(lyrics[2]->x);
    EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{
                                 {"day", last, ly}, {"-", last + 30 + 10 - 5, ly}}));
    ScRect box;
    ASSERT_EQ(lyrics[0]->getBounds(box, 1), 1);
    EXPECT_EQ(box, (ScRect{int32_t(lyrics[0]->x), ly - 20, int32_t(lyrics[0]->x) + 30, ly + 5}));
}

TEST_F(ScoreTexts, AFreeTextDrawsItsGlyphEscapeBetweenItsRunsAndALoneHyphenStays)
{
    makeScore({"-", "a~"});
    bool hyphen = true;
    EXPECT_EQ(texts(true)[0]->shownText(&hyphen), "-");
    EXPECT_FALSE(hyphen);
    EXPECT_EQ(texts(true)[1]->shownText(&hyphen), "a");
    ScTextEl* free = texts(false).at(0);
    EXPECT_EQ(free->time, 960);
    EXPECT_EQ(int32_t(free->x), int32_t(chordsOf(score->firstStaff)[2]->x));
    painter.texts.clear();
    painter.drawn.clear();
    free->draw(ScRect{});
    const auto x = int32_t(free->x);
    const auto fy = int32_t(page(-30.0f));
    EXPECT_EQ(painter.texts,
              (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"A", x, fy}, {"B", x + 10 + 40, fy}}));
    EXPECT_EQ(painter.drawn, (std::vector<std::tuple<int16_t, int32_t, int32_t>>{{int16_t('x'), x + 10, fy}}));
    // Free texts keep a trailing hyphen as text.
    EXPECT_EQ(free->shownText(), "A@xB");
}

TEST_F(ScoreTexts, WhatATextCanDoItsLayerAndTheRoomALyricReserves)
{
    makeScore({"word"});
    ScTextEl* lyric = texts(true).at(0);
    ScTextEl* free = texts(false).at(0);
    for (int16_t code = 0; code <= 14; ++code) {
        const bool common = code == 0 || code == 6 || code == 11;
        EXPECT_EQ(lyric->supports(code) != 0, common || code == 1) << code;
        EXPECT_EQ(free->supports(code) != 0, common) << code;
    }
    // (display flags, own position, right, left): "word" is 40 wide, the distance 7.
    const std::tuple<uint32_t, bool, int32_t, int32_t> cases[] = {
        {0, true, 20, 20},        {0, false, 27, 27},          {0x1000, true, 40, -1},
        {0x1000, false, 47, -1},  {0x800000, true, -1, -1},    {0x801000, false, -1, -1},
    };
    for (const auto& [flags, own, right, left] : cases) {
        score->displayFlags = flags;
        int32_t r = 0, l = 0;
        lyric->reserveSpace(own, 7, r, l);
        EXPECT_EQ(r, right) << flags << " " << own;
        EXPECT_EQ(l, left) << flags << " " << own;
        EXPECT_EQ(lyric->getLayer(), (flags & 0x1000) ? 1 : 2);
        free->reserveSpace(own, 7, r, l);
        EXPECT_EQ(r, -1);
    }
}

// The bar spacing gives a chord the room its lyric asks, and none while the score's flag
// says lyrics take none.
TEST_F(ScoreTexts, TheBarSpacingMakesRoomForALongSyllable)
{
    // 200 wide: half of it on each side of the second chord; the first stands at the bar line.
    makeScore({"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", "x"});
    const std::vector<Chord*> roomy = chordsOf(score->firstStaff);
    ASSERT_GE(roomy.size(), 3u);
    EXPECT_GE(roomy[0]->rightExtent, 100);
    EXPECT_LT(roomy[0]->leftExtent, 100) << "a bar line stands at the first chord";
    EXPECT_GE(roomy[1]->leftExtent, 100);
    EXPECT_GE(roomy[1]->rightExtent, 100);
    EXPECT_LT(roomy[2]->leftExtent, 100);
    EXPECT_GE(roomy[1]->x - roomy[0]->x, 200.0f) << "the two long syllables do not meet";
    const float apart = roomy[1]->x - roomy[0]->x;
    score->displayFlags |= 0x800000; // lyrics reserve nothing
    layOutScore(*score);
    const std::vector<Chord*> plain = chordsOf(score->firstStaff);
    EXPECT_LT(plain[1]->leftExtent, 100);
    EXPECT_LT(plain[1]->x - plain[0]->x, apart);
}

// A lyric of a later verse asks for its verse colour when it draws; the first verse and free
// texts keep the normal colour.
TEST_F(ScoreTexts, LaterVersesDrawInTheirVerseColours)
{
    makeScore({"one"});
    ScTextEl* lyric = texts(true).at(0);
    ScTextEl* free = texts(false).at(0);
    for (const auto& [verse, colours] : std::vector<std::pair<int16_t, std::vector<std::pair<int16_t, int16_t>>>>{
             {0, {}}, {1, {}}, {2, {{4, 1}}}, {7, {{4, 6}}}}) {
        lyric->textRecord()->style.verse = verse;
        free->textRecord()->style.verse = verse;
        painter.colours.clear();
        lyric->draw(ScRect{});
        EXPECT_EQ(painter.colours, colours) << "verse " << verse;
        painter.colours.clear();
        free->draw(ScRect{});
        EXPECT_TRUE(painter.colours.empty()) << "a free text, verse " << verse;
    }
}

TEST_F(ScoreTexts, TextsMoveInsertAndDeleteThroughTheScoresCommands)
{
    makeScore({"la"});
    ScTextEl* free = texts(false).at(0);
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    ScoreAction action;
    action.score = score;
    action.staff = score->firstStaff;
    action.code = 3;
    action.moveDelta = {int32_t(chords[3]->x) - int32_t(free->x), 12};
    EXPECT_EQ(free->handleAction(action), reinterpret_cast<intptr_t>(free));
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Move Event", "Move Event"}));
    rebuild();
    free = texts(false).at(0);
    EXPECT_EQ(free->time, 1440);
    EXPECT_FLOAT_EQ(free->y, page(-30.0f) + 12.0f);
    action.score = score;
    action.staff = score->firstStaff;
    // The text symbol inserts a free text at the click and a lyric on the chord under it.
    auto* symbol = dynamic_cast<TextSymbol*>(ScSymbolPalette::instance().findByElementClass("ScTextEl"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->glyph, 8521);
    EXPECT_EQ(symbol->id, 3);
    TextSymbol lyricSymbol(8521, 5, -32768, 3);
    ScTextEl prototype;
    frame.commandNames.clear();
    action.code = 1;
    action.symbol = symbol;
    action.staffPoint = {int32_t(chordsOf(score->firstStaff)[1]->x), 40};
    EXPECT_NE(prototype.handleAction(action), 0);
    action.symbol = &lyricSymbol;
    action.staffPoint = {int32_t(chordsOf(score->firstStaff)[2]->x) + 3, 70};
    EXPECT_NE(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Insert Score Event", "Insert Score Event"}));
    rebuild();
    std::vector<std::pair<int32_t, bool>> found;
    for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
        if (auto* t = dynamic_cast<ScTextEl*>(e))
            found.push_back({t->time, t->isLyric()});
    EXPECT_EQ(found, (std::vector<std::pair<int32_t, bool>>{{0, true}, {480, false}, {960, true}, {1440, false}}));
    // Deleting the lyric removes its record only: the note stays.
    frame.commandNames.clear();
    action.score = score;
    action.staff = score->firstStaff;
    action.code = 2;
    texts(true).at(1)->handleAction(action);
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Delete Event"});
    rebuild();
    EXPECT_EQ(texts(true).size(), 1u);
    EXPECT_EQ(chordsOf(score->firstStaff).size(), 4u);
}

// Staff names over a split staff in page mode with the split-names option: part 2 at the top
// right, part 3 at the bottom right, part 1 centred between them.
TEST_F(ScoreTexts, AStaffNameIsDrawnInItsPartsOnASplitStaff)
{
    build({{{0, 480, 67}}}, 4, 1);
    auto* track = dynamic_cast<MMidiTrackEvent*>(root->getNode()->getEvent(0));
    ASSERT_NE(track, nullptr);
    Voice* staff = score->firstStaff;
    SysName name;
    name.insertAfter(staff);
    const ScRect box{0, 0, 200, 100};
    using Drawn = std::vector<std::pair<std::string, ScRect>>;
    auto drawn = [&](const char* text) {
        track->setName(text);
        painter.names.clear();
        name.draw(box);
        return painter.names;
    };
    // Not split yet: the whole text, separators and all.
    EXPECT_EQ(drawn("Piano@RH@LH"), (Drawn{{"Piano@RH@LH", box}}));
    frame.viewFlags |= ScoreFrameState::kPageMode;
    score->displayOptions |= SysName::kSplitNames;
    EXPECT_EQ(drawn("Piano@RH@LH"), (Drawn{{"Piano@RH@LH", box}})) << "a single staff";
    Polyphonic split;
    split.setMode(Polyphonic::kSplit);
    MSetStaffParam* set = ScoreStaffAccess(*staff).setPolyphonic(split);
    ASSERT_NE(set, nullptr);
    set->execute();
    set->release();
    ASSERT_TRUE(name.splitsName());
    const Drawn three = {{"RH", {180, 0, 200, 20}}, {"LH", {180, 80, 200, 100}}, {"Piano", {0, 40, 200, 60}}};
    EXPECT_EQ(drawn("Piano@RH@LH"), three);
    EXPECT_EQ(drawn("Piano,RH,LH"), three);
    EXPECT_EQ(drawn("Piano@RH,LH"), (Drawn{{"RH,LH", {150, 0, 200, 20}}, {"Piano", {0, 80, 200, 100}}}));
    EXPECT_EQ(drawn("Piano"), (Drawn{{"Piano", box}}));
    EXPECT_EQ(drawn("Piano@"), (Drawn{{"Piano", box}})) << "a trailing separator names nothing";
    EXPECT_TRUE(drawn("").empty());
    ScRect r;
    EXPECT_EQ(name.getBounds(r, 1), 0);
    name.unlink();
    // What a name can do.
    for (int16_t code = 0; code <= 15; ++code)
        EXPECT_EQ(name.supports(code) != 0, code == 0 || code == 3 || code == 6 || code == 7 || code == 11 || code == 14)
            << code;
    EXPECT_TRUE(name.isKindOf(kElScGrafic));
    EXPECT_EQ(name.getGraficKind(), kElSysName);
    EXPECT_TRUE(name.isVisible());
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// A one-line lyric with a melisma draws its extension to the tick the melisma reaches in the
// staff's display grid, as the style's bits ask; the text's box reaches there too.
TEST_F(ScoreTexts, ALyricsExtensionFollowsItsStyleBits)
{
    makeScore({"Ah"});
    ScTextEl* lyric = texts(true).at(0);
    ScTextStyle& style = lyric->textRecord()->style;
    Voice* staff = score->firstStaff;
    const int32_t grid = quantizeOf(*staff).quantize.notes;
    ASSERT_GT(grid, 0);
    style.melisma = 2;
    const int32_t end = symbols::tickX(*staff, lyric->time + 2 * grid);
    const auto x = int32_t(lyric->x);
    const auto ly = int32_t(lyric->y);
    const int32_t s = symbols::staffSize(staff);
    const int32_t top = ly - 20, bottom = ly + 5, middle = (top + bottom) / 2;
    const int32_t right = x + 20;
    using Line = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    struct Case {
        int16_t bits;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {0x0000, {}},
        // A lyric's line stands at its baseline.
        {0x0080, {{right + 2 * s, ly, end, ly}}},
        {0x0080 | 0x1000, {{right + 2 * s, top, end, top}, {end, top, end, bottom}}},
        {0x0080 | 0x0800, {{right + 2 * s, ly, end, ly}, {end, top, end, ly}}},
        // The arrow reaches back half the text's height.
        {0x0400, {{end - 12, middle - 12, end, middle}, {end - 12, middle + 12, end, middle}}},
    };
    for (const Case& c : cases) {
        style.style = c.bits;
        painter.lines.clear();
        painter.texts.clear();
        lyric->draw(ScRect{});
        EXPECT_EQ(painter.lines, c.lines) << "bits " << c.bits;
        EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"Ah", x, ly}}));
        ScRect box;
        ASSERT_EQ(lyric->getBounds(box, 1), 1);
        EXPECT_EQ(box.right, end) << "bits " << c.bits;
    }
    // No melisma, or a text of two lines: no extension.
    style.style = 0x0080;
    for (const auto& [melisma, text] : {std::pair{0, "Ah"}, std::pair{2, "Ah\rOh"}}) {
        style.melisma = melisma;
        style.text = CmStr(text);
        painter.lines.clear();
        lyric->draw(ScRect{});
        EXPECT_TRUE(painter.lines.empty()) << melisma << " " << text;
        ScRect box;
        ASSERT_EQ(lyric->getBounds(box, 1), 1);
        EXPECT_EQ(box.right, right);
    }
}

// A text's own colour wins over the verse colour; a right-aligned text (style bit 0x2000)
// stands left of its place by its width, in the score's colour 17 unless it has its own.
TEST_F(ScoreTexts, ATextsOwnColourAndRightAlignment)
{
    makeScore({"one"});
    ScTextEl* lyric = texts(true).at(0);
    ScTextEl* free = texts(false).at(0);
    ScTextStyle& lyricStyle = lyric->textRecord()->style;
    lyricStyle.verse = 2;
    lyricStyle.color = 5;
    painter.colours.clear();
    lyric->draw(ScRect{});
    EXPECT_EQ(painter.colours, (std::vector<std::pair<int16_t, int16_t>>{{2, 5}}));

    ScTextStyle& style = free->textRecord()->style;
    style.text = CmStr("Coda");
    style.style = 0x2000;
    const auto x = int32_t(free->x);
    const auto fy = int32_t(free->y);
    for (const auto& [colour, expected] : {std::pair{int16_t(0), int16_t(17)}, std::pair{int16_t(3), int16_t(3)}}) {
        style.color = colour;
        painter.colours.clear();
        painter.texts.clear();
        free->draw(ScRect{});
        EXPECT_EQ(painter.colours, (std::vector<std::pair<int16_t, int16_t>>{{2, expected}}));
        EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"Coda", x - 40, fy}}));
    }
    ScRect box;
    ASSERT_EQ(free->getBounds(box, 1), 1);
    EXPECT_EQ(box, (ScRect{x - 40, fy - 20, x, fy + 5}));
    // Without the bit nothing moves and no colour is asked for.
    style.style = 0;
    style.color = 0;
    painter.colours.clear();
    painter.texts.clear();
    free->draw(ScRect{});
    EXPECT_TRUE(painter.colours.empty());
    EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"Coda", x, fy}}));
}

} // namespace
} // namespace lumetra::test
