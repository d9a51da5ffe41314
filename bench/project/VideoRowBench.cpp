// Drawing a 1,000-pixel video track row whose event fills it, every thumbnail cell's picture
// already in the frame cache, against its honest peer: the same row with thumbnails
// switched off, which lays out and frames the same cells and fills grey boxes instead. The
// ratio is what the lookups in the cache and the pictures' copies cost. Measured (release, 19
// cells cached): 48.1 us against 26.3 us, a ratio of 1.83.
#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/pictures/VideoPictures.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FInitializer.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "persistence/files/FPath.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "project/tracks/video/VideoCache.h"
#include "project/tracks/video/VideoRegistration.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace lumetra;

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 48;

// 10 s of 160 x 120 pictures, made once for the run.
const std::string& movie()
{
    // The static runs the lambda on the first call and keeps its result, so a failed ffmpeg run is
    // not tried again. Failure comes back as an empty path, which both benchmarks test before they
    // build a Row.
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumetra-video-row-bench.mov";
        // The -y flag overwrites a movie left by an earlier run, and -nostdin keeps ffmpeg from
        // reading the terminal.
        const std::string command = "ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25:duration=10 "
                                    "-c:v mjpeg -q:v 5 '" + file.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? file.string() : std::string();
    }();
    return path;
}

// A job that does no work of its own and only reports that the worker has let it go. The signal
// sits in release rather than execute, so it doesn't depend on the job having run.
class Marker final : public FJob {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    explicit Marker(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void execute(uintptr_t) override {}
    void cancel() override {}
    void release() override
    {
        // The flag changes under the mutex, so the waiter can't test it, find it false and then
        // miss the notification.
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->done = true;
        state_->changed.notify_all();
        delete this;
    }

private:
    std::shared_ptr<State> state_;
};

// One video track with one event, plus the view, scale and offscreen bitmap needed to draw it
// without a window. Setup and warm-up happen in the constructor, outside the timed loop. The
// cache's worker and the thumbnail switch are shared statics, so the destructor has to put them
// back for the next Row.
struct Row {
    explicit Row(bool thumbnails)
    {
        // The movie's file type and reader come from the start-up hooks.
        static const bool registered = (registerVideo(), registerVideoPictures(), FInitializer::runAll(), true);
        (void)registered;
        // The worker exists by now because its member initializer runs before the constructor
        // body. It has to be set before the first draw, which hands it the decoding.
        VideoCache::setWorker(worker);
        UIntValue size(3, 128);
        size.setValue(64);
        VideoCache::cacheSizeChanged(&size, 1);
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        track = new MVideoTrackEvent();
        root->getTrackList()->addEvent(track);
        track->getTrack()->setRoot(root);
        FNPath* path = new FNPath(movie().c_str(), kPathFile);
        clip = new PVideoClip(path);
        path->release();
        event = new MVideoEvent();
        event->setNode(clip);
        event->setLength(10.0);
        track->getNode()->addEvent(event);
        rootContext = new MEditContext(root);
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        // At 0.01 s a pixel the 1000 pixels of the row show 10 s, the length of both the movie and
        // the event, so the event fills the row exactly.
        scale->setResolution(0.01);
        parent = new MTimeView(URect(0, 0, kWidth, kHeight), context, track->getNode());
        view = new PVideoTrackView(track, context);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, kWidth, kHeight), false);
        parent->addChild(view);
        bitmap = new UBitmap(UPoint(kWidth, kHeight));
        port = new UOffscreen(bitmap);
        port->focus();
        // Every cell asked for, decoded and cached before the measuring starts.
        PVideoTrackView::setShowThumbnails(true);
        draw();
        auto state = std::make_shared<Marker::State>();
        // Queued behind the jobs the draw posted, so its release tells that the worker has got
        // through them.
        worker->addJob(new Marker(state));
        std::unique_lock<std::mutex> hold(state->mutex);
        // The predicate covers a marker released before the wait begins as well as spurious
        // wake-ups. The wait ends after 60 s at the latest.
        state->changed.wait_for(hold, std::chrono::seconds(60), [&] { return state->done; });
        hold.unlock();
        // Switched only after the warm-up, so both benchmarks go through the same setup and differ
        // in this flag alone.
        PVideoTrackView::setShowThumbnails(thumbnails);
    }
    ~Row()
    {
        PVideoTrackView::setShowThumbnails(true);
        port->release();
        bitmap->release();
        // The view leaves its parent before either is released. The track and event get no release
        // here, having been added to the root's track list and the track's node.
        parent->removeChild(view);
        view->release();
        parent->release();
        scale->release();
        context->release();
        rootContext->release();
        MProject::resetForTesting();
        root->release();
        clip->release();
        // Emptied so that the next Row fills the cache itself and the cached counter doesn't
        // include this one's pictures.
        VideoCache::getInstance()->clear();
        // The cache lets go of the worker before the thread is ended.
        VideoCache::setWorker(nullptr);
        worker->terminate();
    }
    void draw() { view->drawEvents(*port, URect(0, 0, kWidth, kHeight)); }

    FWorkerThread* worker = new FWorkerThread("Video Row Bench");
    MRoot* root = nullptr;
    MVideoTrackEvent* track = nullptr;
    PVideoClip* clip = nullptr;
    MVideoEvent* event = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    MTimeView* parent = nullptr;
    PVideoTrackView* view = nullptr;
    UBitmap* bitmap = nullptr;
    UOffscreen* port = nullptr;
};

void BM_VideoRowWithCachedThumbnails(benchmark::State& state)
{
    if (movie().empty()) {
        state.SkipWithError("ffmpeg made no movie");
        return;
    }
    Row row(true);
    for (auto _ : state) {
        row.draw();
        benchmark::DoNotOptimize(row.bitmap);
    }
    // Read while the row is alive, since its destructor clears the cache. A count lower than the
    // cells drawn means the warm-up did not finish.
    state.counters["cached"] = double(VideoCache::getInstance()->getImageCount());
}
BENCHMARK(BM_VideoRowWithCachedThumbnails)->Unit(benchmark::kMicrosecond);

// The peer: the same row and cells with thumbnails off, grey boxes in place of the pictures.
void BM_VideoRowThumbnailsOffPeer(benchmark::State& state)
{
    // The peer shows no pictures but needs the movie too, because Row opens its clip from it and
    // warms the cache either way.
    if (movie().empty()) {
        state.SkipWithError("ffmpeg made no movie");
        return;
    }
    Row row(false);
    for (auto _ : state) {
        row.draw();
        benchmark::DoNotOptimize(row.bitmap);
    }
}
BENCHMARK(BM_VideoRowThumbnailsOffPeer)->Unit(benchmark::kMicrosecond);

} // namespace
// The main made here registers nothing for video; the first Row does that.
BENCHMARK_MAIN();
