#pragma once
// AiffRexData: the slice description of a REX loop file (tempo, tick unit and slices),
// kept on the file as the attribute "RexAttribute".
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AiffRexData : public CmObject {
    LUMETRA_DECLARE_CLASS(AiffRexData, CmObject)
public:
    struct Slice {
        uint32_t start = 0;
        uint32_t length = 0;
        double position = 0.0; // in ticks
    };

    explicit AiffRexData(int32_t capacity = 0);
    AiffRexData(const AiffRexData&) = default;
    CmObject* clone() const override { return new AiffRexData(*this); }

    void addSlice(const Slice& slice);
    int32_t getSliceCount() const { return int32_t(slices.size()); }
    // Tempo, tick unit, count and every slice equal.
    bool equals(const AiffRexData& other) const;

    // Tempo (double), ticks (int32), count (int32), then start, length (int32) and
    // position (double) per slice. Reading answers whether the archive saw no error.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    double tempo = 120.0;
    int32_t ticksPerQuarter = 960;
    std::vector<Slice> slices;
};

} // namespace lumetra
