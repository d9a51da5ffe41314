#pragma once
// The splitter (one input copied to two outputs) and the merger (two inputs added into one
// output) of the operator graph.

#include "devices/audio/AOperator.h"

namespace lumetra {

class SplitIn2Op : public AOperator {
    LUMETRA_DECLARE_CLASS(SplitIn2Op, AOperator)
public:
    SplitIn2Op();
    SplitIn2Op(const SplitIn2Op& other) : AOperator(other) {}
    CmObject* clone() const override { return new SplitIn2Op(*this); }

    AOperator* createInstance() override;
    bool initialise() override;
    bool process(int32_t slice) override;
};

class Merge2to1Op : public AOperator {
    LUMETRA_DECLARE_CLASS(Merge2to1Op, AOperator)
public:
    Merge2to1Op();
    Merge2to1Op(const Merge2to1Op& other) : AOperator(other) {}
    CmObject* clone() const override { return new Merge2to1Op(*this); }

    // The instance hangs below this operator as a child node instead of naming it its template.
    AOperator* createInstance() override;
    bool initialise() override;
    bool process(int32_t slice) override;
};

} // namespace lumetra
