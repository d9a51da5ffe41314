// "Size Events" in the project window's track view list: the end edges of 500 selected
// events on 8 tracks moved by one offset through the list's size action (limits of every
// member, one command each, performed as one undoable edit). Its peer collects the same
// 500 end sizes straight into one transaction over the same rows and commits it. Each
// pass is undone outside the timing.
//
// One step of the size drag with the mouse, on the headless window server: 500 selected
// events (above the live limit: only the dragged one is previewed) against 20 (every one
// previewed). Each run is one scripted drag of the first event's end; the figure is the
// drag's time per step of the manipulator (counter "ms_per_step"), the release's "Size"
// and the undo outside the timing.
#include "bench/editors/BenchEvents.h"
#include "bench/ui/BenchFolders.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UGeometry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace lumetra;
using bench::BenchEvent;

// Events are dealt round the tracks in turn, so 500 over 8 gives tracks 0 to 3 63 events and
// tracks 4 to 7 62.
constexpr int32_t kTracks = 8;
constexpr int32_t kEvents = 500;
constexpr int32_t kPixels = 8;

void registerOnce()
{
    // The comma expression runs the registration and then yields true, so the static's one-time
    // initialisation makes repeated calls harmless. Project and DragScene can both call it without
    // knowing who came first.
    static const bool done = (registerTrackList(), true);
    (void)done;
}

class PlainOperations : public MEventOperations {
public:
    bool accepts(CmObject* object) override { return object != nullptr; }
};

class BenchTrack : public MTrackEvent {
public:
    explicit BenchTrack(MDataNode* content) : MTrackEvent(content, nullptr) {}
    // The operations object is a function static shared by the tracks of this program. Callers get
    // a borrowed pointer and must not free it.
    MEventOperations* getOperations() const override
    {
        static PlainOperations operations;
        return &operations;
    }
};

// The whole model and view stack without a window. Construction order matters: tracks and events
// first, then the list's update, then the view that reads the list, and last the selection, which
// needs the view and the root.
struct Project {
    explicit Project(int32_t count = kEvents)
    {
        registerOnce();
        root = new MRoot(nullptr, "Bench");
        root->setLength(100000.0);
        list = static_cast<PTrackList*>(root->getTrackListModel());
        for (int32_t t = 0; t < kTracks; ++t) {
            auto* content = new MListNode("Content");
            auto* track = new BenchTrack(content);
            // This gives up the creator's reference. From here on the content is reached through
            // the track's getNode().
            content->release();
            root->getNode()->addEvent(track);
            tracks.push_back(track);
        }
        for (int32_t e = 0; e < count; ++e) {
            // Event e goes to track e % 8 at second 1 + (e / 8) * 4: events 0 to 7 start at 1.0,
            // event 8 at 5.0 and event 499 at 249.0. With a length of 1.0 this leaves a gap of 3 s
            // behind an event, which gives its end room to move right.
            auto* event = new BenchEvent(1.0 + (e / kTracks) * 4.0, 1.0);
            tracks[size_t(e % kTracks)]->getNode()->addEvent(event);
            events.push_back(event);
        }
        // The list is updated by hand, so the flag that says what changed is raised just for this
        // call and lowered again. It has to run before the view is built, because the view takes
        // its rows from the list.
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
        context = new MEditContext(root, root->getNode());
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 100000.0));
        view = new PTrackViewList(list, context);
        view->setTimeScale(scale);
        view->setObserved(list->getScale());
        view->update(list, 1);
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
        // The events are selected in creation order, so events[0], the one the benchmarks size by
        // hand, is a member of the selection too.
        for (MEvent* e : events)
            selection->add(e);
    }
    // Teardown goes from the dependents to what they refer to: the selection is detached while its
    // view still exists, and the root goes after the view and context built on it. The list is not
    // released here because it was obtained from the root. The static reset follows once the root
    // has been released.
    ~Project()
    {
        view->setSelection(nullptr);
        view->release();
        scale->release();
        context->release();
        root->release();
        MProject::resetForTesting();
    }
    // The benchmarks compare this sum with its value before the pass. A growth shows that sizing
    // took place, without saying which events took part.
    double totalLength() const
    {
        double sum = 0.0;
        for (MEvent* e : events)
            sum += e->getLength();
        return sum;
    }
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PTrackViewList* view = nullptr;
    PTrackListSelection* selection = nullptr;
    std::vector<MTrackEvent*> tracks;
    std::vector<MEvent*> events;
};

void BM_ListSizes500Events(benchmark::State& state)
{
    Project project;
    const double before = project.totalLength();
    for (auto _ : state) {
        auto* action = new GAction("Edit", "Size");
        action->addAttribute("Object", project.events[0], false);
        // The left edges agree and the right edges differ by kPixels (200 against 208), which
        // describes an end edge dragged 8 pixels to the right. The action is built inside the
        // loop, so its cost is part of the figure.
        action->addAttribute("OldSize", new URect(100, 0, 200, 10), true);
        action->addAttribute("NewSize", new URect(100, 0, 200 + kPixels, 10), true);
        action->addIntAttribute("SizeSelection", 1);
        action->addIntAttribute("No Snapping", 1);
        // An answer of 1 means the list carried the action out; other values mark the run as
        // failed.
        if (project.view->sizeObjects(action, false) != 1)
            state.SkipWithError("the size was refused");
        action->release();
        state.PauseTiming();
        if (!(project.totalLength() > before))
            state.SkipWithError("nothing was sized");
        // Undo puts the lengths back to the value in "before". Without it the events would grow
        // from pass to pass, and the check above would succeed even for a pass that sized nothing.
        project.root->getActionProcessor()->undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ListSizes500Events)->Unit(benchmark::kMillisecond);

void BM_SizePeerCollectsStraightIntoATransaction(benchmark::State& state)
{
    Project project;
    const double before = project.totalLength();
    // The same offset the list computes from the pixels.
    int32_t x = 0;
    // Second 2.0 is the end of the first event (start 1.0, length 1.0). Going to a whole pixel and
    // back repeats the rounding of a mouse position: if a pixel were 0.01 s, 2.0 would lie at 200,
    // 208 would be 2.08 and delta 0.08.
    project.scale->timeToPixel(TTime(gSecondsDomain, 2.0), x);
    TTime moved(gSecondsDomain, 0.0);
    project.scale->pixelToTime(x + kPixels, moved);
    const double delta = moved.convertInto(gSecondsDomain) - 2.0;
    for (auto _ : state) {
        // Declared in the loop body, the transaction is built and destroyed with the clock
        // running. Its destructor runs after ResumeTiming.
        MEditTransaction transaction(project.root);
        for (int32_t t = 0; t < kTracks; ++t) {
            PTrackView* row = project.view->getTrackView(t);
            MEditContext* context = row->currentContext();
            MAccessor* accessor = row->newEventAccessor(MAccessor::kRead);
            // No selection test is needed, since the project selects the events it creates. The
            // end is moved in global time and converted back, because sizeEventEnd is given a
            // position local to the row's context.
            while (MEvent* e = accessor->next())
                transaction.sizeEventEnd(e, *context, context->globalToLocal(context->eventEndToGlobal(e) + delta));
            accessor->release();
        }
        // One commit makes one undoable edit, which is why a single undo() below restores the
        // project.
        transaction.commit("Size Events");
        state.PauseTiming();
        if (!(project.totalLength() > before))
            state.SkipWithError("nothing was sized");
        project.root->getActionProcessor()->undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SizePeerCollectsStraightIntoATransaction)->Unit(benchmark::kMillisecond);

// Counts the drag steps of the manipulator.
class StepCount : public GManipulationHook {
public:
    explicit StepCount(long* steps) : steps_(steps) {}
    // The copy constructor copies the pointer, not the number, so a cloned hook goes on counting
    // into the same total.
    CmObject* clone() const override { return new StepCount(*this); }
    void onStep(GManipulator* manipulator, const UPoint&) override
    {
        // Steps reported in other manipulator states are left out, so the divisor of ms_per_step
        // holds drag steps alone.
        if (manipulator->getState() == GManipulator::kDragging)
            ++*steps_;
    }

private:
    // Borrowed from EndSizeTool::steps, so the tool must outlive the manipulators it made.
    long* steps_;
};

// A press on an event drags its end edge and those of the selection.
class EndSizeTool : public GTool {
public:
    CmObject* clone() const override { return nullptr; }
    // Returns null when the press hits no event or the viewer has no rectangle for it. The order
    // of the tests matters, because getObjectRect is asked only once the event is known to exist.
    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override
    {
        auto* event = dynamic_cast<MEvent*>(viewer->getObjectAt(where));
        URect rect;
        if (!event || !viewer->getObjectRect(event, rect))
            return nullptr;
        auto* made = new PSizeEventManipulator(viewer, where,
                                               GSizeManipulator::kRightEdge | GSizeManipulator::kSizeSelection, rect,
                                               URect(), event, true);
        made->addHook(new StepCount(&steps));
        // The offset is the distance from the press to the right edge: with the edge at 200 and
        // the press at 150 it is 50. The press may therefore land in the middle of the event and
        // still stand for its end.
        made->setOffset(UPoint(rect.right - where.x, 0));
        return made;
    }
    long steps = 0;
};

// Puts a Project into a real window on the headless host. The step callback captures this, so a
// scene has to stay at the address where it was built.
struct DragScene {
    explicit DragScene(int32_t count)
    {
        registerOnce();
        bench::isolateFolders();
        host = new ui::UiTestHost();
        controller = new UController();
        project = std::make_unique<Project>(count);
        window = new UDocWindow(URect(20, 40, 820, 440), UWindow::kStyleCloseBox, "bench");
        project->view->setFrame(URect(0, 0, 800, project->view->getContentHeight()), true);
        window->addChild(project->view);
        project->view->retain(); // the window and the project each let it go
        tool = new EndSizeTool();
        project->view->setTool(tool);
        window->show();
        // While the host works towards idle, its step callback gives the controller one turn at a
        // time.
        host->setStep([this] { controller->runOnce(); });
        // Handles the work caused by showing the window now, so that it does not fall into the
        // first timed drag.
        host->runUntilIdle();
    }
    // The project is reset by hand because, as a member, it would otherwise be destroyed after
    // this body, when controller and host are already gone. The window has to leave the desktop
    // while the controller that provides the desktop still exists.
    ~DragScene()
    {
        project->view->setTool(nullptr);
        controller->getDesktop()->removeWindow(window);
        window->release();
        project.reset();
        delete controller;
        delete host;
    }
    raster::Point global(const UPoint& local) const
    {
        // localToGlobal changes its argument in place, hence the copy.
        UPoint p = local;
        project->view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    ui::UiTestHost* host;
    UController* controller;
    std::unique_ptr<Project> project;
    UDocWindow* window;
    EndSizeTool* tool;
};

void sizeStep(benchmark::State& state, int32_t count)
{
    DragScene scene(count);
    Project& project = *scene.project;
    int32_t x = 0;
    // Second 1.5 is the middle of the first event, which runs from 1.0 to 2.0 on track 0. The
    // press below lies 5 pixels under the top of that row.
    project.scale->timeToPixel(TTime(gSecondsDomain, 1.5), x);
    const UPoint press(x, project.view->rowTop(0) + 5);
    const double before = project.totalLength();
    double seconds = 0.0;
    long steps = 0;
    for (auto _ : state) {
        // The tool's counter runs on across iterations, so the steps of this drag are the
        // difference from this value.
        const long was = scene.tool->steps;
        scene.host->press(scene.global(press)).drag(scene.global(press), scene.global(UPoint(x + 60, press.y)), 30, 600);
        scene.host->release();
        // The clock covers runUntilIdle alone. Scripting the input comes before it, the check and
        // the undo after it.
        const auto start = std::chrono::steady_clock::now();
        scene.host->runUntilIdle();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Needed by the UseManualTime registrations below, which report this value in place of the
        // loop's own time.
        state.SetIterationTime(s);
        seconds += s;
        steps += scene.tool->steps - was;
        if (!(project.totalLength() > before))
            std::abort(); // nothing was sized: the figure would measure nothing
        project.root->getActionProcessor()->undo();
    }
    // Without a counted step the division below would have no meaning, so the program stops.
    if (steps == 0)
        std::abort();
    // The average is worked out over the whole run: 0.3 s over 60 steps would give 5 ms. The
    // counter carries no rate or average flag, so the library prints it as it stands.
    state.counters["ms_per_step"] = benchmark::Counter(seconds * 1000.0 / double(steps));
    state.counters["steps"] = benchmark::Counter(double(steps));
}

void BM_SizeStep500EventsOnlyTheDraggedOnePreviewed(benchmark::State& state) { sizeStep(state, kEvents); }
BENCHMARK(BM_SizeStep500EventsOnlyTheDraggedOnePreviewed)->UseManualTime()->Unit(benchmark::kMillisecond);

// Uses the manipulator's own limit as the count, so the scene stays at the largest selection that
// is still fully previewed if that limit changes.
void BM_SizeStep20EventsAllPreviewed(benchmark::State& state) { sizeStep(state, PSizeEventManipulator::kLiveLimit); }
BENCHMARK(BM_SizeStep20EventsAllPreviewed)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
