/*
 * Connects a mixdown export to the process-wide deck, mixer, effects, operator graph and engine,
 * looking each one up at the time of the call because any of them may be absent. Absence turns
 * into a fallback value or a call that does nothing. Rendered audio reaches the export through the
 * tap on the "Master" operator, while render itself passes only the range, the rates and the
 * progress callback to the engine. Calls that switch something off for the export, such as
 * disarmRecording, have a counterpart that the caller must use afterwards.
 */
#include "project/export/AudioExportDeck.h"

#include "devices/audio/AGainOp.h"
#include "devices/audio/AOperatorContainer.h"

#include "devices/audio/ABusOps.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/RecordChannelSet.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/bus/BusEngine.h"
#include "engine/offline/OfflineRender.h"
#include "engine/streaming/DiskIo.h"
#include "project/export/MixdownRender.h"
#include "transport/TGTransport.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVSpeakerArrangement.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Not owned: whoever installs a deck keeps it alive until another one or null is set.
AudioExportDeck* gInstalled = nullptr;

AOperator* graphOperator(const char* name)
{
    AOperatorContainer* root = rootContainer();
    return root ? root->findOperator(name) : nullptr;
}

// The engine's render signals in the form the export's progress callback takes.
class ProgressAdapter final : public RenderProgress {
public:
    // The callback tells the phases apart by its arguments: (-1, -1) at the start, (position,
    // block length) for each block, (-1, 0) at the end. Only the answer to a block goes back to
    // the engine.
    ProgressAdapter(bool (*callback)(int32_t, int32_t), int32_t block) : callback_(callback), block_(block) {}
    void begin() override { callback_(-1, -1); }
    bool block(int32_t position) override { return callback_(position, block_); }
    void end() override { callback_(-1, 0); }

private:
    bool (*callback_)(int32_t, int32_t);
    int32_t block_;
};

// Empty slots are skipped, and an inactive effect stays inactive; only one that is running is
// restarted.
void cycle(ANEffect* effect)
{
    if (effect && effect->isActive()) {
        effect->setActive(false);
        effect->setActive(true);
    }
}

} // namespace

AudioExportDeck& audioExportDeck()
{
    // Made on first use and never deleted, so the reference stays valid until the process ends.
    static EngineExportDeck* builtIn = new EngineExportDeck();
    return gInstalled ? *gInstalled : *builtIn;
}

void setAudioExportDeck(AudioExportDeck* deck) { gInstalled = deck; }

bool EngineExportDeck::hasDeck() { return ZOVDeck::get() != nullptr; }

double EngineExportDeck::getDeckSampleRate()
{
    ZOVDeck* deck = ZOVDeck::get();
    const double rate = deck ? deck->getSampleRate() : 0.0;
    // A deck that is missing or reports no rate leaves the transport's rate to count in.
    return rate > 0.0 ? rate : double(TGTransport::instance().getSampleRate());
}

std::string EngineExportDeck::getDeckName() { return ZOVDeck::get() ? ZOVDeck::kDeviceName : ""; }

int32_t EngineExportDeck::getSpeakerArrangement(uint32_t& mask, std::vector<int32_t>& order)
{
    // The arrangement the studio keeps for the audio device; none is stereo.
    mask = 0;
    order.clear();
    PStudio* studio = PStudio::getStudio();
    CmObject* object = studio ? studio->getDefaultObject(ZOVDeck::kDeviceName, "SpeakerArrangement") : nullptr;
    auto* arrangement = dynamic_cast<ZOVSpeakerArrangement*>(object);
    if (!arrangement)
        return 0;
    const int32_t count = arrangement->getCount();
    // Sized first, because getChannelMask writes the channel order straight into this storage.
    order.resize(size_t(count));
    mask = arrangement->getChannelMask(order.data());
    return count;
}

std::vector<int32_t> EngineExportDeck::disarmRecording()
{
    // The deck keeps its record-enabled set itself and arms exactly that set again.
    if (ZOVDeck* deck = ZOVDeck::get()) {
        deck->disarmRecording();
        // An empty list here does not mean that nothing was armed; rearmRecording ignores its list
        // when there is a deck.
        return {};
    }
    RecordChannelSet& set = RecordChannelSet::instance();
    // Without a deck the armed channels are noted before any is changed, and the caller has to
    // hand this list back to rearmRecording.
    std::vector<int32_t> armed;
    for (int32_t c = 0; c < RecordChannelSet::kChannels; ++c)
        if (set.armed().test(c))
            armed.push_back(c);
    for (int32_t c : armed)
        set.setArmed(c, false);
    return armed;
}

void EngineExportDeck::rearmRecording(const std::vector<int32_t>& channels)
{
    if (ZOVDeck* deck = ZOVDeck::get()) {
        deck->rearmRecording();
        return;
    }
    RecordChannelSet& set = RecordChannelSet::instance();
    for (int32_t c : channels)
        set.setArmed(c, true);
}

int32_t EngineExportDeck::getMixerChannelCount()
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    return mixer ? mixer->getChannelCount() : -1;
}

void EngineExportDeck::setAutomationRead(bool on)
{
    if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
        mixer->suspendAutomationRead(on);
}

void EngineExportDeck::setGlobalEffectsEnabled(bool on)
{
    if (AFxManager* manager = AFxManager::get())
        manager->enableSendEffects(on);
}

void EngineExportDeck::setMasterInsertEffectsEnabled(bool on)
{
    if (AFxManager* manager = AFxManager::get())
        manager->enableMasterEffects(on);
}

// The master gain is settled first because it does not depend on the plug-in manager, whose
// absence ends the method early. After that the send, master, instrument and insert slots are
// cycled in turn, with two insert slots per channel.
void EngineExportDeck::resetActiveEffects()
{
    // A master gain changed while no block ran would ramp in the file's first block: the
    // render starts at the gains the mixer holds, as a project just opened does.
    if (auto* gain = dynamic_cast<AGainOp*>(AOperatorContainer::getMasterGainOperator()))
        for (int32_t c = 0; c < gain->getChannelCount(); ++c)
            gain->setCurrentGain(c, gain->getTargetGain(c));
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return;
    for (int32_t i = 0; i < AFxManager::kSendSlots; ++i)
        cycle(manager->getSendEffect(i));
    for (int32_t i = 0; i < AFxManager::kMasterSlots; ++i)
        cycle(manager->getMasterEffect(i));
    for (int32_t i = 0; i < AFxManager::kInstrumentSlots; ++i)
        cycle(manager->getInstrument(i));
    for (int32_t c = 0; c < AFxManager::kChannels; ++c)
        for (int32_t slot = 0; slot < 2; ++slot)
            cycle(manager->getInsertEffect(c, slot));
}

void EngineExportDeck::idleEffects()
{
    if (AFxManager* manager = AFxManager::get())
        manager->idle();
}

bool EngineExportDeck::setMasterTap(bool on, TapCallback callback, uintptr_t user)
{
    auto* master = dynamic_cast<AMasterBus*>(graphOperator("Master"));
    if (!master)
        return false;
    // Switching off also clears the callback and its context, so the master keeps no pointer into
    // a finished export.
    master->setTap(on, on ? callback : nullptr, on ? user : 0);
    return true;
}

int32_t EngineExportDeck::getMasterChannelCount()
{
    auto* master = dynamic_cast<AMasterBus*>(graphOperator("Master"));
    // At least two channels are reported: a master of 1 counts as 2, one of 6 stays 6.
    return master ? std::max(2, master->getChannelCount()) : 2;
}

int32_t EngineExportDeck::getMasterInsertLatency()
{
    AOperator* inserts = graphOperator("Master Inserts");
    return inserts ? inserts->getLatency() : -1;
}

// The graph's block size counts when it is set; otherwise the engine's block length, and 0 when
// there is no engine either.
int32_t EngineExportDeck::getBlockSize()
{
    const int32_t graph = AudioGraph::instance().blockSize();
    if (graph > 0)
        return graph;
    BusEngine* bus = busEngine();
    return bus ? bus->blockLength() : 0;
}

int32_t EngineExportDeck::render(const MixdownRenderRequest& request)
{
    BusEngine* bus = busEngine();
    if (!bus || !request.progressCallback)
        return 0;
    // The adapter lives on this stack frame, so the engine may use it only until
    // engineConfigureRender returns.
    ProgressAdapter progress(request.progressCallback, bus->blockLength());
    OfflineRenderRequest r;
    r.progress = &progress;
    r.writer = nullptr; // the audio leaves through the master tap
    r.start = request.startSample;
    r.end = request.endSample;
    // Both rates are the project's, so the render is asked for no rate conversion.
    r.engineRate = uint32_t(request.projectSampleRate);
    r.outputRate = uint32_t(request.projectSampleRate);
    return engineConfigureRender(r);
}

std::string EngineExportDeck::unreadFile(int32_t* error)
{
    char path[DiskIo::kMaxPath];
    return engineLastFailedRead(path, sizeof path, error) ? std::string(path) : std::string();
}

} // namespace lumetra
