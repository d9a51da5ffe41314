// The MIDI functions on one part of 100,000 notes (Quantize, Legato, and Restrict
// Polyphony with 4 voices over chords of 6), each collecting its commands without
// committing them, against the plain walk of the same notes through a read accessor.
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiNoteFunctions.h"
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"
#include "editors/midieditors/functions/MidiFunctionsRegistration.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "transport/TTimeDomain.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumetra;

constexpr int32_t kNotes = 100000;

// A project with one MIDI track holding one musical part of notes: `chord` notes per
// start, the starts 130 ticks apart (off the sixteenth grid).
struct Project {
    explicit Project(int32_t chord)
    {
        // The comma expression runs the registration and yields true, so the static's
        // initialisation does it once per process, however many projects are built.
        static const bool registered = (registerMidiFunctions(), true);
        (void)registered;
        root = new MRoot(nullptr, "Bench");
        track = new MMidiTrackEvent(root, PortReference(), "Keys");
        root->getNode()->addEvent(track);
        part = new MMidiPartEvent("Part", TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
        // Sized for one note per start, where the last starts at 99999 * 130 = 12,999,870. Chords
        // fill only the front of the part.
        part->setLength(double(kNotes) * 130.0);
        track->getNode()->addEvent(part);
        for (int32_t i = 0; i < kNotes; ++i) {
            auto* note = new MMidiNote(36 + i % 48, 100);
            // The integer division puts a chord on one start: with 6, notes 0 to 5 start at 0 and
            // notes 6 to 11 at 130. The last chord has only four notes, as 100,000 is no multiple
            // of 6.
            note->setStart(double(i / chord) * 130.0);
            // Longer than the gap between starts, so notes overlap: at 390 those from 0, 130, 260
            // and 390 all sound.
            note->setLength(400.0);
            part->getNode()->addEvent(note);
        }
        top = new MEditContext(root, root->getNode());
        trackContext = new MEditContext(top, track);
        partContext = new MEditContext(trackContext, part);
    }
    ~Project()
    {
        // Released from the innermost context outwards, since each was built on the one before it;
        // the project state is reset only after the root is released.
        partContext->release();
        trackContext->release();
        top->release();
        root->release();
        MProject::resetForTesting();
    }
    // Each iteration gets a fresh transaction and scope, and nothing is committed, so every pass
    // meets the same unchanged notes. Building and destroying both is part of the measured time.
    // The scope is declared second, so it goes before the transaction it was given.
    template <class Function>
    void run(benchmark::State& state, Function function)
    {
        for (auto _ : state) {
            MEditTransaction transaction(root);
            MidiFunctionScope scope(transaction, *partContext, *part, false, nullptr);
            function(scope);
            benchmark::DoNotOptimize(transaction.isEmpty());
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kNotes);
    }
    MRoot* root = nullptr;
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* top = nullptr;
    MEditContext* trackContext = nullptr;
    MEditContext* partContext = nullptr;
};

void plainWalk(benchmark::State& state)
{
    Project project(1);
    for (auto _ : state) {
        double sum = 0;
        // Creating and releasing the accessor is timed too, as part of what a walk costs.
        MAccessor* accessor = project.part->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        while (MEvent* event = accessor->next())
            sum += event->getStart() + event->getLength();
        accessor->release();
        benchmark::DoNotOptimize(sum);
    }
    // Counted in notes, as in `run`, so the items per second of the walk and the functions compare
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kNotes);
}
BENCHMARK(plainWalk)->Unit(benchmark::kMillisecond);

void quantize(benchmark::State& state)
{
    Project project(1);
    project.run(state, [](MidiFunctionScope& scope) { quantizeNotes(scope, false); });
}
BENCHMARK(quantize)->Unit(benchmark::kMillisecond);

void legatoNotes(benchmark::State& state)
{
    Project project(1);
    project.run(state, [](MidiFunctionScope& scope) { legato(scope); });
}
BENCHMARK(legatoNotes)->Unit(benchmark::kMillisecond);

void restrictToFourVoices(benchmark::State& state)
{
    // Six notes per start exceed the four voices everywhere but in the short last chord, which
    // still overlaps earlier ones. With one note per start at most four would sound together, and
    // nothing would be over the limit.
    Project project(6);
    project.run(state, [](MidiFunctionScope& scope) { restrictPolyphony(scope, 4); });
}
BENCHMARK(restrictToFourVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
