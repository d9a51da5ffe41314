#pragma once
// A studio device that stands for one MIDI hardware layer: an input socket (an output
// port of the device) per source and an output socket (an input port) per destination,
// each with a port node in the device tree. Output is sent ahead of time: a periodic
// dispatch on the transport's timer thread hands every queued event due within the
// look-ahead to its open output socket, stamped with its own time, so that the platform
// delivers it on time. The platform subclass makes the sockets and talks to the platform;
// this class keeps the timing, the flushes on stop and the user's port names and hide
// flags in the settings.
//
// Lock order: the dispatch lock, then a socket's queue lock. The dispatch lock also keeps
// the port lists still while a pass walks them.

#include <atomic>

#include "devices/core/PDevice.h"
#include "foundation/threads/FLock.h"
#include "transport/TTransport.h"

namespace lumetra {

class PMidiPortNode;
class PPort;
struct TTimedCallback;

class PMidiInterface : public PDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(PMidiInterface, PDevice)
public:
    static constexpr double kDefaultLookAhead = 0.2;
    static constexpr int32_t kDispatchCallbackId = 1;
    static constexpr int32_t kSetupViewKind = 101;

    // "Noname Device".
    PMidiInterface();
    explicit PMidiInterface(const char* name);
    // Leaves the transport if still activated.
    ~PMidiInterface() override;
    CmObject* clone() const override { return nullptr; }

    double getLookAhead() const { return lookAhead_; }
    void setLookAhead(double seconds) { lookAhead_ = seconds; }
    // Serialises dispatch passes and changes of the port lists.
    FLock& getDispatchLock() { return dispatchLock_; }
    // Null while the device is not activated.
    TTimedCallback* getDispatchCallback() const { return dispatchCallback_.load(std::memory_order_acquire); }

    // Joins the transport (client and dispatch every look-ahead / 4 of clock time),
    // activates the ports, applies the stored names and hide flags, then activates the
    // port nodes.
    bool activatePorts() override;
    // The reverse; the ports are deactivated last.
    bool deactivatePorts(bool flag) override;
    // "In " / "Out " + identifier: the port's name; "In Flags " / "Out Flags " +
    // identifier: 1 when hidden. In the section named after the device.
    void saveSettings() override;

    // The PDevice operation under the dispatch lock; a port added gets its port node.
    bool addInput(PPort* port, bool registerPort) override;
    bool addOutput(PPort* port, bool registerPort) override;
    // False for a null port or one without its node; the node goes first.
    bool removeInput(PPort* port) override;
    bool removeOutput(PPort* port) override;
    // The port node of a port of the same name, owner and direction; for a channel 0 to
    // 15 its channel node instead. Null when nothing matches.
    PDeviceNode* findPortNode(const PPort* port, int32_t channel) const;

    // Kind 101: the setup page of the ports.
    UView* createView(int32_t kind) override;
    // "ConnectMidiThru" and "DisconnectMidiThru" ("Input" an output socket, "Output" an
    // input socket, "SourceChannel", "DestinationChannel"); the rest goes to the device.
    bool handleMessage(FMessage* message) override;

    // Transport client: stop sends the note-offs of every output socket.
    bool start() override { return true; }
    bool stop() override;
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    // The periodic dispatch (id 1), at clock time `now`; idle while the transport is
    // driven from outside. With no event queued it rests while the transport is stopped.
    void onEvent(int32_t id, double now) override;

private:
    void applySettings();
    bool addPortNode(PPort* port);
    bool removePortNode(PPort* port);
    void forEachParameterNode(bool activate);

    double lookAhead_ = kDefaultLookAhead;
    std::atomic<TTimedCallback*> dispatchCallback_{nullptr};
    bool joined_ = false;
    FLock dispatchLock_{"FLock"};
};

void registerMidiInterfaceClasses();

} // namespace lumetra
