// A stroke across 1,920 pixels of a controller lane over 10,000 events, drawn in segments
// of 4 pixels with a rising and falling height, snapping off (argument 0) and on (1).
// Reported: the events the stroke's walks visit, the commands of its undo step, and its
// time as a ratio to the peer, one plain accessor walk over the same 10,000 events reading
// each value (the work a stroke must at least do once), measured in the same run.
#include "editors/eventframework/MEditUnitController.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "ui/controls/UValue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 10000;
constexpr int32_t kWidth = 1920;
constexpr int32_t kSegment = 4;

// Accepts whatever it is shown, so a walk yields the same events with or without it, and the count
// is its one effect.
class CountingFilter : public MEventFilter {
public:
    bool accept(MEvent*) override
    {
        ++visited;
        return true;
    }
    long visited = 0;
};

// The lane as it is, with every walk it opens counted.
class CountedLane : public PMidiControllerView {
public:
    using PMidiControllerView::PMidiControllerView;
    // The counting filter goes on before the lane's own preparation. One counter is shared by the
    // accessors, so its total runs on from walk to walk until the benchmark sets it to zero. A
    // null accessor skips the counting and still reaches the base method.
    void prepareAccessor(MAccessor* accessor, MEditContext* context) override
    {
        if (accessor)
            accessor->adoptFilter(counter);
        PMidiControllerView::prepareAccessor(accessor, context);
    }
    std::shared_ptr<CountingFilter> counter = std::make_shared<CountingFilter>();
};

// The model is a root node holding a track, whose node holds a part, whose node holds the
// controller events. Three contexts chain from root to part, and the viewer and the lane both get
// the part's.
struct Scene {
    Scene()
    {
        registerMidiEditors();
        rootNode = new MListNode("root");
        root = new MRoot(nullptr, "root");
        root->setNode(rootNode);
        rootNode->release();
        rootNode->setRoot(root);
        root->setLength(600.0);
        context = new MEditContext(root, rootNode);
        auto* track = new MMidiTrackEvent(root, PortReference(), "Keys");
        rootNode->addEvent(track);
        trackContext = new MEditContext(context, track);
        part = new MMidiPartEvent("Riff", TTimeDomain());
        part->setLength(120.0);
        track->getNode()->addEvent(part);
        partContext = new MEditContext(trackContext, part);
        // 10,000 volume events over the 60 s the lane shows, 3 pixels apart.
        for (int32_t i = 0; i < kEvents; ++i) {
            // 37 shares no factor with 128, so the values run through the whole of 0 to 127 before
            // repeating: 0, 37, 74, 111, 20 and so on.
            auto* event = new MMidiController(7, (i * 37) % 128);
            event->setStart(60.0 * i / kEvents);
            part->getNode()->addEvent(event);
        }
        editor = new PTimeEditController();
        unit = new MEditUnitController(partContext);
        editor->addUnit(unit);
        PTimeScale* scale = editor->getTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, 600.0));
        // 60 / 1920 is 0.03125 s per pixel, so the 60 s of events fill the lane's width. With
        // starts 6 ms apart, about 21 events lie under a 4-pixel segment.
        scale->setResolution(60.0 / kWidth);
        scale->setStart(TTime(gSecondsDomain, 0.0));
        viewer = new PMidiViewer(URect(0, 0, kWidth, 512), nullptr, nullptr);
        viewer->setController(unit);
        viewer->setTimeScale(scale);
        viewer->addContext(partContext);
        lane = new CountedLane(viewer);
        lane->setFrame(URect(0, 0, kWidth, 104), false);
        lane->addContext(partContext);
        lane->setLaneKind(PMidiControllerView::kController, 7);
    }
    // Press, drags every 4 pixels, release: one undo step.
    void stroke()
    {
        for (int32_t x = 0; x <= kWidth; x += kSegment) {
            // The sine swings the height between 4 and 100, inside the lane's 104 pixels: x = 0
            // gives 52, and x = 236, near the first crest, gives 100.
            const int32_t y = 52 + int32_t(std::lround(48.0 * std::sin(x / 150.0)));
            // The last argument is the phase: 1 presses at x = 0, 2 drags, and the 3 after the
            // loop releases and closes the undo step that the benchmark later takes back.
            lane->drawControllerStroke(UPoint(x, y), x == 0 ? 1 : 2);
        }
        lane->drawControllerStroke(UPoint(kWidth, 52), 3);
    }
    long walk()
    {
        MAccessor* accessor = part->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        long sum = 0;
        // The cast holds because the part's node is filled with controller events. The sum is
        // returned and passed to DoNotOptimize, so the loop cannot be dropped.
        while (MEvent* event = accessor->next())
            sum += static_cast<MMidiEvent*>(event)->getValue();
        accessor->release();
        return sum;
    }

    MListNode* rootNode;
    MRoot* root;
    MEditContext* context;
    MEditContext* trackContext;
    MMidiPartEvent* part;
    MEditContext* partContext;
    PTimeEditController* editor;
    MEditUnitController* unit;
    PMidiViewer* viewer;
    CountedLane* lane;
};

Scene& scene()
{
    // Built on first use and kept for the whole run, so both arguments share it. An iteration must
    // therefore leave the events as it found them.
    static Scene* made = new Scene;
    return *made;
}

void BM_StrokeAcross1920Pixels(benchmark::State& state)
{
    Scene& s = scene();
    s.editor->getSnapValue()->setValue(int32_t(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double strokeSeconds = 0.0, walkSeconds = 0.0;
    long visited = 0, commands = 0, strokes = 0;
    for (auto _ : state) {
        s.lane->counter->visited = 0;
        const auto a = Clock::now();
        s.stroke();
        const auto b = Clock::now();
        benchmark::DoNotOptimize(s.walk());
        const auto c = Clock::now();
        strokeSeconds += std::chrono::duration<double>(b - a).count();
        walkSeconds += std::chrono::duration<double>(c - b).count();
        visited += s.lane->counter->visited;
        state.PauseTiming();
        // Untimed: the step's commands are counted while it is still in the history, then undo
        // takes the stroke back and clear keeps the history from growing with the iterations.
        GActionProcessorBase* history = s.root->getActionProcessor();
        if (GAction* step = history->getUndoAction())
            if (auto* macro = dynamic_cast<MMacroCommand*>(step->getAttribute("Command")))
                commands += macro->getCommandCount();
        history->undo();
        history->clear();
        ++strokes;
        state.ResumeTiming();
    }
    state.counters["events_visited"] = double(visited) / double(strokes);
    state.counters["commands"] = double(commands) / double(strokes);
    // Ratio of the two clocks' sums; the benchmark's own time covers stroke and walk together.
    state.counters["ratio_to_walk"] = walkSeconds > 0.0 ? strokeSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_StrokeAcross1920Pixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
