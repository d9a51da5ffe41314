// The score's bar map and traversal. A sequential findBar walks from the bar it found last,
// so a call costs the same over 10 000 bars as over the first 100 (compare the two per-call
// times). A traversal of 100 000 elements against the plainest walk over the same list: the
// links followed and the Deleted flag tested, without a visitor.
#include "score/model/ElVisitor.h"
#include "score/model/ScTimeMap.h"
#include "score/model/Score.h"
#include "score/model/ScoreRegistration.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace lumetra;

// Bars that change signature every bar, so the map holds one element per bar.
std::vector<lumetra::test::FakeSignatures::Change> everyBarChanges(int32_t bars)
{
    std::vector<lumetra::test::FakeSignatures::Change> changes;
    for (int32_t bar = 0; bar < bars; ++bar)
        changes.push_back({bar * 1920, int16_t(bar % 2 ? 2 : 4), int16_t(bar % 2 ? 2 : 4)});
    return changes;
}

// Every bar of the map in order, a few lookups in each, as building and layout ask.
void BM_FindBarSequential(benchmark::State& state)
{
    const int32_t bars = int32_t(state.range(0));
    lumetra::test::FakeSignatures signatures(everyBarChanges(bars));
    ScTimeMap map;
    map.init(nullptr);
    ScTimeMapSource source;
    source.signatures = &signatures;
    source.endTick = bars * 1920;
    map.rebuild(source);
    if (map.count() != bars)
        state.SkipWithError("the map does not hold one element per bar");
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t t = 0; t < bars * 1920; t += 480)
            found += map.findBar(t)->barNumber;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * bars * 4);
}
BENCHMARK(BM_FindBarSequential)->Arg(100)->Arg(10000);

class Element : public El {
public:
    explicit Element(int32_t at) { time = at; }
    CmObject* clone() const override { return new Element(*this); }
    bool accept(ElVisitor& visitor) override { return visitor.visitNote(this); }
    int16_t getKind() const override { return kElNote; }
};

class CountingVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    bool visitNote(El* element) override
    {
        sum += element->time;
        return true;
    }
    int64_t sum = 0;
};

constexpr int32_t kElements = 100000;

struct OneStaff {
    OneStaff()
    {
        score.shownStart = 0;
        score.shownEnd = kElements;
        auto* staff = new Voice(&score);
        staff->end = kScoreNoTime;
        auto* listEnd = new VoiceEnd(&score);
        listEnd->insertAfter(staff);
        El* last = staff;
        for (int32_t i = 0; i < kElements; ++i) {
            auto* e = new Element(i);
            if (i % 10 == 0)
                e->flags |= El::kDeleted;
            e->insertAfter(last);
            last = e;
        }
        score.firstStaff = staff;
    }
    Score score{nullptr, nullptr};
};

void BM_Traverse(benchmark::State& state)
{
    OneStaff staff;
    for (auto _ : state) {
        CountingVisitor visitor(&staff.score);
        traverse(staff.score, visitor);
        benchmark::DoNotOptimize(visitor.sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Traverse);

// The peer: the same list walked by its links, the Deleted ones passed by.
void BM_PlainListWalk(benchmark::State& state)
{
    OneStaff staff;
    for (auto _ : state) {
        int64_t sum = 0;
        for (El* e = staff.score.firstStaff->next; !e->isListEnd(); e = e->next)
            if (!(e->flags & El::kDeleted))
                sum += e->time;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlainListWalk);

} // namespace

int main(int argc, char** argv)
{
    lumetra::registerScore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
