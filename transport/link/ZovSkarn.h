#pragma once
// The studio device "ZOV Skarn": the user's end of the multi-computer link. It chooses the
// driver channels that carry the link, switches the link on ("Active") and the following of
// the link's transport ("Online"), and runs the station protocol: commands in data packets
// through which the computers of the ring find each other, learn their order and names,
// share locators, cycle and tempo, and test the cabling. Received data packets arrive on the
// audio thread, are parked in a receive ring and handled on the main thread's idle pass.

#include "devices/core/PDevice.h"
#include "transport/TTransport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class FMessage;

// One known station of the ring.
struct SkarnStation {
    double sampleRate = 44100.0;
    uint32_t word = 0;
    uint32_t flags = 0; // bit 0: Online
    int32_t transmitOffset = 0;
    int32_t ringIndex = -1;
    uint32_t reserved = 0;
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;
    int32_t bandwidthBits = 1;
    char name[33] = {};
};

class ZovSkarn : public PDevice, public TTransportClient {
    LUMETRA_DECLARE_CLASS(ZovSkarn, PDevice)
public:
    static constexpr const char* kDeviceName = "ZOV Skarn";
    static constexpr const char* kSettingsSection = "ZovSkarnSettings";
    static constexpr uint32_t kStudioFlags = 3;
    static constexpr int32_t kStreamTag = 0x54617271; // 'Tarq'
    static constexpr int32_t kMaxStations = 64;
    static constexpr int32_t kRingBytes = 262144;
    static constexpr int32_t kRingUsed = 262140;
    static constexpr int32_t kTestBytes = 128;
    static constexpr int32_t kInfoBytes = 80;
    static constexpr int32_t kTokenBytes = 260;
    static constexpr int32_t kSetupViewKind = 101;
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr int32_t kAnswerDelayMs = 125;
    static constexpr int32_t kLeaveMs = 250;

    enum Command : uint32_t {
        kHello = 256,
        kStationInfo = 257,
        kRingOrder = 258,
        kLocators = 259,
        kBandwidth = 280,
        kLeave = 281,
        kTempo = 282,
        kSelfTest = 284,
    };

    ZovSkarn();
    ~ZovSkarn() override;
    CmObject* clone() const override { return nullptr; }

    // The one device (null before the start-up hook and after it went).
    static ZovSkarn* get();
    static int32_t startup();

    // --- PDevice ---
    bool activatePorts() override;  // reads the settings and joins the transport
    bool deactivatePorts(bool flag) override;
    void saveSettings() override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    using PDevice::update;
    UView* createView(int32_t kind) override;
    // Renaming the device names the station; the device keeps its name.
    void setName(const char* text) override { setStationName(text); }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // --- TTransportClient: the link's transport travels in the tap's sync packets ---
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    // --- Settings ---
    void setActive(bool on);
    void setOnline(bool on);
    void setBandwidthBits(int32_t bits);
    void setTransmitTimeOffset(int32_t samples);
    void setInputPort(int32_t index);
    void setOutputPort(int32_t index);
    void setStationName(const char* text);
    bool isLinkActive() const { return active_; }
    bool isOnline() const { return online_; }
    int32_t getBandwidthBits() const { return bandwidthBits_; }
    int32_t getTransmitTimeOffset() const { return transmitOffset_; }
    int32_t getInputPort() const { return inputPort_; }
    int32_t getOutputPort() const { return outputPort_; }
    const char* getStationName() const { return stationName_; }
    uint32_t getStationWord() const { return stationWord_; }
    uint8_t getStationId() const { return uint8_t(stationWord_ & 0xFF); }

    // The driver's channels.
    int32_t getInputCount() const;
    int32_t getOutputCount() const;
    bool getInputName(int32_t index, char* text) const;  // 33 bytes
    bool getOutputName(int32_t index, char* text) const;
    bool isInputInUse(int32_t index) const;
    bool isOutputInUse(int32_t index) const;

    // --- Protocol ---
    void configureEngine();
    void resetStations();
    void clearStations();
    void sendStationInfo();
    void sendLocators(bool force);
    void sendTempo(bool force);
    void reservePorts();
    // Tells the others this station goes: they forget it. The link is switched off by the
    // first idle pass 250 ms later, when the goodbye has gone out; nothing waits here.
    void leave();
    // The deck closes the engine: the goodbye goes out in the blocks the engine still runs
    // (waiting at most the goodbye's 250 ms), so that the other stations forget this one.
    // The device stays Active for the engine opened next.
    void engineClosing();
    // The neighbours' calls, on the program's device: the deck closes the engine, and the
    // bus configuration rebuilt its channels (the link's pairs stay active).
    static void engineClosingHook();
    static void busChannelsHook();
    // MIDI from the link ports (any thread).
    bool sendMidi(double time, const uint8_t bytes[4], bool flag);

    void startSelfTest();
    void stopSelfTest();
    void getSelfTestCounts(uint32_t* sent, uint32_t* received, uint32_t* errors) const;
    bool isSelfTestOn() const { return selfTestOn_; }

    int32_t getStationCount() const { return int32_t(stations_.size()); }
    const SkarnStation* getStation(int32_t index) const;
    int32_t getMyIndex() const { return myIndex_; }
    uint32_t getTransmitCount() const { return txCount_.load(std::memory_order_relaxed); }
    uint32_t getReceiveCount() const { return rxCount_; }
    // Packets the receive ring had no room for.
    uint32_t getDroppedPackets() const { return dropped_.load(std::memory_order_relaxed); }
    // The view's refresh: answers the flag and clears it.
    bool takeChanged();
    void markChanged() { changed_ = true; }

    // The idle pass: received commands, then the self test's timer.
    void idle();

    // Audio thread: the tap's callbacks.
    static void onDataPacket(const uint8_t* packet, void* context);
    static void onMidiPacket(double time, const uint8_t bytes[4], bool flag, void* context);
    // Where received MIDI goes (the link's MIDI ports); called on the audio thread.
    using MidiSink = void (*)(double time, const uint8_t bytes[4], bool flag);
    static void setMidiSink(MidiSink sink);
    // The setup page comes from a view library above this one.
    using ViewMaker = UView* (*)(ZovSkarn* device);
    static void setViewMaker(ViewMaker maker);

    // The milliseconds the self test runs on (the interface's clock; tests set their own).
    using Clock = int32_t (*)();
    static void setClock(Clock clock);

    // For tests: the packet handler on one entry as the ring holds it.
    void handlePacket(const uint8_t* packet);
    // For tests of several stations in one process: where this device's commands go in
    // place of the engine's link, and the station word it would draw from the engine.
    using SendHook = void (*)(ZovSkarn* device, uint32_t command, const uint8_t* payload, int32_t length,
                              uint32_t sender, void* context);
    void setSendHookForTest(SendHook hook, void* context)
    {
        sendHook_ = hook;
        sendContext_ = context;
    }
    void setStationWordForTest(uint32_t word)
    {
        stationWord_ = word;
        makeStationName();
    }

private:
    void send(uint32_t command, const uint8_t* payload, int32_t length, uint32_t sender);
    void sendHello();
    void startRingOrder();
    void applyRingOrder(const uint8_t* token, int32_t count);
    void makeStationName();
    void ensureStationWord();
    void sendTestPacket();
    void drainRing();
    void handleStationInfo(const uint8_t* payload, uint32_t sender, uint32_t length);
    void handleRingOrder(uint8_t* token, uint32_t sender, uint32_t length);
    bool fromOther(uint32_t sender) const { return stationWord_ != 0 && sender != stationWord_; }
    static int32_t now();

    int32_t inputPort_ = 0;
    int32_t outputPort_ = 0;
    int32_t transmitOffset_ = 0;
    int32_t reserved_ = 0;
    uint32_t stationWord_ = 0;
    std::atomic<uint32_t> txCount_{0}; // the MIDI ports count from the thread that plays them
    uint32_t rxCount_ = 0;
    int32_t bandwidthBits_ = 1;
    int32_t myIndex_ = -1;
    std::vector<std::unique_ptr<SkarnStation>> stations_;
    std::unique_ptr<uint8_t[]> ring_;
    std::atomic<uint32_t> writeIndex_{0};
    std::atomic<uint32_t> readIndex_{0};
    std::atomic<uint32_t> dropped_{0};
    uint32_t testSent_ = 0;
    uint32_t testReceived_ = 0;
    uint32_t testErrors_ = 0;
    int32_t testDeadline_ = 0;
    uint8_t testPattern_[kTestBytes] = {};
    double lastLeft_ = 0.0;
    double lastRight_ = 0.0;
    double lastTempo_ = 0.0;
    bool active_ = false;
    bool online_ = false;
    bool sendSync_ = true;
    bool changed_ = false;
    bool lastCycle_ = false;
    bool lastFixedTempo_ = false;
    bool userNamed_ = false;
    bool nameChanged_ = false;
    bool selfTestOn_ = false;
    bool testWaiting_ = false;
    // The goodbye queued by leave: the link goes off once it has gone out.
    bool leaving_ = false;
    int32_t leavingDeadline_ = 0;
    bool clientOfTransport_ = false;
    SendHook sendHook_ = nullptr;
    void* sendContext_ = nullptr;
    char stationName_[33] = "?";
};

class RegistrationTable;
RegistrationTable& transportLinkRegistrationTable();
void registerTransportLink();

} // namespace lumetra
