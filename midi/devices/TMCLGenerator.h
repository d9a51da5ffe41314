#pragma once
// "MIDI Clock Generator": while the transport runs it sends MIDI timing clock (24 per
// quarter note) that follows the tempo map, and Start or Continue, Stop and Song Position
// Pointer as the transport starts, stops and locates. Its output "MIDI Clock Output" is
// wired at activation to the output sockets that "MCLSendPorts" in the "Transport"
// settings names; the sockets queue the stamped messages and transmit them ahead of time,
// so the generator only computes when each clock falls due.
//
// Start, stop and locate come from the transport's command processing and the passes from
// its tick, while activation runs on the main thread: a mutex of its own, always taken
// after the transport's locks and never held into the transport, guards the fields.

#include <cstdint>
#include <mutex>

#include "devices/midi/PMidiDevice.h"
#include "transport/TTransport.h"

namespace lumetra {

class PMidiOutput;
struct TTimedCallback;

class TMCLGenerator : public PMidiDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(TMCLGenerator, PMidiDevice)
public:
    static constexpr const char* kName = "MIDI Clock Generator";
    static constexpr const char* kOutputName = "MIDI Clock Output";
    static constexpr const char* kSection = "Transport";
    static constexpr const char* kSendPortsKey = "MCLSendPorts";
    static constexpr const char* kStartAlwaysKey = "Use MIDI Clock Start Always";
    static constexpr int32_t kStartPass = 0;
    static constexpr int32_t kRunningPass = 1;
    // A sixteenth note, the unit of the song position and the callback's interval.
    static constexpr double kSixteenth = 120.0;
    static constexpr double kTicksPerClock = 20.0;
    static constexpr double kWindowMargin = 0.25;
    static constexpr uint32_t kStudioFlags = 5;

    TMCLGenerator();
    // Leaves the transport if still enabled.
    ~TMCLGenerator() override;
    CmObject* clone() const override { return nullptr; }

    // With send ports: wires the output to them and joins the transport.
    bool activatePorts() override;
    // When enabled: Stop, leaves the transport, unwires.
    bool deactivatePorts(bool flag) override;

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}
    // Id 0: the start pass; any other: a running pass.
    void onEvent(int32_t id, double seconds) override;

    PMidiOutput* getClockOutput() const { return output_; }
    bool isEnabled() const;
    double getClockPosition() const;
    double getLastClockTime() const;

    // "Always Use MIDI Clock Start": the process-wide flag the preference keeps.
    static bool isStartAlways();
    static void setStartAlways(bool on);
    static uint8_t* startAlwaysFlag();

private:
    // Under lock_.
    void sendStatus(uint8_t status, double time, uint8_t data1 = 0, uint8_t data2 = 0);
    void sendStop();
    double clockTimeOf(double ticks) const;

    mutable std::mutex lock_;
    PMidiOutput* output_; // owned by the device's port list
    double clockPosition_ = 0.0;
    double lastClockTime_ = -1.0;
    TTimedCallback* clockCallback_ = nullptr;
    bool enabled_ = false;
};

void registerMidiClockClasses();
// The start-up hook "TMCLGenerator": the preference, then the generator joins the studio.
void registerMidiClockHooks();
bool startMidiClockGenerator();

} // namespace lumetra
