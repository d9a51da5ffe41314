#pragma once
// The link device's setup page ("ZOV Skarn", setup view kind 101): the link's switches, its
// driver channels, the transmit offset, two lamps that blink when commands go out and come
// in, and the list of the stations round the ring (the self test's counts while it runs).

#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class UIntValue;
class UMatrixView;
class UStringValue;
class ZovSkarn;

// A signal lamp: its frame, the inside in its colour while its value is on, its letters.
class UBlink : public UControl {
    LUMETRA_DECLARE_CLASS(UBlink, UControl)
public:
    UBlink() = default;
    UBlink(const URect& frame, const char* letters, uint32_t rgb);
    CmObject* clone() const override { return new UBlink(*this); }
    void draw(const URect& area) override;

private:
    UBlink(const UBlink&) = default;
    uint32_t rgb_ = 0x00C000;
};

class ZovSkarnSetupView;

class ZovSkarnStationList : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(ZovSkarnStationList, UMatrixDef)
public:
    ZovSkarnStationList() = default;
    explicit ZovSkarnStationList(ZovSkarnSetupView* page) : page_(page) {}
    CmObject* clone() const override { return nullptr; }
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The text of a cell as drawn.
    static void cellText(const ZovSkarn& device, int32_t column, int32_t row, char* text, size_t size);

private:
    ZovSkarnSetupView* page_ = nullptr;
};

class ZovSkarnSetupView : public UView {
    LUMETRA_DECLARE_CLASS(ZovSkarnSetupView, UView)
public:
    enum Tag : int32_t {
        kInputTag = 1000,
        kOutputTag = 1001,
        kActiveTag = 1002,
        kDataOnlyTag = 1003,
        kSelfTestTag = 1004,
        kOnlineTag = 1005,
        kOffsetTag = 1007,
        kNameTag = 1008,
        kMidiInsTag = 1009,  // the link MIDI device's output ports: MIDI coming in from the link
        kMidiOutsTag = 1010, // its input ports: MIDI going out over the link
    };
    static constexpr const char* kTitle = "ZOV Skarn";
    static constexpr int32_t kLampPasses = 3;
    static constexpr int32_t kWideBits = 16;
    static constexpr const char* kWideWarning =
        "ZOV Skarn Wide Bandwith Mode: do not use the selected BSIO Ports for Audio.";
    static constexpr const char* kSelfTestHint = "For Self Test, Connect BSIO Input to BSIO Output.";

    ZovSkarnSetupView();
    // Makes the link device when there is none yet, and sets the engine up for it.
    explicit ZovSkarnSetupView(ZovSkarn* device);
    ~ZovSkarnSetupView() override;
    CmObject* clone() const override { return nullptr; }

    ZovSkarn* getDevice() const { return device_; }
    UIntValue* getValue(int32_t tag) const;
    UView* getControl(int32_t tag) const;
    UMatrixView* getStationList() const { return list_; }
    UBlink* getReceiveLamp() const { return receiveLamp_; }
    UBlink* getTransmitLamp() const { return transmitLamp_; }

    bool handleMessage(FMessage* message) override; // the idle pass
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    bool onMouseDown(const UPoint& where) override;

    // The idle pass's refresh.
    void idle();
    // Lists the driver's channels in both menus again.
    void rebuildMenus();
    // Opens the in-place editor on this station's name.
    bool editName(const URect& cell);

    // Tests: the hints shown since the program started are shown once a run.
    static void resetHintsForTesting();

private:
    void build();
    UIntValue* makeValue(int32_t tag, UIntValue* value);
    void refreshSwitches();
    void setQuietly(int32_t tag, int32_t value);
    void activeClicked(bool on);
    void onlineClicked(bool on);
    void dataOnlyClicked(bool on);
    void selfTestClicked(bool on);
    void blink(UBlink* lamp, uint32_t count, uint32_t& seen, int32_t& countdown);

    static constexpr int32_t kFirstTag = kInputTag;
    static constexpr int32_t kTagCount = 11;
    ZovSkarn* device_ = nullptr; // the studio's; not counted
    UIntValue* values_[kTagCount] = {};
    UView* controls_[kTagCount] = {};
    UMatrixView* list_ = nullptr;
    UBlink* receiveLamp_ = nullptr;
    UBlink* transmitLamp_ = nullptr;
    UStringValue* nameValue_ = nullptr;
    uint32_t seenReceive_ = 0, seenTransmit_ = 0;
    int32_t receiveCountdown_ = 0, transmitCountdown_ = 0;
    bool filling_ = false;
    bool idleReceiver_ = false;
};

class RegistrationTable;
RegistrationTable& transportLinkViewsRegistrationTable();
void registerTransportLinkViews();

} // namespace lumetra
