#pragma once
// The layered segment reader's test bench: layers given as numbers, a source over them, a
// reader whose output segments name their layer, and the oracle: a fine grid on which each
// cell shows the layer that covers its middle with the highest rank, then sub-rank, the
// later start (then the later layer) winning ties. The tests and the benchmark share it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "model/playback/PLayeredSegmentReader.h"

namespace lumetra::test {

inline constexpr double kStep = 1.0 / 128.0;

struct Layer {
    double start;
    double length;
    double offset;
    int32_t rank;
    int32_t subRank;
};

// An output segment: which layer plays, from when to when, with what offset.
struct Played {
    int32_t layer;
    double start;
    double end;
    double offset;
    bool operator==(const Played& other) const
    {
        auto near = [](double a, double b) { return a - b < 1e-9 && b - a < 1e-9; };
        return layer == other.layer && near(start, other.start) && near(end, other.end) &&
               near(offset, other.offset);
    }
};

class LayerSegment : public PRankedSegment {
public:
    explicit LayerSegment(int32_t layer) : layer_(layer) {}
    LayerSegment(const LayerSegment&) = default;
    CmObject* clone() const override { return new LayerSegment(*this); }
    int32_t layer() const { return layer_; }

private:
    int32_t layer_;
};

inline Played played(PEvent* out)
{
    auto* segment = static_cast<LayerSegment*>(out);
    return {segment->layer(), segment->getTime(), segment->getEnd(), segment->getOffset()};
}

// The layers in the order given (which must be by start).
class LayerSource : public PRankedSegmentSource {
public:
    explicit LayerSource(std::vector<Layer> layers) : layers_(std::move(layers)) {}
    PRankedSegment* nextAfter(PRankedSegment* previous) override
    {
        const size_t index = previous ? size_t(static_cast<LayerSegment*>(previous)->layer()) + 1 : 0;
        if (index >= layers_.size())
            return nullptr;
        const Layer& l = layers_[index];
        auto* segment = new LayerSegment(int32_t(index));
        segment->setTime(l.start);
        segment->setLength(l.length);
        segment->setOffset(l.offset);
        segment->setRank(l.rank);
        segment->setSubRank(l.subRank);
        return segment;
    }

private:
    std::vector<Layer> layers_;
};

class LayerReader : public PLayeredSegmentReader {
public:
    using PLayeredSegmentReader::PLayeredSegmentReader;

protected:
    PEvent* createSegment(PRankedSegment* segment) override
    {
        return new LayerSegment(static_cast<LayerSegment*>(segment)->layer());
    }
};

inline std::vector<Played> readAll(const std::vector<Layer>& layers)
{
    LayerSource source(layers);
    LayerReader reader(&source);
    std::vector<Played> out;
    while (PEvent* segment = reader.next()) {
        out.push_back(played(segment));
        segment->release();
    }
    return out;
}

// Layers on a grid of 1/128 s (sums of such times are exact), started within startSteps
// steps (8 s) and up to 2.3 s long, ranks 0..ranks-1 and
// distinct sub-ranks 100 apart, by start.
inline std::vector<Layer> seededLayers(uint32_t seed, int32_t count, int32_t ranks, uint32_t startSteps = 1024)
{
    std::mt19937 random(seed);
    std::vector<int32_t> subRanks(static_cast<size_t>(count));
    std::iota(subRanks.begin(), subRanks.end(), 0);
    std::shuffle(subRanks.begin(), subRanks.end(), random);
    std::vector<Layer> layers;
    for (int32_t i = 0; i < count; ++i)
        layers.push_back({kStep * double(random() % startSteps), kStep * double(1 + random() % 300),
                          kStep * double(random() % 128), int32_t(random() % uint32_t(ranks)),
                          subRanks[size_t(i)] * 100});
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.start < b.start; });
    return layers;
}

// Half the layers' step: every cell's middle lies clear of a boundary.
inline constexpr double kCell = kStep / 2.0;

inline size_t cellCount(double end) { return size_t(std::ceil(end / kCell)) + 1; }

// The grid walk: each cell gets the best of the layers that cover its middle (-1: none).
// Layers come in by start and leave once ended.
inline std::vector<int32_t> paintGrid(const std::vector<Layer>& layers)
{
    double last = 0.0;
    for (const Layer& l : layers)
        last = std::max(last, l.start + l.length);
    std::vector<int32_t> cells(cellCount(last), -1);
    std::vector<int32_t> active;
    size_t nextIn = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        const double t = (double(c) + 0.5) * kCell;
        while (nextIn < layers.size() && layers[nextIn].start <= t)
            active.push_back(int32_t(nextIn++));
        std::erase_if(active, [&](int32_t i) { return layers[size_t(i)].start + layers[size_t(i)].length <= t; });
        int32_t best = -1;
        for (int32_t i : active) {
            const Layer& l = layers[size_t(i)];
            if (best < 0) {
                best = i;
                continue;
            }
            const Layer& b = layers[size_t(best)];
            // Later layers start no earlier: on equal ranks the later one wins.
            if (l.rank > b.rank || (l.rank == b.rank && l.subRank >= b.subRank))
                best = i;
        }
        cells[c] = best;
    }
    return cells;
}

inline std::vector<int32_t> paintOutput(const std::vector<Played>& out)
{
    double last = 0.0;
    for (const Played& p : out)
        last = std::max(last, p.end);
    std::vector<int32_t> cells(cellCount(last), -1);
    for (const Played& p : out)
        for (size_t c = size_t(std::max(0.0, std::floor(p.start / kCell))); c < cells.size(); ++c) {
            const double t = (double(c) + 0.5) * kCell;
            if (t >= p.end)
                break;
            if (t >= p.start)
                cells[c] = p.layer;
        }
    return cells;
}

} // namespace lumetra::test
