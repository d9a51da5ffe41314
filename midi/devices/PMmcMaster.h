#pragma once
// "MMC Master": while synchronisation is on, the transport panel's start, stop and locate
// become MIDI machine-control commands for an outside machine, which then plays and sends
// timecode back for the timecode source to follow. Positions moved while stopped follow
// the machine ("MachineScrub"); each cycle jump stops it, locates it to the left locator
// and plays it again.
//
// The client operations come from whichever thread handles the transport command, the
// cycle client from the transport's "Timer" thread (which hands the sequence to the main
// thread), the messages from the main thread: the settings and the mode are atomics.

#include <atomic>
#include <cstdint>

#include "devices/core/PMidiPort.h"
#include "devices/midi/PMidiDevice.h"
#include "transport/TTransport.h"

namespace lumetra {

class FMessage;
class TGTransport;

class PMmcMaster : public PMidiDevice, public PMidiInputHandler, public TTransportClient {
    LUMETRA_DECLARE_CLASS(PMmcMaster, PMidiDevice)
public:
    static constexpr const char* kName = "MMC Master";
    static constexpr const char* kInputName = "MMC MIDI Input";
    static constexpr const char* kOutputName = "MMC MIDI Output";
    static constexpr uint32_t kStudioFlags = 5;
    // Between the commands of a cycle return.
    static constexpr double kCycleReturnSpacing = 0.01;

    // Null: the global transport.
    explicit PMmcMaster(TGTransport* transport = nullptr);
    ~PMmcMaster() override;
    CmObject* clone() const override { return nullptr; }

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    // "CycleReturn", "Locate", "TransportActivate", "TransportDeactivate".
    bool handleMessage(FMessage* message) override;
    // What reaches the input is not used.
    void handleMidiEvent(int32_t, PMidiEvent*) override {}

    // As the transport device's target.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& time) override;
    void setLocators(const TTime&, const TTime&) override {}

    // F0 7F id 06 44 06 01 hh mm ss ff 00 F7 for a position (seconds of the project).
    static void locateBytes(const TTime& time, const TGTransport& transport, uint8_t id, uint8_t (&bytes)[13]);

    bool isActive() const { return active_.load(std::memory_order_acquire); }
    int32_t getMode() const { return mode_.load(std::memory_order_acquire); }
    int32_t getDeviceId() const { return deviceId_.load(std::memory_order_relaxed); }
    PMidiOutput* getCommandOutput() const { return output_; }
    PMidiInput* getCommandInput() const { return input_; }
    TTransportClient* getCycleClient() const;

private:
    class CycleClient;
    void activate();
    void deactivate();
    // Each at `clockTime`; below 0: at once.
    void sendPlay(double clockTime = -1.0);
    void sendStop(double clockTime = -1.0);
    void sendLocate(const TTime& time, double clockTime = -1.0);
    void send(const uint8_t* bytes, int32_t length, double clockTime);
    uint8_t id() const { return uint8_t(deviceId_.load(std::memory_order_relaxed) & 0x7F); }

    TGTransport* transport_;
    PMidiInput* input_;   // owned by the device's port list
    PMidiOutput* output_; // the same
    CycleClient* cycleClient_;
    std::atomic<bool> active_{false};
    std::atomic<int32_t> deviceId_{127};
    std::atomic<int32_t> machineScrub_{1};
    std::atomic<int32_t> mode_{0};
    TTime lastLocateTime_; // main thread only
};

void registerMmcMasterClasses();
// The start-up hook "PMmcMaster": the master joins the studio, fixed.
void registerMmcMasterHooks();
bool startMmcMaster();

} // namespace lumetra
