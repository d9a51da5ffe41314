/*
 * Keeps the state of one mixer channel (volume, pan, mute, solo, EQ, sends, inserts and busses)
 * and turns changes to it into calls on the audio engine and the gain table. kTable ties each
 * parameter's tag to the value that holds it, and nearly every path from there on is chosen by
 * tag. update() hears of edits, makes the edits that follow from them and passes the value on for
 * automation, applyParameter() carries a value to the engine, and playAutomation() sends timed
 * values there without storing them. activate() puts the whole stored state into the engine, and
 * deactivate() takes the inserts out again.
 */
#include "zovhost/mixer/ZOVChannel.h"

#include <atomic>
#include "zovhost/mixer/ZOVSpeakerArrangement.h"
#include "ui/windows/UView.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOpSurround.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/playback/PParamEvent.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVDeckInterface.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdio>

namespace lumetra {

// playAutomation falls back to this rate while there is no ZOVDeckInterface to ask.
double ZOVChannel::sampleRate_ = 44100.0;

// One counter serves all channels: while one channel is inside applyParameter, a call on any other
// channel returns at once too.
int32_t& ZOVChannel::applyDepth()
{
    // Guards applyParameter against the changes it makes itself.
    static int32_t depth = 0;
    return depth;
}

namespace {

// Bits tested in PModifierSource::last(). Command spreads a change over all channels, Shift
// narrows that to the selected ones, and Option on solo toggles solo defeat.
constexpr uint32_t kShift = 1;
constexpr uint32_t kOption = 2;
constexpr uint32_t kCommand = 4;

// Holds the depth up for one scope, so that applyParameter lowers it again on its early returns as
// well.
struct ApplyGuard {
    ApplyGuard() { ++ZOVChannel::applyDepth(); }
    ~ApplyGuard() { --ZOVChannel::applyDepth(); }
};

// The templates from here to insertEdit make one plain function per value, whose address fits into
// a row of kTable. The cast is unchecked: a row may be used just with a node that is a ZOVChannel,
// which holds here because the table is always passed along with this.
template <auto Member>
UValue* own(PDeviceNode& node)
{
    return &(static_cast<ZOVChannel&>(node).*Member);
}
template <int Index, auto Member>
UValue* band(PDeviceNode& node)
{
    return &(static_cast<ZOVChannel&>(node).bands_[Index].*Member);
}
template <int Index, auto Member>
UValue* send(PDeviceNode& node)
{
    return &(static_cast<ZOVChannel&>(node).sends_[Index].*Member);
}
template <int Index>
UValue* meter(PDeviceNode& node)
{
    return &static_cast<ZOVChannel&>(node).meters_[size_t(Index)];
}

template <int Slot>
UValue* insertOn(PDeviceNode& node)
{
    return &static_cast<ZOVChannel&>(node).inserts_[size_t(Slot)].activeValue_;
}

template <int Slot>
UValue* insertType(PDeviceNode& node)
{
    return &static_cast<ZOVChannel&>(node).inserts_[size_t(Slot)].typeValue_;
}

template <int Slot>
UValue* insertEdit(PDeviceNode& node)
{
    return &static_cast<ZOVChannel&>(node).inserts_[size_t(Slot)].editValue_;
}

using C = ZOVChannel;
using B = ZOVChannel::Band;
using S = ZOVChannel::Send;

// Long and short names, translated where shown.
#define LT(var, text) UTranslatedString var{text}
// kTable stores the addresses of these texts, so they need static storage.
LT(tWrite, "Write Enable"); LT(tRead, "Read Enable"); LT(tName, "Name"); LT(tEdit, "Edit");
LT(tSelect, "Select"); LT(tRecord, "Record Enable"); LT(tVolume, "Volume"); LT(tPan, "Pan Left-Right");
LT(sPan, "Pan"); LT(tPanY, "Pan Front-Rear"); LT(sPanY, "PanFR"); LT(tSurround, "Surround");
LT(tPanVolume, "Pan/Volume"); LT(tMonitor, "Monitor"); LT(tInsertActive, "Insert Active"); LT(tMute, "Mute");
LT(tSolo, "Solo"); LT(tSoloDefeat, "Solo Defeat"); LT(tMeter, "Meter"); LT(tMeterMax, "Meter Max");
LT(tMeterRight, "Meter Right"); LT(tMeterRightMax, "Meter Right Max"); LT(tMeterInput, "Meter Input");
LT(tClip, "Clip"); LT(tPeak, "Peak"); LT(tOutput, "Output"); LT(tInput, "Input"); LT(tStereo, "Stereo");
LT(tBypassAll, "Pre Fader Listen"); LT(tFxActive, "Effect Active"); LT(tFxDry, "FX Send Bypass");
LT(tFxWindow, "Open Send Effects Window"); LT(tInsertsBypass, "Inserts Bypass"); LT(tSynthEdit, "Editor");
LT(tEqActive, "EQ Active"); LT(tEqBypass, "EQ Bypass"); LT(sEqBypass, "EQByp."); LT(tEqReset, "Reset EQ");
LT(tEqStore, "Store EQ"); LT(tEqRemove, "Remove EQ");
#undef LT

// Four texts in a row, one for each band or send; the macros below pick them by the same index
// that they add to the tag.
#define FOUR(prefix, a, b, c, d) UTranslatedString prefix[4] = {{a}, {b}, {c}, {d}}
FOUR(tType, "EQ 1 Type", "EQ 2 Type", "EQ 3 Type", "EQ 4 Type");
FOUR(sType, "Type1", "Type2", "Type3", "Type4");
FOUR(tEnable, "EQ 1 Enable", "EQ 2 Enable", "EQ 3 Enable", "EQ 4 Enable");
FOUR(sEnable, "Enable1", "Enable2", "Enable3", "Enable4");
FOUR(tGain, "EQ 1 Gain", "EQ 2 Gain", "EQ 3 Gain", "EQ 4 Gain");
FOUR(sGain, "Gain1", "Gain2", "Gain3", "Gain4");
FOUR(tFreq, "EQ 1 Freq.", "EQ 2 Freq.", "EQ 3 Freq.", "EQ 4 Freq.");
FOUR(sFreq, "Freq1", "Freq2", "Freq3", "Freq4");
FOUR(tQ, "EQ 1 Quality", "EQ 2 Quality", "EQ 3 Quality", "EQ 4 Quality");
FOUR(sQ, "Q1", "Q2", "Q3", "Q4");
FOUR(tSendOn, "Send 1 Enable", "Send 2 Enable", "Send 3 Enable", "Send 4 Enable");
FOUR(sSendOn, "FXOn1", "FXOn2", "FXOn3", "FXOn4");
FOUR(tSendLevel, "Send 1 Level", "Send 2 Level", "Send 3 Level", "Send 4 Level");
FOUR(sSendLevel, "Level1", "Level2", "Level3", "Level4");
FOUR(tSendPre, "Send 1 Pre / Post", "Send 2 Pre / Post", "Send 3 Pre / Post", "Send 4 Pre / Post");
FOUR(sSendPre, "FXPre1", "FXPre2", "FXPre3", "FXPre4");
FOUR(tSendEdit, "Send 1 Edit", "Send 2 Edit", "Send 3 Edit", "Send 4 Edit");
FOUR(sSendEdit, "FXEdit1", "FXEdit2", "FXEdit3", "FXEdit4");
FOUR(tSendBus, "Send 1 Bus", "Send 2 Bus", "Send 3 Bus", "Send 4 Bus");
FOUR(sSendBus, "FXBus1", "FXBus2", "FXBus3", "FXBus4");
#undef FOUR
UTranslatedString tInsType[2] = {{"Insert Type 1"}, {"Insert Type 2"}};
UTranslatedString sInsType[2] = {{"Ins 1"}, {"Ins 2"}};
UTranslatedString tInsOn[2] = {{"Insert On 1"}, {"Insert On 2"}};
UTranslatedString sInsOn[2] = {{"InsOn1"}, {"InsOn2"}};
UTranslatedString tInsEdit[2] = {{"Insert Edit 1"}, {"Insert Edit 2"}};
UTranslatedString sInsEdit[2] = {{"InsEd1"}, {"InsEd2"}};
// Used as a printf format in getParameterName, so a translation has to keep exactly one %d.
UTranslatedString tPanner{"Panner %d"};

// The values the mixer channel itself holds (name, automation switches, selection) and
// the send editors, which are not held here, answer through the base.
#define BANDS(tag0, accessor, name, title, shortTitle, brackets)                                              \
    {tag0 + 0, &band<0, &B::accessor>, name "0", &title[0], &shortTitle[0], brackets, 1},                     \
        {tag0 + 1, &band<1, &B::accessor>, name "1", &title[1], &shortTitle[1], brackets, 1},                 \
        {tag0 + 2, &band<2, &B::accessor>, name "2", &title[2], &shortTitle[2], brackets, 1},                 \
        {tag0 + 3, &band<3, &B::accessor>, name "3", &title[3], &shortTitle[3], brackets, 1}
// Internal names count sends from 1 but bands from 0: the first send's switch is "sendOn1", while
// the first band's gain is "eqGain0" although its title reads "EQ 1 Gain".
#define SENDS(tag0, accessor, name, title, shortTitle, brackets)                                              \
    {tag0 + 0, &send<0, &S::accessor>, name "1", &title[0], &shortTitle[0], brackets, 1},                     \
        {tag0 + 1, &send<1, &S::accessor>, name "2", &title[1], &shortTitle[1], brackets, 1},                 \
        {tag0 + 2, &send<2, &S::accessor>, name "3", &title[2], &shortTitle[2], brackets, 1},                 \
        {tag0 + 3, &send<3, &S::accessor>, name "4", &title[3], &shortTitle[3], brackets, 1}

// The number after the two texts is the bracket flag that isAutomatable tests: mute has 1 and can
// be automated, solo has 0 and cannot. The array's size is fixed, so a row too many does not
// compile, while a missing one leaves a zeroed row at the end; kParameterCount has to change along
// with the rows.
const PParameterEntry kTable[ZOVChannel::kParameterCount] = {
    {4015, nullptr, "writeEnable", &tWrite, nullptr, 0, 1},
    {4016, nullptr, "readEnable", &tRead, nullptr, 0, 1},
    {1024, nullptr, "name", &tName, nullptr, 0, 0},
    {C::kTagEdit, &own<&C::edit_>, "edit", &tEdit, nullptr, 0, 0},
    {4000, nullptr, "selected", &tSelect, nullptr, 0, 0},
    {C::kTagRecordEnable, &own<&C::recordEnable_>, "recordEnable", &tRecord, nullptr, 0, 1},
    {C::kTagVolume, &own<&C::volume_>, "volume", &tVolume, nullptr, 1, 1},
    {C::kTagPan, &own<&C::pan_>, "pan", &tPan, &sPan, 1, 0},
    {C::kTagPanFrontRear, &own<&C::panFrontRear_>, "panY", &tPanY, &sPanY, 1, 0},
    {C::kTagPanner, &own<&C::panner_>, "surround", &tSurround, nullptr, 0, 0},
    {C::kTagPanVolume, &own<&C::panVolume_>, "panVolume", &tPanVolume, nullptr, 0, 0},
    {C::kTagMonitor, &own<&C::monitor_>, "monitor", &tMonitor, nullptr, 0, 1},
    {C::kTagInsertActive, &own<&C::insertActive_>, "insertActive", &tInsertActive, nullptr, 0, 0},
    {C::kTagMute, &own<&C::mute_>, "mute", &tMute, nullptr, 1, 1},
    {C::kTagSolo, &own<&C::solo_>, "solo", &tSolo, nullptr, 0, 1},
    {C::kTagSoloDefeat, &own<&C::soloDefeat_>, "soloDefeat", &tSoloDefeat, nullptr, 0, 1},
    {C::kTagMeter, &meter<0>, "meter", &tMeter, nullptr, 0, 0},
    {C::kTagMeterMax, &meter<1>, "meterMax", &tMeterMax, nullptr, 0, 0},
    {C::kTagMeterRight, &meter<2>, "meterRight", &tMeterRight, nullptr, 0, 0},
    {C::kTagMeterRightMax, &meter<3>, "meterRightMax", &tMeterRightMax, nullptr, 0, 0},
    {C::kTagMeterInput, &own<&C::meterInput_>, "meterSwitch", &tMeterInput, nullptr, 0, 1},
    {C::kTagClip, &own<&C::clip_>, "clip", &tClip, nullptr, 0, 1},
    {C::kTagPeak, &own<&C::peak_>, "peak", &tPeak, nullptr, 0, 0},
    {C::kTagOutputBus, &own<&C::outputBus_>, "channelBus", &tOutput, nullptr, 0, 0},
    {C::kTagInputBus, &own<&C::inputBus_>, "inputBus", &tInput, nullptr, 0, 0},
    {C::kTagStereo, &own<&C::stereo_>, "stereo", &tStereo, nullptr, 0, 0},
    {C::kTagBypassAll, &own<&C::bypassAll_>, "bypassAll", &tBypassAll, nullptr, 0, 0},
    {C::kTagFxActive, &own<&C::fxActive_>, "fxActive", &tFxActive, nullptr, 0, 0},
    {C::kTagSendsBypass, &own<&C::sendsBypass_>, "fxDry", &tFxDry, nullptr, 1, 1},
    {C::kTagFxWindow, &own<&C::fxWindow_>, "fxWindow", &tFxWindow, nullptr, 0, 1},
    {C::kTagInsertsBypass, &own<&C::insertsBypass_>, "insertsBypass", &tInsertsBypass, nullptr, 0, 1},
    {C::kTagSynthEdit, &own<&C::synthEdit_>, "synthEdit", &tSynthEdit, nullptr, 0, 0},
    {C::kTagEqActive, &own<&C::eqActive_>, "eqActive", &tEqActive, nullptr, 0, 0},
    {C::kTagEqBypass, &own<&C::eqBypass_>, "eqBypass", &tEqBypass, &sEqBypass, 1, 1},
    {C::kTagEqReset, &own<&C::eqReset_>, "eqReset", &tEqReset, nullptr, 0, 1},
    {C::kTagEqStore, &own<&C::eqStore_>, "eqStore", &tEqStore, nullptr, 0, 0},
    {C::kTagEqRemove, &own<&C::eqRemove_>, "eqRemove", &tEqRemove, nullptr, 0, 0},
    BANDS(C::kTagBandType0, type, "eqType", tType, sType, 0),
    BANDS(C::kTagBandOn0, on, "eqEnable", tEnable, sEnable, 1),
    BANDS(C::kTagBandGain0, gain, "eqGain", tGain, sGain, 1),
    BANDS(C::kTagBandFreq0, frequency, "eqFreq", tFreq, sFreq, 1),
    BANDS(C::kTagBandQ0, q, "eqQ", tQ, sQ, 1),
    {C::kTagInsertType0, &insertType<0>, "insertType1", &tInsType[0], &sInsType[0], 0, 0},
    {C::kTagInsertType0 + 1, &insertType<1>, "insertType2", &tInsType[1], &sInsType[1], 0, 0},
    {C::kTagInsertOn0, &insertOn<0>, "insertOn1", &tInsOn[0], &sInsOn[0], 0, 0},
    {C::kTagInsertOn0 + 1, &insertOn<1>, "insertOn2", &tInsOn[1], &sInsOn[1], 0, 0},
    {C::kTagInsertEdit0, &insertEdit<0>, "insertEdit1", &tInsEdit[0], &sInsEdit[0], 0, 0},
    {C::kTagInsertEdit0 + 1, &insertEdit<1>, "insertEdit2", &tInsEdit[1], &sInsEdit[1], 0, 0},
    SENDS(C::kTagSendOn0, on, "sendOn", tSendOn, sSendOn, 1),
    SENDS(C::kTagSendLevel0, level, "sendLevel", tSendLevel, sSendLevel, 1),
    SENDS(C::kTagSendPre0, pre, "sendPre", tSendPre, sSendPre, 1),
    {C::kTagSendEdit0 + 0, nullptr, "sendEdit1", &tSendEdit[0], &sSendEdit[0], 0, 1},
    {C::kTagSendEdit0 + 1, nullptr, "sendEdit2", &tSendEdit[1], &sSendEdit[1], 0, 1},
    {C::kTagSendEdit0 + 2, nullptr, "sendEdit3", &tSendEdit[2], &sSendEdit[2], 0, 1},
    {C::kTagSendEdit0 + 3, nullptr, "sendEdit4", &tSendEdit[3], &sSendEdit[3], 0, 1},
    SENDS(C::kTagSendBus0, bus, "sendBus", tSendBus, sSendBus, 0),
};
#undef BANDS
#undef SENDS

// Gives null for a tag without a row. Its callers deal with panner and plug-in tags before they
// ask.
const PParameterEntry* findEntry(int32_t tag)
{
    for (const PParameterEntry& entry : kTable)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

// Maps 0..1 to the 0..32767 that the engine parameters take, cutting off the fraction: 0.5 gives
// 16383 and 1.0 gives 32767.
int32_t scaled(float normalized) { return int32_t(32767.0f * normalized); }

} // namespace

ZOVChannel::ZOVChannel() { init(false); }

ZOVChannel::ZOVChannel(const char* name, PMixerDevice* device, int32_t number, bool stereo)
    : PMixerChannel(name, device, uint32_t(number))
{
    // The number decides the kind at first: strips from kFirstBusStrip up are submixers, the rest
    // disk channels. setKind can replace this later.
    kind_ = number < kFirstBusStrip ? kDisk : kSubmixer;
    init(stereo);
}

ZOVChannel::~ZOVChannel()
{
    // A panner left linked would process a channel that is gone.
    AOpXYZ::instance().unlinkChannel(this);
    keepEqDisplay(nullptr);
    keepEqPresetMenu(nullptr);
    eqPreset_.setPreset(nullptr);
    // The insert effects hang here without being owned.
    hideInsertNodes();
    leaveGroupChannel();
    // A message still waiting for this channel would otherwise be delivered to a destroyed object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (input_)
        input_->release();
    if (output_)
        output_->release();
}

void ZOVChannel::init(bool stereo)
{
    insertNode_ = new PDeviceNode("Insert Effects", this);
    addChild(insertNode_);
    input_ = new ZOVChannelInput(this);
    output_ = ZOVChannelOutput::forChannel();
    // The holder keeps the preset, so the reference that came with new is given back right after
    // it is set.
    auto* preset = new ZOVEqPreset();
    eqPreset_.set(preset, this);
    preset->release();
    // A static setting, shared by the frequency values of all channels and set again with each
    // channel that is made.
    ZOVFreqValue::setLinearScale(0);
    stereo_.setValue(stereo ? 1 : 0);
    panVolume_.setTargets(&volume_, nullptr);
    pan_.setMode(ZOVPanValue::kLeftRight);
    panFrontRear_.setMode(ZOVPanValue::kFrontRear);
    pan_.setType(4);
    panFrontRear_.setType(4);
    for (Band& band : bands_) {
        band.type.setValue(kPeak);
        band.lowerBound.setFloatValue(20000.0f);
        band.upperBound.setFloatValue(20000.0f);
    }
    for (int32_t slot = 0; slot < kInsertSlots; ++slot)
        inserts_[size_t(slot)].bind(getNumber(), int16_t(slot));
    // No channel number is given yet, hence -1; setChannelFormat sets the widths again with the
    // real number.
    outputBus_.setBusWidth(ZOVBusValue::kOutputPair, -1);
    inputBus_.setBusWidth(ZOVBusValue::kMonoInput, -1);
    for (Send& s : sends_)
        s.bus.setBusWidth(ZOVBusValue::kSend, -1);
    // Every value bound to its tag once, with its bracket and group flags.
    for (const PParameterEntry& entry : kTable)
        queryParameterKind5(entry.tag);
}

// The kind is a set of bits. One with the submixer bit is made stereo; without that bit the stereo
// value stays as it was.
void ZOVChannel::setKind(int32_t kind)
{
    kind_ = kind;
    if (kind & kSubmixer)
        stereo_.setValue(1);
}

namespace {
// Null means that no hook is set, so callers load the pointer once and test that copy. The two are
// stored one after the other, and a reader in between can see one new and one old hook.
std::atomic<ZOVChannel::RewireIdHook> gRewireId{nullptr};
std::atomic<ZOVChannel::RewireSoloHook> gRewireSolo{nullptr};
} // namespace

void ZOVChannel::setRewireHooks(RewireIdHook id, RewireSoloHook solo)
{
    gRewireId.store(id);
    gRewireSolo.store(solo);
}

ZOVChannel::RewireIdHook ZOVChannel::rewireIdHook() { return gRewireId.load(); }
ZOVChannel::RewireSoloHook ZOVChannel::rewireSoloHook() { return gRewireSolo.load(); }

uint32_t ZOVChannel::getChannelId() const
{
    // The kind fills the top byte and the rest says which channel of that kind it is. Disk channel
    // 3 gets 3 << 8, or 0x300, below its kind byte.
    uint32_t id = uint32_t(kind_) << 24;
    if (kind_ & kDisk)
        id |= uint32_t(getNumber()) << 8;
    else if (kind_ & kSynth) {
        // The instrument rack gives the word: output and the instrument's slot.
        uint32_t word = 0;
        // Where the rack is missing or does not know the channel, the id stays the bare kind byte.
        // The ReWire hook below is treated the same way.
        if (ZovSynthRack* rack = ZovSynthRack::get(); rack && rack->getChannelId(this, word))
            id |= word;
    } else if (kind_ & kRewire) {
        uint32_t word = 0;
        if (RewireIdHook hook = rewireIdHook(); hook && hook(this, word))
            id |= word;
    }
    else if (kind_ & kSubmixer)
        id |= uint32_t(getNumber() - kFirstBusStrip) << 8;
    return id;
}

void ZOVChannel::setChannelId(uint32_t id)
{
    // The ids of these kinds are worked out in getChannelId by the rack or the hook, so a stored
    // one is ignored.
    if (kind_ == kSynth || kind_ == kRewire)
        return;
    // The limit keeps the shift from happening twice: 0x02000300 becomes 0x92000300, and that
    // value passes unchanged if it is given again.
    if (kind_ == kSubmixer && id < 0x90000000u)
        id -= 0x70000000u; // wraps: a stored top byte of 2 becomes 0x92
    PMixerChannel::setChannelId(id);
}

// Repeats the slot bindings and bus widths of init, now with the channel's number and its mono or
// stereo state. The base runs first, so both are read after it has taken the format.
void ZOVChannel::setChannelFormat(uint32_t format)
{
    PMixerChannel::setChannelFormat(format);
    const int32_t number = getNumber();
    for (int32_t slot = 0; slot < kInsertSlots; ++slot)
        inserts_[size_t(slot)].bind(number, int16_t(slot));
    outputBus_.setBusWidth(ZOVBusValue::kOutputPair, number);
    inputBus_.setBusWidth(isStereo() ? ZOVBusValue::kStereoInput : ZOVBusValue::kMonoInput, number);
    for (Send& s : sends_)
        s.bus.setBusWidth(isStereo() ? ZOVBusValue::kSendByOutput : ZOVBusValue::kSend, number);
}

// ---------------------------------------------------------------- engine

void ZOVChannel::setEngineParameter(int32_t time, int32_t id, int32_t value, int32_t second, int32_t index)
{
    AEngineInterface* engine = AEngineInterface::instance();
    const int32_t target = engineTarget();
    // A stereo channel sends each parameter twice, once for either side of its pair.
    const int32_t count = isStereo() ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        // Flipping the lowest bit gives the other side from whichever one is the target: 4 gives
        // 5, and 5 gives 4.
        const int32_t t = i == 0 ? target : target ^ 1;
        if (kind_ == kDisk) {
            // A time of 0 or less acts at once, a later one is queued for that sample position.
            // Edits pass 0; playAutomation passes -1 for an event without a time.
            if (time <= 0)
                engine->engineSetChannelParameter(t, id, value, second, index);
            else
                engine->engineQueueChannelParameter(time, t, id, value, second, index);
        } else if (time <= 0) {
            engine->engineSetBusStripParameter(t, id, value, second, index);
        } else {
            engine->engineQueueBusStripParameter(time, t, id, value, second, index);
        }
    }
}

void ZOVChannel::sendChannelGains()
{
    ChannelGainTable::instance().setChannel(getNumber(), volume_.getValue(), pan_.getValue(), mute_.getValue() != 0);
}

// Sets the value, the bus widths and the engine's link, and nothing more: applyParameter follows
// it with the deck, the channel activation and the gain table.
void ZOVChannel::setStereo(bool on)
{
    stereo_.setValue(on ? 1 : 0);
    const int32_t number = getNumber();
    inputBus_.setBusWidth(on ? ZOVBusValue::kStereoInput : ZOVBusValue::kMonoInput, number);
    AEngineInterface* engine = AEngineInterface::instance();
    // The engine counts bus strips from 0, so their numbers lose the offset kFirstBusStrip.
    if (number < kFirstBusStrip)
        engine->engineLinkChannelPair(number, on);
    else
        engine->engineLinkBusStripPair(number - kFirstBusStrip, on);
    for (Send& s : sends_)
        s.bus.setBusWidth(on ? ZOVBusValue::kSendByOutput : ZOVBusValue::kSend, number);
}

void ZOVChannel::sendBand(int32_t b)
{
    Band& band = bands_[size_t(b)];
    // 0 is no band type but "not set"; it is made a peak before the value goes out.
    if (band.type.getValue() == 0)
        band.type.setValue(kPeak);
    setEngineParameter(0, kEngineBandType, scaled(band.type.getNormalized()), 1, b);
    setEngineParameter(0, kEngineBandOn, band.on.getValue(), 0, b);
    setEngineParameter(0, kEngineBandQ, scaled(band.q.getNormalized()), 0, b);
    // Frequency has its own normalized form, which applyParameter uses too; getNormalized() would
    // send a different number.
    setEngineParameter(0, kEngineBandFrequency, scaled(band.frequency.getNormalizedFrequency()), 0, b);
    setEngineParameter(0, kEngineBandGain, scaled(band.gain.getNormalized()), 0, b);
}

// Sends the complete stored state, for a channel whose engine side may hold anything. It calls
// setters and applyMute, which mark the channel as changed; activate() undoes that mark.
void ZOVChannel::syncEngine()
{
    const int32_t number = getNumber();
    setEngineParameter(0, kEngineEqBypass, eqBypass_.getValue(), 0, 0);
    for (int32_t b = 0; b < kBands; ++b)
        sendBand(b);
    for (int32_t s = 0; s < kSends; ++s) {
        Send& one = sends_[size_t(s)];
        routeSend(s);
        setEngineParameter(0, kEngineSendLevel, one.level.getValue(), 0, s);
        setEngineParameter(0, kEngineSendOn, one.on.getValue(), 0, s);
        setEngineParameter(0, kEngineSendPre, one.pre.getValue(), 0, s);
    }
    setEngineParameter(0, kEngineSendsBypass, sendsBypass_.getValue(), 0, 0);
    ChannelGainTable& gains = ChannelGainTable::instance();
    gains.setLinked(number, isStereo());
    gains.setVolume(-1, number, volume_.getValue());
    gains.setMuteState(-1, number, mute_.getValue() != 0 ? 1 : 0);
    // With another panner selected, the gain table's pan is left alone, as in applyParameter and
    // playAutomation.
    if (panner_.getValue() == 0)
        gains.setPan(-1, number, pan_.getValue());
    if (number < kFirstBusStrip)
        AChannelActivation::instance().setStereo(number, isStereo());
    updateEqActive();
    updateSends();
    if (isBusStrip())
        nameBusStrips();
    routeOutput();
    if (kind_ == kDisk) {
        routeInput();
        // Monitoring is switched for each single channel, so a stereo one switches its own number
        // and the next.
        AChannelActivation& activation = AChannelActivation::instance();
        activation.setMonitor(number, monitor_.getValue() != 0);
        if (isStereo())
            activation.setMonitor(number + 1, monitor_.getValue() != 0);
    }
    restoreInserts();
    // Reads insertOnMask_, so it comes after the inserts have been restored.
    updateInsertActive();
    // A stored group name is used just while the channel has no group, so a membership that
    // already exists is not replaced.
    if (storedGroupName_.length() > 0 && !getGroup())
        if (auto* mixer = dynamic_cast<PMixerDevice*>(getDevice()))
            mixer->setChannelGroup(this, storedGroupName_.text());
    PStudio* studio = PStudio::getStudio();
    // A channel is also silent when some other one is soloed and it is itself neither soloed nor
    // solo-defeated. With mute_ at 0 and a solo elsewhere, implied and therefore muted are true,
    // and applyMute then writes that into mute_ too.
    const bool implied = studio && studio->isSoloActive() && solo_.getValue() == 0 && soloDefeat_.getValue() == 0;
    const bool muted = mute_.getValue() != 0 || implied;
    applyMute(muted);
    SoloMuteSwitch::setMute(muted ? 1 : 0);
}

void ZOVChannel::activate()
{
    inactive_ = false;
    // Putting the channel's stored state into the engine changes nothing a save would keep:
    // a project opened and left alone is not modified by it.
    PDevice* mixer = getDevice();
    // Both flags have to be read before syncEngine, because applyMute inside it calls markChanged
    // each time.
    const bool changed = isChanged();
    const bool mixerChanged = mixer && mixer->isChanged();
    syncEngine();
    setChanged(changed);
    if (mixer)
        mixer->setChanged(mixerChanged);
}

void ZOVChannel::deactivate()
{
    // A second call does nothing; without this test captureInserts would run again after the
    // effects had been taken out.
    if (inactive_)
        return;
    if (kind_ == kDisk) {
        AChannelActivation& activation = AChannelActivation::instance();
        activation.setMonitor(getNumber(), false);
        if (isStereo())
            activation.setMonitor(getNumber() + 1, false);
    }
    // The state of the effects has to be captured while they are still in their slots, so this
    // comes before the removal.
    captureInserts();
    removeInserts();
    leaveGroupChannel();
    inactive_ = true;
}

bool ZOVChannel::applyMute(bool on)
{
    AEngineInterface* engine = AEngineInterface::instance();
    // Gain changes already queued by automation would otherwise arrive later and override the new
    // mute. The partner of a stereo pair has its own queue entries.
    engine->engineSkipQueuedParameter(ChannelGainTable::kGainParameter, 1, getNumber(), 0);
    if (isStereo())
        engine->engineSkipQueuedParameter(ChannelGainTable::kGainParameter, 1, getNumber() ^ 1, 0);
    ChannelGainTable::instance().setMuteState(-1, getNumber(), on ? 1 : 0);
    // The gain table is told on each call, but the group hears of it just when the value really
    // changes, so repeating a state does not travel through the group again.
    if ((mute_.getValue() != 0) != on) {
        mute_.setValue(on ? 1 : 0);
        applyToGroup(&mute_, (PModifierSource::last() & (kShift | kOption)) != 0, nullptr, -1.0);
    }
    markChanged();
    return on;
}

bool ZOVChannel::applySolo(bool on)
{
    // A solo-defeated channel cannot be soloed: the value goes back to 0, and neither the group
    // nor the MIDI sources are told.
    if (soloDefeat_.getValue() != 0) {
        solo_.setValue(0);
        return on;
    }
    // Everything in this block runs on a real change only, so setting the same solo state twice
    // has no further effect.
    if ((solo_.getValue() != 0) != on) {
        solo_.setValue(on ? 1 : 0);
        applyToGroup(&solo_, (PModifierSource::last() & (kShift | kOption)) != 0, nullptr, -1.0);
        markChanged();
        // An instrument's channel solos the MIDI sources that feed the instrument.
        if (kind_ & kSynth)
            if (ZovSynthRack* rack = ZovSynthRack::get())
                rack->channelSoloChanged(this, on);
        // A ReWire channel solos the MIDI sources that play into its device.
        if (kind_ & kRewire)
            if (RewireSoloHook hook = rewireSoloHook())
                hook(this, on);
    }
    return on;
}

// Option wins over defeat, and defeat over a plain solo; the first two cases return without
// looking at x. With a studio the change goes through it, without one the channel sets its own
// switch.
void ZOVChannel::changeSolo(int32_t x)
{
    PStudio* studio = PStudio::getStudio();
    if (PModifierSource::last() & kOption) {
        // Option-click toggles solo defeat and leaves the channel unsoloed.
        const bool defeat = !isSoloDefeat();
        if (studio)
            studio->setSoloDefeat(this, defeat);
        else
            SoloMuteSwitch::setSoloDefeat(defeat ? 1 : 0);
        // Read back instead of copied from defeat, so the value shows the state that was really
        // reached.
        soloDefeat_.setValue(isSoloDefeat());
        solo_.setValue(0);
        return;
    }
    if (soloDefeat_.getValue() != 0) {
        // A click on a defeated channel's solo only lifts the defeat.
        if (studio)
            studio->setSoloDefeat(this, false);
        else
            SoloMuteSwitch::setSoloDefeat(0);
        soloDefeat_.setValue(0);
        solo_.setValue(0);
        // The click had already put the value at 1; this tells its dependents that it is 0 again.
        solo_.changed(1);
        return;
    }
    if (studio)
        studio->setSolo(this, x != 0);
    else
        applySolo(x != 0);
}

void ZOVChannel::changeInsertOn(int32_t slot, int32_t x)
{
    UValue& on = inserts_[size_t(slot)].activeValue_;
    // Under bypass the switch falls back to 0 and insertOnMask_ is left alone, so the mask still
    // knows which slots were on.
    if (insertsBypass_.getValue() != 0) {
        on.setValue(0);
        return;
    }
    // One bit per slot: with slot 0 on the mask is 1, and switching slot 1 on as well makes it 3.
    const int16_t bit = int16_t(1 << slot);
    insertOnMask_ = int16_t(x != 0 ? (insertOnMask_ | bit) : (insertOnMask_ & ~bit));
    inserts_[size_t(slot)].setActive(x != 0);
    updateInsertActive();
    if (AFxManager* manager = AFxManager::get())
        if (ANEffect* effect = manager->getInsertEffect(getNumber(), slot))
            effect->setActive(x != 0);
}

// Copies the value to the channels of the device, or with Shift to the selected ones. update()
// stops when this returns true, so the channel that was edited also relies on this loop for its
// automation. Without a device it returns false, and update() treats the edit as an ordinary one.
bool ZOVChannel::applyToAllChannels(UValue& value)
{
    PDevice* device = getDevice();
    if (!device)
        return false;
    const bool selectedOnly = (PModifierSource::last() & kShift) != 0;
    const int32_t tag = value.getTag();
    const int32_t x = value.getValue();
    for (int32_t i = 0; i < device->getChannelCount(); ++i) {
        auto* channel = dynamic_cast<ZOVChannel*>(device->getChannel(i));
        // Channels of other classes are passed over.
        if (!channel || (selectedOnly && channel->getSelectionValue().getValue() == 0))
            continue;
        UValue* other = channel->queryParameterKind5(tag);
        if (!other)
            continue;
        other->setValue(x);
        channel->automateValue(other, -1.0);
    }
    return true;
}

void ZOVChannel::updateEqActive()
{
    bool any = false;
    for (const Band& band : bands_)
        any = any || band.on.getValue() != 0;
    eqActive_.setValue(any ? 1 : 0);
}

// Bypass disables the send switches, but fxActive_ follows the mask, which keeps its bits
// meanwhile. applyParameter accepts a change of the bypass just while fxActive_ is set, so if
// bypass cleared it, the bypass could not be switched off again.
void ZOVChannel::updateSends()
{
    for (Send& s : sends_)
        s.on.setEnabled(sendsBypass_.getValue() == 0);
    fxActive_.setValue(sendOnMask_ != 0 ? 1 : 0);
}

void ZOVChannel::updateInsertActive() { insertActive_.setValue(insertOnMask_ != 0 ? 1 : 0); }

void ZOVChannel::setSendOn(int32_t send, bool on)
{
    if (send < 0 || send >= kSends)
        return;
    // The mask is frozen while the sends are bypassed, so it still names the sends that were on.
    if (sendsBypass_.getValue() == 0) {
        const int16_t bit = int16_t(1 << send);
        sendOnMask_ = int16_t(on ? (sendOnMask_ | bit) : (sendOnMask_ & ~bit));
    }
    updateSends();
}

void ZOVChannel::sendBusChanged(int32_t s)
{
    if (s < 0 || s >= kSends)
        return;
    Send& one = sends_[size_t(s)];
    one.bus.changed(1);
    const int32_t bus = one.bus.getChannelIndex();
    if (bus < 0 || bus >= kSends)
        return;
    AFxManager* manager = AFxManager::get();
    ZOVMixerDevice* mixer = owningMixer();
    // While a project loads, the effect a submixer's send points to may not be there yet, so an
    // empty bus is no reason to switch the send off.
    const bool restoring = kind_ == kSubmixer && mixer && mixer->isLoading();
    // A send that is on but leads to a bus without an effect is switched off; having no effect
    // manager counts as having no effect.
    if ((!manager || !manager->getEffect(0, -1, bus)) && one.on.getValue() != 0 && !restoring)
        one.on.changeValue(0);
}

void ZOVChannel::resetChannel()
{
    volume_.setValue(kDefaultVolume);
    pan_.setValue(kCentrePan);
    // This value shows volume and pan together, so it is told after both have been set.
    panVolume_.changed(1);
    panFrontRear_.setValue(0);
    for (UIntValue* value : {&monitor_, &mute_, &solo_, &insertActive_, &insertsBypass_, &bypassAll_, &eqBypass_,
                             &sendsBypass_, &fxActive_, &fxWindow_, &clip_, &meterInput_, &eqActive_})
        value->setValue(0);
    outputBus_.setValue(0);
    inputBus_.setBusWidth(isStereo() ? ZOVBusValue::kStereoInput : ZOVBusValue::kMonoInput, getNumber());
    inputBus_.setValue(0);
    for (int32_t b = 0; b < kBands; ++b) {
        Band& band = bands_[size_t(b)];
        const BandDefaults& defaults = kBandDefaults[size_t(b)];
        band.lowerBound.setFloatValue(20.0f);
        band.upperBound.setFloatValue(20000.0f);
        band.on.setValue(0);
        band.gain.setValue(kDefaultBandGain);
        band.frequency.setFrequency(float(defaults.frequency));
        band.q.setValue(defaults.q);
        // The Q value works by band type, with 0 standing for a peak; the same mapping is used
        // wherever a band's type is set along with its Q.
        band.q.setType(defaults.type == kPeak ? 0 : defaults.type);
        band.type.setValue(defaults.type);
    }
    // The masks are kept apart from the switches and have to be cleared with them, since fxActive_
    // and insertActive_ are worked out from the masks.
    sendOnMask_ = 0;
    insertOnMask_ = 0;
    for (int32_t slot = 0; slot < kInsertSlots; ++slot) {
        inserts_[size_t(slot)].reset();
        inserts_[size_t(slot)].bind(getNumber(), int16_t(slot));
    }
    for (int32_t s = 0; s < kSends; ++s) {
        Send& one = sends_[size_t(s)];
        one.bus.setBusWidth(isStereo() ? ZOVBusValue::kSendByOutput : ZOVBusValue::kSend, getNumber());
        // Each send starts at the bus of its own index: send 2 at bus 2.
        one.bus.setValue(s);
        one.on.setValue(0);
        one.level.setValue(0);
        one.pre.setValue(0);
    }
    sendChannelGains();
    updateSends();
    for (ZOVMeterValue& m : meters_)
        m.setValue(0);
    peak_.setFloatValue(0.0f);
    PWindowPlace place;
    int32_t mode = 0;
    // Read first so that the window keeps its place; just the mode goes back to the default.
    getWindowPosition(place, mode);
    setWindowPosition(place, kDefaultWindowMode);
    // Copies the bands into the current preset, so it has to follow the loop that resets them.
    storeEqToPreset();
    markChanged();
}

void ZOVChannel::storeEqToPreset()
{
    // While a preset is applied the bands pass through mixed states; the preset being
    // applied is the source and must not take them.
    ZOVEqPreset* preset = currentEqPreset();
    if (applyingEqPreset_ || !preset)
        return;
    // A copy to compare with, so that the preset selection is shown anew just when a band really
    // differs.
    const auto before = preset->bands;
    for (int32_t b = 0; b < kBands; ++b) {
        const Band& band = bands_[size_t(b)];
        ZOVEqPreset::Band& to = preset->bands[size_t(b)];
        // An unset type does not overwrite the type that the preset holds.
        if (band.type.getValue() != 0)
            to.type = band.type.getValue();
        to.on = band.on.getValue();
        to.gain = band.gain.getValue();
        // Rounded to whole hertz: 99.6 is stored as 100.
        to.frequency = int32_t(band.frequency.getFrequency() + 0.5f);
        to.q = band.q.getValue();
    }
    if (preset->bands != before)
        showEqPresetSelection();
}

void ZOVChannel::applyEqPreset(const ZOVEqPreset& preset)
{
    // A copy: the preset may be the channel's own current one.
    const auto bands = preset.bands;
    // While this is set, storeEqToPreset returns at once and update() does not start the preset a
    // second time.
    applyingEqPreset_ = true;
    for (int32_t b = 0; b < kBands; ++b) {
        Band& band = bands_[size_t(b)];
        const ZOVEqPreset::Band& from = bands[size_t(b)];
        // As in sendBand, an unset type counts as a peak.
        const int32_t type = from.type == 0 ? kPeak : from.type;
        band.q.setType(type == kPeak ? 0 : type);
        bracketChange(band.type, type);
        bracketChange(band.on, from.on);
        bracketChange(band.gain, from.gain);
        bracketFrequency(band.frequency, from.frequency);
        bracketChange(band.q, from.q);
    }
    applyingEqPreset_ = false;
    // The flag has to be down by now, or this call would return without storing anything.
    storeEqToPreset();
}

// Gives null when no preset is set or when the one held is of another class, so callers have to
// test it.
ZOVEqPreset* ZOVChannel::currentEqPreset() const
{
    FShared* preset = eqPreset_.getPreset();
    return preset && preset->isA("ZOVEqPreset") ? static_cast<ZOVEqPreset*>(preset) : nullptr;
}

const ZOVEqPreset& ZOVChannel::getEqPreset() const
{
    // A static default lets the function return a reference even without a preset. Otherwise the
    // reference points into the current preset and is good just as long as that one is held.
    static const ZOVEqPreset none;
    const ZOVEqPreset* preset = currentEqPreset();
    return preset ? *preset : none;
}

// ---------------------------------------------------------------- changes

void ZOVChannel::bracketChange(UValue& value, int32_t to)
{
    // An equal value makes no edit at all, so nothing is recorded for it.
    if (value.getValue() == to)
        return;
    value.beginEdit();
    // The old value is written first, so the edit has a starting point: going from 5 to 9 gives
    // begin, 5, 9, end.
    value.changeValue(value.getValue());
    value.changeValue(to);
    value.endEdit();
}

void ZOVChannel::bracketFrequency(ZOVFreqValue& frequency, int32_t hz)
{
    // Compared in whole hertz, as presets store it: 1000.4 counts as 1000 and is left alone.
    if (int32_t(frequency.getFrequency() + 0.5f) == hz)
        return;
    frequency.beginEdit();
    frequency.changeFrequency(frequency.getFrequency());
    frequency.changeFrequency(float(hz));
    frequency.endEdit();
}

// Lets the Q control of an outer band choose its type: below kShelfQ a shelf, above kPassQ a pass
// filter, and from one limit to the other, both included, a peak. Band 0 gets the low shelf or
// high pass, band 3 the high shelf or low pass.
void ZOVChannel::followQ(int32_t b, int32_t q)
{
    int32_t type = kPeak;
    if (q < kShelfQ)
        type = b == 0 ? kLowShelf : kHighShelf;
    else if (q > kPassQ)
        type = b == 0 ? kHighPass : kLowPass;
    Band& band = bands_[size_t(b)];
    // Moving Q within one of the three ranges changes no type and makes no edit.
    if (band.type.getValue() == type)
        return;
    band.q.setType(type == kPeak ? 0 : type);
    bracketChange(band.type, type);
}

// Makes a bracketed edit of each value that differs from its default, where resetChannel sets the
// values directly.
void ZOVChannel::resetEq()
{
    for (int32_t b = 0; b < kBands; ++b) {
        Band& band = bands_[size_t(b)];
        const BandDefaults& defaults = kBandDefaults[size_t(b)];
        bracketChange(band.type, defaults.type);
        bracketChange(band.on, 0);
        bracketChange(band.gain, kDefaultBandGain);
        bracketFrequency(band.frequency, defaults.frequency);
        // The Q value's type is set before its number, because the number is read by that type.
        band.q.setType(defaults.type == kPeak ? 0 : defaults.type);
        bracketChange(band.q, defaults.q);
    }
}

void ZOVChannel::update(CmObject* sender, int32_t hint)
{
    // The EQ display goes away.
    if (sender && eqDisplay_ && sender == static_cast<CmObject*>(eqDisplay_) && hint == 2) {
        // Hint 2 means that the sender is going away. The pointer has to be dropped now, or a
        // later use would reach a destroyed view.
        eqDisplay_->removeDependent(this);
        eqDisplay_ = nullptr;
        return;
    }
    if (sender && eqPresetMenu_ && sender == static_cast<CmObject*>(eqPresetMenu_) && hint == 2) {
        eqPresetMenu_->removeDependent(this);
        eqPresetMenu_ = nullptr;
        return;
    }
    // A preset chosen in the menu replaced the current one.
    if (sender && sender == static_cast<CmObject*>(eqPreset_.getPreset())) {
        // Applying a preset can bring notices from that same preset back here; the flag stops it
        // from being applied again inside itself.
        if (hint == 1 && !applyingEqPreset_)
            if (const ZOVEqPreset* preset = currentEqPreset())
                applyEqPreset(*preset);
        return;
    }
    PMixerChannel::update(sender, hint);
    // The class test comes before the unchecked cast below; a sender that is no value has nothing
    // more to do here.
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    const int32_t tag = value->getTag();
    const int32_t x = value->getValue();
    // With Command held, a change of the output bus, an insert switch or an insert type goes to
    // all channels. For any other tag applyToAllChannels is not even called.
    if ((PModifierSource::last() & kCommand) &&
        (tag == kTagOutputBus || tagIndexIn(tag, kTagInsertOn0, 2) >= 0 || tagIndexIn(tag, kTagInsertType0, 2) >= 0) &&
        applyToAllChannels(*value))
        return;
    switch (tag) {
    case kTagBypassAll:
        // One switch drives both bypasses; these are changed as values of their own, and the
        // master switch itself is not automated.
        insertsBypass_.changeValue(x);
        sendsBypass_.changeValue(x);
        return;
    case kTagEqReset:
        if (x != 0)
            resetEq();
        return;
    // Both switches act once per press: they spring back, so the next press acts again.
    case kTagEqStore:
        if (x != 0) {
            storeEq();
            eqStore_.setValue(0);
        }
        return;
    case kTagEqRemove:
        if (x != 0) {
            removeEq();
            eqRemove_.setValue(0);
        }
        return;
    case kTagMute:
    case kTagSolo:
        // Tells the dependents of the channel itself, besides those of the value; the switch then
        // goes on to automation like the rest.
        changed(1);
        break;
    default:
        break;
    }
    // Just the first and the last band can be shelf or pass filters. This runs before the Q value
    // is automated, so the change of type goes ahead of it.
    if (tag == kTagBandQ0)
        followQ(0, x);
    else if (tag == kTagBandQ0 + 3)
        followQ(3, x);
    automateValue(value, -1.0);
    // Any edit of a band is copied into the current preset; while a preset is being applied,
    // storeEqToPreset ignores the call.
    if (tagIndexIn(tag, kTagBandType0, kBands) >= 0 || tagIndexIn(tag, kTagBandOn0, kBands) >= 0 ||
        tagIndexIn(tag, kTagBandGain0, kBands) >= 0 || tagIndexIn(tag, kTagBandFreq0, kBands) >= 0 ||
        tagIndexIn(tag, kTagBandQ0, kBands) >= 0)
        storeEqToPreset();
}

// Only panner 1 uses the shared surround panner; any other choice unlinks the channel from it.
// Called again when the stereo state changes, since the link is made with it.
void ZOVChannel::followPanner()
{
    const int32_t panner = panner_.getValue();
    if (panner != 1) {
        AOpXYZ::instance().unlinkChannel(this);
        // The stereo panner's gains were left alone while another panned.
        if (panner == 0)
            ChannelGainTable::instance().setPan(-1, getNumber(), pan_.getValue());
        return;
    }
    // Without an operator graph (the command line) there is no panner: the channel's
    // surround view stays inert.
    AOperator* instance = AOpSurround::linkToSharedPanner(this, isStereo());
    if (instance == nullptr)
        return;
    // A fresh link does not know the channel's position, so both axes are sent right away.
    instance->setParameter(0, pan_.getNormalized());
    instance->setParameter(1, panFrontRear_.getNormalized());
}

bool ZOVChannel::applyValueChange(UValue* value, double)
{
    applyParameter(value);
    return true;
}

// Carries one value to the engine, chosen by its tag. Changes it makes to other values come back
// here with the depth raised and end at the first test; a null value ends there too. The result is
// 1 in each case.
int32_t ZOVChannel::applyParameter(UValue* value)
{
    if (!value || applyDepth() > 0)
        return 1;
    ApplyGuard guard;
    const int32_t tag = value->getTag();
    const int32_t x = value->getValue();
    const float f = value->getNormalized();
    const int32_t number = getNumber();
    ChannelGainTable& gains = ChannelGainTable::instance();
    AEngineInterface* engine = AEngineInterface::instance();
    // Comes before the tag is looked at, so a tag without a branch below marks the channel as
    // changed too.
    markChanged();

    // Set inside the conditions below: tagIndexIn gives the place within a run of tags, or a
    // negative number outside it. kTagBandGain0 + 2 gives 2, the third band.
    int32_t i = -1;
    if (isPlugInTag(tag)) {
        ZOVFXDevice::setInsertParameter(number, tag, f);
    } else if (tag == kTagVolume) {
        // As in applyMute, queued automation of the gain must not override the value just set by
        // hand.
        engine->engineSkipQueuedParameter(ChannelGainTable::kGainParameter, 1, number, 0);
        if (isStereo())
            engine->engineSkipQueuedParameter(ChannelGainTable::kGainParameter, 1, number ^ 1, 0);
        panVolume_.setTargets(&volume_, nullptr);
        panVolume_.changed(1);
        gains.setVolume(-1, number, x);
        // Peak, clip and the two held maxima (1 for left, 3 for right) start over, but not while
        // the fader is still being moved.
        if (!volume_.isEditing()) {
            peak_.setFloatValue(0.0f);
            clip_.setValue(0);
            meters_[1].setValue(0);
            meters_[3].setValue(0);
        }
    } else if (tag == kTagPan) {
        panVolume_.changed(1);
        if (panner_.getValue() == 0)
            gains.setPan(-1, number, x);
    } else if (tag == kTagMute) {
        if (PStudio* studio = PStudio::getStudio())
            studio->setMute(this, x != 0);
        else
            applyMute(x != 0);
    } else if (tag == kTagSolo) {
        changeSolo(x);
    } else if ((i = tagIndexIn(tag, kTagInsertOn0, kInsertSlots)) >= 0) {
        changeInsertOn(i, x);
    } else if (tag == kTagStereo) {
        // A refused change returns before anything is linked or rebuilt.
        if (!stereoAllowed(x != 0))
            return 1;
        setStereo(x != 0);
        if (ZOVDeckInterface* deck = ZOVDeckInterface::get())
            deck->rebuildChannels(false);
        if (number < kFirstBusStrip)
            AChannelActivation::instance().setStereo(number, x != 0);
        // The pair is linked or parted in the gain table before the pan is sent, so that the pan
        // meets the new arrangement.
        gains.setLinked(number, x != 0);
        if (panner_.getValue() == 0)
            gains.setPan(-1, number, pan_.getValue());
        else if (panner_.getValue() == 1)
            followPanner(); // the link carries the neighbour or not
    } else if (tag == kTagPanner) {
        followPanner();
    } else if (tag == kTagFxWindow) {
        if (x != 0) {
            if (ZOVMixerDevice* mixer = owningMixer())
                mixer->openPanel("ZOV Send Effects");
            // The switch falls back to 0, so that the next press is a change again.
            value->setValue(0);
        }
    } else if (tag == kNameTag) {
        nameChanged();
    } else if (tag == kTagRecordEnable) {
        recordEnableChanged(x);
    } else if (tag == kTagMonitor) {
        setMonitor(x != 0);
    } else if (tag == kTagOutputBus) {
        routeOutput();
    } else if (tag == kTagInputBus) {
        inputBusChanged();
    } else if ((i = tagIndexIn(tag, kTagSendBus0, kSends)) >= 0) {
        routeSend(i);
        NestedChange nested;
        followSendEffect(i);
    } else if ((i = tagIndexIn(tag, kTagInsertType0, kInsertSlots)) >= 0) {
        insertTypeChanged(i, x);
    } else if ((i = tagIndexIn(tag, kTagInsertEdit0, kInsertSlots)) >= 0) {
        insertEditChanged(i, x);
    } else if (tag == kTagClip) {
        // A click on the clip light clears all that was held, just as a finished volume change
        // does.
        peak_.setFloatValue(0.0f);
        clip_.setValue(0);
        meters_[1].setValue(0);
        meters_[3].setValue(0);
    } else if (tag == kTagSendsBypass) {
        // Bypass takes hold just when a send is on; otherwise the switch falls back to 0.
        if (fxActive_.getValue() != 0) {
            setEngineParameter(0, kEngineSendsBypass, x != 0 ? 1 : 0, 0, 0);
            updateSends();
            // The common switch shows 1 only when inserts and sends are both bypassed.
            bypassAll_.setValue(insertsBypass_.getValue() != 0 && sendsBypass_.getValue() != 0 ? 1 : 0);
        } else {
            value->setValue(0);
        }
    } else if (tag == kTagEqBypass) {
        setEngineParameter(0, kEngineEqBypass, eqBypass_.getValue(), 0, 0);
    } else if ((i = tagIndexIn(tag, kTagBandType0, kBands)) >= 0) {
        setEngineParameter(0, kEngineBandType, scaled(f), 1, i);
    } else if ((i = tagIndexIn(tag, kTagBandOn0, kBands)) >= 0) {
        updateEqActive();
        setEngineParameter(0, kEngineBandOn, bands_[size_t(i)].on.getValue(), 0, i);
    } else if ((i = tagIndexIn(tag, kTagBandGain0, kBands)) >= 0) {
        setEngineParameter(0, kEngineBandGain, scaled(f), 0, i);
    } else if ((i = tagIndexIn(tag, kTagBandFreq0, kBands)) >= 0) {
        // Uses the frequency's own normalized form in place of f, as sendBand does.
        setEngineParameter(0, kEngineBandFrequency, scaled(bands_[size_t(i)].frequency.getNormalizedFrequency()), 0,
                           i);
    } else if ((i = tagIndexIn(tag, kTagBandQ0, kBands)) >= 0) {
        setEngineParameter(0, kEngineBandQ, scaled(f), 0, i);
    } else if ((i = tagIndexIn(tag, kTagSendOn0, kSends)) >= 0) {
        setSendOn(i, x != 0);
        setEngineParameter(0, kEngineSendOn, sends_[size_t(i)].on.getValue(), 0, i);
    } else if ((i = tagIndexIn(tag, kTagSendLevel0, kSends)) >= 0) {
        setEngineParameter(0, kEngineSendLevel, x, 0, i);
    } else if ((i = tagIndexIn(tag, kTagSendPre0, kSends)) >= 0) {
        setEngineParameter(0, kEngineSendPre, x != 0 ? 32767 : 0, 0, i);
    }
    return 1;
}

void ZOVChannel::playAutomation(int32_t tag, double time, double normalized)
{
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    // Seconds become a sample position: 0.5 s at 44100 Hz is 22050. A negative time becomes -1,
    // which means at once.
    const int32_t position = time < 0.0 ? -1 : int32_t(time * (deck ? deck->getSampleRate() : sampleRate_));
    const int32_t x = int32_t(normalized * 32767.0);
    const int32_t number = getNumber();
    ChannelGainTable& gains = ChannelGainTable::instance();
    int32_t i = -1;
    // While the user holds a control, its automation is left out, so the two do not fight over the
    // engine.
    auto engineAt = [&](UValue& value, int32_t id, int32_t v, int32_t index) {
        if (!value.isEditing())
            setEngineParameter(position, id, v, 0, index);
    };
    if (isPlugInTag(tag)) {
        ZOVFXDevice::playInsertAutomation(number, time, tag, float(normalized));
    } else if (tag == kTagSendsBypass) {
        engineAt(sendsBypass_, kEngineSendsBypass, x, 0);
    } else if (tag == kTagVolume) {
        // Volume and pan hold each other back: while either is being moved by hand, neither one's
        // automation is played.
        if (!volume_.isEditing() && !pan_.isEditing())
            gains.setVolume(position, number, x);
    } else if (tag == kTagPan) {
        if (!pan_.isEditing() && !volume_.isEditing() && panner_.getValue() == 0)
            gains.setPan(position, number, x);
    } else if (tag == kTagMute) {
        PStudio* studio = PStudio::getStudio();
        // While a solo is active, the mutes follow from it, and automation must not lift them.
        if (!mute_.isEditing() && !(studio && studio->isSoloActive()))
            gains.setMuteState(position, number, normalized != 0.0 ? 1 : 0);
    } else if (tag == kTagEqBypass) {
        engineAt(eqBypass_, kEngineEqBypass, x, 0);
    } else if ((i = tagIndexIn(tag, kTagBandOn0, kBands)) >= 0) {
        engineAt(bands_[size_t(i)].on, kEngineBandOn, x, i);
    } else if ((i = tagIndexIn(tag, kTagBandGain0, kBands)) >= 0) {
        engineAt(bands_[size_t(i)].gain, kEngineBandGain, x, i);
    } else if ((i = tagIndexIn(tag, kTagBandFreq0, kBands)) >= 0) {
        // Frequency is the one band parameter here that is shaped before it is scaled; the others
        // send x as it is.
        engineAt(bands_[size_t(i)].frequency, kEngineBandFrequency, scaled(ZOVFreqValue::shape(float(normalized))), i);
    } else if ((i = tagIndexIn(tag, kTagBandQ0, kBands)) >= 0) {
        engineAt(bands_[size_t(i)].q, kEngineBandQ, x, i);
    } else if ((i = tagIndexIn(tag, kTagSendOn0, kSends)) >= 0) {
        engineAt(sends_[size_t(i)].on, kEngineSendOn, x, i);
    } else if ((i = tagIndexIn(tag, kTagSendLevel0, kSends)) >= 0) {
        engineAt(sends_[size_t(i)].level, kEngineSendLevel, x, i);
    } else if ((i = tagIndexIn(tag, kTagSendPre0, kSends)) >= 0) {
        engineAt(sends_[size_t(i)].pre, kEngineSendPre, x, i);
    }
}

// ---------------------------------------------------------------- parameters

intptr_t ZOVChannel::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryCount)
        return getParameterCount();
    // After the table come the parameters of the plug-ins in the channel's insert slots.
    if (kind == kQueryTagAt && tag >= kParameterCount) {
        // Indices from kParameterCount up belong to the insert plug-ins: kParameterCount itself
        // asks for their parameter 0. This has to agree with getParameterCount, or a caller
        // walking all indices would miss some or run past the end.
        AFxManager* manager = AFxManager::get();
        return manager ? manager->getInsertParameterTag(getNumber(), tag - kParameterCount) : -1;
    }
    return handleRequest(this, kind, tag, name, kTable, kParameterCount);
}

int32_t ZOVChannel::getDeviceTrackType()
{
    // An instrument channel may carry the group bit as well; the instrument bit decides.
    const int32_t kind = getKind();
    if (kind & kSynth)
        return 5;
    if (kind & kRewire)
        return 7;
    if (kind & kSubmixer)
        return 1;
    return 0;
}

UValue* ZOVChannel::queryParameterKind5(int32_t tag)
{
    // The base is asked first, so the values it holds itself win over the rows of the table.
    if (UValue* value = PMixerChannel::queryParameterKind5(tag))
        return value;
    // Panner tags have a name and can be automated, but no value of their own here.
    if (tag >= kFirstPannerTag && tag <= kLastPannerTag)
        return nullptr;
    if (isPlugInTag(tag)) {
        UValue* value = ZOVFXDevice::getInsertValue(getNumber(), tag);
        // A plug-in's value is tied to this channel and tag each time it is looked up. There may
        // be none for the slot, hence the test.
        if (value)
            value->setOwner(this, tag);
        return value;
    }
    // The request handler returns an integer, which for this kind of query is the pointer to the
    // value. init() relies on this call to bind each row once.
    return reinterpret_cast<UValue*>(handleRequest(this, kQueryValue, tag, nullptr, kTable, kParameterCount));
}

// The number changes with the plug-ins in the slots, so callers should not keep it; without a
// manager just the table counts.
int32_t ZOVChannel::getParameterCount()
{
    AFxManager* manager = AFxManager::get();
    return kParameterCount + (manager ? manager->countInsertParameters(getNumber()) : 0);
}

bool ZOVChannel::getParameterName(int32_t tag, CmStr& text)
{
    if (tag >= kFirstPannerTag && tag <= kLastPannerTag) {
        char buffer[64];
        // Counted from 1 for display: kFirstPannerTag gives "Panner 1".
        std::snprintf(buffer, sizeof buffer, tPanner.getText(), tag - kFirstPannerTag + 1);
        text = CmStr(buffer);
        return true;
    }
    if (isPlugInTag(tag)) {
        // Returns true whatever name the plug-in gives; just a tag that is unknown to the table
        // makes this function return false.
        std::string name;
        ZOVFXDevice::getInsertParameterName(getNumber(), tag, name, -1);
        text = CmStr(name.c_str());
        return true;
    }
    const PParameterEntry* entry = findEntry(tag);
    if (!entry)
        return false;
    // A row without a title falls back to its internal name.
    text = CmStr(entry->title ? entry->title->getText() : entry->name);
    return true;
}

bool ZOVChannel::getParameterText(int32_t tag, CmStr& text, int32_t maximumLength)
{
    if (isPlugInTag(tag)) {
        std::string name;
        // The same call as in getParameterName, but with the caller's limit on the length in place
        // of -1.
        ZOVFXDevice::getInsertParameterName(getNumber(), tag, name, maximumLength);
        text = CmStr(name.c_str());
        return true;
    }
    if (tag >= kFirstPannerTag && tag <= kLastPannerTag)
        return getParameterName(tag, text);
    return PMixerChannel::getParameterText(tag, text, maximumLength);
}

void ZOVChannel::receiveAutomationEvent(CmObject* event)
{
    // Events for plug-in parameters go to the insert that owns them; those of any other tag or
    // class are left to the base.
    if (auto* param = dynamic_cast<PParamEvent*>(event); param && isPlugInTag(param->getTag())) {
        ZOVFXDevice::sendInsertEvent(getNumber(), event);
        return;
    }
    PMixerChannel::receiveAutomationEvent(event);
}

bool ZOVChannel::isAutomatable(int32_t tag)
{
    if (tag == kTagSoloDefeat)
        return false;
    // Neither kind has a row in the table whose flag could be asked, so both are answered before
    // the lookup.
    if ((tag >= kFirstPannerTag && tag <= kLastPannerTag) || isPlugInTag(tag))
        return true;
    const PParameterEntry* entry = findEntry(tag);
    // Volume has the bracket flag and gives true; "selected" has 0 and gives false, as does a tag
    // without a row.
    return entry && entry->brackets != 0;
}

void registerZovChannelClasses()
{
    // The base's class record is passed along, so ZOVChannel is registered as derived from
    // PMixerChannel, together with the function that makes an empty instance.
    registerClass<ZOVChannel>(PMixerChannel::classRecord(), &createDefaultInstance<ZOVChannel>);
    registerSpeakerArrangementClasses();
    registerZovFxStateClasses();
    registerZovEqPresetClasses();
    registerZovChannelPortClasses();
}

} // namespace lumetra
