// The colour set grid controller: the plain and names layouts by the scheme's metrics, the
// skin's setup view, writes from cells and names into the set, a set that grows and
// shrinks in and out of the scroll view, the selection, and clicks scripted on the
// headless window server.
#include <gtest/gtest.h>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/tests/ColorSetTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Grid = UColorSetController;

class ColorGrids : public ColorSetTest {
protected:
    ~ColorGrids() override
    {
        if (grid)
            grid->release();
        if (set)
            set->release();
    }
    // A controller on a new set of n colours; its setup view for the rect goes into the
    // window.
    UView* build(int32_t n, const URect& rect)
    {
        set = makeSet(n);
        grid = new Grid(set);
        UView* view = grid->buildSetupView(rect);
        window->addChild(view);
        return view;
    }
    static uint32_t colorOf(const UColorCell* cell)
    {
        UColor c;
        cell->getColor(c);
        return c.getRGB();
    }
    static std::string textOf(const UTextEdit* field)
    {
        CmStr text;
        field->getText(text);
        return text.text();
    }
    UColorSet* set = nullptr;
    Grid* grid = nullptr;
};

TEST_F(ColorGrids, ThePlainGridLaysCellsOutInColumnsOfItsWidth)
{
    ASSERT_EQ(currentControlScheme().getMetric(SchemeMetric::kMargin), 8);
    UView* view = build(30, URect(10, 10, 270, 110));
    EXPECT_EQ(grid->getFlags(), Grid::kPlainGrid);
    // 260 / 26: 10 columns, 3 rows; 2 * 26 + 22 + 8.
    EXPECT_EQ(view->getFrame(), URect(10, 10, 270, 10 + 82));
    const auto& cells = grid->getCells();
    ASSERT_EQ(cells.size(), 30u);
    EXPECT_EQ(cells[0]->getFrame(), URect(0, 0, 22, 22));
    EXPECT_EQ(cells[9]->getFrame(), URect(234, 0, 256, 22));
    EXPECT_EQ(cells[10]->getFrame(), URect(0, 26, 22, 48));
    EXPECT_EQ(cells[29]->getFrame(), URect(234, 52, 256, 74));
    for (int32_t i : {0, 17, 29}) {
        EXPECT_EQ(cells[size_t(i)]->getParent(), view);
        EXPECT_EQ(cells[size_t(i)]->getCellFlags(), UColorCell::kBevel);
        UValue* value = cells[size_t(i)]->getValue();
        EXPECT_EQ(value->getTag(), Grid::kColorTag + i);
        EXPECT_EQ(value->getOwner(), grid);
        EXPECT_EQ(value->getMax(), 2147483647);
        EXPECT_EQ(uint32_t(value->getValue()), testColor(i));
    }
    EXPECT_TRUE(grid->getNameFields().empty());

    // Columns at the width that just holds ten, one pixel less and one more; at least one.
    struct Width {
        int32_t width, columns;
    } widths[] = {{259, 9}, {260, 10}, {261, 10}, {25, 1}, {26, 1}, {52, 2}, {0, 1}};
    for (const Width& w : widths) {
        UColorSet* small = makeSet(11);
        Grid* other = new Grid(small);
        UView* built = other->buildSetupView(URect(0, 0, w.width, 400));
        // The second row starts with cell `columns`; the cell before it ends the first.
        EXPECT_EQ(other->getCells()[size_t(w.columns)]->getFrame(), URect(0, 26, 22, 48)) << w.width;
        EXPECT_EQ(other->getCells()[size_t(w.columns - 1)]->getFrame().top, 0) << w.width;
        EXPECT_EQ(other->getCells()[size_t(w.columns - 1)]->getFrame().left, 26 * (w.columns - 1)) << w.width;
        built->release();
        other->release();
        small->release();
    }
}

TEST_F(ColorGrids, AGridHigherThanItsRectGoesIntoAScrollView)
{
    UView* view = build(30, URect(10, 10, 270, 60));
    auto* scroll = dynamic_cast<lumetra::UScrollView*>(view);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getStyle(), Grid::kScrollStyle);
    EXPECT_EQ(grid->getSetupView(), scroll);
    UView* content = scroll->getContentView();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getFrame(), URect(0, 0, 260, 82));
    // Exactly as high: no scroll view.
    UColorSet* fits = makeSet(30);
    Grid* exact = new Grid(fits);
    UView* plain = exact->buildSetupView(URect(0, 0, 260, 82));
    EXPECT_EQ(dynamic_cast<lumetra::UScrollView*>(plain), nullptr);
    plain->release();
    exact->release();
    fits->release();
}

TEST_F(ColorGrids, TheNamesGridPutsAFieldBesideEachCell)
{
    addSkin("<template name='Custom SetupView' size='0,0,260,120'>"
            "<view name='ColorSet EditNamesSetupView' size='0,0,260,60'/></template>");
    UView* view = build(5, URect(0, 0, 260, 120));
    EXPECT_EQ(grid->getFlags(), Grid::kNamesGrid);
    const auto& cells = grid->getCells();
    const auto& fields = grid->getNameFields();
    ASSERT_EQ(cells.size(), 5u);
    ASSERT_EQ(fields.size(), 5u);
    // 260 / 130: two columns; rows 20 + 4 apart.
    EXPECT_EQ(cells[0]->getFrame(), URect(0, 0, 22, 22));
    EXPECT_EQ(fields[0]->getFrame(), URect(26, 0, 122, 20));
    EXPECT_EQ(cells[1]->getFrame(), URect(130, 0, 152, 22));
    EXPECT_EQ(fields[1]->getFrame(), URect(156, 0, 252, 20));
    EXPECT_EQ(cells[2]->getFrame(), URect(0, 24, 22, 46));
    EXPECT_EQ(fields[4]->getFrame(), URect(26, 48, 122, 68));
    for (int32_t i = 0; i < 5; ++i) {
        // Dissolved: the cells and fields sit in the described view itself.
        EXPECT_EQ(cells[size_t(i)]->getParent(), view);
        EXPECT_EQ(fields[size_t(i)]->getParent(), view);
        EXPECT_EQ(cells[size_t(i)]->getCellFlags(), UColorCell::kBevel | UColorCell::kSelectOnly);
        EXPECT_EQ(fields[size_t(i)]->getStyle(), UTextDisplay::kFramed | UTextDisplay::kNoFocus);
        EXPECT_EQ(fields[size_t(i)]->getAlignment(), UTextDisplay::kAlignLeft);
        EXPECT_EQ(fields[size_t(i)]->getValue()->getTag(), Grid::kNameTag + i);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_EQ(textOf(fields[size_t(i)]), "C" + std::to_string(i));
#pragma GCC diagnostic pop
    }
    EXPECT_EQ(view->getChildCount(), 10);
}

TEST_F(ColorGrids, ASkinsStandardSetupViewAndSingleCellsAreBuiltInPlace)
{
    addSkin("<template name='Custom SetupView' size='0,0,300,100'>"
            "<view name='ColorSet StdSetupView' size='0,0,260,60'/></template>"
            "<template name='Cells SetupView' size='0,0,100,40'>"
            "<view name='UColorCell' title='3' size='2,2,22,22'/><view name='UColorCell' title='0' size='30,2,22,22'/>"
            "<view name='UColorCell' title='x' size='60,2,22,22'/><view name='UColorCell' title='10000' size='60,2,22,22'/>"
            "</template>");
    UView* view = build(12, URect(0, 0, 300, 100));
    ASSERT_TRUE(view->isA("UBaseView"));
    EXPECT_EQ(view->getChildCount(), 12);
    EXPECT_EQ(grid->getCells()[11]->getParent(), view);
    EXPECT_EQ(grid->getCells()[11]->getFrame(), URect(26, 26, 48, 48));

    UColorSet* cellsSet = makeSet(5, "Cells");
    Grid* cells = new Grid(cellsSet);
    UView* built = cells->buildSetupView(URect(0, 0, 100, 40));
    // Titles that are no index within the grid's limit make no cell.
    ASSERT_EQ(cells->getCells().size(), 2u);
    EXPECT_EQ(cells->getFlags(), 0);
    EXPECT_EQ(cells->getCells()[0]->getValue()->getTag(), Grid::kColorTag + 3);
    EXPECT_EQ(colorOf(cells->getCells()[0]), testColor(3));
    EXPECT_EQ(cells->getCells()[1]->getFrame(), URect(30, 2, 52, 24));
    // Without a grid a set change only recolours.
    cellsSet->removeColor(0);
    EXPECT_EQ(colorOf(cells->getCells()[0]), testColor(1));
    built->release();
    cells->release();
    cellsSet->release();
}

TEST_F(ColorGrids, EditedCellsAndNamesWriteIntoTheSetAndOnlyTheirOwnNoticeIsSwallowed)
{
    addSkin("<template name='Custom SetupView' size='0,0,260,120'>"
            "<view name='ColorSet EditNamesSetupView' size='0,0,260,60'/></template>");
    build(4, URect(0, 0, 260, 120));
    SetListener listener;
    set->addDependent(&listener);
    const auto& cells = grid->getCells();
    // A mark in cell 3 that only a refresh would overwrite.
    cells[3]->getValue()->setValue(0x123456);
    static_cast<UStringValue*>(grid->getNameFields()[1]->getValue())->changeText("Renamed");
    EXPECT_STREQ(set->getColorName(1).text(), "Renamed");
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(colorOf(cells[3]), 0x123456u);
    cells[2]->getValue()->changeValue(0xABCDEF);
    EXPECT_EQ(set->getColor(2).getRGB(), 0xABCDEFu);
    EXPECT_EQ(colorOf(cells[3]), 0x123456u);

    // A value whose tag names no colour writes nothing, and the next change is still heard.
    UIntValue stray(0, 0x7FFFFFFF);
    stray.setOwner(grid, Grid::kColorTag + Grid::kMaxColors);
    stray.changeValue(5);
    UStringValue strayName("x");
    strayName.setOwner(grid, Grid::kNameTag - 1);
    strayName.changeText("y");
    EXPECT_EQ(listener.heard, 2);
    set->setColorAt(0, UColor(uint32_t(0x000001)));
    EXPECT_EQ(colorOf(cells[3]), testColor(3)); // refreshed
    EXPECT_EQ(colorOf(cells[0]), 0x000001u);

    // With a batch open the write's notice comes later; it refreshes, and later changes are
    // heard as well.
    cells[3]->getValue()->setValue(0x123456);
    set->setBatch(true);
    cells[1]->getValue()->changeValue(0x0000FF);
    EXPECT_EQ(colorOf(cells[3]), 0x123456u);
    set->setBatch(false);
    EXPECT_EQ(colorOf(cells[3]), testColor(3));
    set->setColorAt(3, UColor(uint32_t(0x00FF00)));
    EXPECT_EQ(colorOf(cells[3]), 0x00FF00u);
    set->removeDependent(&listener);
}

TEST_F(ColorGrids, AGrowingSetAppendsAndWrapsAndAShrinkingOneUnwrapsTheScrollView)
{
    UView* view = build(10, URect(10, 10, 270, 40));
    ASSERT_EQ(view->getFrame(), URect(10, 10, 270, 40)); // one row: 22 + 8
    ASSERT_TRUE(grid->selectIndex(9));
    set->insertColor("First", UColor(uint32_t(0xFF0000)), 0);
    // One more cell at the start of a new row; every cell recoloured.
    const auto& cells = grid->getCells();
    ASSERT_EQ(cells.size(), 11u);
    EXPECT_EQ(cells[10]->getFrame(), URect(0, 26, 22, 48));
    EXPECT_EQ(cells[10]->getCellFlags(), UColorCell::kBevel | UColorCell::kSelectOnly);
    EXPECT_EQ(cells[10]->getValue()->getTag(), Grid::kColorTag + 10);
    EXPECT_EQ(colorOf(cells[0]), 0xFF0000u);
    EXPECT_EQ(colorOf(cells[10]), testColor(9));
    // Higher than it was: wrapped in a scroll view with the old frame.
    auto* scroll = dynamic_cast<lumetra::UScrollView*>(grid->getSetupView());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getParent(), window);
    EXPECT_EQ(scroll->getFrame(), URect(10, 10, 270, 40));
    EXPECT_EQ(scroll->getContentView(), view);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 260, 56));
    EXPECT_EQ(grid->getSelectedIndex(), 9);

    // Two rows more, then back to two rows: the content is cut to what remains.
    for (int32_t i = 0; i < 15; ++i)
        set->insertColor("More", UColor(uint32_t(0x0000FF)), -1);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 260, 82));
    EXPECT_EQ(grid->getSetupView(), scroll);
    while (set->getCount() > 15)
        set->removeColor(set->getCount() - 1);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 260, 56));
    EXPECT_EQ(grid->getSetupView(), scroll);
    // Down to one row: it fits the old frame again, and the scroll view goes.
    set->removeColor(3);
    set->removeColor(3);
    set->removeColor(3);
    set->removeColor(3);
    set->removeColor(3);
    ASSERT_EQ(grid->getCells().size(), 10u);
    EXPECT_EQ(grid->getSetupView(), view);
    EXPECT_EQ(view->getParent(), window);
    EXPECT_EQ(view->getFrame(), URect(10, 10, 270, 40));
    EXPECT_EQ(colorOf(grid->getCells()[3]), set->getColor(3).getRGB());
    // The selected cell went with the removals.
    EXPECT_EQ(grid->getSelectedIndex(), 9);
    set->removeColor(9);
    EXPECT_EQ(grid->getSelectedIndex(), -1);
    set->removeAll();
    EXPECT_TRUE(grid->getCells().empty());
}

TEST_F(ColorGrids, AGridShowsAtMostTenThousandColoursSoThatTagsNeverMeet)
{
    set = makeSet(Grid::kMaxColors + 1);
    grid = new Grid(set);
    UView* view = grid->buildSetupView(URect(0, 0, 260, 400));
    // The cells' queued notices go out now: ten thousand left queued make every later
    // destruction search them.
    FDependencies::getTable().flushDeferred(nullptr);
    const auto& cells = grid->getCells();
    ASSERT_EQ(cells.size(), size_t(Grid::kMaxColors));
    EXPECT_EQ(cells.back()->getValue()->getTag(), 24559);
    // The last colour value in range writes; the colour beyond the grid stays as it is.
    cells.back()->getValue()->changeValue(0x00FF00);
    EXPECT_EQ(set->getColor(Grid::kMaxColors - 1).getRGB(), 0x00FF00u);
    EXPECT_EQ(set->getColor(Grid::kMaxColors).getRGB(), testColor(Grid::kMaxColors));
    // Inserting more appends no cell past the limit.
    window->addChild(view);
    set->insertColor("more", UColor(uint32_t(1)), -1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(cells.size(), size_t(Grid::kMaxColors));
    // Down to one below the limit from the end (removals at the front would recolour every
    // cell, slowly under the sanitizers).
    for (int32_t i = 0; i < 3; ++i)
        set->removeColor(set->getCount() - 1);
    EXPECT_EQ(grid->getCells().size(), size_t(Grid::kMaxColors - 1));
    EXPECT_EQ(grid->getCells().back()->getValue()->getTag(), 24558);
    FDependencies::getTable().flushDeferred(nullptr);
}

TEST_F(ColorGrids, SelectingByPositionChangesOnlyWhatItSays)
{
    build(3, URect(0, 0, 260, 40));
    struct Step {
        int32_t index;
        bool changed;
        int32_t selected;
    } steps[] = {{-1, false, -1}, {0, true, 0}, {0, false, 0}, {2, true, 2}, {3, true, -1}, {3, false, -1}};
    for (const Step& s : steps) {
        EXPECT_EQ(grid->selectIndex(s.index), s.changed) << s.index;
        EXPECT_EQ(grid->getSelectedIndex(), s.selected) << s.index;
    }
    grid->selectIndex(1);
    EXPECT_TRUE(grid->getCells()[1]->isSelected());
    grid->selectIndex(0);
    EXPECT_FALSE(grid->getCells()[1]->isSelected());
    EXPECT_TRUE(grid->getCells()[0]->isSelected());
}

TEST_F(ColorGrids, ClicksSelectAndTellTheWindowAsTheLayoutSays)
{
    addSkin("<template name='Custom SetupView' size='0,0,260,120'>"
            "<view name='ColorSet EditNamesSetupView' size='0,0,260,60'/></template>");
    build(4, URect(0, 0, 260, 120));
    const auto& cells = grid->getCells();
    // Names grid: a single click only selects, a double click tells the window.
    host.hold(1000).click(global(cells[2], 10, 10));
    run();
    EXPECT_EQ(grid->getSelectedIndex(), 2);
    EXPECT_TRUE(cells[2]->isSelected());
    EXPECT_TRUE(owner.picked.empty());
    host.hold(1000).doubleClick(global(cells[3], 10, 10));
    run();
    EXPECT_EQ(grid->getSelectedIndex(), 3);
    EXPECT_FALSE(cells[2]->isSelected());
    ASSERT_EQ(owner.picked.size(), 1u);
    EXPECT_EQ(owner.picked[0].set, set);
    EXPECT_EQ(owner.picked[0].index, 3);

    // Plain grid: every click tells.
    UColorSet* plainSet = makeSet(3, "Plain");
    Grid* plain = new Grid(plainSet);
    UView* view = plain->buildSetupView(URect(300, 0, 560, 40));
    window->addChild(view);
    host.hold(1000).click(global(plain->getCells()[1], 10, 10));
    run();
    ASSERT_EQ(owner.picked.size(), 2u);
    EXPECT_EQ(owner.picked[1].set, plainSet);
    EXPECT_EQ(owner.picked[1].index, 1);
    plain->release();
    plainSet->release();
}

TEST_F(ColorGrids, TheRegistryMakesAControllerWithoutASetAndAGridOutlivesItsController)
{
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("UColorSetController"));
    ASSERT_NE(dynamic_cast<Grid*>(made.get()), nullptr);
    for (const char* name : {"UColorSetController", "FShared", "CmObject"})
        EXPECT_TRUE(made->isA(name)) << name;
    auto* none = static_cast<Grid*>(made.get());
    EXPECT_EQ(none->getValue("red"), nullptr);
    UView* empty = none->buildSetupView(URect(0, 0, 100, 30));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildCount(), 0);
    empty->release();
    made.release()->release();

    // The view stays in the window after its controller went: a click tells nobody.
    UView* view = build(3, URect(0, 0, 260, 40));
    // A clone shares the set, the views and the selection, without hearing the set.
    grid->selectIndex(1);
    auto* copy = static_cast<Grid*>(grid->clone());
    EXPECT_EQ(copy->getColorSet(), set);
    EXPECT_EQ(copy->getSetupView(), view);
    EXPECT_EQ(copy->getFlags(), grid->getFlags());
    EXPECT_EQ(copy->getCells(), grid->getCells());
    EXPECT_EQ(copy->getSelectedIndex(), 1);
    set->removeColor(2);
    EXPECT_EQ(copy->getCells().size(), 3u);
    EXPECT_EQ(grid->getCells().size(), 2u);
    copy->release();
    UColorCell* cell = grid->getCells()[0];
    grid->release();
    grid = nullptr;
    EXPECT_EQ(cell->getValue()->getOwner(), nullptr);
    host.hold(1000).click(global(cell, 10, 10));
    run();
    EXPECT_TRUE(owner.picked.empty());
    EXPECT_EQ(view->getParent(), window);
}

}} // namespace
} // namespace lumetra::testing
