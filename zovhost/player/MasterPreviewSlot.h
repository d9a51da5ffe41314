#pragma once
// MasterPreviewSlot: the place a preview player's operator takes in the root
// graph, in front of "Master Gain" with output i wired to the gain's input i,
// active while it is there; the master inserts are switched off meanwhile and
// back on when it leaves. The stream player and the file previewer both play
// through one.
#include <cstdint>

namespace lumetra {

class AOperator;

class MasterPreviewSlot {
public:
    MasterPreviewSlot() = default;
    MasterPreviewSlot(const MasterPreviewSlot&) = delete;
    MasterPreviewSlot& operator=(const MasterPreviewSlot&) = delete;
    ~MasterPreviewSlot() { remove(); }

    // The operator as the graph lists it, or none (no graph, no "Master Gain",
    // refused): then nothing is left switched or inserted. Removes what the slot
    // held first.
    AOperator* insert(AOperator* op);
    // Deactivates and removes the operator, then switches the inserts back on.
    void remove();

    AOperator* instance() const { return instance_; }
    bool switchedInsertsOff() const { return insertsOff_; }

private:
    AOperator* instance_ = nullptr;
    bool insertsOff_ = false;
};

} // namespace lumetra
