#pragma once
// The values every audio operator and node of the graph reads: block size per slice, slice
// count, sample rate, the silent and scratch buffers, and the operator id counter. The root
// container sets them at every reconfiguration, with processing held.

#include <atomic>
#include <cstdint>

namespace lumetra {

class AudioGraph {
public:
    static constexpr int32_t kMaxSlices = 4;
    static constexpr int32_t kPolicyNotCaptured = -10000;

    static AudioGraph& instance();
    // Back to the values at program start (for tests).
    static void resetInstance();

    int32_t blockSize() const { return blockSize_.load(std::memory_order_relaxed); }
    int32_t sliceCount() const { return sliceCount_.load(std::memory_order_relaxed); }
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    double reciprocalSampleRate() const { return reciprocal_.load(std::memory_order_relaxed); }
    // Block size × slice count floats each; null while the block size is 0.
    float* silentBuffer() const { return silent_.load(std::memory_order_acquire); }
    float* scratchBuffer() const { return scratch_.load(std::memory_order_acquire); }
    // The audio thread writes its policy record first and then publishes the code; a slave
    // that sees a new code reads the record after it.
    int32_t capturedPolicyCode() const { return policyCode_.load(std::memory_order_acquire); }
    void setCapturedPolicyCode(int32_t code) { policyCode_.store(code, std::memory_order_release); }
    int32_t takeNextOperatorId() { return nextOperatorId_.fetch_add(1, std::memory_order_relaxed); }
    int32_t nextOperatorId() const { return nextOperatorId_.load(std::memory_order_relaxed); }

    // Sets the format and makes the silent and scratch buffers anew; the slice count is
    // kept within 1-4, a negative block size counts as 0, a rate of 0 or less keeps the
    // old rate. False when a buffer cannot be had (both are then null).
    bool setFormat(int32_t blockSize, int32_t sliceCount, double sampleRate);
    // Only the rate (0 or less keeps the old one); the buffers stay.
    void setSampleRate(double sampleRate);

private:
    AudioGraph();
    void freeBuffers();

    std::atomic<int32_t> blockSize_{1024};
    std::atomic<int32_t> sliceCount_{1};
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<double> reciprocal_{1.0 / 44100.0};
    std::atomic<float*> silent_{nullptr};
    std::atomic<float*> scratch_{nullptr};
    std::atomic<int32_t> policyCode_{kPolicyNotCaptured};
    std::atomic<int32_t> nextOperatorId_{1};
};

// Holds the engine's block processing for its lifetime (nothing without an engine), so that
// tables and buffers the audio thread reads can change size.
class AProcessingHold {
public:
    AProcessingHold();
    ~AProcessingHold();
    AProcessingHold(const AProcessingHold&) = delete;
    AProcessingHold& operator=(const AProcessingHold&) = delete;

private:
    bool held_;
};

} // namespace lumetra
