#pragma once
// The update engine's model side over the score a frame shows: its lines, bars and staves,
// the re-spacing of a line's bars in place and the whole rebuild.

#include "score/editor/ScoreUpdateEngine.h"

#include <vector>

namespace lumetra {

class ScoreFrame;
class Score;
class Voice;

class ScoreFrameUpdates : public ScoreUpdateModel {
public:
    explicit ScoreFrameUpdates(ScoreFrame& frame) : frame_(frame) {}

    int32_t firstTick() const override;
    int32_t lastTick() const override;
    int32_t displayedStart() const override;
    int32_t displayedEnd() const override;
    bool pageMode() const override;
    bool printing() const override;
    bool rebuildPending() const override;
    void clearRebuildPending() override;
    int32_t barStart(int32_t tick) override;
    int32_t barEnd(int32_t tick) override;
    void allStaves(uint32_t out[4]) const override;
    int32_t lineCount() const override;
    int32_t lineOf(int32_t tick) const override;
    int32_t lineStart(int32_t line) const override;
    int32_t lineEnd(int32_t line) const override;
    ScRect lineRect(int32_t line) const override;
    ScRect elementArea(const ScMask& mask) const override;

    void resetLayoutMarkers() override {}
    void splitVoices(const ScMask&) override {}
    void layOutLinesFrom(int32_t) override {}
    bool recountLines() override { return false; }
    void tellStaves(const ScMask&) override {}
    // The model builds a staff's elements only for the whole score (the builder reads a
    // track into the unbroken first line); a laid-out line is not built again in place.
    bool rebuildStaves(const ScMask&) override { return false; }
    void relinkElements() override {}
    void updateLayoutMarkers(const ScMask&) override {}
    // The bars the range touches re-spaced, line by line, and the staves' extents measured.
    void spaceRange(const ScMask& mask, int32_t firstLine, bool aroundClasses) override;
    bool linesChanged() override { return false; }
    void replaceRange(const ScMask&, bool) override {}
    void respaceDisplayed() override;
    bool breaksStale() override { return false; }
    int32_t fitToView() override { return 0; }
    void relayoutDisplayed() override {}
    void rebuildAll(const ScMask* mask, uint16_t flags) override;
    void invalidate(const ScRect& rect) override;
    void invalidateAll() override;
    void holdUpdates(bool) override {}
    void selectionChanged() override {}
    void redrawNow() override {}
    void announceUpdateDone(const ScMask&) override {}
    void replaceElement(El*) override {}
    El* visibleAtSameTick(El*) override { return nullptr; }
    bool filtersOn() const override { return false; }
    ScRect elementRect(El* element) const override;
    void forEachSharedEvent(const ScMask& mask, int32_t& lastTick, void (*visit)(void*, const SharedEvent&),
                            void* data) override;
    El* elementOfEvent(const ScEventRef& event) override;
    int32_t elementTickOfEvent(const ScEventRef& event) override;
    void walkStaff(El* element, int32_t from, bool (*visit)(void*, const WalkedElement&), void* data) override;
    void widenToAnchors(ScMask&, El*) override {}
    int32_t tieChainLength(El* note) override;

private:
    Score* score() const;
    // The first staves of the lines, in order.
    std::vector<Voice*> lines() const;

    ScoreFrame& frame_;
};

} // namespace lumetra
