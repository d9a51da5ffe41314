#pragma once
// The operator that holds the operator graph. The program makes one, the root container,
// when the audio side starts (`createOperatorGraph`); every other operator of the graph
// lives in its operator list. The root orders its operators into a processing chain by
// their connections, runs the chain once per engine block from the engine's bus process
// hook, spreads the slices of a block over up to four processors, rebuilds the graph when
// the engine's format changes, follows the transport, and manages the standard operators
// (send bus, master insert, master gain, master bus) and the effect slots the mixer fills:
// four send effects, two master insert effects and two instrument slots.
//
// Threads: the main thread builds and changes the graph; the engine's audio thread runs
// `processAll` (slice 0 and the wait for the last slice); one "Audio Slave" pool thread
// per further slice runs its part of the block. Removing operators, ordering the chain and
// reconfiguring run with the engine's processing held; a reconfiguration also removes the
// bus process hook, so no block runs against half-built buffers.

#include "devices/audio/AOperator.h"
#include "transport/TTransport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumetra {

class ANEffectInterface;
class AOperatorList;
class BusEngine;
class FFastSemaphore;
class FThreadPool;
struct AChainSlaveJob;

class AOperatorContainer : public AOperator, public TTransportClient {
    LUMETRA_DECLARE_CLASS(AOperatorContainer, AOperator)
public:
    static constexpr int32_t kSendSlots = 4;
    static constexpr int32_t kMasterInsertSlots = 2;
    static constexpr int32_t kInstrumentSlots = 2;

    // Without name and processor; the slave threads (one fewer than the slices the machine
    // can run, at most four slices) start here.
    AOperatorContainer();
    // A copy shares nothing that the original releases: it starts with empty lists and
    // without slave threads of its own (only the root runs blocks).
    AOperatorContainer(const AOperatorContainer& other);
    // Empties the host-bus registry when it is the registry's container, removes every
    // operator, ends the slave jobs and shuts the pool down.
    ~AOperatorContainer() override;
    CmObject* clone() const override { return new AOperatorContainer(*this); }

    using AOperator::resume;
    using AOperator::suspend;

    // --- AOperator ---------------------------------------------------------------------
    // Forwards both arrangements to every operator of the list.
    bool setSpeakerArrangement(void* inputArrangement, void* outputArrangement) override;
    // Begin reconfiguration: the bus process hook is removed and the depth goes up.
    void suspend() override;
    // End reconfiguration: only the outermost call rebuilds (see the source).
    void resume() override;
    void setScheduled(bool) override {}

    // --- Transport client --------------------------------------------------------------
    bool start() override { transportStarted(); return true; }
    bool stop() override { transportStopped(); return true; }
    bool locate(const TTime& position) override { return transportLocated(position); }
    bool prepareLocate(const TTime& position) override { transportPrepareLocate(position); return true; }
    void setLocators(const TTime&, const TTime&) override { transportLocatorsSet(); }

    // --- Container -----------------------------------------------------------------------
    // Empties the send and master insert slots, and the instrument slots too when asked.
    virtual void resetEffects(bool withInstruments);
    virtual void transportStarted();
    virtual void transportStopped();
    virtual bool transportLocated(const TTime& time);
    virtual void transportPrepareLocate(const TTime& time);
    virtual void transportLocatorsSet() {}
    // Operators that are not groups.
    virtual int32_t getOperatorCount() const { return operatorCount_; }
    // Inserts before `before` (at the end when it is null, absent or the first operator);
    // an operator that is not initialised is replaced by a new instance of it. Answers the
    // operator inserted, null when no instance could be made or the operator is in the list
    // already. The chain is not changed:
    // callers run `orderChain` when they are done.
    virtual AOperator* addOperator(AOperator* op, AOperator* before);
    // False when the operator is not in the list. Otherwise it leaves the chain and the
    // list, loses every connection and is released (an instance through its template).
    virtual bool removeOperator(AOperator* op);
    // The index-th operator that is not a group; null past the end.
    virtual AOperator* getOperator(int32_t index) const;
    virtual AOperator* findOperator(const char* name) const;
    virtual AOperator* findOperatorByProcessor(const ZovEffectRecord* processor) const;
    virtual AOperator* findOperatorById(int32_t id) const;
    virtual bool containsOperator(const AOperator* op) const;
    // Builds the processing chain from the connections: externally processed and group
    // operators first, then each operator once everything that feeds it is in. Operators
    // on a cycle and operators without a fed input never run.
    virtual void orderChain();
    // A registered operator's connections changed: its channel instances follow.
    virtual void operatorChanged(AOperator* op);
    // One engine block (the audio thread).
    virtual void processAll();
    // The operators of the chain for one slice: waits on `wait` before every operator but
    // the first, signals `signal` after each.
    virtual void processSlice(int32_t slice, FFastSemaphore* wait, FFastSemaphore* signal);
    // The engine's processing, nested.
    virtual void holdProcessing();
    virtual void releaseProcessing();
    virtual void updateHostBusCounts();
    virtual void resetSpeakerArrangements() { setSpeakerArrangement(nullptr, nullptr); }
    // The root's effect slots. A slot outside its range is ignored.
    virtual void setSendEffect(int32_t slot, ANEffectInterface* effect);
    virtual void setMasterInsertEffect(int32_t slot, ANEffectInterface* effect);
    // Null outside 0-1.
    virtual AOperator* getMasterInsertOperator(int32_t slot) const;
    // The graph's master gain operator; null while the graph is not built.
    static AOperator* getMasterGainOperator();
    virtual void setInstrument(int32_t slot, ANEffectInterface* effect);
    virtual void setSendActive(int32_t slot, bool on);
    virtual void setMasterInsertActive(int32_t slot, bool on);
    virtual void setInstrumentActive(int32_t slot, bool on);
    // The master bus and master inserts follow the host's active output count; the insert
    // slots follow the plug-in manager's master insert effects.
    virtual void updateMasterChannels();
    virtual void refreshSends();
    virtual void connectSendReturns();
    // Answers whether the chain was rebuilt or a send switched since the last call.
    virtual bool takeChanged();
    virtual void appendToChain(AOperator* op);
    virtual void removeFromChain(AOperator* op);
    // Leads the send effect of a slot back into the master inserts or the master bus.
    virtual void connectSendReturn(int32_t slot);
    // The operator fed by output `slot` of the "Sends" operator, or null.
    virtual AOperator* getSendOperator(int32_t slot) const;
    virtual void beforeProcessing();
    virtual void afterProcessing() {}

    // --- Queries -------------------------------------------------------------------------
    AOperator* getFirstOperator() const { return first_; }
    AOperator* getFirstInChain() const { return chain_; }
    int32_t getGroupCount() const { return groupCount_; }
    int32_t getReconfigurationDepth() const { return depth_; }
    int32_t getSlaveCapacity() const { return slaveCapacity_; }
    int32_t getActiveSlaves() const { return activeSlaves_.load(std::memory_order_acquire); }
    int32_t getPlainBusStripCount() const { return plainBusStrips_; }
    int32_t getSpecialBusStripCount() const { return specialBusStrips_; }
    bool isMasterInsertActive(int32_t slot) const;
    ANEffectInterface* getMasterInsertEffect(int32_t slot) const;
    FFastSemaphore* getSliceSemaphore(int32_t slice) const;

private:
    friend struct AChainSlaveJob;

    struct MasterInsertSlot {
        ANEffectInterface* effect = nullptr;
        AOperator* op = nullptr;
        uint8_t active = 0;
    };

    // Groups included.
    bool isListed(const AOperator* op) const;
    void startSlaves();
    void stopSlaves();
    // The slice count a block of `engineBlock` samples is split into: the largest of 4, 2
    // and 1 that the machine can run and that divides the block; 1 without multi-processing.
    int32_t chooseSliceCount(int32_t engineBlock) const;
    void reconfigure();
    void markChanged();

    // The main thread changes the list; the transport's thread walks it (the audio thread
    // only walks the chain). Main-thread readers need no lock.
    std::mutex listLock_;
    AOperator* first_ = nullptr;
    AOperator* chain_ = nullptr;
    int32_t operatorCount_ = 0;
    int32_t groupCount_ = 0;
    std::atomic<uint8_t> changed_{0};
    int32_t depth_ = 0;
    std::unique_ptr<FFastSemaphore> semaphores_[4];
    FThreadPool* pool_ = nullptr;
    int32_t slaveCapacity_ = 0;
    std::atomic<int32_t> activeSlaves_{0};
    std::atomic<uint8_t> stop_{0};
    int32_t plainBusStrips_ = 0;
    int32_t specialBusStrips_ = 0;
    MasterInsertSlot masterInserts_[kMasterInsertSlots];
};

// The root container, or null before `createOperatorGraph` and after
// `destroyOperatorGraph`.
AOperatorContainer* rootContainer();
// The native operator list: one template operator per available plug-in (null without a
// graph).
AOperatorList* nativeOperatorList();
// Makes the root and the standard operators, once; nothing when the root exists.
void createOperatorGraph();
// Empties the instrument slots, takes the root off the transport and destroys it, then the
// native list and the standard templates; the graph's buffers go back to the cache.
void destroyOperatorGraph();
// The engine's bus process hook: one block of the root.
void graphProcessHook(BusEngine* engine, int32_t frames);

void registerOperatorContainerClasses();

} // namespace lumetra
