#pragma once
// The spacing of one bar of a grand staff: the header elements at the bar's start, the
// synchronous groups the remaining width is divided between, and every column's x inside its
// group, clear of its neighbours' accidentals, heads, dots and flags. A spacer lives for one
// bar: made (groups built), used, destroyed (groups deleted).

#include "score/layout/Xmarker.h"

#include <cstdint>

namespace lumetra {

class Chord;
class El;
class Rest;
class Score;
class Spacer;
class SyncGroup;
class Voice;

// Indices of the spacing settings' distances that the spacing reads.
enum : int32_t {
    kSpClefToMeas = 0,
    kSpMeasToClef = 1,
    kSpClefToKey = 2,
    kSpKeyToTime = 3,
    kSpTimeToMeas = 4,
    kSpChord = 5,
    kSpDot = 6,
    kSpNoteToAcc = 7,
    kSpAccToAcc = 8,
    kSpAddEditmode = 9,
    kSpAddPagemode = 10,
    kSpSpaceAtBegin = 11,
    kSpGraceExtraDst = 22,
    kSpBetweenStaves = 27,
    kSpAddAutoSpace = 34,
};

// Chord flag: a page-mode spacer symbol moved the chord.
constexpr uint16_t kChordMovedBySpacer = 0x0400;

// The header elements of one tick over a grand staff, measured.
struct HeaderRecord {
    static constexpr int32_t kSlots = 6;
    Voice* staff = nullptr;
    int32_t time = 0;
    int16_t fromEnd = 0;
    int16_t skipPurge = 0;
    uint8_t isFirstBar = 0;
    int16_t slotWidth[kSlots] = {};
};

class BarSpacer {
public:
    // Methods: 0 shares extra space by weight in whole units, 1 fills by weight with settled
    // groups, 2 (page mode) gives each group a width by its duration.
    enum : uint8_t { kByWeight = 0, kSettling = 1, kByDuration = 2 };

    // Builds the bar's groups; ScoreError 5 (nothing moved) when a group cannot be made.
    // `layoutMethod` is the layout's spacing method (2 counts in page mode only).
    // `from`, when given, is an element of the first staff at or before the bar's start
    // where the search for the bar's first column begins (the previous bar's closing column).
    BarSpacer(Score& score, Voice* staff, Xmarker& bar, int16_t layoutMethod = 0, El* from = nullptr);
    BarSpacer(const BarSpacer&) = delete;
    BarSpacer& operator=(const BarSpacer&) = delete;
    ~BarSpacer();

    void prepareExtents();
    void spaceBar(bool isFirstBar);
    // The bar's natural width; the next bar of the line starts where this one ends.
    void measureBar(bool isFirstBar, int16_t mode);

    // ---- groups
    bool buildGroups();
    SyncGroup* appendGroup(SyncGroup* previous, Chord* column);
    void finishGroups(int32_t barEnd);
    static int32_t shortestDuration(const Chord* column);
    // The groups before the closing one; null when there are none.
    SyncGroup* groups() const { return firstGroup; }
    // The first column at or after the bar's end: the next bar's first column (null at the
    // staff's end).
    Chord* closingColumn() const;

    // ---- widths
    struct Minimum {
        int32_t total = 0;
        double weightSum = 0.0;
    };
    Minimum minimumWidths();
    void editWidths(double available);
    void pageWidths(double available);
    void distribute(double x, double available);
    void proportional(SyncGroup& group, int32_t x, int32_t width);
    void placeGroup(SyncGroup& group, double x0, double width);
    void squeeze(SyncGroup& group, double average);

    // ---- columns
    double requiredX(Chord* column);
    double overflow(Chord* column, double x, double& over);
    double rightLimit(Chord* column, double x, double end, double& over);
    Chord* previousColumn(Chord* column);

    // ---- header and extents
    int16_t measureHeader(HeaderRecord& record);
    void placeHeader(HeaderRecord& record, double x0);
    int16_t headerWidth(bool isFirstBar, bool place, bool skipPurge);
    int16_t trailingWidth(bool skipPurge, double rightEdge);
    void voicePairAdjust(Chord& upper, Chord& lower);
    void chordExtents(Chord& chord);
    void graceExtents(Chord& chord);
    // The room the chord's lyrics need beside it joins its extents.
    void lyricExtents(Chord& chord);
    void afterPlacement(Chord& chord);
    // In page mode, the spacer symbol that moves the chord (type 3 at its tick, not deleted).
    Spacer* chordSpacer(const Chord& chord) const;

    // A spacing distance scaled by the score's size percent (`Chord` is used as stored).
    int16_t setting(int32_t index) const;

    Score& score;
    Voice* staff;
    Xmarker& bar;
    double headerWidthValue = 0.0;
    double x = 0.0;
    double width = 0.0;
    uint8_t method = 0;
    Chord* firstColumn = nullptr;
    SyncGroup* firstGroup = nullptr;
    int16_t clefToMeasure = 0;
    int16_t measureToClef = 0;
    int16_t clefToKey = 0;
    int16_t keyToTime = 0;
    int16_t timeToMeasure = 0;

private:
    void deleteGroups();
    // The first header element at `t` on staff `s`, found from the column's chord of that
    // staff when it has one.
    El* headerElements(Voice* s, int32_t t, bool fromEnd) const;
    El* searchFrom_ = nullptr;
    void setColumnX(Chord* column, double value);
    int32_t columnWidthOf(const Chord* chord) const;
};

// Where a rest goes on its staff: 6/3/5/4 by its value and the lines, ±4 for a voice of a
// pair that does not share its rests, plus an offset left by the voice pair adjustment.
void restPosition(Rest& rest, Chord& chord);
// The first spacer symbol of `type` not deleted at `tick` in the list of `near` (an element
// at or near that tick); null when there is none.
Spacer* spacerAt(El* near, int32_t tick, int32_t type);
// Whether the rests of the chord's voice are shared with its pair's.
bool restIsShared(const Chord& chord);
// The rest rows of a voice pair by note value index (1 whole ... 8 128th); index 0 (longer
// than a whole) takes the whole note's row.
int32_t lowerRestLimit(int32_t noteValueIndex);
int32_t upperRestLimit(int32_t noteValueIndex);
// The column's chord and its simultaneous chords.
template <typename Visit>
void forEachInColumn(Chord* column, Visit visit);
// Whether the element is a plain chord: kind 3, not a placeholder.
bool isPlainChord(const El* element);
// Whether the element is a note chord, a grace chord or a graphic-note chord.
bool isAnyChord(const El* element);

} // namespace lumetra

#include "score/elements/Chord.h"

namespace lumetra {

template <typename Visit>
void forEachInColumn(Chord* column, Visit visit)
{
    for (El* c = column; c; c = static_cast<Chord*>(c)->nextSimultaneous)
        visit(*static_cast<Chord*>(c));
}

} // namespace lumetra
