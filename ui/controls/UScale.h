#pragma once
// A coordinate scale with a table of row sizes: the views that lay rows out one below
// another (track rows, list rows) read each row's size from it and are told when the
// table changes. Rows are numbered from 1.

#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class UScale : public FShared {
    LUMETRA_DECLARE_CLASS(UScale, FShared)
public:
    // getUnitSize answers the unit size times the factor.
    static constexpr uint32_t kScaledUnit = 0x2;

    explicit UScale(double factor = 1.0, double offset = 0.0, double third = 1.0);
    UScale(const UScale& other) = default;
    CmObject* clone() const override { return new UScale(*this); }

    double getFactor() const { return factor_; }
    double getOffset() const { return offset_; }
    double getThird() const { return third_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    uint32_t getFlags() const { return flags_; }

    void setUnitSize(int32_t size);
    int32_t getUnitSize() const;

    // Sets the size of row n (from 1); a row beyond the table is added, and the rows
    // between get the unit size. Rows below 1 are ignored.
    void setRowSize(int32_t row, int32_t size, int32_t flag = 0);
    // 0 for a row that is not in the table.
    int32_t getRowSize(int32_t row) const;
    // The same by position from 0.
    int32_t getEntrySize(int32_t index) const { return getRowSize(index + 1); }
    int32_t getRowCount() const { return int32_t(rows_.size()); }
    void clearRows();

    // While false, changes do not tell the dependents.
    void setNotifying(bool on) { notifying_ = on; }
    bool isNotifying() const { return notifying_; }

private:
    void report();

    double factor_;
    double offset_;
    double third_;
    uint32_t flags_ = 0;
    int32_t unitSize_ = 0;
    std::vector<int32_t> rows_;
    bool notifying_ = true;
};

void registerScaleClasses();

} // namespace lumetra
