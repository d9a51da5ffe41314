/*
 * Hosts the instrument plug-ins: a rack of slots, each holding a running operator that renders its
 * plug-in into mixer bus strips, and the stored form of the whole rack. The operator graph reaches
 * the rack through the slot hooks installed by startup(). Control calls replace or prepare
 * instruments while the audio thread walks the slots in processAll(), so they first take the
 * pointer out of its slot, then wait for the running block, and only then touch the instrument.
 * Saving and loading go through the mixer device for the plug-in records and through the operators
 * for their output channels.
 */
#include "zovhost/instruments/ZovSynthRack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "devices/audio/AInstrumentSlots.h"
#include "devices/audio/AudioGraph.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckHooks.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthPrograms.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

UTranslatedString tTooManyInstruments{"There are more Instruments than available slots!"};
UTranslatedString tNotLoaded{"\tThe plug-in \"%s\" could not be loaded!"};

// The hooks test this pointer, so calls that arrive before startup() or after shutdown() do
// nothing.
ZovSynthRack* gRack = nullptr;
// Above zero while a solo change is being passed on; nested changes are then ignored.
int32_t gSoloGuard = 0;
// Set while the audio thread walks the slots: a remover waits for it to leave.
std::atomic<int32_t> gProcessing{0};

// Call it only after emptying the slot. In the other order, a block that starts after the wait
// could still pick the instrument up.
void waitForBlock()
{
    while (gProcessing.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

// Reads the bytes away in pieces of at most 4096, so a large size needs no large buffer: 10000
// bytes go as 4096, 4096 and 1808.
bool skipBytes(FByteStream& stream, uint32_t size)
{
    uint8_t piece[4096];
    for (uint32_t done = 0; done < size;) {
        const uint32_t want = std::min<uint32_t>(size - done, sizeof piece);
        if (!stream.readBytes(piece, want))
            return false;
        done += want;
    }
    return true;
}

// Passes over one stored channel block: its count, then per channel its output index and
// its bytes; `keep`, when given, takes the block's bytes as they were stored.
bool skipChannels(FArchive& archive, std::vector<uint8_t>* keep = nullptr)
{
    FByteStream& stream = *archive.getStream();
    FMemoryStream copy;
    // The numbers are written again instead of copied raw, so the copy needs the byte order of the
    // source to come out the same.
    copy.byteOrder = stream.byteOrder;
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || count > ZovSynthRack::kMaxChannels)
        return false;
    copy.writeInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        uint32_t size = 0;
        // The size is compared with what is left in the archive before it is used to allocate
        // memory further down.
        if (!stream.readInt32(index) || index < 0 || index >= ZovSynthRack::kMaxChannels || !stream.readUInt32(size) ||
            int64_t(size) > settings_support::bytesLeft(archive))
            return false;
        copy.writeInt32(index);
        copy.writeUInt32(size);
        if (!keep) {
            if (!skipBytes(stream, size))
                return false;
            continue;
        }
        std::vector<uint8_t> bytes(size);
        if (size > 0 && (!stream.readBytes(bytes.data(), size) || !copy.writeBytes(bytes.data(), size)))
            return false;
    }
    if (keep)
        keep->assign(copy.getBuffer(), copy.getBuffer() + copy.getSize());
    return true;
}

// What followed the record of an instrument whose plug-in is not installed (its display
// name and channel block), written back with the mixer's held record.
std::array<std::vector<uint8_t>, ZovSynthRack::kSlots> gHeldTails;

// The frames of one whole graph pass: blocks of 128 in 2 slices give 256. A slice count of 0
// counts as 1, the engine's size stands in for a graph without one, and 512 is the last resort, so
// the result is above zero.
int32_t graphBlockSize()
{
    const AudioGraph& graph = AudioGraph::instance();
    int32_t size = graph.blockSize() * std::max(1, graph.sliceCount());
    if (size <= 0)
        size = engineGetBlockSize();
    return size > 0 ? size : 512;
}

// The slot hooks the operator graph calls.
const AInstrumentSlotHooks kSlotHooks = [] {
    AInstrumentSlotHooks h;
    h.clear = [] {
        if (gRack)
            gRack->removeAll();
    };
    // An effect of another class becomes null in the cast, and createInstrument() then just
    // empties the slot.
    h.set = [](int32_t slot, ANEffectInterface* effect) {
        if (gRack)
            gRack->createInstrument(dynamic_cast<ANEffect*>(effect), slot);
    };
    h.remove = [](int32_t slot) {
        if (gRack)
            gRack->removeInstrument(slot);
    };
    h.setActive = [](int32_t slot, bool on) {
        if (gRack)
            gRack->setInstrumentActive(slot, on);
    };
    h.render = [] {
        if (gRack)
            gRack->processAll();
    };
    h.resume = [] {
        if (gRack)
            gRack->prepareAll();
    };
    return h;
}();

// Keeps the MIDI port names in step when an instrument is renamed.
class RackLink final : public ANEffectInstrumentRack {
public:
    void instrumentRenamed(ANEffect* effect) override
    {
        if (ZOVSynthDevice* device = ZOVSynthDevice::get())
            device->renameEffectPorts(effect, effect->getInstrumentName().c_str());
    }
    UValue* getEditorValue(ANEffect*) override { return nullptr; }
};

// Made once at the first call and not deleted, so the pointer handed to ANEffect stays good for
// the rest of the program.
RackLink& rackLink()
{
    static auto* link = new RackLink;
    return *link;
}

} // namespace

// ---------------------------------------------------------------- operator

ZovSynth::ZovSynth() = default;

// Runs for the template as well as for its running copy, so each has its own set of program nodes.
// No channels are made here; that is left to openInstrument().
ZovSynth::ZovSynth(const char* name, int32_t slot, ANEffect* effect)
    : AOperator(name, effect ? effect->getRecord() : nullptr), effect_(effect), slot_(slot)
{
    if (!effect_)
        return;
    effect_->setBlockSize(graphBlockSize());
    // The plug-in's named MIDI programs: one node for an omni instrument, else sixteen.
    char midiProgramNames[] = "midiProgramNames";
    if (effect_->dispatch(effCanDo, 0, 0, midiProgramNames, 0.0f) != 1)
        return;
    ZovMidiProgramName first{};
    if (effect_->dispatch(effGetMidiProgramName, 0, 0, &first, 0.0f) <= 0)
        return;
    // The flag is taken from program 0 of channel 0 and decides for the whole instrument.
    const int32_t count = (first.flags & kZovMidiIsOmni) ? 1 : 16;
    for (int32_t c = 0; c < count; ++c)
        addChild(new ZovSynthMidiChannel(c, this));
}

// Asks the plug-in directly instead of using the bank's own refresh, because the answer is also
// needed here to tell the preset choice that its list changed.
void ZovSynth::refreshPrograms()
{
    for (int32_t i = 0; i < getChildCount(); ++i) {
        auto* node = dynamic_cast<ZovSynthMidiChannel*>(getChild(i));
        ZovSynthChannelPresets* bank = node ? node->getPrograms() : nullptr;
        if (!bank || !effect_ || effect_->dispatch(effHasMidiProgramsChanged, bank->getMidiChannel(), 0, nullptr, 0.0f) != 1)
            continue;
        bank->rebuild();
        if (PPresetChoiceValue* choice = node->getPresetChoiceValue())
            choice->changed(1);
    }
}

ZovSynth::~ZovSynth()
{
    // Only an opened operator has channels to give back; a template goes straight to the end.
    if (opened_) {
        ZOVDeck* deck = ZOVDeck::get();
        for (int32_t i = 0; i < kMaxOutputs; ++i)
            if (ZOVChannel* channel = channels_[size_t(i)]) {
                // Listeners are told while the channel is still in the deck, before it is removed.
                channel->changed(102);
                if (deck)
                    deck->removeChannel(channel);
                channels_[size_t(i)] = nullptr;
            }
        // One rebuild after the loop covers the removed channels together.
        if (deck)
            deck->rebuildChannels(false);
    }
    // Gives back the reference that createRunningCopy() took for this copy.
    if (template_)
        template_->release();
}

// The plug-in's own number is not used unchecked: the clamp keeps output indices inside the fixed
// arrays of kMaxOutputs entries. No plug-in counts as no outputs.
int32_t ZovSynth::getOutputCount() const
{
    const ZovEffectRecord* record = effect_ ? effect_->getRecord() : nullptr;
    return record ? std::clamp(record->numOutputs, 0, kMaxOutputs) : 0;
}

// The copy holds a reference to this template, so the caller may release the template right after.
// If opening fails, releasing the copy gives that reference back too, through its destructor. An
// operator that is already open cannot serve as a template.
ZovSynth* ZovSynth::createRunningCopy()
{
    if (opened_)
        return nullptr;
    auto* copy = new ZovSynth(getName().text(), slot_, effect_);
    retain();
    copy->template_ = this;
    if (!copy->openInstrument()) {
        copy->release();
        return nullptr;
    }
    return copy;
}

bool ZovSynth::openInstrument()
{
    ZOVDeck* deck = ZOVDeck::get();
    if (!effect_ || !effect_->getRecord() || !deck)
        return false;
    opened_ = true;
    const int32_t outputs = getOutputCount();
    for (int32_t i = 0; i < outputs; ++i) {
        ZovPinProperties pin{};
        bool stereo = true;
        // An output the plug-in does not describe is taken as stereo.
        if (effect_->dispatch(effGetOutputProperties, i, 0, &pin, 0.0f) != 0)
            stereo = (pin.flags & kZovPinIsStereo) != 0;
        // An odd output that is stereo is the second half of the pair before it and gets no
        // channel. Four stereo outputs make channels at 0 and 2; if output 3 is mono, it gets its
        // own.
        if (stereo && (i % 2) != 0)
            continue;
        ZOVChannel* channel = deck->createChannel(ZOVChannel::kSubmixer | ZOVChannel::kSynth, channelId(slot_, i));
        if (!channel)
            continue;
        channel->setKind(ZOVChannel::kSubmixer | ZOVChannel::kSynth);
        channel->setChannelId(channelId(slot_, i));
        // Ends the text by force, since the plug-in may have filled the field completely. An empty
        // label falls back to the plug-in's name.
        pin.label[sizeof pin.label - 1] = 0;
        channel->setName(pin.label[0] ? pin.label : effect_->getPluginName());
        channel->resetChannel();
        if (UValue* pair = channel->queryParameterKind5(ZOVChannel::kTagStereo))
            pair->setValue(stereo ? 1 : 0);
        channels_[size_t(i)] = channel;
    }
    // The deck numbers the new channels and makes their bus strips.
    deck->rebuildChannels(false);
    // Has to follow the rebuild, as the channels have no numbers or strips before it.
    for (ZOVChannel* channel : channels_)
        if (channel)
            channel->syncEngine();
    // The operator is not in a slot yet, so the audio thread cannot see the tables while they are
    // made.
    prepareInstrument();
    return true;
}

// Points each plug-in output at the memory it renders into. Once the operator is in the rack, call
// this only with it taken out of its slot, because the tables are rewritten in place.
void ZovSynth::prepareInstrument()
{
    const int32_t block = graphBlockSize();
    if (effect_)
        effect_->dispatch(effSetBlockSize, 0, block, nullptr, 0.0f);
    if (!opened_ || !effect_ || !effect_->getRecord())
        return;
    const ZovEffectRecord* record = effect_->getRecord();
    const int32_t inputs = std::clamp(record->numInputs, 0, kMaxOutputs);
    const int32_t outputs = getOutputCount();
    // The tables are made once (and again only when the block grows); the audio thread sees
    // them only between blocks, as the rack's processing is held while it prepares.
    if (blockSize_ < block || inputTable_.size() != size_t(inputs) || outputTable_.size() != size_t(outputs)) {
        silence_.assign(size_t(block), 0.0f);
        spill_.assign(size_t(block) * size_t(std::max(outputs, 1)), 0.0f);
        inputTable_.assign(size_t(inputs), nullptr);
        outputTable_.assign(size_t(outputs), nullptr);
        blockSize_ = block;
    }
    // Instruments get no audio input, so the inputs share one silent buffer.
    for (float*& in : inputTable_)
        in = silence_.data();
    AHostBusses* busses = AHostBusses::get();
    stripCount_ = 0;
    for (int32_t i = 0; i < outputs; ++i) {
        if (ZOVChannel* channel = channels_[size_t(i)]; channel && busses && channel->isBusStrip()) {
            const int32_t strip = channel->getNumber() - ZOVChannel::kFirstBusStrip;
            busStrips_[size_t(i)] = busses->getBusStrip(strip);
            // A stereo channel also supplies the strip for the next output, which has no channel
            // of its own. The entry is set one step ahead and used when the loop gets there.
            if (channel->isStereo() && i + 1 < kMaxOutputs)
                busStrips_[size_t(i) + 1] = busses->getBusStrip(strip + 1);
        }
        float* bus = busStrips_[size_t(i)] && busses ? busses->getBusStripBus(busStrips_[size_t(i)]) : nullptr;
        // An output without a bus still needs somewhere to write, so it gets its own stretch of
        // the spill buffer: with a block of 512, output 3 starts at 1536.
        outputTable_[size_t(i)] = bus ? bus : spill_.data() + size_t(i) * size_t(block);
        // Packed without gaps, so the first stripCount_ entries are the strips this instrument
        // really writes to.
        if (bus && busses)
            strips_[size_t(stripCount_++)] = busses->getBusStripIndex(busStrips_[size_t(i)]);
    }
}

// Called from the rack's walk over the slots. It allocates nothing and uses only the tables made
// beforehand.
void ZovSynth::processInstrument()
{
    if (!running_.load(std::memory_order_acquire) || !effect_)
        return;
    ZovEffectRecord* record = effect_->getRecord();
    if (!record || outputTable_.empty() || blockSize_ <= 0)
        return;
    // The graph may already use a larger block than the buffers were made for; the smaller number
    // keeps the plug-in inside them.
    const int32_t frames = std::min(graphBlockSize(), blockSize_);
    float** in = inputTable_.empty() ? nullptr : inputTable_.data();
    float** out = outputTable_.data();
    if ((record->flags & effFlagsCanReplacing) && record->processReplacing) {
        record->processReplacing(record, in, out, frames);
    } else if (record->process) {
        // The older process call adds to its output instead of overwriting it, so the buffers must
        // start at zero.
        for (float* o : outputTable_)
            std::fill(o, o + frames, 0.0f);
        record->process(record, in, out, frames);
    }
    for (int32_t s = 0; s < stripCount_; ++s)
        engineResetBusStripBus(strips_[size_t(s)]);
}

// The plug-in is switched on before the flag is published; otherwise the audio thread could render
// with it too early. This happens only on a change from off to on, and switching off changes just
// the flag.
void ZovSynth::setRunning(bool on)
{
    if (on && !running_.load() && effect_ && opened_)
        effect_->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    running_.store(on, std::memory_order_release);
}

// Stores the number of channels, then for each one its output index, its size and its bytes.
// skipChannels() and readChannels() rely on this layout.
bool ZovSynth::writeChannels(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t n = 0;
    for (ZOVChannel* channel : channels_)
        n += channel ? 1 : 0;
    if (!stream.writeInt32(n))
        return false;
    for (int32_t i = 0; i < kMaxOutputs; ++i) {
        ZOVChannel* channel = channels_[size_t(i)];
        if (!channel)
            continue;
        // The size stands before the data, so a channel is written to memory first. The byte order
        // in there is fixed, whatever the outer stream uses, and readChannels() sets the same one.
        FMemoryStream bytes;
        bytes.byteOrder = 1;
        {
            FBinaryArchive inner(&bytes, true);
            if (!channel->write(inner))
                return false;
        }
        if (!stream.writeInt32(i) || !stream.writeUInt32(uint32_t(bytes.getSize())) ||
            !stream.writeBytes(bytes.getBuffer(), bytes.getSize()))
            return false;
    }
    return true;
}

// Applies a stored block to the channels the instrument has now, matching them by output index.
// Returning false means the stream can no longer be followed; entries without a matching channel
// are no error.
bool ZovSynth::readChannels(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t n = 0;
    if (!stream.readInt32(n) || n < 0 || n > kMaxOutputs)
        return false;
    const int32_t outputs = getOutputCount();
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    const bool importing = mixer && mixer->isImporting();
    ZOVChannel* last = nullptr;
    int32_t lastIndex = -1;
    for (int32_t j = 0; j < n; ++j) {
        int32_t index = 0;
        uint32_t size = 0;
        if (!stream.readInt32(index) || index < 0 || index >= kMaxOutputs || !stream.readUInt32(size) ||
            int64_t(size) > settings_support::bytesLeft(archive))
            return false;
        if (size == 0)
            continue;
        // The entry is taken out whole before it is interpreted, so the stream stands at the next
        // entry however much of the data the channel reads.
        std::vector<uint8_t> data(size);
        if (!stream.readBytes(data.data(), size))
            return false;
        ZOVChannel* channel = index < outputs ? channels_[size_t(index)] : nullptr;
        // Data of an output the plug-in no longer has is dropped, and so is that of an output
        // without a channel, except in an old-generation project, whose instruments stored
        // both halves of a pair: the pan of the pair becomes the mean of both.
        if (!channel && (index >= outputs || !importing)) {
            last = nullptr;
            continue;
        }
        FMemoryStream bytes(data.data(), int64_t(size));
        bytes.byteOrder = 1;
        FBinaryArchive inner(&bytes, false);
        // Limits what the stored bytes may create to the classes meant for channel settings.
        inner.setClassFilter(&PChannel::settingsClasses());
        if (!channel) {
            // A temporary channel reads the second half just to get at its pan. Stored pans of 0.2
            // and 0.8 leave the pair at 0.5.
            auto* scratch = new ZOVChannel("dummy", nullptr, -1, false);
            scratch->read(inner);
            UValue* ownPan = last && lastIndex == j - 1 ? last->queryParameterKind5(ZOVChannel::kTagPan) : nullptr;
            UValue* storedPan = scratch->queryParameterKind5(ZOVChannel::kTagPan);
            if (ownPan && storedPan)
                ownPan->setNormalized((ownPan->getNormalized() + storedPan->getNormalized()) / 2.0f);
            scratch->release();
            // Forgotten after use, so a further entry cannot be averaged into the same pair.
            last = nullptr;
            continue;
        }
        channel->read(inner);
        // Set again after reading, so the kind does not depend on what was stored.
        channel->setKind(ZOVChannel::kSubmixer | ZOVChannel::kSynth);
        channel->syncEngine();
        last = channel;
        lastIndex = index;
    }
    return true;
}

// ---------------------------------------------------------------- rack

ZovSynthRack* ZovSynthRack::get() { return gRack; }

// Handed out by reference, so other code can raise the count and keep channelSoloChanged() quiet
// meanwhile.
int32_t& ZovSynthRack::soloGuard() { return gSoloGuard; }

// A second call leaves the existing rack and its hooks alone.
void ZovSynthRack::startup()
{
    if (gRack)
        return;
    gRack = new ZovSynthRack;
    setInstrumentSlotHooks(&kSlotHooks);
    ANEffect::setInstrumentRack(&rackLink());
    ZOVDeck::neighbours().prepareInstruments = [] {
        if (gRack)
            gRack->prepareAll();
    };
    // An instrument that asks for its display to be refreshed may have new programs.
    fxManagerHooks().effectDisplayChanged = [](ANEffect* effect) {
        for (int32_t s = 0; gRack && s < kSlots; ++s)
            if (ZovSynth* synth = gRack->getSynth(s); synth && effect && synth->getInstrument() == effect)
                synth->refreshPrograms();
    };
}

void ZovSynthRack::shutdown()
{
    if (!gRack)
        return;
    // The hooks are taken away before the rack is deleted, so no callback is left pointing at it.
    setInstrumentSlotHooks(nullptr);
    ANEffect::setInstrumentRack(nullptr);
    fxManagerHooks().effectDisplayChanged = nullptr;
    ZOVDeck::neighbours().prepareInstruments = nullptr;
    delete gRack;
    gRack = nullptr;
}

// Whatever was in the slot goes first, and a null effect stops there, which makes this a way to
// clear a slot.
void ZovSynthRack::createInstrument(ANEffect* effect, int32_t slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    removeInstrument(slot);
    if (!effect)
        return;
    if (ZOVSynthDevice* device = ZOVSynthDevice::get()) {
        // An instrument that never asked for MIDI still hears its input port.
        device->addEffectPorts(effect);
        ZOVSynthDevice::installRenderHook();
    }
    // Once the local reference is released, the running copy alone keeps the template alive.
    auto* templ = new ZovSynth(effect->getName().text(), slot, effect);
    ZovSynth* copy = templ->createRunningCopy();
    templ->release();
    // Done before the slot is filled, so the audio thread finds an instrument that is ready to
    // render.
    if (copy)
        copy->setRunning(effect->isActive());
    // If opening failed, copy is null: the slot stays empty and the effect has no operator.
    slots_[size_t(slot)].store(copy, std::memory_order_release);
    effect->setOperator(copy);
}

void ZovSynthRack::removeInstrument(int32_t slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // Emptying the slot comes first, so later blocks pass it by; the wait then covers a block
    // already under way. Only after both may the operator be released.
    ZovSynth* synth = slots_[size_t(slot)].exchange(nullptr, std::memory_order_acq_rel);
    if (!synth)
        return;
    waitForBlock();
    if (ANEffect* effect = synth->getInstrument())
        effect->setOperator(nullptr);
    synth->release();
}

void ZovSynthRack::removeAll()
{
    for (int32_t slot = 0; slot < kSlots; ++slot)
        removeInstrument(slot);
}

void ZovSynthRack::setInstrumentActive(int32_t slot, bool on)
{
    // The engine may have started (or been remade) since the instrument came.
    ZOVSynthDevice::installRenderHook();
    if (ZovSynth* synth = getSynth(slot))
        synth->setRunning(on);
}

// The count goes up before the first slot is read and down after the last instrument has rendered,
// so waitForBlock() covers the whole walk.
void ZovSynthRack::processAll()
{
    gProcessing.fetch_add(1, std::memory_order_acq_rel);
    for (auto& slot : slots_)
        if (ZovSynth* synth = slot.load(std::memory_order_acquire); synth && synth->isRunning())
            synth->processInstrument();
    gProcessing.fetch_sub(1, std::memory_order_acq_rel);
}

// Takes the instruments out, prepares them and puts them back. Blocks in between render none of
// them. It must not overlap with a call that fills or empties a slot, because the last loop writes
// the old pointers back over whatever is there.
void ZovSynthRack::prepareAll()
{
    ZOVSynthDevice::installRenderHook();
    // The tables change: no block may render with them meanwhile.
    std::array<ZovSynth*, kSlots> held{};
    for (int32_t s = 0; s < kSlots; ++s)
        held[size_t(s)] = slots_[size_t(s)].exchange(nullptr, std::memory_order_acq_rel);
    waitForBlock();
    for (ZovSynth* synth : held)
        if (synth)
            synth->prepareInstrument();
    for (int32_t s = 0; s < kSlots; ++s)
        slots_[size_t(s)].store(held[size_t(s)], std::memory_order_release);
}

// The instrument of a slot is the effect its operator serves (the plug-in manager's effect of
// that slot).
ANEffect* ZovSynthRack::findInstrumentOfChannel(const ZOVChannel* channel) const
{
    for (int32_t s = 0; s < kSlots; ++s)
        if (ZovSynth* synth = getSynth(s); synth && synth->isOpened())
            for (int32_t i = 0; i < ZovSynth::kMaxOutputs; ++i)
                if (channel && synth->getOutputChannel(i) == channel)
                    return synth->getInstrument();
    return nullptr;
}

bool ZovSynthRack::getChannelId(const ZOVChannel* channel, uint32_t& id) const
{
    for (int32_t s = 0; s < kSlots; ++s)
        if (ZovSynth* synth = getSynth(s); synth && synth->isOpened())
            for (int32_t i = 0; i < ZovSynth::kMaxOutputs; ++i)
                if (channel && synth->getOutputChannel(i) == channel) {
                    ANEffect* effect = synth->getInstrument();
                    // The output is in the low 16 bits and the slot above them: output 4 of slot 2
                    // gives 0x20004. The effect's own slot number is preferred to the position in
                    // the rack.
                    id = uint32_t(i) | uint32_t(effect ? effect->getSlot() : s) << 16;
                    return true;
                }
    return false;
}

// Appends to the list without clearing it first. A null effect adds nothing.
void ZovSynthRack::collectChannels(const ANEffect* effect, std::vector<ZOVChannel*>& list)
{
    if (!gRack)
        return;
    for (int32_t s = 0; s < kSlots; ++s)
        if (ZovSynth* synth = gRack->getSynth(s); synth && effect && synth->getInstrument() == effect)
            for (int32_t i = 0; i < ZovSynth::kMaxOutputs; ++i)
                if (ZOVChannel* channel = synth->getOutputChannel(i))
                    list.push_back(channel);
}

// Passes a channel's solo on to whatever plays the instrument. Solo on goes out at once, but solo
// off only with the last soloed output: with outputs 0 and 2 soloed, releasing 0 sends nothing and
// releasing 2 sends SoloOff.
void ZovSynthRack::channelSoloChanged(ZOVChannel* channel, bool on)
{
    if (gSoloGuard != 0)
        return;
    // Handling the message may change solo states again; the raised guard stops that from coming
    // back in here.
    ++gSoloGuard;
    ANEffect* effect = findInstrumentOfChannel(channel);
    bool others = false;
    if (effect && !on) {
        std::vector<ZOVChannel*> channels;
        collectChannels(effect, channels);
        for (ZOVChannel* c : channels)
            others = others || (c != channel && c->isSolo());
    }
    ZOVSynthDevice* device = ZOVSynthDevice::get();
    if (effect && !others && device)
        if (ZOVSynthInput* input = device->findInputForEffect(effect)) {
            FMessage message(on ? "SoloOn" : "SoloOff");
            // The result of isConnected() serves as the number of connections, and the message
            // goes to the source at the other end of each.
            for (int32_t i = 0; i < input->isConnected(); ++i)
                if (PPort* source = input->getConnection(i))
                    source->handleMessage(&message);
        }
    --gSoloGuard;
}

// ---------------------------------------------------------------- stored block

bool ZovSynthRack::write(ZOVMixerDevice& mixer, FArchive& archive)
{
    FByteStream* out = archive.getStream();
    AFxManager* manager = AFxManager::get();
    if (!out)
        return false;
    FByteStream& stream = *out;
    int32_t count = 0;
    // Counts by the same conditions as the writing loop below. The two must stay alike, or the
    // reader will expect a different number of entries.
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if ((manager && manager->getInstrument(slot)) || mixer.getHeldRecord(kInstrumentKind, slot))
            ++count;
    if (!stream.writeInt32(kMarker) || !stream.writeUInt32(kTag) || !stream.writeInt32(kVersion) ||
        !stream.writeInt32(count))
        return false;
    for (int32_t slot = 0; slot < kSlots && count > 0; ++slot) {
        ANEffect* effect = manager ? manager->getInstrument(slot) : nullptr;
        if (!effect) {
            // A held instrument is written from kept bytes: its record by the mixer, then the name
            // and channels saved in read(). This way a project keeps the settings of a plug-in
            // that is not installed here.
            if (mixer.getHeldRecord(kInstrumentKind, slot) &&
                (!mixer.writeHeldRecord(stream, kInstrumentKind, slot) ||
                 !stream.writeBytes(gHeldTails[size_t(slot)].data(), int64_t(gHeldTails[size_t(slot)].size()))))
                return false;
            continue;
        }
        const std::string& shown = effect->getInstrumentName();
        if (!mixer.writeEffectRecord(stream, slot, effect) ||
            !stream.writeCString(shown.empty() ? effect->getPluginName() : shown.c_str()))
            return false;
        ZovSynth* synth = gRack ? gRack->getSynth(slot) : nullptr;
        // Without an operator, a channel count of 0 still goes out, since the reader expects a
        // block after each name.
        if (synth ? !synth->writeChannels(archive) : !stream.writeInt32(0))
            return false;
    }
    return true;
}

// Entries that cannot be used are still read to their end, because the next one can be found only
// by passing over them. False means the stream broke off or makes no sense, and entries read
// before that stay applied.
bool ZovSynthRack::read(ZOVMixerDevice& mixer, FArchive& archive)
{
    FByteStream* in = archive.getStream();
    if (!in)
        return false;
    FByteStream& stream = *in;
    int32_t first = 0;
    int32_t version = 0;
    int32_t count = 0;
    if (!stream.readInt32(first))
        return false;
    // A negative first number announces the header with tag, version and count. The older layout
    // starts with the count itself, so a leading 3 means three entries, and version stays 0.
    if (first < 0) {
        uint32_t tag = 0;
        if (!stream.readUInt32(tag) || tag != kTag || !stream.readInt32(version) || !stream.readInt32(count))
            return false;
    } else {
        count = first;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot)
        mixer.installEffect(kInstrumentKind, 0, slot, -1);
    // An entry is at least its record (26 bytes) and an empty channel block.
    count = settings_support::boundedCount(archive, count, 30);
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = 0;
        std::string reference;
        if (!mixer.readEffectRecord(stream, kInstrumentKind, kSlots, slot, reference))
            return false;
        // The general message appears once, but the plug-in of each surplus entry is named. There
        // is no jump to the next entry here, as its name and channels must still be read.
        if (slot >= kSlots) {
            if (!reported)
                mixer.addMessage(tTooManyInstruments.getText());
            reported = true;
            std::string name;
            if (AFxManager* manager = AFxManager::get())
                manager->findPlugInByReference(reference, &name, -1);
            char text[1024];
            std::snprintf(text, sizeof text, tNotLoaded.getText(), name.c_str());
            mixer.addMessage(text);
        }
        const bool held = slot >= 0 && slot < kSlots && mixer.getHeldRecord(kInstrumentKind, slot);
        FMemoryStream tail;
        tail.byteOrder = stream.byteOrder;
        if (version > 0) {
            int32_t length = 0;
            if (!stream.readInt32(length) || length < 0 || length > settings_support::bytesLeft(archive))
                return false;
            std::string shown(size_t(length), '\0');
            if (length > 0 && !stream.readBytes(shown.data(), length))
                return false;
            // Kept exactly as stored, before the text is trimmed for use, so a held entry can be
            // written back unchanged.
            tail.writeInt32(length);
            tail.writeBytes(shown.data(), length);
            // The stored length may include the closing zero: "Pad" with it is 4 bytes and is cut
            // to 3. Without the cut, an empty name stored as a single zero would pass the test for
            // emptiness.
            shown.resize(strnlen(shown.c_str(), shown.size()));
            AFxManager* manager = AFxManager::get();
            if (ANEffect* effect = manager && slot < kSlots ? manager->getEffect(kInstrumentKind, 0, slot) : nullptr;
                effect && !shown.empty())
                effect->setInstrumentName(shown.c_str());
        } else {
            // The older layout has no display name; a held entry is written with an empty one.
            tail.writeCString("");
        }
        ZovSynth* synth = gRack && slot >= 0 && slot < kSlots ? gRack->getSynth(slot) : nullptr;
        if (held) {
            std::vector<uint8_t> channels;
            if (!skipChannels(archive, &channels))
                return false;
            // Name first, then channels: the order in which they follow the record in the stream.
            std::vector<uint8_t>& keep = gHeldTails[size_t(slot)];
            keep.assign(tail.getBuffer(), tail.getBuffer() + tail.getSize());
            keep.insert(keep.end(), channels.begin(), channels.end());
        } else if (synth ? !synth->readChannels(archive) : !skipChannels(archive)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- registration

namespace {

bool rackStartupHook()
{
    ZovSynthRack::startup();
    return true;
}

bool rackShutdownHook()
{
    ZovSynthRack::shutdown();
    return true;
}

} // namespace

void registerZovSynthRackClasses()
{
    registerClass<ZovSynth>(AOperator::classRecord(), &createDefaultInstance<ZovSynth>);
    registerZovSynthProgramClasses();
    // Both hook objects are static, so they are made at the first call only and last as long as
    // the program.
    static FInitializer startup(&rackStartupHook, "ZovSynth", "ZOVSynthDevice", FHookScope::kProgram);
    static FTerminator shutdown(&rackShutdownHook, "ZovSynth", FHookScope::kProgram);
}

} // namespace lumetra
