#pragma once
// A device of another application, reached through the exchange library: one per library
// device, found at start-up. While open it is driven once per audio block from the bus
// engine (transport state and MIDI in; its audio channels, MIDI and requests out). Each
// channel switched on is a ZOV mixer channel fed through a bus strip.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "platform/interapp/InterAppRecords.h"
#include "transport/TTransport.h"
#include "zovhost/rewire/ZOVEventRing.h"

namespace lumetra {

class FArchive;
class FMessage;
class InterAppLibrary;
class PMidiOutput;
class TSignatureMap;
class TTempoMap;
struct TTimedCallback;
class UView;
class ZOVChannel;
class ZOVReWireInput;

class ZOVReWireDevice : public PDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(ZOVReWireDevice, PDevice)
public:
    static constexpr uint32_t kChannelIdBase = 0x86000000u;
    static constexpr int32_t kChannelKindFlags = 10; // ReWire channel, fed by a bus strip
    static constexpr int32_t kMaxSnapshot = 1000000;
    static constexpr int32_t kPlayStopped = 0, kPlayRunning = 1, kPlayStarted = 2;
    using EventRecord = std::array<uint8_t, interapp::event_record::kSize>;

    // "Noname Device", no library device behind it.
    ZOVReWireDevice();
    ZOVReWireDevice(int32_t index, const uint8_t* info);
    ~ZOVReWireDevice() override;
    // A closed device of the same library device.
    CmObject* clone() const override;

    // --- Process-wide ---------------------------------------------------------------------------
    // Start-up hook: opens the library connection and adds one device per library device.
    static bool scanDevices();
    static bool closeConnection();
    static bool canQuitAll();
    static bool findChannelIdAll(const ZOVChannel* channel, uint32_t& id);
    static bool channelSoloChangedAll(ZOVChannel* channel, bool solo);
    static void audioSettingsChangedAll();
    // The bus engine's client: every open device, once a block (audio thread).
    static void engineBlock(void* context, bool running);
    static bool isConnectionOpen();
    static InterAppLibrary& library();
    static int32_t getOpenDeviceCount();
    static ZOVReWireDevice* getOpenDevice(int32_t n);
    // The devices the scan made, by library index; none.
    static ZOVReWireDevice* findScanned(int32_t index);
    // The window layer makes the panel.
    using PanelFactory = UView* (*)(ZOVReWireDevice* device);
    static void setPanelFactory(PanelFactory factory);
    // Tests: every device closed and forgotten, the connection closed.
    static void resetForTesting();

    // --- Device -------------------------------------------------------------------------------------
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Switches every active channel off (the third step of a reset).
    void releaseResources() override { releaseChannels(); }
    void releaseChannels();
    UView* createPanel(int32_t index);
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // --- Channels -------------------------------------------------------------------------------------
    void activateChannel(int32_t channel);
    void deactivateChannel(int32_t channel);
    bool isChannelActive(int32_t channel) const;
    int32_t getAudioChannelCount() const { return channelCount_; }
    bool getChannelName(int32_t channel, std::string& text) const;
    bool getChannelDisplayName(int32_t channel, std::string& text) const;
    void renameChannel(int32_t channel, const char* text);
    bool findChannelId(const ZOVChannel* channel, uint32_t& id) const;
    bool channelSoloChanged(ZOVChannel* channel, bool solo);
    void audioSettingsChanged();
    ZOVChannel* getMixerChannel(int32_t channel) const;
    int32_t getChannelSide(int32_t channel) const;
    bool isStereoPair(int32_t channel) const;
    int32_t getActiveCount() const { return activeCount_; }
    int32_t getDeviceIndex() const { return index_; }
    int32_t getHandle() const { return handle_; }
    std::string getDeviceName() const;
    int32_t getMaxEvents() const { return maxEvents_; }

    // --- MIDI -------------------------------------------------------------------------------------------
    void rescanPorts();
    void removePortPair(int32_t bus, int32_t channel);
    int32_t getPortPairCount() const { return int32_t(ports_.size()); }
    ZOVReWireInput* findInputPort(int32_t bus, int32_t channel) const;
    PMidiOutput* findOutputPort(int32_t bus, int32_t channel) const;
    // Timer thread, every 0.02 s.
    void onTimer(double time);
    void onEvent(int32_t, double seconds) override { onTimer(seconds); }
    void processDeviceEvents();
    ZOVEventRing<EventRecord>& deviceRing() { return deviceRing_; }

    // --- Audio thread -----------------------------------------------------------------------------------
    void driveBlock(bool running);
    // Audio thread: the device's records of a block into the device's ring, their MIDI frames
    // made positions; the count taken.
    int32_t takeDeviceRecords(int32_t count, const uint8_t* records, uint32_t blockStart);
    int32_t getPlayMode() const { return interapp::getI32(input_.data(), interapp::drive_input::kPlayMode); }
    bool isStarted() const { return started_.load(std::memory_order_acquire); }
    const uint8_t* getDriveInput() const { return input_.data(); }

    // --- Transport client ---------------------------------------------------------------------------------
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}

private:
    struct Channel {
        ZOVChannel* mixer = nullptr;
        std::vector<uint8_t> snapshot;
        int32_t side = 0;
        bool active = false;
        bool storedActive = false;
        float* buffer = nullptr;
    };
    struct PortPair {
        uint32_t key;
        ZOVReWireInput* input;
        PMidiOutput* output;
    };

    static void releaseScanned();
    static void attachToEngine();
    void prepareAudio();
    void freeEventArrays();
    void setChannelBuffer(int32_t c, float* buffer);
    void dropChannel(int32_t c);
    bool captureSnapshot(int32_t c);
    void restoreSnapshot(int32_t c);
    bool canQuit();
    void soloAll(bool on);
    void refreshLoop();
    double ticksOfSeconds(double seconds) const;
    std::vector<PortPair>::iterator findPair(uint32_t key);
    std::vector<PortPair>::const_iterator findPair(uint32_t key) const;

    int32_t index_ = -1;
    std::vector<uint8_t> info_;
    int32_t channelCount_ = 0;
    int32_t maxEvents_ = 0;
    int32_t handle_ = 0;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
    std::vector<uint8_t> inputEvents_;
    std::vector<uint8_t> outputEvents_;
    std::vector<Channel> channels_;
    std::vector<PortPair> ports_;
    ZOVEventRing<EventRecord> deviceRing_;
    int32_t activeCount_ = 0;
    int32_t blockSize_ = 1024;
    int32_t sampleRate_ = 44100;
    int32_t outputLatency_ = 0;
    std::atomic<int32_t> freePosition_{0};
    std::atomic<bool> started_{false};
    std::atomic<TTempoMap*> tempoMap_{nullptr};
    std::atomic<TSignatureMap*> signatureMap_{nullptr};
    int32_t soloCount_ = 0;
    TTimedCallback* timer_ = nullptr;
    bool idleReceiver_ = false;
    bool transportClient_ = false;
};

void registerZovReWireDeviceClasses();

} // namespace lumetra
