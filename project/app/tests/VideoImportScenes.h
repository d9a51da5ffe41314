#pragma once
// What the video import's app test and its SDL2 twin share: the movie the file dialog
// answers (2 s of 160 x 120 pictures at 25 fps, made by ffmpeg) and the project window's
// picture after the import.
#include "project/app/tests/AppFixture.h"

#include "foundation/threads/FWorkerThread.h"
#include "platform/movie/tests/MovieFixtures.h"
#include "platform/raster/PixelMap.h"
#include "project/tracks/video/VideoCache.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace lumetra::testing {

inline constexpr const char* kImportedMovieInfo = "25 fps   50 Frames   2.000 s   160 x 120";
inline constexpr const char* kVideoImportGolden = "video-imported-onto-a-new-video-track";

// The movie in `folder`; empty when ffmpeg failed.
inline std::string makeImportMovie(const std::filesystem::path& folder)
{
    const std::filesystem::path movie = folder / "Clouds.mov";
    const int status = runCommand("ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 " +
                                  std::string(movie::testing::kProcessorIndependentH264) + " -g 12 -pix_fmt yuv420p " +
                                  quoted(movie) + " >/dev/null 2>&1");
    return status == 0 ? movie.string() : std::string();
}

// Tells when the jobs queued before it have run.
class WorkerMarker final : public FJob {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    explicit WorkerMarker(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void execute(uintptr_t) override {}
    void cancel() override {}
    void release() override
    {
        {
            std::lock_guard<std::mutex> hold(state_->mutex);
            state_->done = true;
            state_->changed.notify_all();
        }
        delete this;
    }

private:
    std::shared_ptr<State> state_;
};

// The thumbnails asked for so far are decoded (their announcements wait for the main loop).
inline bool waitForVideoWorker()
{
    FWorkerThread* worker = VideoCache::getWorker();
    auto state = std::make_shared<WorkerMarker::State>();
    if (!worker || !worker->addJob(new WorkerMarker(state)))
        return false;
    std::unique_lock<std::mutex> hold(state->mutex);
    return state->changed.wait_for(hold, std::chrono::seconds(20), [&] { return state->done; });
}

// Decodes and draws until a whole pass of the worker and the main loop adds no thumbnail:
// what the rows asked for is drawn. Each pass lets half a second go by, so that a redraw the
// editor put off after a zoom has come too.
inline bool runUntilThumbnailsDrawn(ui::UiTestHost& host)
{
    constexpr uint32_t kHalfSecond = 30;
    int32_t before = -1;
    for (int pass = 0; pass < 20; ++pass) {
        if (!waitForVideoWorker())
            return false;
        host.runTicks(kHalfSecond);
        if (!host.runUntilIdle())
            return false;
        const int32_t now = VideoCache::getInstance() ? VideoCache::getInstance()->getImageCount() : 0;
        if (now > 0 && now == before)
            return true;
        before = now;
    }
    return false;
}

// The demo window below its info line (which follows the pointer): the rows, the ruler and
// the lanes, with the record line (it shows the disk's free space) painted over.
inline raster::PixelMap importedWindowShot(const raster::PixelMap& desktop)
{
    constexpr int kBelowInfoLine = 100;
    raster::PixelMap whole = croppedPicture(desktop, 0, 0, desktop.width(), desktop.height());
    maskRecordLine(whole);
    return croppedPicture(whole, 0, kBelowInfoLine, whole.width(), whole.height() - kBelowInfoLine);
}

} // namespace lumetra::testing
