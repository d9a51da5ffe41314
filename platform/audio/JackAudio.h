#pragma once
// The JACK backend of the audio hardware layer: the studio's own server (jackd, or PipeWire
// through its JACK library) as one device, "JACK".
//
// The device is listed only when a running server answers; the program never starts one.
// Everything the studio owns stays the server's: the rate is the server's (the stream
// formats list only it), the block size is the server's period ('fsz#' is that one size and
// a request for another is refused), and 'vold' cannot be written. 'ltnc' is the latency
// JACK reports for the ports; 'saft' is 0; there are no clock sources. The client answers
// the server's latency callback: its outputs' capture latency is its inputs' plus the delay
// the owner sets (`setOutputDelay`), its inputs' playback latency its outputs'.
//
// Ports: the stream format's channel count of inputs "in_1"… and outputs "out_1"…,
// registered when the device first starts with them and kept, with their connections, for the
// client's life (a stop leaves the client active and its outputs silent, so that a patch bay
// that connected the ports as they appeared keeps its connections); a port is registered
// again only after a start without it unregistered it. Unless the owner says otherwise, a
// newly registered port is connected in order to the physical capture and playback ports. The process callback interleaves JACK's
// separate float buffers into the buffers the I/O procedures take (made when the device
// starts) and back, once per period: no allocation, no lock, no I/O. Its sample time is the
// server's frame time; its host time (the monotonic clock's) is where the server's frame
// clock, which JACK MIDI shares, puts the period's first frame.
//
// JACK's transport: the process callback reads it once a period (`jack_transport_query` is
// callable there) and publishes it for any thread (`transportState`); starts, stops and
// locates go to the server from the caller's thread. As timebase master the client answers
// the server's timebase callback, in the process thread, through a `JackTimebase` that the
// owner installs (it may neither lock nor allocate).
//
// Notifications reach the listeners from the backend's watcher thread, never from JACK's
// threads: an xrun raises 'over', the server's shutdown 'livn' (0 from then on), a period
// change 'fsiz' and a rate change 'sfmt'. Until the driver restarts after a period change,
// the device plays silence and calls no procedure.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioHardware.h"
#include "platform/jack/JackFrameClock.h"
#include "platform/posix/PosixPriorities.h"

namespace lumetra::audio {

// JACK's transport as the process callback read it for the last period.
struct JackTransportState {
    bool valid = false;    // at least one period was read
    bool rolling = false;  // JackTransportRolling
    bool starting = false; // JackTransportStarting: waiting for slow clients
    uint64_t frame = 0;    // the transport's frame of the period's first frame
    uint64_t graphFrame = 0; // the period's first frame on the server's clock (unwrapped)
    uint64_t hostTime = 0;   // where the server's frame clock puts that frame (ns, monotonic)
    double nanosPerFrame = 0.0; // the frame clock's measured length of a frame
    double heldMoves = 0.0;     // the clock's held line moves (ns) as hostTime was taken
    uint32_t rate = 0;
    uint32_t period = 0;
    uint64_t periods = 0; // periods read since the client opened
};

// Bars, beats and ticks as a timebase master hands them to the server (bar and beat counted
// from 1, the tick from 0).
struct JackBarPosition {
    int32_t bar = 1;
    int32_t beat = 1;
    int32_t tick = 0;
    double barStartTick = 0.0;
    float beatsPerBar = 4.0f;
    float beatType = 4.0f;
    double ticksPerBeat = 480.0;
    double beatsPerMinute = 120.0;
};

// What the program answers as timebase master: called in the process thread, so it neither
// locks nor allocates; false leaves the position without bars.
class JackTimebase {
public:
    virtual bool barPosition(uint64_t frame, uint32_t rate, JackBarPosition& position) noexcept = 0;

protected:
    ~JackTimebase() = default;
};

struct JackAudioOptions {
    std::string clientName = "Lumetra";
    // The server to ask; empty: LUMETRA_JACK_SERVER, else JACK's default server.
    std::string serverName;
    // Connect the ports to the physical ports when the device starts (the setting
    // "JACK: Connect Ports"; `setConnectPorts` changes it for later starts).
    bool connectPorts = true;
};

class JackAudio : public Backend {
public:
    explicit JackAudio(JackAudioOptions options = {});
    ~JackAudio() override;
    JackAudio(const JackAudio&) = delete;
    JackAudio& operator=(const JackAudio&) = delete;

    // Whether a server answered (else the backend lists no device).
    bool present() const { return client_ != nullptr; }
    // Closes the client when its server went away (the device is then not present): until
    // every such client is closed no client of this process may open on any server.
    void releaseLostClient();
    DeviceID device() const { return present() ? kDevice : 0; }
    // The name the server gave the client (it may add a suffix when the name is taken), kept
    // after a lost client closed; empty when none opened.
    std::string clientName() const;
    // The other ends of each of the device's ports ("client:port"), by the port's own short
    // name ("out_1"), as the server last showed them (a port without any is listed with none).
    using Connections = std::map<std::string, std::vector<std::string>>;
    Connections connections();
    // A backend made for a server that came back takes the lost one's connections: each is
    // made again once both ends are there (its port registered, the other client back, now or
    // later), and a port listed is not connected to the physical ports by itself.
    void adoptConnections(const Connections& connections);
    // What the server says of its real-time priorities; while the device runs, the program's
    // threads follow it (platform/posix/PosixPriorities.h).
    posix::AudioServerPriorities serverPriorities() const;
    bool isRunning();
    // Whether the next start connects the ports to the physical ports; a running device keeps
    // the connections it has.
    void setConnectPorts(bool connect) { connectPorts_.store(connect, std::memory_order_relaxed); }
    bool connectsPorts() const { return connectPorts_.load(std::memory_order_relaxed); }
    // Periods the process callback has run since the device last started.
    uint64_t cycles() const { return cycles_.load(std::memory_order_acquire); }
    // Whether a process callback runs now: what it publishes of its period is then half done.
    bool insideCycle() const { return inside_.load(std::memory_order_seq_cst) != 0; }
    // Xruns the server has reported since the backend opened.
    uint64_t xruns() const { return xruns_.load(std::memory_order_acquire); }
    // The frames the program's own processing delays everything it sends out (its master
    // inserts): reported to the server as the outputs' capture latency above the inputs', so
    // that a client aligning to the program's outputs knows it. The outputs' playback latency,
    // which the device's 'ltnc' reads, does not change with it.
    void setOutputDelay(uint32_t frames);
    uint32_t outputDelay() const { return outputDelay_.load(std::memory_order_acquire); }

    // --- The transport ------------------------------------------------------------------
    // The last period's transport; not valid before the client's first period.
    JackTransportState transportState() const;
    // The same in one try, for a real-time reader: false while the process thread writes it.
    bool tryTransportState(JackTransportState& state) const noexcept;
    // The frame clock of the device's server (never destroyed); null before it opened.
    const jack::JackFrameClock* frameClock() const { return frameClock_; }
    // Requests to the server; they take effect from a coming period. False without a server.
    bool startTransport();
    bool stopTransport();
    bool locateTransport(uint64_t frame);
    // Becomes the timebase master answering through `answer` (kept alive by the caller while
    // installed); null gives the role up. False when the server refuses.
    bool setTimebase(JackTimebase* answer);
    bool isTimebaseMaster() const { return timebase_.load(std::memory_order_acquire) != nullptr; }
    // Holds a coming start of the transport in "Starting" (the client is a slow-sync client)
    // so that the server rolls from the period whose first frame on its clock (unwrapped, as
    // `JackTransportState::graphFrame`) is `graphFrame`: a master that starts its own play
    // on that period plays on JACK's frames. A hold whose period has passed lets go at once,
    // unless the device holds every start (below).
    static constexpr uint64_t kAnyFrame = UINT64_MAX;
    void holdStart(uint64_t graphFrame, uint64_t frame = kAnyFrame);
    // For a follower: every start and every locate of a rolling transport stays in "Starting"
    // until a hold for its transport frame (`holdStart`'s `frame`) lets it roll on its period;
    // a hold for another frame, or one whose period passed, keeps it there (the follower,
    // seeing JACK still starting, holds it again).
    void holdStarts(bool hold);
    bool holdsStarts() const { return holdsStarts_.load(std::memory_order_acquire); }
    // A cycle from transport frame `left` to `right` that the master's transport plays while
    // JACK rolls, or none (`right <= left`). JACK spends the period after a locate
    // "Starting", its frame held, so a locate at the program's jump would leave JACK that
    // period and more behind. The device asks for the locate from its process callback two
    // periods ahead instead, so that the period JACK is "Starting" is the one holding the
    // pass's last frame, and JACK rolls on from the frame the program writes in the period
    // after: the left locator's when the pass is a whole number of periods. A pass of three
    // periods or less is not jumped (it would be jumped again before the locate landed).
    void setCycleJump(uint64_t left, uint64_t right);
    // The jumps the device asked for so far.
    uint64_t cycleJumps() const { return cycleJumps_.load(std::memory_order_acquire); }

    // --- Backend ------------------------------------------------------------------------
    const char* backendName() const override { return "jack"; }
    std::vector<DeviceID> devices() override;
    bool ownsObject(ObjectID object) override;
    DeviceID defaultOutputDevice() override;
    Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                 uint32_t* size, bool* writable) override;
    Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t size,
                             const void* data) override;
    Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                     DeviceListener listener, void* clientData) override;
    Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                        DeviceListener listener) override;
    Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                                 bool* writable) override;
    Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size,
                             const void* data) override;
    Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                     StreamListener listener, void* clientData) override;
    Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                        StreamListener listener) override;
    Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData) override;
    Status deviceRemoveIOProc(DeviceID device, IOProc proc) override;
    Status deviceStart(DeviceID device, IOProc proc) override;
    Status deviceStop(DeviceID device, IOProc proc) override;

    // The channel counts the streams offer, at the server's rate.
    static constexpr uint32_t kChannelCounts[] = {1, 2, 4, 6, 8, 10, 12, 16, 24, 32};
    static constexpr uint32_t kMaxChannels = 32;

    struct Side;
    struct Ports;

private:
    static constexpr DeviceID kDevice = 0x4A410001;  // 'JA' in the top bytes keeps the ids apart
    static constexpr StreamID kInputStream = 0x4A410002;
    static constexpr StreamID kOutputStream = 0x4A410003;
    static constexpr uint32_t kMaxProcs = 8;

    struct Listener {
        uint32_t channel;
        bool isInput;
        PropertyID property;
        DeviceListener listener;
        void* clientData;
    };
    struct Proc {
        std::atomic<IOProc> proc{nullptr};
        std::atomic<void*> clientData{nullptr};
        std::atomic<bool> started{false};
    };

    static int processCallback(uint32_t frames, void* self);
    void readTransport(uint32_t frames, uint64_t hostTime, double nanosPerFrame);
    // The process callback's part of the cycle's jump, for the period JACK reported.
    void jumpCycle(bool rolling, uint32_t frame, uint32_t frames);
    // JACK's sync callback: whether the client is ready to roll from the position.
    bool syncReady(bool starting, uint64_t frame);
    int process(uint32_t frames);
    void holdLine(bool first, uint32_t frame, const jack::JackFrameClock::Line& line);
    void processPorts(Ports& ports, uint32_t frames, double periodHostTime, double nanosPerFrame);
    bool anyStarted() const;
    Status startLocked();
    void stopLocked();
    // The first `count` ports of the kind registered (those past it unregistered); false when
    // JACK refuses one. Newly registered ones are added to `fresh`.
    bool keepPorts(bool isInput, uint32_t count, std::vector<void*>& fresh);
    void waitForCallbacks();
    uint32_t latencyOf(bool isInput, uint32_t channel = 0);
    // JACK's latency callback (its notification thread) for one direction.
    void reportLatency(bool capture);
    uint32_t& channelsOf(bool isInput) { return isInput ? inputChannels_ : outputChannels_; }
    void watch();
    // The adopted connections whose ends are both there made (the lock is held).
    void restoreConnectionsLocked();
    // The registered ports' connections as the server shows them, with those still to be made.
    void rememberConnectionsLocked();
    void notify(bool isInput, PropertyID property, std::unique_lock<std::mutex>& lock);

    JackAudioOptions options_;
    std::atomic<bool> connectPorts_{true};
    void* client_ = nullptr;  // jack_client_t
    std::string name_;        // the client's, as the server gave it
    jack::JackFrameClock* frameClock_ = nullptr;  // the server's
    // The line the device's blocks are stamped with (the process callback's own).
    jack::JackFrameClock::Line held_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::thread watcher_;
    std::vector<Listener> listeners_;
    Proc procs_[kMaxProcs];
    uint32_t inputChannels_ = 2;
    uint32_t outputChannels_ = 2;
    uint32_t enabled_[2] = {1, 1};
    bool running_ = false;
    bool ownsPriorities_ = false; // this device set the threads' server priorities
    std::unique_ptr<Ports> ports_;
    // What the process callback reads: ports_ while the client is active.
    std::atomic<Ports*> portsReady_{nullptr};
    std::atomic<int> inside_{0};  // process callbacks running
    // The registered ports, kept across stops; the outputs the callback silences while the
    // device is stopped (published only then), the first `silentCount_` of them. While the
    // client is active one of the two hand-overs is always published: a period that finds
    // neither would leave the outputs as the last one did.
    struct Registered;
    std::unique_ptr<Registered> registered_;
    std::atomic<const Registered*> silentReady_{nullptr};
    std::atomic<size_t> silentCount_{0};
    // Taken by the latency callback and around changes of the ports it reads, never across a
    // call into the server (which may wait for that callback).
    std::mutex latencyLock_;
    std::atomic<uint32_t> outputDelay_{0};
    bool active_ = false;
    // Under mutex_: the connections last seen, the adopted ones not made yet, and the ports
    // adopted (connected as they were, not to the physical ports).
    Connections seen_;
    Connections pending_;
    std::set<std::string> adoptedPorts_;
    // Connections found missing while their other end is there, and since when.
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> doubtful_;
    // A connection of ours or another client's port came or went (from JACK's threads).
    std::atomic<bool> graphChanged_{true};

    // Set by JACK's threads, read by the watcher.
    std::atomic<bool> alive_{true};
    std::atomic<bool> lost_{false};
    std::atomic<bool> overloaded_{false};
    std::atomic<bool> sizeChanged_{false};
    std::atomic<bool> rateChanged_{false};
    std::atomic<uint32_t> period_{0};
    std::atomic<uint32_t> rate_{0};
    std::atomic<uint64_t> cycles_{0};
    std::atomic<uint64_t> xruns_{0};

    // The transport of the last period, written by the process callback alone (a sequence
    // count, odd while it writes, lets readers take one period's record whole).
    struct TransportRecord {
        std::atomic<uint32_t> sequence{0};
        std::atomic<uint32_t> state{0};
        std::atomic<uint64_t> frame{0};
        std::atomic<uint64_t> graphFrame{0};
        std::atomic<uint64_t> hostTime{0};
        std::atomic<double> nanosPerFrame{0.0};
        std::atomic<double> heldMoves{0.0};
        std::atomic<uint32_t> period{0};
        std::atomic<uint64_t> periods{0};
    };
    TransportRecord transport_;
    uint32_t transportLastFrame_ = 0; // the process callback's own unwrapping of frame times
    uint64_t transportGraphFrame_ = 0;
    std::atomic<JackTimebase*> timebase_{nullptr};
    std::mutex timebaseLock_; // installs and releases, never taken by JACK's threads
    std::atomic<uint64_t> rollAt_{0}; // the held start's period (graph frame + 1), 0 for none
    std::atomic<uint64_t> heldFrame_{kAnyFrame}; // the transport frame it is for
    std::atomic<bool> holdsStarts_{false};
    // The cycle's right locator (high half) and left one (low half) in transport frames.
    std::atomic<uint64_t> cycleJump_{0};
    std::atomic<uint64_t> cycleJumps_{0};
    uint32_t jumpWait_ = 0; // the process callback's periods left to see its locate land
};

} // namespace lumetra::audio
