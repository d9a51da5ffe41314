/*
 * Shows dialogs in modal sessions and cuts their content out of a picture of the screen that the
 * caller's `screen` function supplies. There are two routes: showInModalSession drives the
 * controller's passes itself, while captureModalDialog serves an `open` that returns only when its
 * dialog has closed, so a posted message has to take the picture from inside. ScratchDialog builds
 * an expected picture by drawing one view at a time and copying what differs from its blank
 * content. All three work through the current UController and its desktop, and hasDrawn decides
 * when a picture may be taken.
 */
#include "ui/controls/tests/SmallDialogScene.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/ui/TickClock.h"
#include "platform/dialogs/Alerts.h"
#include "platform/raster/CopyBits.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UNewLayoutDialog.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lumetra::testing {

namespace {

// The least number of passes a settle makes, even for a window that looks drawn from the start.
constexpr int kPasses = 12;
// Counted from just before `open` is called, not from the dialog's first appearance.
constexpr int32_t kShownTicks = 24;
// How long a capture waits for a dialog to open and draw, on the host's clock, before it fails.
constexpr auto kLongestWait = std::chrono::seconds(60);

// Whether the window is up and has drawn all it was asked to.
bool hasDrawn(const UWindow* window)
{
    // A null window counts as not drawn, so the desktop's modal dialog can be passed in before
    // there is one.
    const auto* native = window ? static_cast<const ui::Window*>(window->getWindowRef()) : nullptr;
    // Being visible is not enough: a running update or a non-empty update region means part of the
    // content is still to be painted.
    return native && native->isVisible() && !native->isUpdating() && native->updateRegion().isEmpty();
}

// Passes until the window has drawn, a few at least for what its drawing sets off.
void settleUntilDrawn(const UWindow* window)
{
    UController* controller = UController::getController();
    const auto since = std::chrono::steady_clock::now();
    // A window drawn at pass 3 still gets all 12 passes; one not drawn by then gets more until it
    // is, or until the time is up.
    for (int i = 0; i < kPasses || !hasDrawn(window); ++i) {
        if (i >= kPasses && std::chrono::steady_clock::now() - since > kLongestWait) {
            // This marks the test as failed but doesn't stop it: the caller goes on and takes a
            // picture of whatever is there.
            ADD_FAILURE() << "gave up after " << kLongestWait.count() << " s waiting for the dialog to draw";
            return;
        }
        controller->runOnce();
    }
}

} // namespace

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    // The copy is 32 bits deep whatever the depth of the map.
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

raster::PixelMap dialogBackground(int32_t width, int32_t height)
{
    raster::PixelMap map(width, height, 32);
    const UColor& c = currentControlScheme().getBrush(14).getColor();
    const raster::Rgb rgb{c.red, c.green, c.blue};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.setColor(x, y, rgb);
    return map;
}

raster::PixelMap contentOf(const raster::PixelMap& screen, const UWindow* window)
{
    const auto* native = static_cast<const ui::Window*>(window->getWindowRef());
    // The content rectangle is used unshifted as the source, so `screen` must be a picture of the
    // whole screen and not of the window alone. The result starts at (0, 0).
    const raster::Rect content = native->contentRect();
    raster::PixelMap out(content.width(), content.height(), 32);
    raster::copyBits(screen, out, content, out.bounds(), raster::CopyMode::SrcCopy);
    return out;
}

raster::PixelMap showInModalSession(lumetra::UModalDialog* dialog, const std::function<raster::PixelMap()>& screen)
{
    UController* controller = UController::getController();
    dialog->show();
    controller->beginModalSession(dialog);
    settleUntilDrawn(dialog);
    // Taken while the session still runs, as the dialog may leave the screen once it ends.
    raster::PixelMap shown = contentOf(screen(), dialog);
    controller->endModalSession(dialog);
    // Asked first, so this works whether or not ending the session has already taken the dialog
    // off the desktop.
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    return shown;
}

raster::PixelMap captureModalDialog(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                    const std::function<void()>& open)
{
    // The idle pass rests while the dialog runs, so no timer fires: a message posted anew
    // every step waits until the dialog has been up a while and has drawn. Under load the
    // while may pass before its first drawing; the picture then would be its blank backing.
    class Snapshot : public CmObject {
    public:
        bool handleMessage(FMessage*) override
        {
            // Looked up anew for each message: the dialog doesn't exist yet when the first one is
            // posted, and `open` doesn't hand it out.
            UWindow* dialog = UController::getController()->getDesktop()->getModalDialog();
            // The difference is taken modulo 2^32, so a wrapping tick count does no harm: from
            // 0xFFFFFFF0 to 8 is 24 ticks, just enough.
            if (!hasDrawn(dialog) || int32_t(ui::TickCount() - start) < kShownTicks) {
                if (std::chrono::steady_clock::now() - since < kLongestWait) {
                    // Posting again instead of waiting here gives control back to the dialog's
                    // loop, which needs it to draw between two looks.
                    FMessenger::getMessenger()->post(this, new FMessage("Look"));
                    return true;
                }
                ADD_FAILURE() << "gave up after " << kLongestWait.count() << " s waiting for "
                              << (dialog ? "the dialog to draw" : "a modal dialog to open");
                // Closing the dialog lets `open` return after a failure; otherwise the test would
                // stay in the modal loop. Without a dialog there is nothing to close, and the
                // message is simply not posted again.
                if (dialog)
                    static_cast<lumetra::UModalDialog*>(dialog)->close();
                return true;
            }
            // Flushed first, so that what the dialog has drawn is in the picture `screen` gives.
            server->flush();
            *shown = contentOf((*screen)(), dialog);
            // Closed only after the copy, since contentOf reads the dialog's server window.
            static_cast<lumetra::UModalDialog*>(dialog)->close();
            return true;
        }
        ui::WindowServer* server = nullptr;
        const std::function<raster::PixelMap()>* screen = nullptr;
        raster::PixelMap* shown = nullptr;
        uint32_t start = 0;
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    } snapshot;
    // Stays 1 x 1 when no picture could be taken, which a caller can tell by the size.
    raster::PixelMap shown(1, 1, 32);
    snapshot.server = &server;
    snapshot.screen = &screen;
    snapshot.shown = &shown;
    snapshot.start = ui::TickCount();
    // Has to be posted before `open`, which comes back only after this message has closed the
    // dialog.
    FMessenger::getMessenger()->post(&snapshot, new FMessage("Look"));
    open();
    // The snapshot lives in this stack frame. If `open` returns without having run a dialog, a
    // message is still waiting for it and would otherwise reach a dead object.
    FMessenger::getMessenger()->cancelPosted(&snapshot, nullptr);
    return shown;
}

raster::PixelMap runAlertScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    installToolkitAlerts();
    raster::PixelMap shown = captureModalDialog(server, screen, [] {
        bool flag = false;
        showCautionAlert(kAlertMessage, kAlertButtons[0], kAlertButtons[1], kAlertButtons[2], &flag);
    });
    // The backend outlives this call unless it is taken out, and later alerts would go through it
    // too.
    dialogs::setAlertBackend(nullptr);
    return shown;
}

raster::PixelMap runLayoutNameScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureModalDialog(server, screen, [] {
        auto* layout = new UWindowLayout();
        layout->setName(kLayoutName);
        UNewLayoutDialog::run(kLayoutDialogTitle, layout);
        // Gives up the reference from `new`, only after the dialog has finished with the layout.
        layout->release();
    });
}

// The modal session begun here lasts as long as the object, so the controller must exist before it
// and outlive it.
ScratchDialog::ScratchDialog(ui::WindowServer& server, int32_t width, int32_t height, uint32_t style,
                             std::function<raster::PixelMap()> screen)
    : server_(server), screen_(std::move(screen)), blank_(1, 1, 32)
{
    dialog_ = new UModalDialog(URect(0, 0, width, height), style, "scratch");
    dialog_->show();
    UController::getController()->beginModalSession(dialog_);
    // Must come before any view is added: paintAlone takes each pixel that differs from this
    // picture as the view's.
    blank_ = shot();
}

ScratchDialog::~ScratchDialog()
{
    UController* controller = UController::getController();
    controller->endModalSession(dialog_);
    if (controller->getDesktop()->containsWindow(dialog_))
        controller->getDesktop()->removeWindow(dialog_);
    dialog_->release();
}

raster::PixelMap ScratchDialog::shot()
{
    // The whole content is drawn again, so nothing of a view removed earlier stays in the picture.
    dialog_->invalidateAll();
    settleUntilDrawn(dialog_);
    server_.flush();
    return contentOf(screen_(), dialog_);
}

void ScratchDialog::paintAlone(UView* view, raster::PixelMap& expected,
                               const std::function<void(lumetra::UModalDialog&, UView&)>& prepare)
{
    dialog_->addChild(view);
    if (prepare)
        prepare(*dialog_, *view);
    const raster::PixelMap drawn = shot();
    // Rows whose pixels are the blank dialog's, byte for byte, hold no colour of the view:
    // they are passed over whole (a colour lookup a pixel is most of a test's time unoptimised).
    const bool direct = drawn.depth() == 32 && blank_.depth() == 32;
    // Only columns that both pictures have are compared, at 4 bytes a pixel; the blank row must be
    // at least as wide, or memcmp would read past its end.
    const int width = std::min(drawn.width(), expected.width());
    for (int y = 0; y < drawn.height() && y < expected.height(); ++y) {
        if (direct && y < blank_.height() && width <= blank_.width() &&
            std::memcmp(drawn.row(y), blank_.row(y), size_t(width) * 4) == 0)
            continue;
        // Where the view draws exactly the background colour, `expected` keeps what it had. Views
        // painted later go over earlier ones, so the order of calls matters where they overlap.
        for (int x = 0; x < drawn.width() && x < expected.width(); ++x)
            if (drawn.color(x, y).packed() != blank_.color(x, y).packed())
                expected.setColor(x, y, drawn.color(x, y));
    }
    // Neither the dialog nor the controller may keep a pointer to a view about to be released, and
    // the next view must not be drawn with this one's marks.
    dialog_->setDefaultButton(nullptr);
    dialog_->setFocusView(nullptr);
    UController::getController()->setFocusView(nullptr);
    dialog_->removeChild(view);
    // Gives up the caller's reference too, so the view must not be used after paintAlone.
    view->release();
}

void ScratchDialog::paintOkCancel(raster::PixelMap& expected, int32_t width, int32_t height)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    // With margin 8 and buttons of 80 x 24, a 350 x 90 dialog has OK at (262, 58, 342, 82) and
    // Cancel, 88 further left, at (174, 58, 254, 82).
    const URect ok(width - m - m2, height - m - m1, width - m, height - m);
    URect cancel = ok;
    cancel.offset(-(m2 + m), 0);
    const struct {
        URect at;
        const char* title;
        bool isDefault;
    } buttons[] = {{ok, "OK", true}, {cancel, "Cancel", false}};
    for (const auto& b : buttons)
        if (UView* button = scheme->createControl(0, b.at, 0, nullptr, b.title))
            paintAlone(button, expected, [&b](lumetra::UModalDialog& d, UView& view) {
                if (b.isDefault)
                    d.setDefaultButton(static_cast<UControl*>(&view));
            });
}

} // namespace lumetra::testing
