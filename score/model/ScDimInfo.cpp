/*
 * Keeps one record of staff dimensions for each size percent and a process-wide choice of which
 * record is current. Asking for a record recomputes it in place from the module unit now in force,
 * so everyone who holds that pointer sees the new values. A DimScope switches the current record,
 * its step height and the drawing percent together and puts them back when it ends; scopes must
 * therefore end in the reverse order of their start.
 */
#include "score/model/ScDimInfo.h"

#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <map>

namespace lumetra {

namespace {

struct DimState {
    // A map keeps its records at fixed addresses while others are added, so pointers handed out
    // stay valid until the map is cleared.
    std::map<int16_t, ScDimInfo> records;
    ScDimInfo* current = nullptr;
    int16_t drawPercent = 100;
};

DimState& state()
{
    // Allocated once and not freed, so the records can still be read while other statics are
    // destroyed.
    static auto* s = new DimState;
    return *s;
}

} // namespace

void ScDimInfo::scaleTo(int16_t p)
{
    const int32_t unit = scoreUnit();
    auto scaled = [&](int32_t units) { return int16_t(units * unit * p / 100); };
    staffHeight = scaled(25);
    clefGap = scaled(2);
    symbolScale = scaled(48);
    scaledUnit = int16_t(std::max<int32_t>(1, unit * p / 100));
    // The seventeen dimensions at full size, then scaled to the percent.
    percent = 100;
    for (int32_t i = 0; i < kDimCount; ++i)
        dims[i] = int16_t(kDefaults[i] < 0 ? -kDefaults[i] : kDefaults[i] * unit);
    const ScDimInfo full = *this;
    // The percent had to go back to 100 first: on a record already at p, this call would return at
    // once and leave the dimensions at full size. With unit 4 and 50 percent, the first dimension
    // goes from 24 to 12.
    rescale(p, 100, full);
}

void ScDimInfo::rescale(int16_t newPercent, int16_t basePercent, const ScDimInfo& source)
{
    if ((newPercent == percent && basePercent == 100) || basePercent == 0)
        return;
    for (int32_t i = 0; i < kDimCount; ++i)
        dims[i] = int16_t(int32_t(source.dims[i]) * newPercent / basePercent);
    // At 20 percent a space unit of 4 would truncate to 0.
    dims[kSpaceUnit] = std::max<int16_t>(dims[kSpaceUnit], 1);
    if (basePercent == 100)
        percent = newPercent;
}

int32_t ScDimInfo::scaleValue(int32_t value) const { return percent == 100 ? value : value * percent / 100; }

ScDimInfo* ScDimInfo::dimInfoFor(const Score& score, int16_t factor)
{
    // A score at 80 percent with factor 75 uses the record for 60.
    const int16_t p = int16_t(int32_t(score.sizePercent) * factor / 100);
    if (p == 100)
        return defaults();
    ScDimInfo* dims = forPercent(p);
    dims->sizePercent = p;
    return dims;
}

ScDimInfo* ScDimInfo::forPercent(int16_t percent)
{
    ScDimInfo& dims = state().records[percent];
    dims.scaleTo(percent);
    return &dims;
}

ScDimInfo* ScDimInfo::defaults() { return forPercent(100); }

ScDimInfo* ScDimInfo::current()
{
    DimState& s = state();
    return s.current ? s.current : defaults();
}

void ScDimInfo::setCurrent(ScDimInfo* dims) { state().current = dims; }

void ScDimInfo::resetForTesting()
{
    DimState& s = state();
    s.records.clear();
    // It may point into the map just cleared.
    s.current = nullptr;
    s.drawPercent = 100;
}

int16_t scoreDrawPercent() { return state().drawPercent; }
void setScoreDrawPercent(int16_t percent) { state().drawPercent = percent; }

// The old values are read before anything is switched. The step height is saved separately because
// the new record can be the same one and have it overwritten.
DimScope::DimScope(const Voice* header, bool useDefault)
    : savedDims_(ScDimInfo::current()), savedStepHeight_(savedDims_->stepHeight), savedPercent_(scoreDrawPercent())
{
    if (useDefault || !header || !header->dims) {
        ScDimInfo* dims = ScDimInfo::defaults();
        dims->stepHeight = int16_t(3 * scoreUnit());
        ScDimInfo::setCurrent(dims);
        setScoreDrawPercent(100);
        return;
    }
    ScDimInfo::setCurrent(header->dims);
    header->dims->stepHeight = header->stepHeight;
    const Score* score = header->score;
    // In page mode a staff at 50 percent in a score at 80 draws at 40.
    setScoreDrawPercent(score && score->pageMode() ? int16_t(header->dims->percent * score->sizePercent / 100)
                                                   : int16_t(100));
}

DimScope::~DimScope()
{
    ScDimInfo::setCurrent(savedDims_);
    savedDims_->stepHeight = savedStepHeight_;
    setScoreDrawPercent(savedPercent_);
}

} // namespace lumetra
