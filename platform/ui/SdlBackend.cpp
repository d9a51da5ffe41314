/*
 * Shows the server's desktop in one SDL window and turns SDL events into HostInput for the
 * WindowServer. pump does the input side: it drains the event queue and delivers each input, while
 * waitUntil and poll decide how long to wait around it. Key presses pass through SdlKeyInput,
 * which may hold a key-down back until the text it types is known. present does the output side by
 * copying changed pixels into a streaming texture that is drawn to the window. Impl ties the two
 * together: a size change seen by pump drops the texture, and the next present builds a new one.
 * create must succeed first, since it loads SDL and initialises its subsystems.
 */
#include "platform/ui/SdlBackend.h"

#include "platform/textcodec/TextCodec.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"

#include "platform/ui/SdlLibrary.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumetra::ui {

// The SDL objects are owned here and released by SdlBackend's destructor; the clock is borrowed.
// The texture stays null until the first present and again after each size change.
struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Cursor* cursor = nullptr;
    int width = 0;
    int height = 0;
    uint32_t wakeEvent = 0;
    VirtualTickClock* clock = nullptr; // a test's, else the host's
    SdlKeyInput keys;
    // The files of one drop, gathered between SDL's begin and complete events.
    bool dropping = false;
    std::vector<std::string> dropped;
};

namespace {

// Maps SDL's left (1) and right (3) buttons to 1 and 2. The middle button and extra buttons give
// 0, which pump takes as "do not deliver".
int buttonOf(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    default: return 0;
    }
}

} // namespace

// Returns null on failure, with the reason in error if the caller passed one. Each failure after
// SDL_Init gives the subsystems back before returning.
std::unique_ptr<SdlBackend> SdlBackend::create(int width, int height, std::string* error)
{
    if (!sdl::available(error))
        return nullptr;
    if (sdl::api().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = sdl::api().SDL_GetError();
        return nullptr;
    }
    // SDL falls back to drivers that show nothing; those are no display for a user.
    const char* driver = sdl::api().SDL_GetCurrentVideoDriver();
    const char* asked = sdl::api().SDL_getenv("SDL_VIDEODRIVER");
    // A driver named explicitly in the environment is accepted even if it shows nothing; only
    // SDL's own fallback to one is refused.
    if (driver && (!asked || !*asked) && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        if (error)
            *error = std::string("only the \"") + driver + "\" video driver is available";
        sdl::api().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_Rect usable;
    // Shrinks the window to the room left by panels: 1600x1200 on a usable area of 1920x1040
    // becomes 1600x1040. If the bounds are unknown, the requested size stays.
    if (sdl::api().SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->window = sdl::api().SDL_CreateWindow("Lumetra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE);
    if (impl->window)
        impl->renderer = sdl::api().SDL_CreateRenderer(impl->window, -1, 0);
    // The first attempt lets SDL choose a renderer; the software renderer is the second chance
    // where that fails.
    if (impl->window && !impl->renderer)
        impl->renderer = sdl::api().SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        // The message is fetched before the clean-up, as later SDL calls could replace it. This
        // branch also handles a window that could not be created, since the renderer is then null
        // too.
        if (error)
            *error = sdl::api().SDL_GetError();
        if (impl->window)
            sdl::api().SDL_DestroyWindow(impl->window);
        sdl::api().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    impl->wakeEvent = sdl::api().SDL_RegisterEvents(1);
    sdl::api().SDL_StartTextInput();
    sdl::api().SDL_ShowCursor(SDL_ENABLE);
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Releases in order of dependence: the texture belongs to the renderer, the renderer to the
// window, and the window to the video subsystem.
SdlBackend::~SdlBackend()
{
    if (impl_->cursor)
        sdl::api().SDL_FreeCursor(impl_->cursor);
    if (impl_->texture)
        sdl::api().SDL_DestroyTexture(impl_->texture);
    sdl::api().SDL_DestroyRenderer(impl_->renderer);
    sdl::api().SDL_DestroyWindow(impl_->window);
    sdl::api().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

TickClock& SdlBackend::clock()
{
    if (impl_->clock)
        return *impl_->clock;
    return hostTickClock();
}

// Null switches back to the host's clock. The pointer is not owned, so the clock must live as long
// as it is set here.
void SdlBackend::useClock(VirtualTickClock* clock) { impl_->clock = clock; }

const char* SdlBackend::videoDriver() const
{
    const char* d = sdl::api().SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// Reports a single screen, the window's own area with its origin at 0, 0, so resizing the window
// is a change of display for the program.
std::vector<raster::GraphicsDevice> SdlBackend::screens() const
{
    raster::GraphicsDevice d;
    d.bounds = raster::rect(0, 0, impl_->width, impl_->height);
    return {d};
}

bool SdlBackend::deliverPending(WindowServer& server)
{
    return impl_->keys.flush([&server](const HostInput& in) { server.deliver(in); });
}

// Picks the character for a key from the host's layout, with the standard table as fallback. On a
// German layout the key with code 0x10 has the symbol 'z', so it gives 'z' or, shifted, 'Z',
// although the table says 'y'.
uint8_t SdlKeyInput::layoutCharacter(int32_t sym, uint8_t keyCode, bool shift)
{
    const uint8_t standard = keyTranslate(keyCode, shift);
    // Keys that type no character (arrows, Return, function keys) and control codes keep
    // the classic table's character.
    if (sym < 0x20 || sym == 0x7F || (sym & SDLK_SCANCODE_MASK) || (sym >= 0x80 && sym < 0xA0))
        return standard;
    unsigned char c = 0;
    if (!textcodec::unicodeToMacRoman(char32_t(sym), c))
        return standard; // a layout of another script: the standard layout's key
    if (shift && c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 'A');
    // Another shifted key: the standard table's where the layout agrees with it there.
    if (shift && c == keyTranslate(keyCode, false))
        return standard;
    return c;
}

bool SdlKeyInput::flush(const Deliver& deliver)
{
    if (!keyPending_)
        return false;
    // Cleared before the call, so that a flush reached from within deliver does not send the same
    // key again.
    keyPending_ = false;
    deliver(pendingKey_);
    return true;
}

// Handles key and text events and returns false for other types. A key-down that types text is
// parked in pendingKey_ with its own time and position, and leaves through flush when its text or
// another event arrives.
bool SdlKeyInput::translate(const SDL_Event& e, raster::Point where, uint32_t when, const Deliver& deliver)
{
    HostInput in;
    in.when = when;
    in.where = where;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // An earlier key still waiting must go out first, or it would arrive after this one.
        flush(deliver);
        const uint8_t code = keyCodeForScancode(uint32_t(e.key.keysym.scancode));
        // Unknown keys deliver nothing, yet count as handled.
        if (code == kNoKeyCode)
            return true;
        const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        in.keyCode = code;
        in.character = layoutCharacter(int32_t(e.key.keysym.sym), code, shift);
        if (e.type == SDL_KEYUP) {
            in.kind = HostInput::Kind::keyUp;
            deliver(in);
            return true;
        }
        in.kind = e.key.repeat ? HostInput::Kind::autoKey : HostInput::Kind::keyDown;
        // Ctrl (Command) and Super (Control) keys type no text; other printable keys
        // take their character from the text input that follows, so the layout and
        // dead keys are the host's.
        const bool typesText = in.character >= 0x20 && in.character != 0x7F &&
                               !(e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI));
        if (typesText) {
            keyPending_ = true;
            pendingKey_ = in;
        } else {
            deliver(in);
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        std::string text = e.text.text;
        if (keyPending_) {
            size_t pos = 0;
            char32_t cp = 0;
            unsigned char c = 0;
            // A character the application's encoding does not hold: the key is still
            // pressed, but types nothing.
            const bool typed = textcodec::nextUtf8(text, pos, cp) && textcodec::unicodeToMacRoman(cp, c);
            // The host's text overrides the character guessed at key-down: after a dead acute
            // accent the E key becomes 'é'.
            pendingKey_.character = typed ? c : 0;
            text.erase(0, pos);
            flush(deliver);
        }
        // Text beyond the first character, or text without a waiting key, as from an input method,
        // goes out as text input rather than as key presses.
        if (!text.empty()) {
            in.kind = HostInput::Kind::text;
            in.text = text;
            deliver(in);
        }
        return true;
    }
    default:
        return false;
    }
}

// Empties SDL's queue and delivers the inputs in order. Events are gathered once at the start,
// then taken from the queue one at a time.
void SdlBackend::pump(WindowServer& server)
{
    SDL_Event e;
    sdl::api().SDL_PumpEvents();
    while (sdl::api().SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HostInput in;
        in.when = clock().ticks();
        // Only a text input can complete a waiting key. Before any other event the key is sent as
        // it stands, which keeps a key-down ahead of, say, a following click.
        if (e.type != SDL_TEXTINPUT)
            deliverPending(server);
        switch (e.type) {
        case SDL_MOUSEMOTION:
            in.kind = HostInput::Kind::mouseMove;
            in.where = raster::pt(e.motion.x, e.motion.y);
            server.deliver(in);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            in.kind = e.type == SDL_MOUSEBUTTONDOWN ? HostInput::Kind::buttonDown : HostInput::Kind::buttonUp;
            in.where = raster::pt(e.button.x, e.button.y);
            in.value = buttonOf(e.button.button);
            if (in.value)
                server.deliver(in);
            break;
        case SDL_MOUSEWHEEL: {
            int x = e.wheel.x, y = e.wheel.y;
            // SDL marks wheels whose direction the system reverses; undoing it gives the program
            // one sense of direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                x = -x;
                y = -y;
            }
            int mx = 0, my = 0;
            sdl::api().SDL_GetMouseState(&mx, &my);
            in.kind = HostInput::Kind::wheel;
            in.where = raster::pt(mx, my);
            // A diagonal movement becomes two inputs, vertical first. A flipped x of 1 becomes -1
            // above and is delivered as 1.
            if (y) {
                in.value = y;
                in.axis = 0;
                server.deliver(in);
            }
            if (x) {
                in.value = -x; // the classic horizontal axis counts towards the left
                in.axis = 1;
                server.deliver(in);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: {
            // Key events carry no pointer position, so the current one is asked for.
            int mx = 0, my = 0;
            sdl::api().SDL_GetMouseState(&mx, &my);
            impl_->keys.translate(e, raster::pt(mx, my), in.when, [&server](const HostInput& key) { server.deliver(key); });
            break;
        }
        case SDL_QUIT:
            in.kind = HostInput::Kind::quit;
            server.deliver(in);
            break;
        case SDL_DROPTEXT:
            // The string belongs to the receiver of the event and must be freed even though it is
            // ignored.
            sdl::api().SDL_free(e.drop.file); // text from other programs does not reach the program
            break;
        case SDL_DROPBEGIN:
            impl_->dropping = true;
            impl_->dropped.clear();
            break;
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE: {
            // Every file of one drop arrives as one drag of several items; a file that came
            // without a begin (older video drivers) is a drop of its own.
            if (e.type == SDL_DROPFILE && e.drop.file) {
                impl_->dropped.emplace_back(e.drop.file);
                sdl::api().SDL_free(e.drop.file);
            }
            // Inside a drop, files are just collected: begin, a, b, complete gives one input with
            // two paths. Without a begin the file falls through and is delivered at once.
            if (e.type == SDL_DROPFILE && impl_->dropping)
                break;
            impl_->dropping = false;
            // Nothing was collected, for example when the drop held only text.
            if (impl_->dropped.empty())
                break;
            int mx = 0, my = 0;
            sdl::api().SDL_GetMouseState(&mx, &my);
            in.kind = HostInput::Kind::drop;
            in.where = raster::pt(mx, my);
            // Moves the paths out and leaves an empty list, so they cannot turn up again in the
            // next drop.
            in.paths = std::exchange(impl_->dropped, {});
            server.deliver(in);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                impl_->width = std::clamp(e.window.data1, 1, int(raster::PixelMap::kMaxExtent));
                impl_->height = std::clamp(e.window.data2, 1, int(raster::PixelMap::kMaxExtent));
                // The texture has the old desktop's size. Dropping it makes the next present
                // create one of the new size and upload the whole desktop.
                if (impl_->texture) {
                    sdl::api().SDL_DestroyTexture(impl_->texture);
                    impl_->texture = nullptr;
                }
                in.kind = HostInput::Kind::displayChanged;
                server.deliver(in);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                // Repaints from the texture's last contents, without asking the program to draw
                // again.
                if (impl_->texture) {
                    sdl::api().SDL_RenderClear(impl_->renderer);
                    sdl::api().SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
                    sdl::api().SDL_RenderPresent(impl_->renderer);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                in.kind = HostInput::Kind::activate;
                in.value = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
                server.deliver(in);
                break;
            default:
                break;
            }
            break;
        default:
            break; // the wake-up event and everything else
        }
    }
    // A key whose text did not come in this round is sent now with its layout character, so it
    // does not wait for the next pump.
    deliverPending(server);
}

void SdlBackend::waitUntil(WindowServer& server, uint32_t tick)
{
    if (impl_->clock) {
        // No sleep: the test's clock goes to the deadline at once (a wake-up from another
        // thread is seen by the window server's own flag).
        impl_->clock->sleepUntil(tick);
        pump(server);
        return;
    }
    // The signed difference survives the counter's wrap-around: tick 5 seen from 0xFFFFFFFB is 10
    // ticks away. A deadline already passed gives zero or less and skips the wait.
    const int32_t ticksLeft = int32_t(tick - hostTickClock().ticks());
    // Converts 60 ticks a second to milliseconds and adds one so as not to wake early: 1 tick
    // gives 16 + 1 = 17 ms. The 64-bit product avoids overflow on long waits. The null event
    // pointer leaves the event in the queue for pump.
    if (ticksLeft > 0)
        sdl::api().SDL_WaitEventTimeout(nullptr, int(int64_t(ticksLeft) * 1000 / 60) + 1);
    pump(server);
}

// Pushes an event with no content, just to end a wait in SDL_WaitEventTimeout; pump then discards
// it.
void SdlBackend::wake()
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = impl_->wakeEvent;
    sdl::api().SDL_PushEvent(&e);
}

void SdlBackend::poll(WindowServer& server, bool)
{
    if (impl_->clock) {
        // A tracking loop's poll moves a test's clock by a tick, as the headless backend's does.
        impl_->clock->advance(1);
        pump(server);
        return;
    }
    // Delivers what is already queued before waiting; the second pump picks up whatever ended the
    // wait of at most 5 ms.
    pump(server);
    // A tracking loop polls continuously: wait a little for input instead of spinning.
    sdl::api().SDL_WaitEventTimeout(nullptr, 5);
    pump(server);
}

// Brings the window up to date with the desktop. A new texture takes the whole desktop whatever
// changed says, since it has no earlier contents; if it cannot be created, the next call tries
// again.
void SdlBackend::present(const raster::PixelMap& desktop, const raster::Region& changed)
{
    if (!impl_->texture) {
        impl_->texture = sdl::api().SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB32, SDL_TEXTUREACCESS_STREAMING,
                                           desktop.width(), desktop.height());
        if (!impl_->texture)
            return;
        sdl::api().SDL_UpdateTexture(impl_->texture, nullptr, desktop.base(), desktop.rowBytes());
    } else {
        int tw = 0, th = 0;
        sdl::api().SDL_QueryTexture(impl_->texture, nullptr, nullptr, &tw, &th);
        // Uploads the bounding box of the changed region, clipped to the texture so that SDL is
        // not given a rectangle outside it.
        const raster::Rect area = raster::sect(changed.bounds(), raster::rect(0, 0, tw, th));
        if (!area.isEmpty()) {
            const SDL_Rect r{area.left, area.top, area.width(), area.height()};
            // The source starts at the box's first pixel, 4 bytes each: left 10, top 3 is row 3
            // plus 40 bytes. The pitch stays that of the full desktop row.
            sdl::api().SDL_UpdateTexture(impl_->texture, &r, desktop.row(area.top) + area.left * 4, desktop.rowBytes());
        }
    }
    // The whole frame is drawn again even for a small change, because the back buffer's contents
    // cannot be relied on after a present.
    sdl::api().SDL_RenderClear(impl_->renderer);
    sdl::api().SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
    sdl::api().SDL_RenderPresent(impl_->renderer);
}

void SdlBackend::setCursor(const Cursor& cursor)
{
    // Both bitmaps have the same meaning in SDL: mask and data set black, mask alone
    // white, data alone inverted.
    uint8_t data[32];
    uint8_t mask[32];
    for (int i = 0; i < 16; ++i) {
        // SDL reads the bitmap byte by byte with the leftmost pixel in the highest bit, so each
        // 16-bit row is split high byte first: 0x8001 becomes 0x80, 0x01.
        data[2 * i] = uint8_t(cursor.data[size_t(i)] >> 8);
        data[2 * i + 1] = uint8_t(cursor.data[size_t(i)]);
        mask[2 * i] = uint8_t(cursor.mask[size_t(i)] >> 8);
        mask[2 * i + 1] = uint8_t(cursor.mask[size_t(i)]);
    }
    // The hot spot is clamped into the 16x16 image because SDL refuses to create a cursor whose
    // hot spot lies outside it.
    SDL_Cursor* made = sdl::api().SDL_CreateCursor(data, mask, 16, 16, std::clamp<int>(cursor.hotSpot.h, 0, 15),
                                        std::clamp<int>(cursor.hotSpot.v, 0, 15));
    if (!made)
        return;
    // The new cursor is put in place before the old one is freed; freeing the active cursor would
    // make SDL fall back to its default.
    sdl::api().SDL_SetCursor(made);
    if (impl_->cursor)
        sdl::api().SDL_FreeCursor(impl_->cursor);
    impl_->cursor = made;
}

void SdlBackend::showCursor(bool shown) { sdl::api().SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

// The position is relative to the window. False tells the caller that the pointer has not moved.
bool SdlBackend::warpMouse(raster::Point where)
{
    // Wayland does not let a program move the pointer.
    if (std::strcmp(videoDriver(), "wayland") == 0)
        return false;
    sdl::api().SDL_WarpMouseInWindow(impl_->window, where.h, where.v);
    return true;
}

void SdlBackend::setClipboardText(const std::string& utf8) { sdl::api().SDL_SetClipboardText(utf8.c_str()); }

// SDL hands over a copy that must be freed with SDL_free, so it is first copied into the result. A
// null answer becomes an empty string.
std::string SdlBackend::clipboardText()
{
    char* text = sdl::api().SDL_GetClipboardText();
    std::string out = text ? text : "";
    sdl::api().SDL_free(text);
    return out;
}

void SdlBackend::setTitle(const std::string& utf8) { sdl::api().SDL_SetWindowTitle(impl_->window, utf8.c_str()); }

std::string SdlBackend::title() const
{
    const char* text = sdl::api().SDL_GetWindowTitle(impl_->window);
    return text ? text : "";
}

// Reads the renderer's current pixels into a 32-bit map of its output size. out is replaced only
// after a successful read, so a failure leaves the caller's map as it was.
bool SdlBackend::readBack(raster::PixelMap& out)
{
    int w = 0, h = 0;
    sdl::api().SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    raster::PixelMap map(w, h, 32);
    if (sdl::api().SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB32, map.base(), map.rowBytes()) != 0)
        return false;
    out = std::move(map);
    return true;
}

} // namespace lumetra::ui
