/*
 * Backs the accessor tests with sample data held in a plain byte vector, where one position in
 * frames drives both reading and writing. Reads stop at the end of the vector, while writes extend
 * it. The lock only counts its depth; each read, write and seek compares that depth with zero and
 * records a breach. Opening and closing touch only counters, so data can be reached whatever the
 * open count says.
 */
#pragma once
// An AudioStream over a byte vector for the accessor tests: a format the test sets, an
// open count, and a record of whether reads, writes and positioning happened under the
// stream's lock.
#include "audio/files/streams/AudioStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra::testing {

class MemoryTestStream : public AudioStream {
public:
    double rate = 44100.0;
    int32_t bytesPerFrame = 2;
    int32_t channels = 1;
    int32_t sampleType = kSampleSigned;
    int32_t bigEndian = 1;
    int32_t formatTag = 0;
    bool valid = true;
    bool readOnly = false;
    std::vector<uint8_t> bytes;

    int32_t openCount = 0;
    int32_t closeCalls = 0;
    int32_t lastOpenMode = -1;
    int32_t lockDepth = 0;
    bool accessOutsideLock = false;

    bool create() override { return ++openCount > 0; }
    bool openInMode(int32_t mode) override
    {
        lastOpenMode = mode;
        ++openCount;
        return true;
    }
    bool close() override
    {
        ++closeCalls;
        // The count stops at zero, so an unmatched close shows only in closeCalls.
        openCount = std::max(0, openCount - 1);
        return true;
    }
    // Whole frames only: 5 bytes at 2 bytes per frame give 2 frames.
    int64_t frames() const { return int64_t(bytes.size()) / bytesPerFrame; }
    int64_t readFrames(int64_t count, void* buffer) override
    {
        noteAccess();
        // A read past the end is shortened: with 10 frames, position 8 and a request for 5, n is
        // 2. At the end it is 0.
        const int64_t n = std::clamp<int64_t>(frames() - position_, 0, count);
        std::memcpy(buffer, bytes.data() + position_ * bytesPerFrame, size_t(n * bytesPerFrame));
        position_ += n;
        return n;
    }
    int64_t writeFrames(int64_t count, const void* buffer) override
    {
        noteAccess();
        const int64_t end = (position_ + count) * bytesPerFrame;
        // Grows but never shrinks. Writing 2 frames at position 3, with 2 bytes per frame, needs
        // 10 bytes; a longer vector keeps its tail.
        if (int64_t(bytes.size()) < end)
            bytes.resize(size_t(end));
        std::memcpy(bytes.data() + position_ * bytesPerFrame, buffer, size_t(count * bytesPerFrame));
        position_ += count;
        return count;
    }
    int64_t setPosition(int64_t frame) override
    {
        noteAccess();
        position_ = std::clamp<int64_t>(frame, 0, frames());
        return position_;
    }
    int64_t getPosition() override { return position_; }
    bool isReadOnly() const override { return readOnly; }
    int32_t getFormatTag() override { return formatTag; }
    int32_t getBytesPerFrame() override { return bytesPerFrame; }
    int32_t isBigEndian() override { return bigEndian; }
    int32_t getNumChannels() override { return channels; }
    double getSampleRate() override { return rate; }
    int64_t getLength() override { return frames(); }
    int32_t getSampleType() override { return sampleType; }
    void lock() override { ++lockDepth; }
    void unlock() override { --lockDepth; }
    bool isValid() override { return valid; }

    // Big-endian 16-bit samples as the stream's bytes.
    void setSamples16(const std::vector<int16_t>& samples)
    {
        bytes.clear();
        for (int16_t s : samples) {
            const auto u = uint16_t(s);
            // The byte order follows the bigEndian field, so set it before calling: 0x1234 is
            // stored as 12 34 when it is nonzero, otherwise as 34 12.
            if (bigEndian) {
                bytes.push_back(uint8_t(u >> 8));
                bytes.push_back(uint8_t(u));
            } else {
                bytes.push_back(uint8_t(u));
                bytes.push_back(uint8_t(u >> 8));
            }
        }
    }

private:
    void noteAccess()
    {
        // Once set, the flag stays set, so a test can check it after a whole run of calls.
        if (lockDepth <= 0)
            accessOutsideLock = true;
    }
    int64_t position_ = 0;
};

} // namespace lumetra::testing
