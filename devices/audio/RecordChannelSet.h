#pragma once
// Which audio input channels are armed, have a record file, are recording and form stereo
// pairs, kept consistent with the engine's recorder. Used from the main thread only.

#include "devices/audio/ChannelMask.h"

#include <cstdint>

namespace lumetra {

class RecordChannelSet {
public:
    static constexpr int32_t kChannels = 96;

    enum Error : int32_t {
        kNoError = 0,
        kNothingToArm = 1,
        kNoRecordFile = 2,
        kRecorderRefused = 3,
        kInputRecording = 4, // shares its driver input with a channel that is recording
    };

    RecordChannelSet();

    static RecordChannelSet& instance();
    // Back to the state at program start (for tests).
    static void resetInstance();

    bool setArmed(int32_t channel, bool on);
    // Arms exactly the channels of `mask` that can be armed; `mask` becomes the new armed set.
    // True when the last error is 0.
    bool applyArmMask(ChannelMask& mask);
    void setStereoPair(int32_t channel, bool on);
    // A null or empty path takes the channel's file away.
    bool setRecordFile(int32_t channel, int32_t startOffset, const char* path);
    bool startRecording(ChannelMask& mask);
    bool stopRecording(ChannelMask& mask);
    bool isRecording() const { return recording_.any(); }

    const ChannelMask& armed() const { return armed_; }
    const ChannelMask& recording() const { return recording_; }
    const ChannelMask& hasFile() const { return hasFile_; }
    const ChannelMask& lastRecorded() const { return lastRecorded_; }
    const ChannelMask& paired() const { return paired_; }
    int32_t lastError() const { return lastError_; }
    int32_t recordStartPosition() const { return recordStart_; }
    void setEnabled(bool on) { enabled_ = on ? 1 : 0; }

private:
    bool isPaired(int32_t channel) const { return paired_.test(channel & ~1); }
    // Clears `channel` in `mask`, and its partner when their pair is a stereo pair.
    void clearWithPartner(ChannelMask& mask, int32_t channel) const;
    // Hands `channels` to the recorder (on 1 starts, 0 stops); answers the set it took and
    // whether it took exactly that set.
    bool callRecorder(int32_t on, const ChannelMask& channels, ChannelMask& taken) const;

    ChannelMask armed_;
    ChannelMask recording_;
    ChannelMask hasFile_;
    ChannelMask lastRecorded_;
    ChannelMask paired_;
    int32_t recordStart_ = 0;
    int32_t lastError_ = kNoError;
    uint8_t enabled_ = 1;
};

} // namespace lumetra
