/*
 * Keeps a list of audio operators and turns it into a processing chain that runs once per engine
 * block, split into slices over the audio thread and slave threads. The main thread edits the
 * list, connects nodes and calls orderChain, which places operators behind the ones that feed
 * them. The engine's bus hook then calls processAll, and semaphores pass each operator from slice
 * to slice. The chain may be changed only while processing is held; the list lock covers the
 * transport callbacks. createOperatorGraph builds the root container with its standard operators,
 * and destroyOperatorGraph takes them down, instances before templates.
 */
#include "devices/audio/AOperatorContainer.h"

#include "devices/audio/ABusOps.h"
#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/AInstrumentSlots.h"
#include "devices/audio/AMasterInsert.h"
#include "devices/audio/ANEffectInterface.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/ASharedProcessorOp.h"
#include "devices/audio/AudioGraph.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FSemaphore.h"
#include "foundation/threads/FThreadPool.h"
#include "project/tracks/common/buffercache/BufferCache.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kSlavePriorityClass = 3;

// What the root's code keeps for the whole process.
struct GraphState {
    // Null before createOperatorGraph and again during and after destroyOperatorGraph. Several
    // slot methods compare it with `this` and do nothing on another container.
    AOperatorContainer* root = nullptr;
    AOperatorList* natives = nullptr;
    // This pointer and the next three name entries of the root's list. The list holds their
    // references, so these own nothing and are merely cleared when the root goes.
    AOperator* sendBus = nullptr;
    AOperator* masterInsert = nullptr;
    AOperator* masterGain = nullptr;
    AOperator* masterBus = nullptr;
    // Unlike the entries above, the four templates keep the reference from `new`;
    // destroyOperatorGraph gives it back after the root has gone.
    AOperator* sendTemplate = nullptr;
    AOperator* masterInsertTemplate = nullptr;
    AOperator* masterGainTemplate = nullptr;
    AOperator* masterBusTemplate = nullptr;
    // The audio thread's policy: the record is written first, then its code published
    // with release; the slaves acquire the code before they read the record.
    ThreadPolicyRecord policy;
};

// Created on first use and never deleted, so code that runs late at process exit still finds a
// live object.
GraphState& graph() {
    static GraphState* state = new GraphState;
    return *state;
}

} // namespace

// One per slave slice: waits for the slice before it, runs its part of the block and hands
// on, until the container stops.
struct AChainSlaveJob final : FJob {
    AChainSlaveJob(AOperatorContainer& container, int32_t slice) : container(container), slice(slice) {}

    // Makes one pass per block and returns only on stop, so each job occupies its pool thread for
    // as long as the slaves run.
    void execute(uintptr_t) override {
        FFastSemaphore* own = container.semaphores_[slice].get();
        AudioGraph& audio = AudioGraph::instance();
        for (;;) {
            // This wait stands for the chain's first operator; processSlice waits only from the
            // second one on. Waiting there for the first as well would need one signal more than
            // the slice before gives.
            own->wait();
            // stopSlaves wakes the thread through the same semaphore, so the flag is checked
            // before any operator is touched.
            if (container.stop_.load(std::memory_order_acquire) != 0)
                return;
            const int32_t code = audio.capturedPolicyCode();
            // The policy is applied on this thread only when the captured code differs from the
            // last one applied here, not on every block.
            if (code != appliedPolicy && code != AudioGraph::kPolicyNotCaptured) {
                appliedPolicy = code;
                applyAudioThreadPolicy(&graph().policy, 0);
            }
            // Only the active slices take part; the last of them tells the audio thread.
            const int32_t active = container.activeSlaves_.load(std::memory_order_acquire);
            // With three active slaves, slice 1 signals semaphore 2 and slice 2 signals semaphore
            // 3, once per operator. Slice 3 passes nothing on and signals semaphore 0 a single
            // time when its whole chain is done. Slaves above the active count get no signal and
            // stay asleep.
            FFastSemaphore* next = slice < active ? container.semaphores_[slice + 1].get() : nullptr;
            container.processSlice(slice, own, next);
            if (slice == active)
                container.semaphores_[0]->signal();
        }
    }
    void release() override { delete this; }
    // A slave blocked on its semaphore can leave only through stop_ and a signal, which stopSlaves
    // provides.
    void cancel() override {}

    AOperatorContainer& container;
    const int32_t slice;
    int32_t appliedPolicy = AudioGraph::kPolicyNotCaptured;
};

// --- Construction ----------------------------------------------------------------------------

AOperatorContainer::AOperatorContainer() : AOperator() {
    // The audio thread runs slice 0 itself, so one processor is left for it: four processors give
    // three slaves. A single processor gives none, and the whole chain then runs on the audio
    // thread.
    const int32_t processors = std::min(FThreadPool::getProcessorCount(), AudioGraph::kMaxSlices);
    slaveCapacity_ = std::max(processors - 1, int32_t{0});
    startSlaves();
}

// Beyond the operator fields only the changed flag is taken over; no slave threads are started for
// a copy.
AOperatorContainer::AOperatorContainer(const AOperatorContainer& other) : AOperator(other) {
    changed_.store(other.changed_.load());
}

void AOperatorContainer::startSlaves() {
    if (slaveCapacity_ <= 0)
        return;
    // One semaphore more than there are slaves: number 0 is the one the audio thread waits on for
    // the end of the block. All of them must exist before the first job is added, as a job fetches
    // its own at once.
    for (int32_t s = 0; s <= slaveCapacity_; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "ChainSync %d", s);
        semaphores_[s] = std::make_unique<FFastSemaphore>(name);
    }
    pool_ = new FThreadPool("Audio Slave", slaveCapacity_, kSlavePriorityClass);
    // Jobs and pool threads are equal in number because a job does not return between blocks; an
    // extra job would find no free thread.
    for (int32_t s = 1; s <= slaveCapacity_; ++s)
        pool_->addJob(new AChainSlaveJob(*this, s));
}

void AOperatorContainer::stopSlaves() {
    if (pool_ == nullptr)
        return;
    // The flag has to be set before the signals, or a woken slave could miss it and start on the
    // chain.
    stop_.store(1, std::memory_order_release);
    for (int32_t s = 1; s <= slaveCapacity_; ++s)
        semaphores_[s]->signal();
    pool_->shutdown();
    pool_ = nullptr;
}

AOperatorContainer::~AOperatorContainer() {
    // The registry gives its operators back through this container before it lets go.
    if (AOpXYZ::instance().getContainer() == this) {
        AOpXYZ::instance().clear();
        AOpXYZ::instance().setContainer(nullptr);
    }
    // removeOperator unlinks the first entry, so the loop moves on to the next. The break ends it
    // should a removal ever be refused.
    while (first_ != nullptr)
        if (!removeOperator(first_))
            break;
    // The slaves go last, when the operators have been unlinked. Their jobs refer to this
    // container, so they must end before its members are destroyed.
    stopSlaves();
}

FFastSemaphore* AOperatorContainer::getSliceSemaphore(int32_t slice) const {
    // Also null for a valid slice number when no slave was started for it.
    return slice >= 0 && slice < AudioGraph::kMaxSlices ? semaphores_[slice].get() : nullptr;
}

// --- The operator list -----------------------------------------------------------------------

AOperator* AOperatorContainer::addOperator(AOperator* op, AOperator* before) {
    // Linked twice, the list would lose the operators behind it.
    if (op == nullptr || isListed(op))
        return nullptr;
    // An uninitialised operator serves as a template: the list gets a fresh instance, and callers
    // must go on with the returned pointer, not the one they passed. An initialised operator is
    // listed itself, with an extra reference for the list.
    if (!op->isInitialised()) {
        op = op->createInstance();
        if (op == nullptr)
            return nullptr;
    } else {
        op->retain();
    }
    {
        std::lock_guard<std::mutex> hold(listLock_);
        op->setListLink(nullptr);
        if (first_ == nullptr) {
            first_ = op;
        } else {
            // The first operator is never the place to insert before.
            AOperator* previous = first_;
            // In a list A, B, C, inserting before C stops at B and gives A, B, op, C. With
            // `before` null, not listed, or equal to A, the walk runs to the end and op becomes
            // the last entry.
            while (previous->getListLink() != nullptr && previous->getListLink() != before)
                previous = previous->getListLink();
            op->setListLink(previous->getListLink());
            previous->setListLink(op);
        }
    }
    if (op->isGroup())
        ++groupCount_;
    else
        ++operatorCount_;
    if (op->isInstancing() && !op->isGroup())
        AOpXYZ::instance().registerOperator(op);
    // Being listed does not make the operator run; it is processed only after orderChain has put
    // it into the chain.
    op->setOperatorId(AudioGraph::instance().takeNextOperatorId());
    return op;
}

bool AOperatorContainer::removeOperator(AOperator* op) {
    if (op == nullptr)
        return false;
    AOperator* previous = nullptr;
    // Until it is found in the list, op is only compared and not accessed.
    AOperator* at = first_;
    while (at != nullptr && at != op) {
        previous = at;
        at = at->getListLink();
    }
    if (at == nullptr)
        return false;
    // The audio threads walk the chain without a lock, so unlinking and disconnecting wait until
    // processing is held.
    holdProcessing();
    removeFromChain(op);
    op->disconnectAll();
    {
        std::lock_guard<std::mutex> hold(listLock_);
        if (previous != nullptr)
            previous->setListLink(op->getListLink());
        else
            first_ = op->getListLink();
        op->setListLink(nullptr);
    }
    if (op->isGroup())
        --groupCount_;
    else
        --operatorCount_;
    releaseProcessing();
    // The registry drops its own reference; the list's goes back through the template.
    if (op->isProcessedExternally())
        AOpXYZ::instance().unregisterOperator(op);
    // The reference goes only now, with op out of both chain and list. The object may be gone
    // afterwards, so callers must clear their own pointers to it.
    if (AOperator* owner = op->getTemplate())
        owner->releaseInstance(op);
    else
        op->release();
    return true;
}

AOperator* AOperatorContainer::getOperator(int32_t index) const {
    // The index counts only operators that are not groups: in a list of group, A, B, index 1 gives
    // B. The short circuit keeps a group from using up a count.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        if (!op->isGroup() && index-- == 0)
            return op;
    return nullptr;
}

AOperator* AOperatorContainer::findOperator(const char* name) const {
    // When several operators share a name, the first one listed is found. The lookups of "Sends",
    // "Master" and "Master Inserts" rest on this.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        if (!op->isGroup() && std::strcmp(op->getName().text(), name != nullptr ? name : "") == 0)
            return op;
    return nullptr;
}

// A null processor matches the first operator that has none, so callers should pass a real one.
AOperator* AOperatorContainer::findOperatorByProcessor(const ZovEffectRecord* processor) const {
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        if (!op->isGroup() && op->getProcessor() == processor)
            return op;
    return nullptr;
}

AOperator* AOperatorContainer::findOperatorById(int32_t id) const {
    // Groups are found here too, unlike in the searches by name, index or processor.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        if (op->getOperatorId() == id)
            return op;
    return nullptr;
}

bool AOperatorContainer::isListed(const AOperator* op) const {
    for (AOperator* at = first_; at != nullptr; at = at->getListLink())
        if (at == op)
            return true;
    return false;
}

// Differs from isListed in that a listed group counts as not contained.
bool AOperatorContainer::containsOperator(const AOperator* op) const {
    for (AOperator* at = first_; at != nullptr; at = at->getListLink())
        if (at == op && !at->isGroup())
            return true;
    return false;
}

// --- The chain ---------------------------------------------------------------------------

void AOperatorContainer::appendToChain(AOperator* op) {
    // The old link is cleared first; otherwise operators that once followed op would come along
    // behind it.
    op->setChainLink(nullptr);
    if (chain_ == nullptr) {
        chain_ = op;
        return;
    }
    AOperator* last = chain_;
    while (last->getChainLink() != nullptr)
        last = last->getChainLink();
    last->setChainLink(op);
}

void AOperatorContainer::removeFromChain(AOperator* op) {
    if (op == nullptr || chain_ == nullptr)
        return;
    if (chain_ == op) {
        chain_ = op->getChainLink();
        op->setChainLink(nullptr);
        return;
    }
    // Looks one link ahead, since the entry before op is the one to change. An operator that is
    // not in the chain is left as it is.
    for (AOperator* at = chain_; at->getChainLink() != nullptr; at = at->getChainLink())
        if (at->getChainLink() == op) {
            at->setChainLink(op->getChainLink());
            op->setChainLink(nullptr);
            return;
        }
}

void AOperatorContainer::orderChain() {
    holdProcessing();
    // Links are taken off all entries first, as an operator may end up at another place or stay
    // out of the new chain.
    for (AOperator* op = chain_; op != nullptr;) {
        AOperator* next = op->getChainLink();
        op->setChainLink(nullptr);
        op = next;
    }
    chain_ = nullptr;
    AOperator* last = nullptr;
    auto append = [&](AOperator* op) {
        op->setChainLink(nullptr);
        if (last == nullptr)
            chain_ = op;
        else
            last->setChainLink(op);
        last = op;
        op->setScheduled(true);
    };
    // Clears the flag on every operator before any is appended, because the sweeps below read it
    // on feeders as well. Buffer tables may change size here because processing is held.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink()) {
        op->setScheduled(false);
        op->updateBufferTables();
    }
    // These go in front and count as scheduled at once, so operators fed by them do not wait.
    // processSlice passes over the externally processed ones.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        if (op->isProcessedExternally() || op->isGroup())
            append(op);
    // Sweeps the list until a pass appends nothing. With C fed by B, B fed by A, and A without
    // inputs, listed as C, B, A, the first pass appends A, the second B, the third C, and the
    // fourth ends the loop.
    for (bool appended = true; appended;) {
        appended = false;
        for (AOperator* op = first_; op != nullptr; op = op->getListLink()) {
            if (op->isScheduled())
                continue;
            bool ready = op->isFedExternally() || op->getNumInputs() == 0;
            if (!ready) {
                bool fed = false;
                bool waiting = false;
                for (int32_t i = 0; i < op->getNumInputs() && !waiting; ++i) {
                    ANode* input = op->getInputNode(i);
                    if (input == nullptr)
                        continue;
                    for (int32_t k = 0; k < input->getConnectionCount(); ++k) {
                        auto* source = static_cast<ANode*>(input->getConnection(k));
                        AOperator* feeder = source != nullptr ? source->getOperator() : nullptr;
                        if (feeder == nullptr)
                            continue;
                        fed = true;
                        if (!feeder->isScheduled()) {
                            waiting = true;
                            break;
                        }
                    }
                }
                // An operator that has inputs but no feeder is not ready and stays out of the
                // chain, as do operators that feed each other in a circle. Being fed externally
                // skips this test altogether.
                ready = fed && !waiting;
            }
            if (ready) {
                append(op);
                appended = true;
            }
        }
    }
    releaseProcessing();
    markChanged();
}

void AOperatorContainer::markChanged() { changed_.store(1, std::memory_order_release); }

// Reading and clearing are one step, so a mark set at the same moment is not lost. Several marks
// between two calls are reported as one.
bool AOperatorContainer::takeChanged() { return changed_.exchange(0, std::memory_order_acq_rel) != 0; }

void AOperatorContainer::operatorChanged(AOperator* op) {
    if (op != nullptr && op->isProcessedExternally())
        AOpXYZ::instance().mirrorConnections(op);
}

// --- The block -------------------------------------------------------------------------------

void AOperatorContainer::processAll() {
    AudioGraph& audio = AudioGraph::instance();
    // resume() resets the code, so the policy is saved anew in the first block after a
    // reconfiguration, from the thread that then calls.
    if (audio.capturedPolicyCode() == AudioGraph::kPolicyNotCaptured)
        audio.setCapturedPolicyCode(saveCallingThreadPolicy(&graph().policy));
    beforeProcessing();
    if (activeSlaves_.load(std::memory_order_acquire) == 0) {
        // With an empty chain the slaves would never be signalled, so the branch below is skipped
        // then; waiting on semaphore 0 would block the audio thread for good.
        processSlice(0, nullptr, nullptr);
    } else if (chain_ != nullptr) {
        processSlice(0, nullptr, semaphores_[1].get());
        semaphores_[0]->wait();
    }
    // Done only after the last slice has finished, since a slave may read an input until then.
    for (AOperator* op = chain_; op != nullptr; op = op->getChainLink())
        for (int32_t i = 0; i < op->getNumInputs(); ++i)
            if (ANode* input = op->getInputNode(i))
                input->clearBuffers();
    afterProcessing();
}

void AOperatorContainer::processSlice(int32_t slice, FFastSemaphore* wait, FFastSemaphore* signal) {
    for (AOperator* op = chain_; op != nullptr; op = op->getChainLink()) {
        // The first operator's wait was already made by the slave job. Each later one needs its
        // own, so this slice starts an operator only after the slice before has finished with it.
        // That also keeps the operator's current rows, set below, in use by one thread at a time.
        if (wait != nullptr && op != chain_)
            wait->wait();
        if (!op->isProcessedExternally() && op->isActive()) {
            op->setCurrentSlice(slice);
            op->process(slice);
        }
        // Signals for inactive and externally processed operators too: the next slice counts one
        // wait per chain entry and would stall if one were left out.
        if (signal != nullptr)
            signal->signal();
    }
}

void AOperatorContainer::beforeProcessing() {
    // The instrument slots are rendered before the first operator of the chain runs.
    instrumentSlotsRender();
    const int32_t strips = plainBusStrips_ + specialBusStrips_;
    // Without strips the last index would be -1. The length passed is the full engine block: 4
    // slices of 128 make 512.
    if (strips > 0) {
        const AudioGraph& audio = AudioGraph::instance();
        AEngineInterface::instance()->engineSetChannelRouting(0, strips - 1,
                                                              audio.blockSize() * audio.sliceCount());
    }
}

void graphProcessHook(BusEngine*, int32_t) {
    if (AOperatorContainer* root = graph().root)
        root->processAll();
}

// --- Reconfiguration -------------------------------------------------------------------------

void AOperatorContainer::holdProcessing() { AEngineInterface::instance()->engineHoldProcessing(); }

void AOperatorContainer::releaseProcessing() { AEngineInterface::instance()->engineReleaseProcessing(); }

// Suspensions nest: after two calls it takes two resumes before the hook is installed again.
// Unlike the base class's method, this does not set the operator's own suspended flag.
void AOperatorContainer::suspend() {
    AEngineInterface* engine = AEngineInterface::instance();
    engine->engineHoldProcessing();
    engine->engineSetBusProcessHook(nullptr);
    ++depth_;
    engine->engineReleaseProcessing();
}

void AOperatorContainer::resume() {
    AEngineInterface* engine = AEngineInterface::instance();
    engine->engineHoldProcessing();
    // A resume without a suspend leaves the depth at 0 and so simply reconfigures.
    if (depth_ > 0)
        --depth_;
    if (depth_ == 0) {
        // Comes before the hook is set, so no block runs on a half-built graph. orderChain takes a
        // second hold inside this one, so holds must be able to nest.
        reconfigure();
        engine->engineSetBusProcessHook(&graphProcessHook);
        AudioGraph::instance().setCapturedPolicyCode(AudioGraph::kPolicyNotCaptured);
    }
    engine->engineReleaseProcessing();
}

int32_t AOperatorContainer::chooseSliceCount(int32_t engineBlock) const {
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    if (busses == nullptr || !busses->isMultiProcessingOn() || engineBlock <= 0)
        return 1;
    // Four slices need three slaves and a block divisible by 4: 512 becomes 4 times 128. A block
    // of 510 leaves a remainder of 2 and falls back to 2 slices of 255; an odd block stays whole.
    for (int32_t slices : {4, 2})
        if (slices <= slaveCapacity_ + 1 && engineBlock % slices == 0)
            return slices;
    return 1;
}

void AOperatorContainer::reconfigure() {
    AEngineInterface* engine = AEngineInterface::instance();
    AudioGraph& audio = AudioGraph::instance();
    const int32_t engineBlock = std::max(engine->engineGetBlockSize(), int32_t{0});
    const int32_t slices = chooseSliceCount(engineBlock);
    const double rate = engine->engineGetSampleRate();
    updateHostBusCounts();
    const int32_t block = engineBlock / slices;
    // Expects processing to be held, as it is in resume(): the slaves read the active count and
    // must not see it change in mid-block. Inputs are prepared again only when the block or slice
    // layout differs; a new sample rate alone does not need it.
    if (block != audio.blockSize() || activeSlaves_.load() != slices - 1 || audio.sliceCount() != slices) {
        activeSlaves_.store(slices - 1, std::memory_order_release);
        audio.setFormat(block, slices, rate);
        for (AOperator* op = first_; op != nullptr; op = op->getListLink())
            op->prepareInputs();
    } else {
        audio.setSampleRate(rate);
    }
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->resume();
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->updateBufferTables();
    instrumentSlotsResume();
    updateMasterChannels();
    connectSendReturns();
    // Stands last because the order follows from the connections made in the steps above.
    orderChain();
}

void AOperatorContainer::updateHostBusCounts() {
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    plainBusStrips_ = busses != nullptr ? std::max(busses->getPlainBusStripCount(), int32_t{0}) : 0;
    specialBusStrips_ = busses != nullptr ? std::max(busses->getSpecialBusStripCount(), int32_t{0}) : 0;
}

bool AOperatorContainer::setSpeakerArrangement(void* inputArrangement, void* outputArrangement) {
    // The operators' answers are not passed on; the result is true even if one refuses.
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->setSpeakerArrangement(inputArrangement, outputArrangement);
    return true;
}

// --- Transport -------------------------------------------------------------------------------

void AOperatorContainer::transportStarted() {
    // Guards the walk against addOperator and removeOperator, which change the links under the
    // same lock.
    std::lock_guard<std::mutex> hold(listLock_);
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->setPlaying(true);
}

void AOperatorContainer::transportStopped() {
    std::lock_guard<std::mutex> hold(listLock_);
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->setPlaying(false);
}

// Nothing is left to do here, since the queued events are already dropped while the locate is
// being prepared.
bool AOperatorContainer::transportLocated(const TTime&) { return true; }

void AOperatorContainer::transportPrepareLocate(const TTime&) {
    std::lock_guard<std::mutex> hold(listLock_);
    for (AOperator* op = first_; op != nullptr; op = op->getListLink())
        op->clearParameterEvents();
}

// --- Slots -----------------------------------------------------------------------------------

void AOperatorContainer::resetEffects(bool withInstruments) {
    if (this != graph().root)
        return;
    if (withInstruments)
        instrumentSlotsClear();
    for (int32_t i = 0; i < kSendSlots; ++i)
        setSendEffect(i, nullptr);
    for (int32_t i = 0; i < kMasterInsertSlots; ++i)
        setMasterInsertEffect(i, nullptr);
}

AOperator* AOperatorContainer::getSendOperator(int32_t slot) const {
    // The slot's operator is found through the graph, as whatever output `slot` of "Sends" leads
    // to. A send that is not connected there counts as absent.
    AOperator* sends = findOperator("Sends");
    ANode* output = sends != nullptr ? sends->getOutputNode(slot) : nullptr;
    ANode* input = output != nullptr ? output->getTarget() : nullptr;
    return input != nullptr ? input->getOperator() : nullptr;
}

void AOperatorContainer::setSendEffect(int32_t slot, ANEffectInterface* effect) {
    GraphState& state = graph();
    if (this != state.root || slot < 0 || slot >= kSendSlots)
        return;
    // The old operator goes even when the new effect is null or has no native template, which
    // leaves the slot empty.
    if (AOperator* old = getSendOperator(slot))
        removeOperator(old);
    AOperator* native = effect != nullptr && state.natives != nullptr
                            ? state.natives->findByName(effect->getPluginName())
                            : nullptr;
    if (native != nullptr) {
        // The template takes the effect's processor before the new operator is built from it. A
        // later slot with the same plug-in name overwrites it again.
        native->setProcessor(effect->getProcessor());
        auto* shared = new ASharedProcessorOp(native);
        effect->setHost(shared);
        shared->setEffect(effect, true);
        AOperator* inserted = addOperator(shared, state.masterInsert);
        // Gives back the reference from `new`; the list keeps its own. From here on only
        // `inserted` is to be used.
        shared->release();
        if (inserted != nullptr) {
            inserted->setViewPosition(80, 30 * slot + 4);
            inserted->setSlotIndex(slot);
            if (findOperator("Master") == nullptr) {
                removeOperator(inserted);
            } else {
                // This connection must come first, because connectSendReturn finds the operator
                // through it.
                connectNodes(findOperator("Sends"), slot, inserted, 0);
                connectSendReturn(slot);
            }
        }
    }
    // The effect's latency (or its leaving) changes the delays that keep the sends aligned.
    if (auto* routing = dynamic_cast<AMasterInsert*>(state.masterInsert))
        routing->rebuildRouting();
    orderChain();
}

void AOperatorContainer::connectSendReturn(int32_t slot) {
    AOperator* send = getSendOperator(slot);
    AOperator* inserts = graph().masterInsert;
    if (send == nullptr)
        return;
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    if (busses == nullptr) {
        connectNodes(send, 0, inserts, 0);
        connectNodes(send, 1, inserts, 1);
        return;
    }
    const int32_t pair = busses->getSendOutputPair(slot);
    // The master inserts' routing leads a latent main pair's returns itself.
    if (auto* routing = dynamic_cast<AMasterInsert*>(inserts); routing != nullptr && pair == 0 &&
                                                               routing->takesSendReturns())
        return;
    // The number is the first of two neighbouring inputs: 0 leads to inputs 0 and 1 of the master
    // inserts, 4 leads past them to inputs 4 and 5 of "Master".
    AOperator* target = pair < 2 ? inserts : findOperator("Master");
    connectNodes(send, 0, target, pair);
    connectNodes(send, 1, target, pair + 1);
}

void AOperatorContainer::connectSendReturns() {
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    if (manager == nullptr || AHostBussesInterface::instance() == nullptr)
        return;
    // Slots count as used when the manager has an effect for them; if no operator is connected
    // there, connectSendReturn returns without doing anything.
    for (int32_t slot = 0; slot < kSendSlots; ++slot)
        if (manager->getSlotEffect(slot) != nullptr)
            connectSendReturn(slot);
}

void AOperatorContainer::refreshSends() {
    // A send effect's latency decides the delays that keep the sends aligned.
    if (auto* routing = dynamic_cast<AMasterInsert*>(graph().masterInsert); routing != nullptr && this == graph().root)
        routing->rebuildRouting();
    connectSendReturns();
    orderChain();
}

void AOperatorContainer::setSendActive(int32_t slot, bool on) {
    if (this != graph().root)
        return;
    if (AOperator* send = getSendOperator(slot)) {
        // The audio thread reads the flag and clears the buffers setActive clears.
        holdProcessing();
        send->setActive(on);
        releaseProcessing();
    }
    markChanged();
}

void AOperatorContainer::setMasterInsertEffect(int32_t slot, ANEffectInterface* effect) {
    GraphState& state = graph();
    if (this != state.root || slot < 0 || slot >= kMasterInsertSlots)
        return;
    MasterInsertSlot& entry = masterInserts_[slot];
    if (entry.op != nullptr) {
        // Setting the same effect again changes nothing, so updateMasterChannels can pass in every
        // slot at each reconfiguration without rebuilding its operator.
        if (effect != nullptr && entry.effect == effect &&
            std::strcmp(entry.op->getName().text(), effect->getPluginName()) == 0)
            return;
        AOperator* old = entry.op;
        // Cleared before the removal, which may destroy the operator, so the slot does not keep a
        // pointer to it.
        entry.op = nullptr;
        removeOperator(old);
    }
    entry.effect = effect;
    entry.op = nullptr;
    // A newly set slot starts inactive; setMasterInsertActive has to follow.
    entry.active = 0;
    AOperator* instance = nullptr;
    if (effect != nullptr) {
        AOperator* native = state.natives != nullptr ? state.natives->findByName(effect->getPluginName()) : nullptr;
        if (native != nullptr) {
            native->setProcessor(effect->getProcessor());
            // The template is not listed itself: addOperator makes an instance of it, and the
            // effect's host is set to that instance.
            instance = addOperator(native, state.masterBus);
            if (instance != nullptr) {
                effect->setHost(instance);
                instance->setUseReplacing(true);
                instance->setViewPosition(320, 40 * slot + 60);
                entry.op = instance;
            }
        }
        if (instance == nullptr)
            return;
    }
    if (auto* inserts = dynamic_cast<AMasterInsert*>(findOperator("Master Inserts")))
        inserts->setPatchOperator(slot, instance);
    orderChain();
}

AOperator* AOperatorContainer::getMasterGainOperator() { return graph().masterGain; }

AOperator* AOperatorContainer::getMasterInsertOperator(int32_t slot) const {
    return slot >= 0 && slot < kMasterInsertSlots ? masterInserts_[slot].op : nullptr;
}

ANEffectInterface* AOperatorContainer::getMasterInsertEffect(int32_t slot) const {
    return slot >= 0 && slot < kMasterInsertSlots ? masterInserts_[slot].effect : nullptr;
}

bool AOperatorContainer::isMasterInsertActive(int32_t slot) const {
    return slot >= 0 && slot < kMasterInsertSlots && masterInserts_[slot].active != 0;
}

void AOperatorContainer::setMasterInsertActive(int32_t slot, bool on) {
    auto* inserts = dynamic_cast<AMasterInsert*>(findOperator("Master Inserts"));
    if (inserts == nullptr || slot < 0 || slot >= kMasterInsertSlots)
        return;
    MasterInsertSlot& entry = masterInserts_[slot];
    const bool changed = (entry.active != 0) != on;
    // The flag is kept even when the slot has no operator. If "Master Inserts" is not listed,
    // nothing is recorded at all.
    entry.active = on ? 1 : 0;
    if (entry.op != nullptr) {
        holdProcessing();
        entry.op->setActive(on);
        releaseProcessing();
    }
    // The routing depends on which slots are active, so it is rebuilt only on a real change; the
    // chain is ordered again in any case.
    if (changed)
        inserts->rebuildRouting();
    orderChain();
}

void AOperatorContainer::setInstrument(int32_t slot, ANEffectInterface* effect) {
    if (this != graph().root)
        return;
    // The slot is emptied in every case, so a null effect just removes the instrument.
    instrumentSlotRemove(slot);
    if (effect != nullptr)
        instrumentSlotSet(slot, effect);
}

void AOperatorContainer::setInstrumentActive(int32_t slot, bool on) { instrumentSlotSetActive(slot, on); }

void AOperatorContainer::updateMasterChannels() {
    if (this != graph().root)
        return;
    auto* master = dynamic_cast<AMasterBus*>(findOperator("Master"));
    // The first reconfiguration runs before the standard operators exist and ends here.
    if (master == nullptr)
        return;
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    const int32_t n = busses != nullptr ? busses->getActiveOutputCount() : 2;
    master->setChannelCount(n);
    if (auto* inserts = dynamic_cast<AMasterInsert*>(findOperator("Master Inserts")))
        inserts->setChannelCount(n);
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    for (int32_t i = 0; i < kMasterInsertSlots; ++i) {
        ANEffectInterface* effect = manager != nullptr ? manager->getMasterInsertEffect(i) : nullptr;
        if (effect != nullptr) {
            // The effect goes first, because setting a new one resets the slot to inactive and
            // would undo the call after it.
            setMasterInsertEffect(i, effect);
            setMasterInsertActive(i, effect->isOn() != 0);
        } else {
            setMasterInsertActive(i, false);
        }
    }
    resetSpeakerArrangements();
}

// --- The graph -------------------------------------------------------------------------------

AOperatorContainer* rootContainer() { return graph().root; }

AOperatorList* nativeOperatorList() { return graph().natives; }

void createOperatorGraph() {
    GraphState& state = graph();
    if (state.root != nullptr)
        return;
    AudioGraph& audio = AudioGraph::instance();
    // 1. The root, following the transport.
    audio.setFormat(0, 1, 0.0);
    bufferCacheInit();
    state.root = new AOperatorContainer();
    AOpXYZ::instance().setContainer(state.root);
    gTransport().addClient(state.root);
    AOperatorContainer* root = state.root;
    // 2. The native list; a first full reconfiguration.
    state.natives = new AOperatorList();
    // This pair runs one reconfiguration on the empty list and installs the hook, so the engine
    // may call processAll from here on, with no chain yet.
    root->suspend();
    root->resume();
    // 3. The standard operators.
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    state.masterInsertTemplate = new AMasterInsert(2);
    state.masterGainTemplate = new AGainOp(2);
    state.masterBusTemplate = new AMasterBus(busses != nullptr ? busses->getActiveOutputCount() : 2);
    if (state.masterBusTemplate != nullptr) {
        state.masterInsert = root->addOperator(state.masterInsertTemplate, nullptr);
        if (state.masterInsert != nullptr) {
            state.masterInsert->setActive(true);
            state.masterInsert->setFedExternally(true);
            state.masterInsert->setViewPosition(150, 60);
        }
        state.masterGain = root->addOperator(state.masterGainTemplate, nullptr);
        if (state.masterGain != nullptr) {
            state.masterGain->setActive(true);
            state.masterGain->setViewPosition(350, 60);
        }
        state.masterBus = root->addOperator(state.masterBusTemplate, nullptr);
        if (state.masterBus != nullptr) {
            state.masterBus->setActive(true);
            state.masterBus->setViewPosition(400, 60);
        }
    }
    // 4. One native template per available plug-in.
    if (AFxManagerInterface* manager = AFxManagerInterface::instance()) {
        // The templates must be listed before updateMasterChannels below, since
        // setMasterInsertEffect finds them by plug-in name.
        const int32_t count = manager->getPluginCount();
        for (int32_t i = 0; i < count; ++i) {
            AFxPluginInfo info{};
            if (!manager->getPluginInfo(i, info))
                continue;
            // Ends the text within its array, whatever the manager filled in, before the
            // constructor reads it as a string.
            info.name[sizeof info.name - 1] = '\0';
            auto* native = new AOperator(info.name, nullptr);
            native->setPlugIn(true);
            // Stores the manager's index, which can differ from the place in the native list: if
            // plug-in 1 gives no info, plug-in 2 becomes the second native but keeps index 2.
            native->setPlugInIndex(i);
            state.natives->add(native);
        }
    }
    // 5. The send bus, and the engine's send busses at full level.
    state.sendTemplate = new ASendBus(AOperatorContainer::kSendSlots);
    state.sendBus = root->addOperator(state.sendTemplate, state.masterInsert);
    if (state.sendBus != nullptr) {
        state.sendBus->setActive(true);
        state.sendBus->setViewPosition(10, 10);
    }
    AEngineInterface* engine = AEngineInterface::instance();
    for (int32_t b = 0; b < AOperatorContainer::kSendSlots; ++b) {
        engine->engineSetChannelParameter(0, 14, 32767, 0, b);
        engine->engineSetChannelParameter(0, 13, 1, 0, b);
    }
    // 6.
    root->updateMasterChannels();
    root->orderChain();
}

void destroyOperatorGraph() {
    GraphState& state = graph();
    if (state.root == nullptr)
        return;
    // Runs while the root is still set, as the instrument slots work on its graph.
    instrumentSlotsClear();
    AOperatorContainer* root = state.root;
    gTransport().removeClient(root);
    AEngineInterface* engine = AEngineInterface::instance();
    engine->engineHoldProcessing();
    engine->engineSetBusProcessHook(nullptr);
    // Hook and root are taken away under the same hold, so no block can be inside processAll when
    // the container is released. Slot methods that compare against the root do nothing from now
    // on.
    state.root = nullptr;
    engine->engineReleaseProcessing();
    // The operators hold their templates: the root goes first.
    root->release();
    state.sendBus = state.masterInsert = state.masterGain = state.masterBus = nullptr;
    if (state.natives != nullptr) {
        // Taken from the end until the list is empty; each release gives back the reference that
        // `new` left when the template was created.
        while (state.natives->count() > 0) {
            AOperator* native = state.natives->at(state.natives->count() - 1);
            state.natives->remove(native);
            native->release();
        }
        state.natives->release();
        state.natives = nullptr;
    }
    for (AOperator** templ : {&state.sendTemplate, &state.masterInsertTemplate, &state.masterGainTemplate,
                              &state.masterBusTemplate}) {
        if (*templ != nullptr)
            (*templ)->release();
        *templ = nullptr;
    }
    // Returns to the format createOperatorGraph starts with; as the root is null again, the graph
    // can be built anew.
    AudioGraph::instance().setFormat(0, 1, 0.0);
    bufferCacheShutdown();
}

void registerOperatorContainerClasses() {
    registerClass<AOperatorContainer>(AOperator::classRecord(), &createDefaultInstance<AOperatorContainer>);
    registerClass<AOperatorList>(CmObject::classRecord(), &createDefaultInstance<AOperatorList>);
}

} // namespace lumetra
