// Drawing the marker row of a project with 2,000 markers (every tenth a cycle marker two
// markers long), a 4,000 x 25 row at 0.01 s a pixel, against its honest peer: the same
// bars, lines and texts (number and name in the same boxes, the same font, the cycles'
// text clipped the same way) drawn straight into the same offscreen from precomputed
// rectangles. The ratio is the row's own cost: walking the track, mapping times to pixels
// and choosing colours. Measured: 6,774 us against 5,937 us, a ratio of 1.14.
#include "editors/timeview/PTimeScale.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/tracks/markers/MarkerViewsRegistration.h"
#include "project/tracks/markers/PMarkerTrackView.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kMarkers = 2000;
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 25;
// Seconds between neighbouring markers. At the 0.01 s a pixel set on the scale below they lie 2
// pixels apart, so their texts overlap heavily.
constexpr double kSpacing = 0.02;

// The scene both benchmarks draw. Each builds its own before its timed loop and drops it
// afterwards, so neither setup nor teardown counts. The peer uses the view and context only to
// work out positions, then draws into the port.
struct Row {
    Row()
    {
        // A function-local static, so the registration runs once however many rows are built; the
        // comma expression only gives it a value to store.
        static const bool registered = (registerMarkerViews(), true);
        (void)registered;
        root = new MRoot(nullptr, "Bench");
        root->setLength(1000.0);
        track = root->getMarkerDevice()->getTrack();
        const TTimeDomain& domain = track->getDomain();
        for (int32_t i = 0; i < kMarkers; ++i) {
            const double at = 1.0 + double(i) * kSpacing;
            char name[32];
            std::snprintf(name, sizeof name, "Marker %d", i);
            MMarkerEvent* marker = nullptr;
            if (i % 10 == 9) {
                auto* cycle = new MRangeMarkerEvent;
                // The length is the difference of two converted times, not a converted 0.04 s,
                // which stays right where the track's units do not run evenly against seconds. For
                // i = 9 the cycle runs from 1.18 s to 1.22 s, 4 pixels.
                cycle->setLength(gSecondsDomain.convertValue(at + 2 * kSpacing, domain) -
                                 gSecondsDomain.convertValue(at, domain));
                // Cycles count 1, 2, 3 from i = 9, 19, 29, while plain markers take i + 3, so the
                // two series share some numbers.
                cycle->setID(i / 10 + 1);
                marker = cycle;
            } else {
                marker = new MMarkerEvent;
                marker->setID(i + 3);
            }
            marker->setStart(gSecondsDomain.convertValue(at, domain));
            marker->setName(name);
            track->getNode()->addEvent(marker);
        }
        rootContext = new MEditContext(root);
        context = new MEditContext(rootContext, track);
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
        view = new PMarkerTrackView(track, context);
        view->setTimeScale(scale);
        view->setFrame(URect(0, 0, kWidth, kHeight), false);
        bitmap = new UBitmap(UPoint(kWidth, kHeight));
        port = new UOffscreen(bitmap);
        port->focus();
    }
    // Releases run from user to used: the port before its bitmap, the view before its scale and
    // context, the inner context before the outer. The track came from the root's marker device
    // and is not released here.
    ~Row()
    {
        port->release();
        bitmap->release();
        view->release();
        scale->release();
        context->release();
        rootContext->release();
        MProject::resetForTesting();
        root->release();
    }
    MRoot* root = nullptr;
    MMarkerTrackEvent* track = nullptr;
    MEditContext* rootContext = nullptr;
    MEditContext* context = nullptr;
    PTimeScale* scale = nullptr;
    PMarkerTrackView* view = nullptr;
    UBitmap* bitmap = nullptr;
    UOffscreen* port = nullptr;
};

void BM_MarkerRow(benchmark::State& state)
{
    Row row;
    const URect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        // Called directly on the view with the whole row as the area, so each pass draws the full
        // width.
        row.view->drawEvents(*row.port, all);
        benchmark::DoNotOptimize(row.bitmap);
    }
    state.SetItemsProcessed(state.iterations() * kMarkers);
}
BENCHMARK(BM_MarkerRow)->Unit(benchmark::kMicrosecond);

// The peer: every marker's rectangles and texts worked out once, then drawn directly.
void BM_DirectRectanglesAndTextsPeer(benchmark::State& state)
{
    Row row;
    struct Shape {
        URect rect;
        bool cycle;
        std::string id;
        std::string name;
    };
    // Filled once before timing. The texts are held as strings, so the timed loop reads no event.
    std::vector<Shape> shapes;
    MAccessor* events = row.track->createAccessor(MAccessor::kRead);
    events->first();
    while (MEvent* event = events->next()) {
        // The cast holds because the constructor puts only plain and range markers on this track.
        auto* marker = static_cast<MMarkerEvent*>(event);
        const bool cycle = marker->isA("MRangeMarkerEvent");
        const int32_t left = row.view->xOfGlobal(row.context->eventStartToGlobal(marker));
        // Only a cycle's right edge is drawn; for a plain marker kWidth is a filler that the loop
        // below never reads.
        const int32_t right = cycle ? row.view->xOfGlobal(row.context->eventEndToGlobal(marker)) : kWidth;
        shapes.push_back(
            {URect(left, 2, right, kHeight - 2), cycle, std::to_string(marker->getID()), marker->getName()});
    }
    events->release();
    UScheme scheme;
    UFont font = scheme.getFont(2);
    font.setColor(UColor(0));
    for (auto _ : state) {
        row.port->setFont(font);
        for (const Shape& s : shapes) {
            const URect& r = s.rect;
            if (s.cycle) {
                row.port->setBrushColor(10);
                row.port->fillRect(URect(r.left, r.top, r.left + 2, r.bottom));
                row.port->fillRect(URect(r.right, r.top, r.right + 2, r.bottom));
                // With top 2 and bottom 23 the middle is 12, so the bar covers rows 11 to 13, two
                // pixels thick.
                const int32_t middle = (r.top + r.bottom) / 2;
                row.port->fillRect(URect(r.left, middle - 1, r.right, middle + 1));
                URect clip;
                row.port->getClipRect(clip);
                const URect text(r.left + 3, r.top + 1, r.right, r.bottom);
                // Intersecting with the port's present clip keeps the text from reaching beyond
                // it. A cycle 4 pixels wide leaves a strip of 1 pixel, as the text starts 3 in.
                URect clipped = text;
                clipped.intersect(clip);
                row.port->setClipRect(clipped);
                row.port->drawTextInRect(s.name.c_str(), text, 0x11, 0);
                row.port->drawTextInRect(s.id.c_str(), text, 0x21, 0);
                // Puts back the clip read above; without it all later markers would be cut to this
                // cycle's strip.
                row.port->setClipRect(clip);
            } else {
                row.port->setBrushColor(18);
                row.port->fillRect(URect(r.left, r.top, r.left + 2, r.bottom));
                // A fixed box 50 pixels wide with no clip of its own, so it runs across about 25
                // following markers.
                const URect box(r.left + 3, r.top + 1, r.left + 53, r.bottom);
                row.port->drawTextInRect(s.id.c_str(), box, 0x21, 0);
                row.port->drawTextInRect(s.name.c_str(), box, 0x11, 0);
            }
        }
        benchmark::DoNotOptimize(row.bitmap);
    }
    // Counts markers as the row's benchmark does, so the two item rates compare directly.
    state.SetItemsProcessed(state.iterations() * kMarkers);
}
BENCHMARK(BM_DirectRectanglesAndTextsPeer)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
