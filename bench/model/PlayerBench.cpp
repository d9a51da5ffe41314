// One timer production of a player over 100 tracks of 10,000 events each, as a share of
// the transport's 20 ms tick (the production runs on that thread and must stay well
// inside it); and one updater pass after a change that touches 10,000 events.
#include "foundation/messaging/FDependencies.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MPlayer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"
#include "model/playback/PEvent.h"
#include "model/tests/TestEvents.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace {

using namespace lumetra;

// Both benchmarks divide their mean seconds per iteration by this. A mean of 1 ms gives a share of
// 0.001 / 0.02 = 0.05.
constexpr double kTickSeconds = 0.02;

// This thread's processor time, which a loaded machine does not inflate as it does the
// wall time.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole seconds and nanoseconds are joined into one figure: 2 s and 500,000,000 ns give 2.5.
    // Callers use only the difference of two readings taken on the same thread.
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Accepts track events only and turns each event it is handed into a bare PEvent with a time and a
// length, so little of the measured time goes into building the playback events themselves.
class BenchPlayer : public MPlayer {
public:
    bool acceptsTrack(MEvent* event) override { return event->isTrackEvent(); }
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override
    {
        auto* p = new PEvent;
        p->setTime(context.eventStartToGlobal(event));
        p->setLength(context.eventLengthToGlobal(event));
        return p;
    }
};

// Plain pointers without a destructor: the struct may be returned by value, and each benchmark has
// to pass it to release() once. The tracks and nodes are borrowed from the tree below root and
// must not be used after that.
struct Project {
    MRoot* root;
    std::vector<MTrack*> tracks;
    std::vector<MListNode*> nodes;
};

// `trackCount` tracks, each with one part of `eventCount` events 0.05 s apart, as a
// recorded take is.
Project makeProject(int trackCount, int eventCount)
{
    // The comma expression runs both registrations once per process, however many projects are
    // made.
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
    Project project;
    project.root = new MRoot(nullptr, "bench");
    // The lengths leave room behind the last event. With 10,000 events the last one starts at
    // about 500 s, the part ends at 501 s and the project at 510 s.
    project.root->setLength(eventCount * 0.05 + 10.0);
    for (int t = 0; t < trackCount; ++t) {
        auto* content = new MPartNode("take");
        // Each track is shifted by 1 ms against the one before it, so neighbouring tracks do not
        // start their events together: event 2 of track 3 starts at 0.103 s.
        for (int i = 0; i < eventCount; ++i)
            content->addEvent(new test::TestEvent(i * 0.05 + t * 0.001, 0.04));
        auto* part = new MPartEvent;
        part->setStart(0.0);
        part->setLength(eventCount * 0.05 + 1.0);
        part->setNode(content);
        auto* node = new MListNode("track");
        node->addEvent(part);
        auto* track = new MTrack();
        project.root->getNode()->addEvent(new MTrackEvent(node, track));
        project.tracks.push_back(track);
        // This is the node inside the part, not the track's own node, because the updater
        // benchmark changes the events themselves.
        project.nodes.push_back(content);
        // Only the references from creation are dropped here. The tree has to keep the objects
        // alive from now on, since the pointers stored in project are used later.
        content->release();
        node->release();
        track->release();
    }
    auto* context = new MContext(project.root);
    MProject::instance().setPlayContext(context, project.root);
    context->release();
    return project;
}

void release(Project& project)
{
    // The play context is process-wide state, so it is cleared before the root goes; otherwise it
    // would still name a project that has been let go.
    MProject::instance().setPlayContext(nullptr, nullptr);
    project.root->release();
}

void BM_TimerProduction(benchmark::State& state)
{
    // One million events are built here, before the loop, and so stay out of the timing.
    Project project = makeProject(100, 10000);
    BenchPlayer player;
    // The fixed seed gives every run the same series of window positions.
    std::mt19937 random(3);
    // Starts lie between 1 s and 498 s, so a half-second window ends by 498.5 s and is filled with
    // events throughout. At 0.05 s spacing it holds about 10 events per track, or about 1,000 over
    // 100 tracks.
    std::uniform_real_distribution<double> start(1.0, 10000 * 0.05 - 2.0);
    double busy = 0.0;
    double processor = 0.0;
    int64_t events = 0;
    // Taken once around the whole loop, so no single production includes the cost of locking.
    gTransport().lock();
    for (auto _ : state) {
        // One production: the default look-ahead of half a second at a random place.
        const double from = start(random);
        // The thread clock is read inside the wall clock's span, so busy also contains the small
        // cost of those two readings.
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = threadSeconds();
        player.collectWindow(from, from + player.getLookAhead(), player.getWindow(), false);
        processor += threadSeconds() - cpuBegin;
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // Counting and emptying the queues is no part of a production. The queues must be emptied
        // each time, or the next count would include these events again.
        state.PauseTiming();
        for (MTrack* track : project.tracks) {
            events += track->getQueue().getCount();
            track->flushQueue();
        }
        state.ResumeTiming();
    }
    gTransport().unlock();
    const double iterations = double(state.iterations());
    state.counters["share_of_tick"] = busy / iterations / kTickSeconds;
    state.counters["cpu_share_of_tick"] = processor / iterations / kTickSeconds;
    state.counters["events_per_production"] = double(events) / iterations;
    release(project);
}

void BM_UpdaterPass(benchmark::State& state)
{
    // Ten tracks of 1,000 events; the change touches every event of every track's part.
    Project project = makeProject(10, 1000);
    project.root->setFlag(MRoot::kUnattached, false);
    double busy = 0.0;
    double processor = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Changing the events and posting one update per node is preparation and is kept out of
        // both timings; only the updater's pass over the posted updates is measured.
        for (MListNode* node : project.nodes) {
            MAccessor* events = node->createAccessor(MDataNode::kUnlocked);
            while (MEvent* event = events->next())
                node->eventChanged(event, true);
            events->release();
            project.root->postUpdate(node, 1);
        }
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = threadSeconds();
        // The last argument is the same 1 that was given to postUpdate above.
        project.root->getUpdater()->processUpdates(project.root, 1);
        processor += threadSeconds() - cpuBegin;
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    // Done before release(project), while the nodes that were changed still exist.
    FDependencies::getTable().flushDeferred(nullptr);
    state.counters["share_of_tick"] = busy / double(state.iterations()) / kTickSeconds;
    state.counters["cpu_share_of_tick"] = processor / double(state.iterations()) / kTickSeconds;
    release(project);
}

BENCHMARK(BM_TimerProduction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdaterPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
