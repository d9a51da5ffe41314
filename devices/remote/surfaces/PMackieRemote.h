#pragma once
// The Mackie Control surface: eight motor faders with touch and a master fader, eight V-pots
// with LED rings, a two-line LCD of 55 characters, a ten-digit time code display, meters,
// transport and function keys. Its controls are a fixed map; its one bank, "Mixer", says
// what they drive. The surface speaks system-exclusive messages (LCD, connection, meter
// mode) under the header F0 00 00 66 and the model byte, and channel messages for the rest.

#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/surfaces/PPageGroupRemote.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra {

class PRemoteCommandButton;
class PUniRemoteControlEntry;

class PMackieRemote : public PPageGroupRemote {
    LUMETRA_DECLARE_CLASS(PMackieRemote, PPageGroupRemote)
public:
    static constexpr const char* kDeviceClass = "Mackie Control";
    static constexpr const char* kCategory = "Mackie";
    static constexpr uint8_t kDefaultModel = 0x14;
    static constexpr int32_t kControlCount = 190;
    static constexpr int32_t kFirstDial = 9;
    static constexpr int32_t kMasterFader = 8;
    static constexpr int32_t kFirstTouch = 18;
    static constexpr int32_t kValueRowTimeoutMs = 1200;
    static constexpr int32_t kChannelShiftMax = 96;
    static constexpr int32_t kPageValueCount = 28;
    // Own parameters.
    static constexpr int32_t kNullTag = 4096;
    static constexpr int32_t kMotorsTag = 4097;
    static constexpr int32_t kInsertTag = 4098;
    static constexpr int32_t kFXSendTag = 4099;
    static constexpr int32_t kMasterInsertTag = 4100;
    static constexpr int32_t kInstrumentTag = 4101;
    static constexpr int32_t kFaderFlipTag = 4109;
    static constexpr int32_t kTimecodeTag = 4110;
    static constexpr int32_t kSmpteTag = 4111;
    static constexpr int32_t kBeatsTag = 4112;
    static constexpr int32_t kFirstDialTag = 4113;

    // Every cell six characters wide.
    static const PCellLayout kCellLayout;

    PMackieRemote();
    ~PMackieRemote() override;

    // The row of the fixed table for a control index.
    static const PUniRemoteControlEntry& tableRow(int32_t index);
    uint8_t getModel() const { return model_; }
    UIntValue* getPageValue(int32_t index) const;
    PRemoteCommandButton* getFunctionButton(int32_t index) const; // F1..F8, Shift+F1..Shift+F8
    PRemoteCommandButton* getUserButton(int32_t index) const;
    UIntValue& getMotors() { return motors_; }
    UIntValue& getFaderFlip() { return flip_; }
    UIntValue& getTimecodeMode() { return timecode_; }
    const std::string& getLastTimecodeText() const { return lastTimecode_; }
    // The ten characters the time code display shows for a position's text.
    static std::string timecodeCharacters(const char* text, bool& groups);
    // Sends the characters of the text that differ from the last sent, from position 9 down.
    void sendTimecodeText(const char* text);
    // The clock the value row's time-out is measured with, in milliseconds; none the program's.
    static void setMackieClock(Clock clock);

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    UValue* queryParameterKind5(int32_t tag) override;
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override;
    void resetBanks() override;
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    void processMidiEvent(PMidiEvent* event) override;
    void sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value) override;
    bool sendFeedback(int32_t index, UValue* value) override;
    void handleControl(int32_t index, uint32_t value) override;
    void showText(PUniRemoteControlEntry* control, int32_t index, const char* text) override;
    void showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value) override;
    // The base fitting, right-aligned up to 6 characters, left-aligned above 12.
    static void fitText(std::string& destination, const char* text, int32_t width, int32_t alignment);
    void selectBank(int32_t index) override;
    void saveSettings() override;
    // Its page in "Device Setup" is the MIDI remote's: ports and command buttons; its map and
    // bank are fixed, so the generic remote's tables are not offered.
    UView* createView(int32_t kind) override;
    static constexpr const char* kMotorsKey = "Motors";
    static constexpr const char* kFlipKey = "FaderFlip";
    static constexpr const char* kShiftKey = "Channel Shift";

protected:
    void sendDisplaySpan(int32_t line, int32_t first, const char* characters, int32_t count) override;

private:
    struct Ring {
        int32_t mode = 0;
        int32_t lastByte = -1;
        UValue* value = nullptr; // bound elsewhere; only compared
    };
    void sendMackieSysex(std::initializer_list<uint8_t> body, const char* text = nullptr, int32_t count = 0);
    void askModel();
    void applyFlip();
    void resendFaders();
    void bindRing(int32_t strip, UValue* value, int32_t index);
    int32_t vpotIndex(int32_t strip) const;
    void updateTimecode();
    bool handleMackieAction(const char* category, const char* name);
    void applySelector(UIntValue& selector);
    UValue* ownValue(int32_t tag);

    uint8_t model_ = kDefaultModel;
    UIntValue motors_{0, 1};
    UIntValue flip_{0, 1};
    UIntValue timecode_{0, 1};
    UIntValue smpte_{0, 1};
    UIntValue beats_{0, 1};
    UStringListValue* insert_ = nullptr;       // owned
    UStringListValue* fxSend_ = nullptr;       // owned
    UStringListValue* masterInsert_ = nullptr; // owned
    UStringListValue* instrument_ = nullptr;   // owned
    std::array<PRemoteCommandButton*, 16> functionButtons_{}; // retained
    std::array<PRemoteCommandButton*, 2> userButtons_{};      // retained
    std::array<UIntValue*, kPageValueCount> pageValues_{};    // shared ones more than once
    std::array<Ring, 8> rings_{};
    std::string lastTimecode_;
    bool motorsOn_ = false;
    bool flipped_ = false;
    bool saving_ = false; // the goodbye's own changes are not the user's
};

void registerMackieRemoteClasses();
void registerMackieRemoteHooks();

} // namespace lumetra
