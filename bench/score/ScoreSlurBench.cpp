// 1,000 slurs, each over four chords of a staff, shaped automatically from their chords and
// drawn as elements (their record read, the chords walked, the curve's box, the painter)
// against the plainest loop of the same curve calls: one drawSlur a slur at the points and
// pen width the shaping gave. Both draw on a device that only counts its calls, so the ratio
// is the cost of shaping and of the element path.
#include "bench/NullDrawDevice.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/draw/ScoreCurves.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreSymbols.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Voice.h"
#include "score/symbols/Slurs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kSlurs = 1000;
constexpr int kChordsPerSlur = 4;
// Inside the device's coordinate range, as in the chord benchmark.
constexpr int kSpacing = 7;
constexpr int8_t kSteps[kChordsPerSlur] = {6, 4, 2, 5};

struct Staff {
    Staff()
    {
        registerScoreDraw();
        ScoreSymbols::prepare();
        setUnit(4);
        device = new bench::NullDrawDevice;
        header = new Voice(nullptr);
        header->stepHeight = 12;
        header->end = 480 * kSlurs * kChordsPerSlur;
        header->dims = ScDimInfo::forPercent(100);
        El* last = header;
        auto append = [&last](El* e) {
            e->insertAfter(last);
            last = e;
        };
        for (int s = 0; s < kSlurs; ++s) {
            const int32_t from = 480 * kChordsPerSlur * s;
            auto* record = new SlurData(SlurData::kStyleThin);
            record->autoShape = NewSlur::kAuto;
            auto* event = new MLineEvent();
            event->setKind(MScoreEvent::kSlur);
            event->setStart(from);
            event->setLength(480 * (kChordsPerSlur - 1));
            setScoreAttributes(event, record);
            record->release();
            const ScEventRef ref(event, nullptr);
            auto* slur = new NewSlur(&ref);
            slur->time = from;
            for (int c = 0; c < kChordsPerSlur; ++c) {
                const int i = s * kChordsPerSlur + c;
                auto* chord = new Chord;
                chord->x = float(kSpacing * i);
                chord->time = 480 * i;
                chord->duration = 480;
                chord->chordFlags = Chord::kNoteChord;
                chord->staff = header;
                append(chord);
                auto* note = new Note;
                note->time = chord->time;
                note->step = kSteps[c];
                note->staff = header;
                append(note);
                chord->attachAnchor = note;
                if (c == 0)
                    append(slur);
            }
            slurs.push_back(slur);
        }
        append(new VoiceEnd(nullptr));
        // The shapes the element path computes, for the bare calls.
        for (NewSlur* slur : slurs) {
            shape(slur);
            ScPoint p[3];
            slur->curve(p);
            curves.push_back({UPoint(p[0].x, p[0].y), UPoint(p[1].x, p[1].y),
                              UPoint(p[0].x + 2 * (p[2].x - p[0].x) / 3, p[0].y + 2 * (p[2].y - p[0].y) / 3),
                              UPoint(p[1].x + 2 * (p[2].x - p[1].x) / 3, p[1].y + 2 * (p[2].y - p[1].y) / 3)});
            widths.push_back(int16_t(slurPenWidth(*slur)));
        }
    }
    void shape(NewSlur* slur) const
    {
        ScLayoutContext context;
        context.staff = header;
        slur->prepareLayout(context);
    }
    bench::NullDrawDevice* device;
    Voice* header;
    std::vector<NewSlur*> slurs;
    std::vector<std::array<UPoint, 4>> curves;
    std::vector<int16_t> widths;
};

Staff& staff()
{
    static Staff s;
    return s;
}

void slursShapedAndDrawn(benchmark::State& state)
{
    Staff& s = staff();
    ScoreGraphics ctx(nullptr, s.device);
    const long fillsBefore = s.device->fills, linesBefore = s.device->lines;
    for (auto _ : state)
        for (NewSlur* slur : s.slurs) {
            s.shape(slur);
            drawElement(ctx, slur);
        }
    // The same device calls as the bare loop's, or the ratio compares different work.
    state.counters["fills/slur"] = double(s.device->fills - fillsBefore) / double(state.iterations() * kSlurs);
    state.counters["lines/slur"] = double(s.device->lines - linesBefore) / double(state.iterations() * kSlurs);
    state.SetItemsProcessed(state.iterations() * kSlurs);
}
BENCHMARK(slursShapedAndDrawn)->Unit(benchmark::kMicrosecond);

void bareCurveCalls(benchmark::State& state)
{
    Staff& s = staff();
    ScoreGraphics ctx(nullptr, s.device);
    const long fillsBefore = s.device->fills, linesBefore = s.device->lines;
    for (auto _ : state)
        for (size_t i = 0; i < s.curves.size(); ++i)
            drawSlur(ctx, s.curves[i].data(), s.widths[i]);
    state.counters["fills/slur"] = double(s.device->fills - fillsBefore) / double(state.iterations() * kSlurs);
    state.counters["lines/slur"] = double(s.device->lines - linesBefore) / double(state.iterations() * kSlurs);
    state.SetItemsProcessed(state.iterations() * kSlurs);
}
BENCHMARK(bareCurveCalls)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
