#pragma once
// A test JACK MIDI client that plays a keyboard's part in time with JACK's transport: its
// output port ("out") sends each planned message at its frame of the transport while it
// rolls, and reports a capture latency of its own.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/tests/JackTestServer.h"

namespace lumetra::midi::testing {

// A MIDI keyboard on JACK: a client whose output port sends each planned message at its
// frame of JACK's transport while it rolls, its port reporting a capture latency of its own.
class JackKeyboard {
public:
    struct Message {
        jack_nframes_t frame; // of JACK's transport
        uint8_t status;
        uint8_t key;
        uint8_t velocity;
    };
    JackKeyboard(const audio::testing::JackTestServer& server, std::vector<Message> messages, jack_nframes_t latency)
        : client_(server.openClient("keys")), messages_(std::move(messages)), latency_(latency),
          sentAt_(messages_.size(), 0), sentFrame_(messages_.size(), 0)
    {
        if (!client_)
            return;
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
        jack_set_process_callback(client_, &JackKeyboard::process, this);
        jack_set_latency_callback(client_, &JackKeyboard::latency, this);
        jack_activate(client_);
    }
    ~JackKeyboard() { close(); }
    // Leaves the server (before a test kills it).
    void close()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
        client_ = nullptr;
    }
    bool ok() const { return client_ && out_; }
    jack_client_t* client() const { return client_; }
    std::string portName() const { return jack_port_name(out_); }
    size_t sent() const { return next_.load(); }
    // The server's frame time (its graph's clock) at which message n went out, once sent: a
    // transport that slipped against that clock shows in the difference to its frame.
    jack_nframes_t sentAt(size_t n) const { return sentAt_[n]; }
    // The transport frame message n went out at, once sent: its own, or a period's first
    // frame past it when this client missed the period that held it (under a machine's load).
    jack_nframes_t sentFrame(size_t n) const { return sentFrame_[n]; }
    // The capture latency the server reports for the first port this one feeds; -1 while it
    // feeds none.
    int64_t fedCaptureLatency() const
    {
        auto captureLatency = [&](const char* name) {
            jack_latency_range_t range{0, 0};
            if (jack_port_t* port = jack_port_by_name(client_, name))
                jack_port_get_latency_range(port, JackCaptureLatency, &range);
            return range.max;
        };
        const char** fed = jack_port_get_all_connections(client_, out_);
        const int64_t latency = fed && fed[0] ? int64_t(captureLatency(fed[0])) : -1;
        if (fed)
            jack_free(fed);
        return latency;
    }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackKeyboard*>(arg);
        void* buffer = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(buffer);
        jack_position_t position{};
        if (jack_transport_query(self->client_, &position) != JackTransportRolling)
            return 0;
        for (size_t n = self->next_.load(); n < self->messages_.size(); n = self->next_.load()) {
            const Message& m = self->messages_[n];
            if (m.frame >= position.frame + frames)
                break;
            // A message whose frame passed unseen (a relocate) goes at the period's start.
            const jack_nframes_t offset = m.frame > position.frame ? m.frame - position.frame : 0;
            const jack_midi_data_t bytes[3] = {m.status, m.key, m.velocity};
            jack_midi_event_write(buffer, offset, bytes, 3);
            self->sentAt_[n] = jack_last_frame_time(self->client_) + offset;
            self->sentFrame_[n] = position.frame + offset;
            self->next_.store(n + 1);
        }
        return 0;
    }
    static void latency(jack_latency_callback_mode_t mode, void* arg)
    {
        auto* self = static_cast<JackKeyboard*>(arg);
        if (mode != JackCaptureLatency)
            return;
        jack_latency_range_t range{self->latency_, self->latency_};
        jack_port_set_latency_range(self->out_, JackCaptureLatency, &range);
    }
    jack_client_t* client_;
    jack_port_t* out_ = nullptr;
    const std::vector<Message> messages_;
    const jack_nframes_t latency_;
    // Written before next_ counts the message.
    std::vector<jack_nframes_t> sentAt_;
    std::vector<jack_nframes_t> sentFrame_;
    std::atomic<size_t> next_{0};
};

} // namespace lumetra::midi::testing
