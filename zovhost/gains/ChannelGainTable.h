#pragma once
// The level of every engine channel as the engine takes it: one pair of linear gains, left
// and right, where 16384 is unity. The mixer works in fader and pan positions; this table
// keeps them per channel with the mute state and the stereo link, turns them into a gain
// pair with the mixer's pan law and sends the pair to the engine, now or at a sample time.
//
// Channels 0-95 are the engine's playback mixer channels, 96-351 its bus strips (strip =
// channel - 96). Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra {

struct ChannelGainRecord {
    int32_t volume = 0x6500;     // fader position, 0-0x7FFF; 0x6500 is unity
    int32_t pan = 0x3FFF;        // 0 hard left, 0x7FFF hard right, 0x3FFF the centre
    int32_t pendingVolume = -1;  // a volume set for a later time; -1 none
    int32_t pendingPan = -1;
    int32_t index = 0;
    bool muted = false;
    bool linked = false;         // half of a stereo pair: even channel left, odd right
    int8_t muteState = -1;       // -1 follow `muted`, 0 not muted, above 0 muted (timed mutes)
};

struct ChannelGains {
    int32_t left = 0;
    int32_t right = 0;
    bool operator==(const ChannelGains&) const = default;
};

class ChannelGainTable {
public:
    static constexpr int32_t kChannels = 352;
    static constexpr int32_t kFirstBusStrip = 96;
    static constexpr int32_t kUnityGain = 16384;
    // The engine's gain-pair parameter.
    static constexpr int32_t kGainParameter = 1;

    // The one table, made on first use and never destroyed.
    static ChannelGainTable& instance();
    // Every record and the mixer settings back to their start (tests).
    static void resetForTesting();

    // Every record back to its initial values; the mixer settings stay.
    void reset();

    // The mixer device's pan law (0, 1 or 2; any other value is kept as 0) and its
    // centre-variant flag for law 1. The mixer device sets both.
    void setPanLaw(int32_t law) { panLaw_ = law >= 0 && law <= 2 ? law : 0; }
    int32_t getPanLaw() const { return panLaw_; }
    void setCentreVariant(bool on) { centreVariant_ = on; }
    bool getCentreVariant() const { return centreVariant_; }

    // Both records of the pair holding `channel` take the flag; nothing is sent.
    void setLinked(int32_t channel, bool linked);
    // A negative time sets the value now and sends the gains now; otherwise the value is
    // kept pending and the gains are sent for that time.
    void setVolume(int32_t time, int32_t channel, int32_t volume);
    void setPan(int32_t time, int32_t channel, int32_t pan);
    void setMuteState(int32_t time, int32_t channel, int32_t state);
    // All three now; the pending values stay.
    void setChannel(int32_t channel, int32_t volume, int32_t pan, bool muted);
    // The odd channel of a linked pair answers its even partner's flag.
    bool isMuted(int32_t channel) const;

    // The gain pair of a fader and pan position under a pan law.
    ChannelGains computeGains(int32_t volume, int32_t pan, int32_t law) const;
    void applyNow(int32_t channel);
    void applyAt(int32_t time, int32_t channel);

    // Null outside 0-351.
    const ChannelGainRecord* getRecord(int32_t channel) const;

private:
    ChannelGainTable();
    static bool inRange(int32_t channel) { return channel >= 0 && channel < kChannels; }
    // The volume or the pan, now (time below 0) or pending for `time`.
    void setLevel(int32_t time, int32_t channel, int32_t value, int32_t ChannelGainRecord::*now,
                  int32_t ChannelGainRecord::*pending);
    int32_t lawOf(const ChannelGainRecord& record) const { return record.linked ? 2 : panLaw_; }
    // Sends the pair now (time below 1) or queues it at `time`; a linked record sends
    // (left, 0) to the even channel of its pair and (0, right) to the odd one.
    void send(int32_t time, const ChannelGainRecord& record, ChannelGains gains) const;
    static void sendOne(int32_t time, int32_t channel, ChannelGains gains);

    std::array<ChannelGainRecord, kChannels> records_;
    int32_t panLaw_ = 0;
    bool centreVariant_ = false;
};

} // namespace lumetra
