// The project window's track view list at scale.
// - Sync: the list told once that a track list of 500 tracks changed builds its 500 rows
//   (the look-up of the missing entries, the reorder pass, the row layout). Its peer builds
//   the same 500 views through the component manager and stacks them in a plain view,
//   without any of the list's bookkeeping.
// - Recount: the object selection counting the selected events of 100,000 events over 10
//   rows after a root change. Its peer is a bare loop over the same events' flags.
// - Move: 1,000 selected events on one row moved by a second through the list's drop
//   handling. Its peer collects the same 1,000 moves straight into a transaction and
//   commits them.
// - Right: one "Navigate"/"Right" step on a row of 10,000 events (the selection moves from
//   one event to the next). Its peer is one walk of the row's own iterator over the events.
// - Select All: "Edit"/"Select All" over 100,000 events on 10 rows. Its peer sets the same
//   events' selected flags in a loop.
#include "bench/editors/BenchEvents.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UGeometry.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

void registerOnce()
{
    static const bool done = (registerTrackList(), true);
    (void)done;
}

using bench::BenchEvent;

// A project of tracks with events, its track list and a list over it (no window).
struct Project {
    // With build set to false the view stays null. The sync benchmark uses this to time makeView
    // itself, and peers that need just the events avoid the cost of the rows.
    Project(int32_t tracks, int32_t eventsPerTrack, bool build = true)
    {
        registerOnce();
        root = new MRoot(nullptr, "Bench");
        root->setLength(100000.0);
        list = static_cast<PTrackList*>(root->getTrackListModel());
        for (int32_t t = 0; t < tracks; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new MTrackEvent(content, nullptr);
            content->release();
            root->getNode()->addEvent(track);
            // The parameter "tracks" hides the member of the same name, hence this->.
            this->tracks.push_back(track);
            for (int32_t e = 0; e < eventsPerTrack; ++e) {
                auto* event = new BenchEvent(1.0 + e * 2.0, 1.0);
                content->addEvent(event);
                // The vector runs track by track: event e of track t has the index t *
                // eventsPerTrack + e. Within a track it is in time order, which the navigation
                // benchmark relies on.
                events.push_back(event);
            }
        }
        // Announces the new tracks to the list for this one update. A view built later finds the
        // list already filled.
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        context = new MEditContext(root, root->getNode());
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 100000.0));
        scale->setResolution(0.01);
        if (build)
            makeView();
    }
    // Overwrites the view pointer without releasing the old one, so a caller that builds again
    // must first release the view and set it to null.
    void makeView()
    {
        view = new PTrackViewList(list, context);
        view->setTimeScale(scale);
        view->setObserved(list->getScale());
        view->update(list, 1);
    }
    ~Project()
    {
        // The view is null when it was not built, or when the sync benchmark has already released
        // it.
        if (view) {
            view->setSelection(nullptr);
            view->release();
        }
        scale->release();
        context->release();
        root->release();
        MProject::resetForTesting();
    }
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PTrackViewList* view = nullptr;
    std::vector<MTrackEvent*> tracks;
    std::vector<MEvent*> events;
};

constexpr int32_t kTracks = 500;

// The tracks hold no events, so the figure is that of the rows alone. The timed part is makeView
// and the count; the check and the release of the view are left out.
void BM_ListSyncs500Tracks(benchmark::State& state)
{
    Project project(kTracks, 0, false);
    for (auto _ : state) {
        project.makeView();
        benchmark::DoNotOptimize(project.view->countTrackViews());
        state.PauseTiming();
        if (project.view->countTrackViews() != kTracks)
            state.SkipWithError("the list did not build every row");
        project.view->release();
        // Cleared so that the project's destructor does not release the view a second time.
        project.view = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_ListSyncs500Tracks)->Unit(benchmark::kMillisecond);

void BM_SyncPeerBuildsTheViewsAlone(benchmark::State& state)
{
    Project project(kTracks, 0, false);
    for (auto _ : state) {
        auto* stack = new UView(URect(0, 0, 200, 0), nullptr);
        int32_t y = 0;
        for (MTrackEvent* track : project.tracks) {
            // Each track gets a context of its own under the project's. The local reference is
            // given up as soon as the view has been created with it.
            auto* context = new MEditContext(project.context, track);
            auto* view = static_cast<PTrackView*>(FComponentManager::createView(track, context, "Track View", 0));
            context->release();
            view->setTimeScale(project.scale);
            // Rows are stacked 36 pixels high: the fourth one runs from y = 108 to 144. The frame
            // is set before the view joins the stack.
            view->setFrame(URect(0, y, 200, y + 36), false);
            y += 36;
            stack->addChild(view);
        }
        benchmark::DoNotOptimize(stack->getChildCount());
        // Teardown stays outside the timing, as it does for the list.
        state.PauseTiming();
        stack->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_SyncPeerBuildsTheViewsAlone)->Unit(benchmark::kMillisecond);

constexpr int32_t kRows = 10;
constexpr int32_t kEventsPerRow = 10000;

void BM_SelectionRecounts100000Events(benchmark::State& state)
{
    Project project(kRows, kEventsPerRow);
    // Flags every third event directly, before a selection object exists. The right number can
    // therefore come only from reading the flags.
    for (size_t i = 0; i < project.events.size(); i += 3)
        project.events[i]->setSelected(true);
    auto* selection = new PTrackListSelection(project.view, project.root);
    project.view->setSelection(selection);
    int32_t count = 0;
    for (auto _ : state) {
        // Update and getSize are both inside the timing, so the count is measured whichever of the
        // two does the work.
        selection->update(project.root, 1);
        count = selection->getSize();
        benchmark::DoNotOptimize(count);
    }
    // Indices 0, 3, 6 up to 99,999 are flagged. Adding 2 before dividing rounds up: 100,002 / 3 =
    // 33,334.
    if (count != (kRows * kEventsPerRow + 2) / 3)
        state.SkipWithError("the selection miscounted");
    state.SetItemsProcessed(state.iterations() * kRows * kEventsPerRow);
}
BENCHMARK(BM_SelectionRecounts100000Events)->Unit(benchmark::kMillisecond);

void BM_RecountPeerBareFlagLoop(benchmark::State& state)
{
    Project project(kRows, kEventsPerRow, false);
    for (size_t i = 0; i < project.events.size(); i += 3)
        project.events[i]->setSelected(true);
    int32_t count = 0;
    for (auto _ : state) {
        // Reset for each pass, so the check after the loop sees the result of one pass and not a
        // running total.
        count = 0;
        for (MEvent* event : project.events)
            count += event->isSelected() ? 1 : 0;
        // Makes the compiler treat the result as used; otherwise it could drop the loop.
        benchmark::DoNotOptimize(count);
    }
    if (count != (kRows * kEventsPerRow + 2) / 3)
        state.SkipWithError("the peer miscounted");
    state.SetItemsProcessed(state.iterations() * kRows * kEventsPerRow);
}
BENCHMARK(BM_RecountPeerBareFlagLoop)->Unit(benchmark::kMillisecond);

constexpr int32_t kMoved = 1000;

void BM_ListMoves1000Events(benchmark::State& state)
{
    Project project(1, kMoved);
    auto* selection = new PTrackListSelection(project.view, project.root);
    project.view->setSelection(selection);
    for (MEvent* event : project.events)
        selection->add(event);
    int32_t x1 = 0, x2 = 0;
    // The two pixel positions lie one second apart on the scale, so the drop describes a move of 1
    // s.
    project.scale->timeToPixel(TTime(gSecondsDomain, 10.0), x1);
    project.scale->timeToPixel(TTime(gSecondsDomain, 11.0), x2);
    // The direction alternates, so the events are back where they started after two passes and do
    // not drift along the time line. This takes the place of an undo between passes.
    bool forward = true;
    for (auto _ : state) {
        auto* action = new GAction("Edit", "Move");
        // Origin and destination share y = 2, so the drop stays on the one row and moves the
        // events in time alone.
        action->addAttribute("Origin", new UPoint(forward ? x1 : x2, 2), true);
        action->addAttribute("Destination", new UPoint(forward ? x2 : x1, 2), true);
        // The answer is kept so that the action can be released before it is judged.
        const int32_t answer = project.view->moveObjects(action, false);
        action->release();
        if (answer != 1)
            state.SkipWithError("the list refused the move");
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_ListMoves1000Events)->Unit(benchmark::kMillisecond);

void BM_MovePeerStraightIntoATransaction(benchmark::State& state)
{
    Project project(1, kMoved);
    MEditContext* row = project.view->getTrackView(0)->currentContext();
    bool forward = true;
    for (auto _ : state) {
        // Built for each pass inside the timing, like the action that the list's benchmark has to
        // make.
        MEditTransaction transaction(project.root, nullptr, false);
        const double delta = forward ? 1.0 : -1.0;
        // The shift is added in global time and turned back into the row's local time, since
        // moveEvent is given a position in that context.
        for (MEvent* event : project.events)
            transaction.moveEvent(event, *row, row->globalToLocal(row->eventStartToGlobal(event) + delta), false, 0);
        // The action is created here and handed to the commit, and this function releases its own
        // reference afterwards.
        auto* action = new GAction("Edit", "Move");
        transaction.commitWithAction(action, "Move Events");
        action->release();
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_MovePeerStraightIntoATransaction)->Unit(benchmark::kMillisecond);

constexpr int32_t kRowEvents = 10000;

void BM_NavigateRightOneStepOn10000Events(benchmark::State& state)
{
    Project project(1, kRowEvents);
    auto* selection = new PTrackListSelection(project.view, project.root);
    project.view->setSelection(selection);
    const CmStr right("Right");
    // The index where the selection is expected to be. It is advanced by hand next to navigate,
    // and the check after the loop compares the two.
    size_t at = 0;
    selection->add(project.events[at]);
    for (auto _ : state) {
        project.view->navigate(right);
        ++at;
        // On the last event, index 9,999, there is nothing further to the right. The selection
        // goes back to the first event with the clock stopped, so each timed step has a next event
        // to reach.
        if (at + 1 >= project.events.size()) {
            state.PauseTiming();
            selection->removeAll();
            at = 0;
            selection->add(project.events[at]);
            state.ResumeTiming();
        }
    }
    // This holds after a restart as well, because index and selection are reset together. A size
    // of 1 shows that the step moved the selection and did not extend it.
    if (!project.events[at]->isSelected() || selection->getSize() != 1)
        state.SkipWithError("the step did not move the selection to the next event");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigateRightOneStepOn10000Events)->Unit(benchmark::kMicrosecond);

void BM_RightPeerWalksTheRowOnce(benchmark::State& state)
{
    Project project(1, kRowEvents);
    PTrackView* row = project.view->getTrackView(0);
    int32_t count = 0;
    for (auto _ : state) {
        count = 0;
        // Creating and releasing the iterator is part of the measured walk.
        MAccessor* accessor = row->newEventAccessor(MAccessor::kRead, row->currentContext());
        while (MEvent* event = accessor->next())
            count += event->isSelected() ? 0 : 1;
        accessor->release();
        benchmark::DoNotOptimize(count);
    }
    if (count != kRowEvents)
        state.SkipWithError("the peer missed events");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RightPeerWalksTheRowOnce)->Unit(benchmark::kMicrosecond);

void BM_SelectAllOf100000Events(benchmark::State& state)
{
    Project project(kRows, kEventsPerRow);
    auto* selection = new PTrackListSelection(project.view, project.root);
    project.view->setSelection(selection);
    for (auto _ : state) {
        if (project.view->selectAll(nullptr, false) != 1)
            state.SkipWithError("Select All refused");
        state.PauseTiming();
        if (selection->getSize() != kRows * kEventsPerRow)
            state.SkipWithError("Select All missed events");
        // Clears the flags behind the selection's back, so the update that follows is needed to
        // bring its count in line before the next pass.
        for (MEvent* event : project.events)
            event->setSelected(false);
        selection->update(project.root, 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kEventsPerRow);
}
BENCHMARK(BM_SelectAllOf100000Events)->Unit(benchmark::kMillisecond);

void BM_SelectAllPeerSetsTheFlags(benchmark::State& state)
{
    Project project(kRows, kEventsPerRow, false);
    for (auto _ : state) {
        for (MEvent* event : project.events)
            event->setSelected(true);
        // Tells the compiler that memory may be read here. Without it the stores of true could be
        // dropped as useless, since the loop below overwrites them with false.
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (MEvent* event : project.events)
            event->setSelected(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kEventsPerRow);
}
BENCHMARK(BM_SelectAllPeerSetsTheFlags)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
