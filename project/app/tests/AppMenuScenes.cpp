/*
 * Drives a running application from its own idle messages: an idle receiver counts passes, runs
 * one stage after another, and quits once the list is used up. The scene functions build on this:
 * they feed input to a window server, poll until a target or a result can be found, and cut the
 * wanted rectangle out of a picture of the screen. The menu helpers look up the installed bar's
 * menus by title and turn them into pointer input. Stages run inside runStages, so what they
 * capture by reference has to live until it returns.
 */
#include "project/app/tests/AppMenuScenes.h"

#include "editors/eventframework/MTimeView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GToolButton.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <chrono>
#include <gtest/gtest.h>

namespace lumetra::testing {

namespace {

// Passes idle until the input has played, then a few more for what it set off.
class Stages : public CmObject {
public:
    Stages(PApplication& application, std::function<bool()> played, std::vector<std::function<void()>> stages)
        : application_(application), played_(std::move(played)), stages_(std::move(stages))
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        // Input still to come resets the count, so the quiet passes have to follow each other
        // without a break.
        if (!played_()) {
            quiet_ = 0;
            return false;
        }
        // With kQuietPasses at 5, four passes end here and the fifth goes on. Two stages whose
        // input has already played therefore run on passes 5 and 10, and pass 15 quits.
        if (++quiet_ < kQuietPasses)
            return false;
        // Count and index both change before the stage is called, so an idle pass that arrives
        // while a stage is still running cannot start the same stage again.
        quiet_ = 0;
        if (next_ < stages_.size())
            stages_[next_++]();
        else
            application_.quitWithoutAsking(); // a stage's edits are the test's, not the user's

        return false;
    }

private:
    static constexpr int kQuietPasses = 5;
    PApplication& application_;
    // Asked on each idle pass, not once per stage, so it may time a wait or keep state of its own.
    std::function<bool()> played_;
    std::vector<std::function<void()>> stages_;
    // Index of the stage to run next; it equals the size of the list once the last one has
    // started.
    size_t next_ = 0;
    int quiet_ = 0;
};

// The first menu in bar order with exactly this title wins. Null without a controller, a menu bar
// or a match.
UMenu* barMenu(const std::string& title)
{
    UController* controller = UController::getController();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    for (int32_t i = 0; bar && i < bar->countMenus(); ++i)
        if (bar->getMenu(i)->getTitle() == title)
            return bar->getMenu(i);
    return nullptr;
}

PArrangeController* activeArrangeController(PApplication* application)
{
    // A null application, or an active document of another type, leaves the document null, and
    // that null is what the window lookup gets.
    auto* document = dynamic_cast<PArrangement*>(application ? application->getActiveDocument() : nullptr);
    return PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
}

// The middle of the first audio event shown in the view tree, in global coordinates.
bool audioEventCentre(UView* view, UPoint& centre)
{
    if (auto* time = dynamic_cast<MTimeView*>(view)) {
        const URect b = time->getBounds();
        // Hit-tests a grid with steps of 2, row by row, so the first event is the one hit highest
        // up, then furthest left. An event narrower or lower than 2 can fall between the samples.
        for (int32_t y = b.top; y < b.bottom; y += 2)
            for (int32_t x = b.left; x < b.right; x += 2)
                if (CmObject* object = time->getObjectAt(UPoint(x, y)); object && object->isA("MAudioEvent")) {
                    URect r;
                    if (!time->getObjectRect(object, r))
                        continue;
                    // The middle comes from the event's whole rectangle, not from the sample that
                    // hit it: a hit at (10, 4) in a rectangle from (10, 4) to (50, 24) gives (30,
                    // 14). It is then mapped in place from the view's coordinates to global ones.
                    centre = UPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                    time->localToGlobal(centre);
                    return true;
                }
    }
    // A time view without a hit still has its children searched, depth first. The centre is
    // written only when an event was found.
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        if (audioEventCentre(child, centre))
            return true;
    return false;
}

} // namespace

void runStages(PApplication& application, const std::function<bool()>& played,
               const std::vector<std::function<void()>>& stages)
{
    // The receiver keeps its own copies of the functions, but whatever they captured by reference
    // still belongs to the caller.
    runWithIdleReceiver(application, new Stages(application, played, stages));
}

void runStages(PApplication& application, ui::UiTestHost& host, const std::vector<std::function<void()>>& stages)
{
    runStages(application, [&host] { return host.backend().inputExhausted(); }, stages);
}

// The minute counts from construction, so a wait made before the application runs includes its
// start-up.
TwinWait::TwinWait() : since_(std::chrono::steady_clock::now()) {}

void TwinWait::restart()
{
    since_ = std::chrono::steady_clock::now();
    // Lets the next wait report a failure of its own after an earlier one has already done so.
    failed_ = false;
}

bool TwinWait::gaveUp(const std::string& what)
{
    constexpr auto kLongestWait = std::chrono::seconds(60);
    if (std::chrono::steady_clock::now() - since_ <= kLongestWait)
        return false;
    // Callers poll on every idle pass, so the failure is added once per wait while the answer
    // stays true until a restart. ADD_FAILURE does not end the test, which lets the remaining
    // stages run and the application quit.
    if (!failed_)
        ADD_FAILURE() << "gave up after " << kLongestWait.count() << " s waiting for " << what;
    failed_ = true;
    return true;
}

std::function<void(const ui::HostInput&)> twinFeed(ui::WindowServer& server, ui::HeadlessBackend* script)
{
    // The returned function holds the server by reference and the script as a plain pointer, so
    // both have to outlive it.
    return [&server, script](const ui::HostInput& in) {
        if (script)
            script->script(in);
        else
            server.deliver(in);
    };
}

raster::PixelMap showWindowOnDoubleClick(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                         ui::HeadlessBackend* script, const std::string& project,
                                         const std::function<std::optional<raster::Point>(PApplication&)>& target,
                                         const std::function<UWindow*()>& opened)
{
    // The frame is read anew at each poll, so the picture is cut where the window lies when it is
    // taken, even if it moved after opening.
    return showAfterClicks(server, screen, script, project, 2, target, [&opened]() -> std::optional<URect> {
        UWindow* window = opened();
        if (!window)
            return std::nullopt;
        return window->getFrame();
    });
}

raster::PixelMap showAfterClicks(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                 ui::HeadlessBackend* script, const std::string& project, int clicks,
                                 const std::function<std::optional<raster::Point>(PApplication&)>& target,
                                 const std::function<std::optional<URect>()>& shown)
{
    // The server becomes the current instance before the program state and the application are
    // made, so they start up with it in place.
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> picture;
    bool clicked = false;
    // The clicks wait for their target to be laid out, the next stage for what they show;
    // under load either may take a while (or never come: then the stage gives up). A count
    // of passes ran out on a loaded machine while the program was still starting up.
    TwinWait wait;
    auto ready = [&] {
        // One predicate serves both waits: before the clicks it looks for the target, after them
        // for what they show. It has to hold for the whole quiet spell, so an answer that
        // disappears again restarts the count.
        if (clicked ? shown().has_value() : target(*application).has_value())
            return true;
        return wait.gaveUp(clicked ? "what the clicks open to be shown" : "the clicks' target to be laid out");
    };
    runStages(*application, ready,
              {[&] {
                   const std::optional<raster::Point> at = target(*application);
                   // Reached without a target when the wait gave up. The clicked flag then stays
                   // false and the wait is not restarted, so the predicate goes on answering true
                   // and the run moves to its end instead of hanging.
                   if (!at)
                       return;
                   // Gives what the clicks open a full minute, whatever the target's wait has used
                   // up.
                   wait.restart();
                   // A start-up pass still running takes no click.
                   const uint32_t now = server.backend().clock().ticks() + 18;
                   feed(twinInput(ui::HostInput::Kind::mouseMove, *at, now + 1));
                   // For two clicks the move is at now + 1, the presses at now + 2 and now + 4,
                   // and the releases at now + 3 and now + 5, so the times strictly rise and the
                   // clicks lie 2 ticks apart.
                   for (uint32_t i = 0; i < uint32_t(clicks); ++i) {
                       feed(twinInput(ui::HostInput::Kind::buttonDown, *at, now + 2 + 2 * i));
                       feed(twinInput(ui::HostInput::Kind::buttonUp, *at, now + 3 + 2 * i));
                   }
                   clicked = true;
               },
               [&] {
                   const std::optional<URect> f = shown();
                   if (!f)
                       return;
                   const raster::PixelMap all = screen();
                   // The map has the rectangle's own size, so pixels are copied one to one: (40,
                   // 30) to (240, 130) gives 200 x 100.
                   raster::PixelMap cut(f->getWidth(), f->getHeight(), 32);
                   raster::copyBits(all, cut, raster::rect(f->left, f->top, f->right, f->bottom), cut.bounds(),
                                    raster::CopyMode::SrcCopy);
                   picture = std::move(cut);
               }});
    // The application is released while the program state it was made in still exists.
    application->release();
    endProgramState();
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

UMenuItem* findMenuItem(const std::vector<std::string>& path)
{
    // The first title picks a bar menu, which is not an item, so a path of one title gives null.
    // For "Edit", "Select", "All", the loop finds Select in Edit's menu and then All in Select's
    // submenu.
    UMenu* menu = path.empty() ? nullptr : barMenu(path[0]);
    UMenuItem* found = nullptr;
    for (size_t i = 1; menu && i < path.size(); ++i) {
        found = nullptr;
        for (int32_t n = 0; n < menu->countItems() && !found; ++n)
            if (menu->getItem(n)->getTitle() == path[i])
                found = menu->getItem(n);
        menu = found ? found->getSubMenu() : nullptr;
    }
    return found;
}

UMenu* applicationMenu()
{
    UController* controller = UController::getController();
    UMenuBar* bar = controller ? controller->getMenuBar() : nullptr;
    return bar ? bar->getApplicationMenu() : nullptr;
}

int16_t barMenuIdentity(const std::string& title)
{
    UMenu* menu = barMenu(title);
    return menu ? menu->getIdentity() : 0;
}

bool clickMenuItem(ui::UiTestHost& host, const std::vector<std::string>& path)
{
    const std::vector<raster::Point> points = host.menuPoints(path);
    // Checked before any input is scripted, so a path that does not resolve leaves the host
    // untouched.
    if (points.size() != path.size())
        return false;
    host.press(points.front()).release().hold(300);
    // For "Edit", "Select", "All", the pointer moves to Select and then to All, resting 200 at
    // each, before the final press on All.
    for (size_t i = 1; i < points.size(); ++i)
        host.moveTo(points[i], 100).hold(200);
    host.press(points.back()).release().hold(300);
    return true;
}

void openMenuAndLetGo(ui::UiTestHost& host, const std::string& title)
{
    const int16_t id = barMenuIdentity(title);
    // A failed ASSERT returns from this function only; the caller carries on unless it checks for
    // a fatal failure itself.
    ASSERT_NE(id, 0) << title;
    const ui::Rect t = host.server().menuTitleRect(id);
    const ui::Rect pane = host.server().barMenuPane(id).frame;
    // The pointer is let go 200 to the right of the pane's edge and 40 below its bottom, so the
    // release lies outside the pane on both axes.
    host.press(raster::pt((t.left + t.right) / 2, (t.top + t.bottom) / 2))
        .moveTo(raster::pt(pane.right + 200, pane.bottom + 40), 200)
        .hold(100)
        .release();
}

void clickAudioEvent(ui::UiTestHost& host, PApplication* application)
{
    PArrangeController* arrange = activeArrangeController(application);
    ASSERT_NE(arrange, nullptr);
    GEditController* editor = arrange->getController();
    ASSERT_TRUE(editor && editor->getToolGroup());
    editor->getToolGroup()->selectTool("GSelectTool");
    UPoint centre;
    // The search starts at the window, not the track list, so it covers the window's whole view
    // tree. The point is fixed here, so the event must already be laid out and stay in place until
    // the click has played.
    ASSERT_TRUE(audioEventCentre(arrange->getTrackViewList()->getWindow(), centre)) << "no audio event is shown";
    host.click(raster::pt(centre.x, centre.y));
}

size_t countSelected(PApplication* application)
{
    PArrangeController* arrange = activeArrangeController(application);
    GSelection* selection = arrange && arrange->getTrackViewList() ? arrange->getTrackViewList()->getSelection() : nullptr;
    // Zero also stands for a missing window, track list or selection, so it does not prove by
    // itself that an open project has nothing selected.
    return selection ? size_t(selection->getCount()) : 0;
}

void watchOpenMenu(ui::WindowServer& server, const char* title, const std::function<raster::PixelMap()>& screen,
                   std::optional<raster::PixelMap>& shown)
{
    if (!title) {
        server.setMenusShownHook(nullptr);
        return;
    }
    const int16_t id = barMenuIdentity(title);
    ASSERT_NE(id, 0) << title;
    // The frame is read once, when the hook is set, so the menu must be in the bar by then and
    // later pictures are cut at this place.
    const ui::Rect frame = server.barMenuPane(id).frame;
    // The hook keeps a reference to the caller's picture, so clear it with a null title before
    // that picture goes out of scope. Each showing replaces the one before.
    server.setMenusShownHook([&shown, screen, frame] {
        const raster::PixelMap all = screen();
        raster::PixelMap cut(frame.width(), frame.height(), 32);
        raster::copyBits(all, cut, raster::rect(frame.left, frame.top, frame.right, frame.bottom), cut.bounds(),
                         raster::CopyMode::SrcCopy);
        shown = std::move(cut);
    });
}

} // namespace lumetra::testing
