#pragma once
// "MTC Generator": while the transport runs it sends MIDI timecode quarter frames that
// follow the transport's position, queued up to 0.3 s ahead and each stamped with the
// clock time at which its quarter frame plays; each locate sends one full frame. Its
// output "MIDI Timecode Output" is wired at activation to the ports that "MTCSendPorts"
// in the "Transport" settings names; without any it stays silent.
//
// The pump and the transport's locate run on the transport's "Timer" thread, the "Locate"
// notification on the main thread. The timecode is claimed by an atomic flag only for
// copying it in or out (no call is made while it is held); the pump works on its own
// copy and writes it back unless a locate came in between, so the time-critical pass
// neither waits on a mutex nor allocates.

#include <atomic>
#include <cstdint>

#include "devices/midi/PMidiDevice.h"
#include "transport/TTransport.h"

namespace lumetra {

class FMessage;
class PMidiOutput;
class TGTransport;
struct TTimedCallback;

class TMTCGenerator : public PMidiDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(TMTCGenerator, PMidiDevice)
public:
    static constexpr const char* kName = "MTC Generator";
    static constexpr const char* kOutputName = "MIDI Timecode Output";
    static constexpr const char* kSection = "Transport";
    static constexpr const char* kSendPortsKey = "MTCSendPorts";
    static constexpr int32_t kPumpId = 1;
    static constexpr double kPumpPeriod = 0.1;
    static constexpr double kLookAhead = 0.3;
    static constexpr uint32_t kStudioFlags = 5;

    // The timecode of the next quarter frame.
    struct Timecode {
        double position = 0.0; // frames of the timecode domain
        int32_t domain = 3;
        int32_t framesPerSecond = 25;
        bool dropFrame = false;
        int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
        int32_t piece = 0;
    };

    TMTCGenerator();
    // Leaves the transport when still active: a destroyed client must not be called.
    ~TMTCGenerator() override;
    CmObject* clone() const override { return nullptr; }

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // "Locate" {"Time"} from the transport device.
    bool handleMessage(FMessage* message) override;

    bool start() override;
    bool stop() override { return true; }
    bool locate(const TTime& time) override;
    void setLocators(const TTime&, const TTime&) override {}
    // The quarter-frame pump.
    void onEvent(int32_t id, double seconds) override;

    // The timecode a locate to `time` gives, and the frame pair after `timecode`.
    static Timecode timecodeAt(const TTime& time, const TGTransport& transport);
    static void advanceQuarterFrame(Timecode& timecode);
    // The data byte of the timecode's next quarter frame.
    static uint8_t quarterFrameData(const Timecode& timecode);
    // F0 7F 7F 01 01 hh mm ss ff F7.
    static void fullFrameBytes(const Timecode& timecode, uint8_t (&bytes)[10]);

    PMidiOutput* getTimecodeOutput() const { return output_; }
    bool isActive() const { return active_.load(std::memory_order_acquire); }
    Timecode getTimecode() const;

private:
    uint64_t readTimecode(Timecode& out) const;
    // False when a locate replaced the timecode since `generation`.
    bool writeTimecode(const Timecode& in, uint64_t generation);
    void claim() const;
    void unclaim() const { claimed_.clear(std::memory_order_release); }
    void sendQuarterFrame(const Timecode& timecode, double clockTime);
    void sendFullFrame(const Timecode& timecode);

    PMidiOutput* output_; // owned by the device's port list
    mutable std::atomic_flag claimed_;
    Timecode timecode_;
    uint64_t generation_ = 0;
    std::atomic<bool> active_{false};
    TTime lastLocateTime_; // main thread only
    TTimedCallback* pump_ = nullptr;
};

void registerMtcGeneratorClasses();
// The start-up hook "TMTCGenerator": the generator joins the studio, fixed.
void registerMtcGeneratorHooks();
bool startMtcGenerator();

} // namespace lumetra
