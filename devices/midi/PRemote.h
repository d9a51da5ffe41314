#pragma once
// Remote-control devices: hardware that moves values of the program and runs its
// commands. PRemote keeps the assignable command buttons, whose assignments live in the
// studio's settings; PMidiRemote talks MIDI through one input and one output. Its input
// arrives on the MIDI thread, which only copies each message into a ring made in advance
// (no lock, no allocation); the main thread's idle pass hands them to the device-specific
// remote in arrival order.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "foundation/containers/CmSpscRing.h"
#include "transport/TTransport.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class PMidiEvent;
class PRemoteCommandButton;

class PRemote : public PDevice {
    LUMETRA_DECLARE_CLASS(PRemote, PDevice)
public:
    static constexpr int32_t kSuspendDocument = 0;
    static constexpr uint32_t kIdleMessage = 1000;
    // Whether any remote takes its input on the idle passes now (the event loop keeps its
    // passes frequent for them).
    static bool anyActive();

    PRemote() : PRemote("") {}
    explicit PRemote(const char* name);
    PRemote(const PRemote&) = delete;
    ~PRemote() override;
    CmObject* clone() const override { return nullptr; }

    // Takes a reference; the order of adding is the order of the settings and the page.
    int32_t addCommandButton(PRemoteCommandButton* button);
    int32_t getCommandButtonCount() const { return int32_t(commandButtons_.size()); }
    PRemoteCommandButton* getCommandButton(int32_t index) const;
    bool isActive() const { return active_; }

    // The page of the "Device Setup" dialog (kind 101) is made above the devices: the
    // views' library installs its maker. Any other kind, or no maker, makes none.
    static constexpr int32_t kSetupPageKind = 101;
    using PageMaker = UView* (*)(PRemote* remote);
    static void setPageMaker(PageMaker maker);
    static PageMaker getPageMaker();
    UView* createView(int32_t kind) override;

    // Reads every button's assignment from the settings; a button without one stores its own.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Only a change of the active project document (reason 0) takes the ports down and up.
    bool suspend(bool reason) override;
    bool resume(bool reason) override;

protected:
    // Message 1000 on every pass of the main thread's loop, through the model's idle hook;
    // without a hook installed nothing arrives.
    void startIdlePasses();
    void stopIdlePasses();

    std::vector<PRemoteCommandButton*> commandButtons_; // retained
    bool active_ = false;
    bool wasActive_ = false;

private:
    bool idleReceiver_ = false;
};

class PMidiRemote : public PRemote, public PMidiInputHandler, public TTransportClient {
    LUMETRA_DECLARE_CLASS(PMidiRemote, PRemote)
public:
    // Messages waiting for the main thread while it cannot take them (a modal loop): beyond
    // this many, further messages wait in one slot that each newer one takes over, so the
    // replaced ones are dropped and counted but the newest (a fader's last position) is
    // always delivered, after everything queued before it. The delivering thread cannot take
    // the oldest out of the ring from under the main thread without a lock.
    static constexpr int32_t kMaxQueued = 4096;
    // System-exclusive messages waiting, and the longest one kept; longer ones are dropped
    // and counted.
    static constexpr int32_t kMaxQueuedSysex = 64;
    static constexpr int32_t kMaxSysexLength = 1020;

    explicit PMidiRemote(const char* name);
    ~PMidiRemote() override;

    PMidiInput* getInputPort() const { return input_; }
    PMidiOutput* getOutputPort() const { return output_; }

    // On the delivering thread: the message's bytes are copied into the ring, nothing more.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    // On the main thread, each queued event in arrival order.
    virtual void processMidiEvent(PMidiEvent* event) = 0;
    virtual void releaseTouchedValues() {}

    bool start() override { return true; }
    bool stop() override;
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    void sendControlChange(int32_t channel, int32_t controller, int32_t value);
    void sendShortMessage(int32_t status, int32_t data1, int32_t data2);
    // The bytes up to and including the first 0xF7.
    void sendSysex(const uint8_t* bytes, int32_t length);

    // Message 1000 (the idle pass) drains the queue.
    bool handleMessage(FMessage* message) override;
    // A remote's values make no automation records.
    void update(CmObject*, int32_t) override {}
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;

    int64_t getDroppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void connectFromSettings();
    void drain();

    struct QueuedMessage {
        uint8_t status = 0; // 0xF0: the next entry of the sysex ring
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        uint8_t data3 = 0;
    };
    struct QueuedSysex {
        int32_t length = 0;
        uint8_t bytes[kMaxSysexLength] = {};
    };

    PMidiInput* input_ = nullptr;   // in the input list
    PMidiOutput* output_ = nullptr; // in the output list
    CmSpscRing<QueuedMessage> messages_{kMaxQueued};
    CmSpscRing<QueuedSysex> sysex_{kMaxQueuedSysex};
    // The newest message past a full ring, packed with kLatestHeld set; 0 when empty. Only the
    // delivering thread fills it and only the main thread empties it, and while it is full
    // nothing enters the ring, so every message in the ring is older than it.
    static constexpr uint64_t kLatestHeld = uint64_t(1) << 32;
    std::atomic<uint64_t> latest_{0};
    std::atomic<int64_t> dropped_{0};
    bool transportClient_ = false;
};

void registerRemoteClasses();

} // namespace lumetra
