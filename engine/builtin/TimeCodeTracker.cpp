/*
 * Locks onto a driver's time code by checking that each new stamp lies exactly one block after the
 * previous position. takeTimeCode copies the block's stamp and passes it to processBlock, which
 * counts continuous samples until it locks and then runs a countdown that only a continuous stamp
 * refills. The outcome goes out as engine error flags. Nothing is tracked until setReading has
 * switched the driver's reading on.
 */
#include "engine/builtin/TimeCodeTracker.h"

#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"

namespace lumetra {

TimeCodeTracker& TimeCodeTracker::instance() {
    static TimeCodeTracker* tracker = new TimeCodeTracker;  // the audio thread may outlive exit
    return *tracker;
}

void TimeCodeTracker::create(int32_t sampleRate) {
    position_ = previous_ = 0.0;
    lastHigh_ = lastLow_ = 0;
    offset_ = 0;
    sampleRate_ = sampleRate;
    countdown_ = sampleRate;
    stable_ = stall_ = 0;
    lockThreshold_ = kLockThreshold;
    enabled_ = locked_ = stalledReported_ = false;
}

int32_t TimeCodeTracker::setReading(bool flag, int32_t offset) {
    // A positive offset is taken even when the flag is unchanged or the driver refuses; zero or
    // less keeps the old one.
    if (offset > 0) offset_ = offset;
    if (flag == enabled_) return 1;
    if (!extension_ ||
        extension_(extensionContext_, flag ? kBsioEnableTimeCodeRead : kBsioDisableTimeCodeRead, nullptr) !=
            kBsioSuccess)
        return 0;
    if (!flag) unlock();
    enabled_ = flag;
    return 1;
}

bool TimeCodeTracker::hasNewStamp() {
    if (!timeInfo_) return false;
    const BsioTimeCode& tc = timeInfo_->timeCode;
    if ((tc.flags & (kBsioTcValid | kBsioTcRunning)) == 0) return false;
    if (tc.timeCodeSamples.hi == lastHigh_ && tc.timeCodeSamples.lo == lastLow_) return false;
    lastHigh_ = tc.timeCodeSamples.hi;
    lastLow_ = tc.timeCodeSamples.lo;
    return true;
}

double TimeCodeTracker::currentPosition() {
    // Within a block the first stamp read is cached; processBlock zeroes position_ so that the
    // next block reads its own.
    if (position_ > 0.0) return position_ - offset_;
    if (timeInfo_ && (timeInfo_->timeCode.flags & kBsioTcValid)) {
        position_ = bsioWideToDouble(timeInfo_->timeCode.timeCodeSamples);
        return position_ - offset_;
    }
    return 0.0;
}

void TimeCodeTracker::stopReading() {
    // The driver this reading was switched on for is gone: nothing to switch off there.
    unlock();
    enabled_ = false;
}

void TimeCodeTracker::takeTimeCode(const BsioTimeCode* timeCode) {
    if (!timeCode) return;
    received_.timeCode = *timeCode;
    timeInfo_ = &received_;
    const BsioHost& host = bsioHost();
    processBlock(host.blockSize() * host.subBlocks());
}

void TimeCodeTracker::unlock() {
    locked_ = false;
    countdown_ = sampleRate_;
    stable_ = 0;
    stall_ = 0;
    stalledReported_ = false;
}

void TimeCodeTracker::processBlock(int32_t b) {
    if (!enabled_ || !timeInfo_) return;
    position_ = 0.0;
    const bool fresh = hasNewStamp();
    if (locked_) {
        if (fresh) {
            const double p = currentPosition();
            if (p == previous_ + b) {
                countdown_ = sampleRate_;
                previous_ = static_cast<double>(static_cast<int64_t>(p));
            } else {
                // A missing or jumped stamp moves the expected position on by one block, so a code
                // that returns on the old line refills the countdown. At 44100 Hz and 512-sample
                // blocks, the 87th bad block in a row takes it to -444 and drops the lock.
                previous_ += b;
                countdown_ -= b;
            }
        } else {
            previous_ += b;
            countdown_ -= b;
        }
        if (countdown_ < 0) {
            engineErrorFlags().raise(kEngineErrorTimeCodeLost);
            unlock();
        }
        return;
    }
    if (fresh) {
        stalledReported_ = false;
        stall_ = 0;
        const double p = currentPosition();
        if (p == previous_ + b) {
            stable_ += b;
            if (stable_ >= lockThreshold_) {
                if (p >= 0.0) {
                    locked_ = true;
                    countdown_ = sampleRate_;
                    engineErrorFlags().raise(kEngineErrorTimeCodeLocked);
                } else {
                    // The offset can make the position negative. Taking the block back keeps the
                    // count just under the threshold, so the lock comes with the first continuous
                    // stamp at zero or later.
                    stable_ -= b;
                }
            }
        } else {
            stable_ = 0;
        }
        previous_ = p;
        return;
    }
    // One report per standstill: the flag holds until a new stamp or unlock clears it.
    if (!stalledReported_ && (timeInfo_->timeCode.flags & (kBsioTcValid | kBsioTcStill))) {
        stall_ += b;
        if (stall_ >= sampleRate_) {
            stalledReported_ = true;
            stall_ = 0;
            engineErrorFlags().raise(kEngineErrorTimeCodeMissing);
        }
    }
}

} // namespace lumetra
