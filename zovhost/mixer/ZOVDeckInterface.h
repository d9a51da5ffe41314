#pragma once
// What the audio mixer needs of the ZOV audio device (the deck): the deck owns the table
// from engine channel numbers to mixer channels, numbers the channels, arms recording and
// holds the engine's sample rate. The deck implements this interface and registers itself
// as the process-wide one; the mixer device and its channels reach it only through here,
// so they build and test without it.
//
// Main thread only, like every caller in the mixer.

#include <cstdint>

namespace lumetra {

class PPort;
class ZOVChannel;

class ZOVDeckInterface {
public:
    // Channel kinds the deck counts free channels of.
    enum : int32_t { kAudioKind = 1, kInstrumentKind = 4 };
    // Engine channel numbers 0..351 address the table.
    static constexpr int32_t kTableSize = 352;

    // The process-wide deck, or none before it exists (tests install a fake).
    static ZOVDeckInterface* get();
    static void set(ZOVDeckInterface* deck);

    // The mixer channel with that engine channel number; none when empty or from 352 on.
    virtual ZOVChannel* getChannelForIndex(int32_t index) = 0;
    // Sets the channels-changed flag: a channel's kind, stereo switch or the count
    // changed, so the table is rebuilt at the next chance.
    virtual void setChannelsChanged() = 0;
    // Numbers the mixer's channels again and brings the engine to them.
    virtual void rebuildChannels(bool stopRecording) = 0;
    // True while the channels-changed flag waits for a rebuild: channel numbers are not
    // settled, so a record enable is put off.
    virtual bool isRebuilding() const = 0;
    // True while any input channel records.
    virtual bool isRecording() const = 0;
    // Arms or disarms one engine channel; false when refused.
    virtual bool setRecording(int32_t channel, bool enable) = 0;
    // Channels of that kind still free (audio: of the 96 playback channels).
    virtual int32_t getFreeChannelCount(int32_t kind) const = 0;
    // The engine's sample rate, for automation times.
    virtual double getSampleRate() const = 0;
    // The record channel of that number takes the mixer channel's new name.
    virtual void renameChannel(int32_t channel, const char* name) = 0;
    // The deck's input port of that number, none when it has none.
    virtual PPort* getInputPort(int32_t number) = 0;

protected:
    ~ZOVDeckInterface() = default;
};

} // namespace lumetra
