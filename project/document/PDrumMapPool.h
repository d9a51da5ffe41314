#pragma once
// The project's drum maps, as far as the project document needs them: the pool is made,
// stored under the root's 'DMAP' attribute and read back. Drum maps themselves do not
// exist yet, so the pool holds none; maps stored by a program that has them are passed
// over by their stored sizes.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class PDrumMapPool : public FShared {
    LUMETRA_DECLARE_CLASS(PDrumMapPool, FShared)
public:
    static constexpr int16_t kClassVersion = 1;

    // withDefaultMap asks for the one default map of a new project; without drum maps
    // the pool stays empty either way, and says so.
    explicit PDrumMapPool(bool withDefaultMap = false);
    PDrumMapPool(const PDrumMapPool& other) = default;
    CmObject* clone() const override { return new PDrumMapPool(*this); }

    // int32 count, then one object record per map.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int32_t getMapCount() const { return 0; }
    // The default map was asked for but could not be made.
    bool lacksDefaultMap() const { return lacksDefault_; }
    // Maps read and dropped.
    int32_t getSkippedCount() const { return skipped_; }

private:
    bool lacksDefault_ = false;
    int32_t skipped_ = 0;
};

void registerDrumMapPoolClasses();

} // namespace lumetra
