#pragma once
// Follows the time code that a driver delivers with each buffer (the time-code fields of
// its time information): locks once it has run on continuously for 24000 samples, counts
// it lost when it stops continuing for one second, and reports a time code that stands
// still while flagged valid. Transitions go to the engine error word (0x2 locked, 0x4 lost,
// 0x80 stalled).
//
// Threads: processBlock runs on the audio thread, setReading on the main thread,
// currentPosition on either; the fields are single words that the host polls through the
// error word.

#include <cstdint>

#include "engine/bsio/BsioEngineLinks.h"
#include "engine/bsio/bsio.h"

namespace lumetra {

class TimeCodeTracker : public BsioTimeCodeReader {
public:
    static constexpr int32_t kLockThreshold = 24000;

    static TimeCodeTracker& instance();
    TimeCodeTracker() { create(44100); }

    // Zeroes everything; the countdown is one second at `sampleRate`.
    void create(int32_t sampleRate);

    // The driver host's time information, and the driver's extension call that switches
    // time-code reading (selectors 1 and 2).
    using Extension = BsioError (*)(void* context, int32_t selector, void* parameter);
    void setTimeInfo(const BsioTime* timeInfo) { timeInfo_ = timeInfo; }
    void setDriverExtension(Extension extension, void* context) {
        extension_ = extension;
        extensionContext_ = context;
    }
    void setSampleRate(int32_t rate) { sampleRate_ = rate; }

    // 1 on success (also when the flag is unchanged); 0 when the driver refuses.
    int32_t setReading(bool flag, int32_t offset);
    bool hasNewStamp();
    double currentPosition();
    // Once per block; `frames` = blocks per driver buffer × block size.
    void processBlock(int32_t frames);
    void unlock();

    // As the driver host's time-code reader: each block's time code arrives here (on the
    // driver thread) and is tracked over the host's block.
    bool reading() const override { return enabled_; }
    void stopReading() override;
    void takeTimeCode(const BsioTimeCode* timeCode) override;

    bool enabled() const { return enabled_; }
    bool locked() const { return locked_; }
    int32_t stable() const { return stable_; }
    int32_t countdown() const { return countdown_; }

private:
    double position_ = 0.0;
    double previous_ = 0.0;
    const BsioTime* timeInfo_ = nullptr;
    uint32_t lastHigh_ = 0;
    uint32_t lastLow_ = 0;
    int32_t offset_ = 0;
    int32_t countdown_ = 0;
    int32_t stable_ = 0;
    int32_t lockThreshold_ = kLockThreshold;
    int32_t stall_ = 0;
    bool enabled_ = false;
    bool locked_ = false;
    bool stalledReported_ = false;
    int32_t sampleRate_ = 44100;
    BsioTime received_;  // the last block's time code as the host handed it over
    Extension extension_ = nullptr;
    void* extensionContext_ = nullptr;
};

} // namespace lumetra
