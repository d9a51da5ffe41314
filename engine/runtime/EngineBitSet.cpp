/*
 * Keeps channel bits in a fixed word array beside a count that limits which indexes the single-bit
 * calls accept. The whole-set calls work on all the words, whatever the count.
 */
#include "engine/runtime/EngineBitSet.h"

#include <cstring>

namespace lumetra {

void EngineBitSet::init(int32_t count)
{
    count_ = count < 0 ? 0 : (count > kMaxBits ? kMaxBits : count);
    clearAll();
}

bool EngineBitSet::setCount(int32_t count)
{
    if (count < 0 || count > kMaxBits)
        return false;
    // Bits at or beyond a smaller count stay stored: test hides them, but any, equals and word
    // still see them, and raising the count brings them back.
    count_ = count;
    return true;
}

void EngineBitSet::set(int32_t i)
{
    if (i >= 0 && i < count_)
        words_[i >> 5] |= 1u << (i & 31);
}

void EngineBitSet::clear(int32_t i)
{
    if (i >= 0 && i < count_)
        words_[i >> 5] &= ~(1u << (i & 31));
}

bool EngineBitSet::test(int32_t i) const
{
    return i >= 0 && i < count_ && (words_[i >> 5] >> (i & 31) & 1u) != 0;
}

bool EngineBitSet::any() const
{
    for (uint32_t w : words_)
        if (w)
            return true;
    return false;
}

void EngineBitSet::clearAll() { std::memset(words_, 0, sizeof words_); }

void EngineBitSet::copy(const EngineBitSet& source)
{
    count_ = source.count_;
    std::memcpy(words_, source.words_, sizeof words_);
}

bool EngineBitSet::equals(const EngineBitSet& other) const
{
    return count_ == other.count_ && std::memcmp(words_, other.words_, sizeof words_) == 0;
}

void EngineBitSet::andWith(const EngineBitSet& source)
{
    for (int32_t w = 0; w < kWords; ++w) {
        const int32_t first = w * 32;
        uint32_t keep = source.words_[w];
        // Handled apart from the partial word because a shift by 32 or more is undefined. With a
        // source count of 40, word 1 keeps its low 8 bits and word 2 onwards becomes 0.
        if (first >= source.count_)
            keep = 0;
        else if (source.count_ - first < 32)
            keep &= (1u << (source.count_ - first)) - 1u;
        words_[w] &= keep;
    }
}

uint32_t toMask32(const EngineBitSet& set) { return set.word(0); }

// Goes through set and clear, so bits at or beyond the set's count are ignored.
void fromMask32(uint32_t word, EngineBitSet& set)
{
    for (int32_t i = 0; i < 32; ++i) {
        if (word >> i & 1u)
            set.set(i);
        else
            set.clear(i);
    }
}

void swapWords32(uint32_t* buffer, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = __builtin_bswap32(buffer[i]);
}

} // namespace lumetra
