#include "devices/transport/TransportDevice.h"

#include <cstring>

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

TransportDevice* gTransportDevice = nullptr;

const char* const kRecordModes[] = {"Normal", "Merge", nullptr};
const char* const kCycleRecordModes[] = {"Mix", "Overwrite Mode", nullptr};

} // namespace

TransportDevice* TransportDevice::getTransportDevice() { return gTransportDevice; }
void TransportDevice::setTransportDevice(TransportDevice* device) { gTransportDevice = device; }

const PParameterEntry* TransportDevice::parameterTable()
{
#define LUMETRA_TD_VALUE(member) &parameterValue<TransportDevice, &TransportDevice::member>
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
    recordMode_.appendStrings(kRecordModes);
    cycleRecordMode_.appendStrings(kCycleRecordModes);
    message_.setText("Offline");
    time_.setMaxValue(kInitialMaxSeconds);
    displayTime_.setMaxValue(kInitialMaxSeconds);
    tempo_.setWheelSteps(true);
    preRoll_.setWheelSteps(true);
    postRoll_.setWheelSteps(true);
    stop_.setValue(1);
    bindValues();
}

TransportDevice::~TransportDevice()
{
    if (gTransportDevice == this)
        gTransportDevice = nullptr;
}

void TransportDevice::bindValues()
{
    const PParameterEntry* table = parameterTable();
    for (int32_t i = 0; i < kParameterCount; ++i)
        table[i].value(*this)->setOwner(this, table[i].tag);
    for (int32_t i = 0; i < kMarkerSwitchCount; ++i) {
        setMarker_[i].setOwner(this, kFirstSetMarkerTag + i);
        gotoMarker_[i].setOwner(this, kFirstGotoMarkerTag + i);
    }
}

intptr_t TransportDevice::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryCount)
        return kParameterCount;
    return handleRequest(this, kind, tag, name, parameterTable(), kParameterCount);
}

UValue* TransportDevice::getParameterTag(const char* name)
{
    return reinterpret_cast<UValue*>(queryParameter(kQueryValueByName, 0, name));
}

UValue* TransportDevice::getMarkerSwitch(int32_t tag)
{
    if (tag >= kFirstSetMarkerTag && tag < kFirstSetMarkerTag + kMarkerSwitchCount)
        return &setMarker_[tag - kFirstSetMarkerTag];
    if (tag >= kFirstGotoMarkerTag && tag < kFirstGotoMarkerTag + kMarkerSwitchCount)
        return &gotoMarker_[tag - kFirstGotoMarkerTag];
    return nullptr;
}

void registerTransportDeviceClasses()
{
    registerClass<TransportDevice>(PDevice::classRecord(), &createDefaultInstance<TransportDevice>);
}

} // namespace lumetra
