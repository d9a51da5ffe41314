#pragma once
// Staves of the score benchmarks: every bar of each staff four chromatic eighths, a triplet
// run of three and a chord of four, built in 4/4 and run through the passes of a rebuild.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScorePasses.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "score/settings/ScMeasureGrid.h"

#include <memory>
#include <vector>

namespace lumetra::bench {

constexpr int32_t kBar = 1920;
constexpr uint16_t kWhole = ScoreBuilder::kFromScoreStart | ScoreBuilder::kFullRebuild;

// One bar of a staff: four chromatic eighths, a triplet run of three (without `triplets` a
// quarter) and a chord of four.
inline void addBar(MMidiPartEvent* part, int32_t bar, int32_t staff, bool triplets = true)
{
    const int32_t at = bar * kBar;
    const int32_t base = 48 + 7 * staff;
    const auto note = [part](int32_t start, int32_t length, int32_t pitch) {
        auto* n = new MMidiNote(pitch, 100);
        n->setStart(start);
        n->setLength(length);
        part->getNode()->addEvent(n);
    };
    for (int32_t i = 0; i < 4; ++i)
        note(at + i * 240, 240, base + (bar + i) % 12);
    for (int32_t i = 0; i < (triplets ? 3 : 1); ++i)
        note(at + 960 + i * 160, triplets ? 160 : 480, base + 2 * i + 1);
    for (const int32_t p : {0, 2, 4, 5})
        note(at + 1440, 480, base + p);
}

// A project root of `bars` bars and the score over the contexts of its parts, opened in 4/4
// with the bar map built, as the score window opens it; the score's reading parts and the
// root are let go with it.
struct BenchScore {
    explicit BenchScore(int32_t bars)
    {
        root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(bars * 4.0);
    }
    BenchScore(const BenchScore&) = delete;
    BenchScore& operator=(const BenchScore&) = delete;
    ~BenchScore()
    {
        if (score)
            score->release();
        context.reset();
        for (MContext* part : parts)
            part->release();
        MProject::resetForTesting();
        root->release();
    }
    // A new MIDI track of the root holding one part of `bars` bars from 0.
    MMidiPartEvent* addTrackWithPart(int32_t bars)
    {
        MMidiTrackEvent* track = MMidiTrackEvent::create(root);
        root->getNode()->addEvent(track);
        auto* part = new MMidiPartEvent("Part", track->getDomain());
        part->setStart(0);
        part->setLength(double(bars) * kBar);
        track->getNode()->addEvent(part);
        MContext top(root);
        MContext onTrack(top, track);
        parts.push_back(new MContext(onTrack, part));
        return part;
    }
    // The score over the parts added so far.
    void open()
    {
        context = std::make_unique<ScoreContext>(parts, &frame);
        score = new Score(&frame, context.get());
        score->init(0);
        score->createStaves(score->shownStart);
        signatures = std::make_unique<test::FakeSignatures>(std::vector<test::FakeSignatures::Change>{{0, 4, 4}});
        ScTimeMapSource source;
        source.signatures = signatures.get();
        source.startTick = score->rangeStart;
        source.endTick = score->rangeEnd;
        score->barMap.rebuild(source);
        ScMeasureGrid::instance().reset();
    }

    test::RecordingFrame frame;
    MRoot* root = nullptr;
    std::vector<MContext*> parts;
    std::unique_ptr<ScoreContext> context;
    std::unique_ptr<test::FakeSignatures> signatures;
    Score* score = nullptr;
};

struct BenchStaves : BenchScore {
    BenchStaves(int32_t bars, int32_t staves) : BenchScore(bars)
    {
        for (int32_t s = 0; s < staves; ++s) {
            MMidiPartEvent* part = addTrackWithPart(bars);
            for (int32_t b = 0; b < bars; ++b)
                addBar(part, b, s);
        }
        open();
    }
    void buildAll()
    {
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            staff->clearElements();
            ScoreBuilder(score, staff, score->shownStart, score->rangeEnd, kWhole).build();
        }
    }
    void passes()
    {
        runRebuildPasses(*score, nullptr, score->shownStart, score->rangeEnd, true);
        layOutChords(*score, nullptr);
    }
};

} // namespace lumetra::bench
