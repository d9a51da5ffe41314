#pragma once
// A test JACK MIDI client: one input port whose every event it keeps with the server frame it
// arrived at, and the frames where the server's timing broke: an xrun it was told of, a
// period its callback was left out of, or a period whose callback ran more than a period
// after the server's frame clock (the server missed a deadline there, and a dummy driver
// starts its timing again from such a period, so that frames after it stand elsewhere to
// host time). The notification of an xrun comes late on a busy machine; the late or missing
// period marks the place itself.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/tests/JackTestServer.h"
#include "platform/jack/JackFrameClock.h"
#include "platform/posix/TMonotonicClock.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace lumetra::midi::testing {

class JackMidiListener {
public:
    struct Event {
        jack_nframes_t frame = 0;
        // The first bytes of the message (a machine-control message whole), and its length.
        std::array<uint8_t, 16> bytes{};
        size_t size = 0;
    };
    static constexpr size_t kRoom = 4096;

    // Server arguments for a test of what a sender sends. In JACK's default asynchronous mode
    // the server starts the next period even when a client has not run in this one (it logs
    // "client = ... was not finished"), and an input port with one connection reads the
    // sender's own buffer, which the sender's next period clears: a listener that a loaded
    // machine runs late loses that period's events, whatever the sender did. A synchronous
    // server waits for every client (up to its time-out) before the next period, so the
    // listener hears everything the sender wrote in each period, however late either runs.
    static std::vector<std::string> senderServerArgs() { return {"-S"}; }

    // `latency`: the playback latency its port reports, as a synthesizer's with a buffer of
    // its own would.
    JackMidiListener(const audio::testing::JackTestServer& server, const char* name, jack_nframes_t latency = 0)
        : client_(server.openClient(name)), latency_(latency)
    {
        if (!client_)
            return;
        port_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (latency_ > 0)
            jack_set_latency_callback(
                client_,
                [](jack_latency_callback_mode_t mode, void* self) {
                    auto* listener = static_cast<JackMidiListener*>(self);
                    if (mode != JackPlaybackLatency)
                        return;
                    jack_latency_range_t range{listener->latency_, listener->latency_};
                    jack_port_set_latency_range(listener->port_, JackPlaybackLatency, &range);
                },
                this);
        jack_set_process_callback(client_, &JackMidiListener::process, this);
        jack_set_xrun_callback(
            client_,
            [](void* self) {
                auto* listener = static_cast<JackMidiListener*>(self);
                listener->xruns_.mark(jack_frame_time(listener->client_));
                return 0;
            },
            this);
        jack_activate(client_);
    }
    ~JackMidiListener()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    JackMidiListener(const JackMidiListener&) = delete;
    JackMidiListener& operator=(const JackMidiListener&) = delete;

    bool ok() const { return client_ && port_; }
    // Periods its callback ran.
    uint64_t periods() const { return periodCount_.load(std::memory_order_acquire); }
    std::string portName() const { return jack_port_name(port_); }
    // The events so far (the process callback publishes each before it counts it).
    std::vector<Event> events() const
    {
        return std::vector<Event>(events_.begin(), events_.begin() + long(count_.load(std::memory_order_acquire)));
    }
    // The frames where the timing broke.
    std::vector<jack_nframes_t> breaks() const
    {
        std::vector<jack_nframes_t> all = late_.frames();
        const std::vector<jack_nframes_t> told = xruns_.frames();
        all.insert(all.end(), told.begin(), told.end());
        return all;
    }
    // How many of `heard` (in order of frames) came before the first break at or after
    // `from` (a break before `from` moved no frame after it).
    static size_t heldBefore(const std::vector<Event>& heard, const std::vector<jack_nframes_t>& breaks,
                             jack_nframes_t from)
    {
        size_t held = heard.size();
        for (jack_nframes_t at : breaks)
            if (int32_t(at - from) >= 0)
                while (held > 0 && int32_t(heard[held - 1].frame - at) >= 0)
                    --held;
        return held;
    }

private:
    // Frames one thread writes and others read.
    struct Marks {
        std::array<jack_nframes_t, 512> at{};
        std::atomic<size_t> count{0};
        void mark(jack_nframes_t frame)
        {
            const size_t n = count.load(std::memory_order_relaxed);
            if (n < at.size()) {
                at[n] = frame;
                count.store(n + 1, std::memory_order_release);
            }
        }
        std::vector<jack_nframes_t> frames() const
        {
            return std::vector<jack_nframes_t>(at.begin(), at.begin() + long(count.load(std::memory_order_acquire)));
        }
    };

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackMidiListener*>(arg);
        const auto now = double(TMonotonicClock::systemNanoseconds());
        const jack_nframes_t start = jack_last_frame_time(self->client_);
        const jack::JackFrameClock::Line line =
            self->clock_.observe(start, now, double(jack_get_sample_rate(self->client_)));
        if (now - line.hostOf(start) > double(frames) * line.nanosPerFrame ||
            (self->periods_ > 0 && start - self->lastStart_ != frames))
            self->late_.mark(start);
        self->lastStart_ = start;
        self->periodCount_.store(++self->periods_, std::memory_order_release);
        void* buffer = jack_port_get_buffer(self->port_, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        size_t n = self->count_.load(std::memory_order_relaxed);
#if defined(__SANITIZE_THREAD__)
        // The buffer was written by the sender's period, which the server ran before this one
        // and handed on through futexes in shared memory that ThreadSanitizer cannot see. A
        // report of it (suppressed or not) is written out inside this callback and holds the
        // server's cycle up long enough to lose what is sent meanwhile: the reads are not
        // checked at all.
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
        for (uint32_t i = 0; i < count && n < kRoom; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            Event& kept = self->events_[n];
            kept.frame = start + event.time;
            kept.size = event.size;
            for (size_t b = 0; b < kept.bytes.size(); ++b)
                kept.bytes[b] = b < event.size ? event.buffer[b] : 0;
            self->count_.store(++n, std::memory_order_release);
        }
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
        return 0;
    }

    jack_client_t* client_;
    jack_nframes_t latency_ = 0;
    jack_port_t* port_ = nullptr;
    jack::JackFrameClock clock_;
    jack_nframes_t lastStart_ = 0;  // the process thread's
    uint64_t periods_ = 0;
    std::atomic<uint64_t> periodCount_{0};
    std::array<Event, kRoom> events_{};
    std::atomic<size_t> count_{0};
    Marks late_;   // the process thread's
    Marks xruns_;  // the notification thread's
};

} // namespace lumetra::midi::testing
