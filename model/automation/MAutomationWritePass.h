#pragma once
// The state of one parameter's running write pass: the last point it wrote, the point
// that carries that value up to the play position, the point a little ahead of the play
// position that carries the automation that was there before, and the macro that collects
// every change of the pass for one undo step. The parameter's automation track event
// owns it while the pass runs; MAutomation changes it under its write lock.

#include <cstdint>

namespace lumetra {

class MMacroCommand;
class MParamEvent;

class MAutomationWritePass {
public:
    MAutomationWritePass();
    // Releases the macro, and the hold point while nothing else holds it.
    ~MAutomationWritePass();
    MAutomationWritePass(const MAutomationWritePass&) = delete;
    MAutomationWritePass& operator=(const MAutomationWritePass&) = delete;

    MParamEvent* anchor = nullptr;      // in the list, held by its insert command
    MParamEvent* hold = nullptr;        // owned by the pass until a command inserts it
    MParamEvent* returnPoint = nullptr; // in the list, held by its insert command
    MMacroCommand* macro = nullptr;     // owned
    // Ticks of the interface clock (60 Hz): unsigned, so the difference of two stays
    // right across the wrap of the clock's int32 milliseconds.
    uint32_t lastUpdate = 0;
    double previousEnd = -1.0;          // the last point's start when the pass began
};

} // namespace lumetra
