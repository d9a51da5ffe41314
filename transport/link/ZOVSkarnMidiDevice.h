#pragma once
// The link's MIDI ports: up to 16 input ports ("Skarn 1" ...) whose MIDI goes over the link
// to the other computers, and up to 16 output ports through which MIDI from the link comes
// in, port n of one computer feeding port n of the others. A timed message that arrives
// before this computer's transport plays is held and played at its time once it starts.
//
// Threads: MIDI from the link arrives on the audio thread and only goes into a fixed ring
// (a full ring drops the message and counts it); the idle pass and the transport's calls
// take it from there, under a lock of their own that the audio thread never takes.

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "engine/bsio/SkarnQueue.h"
#include "transport/TTransport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumetra {

class PMidiEvent;
class ZOVSkarnMidiDevice;

class ZOVSkarnMidiInput : public PMultiInput {
    LUMETRA_DECLARE_CLASS(ZOVSkarnMidiInput, PMultiInput)
public:
    ZOVSkarnMidiInput() = default;
    ZOVSkarnMidiInput(ZOVSkarnMidiDevice* owner, const char* name, int32_t portIndex);
    CmObject* clone() const override { return nullptr; }
    bool acceptsEventClass(const char* className) const override;
    // Sends the event over the link; false while the link is off.
    intptr_t receiveEvent(CmObject* event) override;
    bool handleMessage(FMessage* message) override;
    int32_t getPortIndex() const { return portIndex_; }

private:
    int32_t portIndex_ = 0;
};

class ZOVSkarnMidiOutput : public PMultiOutput {
    LUMETRA_DECLARE_CLASS(ZOVSkarnMidiOutput, PMultiOutput)
public:
    ZOVSkarnMidiOutput() = default;
    ZOVSkarnMidiOutput(PDevice* owner, const char* name) : PMultiOutput(owner, name) {}
    CmObject* clone() const override { return nullptr; }
    bool acceptsEventClass(const char* className) const override;
};

class ZOVSkarnMidiDevice : public PDevice, public TTransportClient {
    LUMETRA_DECLARE_CLASS(ZOVSkarnMidiDevice, PDevice)
public:
    static constexpr const char* kDeviceName = "Noname Device";
    static constexpr const char* kSettingsSection = "ZovSkarnMidi";
    static constexpr const char* kPortFormat = "Skarn %d";
    static constexpr int32_t kMaxPorts = 16;
    static constexpr uint32_t kStudioFlags = 5;
    static constexpr uint16_t kWithTimeFlag = 0x0400;
    static constexpr uint16_t kNoTimeFlag = 0x0800;
    static constexpr double kLateSeconds = 0.75;
    static constexpr double kLocateWindow = 2.0;
    static constexpr size_t kIncomingSlots = 1024;

    ZOVSkarnMidiDevice();
    ~ZOVSkarnMidiDevice() override;
    CmObject* clone() const override { return nullptr; }

    static ZOVSkarnMidiDevice* get();
    static int32_t startup();

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    void saveSettings() override;
    bool handleMessage(FMessage* message) override;

    void setVisibleInputs(int32_t count);
    void setVisibleOutputs(int32_t count);
    int32_t getVisibleInputs() const { return visibleInputs_; }
    int32_t getVisibleOutputs() const { return visibleOutputs_; }

    // An event a source sent to input port `portIndex`; false while the link is off.
    bool sendOverLink(CmObject* event, int32_t portIndex);
    // A MIDI packet from the link (audio thread): only kept for the main thread.
    void receiveMidi(double time, const uint8_t bytes[4], bool flag);
    // Takes what the link brought in: plays what is due, holds what waits for the transport.
    void takeIncoming();

    // Transport client.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}

    int32_t getPendingCount();
    // Messages the incoming ring had no room for.
    uint32_t getDroppedCount() const { return incoming_.dropped(); }

    // Where events are sent and what time and rate they see (the ports and the transport;
    // tests set their own).
    struct Services {
        double (*sampleRate)() = nullptr;
        double (*playTime)() = nullptr;    // the transport's play time, seconds
        double (*currentTime)() = nullptr; // the transport's current time, seconds
        double (*toClock)(double seconds) = nullptr;
        bool (*running)() = nullptr;       // playState 3
        bool (*linkActive)() = nullptr;
        bool (*sendMidi)(double time, const uint8_t bytes[4], bool flag) = nullptr;
    };
    static void setServices(const Services& services);
    static void resetServices();

private:
    struct Incoming {
        double time;
        uint8_t bytes[4];
        bool flag;
    };
    PPort* outputFor(uint8_t port) const;
    int32_t resizePorts(bool inputs, int32_t from, int32_t count);
    void play(PMidiEvent* event, uint8_t port);
    void takeLocked(const Incoming& in);

    int32_t visibleInputs_ = 0;
    int32_t visibleOutputs_ = 0;
    std::atomic<bool> transportRunning_{false};
    SkarnQueue<Incoming, kIncomingSlots> incoming_;
    std::mutex pendingLock_; // never taken on the audio thread
    std::vector<PMidiEvent*> pending_;
    bool clientOfTransport_ = false;
};

void registerSkarnMidiClasses();

} // namespace lumetra
