// The event viewer's costs as ratios measured in the same run: one frame of the live drag
// outline of 20 selected events (the candidates walked, ordered and laid out at their new
// place, then drawn) against the same 20 events drawn plainly at their own place onto the
// same device; and selecting all of 100,000 events and none again through the viewer
// against a plain accessor walk that sets and clears the same selected flags.
#include "bench/editors/BenchEvents.h"
#include "editors/eventframework/MEventDragFeedback.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UDragPack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;
using bench::BenchEvent;
using bench::registerOnce;
using Clock = std::chrono::steady_clock;

class KeyedEvent : public BenchEvent {
public:
    KeyedEvent(double start, double length, int32_t key) : BenchEvent(start, length), key_(key) {}
    // Overridden again so that a copy keeps its key; the inherited clone would build a BenchEvent
    // without one.
    CmObject* clone() const override { return new KeyedEvent(*this); }
    int32_t getVertical() const override { return key_; }
    void setVertical(int32_t key) override { key_ = key; }

private:
    int32_t key_;
};

// 128 keys of 4 px, events filled as rectangles.
class BenchViewer : public MEventViewer {
public:
    explicit BenchViewer(MEditContext* context) : MEventViewer(URect(0, 0, 1600, 512), context, nullptr) {}
    bool yToKey(int32_t y, int32_t& key) const override
    {
        if (y < 0 || y >= 512)
            return false;
        // Keys count up from the bottom: y 0 to 3 is key 127, and y 508 to 511 is key 0. Outside
        // the view the key is left untouched.
        key = 127 - y / 4;
        return true;
    }
    bool keyToY(int32_t key, int32_t& y) const override
    {
        // The top of the key's row, so key 60 gives (127 - 60) * 4 = 268.
        y = (127 - key) * 4;
        return true;
    }
    int32_t getMaxKey() const override { return 127; }
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display) override
    {
        // A display may replace the start, the key or both; what it leaves null comes from the
        // event, and the length is the event's own. That is how an event can be laid out at
        // another place without being changed.
        const double start = display && display->start ? *display->start : event->getStart();
        const int32_t key = display && display->key ? *display->key : event->getVertical();
        int32_t x1 = 0, x2 = 0, y = 0;
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start)), x1);
        getTimeScale()->timeToPixel(TTime(gSecondsDomain, context->localToGlobal(start + event->getLength())), x2);
        keyToY(key, y);
        rect = URect(x1, y, x2, y + 4);
        return true;
    }
    void drawEvent(MEvent*, MEditContext*, UDrawDevice& port, const URect& rect, const URect&, const URect&,
                   const MEventDisplay*) override
    {
        port.setBrush(UBrush(5));
        port.fillRect(rect);
    }
};

// The events' keys run through an octave; the viewer shows them at 100 px a second.
struct Project : bench::BenchProject {
    Project(int32_t events, double spacing)
        : BenchProject(events, spacing,
                       [](int32_t i, double start, double length) -> MEvent* {
                           // Keys 60 to 71, with event 12 back at 60. The lambda captures nothing,
                           // so it converts to the plain function pointer the base takes.
                           return new KeyedEvent(start, length, 60 + i % 12);
                       })
    {
        scale = new PTimeScale();
        scale->setDisplayFormat(kDomainSeconds);
        scale->setEnd(TTime(gSecondsDomain, events * spacing + 10.0));
        scale->setResolution(0.01);
        view = new BenchViewer(context);
        view->setTimeScale(scale);
    }
    ~Project()
    {
        // The selection goes while the view is alive, then the view before its scale. The base
        // destructor runs after this body, so the context and the root are still there when the
        // view is released.
        view->setSelection(nullptr);
        view->release();
        scale->release();
    }
    PTimeScale* scale;
    BenchViewer* view;
};

void BM_OutlineFrameOf20EventsAgainstPlainDrawing(benchmark::State& state)
{
    registerOnce();
    Project project(20, 0.5);
    BenchViewer* view = project.view;
    GSelection* selection = view->getSelection();
    MAccessor* accessor = project.node->createAccessor(MAccessor::kRead);
    std::vector<MEvent*> events;
    while (MEvent* event = accessor->next()) {
        selection->add(event);
        events.push_back(event);
    }
    accessor->release();
    URect outline;
    view->getSelectionRect(selection, outline);
    auto* drag = new UDragPack(nullptr, view, 0);
    // Grabbed 2 pixels inside the corner. The drag is given its points in global coordinates,
    // hence the conversion.
    UPoint start(outline.left + 2, outline.top + 2);
    view->localToGlobal(start);
    drag->setStartPoint(start);
    auto* feedback = new MEventOutlineFeedback(view, drag);
    // The outline is laid out from these candidates, so they are collected before the first move
    // and drawing.
    view->collectEditCandidates(feedback->getCandidates(), *selection);
    drag->setFeedback(feedback);
    // 100 px right, three keys down.
    UPoint to(outline.left + 102, outline.top + 14);
    view->localToGlobal(to);
    feedback->move(drag, to);
    URect moved;
    feedback->drawOutline(drag, moved, false);
    // Checked once before timing, since an outline still at the old left edge would mean that the
    // wrong work is timed.
    if (moved.isEmpty() || moved.left <= outline.left)
        state.SkipWithError("the outline was not laid out at its new place");
    UDrawPort port(view);
    URect visible;
    view->getLocalRect(visible);
    double outlineTime = 0.0, plainTime = 0.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        URect rect;
        feedback->drawOutline(drag, rect, true);
        benchmark::DoNotOptimize(rect);
        const auto middle = Clock::now();
        // The null display lays the events out at their own place, so the plain side pays for
        // layout as well as drawing.
        for (MEvent* event : events) {
            URect r;
            view->getEventRect(event, project.context, r, nullptr);
            view->drawEvent(event, project.context, port, r, visible, visible, nullptr);
        }
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        outlineTime += std::chrono::duration<double>(middle - begin).count();
        plainTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["outline_us"] = outlineTime / double(state.iterations()) * 1e6;
    state.counters["plain_us"] = plainTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = plainTime > 0.0 ? outlineTime / plainTime : 0.0;
    // The feedback was made on the view, so it and the drag go before the project is destroyed at
    // the end of the function.
    drag->clearFeedback();
    drag->release();
}
BENCHMARK(BM_OutlineFrameOf20EventsAgainstPlainDrawing);

void BM_SelectAllOf100kEventsAgainstAccessorWalk(benchmark::State& state)
{
    registerOnce();
    Project project(100000, 0.1);
    BenchViewer* view = project.view;
    view->setSelection(new MEventSelection(view, view));
    double viewerTime = 0.0, walkTime = 0.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        view->selectAll(true);
        // Ends with nothing selected, as the walk below does, so both sides start alike.
        view->selectAll(false);
        const auto middle = Clock::now();
        MAccessor* accessor = project.node->createAccessor(MAccessor::kRead);
        while (MEvent* event = accessor->next())
            event->setSelected(true);
        // The first loop ran to the end of the list; without this rewind the second would clear
        // nothing.
        accessor->first();
        while (MEvent* event = accessor->next())
            event->setSelected(false);
        accessor->release();
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        viewerTime += std::chrono::duration<double>(middle - begin).count();
        walkTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["viewer_ms"] = viewerTime / double(state.iterations()) * 1e3;
    state.counters["walk_ms"] = walkTime / double(state.iterations()) * 1e3;
    // A walk time of zero gives a ratio of 0 instead of a division by zero.
    state.counters["ratio"] = walkTime > 0.0 ? viewerTime / walkTime : 0.0;
}
BENCHMARK(BM_SelectAllOf100kEventsAgainstAccessorWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
