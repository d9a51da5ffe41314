#pragma once
// A staff's name at the left of a system. The builder puts one at the start of each staff
// whose track the layout names; its offsets from the name's place are its own.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"

namespace lumetra {

class SysName : public El {
    LUMETRA_DECLARE_CLASS(SysName, El)
public:
    SysName() = default;
    SysName(const SysName& other) = default;
    CmObject* clone() const override { return new SysName(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElSysName; }
    ScoreCoord* getSymbolRecord() override { return &coord; }

    ScoreCoord coord;
};

class Score;
class Voice;

// Whether the score's layout shows the names of the staff's track (its bit of the layout's
// named staves: one bit a track, two staves a track); false without a layout.
bool layoutNamesStaff(const Score& score, const Voice& staff);

} // namespace lumetra
