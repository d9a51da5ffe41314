#pragma once
// A synchronous group: the consecutive columns of one bar that fall into one beat, with what
// the bar spacing needs of them. Groups live only while one bar is spaced.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;

class SyncGroup : public El {
    LUMETRA_DECLARE_CLASS(SyncGroup, El)
public:
    // El flags: some onset of the group is off its shortest duration's grid; the group's
    // width was settled while filling by weight.
    enum : uint32_t { kIrregular = 0x8000, kSettled = 0x4000 };

    SyncGroup() = default;
    SyncGroup(const SyncGroup& other) = default;
    CmObject* clone() const override { return new SyncGroup(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElSyncGroup; }
    bool isKind(int16_t kind) const override { return kind == kElSyncGroup; }
    bool isKindOf(int16_t kind) const override { return kind == kElSyncGroup; }
    bool isIrregular() const { return (flags & kIrregular) != 0; }
    SyncGroup* nextGroup() const { return static_cast<SyncGroup*>(next); }

    double durationShare = 0.0;
    int16_t columnCount = 0;
    int32_t duration = 0;
    int32_t grid = 0;
    double width = 0.0;
    double weight = 0.0;
    // The group's first column (not owned); null: the staff's end.
    Chord* firstColumn = nullptr;
};

void registerSyncGroupClass();

} // namespace lumetra
