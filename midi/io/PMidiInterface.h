#pragma once
// A studio device that stands for one MIDI hardware layer: an input socket (an output
// port of the device) per source and an output socket (an input port) per destination.
// Output is sent ahead of time: a periodic dispatch on the transport's timer thread hands
// every queued event due within the look-ahead to its open output socket, stamped with its
// own time, so that the platform delivers it on time. The platform subclass makes the
// sockets and talks to the platform; this class keeps the timing, the locking and the
// user's port names and hide flags in the settings.

#include "devices/core/PDevice.h"
#include "foundation/threads/FLock.h"
#include "transport/TTransport.h"

namespace lumetra {

struct TTimedCallback;

class PMidiInterface : public PDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(PMidiInterface, PDevice)
public:
    static constexpr double kDefaultLookAhead = 0.2;
    static constexpr int32_t kDispatchCallbackId = 1;

    // "Noname Device".
    PMidiInterface();
    explicit PMidiInterface(const char* name);
    // Leaves the transport if still activated.
    ~PMidiInterface() override;
    CmObject* clone() const override { return nullptr; }

    double getLookAhead() const { return lookAhead_; }
    void setLookAhead(double seconds) { lookAhead_ = seconds; }
    // Guards every output socket's queue and every send.
    FLock& getLock() { return lock_; }
    TTimedCallback* getDispatchCallback() const { return dispatchCallback_; }

    // Joins the transport (client and dispatch every look-ahead / 4 of clock time),
    // activates the ports, then applies the stored names and hide flags.
    bool activatePorts() override;
    // The reverse; the ports are deactivated last.
    bool deactivatePorts(bool flag) override;
    // "In " / "Out " + identifier: the port's name; "In Flags " / "Out Flags " +
    // identifier: 1 when hidden. In the section named after the device.
    void saveSettings() override;

    // The port lists change under the interface's lock, so that a dispatch never walks a
    // list being changed.
    bool addInput(PPort* port, bool registerPort) override;
    bool removeInput(PPort* port) override;
    bool addOutput(PPort* port, bool registerPort) override;
    bool removeOutput(PPort* port) override;

    // Transport client: nothing to do here.
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    // The periodic dispatch (id 1), at clock time `now`; idle while the transport is
    // driven from outside.
    void onEvent(int32_t id, double now) override;

private:
    void applySettings();

    double lookAhead_ = kDefaultLookAhead;
    TTimedCallback* dispatchCallback_ = nullptr;
    bool joined_ = false;
    FLock lock_{"FLock"};
};

void registerMidiInterfaceClasses();

} // namespace lumetra
