// The list editor's display over a MIDI part of 50,000 events, each cost against the plainest
// loop of the same rows in one run: finding the item under a point against a loop over the
// same rows to that row and against taking the row by its index; a redraw of 40 visible rows
// near the end against a loop over every row computing the same bars and against a loop over
// those 40 rows alone; renumbering the rows against a loop writing one number per event.
// Release tree, load about 50, CPU times: the item under a point 8.1 us for 64 points, 0.002
// of the walk to the row (3.7 ms) and 50 times taking the row by its index (0.16 us: the rest
// is the filter's key, the row number in the event's attributes and the bar's pixels); the
// visible redraw 9.1 us in two runs, 0.005 of the walk over every row (1.7-1.8 ms: the
// display reads only the rows it covers from the list's kept rows) and 6.9 times the loop
// over the 40 rows (1.32 us: the rest is the event image's drawing and the rows' entries);
// renumbering 5.0 ms (160 times the loop's 31.7 us: each event's row number is taken out of
// its attributes and written again).
#include "bench/NullDrawDevice.h"
#include "devices/core/PortReference.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/list/ListEditorRegistration.h"
#include "editors/midieditors/list/PListEditController.h"
#include "editors/midieditors/list/PListViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "transport/TTime.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 50000;
constexpr int32_t kProbes = 64;
constexpr int32_t kVisibleRows = 40;

struct ListPart {
    ListPart()
    {
        static const bool registered = (registerListEditor(), true);
        (void)registered;
        FDefaultPool::resetForTesting();
        PArrInformer::registerDefaults();
        document = new PArrangement(nullptr);
        root = document->getRoot();
        root->setLength(36000.0);
        auto* track = new MMidiTrackEvent(root, PortReference(), "Keys");
        root->getNode()->addEvent(track);
        part = new MMidiPartEvent("Part", TTimeDomain());
        part->setLength(30000.0);
        track->getNode()->addEvent(part);
        for (int32_t i = 0; i < kEvents; ++i) {
            MMidiEvent* event = i % 3 == 0 ? static_cast<MMidiEvent*>(new MMidiController(7, i % 128))
                                           : static_cast<MMidiEvent*>(new MMidiNote(36 + i % 48, 100));
            event->setStart(double(i) * 0.5);
            event->setLength(0.25);
            part->getNode()->addEvent(event);
        }
        rootContext = new MEditContext(root, root->getNode());
        partContext = new MEditContext(rootContext, part);
        unit = new PListEditController(partContext);
        frame = unit->createView(URect(0, 0, 900, 400));
        list = unit->getListViewer();
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 36000.0));
        scale->setResolution(0.01);
        display = new PListViewer(list, MEditContextHolder(partContext));
        display->setTimeScale(scale);
        int32_t width = 0;
        scale->timeToPixel(TTime(gSecondsDomain, 36000.0), width);
        display->setFrame(URect(0, 0, width, list->getRowTop(list->getRowCount())), false);
        display->setViewKind(PArrInformer::kViewMidiPart);
        rows = list->getRowCount();
        for (int32_t r = 0; r < rows; ++r) {
            RowPosition position;
            position.index = r;
            list->locateRow(position);
            auto* link = position.entry ? dynamic_cast<PArrBrowseLink*>(position.entry->getDataObject()) : nullptr;
            shown.push_back(link ? link->getEvent() : nullptr);
        }
    }
    ~ListPart()
    {
        display->release();
        scale->release();
        unit->release();
        if (frame)
            frame->release();
        partContext->release();
        rootContext->release();
        document->release();
        MProject::resetForTesting();
        FDefaultPool::resetForTesting();
    }
    // The middle of a probed row, at the row's bar.
    UPoint probe(int32_t n) const
    {
        const int32_t row = (rows - 1) * n / (kProbes - 1);
        URect bar;
        display->getEventRect(shown[size_t(row)], partContext, bar);
        return UPoint(bar.left + 1, (bar.top + bar.bottom) / 2);
    }

    PArrangement* document = nullptr;
    MRoot* root = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* partContext = nullptr;
    PListEditController* unit = nullptr;
    UView* frame = nullptr;
    GFolderViewer* list = nullptr;
    PTimeScale* scale = nullptr;
    PListViewer* display = nullptr;
    int32_t rows = 0;
    std::vector<MEvent*> shown;
};

ListPart& big()
{
    static ListPart* part = new ListPart(); // kept for the process: its teardown is not measured
    return *part;
}

void BM_ListFindEventAt(benchmark::State& state)
{
    ListPart& p = big();
    std::vector<UPoint> points;
    for (int32_t n = 0; n < kProbes; ++n)
        points.push_back(p.probe(n));
    for (auto _ : state)
        for (const UPoint& point : points) {
            MEvent* event = nullptr;
            MEditContext* context = nullptr;
            benchmark::DoNotOptimize(p.display->findEventAt(point, event, context));
            benchmark::DoNotOptimize(event);
        }
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_ListFindEventAt)->Unit(benchmark::kMicrosecond);

// The peer: the same rows walked from the first to the probed one, its event's start read.
void BM_PlainWalkToRow(benchmark::State& state)
{
    ListPart& p = big();
    for (auto _ : state)
        for (int32_t n = 0; n < kProbes; ++n) {
            const int32_t row = (p.rows - 1) * n / (kProbes - 1);
            double start = 0.0;
            for (int32_t r = 0; r <= row; ++r)
                start = p.shown[size_t(r)]->getStart();
            benchmark::DoNotOptimize(start);
        }
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_PlainWalkToRow)->Unit(benchmark::kMicrosecond);

// The peer of a lookup that does not walk: the probed row's event taken by its index, its
// start read.
void BM_PlainIndexToRow(benchmark::State& state)
{
    ListPart& p = big();
    for (auto _ : state)
        for (int32_t n = 0; n < kProbes; ++n) {
            const int32_t row = (p.rows - 1) * n / (kProbes - 1);
            benchmark::DoNotOptimize(p.shown[size_t(row)]->getStart());
        }
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_PlainIndexToRow)->Unit(benchmark::kMicrosecond);

// The first of the forty rows a redraw covers, near the end.
int32_t firstVisibleRow(const ListPart& p) { return p.rows - kVisibleRows - 10; }

// Those forty rows, between the first one's start and the last one's end: every row's bar in
// it is drawn.
URect visibleArea(const ListPart& p)
{
    const int32_t first = firstVisibleRow(p);
    URect from, to;
    p.display->getEventRect(p.shown[size_t(first)], p.partContext, from);
    p.display->getEventRect(p.shown[size_t(first + kVisibleRows - 1)], p.partContext, to);
    return URect(from.left, p.list->getRowTop(first), to.right + 1, p.list->getRowTop(first + kVisibleRows));
}

void BM_ListVisibleRedraw(benchmark::State& state)
{
    ListPart& p = big();
    const URect area = visibleArea(p);
    bench::NullDrawDevice device;
    for (auto _ : state)
        p.display->drawEvents(device, area);
    benchmark::DoNotOptimize(device.fills);
    state.SetItemsProcessed(state.iterations() * kVisibleRows);
}
BENCHMARK(BM_ListVisibleRedraw)->Unit(benchmark::kMicrosecond);

// The peers' loop: the bars of rows [from, to) computed from their events' start and length,
// those in the area filled.
void plainRedraw(benchmark::State& state, int32_t from, int32_t to)
{
    ListPart& p = big();
    const URect area = visibleArea(p);
    bench::NullDrawDevice device;
    const double partStart = p.part->getStart();
    const int32_t height = p.list->getRowTop(1) - p.list->getRowTop(0);
    for (auto _ : state)
        for (int32_t r = from; r < to; ++r) {
            MEvent* event = p.shown[size_t(r)];
            int32_t left = 0, right = 0;
            p.scale->timeToPixel(TTime(gSecondsDomain, partStart + event->getStart()), left);
            p.scale->timeToPixel(TTime(gSecondsDomain, partStart + event->getStart() + event->getLength()), right);
            const URect bar(left, r * height, right, (r + 1) * height);
            if (bar.overlaps(area))
                device.fillRect(bar);
        }
    benchmark::DoNotOptimize(device.fills);
    state.SetItemsProcessed(state.iterations() * kVisibleRows);
}

// The peer: every row's bar computed, the rows in the area filled.
void BM_PlainWalkRedraw(benchmark::State& state) { plainRedraw(state, 0, big().rows); }
BENCHMARK(BM_PlainWalkRedraw)->Unit(benchmark::kMicrosecond);

// The peer of a redraw that reads only its rows: the same 40 rows taken by their index.
void BM_PlainVisibleRedraw(benchmark::State& state)
{
    const int32_t first = firstVisibleRow(big());
    plainRedraw(state, first, first + kVisibleRows);
}
BENCHMARK(BM_PlainVisibleRedraw)->Unit(benchmark::kMicrosecond);

void BM_ListRenumberRows(benchmark::State& state)
{
    ListPart& p = big();
    PArrInformer* informer = p.unit->getInformer();
    GTreeEntry* folder = p.list->getShownFolder();
    GTree* tree = p.list->getTree();
    for (auto _ : state)
        informer->renumberEntries(folder, tree);
    state.SetItemsProcessed(state.iterations() * p.rows);
}
BENCHMARK(BM_ListRenumberRows)->Unit(benchmark::kMicrosecond);

// The peer: one 64-bit number per row, written in row order.
void BM_PlainRenumber(benchmark::State& state)
{
    ListPart& p = big();
    std::vector<int64_t> numbers(size_t(p.rows));
    for (auto _ : state) {
        for (int32_t r = 0; r < p.rows; ++r)
            numbers[size_t(r)] = p.shown[size_t(r)] ? r : -1;
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * p.rows);
}
BENCHMARK(BM_PlainRenumber)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
