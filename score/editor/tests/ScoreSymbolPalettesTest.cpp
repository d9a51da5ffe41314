// The symbol palettes: what each palette holds, that a click on any cell picks the symbol it
// shows (the registry finds symbols by their tags), and the custom palette's toggle.
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Exercises the symbol palettes against the one process-wide ScSymbolPalette, through the lists of
// symbols and through the view's cells and buttons. Since picking and toggling change that shared
// instance, the fixture sets aside the current symbol and the custom palette's content, starts
// each test with an empty custom palette and puts both back afterwards. The tests then compare
// each palette's content, click through its cells, and add and remove custom symbols.
class ScoreSymbolPalettesTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        picked = ScSymbolPalette::instance().getCurrentSymbol();
        // The copy has to be made before removeAll empties the palette it is taken from.
        custom = static_cast<UserPalette*>(ScSymbolPalette::instance().userPalette().clone());
        ScSymbolPalette::instance().userPalette().removeAll();
    }
    void TearDown() override
    {
        ScSymbolPalette::instance().setCurrentSymbol(picked);
        UserPalette& palette = ScSymbolPalette::instance().userPalette();
        palette.removeAll();
        // What a test left is cleared first, then the palette gets clones of its own, so that it
        // shares no entry with the copy released next.
        for (int32_t i = 0; i < custom->getCount(); ++i)
            palette.add(custom->at(i)->clone());
        custom->release();
        ScoreProject::TearDown();
    }
    static std::vector<std::string> classesOf(int16_t palette)
    {
        // The set drops repeats and sorts the names, whatever order the palette has.
        std::set<std::string> names;
        for (ScSymbol* symbol : scorePaletteSymbols(palette))
            names.insert(symbol->getElementClass());
        return {names.begin(), names.end()};
    }

    ScSymbol* picked = nullptr;
    // Owned by the fixture from SetUp until TearDown releases it.
    UserPalette* custom = nullptr;
};

TEST_F(ScoreSymbolPalettesTest, EachPaletteHoldsItsKindOfSymbolAndFitsThePanel)
{
    struct Case {
        int16_t palette;
        std::vector<std::string> classes;
        size_t count;
    };
    // Class names must stand in byte order to match classesOf: "ScTupletLine" comes before
    // "ScoreLine" because 'T' sorts before 'o'.
    const Case cases[] = {
        {kDynamicsPalette, {"ScGrafic"}, 17},
        {kAccentsPalette, {"ScGrafic"}, 39},
        {kSlursPalette, {"NewSlur"}, 4},
        {kHairpinsPalette, {"ScCresc"}, 3},
        {kLinesPalette, {"Ending", "OctaveSym", "ScBeamLine", "ScTupletLine", "ScoreLine", "Triller"}, 18},
        {kRehearsalPalette, {"Rehearsal"}, 2},
        {kArpeggiosPalette, {"ScArpeggio"}, 8},
        {kPedalsPalette, {"DamperPedal"}, 2},
        {kOtherPalette, {"ScGlobalText", "ScGrafic", "ScTextEl"}, 31},
        {kCustomPalette, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(scorePaletteTitle(c.palette));
        EXPECT_EQ(classesOf(c.palette), c.classes);
        EXPECT_EQ(scorePaletteSymbols(c.palette).size(), c.count);
        // The panel has one grid of columns by rows; a palette with more symbols than that would
        // not fit it.
        EXPECT_LE(c.count, size_t(ScSymbolPaletteView::kColumns * ScSymbolPaletteView::kRows));
    }
    // An index just past the end or below zero gives an empty title, not a null one, which the
    // string comparison would reject.
    EXPECT_STREQ(scorePaletteTitle(kPaletteCount), "");
    EXPECT_STREQ(scorePaletteTitle(-1), "");
}

TEST_F(ScoreSymbolPalettesTest, AClickOnAnyCellPicksTheSymbolItShows)
{
    auto* view = new ScSymbolPaletteView(kDynamicsPalette);
    for (int16_t palette = 0; palette < kPaletteCount - 1; ++palette) {
        // The palette is switched through its button's value, and the cells are looked up only
        // once the view is known to have followed.
        view->paletteButton(palette)->getValue()->changeValue(1);
        ASSERT_EQ(view->getPalette(), palette);
        for (ScSymbol* symbol : scorePaletteSymbols(palette)) {
            ScPaletteCell* cell = view->cellOf(symbol);
            ASSERT_NE(cell, nullptr) << symbol->getElementClass() << " " << symbol->glyph;
            // Cleared before each click, so that a click which does nothing can't pass on an
            // earlier pick.
            ScSymbolPalette::instance().setCurrentSymbol(nullptr);
            cell->onMouseDown(UPoint(1, 1));
            EXPECT_EQ(ScSymbolPalette::instance().getCurrentSymbol(), symbol)
                << symbol->getElementClass() << " " << symbol->glyph;
        }
    }
    view->release();
}

TEST_F(ScoreSymbolPalettesTest, ToggleAddsThePickedSymbolToTheCustomPaletteOnceAndTakesItOut)
{
    auto* view = new ScSymbolPaletteView(kCustomPalette);
    const std::vector<ScSymbol*> pedals = scorePaletteSymbols(kPedalsPalette);
    ASSERT_EQ(pedals.size(), 2u);
    UValue* toggle = view->toggleButton()->getValue();
    // Nothing picked: nothing to add.
    ScSymbolPalette::instance().setCurrentSymbol(nullptr);
    toggle->changeValue(1);
    EXPECT_TRUE(scorePaletteSymbols(kCustomPalette).empty());
    for (ScSymbol* pedal : pedals) {
        ScSymbolPalette::instance().setCurrentSymbol(pedal);
        // The value 1 is sent again and again with no 0 between, and each time must act on the
        // symbol then picked.
        toggle->changeValue(1);
    }
    // Compared as vectors, so the symbols must also stand in the order they were added.
    EXPECT_EQ(scorePaletteSymbols(kCustomPalette), pedals);
    EXPECT_NE(view->cellOf(pedals[1]), nullptr) << "the custom palette shown follows";
    ScSymbolPalette::instance().setCurrentSymbol(pedals[0]);
    // The same value 1 now removes, since pedals[0] is already in the palette: two symbols become
    // one.
    toggle->changeValue(1);
    EXPECT_EQ(scorePaletteSymbols(kCustomPalette), std::vector<ScSymbol*>{pedals[1]});
    EXPECT_EQ(view->cellOf(pedals[0]), nullptr);
    // A stored tag of no symbol shows nothing.
    ScSymbolPalette::instance().userPalette().add(new ScSymbolDesc(0x7FFF7FFF));
    // The list is unchanged although the palette was given another entry.
    EXPECT_EQ(scorePaletteSymbols(kCustomPalette), std::vector<ScSymbol*>{pedals[1]});
    view->release();
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra
