// The layered segment reader: the overlaps a user meets (a segment inside another, one
// starting inside another, equal ranks, equal starts), a segment the source gives after a
// queued remainder it should beat, a long chain of hidden segments, and seeded sets of
// segments against a grid painted by rank, then sub-rank, the later start winning ties.
#include "model/playback/PLayeredSegmentReader.h"

#include <gtest/gtest.h>

#include "foundation/object/FAutoRelease.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/playback/tests/LayeredSegmentOracle.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Layer;
using test::Played;
using test::readAll;

struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::vector<Played> played;
};

TEST(LayeredSegmentReader, OverlapsComeOutWithTheHigherRankPlaying)
{
    // Layer: start, length, offset, rank, sub-rank. Played: layer index, start, end, offset.
    const Case cases[] = {
        {"apart", {{0, 1, 0, 0, 0}, {2, 1, 0, 0, 0}}, {{0, 0, 1, 0}, {1, 2, 3, 0}}},
        {"touching", {{0, 1, 0, 0, 0}, {1, 1, 0, 5, 0}}, {{0, 0, 1, 0}, {1, 1, 2, 0}}},
        {"a higher one inside: the rest resumes after it",
         {{0, 10, 0.5, 0, 0}, {2, 2, 0, 1, 0}},
         {{0, 0, 2, 0.5}, {1, 2, 4, 0}, {0, 4, 10, 4.5}}},
        {"a lower one starting inside and ending after",
         {{0, 5, 0, 1, 0}, {3, 5, 1, 0, 0}},
         {{0, 0, 5, 0}, {1, 5, 8, 3}}},
        {"a lower one wholly inside never plays", {{0, 10, 0, 1, 0}, {2, 2, 0, 0, 0}}, {{0, 0, 10, 0}}},
        {"the sub-rank decides between equal ranks",
         {{0, 10, 0, 2, 300}, {2, 2, 0, 2, 200}},
         {{0, 0, 10, 0}}},
        {"equal ranks: the later start wins", {{0, 5, 0, 0, 0}, {3, 5, 0, 0, 0}}, {{0, 0, 3, 0}, {1, 3, 8, 0}}},
        {"an equal start outranked: hidden until the other ends",
         {{0, 10, 0, 0, 0}, {0, 4, 0, 1, 0}},
         {{1, 0, 4, 0}, {0, 4, 10, 4}}},
        {"an equal start outranked by a longer one is hidden wholly",
         {{0, 4, 0, 0, 0}, {0, 10, 0, 1, 0}},
         {{1, 0, 10, 0}}},
        {"the remainder loses to a later, higher one",
         {{0, 10, 0, 0, 100}, {2, 2, 0, 3, 0}, {6, 2, 0, 3, 0}},
         {{0, 0, 2, 0}, {1, 2, 4, 0}, {0, 4, 6, 4}, {2, 6, 8, 0}, {0, 8, 10, 8}}},
        // The source gives C (start 2) only after B (1..3) is queued with A's remainder
        // from 3: read on, C is seen before B is handed out and wins from 2.
        {"a source segment starting before a queued remainder",
         {{0, 10, 0, 0, 100}, {1, 2, 0, 5, 0}, {2, 6, 0, 6, 0}},
         {{0, 0, 1, 0}, {1, 1, 2, 0}, {2, 2, 8, 0}, {0, 8, 10, 8}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readAll(c.layers), c.played);
    }
}

TEST(LayeredSegmentReader, ResetStartsOverFromTheSource)
{
    test::LayerSource source({{0, 4, 0, 0, 0}, {2, 4, 0, 1, 0}});
    test::LayerReader reader(&source);
    EXPECT_EQ(reader.getCutTime(), -1.0);
    PEvent* first = reader.next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reader.getCutTime(), 2.0);
    first->release();
    reader.reset();
    EXPECT_EQ(reader.getCutTime(), -1.0);
    EXPECT_EQ(reader.getQueuedCount(), 0);
    // The source stands where it was: from the first again, cut nowhere.
    std::vector<Played> again;
    while (PEvent* out = reader.next()) {
        again.push_back(test::played(out));
        out->release();
    }
    EXPECT_EQ(again, (std::vector<Played>{{0, 0, 2, 0}, {1, 2, 6, 0}}));
    // The end of the source stays the end: asking again does not start it over.
    EXPECT_EQ(reader.next(), nullptr);
    EXPECT_EQ(reader.next(), nullptr);
}

TEST(LayeredSegmentReader, ALongChainOfHiddenSegmentsDoesNotRunTheStackOut)
{
    // Each starts with the one before and outranks it: every one but the last is hidden.
    std::vector<Layer> chain;
    const int32_t count = 200000;
    for (int32_t i = 0; i < count; ++i)
        chain.push_back({0, 1.0 + i * 1e-5, 0, 0, i});
    const std::vector<Played> out = readAll(chain);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].layer, count - 1);
}

TEST(LayeredSegmentReader, SeededSetsPlayAsTheGridPaintsThem)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Layer> layers = test::seededLayers(seed, 2 + int32_t(seed % 49), 4);
        const std::vector<Played> out = readAll(layers);
        // In time order, apart, each inside its layer with the offset moved along.
        for (size_t i = 0; i < out.size(); ++i) {
            const Played& p = out[i];
            const Layer& l = layers[size_t(p.layer)];
            EXPECT_GT(p.end, p.start) << i;
            EXPECT_GE(p.start, l.start - 1e-9) << i;
            EXPECT_LE(p.end, l.start + l.length + 1e-9) << i;
            EXPECT_NEAR(p.offset - l.offset, p.start - l.start, 1e-9) << i;
            if (i > 0) {
                EXPECT_GE(p.start, out[i - 1].end - 1e-9) << i;
            }
        }
        EXPECT_EQ(test::paintOutput(out), test::paintGrid(layers));
    }
}

// A source still being filled, as a track's queue is during playback: it gives the layers
// that start before its horizon, and the test moves the horizon on.
class GrowingSource : public test::LayerSource {
public:
    explicit GrowingSource(std::vector<Layer> layers) : LayerSource(layers), layers_(std::move(layers)) {}
    PRankedSegment* nextAfter(PRankedSegment* previous) override
    {
        const size_t index = previous ? size_t(static_cast<test::LayerSegment*>(previous)->layer()) + 1 : 0;
        if (index >= layers_.size() || layers_[index].start >= horizon_)
            return nullptr;
        return LayerSource::nextAfter(previous);
    }
    double horizon() const override { return horizon_; }
    void setHorizon(double horizon) { horizon_ = horizon; }

private:
    std::vector<Layer> layers_;
    double horizon_ = 0.0;
};

// Reads what the reader gives at each horizon, moving it on by step until past end.
std::vector<Played> readGrowing(const std::vector<Layer>& layers, double step, double end)
{
    GrowingSource source(layers);
    test::LayerReader reader(&source);
    std::vector<Played> out;
    for (double horizon = 0.0; horizon <= end + step; horizon += step) {
        source.setHorizon(horizon);
        while (PEvent* segment = reader.next()) {
            out.push_back(test::played(segment));
            segment->release();
            EXPECT_LE(out.back().end, horizon) << "nothing comes out past what the source has given";
        }
    }
    source.setHorizon(std::numeric_limits<double>::infinity());
    while (PEvent* segment = reader.next()) {
        out.push_back(test::played(segment));
        segment->release();
    }
    return out;
}

TEST(LayeredSegmentReader, ASourceStillBeingFilledHoldsBackWhatALaterSegmentCouldWin)
{
    // A long take under a higher one the source gives only once its horizon passes 5: the
    // take comes out up to each horizon, never over the later one's stretch.
    const std::vector<Layer> layers = {{0, 10, 1, 0, 0}, {5, 2, 0, 1, 0}};
    EXPECT_EQ(readGrowing(layers, 2.0, 10.0),
              (std::vector<Played>{{0, 0, 2, 1}, {0, 2, 4, 3}, {0, 4, 5, 5}, {1, 5, 6, 0}, {1, 6, 7, 1}, {0, 7, 8, 8}, {0, 8, 10, 9}}));
    // Nothing given yet: none, and the reader asks again once there is.
    GrowingSource source(layers);
    test::LayerReader reader(&source);
    EXPECT_EQ(reader.next(), nullptr);
    source.setHorizon(0.5);
    FReleasedPtr<PEvent> first(reader.next());
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(test::played(first.get()), (Played{0, 0, 0.5, 1}));
    EXPECT_EQ(reader.next(), nullptr) << "the horizon at the queued rest's start: it waits";
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Layer> seeded = test::seededLayers(seed, 2 + int32_t(seed % 49), 4);
        EXPECT_EQ(test::paintOutput(readGrowing(seeded, 0.75, 12.0)), test::paintGrid(seeded));
    }
}

}} // namespace
} // namespace lumetra
