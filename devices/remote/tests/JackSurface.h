#pragma once
// A surface on a jackd of the test's own: a client that plays a list of messages into the
// program, the poll that runs the remote's idle passes meanwhile, and the driver's socket of
// a client's port.

#include "devices/core/PMidiPort.h"
#include "devices/midi/POSXMidi.h"
#include "devices/midi/PRemote.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FApplicationHost.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/MidiServices.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumetra::test {

using SurfaceMessage = std::vector<uint8_t>;
using audio::testing::JackOpenLock;
using audio::testing::JackTestServer;

// While it lives, the driver's client opens under a name of this process's own. libjack names a
// client's socket by the client's name alone, not by its server, and every other test's
// driver and every lumetra-cli opens the same name ("Brevant MIDI Client", as a process that
// names no application): one opening beside this test's, on another server, takes its socket
// and the driver's client does not open. The client keeps the name it opened with.
class OwnDriverClientName {
public:
    OwnDriverClientName() : before_(FApplicationHost::getApplicationName())
    {
        FApplicationHost::setApplicationName(("lumetra-surface-test-" + std::to_string(getpid())).c_str());
    }
    ~OwnDriverClientName() { FApplicationHost::setApplicationName(before_.c_str()); }
    OwnDriverClientName(const OwnDriverClientName&) = delete;
    OwnDriverClientName& operator=(const OwnDriverClientName&) = delete;

private:
    std::string before_;
};

// A JACK client that plays a list of short messages from its output, a few each period.
class JackScriptSender {
public:
    JackScriptSender(const JackTestServer& server, const char* name, std::vector<SurfaceMessage> messages)
        : client_(server.openClient(name)), messages_(std::move(messages))
    {
        if (!client_)
            return;
        out_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackScriptSender::process, this);
        jack_activate(client_);
    }
    ~JackScriptSender()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackScriptSender(const JackScriptSender&) = delete;
    JackScriptSender& operator=(const JackScriptSender&) = delete;
    bool ok() const { return client_ && out_; }
    std::string portName() const { return jack_port_name(out_); }
    void start() { playing_.store(true, std::memory_order_release); }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackScriptSender*>(arg);
        void* out = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(out);
        if (!self->playing_.load(std::memory_order_acquire))
            return 0;
        for (jack_nframes_t frame = 0; frame < 8 && self->next_ < self->messages_.size(); ++frame, ++self->next_) {
            const SurfaceMessage& message = self->messages_[self->next_];
            jack_midi_event_write(out, frame, message.data(), message.size());
        }
        return 0;
    }
    jack_client_t* client_;
    jack_port_t* out_ = nullptr;
    std::vector<SurfaceMessage> messages_;
    size_t next_ = 0;
    std::atomic<bool> playing_{false};
};

// Polls, handing the backend's notifications on and running the remote's idle passes.
inline bool pollUntil(PMidiRemote* remote, const std::function<bool()>& condition, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        midi::deliverNotifications();
        if (remote) {
            FMessage pass(PMidiRemote::kIdleMessage);
            remote->handleMessage(&pass);
        }
        FDependencies::getTable().flushDeferred(nullptr);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline PPort* socketNamed(POSXMidi* driver, bool destination, const std::string& prefix)
{
    const int32_t count = destination ? driver->getNumInputs() : driver->getNumOutputs();
    for (int32_t i = 0; i < count; ++i) {
        PPort* port = destination ? driver->getInput(i) : driver->getOutput(i);
        if (std::string(port->getPortName().text()).rfind(prefix, 0) == 0)
            return port;
    }
    return nullptr;
}

// What the driver had when a client's port never became its socket: its sockets, and the
// alert it showed when its own client did not open.
inline std::string driverAccount(POSXMidi* driver, const dialogs::ScriptedAlerts& alerts)
{
    std::string account = " (the driver's sockets:";
    for (int32_t i = 0; i < driver->getNumOutputs(); ++i)
        account += std::string(" from ") + driver->getOutput(i)->getPortName().text();
    for (int32_t i = 0; i < driver->getNumInputs(); ++i)
        account += std::string(" to ") + driver->getInput(i)->getPortName().text();
    for (const dialogs::AlertRecord& record : alerts.records())
        account += "; its alert: " + record.request.message;
    return account + ")";
}

} // namespace lumetra::test
