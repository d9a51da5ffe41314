/*
 * Derives the movie's time from a base pair, the time held at a clock reading, so nothing has to
 * advance it. Each inserted segment keeps its file open and retained, with one stream, until the
 * movie is destroyed. task() turns the time into a segment and frame and replaces the one picture
 * kept; draw() only paints that picture, so a new time shows after the next task().
 */
#include "project/tracks/video/VideoMovie.h"

#include "audio/files/video/VideoFile.h"
#include "transport/TGTransport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawDevice.h"

#include <cmath>

namespace lumetra {

namespace {
// The transport's clock, so that a movie started at a clock time stays with the transport.
double transportClock() { return gTransport().getCurrentTimeSeconds(); }
constexpr int32_t kBlack = 0;
constexpr int32_t kCopyMode = 0;
} // namespace

VideoMovie::VideoMovie(Clock clock) : clock_(clock ? clock : &transportClock) {}

VideoMovie::~VideoMovie()
{
    if (picture_)
        picture_->release();
    // The file's reference goes last, because close() is still called through it.
    for (Segment& segment : segments_) {
        segment.stream->release();
        segment.file->close();
        segment.file->release();
    }
}

double VideoMovie::now() const { return clock_(); }

bool VideoMovie::insertSegment(VideoFile* file, int64_t sourceStart, int64_t length, int64_t at)
{
    if (!file || sourceStart < 0 || length < 0 || at < 0 || !file->open())
        return false;
    // The file is open from here on: a failure must close it again, a success leaves that to the
    // destructor.
    VideoStream* stream = file->createStream(0);
    if (!stream) {
        file->close();
        return false;
    }
    file->retain();
    segments_.push_back({file, stream, sourceStart, length, at});
    VideoRect size;
    file->getSize(size);
    natural_.right = std::max(natural_.right, size.getWidth());
    natural_.bottom = std::max(natural_.bottom, size.getHeight());
    return true;
}

int64_t VideoMovie::getTime() const
{
    if (rate_ == 0.0)
        return baseTime_;
    // At rate 1, half a second past the base adds 300 units. floor also rounds down when the rate
    // is negative.
    return baseTime_ + int64_t(std::floor((now() - baseClock_) * rate_ * kTimeScale));
}

void VideoMovie::setTime(int64_t time)
{
    baseTime_ = time;
    baseClock_ = now();
}

void VideoMovie::setRate(double rate)
{
    // Read before the clock base and rate change, or the time already run would be counted at the
    // new rate.
    baseTime_ = getTime();
    baseClock_ = now();
    rate_ = rate;
}

void VideoMovie::preroll(int64_t time, double rate)
{
    setTime(time);
    rate_ = rate;
    task();
}

int32_t VideoMovie::frameAt(int64_t time, int32_t& segment) const
{
    segment = -1;
    // The later of two that overlap is shown, as the track cuts them.
    for (int32_t i = int32_t(segments_.size()) - 1; i >= 0; --i) {
        const Segment& s = segments_[size_t(i)];
        if (time < s.at || time >= s.at + s.length)
            continue;
        // With sourceStart 600 and at 1200, time 1500 gives 900 / 600 = 1.5 seconds, which is
        // frame 37 at 25 frames a second.
        const double seconds = double(s.sourceStart + time - s.at) / kTimeScale;
        const int32_t count = s.file->getFrameCount();
        const int32_t frame = int32_t(std::floor(seconds * s.file->getRate()));
        // A covering segment without a frame here ends the search; earlier segments under it are
        // not tried.
        if (frame < 0 || frame >= count)
            return -1;
        segment = i;
        return frame;
    }
    return -1;
}

bool VideoMovie::task()
{
    if (!active_)
        return false;
    int32_t segment = -1;
    const int32_t frame = frameAt(getTime(), segment);
    // Comparing frames rather than times spares a decode for calls within one frame. The whole box
    // counts, so moving it decodes again.
    if (segment == shownSegment_ && frame == shownFrame_ && box_ == shownSize_)
        return false;
    if (picture_)
        picture_->release();
    picture_ = nullptr;
    shownSegment_ = segment;
    shownFrame_ = frame;
    shownSize_ = box_;
    if (segment >= 0 && !box_.isEmpty())
        picture_ = segments_[size_t(segment)].stream->getFrameBitmap(frame, box_.getWidth(), box_.getHeight());
    return true;
}

void VideoMovie::draw(UDrawDevice& port) const
{
    if (picture_) {
        URect source;
        picture_->getBounds(source);
        port.drawBitmap(picture_, source, box_, kCopyMode);
        return;
    }
    port.setBrushColor(kBlack);
    port.fillRect(box_);
}

} // namespace lumetra
