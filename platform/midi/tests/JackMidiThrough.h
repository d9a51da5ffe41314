#pragma once
// A test JACK MIDI client that passes every event of its input port ("midi_in") to its
// output port ("midi_out") at the same frame, in its own period: a MIDI through port on a
// JACK server, for loops through the server.

#include <jack/jack.h>
#include <jack/midiport.h>

#include "platform/audio/tests/JackTestServer.h"

namespace lumetra::midi::testing {

// Passes every event of its input to its output at the same frame, in its own period.
class JackMidiThrough {
public:
    JackMidiThrough(const audio::testing::JackTestServer& server, const char* name) : client_(server.openClient(name))
    {
        if (!client_)
            return;
        in_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackMidiThrough::process, this);
        jack_activate(client_);
    }
    ~JackMidiThrough()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackMidiThrough(const JackMidiThrough&) = delete;
    JackMidiThrough& operator=(const JackMidiThrough&) = delete;
    bool ok() const { return client_ && in_ && out_; }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackMidiThrough*>(arg);
        void* in = jack_port_get_buffer(self->in_, frames);
        void* out = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(out);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) == 0)
                jack_midi_event_write(out, event.time, event.buffer, event.size);
        }
        return 0;
    }
    jack_client_t* client_;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
};

} // namespace lumetra::midi::testing
