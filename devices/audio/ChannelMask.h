#pragma once
// A fixed-capacity set of channel numbers (up to 2048) stored as bits. The count limits the
// whole-set operations to the first ceil(count / 32) words; the storage always holds 2048.

#include <cstdint>

namespace lumetra {

class ChannelMask {
public:
    static constexpr int32_t kCapacity = 2048;
    static constexpr int32_t kWords = kCapacity / 32;

    explicit ChannelMask(int32_t count = kCapacity);
    ChannelMask(const ChannelMask& other);
    ChannelMask& operator=(const ChannelMask& other);
    ~ChannelMask() = default;

    int32_t count() const { return count_; }
    // False (count unchanged) above the capacity. Bits are not touched.
    bool setCount(int32_t count);

    // Channels outside 0-2047 are ignored (a test answers false).
    void set(int32_t i);
    void clear(int32_t i);
    void assign(int32_t i, bool on);
    bool test(int32_t i) const;

    bool any() const;
    void clearAll();
    bool operator==(const ChannelMask& other) const;
    bool operator!=(const ChannelMask& other) const { return !(*this == other); }
    // Keeps this count; bits from the other's count on are cleared.
    bool intersect(const ChannelMask& other);

    // Word w of the storage (bits 32w to 32w + 31).
    uint32_t word(int32_t w) const { return words_[w]; }

private:
    int32_t usedWords() const { return (count_ + 31) / 32; }
    static bool inRange(int32_t i);

    int32_t count_;
    uint32_t words_[kWords];
};

} // namespace lumetra
