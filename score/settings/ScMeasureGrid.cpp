#include "score/settings/ScMeasureGrid.h"

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"

#include <cstdio>

namespace lumetra {

namespace {

// The beat groups of a group of 1 to 16 beat units, each digit a group of that many units.
constexpr const char* kBeatGroups[17] = {
    "",      "1",     "2",    "3",     "22",     "32",      "33",       "322",      "2222",
    "333",   "22222", "3332", "3333",  "33322",  "2222222", "33333",    "22222222",
};

constexpr int32_t kAllLengths[ScMeasureGrid::kAllowedCount] = {
    3360, 1680, 840,  420, 210,                          // double-dotted 1/1 to 1/16
    3840, 1920, 960,  480, 240, 120, 60, 30, 15,         // two wholes, 1/1 to 1/128
    5760, 2880, 1440, 720, 360, 180, 90, 45,             // dotted two wholes, dotted 1/1 to 1/64
    640,  320,  160,  80,  40,  20,  10,                 // triplet 1/2 to 1/128
};
constexpr int32_t kDoubleDottedCount = 5;

// Appends the end boundaries of the beat groups of a group of `size` units to `list`
// (ended by 0) from the running sum `sum`; at most the list's room is used.
void appendGroups(int32_t* list, int32_t& count, int32_t& sum, int32_t size, int32_t unit)
{
    auto add = [&](int32_t units) {
        sum += units * unit;
        if (count < ScMeasureGrid::kMaxBoundaries)
            list[count++] = sum;
    };
    if (size <= 16) {
        for (const char* d = kBeatGroups[size]; *d; ++d)
            add(*d - '0');
        return;
    }
    const int32_t group = size % 3 == 0 ? 3 : 2;
    for (int32_t n = size / group; n > 0; --n)
        add(group);
    if (group == 2 && size % 2 != 0)
        add(1);
}

} // namespace

ScMeasureGrid& ScMeasureGrid::instance()
{
    static ScMeasureGrid grid;
    return grid;
}

ScMeasureGrid::ScMeasureGrid()
{
    for (int32_t i = 0; i < kAllowedCount; ++i)
        allowed_[i] = kAllLengths[i];
    allowed_[kAllowedCount] = -1;
    reset();
}

void ScMeasureGrid::reset()
{
    lastPosition = kScoreNoTime;
    barValid_ = false;
    score_ = nullptr;
    numerator = denominator = 0;
    barStart = barLength = 0;
    lengthsBeat = 0;
}

ScMeasureGrid& ScMeasureGrid::get(El* element, int32_t tick, bool withLengths)
{
    Score* score = element ? element->getScore() : nullptr;
    if (!score)
        throw ScoreError{ScoreError::kNoBeat};
    return get(*score, tick, withLengths);
}

ScMeasureGrid& ScMeasureGrid::get(Score& score, int32_t tick, bool withLengths)
{
    if (tick == kScoreNoTime)
        tick = score.rangeEnd > score.rangeStart ? score.rangeEnd - 1 : score.rangeStart;
    // The cache belongs to one score: another score's bar at the same ticks is another bar.
    const bool sameBar = barValid_ && score_ == &score && tick >= barStart && tick < barStart + barLength;
    if (sameBar && tick >= lastPosition && tick >= beatStart && tick < beatEnd_ &&
        (!withLengths || lengthsBeat == beatLength))
        return *this;
    if (!sameBar || tick < lastPosition) {
        ScBarInfo info;
        const ScTime* bar = score.barMap.getBarInfo(info, tick);
        barStart = info.start;
        barLength = info.length;
        numerator = info.numerator;
        denominator = info.denominator;
        const int16_t extra[3] = {int16_t(bar ? bar->sigValues[0] : 0), int16_t(bar ? bar->sigValues[1] : 0),
                                  int16_t(bar ? bar->sigValues[2] : 0)};
        score_ = &score;
        barValid_ = true;
        buildGroups(extra);
    }
    lastPosition = tick;
    const bool found = locateBeat(tick);
    keptBeatLength = beatLength;
    locateGroup(tick);
    // The lengths beat names the beat the list was built for, so a lookup without lengths
    // leaves it to the next one that asks.
    if (withLengths && beatLength != lengthsBeat) {
        lengthsBeat = beatLength;
        buildAllowedLengths();
    }
    if (!found) {
        std::fputs("!ScoreError!!\n", stderr);
        throw ScoreError{ScoreError::kNoBeat};
    }
    return *this;
}

void ScMeasureGrid::buildGroups(const int16_t extraGroups[3])
{
    ++builds;
    // A bar of n/0 lasts a whole note, and so does its beat; a negative denominator is no
    // signature the grid can divide.
    beatUnit = denominator > 0 ? kScoreTicksPerWhole / denominator : kScoreTicksPerWhole;
    const bool beatsFromTable = denominator >= 5;
    int32_t* tableList = beatsFromTable ? beats_ : groups_;
    int32_t count = 0, sum = 0;
    const int32_t sizes[4] = {numerator - (extraGroups[0] + extraGroups[1] + extraGroups[2]), extraGroups[0],
                              extraGroups[1], extraGroups[2]};
    for (const int32_t size : sizes) {
        if (size <= 0)
            break;
        appendGroups(tableList, count, sum, size, beatUnit);
    }
    tableList[count] = 0;
    if (!beatsFromTable) {
        int32_t n = 0;
        for (; n < numerator && n < kMaxBoundaries; ++n)
            beats_[n] = (n + 1) * beatUnit;
        beats_[n] = 0;
        return;
    }
    int32_t n = 0;
    if (numerator == 8 || numerator == 12) {
        for (int32_t i = 1; i < count; i += 2)
            groups_[n++] = beats_[i];
    } else {
        for (; n < count; ++n)
            groups_[n] = beats_[n];
    }
    groups_[n] = 0;
}

bool ScMeasureGrid::locateBeat(int32_t tick)
{
    const int32_t r = tick - barStart;
    int32_t i = 0;
    while (i < kMaxBoundaries && beats_[i] > 0 && beats_[i] <= r)
        ++i;
    bool found = i < kMaxBoundaries && beats_[i] > 0;
    if (!found && i > 0)
        --i; // the last boundary stands
    const int32_t b = beats_[i];
    const int32_t p = i > 0 ? beats_[i - 1] : 0;
    beatStart = barStart + p;
    beatLength = b - p;
    beatEnd_ = barStart + b;
    const bool hasNext = i + 1 < kMaxBoundaries && beats_[i + 1] > 0 && b != barLength;
    nextBeatLength = hasNext ? beats_[i + 1] - b : beats_[0];
    if (!found)
        found = beatEnd_ >= tick && b > 0;
    return found;
}

void ScMeasureGrid::locateGroup(int32_t tick)
{
    const int32_t r = tick - barStart;
    int32_t i = 0;
    while (i < kMaxBoundaries && groups_[i] > 0 && groups_[i] <= r)
        ++i;
    if (i >= kMaxBoundaries || groups_[i] <= 0)
        i = 0; // past the last group: the bar's first
    groupEnd = barStart + groups_[i];
    groupStart = barStart + (i > 0 ? groups_[i - 1] : 0);
}

void ScMeasureGrid::buildAllowedLengths()
{
    for (int32_t i = 0; i < kAllowedCount; ++i)
        allowed_[i] = kAllLengths[i];
    if (beatLength <= 0 || beatLength % 45 != 0)
        return;
    // A dotted beat (compound time) takes no double-dotted whole or half and no undotted
    // whole or double whole; short dotted beats lose the half and the quarter too.
    for (int32_t& length : allowed_)
        if (length == 3360 || length == 1680 || length == 3840 || length == 1920 ||
            (beatLength <= 720 && length == 960) || (beatLength <= 360 && length == 480))
            length = 0;
}

bool ScMeasureGrid::isAllowedLength(int32_t length, bool allowsDoubleDots, uint16_t styleFlags) const
{
    if ((styleFlags & kNoShortDotted) && !allowsDoubleDots && length < 360 && length % 45 == 0)
        return false;
    if (length <= 0)
        return false;
    for (int32_t i = allowsDoubleDots ? 0 : kDoubleDottedCount; i < kAllowedCount && allowed_[i] != -1; ++i)
        if (allowed_[i] == length)
            return true;
    return false;
}

} // namespace lumetra
