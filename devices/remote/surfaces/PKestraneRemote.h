#pragma once
// The maker's own controller: nine motor faders with touch, eight touch dials with LED rings,
// a jog wheel, a display of two lines of 40 characters and about a hundred keys with lights.
// It is a generic remote with a fixed map and a fixed set of page-group banks; the display
// shows two of four rows that the banks' page groups fill. Everything it sends is a
// system-exclusive message under F0 39 48 with a 7-bit checksum, or a controller.

#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PUniRemote.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra {

class GCommand;
class PRemoteCommandButton;

// Values that choose a layer; each shows which one.
class PKestraneNullValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneNullValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneNullValue(*this); }
    void getString(CmStr& text) const override { text = ""; }
};

class PKestraneInsertLayerValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneInsertLayerValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneInsertLayerValue(*this); }
    void getString(CmStr& text) const override;
};

class PKestraneFXSendLayerValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneFXSendLayerValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneFXSendLayerValue(*this); }
    void getString(CmStr& text) const override;
};

class PKestraneMasterFXLayerValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneMasterFXLayerValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneMasterFXLayerValue(*this); }
    void getString(CmStr& text) const override;
};

class PKestraneVsiLayerValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneVsiLayerValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneVsiLayerValue(*this); }
    void getString(CmStr& text) const override;
};

// The card's dynamics type: its name.
class PKestraneDS2416DynamicLayerValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PKestraneDS2416DynamicLayerValue, UIntValue)
public:
    using UIntValue::UIntValue;
    CmObject* clone() const override { return new PKestraneDS2416DynamicLayerValue(*this); }
    void getString(CmStr& text) const override;
};

class PKestraneRemote : public PUniRemote, public PPageGroupDisplay {
    LUMETRA_DECLARE_CLASS(PKestraneRemote, PUniRemote)
public:
    static constexpr const char* kDeviceClass = "Brevant Kestrane";
    static constexpr const char* kCategory = "Kestrane";
    static constexpr const char* kCardDevice = "Yamaha DS2416";
    static constexpr int32_t kControlCount = 173;
    static constexpr int32_t kRowWidth = 40;
    static constexpr int32_t kRowCount = 4;
    static constexpr int32_t kCellPitch = 5;
    static constexpr int32_t kFaderCount = 9;
    static constexpr int32_t kFirstDial = 9;
    static constexpr int32_t kFirstTouch = 18;
    static constexpr int32_t kFirstDialTouch = 27;
    static constexpr int32_t kFirstDisplayCell = 61;
    static constexpr int32_t kValueRowTimeoutMs = 1200;
    static constexpr int32_t kUserFunctionCount = 100;
    static constexpr int32_t kPageValueCount = 28;
    static constexpr int32_t kModeCount = 8;
    // The transport's markers: 1 and 2 the locators, then 3 to 9.
    static constexpr int32_t kMarkerCount = 9;
    // Own parameters.
    static constexpr int32_t kContrastTag = 4096;
    static constexpr int32_t kBrightnessTag = 4097;
    static constexpr int32_t kTouchSenseTag = 4098;
    static constexpr int32_t kNullTag = 4099;
    static constexpr int32_t kMotorsTag = 4100;
    static constexpr int32_t kInsertTag = 4101;
    static constexpr int32_t kFXSendTag = 4102;
    static constexpr int32_t kMasterInsertTag = 4103;
    static constexpr int32_t kInstrumentTag = 4104;
    static constexpr int32_t kCardDynamicsTag = 4106;
    static constexpr int32_t kCardFXSendTag = 4107;
    static constexpr int32_t kFaderFlipTag = 4112;
    static constexpr int32_t kFirstDialTag = 4113;
    static constexpr const char* kPreparingText = "Preparing Connection...";
    static constexpr const char* kTerminatedText = "         Connection terminated...       ";
    static constexpr const char* kModeNames[kModeCount] = {"WindowSets", "Jump",     "Capture", "Delete",
                                                          "FaderSets",  "Function", "Data",    "Cursor"};

    PKestraneRemote();
    ~PKestraneRemote() override;

    static const PUniRemoteControlEntry& tableRow(int32_t index);
    // The program's fader value for a surface position and back (the breakpoint table).
    static int32_t surfaceToProgram(int32_t position);
    static int32_t programToSurface(int32_t value);
    struct Ring {
        int32_t mode = -1;
        int32_t resolution = -1;
        int32_t steps = -1;
    };
    // The ring a dial gets for a value's range and its entry's ring mode bits (0: none), and
    // the dial's maximum with it.
    static Ring ringFor(int64_t range, int32_t entryMode, int32_t& controlMax);
    // The greeting's last line: the program and its build year, centred in 40 characters.
    static std::string goodbyeLine();
    // The clock the value row's time-out is measured with; none the program's.
    static void setKestraneClock(Clock clock);

    // The display model.
    void clearRow(int32_t row) override;
    void writeText(const char* text, int32_t row, int32_t column, int32_t length) override;
    void setRowShown(int32_t line, int32_t row) override;
    void setCellLayout(const uint8_t* layout) override;
    void setSavedRow(int32_t row) override { savedRow_ = row; }
    void setCurrentGroupName(const char* name) override { currentGroupName_ = name ? name : ""; }
    void flushDisplay();
    const char* getRow(int32_t row) const { return row >= 0 && row < kRowCount ? rows_[size_t(row)].data() : ""; }
    int32_t getLineRow(int32_t line) const { return line == 0 ? line0Row_ : line == 1 ? line1Row_ : -1; }
    int32_t getSavedRow() const { return savedRow_; }
    const CmStr& getCurrentGroupName() const { return currentGroupName_; }
    const uint8_t* getCellLayout() const { return cellLayout_; }

    int32_t getMode() const { return mode_; }
    GCommand* getLastCommand(int32_t mode) const;
    GCommand* getPreviousCommand(int32_t mode) const;
    PRemoteCommandButton* getUserFunction(int32_t number) const;
    UIntValue* getPageValue(int32_t set, int32_t number) const;
    UIntValue& getMotors() { return motors_; }
    UIntValue& getFaderFlip() { return flip_; }
    UIntValue& getContrast() { return contrast_; }
    UIntValue& getBrightness() { return brightness_; }
    UIntValue& getTouchSense() { return touchSense_; }
    UIntValue* getLayerValue(int32_t tag) const;
    const Ring& getRing(int32_t dial) const { return rings_[size_t(dial)]; }

    UValue* queryParameterKind5(int32_t tag) override;
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override;
    bool isGenericRemote() const override { return true; }
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void resetBanks() override;
    bool deactivatePorts(bool flag) override;
    UView* createView(int32_t kind) override;
    void sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value) override;
    void handleControl(int32_t index, uint32_t value) override;
    bool sendFeedback(int32_t index, UValue* value) override;
    void showText(PUniRemoteControlEntry* control, int32_t index, const char* text) override;
    void showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value) override;
    static void fitText(std::string& destination, const char* text, int32_t width, int32_t alignment);
    void selectBank(int32_t index) override;
    bool selectLayer(const char* name) override;

private:
    void sendKestraneSysex(uint8_t command, const uint8_t* data, int32_t count);
    void sendRing(int32_t dial, const Ring& ring);
    void sendLed(int32_t code, bool on);
    // Lights the first row whose name occurs in `name`, darkens the others; none: all dark.
    bool setExclusiveLed(const char* name, const PLedEntry* table, int32_t count, uint8_t* lit);
    void applyFlip();
    void keypad(int32_t digit);
    GCommand* modeCommand(int32_t number) const;
    bool handleKestraneAction(const char* category, const char* name);
    void applyLayerValue(UIntValue* value);
    void markSentUnknown();
    UValue* ownValue(int32_t tag) const;
    int32_t physical(int32_t index) const; // the control a flipped strip answers for

    std::array<std::array<char, kRowWidth + 1>, kRowCount> rows_{};
    std::array<uint8_t, 2 * kRowWidth> sentCopy_{};
    int16_t line0Row_ = 0;
    int16_t line1Row_ = 1;
    int32_t savedRow_ = -1;
    int32_t lastDialTime_ = 0;
    const uint8_t* cellLayout_ = nullptr; // not owned
    bool changed_ = false;
    CmStr currentGroupName_;

    std::array<Ring, 8> rings_{};
    std::array<UValue*, 8> ringValues_{}; // only compared
    std::array<int32_t, kFaderCount> sentFader_{};
    std::array<int32_t, kFaderCount> readBack_{};
    std::array<uint32_t, kFaderCount> lastFader_{};

    int32_t mode_ = 0;
    bool tensPending_ = false;
    int32_t typedNumber_ = 0;
    std::array<GCommand*, kModeCount> previous_{}; // owned
    std::array<GCommand*, kModeCount> last_{};     // owned

    mutable UIntValue contrast_{0, 127};
    mutable UIntValue brightness_{1, 4};
    mutable UIntValue touchSense_{0, 127};
    mutable UIntValue motors_{0, 1};
    mutable UIntValue flip_{0, 1};
    PKestraneNullValue* null_ = nullptr;                       // owned
    PKestraneInsertLayerValue* insert_ = nullptr;              // owned
    PKestraneFXSendLayerValue* fxSend_ = nullptr;              // owned
    PKestraneMasterFXLayerValue* masterInsert_ = nullptr;      // owned
    PKestraneVsiLayerValue* instrument_ = nullptr;             // owned
    PKestraneDS2416DynamicLayerValue* cardDynamics_ = nullptr; // owned, with a card only
    PKestraneFXSendLayerValue* cardFXSend_ = nullptr;          // owned, with a card only
    std::array<PRemoteCommandButton*, kUserFunctionCount> userFunctions_{}; // retained
    std::array<std::array<UIntValue*, kPageValueCount>, 3> pageValues_{};  // shared ones more than once
    // What each key light of the three groups shows on this surface.
    std::array<uint8_t, 8> modeLit_{};
    std::array<uint8_t, 5> bankLit_{};
    std::array<uint8_t, 29> functionLit_{};
    bool saying_ = false; // the goodbye's own changes
    // What the surface was last told: a value's owner and its watchers both hear a change.
    int32_t sentContrast_ = -1;
    int32_t sentBrightness_ = -1;
    int32_t sentTouchSense_ = -1;
    bool motorsOn_ = false;
    bool flipped_ = false;
};

void registerKestraneRemoteClasses();
void registerKestraneRemoteHooks();

} // namespace lumetra
