#pragma once
// The Mackie HUI surface: channel strips with touch-sensitive motor faders, V-pots, strip keys
// with lights and four-character displays, a 40-character two-line display, an eight-digit
// time code display, a keypad, transport and edit keys, a jog wheel, an EQ section of four
// knobs and meters. It has no control map: the remote binds the "ZOV Mixer"'s channels and
// the transport itself and speaks the surface's zone and port messages in code. Several HUI
// remotes cover consecutive ranges of channels, eight each.

#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra {

class PHuiRemote;
class PDevice;
class UValue;

class PHuiFader : public PRemoteFader {
    LUMETRA_DECLARE_CLASS(PHuiFader, PRemoteFader)
public:
    static constexpr int32_t kMaximum = 32767;
    PHuiFader() : PRemoteFader("", nullptr) { midiMaximum_ = kMaximum; }
    // The fader's copy keeps its strip and its remote.
    CmObject* clone() const override;
    // Sends the bound value to the motor fader.
    void valueChanged() override;
    void sendValue();
    // The 9-bit position for a value of 0..32767, and back.
    static int32_t positionOf(int32_t value);
    static int32_t valueOf(int32_t position);

    PHuiRemote* remote = nullptr; // the owner
    int32_t index = 0;
    int32_t lastPosition = -1;
};

class PHuiRemote : public PMidiRemote {
    LUMETRA_DECLARE_CLASS(PHuiRemote, PMidiRemote)
public:
    static constexpr const char* kDeviceClass = "Mackie HUI";
    static constexpr int32_t kStrips = 24;
    static constexpr double kLostAfterSeconds = 1.0;
    static constexpr double kPingPeriodSeconds = 0.1;
    static constexpr int32_t kVpotStep = 256;
    static constexpr size_t kKeypadDigits = 8;

    PHuiRemote();
    ~PHuiRemote() override;

    // Seconds on the clock pings are measured with; none the transport's.
    using SecondsClock = double (*)();
    static void setClock(SecondsClock clock);

    // The ping: a note-on 90 00 00, and "lost" once the last answer is more than 1.0 s old.
    void keepAliveTick();
    void bindAll();
    bool isLost() const { return lost_; }
    int32_t getChannelOffset() const { return channelOffset_; }
    int32_t getFirstChannel() const;
    int32_t getAssignment() const { return assignment_; }
    PHuiFader& getFader(int32_t strip) { return faders_[size_t(strip)]; }
    const std::string& getKeypadEntry() const { return entry_; }
    void shiftChannels(int32_t delta);

    // The four characters a strip shows for a channel name.
    static std::string stripName(const char* name);
    // The eight digit bytes d8..d1 as sent (d1 first), for a time code text.
    static std::array<uint8_t, 8> timecodeDigits(const char* text);

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    void processMidiEvent(PMidiEvent* event) override;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    // The channel offset and the V-pot assignment, per HUI ("Channel Offset 1", ...).
    void saveSettings() override;

    // Output, also for the faders.
    void sendFaderPosition(int32_t strip, int32_t position);
    void sendLed(int32_t zone, int32_t port, bool on, int32_t channel = 0);
    // One line of the main display (0 or 1), optionally centred, as four segments.
    void showLine(int32_t line, const char* text, bool centred);

private:
    struct Strip {
        UValue* solo = nullptr;
        UValue* mute = nullptr;
        UValue* read = nullptr;
        UValue* write = nullptr;
        UValue* record = nullptr;
        UValue* meterLeft = nullptr;
        UValue* meterRight = nullptr;
        UValue* name = nullptr;
        UValue* vpot = nullptr;
        UValue* sendEnable = nullptr;
        UValue* sendPrePost = nullptr;
    };

    std::string settingsKey(const char* name) const;
    void releaseStrips();
    void bindStrip(int32_t strip);
    void sendStrip(int32_t strip);
    void sendStripLeds(int32_t strip);
    void sendRing(int32_t strip);
    void sendMeter(int32_t strip, int32_t side, UValue* meter);
    void sendStripName(int32_t strip);
    void sendTimecode();
    void sendTransportLeds();
    void sendFormatLeds();
    void sendEqDisplay();
    void bindEq();
    void releaseEq();
    void greet();
    void switchPressed(int32_t channel, int32_t zone, int32_t port, bool pressed);
    void stripSwitch(int32_t strip, int32_t port, bool pressed);
    void relative(int32_t channel, int32_t controller, int32_t value);
    void keypadDigit(char digit);
    int32_t takeEntryNumber();
    void performCommand(const char* category, const char* name);
    void watch(UValue*& slot, UValue* value);
    void unwatch(UValue*& slot);
    UValue* transportValue(int32_t tag) const;
    void toggle(UValue* value);

    std::array<PHuiFader, kStrips> faders_{};
    std::array<Strip, kStrips> strips_{};
    int32_t channelOffset_ = 0;
    int16_t assignment_ = 2;
    // The EQ section: the band counter (0..99, band = counter / 25) and its values.
    int32_t bandCounter_ = 0;
    std::array<UValue*, 4> eqKnobs_{};
    UValue* eqEnable_ = nullptr;
    UValue* selectedChannel_ = nullptr; // "ZOV Mixer" 4000
    PDevice* mixer_ = nullptr;
    std::array<UValue*, 8> transport_{}; // 4017..4021, 4024, 4026, 4027
    bool coarse_ = false;
    bool prePost_ = false;
    std::string entry_;
    bool entryActive_ = false;
    double jogPosition_ = 0;
    bool jogPending_ = false;
    // Input assembly: bit 1 the first byte seen, bit 2 the second.
    int32_t faderNumber_ = -1;
    int32_t faderHigh_ = 0;
    int32_t faderLow_ = 0;
    int32_t switchZone_ = 0;
    int32_t switchPort_ = 0;
    int32_t faderFlags_ = 0;
    int32_t switchFlags_ = 0;
    double lastPing_ = 0;
    double lastTick_ = -1;
    bool lost_ = true;
    bool activated_ = false;
};

void registerHuiRemoteClasses();
void registerHuiRemoteHooks();

} // namespace lumetra
