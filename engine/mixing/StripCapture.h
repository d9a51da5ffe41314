#pragma once
// A run of channels rendered on a thread of its own, beside the runs before it. Its strips'
// kernels add into private blocks instead of the shared outputs and sends: a block starts
// at -0, so each of its samples holds exactly the term the kernel added (-0 + t is t for
// every t, and x + -0 is x for every x). Once the runs before it are in the outputs, a
// run's terms are added into their destinations, term after term in the order the kernels
// made them, which is the order the one-thread render adds them in: every sample comes out
// the same, bit for bit, however the runs were spread over threads.
//
// A term is one strip's additions into one destination (an output, a send) over the
// block; a strip that adds into the same destination frames twice gets a second term. A
// strip's last output values (which the one-thread render reads from the outputs after
// its kernel) are taken from the destinations while the terms are added.
//
// Made before the render: the storage is the channel pool's, sized for its channels and
// block; rendering allocates nothing and takes no lock.

#include <cstdint>

namespace lumetra {

class ChannelStrip;

struct CaptureTerm {
    float* destination = nullptr; // the shared block the term goes into, at frame 0
    float* samples = nullptr;     // the private block, at frame 0
    int32_t from = 0;             // the frames written, [from, to)
    int32_t to = 0;
    // The strip whose last output values are read once this term is added, at frame
    // `lastAt` of `lastLeft` and `lastRight`, or null.
    ChannelStrip* lastOf = nullptr;
    float* lastLeft = nullptr;
    float* lastRight = nullptr;
    int32_t lastAt = 0;
};

class StripCapture {
public:
    // The terms a strip may make in a block without adding twice into the same frames:
    // its two outputs and eight sends, and two to spare.
    static constexpr int32_t kTermsPerStrip = 12;

    // A new block of `frames` for the run: terms (and a list of as many strips) and
    // samples from the given storage, and the run's own work buffers (left input, right
    // input, scratch A, scratch B). `round` is new for every run of every block.
    void begin(uint32_t round, CaptureTerm* terms, ChannelStrip** strips, int32_t termCapacity, float* samples,
               int64_t sampleCapacity, float* const* work, int32_t frames);
    // Ends the run's block: marks each strip's last kernel call to read its last outputs.
    void finish();
    // Adds the terms' frames [from, to) into their destinations.
    void addInto(int32_t from, int32_t to) const;

    // `strip`'s kernel over `count` frames at block frame `at`, into private blocks for
    // the given outputs and the strip's sends.
    void mix(ChannelStrip& strip, int32_t at, float* left, const float* source, int32_t count, float* right);
    // A fade's additions: `count` frames at `at` of the shared `left` and `right` blocks
    // (frame `at` of each) get `start - i * step` of their side.
    void fade(ChannelStrip& strip, int32_t at, float* left, float* right, int32_t count, float startL, float stepL,
              float startR, float stepR);
    // The run's work buffers: the strip (and its partner) render through them.
    float* work(int32_t k) const { return work_[k]; }
    uint32_t round() const { return round_; }
    int32_t termCount() const { return count_; }
    // Terms that found no room (never expected: the storage holds kTermsPerStrip a strip).
    int32_t overflows() const { return overflows_; }

private:
    float* term(ChannelStrip& strip, int32_t slot, float* destination, int32_t at, int32_t count);
    void noteStrip(ChannelStrip& strip);

    CaptureTerm* terms_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    float* samples_ = nullptr;
    int64_t sampleCapacity_ = 0;
    int64_t used_ = 0;
    float* work_[4] = {};
    int32_t frames_ = 0;
    uint32_t round_ = 0;
    int32_t overflows_ = 0;
    // The strips with a term in this block, for finish().
    ChannelStrip** strips_ = nullptr;
    int32_t stripCount_ = 0;
    // Where a term that found no room goes (the samples' first block).
    float* spill_ = nullptr;
};

// A strip's own record of the run it renders in: its terms by slot (0 left, 1 right, 2-9
// the sends) and its last kernel call.
struct StripCaptureState {
    static constexpr int32_t kSlots = 10;
    uint32_t round = 0;
    int32_t slot[kSlots] = {};
    int32_t lastTerm = -1;
    int32_t lastAt = 0;
    float* lastLeft = nullptr;
    float* lastRight = nullptr;
};

} // namespace lumetra
