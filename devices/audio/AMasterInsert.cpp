/*
 * Builds the signal path between the engine's output busses and the master bus, and moves the
 * audio into it block by block. initialise makes the virtual busses and the templates, then resume
 * builds the nodes and binds the inputs to the engine's buffers. A change of patch operator,
 * speaker arrangement or archived state ends in rebuildRouting, which takes out the helper
 * operators of the last pass and wires new ones while processing is held. Reading a patch binds
 * its operator references to whatever the slot holds now.
 */
#include "devices/audio/AMasterInsert.h"

#include "devices/audio/ABusOps.h"
#include "devices/audio/ADelayOp.h"
#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/SplitMergeOps.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "include/zov2/zov2.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cstdio>

namespace lumetra {

namespace {

// The bytes left in the stream, or -1 when it cannot tell.
int64_t bytesLeft(FByteStream& stream) {
    // Measuring moves the stream to its end and back, so a failed return to the old position
    // counts as unknown. A stream at 20 of 100 bytes answers 80.
    auto* seekable = dynamic_cast<FStream*>(&stream);
    if (seekable == nullptr)
        return -1;
    const int64_t position = seekable->tell();
    const int64_t end = seekable->seek(0, kSeekFromEnd);
    if (position < 0 || end < 0 || seekable->seek(position, kSeekFromStart) != position)
        return -1;
    return end - position;
}

bool fits(FByteStream& stream, int64_t bytes) {
    const int64_t left = bytesLeft(stream);
    return left < 0 || bytes <= left;
}

} // namespace

// --- Patch -------------------------------------------------------------------------------

AOPatch::AOPatch(int32_t channelCount, int32_t slotIndex) : slotIndex_(slotIndex) {
    resize(channelCount >= 0 && channelCount <= kMaxChannels ? channelCount : 0);
}

void AOPatch::resize(int32_t n) {
    const size_t count = static_cast<size_t>(n);
    source_.assign(count, kNone);
    sourceInput_.assign(count, kNone);
    target_.assign(count, kNone);
    targetOutput_.assign(count, kNone);
}

void AOPatch::setChannel(int32_t c, int32_t source, int32_t sourceInput, int32_t target, int32_t targetOutput) {
    if (c < 0 || c >= getChannelCount())
        return;
    const size_t i = static_cast<size_t>(c);
    source_[i] = source;
    sourceInput_[i] = sourceInput;
    target_[i] = target;
    targetOutput_[i] = targetOutput;
}

bool AOPatch::writePatch(FByteStream& stream) const {
    AOperatorContainer* root = rootContainer();
    // A stored operator is known by its plug-in: operator ids do not survive the session.
    auto stored = [root](int32_t id) {
        // The negative markers -1 and -2 must be stored as they are, since they select a routing
        // case and name no operator. An id that resolves to no operator, or to one without a
        // processor, is also written unchanged.
        if (id < 0 || root == nullptr)
            return id;
        AOperator* op = root->findOperatorById(id);
        ZovEffectRecord* processor = op != nullptr ? op->getProcessor() : nullptr;
        return processor != nullptr ? processor->uniqueID : id;
    };
    bool ok = stream.writeInt32(getChannelCount());
    for (int32_t c = 0; c < getChannelCount() && ok; ++c)
        ok = stream.writeInt32(stored(getSource(c))) && stream.writeInt32(getSourceInput(c)) &&
             stream.writeInt32(stored(getTarget(c))) && stream.writeInt32(getTargetOutput(c));
    return ok;
}

bool AOPatch::readPatch(FByteStream& stream) {
    int32_t n = 0;
    // Four int32 per channel make 16 bytes, so a count of 2 needs 32 more bytes. The check comes
    // before the allocation.
    if (!stream.readInt32(n) || n < 0 || n > kMaxChannels || !fits(stream, int64_t{n} * 16))
        return false;
    AOperatorContainer* root = rootContainer();
    AOperator* slotOperator = root != nullptr ? root->getMasterInsertOperator(slotIndex_) : nullptr;
    const int32_t id = slotOperator != nullptr ? slotOperator->getOperatorId() : -1;
    AOPatch read(n, slotIndex_);
    // Channels are collected in a temporary, so a read that breaks off leaves this patch as it
    // was. A stored channel 1 of (900, 0, 900, 0) in a slot whose operator has id 7 becomes (7, 1,
    // 7, 1). With an empty slot the id is -1, and the same record reads as a channel that passes
    // by.
    for (int32_t c = 0; c < n; ++c) {
        int32_t source = 0, sourceInput = 0, target = 0, targetOutput = 0;
        if (!stream.readInt32(source) || !stream.readInt32(sourceInput) || !stream.readInt32(target) ||
            !stream.readInt32(targetOutput))
            return false;
        // Whatever plug-in was stored, the slot's operator now takes its place.
        read.setChannel(c, source > 0 ? id : source, c, target > 0 ? id : target, c);
    }
    *this = read;
    return true;
}

// --- Master inserts ----------------------------------------------------------------------

AMasterInsert::AMasterInsert(int32_t channelCount)
    : AOperator("Master Inserts", nullptr), patches_{AOPatch(2, 0), AOPatch(2, 1)}, channelCount_(channelCount) {}

AMasterInsert::AMasterInsert(const AMasterInsert& other)
    : AOperator(other), patches_{AOPatch(2, 0), AOPatch(2, 1)}, channelCount_(other.channelCount_) {
    setInitialised(false);
}

AMasterInsert::~AMasterInsert() {
    // The operators in the container were made from the templates, so they leave before the
    // templates are released below. An instance that was never initialised has null templates and
    // nothing to remove.
    if (isInitialised()) {
        removeFromOwner(left_);
        removeFromOwner(right_);
        left_ = right_ = nullptr;
        removeInserted();
    }
    for (AOperator* templ : std::initializer_list<AOperator*>{virtualTemplate_, splitterTemplate_, delayTemplate_,
                                                              mergerTemplate_})
        if (templ != nullptr)
            templ->release();
}

void AMasterInsert::removeFromOwner(AOperator* op) {
    // The owner may have removed it already (it goes through its whole list when it dies).
    if (op != nullptr && owner_ != nullptr && owner_->containsOperator(op))
        owner_->removeOperator(op);
}

void AMasterInsert::removeInserted() {
    for (std::vector<AOperator*>* list : {&splitters_, &delays_, &mergers_}) {
        for (AOperator* op : *list)
            removeFromOwner(op);
        list->clear();
    }
}

AOperator* AMasterInsert::createInstance() {
    if (isInitialised())
        return nullptr;
    auto* instance = new AMasterInsert(channelCount_);
    instance->setTemplate(this);
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool AMasterInsert::initialise() {
    if (isInitialised())
        return false;
    owner_ = rootContainer();
    virtualTemplate_ = new AOpVirtualBus("virtual bus");
    // Without a root container no virtual busses are made, and left_ and right_ stay null, which
    // users of getVirtualBus must allow for. The templates are still made, but rebuildRouting then
    // returns at once.
    if (owner_ != nullptr) {
        AOperator* sends = owner_->findOperator("Sends");
        for (int32_t i = 0; i < 2; ++i) {
            auto* bus = static_cast<AOpVirtualBus*>(owner_->addOperator(virtualTemplate_, sends));
            if (bus == nullptr)
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "Virtual %d", i + 1);
            bus->setName(name);
            bus->setActive(true);
            bus->setViewPosition(150, 200 + 30 * i);
            (i == 0 ? left_ : right_) = bus;
        }
    }
    splitterTemplate_ = new SplitIn2Op();
    delayTemplate_ = new ADelayOp(1, 0);
    mergerTemplate_ = new Merge2to1Op();
    // The flag has to be set before resume, which returns early on an uninitialised operator and
    // would leave it without nodes.
    setInitialised(true);
    resume();
    return true;
}

void AMasterInsert::resume() {
    AOperator::resume();
    if (!isInitialised())
        return;
    // Nodes are remade only when the count changes, while the buffer pointers are fetched on each
    // call, because the engine may hand out other buffers for the same count.
    if (channelCount_ != builtCount_) {
        removeNodes();
        createInputNodes(channelCount_, ANode::kExternal);
        createOutputNodes(channelCount_);
        builtCount_ = channelCount_;
        outputFlags_.assign(static_cast<size_t>(std::max(channelCount_, int32_t{0})), 0);
    }
    AEngineInterface* engine = AEngineInterface::instance();
    for (int32_t i = 0; i < getNumInputs(); ++i) {
        float* buffer = engine->engineGetBusBuffer(i);
        ANode* node = getInputNode(i);
        node->setExternalBuffer(buffer);
        node->setNoClear();
        if (static_cast<size_t>(i) < outputFlags_.size())
            outputFlags_[static_cast<size_t>(i)] = buffer != nullptr ? 1 : 0;
    }
    updateBufferTables();
}

bool AMasterInsert::hasOutputBuffer(int32_t channel) const {
    return channel >= 0 && static_cast<size_t>(channel) < outputFlags_.size() &&
           outputFlags_[static_cast<size_t>(channel)] != 0;
}

void AMasterInsert::setChannelCount(int32_t n) {
    if (!isInitialised())
        return;
    // The routing works on a stereo pair, so a request for 0 or 1 channels becomes 2. An equal
    // count still needs a resume when the engine's first bus buffer has moved; bus 0 stands for
    // all of them in this test.
    n = std::max(n, int32_t{2});
    if (n == channelCount_) {
        ANode* input = getInputNode(0);
        if (input != nullptr && input->getChannelBuffer(0) == AEngineInterface::instance()->engineGetBusBuffer(0))
            return;
    }
    channelCount_ = n;
    resume();
}

bool AMasterInsert::process(int32_t slice) {
    const AudioGraph& audio = AudioGraph::instance();
    const int32_t block = audio.blockSize();
    float* const* in = getCurrentInputRow();
    float* const* out = getCurrentOutputRow();
    if (in == nullptr || out == nullptr)
        return true;
    float* scratch = audio.scratchBuffer();
    float* silent = audio.silentBuffer();
    const size_t offset = static_cast<size_t>(block) * slice;
    const int32_t count = std::min({getNumOutputs(), getNumInputs(), static_cast<int32_t>(outputFlags_.size())});
    for (int32_t i = 0; i < count; ++i) {
        if (outputFlags_[static_cast<size_t>(i)] == 0)
            continue;
        float* d = rowEntry(out, i);
        float* s = rowEntry(in, i);
        // A channel whose source and destination are the same buffer has to be skipped, because
        // the zeroing below would wipe the signal. Channels that would write to the shared scratch
        // buffer or read the shared silent one, both compared at this slice's offset, are passed
        // over too, and their source is not cleared.
        if (d == nullptr || s == nullptr || d == s || (scratch != nullptr && d == scratch + offset) ||
            (silent != nullptr && s == silent + offset))
            continue;
        for (int32_t k = 0; k < block; ++k) {
            d[k] = s[k];
            s[k] = 0.0f;
        }
    }
    return true;
}

// Neither argument is used. Bus 0 goes to input 0 and bus 1 to input 1, and a bus that the root no
// longer holds is skipped before its pointer is used. Without a root nothing is wired, yet the
// answer is still true.
bool AMasterInsert::setSpeakerArrangement(void*, void*) {
    if (!isInitialised())
        return false;
    AOperatorContainer* root = rootContainer();
    UTranslator& translator = UTranslator::instance();
    for (int32_t i = 0; i < 2 && root != nullptr; ++i) {
        AOpVirtualBus* bus = getVirtualBus(i);
        if (getInputNode(i) == nullptr || bus == nullptr || !root->containsOperator(bus))
            continue;
        root->connectNodes(bus, 0, this, i);
        bus->setName(translator.translate(i == 0 ? "Left" : "Right"));
    }
    rebuildRouting();
    return true;
}

void AMasterInsert::setPatchOperator(int32_t slot, AOperator* op) {
    if (slot != 0 && slot != 1)
        return;
    const int32_t inputs = op != nullptr ? op->getNumInputs() : 2;
    const int32_t outputs = op != nullptr ? op->getNumOutputs() : 2;
    const int32_t id = op != nullptr ? op->getOperatorId() : -1;
    AOPatch& patch = patches_[slot];
    // What the slot's previous operator took must not linger in channels the new one
    // leaves alone.
    patch = AOPatch(patch.getChannelCount(), slot);
    // With one input and two outputs, channel 0 becomes (id, 0, id, 0) and channel 1 becomes (-2,
    // -1, id, 1): not taken, yet given back. With two inputs and one output, channel 1 becomes
    // (id, 1, -2, -1) and ends in the plug-in. A null operator gives id -1, which reads as kNone
    // on both sides, so the channels pass by.
    for (int32_t c = 0; c < patch.getChannelCount(); ++c) {
        int32_t source = AOPatch::kNone, sourceInput = AOPatch::kNone;
        int32_t target = AOPatch::kNone, targetOutput = AOPatch::kNone;
        if (c < inputs)
            source = id, sourceInput = c;
        if (c < outputs)
            target = id, targetOutput = c;
        if (c >= outputs && c < inputs)
            target = AOPatch::kNotTaken, targetOutput = AOPatch::kNone;
        if (c >= inputs && c < outputs)
            source = AOPatch::kNotTaken, sourceInput = AOPatch::kNone;
        patch.setChannel(c, source, sourceInput, target, targetOutput);
    }
    rebuildRouting();
}

ADelayOp* AMasterInsert::getDelay(int32_t i) const {
    return i >= 0 && i < getDelayCount() ? static_cast<ADelayOp*>(delays_[static_cast<size_t>(i)]) : nullptr;
}

SplitIn2Op* AMasterInsert::getSplitter(int32_t i) const {
    return i >= 0 && i < getSplitterCount() ? static_cast<SplitIn2Op*>(splitters_[static_cast<size_t>(i)])
                                            : nullptr;
}

AOperator* AMasterInsert::insertFromTemplate(AOperator* templ, AOperator* before) {
    return owner_ != nullptr ? owner_->addOperator(templ, before) : nullptr;
}

// The delay comes back unconnected, so the caller wires it and then calls setActive. Its entry in
// delays_ is what lets the next rebuild take it out again. On null the callers go on without that
// delay.
ADelayOp* AMasterInsert::insertDelay(int32_t samples, int32_t channels, AOperator* before) {
    auto* delay = static_cast<ADelayOp*>(insertFromTemplate(delayTemplate_, before));
    if (delay == nullptr)
        return nullptr;
    if (channels != delay->getChannelCount())
        delay->setChannelCount(channels);
    delay->setDelay(samples);
    delay->setViewPosition(300, 20 * getDelayCount() + 60);
    delays_.push_back(delay);
    return delay;
}

// The early returns all come before the processing hold; a return added after it would have to
// release the hold first. A root other than the container used at initialisation is refused,
// because helper operators are added to and removed from owner_.
void AMasterInsert::rebuildRouting() {
    AOperatorContainer* root = rootContainer();
    if (root == nullptr || owner_ != root)
        return;
    AOperator* master = root->findOperator("Master");
    AOperator* gain = root->findOperator("Master Gain");
    if (master == nullptr || gain == nullptr)
        return;
    root->holdProcessing();
    // 1. Everything the previous routing connected.
    for (int32_t i = 0; i < gain->getNumOutputs(); ++i)
        gain->getOutputNode(i)->disconnectAll();
    for (const AOPatch& patch : patches_)
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t id : {patch.getSource(c), patch.getTarget(c)})
                if (AOperator* op = id >= 0 ? root->findOperatorById(id) : nullptr)
                    op->disconnectAll();
    // 2.
    removeInserted();
    // 3. Latency of each slot's plug-ins, compensated on the channels that bypass them.
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    const bool comp = busses != nullptr && busses->isDelayCompensationOn();
    auto activeOperator = [root](int32_t id) {
        AOperator* op = id >= 0 ? root->findOperatorById(id) : nullptr;
        return op != nullptr && op->isActive() ? op : nullptr;
    };
    // Channels of one slot run side by side, so the slot counts with its largest latency, while
    // the two slots are in series and add up: 64 and 128 samples give 192. Inactive operators do
    // not count, as the wiring below passes them by.
    int32_t latency[2] = {0, 0};
    compensation_ = 0;
    if (comp) {
        for (int32_t k = 0; k < 2; ++k)
            for (int32_t c = 0; c < patches_[k].getChannelCount(); ++c)
                if (AOperator* op = activeOperator(patches_[k].getSource(c)))
                    latency[k] = std::max(latency[k], op->getLatency());
        compensation_ = latency[0] + latency[1];
    }
    // The send effects that return into the main pair: the dry mix and each return wait
    // for the latest of them, so a track and its send stay aligned.
    struct Return {
        AOperator* op;
        int32_t latency;
    };
    std::vector<Return> returns;
    sendCompensation_ = 0;
    // With active returns of 0 and 256 samples, the dry mix and the first return each wait 256 and
    // the second is not delayed. Added to 192 from the slots, the total is 448. A true comp also
    // guarantees that busses is not null here.
    for (int32_t slot = 0; comp && slot < AOperatorContainer::kSendSlots; ++slot)
        if (AOperator* send = root->getSendOperator(slot))
            if (send->isActive() && busses->getSendOutputPair(slot) == 0) {
                returns.push_back({send, std::max(send->getLatency(), 0)});
                sendCompensation_ = std::max(sendCompensation_, returns.back().latency);
            }
    if (sendCompensation_ > 0) {
        compensation_ += sendCompensation_;
        for (const Return& r : returns)
            for (int32_t c = 0; c < 2 && c < r.op->getNumOutputs(); ++c)
                r.op->getOutputNode(c)->disconnectAll();
    }
    // 4. The stereo pair through both slots.
    for (int32_t c = 0; c < 2 && c < getNumOutputs(); ++c) {
        // pending holds the outputs that carry this channel at the current point of the chain, and
        // feed connects them all to the next input. end records that the channel has stopped
        // inside a plug-in; it carries over from slot 0 to slot 1 until a later case clears it.
        std::vector<Source> pending;
        getOutputNode(c)->disconnectAll();
        pending.push_back({this, c});
        bool end = false;
        auto feed = [&](AOperator* target, int32_t input) {
            for (const Source& s : pending)
                root->connectNodes(s.op, s.output, target, input);
        };
        if (sendCompensation_ > 0) {
            if (ADelayOp* dry = insertDelay(sendCompensation_, 1, master)) {
                feed(dry, 0);
                dry->setActive(true);
                pending.assign(1, Source{dry, 0});
            }
            // Each return is summed in by a merger: a second source at a slot's input is not
            // heard.
            for (const Return& r : returns) {
                if (c >= r.op->getNumOutputs())
                    continue;
                Source from{r.op, c};
                if (r.latency < sendCompensation_)
                    if (ADelayOp* wait = insertDelay(sendCompensation_ - r.latency, 1, master)) {
                        root->connectNodes(r.op, c, wait, 0);
                        wait->setActive(true);
                        from = {wait, 0};
                    }
                AOperator* merger = insertFromTemplate(mergerTemplate_, master);
                if (merger == nullptr)
                    continue;
                mergers_.push_back(merger);
                feed(merger, 0);
                root->connectNodes(from.op, from.output, merger, 1);
                merger->setActive(true);
                pending.assign(1, Source{merger, 0});
            }
        }
        for (int32_t k = 0; k < 2; ++k) {
            // The gain sits between the slots, so slot 0 ends here and slot 1 starts from the
            // gain's output. If slot 0 left nothing pending, the gain input gets no connection,
            // but the channel still starts again at its output.
            if (k == 1) {
                feed(gain, c);
                pending.assign(1, Source{gain, c});
            }
            const AOPatch& patch = patches_[k];
            const int32_t s = patch.getSource(c);
            const int32_t si = patch.getSourceInput(c);
            const int32_t t = patch.getTarget(c);
            const int32_t to = patch.getTargetOutput(c);
            // The plug-in has no input for this channel, as with channel 1 of a mono-in,
            // stereo-out plug-in. Its output replaces what was pending; if the operator is
            // inactive, pending is kept and the dry channel goes on.
            if (s == AOPatch::kNotTaken) {
                end = true;
                if (t >= 0) {
                    end = false;
                    if (AOperator* back = activeOperator(t))
                        pending.assign(1, Source{back, to});
                }
            } else if (s == AOPatch::kNone) {
                // A channel that passes the slot by must wait as long as its neighbour: with a
                // mono plug-in of 64 samples on channel 0, channel 1 gets a 64-sample delay. An
                // output given back here is added next to it, not in its place.
                if (comp && latency[k] > 0 && !pending.empty())
                    if (ADelayOp* delay = insertDelay(latency[k], 1, master)) {
                        feed(delay, 0);
                        delay->setActive(true);
                        pending.assign(1, Source{delay, 0});
                    }
                if (t >= 0)
                    if (AOperator* back = activeOperator(t)) {
                        pending.push_back({back, to});
                        end = false;
                    }
            } else if (AOperator* op = activeOperator(s)) {
                if (t == AOPatch::kNone) {
                    // The channel enters the plug-in and also goes round it.
                    AOperator* splitter = insertFromTemplate(splitterTemplate_, op);
                    if (splitter != nullptr) {
                        splitter->setViewPosition(250, 30 * getSplitterCount() + 60);
                        splitters_.push_back(splitter);
                        ADelayOp* delay = nullptr;
                        if (comp && op->getLatency() > 0)
                            delay = insertDelay(op->getLatency(), 1, splitter);
                        feed(splitter, 0);
                        // Output 0 feeds the plug-in and output 1 goes round it. What stays
                        // pending is the dry signal, delayed by the operator's own latency when
                        // compensation is on.
                        root->connectNodes(splitter, 0, op, si);
                        splitter->setActive(true);
                        if (delay != nullptr) {
                            root->connectNodes(splitter, 1, delay, 0);
                            delay->setActive(true);
                            pending.assign(1, Source{delay, 0});
                        } else {
                            pending.assign(1, Source{splitter, 1});
                        }
                    }
                    end = false;
                } else if (!end) {
                    // The channel is now inside the plug-in, so pending is emptied. If the target
                    // is the same operator, its output takes over; with kNotTaken nothing is left
                    // to feed the next stage.
                    feed(op, si);
                    pending.clear();
                }
                if (t == s) {
                    pending.assign(1, Source{op, to});
                    end = false;
                } else if (t == AOPatch::kNotTaken) {
                    end = true;
                }
            }
        }
        feed(master, c);
    }
    // 5. The channels beyond the stereo pair go straight to the master bus, delayed by the
    // pair's compensation.
    ADelayOp* beyond = nullptr;
    // One delay serves all the further channels, with its own channels counted from 0: of 6
    // outputs, channels 2 to 5 use delay channels 0 to 3 and reach master inputs 2 to 5.
    if (compensation_ > 0 && getNumOutputs() > 2)
        beyond = insertDelay(compensation_, getNumOutputs() - 2, master);
    for (int32_t i = 2; i < getNumOutputs(); ++i) {
        if (ANode* node = gain->getOutputNode(i))
            node->disconnectAll();
        getOutputNode(i)->disconnectAll();
        if (!hasOutputBuffer(i))
            continue;
        if (beyond != nullptr) {
            root->connectNodes(this, i, beyond, i - 2);
            root->connectNodes(beyond, i - 2, master, i);
        } else {
            root->connectNodes(this, i, master, i);
        }
    }
    // 6.
    if (beyond != nullptr)
        beyond->setActive(true);
    // This runs while processing is still held and after sendCompensation_ is settled, so
    // takesSendReturns already answers for the new routing.
    root->connectSendReturns();
    root->releaseProcessing();
    if (busses != nullptr)
        busses->masterDelayChanged(compensation_);
}

// --- Archive -----------------------------------------------------------------------------

bool AMasterInsert::writePatches(FByteStream& stream) const {
    return stream.writeInt32(2) && patches_[0].writePatch(stream) && patches_[1].writePatch(stream);
}

bool AMasterInsert::readPatches(FByteStream& stream) {
    int32_t count = 0;
    // Each patch takes at least its channel count.
    if (!stream.readInt32(count) || count < 0 || count > AOPatch::kMaxPatches || !fits(stream, int64_t{count} * 4))
        return false;
    bool ok = true;
    // Patches beyond the second are read and dropped, which keeps the stream position right for
    // what follows. With a count of 1, slot 1 keeps its present patch.
    for (int32_t i = 0; i < count && ok; ++i) {
        if (i < 2) {
            ok = patches_[i].readPatch(stream);
        } else {
            AOPatch dropped(0, i);
            ok = dropped.readPatch(stream);
        }
    }
    // This runs after a failed read as well: patch 0 may have been replaced before patch 1 failed,
    // and the graph has to match the patches held.
    rebuildRouting();
    return ok;
}

const FClassFilter& AMasterInsert::getStateClasses() const {
    // The list is allocated once and not deleted, so the returned reference stays valid even
    // during static destruction.
    static const FClassAllowList* patches = new FClassAllowList{"AOPatch"};
    return *patches;
}

bool AMasterInsert::write(FArchive& archive) {
    FByteStream* stream = archive.getStream();
    return stream != nullptr && writePatches(*stream);
}

bool AMasterInsert::read(FArchive& archive) {
    FByteStream* stream = archive.getStream();
    return stream != nullptr && readPatches(*stream);
}

void registerMasterInsertClasses() {
    registerClass<AOPatch>(CmObject::classRecord(), &createDefaultInstance<AOPatch>);
    registerClass<AMasterInsert>(AOperator::classRecord(), &createDefaultInstance<AMasterInsert>);
}

} // namespace lumetra
