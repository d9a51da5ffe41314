/*
 * Implements two small operators that work on one block of samples per call. An operator that is
 * not yet initialised serves as the source: createInstance() makes a new object, initialises its
 * input and output nodes and links it back to the source. process() then takes the current buffer
 * rows and writes blockSize() floats to each output.
 */
#include "devices/audio/SplitMergeOps.h"

#include "devices/audio/ANode.h"
#include "devices/audio/AudioGraph.h"

#include <cstring>

namespace lumetra {

SplitIn2Op::SplitIn2Op() : AOperator("SplitIn2", nullptr) {}

AOperator* SplitIn2Op::createInstance() {
    // An initialised operator makes no further instances, so the caller has to handle null.
    if (isInitialised())
        return nullptr;
    auto* instance = new SplitIn2Op;
    instance->initialise();
    instance->setTemplate(this);
    return instance;
}

bool SplitIn2Op::initialise() {
    // A repeated call returns false and creates no second set of nodes.
    if (isInitialised())
        return false;
    setInitialised(true);
    createInputNodes(1, ANode::kOwned);
    createOutputNodes(2);
    return true;
}

bool SplitIn2Op::process(int32_t) {
    float** in = getCurrentInputRow();
    float** out = getCurrentOutputRow();
    // The counts are checked before any row entry is read; on failure no output is written.
    if (in == nullptr || out == nullptr || getNumInputs() < 1 || getNumOutputs() < 2)
        return false;
    const float* source = rowEntry(in, 0);
    float* first = rowEntry(out, 0);
    float* second = rowEntry(out, 1);
    if (source == nullptr || first == nullptr || second == nullptr)
        return false;
    // memcpy requires that neither output overlaps the source.
    const size_t bytes = sizeof(float) * static_cast<size_t>(AudioGraph::instance().blockSize());
    std::memcpy(first, source, bytes);
    std::memcpy(second, source, bytes);
    return true;
}

Merge2to1Op::Merge2to1Op() : AOperator("Merge2to1", nullptr) {}

AOperator* Merge2to1Op::createInstance() {
    if (isInitialised())
        return nullptr;
    auto* instance = new Merge2to1Op;
    instance->initialise();
    FNode::setParent(instance, this);
    return instance;
}

bool Merge2to1Op::initialise() {
    if (isInitialised())
        return false;
    setInitialised(true);
    createInputNodes(2, ANode::kOwned);
    createOutputNodes(1);
    return true;
}

bool Merge2to1Op::process(int32_t) {
    float** in = getCurrentInputRow();
    float** out = getCurrentOutputRow();
    if (in == nullptr || out == nullptr || getNumInputs() < 2 || getNumOutputs() < 1)
        return false;
    const float* a = rowEntry(in, 0);
    const float* b = rowEntry(in, 1);
    float* sum = rowEntry(out, 0);
    if (a == nullptr || b == nullptr || sum == nullptr)
        return false;
    const int32_t block = AudioGraph::instance().blockSize();
    // Plain addition without a limit: 0.8 + 0.7 gives 1.5.
    for (int32_t k = 0; k < block; ++k)
        sum[k] = a[k] + b[k];
    return true;
}

} // namespace lumetra
