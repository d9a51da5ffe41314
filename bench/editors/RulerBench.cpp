// The ruler of a 2000 × 16 area in the musical and the Seconds format against the same
// port calls made directly. The peer replays, onto the same kind of offscreen, the calls
// that one ruler draw made (recorded once outside the timing): background, tick lines in
// their colours, fonts and label texts, so it times only the drawing; the ruler's figure
// adds the tick walk, the label rules and the texts of the times.
// And the lanes of an editor with 8 units: laid out, one cut and inserted again, against
// the same lane frames set directly.
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/TimeViewRegistration.h"
#include "transport/TGTransport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kWidth = 2000, kHeight = 16;

void setUpOnce()
{
    static const bool done = [] {
        registerTimeView();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)done;
}

struct Canvas {
    Canvas() : bitmap(new UBitmap(UPoint(kWidth, kHeight))), device(new UOffscreen(bitmap)) {}
    ~Canvas()
    {
        device->release();
        bitmap->release();
    }
    UBitmap* bitmap;
    UOffscreen* device;
};

// The calls a draw makes, kept to be made again.
struct Call {
    enum Kind { kBrush, kBrushColor, kFill, kPenColor, kMove, kLine, kFont, kText } kind;
    int32_t colour = 0;
    UBrush brush;
    UFont font;
    URect rect;
    UPoint point;
    std::string text;
};

class Recorder : public UOffscreen {
public:
    explicit Recorder(UBitmap* bitmap) : UOffscreen(bitmap) {}
    std::vector<Call> calls;
    void setBrush(const UBrush& brush) override
    {
        calls.push_back({Call::kBrush, 0, brush, {}, {}, {}, {}});
        UOffscreen::setBrush(brush);
    }
    void setBrushColor(int32_t colour) override
    {
        calls.push_back({Call::kBrushColor, colour, {}, {}, {}, {}, {}});
        UOffscreen::setBrushColor(colour);
    }
    void fillRect(const URect& rect) override
    {
        calls.push_back({Call::kFill, 0, {}, {}, rect, {}, {}});
        UOffscreen::fillRect(rect);
    }
    void setPenColor(int32_t colour) override
    {
        calls.push_back({Call::kPenColor, colour, {}, {}, {}, {}, {}});
        UOffscreen::setPenColor(colour);
    }
    void moveTo(const UPoint& to) override
    {
        calls.push_back({Call::kMove, 0, {}, {}, {}, to, {}});
        UOffscreen::moveTo(to);
    }
    void lineTo(const UPoint& to) override
    {
        calls.push_back({Call::kLine, 0, {}, {}, {}, to, {}});
        UOffscreen::lineTo(to);
    }
    void setFont(const UFont& font) override
    {
        calls.push_back({Call::kFont, 0, {}, font, {}, {}, {}});
        UOffscreen::setFont(font);
    }
    void drawText(const char* text, const UPoint& at) override
    {
        calls.push_back({Call::kText, 0, {}, {}, {}, at, text});
        UOffscreen::drawText(text, at);
    }
};

struct Ruler {
    explicit Ruler(int32_t format, double secondsPerPixel) : scale(new PTimeScale())
    {
        setUpOnce();
        scale->setDisplayFormat(format);
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setResolution(TTime(gSecondsDomain, secondsPerPixel).convertInto(scale->getScaleDomain()));
        view = new PTimeScaleView(URect(0, 0, kWidth, kHeight), 0);
        view->setTimeScale(scale);
    }
    ~Ruler()
    {
        view->release();
        scale->release();
    }
    PTimeScale* scale;
    PTimeScaleView* view;
};

void rulerDraw(benchmark::State& state, int32_t format, double secondsPerPixel)
{
    Ruler ruler(format, secondsPerPixel);
    Canvas canvas;
    const URect area(0, 0, kWidth, kHeight);
    for (auto _ : state)
        ruler.view->drawScale(*canvas.device, area);
    state.SetItemsProcessed(state.iterations() * kWidth);
}

void peerDraw(benchmark::State& state, int32_t format, double secondsPerPixel)
{
    Ruler ruler(format, secondsPerPixel);
    auto* bitmap = new UBitmap(UPoint(kWidth, kHeight));
    auto* recorder = new Recorder(bitmap);
    ruler.view->drawScale(*recorder, URect(0, 0, kWidth, kHeight));
    const std::vector<Call> calls = recorder->calls;
    recorder->release();
    bitmap->release();
    state.counters["calls"] = double(calls.size());
    Canvas canvas;
    UOffscreen& port = *canvas.device;
    for (auto _ : state)
        for (const Call& call : calls)
            switch (call.kind) {
            case Call::kBrush: port.setBrush(call.brush); break;
            case Call::kBrushColor: port.setBrushColor(call.colour); break;
            case Call::kFill: port.fillRect(call.rect); break;
            case Call::kPenColor: port.setPenColor(call.colour); break;
            case Call::kMove: port.moveTo(call.point); break;
            case Call::kLine: port.lineTo(call.point); break;
            case Call::kFont: port.setFont(call.font); break;
            case Call::kText: port.drawText(call.text.c_str(), call.point); break;
            }
    state.SetItemsProcessed(state.iterations() * kWidth);
}

// Bars of 2 s at 0.01 s a pixel: every grid line and beat labels.
void BM_RulerMusical2000(benchmark::State& state) { rulerDraw(state, kDomainMusical, 0.01); }
void BM_RulerMusical2000PeerSameCalls(benchmark::State& state) { peerDraw(state, kDomainMusical, 0.01); }
// 0.1 s a pixel: a tick every 20 pixels, a label every 100.
void BM_RulerSeconds2000(benchmark::State& state) { rulerDraw(state, kDomainSeconds, 0.1); }
void BM_RulerSeconds2000PeerSameCalls(benchmark::State& state) { peerDraw(state, kDomainSeconds, 0.1); }
BENCHMARK(BM_RulerMusical2000);
BENCHMARK(BM_RulerMusical2000PeerSameCalls);
BENCHMARK(BM_RulerSeconds2000);
BENCHMARK(BM_RulerSeconds2000PeerSameCalls);

class BenchUnit : public PEditUnitController {
public:
    CmObject* clone() const override { return new BenchUnit(); }
    int32_t getExtent() const override { return 200; }
    UView* createLaneContent(const URect& rect, int32_t, int32_t) override
    {
        return new UView(rect, "content");
    }
};

constexpr int32_t kLanes = 8;

// Cuts the fourth lane and inserts it back at its place each time; the separators are
// collected and added again by both operations, the space spread by layoutLanes.
void BM_EightLanesCutAndInserted(benchmark::State& state)
{
    setUpOnce();
    auto* editor = new PTimeEditController();
    std::vector<BenchUnit*> units;
    for (int32_t i = 0; i < kLanes; ++i) {
        units.push_back(new BenchUnit());
        editor->addUnit(units.back());
    }
    UView* root = editor->createView(URect(0, 0, 800, 20 + 16 + kLanes * 200 + 37));
    std::vector<UView*> lanes;
    PTimeEditController::collectLanes(editor->getLaneContainer(), lanes);
    editor->layoutLanes(editor->getLaneContainer(), lanes, false);
    PTimeEditController::addSeparators(editor->getLaneContainer(), lanes);
    for (auto _ : state) {
        BenchUnit* unit = units[3];
        editor->cutLane(unit);
        editor->insertLanes(3, {unit});
    }
    state.SetItemsProcessed(state.iterations() * 2);
    editor->setScrollView(nullptr);
    for (BenchUnit* unit : units)
        unit->release();
    editor->release();
    root->release();
}
BENCHMARK(BM_EightLanesCutAndInserted);

// The same frame changes (8 lanes moved and resized twice) made directly.
void BM_EightLanesPeerFramesSet(benchmark::State& state)
{
    auto* container = new UView(URect(0, 0, 800, kLanes * 200), "lanes");
    std::vector<UView*> lanes;
    for (int32_t i = 0; i < kLanes; ++i) {
        lanes.push_back(new UView(URect(0, i * 200, 800, i * 200 + 200), "lane"));
        container->addChild(lanes.back());
    }
    for (auto _ : state)
        for (int32_t pass = 0; pass < 2; ++pass)
            for (int32_t i = 0; i < kLanes; ++i) {
                const int32_t h = 200 + (pass ? 0 : 25);
                lanes[size_t(i)]->setFrame(URect(0, i * h, 800, i * h + h - 2), true);
            }
    state.SetItemsProcessed(state.iterations() * 2);
    container->release();
}
BENCHMARK(BM_EightLanesPeerFramesSet);

} // namespace

BENCHMARK_MAIN();
