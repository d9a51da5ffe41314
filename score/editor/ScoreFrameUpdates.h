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
    // Each masked staff's notes, rests and chords of the range built again from its track in
    // the one line that holds the range, then the passes and chord layout over the range.
    // False (nothing changed) when the range crosses a line, a staff has more than one row a
    // line, or the range holds an element the builder does not make from notes.
    bool rebuildStaves(const ScMask& mask) override;
    void relinkElements() override {}
    void updateLayoutMarkers(const ScMask&) override {}
    // The bars the range touches re-spaced, line by line, and the staves' extents measured.
    void spaceRange(const ScMask& mask, int32_t firstLine, bool aroundClasses) override;
    // When a bar of the range measured wider or narrower: its line is filled anew.
    bool linesChanged() override { return widthsChanged_; }
    void replaceRange(const ScMask&, bool) override {}
    // The whole score made anew on the next idle pass.
    void respaceDisplayed() override;
    bool breaksStale() override { return false; }
    int32_t fitToView() override { return 0; }
    void relayoutDisplayed() override {}
    void rebuildAll(const ScMask* mask, uint16_t flags) override;
    void invalidate(const ScRect& rect) override;
    void invalidateAll() override;
    void holdUpdates(bool) override {}
    void selectionChanged() override;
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
    // The line header of the track that holds the whole range; none when no single one does.
    Voice* lineHeaderFor(int16_t track, int32_t from, int32_t to) const;
    // The first staves of the lines, in order.
    std::vector<Voice*> lines() const;

    // The natural widths of the range's bars, line by line, measured as they stand.
    std::vector<float> measureRange(const ScMask& mask);
    // The bars of the range spaced again in their lines, with the staves' extents.
    void respaceLines(const ScMask& mask);

    ScoreFrame& frame_;
    bool widthsChanged_ = false;
    // Set by a rebuild in place until the spacing that follows it.
    bool rebuilt_ = false;
    std::vector<float> widthsBefore_;
};

} // namespace lumetra
