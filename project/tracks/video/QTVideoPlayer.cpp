/*
 * Runs a movie assembled from video segments against the transport clock. Fetching segments or
 * switching full screen only sets flags; the idle pass does the work in a fixed order: close the
 * window for a reopen, rebuild and attach the movie, start it once its clock time has come, then
 * correct and redraw. Start, stop and locate calls become messages, and the playing state changes
 * when those are handled. Playback needs an attached movie: attachOutput refuses without one, and
 * detachOutput has to come before the movie is dropped.
 */
#include "project/tracks/video/QTVideoPlayer.h"

#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"
#include "devices/core/PSegmentQuery.h"
#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/playback/PEvent.h"
#include "project/tracks/video/QTVideoSetupView.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "project/tracks/video/VideoMovie.h"
#include "transport/TGTransport.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {
// Set by startUp and cleared by the destructor of that same device, so getInstance gives null
// afterwards and not a dangling pointer.
QTVideoPlayer* gPlayer = nullptr;

constexpr const char* kStart = "QTStart";
constexpr const char* kStop = "QTStop";
constexpr const char* kLocate = "QTLocate";
constexpr const char* kDeviceLocate = "Locate";
constexpr const char* kTime = "Time";
// The window in full screen leaves this much of the screen in each direction.
constexpr int32_t kFullScreenInset = 6;

UView* openVideoPanel(int32_t, PPanelMaker*, bool)
{
    return gPlayer ? gPlayer->createPanel(QTVideoPlayer::kWindowKind) : nullptr;
}

bool startUpHook() { return QTVideoPlayer::startUp(); }
} // namespace

// --- QTVideoInput ---------------------------------------------------------------------------

QTVideoInput::QTVideoInput(QTVideoPlayer* device, const char* name) : PInput(device, name), device_(device) {}

bool QTVideoInput::acceptsEventClass(const char* className) const
{
    return className && std::string_view(className) == "MVideoEvent";
}

bool QTVideoInput::notifySources(intptr_t)
{
    // An input made by the default constructor has no device; it fetches nothing and still answers
    // true.
    if (device_)
        device_->fetchSegments(this);
    return true;
}

// --- QTVideoPlayer --------------------------------------------------------------------------

QTVideoPlayer::QTVideoPlayer() : PDevice(kName)
{
    addInput(new QTVideoInput(this, kName), false);
}

QTVideoPlayer::~QTVideoPlayer()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
    gTransport().removeClient(this);
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        transport->removeListener(this);
    if (window_) {
        QTVideoWindow* window = window_;
        // Cleared before the close, so a forgetWindow call arriving from it finds no window to
        // match.
        window_ = nullptr;
        window->forgetDevice();
        window->close();
    }
    movie_.reset();
    clearSegments();
    // A device that is not the registered one leaves the global pointer alone.
    if (gPlayer == this)
        gPlayer = nullptr;
}

QTVideoPlayer* QTVideoPlayer::getInstance() { return gPlayer; }

int32_t QTVideoPlayer::getSetting(const char* key, int32_t fallback)
{
    // The fallback is the starting value and stands unless the lookup writes another.
    int32_t value = fallback;
    FDefaultPool::lookupInt(kSection, key, value);
    return value;
}

bool QTVideoPlayer::startUp()
{
    PStudio* studio = PStudio::getStudio();
    // Without the movie libraries, with a player already made or without a studio nothing is
    // created, and the hook still reports success.
    if (!QuickTimeFileHandler::isPresent() || gPlayer || !studio)
        return true;
    gPlayer = new QTVideoPlayer();
    studio->addDevice(gPlayer, 0);
    studio->addPanelMaker(kPanelName, 0, &openVideoPanel);
    return true;
}

// Forgets the pointer only; the device itself is not deleted, and a later startUp can make a new
// one.
void QTVideoPlayer::resetForTesting() { gPlayer = nullptr; }

void QTVideoPlayer::readFrameOffset()
{
    TGTransport& transport = gTransport();
    frameOffset_ = TTime(transport.getTimecodeDomain(), transport.getFrameRate(), double(getSetting(kFrameOffsetKey, 0)));
}

bool QTVideoPlayer::activatePorts()
{
    PDevice::activatePorts();
    readFrameOffset();
    // The output places itself at the transport's position.
    if (PPort* input = getInput(0)) {
        // The query travels as an integer holding its address and lives on this stack, so the
        // sources may use it only during the call.
        PSegmentQuery query;
        query.kind = PSegmentQuery::kSeek;
        query.seconds = gTransport().getPositionSeconds();
        input->querySourcesWith(reinterpret_cast<intptr_t>(&query));
    }
    // The flag keeps a second activation from registering the device as idle receiver twice.
    if (UController* controller = UController::getController(); controller && !idleReceiver_) {
        controller->addIdleReceiver(this);
        idleReceiver_ = true;
    }
    return true;
}

bool QTVideoPlayer::deactivatePorts(bool flag)
{
    // The window's close attaches the movie again (without window): detached after it.
    if (window_) {
        QTVideoWindow* window = window_;
        window->close();
        window_ = nullptr;
    }
    detachOutput();
    if (UController* controller = UController::getController(); controller && idleReceiver_)
        controller->removeIdleReceiver(this);
    idleReceiver_ = false;
    return PDevice::deactivatePorts(flag);
}

UView* QTVideoPlayer::createView(int32_t kind)
{
    if (kind == kSetupKind)
        return new QTVideoSetupView(this);
    if (kind != kWindowKind)
        return nullptr;
    if (window_) {
        window_->show();
        window_->bringToFront();
        return window_;
    }
    return openWindow();
}

QTVideoWindow* QTVideoPlayer::openWindow()
{
    window_ = new QTVideoWindow(this, fullScreen_ ? 0 : kWindowStyle);
    if (fullScreen_) {
        // The whole screen, the menu bar's part too.
        const bool checked = !UWindow::isUncheckedPlacement();
        // The placement setting is shared by all windows, so the value found before is put back
        // once this window is placed.
        UWindow::setUncheckedPlacement(true);
        window_->setPosition(UPoint());
        UWindow::setUncheckedPlacement(!checked);
        const URect& screen = UDesktop::getDesktopRect();
        window_->setSize(UPoint(screen.getWidth() - kFullScreenInset, screen.getHeight() - kFullScreenInset));
    } else if (reopenWindow_ || savedPosition_ != UPoint()) {
        // A saved position at the origin counts as none, unless a reopen is still pending.
        window_->setPosition(savedPosition_);
    }
    // A window made while the movie is attached has missed attachOutput's call, so its background
    // is switched off here.
    if (attached_)
        window_->setShowBackground(false);
    return window_;
}

void QTVideoPlayer::showWindow()
{
    // Needs a window: callers check window_ first.
    window_->show();
    UDesktop* desktop = UDesktop::getDesktop();
    if (desktop && window_->getParentWindow() != desktop)
        desktop->attachWindow(window_);
}

void QTVideoPlayer::forgetWindow(QTVideoWindow* window)
{
    // Compared first, so the close of an older window does not clear the pointer to a newer one.
    if (window_ == window)
        window_ = nullptr;
}

void QTVideoPlayer::post(const char* name, CmObject* time)
{
    auto* message = new FMessage(name);
    if (time)
        message->setObject(kTime, time, 1);
    // With no messenger to take the message, it is released here.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, message);
    else
        message->release();
}

// Changes no playback field itself, since the call may come from outside the main thread; the
// posted message does the work there. The same goes for stop and locate.
bool QTVideoPlayer::start()
{
    if (state.load(std::memory_order_acquire) != 1)
        post(kStart, nullptr);
    return true;
}

bool QTVideoPlayer::stop()
{
    if (state.load(std::memory_order_acquire) != 1)
        post(kStop, nullptr);
    return true;
}

bool QTVideoPlayer::locate(const TTime& position)
{
    if (state.load(std::memory_order_acquire) != 1)
        post(kLocate, new TTime(position));
    return true;
}

void QTVideoPlayer::clearSegments()
{
    // Gives back the one reference held on each segment since fetchSegments stored it.
    for (PEvent* segment : segments_)
        segment->release();
    segments_.clear();
}

void QTVideoPlayer::fetchSegments(QTVideoInput* input)
{
    clearSegments();
    for (;;) {
        // A fresh query each time round: its null segment is what ends the loop when the sources
        // have no more to give.
        PSegmentQuery query;
        query.kind = PSegmentQuery::kNext;
        query.seconds = kFetchLimit;
        input->querySourcesWith(reinterpret_cast<intptr_t>(&query));
        if (!query.segment)
            break;
        segments_.push_back(query.segment);
    }
    // Set even when no segment came back, so that the next rebuild also drops a movie whose
    // segments are all gone.
    rebuild_ = true;
}

bool QTVideoPlayer::buildMovie()
{
    if (segments_.empty())
        return false;
    // Made hidden: Devices > "Video" shows it, and an edit does not bring back a window the
    // user closed.
    if (!window_)
        openWindow();
    auto movie = std::make_unique<VideoMovie>();
    const double scale = movie->getTimeScale();
    // Segment times are in seconds and are cut to whole movie units: at a time scale of 600, an
    // offset of 1.5 becomes 900.
    for (PEvent* segment : segments_) {
        auto* clip = dynamic_cast<PVideoClip*>(segment->getSource());
        VideoFile* file = clip ? clip->getVideoFile() : nullptr;
        if (!file)
            break;
        if (!movie->insertSegment(file, int64_t(segment->getOffset() * scale), int64_t(segment->getLength() * scale),
                                  int64_t(segment->getTime() * scale)))
            return false;
    }
    // Replaced only after the segments are in, so a failed insert leaves movie_ as it was. The
    // window already exists here, which lets sizeDisplay fit it to the picture.
    movie_ = std::move(movie);
    sizeDisplay();
    return true;
}

double QTVideoPlayer::windowScale(int32_t width, int32_t size)
{
    static constexpr double kScales[3][3] = {{4.0, 2.0, 1.0}, {2.0, 1.0, 0.5}, {1.0, 0.5, 0.25}};
    // Small movies are enlarged, large ones are not: a width of 320 falls in the middle row, so
    // size 0 gives 2.0 and a picture 640 wide. A width of exactly 200 or 400 belongs to the next
    // row.
    const int32_t row = width < 200 ? 0 : width < 400 ? 1 : 2;
    // A setting outside 0 to 2 is clamped, so it cannot index past the table.
    return kScales[row][std::clamp(size, 0, 2)];
}

double QTVideoPlayer::fitScale(double scale, int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight)
{
    if (width <= 0 || height <= 0 || roomWidth <= 0 || roomHeight <= 0)
        return scale;
    // The smallest of the three wins, which keeps the proportions and never enlarges: scale 1 for
    // 1920 by 1080 in a room of 1280 by 800 gives 1280/1920, about 0.67.
    return std::min({scale, double(roomWidth) / width, double(roomHeight) / height});
}

void QTVideoPlayer::sizeDisplay()
{
    if (!movie_)
        return;
    const URect natural = movie_->getNaturalBox();
    const int32_t w = natural.getWidth();
    const int32_t h = natural.getHeight();
    double scale = windowScale(w, getSetting(kWindowSizeKey, 0));
    const URect& screen = UDesktop::getDesktopRect();
    if (fullScreen_ && w > 0 && h > 0) {
        // The smaller ratio shows the whole picture in its proportions. An empty natural box takes
        // the other branch, which avoids dividing by zero.
        scale = std::min(double(screen.getWidth()) / w, double(screen.getHeight()) / h);
    } else {
        // The size table gives a large movie its own size whatever the screen: the window
        // is made smaller where it would not fit below the menu bar with its title bar.
        const URect& room = UDesktop::getAvailableRect();
        scale = fitScale(scale, w, h, room.getWidth(), room.getHeight() - UWindow::kTitleBarHeight);
    }
    // The top left corner stays; only the far edges move, cut to whole pixels.
    displayBox_.right = displayBox_.left + int32_t(std::trunc(scale * w));
    displayBox_.bottom = displayBox_.top + int32_t(std::trunc(scale * h));
    movie_->setBox(displayBox_);
    if (!window_)
        return;
    // In full screen the window covers the screen less the inset, whatever the size of the
    // picture; otherwise it takes the picture's size.
    if (fullScreen_)
        window_->setSize(UPoint(screen.getWidth() - kFullScreenInset, screen.getHeight() - kFullScreenInset));
    else
        window_->setSize(UPoint(displayBox_.getWidth(), displayBox_.getHeight()));
}

void QTVideoPlayer::getMovieRect(URect& rect) const
{
    rect = movie_ ? displayBox_ : URect(kDefaultWidth, kDefaultHeight);
}

bool QTVideoPlayer::attachOutput()
{
    if (!movie_)
        return false;
    readFrameOffset();
    // Once, however often it attaches.
    gTransport().removeClient(this);
    gTransport().addClient(this);
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        transport->addListener(this);
    // No video output devices exist here: every "Output" plays in the window.
    if (window_)
        window_->setShowBackground(false);
    movie_->setActive(true);
    attached_ = true;
    if (window_)
        window_->invalidate(URect(window_->getWidth(), window_->getHeight()));
    return true;
}

void QTVideoPlayer::detachOutput()
{
    if (movie_)
        movie_->setActive(false);
    // With this false, drawing, correcting and transport messages all pass the movie by until the
    // next attach.
    attached_ = false;
    if (window_)
        window_->setShowBackground(true);
    gTransport().removeClient(this);
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        transport->removeListener(this);
}

void QTVideoPlayer::drawMovie(UDrawDevice& port)
{
    if (!movie_ || !attached_)
        return;
    // The movie gets its processing time before the draw.
    movie_->task();
    movie_->draw(port);
}

void QTVideoPlayer::setFullScreen(bool on)
{
    if (!window_ || !movie_ || on == fullScreen_)
        return;
    // Stored on the way in only, so that leaving full screen can return the window to this place.
    if (on)
        savedPosition_ = window_->getPosition();
    fullScreen_ = on;
    // The window style is chosen when the window is made, so the change needs a new window; the
    // idle pass closes this one.
    reopenWindow_ = true;
}

void QTVideoPlayer::locateMovie(double seconds)
{
    // A negative position becomes the movie's start, and the fraction of a unit is cut off.
    const int64_t time = int64_t(std::max(seconds, 0.0) * movie_->getTimeScale());
    movie_->setTime(time);
    movie_->preroll(time, movie_->getRate());
    if (window_)
        window_->invalidate(URect(window_->getWidth(), window_->getHeight()));
}

void QTVideoPlayer::correct()
{
    if (!movie_)
        return;
    TGTransport& transport = gTransport();
    const double now = transport.getCurrentTimeSeconds();
    bool forced = false;
    // Passing the clock time of the right locator means the song has wrapped. The next wrap's time
    // is worked out at once, or every later pass would count as another wrap.
    if (transport.isInsideCycle() && now > cycleEndClock_) {
        cycleEndClock_ = transport.timeToClockSeconds(transport.getRightLocator());
        forced = true;
    }
    if (!isCorrectionDue(now, lastSync_, forced))
        return;
    lastSync_ = now;
    // A song time before the start is shown at the start (correctionFor clamps it).
    const double target = transport.clockToCyclePosition(now);
    const double movieTime = double(movie_->getTime()) / movie_->getTimeScale();
    const Correction correction = correctionFor(movieTime, target, nominalRate_, forced);
    movie_->setRate(correction.rate);
    // A jump to 0 is a real one; only a negative value means none.
    if (correction.jumpTo >= 0.0)
        movie_->setTime(int64_t(correction.jumpTo * movie_->getTimeScale()));
}

QTVideoPlayer::Correction QTVideoPlayer::correctionFor(double movieTime, double target, double nominalRate, bool forced)
{
    target = std::max(target, 0.0);
    // With the movie at 10.00 and the target at 10.06, a nominal rate of 1 becomes 1 + 0.06 / 1.5
    // = 1.04, which would close the gap in 1.5 seconds. A movie that is ahead gets a lower rate in
    // the same way.
    if (!forced && std::fabs(movieTime - target) <= kNudgeLimit)
        return {nominalRate * (1.0 + (target - movieTime) / kNudgeSpan), -1.0};
    // A target of 10.30 is 0.30 away, beyond the limit of 0.1, so the movie jumps there and the
    // rate returns to nominal.
    return {nominalRate, target};
}

void QTVideoPlayer::idle()
{
    bool showAgain = false;
    if (reopenWindow_) {
        rebuild_ = true;
        detachOutput();
        // Read before the close, because buildMovie makes the new window hidden.
        showAgain = window_ && window_->isShown();
        if (window_) {
            QTVideoWindow* window = window_;
            window->close();
            window_ = nullptr;
        }
        reopenWindow_ = false;
    }
    UController* controller = UController::getController();
    // Waits while a mouse button is down; rebuild_ stays set, so a later pass catches up.
    if (rebuild_ && !(controller && controller->getMouseButtons() != 0)) {
        rebuild_ = false;
        // Needed even after the detach above, since closing the window attaches the movie again.
        detachOutput();
        movie_.reset();
        buildMovie();
        if (showAgain && window_)
            showWindow();
        attachOutput();
        // The new movie knows nothing of the song position, so it is moved there. After a failed
        // build movie_ is null and this is skipped.
        if (movie_)
            locateMovie(gTransport().getPositionSeconds());
    }
    TGTransport& transport = gTransport();
    // attached_ implies a movie here, which is why movie_ is not tested. The start waits until the
    // clock has passed the planned moment.
    if (startPending_ && attached_ && transport.getCurrentTimeSeconds() > startClock_) {
        movie_->start();
        playing_ = true;
        startPending_ = false;
    }
    if (movie_ && attached_) {
        if (playing_)
            correct();
        // The window is redrawn only when the movie reports something from its processing.
        if (movie_->task() && window_)
            window_->invalidate(URect(window_->getWidth(), window_->getHeight()));
    }
}

bool QTVideoPlayer::transportMessage(FMessage* message)
{
    // Without an attached movie the message is dropped, a start included, and is not kept for a
    // later attach.
    if (!movie_ || !attached_)
        return false;
    TGTransport& transport = gTransport();
    if (message->is(kStart)) {
        // Counting from now puts the first unforced correction more than a second after this
        // message.
        lastSync_ = transport.getCurrentTimeSeconds();
        nominalRate_ = movie_->getPreferredRate();
        cycleEndClock_ = transport.timeToClockSeconds(transport.getRightLocator());
        // The song time at which play begins, as a clock time; the idle pass compares it with the
        // current clock and only then sets playing_.
        startClock_ = transport.toClockSeconds(transport.getPlayTimeSeconds());
        startPending_ = true;
        return true;
    }
    if (message->is(kStop)) {
        playing_ = false;
        // Also cancels a start whose moment has not come yet.
        startPending_ = false;
        movie_->stop();
        return true;
    }
    // During play the corrections keep the movie in place, so the device's own locate is ignored;
    // a posted locate still moves it.
    if (message->is(kDeviceLocate) && playing_)
        return false;
    // The transport's position at the time of handling is the default; only a device locate
    // carrying a time replaces it.
    double seconds = transport.getPositionSeconds();
    if (message->is(kDeviceLocate))
        if (auto* time = dynamic_cast<TTime*>(message->getObject(kTime)))
            seconds = time->convertInto(gSecondsDomain);
    locateMovie(seconds);
    return false;
}

bool QTVideoPlayer::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UController::kIdleMessage)) {
        idle();
        return true;
    }
    if (message->is(kStart) || message->is(kStop) || message->is(kLocate) || message->is(kDeviceLocate))
        return transportMessage(message);
    return PDevice::handleMessage(message);
}

void registerVideoPlayerDeviceClasses()
{
    registerClass<QTVideoInput>(PInput::classRecord(), &createDefaultInstance<QTVideoInput>);
    registerClass<QTVideoPlayer>(PDevice::classRecord(), &createDefaultInstance<QTVideoPlayer>);
    // Being static, the hook is registered once, however often this function is called.
    static FInitializer hook(&startUpHook, "QTVideoPlayer", "QuickTimeFileHandler", FHookScope::kProgram);
}

} // namespace lumetra
