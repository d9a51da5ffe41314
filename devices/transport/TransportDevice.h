#pragma once
// The studio device "Transport": the control surface of the program-wide transport. Every
// transport button, time field and switch of the panel, every remote control and every key
// command of the category "Transport" goes through its values, which skins and remotes bind
// by name and tag through the fixed parameter table (the table's order is the parameter
// index).

#include <atomic>

#include "devices/core/PDevice.h"
#include "transport/TransportActivity.h"
#include "transport/TTime.h"
#include "transport/values/TTempoValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class FArchive;
struct GKeyTableEntry;

class TransportDevice : public PDevice, public TransportActivity::ActivityDisplay {
    LUMETRA_DECLARE_CLASS(TransportDevice, PDevice)
public:
    static constexpr const char* kDeviceName = "Transport";
    // The studio's device-list flags of the one transport device.
    static constexpr uint32_t kDeviceFlags = 7;
    // Until the project sets its length.
    static constexpr double kInitialMaxSeconds = 1800.0;
    static constexpr const char* kCommandCategory = "Transport";
    // The settings section, the preferences folder and the stream tag of the state.
    static constexpr const char* kSettingsSection = "Transport";
    static constexpr int32_t kStreamTag = 0x54320000;
    // The process-wide preferences' titles (also their settings keys).
    static constexpr const char* kReturnToStartTitle = "Return to Start Position on Stop";
    static constexpr const char* kDeactivatePunchInTitle = "Deactivate Punch In on Stop";
    static constexpr const char* kStopAfterPunchOutTitle = "Stop after Automatic Punchout";

    // Tags of the parameter table.
    enum Tag : int32_t {
        kMarkerWindowTag = 0,
        kReturnToZeroTag = 1,
        kGotoEndTag = 2,
        kStartTag = 4017,
        kStopTag = 4018,
        kForwardTag = 4019,
        kRewindTag = 4020,
        kRecordTag = 4021,
        kPunchInTag = 4022,
        kPunchOutTag = 4023,
        kCycleTag = 4024,
        kTimeTag = 4025,
        kDisplayTimeTag = 4026,
        kTimeFormatTag = 4027,
        kTempoTag = 4028,
        kSignatureTag = 4029,
        kPunchInTimeTag = 4030,
        kPunchOutTimeTag = 4031,
        kCycleLeftTimeTag = 4032,
        kCycleRightTimeTag = 4033,
        kPreRollTag = 4034,
        kPostRollTag = 4035,
        kSyncActiveTag = 4036,
        kEditModeTag = 4038,
        kUsePrePostTag = 4039,
        kNudgeUpTag = 4096,
        kNudgeDownTag = 4097,
        kMessageTag = 4098,
        kMetronomeOnTag = 4099,
        kMasterOnTag = 4100,
        kRecordModeTag = 4101,
        kCycleRecordModeTag = 4102,
        kRecordFromLeftLocatorTag = 4103,
        kMidiInActivityTag = 4104,
        kMidiOutActivityTag = 4105,
        kFirstMarkerButtonTag = 1500, // 1500 .. 1507: marker buttons 1 .. 8
        kFirstSetMarkerTag = 1000,    // 1000 .. 1011: store marker 1 .. 12
        kFirstGotoMarkerTag = 1012,   // 1012 .. 1023: locate to marker 1 .. 12
    };
    static constexpr int32_t kMarkerButtonCount = 8;
    static constexpr int32_t kMarkerSwitchCount = 12;
    static constexpr int32_t kParameterCount = 43;

    // Named "Transport", the values as the table gives them and each bound to the device.
    TransportDevice();
    // Clears the process-wide device when it is this one.
    ~TransportDevice() override;

    // The one device (null until the start-up hook made it, and after it went); it is
    // also the MIDI activity display.
    static TransportDevice* getTransportDevice();
    static void setTransportDevice(TransportDevice* device);

    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    UValue* getParameterTag(const char* name) override;
    // The set-marker and go-to-marker switches (tags 1000 .. 1023); null for other tags.
    UValue* getMarkerSwitch(int32_t tag);

    // The key commands of the category "Transport" with their default keys, registered
    // with the command manager at start-up.
    static const GKeyTableEntry* getKeyTable(int32_t& count);
    static void registerKeyCommands();

    // The three transport preferences, filed in the folder "Transport" when the preference
    // manager exists; their flags live on without it.
    static void createPreferences();
    static bool returnsToStartOnStop();
    static bool deactivatesPunchInOnStop();
    static bool stopsAfterAutomaticPunchOut();

    // The transport options from the settings section "Transport" (sync is never read: it
    // starts off), and back.
    void readSettings();
    void saveSettings() override;

    // Activation: sync off without notification, then the settings are read.
    bool activatePorts() override;

    // The int32 tag, then "time", "cycle", the locators, the punch switches, pre- and
    // post-roll, "metronomeOn" and "syncActive". A read whose tag is wrong or whose data
    // ends early changes nothing and answers false; the stored position is not used.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // Ignored while recording: both locators, the punch times following them, on the
    // device and on the transport.
    void setLocators(const TTime& left, const TTime& right);
    TTime getPositionTime() const { return time_.getTime(); }
    TTime getDisplayedPositionTime() const { return displayTime_.getTime(); }
    TTime getLeftLocatorTime() const { return cycleLeftTime_.getTime(); }
    TTime getRightLocatorTime() const { return cycleRightTime_.getTime(); }
    TTime getPrerollTime() const { return preRoll_.getTime(); }
    TTime getPostrollTime() const { return postRoll_.getTime(); }
    bool isCycleOn() const { return cycle_.getValue() != 0; }
    bool isEditModeOn() const { return editMode_.getValue() != 0; }
    bool isPrePostOn() const { return usePrePost_.getValue() != 0; }
    int32_t getRecordMode() const { return recordMode_.getValue(); }
    int32_t getCycleRecordMode() const { return cycleRecordMode_.getValue(); }

    // From the MIDI threads and the timer thread, without a lock: a meter below the level
    // becomes the level plus its reading (at most 127). The meter values take the readings
    // in the idle pass.
    void showMidiInActivity(int32_t level) override;
    void showMidiOutActivity(int32_t level) override;
    // The idle pass's meter step, on the main thread: each meter value shows its reading,
    // then each reading above 0 falls by 3.
    void applyActivityMeters();
    static constexpr int32_t kMeterMaximum = 127;
    static constexpr int32_t kMeterFall = 3;

    // The table, for the device-node queries and for tests.
    static const PParameterEntry* parameterTable();

private:
    void bindValues();

    UValue start_;
    UValue stop_;
    UValue forward_;
    UValue rewind_;
    UValue returnToZero_;
    UValue gotoEnd_;
    UValue record_;
    UValue nudgeUp_;
    UValue nudgeDown_;
    UValue punchIn_;
    UValue punchOut_;
    UValue cycle_;
    TTimeValue time_;
    TTimeValue displayTime_;
    TTimeValue punchInTime_;
    TTimeValue punchOutTime_;
    TTimeValue cycleLeftTime_;
    TTimeValue cycleRightTime_;
    TPrerollValue preRoll_;
    TPrerollValue postRoll_;
    TTimeDomainValue timeFormat_;
    TTempoValue tempo_;
    TSignatureValue signature_;
    UValue syncActive_;
    UStringValue message_;
    UValue metronomeOn_;
    UValue masterOn_;
    UValue editMode_;
    UValue usePrePost_;
    UStringListValue recordMode_;
    UStringListValue cycleRecordMode_;
    UValue recordFromLeftLocator_;
    UIntValue midiInActivity_;
    UIntValue midiOutActivity_;
    UValue markerButtons_[kMarkerButtonCount];
    UValue markerWindow_;
    UValue setMarker_[kMarkerSwitchCount];
    UValue gotoMarker_[kMarkerSwitchCount];

    std::atomic<int32_t> midiInLevel_{0};
    std::atomic<int32_t> midiOutLevel_{0};

    uint8_t running_ = 0;
    uint8_t recording_ = 0;
    uint8_t forwarding_ = 0;
    uint8_t rewinding_ = 0;
    uint8_t countingIn_ = 0;
    double lastShownPosition_ = -1.0;
    double displayHoldUntil_ = 0.0;
    double windStartPosition_ = 0.0;
    double windStartClock_ = 0.0;
    double windSpeed_ = 4.0;
    TTime startPosition_;
};

void registerTransportDeviceClasses();
// The "TransportDevice" start-up hook: the one device, added to the studio, its key
// commands, its preferences and the default of "RecordFromLeftLoc".
bool startTransportDevice();
void registerTransportDeviceHooks();

} // namespace lumetra
