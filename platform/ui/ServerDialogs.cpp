/*
 * Draws the modal alert box and the nested progress windows with the server's own windows and
 * drawing port, and feeds them from the server's event queue. An alert is laid out once from its
 * request, then loops over events until one gives an answer or the program is asked to quit.
 * Progress has no loop of its own: each update from the running operation changes the top display
 * of a stack, redraws it and gives waiting events and the screen a short turn. Both remember the
 * window that was in front and select it again afterwards, if the server still owns it.
 */
#include "platform/ui/ServerDialogs.h"

#include "platform/raster/Port.h"
#include "platform/ui/KeyCodes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumetra::ui {

namespace {

using raster::Rgb;

constexpr int kMargin = 8;
constexpr int kButtonHeight = 24;
constexpr int kButtonMinWidth = 80;
constexpr int kCheckHeight = 18;
const raster::FontSpec kFont{raster::kSystemFontFamily, 12, 0};
const raster::FontSpec kIconFont{raster::kSystemFontFamily, 36, raster::kFaceBold};
constexpr Rgb kFace = Rgb::fromPacked(0xECECEC);
constexpr Rgb kEdge = Rgb::fromPacked(0x606060);
constexpr Rgb kDefault = Rgb::fromPacked(0x2F5FB3);
constexpr Rgb kBarFill = Rgb::fromPacked(0x3C78D8);

// Cuts text into lines at "\r" or "\n" and wraps each at `width` pixels, between words
// where it can.
std::vector<std::string> wrap(const std::string& text, int width)
{
    // Finished lines gather in out, while line holds the one being filled. Runs of spaces collapse
    // to one, because empty words are never flushed.
    std::vector<std::string> out;
    std::string line;
    auto flushWord = [&](std::string word) {
        std::string trial = line.empty() ? word : line + " " + word;
        if (raster::textWidth(kFont, trial) <= width || line.empty()) {
            line = trial;
            // A single word wider than the line is cut where it overflows.
            while (raster::textWidth(kFont, line) > width && line.size() > 1) {
                // At least one character stays and at least one moves on in each pass, so the loop
                // ends even when a single character is wider than the line.
                size_t cut = line.size() - 1;
                while (cut > 1 && raster::textWidth(kFont, line.substr(0, cut)) > width)
                    --cut;
                out.push_back(line.substr(0, cut));
                line = line.substr(cut);
            }
            return;
        }
        out.push_back(line);
        line = word;
    };
    std::string word;
    // The loop runs one step past the end and reads a line break there, which flushes the last
    // word without a copy of that code after the loop.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        if (c == ' ' || c == '\r' || c == '\n') {
            if (!word.empty())
                flushWord(std::exchange(word, {}));
            if (c != ' ') {
                // At the added break an empty line is left out, so "a\n" gives one line, while a
                // blank line inside the text, as in "a\n\nb", is kept and gives three.
                if (i < text.size() || !line.empty())
                    out.push_back(std::exchange(line, {}));
            }
        } else {
            word.push_back(c);
        }
    }
    // Empty text still gives one empty line, so callers get at least one.
    if (out.empty())
        out.push_back("");
    return out;
}

void drawButton(raster::Port& port, const Rect& r, const std::string& title, bool isDefault, bool pressed)
{
    port.penNormal();
    port.setForeColor(pressed ? kEdge : kFace);
    port.paintRoundRect(r, 8, 8);
    port.setForeColor(isDefault ? kDefault : kEdge);
    if (isDefault)
        port.setPenSize(2, 2);
    port.frameRect(r);
    port.penNormal();
    port.setForeColor(pressed ? raster::kWhite : raster::kBlack);
    port.setTextFont(kFont.family);
    port.setTextSize(kFont.size);
    port.setTextFace(0);
    const int w = raster::textWidth(kFont, title);
    // Centres the title by its ascent alone: in a 24-pixel button with an ascent of 11 the
    // baseline lies (24 + 11) / 2 - 1 = 16 pixels below the top.
    port.moveTo(r.left + (r.width() - w) / 2, r.top + (r.height() + raster::fontInfo(kFont).ascent) / 2 - 1);
    port.drawString(title);
}

void drawText(raster::Port& port, int h, int baseline, const std::string& s, const raster::FontSpec& font = kFont)
{
    port.setForeColor(raster::kBlack);
    port.setTextFont(font.family);
    port.setTextSize(font.size);
    port.setTextFace(font.face);
    port.moveTo(h, baseline);
    port.drawString(s);
}

Rect centredOn(const Rect& screen, int width, int height)
{
    const int left = screen.left + (screen.width() - width) / 2;
    // A quarter of the spare height goes above the box, below room for the menu bar and a title
    // bar. With a screen 768 high and a box 168 high that is 600 / 4 = 150 pixels.
    const int top = screen.top + kMenuBarHeight + kTitleBarHeight + (screen.height() - height) / 4;
    return raster::rect(left, top, left + width, top + height);
}

// Turns a global rect into the window's own coordinates, in which its port draws; events and the
// mouse are global.
Rect local(const Window* w, const Rect& global)
{
    return raster::offsetRect(global, -w->contentRect().left, -w->contentRect().top);
}

// An event of another window while a server box runs: to the program's handler when it
// gave one; an update nobody draws is accepted as drawn, so it does not repeat forever.
void passOn(WindowServer& server, const EventRecord& e, const std::function<void(const EventRecord&)>& handler)
{
    if (handler) {
        handler(e);
    } else if (e.what == updateEvt) {
        Window* w = reinterpret_cast<Window*>(e.message);
        // The event carries the window as a bare pointer, so the server is asked whether it owns
        // it before it is used.
        if (server.owns(w)) {
            server.beginUpdate(w);
            server.endUpdate(w);
        }
    }
}

bool isCancelKey(const EventRecord& e)
{
    // Escape is known by its key position, the period by its character, so Command-period follows
    // the keyboard layout.
    return keyCodeOf(e) == kKeyEscape || (charCodeOf(e) == '.' && (e.modifiers & cmdKey));
}

} // namespace

// --- the alert box

AlertBox::AlertBox(WindowServer& server, const dialogs::AlertRequest& request) : server_(server), request_(request)
{
    // There is at least one button and at most three; a fourth and later ones are dropped. The
    // answer numbers and the key handling count on button 1 being there.
    if (request_.buttons.empty())
        request_.buttons.push_back("OK");
    if (request_.buttons.size() > 3)
        request_.buttons.resize(3);
    const int m = kMargin;
    std::vector<int> widths;
    int buttonsWidth = 0;
    for (const std::string& b : request_.buttons) {
        int w = raster::textWidth(kFont, b) + 20;
        // Rounds the width up to a multiple of the margin: a title 65 pixels wide needs 85 and
        // gets 88. Short titles get the minimum of 80.
        w = std::max(kButtonMinWidth, (w + m - 1) / m * m);
        widths.push_back(w);
        buttonsWidth += w;
    }
    buttonsWidth += m * (int(widths.size()) - 1);
    int widest = 0;
    // At this huge width the text breaks only at its own line breaks, so widest is the longest
    // unwrapped line and a short message gets a narrow box.
    for (const std::string& l : wrap(request_.message, 100000))
        widest = std::max(widest, int(raster::textWidth(kFont, l)));
    // The lower bound keeps the button row inside the box with a margin on both sides. Three
    // buttons of 80 take 256 pixels with their gaps, so the text gets at least 200 and the box is
    // at least 272 wide.
    const int textWidth = std::clamp(widest + 3 * m, std::max(buttonsWidth - 48 - m, 120), 450);
    lines_ = wrap(request_.message, textWidth - m);
    const raster::FontInfo fi = raster::fontInfo(kFont);
    const int lineHeight = fi.ascent + fi.descent + fi.leading;
    // Never lower than the 48-pixel icon beside the text.
    const int textHeight = std::max(48, int(lines_.size()) * lineHeight + m);
    const int width = textWidth + 48 + 3 * m;
    int height = textHeight + 3 * m + kButtonHeight;
    if (request_.hasCheckBox())
        height += m / 2 + kCheckHeight;
    const Rect frame = centredOn(server_.mainScreenRect(), width, height);
    window_ = server_.newWindow(WindowClass::modal, 0, frame, "Lumetra", false);
    // The window calls back into this object, so it must not outlive it; the destructor disposes
    // of the window, and the class cannot be copied.
    window_->setServerDrawn([this] { draw(); });

    const int top = height - m - kButtonHeight;
    // The row ends one margin from the right edge, with the first button leftmost.
    int left = width - m - buttonsWidth;
    for (int w : widths) {
        buttons_.push_back(raster::rect(left, top, left + w, top + kButtonHeight));
        left += w + m;
    }
    if (request_.hasCheckBox()) {
        const int cbTop = m + textHeight + m / 2;
        checkBox_ = raster::rect(2 * m + 48, cbTop, width - m, cbTop + kCheckHeight);
    }
}

// Worked out from the window's present position at each call, so the rects stay right after the
// box is dragged.
std::vector<Rect> AlertBox::buttons() const
{
    std::vector<Rect> out;
    const Rect c = window_->contentRect();
    for (const Rect& b : buttons_)
        out.push_back(raster::offsetRect(b, c.left, c.top));
    return out;
}

Rect AlertBox::checkBox() const
{
    if (checkBox_.isEmpty())
        return Rect{};
    return raster::offsetRect(checkBox_, window_->contentRect().left, window_->contentRect().top);
}

AlertBox::~AlertBox()
{
    if (server_.owns(window_))
        server_.disposeWindow(window_);
    // A handler may have closed that window while the alert ran, hence the second question to the
    // server.
    if (previous_ && server_.owns(previous_))
        server_.selectWindow(previous_);
}

void AlertBox::open()
{
    // A second call must stop here, or previous_ would become the alert's own window.
    if (window_->isVisible())
        return;
    previous_ = server_.frontNonFloatingWindow();
    server_.showWindow(window_);
    server_.selectWindow(window_);
    draw();
}

void AlertBox::draw()
{
    raster::Port& port = window_->port();
    const raster::Region saved = port.clip();
    port.setBackColor(kFace);
    port.eraseRect(window_->pixels().bounds());
    const int m = kMargin;
    // The icon: "?" for a question, "!" for a note.
    const Rect icon = raster::rect(m, m, m + 48, m + 48);
    port.setForeColor(kEdge);
    port.frameRect(icon);
    const std::string mark = request_.kind == dialogs::AlertKind::caution ? "?" : "!";
    drawText(port, icon.left + (48 - raster::textWidth(kIconFont, mark)) / 2, icon.top + 40, mark, kIconFont);
    const raster::FontInfo fi = raster::fontInfo(kFont);
    int y = m + fi.ascent + m / 2;
    for (const std::string& l : lines_) {
        drawText(port, 2 * m + 48, y, l);
        y += fi.ascent + fi.descent + fi.leading;
    }
    if (request_.hasCheckBox()) {
        const Rect cb = checkBox_;
        const Rect box = raster::rect(cb.left, cb.top + 3, cb.left + 12, cb.top + 15);
        port.setForeColor(raster::kWhite);
        port.paintRect(box);
        port.setForeColor(kEdge);
        port.frameRect(box);
        if (checked_) {
            port.setForeColor(raster::kBlack);
            port.moveTo(box.left + 2, box.top + 6);
            port.lineTo(box.left + 5, box.top + 9);
            port.lineTo(box.left + 9, box.top + 2);
        }
        drawText(port, box.right + 6, cb.top + 13, request_.checkBoxText.c_str());
    }
    // pressed_ counts from 1 like the answers, and 0 means that no button is held; the first
    // button gets the default frame.
    for (size_t i = 0; i < buttons_.size(); ++i)
        drawButton(port, buttons_[i], request_.buttons[i], i == 0, pressed_ == int(i + 1));
    port.setClip(saved);
    port.addDirty(window_->pixels().bounds());
}

// True means that answer is filled in and the alert is over; false keeps run() waiting, also after
// a press that was let go outside its button.
bool AlertBox::handle(const EventRecord& e, dialogs::AlertAnswer& answer)
{
    switch (e.what) {
    case mouseDown: {
        Window* w = nullptr;
        const int16_t part = server_.findWindow(e.where, &w);
        if (w != window_)
            return false; // swallowed: the alert is modal
        if (part == inDrag) {
            server_.dragWindow(window_, e.where, raster::insetRect(server_.desktopRect(), 4, 4));
            return false;
        }
        const std::vector<Rect> buttons = this->buttons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (!buttons[i].contains(e.where.h, e.where.v))
                continue;
            for (;;) {
                const raster::Point p = server_.mouse();
                // Follows the pointer while the mouse is down: the button lights up inside and
                // goes dark outside, and is redrawn only when that changes.
                const int want = buttons[i].contains(p.h, p.v) ? int(i + 1) : 0;
                if (want != pressed_) {
                    pressed_ = want;
                    draw();
                }
                if (!server_.stillDown())
                    break;
            }
            // The place of release decides, so the mouse is read once more after the button is up.
            // Sliding off the button takes the click back.
            const raster::Point p = server_.mouse();
            pressed_ = 0;
            draw();
            if (buttons[i].contains(p.h, p.v)) {
                answer = dialogs::AlertAnswer{int32_t(i + 1), checked_};
                return true;
            }
            return false;
        }
        // The check box switches at the press itself, without tracking, and leaves the alert open.
        if (request_.hasCheckBox() && checkBox().contains(e.where.h, e.where.v)) {
            checked_ = !checked_;
            draw();
        }
        return false;
    }
    case keyDown:
        if (keyCodeOf(e) == kKeyReturn || keyCodeOf(e) == kKeyEnter) {
            answer = dialogs::AlertAnswer{1, checked_};
            return true;
        }
        if (isCancelKey(e)) {
            // The cancel button when there is one; a lone button is the only answer.
            answer = dialogs::AlertAnswer{buttons_.size() >= 2 ? 2 : 1, checked_};
            return true;
        }
        return false;
    default:
        if (e.what != nullEvent)
            passOn(server_, e, onOtherEvent);
        return false;
    }
}

dialogs::AlertAnswer AlertBox::run()
{
    open();
    dialogs::AlertAnswer answer{0, false};
    for (;;) {
        EventRecord e;
        // The wait ends after two ticks even without an event, so a request to quit is noticed
        // soon.
        server_.waitNextEvent(everyEvent, e, 2);
        if (handle(e, answer))
            break;
        // Tested after the event was handled, so an answer that arrives together with the request
        // to quit still counts. Exhausted input ends the alert only on a null event, when nothing
        // is left to handle.
        if (server_.quitRequested() || (server_.backend().inputExhausted() && e.what == nullEvent)) {
            answer = dialogs::AlertAnswer{0, checked_}; // closed without a button
            break;
        }
    }
    server_.hideWindow(window_);
    return answer;
}

dialogs::AlertAnswer ServerAlerts::run(const dialogs::AlertRequest& request)
{
    AlertBox box(server_, request);
    box.onOtherEvent = onOtherEvent;
    // The box is destroyed on return, which disposes of its window and selects the earlier one.
    return box.run();
}

// --- the progress window

ServerProgress::~ServerProgress()
{
    // Ends the displays from the innermost outwards, so each gives the front back to the window it
    // covered.
    while (!stack_.empty())
        end();
}

Window* ServerProgress::window() const { return stack_.empty() ? nullptr : stack_.back()->window; }

// In global coordinates and for the innermost display only; empty when there is none or it cannot
// be aborted.
Rect ServerProgress::abortButton() const
{
    if (stack_.empty() || !stack_.back()->request.abortable)
        return Rect{};
    const Rect c = stack_.back()->window->contentRect();
    return raster::rect(c.right - kMargin - 100, c.bottom - kMargin - kButtonHeight, c.right - kMargin,
                        c.bottom - kMargin);
}

void ServerProgress::begin(const dialogs::ProgressRequest& request)
{
    auto d = std::make_unique<Display>();
    d->request = request;
    // The button starts 32 pixels above the bottom: at 108 below a bar that ends at 75, or at 178
    // below a step bar that ends at 155.
    const int height = request.multiStep ? 210 : 140;
    const Rect frame = centredOn(server_.mainScreenRect(), 400, height);
    d->previous = server_.frontNonFloatingWindow();
    d->window = server_.newWindow(WindowClass::modal, 0, frame, request.title.empty() ? "Progress" : request.title, false);
    // The display itself stays where it is when its unique_ptr moves into the stack, so this
    // pointer holds until end() has disposed of the window.
    Display* shown = d.get();
    d->window->setServerDrawn([this, shown] { draw(*shown); });
    server_.showWindow(d->window);
    server_.selectWindow(d->window);
    // Must come before the draw, which finds the Abort button through the top of the stack.
    stack_.push_back(std::move(d));
    draw(*stack_.back());
    // Forced, so that the window reaches the screen before the operation begins its work.
    keepAlive(true);
}

void ServerProgress::draw(Display& d)
{
    raster::Port& port = d.window->port();
    const int W = 400, m = kMargin;
    port.setBackColor(kFace);
    port.eraseRect(d.window->pixels().bounds());
    auto bar = [&](int top, double fraction) {
        const Rect r = raster::rect(m, top, W - m, top + 25);
        port.setForeColor(raster::kWhite);
        port.paintRect(r);
        port.setForeColor(kEdge);
        port.frameRect(r);
        if (fraction < 0)
            return; // an empty bar
        const double f = std::clamp(fraction, 0.0, 1.0);
        // The bar is 384 wide, 382 inside its frame: a fraction of 0.5 fills 191 pixels, and 1
        // fills up to the frame without covering it.
        const int fillRight = r.left + 1 + int(std::floor((r.width() - 2) * f));
        port.setForeColor(kBarFill);
        port.paintRect(raster::rect(r.left + 1, r.top + 1, fillRight, r.bottom - 1));
        // The step through float rounds away small binary errors before the cut to a whole number:
        // 0.29 times 100 is just under 29 as a double and would show as 28.
        const std::string pct = std::to_string(int(float(100.0 * f))) + " %";
        const int tw = raster::textWidth(kFont, pct);
        drawText(port, r.left + (r.width() - tw) / 2, r.top + 17, pct);
    };
    drawText(port, m, 45, d.text);
    bar(50, d.fraction);
    if (d.request.multiStep) {
        drawText(port, m, 125, d.stepText);
        bar(130, d.stepFraction);
    }
    if (d.request.abortable)
        drawButton(port, local(d.window, abortButton()), "Abort", false, d.pressed);
    port.addDirty(d.window->pixels().bounds());
}

// Called by every setter, so the desktop stays alive only as long as the operation reports
// progress. Drawing only changes the window's pixels; the flush here brings them to the screen,
// however often the setters are called.
void ServerProgress::keepAlive(bool force)
{
    if (stack_.empty())
        return;
    // The unsigned differences below stay right when the tick count wraps: from 0xFFFFFFFA to 9 is
    // 15 ticks.
    const uint32_t now = TickCount();
    Display& d = *stack_.back();
    // Events at most every 250 ms (15 ticks); the screen at most every 30 ms (2 ticks).
    if (force || now - lastEvents_ >= 15) {
        lastEvents_ = now;
        EventRecord e;
        while (server_.getNextEvent(everyEvent, e)) {
            if (e.what == mouseDown && d.request.abortable && abortButton().contains(e.where.h, e.where.v)) {
                d.pressed = true;
                draw(d);
                // The operation stands still while the mouse is held, as this runs inside one of
                // its own progress calls.
                while (server_.stillDown()) {
                }
                const raster::Point p = server_.mouse();
                d.pressed = false;
                // Only sets a flag; the operation goes on until it asks aborted() and stops by
                // itself.
                if (abortButton().contains(p.h, p.v))
                    d.aborted = true;
                draw(d);
            } else if (e.what == keyDown && isCancelKey(e)) {
                if (d.request.abortable)
                    d.aborted = true;
            } else if (e.what == updateEvt) {
                passOn(server_, e, onOtherEvent);
                break; // an update the handler leaves would come again at once
            } else if (e.what != mouseDown && e.what != keyDown && e.what != autoKey) {
                // Clicks and keys not used above are dropped, so the handler gets none of them
                // while a progress window is open.
                passOn(server_, e, onOtherEvent);
            }
        }
    }
    if (force || now - lastDraw_ >= 2) {
        lastDraw_ = now;
        server_.flush();
    }
}

void ServerProgress::setText(std::string_view text)
{
    if (stack_.empty())
        return;
    Display& d = *stack_.back();
    // Unchanged text is not drawn again, but the call still gives events their turn.
    if (d.text != text) {
        d.text = std::string(text);
        draw(d);
    }
    keepAlive(false);
}

// Takes 0 to 1; a larger value shows as full, and a negative one as an empty bar without a
// percentage, which is also how a display starts.
void ServerProgress::setFraction(double fraction)
{
    if (stack_.empty())
        return;
    Display& d = *stack_.back();
    d.fraction = fraction;
    draw(d);
    keepAlive(false);
}

void ServerProgress::setStepText(std::string_view text)
{
    // Without multiStep there is no step bar to draw, so the call does nothing, not even handle
    // events.
    if (stack_.empty() || !stack_.back()->request.multiStep)
        return;
    stack_.back()->stepText = std::string(text);
    draw(*stack_.back());
    keepAlive(false);
}

void ServerProgress::setStepFraction(double fraction)
{
    if (stack_.empty() || !stack_.back()->request.multiStep)
        return;
    stack_.back()->stepFraction = fraction;
    draw(*stack_.back());
    keepAlive(false);
}

// Speaks for the innermost display only, and its flag goes with it at end(), so the operation must
// ask before that.
bool ServerProgress::aborted() const { return !stack_.empty() && stack_.back()->aborted; }

void ServerProgress::end()
{
    if (stack_.empty())
        return;
    // Held here until the function returns, because the window's drawing callback points at this
    // display and the window is disposed of only below.
    std::unique_ptr<Display> d = std::move(stack_.back());
    stack_.pop_back();
    server_.disposeWindow(d->window);
    if (d->previous && server_.owns(d->previous))
        server_.selectWindow(d->previous);
    // Shows the desktop without the window at once, as no later progress call may come to do it.
    server_.flush();
}

void installServerDialogs(WindowServer& server)
{
    static ServerAlerts* alerts = nullptr;
    static ServerProgress* progress = nullptr;
    // One pair for the program's server; made once and kept, like the services they serve.
    if (!alerts) {
        // Later calls only install the same two objects again, which keep the server of the first
        // call.
        alerts = new ServerAlerts(server);
        progress = new ServerProgress(server);
    }
    dialogs::setAlertBackend(alerts);
    dialogs::setProgressBackend(progress);
}

} // namespace lumetra::ui
