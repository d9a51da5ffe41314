/*
 * Runs another operator's processor under an operator with nodes of its own. The constructor takes
 * over the processor pointer and sizes the nodes from its channel counts; `process` then checks
 * state and buffers before it makes the call.
 */
#include "devices/audio/ASharedProcessorOp.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"
#include "include/zov2/zov2.h"

#include <algorithm>

namespace lumetra {

ASharedProcessorOp::ASharedProcessorOp(AOperator* owner)
    : AOperator(owner != nullptr ? owner->getName().text() : "", nullptr) {
    // Without an owner the name is empty and the steps below, the marking as initialised included,
    // are skipped.
    if (owner == nullptr)
        return;
    setProcessor(owner->getProcessor());
    setTemplate(owner);
    setPlugInIndex(owner->getPlugInIndex());
    setInitialised(true);
    if (ZovEffectRecord* processor = getProcessor()) {
        if (processor->numInputs > 0)
            createInputNodes(processor->numInputs, ANode::kOwned);
        if (processor->numOutputs > 0)
            createOutputNodes(processor->numOutputs);
    }
}

bool ASharedProcessorOp::process(int32_t slice) {
    if (isSuspended() || !isActive())
        return false;
    if (isPlaying())
        flushParameterEvents(slice);
    ZovEffectRecord* processor = getProcessor();
    if (processor == nullptr || processor->process == nullptr)
        return false;
    float** in = getCurrentInputRow();
    float** out = getCurrentOutputRow();
    // A missing row counts only on a side that has channels, so a processor without inputs can run
    // with a null input row.
    if ((getNumInputs() > 0 && in == nullptr) || (getNumOutputs() > 0 && out == nullptr))
        return false;
    // The call sees input 1 fed from input 0; a row of the stack stands in for the table's
    // own, which the main thread may be rewriting.
    constexpr int32_t kLocal = 64;
    float* local[kLocal];
    float** row = in;
    const int32_t inputs = getNumInputs();
    // Four inputs become {in0, in0, in2, in3}. With one input, or more than 64, the row goes
    // through as it is.
    if (processor->numInputs >= 2 && inputs >= 2 && inputs <= kLocal) {
        for (int32_t i = 0; i < inputs; ++i)
            local[i] = rowEntry(in, i);
        local[1] = local[0];
        row = local;
    }
    processor->process(processor, row, out, AudioGraph::instance().blockSize());
    return true;
}

} // namespace lumetra
