#pragma once
// The studio device "Video Player": its input collects the video track's playback segments,
// from which it builds one movie (project/tracks/video/VideoMovie.h) and plays it in its
// window in step with the transport. The transport reaches it as a client (start, stop,
// locate, posted to the main thread) and as a listener of the transport device ("Locate");
// on every idle pass while it plays it nudges the movie's rate, or moves the movie, so that
// it shows the song time. Everything but the posting runs on the main thread.

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "transport/TTime.h"
#include "transport/TTransport.h"
#include "ui/draw/UGeometry.h"

#include <memory>
#include <vector>

namespace lumetra {

class PEvent;
class QTVideoPlayer;
class QTVideoWindow;
class UDrawDevice;
class VideoMovie;

// The device's one input: it takes the "MVideoEvent" segments its connection hands out when
// asked, and no events pushed to it.
class QTVideoInput : public PInput {
    LUMETRA_DECLARE_CLASS(QTVideoInput, PInput)
public:
    QTVideoInput() = default;
    QTVideoInput(QTVideoPlayer* device, const char* name);
    CmObject* clone() const override { return nullptr; }
    bool acceptsEventClass(const char* className) const override;
    intptr_t receiveEvent(CmObject*) override { return 1; }
    // The connected output's segments changed: the device fetches them all again.
    bool notifySources(intptr_t) override;

private:
    QTVideoPlayer* device_ = nullptr; // the owner
    int32_t word_ = -1;
};

class QTVideoPlayer : public PDevice, public TTransportClient {
    LUMETRA_DECLARE_CLASS(QTVideoPlayer, PDevice)
public:
    static constexpr const char* kName = "Video Player";
    static constexpr const char* kPanelName = "Video";
    static constexpr int32_t kWindowKind = 0;
    static constexpr int32_t kSetupKind = 101;
    static constexpr uint32_t kWindowStyle = 0x20D2;
    static constexpr const char* kSection = "VideoPlayer";
    static constexpr const char* kOutputKey = "Output";
    static constexpr const char* kFormatKey = "Format";
    static constexpr const char* kWindowSizeKey = "WindowSize";
    static constexpr const char* kFrameOffsetKey = "FrameOffset";
    static constexpr const char* kOnscreenWindow = "Onscreen Window";
    // The default box without a movie.
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 240;
    // Corrections: at most one a clock second; within this the rate is nudged, else the movie jumps.
    static constexpr double kSyncInterval = 1.0;
    static constexpr double kNudgeLimit = 0.1;
    static constexpr double kNudgeSpan = 1.5;
    // The segments fetched reach this far (a week of seconds).
    static constexpr double kFetchLimit = 604800.0;

    QTVideoPlayer();
    // Drops the messages still posted to it before its fields go.
    ~QTVideoPlayer() override;
    CmObject* clone() const override { return nullptr; }

    // The device made by the start-up hook, none without the movie libraries.
    static QTVideoPlayer* getInstance();
    static bool startUp();
    static void resetForTesting();
    // An integer of the settings section "VideoPlayer", or the fallback.
    static int32_t getSetting(const char* key, int32_t fallback);

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Kind 0: the window (made when absent, else shown and brought to the front); 101: a new
    // setup view; others none.
    UView* createView(int32_t kind) override;
    UView* createPanel(int32_t kind) { return createView(kind); }
    bool handleMessage(FMessage* message) override;

    // The transport's side: posted to the main thread, nothing while driven from outside.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}

    // The segments anew from the input's connection; the movie is rebuilt on the next idle pass.
    void fetchSegments(QTVideoInput* input);
    int32_t getSegmentCount() const { return int32_t(segments_.size()); }
    PEvent* getSegment(int32_t index) const { return segments_[size_t(index)]; }

    // The display box, or 0, 0, 320, 240 without movie.
    void getMovieRect(URect& rect) const;
    void setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen_; }
    // The scale for a movie of that width at the "WindowSize" setting (0 big, 1 small, 2 tiny).
    static double windowScale(int32_t width, int32_t size);
    // The scale, made smaller where the movie's window would not fit the room (width and
    // height for the picture); an empty room keeps it.
    static double fitScale(double scale, int32_t width, int32_t height, int32_t roomWidth, int32_t roomHeight);
    // The display box from the natural box and the settings; the window follows it.
    void sizeDisplay();
    // The movie draws into the window, or into nothing without one; false without movie.
    bool attachOutput();
    void detachOutput();
    // The window lets go of the device (its close).
    void forgetWindow(QTVideoWindow* window);
    // Draws the shown picture (the window's draw).
    void drawMovie(UDrawDevice& port);

    VideoMovie* getMovie() const { return movie_.get(); }
    QTVideoWindow* getWindow() const { return window_; }
    bool isPlaying() const { return playing_; }
    bool isAttached() const { return attached_; }
    bool isStartPending() const { return startPending_; }
    bool isRebuildPending() const { return rebuild_; }
    const TTime& getFrameOffset() const { return frameOffset_; }
    double getLastSyncTime() const { return lastSync_; }
    double getNominalRate() const { return nominalRate_; }

    // A correction: the rate to play at, and the movie time to jump to (seconds; below 0 for
    // none). Within the limit the rate is nudged toward the target; a forced one, or one
    // beyond the limit, jumps at the nominal rate.
    struct Correction {
        double rate;
        double jumpTo;
    };
    // Whether a correction is due at clock time `now`: more than a second after the last,
    // or forced by a cycle wrap.
    static bool isCorrectionDue(double now, double lastSync, bool forced)
    {
        return forced || now > lastSync + kSyncInterval;
    }
    static Correction correctionFor(double movieTime, double target, double nominalRate, bool forced);

    // What the idle pass does while playing: the rate or the place of the movie follows the
    // song time at the transport's current clock time.
    void correct();
    // Builds the movie from the segments; false when there is none or a file fails.
    bool buildMovie();

private:
    void idle();
    bool transportMessage(FMessage* message);
    void locateMovie(double seconds);
    void readFrameOffset();
    QTVideoWindow* openWindow();
    // Shown on the desktop, as the studio shows a panel it opens.
    void showWindow();
    void post(const char* name, CmObject* time);
    void clearSegments();

    std::vector<PEvent*> segments_; // one reference each
    std::unique_ptr<VideoMovie> movie_;
    QTVideoWindow* window_ = nullptr; // lives until its close; not counted
    TTime frameOffset_;
    double startClock_ = 0.0;
    double cycleEndClock_ = 0.0;
    double lastSync_ = 0.0;
    double nominalRate_ = 1.0;
    URect displayBox_;
    UPoint savedPosition_;
    bool rebuild_ = false;
    bool playing_ = false;
    bool attached_ = false;
    bool reopenWindow_ = false;
    bool startPending_ = false;
    bool fullScreen_ = false;
    bool idleReceiver_ = false;
};

void registerVideoPlayerDeviceClasses();

} // namespace lumetra
