/*
 * Decides which input channels may be armed and recorded, and keeps five bit masks in step with
 * the engine's answers. A channel normally gets a record file first, is then armed through
 * applyArmMask(), and startRecording() hands the recorder only channels that are armed, have a
 * file and were asked for. Stopping disarms the channels again. In a stereo pair the even channel
 * leads and the odd one follows. Masks passed by reference come back holding the resulting set,
 * which can differ from the request.
 */
#include "devices/audio/RecordChannelSet.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"

#include <algorithm>

#include <string>

namespace lumetra {

namespace {

// The masks made here share the count 96; operator== compares counts too, so masks of different
// counts would never be equal.
ChannelMask makeMask() {
    ChannelMask mask(ChannelMask::kCapacity);
    mask.setCount(RecordChannelSet::kChannels);
    return mask;
}

int32_t audioInputCount() {
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    return busses == nullptr ? 0 : std::clamp(busses->getAudioInputCount(), int32_t{0}, RecordChannelSet::kChannels);
}

// The driver input that feeds a channel; -1 when it is switched off or there is no driver.
int32_t driverInputOf(int32_t channel) {
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    return busses == nullptr ? -1 : busses->getActiveInput(busses->getChannelMapping(channel));
}

bool engineArm(int32_t on, int32_t channel) {
    AEngineInterface* engine = AEngineInterface::instance();
    return engine != nullptr && engine->engineSetChannelRecordArmed(on, channel);
}

RecordChannelSet*& instanceSlot() {
    static RecordChannelSet* set = new RecordChannelSet;
    return set;
}

} // namespace

RecordChannelSet::RecordChannelSet()
    : armed_(makeMask()), recording_(makeMask()), hasFile_(makeMask()), lastRecorded_(makeMask()),
      paired_(makeMask()) {}

RecordChannelSet& RecordChannelSet::instance() { return *instanceSlot(); }

void RecordChannelSet::resetInstance() { *instanceSlot() = RecordChannelSet(); }

// channel ^ 1 is the other half of the pair: 4 gives 5 and 5 gives 4.
void RecordChannelSet::clearWithPartner(ChannelMask& mask, int32_t channel) const {
    mask.clear(channel);
    if (isPaired(channel))
        mask.clear(channel ^ 1);
}

bool RecordChannelSet::setArmed(int32_t channel, bool on) {
    if (channel < 0 || channel >= kChannels)
        return false;
    ChannelMask requested(armed_);
    requested.assign(channel, on);
    return applyArmMask(requested);
}

bool RecordChannelSet::applyArmMask(ChannelMask& requested) {
    lastError_ = kNoError;
    // An unchanged set returns before the engine is called.
    if (requested == armed_)
        return true;
    const int32_t n = audioInputCount();

    // Stereo pairs follow their even channel.
    for (int32_t c = 0; c + 1 < n; c += 2)
        if (paired_.test(c))
            requested.assign(c + 1, requested.test(c));

    // One driver input feeds at most one armed channel.
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    const bool wantedAny = requested.any();
    // Channels the driver does not have cannot be armed.
    for (int32_t c = n; c < kChannels; ++c) {
        // A channel that was armed before the driver lost it raises no error here; only a newly
        // requested one does.
        if (requested.test(c) && !armed_.test(c))
            lastError_ = kNothingToArm;
        requested.clear(c);
    }
    if (wantedAny && !requested.any())
        lastError_ = kNothingToArm;
    for (int32_t c = 0; c < n; ++c) {
        const int32_t input = driverInputOf(c);
        // A channel without a driver input is dropped even if it was armed before.
        if (input < 0) {
            requested.clear(c);
        } else if (requested.test(c) && !armed_.test(c)) {
            for (int32_t d = 0; d < n; ++d) {
                if (d == c || !armed_.test(d) || driverInputOf(d) != input)
                    continue;
                // An armed channel on the same input gives way unless it is recording. If channels
                // 0 and 2 both map to input 5 and 0 is armed, requesting 2 drops 0; while 0 is
                // recording, 2 is dropped instead.
                if (recording_.test(d)) {
                    clearWithPartner(requested, c);
                    lastError_ = kInputRecording;
                } else {
                    clearWithPartner(requested, d);
                    if (busses != nullptr && !busses->isMonitoringListed(d))
                        busses->setInputMonitoring(d, false);
                }
            }
        }
        // Only a request that had channels can run out of them; disarming the last armed
        // channel is no error.
        if (wantedAny && !requested.any())
            lastError_ = kNothingToArm;
    }

    ChannelMask newArmed = makeMask();
    for (int32_t c = 0; c < n; ++c) {
        if (requested.test(c)) {
            // The loop reaches the even channel first, so its outcome is known here, and the odd
            // half joins without a file check or an engine call. If the even half failed, the odd
            // one is tried separately below.
            if ((c & 1) != 0 && paired_.test(c - 1) && newArmed.test(c - 1)) {
                newArmed.set(c);
            } else if (!hasFile_.test(c)) {
                lastError_ = kNoRecordFile;
            } else if (engineArm(1, c)) {
                newArmed.set(c);
            } else {
                // A later failure overwrites an earlier one, so a caller learns only the last
                // reason; channels that succeeded stay armed.
                lastError_ = kRecorderRefused;
            }
        } else {
            // Disarming also ends the channel's recording flag. The engine is told for every
            // unrequested input, whether it was armed or not.
            recording_.clear(c);
            engineArm(0, c);
        }
    }
    armed_ = newArmed;
    requested = newArmed;
    return lastError_ == kNoError;
}

void RecordChannelSet::setStereoPair(int32_t channel, bool on) {
    if (channel < 0 || channel >= kChannels)
        return;
    // Clearing bit 0 finds the even half, so 4 and 5 both name the pair 4/5. Pairing copies the
    // even channel's state to the odd one; splitting leaves the odd one unarmed and without a
    // file.
    const int32_t left = channel & ~1;
    const int32_t right = left + 1;
    if (on && !paired_.test(left)) {
        paired_.set(left);
        paired_.set(right);
        armed_.assign(right, armed_.test(left));
        hasFile_.assign(right, hasFile_.test(left));
    } else if (!on && paired_.test(left)) {
        paired_.clear(left);
        paired_.clear(right);
        armed_.clear(right);
        hasFile_.clear(right);
    }
}

bool RecordChannelSet::setRecordFile(int32_t channel, int32_t startOffset, const char* path) {
    if (channel < 0 || channel >= kChannels || recording_.test(channel))
        return false;
    const bool hasPath = path != nullptr && path[0] != '\0';
    // The engine opens the file by its native path, in UTF-8 like every file name here.
    std::string fullPath;
    if (hasPath) {
        fullPath = FNPath(path, kPathFile).nativePath();
        // This failure changes no state, unlike a refusal by the engine below, which takes the
        // file and the arming from the channel and its partner.
        if (fullPath.empty())
            return false;
    }
    AEngineInterface* engine = AEngineInterface::instance();
    if (engine == nullptr || !engine->engineSetRecordFile(hasPath ? fullPath.c_str() : "", startOffset, channel)) {
        clearWithPartner(hasFile_, channel);
        clearWithPartner(armed_, channel);
        return false;
    }
    if (hasPath) {
        hasFile_.set(channel);
        if (isPaired(channel))
            hasFile_.set(channel ^ 1);
    } else {
        clearWithPartner(hasFile_, channel);
        clearWithPartner(armed_, channel);
    }
    return true;
}

bool RecordChannelSet::callRecorder(int32_t on, const ChannelMask& channels, ChannelMask& taken) const {
    taken = makeMask();
    AEngineInterface* engine = AEngineInterface::instance();
    if (engine == nullptr)
        return false;
    // Up to 32 inputs fit into one word and use the mask call. Above that, all 96 channels go as 3
    // words, and the set taken is read back from the same array.
    if (audioInputCount() > 32) {
        uint32_t words[3] = {channels.word(0), channels.word(1), channels.word(2)};
        const bool same = engine->engineSetRecording(on, words);
        for (int32_t c = 0; c < kChannels; ++c)
            taken.assign(c, (words[c >> 5] >> (c & 31) & 1u) != 0);
        return same && taken == channels;
    }
    const uint32_t word = channels.word(0);
    // For channels 0 and 1 the word is 3; an answer of 1 means that only channel 0 was taken, and
    // the function returns false.
    const uint32_t result = engine->engineSetRecordingMask(on, word);
    for (int32_t c = 0; c < 32; ++c)
        taken.assign(c, (result >> c & 1u) != 0);
    return result == word;
}

bool RecordChannelSet::startRecording(ChannelMask& mask) {
    if (enabled_ == 0)
        return false;
    ChannelMask toStart(armed_);
    toStart.intersect(hasFile_);
    toStart.intersect(mask);
    ChannelMask taken = makeMask();
    const bool same = callRecorder(1, toStart, taken);
    recording_ = taken;
    mask = recording_;
    // False can also mean a partial start, with some channels recording; the mask tells which.
    return toStart.any() && same;
}

bool RecordChannelSet::stopRecording(ChannelMask& mask) {
    if (enabled_ == 0)
        return false;
    ChannelMask toStop(recording_);
    toStop.intersect(mask);
    if (toStop.any()) {
        AEngineInterface* engine = AEngineInterface::instance();
        // The position is read before the recorder is told to stop.
        if (engine != nullptr)
            recordStart_ = engine->engineGetRecordPosition();
        ChannelMask taken = makeMask();
        callRecorder(0, toStop, taken);
        // Copied before the loop clears any bits, so it also holds channels that go on recording.
        lastRecorded_ = recording_;
        for (int32_t c = 0; c < kChannels; ++c) {
            // The requested channels are cleared whatever the recorder put into taken, and must be
            // armed again before another start.
            if (toStop.test(c)) {
                recording_.clear(c);
                armed_.clear(c);
            }
        }
    }
    mask = recording_;
    return true;
}

} // namespace lumetra
