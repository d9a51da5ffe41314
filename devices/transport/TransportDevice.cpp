/*
 * Sets up the transport panel's device: its values, default keys, preferences, stored settings and
 * its tie to the transport. The start hook creates the device, makes it known process-wide and
 * hands it to the studio; activatePorts() then connects it to the transport, the idle hook and the
 * command manager, and deactivatePorts() undoes that. One parameter table maps tags to member
 * values, and binding, copying, lookup and settings all go through it. MIDI levels arrive in
 * atomic meters and are moved into the visible values by a separate call. The window is reached
 * through installed function pointers, so this code does not depend on it.
 */
#include "devices/transport/TransportDevice.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommandManager.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "midi/setup/PMidiSetup.h"
#include "model/PMarkerDevice.h"
#include "transport/TGTransport.h"

namespace lumetra {

namespace {

// Does not own the device. It is null until the start hook sets it and again once that device is
// destroyed.
TransportDevice* gTransportDevice = nullptr;

// The null ends the list for appendStrings(). An entry's position is the number saved in the
// settings, so reordering the names would change what stored settings mean.
const char* const kRecordModes[] = {"Normal", "Merge", nullptr};
const char* const kCycleRecordModes[] = {"Mix", "Overwrite Mode", nullptr};

// Keypad keys the key code has no name for.
constexpr uint8_t kPadStar = 34;
constexpr uint8_t kPadPlus = 35;
constexpr uint8_t kPadMinus = 37;
constexpr uint8_t kPadSlash = 39;
// Counts on the key codes of the pad digits being consecutive: pad(3) is kPad0 + 3.
constexpr uint8_t pad(int digit) { return uint8_t(UKeyCode::kPad0 + digit); }
constexpr const char* kCategory = TransportDevice::kCommandCategory;

// Default keys; a command listed twice gets both keys, one without a key is registered
// keyless.
const GKeyTableEntry kKeyTable[] = {
    {kCategory, "Start", UKeyCode(0, UKeyCode::kEnter, 0)},
    {kCategory, "Stop", UKeyCode(0, UKeyCode::kPad0, 0)},
    {kCategory, "StartStop", UKeyCode(0, UKeyCode::kSpace, 0)},
    {kCategory, "StartStop Preview", UKeyCode()},
    {kCategory, "Record", UKeyCode(0, kPadStar, 0)},
    {kCategory, "Rewind", UKeyCode(0, kPadMinus, 0)},
    {kCategory, "Forward", UKeyCode(0, kPadPlus, 0)},
    {kCategory, "Return to Zero", UKeyCode(0, UKeyCode::kPadPoint, 0)},
    {kCategory, "Return to Zero", UKeyCode(',', 0, 0)},
    {kCategory, "Goto End", UKeyCode()},
    {kCategory, "Cycle", UKeyCode(0, kPadSlash, 0)},
    {kCategory, "AutoPunch In", UKeyCode('i', 0, 0)},
    {kCategory, "AutoPunch Out", UKeyCode('o', 0, 0)},
    {kCategory, "Nudge Up", UKeyCode(0, kPadPlus, UKeyCode::kCommand)},
    {kCategory, "Nudge Down", UKeyCode(0, kPadMinus, UKeyCode::kCommand)},
    {kCategory, "Restart", UKeyCode()},
    {kCategory, "To Left Locator", UKeyCode(0, pad(1), 0)},
    {kCategory, "To Right Locator", UKeyCode(0, pad(2), 0)},
    {kCategory, "To Marker 3", UKeyCode(0, pad(3), 0)},
    {kCategory, "To Marker 4", UKeyCode(0, pad(4), 0)},
    {kCategory, "To Marker 5", UKeyCode(0, pad(5), 0)},
    {kCategory, "To Marker 6", UKeyCode(0, pad(6), 0)},
    {kCategory, "To Marker 7", UKeyCode(0, pad(7), 0)},
    {kCategory, "To Marker 8", UKeyCode(0, pad(8), 0)},
    {kCategory, "To Marker 9", UKeyCode(0, pad(9), 0)},
    {kCategory, "Locate Next Marker", UKeyCode('n', 0, UKeyCode::kShift)},
    {kCategory, "Locate Previous Marker", UKeyCode('b', 0, UKeyCode::kShift)},
    {kCategory, "Play to Next Marker", UKeyCode()},
    {kCategory, "Recall Cycle Marker 1", UKeyCode(0, pad(1), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 2", UKeyCode(0, pad(2), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 3", UKeyCode(0, pad(3), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 4", UKeyCode(0, pad(4), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 5", UKeyCode(0, pad(5), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 6", UKeyCode(0, pad(6), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 7", UKeyCode(0, pad(7), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 8", UKeyCode(0, pad(8), UKeyCode::kShift)},
    {kCategory, "Recall Cycle Marker 9", UKeyCode(0, pad(9), UKeyCode::kShift)},
    {kCategory, "Set Left Locator", UKeyCode(0, pad(1), UKeyCode::kCommand)},
    {kCategory, "Set Right Locator", UKeyCode(0, pad(2), UKeyCode::kCommand)},
    {kCategory, "Set Marker 3", UKeyCode(0, pad(3), UKeyCode::kCommand)},
    {kCategory, "Set Marker 4", UKeyCode(0, pad(4), UKeyCode::kCommand)},
    {kCategory, "Set Marker 5", UKeyCode(0, pad(5), UKeyCode::kCommand)},
    {kCategory, "Set Marker 6", UKeyCode(0, pad(6), UKeyCode::kCommand)},
    {kCategory, "Set Marker 7", UKeyCode(0, pad(7), UKeyCode::kCommand)},
    {kCategory, "Set Marker 8", UKeyCode(0, pad(8), UKeyCode::kCommand)},
    {kCategory, "Set Marker 9", UKeyCode(0, pad(9), UKeyCode::kCommand)},
    {kCategory, "To Left Locator", UKeyCode('1', 0, UKeyCode::kShift)},
    {kCategory, "To Right Locator", UKeyCode('2', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 3", UKeyCode('3', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 4", UKeyCode('4', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 5", UKeyCode('5', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 6", UKeyCode('6', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 7", UKeyCode('7', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 8", UKeyCode('8', 0, UKeyCode::kShift)},
    {kCategory, "To Marker 9", UKeyCode('9', 0, UKeyCode::kShift)},
    {kCategory, "Set Left Locator", UKeyCode('1', 0, UKeyCode::kCommand)},
    {kCategory, "Set Right Locator", UKeyCode('2', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 3", UKeyCode('3', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 4", UKeyCode('4', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 5", UKeyCode('5', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 6", UKeyCode('6', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 7", UKeyCode('7', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 8", UKeyCode('8', 0, UKeyCode::kCommand)},
    {kCategory, "Set Marker 9", UKeyCode('9', 0, UKeyCode::kCommand)},
    {kCategory, "Input Position", UKeyCode('P', 0, UKeyCode::kShift)},
    {kCategory, "Input Left Locator", UKeyCode('L', 0, UKeyCode::kShift)},
    {kCategory, "Input Right Locator", UKeyCode('R', 0, UKeyCode::kShift)},
    {kCategory, "Insert Marker", UKeyCode(0, UKeyCode::kInsert, 0)},
    {kCategory, "Metronome Setup", UKeyCode()},
    {kCategory, "Metronome On", UKeyCode('c', 0, 0)},
    {kCategory, "Sync Online", UKeyCode('t', 0, 0)},
    {kCategory, "Sync Setup", UKeyCode()},
    {kCategory, "Mastertrack On/Off", UKeyCode()},
    {kCategory, "Start Record at Left Locator", UKeyCode()},
};

// The preferences' flags with their defaults.
uint8_t gReturnToStart = 0;
// The one preference of the three that starts switched on.
uint8_t gDeactivatePunchIn = 1;
uint8_t gStopAfterPunchOut = 0;

} // namespace

// The table is static, so the caller may keep the pointer but must not free it. It is the same
// table registerKeyCommands() registers.
const GKeyTableEntry* TransportDevice::getKeyTable(int32_t& count)
{
    count = int32_t(std::size(kKeyTable));
    return kKeyTable;
}

void TransportDevice::registerKeyCommands()
{
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
}

TransportDevice* TransportDevice::getTransportDevice() { return gTransportDevice; }

namespace {
// Filled in by setWindowHooks(). While they are null the device works without a window, and the
// methods below give their fallback answers.
TransportDevice::WindowMaker gWindowMaker = nullptr;
TransportDevice::WindowCommand gWindowCommand = nullptr;
TransportDevice::WindowQuery gWindowOpen = nullptr;
TransportDevice::WindowQuery gWindowBuildable = nullptr;
} // namespace

// Replaces the four hooks together, so a null argument removes the hook that was there before.
void TransportDevice::setWindowHooks(WindowMaker maker, WindowCommand command, WindowQuery isOpen,
                                     WindowQuery canBuild)
{
    gWindowMaker = maker;
    gWindowCommand = command;
    gWindowOpen = isOpen;
    gWindowBuildable = canBuild;
}

// Kind 0 is the one view offered here; another kind, or no installed maker, gives null.
UView* TransportDevice::createView(int32_t kind) { return kind == 0 && gWindowMaker ? gWindowMaker(this) : nullptr; }

int32_t TransportDevice::performWindowCommand(GAction* action) { return gWindowCommand ? gWindowCommand(this, action) : 0; }

bool TransportDevice::hasWindow() { return gWindowOpen != nullptr; }

bool TransportDevice::isWindowOpen() { return gWindowOpen && gWindowOpen(); }

// Without a hook the answer is yes, unlike isWindowOpen(), which answers no: a missing check does
// not forbid building.
bool TransportDevice::canBuildWindow() { return !gWindowBuildable || gWindowBuildable(); }
// The device pointer and the receiver of MIDI activity change together, so passing null also stops
// activity from being sent to a device about to go away.
void TransportDevice::setTransportDevice(TransportDevice* device)
{
    gTransportDevice = device;
    TransportActivity::setActivityDisplay(device);
}

// The single list of the device's parameters, built on the first call. It must hold exactly
// kParameterCount rows: a missing one would be zero-filled, and bindValues() and copyFrom() would
// then call a null accessor. A new parameter needs its row here and the count raised.
const PParameterEntry* TransportDevice::parameterTable()
{
// Makes an accessor from a pointer to member, so the one static table serves whichever device is
// passed in.
#define LUMETRA_TD_VALUE(member) &parameterValue<TransportDevice, &TransportDevice::member>
// A pointer to member cannot name one element of an array, so the marker buttons use a small
// lambda with the index written into it. Index 0 is the left locator, 1 the right, and index 2 is
// the button named 3.
#define LUMETRA_TD_MARKER(index)                                                                \
    [](PDeviceNode& node) -> UValue* { return &static_cast<TransportDevice&>(node).markerButtons_[index]; }
    static const PParameterEntry table[kParameterCount] = {
        {kStartTag, LUMETRA_TD_VALUE(start_), "start", nullptr, nullptr, 0, 0},
        {kStopTag, LUMETRA_TD_VALUE(stop_), "stop", nullptr, nullptr, 0, 0},
        {kForwardTag, LUMETRA_TD_VALUE(forward_), "forward", nullptr, nullptr, 0, 0},
        {kRewindTag, LUMETRA_TD_VALUE(rewind_), "rewind", nullptr, nullptr, 0, 0},
        {kReturnToZeroTag, LUMETRA_TD_VALUE(returnToZero_), "returnToZero", nullptr, nullptr, 0, 0},
        {kGotoEndTag, LUMETRA_TD_VALUE(gotoEnd_), "gotoEnd", nullptr, nullptr, 0, 0},
        {kRecordTag, LUMETRA_TD_VALUE(record_), "record", nullptr, nullptr, 0, 0},
        {kNudgeUpTag, LUMETRA_TD_VALUE(nudgeUp_), "nudgeUp", nullptr, nullptr, 0, 0},
        {kNudgeDownTag, LUMETRA_TD_VALUE(nudgeDown_), "nudgeDown", nullptr, nullptr, 0, 0},
        {kPunchInTag, LUMETRA_TD_VALUE(punchIn_), "punchIn", nullptr, nullptr, 0, 0},
        {kPunchOutTag, LUMETRA_TD_VALUE(punchOut_), "punchOut", nullptr, nullptr, 0, 0},
        {kCycleTag, LUMETRA_TD_VALUE(cycle_), "cycle", nullptr, nullptr, 0, 0},
        {kTimeTag, LUMETRA_TD_VALUE(time_), "time", nullptr, nullptr, 0, 0},
        {kDisplayTimeTag, LUMETRA_TD_VALUE(displayTime_), "displayTime", nullptr, nullptr, 0, 0},
        {kPunchInTimeTag, LUMETRA_TD_VALUE(punchInTime_), "punchInTime", nullptr, nullptr, 0, 0},
        {kPunchOutTimeTag, LUMETRA_TD_VALUE(punchOutTime_), "punchOutTime", nullptr, nullptr, 0, 0},
        {kCycleLeftTimeTag, LUMETRA_TD_VALUE(cycleLeftTime_), "cycleLeftTime", nullptr, nullptr, 0, 0},
        {kCycleRightTimeTag, LUMETRA_TD_VALUE(cycleRightTime_), "cycleRightTime", nullptr, nullptr, 0, 0},
        {kPreRollTag, LUMETRA_TD_VALUE(preRoll_), "preRoll", nullptr, nullptr, 0, 0},
        {kPostRollTag, LUMETRA_TD_VALUE(postRoll_), "postRoll", nullptr, nullptr, 0, 0},
        {kTimeFormatTag, LUMETRA_TD_VALUE(timeFormat_), "timeFormat", nullptr, nullptr, 0, 0},
        {kTempoTag, LUMETRA_TD_VALUE(tempo_), "tempo", nullptr, nullptr, 0, 0},
        {kSignatureTag, LUMETRA_TD_VALUE(signature_), "signature", nullptr, nullptr, 0, 0},
        {kSyncActiveTag, LUMETRA_TD_VALUE(syncActive_), "syncActive", nullptr, nullptr, 0, 0},
        {kMessageTag, LUMETRA_TD_VALUE(message_), "message", nullptr, nullptr, 0, 0},
        {kMetronomeOnTag, LUMETRA_TD_VALUE(metronomeOn_), "metronomeOn", nullptr, nullptr, 0, 0},
        {kMasterOnTag, LUMETRA_TD_VALUE(masterOn_), "masterOn", nullptr, nullptr, 0, 0},
        {kEditModeTag, LUMETRA_TD_VALUE(editMode_), "editMode", nullptr, nullptr, 0, 0},
        {kUsePrePostTag, LUMETRA_TD_VALUE(usePrePost_), "usePrePost", nullptr, nullptr, 0, 0},
        {kRecordModeTag, LUMETRA_TD_VALUE(recordMode_), "recordMode", nullptr, nullptr, 0, 0},
        {kCycleRecordModeTag, LUMETRA_TD_VALUE(cycleRecordMode_), "cycleRecordMode", nullptr, nullptr, 0, 0},
        {kRecordFromLeftLocatorTag, LUMETRA_TD_VALUE(recordFromLeftLocator_), "recordFromLeftLocator", nullptr,
         nullptr, 0, 0},
        {kMidiInActivityTag, LUMETRA_TD_VALUE(midiInActivity_), "midiInActivity", nullptr, nullptr, 0, 0},
        {kMidiOutActivityTag, LUMETRA_TD_VALUE(midiOutActivity_), "midiOutActivity", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 0, LUMETRA_TD_MARKER(0), "markerButtonL", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 1, LUMETRA_TD_MARKER(1), "markerButtonR", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 2, LUMETRA_TD_MARKER(2), "markerButton3", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 3, LUMETRA_TD_MARKER(3), "markerButton4", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 4, LUMETRA_TD_MARKER(4), "markerButton5", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 5, LUMETRA_TD_MARKER(5), "markerButton6", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 6, LUMETRA_TD_MARKER(6), "markerButton7", nullptr, nullptr, 0, 0},
        {kFirstMarkerButtonTag + 7, LUMETRA_TD_MARKER(7), "markerButton8", nullptr, nullptr, 0, 0},
        {kMarkerWindowTag, LUMETRA_TD_VALUE(markerWindow_), "markerWindow", nullptr, nullptr, 0, 0},
    };
#undef LUMETRA_TD_MARKER
#undef LUMETRA_TD_VALUE
    return table;
}

TransportDevice::TransportDevice()
    : PDevice(kDeviceName),
      midiInActivity_(0, 127),
      midiOutActivity_(0, 127)
{
    // The starting values go in before bindValues() gives them an owner, so setting them does not
    // reach the device as if someone had operated the panel.
    recordMode_.appendStrings(kRecordModes);
    cycleRecordMode_.appendStrings(kCycleRecordModes);
    message_.setText("Offline");
    time_.setMaxValue(kInitialMaxSeconds);
    displayTime_.setMaxValue(kInitialMaxSeconds);
    tempo_.setWheelSteps(true);
    preRoll_.setWheelSteps(true);
    postRoll_.setWheelSteps(true);
    // A new device shows itself as stopped.
    stop_.setValue(1);
    // There is no target until activatePorts() points it at the transport.
    target_ = nullptr;
    bindValues();
    publishRolls();
}

// Takes the device out of whatever may still point at it. Both the transport's time format and the
// process-wide pointers are compared first, so destroying a clone does not disconnect the device
// that is really in use.
TransportDevice::~TransportDevice()
{
    // Must happen while the members still exist: the transport, the idle hook and the command
    // manager hold this device until then.
    if (active_)
        deactivatePorts(false);
    if (PMarkerDevice* marker = markerDevice_) {
        // Only the device the model knows attached it; a clone merely let it go.
        markerDevice_ = nullptr;
        // Has to be asked before the model's pointer is cleared further down, or the real device
        // would look like a clone and leave the marker device connected.
        if (MModelServices::instance().transportDevice == this)
            marker->disconnect();
        // Gives back this device's own reference; a clone took one too in copyFrom().
        marker->release();
    }
    // timeFormat_ is a member, so the transport would otherwise keep a pointer into freed memory.
    if (gTransport().getTimeFormatValue() == &timeFormat_)
        gTransport().setTimeFormatValue(nullptr);
    if (gTransportDevice == this)
        setTransportDevice(nullptr);
    if (MModelServices::instance().transportDevice == this)
        MModelServices::instance().transportDevice = nullptr;
    // A message shown from another thread may still wait for the run loop.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Expects a freshly built device, as clone() passes. The flag active_ is left out on purpose of
// the list: the copy is not registered with the transport or the command manager, so its
// destructor must not try to undo that.
void TransportDevice::copyFrom(const TransportDevice& other)
{
    const PParameterEntry* table = parameterTable();
    // The accessors take a non-const node, hence the cast on the source.
    for (int32_t i = 0; i < kParameterCount; ++i)
        table[i].value(*this)->copyValue(table[i].value(const_cast<TransportDevice&>(other)));
    clonePortsFrom(other);
    running_ = other.running_;
    recording_ = other.recording_;
    forwarding_ = other.forwarding_;
    rewinding_ = other.rewinding_;
    countingIn_ = other.countingIn_;
    lastShownPosition_ = other.lastShownPosition_;
    displayHoldUntil_ = other.displayHoldUntil_;
    windStartPosition_ = other.windStartPosition_;
    windStartClock_ = other.windStartClock_;
    windSpeed_ = other.windSpeed_;
    startPosition_ = other.startPosition_;
    listeners_ = other.listeners_;
    metronome_ = other.metronome_;
    timecodeSource_ = other.timecodeSource_;
    clockDevice_ = other.clockDevice_;
    machineControl_ = other.machineControl_;
    target_ = other.target_;
    markerDevice_ = other.markerDevice_;
    // The pointer is shared, and both devices release it when destroyed, so the copy needs a
    // reference of its own.
    if (markerDevice_)
        markerDevice_->retain();
    publishRolls();
}

// Answers null when memory runs out instead of throwing, so callers have to check. The constructor
// has already bound the copy's values to the copy.
CmObject* TransportDevice::clone() const
{
    auto* copy = new (std::nothrow) TransportDevice;
    if (copy)
        copy->copyFrom(*this);
    return copy;
}

// Gives the values their owner and tag, by which the device can tell which one changed.
void TransportDevice::bindValues()
{
    const PParameterEntry* table = parameterTable();
    for (int32_t i = 0; i < kParameterCount; ++i)
        table[i].value(*this)->setOwner(this, table[i].tag);
    // The marker switches are not in the parameter table, so they are bound here by hand. Their
    // tags run on from the first one: setMarker_[2] gets kFirstSetMarkerTag + 2. getMarkerSwitch()
    // does the reverse sum.
    for (int32_t i = 0; i < kMarkerSwitchCount; ++i) {
        setMarker_[i].setOwner(this, kFirstSetMarkerTag + i);
        gotoMarker_[i].setOwner(this, kFirstGotoMarkerTag + i);
    }
}

// Adds the three flags to the preferences. Without a manager nothing is added and the flags keep
// their defaults.
void TransportDevice::createPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    const char* path[] = {tr(kSettingsSection), nullptr};
    struct Preference {
        const char* title;
        uint8_t* flag;
    };
    for (const Preference& entry : {Preference{kReturnToStartTitle, &gReturnToStart},
                                    Preference{kDeactivatePunchInTitle, &gDeactivatePunchIn},
                                    Preference{kStopAfterPunchOutTitle, &gStopAfterPunchOut}}) {
        // The preference works on the flag through its address, which is why the flags are
        // file-wide statics and not members of a device.
        auto* preference = new GPrefBoolValue(tr(entry.title), entry.flag);
        // The key is the untranslated title while the user sees the translated one, so a stored
        // choice survives a change of language.
        preference->setKey(kSettingsSection, entry.title);
        manager->addPreference(preference, path, nullptr);
    }
}

bool TransportDevice::returnsToStartOnStop() { return gReturnToStart != 0; }
bool TransportDevice::deactivatesPunchInOnStop() { return gDeactivatePunchIn != 0; }
bool TransportDevice::stopsAfterAutomaticPunchOut() { return gStopAfterPunchOut != 0; }
// The flags are shared by the whole process, so what one test sets stays until it is set again.
void TransportDevice::setPreferencesForTesting(bool returnToStart, bool deactivatePunchIn, bool stopAfterPunchOut)
{
    gReturnToStart = returnToStart;
    gDeactivatePunchIn = deactivatePunchIn;
    gStopAfterPunchOut = stopAfterPunchOut;
}

namespace {

// The integer settings and the parameters they fill; "SyncActive" is only written.
struct SettingsKey {
    const char* key;
    int32_t tag;
};
const SettingsKey kSettingsKeys[] = {
    {"MetronomeOn", TransportDevice::kMetronomeOnTag},
    {"EditMode", TransportDevice::kEditModeTag},
    {"UsePrePost", TransportDevice::kUsePrePostTag},
    {"RecordMode", TransportDevice::kRecordModeTag},
    {"CycleRecordMode", TransportDevice::kCycleRecordModeTag},
    {"RecordFromLeftLoc", TransportDevice::kRecordFromLeftLocatorTag},
};
constexpr const char* kSyncActiveKey = "SyncActive";

} // namespace

// Called by activatePorts(). A key that was not stored leaves its parameter as it is.
void TransportDevice::readSettings()
{
    for (const SettingsKey& entry : kSettingsKeys) {
        int32_t stored = 0;
        if (!FDefaultPool::lookupInt(kSettingsSection, entry.key, stored))
            continue;
        UValue* value = queryParameterKind5(entry.tag);
        // The stored number may come from outside the parameter's range, so it is limited before
        // it is set.
        value->setValue(value->limit(stored));
    }
}

void TransportDevice::saveSettings()
{
    for (const SettingsKey& entry : kSettingsKeys)
        FDefaultPool::setInt(kSettingsSection, entry.key, queryParameterKind5(entry.tag)->getValue());
    // Written for others to see; readSettings() leaves it out, and activatePorts() starts with
    // sync off.
    FDefaultPool::setInt(kSettingsSection, kSyncActiveKey, syncActive_.getValue());
}

// May be called again while active: the block below runs once, and the rest is refreshed on a
// repeated call.
bool TransportDevice::activatePorts()
{
    TGTransport& transport = gTransport();
    if (!active_) {
        // Starting the clock puts the transport at 0: a repeated activation leaves it.
        transport.startClock();
        // These three registrations are undone by deactivatePorts(), so one added here needs its
        // counterpart there.
        transport.addDependent(this);
        if (MIdleHook* idle = MModelServices::instance().idle)
            idle->addIdleReceiver(this);
        GCommandManager::instance().addCommandTarget(this);
        active_ = true;
    }
    transport.setTimeFormatValue(&timeFormat_);
    // A resync while stopped locates where the panel shows (resyncs come from the main
    // thread, where the value lives).
    transport.setDisplayedPositionSource([this] { return displayTime_.getTime(); });
    timeFormat_.setDomain(transport.getMusicalDomain());
    target_ = &transport;
    // Sync starts off whatever it was before, and the devices for it are chosen afresh.
    syncActive_.setValue(0);
    chooseSyncDevices();
    readSettings();
    // Follows readSettings(), so the metronome starts in the state that was stored.
    setMetronomeActive(metronomeOn_.getValue() != 0);
    publishRolls();
    return true;
}

// Also usable on a device that is not active: the registrations are removed only if active_ says
// they were made.
bool TransportDevice::deactivatePorts(bool)
{
    // Goes first, while the sync devices and the timecode source are still in place.
    setSyncActive(false);
    target_ = &gTransport();
    setTimecodeSource(nullptr);
    if (active_) {
        GCommandManager::instance().removeCommandTarget(this);
        if (MIdleHook* idle = MModelServices::instance().idle)
            idle->removeIdleReceiver(this);
        gTransport().removeDependent(this);
        // The installed function captures this device, so it must be gone before the device is.
        gTransport().setDisplayedPositionSource(nullptr);
        active_ = false;
    }
    // Another device may have installed its own time format since, and that one is left alone.
    if (gTransport().getTimeFormatValue() == &timeFormat_)
        gTransport().setTimeFormatValue(nullptr);
    gTransport().stopClock();
    return true;
}

// Stores the tag and then ten values, giving up at the first that fails. The format carries no
// names or counts, so the order of the list is the format.
bool TransportDevice::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kStreamTag))
        return false;
    // read() must list its copies in this same order and with matching types.
    UValue* values[] = {&time_,    &cycle_,   &cycleLeftTime_, &cycleRightTime_, &punchIn_,
                        &punchOut_, &preRoll_, &postRoll_,      &metronomeOn_,    &syncActive_};
    for (UValue* value : values)
        if (!value->write(archive))
            return false;
    return true;
}

// Takes over a stored state in two steps: read the whole of it, then apply it. A missing stream, a
// wrong tag or a failed value returns false with the device unchanged.
bool TransportDevice::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t tag = 0;
    if (!stream || !stream->readInt32(tag) || tag != kStreamTag)
        return false;
    // Read into copies first: a stream that ends early leaves the device as it was.
    TTimeValue position;
    UValue cycle, punchIn, punchOut, metronomeOn, syncActive;
    TTimeValue left, right;
    TPrerollValue preRoll, postRoll;
    // The stored position is read to stay in step with the stream; it is not applied to the
    // device.
    UValue* values[] = {&position, &cycle,   &left,     &right,       &punchIn,
                        &punchOut, &preRoll, &postRoll, &metronomeOn, &syncActive};
    for (UValue* value : values)
        if (!value->read(archive))
            return false;
    // The values are taken over one by one, with the switches reduced to 0 or 1: a stored 5
    // becomes 1.
    preRoll_.setTime(preRoll.getTime());
    postRoll_.setTime(postRoll.getTime());
    metronomeOn_.setValue(metronomeOn.getValue() != 0);
    syncActive_.setValue(syncActive.getValue() != 0);
    punchIn_.setValue(punchIn.getValue() != 0);
    punchOut_.setValue(punchOut.getValue() != 0);
    // Set before the cycle switch is pressed, so that the transport meets the new range and not
    // the old one.
    setLocators(left.getTime(), right.getTime());
    // Pressed with its own value: the transport takes it (or refuses).
    cycle_.changeValue(cycle.getValue() != 0);
    // Shows what the transport actually did, in case it refused. During a recording the switch is
    // left as it stands.
    if (!recording_)
        cycle_.setValue(gTransport().isCycleOn());
    // Sync is off while its devices are chosen anew, and goes on again if syncActive_ reads on.
    setSyncActive(false);
    chooseSyncDevices();
    if (syncActive_.getValue() != 0)
        setSyncActive(true);
    setMetronomeActive(metronomeOn_.getValue() != 0);
    // The punch switches were set quietly above, so the transport has to be told separately.
    gTransport().setPunchInOn(punchIn_.getValue() != 0);
    gTransport().setPunchOutOn(punchOut_.getValue() != 0);
    publishRolls();
    return true;
}

namespace {

// Adds the level to a meter that stands below it, up to kMeterMaximum. With the meter at 20, a
// level of 50 gives 70 if the maximum allows it; a second 50 then changes nothing, since 70 is not
// below 50.
void raiseMeter(std::atomic<int32_t>& meter, int32_t level)
{
    int32_t current = meter.load(std::memory_order_relaxed);
    while (current < level) {
        const int32_t raised = std::min(TransportDevice::kMeterMaximum, current + level);
        // A failed exchange loads the meter's present number into current, and the loop decides
        // again from that. Relaxed order is enough because the number stands for itself and no
        // other data depends on it.
        if (meter.compare_exchange_weak(current, raised, std::memory_order_relaxed))
            return;
    }
}

// Shows the meter first and lowers it afterwards, so a peak is visible for one round before it
// falls by kMeterFall. A meter at 0 is not written.
void showAndLower(std::atomic<int32_t>& meter, UIntValue& value)
{
    int32_t current = meter.load(std::memory_order_relaxed);
    value.setValue(current);
    while (current > 0) {
        const int32_t lowered = std::max(0, current - TransportDevice::kMeterFall);
        // If a level comes in meanwhile the exchange fails, and the fall is taken from the raised
        // number, so the new level is not overwritten.
        if (meter.compare_exchange_weak(current, lowered, std::memory_order_relaxed))
            return;
    }
}

} // namespace

// Touches the atomic meter and not the visible value, so levels can arrive from another thread
// than the one that draws.
void TransportDevice::showMidiInActivity(int32_t level) { raiseMeter(midiInLevel_, level); }
void TransportDevice::showMidiOutActivity(int32_t level) { raiseMeter(midiOutLevel_, level); }

// Copies both meters into the values the panel shows. The fall is per call, so how fast the meters
// drop depends on how often this is called.
void TransportDevice::applyActivityMeters()
{
    showAndLower(midiInLevel_, midiInActivity_);
    showAndLower(midiOutLevel_, midiOutActivity_);
}

intptr_t TransportDevice::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    // The count is answered here; other queries are looked up in the parameter table by tag or
    // name.
    if (kind == kQueryCount)
        return kParameterCount;
    return handleRequest(this, kind, tag, name, parameterTable(), kParameterCount);
}

// The automatic quantize switch belongs to the MIDI setup and has no row in the table, yet it can
// be asked for by name like the rest. Other names, null included, go to queryParameter(), whose
// integer answer is the value's address.
UValue* TransportDevice::getParameterTag(const char* name)
{
    if (name && std::strcmp(name, "autoQuantize") == 0)
        return PMidiSetup::get().getAutoQuantizeValue();
    return reinterpret_cast<UValue*>(queryParameter(kQueryValueByName, 0, name));
}

// Tells the two runs of tags apart and turns a tag into an index. The tag just past a run, first +
// kMarkerSwitchCount, no longer belongs to it; a tag outside both gives null.
UValue* TransportDevice::getMarkerSwitch(int32_t tag)
{
    if (tag >= kFirstSetMarkerTag && tag < kFirstSetMarkerTag + kMarkerSwitchCount)
        return &setMarker_[tag - kFirstSetMarkerTag];
    if (tag >= kFirstGotoMarkerTag && tag < kFirstGotoMarkerTag + kMarkerSwitchCount)
        return &gotoMarker_[tag - kFirstGotoMarkerTag];
    return nullptr;
}

// The program's start hook. Without a studio no device is made, but the key commands and
// preferences are still registered, and the hook reports success.
bool startTransportDevice()
{
    PStudio* studio = PStudio::getStudio();
    if (studio) {
        auto* device = new TransportDevice;
        // Both pointers are set before the studio gets the device, so code that addDevice() runs
        // can already find it.
        TransportDevice::setTransportDevice(device);
        MModelServices::instance().transportDevice = device;
        studio->addDevice(device, TransportDevice::kDeviceFlags);
    }
    TransportDevice::registerKeyCommands();
    TransportDevice::createPreferences();
    int32_t stored = 0;
    // Stores 1 where nothing was stored yet, for readSettings() to find. A stored 0 is the user's
    // choice and is kept.
    if (!FDefaultPool::lookupInt(TransportDevice::kSettingsSection, "RecordFromLeftLoc", stored))
        FDefaultPool::setInt(TransportDevice::kSettingsSection, "RecordFromLeftLoc", 1);
    return true;
}

// The studio owns the device; its destructor clears the process-wide pointers.
bool endTransportDevice() { return true; }

// The hooks are statics inside the function, so they are made when registration runs, and once
// even if it runs again.
void registerTransportDeviceHooks()
{
    static FInitializer start(&startTransportDevice, "TransportDevice", nullptr, FHookScope::kProgram);
    static FTerminator end(&endTransportDevice, "TransportDevice", FHookScope::kProgram);
}

// Gives the class a factory that builds a default device, with PDevice's record as its base.
void registerTransportDeviceClasses()
{
    registerClass<TransportDevice>(PDevice::classRecord(), &createDefaultInstance<TransportDevice>);
}

} // namespace lumetra
