/*
 * Implements the channel-set operations on an array of 32-bit words. Single-channel calls are
 * bounded by the capacity, whole-set calls by the words the count reaches. A bit can therefore be
 * set beyond the last counted word and stay unseen by any() until the count grows.
 */
#include "devices/audio/ChannelMask.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace lumetra {

namespace {
int32_t clampCount(int32_t count) { return std::clamp(count, int32_t{0}, ChannelMask::kCapacity); }
} // namespace

ChannelMask::ChannelMask(int32_t count) : count_(clampCount(count)) { std::memset(words_, 0, sizeof words_); }

// Every word is zeroed first, so that growing the count later exposes no stale bits.
ChannelMask::ChannelMask(const ChannelMask& other) : count_(clampCount(other.count_)) {
    std::memset(words_, 0, sizeof words_);
    std::memcpy(words_, other.words_, sizeof(uint32_t) * usedWords());
}

ChannelMask& ChannelMask::operator=(const ChannelMask& other) {
    if (this != &other) {
        count_ = clampCount(other.count_);
        std::memcpy(words_, other.words_, sizeof(uint32_t) * usedWords());
    }
    return *this;
}

bool ChannelMask::setCount(int32_t count) {
    if (count < 0 || count > kCapacity)
        return false;
    count_ = count;
    return true;
}

// The assert stops debug builds; with NDEBUG the false answer makes the callers skip the access,
// so a bad index does not reach words_.
bool ChannelMask::inRange(int32_t i) {
    assert(i >= 0 && i < kCapacity && "channel outside the mask");
    return i >= 0 && i < kCapacity;
}

// Channel 37 is bit 5 of word 1: 37 >> 5 = 1 and 37 & 31 = 5.
void ChannelMask::set(int32_t i) {
    if (inRange(i))
        words_[i >> 5] |= 1u << (i & 31);
}

void ChannelMask::clear(int32_t i) {
    if (inRange(i))
        words_[i >> 5] &= ~(1u << (i & 31));
}

void ChannelMask::assign(int32_t i, bool on) { on ? set(i) : clear(i); }

bool ChannelMask::test(int32_t i) const { return inRange(i) && (words_[i >> 5] >> (i & 31) & 1u) != 0; }

bool ChannelMask::any() const {
    for (int32_t w = 0; w < usedWords(); ++w)
        if (words_[w] != 0)
            return true;
    return false;
}

void ChannelMask::clearAll() { std::memset(words_, 0, sizeof(uint32_t) * usedWords()); }

bool ChannelMask::operator==(const ChannelMask& other) const {
    return count_ == other.count_ && std::memcmp(words_, other.words_, sizeof(uint32_t) * usedWords()) == 0;
}

bool ChannelMask::intersect(const ChannelMask& other) {
    // With counts of 96 here and 40 there, this clears channels 40 to 95; the loop after it then
    // needs only the 2 words that both masks use.
    for (int32_t i = other.count_; i < count_; ++i)
        words_[i >> 5] &= ~(1u << (i & 31));
    int32_t words = (std::min(count_, other.count_) + 31) / 32;
    for (int32_t w = 0; w < words; ++w)
        words_[w] &= other.words_[w];
    return true;
}

} // namespace lumetra
