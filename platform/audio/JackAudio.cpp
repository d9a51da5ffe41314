#include "platform/audio/JackAudio.h"

#include <jack/jack.h>
#include <jack/thread.h>
#include <jack/transport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio/BackendSupport.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/jack/JackClients.h"
#include "platform/jack/JackFrameClock.h"
#include "platform/posix/PosixPriorities.h"

namespace lumetra::audio {

namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(20);
// A connection of the device's missing this long while its other end stays was taken away
// (not lost with a client that closes).
constexpr auto kTakenAway = std::chrono::milliseconds(500);

jack_client_t* jackClient(void* client) { return static_cast<jack_client_t*>(client); }



// The library's own messages (a missing server above all) would only alarm the user: every
// failure reaches the caller as a status.
void quietJack(const char*) {}

bool offered(uint32_t channels) {
    return std::find(std::begin(JackAudio::kChannelCounts), std::end(JackAudio::kChannelCounts), channels) !=
           std::end(JackAudio::kChannelCounts);
}

StreamFormat floatFormat(double rate, uint32_t channels) {
    StreamFormat f;
    f.sampleRate = rate;
    f.formatID = kFormatLinearPCM;
    f.formatFlags = kFormatFlagIsFloat | kFormatFlagIsPacked;
    f.bytesPerPacket = f.bytesPerFrame = 4 * channels;
    f.framesPerPacket = 1;
    f.channelsPerFrame = channels;
    f.bitsPerChannel = 32;
    return f;
}

} // namespace

// What the process callback works on, made when the device starts and left alone until it
// stops: the ports, the interleave buffers and the lists the procedures take.
struct JackAudio::Ports {
    std::vector<jack_port_t*> inputs;
    std::vector<jack_port_t*> outputs;
    uint32_t frames = 0;
    std::vector<float> inputSamples;
    std::vector<float> outputSamples;
    std::vector<uint8_t> inputList;
    std::vector<uint8_t> outputList;
    uint32_t lastFrame = 0;
    uint64_t frameTime = 0;  // JACK's 32-bit frame time, unwrapped
    bool first = true;
    uint64_t lastHostTime = 0; // the last period's stamp, which the next must pass
    std::atomic<uint32_t> inputLatency{0};
    std::atomic<uint32_t> outputLatency{0};
};

// The ports registered so far, outputs and inputs; `silenced` the outputs as the device stopped.
struct JackAudio::Registered {
    std::vector<jack_port_t*> ports[2];
    std::vector<jack_port_t*> silenced;
    // The same ports as the latency callback sees them (under `latencyLock_`).
    std::vector<jack_port_t*> latencyPorts[2];
};

JackAudio::JackAudio(JackAudioOptions options)
    : options_(std::move(options)), connectPorts_(options_.connectPorts), registered_(std::make_unique<Registered>()) {
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
    std::string server = options_.serverName;
    if (server.empty())
        if (const char* named = std::getenv("LUMETRA_JACK_SERVER"); named && named[0]) server = named;
    if (!jack::mayOpenClient()) return;
    jack_status_t status{};
    const auto flags = static_cast<jack_options_t>(JackNoStartServer | (server.empty() ? 0 : JackServerName));
    jack_client_t* client = server.empty()
                                ? jack_client_open(options_.clientName.c_str(), flags, &status)
                                : jack_client_open(options_.clientName.c_str(), flags, &status, server.c_str());
    if (!client) return;
    jack::clientOpened();
    client_ = client;
    name_ = jack_get_client_name(client);
    frameClock_ = &jack::JackFrameClock::forServer(server);
    period_.store(jack_get_buffer_size(client));
    rate_.store(jack_get_sample_rate(client));
    jack_set_process_callback(client, &JackAudio::processCallback, this);
    jack_set_xrun_callback(
        client,
        [](void* self) {
            auto* backend = static_cast<JackAudio*>(self);
            backend->xruns_.fetch_add(1, std::memory_order_acq_rel);
            backend->frameClock_->restart();
            backend->overloaded_.store(true, std::memory_order_release);
            return 0;
        },
        this);
    jack_set_buffer_size_callback(
        client,
        [](jack_nframes_t frames, void* arg) {
            auto* self = static_cast<JackAudio*>(arg);
            if (self->period_.exchange(frames, std::memory_order_acq_rel) != frames)
                self->sizeChanged_.store(true, std::memory_order_release);
            return 0;
        },
        this);
    jack_set_sample_rate_callback(
        client,
        [](jack_nframes_t rate, void* arg) {
            auto* self = static_cast<JackAudio*>(arg);
            if (self->rate_.exchange(rate, std::memory_order_acq_rel) != rate)
                self->rateChanged_.store(true, std::memory_order_release);
            return 0;
        },
        this);
    jack_set_sync_callback(
        client,
        [](jack_transport_state_t state, jack_position_t* position, void* arg) -> int {
            return static_cast<JackAudio*>(arg)->syncReady(state == JackTransportStarting, position->frame) ? 1 : 0;
        },
        this);
    jack_set_latency_callback(
        client, [](jack_latency_callback_mode_t mode, void* arg) { static_cast<JackAudio*>(arg)->reportLatency(mode == JackCaptureLatency); },
        this);
    // A connection of one of ours changed, or another client's port came: the watcher takes
    // note of the connections and makes the adopted ones whose other end is back.
    jack_set_port_connect_callback(
        client,
        [](jack_port_id_t, jack_port_id_t, int, void* arg) {
            static_cast<JackAudio*>(arg)->graphChanged_.store(true, std::memory_order_release);
        },
        this);
    jack_set_port_registration_callback(
        client,
        [](jack_port_id_t, int, void* arg) {
            static_cast<JackAudio*>(arg)->graphChanged_.store(true, std::memory_order_release);
        },
        this);
    jack_on_info_shutdown(
        client,
        [](jack_status_t, const char*, void* arg) {
            auto* self = static_cast<JackAudio*>(arg);
            if (self->alive_.exchange(false, std::memory_order_acq_rel)) jack::clientLost();
            self->lost_.store(true, std::memory_order_release);
        },
        this);
    watcher_ = std::thread([this] { watch(); });
}

JackAudio::~JackAudio() {
    if (!client_) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        stopLocked();
    }
    wake_.notify_all();
    watcher_.join();
    jack_client_close(jackClient(client_));
    jack::clientClosed();
}

void JackAudio::releaseLostClient() {
    if (!client_ || alive_.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        stopLocked();
    }
    wake_.notify_all();
    watcher_.join();
    std::lock_guard lock(mutex_);
    jack_client_close(jackClient(client_));
    jack::clientClosed();
    client_ = nullptr;
}

posix::AudioServerPriorities JackAudio::serverPriorities() const {
    posix::AudioServerPriorities server;
    if (!client_) return server;
    jack_client_t* client = jackClient(client_);
    server.present = true;
    // Both answer -1 for a server that does not run in real time.
    server.client = jack_client_real_time_priority(client);
    server.clientMax = jack_client_max_real_time_priority(client);
    server.realTime = jack_is_realtime(client) != 0 && server.client > 0;
    return server;
}

std::string JackAudio::clientName() const { return name_; }

bool JackAudio::isRunning() {
    std::lock_guard lock(mutex_);
    return running_;
}

std::vector<DeviceID> JackAudio::devices() {
    if (!client_) return {};
    return {kDevice};
}

bool JackAudio::ownsObject(ObjectID object) {
    return client_ && (object == kDevice || object == kInputStream || object == kOutputStream);
}

DeviceID JackAudio::defaultOutputDevice() { return device(); }

// --- The process callback ------------------------------------------------------------------------

int JackAudio::processCallback(jack_nframes_t frames, void* self) { return static_cast<JackAudio*>(self)->process(frames); }

int JackAudio::process(uint32_t frames) {
    // Marked busy before the ports are looked at: a stop that took them away waits for this
    // period to end (the server's own wait for it is invisible to this process's threads).
    inside_.fetch_add(1, std::memory_order_seq_cst);
    // First: the clock learns from the moment each period's callback runs.
    const jack::JackFrameClock::Line line = frameClock_->cycle(jackClient(client_));
    const jack_nframes_t frame = jack_last_frame_time(jackClient(client_));
    Ports* p = portsReady_.load(std::memory_order_seq_cst);
    if (p)
        holdLine(p->first, frame, line);
    const jack::JackFrameClock::Line stamps = frameClock_->scheduling(line);
    const double periodHostTime = stamps.hostOf(frame);
    readTransport(frames, uint64_t(std::llround(std::max(periodHostTime, 0.0))), stamps.nanosPerFrame);
    if (p)
        processPorts(*p, frames, periodHostTime, stamps.nanosPerFrame);
    else if (const Registered* silent = silentReady_.load(std::memory_order_seq_cst)) {
        const size_t count = silentCount_.load(std::memory_order_seq_cst);
        for (size_t c = 0; c < count; ++c)
            std::memset(jack_port_get_buffer(silent->silenced[c], frames), 0, sizeof(float) * frames);
    }
    inside_.fetch_sub(1, std::memory_order_release);
    return 0;
}

void JackAudio::holdLine(bool first, uint32_t frame, const jack::JackFrameClock::Line& line) {
    // The engine counts this device's frames from its first period on: its blocks, and JACK
    // MIDI with them, keep to the line of that period.
    using Line = jack::JackFrameClock::Line;
    const Line next = jack::JackFrameClock::follow(first ? Line{} : held_, line, frame);
    if (first || next.frame != held_.frame || next.host != held_.host || next.nanosPerFrame != held_.nanosPerFrame) {
        held_ = next;
        frameClock_->hold(held_);
    }
}

void JackAudio::processPorts(Ports& p, uint32_t frames, double periodHostTime, double nanosPerFrame) {
    const bool fits = frames == p.frames;
    if (!fits) {
        // The period changed under the device: silence until the driver starts it again.
        for (jack_port_t* port : p.outputs)
            std::memset(jack_port_get_buffer(port, frames), 0, sizeof(float) * frames);
        return;
    }
    const auto inputs = static_cast<uint32_t>(p.inputs.size());
    const auto outputs = static_cast<uint32_t>(p.outputs.size());
    for (uint32_t c = 0; c < inputs; ++c) {
        const auto* from = static_cast<const float*>(jack_port_get_buffer(p.inputs[c], frames));
        float* to = p.inputSamples.data() + c;
        for (uint32_t f = 0; f < frames; ++f, to += inputs) *to = from[f];
    }
    std::fill(p.outputSamples.begin(), p.outputSamples.end(), 0.0f);

    // The period's start as the server's frame clock has it, rather than the moment this
    // callback woke or JACK's own frame timer: both wander with the scheduling, and moved
    // every host time the engine maps to samples away from where JACK MIDI puts it.
    const jack_nframes_t frame = jack_last_frame_time(jackClient(client_));
    if (p.first) {
        p.frameTime = frame;
        p.first = false;
    } else {
        p.frameTime += static_cast<uint32_t>(frame - p.lastFrame);
    }
    p.lastFrame = frame;

    const double rate = static_cast<double>(rate_.load(std::memory_order_relaxed));
    TimeStamp now;
    now.sampleTime = static_cast<double>(p.frameTime);
    now.hostTime = uint64_t(std::llround(periodHostTime));
    // The clock starts its line again after an xrun: a stamp that would not pass the last one
    // is the moment this callback runs (or just past the last), so host times rise period by
    // period as their users expect.
    const bool onLine = now.hostTime > p.lastHostTime;
    if (!onLine)
        now.hostTime = std::max(monotonicHostTime(), p.lastHostTime + 1);
    p.lastHostTime = now.hostTime;
    // Frames a host second against the nominal rate: what the clock has measured of the
    // server, so that a follower of these stamps learns the rate with the line itself.
    const double nominalNanos = rate > 0 ? 1e9 / rate : 0;
    now.rateScalar = nanosPerFrame > 0 && nominalNanos > 0 ? nominalNanos / nanosPerFrame : 1.0;
    now.flags = kTimeStampSampleTimeValid | kTimeStampHostTimeValid | kTimeStampRateScalarValid |
                (onLine ? kTimeStampHostTimeOnLine : 0u);
    auto shifted = [&](uint32_t latency, bool later) {
        TimeStamp t = now;
        const auto nanos = static_cast<uint64_t>(latency / rate * 1e9);
        t.sampleTime += later ? latency : -static_cast<double>(latency);
        t.hostTime = later ? t.hostTime + nanos : t.hostTime - std::min(nanos, t.hostTime);
        return t;
    };
    const TimeStamp inputTime = shifted(p.inputLatency.load(std::memory_order_relaxed), false);
    const TimeStamp outputTime = shifted(p.outputLatency.load(std::memory_order_relaxed), true);
    auto* inList = reinterpret_cast<BufferList*>(p.inputList.data());
    auto* outList = reinterpret_cast<BufferList*>(p.outputList.data());
    for (Proc& proc : procs_) {
        if (!proc.started.load(std::memory_order_acquire)) continue;
        if (IOProc call = proc.proc.load(std::memory_order_acquire))
            call(kDevice, &now, inList, &inputTime, outList, &outputTime, proc.clientData.load(std::memory_order_acquire));
    }

    for (uint32_t c = 0; c < outputs; ++c) {
        auto* to = static_cast<float*>(jack_port_get_buffer(p.outputs[c], frames));
        const float* from = p.outputSamples.data() + c;
        for (uint32_t f = 0; f < frames; ++f, from += outputs) to[f] = *from;
    }
    cycles_.fetch_add(1, std::memory_order_acq_rel);
}

// --- The transport ---------------------------------------------------------------------------------

void JackAudio::readTransport(uint32_t frames, uint64_t hostTime, double nanosPerFrame) {
    jack_client_t* client = jackClient(client_);
    jack_position_t position;
    const jack_transport_state_t state = jack_transport_query(client, &position);
    const jack_nframes_t frame = jack_last_frame_time(client);
    const uint64_t periods = transport_.periods.load(std::memory_order_relaxed);
    transportGraphFrame_ = periods == 0 ? frame : transportGraphFrame_ + uint32_t(frame - transportLastFrame_);
    transportLastFrame_ = frame;
    const uint32_t sequence = transport_.sequence.load(std::memory_order_relaxed);
    transport_.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    transport_.state.store(uint32_t(state), std::memory_order_relaxed);
    transport_.frame.store(position.frame, std::memory_order_relaxed);
    transport_.graphFrame.store(transportGraphFrame_, std::memory_order_relaxed);
    transport_.hostTime.store(hostTime, std::memory_order_relaxed);
    transport_.nanosPerFrame.store(nanosPerFrame, std::memory_order_relaxed);
    transport_.heldMoves.store(frameClock_->heldMoves(), std::memory_order_relaxed);
    transport_.period.store(frames, std::memory_order_relaxed);
    transport_.periods.store(periods + 1, std::memory_order_relaxed);
    transport_.sequence.store(sequence + 2, std::memory_order_release);
    jumpCycle(state == JackTransportRolling, position.frame, frames);
}

void JackAudio::setCycleJump(uint64_t left, uint64_t right) {
    const bool fits = right > left && right <= UINT32_MAX;
    cycleJump_.store(fits ? right << 32 | left : 0, std::memory_order_release);
}

// A locate asked for in period P lands in P + 2, which JACK spends "Starting" at the new
// frame; it rolls from there in P + 3. So the locate goes out in the period two before the
// one holding the pass's last frame, to the frame the program writes three periods on. A
// locate that went out is awaited (JACK leaves "Rolling" for it) before another one.
void JackAudio::jumpCycle(bool rolling, uint32_t frame, uint32_t frames) {
    if (jumpWait_ > 0) {
        jumpWait_ = rolling ? jumpWait_ - 1 : 0;
        return;
    }
    const uint64_t cycle = cycleJump_.load(std::memory_order_acquire);
    const uint64_t right = cycle >> 32, left = cycle & UINT32_MAX;
    const uint64_t ahead = 3 * uint64_t(frames);
    // A pass of three periods or less would be jumped again before the locate landed.
    if (!rolling || right <= left + ahead || frame >= right || frame + ahead < right) return;
    jack_transport_locate(jackClient(client_), jack_nframes_t(left + (frame + ahead - right)));
    jumpWait_ = 3;
    cycleJumps_.fetch_add(1, std::memory_order_acq_rel);
}

JackTransportState JackAudio::transportState() const {
    JackTransportState s;
    if (!client_) return s;
    while (!tryTransportState(s)) std::this_thread::yield();
    return s;
}

bool JackAudio::tryTransportState(JackTransportState& s) const noexcept {
    s = {};
    if (!client_) return true;
    const uint32_t before = transport_.sequence.load(std::memory_order_acquire);
    if (before & 1) return false;
    const uint32_t state = transport_.state.load(std::memory_order_relaxed);
    s.frame = transport_.frame.load(std::memory_order_relaxed);
    s.graphFrame = transport_.graphFrame.load(std::memory_order_relaxed);
    s.hostTime = transport_.hostTime.load(std::memory_order_relaxed);
    s.nanosPerFrame = transport_.nanosPerFrame.load(std::memory_order_relaxed);
    s.heldMoves = transport_.heldMoves.load(std::memory_order_relaxed);
    s.period = transport_.period.load(std::memory_order_relaxed);
    s.periods = transport_.periods.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (transport_.sequence.load(std::memory_order_relaxed) != before) return false;
    s.valid = s.periods > 0;
    s.rolling = state == JackTransportRolling;
    s.starting = state == JackTransportStarting;
    s.rate = rate_.load(std::memory_order_relaxed);
    return true;
}

bool JackAudio::startTransport() {
    if (!client_ || !alive_.load(std::memory_order_acquire)) return false;
    jack_transport_start(jackClient(client_));
    return true;
}

bool JackAudio::stopTransport() {
    if (!client_ || !alive_.load(std::memory_order_acquire)) return false;
    jack_transport_stop(jackClient(client_));
    return true;
}

bool JackAudio::locateTransport(uint64_t frame) {
    if (!client_ || !alive_.load(std::memory_order_acquire) || frame > UINT32_MAX) return false;
    return jack_transport_locate(jackClient(client_), jack_nframes_t(frame)) == 0;
}

void JackAudio::holdStart(uint64_t graphFrame, uint64_t frame) {
    // The frame is written between two stores of the period, so that the sync callback, which
    // reads the period on both sides of it, never pairs one hold's period with another's frame.
    rollAt_.store(0, std::memory_order_release);
    heldFrame_.store(frame, std::memory_order_release);
    rollAt_.store(graphFrame + 1, std::memory_order_release);
}

void JackAudio::holdStarts(bool hold) { holdsStarts_.store(hold, std::memory_order_release); }

// Ready at once unless a start is held: then ready in the period before the one to roll from,
// as the server rolls from the period after its clients are ready. A follower's hold is ready
// only for the frame it is for and only on time; without one a follower holds every start.
// It runs on the process thread before the process callback, so the frame is unwrapped as
// that does.
bool JackAudio::syncReady(bool starting, uint64_t frame) {
    const bool follows = holdsStarts_.load(std::memory_order_acquire);
    const uint64_t held = rollAt_.load(std::memory_order_acquire);
    if (held == 0) return !(follows && starting);
    const uint64_t heldFrame = heldFrame_.load(std::memory_order_acquire);
    if (rollAt_.load(std::memory_order_acquire) != held) return false; // a new hold meanwhile
    if (follows && heldFrame != kAnyFrame && heldFrame != frame) return false;
    const jack_nframes_t time = jack_last_frame_time(jackClient(client_));
    const bool known = transport_.periods.load(std::memory_order_relaxed) > 0;
    const uint64_t now = transportGraphFrame_ + uint32_t(time - transportLastFrame_);
    const uint32_t period = period_.load(std::memory_order_relaxed);
    if (known && now + period < held - 1) return false;
    uint64_t expected = held;
    rollAt_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    // Too late to roll on its period: a follower holds on and makes a new hold.
    return !(follows && known && now + period > held - 1);
}

bool JackAudio::setTimebase(JackTimebase* answer) {
    if (!client_ || !alive_.load(std::memory_order_acquire)) return false;
    std::lock_guard hold(timebaseLock_);
    jack_client_t* client = jackClient(client_);
    if (!answer) {
        if (timebase_.exchange(nullptr, std::memory_order_acq_rel)) jack_release_timebase(client);
        return true;
    }
    const bool had = timebase_.exchange(answer, std::memory_order_acq_rel) != nullptr;
    if (had) return true;
    // Unconditional: the user asked for the role, so another master gives it up.
    const int refused = jack_set_timebase_callback(
        client, 0,
        [](jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* arg) {
            auto* self = static_cast<JackAudio*>(arg);
            JackTimebase* timebase = self->timebase_.load(std::memory_order_acquire);
            JackBarPosition bars;
            // The frame is that of the period the answer is shown with.
            const uint64_t frame = position->frame;
            if (!timebase || !timebase->barPosition(frame, position->frame_rate, bars)) {
                position->valid = jack_position_bits_t(position->valid & ~JackPositionBBT);
                return;
            }
            position->valid = jack_position_bits_t(position->valid | JackPositionBBT);
            position->bar = bars.bar;
            position->beat = bars.beat;
            position->tick = bars.tick;
            position->bar_start_tick = bars.barStartTick;
            position->beats_per_bar = bars.beatsPerBar;
            position->beat_type = bars.beatType;
            position->ticks_per_beat = bars.ticksPerBeat;
            position->beats_per_minute = bars.beatsPerMinute;
        },
        this);
    if (refused) timebase_.store(nullptr, std::memory_order_release);
    return refused == 0;
}

// --- Running ---------------------------------------------------------------------------------------

bool JackAudio::anyStarted() const {
    for (const Proc& p : procs_)
        if (p.started.load()) return true;
    return false;
}

void JackAudio::waitForCallbacks() {
    while (inside_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

bool JackAudio::keepPorts(bool isInput, uint32_t count, std::vector<void*>& fresh) {
    jack_client_t* client = jackClient(client_);
    std::vector<jack_port_t*>& kept = registered_->ports[isInput ? 1 : 0];
    while (kept.size() > count) {
        jack_port_t* gone = kept.back();
        {
            std::lock_guard hold(latencyLock_);
            std::vector<jack_port_t*>& told = registered_->latencyPorts[isInput ? 1 : 0];
            told.erase(std::remove(told.begin(), told.end(), gone), told.end());
        }
        jack_port_unregister(client, gone);
        kept.pop_back();
    }
    while (kept.size() < count) {
        const std::string name = (isInput ? "in_" : "out_") + std::to_string(kept.size() + 1);
        jack_port_t* port = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               isInput ? JackPortIsInput : JackPortIsOutput, 0);
        if (!port) return false;
        kept.push_back(port);
        fresh.push_back(port);
        std::lock_guard hold(latencyLock_);
        registered_->latencyPorts[isInput ? 1 : 0].push_back(port);
    }
    return true;
}

Status JackAudio::startLocked() {
    jack_client_t* client = jackClient(client_);
    // JACK plays an output as the client last left it, so every period writes each output
    // (a period left alone would play the last one again). Until the new ports are ready the
    // callback silences the outputs that stay; it lets go of those that go before they go.
    // The list stays published meanwhile: those that stay are silenced in every period.
    const size_t staying = enabled_[0] ? std::min(registered_->ports[0].size(), size_t(channelsOf(false))) : 0;
    if (registered_->silenced.size() > staying) {
        silentCount_.store(staying, std::memory_order_seq_cst);
        waitForCallbacks();
        registered_->silenced.resize(staying);
    }
    auto ports = std::make_unique<Ports>();
    ports->frames = period_.load();
    std::vector<void*> fresh;
    for (const bool isInput : {true, false})
        if (!keepPorts(isInput, enabled_[isInput ? 1 : 0] ? channelsOf(isInput) : 0, fresh)) {
            keepPorts(isInput, 0, fresh);
            return kUnspecified;
        }
    ports->inputs = registered_->ports[1];
    ports->outputs = registered_->ports[0];
    auto makeList = [&](std::vector<uint8_t>& bytes, std::vector<float>& samples, size_t channels) {
        samples.assign(channels * ports->frames, 0.0f);
        bytes.assign(bufferListSize(1), 0);
        auto* list = reinterpret_cast<BufferList*>(bytes.data());
        list->numberBuffers = channels ? 1 : 0;
        list->buffers[0].numberChannels = static_cast<uint32_t>(channels);
        list->buffers[0].dataByteSize = static_cast<uint32_t>(samples.size() * sizeof(float));
        list->buffers[0].data = samples.empty() ? nullptr : samples.data();
    };
    makeList(ports->inputList, ports->inputSamples, ports->inputs.size());
    makeList(ports->outputList, ports->outputSamples, ports->outputs.size());
    cycles_.store(0);
    portsReady_.store(ports.get(), std::memory_order_seq_cst);
    ports_ = std::move(ports);
    // From the ports on, the silence list waits for the next stop, which fills it again while
    // the ports still play. A period that found no ports yet may be about to read it: it goes
    // only once that period has ended.
    waitForCallbacks();
    silentReady_.store(nullptr, std::memory_order_seq_cst);
    if (!active_) {
        if (jack_activate(client) != 0) {
            portsReady_.store(nullptr, std::memory_order_release);
            ports_.reset();
            return kUnspecified;
        }
        active_ = true;
    }
    if (connectsPorts()) {
        // In order, as far as both lists go: a stereo card takes out_1 and out_2. Only ports
        // registered now: those kept keep the connections they have (the user's own).
        auto connect = [&](bool isInput) {
            const char** physical = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsPhysical | (isInput ? JackPortIsOutput : JackPortIsInput));
            if (!physical) return;
            const std::vector<jack_port_t*>& own = isInput ? ports_->inputs : ports_->outputs;
            for (size_t c = 0; c < own.size() && physical[c]; ++c) {
                if (std::find(fresh.begin(), fresh.end(), own[c]) == fresh.end()) continue;
                if (adoptedPorts_.count(jack_port_short_name(own[c]))) continue;  // connected as it was
                if (isInput)
                    jack_connect(client, physical[c], jack_port_name(own[c]));
                else
                    jack_connect(client, jack_port_name(own[c]), physical[c]);
            }
            jack_free(physical);
        };
        connect(true);
        connect(false);
    }
    restoreConnectionsLocked();
    ports_->inputLatency.store(latencyOf(true));
    ports_->outputLatency.store(latencyOf(false));
    running_ = true;
    // From now on the server's process thread runs our callback: our threads take their places
    // below the server's (the thread is the server's, its priority already the client one).
    posix::setAudioServerPriorities(serverPriorities());
    ownsPriorities_ = true;
    return kNoError;
}

void JackAudio::stopLocked() {
    if (!running_) return;
    running_ = false;
    if (ownsPriorities_) {
        ownsPriorities_ = false;
        posix::setAudioServerPriorities({});
    }
    // The client stays active with its ports (a server that is gone has no graph to leave):
    // the outputs play silence until the next start. The silence is ready before the ports
    // go, so that no period in between leaves the outputs as the last one did.
    waitForCallbacks();
    registered_->silenced = registered_->ports[0];
    silentCount_.store(registered_->silenced.size(), std::memory_order_seq_cst);
    silentReady_.store(registered_.get(), std::memory_order_seq_cst);
    portsReady_.store(nullptr, std::memory_order_seq_cst);
    waitForCallbacks();
    frameClock_->release();
    ports_.reset();
}

// The latency JACK reports of one channel (0: the device's first, as the whole side): of the
// device's own port while they exist (its connections decide it), else of the physical port
// it would be connected to. Each channel has its own: inputs connected to different sources
// arrive with different delays.
uint32_t JackAudio::latencyOf(bool isInput, uint32_t channel) {
    if (!client_ || !alive_.load(std::memory_order_acquire)) return 0;
    const auto mode = isInput ? JackCaptureLatency : JackPlaybackLatency;
    const size_t index = channel > 0 ? channel - 1 : 0;
    jack_latency_range_t range{0, 0};
    if (ports_) {
        const std::vector<jack_port_t*>& own = isInput ? ports_->inputs : ports_->outputs;
        if (index >= own.size()) return 0;
        jack_port_get_latency_range(own[index], mode, &range);
        return range.max;
    }
    const char** physical = jack_get_ports(jackClient(client_), nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | (isInput ? JackPortIsOutput : JackPortIsInput));
    if (!physical) return 0;
    size_t count = 0;
    while (physical[count]) ++count;
    if (index < count)
        if (jack_port_t* port = jack_port_by_name(jackClient(client_), physical[index]))
            jack_port_get_latency_range(port, mode, &range);
    jack_free(physical);
    return range.max;
}

void JackAudio::setOutputDelay(uint32_t frames) {
    if (!client_ || outputDelay_.exchange(frames, std::memory_order_acq_rel) == frames) return;
    // The server asks every client again, in its notification thread: ours answers there.
    if (alive_.load(std::memory_order_acquire)) jack_recompute_total_latencies(jackClient(client_));
}

// JACK's rule for a client between its ports: what it reports upstream or downstream is what
// its other side reports plus its own delay. The program's own delay (its master inserts and
// the send returns they wait for) comes after everything that reaches an output, so it goes
// into the outputs' capture latency alone. The outputs' playback latency, which the engine
// reads to place takes and MIDI, stays the downstream's, and the inputs are told theirs
// unchanged (input reaches the outputs through the inserts only while it is monitored).
void JackAudio::reportLatency(bool capture) {
    std::lock_guard hold(latencyLock_);
    const std::vector<jack_port_t*>& outputs = registered_->latencyPorts[0];
    const std::vector<jack_port_t*>& inputs = registered_->latencyPorts[1];
    const std::vector<jack_port_t*>& from = capture ? inputs : outputs;
    const std::vector<jack_port_t*>& to = capture ? outputs : inputs;
    const auto mode = capture ? JackCaptureLatency : JackPlaybackLatency;
    jack_latency_range_t range{0, 0};
    bool first = true;
    for (jack_port_t* port : from) {
        jack_latency_range_t r{0, 0};
        jack_port_get_latency_range(port, mode, &r);
        range.min = first ? r.min : std::min(range.min, r.min);
        range.max = first ? r.max : std::max(range.max, r.max);
        first = false;
    }
    if (capture) {
        const uint32_t own = outputDelay_.load(std::memory_order_acquire);
        range.min += own;
        range.max += own;
    }
    for (jack_port_t* port : to) jack_port_set_latency_range(port, mode, &range);
}

void JackAudio::watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // JACK's threads cannot signal without a lock, so the watcher looks for their flags often.
        wake_.wait_for(lock, kWatchPeriod);
        if (quit_) break;
        if (overloaded_.exchange(false)) notify(false, kDeviceOverload, lock);
        if (lost_.exchange(false)) {
            notify(false, kDeviceIsAlive, lock);
            notify(true, kDeviceIsAlive, lock);
        }
        if (sizeChanged_.exchange(false)) {
            notify(false, kDeviceBufferFrameSize, lock);
            notify(true, kDeviceBufferFrameSize, lock);
        }
        if (rateChanged_.exchange(false)) {
            notify(false, kDeviceStreamFormat, lock);
            notify(true, kDeviceStreamFormat, lock);
        }
        if ((graphChanged_.exchange(false) || !doubtful_.empty()) && alive_.load(std::memory_order_acquire)) {
            restoreConnectionsLocked();
            rememberConnectionsLocked();
        }
        // Connections made since the start change the latency the procedures are told.
        if (ports_) {
            ports_->inputLatency.store(latencyOf(true), std::memory_order_relaxed);
            ports_->outputLatency.store(latencyOf(false), std::memory_order_relaxed);
        }
    }
}

JackAudio::Connections JackAudio::connections() {
    std::lock_guard lock(mutex_);
    return seen_;
}

void JackAudio::adoptConnections(const Connections& connections) {
    std::lock_guard lock(mutex_);
    for (const auto& [own, others] : connections) {
        adoptedPorts_.insert(own);
        if (!others.empty()) pending_[own] = others;
    }
    seen_ = connections;
    graphChanged_.store(true, std::memory_order_release);
}

void JackAudio::restoreConnectionsLocked() {
    if (pending_.empty() || !client_ || !alive_.load(std::memory_order_acquire)) return;
    jack_client_t* client = jackClient(client_);
    for (const bool isInput : {true, false})
        for (jack_port_t* port : registered_->ports[isInput ? 1 : 0]) {
            const auto wanted = pending_.find(jack_port_short_name(port));
            if (wanted == pending_.end()) continue;
            std::vector<std::string>& others = wanted->second;
            for (auto other = others.begin(); other != others.end();) {
                // Not there (yet): its client's registration brings the watcher here again.
                bool made = jack_port_connected_to(port, other->c_str()) != 0;
                if (!made && jack_port_by_name(client, other->c_str())) {
                    const int result = isInput ? jack_connect(client, other->c_str(), jack_port_name(port))
                                               : jack_connect(client, jack_port_name(port), other->c_str());
                    made = result == 0 || result == EEXIST;
                }
                other = made ? others.erase(other) : other + 1;
            }
            if (others.empty()) pending_.erase(wanted);
        }
}

void JackAudio::rememberConnectionsLocked() {
    if (!client_) return;
    jack_client_t* client = jackClient(client_);
    const auto now = std::chrono::steady_clock::now();
    // Those still to be made stay remembered: a server lost again before their client came
    // back hands them on as well.
    Connections next = pending_;
    for (const std::string& own : adoptedPorts_) next.try_emplace(own);
    for (const bool isInput : {true, false})
        for (jack_port_t* port : registered_->ports[isInput ? 1 : 0]) {
            const std::string own = jack_port_short_name(port);
            std::vector<std::string>& others = next[own];
            auto keep = [&](const std::string& other) {
                if (std::find(others.begin(), others.end(), other) == others.end()) others.push_back(other);
            };
            std::vector<std::string> current;
            if (const char** ends = jack_port_get_all_connections(client, port)) {
                for (const char** end = ends; *end; ++end) current.emplace_back(*end);
                jack_free(ends);
            }
            for (const std::string& other : current) {
                keep(other);
                doubtful_.erase({own, other});
            }
            const auto before = seen_.find(own);
            if (before == seen_.end()) continue;
            for (const std::string& other : before->second) {
                if (std::find(current.begin(), current.end(), other) != current.end()) continue;
                if (!jack_port_by_name(client, other.c_str())) {
                    // Gone with its client: made again when that client is back.
                    doubtful_.erase({own, other});
                    std::vector<std::string>& wanted = pending_[own];
                    if (std::find(wanted.begin(), wanted.end(), other) == wanted.end()) wanted.push_back(other);
                    keep(other);
                    continue;
                }
                // A client that closes loses its connections a moment before its ports: only a
                // connection still missing while the other port stays was taken away.
                const auto since = doubtful_.try_emplace({own, other}, now).first;
                if (now - since->second < kTakenAway)
                    keep(other);
                else
                    doubtful_.erase(since);
            }
        }
    seen_ = std::move(next);
}

// Calls the listeners without the lock, so that they may call back into the backend.
void JackAudio::notify(bool isInput, PropertyID property, std::unique_lock<std::mutex>& lock) {
    std::vector<Listener> hearing;
    for (const Listener& l : listeners_)
        if ((l.property == property || l.property == kPropertyWildcard) && l.isInput == isInput) hearing.push_back(l);
    lock.unlock();
    for (const Listener& l : hearing) l.listener(kDevice, 0, isInput, property, l.clientData);
    lock.lock();
}

// --- Device properties ----------------------------------------------------------------------------

namespace {
constexpr char kName[] = "JACK";
constexpr char kMaker[] = "JACK Audio Connection Kit";
} // namespace

Status JackAudio::deviceGetPropertyInfo(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                        uint32_t* size, bool* writable) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    uint32_t bytes = 0;
    bool canWrite = false;
    switch (property) {
    case kDeviceName: bytes = sizeof kName; break;
    case kDeviceMaker: bytes = sizeof kMaker; break;
    case kDeviceLatency:
        if (channel > channelsOf(isInput)) return kUnknownProperty;
        bytes = 4;
        break;
    case kDeviceIsAlive:
    case kDeviceTransportType:
    case kDeviceSafetyOffset:
    case kDeviceBufferFrameSize: bytes = 4; break;
    case kDeviceBufferFrameSizeRange: bytes = sizeof(ValueRange); break;
    case kDeviceClockSources: bytes = 0; break;
    case kDeviceStreams: bytes = 4; break;
    case kDeviceStreamFormat:
    case kDeviceStreamFormatMatch: bytes = sizeof(StreamFormat); break;
    case kDeviceStreamConfiguration: bytes = bufferListSize(1); break;
    case kDeviceStreamUsage:
        bytes = streamUsageSize(1);
        canWrite = true;
        break;
    case kDeviceVolumeScalar:
        if (channel > channelsOf(isInput)) return kUnknownProperty;
        bytes = 4;
        break;
    default: return kUnknownProperty;
    }
    if (size) *size = bytes;
    if (writable) *writable = canWrite;
    return kNoError;
}

Status JackAudio::deviceGetProperty(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                    uint32_t* ioSize, void* data) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    auto copy32 = [&](uint32_t v) { return copyPropertyOut(&v, 4, ioSize, data); };
    const double rate = rate_.load();
    const uint32_t period = period_.load();
    switch (property) {
    case kDeviceName: return copyPropertyOut(kName, sizeof kName, ioSize, data);
    case kDeviceMaker: return copyPropertyOut(kMaker, sizeof kMaker, ioSize, data);
    case kDeviceIsAlive: return copy32(alive_.load() ? 1 : 0);
    case kDeviceTransportType: return copy32(kTransportOther);
    case kDeviceBufferFrameSize: return copy32(period);
    // The device's own latency beside its buffer, as the property means it: the engine adds
    // its one period itself, which JACK's port latency already counts.
    case kDeviceLatency: {
        if (channel > channelsOf(isInput)) return kUnknownProperty;
        const uint32_t total = latencyOf(isInput, channel);
        return copy32(total - std::min(total, period));
    }
    case kDeviceSafetyOffset: return copy32(0);
    case kDeviceBufferFrameSizeRange: {
        const ValueRange r{double(period), double(period)};
        return copyPropertyOut(&r, sizeof r, ioSize, data);
    }
    case kDeviceClockSources:
        if (!ioSize) return kBadPropertySize;
        *ioSize = 0;
        return kNoError;
    case kDeviceStreams: return copy32(isInput ? kInputStream : kOutputStream);
    case kDeviceStreamFormat: {
        const StreamFormat f = floatFormat(rate, channelsOf(isInput));
        return copyPropertyOut(&f, sizeof f, ioSize, data);
    }
    case kDeviceStreamFormatMatch: {
        if (!ioSize || !data || *ioSize < sizeof(StreamFormat)) return kBadPropertySize;
        static_cast<StreamFormat*>(data)->sampleRate = rate;
        *ioSize = sizeof(StreamFormat);
        return kNoError;
    }
    case kDeviceStreamConfiguration: {
        if (!ioSize || !data || *ioSize < bufferListSize(1)) return kBadPropertySize;
        std::memset(data, 0, bufferListSize(1));
        auto* list = static_cast<BufferList*>(data);
        list->numberBuffers = 1;
        list->buffers[0].numberChannels = channelsOf(isInput);
        list->buffers[0].dataByteSize = channelsOf(isInput) * period * 4;
        *ioSize = bufferListSize(1);
        return kNoError;
    }
    case kDeviceStreamUsage: {
        if (!ioSize || !data || *ioSize < streamUsageSize(1)) return kBadPropertySize;
        std::memset(data, 0, streamUsageSize(1));
        auto* usage = static_cast<StreamUsage*>(data);
        usage->numberStreams = 1;
        usage->isEnabled[0] = enabled_[isInput ? 1 : 0];
        *ioSize = streamUsageSize(1);
        return kNoError;
    }
    case kDeviceVolumeScalar: {
        // The studio's levels are the user's: unity, never changed.
        if (channel > channelsOf(isInput)) return kUnknownProperty;
        const float unity = 1.0f;
        return copyPropertyOut(&unity, 4, ioSize, data);
    }
    default: return kUnknownProperty;
    }
}

Status JackAudio::deviceSetProperty(DeviceID id, uint32_t /*channel*/, bool isInput, PropertyID property,
                                    uint32_t size, const void* data) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    if (!data) return kBadPropertySize;
    switch (property) {
    case kDeviceBufferFrameSize: {
        if (size != 4) return kBadPropertySize;
        uint32_t frames = 0;
        std::memcpy(&frames, data, 4);
        // The period belongs to the whole studio: only the server's own is taken.
        return frames == period_.load() ? kNoError : kIllegalOperation;
    }
    case kDeviceStreamUsage: {
        if (size != streamUsageSize(1)) return kBadPropertySize;
        const auto* usage = static_cast<const StreamUsage*>(data);
        if (usage->numberStreams != 1) return kBadPropertySize;
        enabled_[isInput ? 1 : 0] = usage->isEnabled[0] ? 1 : 0;
        return kNoError;
    }
    case kDeviceVolumeScalar: return kIllegalOperation;
    default: return kUnknownProperty;
    }
}

Status JackAudio::deviceAddPropertyListener(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                            DeviceListener listener, void* clientData) {
    if (!listener) return kIllegalOperation;
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    listeners_.push_back({channel, isInput, property, listener, clientData});
    return kNoError;
}

Status JackAudio::deviceRemovePropertyListener(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                               DeviceListener listener) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    const auto before = listeners_.size();
    std::erase_if(listeners_, [&](const Listener& l) {
        return l.channel == channel && l.isInput == isInput && l.property == property && l.listener == listener;
    });
    return listeners_.size() == before ? kIllegalOperation : kNoError;
}

// --- Stream properties ----------------------------------------------------------------------------

Status JackAudio::streamGetPropertyInfo(StreamID stream, uint32_t, PropertyID property, uint32_t* size,
                                        bool* writable) {
    if (!ownsObject(stream) || stream == kDevice) return kBadStream;
    switch (property) {
    case kStreamPhysicalFormat:
        if (size) *size = sizeof(StreamFormat);
        if (writable) *writable = true;
        return kNoError;
    case kStreamPhysicalFormats:
        if (size) *size = static_cast<uint32_t>(std::size(kChannelCounts) * sizeof(StreamFormat));
        if (writable) *writable = false;
        return kNoError;
    default: return kUnknownProperty;
    }
}

Status JackAudio::streamGetProperty(StreamID stream, uint32_t, PropertyID property, uint32_t* ioSize, void* data) {
    if (!ownsObject(stream) || stream == kDevice) return kBadStream;
    std::lock_guard lock(mutex_);
    const double rate = rate_.load();
    switch (property) {
    case kStreamPhysicalFormat: {
        const StreamFormat f = floatFormat(rate, channelsOf(stream == kInputStream));
        return copyPropertyOut(&f, sizeof f, ioSize, data);
    }
    case kStreamPhysicalFormats: {
        if (!ioSize || !data) return kBadPropertySize;
        const auto count = std::min<size_t>(*ioSize / sizeof(StreamFormat), std::size(kChannelCounts));
        auto* out = static_cast<StreamFormat*>(data);
        for (size_t i = 0; i < count; ++i) out[i] = floatFormat(rate, kChannelCounts[i]);
        *ioSize = static_cast<uint32_t>(count * sizeof(StreamFormat));
        return kNoError;
    }
    default: return kUnknownProperty;
    }
}

Status JackAudio::streamSetProperty(StreamID stream, uint32_t, PropertyID property, uint32_t size, const void* data) {
    if (!ownsObject(stream) || stream == kDevice) return kBadStream;
    if (property != kStreamPhysicalFormat) return kUnknownProperty;
    if (!data || size != sizeof(StreamFormat)) return kBadPropertySize;
    std::lock_guard lock(mutex_);
    if (running_) return kIllegalOperation;  // the ports are registered for the running count
    StreamFormat wanted;
    std::memcpy(&wanted, data, sizeof wanted);
    // The rate is the server's: another one is not the device's to give.
    if (wanted.sampleRate != double(rate_.load()) || wanted.formatID != kFormatLinearPCM ||
        !(wanted.formatFlags & kFormatFlagIsFloat) || wanted.bitsPerChannel != 32 || !offered(wanted.channelsPerFrame))
        return kUnsupportedFormat;
    channelsOf(stream == kInputStream) = wanted.channelsPerFrame;
    return kNoError;
}

Status JackAudio::streamAddPropertyListener(StreamID stream, uint32_t, PropertyID, StreamListener listener, void*) {
    if (!ownsObject(stream) || stream == kDevice) return kBadStream;
    // A rate change is heard on the device ('sfmt'); the streams raise nothing of their own.
    return listener ? kNoError : kIllegalOperation;
}

Status JackAudio::streamRemovePropertyListener(StreamID stream, uint32_t, PropertyID, StreamListener) {
    return ownsObject(stream) && stream != kDevice ? kNoError : kBadStream;
}

// --- I/O procedures -------------------------------------------------------------------------------

Status JackAudio::deviceAddIOProc(DeviceID id, IOProc proc, void* clientData) {
    if (!proc) return kIllegalOperation;
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    for (Proc& p : procs_)
        if (p.proc.load() == proc) return kIllegalOperation;
    for (Proc& p : procs_)
        if (!p.proc.load()) {
            p.clientData.store(clientData);
            p.started.store(false);
            p.proc.store(proc);
            return kNoError;
        }
    return kIllegalOperation;
}

Status JackAudio::deviceRemoveIOProc(DeviceID id, IOProc proc) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    for (Proc& p : procs_)
        if (p.proc.load() == proc) {
            p.started.store(false);
            if (!anyStarted()) stopLocked();
            p.proc.store(nullptr);
            return kNoError;
        }
    return kIllegalOperation;
}

Status JackAudio::deviceStart(DeviceID id, IOProc proc) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice || !alive_.load()) return kBadDevice;
    for (Proc& p : procs_)
        if (p.proc.load() == proc) {
            // Started first, so that the first period already reaches it.
            const bool wasStarted = p.started.exchange(true, std::memory_order_acq_rel);
            if (!running_)
                if (Status status = startLocked()) {
                    p.started.store(wasStarted, std::memory_order_release);
                    return status;
                }
            return kNoError;
        }
    return kIllegalOperation;
}

Status JackAudio::deviceStop(DeviceID id, IOProc proc) {
    std::lock_guard lock(mutex_);
    if (!client_ || id != kDevice) return kBadDevice;
    for (Proc& p : procs_)
        if (p.proc.load() == proc) {
            p.started.store(false, std::memory_order_release);
            if (!anyStarted()) stopLocked();
            return kNoError;
        }
    return kIllegalOperation;
}

} // namespace lumetra::audio
