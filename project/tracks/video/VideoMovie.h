#pragma once
// The video player's movie: the track's playback segments laid out on one time line (each a
// piece of a clip's file placed at a song time) and played against a clock at a rate. Its
// task decodes the picture due at the movie's time at the size it is shown; between
// segments it shows nothing (black). Everything runs on the main thread.

#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class UBitmap;
class UDrawDevice;
class VideoFile;
class VideoStream;

class VideoMovie {
public:
    // Movie time units a second.
    static constexpr int32_t kTimeScale = 600;
    using Clock = double (*)();

    // The clock the time runs on; the transport's when none.
    explicit VideoMovie(Clock clock = nullptr);
    ~VideoMovie();
    VideoMovie(const VideoMovie&) = delete;
    VideoMovie& operator=(const VideoMovie&) = delete;

    // Places [sourceStart, sourceStart + length) of the file's first video stream (units of
    // kTimeScale) at `at`. False, and nothing placed, when the file cannot be opened or has
    // no video stream, or for a negative start, length or place.
    bool insertSegment(VideoFile* file, int64_t sourceStart, int64_t length, int64_t at);
    int32_t getSegmentCount() const { return int32_t(segments_.size()); }

    // The largest picture among the segments' files, at the origin; empty without segments.
    URect getNaturalBox() const { return natural_; }
    // Where and how big the pictures are drawn, in the window.
    void setBox(const URect& box) { box_ = box; }
    const URect& getBox() const { return box_; }

    int32_t getTimeScale() const { return kTimeScale; }
    // In units of the time scale, moving with the clock while the rate is not 0.
    int64_t getTime() const;
    void setTime(int64_t time);
    double getRate() const { return rate_; }
    // Keeps the time the movie has reached and runs on from there at the new rate.
    void setRate(double rate);
    double getPreferredRate() const { return preferredRate_; }
    // Runs at the preferred rate; stop sets the rate to 0.
    void start() { setRate(preferredRate_); }
    void stop() { setRate(0.0); }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // Places the movie at the time with the rate and prepares the picture there.
    void preroll(int64_t time, double rate);

    // Decodes the picture due at the current time when it is another than the one shown;
    // nothing while inactive. Answers whether the picture changed.
    bool task();
    // The frame shown: its segment's index and the file's frame; -1, -1 between segments.
    int32_t getShownSegment() const { return shownSegment_; }
    int32_t getShownFrame() const { return shownFrame_; }
    // The file's frame due at a movie time and its segment; -1 between segments.
    int32_t frameAt(int64_t time, int32_t& segment) const;
    // The shown picture in the box, black where there is none.
    void draw(UDrawDevice& port) const;

private:
    struct Segment {
        VideoFile* file;     // retained and open
        VideoStream* stream; // one reference
        int64_t sourceStart;
        int64_t length;
        int64_t at;
    };
    double now() const;

    Clock clock_;
    std::vector<Segment> segments_;
    URect natural_;
    URect box_;
    double rate_ = 0.0;
    double preferredRate_ = 1.0;
    int64_t baseTime_ = 0; // the time at baseClock_
    double baseClock_ = 0.0;
    bool active_ = false;
    int32_t shownSegment_ = -1;
    int32_t shownFrame_ = -1;
    URect shownSize_;
    UBitmap* picture_ = nullptr; // one reference
};

} // namespace lumetra
