#pragma once
// The studio device "Transport": the control surface of the program-wide transport. Every
// transport button, time field and switch of the panel, every remote control and every key
// command of the category "Transport" goes through its values, which skins and remotes bind
// by name and tag through the fixed parameter table (the table's order is the parameter
// index).

#include <atomic>
#include <vector>

#include "devices/core/PDevice.h"
#include "model/MModelServices.h"
#include "transport/TransportActivity.h"
#include "transport/TTime.h"
#include "transport/values/TTempoValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class FArchive;
class GAction;
class TTransportClient;
struct GKeyTableEntry;

// The device is also the model's transport-device hook and the MIDI activity display.
class TransportDevice : public PDevice,
                        public TransportActivity::ActivityDisplay,
                        public MTransportDeviceHook {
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

    // The transport panel comes from a window library above this one, through these: the
    // open panel or a new one (createView 0), "Panel" and the "Input ..." commands, and
    // whether a panel is open, and whether the skin holds a view the panel is built from
    // (none given: it does). A panel the skin cannot build is not offered.
    using WindowMaker = UView* (*)(TransportDevice* device);
    using WindowCommand = int32_t (*)(TransportDevice* device, GAction* action);
    using WindowQuery = bool (*)();
    static void setWindowHooks(WindowMaker maker, WindowCommand command, WindowQuery isOpen,
                               WindowQuery canBuild = nullptr);
    // The menu items that "Panel" checks.
    static constexpr int32_t kPanelMenuTag = 5017;
    UView* createView(int32_t kind) override;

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
    // Tests: the three flags as a user would set them in the preferences.
    static void setPreferencesForTesting(bool returnToStart, bool deactivatePunchIn, bool stopAfterPunchOut);

    // The transport options from the settings section "Transport" (sync is never read: it
    // starts off), and back.
    void readSettings();
    void saveSettings() override;

    // Activation: the transport clock starts, the device follows the transport, takes idle
    // passes and commands, and the transport becomes the target; sync starts off, the sync
    // devices are chosen, the settings are read and the metronome follows its switch.
    bool activatePorts() override;
    // Sync off, the target back to the transport, no timecode source; the device stops
    // following the transport, idle passes and commands; the clock stops.
    bool deactivatePorts(bool flag) override;
    // A device copied member by member (values as values, flags and times as they are, the
    // marker device retained once more).
    CmObject* clone() const override;

    // The int32 tag, then "time", "cycle", the locators, the punch switches, pre- and
    // post-roll, "metronomeOn" and "syncActive". A read whose tag is wrong or whose data
    // ends early changes nothing and answers false; the stored position is not used.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // --- What other subsystems call (main thread) ----------------------------------------
    // Without a target they do nothing and answer true. start answers `running`, stop
    // its negation.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    bool isRunning() const override { return running_ != 0; }
    bool isStopped() const override { return running_ == 0; }
    bool isRecording() const { return recording_ != 0; }
    bool isCountingIn() const { return countingIn_ != 0; }
    bool isForwarding() const { return forwarding_ != 0; }
    bool isRewinding() const { return rewinding_ != 0; }
    // A typed position, shown for two seconds before the transport follows it.
    void setDisplayedPosition(const TTime& time) override;
    // Ignored while recording: both locators, the punch times following them, on the
    // device and on the transport; with play the cycle goes on and playback starts at the
    // left locator (less the pre-roll while pre/post-roll is on).
    void setLocators(const TTime& left, const TTime& right, bool play = false) override;
    // The project length: the upper limit of "time" and "displayTime".
    void setMaxTime(const TTime& length) override;
    void setCycle(bool on);
    TTime getPositionTime() override { return time_.getTime(); }
    TTime getDisplayedPositionTime() const override { return displayTime_.getTime(); }
    // "timeFormat" := the domain of the id, acted on at once; and its dependents told that
    // the times they show changed.
    void setTimeFormat(int32_t domainId) override;
    void timeFormatChanged() override;
    TTime getLeftLocatorTime() const { return cycleLeftTime_.getTime(); }
    TTime getRightLocatorTime() const { return cycleRightTime_.getTime(); }
    // Pre- and post-roll in seconds and the pre/post-roll switch, also from the timer
    // thread (the metronome asks there): they read what the main thread last published.
    TTime getPrerollTime() override;
    TTime getPostrollTime() override;
    bool isPrePostRollOn() override { return prePostOn_.load(std::memory_order_relaxed); }
    bool isRecordOn() const override { return record_.getValue() != 0; }
    bool isCycleOn() const { return cycle_.getValue() != 0; }
    bool isEditModeOn() const override { return editMode_.getValue() != 0; }
    bool isPrePostOn() const { return usePrePost_.getValue() != 0; }
    int32_t getRecordMode() override { return recordModeIndex_.load(std::memory_order_relaxed); }
    int32_t getCycleRecordMode() override { return cycleRecordModeIndex_.load(std::memory_order_relaxed); }
    const TTime& getStartPosition() const { return startPosition_; }
    double getDisplayHoldUntil() const { return displayHoldUntil_; }

    // Receivers of "Locate" {"Time"} on every propagated position change (not retained).
    void addListener(CmObject* listener) override;
    void removeListener(CmObject* listener) override;
    // Posts "DisplayMessage" {"Text"} to the receiver through the application messenger.
    static void displayMessage(CmObject* receiver, const char* text);
    void showMessage(const char* text) override { displayMessage(this, text); }

    // --- Linked devices (not retained, but the marker device) ----------------------------
    void setMetronomeDevice(CmObject* device);
    void setMetronomeOn(CmObject* metronome) override { setMetronomeDevice(metronome); }
    CmObject* getMetronomeDevice() const { return metronome_; }
    void setTimecodeSource(CmObject* device);
    CmObject* getTimecodeSource() const override { return timecodeSource_; }
    void setClockDevice(CmObject* device) override;
    CmObject* getClockDevice() const { return clockDevice_; }
    void setMachineControl(CmObject* device);
    CmObject* getMachineControl() const { return machineControl_; }
    // Null gives the transport back its own start, stop and locate.
    void setTransportTarget(TTransportClient* target) override;
    void setParameterValue(int32_t tag, int32_t value) override { PDevice::setParameterValue(tag, value); }
    void syncSetupChanged() override { chooseSyncDevices(); }
    // The pre- and post-roll values, left in the musical domain and no longer following the
    // display domain.
    UValue* getRollValue(int32_t tag) override;
    TTransportClient* getTransportTarget() const { return target_; }
    void setMarkerDevice(PMarkerDevice* device) override;
    PMarkerDevice* getMarkerDevice() const { return markerDevice_; }
    // The timecode source and machine control named in the settings section "Transport",
    // looked up in the studio.
    void chooseSyncDevices();
    void setSyncActive(bool on);
    void setMetronomeActive(bool on);

    // --- The hook's locator values ------------------------------------------------------
    TTime getLocator(int32_t tag) override;
    void setLocator(int32_t tag, const TTime& time) override;
    void addLocatorListener(CmObject* listener) override;
    void removeLocatorListener(CmObject* listener) override;
    bool isLocatorValue(const CmObject* sender) const override;

    // --- Values, the transport's notifications, messages ---------------------------------
    // A value of the device reaches valueChanged; the transport (hint 1) the notification.
    void update(CmObject* sender, int32_t hint) override;
    void valueChanged(UValue* value);
    // The idle pass (message 1000), "Locate", "DisplayMessage", the commands of the
    // category "Transport" (2000) and their query (2001), "SyncSetupChange", "UpdateValue".
    bool handleMessage(FMessage* message) override;
    void idle();
    void updateRecording();
    void updateButtons();
    void startCountIn();
    void stopCountIn();
    // The start of the bar of the position (ticks + 1, truncated), as a musical time.
    TTime getCountInStart(const TTime& time) const;

    static constexpr double kDisplayHoldSeconds = 2.0;
    static constexpr double kWindSpeed = 4.0;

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
    int32_t performWindowCommand(GAction* action);
    // Whether a window library installed its hooks.
    static bool hasWindow();
    static bool isWindowOpen();
    static bool canBuildWindow();
    void bindValues();
    // Commands of the category "Transport": 1 handled, 0 not this device's.
    int32_t performCommand(GAction* action);
    int32_t queryCommand(GAction* action);
    // The steps of valueChanged.
    void startChanged();
    void stopChanged();
    void windChanged(bool rewind);
    void recordChanged();
    void nudge(double step);
    void markerChanged(int32_t tag);
    // The transport's notification (hint 1).
    void transportChanged();
    // What the timer thread may read, taken from the values on the main thread.
    void publishRolls();
    // The target's operations; nothing without a target.
    void targetStart();
    void targetStop();
    void targetLocate(const TTime& time);
    // With a target: the hold cleared, "time" set through the owner path (the transport
    // locates), "displayTime" following.
    void locateTo(const TTime& time);
    void sendToDevice(CmObject* device, const char* name);
    int32_t askDevice(CmObject* device, const char* name);
    double now() const;
    bool transportRuns() const;
    bool commandHeld() const;
    void executeCommand(const char* category, const char* name);
    void showTempoAndSignature(double ticks);
    void copyFrom(const TransportDevice& other);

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
    double windSpeed_ = kWindSpeed;
    TTime startPosition_;
    std::vector<CmObject*> listeners_;
    CmObject* metronome_ = nullptr;
    CmObject* timecodeSource_ = nullptr;
    CmObject* clockDevice_ = nullptr;
    CmObject* machineControl_ = nullptr;
    PMarkerDevice* markerDevice_ = nullptr; // retained
    TTransportClient* target_ = nullptr;
    bool active_ = false;

    std::atomic<bool> prePostOn_{false};
    std::atomic<double> preRollSeconds_{0.0};
    std::atomic<double> postRollSeconds_{0.0};
    std::atomic<int32_t> recordModeIndex_{0};
    std::atomic<int32_t> cycleRecordModeIndex_{0};
};

void registerTransportDeviceClasses();
// The "TransportDevice" start-up hook: the one device, added to the studio, its key
// commands, its preferences and the default of "RecordFromLeftLoc".
bool startTransportDevice();
void registerTransportDeviceHooks();

} // namespace lumetra
