/*
 * Runs the mixer device of the host: it owns the output, bus, send and insert values, creates and
 * deletes channels, and links them to the engine, the effect manager and the studio. startup()
 * makes the one shared mixer and registers it with its helpers, and shutdown() takes that apart
 * again. Each value carries a tag; when it changes, update() picks the action by that tag,
 * offering it to the output side first. Automation comes in through playAutomation() and
 * setAutomationValue(), which leave alone a fader being edited. Slower or risky work, such as a
 * confirmed reset or channel sorting, waits for the idle message.
 */
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PStudio.h"
#include "mixer/ui/PMixerSet.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "platform/dialogs/Alerts.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UWindow.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeckInterface.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/mixer/ZOVHostBusRegistry.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace lumetra {

static_assert(ZOVChannel::kDefaultVolume == ZOVMixerDevice::kUnity, "a new channel starts at unity");

namespace {

// Set by startup() and cleared by shutdown() or by the destructor. Callbacks that may run without
// a mixer test it for null first.
ZOVMixerDevice* gMixer = nullptr;
// A copy of the function pointers the application hands in. Any of them may be null, so the code
// tests a hook before calling it.
ZOVMixerHooks gHooks;

// Modifier bit that makes the FX window switch toggle the bypass instead of opening the window;
// see fxWindowChanged().
constexpr uint32_t kCommand = 4;
// Message id that makes handleMessage() run idlePass().
constexpr int32_t kIdleMessage = 1000;
constexpr int32_t kMenuMessage = 1002;
constexpr const char* kSection = "ZOVMixerDevice";

UTranslatedString tGroupTitle{"Group Channel Title"};
UTranslatedString tResetAll{"Are you sure you want to reset all ZOV?"};
// This text and the next are printf formats. A translation has to keep the %d here and the %s in
// the volume name, because getParameterName() passes one matching argument.
UTranslatedString tSendLevelName{"Effect %d Input Level"};
UTranslatedString tOutputVolumeName{"%s Volume"};
UTranslatedString tMasterGain{"Master Gain"};
UTranslatedString tExport{"Master Export"};
UTranslatedString tMono{"Master Mono"};
UTranslatedString tDiskLoad{"Disk Load"};
UTranslatedString tCpuLoad{"CPU Load"};
UTranslatedString tDiskOverload{"Disk Overload"};
UTranslatedString tCpuOverload{"CPU Overload"};
UTranslatedString tFxWindow{"FX Window"};
UTranslatedString tMfxWindow{"MFX Window"};
UTranslatedString tInsertsBypass{"Inserts Bypass"};
UTranslatedString tEqAll{"EQ All Enable"};

// The panner windows of stored layouts find their channel by its number, with the channel's
// pan (x) and front-rear pan (y).
bool findSurroundChannel(int32_t index, AOpSurroundFactory::Channel& out)
{
    // A stored layout may be opened while no mixer exists; the caller then gets false and out
    // stays untouched.
    if (!gMixer)
        return false;
    for (int32_t i = 0, n = gMixer->getChannelCount(); i < n; ++i) {
        // The number compared is the channel's own, not its position in the list, so a layout
        // finds its channel even after sorting has moved it.
        auto* channel = dynamic_cast<ZOVChannel*>(gMixer->getChannel(i));
        if (!channel || channel->getNumber() != index)
            continue;
        out.channel = channel;
        // These are addresses of the channel's own members, so they are valid only as long as the
        // channel lives.
        out.x = &channel->pan_;
        out.y = &channel->panFrontRear_;
        return true;
    }
    return false;
}

using D = ZOVMixerDevice;

// Values that exist once, for lookup by tag or by name through handleRequest(). Numbered values
// are not listed here: deviceValue() finds them by tag range and familyValue() by name.
const PParameterEntry kTable[] = {
    {D::kTagMasterGain, &parameterValue<D, &D::masterGain_>, "masterGain", &tMasterGain, nullptr, 1, 0},
    {D::kTagExport, &parameterValue<D, &D::masterExport_>, "audioExport", &tExport, nullptr, 0, 0},
    {D::kTagMasterMono, &parameterValue<D, &D::masterMono_>, "masterMono", &tMono, nullptr, 0, 0},
    {D::kTagDiskLoad, &parameterValue<D, &D::diskLoad_>, "diskLoadMeter", &tDiskLoad, nullptr, 0, 0},
    {D::kTagCpuLoad, &parameterValue<D, &D::cpuLoad_>, "cpuLoadMeter", &tCpuLoad, nullptr, 0, 0},
    {D::kTagDiskOverload, &parameterValue<D, &D::diskOverload_>, "diskOverload", &tDiskOverload, nullptr, 0, 0},
    {D::kTagCpuOverload, &parameterValue<D, &D::cpuOverload_>, "cpuOverload", &tCpuOverload, nullptr, 0, 0},
    {D::kTagFxWindow, &parameterValue<D, &D::fxWindow_>, "fxWindow", &tFxWindow, nullptr, 0, 0},
    {D::kTagMfxWindow, &parameterValue<D, &D::mfxWindow_>, "insertsWindow", &tMfxWindow, nullptr, 0, 0},
    {D::kTagInsertsBypass, &parameterValue<D, &D::insertsBypass_>, "insertBypass", &tInsertsBypass, nullptr, 0, 0},
    {D::kTagEqAllEnable, &parameterValue<D, &D::eqAllEnable_>, "eqAllEnable", &tEqAll, nullptr, 0, 0},
};
constexpr int32_t kTableCount = int32_t(sizeof kTable / sizeof kTable[0]);

// The numbered families, reached by name and number.
struct Family {
    const char* name;
    int32_t count;
    // Numbers in names start at 1 and tags at firstTag, so "volume3" has the tag kTagOutputVolume0
    // + 2.
    int32_t firstTag;
};
// Some names begin with another one, such as "meter" and "meterMax". The order still does not
// matter, since familyValue() wants a digit right after the family name.
const Family kFamilies[] = {
    {"volume", D::kOutputs, D::kTagOutputVolume0},  {"meter", D::kOutputs, D::kTagMeter0},
    {"meterMax", D::kOutputs, D::kTagMeterMax0},    {"meterPeak", D::kOutputs, D::kTagPeak0},
    {"meterClip", D::kOutputs, D::kTagClip0},       {"name", D::kBusses, D::kTagBusName0},
    {"output", D::kBusses, D::kTagBusOutput0},      {"link", D::kBusses, D::kTagBusLink0},
    {"enable", D::kBusses, D::kTagBusEnable0},      {"insertEnable", D::kMasterSlots, D::kTagInsertEnable0},
    {"insertSolo", D::kMasterSlots, D::kTagInsertSolo0}, {"FXMasterSend", D::kSendSlots, D::kTagSendLevel0},
    {"FXOutputBus", D::kSendSlots, D::kTagSendOutput0},  {"FXEnable", D::kSendSlots, D::kTagSendEnable0},
    {"FXSendSlot", D::kSendSlots, D::kTagSendType0},     {"insertSlot", D::kMasterSlots, D::kTagMasterType0},
    {"synthSlot", D::kInstrumentSlots, D::kTagInstrumentType0},
};

// The panels the mixer offers by name, each opening its window.
struct Panel {
    const char* name;
    int32_t kind;
};
constexpr Panel kPanels[] = {
    {"ZOV Send Effects", D::kSendEffectsWindow}, {"ZOV Master Effects", D::kMasterEffectsWindow},
    {"ZOV Outputs", D::kOutputWindow},           {"ZOV Inputs", D::kInputWindow},
    {"ZOV Performance", D::kPerformanceWindow},  {"ZOV Instruments", D::kInstrumentsWindow},
};

// The studio's panel maker of those windows (the cookie is the kind). The mixer's window
// hook makes or raises the window; the maker follows the window that is then open, so the
// studio's next toggle raises or closes it.
UView* openMixerWindow(int32_t kind, PPanelMaker*, bool)
{
    if (!gMixer)
        return nullptr;
    gMixer->openWindow(kind);
    return gHooks.getOpenWindow ? gHooks.getOpenWindow(kind) : nullptr;
}

// Upper limit for the slot type values. Without an effect manager it is 0.
int32_t listedPlugIns()
{
    AFxManager* manager = AFxManager::get();
    return manager ? manager->getListedCount() : 0;
}

// What effect instances ask of the mixer they sit in: the slot switches they show are the
// mixer's and its channels' values, and switching goes through the mixer's slot rules.
class EffectMixerLink : public ANEffectMixer {
public:
    UValue* getMixerValue(int32_t tag) override { return gMixer ? gMixer->queryParameterKind5(tag) : nullptr; }
    UValue* getChannelValue(int32_t channel, int32_t tag) override
    {
        // The channel here is an engine index, which the deck translates; it is not a position in
        // the mixer's list. An unknown index gives null.
        PDeviceNode* node = getChannelNode(channel);
        return node ? node->queryParameterKind5(tag) : nullptr;
    }
    PDeviceNode* getChannelNode(int32_t channel) override
    {
        return gMixer ? gMixer->getChannelByEngineIndex(channel) : nullptr;
    }
    bool isChannelStereo(int32_t channel) override
    {
        ZOVChannel* strip = gMixer ? gMixer->getChannelByEngineIndex(channel) : nullptr;
        return strip && strip->isStereo();
    }
    void setEffectActive(int32_t kind, int32_t channel, int32_t slot, bool on) override
    {
        if (gMixer)
            gMixer->setEffectActive(kind, channel, slot, on);
    }
};

// One link serves all effects, and shutdown() compares against its address to see whether it is
// still the one installed.
EffectMixerLink& effectMixerLink()
{
    // Made on first use and never deleted, so the pointer held by the effect class cannot dangle,
    // not even while static objects are destroyed at exit.
    static EffectMixerLink* link = new EffectMixerLink();
    return *link;
}

} // namespace

// ---------------------------------------------------------------- construction

ZOVMixerDevice::ZOVMixerDevice() : PMixerDevice("ZOV Mixer"), mixerSets_(new ZovMixerSets())
{
    initValues();
}

// Only the shared mixer takes effects, windows and the effect manager down with it. Another
// instance frees just its own members and leaves the running mixer's effects in place.
ZOVMixerDevice::~ZOVMixerDevice()
{
    mixerSets_->release();
    delete clipboard_;
    // Effects leave the effect device while the manager still exists, because the manager is what
    // finds them by kind and slot. It is destroyed further down.
    if (AFxManager* manager = AFxManager::get()) {
        for (int32_t kind : {1, 4, 0}) {
            const int32_t slots = kind == 0 ? kSendSlots : 2;
            for (int32_t slot = 0; slot < slots; ++slot)
                if (ANEffect* effect = manager->getEffect(kind, -1, slot); effect && gMixer == this)
                    if (ZOVFXDevice* effects = ZOVFXDevice::get())
                        effects->removeEffect(effect);
        }
    }
    if (gMixer == this) {
        closeWindows();
        AFxManager::destroy();
        gMixer = nullptr;
    }
}

// Ties a value to this device under its tag, by which update() later recognises it. With brackets
// the value also asks for begin and end of edit; the faders use this, and the automation code
// checks isEditing() on them.
void ZOVMixerDevice::own(UValue& value, int32_t tag, bool brackets)
{
    value.setOwner(this, tag);
    if (brackets)
        value.setWantsEditBrackets(true);
}

// Gives each value its owner, tag and range before anything can use it. The effect manager should
// exist by now, because the type values take their maximum from its plug-in list.
void ZOVMixerDevice::initValues()
{
    own(diskLoad_, kTagDiskLoad);
    own(cpuLoad_, kTagCpuLoad);
    own(diskOverload_, kTagDiskOverload);
    own(cpuOverload_, kTagCpuOverload);
    own(fxWindow_, kTagFxWindow);
    own(mfxWindow_, kTagMfxWindow);
    const int32_t listed = listedPlugIns();
    for (int32_t i = 0; i < kSendSlots; ++i) {
        // Full scale of a send level, the same 32767 that playAutomation() multiplies a normalized
        // value by.
        sendLevels_[size_t(i)].setMax(32767);
        own(sendLevels_[size_t(i)], kTagSendLevel0 + i, true);
        own(sendOutputs_[size_t(i)], kTagSendOutput0 + i);
        own(sendEnables_[size_t(i)], kTagSendEnable0 + i);
        sendTypes_[size_t(i)].setSlotKind(ZOVEffectTypeValue::kSendSlot);
        // The plug-in list can change later, so resetAll() sets this limit anew.
        sendTypes_[size_t(i)].setMax(listed);
        own(sendTypes_[size_t(i)], kTagSendType0 + i);
    }
    for (int32_t i = 0; i < kMasterSlots; ++i) {
        own(insertEnables_[size_t(i)], kTagInsertEnable0 + i);
        own(insertSolos_[size_t(i)], kTagInsertSolo0 + i);
        masterTypes_[size_t(i)].setSlotKind(ZOVEffectTypeValue::kMasterSlot);
        masterTypes_[size_t(i)].setMax(listed);
        own(masterTypes_[size_t(i)], kTagMasterType0 + i);
    }
    for (int32_t i = 0; i < kInstrumentSlots; ++i) {
        instrumentTypes_[size_t(i)].setSlotKind(ZOVEffectTypeValue::kInstrumentSlot);
        instrumentTypes_[size_t(i)].setMax(listed);
        own(instrumentTypes_[size_t(i)], kTagInstrumentType0 + i);
    }
    own(insertsBypass_, kTagInsertsBypass);
    for (int32_t k = 0; k < kBusses; ++k) {
        own(busEnables_[size_t(k)], kTagBusEnable0 + k);
        own(busNames_[size_t(k)], kTagBusName0 + k);
        own(busOutputs_[size_t(k)], kTagBusOutput0 + k);
        own(busLinks_[size_t(k)], kTagBusLink0 + k);
    }
    for (int32_t i = 0; i < kOutputs; ++i) {
        own(outputVolumes_[size_t(i)], kTagOutputVolume0 + i, true);
        own(outputMeters_[size_t(i)], kTagMeter0 + i);
        outputPeaks_[size_t(i)].setFloatMax(1000.0f);
        own(outputPeaks_[size_t(i)], kTagPeak0 + i);
        own(outputMeterMaxima_[size_t(i)], kTagMeterMax0 + i);
        own(outputClips_[size_t(i)], kTagClip0 + i);
    }
    own(masterGain_, kTagMasterGain, true);
    own(masterExport_, kTagExport);
    own(masterMono_, kTagMasterMono);
    own(eqAllEnable_, kTagEqAllEnable);
    own(resetAllSwitch_, kTagResetAll);
    // The outputs start where a reset puts them: a new mixer passes its channels at unity
    // instead of silencing them until someone resets it.
    for (ZOVVolumeValue& volume : outputVolumes_)
        volume.setValue(kUnity);
    masterGain_.setValue(kUnity);
    // The gain table computes with this device's pan law, which it only hears of when it
    // changes.
    ChannelGainTable::instance().setPanLaw(panLaw_);
}

ZOVMixerDevice* ZOVMixerDevice::get() { return gMixer; }

// Makes the shared mixer and hooks it into the studio, the bus registry, the effects and the
// panner windows. Returns false and changes nothing when a mixer already exists. Without a studio
// the mixer still works, but has no panel makers.
bool ZOVMixerDevice::startup()
{
    if (gMixer)
        return false;
    // Has to come before the mixer, whose constructor reads the number of listed plug-ins. When
    // the manager is put off, that number is 0 unless one exists already.
    if (!AFxManager::isPutOff())
        AFxManager::instance();
    gMixer = new ZOVMixerDevice();
    ZOVFXDevice* effects = ZOVFXDevice::create();
    if (PStudio* studio = PStudio::getStudio()) {
        // Adds a second reference before the studio gets the device. The first one, from new,
        // stays with gMixer and is given up by shutdown(). The effect device below is handled the
        // same way.
        gMixer->retain();
        studio->addDevice(gMixer, 7);
        if (effects) {
            effects->retain();
            studio->addDevice(effects, 5);
        }
        for (size_t i = 0; i < std::size(kPanels); ++i)
            studio->addPanelMaker(kPanels[i].name, kPanels[i].kind, &openMixerWindow);
    }
    // Plug-ins asking for the automation state hear the effect device's switches.
    fxManagerHooks().getAutomationSwitches = [](ANEffect*) -> int32_t {
        // Bit 0 stands for read and bit 1 for write, so read alone gives 1, write alone 2 and both
        // together 3.
        return (ZOVFXDevice::isAutomationReadOn() ? 1 : 0) | (ZOVFXDevice::isAutomationWriteOn() ? 2 : 0);
    };
    // A bus object made earlier is kept, so its settings survive the mixer's start.
    if (!AHostBusses::get())
        AHostBusses::createInstance();
    ZOVBusRegistry::setInstance(&ZOVHostBusRegistry::instance());
    ANEffect::setMixer(&effectMixerLink());
    ZOVDeviceOutputs::install(*gMixer);
    AOpSurroundFactory::setChannelSource(&findSurroundChannel);
    // Writes the meter defaults only into an empty section; settings stored by storeDefaults() are
    // left as they are.
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true); section && section->isEmpty()) {
        section->setInt("Meter Hold", 0);
        section->setInt("Meter Fast", 0);
    }
    return true;
}

// Undoes startup(). The order counts: outside pointers to the mixer go first, then the studio's
// entries, then the mixer, and the effect device last. With no mixer present the last part is
// skipped, so a second call does no harm there.
void ZOVMixerDevice::shutdown()
{
    ZOVDeviceOutputs::resetForTesting();
    // Cleared only if it is still ours; a source that someone else has installed since stays in
    // place. The registry and the effect link below follow the same rule.
    if (AOpSurroundFactory::getChannelSource() == &findSurroundChannel)
        AOpSurroundFactory::setChannelSource(nullptr);
    if (ZOVBusRegistry::instance() == &ZOVHostBusRegistry::instance())
        ZOVBusRegistry::setInstance(nullptr);
    if (ANEffect::getMixer() == &effectMixerLink())
        ANEffect::setMixer(nullptr);
    AHostBusses::destroyInstance();
    if (gMixer) {
        ZOVMixerDevice* mixer = gMixer;
        // Fetched up front, because the pointer is needed again after the mixer has been released.
        ZOVFXDevice* effects = ZOVFXDevice::get();
        if (PStudio* studio = PStudio::getStudio()) {
            for (const Panel& panel : kPanels)
                studio->removePanelMaker(panel.name, panel.kind);
            studio->removeDevice(mixer);
            if (effects)
                studio->removeDevice(effects);
        }
        // gMixer must still be set during this release. If it is the last reference, the
        // destructor compares gMixer with itself to decide whether to remove the effects, close
        // the windows and destroy the manager.
        mixer->release();
        gMixer = nullptr;
        // The effect device has to outlive the mixer, since the mixer's destructor asks it to
        // remove the master and send effects. Only now are its ports closed and its reference
        // given up.
        if (effects) {
            effects->deactivatePorts(false);
            ZOVFXDevice::forget(effects);
            effects->release();
        }
    }
}

void ZOVMixerDevice::setHooks(const ZOVMixerHooks& hooks) { gHooks = hooks; }

const ZOVMixerHooks& ZOVMixerDevice::hooks() { return gHooks; }

// ---------------------------------------------------------------- channels

int32_t ZOVMixerDevice::countGroupBusStrips() const
{
    // Counts engine strips, not channels: two stereo groups and one mono group make 2 + 2 + 1 = 5.
    int32_t strips = 0;
    for (int32_t i = 0; i < PMixerDevice::getChannelCount(); ++i)
        if (auto* channel = dynamic_cast<ZOVChannel*>(getChannel(i)); channel && channel->getKind() == ZOVChannel::kSubmixer)
            strips += channel->isStereo() ? 2 : 1;
    return strips;
}

// Makes an audio or group channel, puts it into the sorted list and returns it, or null when the
// limit is reached or the insertion fails. The mixer keeps counts of its own, which go up only
// after the channel is in the list.
ZOVChannel* ZOVMixerDevice::createChannel(uint32_t channelId, bool group, bool stereo)
{
    // Audio channels are limited by number and groups by strips. If one strip is left, a mono
    // group still fits while a stereo group is refused.
    if (!group) {
        if (audioChannelCount_ >= kAudioChannelLimit)
            return nullptr;
    } else if (countGroupBusStrips() + (stereo ? 2 : 1) > kBusStripLimit) {
        return nullptr;
    }
    auto* channel = new ZOVChannel("Audio", this, 0, stereo);
    channel->setKind(group ? ZOVChannel::kSubmixer : ZOVChannel::kDisk);
    if (group && !stereo)
        channel->stereo_.setValue(0); // a mono group channel takes one strip
    // A new channel plays at unity gain from the centre, not silent from hard left; the
    // engine gets it when the deck places the channel.
    channel->volume_.setValue(ZOVChannel::kDefaultVolume);
    channel->pan_.setValue(ZOVChannel::kCentrePan);
    channel->setChannelId(channelId);
    // On failure the channel is released here and no count has been touched, so the mixer is as it
    // was before the call.
    if (!insertChannelSorted(channel)) {
        channel->release();
        return nullptr;
    }
    ++channelCount_;
    if (!group) {
        // setEngineParameter() uses this count as the upper bound of valid audio channel indices,
        // so it has to follow each creation and deletion. Group channels do not count.
        ++audioChannelCount_;
    } else {
        char name[256];
        // The count is read after the insertion. When it returns 3, the name ends in 03; from 100
        // on the number simply grows wider.
        std::snprintf(name, sizeof name, "%s %02d", tGroupTitle.getText(), getGroupChannelCount());
        channel->setName(name);
    }
    // The very first channel becomes the selected one, so that commands on the selection have a
    // target. The mixer's own selection value is set to the matching position 0.
    if (PMixerDevice::getChannelCount() == 1) {
        channel->getSelectionValue().setValue(1);
        if (UValue* selected = PMixerDevice::queryParameterKind5(kSelectedTag))
            selected->setValue(0);
    }
    // The start values set above are not edits, so a fresh channel must not count as changed.
    channel->clearChangedDeep();
    if (PStudio* studio = PStudio::getStudio())
        studio->addSoloMuteSwitch(channel);
    deferChanged(1);
    return channel;
}

// Takes a channel out of the list and releases it. Returns false, with nothing changed, for a node
// that is not one of our channels or that the list does not give up. The caller must not use the
// node after true.
bool ZOVMixerDevice::deleteChannel(PDeviceNode* node)
{
    auto* channel = dynamic_cast<ZOVChannel*>(node);
    if (!channel)
        return false;
    // Read before the removal, while the channel is still in the list; the selection is cleared
    // only if this channel held it.
    const bool selected = channel->getSelectionValue().getValue() != 0;
    if (!removeChannel(channel))
        return false;
    if (PStudio* studio = PStudio::getStudio())
        studio->removeSoloMuteSwitch(channel);
    --channelCount_;
    if (channel->getKind() != ZOVChannel::kSubmixer)
        --audioChannelCount_;
    if (selected)
        selectChannel(nullptr);
    // Sent at once and before the release, so that listeners react while the channel object still
    // exists. Creation can afford the deferred form.
    changed(1);
    channel->release();
    return true;
}

// Asks the deck, because engine indices differ from positions in the mixer's list. Null when there
// is no deck.
ZOVChannel* ZOVMixerDevice::getChannelByEngineIndex(int32_t index) const
{
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    return deck ? deck->getChannelForIndex(index) : nullptr;
}

int32_t ZOVMixerDevice::getChannelCount() const { return PMixerDevice::getChannelCount(); }

void ZOVMixerDevice::selectChannel(PMixerChannel* channel)
{
    // The channel settings windows that would follow the selection are not built here.
    PMixerDevice::selectChannel(channel);
}

void ZOVMixerDevice::setChannelParameterInt(int32_t tag, int32_t channelIndex, int32_t value)
{
    // The index is a position in the channel list, unlike the engine index of
    // setEngineParameter(). Positions outside the list are ignored.
    if (channelIndex < 0 || channelIndex >= PMixerDevice::getChannelCount())
        return;
    if (PDeviceNode* channel = getChannel(channelIndex))
        channel->setParameterValue(tag, value);
}

// ---------------------------------------------------------------- engine

void ZOVMixerDevice::setEngineParameter(int32_t position, int32_t channel, int32_t id, int32_t value,
                                        int32_t second, int32_t index)
{
    // Without an engine the change is dropped here; the device value keeps it, and resync() sends
    // the send levels and the mono switch again.
    AEngineInterface* engine = AEngineInterface::instance();
    if (!engine)
        return;
    // Channel -1 addresses the mixer itself, as used for send levels and master mono. A negative
    // position applies the change now, any other queues it for that position. Indices between the
    // last audio channel and the first bus strip reach nothing.
    if (channel < audioChannelCount_ && channel >= -1) {
        if (position < 0)
            engine->engineSetChannelParameter(channel, id, value, second, index);
        else
            engine->engineQueueChannelParameter(position, channel, id, value, second, index);
    } else if (channel >= ZOVChannel::kFirstBusStrip) {
        // The engine counts bus strips from 0, so the channel number kFirstBusStrip + 2 becomes
        // strip 2.
        const int32_t strip = channel - ZOVChannel::kFirstBusStrip;
        if (position < 0)
            engine->engineSetBusStripParameter(strip, id, value, second, index);
        else
            engine->engineQueueBusStripParameter(position, strip, id, value, second, index);
    }
}

// Sends the device's current state to the engine and the output side again and refreshes names and
// menus from the busses. It changes no fader, so it can be called whenever the inputs or outputs
// have changed.
void ZOVMixerDevice::resync()
{
    for (int32_t i = 0; i < kSendSlots; ++i)
        setEngineParameter(-1, -1, kEngineSendLevel, sendLevels_[size_t(i)].getValue(), 0, i);
    if (AHostBusses* busses = AHostBusses::get()) {
        for (int32_t k = 0; k < kBusses; ++k) {
            CmStr name;
            // A bus is a pair of outputs: bus k starts at output 2 * k, so bus 3 takes the name
            // found for output 6. When no name is found, the old text stays.
            if (busses->getOutputName(2 * k, name, true))
                busNames_[size_t(k)].setText(name.text());
        }
    }
    if (outputs_) {
        for (int32_t i = 0; i < kOutputs; i += 2)
            outputs_->setOutputGain(-1, i, outputVolumes_[size_t(i)].getValue());
        outputs_->updateOutputMenus();
        outputs_->refreshRoutingMenus();
    }
    updateEffectWindowSwitches();
    setEngineParameter(-1, -1, kEngineMasterMono, masterMono_.getValue() != 0 ? 1 : 0, 0, 0);
}

void ZOVMixerDevice::inputsChanged()
{
    if (gMixer)
        gMixer->resync();
}

void ZOVMixerDevice::syncChannelStates()
{
    if (outputs_)
        outputs_->syncChannelStates();
}

void ZOVMixerDevice::syncMonitorStates()
{
    if (outputs_)
        outputs_->syncMonitorStates();
}

void ZOVMixerDevice::updateRouting()
{
    // While loading_ is set no routing is sent. The other forwards here check only that an output
    // side exists.
    if (outputs_ && !loading_)
        outputs_->updateRouting();
}

void ZOVMixerDevice::refreshRoutingMenus()
{
    if (outputs_)
        outputs_->refreshRoutingMenus();
}

void ZOVMixerDevice::updateOutputMenus()
{
    if (outputs_)
        outputs_->updateOutputMenus();
}

void ZOVMixerDevice::setOutputGain(int32_t time, int32_t output, int32_t fader)
{
    if (outputs_)
        outputs_->setOutputGain(time, output, fader);
}

void ZOVMixerDevice::setMasterGain(int32_t time, int32_t fader)
{
    if (outputs_)
        outputs_->setMasterGain(time, fader);
}

void ZOVMixerDevice::setOutputMetering(bool on)
{
    // Counts clients instead of keeping a switch, so metering asked for twice has to be given up
    // twice. The clamp keeps a surplus "off" from eating the next "on".
    outputMeterClients_ += on ? 1 : -1;
    if (outputMeterClients_ < 0)
        outputMeterClients_ = 0;
    if (outputs_)
        outputs_->setOutputMetering(on);
}

void ZOVMixerDevice::setPreroll(bool on)
{
    // The engine has no preroll switch of its own; the flag is read by the export.
    preroll_ = on;
}

// Takes 0, 1 or 2; anything else falls back to 0, so 5 and -1 both select law 0. An unchanged law
// returns early and spares the engine a round of gains.
void ZOVMixerDevice::setPanLaw(int32_t index)
{
    if (index < 0 || index > 2)
        index = 0;
    if (index == panLaw_)
        return;
    panLaw_ = index;
    // The table has to know the new law first, as the gains sent by the loop are computed from it.
    ChannelGainTable::instance().setPanLaw(index);
    for (int32_t i = 0; i < PMixerDevice::getChannelCount(); ++i)
        if (auto* channel = dynamic_cast<ZOVChannel*>(getChannel(i)))
            channel->sendChannelGains();
}

// ---------------------------------------------------------------- automation

void ZOVMixerDevice::suspendAutomationRead(bool restore)
{
    // The saved states sit in a table of fixed size by list position. Channels beyond kTableSize
    // keep their switch, and the channel order must not change between suspending and restoring.
    const int32_t count = std::min(PMixerDevice::getChannelCount(), kTableSize);
    for (int32_t i = 0; i < count; ++i) {
        PDeviceNode* channel = getChannel(i);
        UValue* read = channel ? channel->queryParameterKind5(kReadEnableTag) : nullptr;
        if (!read)
            continue;
        if (!restore) {
            savedReads_[size_t(i)] = int16_t(read->getValue());
            read->changeValue(0);
        } else {
            read->changeValue(savedReads_[size_t(i)]);
        }
    }
    UValue* own = getReadEnableValue();
    PDeviceAutomation* link = getAutomation();
    if (!restore) {
        // The device's own switch is kept apart from the table, and its automation link is set
        // directly along with it so that both agree.
        savedDeviceRead_ = int16_t(own ? own->getValue() : 0);
        if (own)
            own->setValue(0);
        if (link)
            link->setReadEnabled(false);
    } else {
        if (own)
            own->setValue(savedDeviceRead_);
        if (link)
            link->setReadEnabled(savedDeviceRead_ != 0);
    }
}

// The "all" switches show whether at least one channel reads or writes: with one of eight channels
// reading, read-all is 1. With no channels both are 0.
void ZOVMixerDevice::updateAutomationSummary()
{
    bool anyRead = false;
    bool anyWrite = false;
    for (int32_t i = 0; i < PMixerDevice::getChannelCount(); ++i) {
        PDeviceNode* channel = getChannel(i);
        if (!channel)
            continue;
        anyRead = anyRead || channel->getParameterInt(kReadEnableTag) != 0;
        anyWrite = anyWrite || channel->getParameterInt(kWriteEnableTag) != 0;
    }
    if (UValue* readAll = PMixerDevice::queryParameterKind5(kReadAllTag))
        readAll->setValue(anyRead ? 1 : 0);
    if (UValue* writeAll = PMixerDevice::queryParameterKind5(kWriteAllTag))
        writeAll->setValue(anyWrite ? 1 : 0);
}

double ZOVMixerDevice::positionOf(double seconds) const
{
    // A negative time means "now" and comes out as -1, which the engine calls take as immediate.
    // Otherwise seconds become samples: 2.0 s at 44100 gives 88200. The same rate stands in when
    // there is no deck.
    if (seconds < 0.0)
        return -1.0;
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    return seconds * (deck ? deck->getSampleRate() : 44100.0);
}

// Plays one automation point to the engine, either at once or queued for its position. Tags other
// than master gain, send levels and output volumes are ignored.
void ZOVMixerDevice::playAutomation(int32_t tag, double time, double normalized)
{
    const int32_t position = int32_t(positionOf(time));
    // Full scale is 32767 and the fraction is cut off, so 0.5 becomes 16383.
    const int32_t fader = int32_t(normalized * 32767.0);
    int32_t i = -1;
    if (tag == kTagMasterGain) {
        // The user's hand wins: while the fader is held, playback neither moves it nor sends its
        // gain. The sends and outputs below behave alike.
        if (masterGain_.isEditing())
            return;
        // The shown value moves only for an immediate change. A queued one lies ahead in time, so
        // only the engine hears of it here.
        if (position < 0)
            masterGain_.setValue(fader);
        setMasterGain(position, fader);
    } else if ((i = tagIndexIn(tag, kTagSendLevel0, kSendSlots)) >= 0) {
        if (!sendLevels_[size_t(i)].isEditing())
            setEngineParameter(position, -1, kEngineSendLevel, fader, 0, i);
    } else if ((i = tagIndexIn(tag, kTagOutputVolume0, kOutputs)) >= 0) {
        if (outputVolumes_[size_t(i)].isEditing())
            return;
        // Outputs i and i + 1 share the link of bus i / 2. In a linked pair the even output speaks
        // for both, so points for output 5 are dropped when bus 2 is linked.
        const bool linked = busLinks_[size_t(i / 2)].getValue() != 0;
        if (linked && (i & 1))
            return;
        setOutputGain(position, i, fader);
    }
}

// Sets the shown value for an automation point, whereas playAutomation() feeds the engine. Tags
// other than output volumes take the general path.
void ZOVMixerDevice::setAutomationValue(int32_t tag, double normalized)
{
    const int32_t i = tagIndexIn(tag, kTagOutputVolume0, kOutputs);
    if (i < 0) {
        setParameterNormalized(tag, normalized);
        return;
    }
    ZOVVolumeValue& volume = outputVolumes_[size_t(i)];
    if (busLinks_[size_t(i / 2)].getValue() != 0) {
        // The odd half of a linked pair is ignored, since its even partner writes both. This also
        // means that i + 1 below stays within the pair.
        if (i & 1)
            return;
        ZOVVolumeValue& partner = outputVolumes_[size_t(i + 1)];
        // Holding either fader blocks both; otherwise a linked pair would drift apart during the
        // edit.
        if (volume.isEditing() || partner.isEditing())
            return;
        volume.setNormalized(float(normalized));
        partner.setNormalized(float(normalized));
        return;
    }
    if (!volume.isEditing())
        volume.setNormalized(float(normalized));
}

// The automation list holds the output volumes plus 5 further entries. getParameterTagAt()
// subtracts the same 5 again, so the two must be changed together.
int32_t ZOVMixerDevice::getParameterCount()
{
    AHostBusses* busses = AHostBusses::get();
    return (busses ? busses->getOutputCount() : 0) + 5;
}

int32_t ZOVMixerDevice::getParameterTagAt(int32_t index)
{
    // Order of the list: master gain, output volumes, send levels. With 8 outputs, index 1 is
    // output 0, index 8 is output 7 and index 9 is send level 0. An index past the end gives -1.
    const int32_t outputs = getParameterCount() - 5;
    if (index == 0)
        return kTagMasterGain;
    if (index >= 1 && index <= outputs)
        return kTagOutputVolume0 + index - 1;
    if (index > outputs && index <= outputs + kSendSlots)
        return kTagSendLevel0 + index - outputs - 1;
    return -1;
}

bool ZOVMixerDevice::getParameterName(int32_t tag, CmStr& text)
{
    char buffer[300];
    int32_t i = -1;
    if ((i = tagIndexIn(tag, kTagSendLevel0, kSendSlots)) >= 0) {
        // Users count from 1, so send slot 0 is shown as effect 1.
        std::snprintf(buffer, sizeof buffer, tSendLevelName.getText(), i + 1);
        text = CmStr(buffer);
        return true;
    }
    if ((i = tagIndexIn(tag, kTagOutputVolume0, kOutputs)) >= 0) {
        // Stays empty when there are no busses; the title is then just the volume text around an
        // empty name.
        CmStr name;
        if (AHostBusses* busses = AHostBusses::get())
            busses->getOutputName(i, name, false);
        std::snprintf(buffer, sizeof buffer, tOutputVolumeName.getText(), name.text());
        text = CmStr(buffer);
        return true;
    }
    // Remaining tags get their title from kTable, and what that table does not know goes to the
    // base class.
    const char* title = reinterpret_cast<const char*>(handleRequest(this, kQueryTitle, tag, nullptr, kTable, kTableCount));
    if (!title)
        return PMixerDevice::getParameterName(tag, text);
    text = CmStr(title);
    return true;
}

bool ZOVMixerDevice::isAutomatable(int32_t tag)
{
    // Send levels and output volumes are not in kTable, so they are answered here; for the rest
    // the table decides.
    if (tagIndexIn(tag, kTagSendLevel0, kSendSlots) >= 0 || tagIndexIn(tag, kTagOutputVolume0, kOutputs) >= 0)
        return true;
    return handleRequest(this, kQueryBrackets, tag, nullptr, kTable, kTableCount) != 0;
}

// One entry point for several questions, and the answer's type depends on kind: a count, a tag or
// a pointer cast to an integer. Zero stands for "not found" where a pointer is expected.
intptr_t ZOVMixerDevice::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryCount)
        return getParameterCount();
    // For this kind the tag argument carries a list index, not a tag.
    if (kind == kQueryTagAt)
        return getParameterTagAt(tag);
    if (kind == kQueryValue)
        return reinterpret_cast<intptr_t>(deviceValue(tag));
    if (kind == kQueryValueByName) {
        if (!name)
            return 0;
        // Single names are tried first, then the numbered families such as "volume3".
        if (auto* value = reinterpret_cast<UValue*>(handleRequest(this, kind, 0, name, kTable, kTableCount))) {
            value->setOwner(this, value->getTag());
            return reinterpret_cast<intptr_t>(value);
        }
        return reinterpret_cast<intptr_t>(familyValue(name));
    }
    return handleRequest(this, kind, tag, name, kTable, kTableCount);
}

// Finds a device value by tag: the numbered ranges first, then kTable. Null means that the tag is
// not one of these, and queryParameterKind5() then asks further. A new numbered value needs a
// branch here as well as an entry in kFamilies to be reachable by name.
UValue* ZOVMixerDevice::deviceValue(int32_t tag)
{
    UValue* value = nullptr;
    int32_t i = -1;
    if ((i = tagIndexIn(tag, kTagOutputVolume0, kOutputs)) >= 0)
        value = &outputVolumes_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagMeter0, kOutputs)) >= 0)
        value = &outputMeters_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagMeterMax0, kOutputs)) >= 0)
        value = &outputMeterMaxima_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagPeak0, kOutputs)) >= 0)
        value = &outputPeaks_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagClip0, kOutputs)) >= 0)
        value = &outputClips_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagBusName0, kBusses)) >= 0)
        value = &busNames_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagBusOutput0, kBusses)) >= 0)
        value = &busOutputs_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagBusLink0, kBusses)) >= 0)
        value = &busLinks_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagBusEnable0, kBusses)) >= 0)
        value = &busEnables_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagInsertEnable0, kMasterSlots)) >= 0)
        value = &insertEnables_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagInsertSolo0, kMasterSlots)) >= 0)
        value = &insertSolos_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagSendLevel0, kSendSlots)) >= 0)
        value = &sendLevels_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagSendOutput0, kSendSlots)) >= 0)
        value = &sendOutputs_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagSendEnable0, kSendSlots)) >= 0)
        value = &sendEnables_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagSendType0, kSendSlots)) >= 0)
        value = &sendTypes_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagMasterType0, kMasterSlots)) >= 0)
        value = &masterTypes_[size_t(i)];
    else if ((i = tagIndexIn(tag, kTagInstrumentType0, kInstrumentSlots)) >= 0)
        value = &instrumentTypes_[size_t(i)];
    else
        value = reinterpret_cast<UValue*>(handleRequest(this, kQueryValue, tag, nullptr, kTable, kTableCount));
    // Whoever receives the value can rely on its owner and tag being set.
    if (value)
        value->setOwner(this, tag);
    return value;
}

UValue* ZOVMixerDevice::queryParameterKind5(int32_t tag)
{
    // The device's own values come before the base class's, so a tag known to both is answered
    // here.
    if (UValue* value = deviceValue(tag))
        return value;
    // The reset switch is in neither the ranges nor kTable; this branch is what makes it
    // reachable, also for the name "zovInit".
    if (tag == kTagResetAll) {
        resetAllSwitch_.setOwner(this, tag);
        return &resetAllSwitch_;
    }
    return PMixerDevice::queryParameterKind5(tag);
}

UValue* ZOVMixerDevice::familyValue(const char* name)
{
    for (const Family& family : kFamilies) {
        const size_t length = std::strlen(family.name);
        if (std::strncmp(name, family.name, length) != 0)
            continue;
        const char* digits = name + length;
        // Sorts out names that merely begin alike: "meterMax1" passes the comparison with "meter",
        // but then has an M where the number should be.
        if (*digits < '0' || *digits > '9')
            continue;
        int32_t n = 0;
        // Numbers run from 1 to count. "volume0" and numbers beyond the family are refused, so the
        // tag computed below stays inside the family's range.
        if (std::sscanf(digits, "%d", &n) != 1 || n < 1 || n > family.count)
            continue;
        return deviceValue(family.firstTag + n - 1);
    }
    return nullptr;
}

UValue* ZOVMixerDevice::getParameterTag(const char* name)
{
    if (name && std::strcmp(name, "zovInit") == 0)
        return queryParameterKind5(kTagResetAll);
    return PMixerDevice::getParameterTag(name);
}

UView* ZOVMixerDevice::createCustomView(UIElement* element, UIDescription*)
{
    return element != nullptr && gHooks.createSlotView != nullptr ? gHooks.createSlotView(*this, element) : nullptr;
}

// ---------------------------------------------------------------- messages and windows

void ZOVMixerDevice::addMessage(const char* text) { messages_.emplace_back(text ? text : ""); }

void ZOVMixerDevice::clearMessages() { messages_.clear(); }

void ZOVMixerDevice::showMessages()
{
    if (messages_.empty())
        return;
    std::string all;
    for (const std::string& line : messages_) {
        all += line;
        all += "\n";
    }
    // The list stays: the application empties it before it reads the next project.
    showNoteAlert(all.c_str());
}

// Stops the transport and remembers whether it was running, for resumeTransport(). The two belong
// together; there is one flag, so nested pauses would lose the first answer.
void ZOVMixerDevice::pauseTransport()
{
    const AHostBussesHooks& busHooks = AHostBusses::hooks();
    transportWasRunning_ = busHooks.stopTransport ? busHooks.stopTransport() : false;
}

void ZOVMixerDevice::resumeTransport()
{
    const AHostBussesHooks& busHooks = AHostBusses::hooks();
    if (busHooks.restartTransport)
        busHooks.restartTransport(transportWasRunning_);
    // Cleared so that a resume without a new pause does not start the transport again.
    transportWasRunning_ = false;
}

void ZOVMixerDevice::updateEffectParameterView(ANEffect* effect)
{
    if (effect && gHooks.updateEffectView)
        gHooks.updateEffectView(effect, "Update Parameter");
}

void ZOVMixerDevice::updateEffectProgramView(ANEffect* effect)
{
    if (effect && gHooks.updateEffectView)
        gHooks.updateEffectView(effect, "Update Program");
}

void ZOVMixerDevice::openWindow(int32_t kind)
{
    // Kind 0 stands for "no particular window" and opens the outputs.
    if (kind == 0)
        kind = kOutputWindow;
    if (gHooks.openWindow)
        gHooks.openWindow(*this, kind);
}

// Channel windows have a hook of their own and go first; the named windows follow. Called before a
// reset and at the end of the shared mixer, so that no window is left showing values about to
// change or vanish.
void ZOVMixerDevice::closeWindows()
{
    if (gHooks.closeChannelWindows)
        gHooks.closeChannelWindows();
    if (!gHooks.closeWindow)
        return;
    for (const char* name : {"ZOVFXEditor", "ZOVFXParamEditor", "ZOVOutputWindow", "SvInputWindow", "ZOVFXWindow",
                             "ZOVMFXWindow", "ZOVMasterWindow"})
        gHooks.closeWindow(name);
}

void ZOVMixerDevice::updateWindows(const char* windowClass)
{
    if (windowClass && gHooks.updateWindow)
        gHooks.updateWindow(windowClass, "UpdateView");
}

// ---------------------------------------------------------------- activation

bool ZOVMixerDevice::activatePorts()
{
    // The idle pass moves the meters and the load display and carries out a confirmed reset.
    if (!idleReceiver_)
        if (MIdleHook* idle = MModelServices::instance().idle) {
            idle->addIdleReceiver(this);
            idleReceiver_ = true;
        }
    ++channelMeterClients_;
    // Both stay 0, meaning off, when no section has been stored.
    int32_t hold = 0;
    int32_t fast = 0;
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, false)) {
        section->lookupInt("Meter Hold", hold);
        section->lookupInt("Meter Fast", fast);
    }
    if (UValue* value = PMixerDevice::queryParameterKind5(kMeterHoldTag))
        value->setValue(hold != 0 ? 1 : 0);
    if (UValue* value = PMixerDevice::queryParameterKind5(kMeterFastTag))
        value->setValue(fast != 0 ? 1 : 0);
    return PMixerDevice::activatePorts();
}

bool ZOVMixerDevice::deactivatePorts(bool flag)
{
    // Must come off the idle list before the device can go away, or the hook would be left with a
    // stale pointer.
    if (idleReceiver_) {
        if (MIdleHook* idle = MModelServices::instance().idle)
            idle->removeIdleReceiver(this);
        idleReceiver_ = false;
    }
    if (channelMeterClients_ > 0)
        --channelMeterClients_;
    return PMixerDevice::deactivatePorts(flag);
}

// Counterpart of the reading in activatePorts(); any value other than zero is stored as 1.
void ZOVMixerDevice::storeDefaults()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!section)
        return;
    section->setInt("Meter Hold", getParameterInt(kMeterHoldTag) != 0 ? 1 : 0);
    section->setInt("Meter Fast", getParameterInt(kMeterFastTag) != 0 ? 1 : 0);
}

void ZOVMixerDevice::setupLoaded()
{
    // The channels are rebuilt with the transport stopped, and it resumes only if it was running
    // before.
    pauseTransport();
    if (ZOVDeckInterface* deck = ZOVDeckInterface::get())
        deck->rebuildChannels(true);
    resumeTransport();
}

// ---------------------------------------------------------------- EQ all

void ZOVMixerDevice::setEqAllEnable(bool on)
{
    const int32_t count = std::min(PMixerDevice::getChannelCount(), kTableSize);
    for (int32_t i = 0; i < count; ++i) {
        PDeviceNode* channel = getChannel(i);
        UValue* bypass = channel ? channel->queryParameterKind5(ZOVChannel::kTagEqBypass) : nullptr;
        if (!bypass)
            continue;
        int32_t to = 1;
        // Saved the other way round, as "EQ was on". A channel with bypass 0 saves 1 and is set to
        // bypass 1; switching on again turns the saved 1 into bypass 0. One that was bypassed
        // saves 0 and stays bypassed.
        if (!on)
            savedEqBypass_[size_t(i)] = int16_t(bypass->getValue() == 0 ? 1 : 0);
        else
            to = savedEqBypass_[size_t(i)] != 0 ? 0 : 1;
        // Through the opposite state first, so that the channel applies it whatever it held.
        bypass->beginEdit();
        // Example for a target of 1: it writes 0, then 1, so at least one of the two is a real
        // change. The edit brackets hold both together as one edit.
        bypass->changeValue(to != 0 ? 0 : 1);
        bypass->changeValue(to);
        bypass->endEdit();
    }
}

// ---------------------------------------------------------------- reset

void ZOVMixerDevice::resetAll()
{
    // Asked before the windows close, so that the same ones can be opened again at the end.
    const bool outputsOpen = gHooks.isWindowOpen && gHooks.isWindowOpen("ZOVOutputWindow");
    const bool inputsOpen = gHooks.isWindowOpen && gHooks.isWindowOpen("SvInputWindow");
    if (gHooks.closeWindow) {
        gHooks.closeWindow("ZOVOutputWindow");
        gHooks.closeWindow("SvInputWindow");
    }
    AHostBusses* busses = AHostBusses::get();
    // The busses go back first but are committed only after the channels and outputs have their
    // new values.
    if (busses)
        busses->resetToDefaults();
    const int32_t listed = listedPlugIns();
    for (int32_t i = 0; i < kMasterSlots; ++i) {
        // The plug-in list may have changed since the mixer was made, so the limit is renewed
        // before the slot is touched.
        masterTypes_[size_t(i)].setMax(listed);
        installEffect(ZOVEffectTypeValue::kMasterSlot, -1, i, -1);
        insertEnables_[size_t(i)].setValue(0);
        savedInsertEnables_[size_t(i)] = 0;
        insertSolos_[size_t(i)].setValue(0);
    }
    insertsBypass_.setValue(0);
    insertSoloActive_ = 0;
    for (int32_t i = 0; i < kInstrumentSlots; ++i) {
        instrumentTypes_[size_t(i)].setMax(listed);
        installEffect(ZOVEffectTypeValue::kInstrumentSlot, -1, i, -1);
    }
    for (int32_t i = 0; i < kSendSlots; ++i) {
        sendTypes_[size_t(i)].setMax(listed);
        installEffect(ZOVEffectTypeValue::kSendSlot, -1, i, -1);
        sendLevels_[size_t(i)].setValue(kUnity);
    }
    // Cleared ahead of the channels, whose own reset follows in the loop below.
    ChannelGainTable::instance().reset();
    for (int32_t i = 0; i < PMixerDevice::getChannelCount(); ++i) {
        if (auto* channel = dynamic_cast<ZOVChannel*>(getChannel(i))) {
            channel->resetChannel();
            // Delivers the waiting notifications after each channel instead of letting them pile
            // up over the whole mixer.
            FDependencies::getTable().flushDeferred(nullptr);
        }
    }
    for (int32_t i = 0; i < kOutputs; ++i) {
        outputVolumes_[size_t(i)].setValue(kUnity);
        outputClips_[size_t(i)].setValue(0);
        outputMeterMaxima_[size_t(i)].setValue(0);
        outputPeaks_[size_t(i)].setFloatValue(0.0f);
    }
    for (UIntValue& link : busLinks_)
        link.setValue(1);
    masterGain_.setValue(kUnity);
    // The line above sets the shown fader; this one tells the output side, with -1 for "now".
    setMasterGain(-1, kUnity);
    if (busses)
        busses->commit(true);
    syncChannelStates();
    // While the application is quitting, the windows stay closed.
    const bool quitting = gHooks.isQuitting && gHooks.isQuitting();
    if (!quitting) {
        if (outputsOpen)
            openPanel("ZOV Outputs");
        if (inputsOpen)
            openPanel("ZOV Inputs");
    }
    const AHostBussesHooks& busHooks = AHostBusses::hooks();
    // Stops and restarts the transport, handing back whether it was running. Without a restart
    // hook it is not stopped at all, since nothing could start it again.
    if (busHooks.restartTransport) {
        const bool running = busHooks.stopTransport ? busHooks.stopTransport() : false;
        busHooks.restartTransport(running);
    }
}

// ---------------------------------------------------------------- value changes

void ZOVMixerDevice::fxWindowChanged(uint32_t modifiers)
{
    AFxManager* manager = AFxManager::get();
    if ((modifiers & kCommand) && manager) {
        const bool bypassed = manager->isBypassed(0, -1);
        manager->setBypass(0, !bypassed, -1);
        updateWindows("ZOVFXWindow");
    } else {
        openPanel("ZOV Send Effects");
    }
    // The switch is a lamp as well as a button: whatever the click wrote is replaced by whether a
    // send effect is active.
    fxWindow_.setValue(manager && manager->isActive(0, -1) ? 1 : 0);
}

// Reacts to a changed value. The branches are tried in order and the first match takes it; all of
// them end in syncMonitorStates(), except for values that nobody claims.
void ZOVMixerDevice::update(CmObject* sender, int32_t hint)
{
    PMixerDevice::update(sender, hint);
    // The cast below relies on this check, as other kinds of objects may notify the device too.
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    markChanged();
    const int32_t tag = value->getTag();
    const int32_t x = value->getValue();
    const uint32_t modifiers = PModifierSource::last();
    int32_t i = -1;
    // The output side is asked first, so a value it claims never reaches the branches below.
    if (outputs_ && outputs_->outputValueChanged(*value, -1.0, modifiers)) {
        // the output side took it
    } else if (tag == kTagMasterMono) {
        setEngineParameter(-1, -1, kEngineMasterMono, x != 0 ? 1 : 0, 0, 0);
    } else if (tag == kTagExport) {
        if (x != 0 && gHooks.startExport)
            gHooks.startExport();
    } else if (tag == kTagFxWindow) {
        fxWindowChanged(modifiers);
    } else if (tag == kTagMfxWindow) {
        openPanel("ZOV Master Effects");
        AFxManager* manager = AFxManager::get();
        mfxWindow_.setValue(manager && manager->isActive(1, -1) ? 1 : 0);
    } else if (tag == kWriteEnableTag || tag == kReadEnableTag) {
        // The automation link is made when a read or write switch is first turned on. The
        // application creates it on request; turning a switch off never does.
        if (!getAutomation() && x != 0)
            if (CmObject* application = getApplication()) {
                FMessage message("CreateAutomation");
                message.setObject("DeviceNode", this, 0);
                application->handleMessage(&message);
            }
    } else if (tag == kSelectedTag) {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage("Change Selection"));
    } else if (tag == kReadAllTag || tag == kWriteAllTag) {
        updateAutomationSummary();
    } else if (tag == kInitTag) {
        if (x != 0)
            if (auto* channel = dynamic_cast<ZOVChannel*>(getSelectedChannel(0))) {
                // The channel's values go back first, then the engine gets them, and selecting it
                // again refreshes what depends on the selection.
                channel->resetChannel();
                channel->syncEngine();
                selectChannel(channel);
            }
    } else if (tag == kInitOtherTag) {
        // The question is not asked again while a confirmed reset is waiting. The reset itself
        // runs in idlePass(), outside this notification, because it closes windows and changes
        // many values.
        if (!resetPending_ && x != 0) {
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::caution;
            request.message = tResetAll.getText();
            request.buttons = {"OK", "Cancel"};
            const int32_t button = dialogs::alertBackend().run(request).button;
            if (button == 1 || button == 0)
                resetPending_ = true;
        }
    } else if (tag == kTagEqAllEnable) {
        setEqAllEnable(x != 0);
    } else if (tag == kCopyTag) {
        // Switched off with a channel selected: the clipboard stays.
        if (x != 0 || !getSelectedChannel(0))
            copyChannel();
    } else if (tag == kPasteTag) {
        // Guards against the paste switch, set below, coming back here.
        if (!pasting_) {
            pasting_ = true;
            pasteChannel();
            pasting_ = false;
        }
    } else if ((i = tagIndexIn(tag, kTagSendLevel0, kSendSlots)) >= 0) {
        // The slot number travels as the index, with channel -1 for the mixer itself.
        setEngineParameter(-1, -1, kEngineSendLevel, x, 0, i);
    } else if (!effectValueChanged(*value)) {
        // No branch and no effect slot knows this value, so the monitor states cannot have
        // changed.
        return;
    }
    syncMonitorStates();
}

bool ZOVMixerDevice::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        idlePass();
        return true;
    }
    if (message->is("Change Selection")) {
        // Calls the base class directly. Going through this class's update() would post the same
        // message again, without end.
        PMixerDevice::update(PMixerDevice::queryParameterKind5(kSelectedTag), 1);
        return true;
    }
    if (message->isID(kMenuMessage)) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kMeterHoldTag || tag == kMeterFastTag) {
            // A menu pick toggles the switch: 0 becomes 1 and anything else becomes 0. Other menu
            // tags go on to the base class.
            if (UValue* value = PMixerDevice::queryParameterKind5(tag))
                value->changeValue(value->getValue() != 0 ? 0 : 1);
            return true;
        }
    }
    return PMixerDevice::handleMessage(message);
}

// Runs on every idle message, so it has to be cheap when there is nothing to do: it sorts only if
// channels are out of order and resets only if asked.
void ZOVMixerDevice::idlePass()
{
    if (areChannelsUnsorted() && sortChannels())
        if (ZOVDeckInterface* deck = ZOVDeckInterface::get())
            deck->setChannelsChanged();
    if (resetPending_) {
        // Cleared before the reset starts, so that a message arriving in the meantime cannot start
        // it twice. Metering waits for the next pass.
        resetPending_ = false;
        closeWindows();
        resetAll();
        return;
    }
    if (outputs_)
        outputs_->idle(loadDisplay_);
}

int32_t ZOVMixerDevice::getPanelCount() { return int32_t(sizeof kPanels / sizeof kPanels[0]); }

const char* ZOVMixerDevice::getPanelName(int32_t index)
{
    return index >= 0 && index < getPanelCount() ? kPanels[index].name : nullptr;
}

// The name must match an entry of kPanels exactly. True means that the name was known, not that a
// window opened, since the window hook may be missing.
bool ZOVMixerDevice::openPanel(const char* name)
{
    if (!name)
        return false;
    for (const Panel& panel : kPanels)
        if (std::strcmp(panel.name, name) == 0) {
            openWindow(panel.kind);
            return true;
        }
    return false;
}

namespace {

bool startupHook()
{
    // A mixer made earlier (tests) stays; the hook never stops the start.
    ZOVMixerDevice::startup();
    return true;
}

bool shutdownHook()
{
    ZOVMixerDevice::shutdown();
    return true;
}

} // namespace

// Registers the device classes and the start and end hooks of the program.
void registerZovMixerDeviceClasses()
{
    registerClass<ZOVMixerDevice>(PMixerDevice::classRecord(), &createDefaultInstance<ZOVMixerDevice>);
    registerZovFxDeviceClasses();
    // The hooks are function statics, so they are made on the first call and live until the
    // program ends; calling again does not add them twice.
    static FInitializer startup(&startupHook, "ZOVMixerDevice", "UDrawDevice", FHookScope::kProgram);
    static FInitializer fileTypes(&ZOVMixerDevice::initFileTypes, "ZOVMixerSettings", "ZOVMixerDevice");
    static FTerminator shutdown(&shutdownHook, "ZOVMixerDevice", FHookScope::kProgram);
}

} // namespace lumetra
