/*
 * Keeps the audio side's block size, slice count and sample rate in one process-wide object, with
 * two work buffers sized to match. `setFormat` replaces sizes and buffers together, and
 * `AProcessingHold` holds the engine's processing for the length of a scope.
 */
#include "devices/audio/AudioGraph.h"

#include "devices/audio/AEngineInterface.h"
#include "project/tracks/common/buffercache/BufferCache.h"

#include <algorithm>

namespace lumetra {

AudioGraph::AudioGraph() { setFormat(1024, 1, 44100.0); }

AudioGraph& AudioGraph::instance() {
    // Audio and slave threads may be the first to ask: made once, whoever comes first.
    static AudioGraph* graph = new AudioGraph;
    return *graph;
}

void AudioGraph::resetInstance() {
    // The object stays and only its values go back, so references from `instance` remain valid.
    AudioGraph& graph = instance();
    graph.setFormat(1024, 1, 44100.0);
    graph.policyCode_.store(kPolicyNotCaptured);
    graph.nextOperatorId_.store(1);
}

void AudioGraph::freeBuffers() {
    // The exchange leaves null behind, so a second call has no buffer to release twice.
    bufferCacheRelease(silent_.exchange(nullptr));
    bufferCacheRelease(scratch_.exchange(nullptr));
}

bool AudioGraph::setFormat(int32_t blockSize, int32_t sliceCount, double sampleRate) {
    blockSize = std::max(blockSize, int32_t{0});
    sliceCount = std::clamp(sliceCount, int32_t{1}, kMaxSlices);
    freeBuffers();
    blockSize_.store(blockSize);
    sliceCount_.store(sliceCount);
    // A rate of zero or less keeps the previous rate and its reciprocal, which also avoids a
    // division by zero.
    if (sampleRate > 0.0) {
        sampleRate_.store(sampleRate);
        reciprocal_.store(1.0 / sampleRate);
    }
    if (blockSize == 0)
        return true;
    // Each buffer has room for one block per slice: 256 samples and 4 slices make 1024 floats.
    const size_t floats = static_cast<size_t>(blockSize) * static_cast<size_t>(sliceCount);
    float* silent = bufferCacheAllocate(floats);
    float* scratch = bufferCacheAllocate(floats);
    // Both buffers or neither: after a failure the new sizes stay stored while both pointers are
    // null.
    if (silent == nullptr || scratch == nullptr) {
        bufferCacheRelease(silent);
        bufferCacheRelease(scratch);
        return false;
    }
    silent_.store(silent, std::memory_order_release);
    scratch_.store(scratch, std::memory_order_release);
    return true;
}

void AudioGraph::setSampleRate(double sampleRate) {
    if (sampleRate > 0.0) {
        sampleRate_.store(sampleRate);
        reciprocal_.store(1.0 / sampleRate);
    }
}

AProcessingHold::AProcessingHold() {
    AEngineInterface* engine = AEngineInterface::instance();
    // Remembers whether a hold was taken, so an engine that appears later is not released without
    // one.
    held_ = engine != nullptr;
    if (held_)
        engine->engineHoldProcessing();
}

AProcessingHold::~AProcessingHold() {
    AEngineInterface* engine = AEngineInterface::instance();
    if (held_ && engine != nullptr)
        engine->engineReleaseProcessing();
}

} // namespace lumetra
