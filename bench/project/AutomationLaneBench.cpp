// Drawing one automation lane of 10,000 points across 1,000 pixels (a 1,000 x 44 row, 100
// seconds at 0.1 s a pixel) against its honest peer: a plain polyline through the same
// 10,000 pixel points, drawn with the same 2-pixel pen into the same offscreen. The ratio
// of the two times is the lane's overhead (walking the point list, mapping times and
// values, the point squares). Measured: 1,886 us against 787 us, a ratio of 2.4.
#include "devices/core/PDeviceNode.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "project/tracks/automation/AutomationViewsRegistration.h"
#include "project/tracks/automation/PAutoTrackView.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace lumetra;

constexpr int32_t kPoints = 10000;
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 44;

float valueOf(int32_t i) { return 0.5f + 0.45f * std::sin(float(i) * 0.01f); }

struct Lane {
    Lane()
    {
        static const bool registered = (registerAutomationViews(), true);
        (void)registered;
        device = new PDeviceNode("Bench", nullptr);
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        auto* connection = new MTrack;
        connection->setDevice(device);
        auto* content = new MListNode("Track");
        trackEvent = new MTrackEvent(content, connection);
        content->release();
        connection->release();
        node = new MAutomationNode(root, PortReference());
        trackEvent->setAutomation(node);
        node->release();
        root->getNode()->addEvent(trackEvent);
        trackEvent->activate();
        node->getTrack()->getAutomation().setReadEnabled(true);
        lane = node->createTrackEvent(1);
        for (int32_t i = 0; i < kPoints; ++i)
            lane->getNode()->addEvent(new MParamEvent(double(i) * 0.01, valueOf(i), false));
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.1);
        view = new PAutoTrackView(lane, nullptr);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, kWidth, kHeight), false);
        bitmap = new UBitmap(UPoint(kWidth, kHeight));
        port = new UOffscreen(bitmap);
        port->focus();
    }
    ~Lane()
    {
        port->release();
        bitmap->release();
        view->release();
        scale->release();
        if (trackEvent->getTrack()->isConnected())
            trackEvent->deactivate();
        MProject::resetForTesting();
        root->release();
        device->release();
    }
    PDeviceNode* device = nullptr;
    MRoot* root = nullptr;
    MTrackEvent* trackEvent = nullptr;
    MAutomationNode* node = nullptr;
    MAutomationTrackEvent* lane = nullptr;
    PTimeScale* scale = nullptr;
    PAutoTrackView* view = nullptr;
    UBitmap* bitmap = nullptr;
    UOffscreen* port = nullptr;
};

void BM_AutomationLane(benchmark::State& state)
{
    Lane lane;
    const URect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        lane.view->drawEvents(*lane.port, all);
        benchmark::DoNotOptimize(lane.bitmap);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AutomationLane)->Unit(benchmark::kMicrosecond);

// The peer: the same points already in pixels, one polyline, the same pen.
void BM_PlainPolylinePeer(benchmark::State& state)
{
    Lane lane;
    UPolygon line(uint16_t(kPoints + 1));
    for (int32_t i = 0; i < kPoints; ++i) {
        const UPoint p(int32_t(i / 10), PAutoTrackView::valueToY(valueOf(i), kHeight, 1));
        i == 0 ? line.moveTo(p) : line.lineTo(p);
    }
    UPen pen(UColor{UColor::kBlue});
    pen.width = 2;
    for (auto _ : state) {
        lane.port->setPen(pen);
        lane.port->drawPolyline(line);
        benchmark::DoNotOptimize(lane.bitmap);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainPolylinePeer)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
