// The symbol palette: representatives by id, picking by tag and by word index, the stored user
// lists with their counts, and the "Score Custom Palettes" file in a temporary settings folder.
#include "persistence/files/tests/TempFolder.h"
#include "score/data/ScSymbolPalette.h"
#include "score/data/tests/ScoreDataTestSupport.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// A symbol whose element class the test chooses freely, with the insert codes left to ScSymbol. It
// keeps the pointer it is given, so the text must outlive the symbol and its clones; the tests
// pass literals.
class TestSymbol : public ScSymbol {
public:
    TestSymbol(const char* element, int16_t glyph, int16_t group, int16_t placement, int32_t id = 0)
        : ScSymbol(glyph, group, placement, id), element(element)
    {
    }
    CmObject* clone() const override { return new TestSymbol(*this); }
    const char* getElementClass() const override { return element; }
    int16_t getEventKind() const override { return 3; }
    const char* element;
};

// Keeps the hint of each update in order of arrival, so a test can check both how many notices
// came and what they said. A test that registers one with the palette takes it off before its body
// ends, because the palette lives on until TearDown.
class Notices : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// The palette is one shared instance. The reset after each test keeps symbols, words and the
// current pick from leaking into the next one.
class PaletteTest : public ::testing::Test {
protected:
    void TearDown() override { ScSymbolPalette::resetForTesting(); }
    ScSymbolPalette& palette() { return ScSymbolPalette::instance(); }
};

// Two symbols share id 3 and the third has id 0. The palette counts three symbols but one
// representative: the second symbol of an id does not replace the first, and id 0 gets none.
TEST_F(PaletteTest, TheFirstSymbolOfAnIdRepresentsIt)
{
    auto* first = new TestSymbol("ScGrafic", 5, 4, 0, 3);
    auto* second = new TestSymbol("ScGrafic", 6, 4, 0, 3);
    auto* plain = new TestSymbol("ScGrafic", 7, 4, 0);
    palette().addSymbol(first);
    palette().addSymbol(second);
    palette().addSymbol(plain);
    EXPECT_EQ(palette().countSymbols(), 3);
    EXPECT_EQ(palette().countRepresentatives(), 1);
    EXPECT_EQ(palette().representative(0), first);
    EXPECT_EQ(palette().representative(1), nullptr);
    // The tag is the group times 65536 plus the glyph, here 4 * 65536 + 5 = 262149. The bare glyph
    // 6 therefore finds nothing, although a symbol with glyph 6 is in the palette.
    EXPECT_EQ(first->tag(), 4u * 65536u + 5u);
    EXPECT_EQ(palette().findByTag(4 * 65536 + 6), second);
    EXPECT_EQ(palette().findByTag(6), nullptr) << "the group counts";
    EXPECT_EQ(palette().findByElementClass("ScGrafic"), first);
    EXPECT_EQ(palette().findByElementClass("Slur"), nullptr);
    struct Case {
        int16_t placement, style, mode;
    } cases[] = {{0, -1, 3}, {5, -1, 3}, {-1, 2, 1}, {-32768, 2, 1}};
    // The sign of the placement decides, not its size: 0 and 5 give style -1 and mode 3, while -1
    // and -32768 both give style 2 and mode 1.
    for (const Case& c : cases) {
        TestSymbol s("ScGrafic", 1, 1, c.placement);
        EXPECT_EQ(s.getInsertStyle(), c.style) << c.placement;
        EXPECT_EQ(s.getInsertMode(), c.mode) << c.placement;
    }
}

// The last argument of a graphic can override its insert mode: 89 and 121 give 0, while their
// neighbours 88 and 90 keep the mode their placement gives. A slur has style 8 with either
// placement, and a text has mode 0 with either.
TEST_F(PaletteTest, SymbolClassesAnswerTheirPlacementAndInsertCodes)
{
    struct Case {
        const char* what;
        ScSymbol* symbol;
        const char* element;
        int16_t eventKind, style, mode;
    } cases[] = {
        {"graphic 89", new ScGraficSymbol(1, 4, 0, 0, 89), "ScGrafic", 24, -1, 0},
        {"graphic 121", new ScGraficSymbol(1, 4, 0, 0, 121), "ScGrafic", 24, -1, 0},
        {"graphic 90", new ScGraficSymbol(1, 4, 0, 0, 90), "ScGrafic", 24, -1, 3},
        {"graphic 88", new ScGraficSymbol(1, 4, 0, 0, 88), "ScGrafic", 24, -1, 3},
        {"attached graphic", new ScGraficSymbol(1, 4, -32768, 0, 90), "ScGrafic", 24, 2, 1},
        {"attached graphic 89", new ScGraficSymbol(1, 4, -32768, 0, 89), "ScGrafic", 24, 2, 0},
        {"slur", new ScSlurSymbol(2, 3, 0, 0), "NewSlur", 10, 8, 3},
        {"attached slur", new ScSlurSymbol(2, 3, -1, 0), "NewSlur", 10, 8, 1},
        {"free text", new TextSymbol(3, 8, 0, 0), "ScTextEl", 3, -1, 0},
        {"lyric", new TextSymbol(3, 8, -1, 0), "ScTextEl", 3, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.symbol->getElementClass(), c.element) << c.what;
        EXPECT_EQ(c.symbol->getEventKind(), c.eventKind) << c.what;
        EXPECT_EQ(c.symbol->getInsertStyle(), c.style) << c.what;
        EXPECT_EQ(c.symbol->getInsertMode(), c.mode) << c.what;
        // These symbols do not go into the palette, so the test releases both the clone and the
        // original. A clone of graphic 89 that lost its last argument would answer mode 3 instead
        // of 0.
        auto* copy = static_cast<ScSymbol*>(c.symbol->clone());
        EXPECT_EQ(copy->getInsertMode(), c.mode) << c.what << ": a clone keeps every field";
        EXPECT_EQ(copy->tag(), c.symbol->tag());
        copy->release();
        c.symbol->release();
    }
}

// The key joins group and glyph by OR after the glyph is widened with its sign. Glyph 5 in group
// 11 gives 720896 | 5 = 720901, but glyph -1 sets all the bits and gives -1, so the group no
// longer shows in the key.
TEST_F(PaletteTest, TheCodeAndTypeKeyTakesTheGlyphSigned)
{
    auto* positive = new TestSymbol("ScGrafic", 5, 11, 0);
    auto* negative = new TestSymbol("Note", -1, 11, 0);
    palette().addSymbol(positive);
    palette().addSymbol(negative);
    EXPECT_EQ(positive->codeTypeKey(), (11 << 16) | 5);
    EXPECT_EQ(negative->codeTypeKey(), -1) << "a negative glyph covers the group";
    EXPECT_EQ(palette().findByCodeAndType((11 << 16) | 5), positive);
    EXPECT_EQ(palette().findByCodeAndType(-1), negative);
    // Group 11 with glyph 0 is the key 720896. It belongs to neither symbol, and the negative
    // glyph does not act as a wildcard for its group.
    EXPECT_EQ(palette().findByCodeAndType(11 << 16), nullptr);
    // The tag is a sum, so glyph -1 lowers the group's base by one, to 720895. Unlike the key, it
    // still depends on the group.
    EXPECT_EQ(negative->tag(), 11u * 65536u - 1u) << "the tag adds the glyph";
    EXPECT_EQ(palette().findByTag(11u * 65536u - 1u), negative);
}

// With the top bit set, the rest of the tag is an index into the user's words, and the word's type
// then chooses the text symbol. Type 0 takes the one with placement 0, type 1 the one with the
// negative placement.
TEST_F(PaletteTest, ATopBitTagPicksAWordByIndexWithTheTextSymbolOfItsKind)
{
    // These two have the same element class and group, so the placement is what tells them apart
    // when a word is picked. The accent is added first, to show that the search does not just take
    // the first symbol.
    auto* freeText = new TestSymbol("ScTextEl", 20, 8, 0);
    auto* lyric = new TestSymbol("ScTextEl", 21, 8, -1);
    auto* accent = new TestSymbol("ScGrafic", 22, 4, 0);
    palette().addSymbol(accent);
    palette().addSymbol(freeText);
    palette().addSymbol(lyric);
    // A new palette starts with four words. The cases rely on that number: index 3 is the last
    // valid one and index 4 is the first to fail.
    ASSERT_EQ(palette().userText().getCount(), 4);
    auto* second = static_cast<ScWordPaletteEntry*>(palette().userText().at(1));
    second->font.userName = "dolce";
    second->wordType = 1;
    Notices notices;
    palette().addDependent(&notices);
    struct Case {
        uint32_t tag;
        ScSymbol* symbol;
        ScWordPaletteEntry* word;
    } cases[] = {
        {0x80000001u, lyric, second},
        {0x80000000u, freeText, static_cast<ScWordPaletteEntry*>(palette().userText().at(0))},
        {0x80000003u, freeText, static_cast<ScWordPaletteEntry*>(palette().userText().at(3))},
        {0x80000004u, nullptr, nullptr}, // one past the last word
        {0xFFFFFFFFu, nullptr, nullptr},
        {4 * 65536 + 22, accent, nullptr},
        {4 * 65536 + 23, nullptr, nullptr},
    };
    // The order of the cases matters. The tag 0x80000004 follows a pick that succeeded, so it also
    // shows that a failed pick clears both the symbol and the word instead of leaving the old
    // ones.
    for (const Case& c : cases) {
        palette().pick(c.tag);
        EXPECT_EQ(palette().getCurrentSymbol(), c.symbol) << std::hex << c.tag;
        EXPECT_EQ(palette().getCurrentWord(), c.word) << std::hex << c.tag;
    }
    // Each pick sends one notice with hint 1, and the three that find nothing do so too: seven
    // cases, seven notices.
    EXPECT_EQ(notices.hints, std::vector<int32_t>(std::size(cases), 1));
    palette().removeDependent(&notices);

    ScTextStyle style;
    // The last case left nothing picked, so the word has to be picked again before its style can
    // be asked for.
    palette().pick(0x80000001u);
    EXPECT_TRUE(palette().getCurrentWordStyle(style));
    EXPECT_STREQ(style.text.text(), "dolce");
    palette().pick(4 * 65536 + 22);
    // The style gets a text beforehand so that the reset can be seen: with no word picked, the
    // call returns false and still clears what the caller passed in.
    style.text = "left over";
    EXPECT_FALSE(palette().getCurrentWordStyle(style));
    EXPECT_TRUE(!style.text.text() || !*style.text.text()) << "a reset style has no text";
}

// Here the pick comes from a control instead of a direct call. Setting the value notifies the
// palette as a dependent, and the palette picks by the tag of the value that sent the notice.
TEST_F(PaletteTest, AButtonValueItDependsOnPicksByItsTag)
{
    auto* accent = new TestSymbol("ScGrafic", 22, 4, 0);
    auto* freeText = new TestSymbol("ScTextEl", 20, 8, 0);
    palette().addSymbol(accent);
    palette().addSymbol(freeText);
    // The palette window's buttons: values that tell their dependents at once.
    auto* symbolButton = new UValue();
    symbolButton->setFlagBits(UValue::kImmediate, true);
    symbolButton->setTag(int32_t(accent->tag()));
    auto* wordButton = new UValue();
    wordButton->setFlagBits(UValue::kImmediate, true);
    // The control holds its tag as a signed number, so 0x80000002 becomes negative there. The bits
    // are unchanged, and the palette still has to see the top bit as the mark of a word and 2 as
    // its index.
    wordButton->setTag(int32_t(0x80000002u));
    symbolButton->addDependent(&palette());
    wordButton->addDependent(&palette());

    symbolButton->setValue(1);
    EXPECT_EQ(palette().getCurrentSymbol(), accent);
    EXPECT_EQ(palette().getCurrentWord(), nullptr);
    wordButton->setValue(1);
    EXPECT_EQ(palette().getCurrentWord(), palette().userText().at(2)) << "the top bit picks the third word";
    EXPECT_EQ(palette().getCurrentSymbol(), freeText);
    // Anything but a value changes nothing.
    Notices other;
    // The sender is no UValue and so has no tag to pick by. The hint alone must not start a pick,
    // so the free text chosen by the word button stays current.
    palette().update(&other, 1);
    EXPECT_EQ(palette().getCurrentSymbol(), freeText);

    // The palette is taken off the buttons before they are released, which ends the link on both
    // sides while both still exist.
    symbolButton->removeDependent(&palette());
    wordButton->removeDependent(&palette());
    symbolButton->release();
    wordButton->release();
}

// The palette has just the free text symbol, while the word is of type 1 and needs the attached
// one. The free symbol is no substitute: the word becomes current and the symbol stays null, so a
// caller has to check both.
TEST_F(PaletteTest, AnAttachedWordWithoutItsSymbolPicksNoSymbol)
{
    palette().addSymbol(new TestSymbol("ScTextEl", 20, 8, 0));
    static_cast<ScWordPaletteEntry*>(palette().userText().at(1))->wordType = 1;
    palette().pick(0x80000001u);
    EXPECT_NE(palette().getCurrentWord(), nullptr);
    EXPECT_EQ(palette().getCurrentSymbol(), nullptr);
}

// Two words count as the same when text and type both match, and case matters. After the four
// words of a new palette, "Allegro" of type 0 gets index 4, its repeat is refused with -1, type 1
// gets index 5 and "allegro" index 6.
TEST_F(PaletteTest, AWordIsAddedOnceForItsTextAndKindAndARemovedPickIsNoPick)
{
    Notices notices;
    palette().addDependent(&notices);
    ScWordPaletteEntry word;
    word.font.userName = "Allegro";
    const struct {
        const char* text;
        int16_t kind;
        int32_t index; // -1: there already
    } added[] = {{"Allegro", 0, 4}, {"Allegro", 0, -1}, {"Allegro", 1, 5}, {"allegro", 0, 6}};
    for (const auto& c : added) {
        // The entry is a local that ends with each round, yet the list is read after the loop.
        // addWord therefore has to keep an entry of its own and not the address it was given.
        ScWordPaletteEntry entry;
        entry.font.userName = c.text;
        entry.wordType = c.kind;
        EXPECT_EQ(palette().addWord(entry), c.index) << c.text << " " << c.kind;
    }
    // Four calls make three notices: the refused duplicate sends none.
    EXPECT_EQ(notices.hints.size(), 3u) << "a notice for each word added";
    ASSERT_EQ(palette().userText().getCount(), 7);
    auto* fifth = static_cast<ScWordPaletteEntry*>(palette().userText().at(4));
    EXPECT_STREQ(fifth->font.userName.text(), "Allegro");
    palette().pick(ScSymbolPalette::kWordTag | 4);
    EXPECT_EQ(palette().getCurrentWord(), fifth);
    // Another's removal keeps the pick; the picked one's clears it.
    EXPECT_TRUE(palette().removeWord(static_cast<ScWordPaletteEntry*>(palette().userText().at(0))));
    EXPECT_EQ(palette().getCurrentWord(), fifth);
    EXPECT_TRUE(palette().removeWord(fifth));
    EXPECT_EQ(palette().getCurrentWord(), nullptr);
    EXPECT_EQ(palette().userText().getCount(), 5);
    EXPECT_FALSE(palette().removeWord(&word)) << "not in the list";
    EXPECT_FALSE(palette().removeWord(nullptr));
    EXPECT_EQ(palette().userText().getCount(), 5);
    palette().removeDependent(&notices);
}

// With a count above 0 the list is emptied first and then takes at most that many entries. Without
// a count the entries are appended, and a count of 0 leaves the list as it was.
TEST_F(PaletteTest, ACountReadsThatManyEntriesAndNoCountReadsThemAll)
{
    auto item = [](const char* tag) { return std::string("<item><int name=\"Tag\" value=\"") + tag + "\"/></item>"; };
    auto count = [](int n) { return "<int name=\"Count\" value=\"" + std::to_string(n) + "\"/>"; };
    const std::string three = "<list name=\"Symbol\" type=\"list\">" + item("1") + item("2") + item("3") + "</list>";
    struct Case {
        std::string members;
        std::vector<int32_t> tags;
    } cases[] = {
        {three + count(2), {1, 2}},
        {three, {9, 1, 2, 3}}, // without a count the list is not emptied first
        {three + count(5), {1, 2, 3}}, // no more than are there
        {three + count(0), {9}},       // nothing read: the list stays
        {"<list name=\"Symbol\" type=\"list\"><item></item></list>" + count(1), {}}, // an entry without its tag
        {"<list name=\"Other\" type=\"list\">" + item("4") + "</list>", {9}},
    };
    for (const Case& c : cases) {
        UserPalette list;
        // The entry 9 is there beforehand to tell replacing from appending: a count of 2 gives 1,
        // 2, while no count gives 9, 1, 2, 3. In the case of the item without a tag, the 9 is gone
        // and nothing takes its place.
        list.add(new ScSymbolDesc(9));
        const std::string xml = "<t><rootObjects><root name=\"r\">" + c.members + "</root></rootObjects></t>";
        ASSERT_TRUE(readTree(list, xml)) << xml;
        std::vector<int32_t> tags;
        for (int32_t i = 0; i < list.getCount(); ++i)
            tags.push_back(static_cast<ScSymbolDesc*>(list.at(i))->tag);
        EXPECT_EQ(tags, c.tags) << c.members;
    }
}

// A symbol entry is stored as its 32-bit tag alone, and a word entry as its font description
// followed by a 16-bit type.
TEST_F(PaletteTest, TheStoredFormsOfTheEntries)
{
    ScSymbolDesc desc(0x00040005);
    Bytes b;
    put32(b, 0x00040005);
    EXPECT_EQ(contentsOf(desc), b);
    ScSymbolDesc back;
    ASSERT_TRUE(readContents(back, b));
    EXPECT_TRUE(back.isEqual(&desc));
    // Three bytes are one short of a tag, so the read has to fail.
    EXPECT_FALSE(readContents(back, Bytes{0, 0, 1}));

    ScWordPaletteEntry word;
    word.wordType = 1;
    const Bytes stored = contentsOf(word);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[stored.size() - 2], 0);
    EXPECT_EQ(stored[stored.size() - 1], 1) << "the type last, big-endian";
    ScWordPaletteEntry read;
    ASSERT_TRUE(readContents(read, stored));
    EXPECT_STREQ(read.font.userName.text(), "Untitled");
    EXPECT_EQ(read.wordType, 1);
    ScWordPaletteEntry cut;
    cut.wordType = 7;
    // Without its last byte the record ends in the middle of the type. The 7 set beforehand shows
    // that the failed read did not touch that field.
    EXPECT_FALSE(readContents(cut, Bytes(stored.begin(), stored.end() - 1)));
    EXPECT_EQ(cut.wordType, 7);
}

// Save, reset and load again, with both lists changed so that neither can pass for its default.
TEST_F(PaletteTest, TheCustomPalettesFileKeepsBothListsInTheSettingsFolder)
{
    // The settings folder is found through XDG_CONFIG_HOME, so the variable has to point into the
    // temporary folder before the first load. Otherwise the test would read and overwrite the
    // user's own palettes.
    testing::TempFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_FALSE(palette().loadFile()) << "no file yet: the defaults stay";
    EXPECT_EQ(palette().userText().getCount(), 4);
    palette().userPalette().add(new ScSymbolDesc(0x00040005));
    palette().userPalette().add(new ScSymbolDesc(0x00060001));
    auto* word = static_cast<ScWordPaletteEntry*>(palette().userText().at(2));
    word->font.userName = "rit.";
    word->wordType = 1;
    // A fifth word makes the saved list longer than the default of four. After loading there must
    // be exactly five: the file's words replace the defaults, as appending would give nine.
    palette().userText().add(new ScWordPaletteEntry());
    std::string reason;
    ASSERT_TRUE(palette().saveFile(&reason)) << reason;
    const std::string path = dir / "config/Lumetra/Score Custom Palettes.xml";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<ScorePalettes>"), std::string::npos) << text.str();

    // The reset drops the lists in memory, so what is checked below can have come from the file
    // alone.
    ScSymbolPalette::resetForTesting();
    ASSERT_TRUE(palette().loadFile());
    ASSERT_EQ(palette().userPalette().getCount(), 2);
    EXPECT_EQ(static_cast<ScSymbolDesc*>(palette().userPalette().at(1))->tag, 0x00060001);
    ASSERT_EQ(palette().userText().getCount(), 5);
    auto* back = static_cast<ScWordPaletteEntry*>(palette().userText().at(2));
    EXPECT_STREQ(back->font.userName.text(), "rit.");
    EXPECT_EQ(back->wordType, 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra
