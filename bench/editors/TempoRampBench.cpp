// The tempo curve's ramp on an axis linear in time: 2,000 columns, each column's time taken
// from the time scale and its tempo from the tempo track, against the peer: a redraw of the
// same 2,000 columns as line segments to rows that were worked out beforehand, onto the same
// device. The ratio is the cost of the tempo lookups and conversions per column.
#include "bench/editors/BenchEvents.h"
#include "editors/mastertrack/MasterTrackRegistration.h"
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "ui/draw/UDrawPort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace lumetra;
using Clock = std::chrono::steady_clock;
constexpr int32_t kColumns = 2000;
constexpr int32_t kHeight = 300;

void BM_RampOf2000ColumnsAgainstStraightLines(benchmark::State& state)
{
    static const bool registered = (registerMasterTrack(), true);
    (void)registered;
    auto* node = new MListNode("root");
    auto* root = new MRoot(nullptr, "bench");
    root->setNode(node);
    node->release();
    node->setRoot(root);
    root->setLength(600.0);
    {
        // 60 to 240 BPM over 100 bars: every column's row differs.
        MTempoTrackAccessor writer(root->getTempoTrack()->getTempoNode(), MAccessor::kWrite);
        writer.insert(new MTempoEvent(100.0 * 1920.0, 240.0f, MTempoEvent::kRamp));
    }
    auto* scale = new PTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setTimeLinear();
    scale->setEnd(TTime(gSecondsDomain, 600.0));
    auto* context = new MEditContext(root, root->getTempoTrack()->getNode());
    auto* view = new PTempoViewer(URect(0, 0, kColumns + 400, kHeight), context);
    view->setTimeScale(scale);
    std::vector<MTempoEvent*> events;
    view->tempoEvents(events);
    MTempoEvent* first = events.front();
    // The ramp reaches past the drawn columns.
    scale->setResolution(root->getTempoTrack()->ticksToSeconds(100.0 * 1920.0) / (kColumns + 200));
    URect handle;
    view->getEventRect(first, context, handle);
    const URect area(0, 0, kColumns, kHeight);
    std::vector<int32_t> rows(kColumns + 1);
    for (int32_t x = 0; x <= kColumns; ++x)
        rows[size_t(x)] = kHeight - x * kHeight / (4 * kColumns);
    UDrawPort port(view);
    double rampTime = 0.0, lineTime = 0.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        view->drawEvent(first, context, port, handle, area, area);
        const auto middle = Clock::now();
        port.moveTo(UPoint(0, rows[0]));
        for (int32_t x = 0; x <= kColumns; ++x)
            port.lineTo(UPoint(x, rows[size_t(x)]));
        const auto end = Clock::now();
        rampTime += std::chrono::duration<double>(middle - begin).count();
        lineTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ramp_ms"] = rampTime / double(state.iterations()) * 1e3;
    state.counters["lines_ms"] = lineTime / double(state.iterations()) * 1e3;
    state.counters["ratio"] = lineTime > 0.0 ? rampTime / lineTime : 0.0;
    view->release();
    context->release();
    scale->release();
    root->getNode()->setRoot(nullptr);
    root->release();
}
BENCHMARK(BM_RampOf2000ColumnsAgainstStraightLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
