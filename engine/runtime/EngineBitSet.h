#pragma once
// A fixed set of up to 1024 channel bits: channel i lives in word i / 32 at bit i mod 32,
// least significant first. Plain data, no allocation; users arrange exclusion.

#include <cstdint>

namespace lumetra {

class EngineBitSet {
public:
    static constexpr int32_t kMaxBits = 1024;
    static constexpr int32_t kWords = kMaxBits / 32;

    EngineBitSet() = default;
    explicit EngineBitSet(int32_t count) { init(count); }

    // The count clamped to 0..1024; every bit clear.
    void init(int32_t count);
    // False (and nothing changes) above 1024 or below 0.
    bool setCount(int32_t count);
    int32_t count() const { return count_; }

    // Indexes outside 0..count-1 are ignored (test answers false).
    void set(int32_t i);
    void clear(int32_t i);
    bool test(int32_t i) const;
    bool any() const;
    void clearAll();

    void copy(const EngineBitSet& source);
    bool equals(const EngineBitSet& other) const;
    // Keeps only bits also set in `source`; bits at or beyond its count are cleared.
    void andWith(const EngineBitSet& source);

    uint32_t word(int32_t w) const { return words_[w]; }

private:
    int32_t count_ = 0;
    uint32_t words_[kWords] = {};
};

// Bits 0-31 of a set as one word, and back (the rest of the set is left alone).
uint32_t toMask32(const EngineBitSet& set);
void fromMask32(uint32_t word, EngineBitSet& set);

// Reverses the four bytes of each 32-bit word in place.
void swapWords32(uint32_t* buffer, int32_t count);

} // namespace lumetra
