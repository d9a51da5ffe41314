// The own-editor pane in a window of the headless server: shown, its view opens the
// plug-in's editor, the window takes the area and the header, and closing closes it.
#include <gtest/gtest.h>

#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace {

class EditorWindowTest : public testing::WindowTest {};

TEST_F(EditorWindowTest, AShownPaneOpensTheEditorAndTheWindowTakesItsSize)
{
    testing::EditorPlugin plugin(200, 150);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", effect, nullptr, 0);
    effect->setEditorPane(pane);
    ASSERT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    run();
    UWindow* window = pane->getOwnWindow();
    ASSERT_NE(window, nullptr);
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpened());
    EXPECT_EQ(plugin.count(effEditOpen), 1);
    ASSERT_NE(plugin.parent, nullptr);
    EXPECT_EQ(plugin.parent->surface, view->getSurface().getParent()->surface);
    EXPECT_EQ(window->getWidth(), 200);
    EXPECT_EQ(window->getHeight(), 191);
    EXPECT_GE(plugin.count(effEditDraw), 1);
    EXPECT_EQ(plugin.count(effEditTop) >= 1, true);

    closeEffectEditor(effect);
    run();
    EXPECT_EQ(plugin.count(effEditClose), 1);
    EXPECT_EQ(effect->editor, nullptr);
    effect->release();
}

} // namespace
} // namespace lumetra
