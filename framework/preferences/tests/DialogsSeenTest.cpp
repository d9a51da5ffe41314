// The key command editor, the "Tool Modifiers" page and a three-row action history as the
// headless window server shows them in test-font mode, compared with checked-in goldens;
// the geometry the rules give is read from the capture itself, so that a golden cannot
// carry a wrong drawing.
#include <gtest/gtest.h>

#include "framework/GActionStackDialog.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandEditorView.h"
#include "framework/preferences/GEditModifierView.h"
#include "framework/preferences/tests/DialogsScene.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DialogsSeen : public WindowTest {
protected:
    raster::PixelMap capture(DialogsScene& scene)
    {
        // A dialog outside its modal run gets no update events from the controller: it is
        // drawn here, as the modal loop's update would draw it.
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        URect all;
        scene.window()->getLocalRect(all);
        scene.window()->update(all);
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        ox = content.left - structure.left;
        oy = content.top - structure.top;
        return host.server().captureWindow(shown);
    }
    // The captured colour at a view-local point.
    uint32_t at(const raster::PixelMap& shot, const UView* view, int32_t x, int32_t y) const
    {
        UPoint p(x, y);
        view->localToWindow(p);
        return shot.color(ox + p.x, oy + p.y).packed();
    }
    int ox = 0, oy = 0;
};

TEST_F(DialogsSeen, TheKeyCommandEditor)
{
    ASSERT_TRUE(raster::testFontMode());
    DialogsScene scene(DialogsScene::kKeyCommands);
    const raster::PixelMap shot = capture(scene);
    auto* editor = static_cast<GCommandEditor*>(scene.window());
    GCommandEditorView* view = editor->getEditorView();
    // The selected first rows of both lists share the highlight; the third row is plain.
    UStringList* categories = view->getCategoriesList();
    UStringList* commands = view->getCommandsList();
    const int32_t rowHeight = categories->getRowHeight();
    UView* client = categories->getMatrixClient();
    const uint32_t selected = at(shot, client, client->getWidth() - 4, rowHeight / 2);
    EXPECT_EQ(at(shot, commands->getMatrixClient(), commands->getMatrixClient()->getWidth() - 4, rowHeight / 2),
              selected);
    EXPECT_NE(at(shot, client, client->getWidth() - 4, 2 * rowHeight + rowHeight / 2), selected);
    // Three buttons in the row, m0 apart, right to left; the gap between two is background.
    const int32_t m0 = UScheme::getCurrentScheme()->getMetric(0);
    const URect ok = editor->getButton(1)->getFrame();
    const URect reset = editor->getButton(GCommandEditor::kTagResetAll)->getFrame();
    EXPECT_EQ(reset.right + m0, ok.left);
    const uint32_t gap = at(shot, editor, ok.left - m0 / 2, ok.top + ok.getHeight() / 2);
    EXPECT_NE(at(shot, editor, ok.left + 1, ok.top + ok.getHeight() / 2), gap);
    EXPECT_NE(at(shot, editor, reset.right - 2, reset.top + reset.getHeight() / 2), gap);
    expectGolden(shot, LUMETRA_PREFERENCES_TEST_DATA, "key-commands-seen", 0);
}

TEST_F(DialogsSeen, TheToolModifiersPage)
{
    ASSERT_TRUE(raster::testFontMode());
    DialogsScene scene(DialogsScene::kToolModifiers);
    const raster::PixelMap shot = capture(scene);
    GEditModifierView* page = nullptr;
    std::vector<UView*> children;
    scene.window()->getChildren(children);
    for (UView* child : children)
        if (auto* found = dynamic_cast<GEditModifierView*>(child))
            page = found;
    ASSERT_NE(page, nullptr);
    // The table shows the first group's three entries with the first row selected; the
    // category list beside it has its first row selected in the same highlight.
    UMatrixView* table = page->getTable();
    const int32_t rowHeight = table->getRowHeight();
    UView* rows = table->getMatrixClient();
    // Right in the "Action" column, past the short names.
    const uint32_t selected = at(shot, rows, 140, rowHeight / 2);
    UView* groups = page->getCategoryList()->getMatrixClient();
    EXPECT_EQ(at(shot, groups, 80, rowHeight / 2), selected);
    EXPECT_NE(at(shot, rows, 140, rowHeight + rowHeight / 2), selected);
    EXPECT_EQ(table->getRowCount(), 3);
    expectGolden(shot, LUMETRA_PREFERENCES_TEST_DATA, "tool-modifiers-seen", 0);
}

TEST_F(DialogsSeen, AThreeRowHistory)
{
    ASSERT_TRUE(raster::testFontMode());
    DialogsScene scene(DialogsScene::kHistory);
    const raster::PixelMap shot = capture(scene);
    auto* dialog = static_cast<GActionStackDialog*>(scene.window());
    UStackView* table = dialog->getStackView()->getStackView();
    UView* rows = table->getMatrixClient();
    const int32_t h = table->getRowHeight();
    // Three done rows filled with colour 4 in the untitled column; none below them.
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(at(shot, rows, rows->getWidth() - 30, r * h + h / 2), UColor::getNamedRGB(UActionStackDef::kDoneColor))
            << r;
    EXPECT_NE(at(shot, rows, rows->getWidth() - 30, 3 * h + h / 2), UColor::getNamedRGB(UActionStackDef::kDoneColor));
    // The line above the first row: colour 18, two pixels along the row's top edge.
    EXPECT_EQ(at(shot, rows, rows->getWidth() - 30, 0), UColor::getNamedRGB(UActionStackDef::kLineColor));
    EXPECT_EQ(at(shot, rows, rows->getWidth() - 30, 1), UColor::getNamedRGB(UActionStackDef::kLineColor));
    EXPECT_NE(at(shot, rows, rows->getWidth() - 30, 2), UColor::getNamedRGB(UActionStackDef::kLineColor));
    expectGolden(shot, LUMETRA_PREFERENCES_TEST_DATA, "history-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
