// The "Plug-in Information" window on the headless window server: its size and
// limits, the table following the window, the size kept under its title, the
// studio's panel that opens it, and what it shows over fixture plug-ins: the
// checked-in golden and, from the palette, the fills of rows by category and
// without information and the check marks of the first column.
#include <gtest/gtest.h>

#include <vector>

#include "devices/core/PPanelMaker.h"
#include "devices/core/PStudio.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/windows/info/tests/InfoWindowScene.h"
#include "zovhost/windows/info/tests/SizeCases.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PluginInfoWindowTest : public WindowTest {
protected:
    // The window point of a cell's top-left corner (shown column index, row).
    static UPoint cellCorner(UMatrixView* table, int32_t column, int32_t row)
    {
        URect cell;
        EXPECT_TRUE(table->getCellRect(column, row, cell));
        UPoint at(cell.left, cell.top);
        table->getMatrixClient()->localToWindow(at);
        return at;
    }
    static uint32_t rgb(const raster::PixelMap& map, const UPoint& at) { return map.color(at.x, at.y).packed(); }
    static uint32_t named(int32_t n) { return UColor::getNamedRGB(n) & 0xFFFFFF; }
};

TEST_F(PluginInfoWindowTest, TheWindowKeepsItsLimitsAndTheTableFollowsIt)
{
    InfoWindowScene scene;
    run();
    PPluginManagerEditor* editor = scene.editor;
    EXPECT_STREQ(editor->getName().text(), "Plug-in Information");
    EXPECT_EQ(editor->getWidth(), 400);
    EXPECT_EQ(editor->getHeight(), 400);
    URect limits;
    editor->getSizeLimits(limits);
    EXPECT_EQ(limits, URect(400, 160, 1000, 1000));
    UMatrixView* table = editor->getView()->getPluginView()->getTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRowCount(), int32_t(std::size(InfoWindowScene::kPlugs)));
    const int32_t width = table->getWidth(), height = table->getHeight();

    // Sizes at, below and above each limit: the window stays inside them, the
    // table keeps its margins to the window's edges. The headless desktop is 800
    // high, so the height's upper limit is only read back above.
    expectSizes(
        editor,
        {{400, 160, 400, 160},
         {399, 159, 400, 160},
         {401, 161, 401, 161},
         {1000, 700, 1000, 700},
         {999, 699, 999, 699},
         {1001, 701, 1000, 701}},
        [&] { run(); },
        [&](const SizeCase& c) {
            EXPECT_EQ(table->getWidth() - width, c.expectedW - 400);
            EXPECT_EQ(table->getHeight() - height, c.expectedH - 400);
        });
}

TEST_F(PluginInfoWindowTest, AWindowClosedAtAnotherSizeReopensAtThatSize)
{
    {
        InfoWindowScene scene;
        run();
        scene.editor->setSize(UPoint(640, 480));
        run();
    }
    run();
    auto* again = new PPluginManagerEditor();
    again->show();
    run();
    EXPECT_EQ(again->getWidth(), 640);
    EXPECT_EQ(again->getHeight(), 480);
    again->close();
    run();
}

TEST_F(PluginInfoWindowTest, TheStudiosPanelOpensANewWindowEachTime)
{
    InfoManagerFixture plugins;
    plugins.build("");
    PZOVPluginView::initColumns();
    auto* studio = new PStudio();
    ASSERT_TRUE(PPluginManagerEditor::registerPanel());
    CmStr name;
    ASSERT_EQ(studio->getPanelMakerCount(), 1);
    ASSERT_TRUE(studio->getPanelMakerName(0, name));
    EXPECT_STREQ(name.text(), "Plug-in Information");
    UWindow* first = studio->togglePanelByName("Plug-in Information");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isA("PPluginManagerEditor"));
    run();
    first->close();
    run();
    UWindow* second = studio->togglePanelByName("Plug-in Information");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isA("PPluginManagerEditor"));
    run();
    // Removing the panel closes its open window.
    EXPECT_TRUE(studio->removePanelMaker("Plug-in Information", 0));
    run();
    studio->release();
    PStudio::resetGlobal();
}

TEST_F(PluginInfoWindowTest, APrimaryClickOnTheBoxSwitchesASecondaryClickShowsTheUses)
{
    InfoWindowScene scene;
    run();
    UMatrixView* table = scene.editor->getView()->getPluginView()->getTable();
    CmLinkedList* rows = scene.editor->getView()->getPluginView()->getRows();
    int32_t index = -1;
    for (int32_t i = 0; i < rows->getCount(); ++i)
        if (dynamic_cast<PInfoPlug*>(rows->at(i))->getName().compare("Plain One") == 0)
            index = i;
    ASSERT_GE(index, 0);
    const int32_t id = dynamic_cast<PInfoPlug*>(rows->at(index))->getModuleId();
    AFxManager& manager = scene.plugins.manager();
    ASSERT_TRUE(manager.isAvailable(id));
    const UPoint box = cellCorner(table, PZOVPluginListDef::kOn, index);
    const raster::Point where = at(scene.window(), box.x + 8, box.y + 6);
    host.click(where, 2);
    run();
    EXPECT_TRUE(manager.isAvailable(id)) << "the secondary click pops the uses up instead";
    host.click(where);
    run();
    EXPECT_FALSE(manager.isAvailable(id));
    host.click(where);
    run();
    EXPECT_TRUE(manager.isAvailable(id));
}

TEST_F(PluginInfoWindowTest, TheWindowShowsTheRowsFillsAndCheckMarks)
{
    InfoWindowScene scene;
    run();
    UMatrixView* table = scene.editor->getView()->getPluginView()->getTable();
    ASSERT_NE(table, nullptr);
    table->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(host, scene.window());
    CmLinkedList* rows = scene.editor->getView()->getPluginView()->getRows();
    ASSERT_EQ(rows->getCount(), int32_t(std::size(InfoWindowScene::kPlugs)));
    for (int32_t i = 0; i < rows->getCount(); ++i) {
        auto* row = dynamic_cast<PInfoPlug*>(rows->at(i));
        SCOPED_TRACE(row->getName().text());
        const InfoWindowScene::Plug* plug = nullptr;
        for (const auto& p : InfoWindowScene::kPlugs)
            if (row->getName().compare(p.name) == 0)
                plug = &p;
        ASSERT_NE(plug, nullptr);
        // The fill: a pixel of the version column's cell, below its text.
        const int32_t fill = PZOVPluginListDef::fillColour(*row);
        const UPoint version = cellCorner(table, PZOVPluginListDef::kVersion, i);
        const uint32_t seen = rgb(shown, UPoint(version.x + 3, version.y + 1));
        if (fill >= 0) {
            EXPECT_EQ(seen, named(fill));
        } else {
            EXPECT_NE(seen, named(PZOVPluginListDef::kNoInformationColour));
        }
        if (!plug->information) {
            EXPECT_EQ(fill, PZOVPluginListDef::kNoInformationColour);
        }
        // The check box: the mark's middle stroke passes (left + 4, top + 8) of the
        // box inside the cell's frame (the cell moves 2 to the right, the box is
        // inset by 1).
        const UPoint box = cellCorner(table, PZOVPluginListDef::kOn, i);
        const UPoint mark(box.x + 2 + 1 + 4, box.y + 1 + 8);
        if (plug->used) {
            EXPECT_EQ(rgb(shown, mark), named(PZOVPluginListDef::kCheckColour));
        } else {
            EXPECT_NE(rgb(shown, mark), named(PZOVPluginListDef::kCheckColour));
        }
    }
    expectGolden(shown, LUMETRA_INFO_WINDOWS_TEST_DATA, "plugin-information-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
