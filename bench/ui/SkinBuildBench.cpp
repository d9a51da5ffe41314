// The skin builder: a template of 500 controls (labels, sliders, knobs, buttons, text
// displays, each with its own rect) built for a client that answers no values, against the
// peer: the same 500 controls made in code with the same rects into the same kind of base
// view. The ratio is what the builder adds per control (the element walk, the value
// questions, the finishing steps). And 100 film-strip animations stepped as one idle pass
// does it, each drawing its frame into an offscreen, as a share of the 16.7 ms tick.
#include "ui/controls/UAnimation.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIWizard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Fills the 800 by 600 base view exactly as controlRect lays it out, 25 rows of 20; a larger count
// would run past the bottom edge.
constexpr int kControls = 500;
constexpr int kAnimations = 100;

// Answers null for every name asked, which the peer matches by passing a null value to its
// sliders, knobs, buttons and text displays.
class SilentClient : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

// Cells are 40 by 24 pixels and each control covers 36 by 20 of its cell. Control 499 sits in
// column 19, row 24, so its rect is 760,576,796,596 and still lies inside the view.
URect controlRect(int i) { return URect((i % 20) * 40, (i / 20) * 24, (i % 20) * 40 + 36, (i / 20) * 24 + 20); }

// A size attribute holds left, top, width and height, not right and bottom, so the literal 36,20
// must stay equal to the extent of controlRect's rects. Control 21 becomes a slider with
// size='40,24,36,20'.
std::string templateText()
{
    std::string s = "<skin><templates><template name='Big' size='0,0,800,600'>";
    // The order must match the cases of the switch in the peer, or the two benchmarks build
    // different mixes of controls.
    const char* kinds[] = {"label", "slider", "knob", "button", "text"};
    for (int i = 0; i < kControls; ++i) {
        const URect r = controlRect(i);
        s += std::string("<") + kinds[i % 5] + " name='c" + std::to_string(i) + "' title='C' size='" +
             std::to_string(r.left) + "," + std::to_string(r.top) + ",36,20'/>";
    }
    return s + "</template></templates></skin>";
}

void prepare()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static initialiser keeps registration and the template text to one run per
    // process.
    static const bool done = [] {
        registerSkin();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UIWizard::instance().addDescriptionText(templateText().c_str());
        return true;
    }();
    (void)done;
}

void BM_BuildTemplateOf500Controls(benchmark::State& state)
{
    prepare();
    SilentClient client;
    for (auto _ : state) {
        UView* view = UIWizard::instance().createView("Big", &client);
        benchmark::DoNotOptimize(view);
        // The release stays inside the timed loop here and in the peer, so both figures include
        // the teardown.
        view->release();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_BuildTemplateOf500Controls)->Unit(benchmark::kMicrosecond);

void BM_BuildTemplateOf500ControlsPeer_MadeInCode(benchmark::State& state)
{
    prepare();
    // Read only after prepare, which installs the scheme.
    UScheme* scheme = UScheme::getCurrentScheme();
    for (auto _ : state) {
        auto* base = new UBaseView(URect(0, 0, 800, 600), 0, "Big");
        for (int i = 0; i < kControls; ++i) {
            const URect r = controlRect(i);
            UView* view = nullptr;
            switch (i % 5) {
            case 0: view = new ULabel(r, "C", 0, 0); break;
            case 1: view = new USlider(r, 0, nullptr); break;
            case 2: view = new UKnob(r, 0, nullptr); break;
            case 3: view = scheme->createControl(0, r, 0, nullptr, "C"); break;
            default: view = new UTextDisplay(r, 0, nullptr, "C", -1); break;
            }
            view->setName("C");
            // The loop releases only the base, never the children it has added.
            base->addChild(view);
        }
        benchmark::DoNotOptimize(base);
        base->release();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_BuildTemplateOf500ControlsPeer_MadeInCode)->Unit(benchmark::kMicrosecond);

void BM_Step100FilmStripAnimations(benchmark::State& state)
{
    prepare();
    // The source is 992 pixels high: 31 frames of 32 pixels stacked vertically.
    auto* source = new UDIBitmap(UPoint(32, 32 * 31), 32);
    auto* strip = new UFilmStrip(source, 31, UFilmStrip::kVertical, 20, 0);
    // Room for ten by ten tiles of 32 pixels, one for each animation.
    auto* target = new UBitmap(UPoint(320, 320));
    target->fillColor(UColor(uint32_t(0x808080)));
    auto* device = new UOffscreen(target);
    std::vector<UView*> views;
    std::vector<UFilmStripAnimation*> animations;
    for (int i = 0; i < kAnimations; ++i) {
        views.push_back(new UView(URect(0, 0, 32, 32), nullptr));
        animations.push_back(new UFilmStripAnimation(views.back(), strip));
        animations.back()->setRepeat(1);
        animations.back()->prepare();
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kAnimations; ++i) {
            UFilmStripAnimation* animation = animations[size_t(i)];
            animation->step();
            // Animation 37 draws in column 7, row 3, at 224,96,256,128, so no two animations share
            // a tile.
            const URect at((i % 10) * 32, (i / 10) * 32, (i % 10) * 32 + 32, (i / 10) * 32 + 32);
            animation->draw(device, at, at, 4);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A percentage, not a fraction: a mean pass of 1 ms gives 6.
    state.counters["share_of_tick_percent"] = 100.0 * seconds / double(state.iterations()) / (1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * kAnimations);
    // Users go before what they were built on: animations before views and strip, the offscreen
    // before its bitmap, the strip before its source.
    for (UFilmStripAnimation* animation : animations)
        animation->release();
    for (UView* view : views)
        view->release();
    device->release();
    target->release();
    strip->release();
    source->release();
}
BENCHMARK(BM_Step100FilmStripAnimations)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
