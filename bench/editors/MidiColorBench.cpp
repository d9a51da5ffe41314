// The colour of MIDI events by the editors' colour modes: 10^6 events per pass in each mode,
// against the peer, a plain lookup of a precomputed colour by the event's key (the same
// events, the same virtual read of the event, a colour returned by value). The allocation
// counter must stay at 0 in every mode.
#include "bench/CountedAllocations.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midi/PMidiColorMenu.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kEventsPerPass = 1000000;
// Must stay a power of two, as the loops wrap their index with `& (kDistinct - 1)`: event 4096 is
// event 0 again.
constexpr int32_t kDistinct = 4096;

struct Scene {
    Scene()
    {
        registerMidiEditors();
        // The null pointer ends the list. The benchmark's range 0 to 3 has one value for each of
        // the four names, so a mode added here needs a wider range there.
        const char* modes[] = {"Velocity", "Pitch", "Channel", "Part", nullptr};
        mode = new UStringListValue(modes);
        menu = new PMidiColorMenu(mode);
        root = new MRoot;
        context = new MEditContext(root);
        for (int32_t i = 0; i < kDistinct; ++i) {
            MMidiEvent* event = nullptr;
            // One event in eight is a controller, 512 of the 4096; the rest are notes.
            if (i % 8 == 7)
                event = new MMidiController(i % 128, (i * 7) % 128);
            else
                event = new MMidiNote((i * 5) % 128, (i * 3) % 128);
            event->setChannel(i % 16);
            // Every odd event carries a colour of its own. The controllers all have odd indices
            // (7, 15, 23), so each of them has one, while the notes are mixed.
            if (i % 2)
                event->getAttributes().setInt64(MEventImage::kColorAttribute, i * 977);
            events.push_back(event);
        }
        for (int32_t key = 0; key < 12; ++key)
            table[size_t(key)] = PMidiSetup::get().getColorSet(PMidiColorMenu::kPitchColors)->getColor(key);
    }
    UStringListValue* mode;
    PMidiColorMenu* menu;
    MRoot* root;
    MEditContext* context;
    std::vector<MMidiEvent*> events;
    std::array<UColor, 12> table;
};

Scene& scene()
{
    // Built by the first benchmark that asks, then shared and never freed, so its teardown is not
    // measured.
    static Scene* made = new Scene;
    return *made;
}

void eventColour(benchmark::State& state)
{
    Scene& s = scene();
    s.mode->setValue(int32_t(state.range(0)));
    // Read after the scene is built and the mode is set, so that their allocations do not count
    // against the colour lookup.
    const long before = allocations.load();
    for (auto _ : state) {
        // Summing uses every colour, so no lookup can be dropped as unused; the unsigned sum may
        // wrap without harm.
        uint32_t sink = 0;
        for (int32_t i = 0; i < kEventsPerPass; ++i)
            sink += s.menu->getEventColor(s.events[size_t(i & (kDistinct - 1))], s.context, 127).getRGB();
        benchmark::DoNotOptimize(sink);
    }
    // The total over all iterations, not an average, so even a single allocation shows.
    state.counters["allocations"] = double(allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kEventsPerPass);
}
BENCHMARK(eventColour)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void plainTableLookup(benchmark::State& state)
{
    Scene& s = scene();
    const long before = allocations.load();
    for (auto _ : state) {
        uint32_t sink = 0;
        for (int32_t i = 0; i < kEventsPerPass; ++i) {
            // Octaves share an entry: keys 60 and 72 both read colour 0, key 67 reads colour 7.
            const UColor colour = s.table[size_t(s.events[size_t(i & (kDistinct - 1))]->getKey() % 12)];
            sink += colour.getRGB();
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocations"] = double(allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kEventsPerPass);
}
BENCHMARK(plainTableLookup)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
