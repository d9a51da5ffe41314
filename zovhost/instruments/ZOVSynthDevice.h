#pragma once
// "ZOV Instruments": every plug-in that asks the host for MIDI gets a MIDI input and a MIDI
// output port here. The input turns the MIDI events it receives into sample-stamped messages
// that reach the plug-in block by block; what the plug-in sends back leaves through the
// output. The device also answers the plug-ins' time questions and their listener requests.
//
// Threads. Ports come and go on the main thread under `lock_`. The audio thread never takes
// that lock: it walks a fixed table of published inputs (an input leaves the table before it
// is freed, and the remover waits until no block that may still see it is being rendered),
// and the time information comes from a snapshot that the transport's side publishes.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "foundation/threads/FLock.h"
#include "include/zov2/zov2.h"
#include "transport/TTransport.h"
#include "zovhost/instruments/ZovEventFeeder.h"

namespace lumetra {

class ANEffect;
class BusEngine;
class FMessage;
class PMidiEvent;
class ZOVSynthDevice;

// The listener record of opcode 35 (offsets as stored: tag, name, record, index, kind, slot,
// then the command text).
struct ZovEventsListenerRecord {
    static constexpr uint32_t kTag = 0x4C736E52; // 'LsnR'
    uint32_t tag = kTag;
    char name[64] = {};
    ZovEffectRecord* effect = nullptr;
    int32_t index = -1;
    int32_t kind = 0;
    int32_t slot = 0;
    char command[64] = {};
};

class ZOVSynthInput : public PMultiInput {
    LUMETRA_DECLARE_CLASS(ZOVSynthInput, PMultiInput)
public:
    ZOVSynthInput();
    ZOVSynthInput(ZOVSynthDevice* owner, ANEffect* effect);
    ~ZOVSynthInput() override;
    CmObject* clone() const override { return nullptr; }

    bool acceptsEventClass(const char* className) const override;
    intptr_t receiveEvent(CmObject* event) override;
    bool handleMessage(FMessage* message) override;
    bool connect(PPort* port) override;

    // The filters, transposition and note handling of one event; false when refused.
    bool receiveMidi(PMidiEvent& event);

    ANEffect* getEffect() const { return effect_; }
    ZovEventBuffer& eventBuffer() { return *buffer_; }
    bool isActive() const { return active_.load(std::memory_order_acquire); }
    void setActive(bool on) { active_.store(on, std::memory_order_release); }
    int32_t getSoloCount() const { return soloCount_; }

    int32_t channelFilter = -1;
    int32_t transpose = 0;
    int32_t octave = 0;
    int32_t lowKey = 1;
    int32_t highKey = 127;
    bool wantsMidi = false;

private:
    void queueEvent(const PMidiEvent& event);
    void soloChannels(bool on);

    // Its two event lists alone pass the class record's 64 KB instance size.
    std::unique_ptr<ZovEventBuffer> buffer_ = std::make_unique<ZovEventBuffer>();
    ANEffect* effect_ = nullptr;
    std::atomic<bool> active_{false};
    int32_t soloCount_ = 0;
};

class ZOVSynthOutput : public PMidiOutput {
    LUMETRA_DECLARE_CLASS(ZOVSynthOutput, PMidiOutput)
public:
    ZOVSynthOutput() = default;
    ZOVSynthOutput(PDevice* owner, const char* name, ANEffect* effect) : PMidiOutput(owner, name), effect_(effect) {}
    CmObject* clone() const override { return nullptr; }
    bool acceptsEventClass(const char* className) const override;
    ANEffect* getEffect() const { return effect_; }

private:
    ANEffect* effect_ = nullptr;
};

// What the time information is computed from: the transport's state as the last publish saw
// it. The tempo map is read through its anchor (the tick at a second) and the tempo there,
// so the audio thread converts without touching the map.
struct ZovTimeSnapshot {
    bool hasTempoMap = false;
    bool external = false;
    bool playing = false;
    bool cycleOn = false;
    double sampleRate = 44100.0;
    double positionSeconds = 0.0; // the transport's position at the publish
    double leftSeconds = 0.0;
    double rightSeconds = 0.0;
    double tempo = 120.0;         // BPM at the anchor
    double anchorSeconds = 0.0;
    double anchorTicks = 0.0;
    bool hasSignature = false;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t barTicks = 1920;      // one bar's length
    int32_t barAnchorTicks = 0;   // the start of a bar of this signature
    int32_t frameRateCode = 1;    // 0-5: 24, 25, 29.97, 30, 29.97 drop, 30 drop
    double startSeconds = 0.0;    // the project's start time
    bool automationRead = false;
    bool automationWrite = false;

    double secondsToTicks(double seconds) const { return anchorTicks + (seconds - anchorSeconds) * tempo * 8.0; }
    double ticksToSeconds(double ticks) const { return anchorSeconds + (ticks - anchorTicks) / (tempo * 8.0); }
};

class ZOVSynthDevice : public PDevice, public TTransportClient {
    LUMETRA_DECLARE_CLASS(ZOVSynthDevice, PDevice)
public:
    static constexpr int32_t kMaxListeners = 15;
    static constexpr int32_t kMaxInputs = 32;
    static constexpr int32_t kSettingsSlots = 32;

    // The slot settings that outlive the ports.
    struct InputSettings {
        int32_t channelFilter = -1;
        int32_t transpose = 0;
        int32_t octave = 0;
        int32_t lowKey = 1;
        int32_t highKey = 127;
        CmStr sourcePortName;
        CmStr sourceDeviceName;
    };

    ZOVSynthDevice();
    ~ZOVSynthDevice() override;
    CmObject* clone() const override { return nullptr; }

    static ZOVSynthDevice* get();
    // Makes the process-wide device and adds it to the studio; false when one exists.
    static bool startup();
    static void shutdown();
    static InputSettings& inputSettings(int32_t slot);
    static void resetInputSettings();

    bool addEffectPorts(ANEffect* effect);
    void removeEffectPorts(ANEffect* effect);
    bool renameEffectPorts(ANEffect* effect, const char* name);
    void markWantsMidi(ANEffect* effect);

    ZOVSynthInput* findInputForEffect(const ANEffect* effect) const;
    ZOVSynthOutput* findOutputForEffect(const ANEffect* effect) const;
    ZOVSynthInput* findInputByName(const char* name) const;
    ZOVSynthInput* findInputForSlot(const ANEffect* effect) const;
    int32_t getSynthInputCount() const { return int32_t(inputs_.size()); }
    ZOVSynthInput* getSynthInput(int32_t i) const { return inputs_[size_t(i)]; }

    // Host callback answers.
    ZovTimeInfo* getTimeInfo();
    double getTempoAt(double samplePosition) const;
    int32_t sendPlugInEvents(ANEffect* effect, const ZovEvents* events);
    intptr_t handleListenerRequest(ANEffect* effect, ZovEventsListenerRecord* record);
    int32_t getListenerCount() const { return listenerCount_; }

    // The transport's state into the snapshot the audio thread reads (main or timer thread).
    void publishTimeSnapshot();
    void publishTimeSnapshot(const ZovTimeSnapshot& snapshot);
    // The time information of a snapshot at a song position (samples, nanoseconds); the
    // transport-changed bit against `lastFlags`, which it updates.
    static void fillTimeInfo(const ZovTimeSnapshot& s, double samplePos, double nanoSeconds, ZovTimeInfo& info,
                             uint32_t& lastFlags);

    // The engine's instrument hook: one block of MIDI to every plug-in (audio thread).
    static void renderHook(BusEngine* engine);
    // `exporting`: the mixdown export renders this block.
    void renderBlock(bool exporting);
    // With explicit values (tests and the offline path share it).
    // `deviceFrame`: the block's frame on the device's line, where live messages lie.
    void renderBlockAt(int32_t position, int32_t blockSize, int32_t deviceFrame = 0);
    // Installs the render hook with the engine (again, after the engine was remade).
    static void installRenderHook();

    // PDevice
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;

    // TTransportClient
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override;

    bool isRunning() const { return running_.load(std::memory_order_acquire); }

private:
    void notifyListenersChanged();
    void notifyListenerRemoved(ANEffect* effect);
    // Every entry of the effect leaves the listener list.
    void dropListener(const ANEffect* effect);
    void publishInputs();

    FRecursiveLock lock_;
    // The device's own port lists hold the references.
    std::vector<ZOVSynthInput*> inputs_;
    std::vector<ZOVSynthOutput*> outputs_;
    std::array<std::atomic<ZOVSynthInput*>, kMaxInputs> published_{};
    std::atomic<int32_t> rendering_{0};
    std::array<ANEffect*, kMaxListeners> listeners_{};
    int32_t listenerCount_ = 0;
    uint32_t lastTransportFlags_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> timeInfoValid_{false};
    ZovTimeInfo timeInfo_{};
    // Two published snapshots as atomic words; `current_` names the one to read. A writer
    // (one at a time, under the lock) fills the other one and flips; a slot's sequence is
    // odd while it is written, so a reader that copied a slot being rewritten (two
    // publishes during one copy) copies again.
    static constexpr size_t kSnapshotWords = (sizeof(ZovTimeSnapshot) + 7) / 8;
    struct SnapshotSlot {
        std::atomic<uint32_t> sequence{0};
        std::array<std::atomic<uint64_t>, kSnapshotWords> words{};
    };
    ZovTimeSnapshot readSnapshot() const;
    SnapshotSlot snapshotSlots_[2];
    std::atomic<int32_t> current_{0};
};

// The class registrations and the start-up hook "ZOVSynthDevice".
void registerZovSynthDeviceClasses();

} // namespace lumetra
