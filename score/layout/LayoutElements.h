#pragma once
// The page layout's own elements in a staff's list. A LoStartEl is a parent that holds the
// score: the walk from an element up to its score stops at it, as it stops at a staff header,
// a chord or an insert list. A LoBarOff carries two offsets of a bar. The layout engine makes
// neither; the rest of the score only recognises them.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Score;

class LoStartEl : public El {
    LUMETRA_DECLARE_CLASS(LoStartEl, El)
public:
    LoStartEl() = default;
    explicit LoStartEl(Score* owner) : score(owner) {}
    LoStartEl(const LoStartEl& other) = default;
    CmObject* clone() const override { return new LoStartEl(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElLoStartEl; }

    Score* score = nullptr; // not owned
};

class LoBarOff : public El {
    LUMETRA_DECLARE_CLASS(LoBarOff, El)
public:
    LoBarOff() = default;
    LoBarOff(int16_t first, int16_t second) : offsetA(first), offsetB(second) {}
    LoBarOff(const LoBarOff& other) = default;
    CmObject* clone() const override { return new LoBarOff(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElLoBarOff; }
    // It stands for no event of its own.
    ScEventRef* getEventRef() const override { return nullptr; }
    virtual int16_t barOffsetKind() const { return kElLoBarOff; }

    int16_t offsetA = 0;
    int16_t offsetB = 0;
};

void registerLayoutElementClasses();

} // namespace lumetra
