#pragma once
// The host context a MIDI module gets from its wrapper at initialize: its only way into the
// program. One object with seven faces, each answering the others through queryInterface:
// the MIDI host (events, scheduling, the wrapper's channel and clock, automation), the
// tempo and signature tracks, the clock position, and the generic faces every plug-in
// module gets (the application, host objects by class, the user interface, an idle pass).
// Its reference counting counts nothing: the wrapper that made it destroys it.
//
// A module schedules from within the calls it gets on the MIDI thread, which owns the
// wrapper's queues. Calls it makes from its editor on the main thread go through two rings
// to the wrapper's next step instead, so the two threads never share a queue. A parameter
// change it records from a MIDI thread waits in a ring for the main thread's next idle pass,
// which hands it to automation (whose recording allocates and locks).

#include "foundation/containers/CmMpscRing.h"
#include "foundation/containers/CmSpscRing.h"
#include "midi/effects/plugins/MidiModuleInterface.h"
#include "persistence/host/FHostContext.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class PEvent;
class PMidiEvent;
class PMidiEffectPlugin;

class PMidiEffectPluginHost final : public PMidiHostInterface,
                                    public PMidiTempoInterface,
                                    public PMidiPositionInterface {
public:
    // Events the editor may hand over between two steps.
    static constexpr int32_t kEditorEvents = 64;
    // Parameter changes recorded from a MIDI thread between two idle passes.
    static constexpr int32_t kModuleChanges = 256;

    explicit PMidiEffectPluginHost(PMidiEffectPlugin* wrapper);
    ~PMidiEffectPluginHost();
    PMidiEffectPluginHost(const PMidiEffectPluginHost&) = delete;
    PMidiEffectPluginHost& operator=(const PMidiEffectPluginHost&) = delete;

    // The face the module's initialize gets.
    CmUnknownInterface* getMidiHost() { return static_cast<PMidiHostInterface*>(this); }
    static PMidiEvent* toEvent(PMidiModuleEvent* event) { return reinterpret_cast<PMidiEvent*>(event); }
    static PMidiModuleEvent* toHandle(PMidiEvent* event) { return reinterpret_cast<PMidiModuleEvent*>(event); }

    // The wrapper marks the calls it makes into the module on the MIDI thread, so that
    // what the module schedules there goes straight to its queues.
    void enterStep() { inStep_.fetch_add(1, std::memory_order_relaxed); }
    void leaveStep() { inStep_.fetch_sub(1, std::memory_order_relaxed); }
    bool isInStep() const { return inStep_.load(std::memory_order_relaxed) > 0; }
    // MIDI thread: what the editor handed over since the last step.
    void drainEditorEvents();
    // Editor events the rings had no room for.
    int64_t getLostEditorEvents() const { return lost_.load(std::memory_order_relaxed); }
    // Main thread: the parameter changes recorded within steps since the last pass go to
    // the wrapper's automation, each at the play time it was recorded at.
    void drainModuleChanges();
    // Changes recorded within steps that the ring had no room for.
    int64_t getLostModuleChanges() const { return lostChanges_.load(std::memory_order_relaxed); }

    // ---- The unknown interface, shared by the three faces
    int32_t queryInterface(const uint8_t* iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // ---- MIDI host
    PMidiModuleEvent* createEvent(int32_t status, int32_t data1, int32_t data2, int32_t length) override;
    PMidiModuleEvent* createSysexEvent(const uint8_t* data, int32_t size) override;
    PMidiModuleEvent* copyEvent(PMidiModuleEvent* event) override;
    int32_t releaseEvent(PMidiModuleEvent* event) override;
    int32_t sendEvent(PMidiModuleEvent* event) override;
    int32_t sendEventNow(PMidiModuleEvent* event) override;
    int32_t setTime(PMidiModuleEvent* event, int32_t ticks) override;
    int32_t getTime(PMidiModuleEvent* event) override;
    int32_t setLength(PMidiModuleEvent* event, int32_t ticks) override;
    int32_t getLength(PMidiModuleEvent* event) override;
    int32_t setLive(PMidiModuleEvent* event, int32_t live) override;
    int32_t isLive(PMidiModuleEvent* event) override;
    int32_t setChannel(PMidiModuleEvent* event, int32_t channel) override;
    int32_t getChannel(PMidiModuleEvent* event) override;
    int32_t getStatus(PMidiModuleEvent* event) override;
    int32_t setStatus(PMidiModuleEvent* event, int32_t status) override;
    int32_t getData1(PMidiModuleEvent* event) override;
    int32_t setData1(PMidiModuleEvent* event, int32_t value) override;
    int32_t getData2(PMidiModuleEvent* event) override;
    int32_t setData2(PMidiModuleEvent* event, int32_t value) override;
    int32_t getData3(PMidiModuleEvent* event) override;
    int32_t setData3(PMidiModuleEvent* event, int32_t value) override;
    int32_t getNoteOffVelocity(PMidiModuleEvent* event) override;
    int32_t setNoteOffVelocity(PMidiModuleEvent* event, int32_t velocity) override;
    int32_t getMidiChannel() override;
    int32_t getTimerInterval() override;
    int32_t setTimerInterval(int32_t ticks) override;
    int32_t getTimeInfo(int32_t tick, PMidiModuleTimeInfo* info) override;
    int32_t setPlayInStop(int32_t on) override;
    int32_t sendToPlugPort(PMidiModuleEvent* event) override;
    int32_t getSysexLength(PMidiModuleEvent* event) override;
    const uint8_t* getSysexData(PMidiModuleEvent* event) override;
    int32_t recordParameterChange(CmUnknownInterface* value, int32_t tag) override;

    // ---- Tempo and signature
    int32_t ticksPerQuarter() override { return 480; }
    int32_t secondsToTicks(int32_t seconds) override;
    int32_t ticksToSeconds(int32_t ticks) override;
    int32_t tempoEventCount() override;
    int32_t getTempoEvent(int32_t index, int32_t* tick, int32_t* tempo) override;
    int32_t tempoEventIndexAt(int32_t tick) override;
    int32_t barBeatTick(int32_t tick, int32_t* bar, int32_t* beat, int32_t* tickInBeat) override;
    int32_t ticksForBarBeatTick(int32_t bar, int32_t beat, int32_t tick) override;
    int32_t signatureEventCount() override;
    int32_t getSignatureEvent(int32_t index, int32_t* numerator, int32_t* denominator) override;
    int32_t signatureEventIndexAt(int32_t tick) override;

    // ---- Position
    int32_t currentTick() override;

private:
    // A send slot with a channel of its own gives the event that channel.
    void applySendChannel(PMidiEvent* event);
    void schedule(PMidiEvent* event);
    void sendNow(PMidiEvent* event);
    void recordChange(int32_t tag, float normalized, double time);

    struct ModuleChange {
        int32_t tag = 0;
        float normalized = 0.0F;
        double time = 0.0;
    };

    PMidiEffectPlugin* wrapper_; // not counted: it owns the context
    // The generic faces, which ask this context for the others.
    FHostContext generic_{static_cast<PMidiHostInterface*>(this)};
    std::atomic<int32_t> inStep_{0};
    // The editor's events: scheduled ones and ones to send at once, each with a reference.
    CmSpscRing<PMidiEvent*> editorScheduled_{kEditorEvents};
    CmSpscRing<PMidiEvent*> editorNow_{kEditorEvents};
    std::atomic<int64_t> lost_{0};
    // Live input and the player's step may both reach the module.
    CmMpscRing<ModuleChange> changes_{kModuleChanges};
    std::atomic<int64_t> lostChanges_{0};
};

} // namespace lumetra
