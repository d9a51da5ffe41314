/*
 * Shows the movie in a floating window and turns a mouse drag on it into transport scrubbing. A
 * plain click posts a "Scrub" message, whose handler runs scrub(); that loop feeds mouse positions
 * to a VideoScrub until the button is up. The window and its device point at each other without
 * owning, so close() and the destructor both make the device forget the window.
 */
#include "project/tracks/video/QTVideoWindow.h"

#include "devices/transport/TransportDevice.h"
#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "transport/TGTransport.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <cmath>

namespace lumetra {

namespace {
constexpr const char* kScrub = "Scrub";
constexpr int32_t kBackgroundColour = 0;
} // namespace

// --- VideoScrub ---------------------------------------------------------------------------

VideoScrub::VideoScrub(TransportDevice* device) : device_(device) {}

TTime VideoScrub::frameTime() const
{
    // Frame 50 at 25 frames a second becomes 2 seconds: the inner time counts frames, the outer
    // one converts.
    TGTransport& transport = gTransport();
    return TTime(gSecondsDomain, TTime(transport.getTimecodeDomain(), transport.getFrameRate(), double(frame_)));
}

void VideoScrub::begin(int32_t x)
{
    // Noted before the stop, as end() needs to know whether to start again.
    wasRunning_ = device_ && device_->isRunning();
    if (wasRunning_)
        device_->stop();
    TGTransport& transport = gTransport();
    const TTime here(transport.getTimecodeDomain(), transport.getFrameRate(), transport.getPosition());
    // A drag starts on a whole frame: a position of 62.5 frames starts at 62.
    frame_ = int64_t(std::trunc(here.getValue()));
    lastX_ = x;
}

int32_t VideoScrub::moveTo(int32_t x)
{
    // Truncation works alike both ways: 9 pixels give 0.9 and so 0 frames, 10 give 1, and -15 give
    // -1.
    const auto delta = int32_t(std::trunc(kFramesPerPixel * (x - lastX_)));
    // lastX_ stays put here, so slow movement adds up until it makes a frame.
    if (delta == 0)
        return 0;
    frame_ += delta;
    lastX_ = x;
    if (device_)
        device_->setDisplayedPosition(frameTime());
    return delta;
}

void VideoScrub::end()
{
    if (!device_)
        return;
    // The drag only changed the displayed position; this moves the transport, and before the
    // start, so that playing resumes from the chosen frame.
    device_->locate(frameTime());
    if (wasRunning_)
        device_->start();
}

// --- QTVideoWindow --------------------------------------------------------------------------

QTVideoWindow::QTVideoWindow(QTVideoPlayer* device, uint32_t style)
    : UPanel(URect(150, 150, 300, 300), style, kTitle), device_(device)
{
    URect box;
    if (device_)
        device_->getMovieRect(box);
    else
        box = URect(QTVideoPlayer::kDefaultWidth, QTVideoPlayer::kDefaultHeight);
    // The panel's first rectangle only sets its place; the size comes from the movie or the
    // defaults.
    setSize(UPoint(box.getWidth(), box.getHeight()));
}

QTVideoWindow::~QTVideoWindow()
{
    // A "Scrub" still waiting must not reach a destroyed window.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (device_)
        device_->forgetWindow(this);
}

void QTVideoWindow::draw(const URect& update)
{
    UDrawPort port(this);
    port.focus();
    if (background_ || !device_) {
        port.setBrushColor(kBackgroundColour);
        port.fillRect(update);
    } else {
        device_->drawMovie(port);
    }
}

void QTVideoWindow::drawContent(const URect& area)
{
    // The base draws first, so the movie or background lies on top.
    UPanel::drawContent(area);
    draw(area);
}

void QTVideoWindow::setShowBackground(bool on)
{
    background_ = on;
    if (on)
        invalidate(URect(getWidth(), getHeight()));
}

bool QTVideoWindow::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    if (controller && (controller->getModifiers() & UKeyCode::kControl)) {
        if (device_)
            device_->setFullScreen(!device_->isFullScreen());
        return true;
    }
    // Posted, not run here, so the mouse handler returns before the drag loop begins.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, new FMessage(kScrub));
    return UPanel::onMouseDown(where);
}

bool QTVideoWindow::handleMessage(FMessage* message)
{
    if (message && message->is(kScrub)) {
        scrub();
        return true;
    }
    return UPanel::handleMessage(message);
}

void QTVideoWindow::scrub()
{
    UController* controller = UController::getController();
    // Left before begin(), so the transport is not stopped without a drag to end it.
    if (!controller)
        return;
    VideoScrub drag(TransportDevice::getTransportDevice());
    UPoint where;
    controller->getMousePosition(where);
    drag.begin(where.x);
    // Also ends when the controller stops processing updates; end() follows in either case, so a
    // transport that was running is started again.
    while (controller->getMouseButtons() != 0 && controller->processUpdates()) {
        controller->getMousePosition(where);
        drag.moveTo(where.x);
    }
    drag.end();
}

void QTVideoWindow::close()
{
    // Held: the close releases the window's own reference, and the device is told first.
    retain();
    // The local copy is needed because device_ is cleared before the attach. By then the device
    // has forgotten this window, and the destructor, finding no device, does not tell it twice.
    if (QTVideoPlayer* device = device_) {
        device->detachOutput();
        device->forgetWindow(this);
        device_ = nullptr;
        device->attachOutput();
    }
    UPanel::close();
    release();
}

void registerVideoWindowClasses()
{
    registerClass<QTVideoWindow>(UPanel::classRecord(), &createDefaultInstance<QTVideoWindow>);
}

} // namespace lumetra
