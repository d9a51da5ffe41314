#pragma once
// "MTC Reader": the timecode source that makes a transport chase incoming MIDI timecode.
// Quarter frames on "MTC MIDI Input" are assembled into timecodes; after "LockFrames"
// moving ones the transport is started (syncLocate) so that the timecode plays at the
// clock time its piece 0 arrived, kept running while timecode comes, and stopped when it
// drops out or stands still. While not locked, full frames and machine-control locates
// move the displayed position, and machine-control play, stop, forward and rewind drive
// the transport device.
//
// Events arrive on the MIDI input thread, the drop-out timer on the transport's "Timer"
// thread, activation on the main thread: the fields are guarded by a mutex of the reader,
// taken after the transport's locks and never held into the transport or the transport
// device; what a timecode asks of them is collected and done after the mutex is let go.
// Machine-control commands and shown positions reach the transport device through the
// messenger, on the main thread.
//
// The reader also keeps the lock error: where the transport is at each timecode against
// where the timecode says. When it exceeds two frames on four timecodes running, the
// transport is locked again, so a master whose clock runs a little apart is followed.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "devices/core/PMidiPort.h"
#include "devices/midi/PMidiDevice.h"
#include "transport/TTransport.h"

namespace lumetra {

class FMessage;
class PMidiInput;
class TGTransport;
class TRefClock;
struct TTimedCallback;

class TMtcReader : public PMidiDevice, public PMidiInputHandler, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(TMtcReader, PMidiDevice)
public:
    static constexpr const char* kName = "MTC Reader";
    static constexpr const char* kInputName = "MTC MIDI Input";
    static constexpr const char* kSection = "Transport";
    static constexpr int32_t kTimerId = 0;
    static constexpr double kTimerPeriod = 0.05;
    static constexpr int32_t kStandStillCount = 15;
    static constexpr uint32_t kStudioFlags = 5;
    // Lock correction: beyond this many frames on this many timecodes running.
    static constexpr double kRelockFrames = 2.0;
    static constexpr int32_t kRelockRun = 4;
    enum State : int32_t { kIdle = 0, kLocking = 1, kLocked = 3 };

    // Null: the global transport.
    explicit TMtcReader(TGTransport* transport = nullptr);
    ~TMtcReader() override;
    CmObject* clone() const override { return nullptr; }

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    // "SyncActivate", "SyncDeactivate".
    bool handleMessage(FMessage* message) override;
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    // The drop-out timer.
    void onEvent(int32_t id, double seconds) override;

    // Set while a machine-control locate is pending (the master sends locate, then play):
    // full frames are ignored meanwhile.
    static void setMachineLocate(bool on) { machineLocate().store(on, std::memory_order_relaxed); }
    static bool isMachineLocate() { return machineLocate().load(std::memory_order_relaxed); }
    // The transport panel's text for a timecode domain: "Lock 24" ... "Lock 30d".
    static const char* lockText(int32_t domain);

    PMidiInput* getInput() const { return input_; }
    TGTransport& getTransport() const { return *transport_; }
    int32_t getState() const;
    bool isSyncing() const;
    int32_t getRelockCount() const;
    // The last lock error in seconds: the transport's play time at piece 0 minus the
    // position the timecode gave.
    double getLockError() const;

private:
    struct Actions;
    static std::atomic<bool>& machineLocate();
    void startSync();
    void stopSync();
    void handleSysex(PMidiEvent* event, Actions& actions);
    void handleQuarterFrame(uint8_t data, double time, Actions& actions);
    void onTimecode(Actions& actions);
    void setRateCode(int32_t code, Actions& actions);
    double joinTimecode();
    double positionOf(double frames) const; // seconds less the start time, hours folded
    void showPosition(double frames, Actions& actions) const;
    void perform(const Actions& actions);
    // The transport device is driven on the main thread: what the MIDI input thread asks
    // of it is posted to the reader and delivered from there.
    void postToDevice(const char* name, int32_t tag = 0, double seconds = 0.0);
    void deliverToDevice(FMessage* message);

    TGTransport* transport_;
    PMidiInput* input_; // owned by the device's port list
    mutable std::mutex lock_;
    bool syncActive_ = false;
    bool portsActive_ = false;
    bool syncing_ = false;
    int32_t state_ = kIdle;
    TTimedCallback* timer_ = nullptr;
    int32_t ignoreHours_ = 0;
    int32_t lastPiece_ = -1;
    int32_t domain_ = 3;
    int32_t nibble_ = 0;
    int32_t dropOutCounter_ = 0;
    int32_t dropOutTicks_ = 25;
    int32_t lockCounter_ = 0;
    int32_t lockFrames_ = 5;
    int32_t standStillCounter_ = 0;
    bool resync_ = true;
    bool standStillReported_ = false;
    double timecode_ = 0.0; // frames of domain_
    double lastTimecode_ = 0.0;
    double piece0Time_ = 0.0;
    int32_t fields_[5] = {0, 0, 0, 0, 0};
    double lockError_ = 0.0;
    int32_t offRun_ = 0;
    int32_t relocks_ = 0;
};

void registerMtcReaderClasses();
// The start-up hook "TMtcReader": the reader joins the studio, fixed.
void registerMtcReaderHooks();
bool startMtcReader();

} // namespace lumetra
