#pragma once
// The video player's floating window: the movie's pictures, or its plain background while no
// movie draws into it. A click scrubs the transport by dragging sideways (ten pixels a
// frame); a click with the control key switches full screen.

#include "transport/TTime.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class QTVideoPlayer;
class TransportDevice;

// Dragging from the video window: the transport stops while the drag lasts, every ten
// pixels sideways are one frame of the timecode rate shown on the transport device, and the
// release locates there and starts again when it ran.
class VideoScrub {
public:
    static constexpr double kFramesPerPixel = 0.1;

    explicit VideoScrub(TransportDevice* device);
    void begin(int32_t x);
    // Answers the frames moved at this sample (0 while under ten pixels since the last move).
    int32_t moveTo(int32_t x);
    void end();
    int64_t getFrame() const { return frame_; }
    bool wasRunning() const { return wasRunning_; }

private:
    TTime frameTime() const;
    TransportDevice* device_;
    int64_t frame_ = 0;
    int32_t lastX_ = 0;
    bool wasRunning_ = false;
};

class QTVideoWindow : public UPanel {
    LUMETRA_DECLARE_CLASS(QTVideoWindow, UPanel)
public:
    static constexpr const char* kTitle = "QuickTime Video Player";

    QTVideoWindow() = default;
    // Hidden, with the background on, sized to the device's movie rectangle.
    QTVideoWindow(QTVideoPlayer* device, uint32_t style);
    ~QTVideoWindow() override;

    // The background, or the device's movie; the window has no views of its own.
    void draw(const URect& update) override;
    void drawContent(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool handleMessage(FMessage* message) override;
    // The device's output leaves the window before it closes; the movie stays.
    void close() override;

    void setShowBackground(bool on);
    bool isShowingBackground() const { return background_; }
    QTVideoPlayer* getDevice() const { return device_; }
    // The device goes first: the window closes without it.
    void forgetDevice() { device_ = nullptr; }
    // The drag of a "Scrub" (the mouse button is down), through the controller's updates.
    void scrub();

private:
    QTVideoPlayer* device_ = nullptr; // not owned
    bool background_ = true;
};

void registerVideoWindowClasses();

} // namespace lumetra
