/*
 * Plays scripted user input through a window server that runs on a headless backend's virtual
 * clock. The timeline methods stamp each input with a cursor time and hand it to the backend's
 * script; the run methods then step the event loop while the clock moves on. The cursor and the
 * last pointer place are shared state, so what an action does depends on the ones before it.
 * Construction installs the server, clock, dialog services and test font for the whole process,
 * and destruction takes them out again.
 */
#include "platform/ui/UiTestHost.h"

#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/textcodec/TextCodec.h"
#include "platform/ui/KeyCodes.h"

#include <cstdlib>
#include <filesystem>

namespace lumetra::ui {

namespace {

uint32_t msToTicks(int ms) { return millisecondsToTicks(ms); }

HostInput input(HostInput::Kind kind, raster::Point where, int value = 0, uint8_t keyCode = 0, uint8_t character = 0)
{
    HostInput in;
    in.kind = kind;
    in.where = where;
    in.value = value;
    in.keyCode = keyCode;
    in.character = character;
    return in;
}

} // namespace

// The raw backend_ pointer is set first and ownership then passes to the server, so backend_ is
// valid just as long as server_ lives. This relies on backend_ being declared before server_, and
// server_ before routing_.
UiTestHost::UiTestHost()
    : backend_(new HeadlessBackend),
      server_(std::make_unique<WindowServer>(std::unique_ptr<Backend>(backend_))),
      routing_(*server_)
{
    WindowServer::setInstance(server_.get());
    // Set explicitly because setInstance follows the server's clock only when the host clock is in
    // force; another clock set earlier would otherwise stay.
    setTickClock(&backend_->virtualClock());
    dialogs::setAlertBackend(&alerts_);
    dialogs::setProgressBackend(&progress_);
    savedTestFont_ = raster::testFontMode();
    raster::setTestFontMode(true);
    step_ = [this] { routing_.step(); };
    cursor_ = backend_->virtualClock().ticks();
    // A release before any press or move goes to this point, which a new server puts at the centre
    // of the main screen.
    pointer_ = server_->mouse();
}

// Everything installed is taken out while the members still exist: the services point at alerts_
// and progress_, and the tick clock at one owned through server_.
UiTestHost::~UiTestHost()
{
    raster::setTestFontMode(savedTestFont_);
    dialogs::setProgressBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
    setTickClock(nullptr);
    WindowServer::setInstance(nullptr);
}

void UiTestHost::syncCursor()
{
    // A timeline that starts after a run starts now.
    const uint32_t now = backend_->virtualClock().ticks();
    // The signed difference keeps working when the tick counter wraps: cursor 0xFFFFFFF0 against
    // now 5 gives -21, so the cursor moves to 5. A cursor ahead of the clock is left alone, which
    // lets actions line up before a run.
    if (int32_t(cursor_ - now) < 0)
        cursor_ = now;
}

// Takes its input by value, so a caller can change and reuse the one it passed, as key does for
// down and up.
void UiTestHost::at(uint32_t tick, HostInput input)
{
    input.when = tick;
    backend_->script(std::move(input));
}

// Leaves the cursor where it is; without a hold or a timed move, the next action falls on the same
// tick.
UiTestHost& UiTestHost::press(raster::Point where, int button)
{
    syncCursor();
    pointer_ = where;
    pointerRelative_ = false;
    at(cursor_, input(HostInput::Kind::buttonDown, where, button));
    return *this;
}

UiTestHost& UiTestHost::release(int button)
{
    syncCursor();
    // After moveBy the real position is not known here, so the release is a relative move of (0,
    // 0), wherever the pointer is by then. The button has to be the one pressed, since the server
    // ignores a release of the other.
    HostInput up = input(HostInput::Kind::buttonUp, pointerRelative_ ? raster::pt(0, 0) : pointer_, button);
    up.relative = pointerRelative_;
    at(cursor_, up);
    return *this;
}

UiTestHost& UiTestHost::moveBy(int dx, int dy, int atMs)
{
    syncCursor();
    // atMs is a delay added to the cursor, not a time counted from the start of the timeline.
    cursor_ += msToTicks(atMs);
    pointerRelative_ = true;
    HostInput move = input(HostInput::Kind::mouseMove, raster::pt(dx, dy));
    move.relative = true;
    at(cursor_, move);
    return *this;
}

UiTestHost& UiTestHost::moveTo(raster::Point where, int atMs)
{
    syncCursor();
    cursor_ += msToTicks(atMs);
    pointer_ = where;
    pointerRelative_ = false;
    at(cursor_, input(HostInput::Kind::mouseMove, where));
    return *this;
}

UiTestHost& UiTestHost::click(raster::Point where, int button)
{
    press(where, button);
    cursor_ += 2;
    return release(button);
}

// With the cursor at 100 this gives presses at 100 and 108 and releases at 102 and 110.
UiTestHost& UiTestHost::doubleClick(raster::Point where)
{
    click(where);
    cursor_ += 6; // 100 ms between the clicks
    return click(where);
}

UiTestHost& UiTestHost::foreignDragEnter(raster::Point where, std::vector<DragItem> items)
{
    syncCursor();
    HostInput in = input(HostInput::Kind::foreignDrag, where);
    in.drag = std::make_shared<ForeignDragStep>(ForeignDragStep{ForeignDragStep::Kind::enter, where, std::move(items)});
    at(cursor_, std::move(in));
    // Each foreign step takes a tick of its own, so enter, moves and drop play at rising times.
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::foreignDragMove(raster::Point where, int atMs)
{
    syncCursor();
    cursor_ += msToTicks(atMs);
    HostInput in = input(HostInput::Kind::foreignDrag, where);
    in.drag = std::make_shared<ForeignDragStep>(ForeignDragStep{ForeignDragStep::Kind::move, where, {}});
    at(cursor_, std::move(in));
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::foreignDrop(raster::Point where)
{
    syncCursor();
    HostInput in = input(HostInput::Kind::foreignDrag, where);
    in.drag = std::make_shared<ForeignDragStep>(ForeignDragStep{ForeignDragStep::Kind::drop, where, {}});
    at(cursor_, std::move(in));
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::foreignDragLeave()
{
    syncCursor();
    HostInput in = input(HostInput::Kind::foreignDrag, pointer_);
    // Leaving has no point of its own and carries pointer_, which the foreign drag methods do not
    // update.
    in.drag = std::make_shared<ForeignDragStep>(ForeignDragStep{ForeignDragStep::Kind::leave, pointer_, {}});
    at(cursor_, std::move(in));
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::dropFiles(raster::Point where, std::vector<std::string> paths)
{
    syncCursor();
    // The server turns this one input into an enter step and a drop step at the same point.
    HostInput in = input(HostInput::Kind::drop, where);
    in.paths = std::move(paths);
    at(cursor_, std::move(in));
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::drag(raster::Point from, raster::Point to, int steps, int ms)
{
    // At least one step, because the interpolation divides by it.
    steps = std::max(1, steps);
    press(from);
    const uint32_t start = cursor_;
    // The span is at least one tick per step, so no two moves share a tick. With 4 steps over 6
    // ticks the moves fall at start + 1, 3, 4 and 6; from h 10 to 20 they go to 12, 15, 17 and 20,
    // ending exactly on the target.
    const uint32_t span = std::max<uint32_t>(msToTicks(ms), uint32_t(steps));
    for (int i = 1; i <= steps; ++i) {
        const int h = from.h + (to.h - from.h) * i / steps;
        const int v = from.v + (to.v - from.v) * i / steps;
        cursor_ = start + span * uint32_t(i) / uint32_t(steps);
        pointer_ = raster::pt(h, v);
        at(cursor_, input(HostInput::Kind::mouseMove, pointer_));
    }
    cursor_ += 1;
    return release();
}

UiTestHost& UiTestHost::wheel(raster::Point where, int delta, int axis)
{
    syncCursor();
    pointer_ = where;
    HostInput in = input(HostInput::Kind::wheel, where, delta);
    in.axis = axis;
    at(cursor_, in);
    return *this;
}

UiTestHost& UiTestHost::keyDown(uint8_t keyCode)
{
    syncCursor();
    at(cursor_, input(HostInput::Kind::keyDown, pointer_, 0, keyCode, keyTranslate(keyCode, false)));
    return *this;
}

UiTestHost& UiTestHost::keyUp(uint8_t keyCode)
{
    syncCursor();
    at(cursor_, input(HostInput::Kind::keyUp, pointer_, 0, keyCode, keyTranslate(keyCode, false)));
    return *this;
}

// Modifiers are real key presses here, since the server derives an event's modifiers from its map
// of held keys. They go down before the key and up after it, so both key events carry them. The
// whole stroke takes 2 ticks.
UiTestHost& UiTestHost::key(uint8_t keyCode, uint32_t modifiers)
{
    syncCursor();
    const std::pair<uint32_t, uint8_t> mods[] = {
        {kCommand, kKeyCommand}, {kShift, kKeyShift}, {kOption, kKeyOption}, {kControl, kKeyControl}};
    for (const auto& [bit, code] : mods)
        if (modifiers & bit)
            keyDown(code);
    HostInput in = input(HostInput::Kind::keyDown, pointer_, 0, keyCode, keyTranslate(keyCode, (modifiers & kShift) != 0));
    at(cursor_, in);
    cursor_ += 1;
    in.kind = HostInput::Kind::keyUp;
    at(cursor_, in);
    for (const auto& [bit, code] : mods)
        if (modifiers & bit)
            keyUp(code);
    cursor_ += 1;
    return *this;
}

UiTestHost& UiTestHost::type(std::string_view text)
{
    for (unsigned char c : text) {
        uint8_t code = 0;
        bool shift = false;
        syncCursor();
        HostInput in;
        in.where = pointer_;
        if (keyCodeForCharacter(c, code, shift)) {
            if (shift)
                keyDown(kKeyShift);
            in.kind = HostInput::Kind::keyDown;
            in.keyCode = code;
            in.character = c;
            at(cursor_, in);
            cursor_ += 1;
            in.kind = HostInput::Kind::keyUp;
            at(cursor_, in);
            if (shift)
                keyUp(kKeyShift);
        } else {
            // A character no key types comes as text, the way an input method sends it.
            in.kind = HostInput::Kind::text;
            // The byte goes out as UTF-8, and the server converts it back to the application's
            // encoding to queue a key-down for it.
            textcodec::appendUtf8(textcodec::macRomanToUnicode(c), in.text);
            at(cursor_, in);
        }
        cursor_ += 1;
    }
    return *this;
}

UiTestHost& UiTestHost::hold(int ms)
{
    syncCursor();
    cursor_ += msToTicks(ms);
    return *this;
}

// The loop ends on idleness or on virtual time, so the step has to advance the virtual clock.
// Looking for events has effects too: it pumps input and draws the windows the server draws
// itself.
bool UiTestHost::runUntilIdle(uint32_t maxTicks)
{
    const uint32_t start = backend_->virtualClock().ticks();
    for (;;) {
        EventRecord e;
        // Foreign drag steps are asked for separately because eventAvail passes over them.
        const bool busy = backend_->pendingInput() > 0 || server_->eventAvail(everyEvent, e) || server_->hasQueuedDragSteps();
        // The cursor test makes a trailing hold run its full time even when no input is left.
        if (!busy && int32_t(cursor_ - backend_->virtualClock().ticks()) <= 0)
            return true;
        if (backend_->virtualClock().ticks() - start > maxTicks)
            return false;
        step_();
    }
}

void UiTestHost::runTicks(uint32_t ticks)
{
    const uint32_t end = backend_->virtualClock().ticks() + ticks;
    while (int32_t(end - backend_->virtualClock().ticks()) > 0)
        step_();
}

// Walks the path one menu at a time, deriving each submenu's pane from its parent's. The path
// needs a bar title and at least one item. With enabledOnly, the items that lead to submenus have
// to be enabled as well, along with their menus.
std::vector<raster::Point> UiTestHost::menuPoints(const std::vector<std::string>& path, bool enabledOnly) const
{
    if (path.size() < 2)
        return {};
    int16_t barId = 0;
    for (int16_t id : server_->menuBar())
        if (const Menu* m = server_->menu(id); m && m->title() == path[0])
            barId = id;
    if (!barId)
        return {};
    const Rect title = server_->menuTitleRect(barId);
    std::vector<raster::Point> points{raster::pt(title.left + title.width() / 2, title.top + title.height() / 2)};
    // Where each item will show once the menus open, worked out before they do.
    MenuPane pane = server_->barMenuPane(barId);
    for (size_t i = 1; i < path.size(); ++i) {
        const Menu* m = server_->menu(pane.menuId);
        const int item = m ? m->find(path[i]) : 0;
        if (!item || (enabledOnly && (!m->item(item)->enabled || !m->enabled())))
            return {};
        // Item numbers count from 1, with 0 for not found, while the pane's rects count from 0.
        const Rect r = pane.items[size_t(item - 1)];
        points.push_back(raster::pt(r.left + r.width() / 2, r.top + r.height() / 2));
        if (i + 1 < path.size()) {
            if (!m->item(item)->subMenu)
                return {};
            pane = server_->subMenuPane(pane, item);
        }
    }
    return points;
}

// Finds the points before scripting anything, so a bad path leaves the timeline as it was. The
// button goes down on the bar title, stays down through the items 100 ms apart, and is let go 100
// ms after reaching the last one.
bool UiTestHost::scriptMenuChoice(const std::vector<std::string>& path)
{
    const std::vector<raster::Point> points = menuPoints(path, true);
    if (points.empty())
        return false;
    press(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        moveTo(points[i], 100);
    hold(100);
    release();
    return true;
}

// Also false when the run goes past runUntilIdle's default time limit.
bool UiTestHost::chooseMenuItem(const std::vector<std::string>& path) { return scriptMenuChoice(path) && runUntilIdle(); }

std::vector<UiTestHost::WindowInfo> UiTestHost::listWindows() const
{
    std::vector<WindowInfo> out;
    for (Window* w : server_->windows())
        out.push_back(WindowInfo{w, w->title(), w->windowClass(), w->contentRect(), w->isVisible(), w->isHilited()});
    return out;
}

// The first variable names the folder itself; the second names a folder beside which it goes, so
// /b/tree/tmp gives /b/tree/test-artifacts. An empty variable counts as unset.
std::string UiTestHost::artifactsFolder()
{
    if (const char* dir = std::getenv("LUMETRA_TEST_ARTIFACTS"); dir && *dir)
        return dir;
    if (const char* tmp = std::getenv("LUMETRA_TEST_TMP"); tmp && *tmp)
        return (std::filesystem::path(tmp).parent_path() / "test-artifacts").string();
    return (std::filesystem::current_path() / "test-artifacts").string();
}

namespace {

std::string artifactPath(const std::string& name)
{
    std::error_code ec;
    // An error here is not reported; the write that follows then fails and the capture answers an
    // empty path.
    std::filesystem::create_directories(UiTestHost::artifactsFolder(), ec);
    return (std::filesystem::path(UiTestHost::artifactsFolder()) / (name + ".png")).string();
}

} // namespace

std::string UiTestHost::captureDesktop(const std::string& name)
{
    const std::string path = artifactPath(name);
    return server_->writeDesktopPng(path) ? path : std::string();
}

std::string UiTestHost::captureWindow(const Window* window, const std::string& name)
{
    const std::string path = artifactPath(name);
    return server_->writeWindowPng(window, path) ? path : std::string();
}

} // namespace lumetra::ui
