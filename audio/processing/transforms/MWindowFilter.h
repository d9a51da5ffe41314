#pragma once
// MWindowFilter: a table of tapering window values of one length (rectangular,
// Hamming, Hann, triangular, Blackman, four-term Blackman-Harris), symmetric
// with end points at 0 and N - 1. Made by class name; the table is filled at
// construction and by fillTable.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MWindowFilter : public CmObject {
    LUMETRA_DECLARE_CLASS(MWindowFilter, CmObject)
public:
    enum WindowType : int32_t {
        kRectangular = 0,
        kHamming = 1,
        kHann = 2,
        kTriangular = 3,
        kBlackman = 4,
        kBlackmanHarris = 5,
    };
    static constexpr int32_t kDefaultSize = 2048;

    // 2048 Hamming values.
    MWindowFilter();
    CmObject* clone() const override { return new MWindowFilter(*this); }

    // Neither refills the table.
    void setSize(int32_t size) { size_ = size; }
    int32_t getSize() const { return size_; }
    void setWindowType(int32_t type) { type_ = type; }
    int32_t getWindowType() const { return type_; }

    // A new table of N values of the stored type. One point is {1.0}; an unknown type leaves
    // N zeros and answers false, and so does a negative length with an empty table.
    bool fillTable(int32_t size);
    const float* getTable() const { return table_.empty() ? nullptr : table_.data(); }
    int32_t getTableLength() const { return int32_t(table_.size()); }

private:
    std::vector<float> table_;
    int32_t size_ = kDefaultSize;
    int32_t type_ = kHamming;
};

void registerWindowFilterClasses();

} // namespace lumetra
