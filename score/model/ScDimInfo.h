#pragma once
// Staff dimensions: the sizes of a staff's symbols at one size percent, and the scope that
// makes a staff's dimensions the current ones while it is drawn or measured. The symbol code's
// dimension sets hold more; these are the values the staves use.

#include <cstdint>

namespace lumetra {

class Score;
class Voice;

struct ScDimInfo {
    static constexpr int32_t kDimCount = 17;
    // The space unit of line symbols, staff names and braces: the staff size S of stored
    // offsets.
    static constexpr int32_t kSpaceUnit = 16;
    // The full-size dimensions in units of the drawing scale (a negative entry is a plain
    // number that does not follow the scale).
    static constexpr int16_t kDefaults[kDimCount] = {6, 3, 7, 25, 27, 21, 2, 48, -4, 2, 5, 23, 19, -16, -3, 9, 1};

    int16_t percent = 100;
    int16_t dims[kDimCount] = {};
    // The staff size the record was made for.
    int16_t sizePercent = 100;
    // Half the line distance, in score units.
    int16_t stepHeight = 12;
    int16_t staffHeight = 100;
    int16_t clefGap = 8;
    int16_t symbolScale = 192;
    // The module unit scaled by the percent, at least 1.
    int16_t scaledUnit = 4;

    // The record of a size percent, its values for the module unit now in force. Records live
    // for the process; resetForTesting forgets them.
    static ScDimInfo* forPercent(int16_t percent);
    // The default dimensions (100 %).
    static ScDimInfo* defaults();
    // The dimensions that drawing code reads.
    static ScDimInfo* current();
    static void setCurrent(ScDimInfo* dims);
    static void resetForTesting();
    // Sets the values that follow from the percent and the module unit.
    void scaleTo(int16_t percent);

    // Every dimension from the source's × newPercent / basePercent (truncating), the space
    // unit at least 1; with base 100 the percent becomes newPercent. Nothing changes when
    // newPercent is the percent already and base is 100.
    void rescale(int16_t newPercent, int16_t basePercent, const ScDimInfo& source);
    // value × percent / 100, truncating toward zero.
    int32_t scaleValue(int32_t value) const;
    // The record for the score's size at `factor` percent of it: the defaults at 100 %, else
    // the record of that size, made once.
    static ScDimInfo* dimInfoFor(const Score& score, int16_t factor);
};

// The size percent that score drawing scales by.
int16_t scoreDrawPercent();
void setScoreDrawPercent(int16_t percent);

// While it lives, the header's dimensions (or the defaults) are the current ones, with the
// header's step height and its size percent; its end puts back what was there.
class DimScope {
public:
    DimScope(const Voice* header, bool useDefault);
    DimScope(const DimScope&) = delete;
    DimScope& operator=(const DimScope&) = delete;
    ~DimScope();

private:
    ScDimInfo* savedDims_;
    int16_t savedStepHeight_;
    int16_t savedPercent_;
};

} // namespace lumetra
