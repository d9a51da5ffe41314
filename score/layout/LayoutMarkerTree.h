#pragma once
// A score's page layout as a small tree of markers, independent of the notes: the bar
// markers of every bar in time order, and the systems (lines), each with its staff markers
// and pointing at its first and last bar. The systems' bars, taken in order, partition the
// bar list; within a line each bar's x is the sum of the widths before it.

#include "foundation/object/FShared.h"
#include "score/layout/Xmarker.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class Score;
class ScoreFrameState;

// The score's staff numbers in order: 2 × the track's position, plus 1 for the lower staff
// of a track on two staves.
std::vector<int16_t> scoreStaffNumbers(const Score& score);

class LayoutMarkerTree : public FShared {
    LUMETRA_DECLARE_CLASS(LayoutMarkerTree, FShared)
public:
    static constexpr float kNewPageWidth = 32767.0f;
    static constexpr int16_t kRowHeight = 25;
    // The engine's default staff distance at 100 %, in staff units.
    static constexpr float kDefaultStaffDistance = 65.0f;

    LayoutMarkerTree();
    LayoutMarkerTree(const LayoutMarkerTree& other);
    ~LayoutMarkerTree() override;
    CmObject* clone() const override { return new LayoutMarkerTree(*this); }
    // pageWidth, the bar list as an object, the systems as a container, the end marker.
    // A failed member fails the whole read and leaves the tree as it was.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // Queries.
    GrandStaff* firstSystem() const { return static_cast<GrandStaff*>(systems.getFirst()); }
    GrandStaff* lastSystem() const { return static_cast<GrandStaff*>(systems.getLast()); }
    int32_t systemCount() const { return systems.getCount(); }
    Xmarker* firstBarMarker() const { return static_cast<Xmarker*>(bars->getFirst()); }
    // The first system whose end lies after the tick, else the last.
    GrandStaff* systemAt(int32_t tick) const;
    // The first bar whose start is not before the tick, else the end marker.
    Xmarker* barAt(int32_t tick) const;
    // The bar after a bar: the end marker after the last, none after the end marker.
    Xmarker* nextBar(const Xmarker* bar) const;
    int32_t barCount() const { return bars->getCount(); }
    static int32_t barCountOf(const GrandStaff& system) { return system.barCount; }
    static int32_t naturalWidthSum(const GrandStaff& system);
    // Calls visit for each bar of the system from its first to its last.
    template <class Visit>
    static void forEachBar(const GrandStaff& system, Visit visit)
    {
        for (Xmarker* bar = system.firstBar; bar; bar = bar->following()) {
            visit(*bar);
            if (bar == system.lastBar)
                break;
        }
    }

    // Edits.
    int32_t setBarCount(GrandStaff& system, int32_t count);
    void addBars(GrandStaff& system, int32_t count);
    void spreadEvenly(GrandStaff& system);
    void setBarWidths(GrandStaff& system, const std::vector<float>& widths, float startX);
    // Scales the line from oldWidth to newWidth keeping its bars contiguous (each bar's
    // edges are the old cumulative edges scaled, so rounding opens no gaps). With a sink every
    // change is an undoable "Move Bars" command performed through it.
    void scaleSystem(GrandStaff& system, ScoreFrameState* sink, float oldWidth, bool scaleIndent, float newWidth);
    // Gives the bar its x and width: through an undoable "Move Bars" command with a sink.
    void moveBar(Xmarker& bar, float x, float width, ScoreFrameState* sink);
    void setPageWidth(float width);
    Xmarker* markRange(int32_t from, int32_t to);
    Xmarker* unmarkRange(int32_t from, int32_t to);
    void relink();
    void assignStaves(GrandStaff& system, const Score& score);
    static void sortStaves(GrandStaff& system);
    GrandStaff* newSystemAfter(GrandStaff* previous);

    // With the score's bars.
    // The first line starts at the shown score's first bar, where the score's staves start
    // (the range's start in page mode, where every line is laid out and a page shown).
    static int32_t firstLineStart(const Score& score);
    void syncWithBars(Score& score);
    void buildSystems(Score& score, int32_t from, int32_t to, int32_t barsPerLine, int32_t staffCount,
                      float staffDistance);
    void extendTo(Score& score, int32_t to, int32_t barsPerLine, float staffDistance);
    void truncateAt(Score& score, int32_t tick);
    void removeSystemsFrom(GrandStaff* system);

    CmIDLinkedList* bars = nullptr; // of Xmarker, owning
    int16_t rowHeight = kRowHeight;
    Xmarker* endMarker = nullptr;  // owned
    CmIDLinkedList systems;         // of GrandStaff, owning
    float pageWidth = kNewPageWidth;
    // The room a line's start (clef, key, time) takes in its first bar, as the last layout
    // measured it; not stored.
    float lineHeader = 0.0f;

private:
    Xmarker* setMark(int32_t from, int32_t to, bool on);
};

// The length of the score's bar at `tick` counted from the tick (a signature change inside
// a bar starts the next bar where this one ends); 0 at or past the range's end.
int32_t scoreBarLengthAt(Score& score, int32_t tick);

void registerLayoutMarkerTreeClass();

} // namespace lumetra
