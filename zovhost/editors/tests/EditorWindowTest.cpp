// The own-editor pane in a window of the headless server: shown, its view opens the
// plug-in's editor, the window takes the area and the header, and closing closes it.
#include <gtest/gtest.h>

#include <string>

#include "persistence/files/FPath.h"
#include "platform/ui/Events.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class EditorWindowTest : public testing::WindowTest {
protected:
    // The own-editor pane of the effect shown in a window, its view opened.
    ZOVFXEditor* showEditor(ANEffect* effect)
    {
        auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", effect, nullptr, 0);
        effect->setEditorPane(pane);
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
        run();
        return pane;
    }
};

TEST_F(EditorWindowTest, AShownPaneOpensTheEditorAndTheWindowTakesItsSize)
{
    testing::EditorPlugin plugin(200, 150);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    ZOVFXEditor* pane = showEditor(effect);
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

    // What the plug-in painted into its surface is what the window shows in its area, and
    // the header below it is the host's.
    {
        const raster::PixelMap shown = testing::contentOf(host, window);
        const raster::Rgb painted = raster::Rgb::from8(200, 30, 40);
        // Every corner of the area, the last column and row included.
        for (const UPoint& p : {UPoint(0, 0), UPoint(199, 0), UPoint(0, 149), UPoint(199, 149), UPoint(100, 75)})
            EXPECT_EQ(shown.color(p.x, p.y).packed(), painted.packed()) << p.x << "," << p.y;
        EXPECT_NE(shown.color(100, 160).packed(), painted.packed());
    }

    // A click in the plug-in's area reaches the plug-in at that point; one on the header
    // does not.
    host.click(at(window, 30, 40));
    run();
    ASSERT_EQ(plugin.count(effEditMouse), 1);
    EXPECT_EQ(plugin.last(effEditMouse)->index, 30);
    EXPECT_EQ(plugin.last(effEditMouse)->value, 40);
    host.click(at(window, 150, 180));
    run();
    EXPECT_EQ(plugin.count(effEditMouse), 1);

    // Command-A typed in the window reaches the plug-in with its command bit 8.
    host.click(at(window, 30, 40));
    run();
    host.key(0x00, ui::kCommand);
    run();
    ASSERT_NE(plugin.last(effEditKeyDown), nullptr);
    EXPECT_EQ(plugin.last(effEditKeyDown)->opt, 8.0f);

    closeEffectEditor(effect);
    run();
    EXPECT_EQ(plugin.count(effEditClose), 1);
    EXPECT_EQ(effect->editor, nullptr);
    effect->release();
}

// The plug-in's pop-up menus are the toolkit's, at the point of its surface, and its pump
// runs a pass of the window's event loop.
TEST_F(EditorWindowTest, ThePluginsPopupIsTheToolkitsMenuAndItsPumpRunsTheEventLoop)
{
    testing::EditorPlugin plugin(200, 150);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    ZOVFXEditor* pane = showEditor(effect);
    UWindow* window = pane->getOwnWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(plugin.parent, nullptr);
    ZovSurface* surface = plugin.parent->surface;
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_NE(view, nullptr);

    const ZovMenuItem deep[] = {{"Deep", 0, 0, 0, nullptr, 0}};
    const ZovMenu sub{9, 1, deep};
    ZovMenuItem items[] = {{"Low", 0, 0, 0, nullptr, 0},
                           {"", kZovMenuItemSeparator, 0, 0, nullptr, 0},
                           {"High", kZovMenuItemChecked, 0, 0, nullptr, 0},
                           {"More", 0, 0, 0, &sub, 0}};
    const ZovMenu root{7, 4, items};
    UPoint where(40, 30);
    view->localToGlobal(where);
    // A quick click leaves the menu open; the next click on the item chooses it.
    auto choose = [&](raster::Point press, int32_t& id, int32_t& item) {
        host.press(press).hold(50).release().hold(200).click(press);
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        return surface->popupMenu(surface, &root, 40, 30, -1, &id, &item);
    };

    // The first item chosen: the plug-in's menu id and the item's index.
    int32_t id = -1, item = -1;
    EXPECT_EQ(choose(raster::pt(where.x + 5, where.y + 5), id, item), 1);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(item, 0);
    // Disabled, it is not chosen and the outputs stay as they were.
    items[0].flags = kZovMenuItemDisabled;
    id = item = -1;
    EXPECT_EQ(choose(raster::pt(where.x + 5, where.y + 5), id, item), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(item, -1);
    // No menu, no pop-up.
    EXPECT_EQ(surface->popupMenu(surface, nullptr, 0, 0, 0, &id, &item), 0);

    // A click waiting in the queue reaches the plug-in inside its own pump, before the
    // test's loop runs.
    const int32_t clicks = plugin.count(effEditMouse);
    host.click(at(window, 30, 40));
    for (int i = 0; i < 20 && plugin.count(effEditMouse) == clicks; ++i)
        surface->pump(surface, 0);
    EXPECT_EQ(plugin.count(effEditMouse), clicks + 1);

    closeEffectEditor(effect);
    run();
    effect->release();
}

struct DropLog {
    int32_t calls = 0, kind = -1, h = -1, v = -1;
    std::string data;
    int32_t answer = 1;
};

// Files dragged onto the plug-in's area reach the handler it gave its surface, the paths one
// a line, at the point; its last column takes them and the header does not.
TEST_F(EditorWindowTest, FilesDroppedOnThePluginsAreaReachItsDropHandler)
{
    testing::EditorPlugin plugin(200, 150);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    ZOVFXEditor* pane = showEditor(effect);
    ASSERT_NE(plugin.parent, nullptr);
    ZovSurface* surface = plugin.parent->surface;
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_NE(view, nullptr);

    auto* first = new FNPath("/tmp/Über Take 1.wav", kPathFile);
    auto* pack = new UDragPack(first, nullptr, 0);
    first->release();
    auto* second = new FNPath("/tmp/b.mid", kPathFile);
    pack->addItem(second);
    second->release();

    DropLog log;
    // No handler: the view takes nothing.
    EXPECT_FALSE(view->onDragOver(UPoint(10, 10), pack));
    EXPECT_FALSE(view->onDrop(UPoint(10, 10), pack));
    surface->setDropHandler(surface,
                            [](void* user, int32_t kind, const char* data, size_t length, int32_t h, int32_t v) {
                                auto* log = static_cast<DropLog*>(user);
                                ++log->calls;
                                log->kind = kind;
                                log->data.assign(data, length);
                                log->h = h;
                                log->v = v;
                                return log->answer;
                            },
                            &log);
    struct Case {
        UPoint at;
        bool taken;
    };
    // The area is 200 x 150; the header lies below it.
    for (const Case& c : {Case{UPoint(10, 20), true}, Case{UPoint(199, 149), true}, Case{UPoint(200, 10), false},
                          Case{UPoint(10, 150), false}, Case{UPoint(198, 148), true}}) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        const int32_t before = log.calls;
        EXPECT_EQ(view->onDragOver(c.at, pack), c.taken);
        EXPECT_EQ(view->onDrop(c.at, pack), c.taken);
        EXPECT_EQ(log.calls, before + (c.taken ? 1 : 0));
        if (c.taken) {
            EXPECT_EQ(log.kind, kZovDropPaths);
            EXPECT_EQ(log.data, "/tmp/Über Take 1.wav\n/tmp/b.mid");
            EXPECT_EQ(log.h, c.at.x);
            EXPECT_EQ(log.v, c.at.y);
        }
    }
    // A handler that refuses leaves the drop untaken.
    log.answer = 0;
    EXPECT_FALSE(view->onDrop(UPoint(10, 20), pack));
    pack->release();

    closeEffectEditor(effect);
    run();
    effect->release();
}

}} // namespace
} // namespace lumetra
