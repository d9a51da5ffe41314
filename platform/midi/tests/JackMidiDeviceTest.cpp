// The JACK MIDI backend on a jackd of each test's own (dummy driver), against a test client
// of JACK's own API; skips without jackd.

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/tests/JackTestServer.h"
#include "platform/jack/JackClients.h"
#include "platform/jack/JackFrameClock.h"
#include "platform/midi/JackMidi.h"

#if defined(__SANITIZE_THREAD__)
// The server hands port buffers from one client's thread to the next through futexes in
// shared memory, which ThreadSanitizer cannot see: the probes' reads and writes of those
// buffers (in their process callbacks, in this file, and in libjack's MIDI calls) would
// all look like races with the backend's.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:JackMidiDeviceTest.cpp\nrace:libjack.so\n";
}
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

// Allocations through operator new on the one thread a test watches.
namespace {
std::atomic<bool> gWatching{false};
std::atomic<pthread_t> gWatched{};
std::atomic<int64_t> gWatchedAllocations{0};

void countAllocation()
{
    if (gWatching.load(std::memory_order_acquire) && pthread_equal(pthread_self(), gWatched.load()))
        gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Out of line as well: inlined, the optimiser sees malloc's block reach the sized delete and
// calls the pair mismatched.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    countAllocation();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Out of line: inlined into callers, a free of what operator new gave looks mismatched.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace lumetra::midi {
namespace {

using audio::testing::JackTestServer;
using audio::testing::countXruns;

uint64_t hostNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

template <class Done>
bool waitFor(Done done, std::chrono::seconds bound = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a poll, not a wait
    }
    return true;
}

// A JACK client of the test's own with a MIDI input and a MIDI output. What reaches the
// input is recorded (frame, offset and the offset the stamp table gives) into room made
// beforehand; the output plays a script, armed from the test, over the periods after.
class MidiProbe {
public:
    struct Heard {
        uint32_t frame = 0;   // absolute frame
        uint32_t offset = 0;  // in its period
        // For a note-on whose note has a stamp: the offsets the server's frame clock gives
        // the stamp 3 µs either side (equal unless it sits on a frame's rounding edge).
        int32_t expectedLow = -1;
        int32_t expectedHigh = -1;
        size_t at = 0;  // bytes in the arena
        size_t size = 0;
    };
    struct Scripted {
        uint32_t period = 0;  // after arming
        uint32_t offset = 0;
        std::vector<uint8_t> bytes;
    };

    MidiProbe(const JackTestServer& server, const char* name)
        : client_(server.openClient(name)), clock_(jack::JackFrameClock::forServer(server.name()))
    {
        if (!client_)
            return;
        in_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        heard_.resize(4096);
        arena_.resize(1 << 18);
        for (auto& s : stampNanos_)
            s.store(0);
        jack_set_process_callback(client_, &MidiProbe::process, this);
        countXruns(client_, xruns_);
        jack_activate(client_);
    }
    ~MidiProbe()
    {
        if (client_)
            ::lumetra::audio::testing::closeTestClient(client_);
    }
    bool ok() const { return client_ && in_ && out_; }
    std::string inName() const { return jack_port_name(in_); }
    std::string outName() const { return jack_port_name(out_); }
    jack_client_t* client() const { return client_; }

    // JACK's time of the note-on `note` carries (0: none).
    // The host time (nanoseconds) a note is stamped with.
    void expectStamp(int note, uint64_t nanos) { stampNanos_[note].store(nanos, std::memory_order_release); }
    // Plays `script` from the next period on; not while one is playing.
    void play(std::vector<Scripted> script)
    {
        written_.assign(script.size(), 0);
        script_ = std::move(script);
        armed_.store(true, std::memory_order_release);
    }
    bool played() const { return playedAll_.load(std::memory_order_acquire); }
    uint32_t playedFrom() const { return playedFrom_.load(std::memory_order_acquire); }
    size_t heardCount() const { return heardCount_.load(std::memory_order_acquire); }
    const Heard& heard(size_t i) const { return heard_[i]; }
    std::vector<uint8_t> bytesOf(const Heard& h) const
    {
        return std::vector<uint8_t>(arena_.begin() + long(h.at), arena_.begin() + long(h.at + h.size));
    }
    size_t maxEventSize() const { return maxEvent_.load(std::memory_order_acquire); }
    uint64_t periods() const { return periods_.load(std::memory_order_acquire); }
    // The absolute frame script entry i went out at (once played).
    uint32_t writtenAt(size_t i) const { return written_[i]; }
    // A server under load skips periods; what crossed a skipped one may be gone.
    uint64_t xruns() const { return xruns_.load(); }

private:
    static int process(jack_nframes_t frames, void* self)
    {
#if defined(__SANITIZE_THREAD__)
        // Suppressed or not, each race on those buffers is a report built inside a period:
        // thousands of them for one long sysex held the cycles up until the server skipped
        // periods, in every run. And JACK cancels a closing client's process thread wherever
        // it is, so a probe closed during a report left ThreadSanitizer's report lock held,
        // and every later report (the backend's, in later cases) waited for it for good. The
        // probe's accesses are not checked at all: nothing that races with them is reported.
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
        const int result = static_cast<MidiProbe*>(self)->run(frames);
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
        return result;
    }

    int run(jack_nframes_t frames)
    {
        const jack_nframes_t start = jack_last_frame_time(client_);
        // A gap in the frame times is a skipped period, reported or not.
        if (periods_.load(std::memory_order_relaxed) > 0 && start != lastStart_ + frames)
            xruns_.fetch_add(1);
        lastStart_ = start;
        void* in = jack_port_get_buffer(in_, frames);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t e{};
            if (jack_midi_event_get(&e, in, i) != 0)
                continue;
            const size_t n = heardCount_.load(std::memory_order_relaxed);
            if (n >= heard_.size() || used_ + e.size > arena_.size())
                break;
            Heard& h = heard_[n];
            h.frame = start + e.time;
            h.offset = e.time;
            if (e.size == 3 && (e.buffer[0] & 0xF0) == 0x90)
                if (const uint64_t nanos = stampNanos_[e.buffer[1] & 0x7F].load(std::memory_order_acquire)) {
                    const jack::JackFrameClock::Line line = clock_.last();
                    const double into = double(int32_t(start - line.frame));
                    h.expectedLow = int32_t(std::floor(line.framesAfter(double(nanos) - 3000) - into + 0.5));
                    h.expectedHigh = int32_t(std::floor(line.framesAfter(double(nanos) + 3000) - into + 0.5));
                }
            std::memcpy(arena_.data() + used_, e.buffer, e.size);
            h.at = used_;
            h.size = e.size;
            used_ += e.size;
            heardCount_.store(n + 1, std::memory_order_release);
        }
        void* out = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(out);
        if (maxEvent_.load(std::memory_order_relaxed) == 0)
            maxEvent_.store(jack_midi_max_event_size(out), std::memory_order_release);
        if (armed_.exchange(false, std::memory_order_acq_rel)) {
            playing_ = true;
            period_ = 0;
            playedFrom_.store(start, std::memory_order_release);
        }
        if (playing_) {
            bool more = false;
            for (size_t i = 0; i < script_.size(); ++i) {
                const Scripted& s = script_[i];
                if (s.period == period_) {
                    jack_midi_event_write(out, s.offset, s.bytes.data(), s.bytes.size());
                    written_[i] = start + s.offset;
                }
                more |= s.period > period_;
            }
            ++period_;
            if (!more) {
                playing_ = false;
                playedAll_.store(true, std::memory_order_release);
            }
        }
        periods_.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::vector<Heard> heard_;
    std::vector<uint8_t> arena_;
    size_t used_ = 0;
    std::atomic<size_t> heardCount_{0};
    jack::JackFrameClock& clock_;  // the server's, which the backend places packets by
    std::atomic<uint64_t> stampNanos_[128];
    std::atomic<size_t> maxEvent_{0};
    std::vector<Scripted> script_;
    std::vector<uint32_t> written_;
    std::atomic<uint64_t> xruns_{0};
    jack_nframes_t lastStart_ = 0;
    std::atomic<bool> armed_{false};
    bool playing_ = false;
    uint32_t period_ = 0;
    std::atomic<uint32_t> playedFrom_{0};
    std::atomic<bool> playedAll_{false};
    std::atomic<uint64_t> periods_{0};
};

EndpointRef endpointNamed(JackMidi& midi, bool source, const std::string& name)
{
    const int32_t n = source ? midi.getNumberOfSources() : midi.getNumberOfDestinations();
    for (int32_t i = 0; i < n; ++i) {
        const EndpointRef e = source ? midi.getSource(i) : midi.getDestination(i);
        std::string got;
        if (midi.getStringProperty(e, Property::name, &got) == kStatusOk && got == name)
            return e;
    }
    return 0;
}

// A list of packets, built into room of its own.
struct Packets {
    std::vector<uint8_t> room = std::vector<uint8_t>(70000);
    PacketListBuilder builder{room.data(), room.size()};
    Packets& add(uint64_t stamp, std::vector<uint8_t> bytes)
    {
        EXPECT_TRUE(builder.add(stamp, bytes.data(), uint16_t(bytes.size())));
        return *this;
    }
    PacketList list() const { return builder.list(); }
};

std::vector<uint8_t> sysex(size_t size)
{
    std::vector<uint8_t> bytes(size);
    bytes.front() = 0xF0;
    for (size_t i = 1; i + 1 < size; ++i)
        bytes[i] = uint8_t((i * 7 + i / 128) & 0x7F);
    bytes.back() = 0xF7;
    return bytes;
}

struct Received {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> packets;
    std::vector<void*> connections;
    // Set once the port's dispose returned: a delivery after it counts here.
    bool disposed = false;
    size_t afterDispose = 0;

    static void read(const PacketList& list, void* self, void* connection)
    {
        auto* r = static_cast<Received*>(self);
        std::lock_guard guard(r->lock);
        if (r->disposed)
            ++r->afterDispose;
        Packet p;
        for (bool more = list.first(p); more; more = list.next(p)) {
            r->packets.emplace_back(p.timeStamp, std::vector<uint8_t>(p.data, p.data + p.length));
            r->connections.push_back(connection);
        }
        r->changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return packets.size() >= count; });
    }
};

// Runs of a timed test; one in which the server skipped a period is made again.
constexpr int kAttempts = 5;

class JackMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUMETRA_NEED_JACK(server_);
        midi_ = std::make_unique<JackMidi>(server_.name());
        {
            const audio::testing::JackOpenLock opening; // the program's client is "Lumetra" in other tests too
            ASSERT_EQ(kStatusOk, midi_->clientCreate("Lumetra", &JackMidiTest::notified, this, &client_));
        }
    }
    void TearDown() override
    {
        if (midi_ && client_) {
            const audio::testing::JackOpenLock closing; // its close removes the socket of its name
            EXPECT_EQ(kStatusOk, midi_->clientDispose(client_));
        }
        midi_.reset();
    }
    static void notified(const Notification& n, void* self)
    {
        if (n.messageID == kNotifySetupChanged)
            static_cast<JackMidiTest*>(self)->setupChanges_++;
    }

    // Read procedures' targets, which outlive the client whose ports call them.
    Received& receiver() { return *received_.emplace_back(std::make_unique<Received>()); }

    JackTestServer server_;
    std::vector<std::unique_ptr<Received>> received_;
    std::unique_ptr<JackMidi> midi_;
    ClientRef client_ = 0;
    int setupChanges_ = 0;
};

TEST_F(JackMidiTest, PacketsLandOnTheFramesTheirStampsMapTo)
{
    // A server that skipped a period meanwhile (a loaded machine) has moved its clock and
    // lost what crossed the period: such a run says nothing, and is made again.
    for (int attempt = 0;; ++attempt) {
        if (attempt == kAttempts)
            GTEST_SKIP() << "the server skipped periods or did not connect in every run";
        MidiProbe probe(server_, ("receiver" + std::to_string(attempt)).c_str());
        ASSERT_TRUE(probe.ok());
        // A port of each run's own: what a spoilt run queued does not reach the next.
        PortRef out = 0;
        ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, ("Out" + std::to_string(attempt)).c_str(), &out));
        const EndpointRef to = endpointNamed(*midi_, false, probe.inName());
        ASSERT_NE(0u, to);
        // The connection made by the first send is in place before the timed packets go.
        ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, {0xB0, 0x7B, 0x00}).list()));
        // A server too loaded to connect the ports within the bound says nothing of the
        // frames either: the run is made again, as after a skipped period.
        const bool connected = waitFor([&] { return probe.heardCount() >= 1; });
        if (!connected) {
            ASSERT_EQ(kStatusOk, midi_->portDispose(out));
            continue;
        }

        // Stamps on the server clock's frame grid: the next period's first frame, then 10 ms
        // (480 frames), 10 ms and a frame, and 1 s ahead.
        const jack::JackFrameClock::Line line = jack::JackFrameClock::forServer(server_.name()).last();
        const jack_nframes_t reference = jack_frame_time(probe.client()) + 1;
        auto hostAt = [&](double frames) {
            return uint64_t(std::llround(line.hostOf(reference) + frames * line.nanosPerFrame));
        };
        const double ahead[] = {480.0, 481.0, 48000.0};
        const int notes[] = {60, 61, 62};
        Packets packets;
        for (int i = 0; i < 3; ++i) {
            probe.expectStamp(notes[i], hostAt(ahead[i]));
            packets.add(hostAt(ahead[i]), {0x90, uint8_t(notes[i]), 0x40});
        }
        if (hostNow() >= hostAt(432.0)) {
            ASSERT_EQ(kStatusOk, midi_->portDispose(out));
            continue;  // too slow to send ahead
        }
        ASSERT_EQ(kStatusOk, midi_->send(out, to, packets.list()));
        // A skipped period ends the run at once: what crossed it may never come.
        const bool all = waitFor([&] { return probe.heardCount() >= 4 || probe.xruns() > 0; }) && probe.heardCount() >= 4;
        if (probe.xruns() > 0) {
            ASSERT_EQ(kStatusOk, midi_->portDispose(out));
            continue;
        }
        ASSERT_TRUE(all);

        std::vector<MidiProbe::Heard> notesHeard;
        for (size_t i = 1; i < probe.heardCount(); ++i)
            notesHeard.push_back(probe.heard(i));
        ASSERT_EQ(3u, notesHeard.size());
        for (size_t i = 0; i < 3; ++i) {
            const MidiProbe::Heard& h = notesHeard[i];
            EXPECT_EQ(std::vector<uint8_t>({0x90, uint8_t(notes[i]), 0x40}), probe.bytesOf(h));
            // A stamp within the 3-us tolerance of the period's start may lie just before it on
            // the line; it then belongs at the period's first frame.
            ASSERT_GE(h.expectedHigh, 0) << "note " << i;
            const int32_t low = std::max(h.expectedLow, 0);
            if (low == h.expectedHigh) {
                EXPECT_EQ(uint32_t(low), h.offset) << "note " << i;
            } else {
                EXPECT_TRUE(h.offset == uint32_t(low) || h.offset == uint32_t(h.expectedHigh)) << "note " << i;
            }
        }
        // JACK's clock follows the driver's wake-ups, which a loaded machine delays: 10 ms and
        // 1 s of host time stand near 480 and 48000 frames, not at them.
        EXPECT_NEAR(double(reference + 480), double(notesHeard[0].frame), 240.0);
        // A frame apart; where a period's start falls between them, each lies on its own
        // period's line (checked above), which the clock may have moved by a frame.
        const jack_nframes_t period = jack_get_buffer_size(probe.client());
        if (notesHeard[0].frame / period == notesHeard[1].frame / period)
            EXPECT_EQ(notesHeard[0].frame + 1, notesHeard[1].frame);
        else
            EXPECT_NEAR(double(notesHeard[0].frame + 1), double(notesHeard[1].frame), 1.0);
        EXPECT_NEAR(double(reference + 48000), double(notesHeard[2].frame), 4800.0);
        ASSERT_EQ(kStatusOk, midi_->portDispose(out));
        break;
    }
}

TEST_F(JackMidiTest, LatePacketsGoAtTheStartOfThePeriodAndSysexArrivesWhole)
{
  for (int attempt = 0;; ++attempt) {
    if (attempt == kAttempts)
        GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
    MidiProbe probe(server_, ("receiver" + std::to_string(attempt)).c_str());
    ASSERT_TRUE(probe.ok());
    PortRef out = 0;
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, ("Out" + std::to_string(attempt)).c_str(), &out));
    const EndpointRef to = endpointNamed(*midi_, false, probe.inName());
    ASSERT_NE(0u, to);
    ASSERT_TRUE(waitFor([&] { return probe.maxEventSize() > 0; }));
    const size_t bufferRoom = probe.maxEventSize();

    // A second late, "now", and sysex of 3000 bytes and of more than a period's buffer holds.
    const std::vector<uint8_t> small = sysex(3000);
    const size_t bigSize = bufferRoom + 1000;
    ASSERT_LE(bigSize, 65535u) << "a packet holds 65535 bytes at most";
    const std::vector<uint8_t> big = sysex(bigSize);
    const uint64_t late = hostNow() - 1000000000u;
    ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(late, {0x90, 0x30, 0x01}).add(0, {0x90, 0x31, 0x01}).list()));
    ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, small).list()));
    ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, big).list()));
    const auto whole = [&] {
        size_t bytes = 0;
        for (size_t i = 0; i < probe.heardCount(); ++i)
            bytes += probe.heard(i).size;
        return bytes >= 6 + small.size() + big.size();
    };
    // A skipped period ends the run at once: what crossed it is gone and never comes.
    const bool all = waitFor([&] { return whole() || probe.xruns() > 0; }) && whole();
    // Each run's port goes at its end, what it still holds with it, before its probe does.
    if (probe.xruns() > 0) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(out));
        continue;
    }
    ASSERT_TRUE(all);

    ASSERT_GE(probe.heardCount(), 4u);
    EXPECT_EQ(0u, probe.heard(0).offset);
    EXPECT_EQ(0u, probe.heard(1).offset);
    EXPECT_EQ(std::vector<uint8_t>({0x90, 0x30, 0x01}), probe.bytesOf(probe.heard(0)));
    EXPECT_EQ(std::vector<uint8_t>({0x90, 0x31, 0x01}), probe.bytesOf(probe.heard(1)));
    EXPECT_EQ(small, probe.bytesOf(probe.heard(2)));
    // The big one in pieces, none of it lost, the rest at the start of the next period.
    std::vector<uint8_t> joined;
    for (size_t i = 3; i < probe.heardCount(); ++i) {
        const auto piece = probe.bytesOf(probe.heard(i));
        joined.insert(joined.end(), piece.begin(), piece.end());
        if (i > 3) {
            EXPECT_EQ(0u, probe.heard(i).offset);
        }
    }
    EXPECT_GT(probe.heardCount(), 4u);
    EXPECT_EQ(big, joined);
    ASSERT_EQ(kStatusOk, midi_->portDispose(out));
    break;
  }
}

TEST_F(JackMidiTest, ASendTheRingCannotHoldIsRefusedWhole)
{
    PortRef out = 0;
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, "Out", &out));
    MidiProbe probe(server_, "receiver");
    ASSERT_TRUE(probe.ok());
    const EndpointRef to = endpointNamed(*midi_, false, probe.inName());
    ASSERT_NE(0u, to);
    // Far in the future, so that nothing leaves the ring meanwhile: the ring holds
    // kRingBytes, each packet 12 bytes more than its own.
    const uint64_t later = hostNow() + 3600ull * 1000000000u;
    const size_t each = 60000;
    size_t queued = 0;
    while (queued + 12 + each <= JackMidi::kRingBytes) {
        ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(later, sysex(each)).list()));
        queued += 12 + each;
    }
    const size_t left = JackMidi::kRingBytes - queued;
    ASSERT_GT(left, 12u);
    EXPECT_EQ(kStatusServerFailed, midi_->send(out, to, Packets().add(later, sysex(left - 12 + 1)).list()));
    EXPECT_EQ(kStatusOk, midi_->send(out, to, Packets().add(later, sysex(left - 12)).list()));
    EXPECT_EQ(kStatusServerFailed, midi_->send(out, to, Packets().add(later, {0xF8}).list()));
}

// One output sending to two synthesizers: each hears what was sent to it and nothing sent to
// the other, in order; the second destination has a port of the output's name with a number,
// connected to it alone. The client's last free slot takes one more destination; past it a
// send fails, and a slot given back lets it through.
TEST_F(JackMidiTest, ASendReachesItsDestinationAlone)
{
    for (int attempt = 0;; ++attempt) {
        if (attempt == kAttempts)
            GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
        const std::string run = std::to_string(attempt);
        MidiProbe first(server_, ("first" + run).c_str());
        MidiProbe second(server_, ("second" + run).c_str());
        MidiProbe third(server_, ("third" + run).c_str());
        ASSERT_TRUE(first.ok() && second.ok() && third.ok());
        PortRef out = 0;
        ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, "Out", &out));
        std::vector<PortRef> others;
        // Each run's ports go at its end (they take all of the client's slots).
        const auto disposeAll = [&] {
            bool disposed = midi_->portDispose(out) == kStatusOk;
            for (PortRef other : others)
                disposed = midi_->portDispose(other) == kStatusOk && disposed;
            EXPECT_TRUE(disposed);
        };
        // The client's other ports take all slots but the output's and one more.
        for (int i = 0; i + 2 < JackMidi::kMaxPorts; ++i) {
            PortRef other = 0;
            ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, ("Other " + std::to_string(i)).c_str(), &other));
            others.push_back(other);
        }
        const EndpointRef toFirst = endpointNamed(*midi_, false, first.inName());
        const EndpointRef toSecond = endpointNamed(*midi_, false, second.inName());
        const EndpointRef toThird = endpointNamed(*midi_, false, third.inName());
        ASSERT_TRUE(toFirst && toSecond && toThird);
        const auto sendNote = [&](EndpointRef to, uint8_t key) {
            Packets packets;
            packets.add(0, {0x90, key, 0x40});
            return midi_->send(out, to, packets.list());
        };
        const auto xruns = [&] { return first.xruns() + second.xruns() + third.xruns(); };
        const uint64_t xrunsBefore = xruns();
        ASSERT_EQ(kStatusOk, sendNote(toFirst, 60));
        ASSERT_EQ(kStatusOk, sendNote(toSecond, 70));
        ASSERT_EQ(kStatusOk, sendNote(toFirst, 61));
        ASSERT_EQ(kStatusOk, sendNote(toSecond, 71));
        EXPECT_EQ(kStatusServerFailed, sendNote(toThird, 80)) << "no slot is left";
        ASSERT_EQ(kStatusOk, midi_->portDispose(others.back()));
        others.pop_back();
        ASSERT_EQ(kStatusOk, sendNote(toThird, 80));
        const auto skipped = [&] { return xruns() > xrunsBefore; };
        // A skipped period ends the run at once: a note that crossed it never comes.
        const auto heard = [&] { return first.heardCount() >= 2 && second.heardCount() >= 2 && third.heardCount() >= 1; };
        const bool all = waitFor([&] { return heard() || skipped(); }) && heard();
        if (skipped()) {
            disposeAll();
            continue;
        }
        ASSERT_TRUE(all);
        // What went astray would have come by now: a period after the last one heard.
        const uint64_t until = first.periods() + 2;
        ASSERT_TRUE(waitFor([&] { return first.periods() >= until; }));
        const auto keys = [](const MidiProbe& probe) {
            std::vector<int> heard;
            for (size_t i = 0; i < probe.heardCount(); ++i)
                heard.push_back(probe.bytesOf(probe.heard(i)).at(1));
            return heard;
        };
        EXPECT_EQ(keys(first), std::vector<int>({60, 61}));
        EXPECT_EQ(keys(second), std::vector<int>({70, 71}));
        EXPECT_EQ(keys(third), std::vector<int>({80}));
        const std::string own = midi_->jackPortName(out);
        jack_client_t* jack = first.client();
        const auto connections = [&](const std::string& name) {
            std::vector<std::string> to;
            if (const char** names = jack_port_get_all_connections(jack, jack_port_by_name(jack, name.c_str()))) {
                for (const char** n = names; *n; ++n)
                    to.emplace_back(*n);
                jack_free(names);
            }
            return to;
        };
        EXPECT_EQ(connections(own), std::vector<std::string>({first.inName()}));
        EXPECT_EQ(connections(own + " 2"), std::vector<std::string>({second.inName()}));
        EXPECT_EQ(connections(own + " 3"), std::vector<std::string>({third.inName()}));
        // The output goes with every port it made.
        ASSERT_EQ(kStatusOk, midi_->portDispose(out));
        EXPECT_EQ(jack_port_by_name(jack, (own + " 2").c_str()), nullptr);
        EXPECT_EQ(jack_port_by_name(jack, (own + " 3").c_str()), nullptr);
        for (PortRef other : others)
            ASSERT_EQ(kStatusOk, midi_->portDispose(other));
        break;
    }
}

// A port or client closed right after a send (a program quitting at the end of a play) still
// sends what it queued: what is due at once, what is ahead of its time now, in order.
TEST_F(JackMidiTest, WhatAPortHoldsGoesOutBeforeItOrItsClientCloses)
{
    MidiProbe probe(server_, "receiver");
    ASSERT_TRUE(probe.ok());
    for (const bool wholeClient : {false, true}) {
        SCOPED_TRACE(wholeClient ? "the client closes" : "the port closes");
        ClientRef client = client_;
        if (wholeClient) {
            ASSERT_EQ(kStatusOk, midi_->clientCreate("Closing", nullptr, nullptr, &client));
        }
        PortRef out = 0;
        ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client, "Out", &out));
        const EndpointRef to = endpointNamed(*midi_, false, probe.inName());
        ASSERT_NE(0u, to);
        const size_t before = probe.heardCount();
        const uint64_t later = hostNow() + 3600ull * 1000000000u;
        ASSERT_EQ(kStatusOk, midi_->send(out, to,
                                         Packets()
                                             .add(0, {0x90, 0x3C, 0x40})
                                             .add(later, {0x80, 0x3C, 0x00})
                                             .add(later + 1, sysex(3000))
                                             .list()));
        ASSERT_EQ(kStatusOk, wholeClient ? midi_->clientDispose(client) : midi_->portDispose(out));
        ASSERT_TRUE(waitFor([&] { return probe.heardCount() >= before + 3; })) << probe.heardCount() - before;
        EXPECT_EQ(std::vector<uint8_t>({0x90, 0x3C, 0x40}), probe.bytesOf(probe.heard(before)));
        EXPECT_EQ(std::vector<uint8_t>({0x80, 0x3C, 0x00}), probe.bytesOf(probe.heard(before + 1)));
        EXPECT_EQ(sysex(3000), probe.bytesOf(probe.heard(before + 2)));
        EXPECT_EQ(before + 3, probe.heardCount());
    }
}

// Ports closed one after another while the server's process callback carries them both ways
// (a user closing ports during a play): each input's read procedure is called no more once
// its dispose returned, and what each output queued reaches its destination whole and in
// order before its dispose returns.
TEST_F(JackMidiTest, PortsDisposedWhileTheyCarryBothWaysLeaveNothingBehind)
{
    MidiProbe source(server_, "source");
    MidiProbe listener(server_, "listener");
    ASSERT_TRUE(source.ok() && listener.ok());
    const EndpointRef from = endpointNamed(*midi_, true, source.outName());
    const EndpointRef to = endpointNamed(*midi_, false, listener.inName());
    ASSERT_TRUE(from && to);
    // A note in every other period (periods that hear something and periods that hear
    // nothing), over more periods than the ports' lives take.
    std::vector<MidiProbe::Scripted> script;
    constexpr uint32_t kPeriods = 6000;
    for (uint32_t p = 0; p < kPeriods; p += 2)
        script.push_back({p, 0, {0x90, uint8_t(p & 0x7F), 0x40}});
    source.play(script);
    ASSERT_TRUE(waitFor([&] { return source.periods() > 0 && source.playedFrom() != 0; }));

    constexpr int kPorts = 24;
    std::vector<Received*> readers;
    std::vector<size_t> heardAtDispose;
    uint32_t sent = 0;
    for (int i = 0; i < kPorts && !source.played(); ++i) {
        Received& received = receiver();
        readers.push_back(&received);
        PortRef in = 0;
        PortRef out = 0;
        ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, ("In" + std::to_string(i)).c_str(), &Received::read,
                                                    &received, &in));
        ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, ("Out" + std::to_string(i)).c_str(), &out));
        ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, from, nullptr));
        // Numbered notes, the last ones queued as the port goes.
        const uint32_t first = sent;
        for (int n = 0; n < 3; ++n, ++sent)
            ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, {0x90, uint8_t(sent & 0x7F), uint8_t(sent >> 7)}).list()));
        // Both ports in use for a few periods: the input hearing the source, the output's
        // first notes gone out through its new connection.
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard guard(received.lock);
            // (a period the server skipped may have taken all three notes)
            return !received.packets.empty() && (listener.heardCount() > first || listener.xruns() > 0);
        }));
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        {
            std::lock_guard guard(received.lock);
            received.disposed = true;
        }
        ASSERT_EQ(kStatusOk, midi_->portDispose(out));
        heardAtDispose.push_back(listener.heardCount());
    }
    ASSERT_FALSE(source.played()) << "the source stopped before every port had gone";
    // Whatever was still in flight would have reached a read procedure by now.
    const uint64_t until = source.periods() + 3;
    ASSERT_TRUE(waitFor([&] { return source.periods() >= until; }));
    for (size_t i = 0; i < readers.size(); ++i) {
        std::lock_guard guard(readers[i]->lock);
        EXPECT_EQ(0u, readers[i]->afterDispose) << "port " << i;
    }
    // Every note each output sent, in order: a period the server skipped may drop some.
    std::vector<uint32_t> heard;
    for (size_t i = 0; i < listener.heardCount(); ++i) {
        const std::vector<uint8_t> bytes = listener.bytesOf(listener.heard(i));
        ASSERT_EQ(3u, bytes.size());
        heard.push_back(uint32_t(bytes[1]) | uint32_t(bytes[2]) << 7);
    }
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    if (listener.xruns() == 0) {
        for (size_t i = 0; i < heardAtDispose.size(); ++i)
            EXPECT_EQ(3 * (i + 1), heardAtDispose[i]) << "port " << i << ": heard when its dispose returned";
        std::vector<uint32_t> all(sent);
        for (uint32_t n = 0; n < sent; ++n)
            all[n] = n;
        EXPECT_EQ(all, heard);
    }
}

// A read procedure still running when its port is disposed (a slow reader while the user
// closes the port) finishes first: the dispose returns only after it, and the port's ring it
// was draining is still there.
TEST_F(JackMidiTest, AnInputsDisposeWaitsForTheReadProcedureInProgress)
{
    struct Held {
        std::mutex lock;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
        bool disposed = false;
        size_t afterDispose = 0;
        static void read(const PacketList&, void* self, void*)
        {
            auto* held = static_cast<Held*>(self);
            std::unique_lock guard(held->lock);
            if (held->disposed)
                ++held->afterDispose;
            held->inside = true;
            held->changed.notify_all();
            held->changed.wait_for(guard, std::chrono::seconds(10), [&] { return held->released; });
        }
    };
    MidiProbe source(server_, "source");
    ASSERT_TRUE(source.ok());
    const EndpointRef from = endpointNamed(*midi_, true, source.outName());
    ASSERT_NE(0u, from);
    std::vector<MidiProbe::Scripted> script;
    for (uint32_t p = 0; p < 3000; ++p)
        script.push_back({p, 0, {0x90, uint8_t(p & 0x7F), 0x40}});
    source.play(script);
    Held held;
    PortRef in = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, "In", &Held::read, &held, &in));
    ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, from, nullptr));
    {
        std::unique_lock guard(held.lock);
        ASSERT_TRUE(held.changed.wait_for(guard, std::chrono::seconds(10), [&] { return held.inside; }));
    }
    std::atomic<bool> returned{false};
    Status status = kStatusOk;
    std::thread disposer([&] {
        status = midi_->portDispose(in);
        returned.store(true, std::memory_order_release);
    });
    // Ten periods: time enough for a dispose that does not wait to have returned.
    const uint64_t until = source.periods() + 10;
    const bool ran = waitFor([&] { return source.periods() >= until || returned.load(std::memory_order_acquire); });
    EXPECT_FALSE(returned.load(std::memory_order_acquire)) << "the dispose returned while the read procedure ran";
    {
        std::lock_guard guard(held.lock);
        held.released = true;
    }
    held.changed.notify_all();
    disposer.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(kStatusOk, status);
    {
        std::lock_guard guard(held.lock);
        held.disposed = true;
    }
    const uint64_t later = source.periods() + 3;
    ASSERT_TRUE(waitFor([&] { return source.periods() >= later; }));
    std::lock_guard guard(held.lock);
    EXPECT_EQ(0u, held.afterDispose);
}

TEST_F(JackMidiTest, WhatTheSourceWritesReachesTheReadProcedureInOrderWithMonotonicStamps)
{
  for (int attempt = 0;; ++attempt) {
    if (attempt == kAttempts)
        GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
    MidiProbe probe(server_, ("sender" + std::to_string(attempt)).c_str());
    ASSERT_TRUE(probe.ok());
    Received& received = receiver();
    PortRef in = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, ("In" + std::to_string(attempt)).c_str(), &Received::read,
                                                &received, &in));
    const EndpointRef from = endpointNamed(*midi_, true, probe.outName());
    ASSERT_NE(0u, from);
    int connection = 0;
    ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, from, &connection));

    // Notes over three periods, at the edges and between; then a sysex longer than a list.
    const std::vector<uint8_t> big = sysex(6000);
    std::vector<MidiProbe::Scripted> script;
    const std::pair<uint32_t, uint32_t> at[] = {{0, 0}, {0, 1}, {0, 128}, {0, 255}, {1, 0}, {1, 17}, {2, 255}};
    for (size_t i = 0; i < std::size(at); ++i)
        script.push_back({at[i].first, at[i].second, {0x90, uint8_t(40 + i), 0x7F}});
    script.push_back({2, 255, big});
    const uint64_t before = hostNow();
    probe.play(script);
    ASSERT_TRUE(waitFor([&] { return probe.played(); }));
    // The probe has seen every gap up to its last scripted period by now: a play that crossed
    // a skipped period ends the run before waiting for what it lost.
    if (probe.xruns() > 0) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        continue;
    }
    const size_t bigPackets = (big.size() + JackMidi::kListBytes - 14 - 1) / (JackMidi::kListBytes - 14);
    const bool all = received.waitFor(std::size(at) + bigPackets);
    const uint64_t after = hostNow();
    if (probe.xruns() > 0) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        continue;
    }
    ASSERT_TRUE(all);

    std::unique_lock guard(received.lock);
    ASSERT_EQ(std::size(at) + bigPackets, received.packets.size());
    for (size_t i = 0; i < std::size(at); ++i)
        EXPECT_EQ(std::vector<uint8_t>({0x90, uint8_t(40 + i), 0x7F}), received.packets[i].second) << i;
    std::vector<uint8_t> joined;
    for (size_t i = std::size(at); i < received.packets.size(); ++i) {
        joined.insert(joined.end(), received.packets[i].second.begin(), received.packets[i].second.end());
        EXPECT_EQ(received.packets[std::size(at)].first, received.packets[i].first);
    }
    EXPECT_EQ(big, joined);
    for (void* c : received.connections)
        EXPECT_EQ(&connection, c);
    // Stamps never go back; within a period they stand as far apart as their frames do (a
    // frame is 20.8 µs), by the period's own clock: JACK's clock gives whole microseconds and
    // its period estimate follows the driver's wake-ups, which a loaded machine delays (seen
    // 1.7 % long on two busy cores). 5 % still tells one stamp per period or a wrong rate
    // (44.1 against 48 kHz is 8.8 %) from the right one.
    for (size_t i = 1; i < received.packets.size(); ++i)
        EXPECT_GE(received.packets[i].first, received.packets[i - 1].first) << i;
    for (size_t i = 1; i < std::size(at); ++i) {
        if (at[i].first != at[i - 1].first)
            continue;
        const double frames = double(probe.writtenAt(i)) - double(probe.writtenAt(i - 1));
        const double nanos = double(received.packets[i].first - received.packets[i - 1].first);
        EXPECT_NEAR(frames * 1e9 / 48000.0, nanos, 2000.0 + nanos / 20) << i;
    }
    EXPECT_GT(received.packets.front().first, before - 100000000u);
    // A period's frames map to the times the period spans, so its last ones lie up to a
    // period (5.3 ms) past the moment it is processed; a loaded machine moves JACK's clock
    // further.
    EXPECT_LT(received.packets.back().first, after + 100000000u);
    // Disconnecting waits for a delivery, which takes this lock.
    guard.unlock();
    EXPECT_EQ(0u, midi_->droppedInput(in));

    ASSERT_EQ(kStatusOk, midi_->portDisconnectSource(in, from));
    EXPECT_EQ(kStatusNoConnection, midi_->portDisconnectSource(in, from));
    ASSERT_EQ(kStatusOk, midi_->portDispose(in));
    break;
  }
}

// Three sources on one input (two surfaces and a keyboard on clients of their own): each
// comes in on a JACK port of its own, so what each sends reaches the read procedure with its
// own connection, never another's; a source let go frees its port for the next one.
// A note stamped on the line an audio device holds, and the line moved (the server's timing
// moved under the device) before the note is handed on, its receiver held up by the note
// before: it arrives stamped on the line as it stands then, which the map its receiver reads
// it by follows, so it stays on its frame; the note before, handed on before the move, is on
// the line as it stood.
TEST_F(JackMidiTest, AnInputStampMovesWithTheHeldLineUntilItIsHandedOn)
{
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        std::vector<uint64_t> stamps;
        static void read(const PacketList& list, void* self, void*)
        {
            auto* gate = static_cast<Gate*>(self);
            std::unique_lock guard(gate->lock);
            Packet p;
            for (bool more = list.first(p); more; more = list.next(p))
                gate->stamps.push_back(p.timeStamp);
            gate->changed.notify_all();
            // The receiver busy with the first note while the second is stamped.
            gate->changed.wait_for(guard, std::chrono::seconds(10), [&] { return gate->open; });
        }
        bool waitFor(size_t count)
        {
            std::unique_lock guard(lock);
            return changed.wait_for(guard, std::chrono::seconds(10), [&] { return stamps.size() >= count; });
        }
        void letGo()
        {
            std::lock_guard guard(lock);
            open = true;
            changed.notify_all();
        }
    };
    constexpr double kMove = 3e6; // nanoseconds
    for (int attempt = 0;; ++attempt) {
        if (attempt == kAttempts)
            GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
        Gate gate;
        PortRef in = 0;
        ASSERT_EQ(kStatusOk,
                  midi_->inputPortCreate(client_, ("Held" + std::to_string(attempt)).c_str(), &Gate::read, &gate, &in));
        MidiProbe probe(server_, ("player" + std::to_string(attempt)).c_str());
        ASSERT_TRUE(probe.ok());
        ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, endpointNamed(*midi_, true, probe.outName()), nullptr));
        jack::JackFrameClock& clock = jack::JackFrameClock::forServer(server_.name());
        ASSERT_TRUE(waitFor([&] { return clock.last().nanosPerFrame > 0; }));
        // As a running device holds it (none runs here: the test is the line's one writer).
        const jack::JackFrameClock::Line held = clock.last();
        clock.hold(held);
        const uint64_t xruns = probe.xruns();
        // The first note, held up in its receiver; the second, stamped meanwhile.
        probe.play({{0, 5, {0x90, 60, 100}}});
        const bool first = gate.waitFor(1);
        const uint32_t firstAt = probe.writtenAt(0);
        const uint64_t periods = probe.periods();
        probe.play({{0, 7, {0x90, 61, 100}}});
        // Written in the next period and stamped in it; a period more for the callbacks to end.
        ASSERT_TRUE(waitFor([&] { return probe.periods() >= periods + 3; }));
        const uint32_t secondAt = probe.writtenAt(0);
        jack::JackFrameClock::Line moved = held;
        moved.host += kMove;
        clock.hold(moved);
        gate.letGo();
        const bool second = gate.waitFor(2);
        clock.release();
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        if (probe.xruns() != xruns || !first || !second)
            continue; // what crossed a skipped period may be gone
        ASSERT_EQ(gate.stamps.size(), 2u);
        const double apart = double(int32_t(secondAt - firstAt)) * held.nanosPerFrame;
        EXPECT_NEAR(double(int64_t(gate.stamps[1] - gate.stamps[0])), apart + kMove, 1000.0)
            << "the second note is " << (double(int64_t(gate.stamps[1] - gate.stamps[0])) - apart) * 1e-6
            << " ms after the first's line, and the line moved by " << kMove * 1e-6 << " ms";
        break;
    }
}

TEST_F(JackMidiTest, EachSourceOfAnInputArrivesWithItsOwnConnection)
{
  for (int attempt = 0;; ++attempt) {
    if (attempt == kAttempts)
        GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
    const std::string suffix = std::to_string(attempt);
    MidiProbe first(server_, ("remote" + suffix).c_str());
    MidiProbe second(server_, ("mackie" + suffix).c_str());
    MidiProbe keys(server_, ("keys" + suffix).c_str());
    ASSERT_TRUE(first.ok() && second.ok() && keys.ok());
    Received& received = receiver();
    PortRef in = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, ("Shared" + suffix).c_str(), &Received::read, &received, &in));
    MidiProbe* probes[] = {&first, &second, &keys};
    int connections[3] = {};
    EndpointRef sources[3] = {};
    for (int i = 0; i < 3; ++i) {
        sources[i] = endpointNamed(*midi_, true, probes[i]->outName());
        ASSERT_NE(0u, sources[i]);
        ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, sources[i], &connections[i]));
    }
    // Each client's port feeds one of the program's ports, a different one each.
    std::vector<std::string> fed;
    for (MidiProbe* probe : probes) {
        const char** to = jack_port_get_all_connections(probe->client(), jack_port_by_name(probe->client(), probe->outName().c_str()));
        ASSERT_NE(to, nullptr);
        ASSERT_NE(to[0], nullptr);
        EXPECT_EQ(to[1], nullptr) << "one port a source";
        fed.push_back(to[0]);
        jack_free(to);
    }
    EXPECT_NE(fed[0], fed[1]);
    EXPECT_NE(fed[1], fed[2]);
    EXPECT_NE(fed[0], fed[2]);

    // Each plays a note of its own in the same period.
    for (int i = 0; i < 3; ++i)
        probes[i]->play({{0, uint32_t(10 * i), {0x90, uint8_t(60 + i), 0x7F}}});
    ASSERT_TRUE(waitFor([&] { return first.played() && second.played() && keys.played(); }));
    if (first.xruns() + second.xruns() + keys.xruns() > 0) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        continue;
    }
    ASSERT_TRUE(received.waitFor(3));
    {
        std::lock_guard guard(received.lock);
        ASSERT_EQ(received.packets.size(), 3u);
        for (size_t n = 0; n < 3; ++n) {
            const int key = received.packets[n].second.at(1) - 60;
            ASSERT_GE(key, 0);
            ASSERT_LT(key, 3);
            EXPECT_EQ(received.connections[n], &connections[key]) << "the note of source " << key;
        }
        received.packets.clear();
        received.connections.clear();
    }
    // The second surface goes: the keyboard still arrives as itself, and the next source
    // takes the freed port.
    ASSERT_EQ(kStatusOk, midi_->portDisconnectSource(in, sources[1]));
    EXPECT_EQ(kStatusNoConnection, midi_->portDisconnectSource(in, sources[1]));
    int again = 0;
    ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, sources[1], &again));
    keys.play({{0, 5, {0x90, 70, 0x7F}}});
    second.play({{0, 9, {0x90, 71, 0x7F}}});
    const bool both = received.waitFor(2);
    if (second.xruns() + keys.xruns() > 0) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        continue;
    }
    ASSERT_TRUE(both);
    {
        std::lock_guard guard(received.lock);
        ASSERT_EQ(received.packets.size(), 2u);
        for (size_t n = 0; n < 2; ++n)
            EXPECT_EQ(received.connections[n], received.packets[n].second.at(1) == 70 ? &connections[2] : &again);
    }
    ASSERT_EQ(kStatusOk, midi_->portDispose(in));
    break;
  }
}

// Two surfaces and a keyboard on three clients at once, each both a source of the program's
// input and a destination of its output. What the program connected comes back by itself:
// the keyboard's source and the first surface's destination after a patch bay disconnects
// them, both of the second surface's after it closes and registers again; each source still
// arrives with its own connection and each destination hears its own note.
TEST_F(JackMidiTest, ConnectionsTakenAwayOrLostWithTheirClientAreMadeAgain)
{
  for (int attempt = 0;; ++attempt) {
    if (attempt == kAttempts)
        GTEST_SKIP() << "the server skipped periods in every run (what crosses a skipped period is gone)";
    const std::string suffix = std::to_string(attempt);
    const std::string names[3] = {"remote" + suffix, "mackie" + suffix, "keys" + suffix};
    std::unique_ptr<MidiProbe> probes[3];
    for (int i = 0; i < 3; ++i) {
        probes[i] = std::make_unique<MidiProbe>(server_, names[i].c_str());
        ASSERT_TRUE(probes[i]->ok());
    }
    Received& received = receiver();
    PortRef in = 0, out = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, ("Surfaces" + suffix).c_str(), &Received::read, &received, &in));
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, ("Feedback" + suffix).c_str(), &out));
    int connections[3] = {};
    EndpointRef sources[3] = {}, destinations[3] = {};
    const auto sendNote = [&](int i, uint8_t key) {
        Packets packets;
        packets.add(0, {0x90, key, 0x40});
        return midi_->send(out, destinations[i], packets.list());
    };
    for (int i = 0; i < 3; ++i) {
        sources[i] = endpointNamed(*midi_, true, probes[i]->outName());
        destinations[i] = endpointNamed(*midi_, false, probes[i]->inName());
        ASSERT_TRUE(sources[i] && destinations[i]);
        ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, sources[i], &connections[i]));
        ASSERT_EQ(kStatusOk, sendNote(i, uint8_t(40 + i)));
    }
    jack_client_t* bay = server_.openClient(("patchbay" + suffix).c_str());
    ASSERT_NE(bay, nullptr);
    // The program's port at the other end of each probe's.
    const auto feeding = [&](const std::string& port) {
        std::string to;
        if (const char** names = jack_port_get_all_connections(bay, jack_port_by_name(bay, port.c_str()))) {
            to = names[0] ? names[0] : "";
            jack_free(names);
        }
        return to;
    };
    const auto connectedBothWays = [&](int i) {
        return !feeding(probes[i]->outName()).empty() && !feeding(probes[i]->inName()).empty();
    };
    // What the notification passes do, as the run loop calls them.
    const auto restored = [&](auto condition) {
        return waitFor([&] {
            midi_->deliverNotifications();
            return condition();
        });
    };
    ASSERT_TRUE(restored([&] { return connectedBothWays(0) && connectedBothWays(1) && connectedBothWays(2); }));
    // A patch bay takes the keyboard's source and the first surface's destination away.
    const std::string keysLane = feeding(probes[2]->outName());
    const std::string remoteLane = feeding(probes[0]->inName());
    ASSERT_EQ(0, jack_disconnect(bay, probes[2]->outName().c_str(), keysLane.c_str()));
    ASSERT_EQ(0, jack_disconnect(bay, remoteLane.c_str(), probes[0]->inName().c_str()));
    EXPECT_TRUE(restored([&] { return feeding(probes[2]->outName()) == keysLane; })) << "the keyboard's source";
    EXPECT_TRUE(restored([&] { return feeding(probes[0]->inName()) == remoteLane; })) << "the first surface";
    // The second surface quits and comes back under its name.
    const std::string mackieIn = feeding(probes[1]->outName());
    const std::string mackieOut = feeding(probes[1]->inName());
    probes[1].reset();
    probes[1] = std::make_unique<MidiProbe>(server_, names[1].c_str());
    ASSERT_TRUE(probes[1]->ok());
    EXPECT_TRUE(restored([&] {
        midi_->getNumberOfSources();
        return feeding(probes[1]->outName()) == mackieIn && feeding(probes[1]->inName()) == mackieOut;
    })) << "the second surface, registered again";

    // Each plays a note, and each hears one: every connection carries as before.
    const auto xruns = [&] { return probes[0]->xruns() + probes[1]->xruns() + probes[2]->xruns(); };
    const uint64_t xrunsBefore = xruns();
    {
        std::lock_guard guard(received.lock);
        received.packets.clear();
        received.connections.clear();
    }
    for (int i = 0; i < 3; ++i) {
        probes[i]->play({{0, uint32_t(10 * i), {0x90, uint8_t(60 + i), 0x7F}}});
        ASSERT_EQ(kStatusOk, sendNote(i, uint8_t(70 + i)));
    }
    const auto heard = [&] {
        for (int i = 0; i < 3; ++i) {
            bool got = false;
            for (size_t n = 0; n < probes[i]->heardCount(); ++n)
                got = got || probes[i]->bytesOf(probes[i]->heard(n)).at(1) == 70 + i;
            if (!got)
                return false;
        }
        return true;
    };
    const bool arrived = received.waitFor(3) && waitFor(heard);
    ::lumetra::audio::testing::closeTestClient(bay);
    if (xruns() > xrunsBefore) {
        ASSERT_EQ(kStatusOk, midi_->portDispose(in));
        ASSERT_EQ(kStatusOk, midi_->portDispose(out));
        continue;
    }
    EXPECT_TRUE(arrived);
    {
        std::lock_guard guard(received.lock);
        ASSERT_EQ(received.packets.size(), 3u);
        for (size_t n = 0; n < 3; ++n) {
            const int key = received.packets[n].second.at(1) - 60;
            ASSERT_GE(key, 0);
            ASSERT_LT(key, 3);
            EXPECT_EQ(received.connections[n], &connections[key]) << "the note of source " << key;
        }
    }
    ASSERT_EQ(kStatusOk, midi_->portDispose(in));
    ASSERT_EQ(kStatusOk, midi_->portDispose(out));
    break;
  }
}

// The server killed under a client whose input takes two sources and whose output sends to
// two destinations, a patch bay having connected a monitor to both ports as well: released,
// the client opens again on the server started again, its ports and lanes under their names,
// and once the other clients are back each connection is as it was (the patch bay's too) and
// carries its own source's notes in and each destination's out.
TEST_F(JackMidiTest, AClientLostWithItsServerComesBackWithItsPortsAndConnections)
{
    const std::string names[2] = {"keys", "synth"};
    std::unique_ptr<MidiProbe> probes[2];
    for (int i = 0; i < 2; ++i) {
        probes[i] = std::make_unique<MidiProbe>(server_, names[i].c_str());
        ASSERT_TRUE(probes[i]->ok());
    }
    Received& received = receiver();
    PortRef in = 0, out = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, "In", &Received::read, &received, &in));
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, "Out", &out));
    int connections[2] = {};
    EndpointRef sources[2] = {}, destinations[2] = {};
    const auto sendNote = [&](int i, uint8_t key) {
        Packets packets;
        packets.add(0, {0x90, key, 0x40});
        return midi_->send(out, destinations[i], packets.list());
    };
    for (int i = 0; i < 2; ++i) {
        sources[i] = endpointNamed(*midi_, true, probes[i]->outName());
        destinations[i] = endpointNamed(*midi_, false, probes[i]->inName());
        ASSERT_TRUE(sources[i] && destinations[i]);
        ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, sources[i], &connections[i]));
        ASSERT_EQ(kStatusOk, sendNote(i, uint8_t(40 + i)));
    }
    // The program's port at the other end of a probe's, as the probe sees it.
    const auto feeding = [&](int i, bool probeInput) {
        std::string to;
        jack_client_t* probe = probes[i]->client();
        const std::string own = probeInput ? probes[i]->inName() : probes[i]->outName();
        if (const char** ends = jack_port_get_all_connections(probe, jack_port_by_name(probe, own.c_str()))) {
            to = ends[0] ? ends[0] : "";
            jack_free(ends);
        }
        return to;
    };
    const auto restored = [&](auto condition) {
        return waitFor([&] {
            midi_->deliverNotifications();
            midi_->getNumberOfSources();
            return condition();
        });
    };
    ASSERT_TRUE(restored([&] { return !feeding(0, true).empty() && !feeding(1, true).empty(); }));
    // The patch bay's: the monitor hears the program's output and feeds its input.
    auto monitor = std::make_unique<MidiProbe>(server_, "monitor");
    ASSERT_TRUE(monitor->ok());
    ASSERT_EQ(0, jack_connect(monitor->client(), "Lumetra:Out", monitor->inName().c_str()));
    ASSERT_EQ(0, jack_connect(monitor->client(), monitor->outName().c_str(), "Lumetra:In"));
    const auto monitored = [&] {
        jack_client_t* c = monitor->client();
        return jack_port_connected_to(jack_port_by_name(c, monitor->inName().c_str()), "Lumetra:Out") &&
               jack_port_connected_to(jack_port_by_name(c, monitor->outName().c_str()), "Lumetra:In");
    };
    // Seen by the notification passes before the test's clients leave.
    const auto has = [](const std::vector<std::string>& ends, const std::string& end) {
        return std::find(ends.begin(), ends.end(), end) != ends.end();
    };
    ASSERT_TRUE(monitored());
    ASSERT_TRUE(restored([&] {
        return has(midi_->rememberedConnections(out), monitor->inName()) &&
               has(midi_->rememberedConnections(in), monitor->outName());
    }));
    std::string before[2][2];
    for (int i = 0; i < 2; ++i)
        for (int input = 0; input < 2; ++input)
            before[i][input] = feeding(i, input != 0);
    EXPECT_NE(before[0][0], before[1][0]) << "each source on a port of its own";
    EXPECT_NE(before[0][1], before[1][1]) << "each destination on a port of its own";

    // The test's clients leave first (a client of a dead server must be closed before any other opens).
    probes[0].reset();
    probes[1].reset();
    monitor.reset();
    server_.kill9();
    ASSERT_TRUE(waitFor([] { return !jack::mayOpenClient(); })) << "the client never heard its server go";
    EXPECT_EQ(kStatusServerFailed, sendNote(0, 50));
    midi_->releaseLostClients();
    EXPECT_TRUE(jack::mayOpenClient());
    EXPECT_FALSE(midi_->rejoinLostClients()) << "no server answers yet";
    EXPECT_EQ(midi_->jackClientOf(client_), nullptr);

    ASSERT_TRUE(server_.restart()) << server_.why();
    ASSERT_TRUE(midi_->rejoinLostClients());
    EXPECT_TRUE(midi_->rejoinLostClients()) << "none is lost any more";
    EXPECT_NE(midi_->jackClientOf(client_), nullptr);
    EXPECT_EQ(midi_->jackPortName(in), "Lumetra:In");
    EXPECT_EQ(midi_->jackPortName(out), "Lumetra:Out");
    for (int i = 0; i < 2; ++i) {
        probes[i] = std::make_unique<MidiProbe>(server_, names[i].c_str());
        ASSERT_TRUE(probes[i]->ok());
    }
    monitor = std::make_unique<MidiProbe>(server_, "monitor");
    ASSERT_TRUE(monitor->ok());
    EXPECT_TRUE(restored([&] { return monitored(); })) << "the patch bay's connections";
    EXPECT_TRUE(restored([&] {
        for (int i = 0; i < 2; ++i)
            for (int input = 0; input < 2; ++input)
                if (feeding(i, input != 0) != before[i][input])
                    return false;
        return true;
    })) << "the connections as before the loss";
    for (int i = 0; i < 2; ++i)
        for (int input = 0; input < 2; ++input)
            EXPECT_EQ(feeding(i, input != 0), before[i][input]) << names[i] << (input ? " in" : " out");
    // The sources and destinations are the same endpoints as before.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(endpointNamed(*midi_, true, probes[i]->outName()), sources[i]);
        EXPECT_EQ(endpointNamed(*midi_, false, probes[i]->inName()), destinations[i]);
    }

    // Each plays a note and hears one, on its own connection.
    bool arrived = false;
    for (int attempt = 0; attempt < kAttempts && !arrived; ++attempt) {
        {
            std::lock_guard guard(received.lock);
            received.packets.clear();
            received.connections.clear();
        }
        for (int i = 0; i < 2; ++i) {
            probes[i]->play({{0, uint32_t(10 * i), {0x90, uint8_t(60 + i), 0x7F}}});
            ASSERT_EQ(kStatusOk, sendNote(i, uint8_t(70 + i)));
        }
        const auto heard = [&] {
            for (int i = 0; i < 2; ++i) {
                bool got = false;
                for (size_t n = 0; n < probes[i]->heardCount(); ++n)
                    got = got || probes[i]->bytesOf(probes[i]->heard(n)).at(1) == 70 + i;
                if (!got)
                    return false;
            }
            return true;
        };
        arrived = received.waitFor(2) && waitFor(heard);
    }
    ASSERT_TRUE(arrived);
    std::lock_guard guard(received.lock);
    ASSERT_GE(received.packets.size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
        const int key = received.packets[n].second.at(1) - 60;
        ASSERT_GE(key, 0);
        ASSERT_LT(key, 2);
        EXPECT_EQ(received.connections[n], &connections[key]) << "the note of source " << key;
    }
}

TEST_F(JackMidiTest, EndpointsAreOtherClientsPortsAndARegistrationPostsSetupChanged)
{
    PortRef ownIn = 0;
    PortRef ownOut = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, "In", &Received::read, nullptr, &ownIn));
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, "Out", &ownOut));
    auto names = [&](bool source) {
        std::vector<std::string> all;
        const int32_t n = source ? midi_->getNumberOfSources() : midi_->getNumberOfDestinations();
        for (int32_t i = 0; i < n; ++i) {
            std::string name;
            midi_->getStringProperty(source ? midi_->getSource(i) : midi_->getDestination(i), Property::name, &name);
            all.push_back(name);
        }
        return all;
    };
    EXPECT_TRUE(names(true).empty());  // our own ports are not endpoints, audio ones neither
    EXPECT_TRUE(names(false).empty());
    midi_->deliverNotifications();
    setupChanges_ = 0;

    // "Ünïcode" as a client name: JACK names are UTF-8, ours in the application's encoding.
    jack_client_t* other = server_.openClient("keys");
    ASSERT_NE(nullptr, other);
    jack_port_t* keysOut = jack_port_register(other, "Ünï out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_port_register(other, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_port_register(other, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ASSERT_TRUE(waitFor([&] {
        midi_->deliverNotifications();
        return setupChanges_ > 0;
    }));
    const std::string client = jack_get_client_name(other);
    EXPECT_EQ(std::vector<std::string>{client + ":\x86n\x95 out"}, names(true));  // Mac Roman
    EXPECT_EQ(std::vector<std::string>{client + ":in"}, names(false));

    // Handles and unique IDs stay while the port does; the ID is the name's, in any run.
    const EndpointRef source = midi_->getSource(0);
    int32_t id = 0;
    ASSERT_EQ(kStatusOk, midi_->getIntegerProperty(source, Property::uniqueID, &id));
    EXPECT_GT(id, 0);
    JackMidi again(server_.name());
    const EndpointRef sameSource = endpointNamed(again, true, client + ":\x86n\x95 out");
    ASSERT_NE(0u, sameSource);
    int32_t idAgain = 0;
    ASSERT_EQ(kStatusOk, again.getIntegerProperty(sameSource, Property::uniqueID, &idAgain));
    EXPECT_EQ(id, idAgain);
    std::string property;
    EXPECT_EQ(kStatusNoProperty, midi_->getIntegerProperty(source, Property::name, &id));
    EXPECT_EQ(kStatusInvalidObject, midi_->getStringProperty(ownIn, Property::name, &property));

    // The port going is a change too, and its handle answers no more.
    setupChanges_ = 0;
    jack_port_unregister(other, keysOut);
    ASSERT_TRUE(waitFor([&] {
        midi_->deliverNotifications();
        return setupChanges_ > 0;
    }));
    EXPECT_TRUE(names(true).empty());
    EXPECT_EQ(kStatusInvalidObject, midi_->getIntegerProperty(source, Property::uniqueID, &id));
    ::lumetra::audio::testing::closeTestClient(other);
}

TEST_F(JackMidiTest, TheProcessCallbackAllocatesNothingWhileItCarriesBothWays)
{
    // Two probes: one client both feeding and hearing ours would make a loop in the graph.
    MidiProbe probe(server_, "peer");
    MidiProbe listener(server_, "listener");
    ASSERT_TRUE(probe.ok() && listener.ok());
    Received& received = receiver();
    PortRef in = 0;
    PortRef out = 0;
    ASSERT_EQ(kStatusOk, midi_->inputPortCreate(client_, "In", &Received::read, &received, &in));
    ASSERT_EQ(kStatusOk, midi_->outputPortCreate(client_, "Out", &out));
    const EndpointRef from = endpointNamed(*midi_, true, probe.outName());
    const EndpointRef to = endpointNamed(*midi_, false, listener.inName());
    ASSERT_NE(0u, from);
    ASSERT_NE(0u, to);
    ASSERT_EQ(kStatusOk, midi_->portConnectSource(in, from, nullptr));
    // The route carries once one packet got through; one sent into a period the server skips
    // is gone, so the first is sent again until one is heard.
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (listener.heardCount() < 1 && std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, {0xFE}).list()));
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            while (listener.heardCount() < 1 && std::chrono::steady_clock::now() < next)
                std::this_thread::yield();
        }
    }
    ASSERT_GE(listener.heardCount(), 1u) << "nothing crossed to the listener in 10 s";
    const auto warm = size_t(listener.heardCount());

    auto* jack = static_cast<jack_client_t*>(midi_->jackClientOf(client_));
    ASSERT_NE(nullptr, jack);
    gWatched.store(jack_client_thread_id(jack));
    gWatchedAllocations.store(0);
    gWatching.store(true, std::memory_order_release);
    // The peer plays a note every period and the test sends one as often.
    std::vector<MidiProbe::Scripted> script;
    constexpr uint32_t kPeriods = 400;
    for (uint32_t p = 0; p < kPeriods; ++p)
        script.push_back({p, p % 256, {0x90, uint8_t(p & 0x7F), 0x40}});
    probe.play(script);
    const uint64_t start = probe.periods();
    size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!probe.played() && std::chrono::steady_clock::now() < until) {
        if (sent < probe.periods() - start) {
            ASSERT_EQ(kStatusOk, midi_->send(out, to, Packets().add(0, {0x80, uint8_t(sent & 0x7F), 0x00}).list()));
            ++sent;
        } else {
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(probe.played());
    // Both ways carried; all of it unless the server skipped periods.
    ASSERT_TRUE(received.waitFor(kPeriods / 2));
    ASSERT_TRUE(waitFor([&] { return listener.heardCount() >= warm + sent / 2; }));
    if (probe.xruns() == 0 && listener.xruns() == 0) {
        EXPECT_TRUE(received.waitFor(kPeriods));
        EXPECT_TRUE(waitFor([&] { return listener.heardCount() >= warm + sent; }));
    }
    gWatching.store(false, std::memory_order_release);
    EXPECT_EQ(0, gWatchedAllocations.load());
    EXPECT_EQ(0u, midi_->droppedInput(in));
}

// Nobody asks for it here: the notification passes alone close a client whose server went
// away and open it again once the server is back, under the name the server had given it
// ("Lumetra-01", another client having held "Lumetra" then), though the name asked for is free
// now.
TEST(JackMidiRejoin, TheNotificationPassesBringALostClientBackUnderTheNameItHad)
{
    JackTestServer server;
    LUMETRA_NEED_JACK(server);
    JackMidi midi(server.name());
    jack_client_t* other = server.openClient("Lumetra");
    ASSERT_NE(other, nullptr);
    ClientRef client = 0;
    ASSERT_EQ(kStatusOk, midi.clientCreate("Lumetra", nullptr, nullptr, &client));
    PortRef in = 0;
    ASSERT_EQ(kStatusOk, midi.inputPortCreate(client, "In", nullptr, nullptr, &in));
    ASSERT_EQ(midi.jackPortName(in), "Lumetra-01:In");
    ::lumetra::audio::testing::closeTestClient(other);
    server.kill9();
    ASSERT_TRUE(waitFor([] { return !jack::mayOpenClient(); })) << "the client never heard its server go";
    EXPECT_TRUE(waitFor([&] {
        midi.deliverNotifications();
        return jack::mayOpenClient();
    })) << "the lost client is closed";
    EXPECT_EQ(midi.jackClientOf(client), nullptr);
    ASSERT_TRUE(server.restart()) << server.why();
    const auto restarted = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] {
        midi.deliverNotifications();
        return midi.jackClientOf(client) != nullptr;
    })) << "the client is back";
    std::printf("back %.3f s after the server started again\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count());
    EXPECT_EQ(midi.jackPortName(in), "Lumetra-01:In");
    // Another test's server starting or stopping meanwhile can leave the machine's registry
    // of servers mid-change for a moment: an open is tried again.
    jack_client_t* probe = nullptr;
    ASSERT_TRUE(waitFor([&] { return (probe = server.openClient("probe")) != nullptr; }));
    EXPECT_NE(jack_port_by_name(probe, "Lumetra-01:In"), nullptr) << "the port is on the server";
    ::lumetra::audio::testing::closeTestClient(probe);
    EXPECT_EQ(kStatusOk, midi.clientDispose(client));
}

// A client opened ahead (while the program's start opens its audio device) is the one the
// next create of its name gets; one opened under another name, replaced or never asked for is
// closed. Names of this process's own: the sockets are the names', whatever the server.
TEST(JackMidiPrepared, TheCreateOfThePreparedNameTakesItAndAnyOtherIsClosed)
{
    JackTestServer server;
    LUMETRA_NEED_JACK(server);
    const std::string own = "-" + std::to_string(getpid());
    auto named = [&](const char* name) { return std::string(name) + own; };
    // A client of the name is there when an open of exactly that name is refused (the server
    // answers a taken name with a server error).
    auto onServer = [&](const std::string& name) {
        jack_status_t answer{};
        const auto exactly = static_cast<jack_options_t>(JackNoStartServer | JackServerName | JackUseExactName);
        if (jack_client_t* same = jack_client_open(name.c_str(), exactly, &answer, server.name().c_str())) {
            jack_client_close(same);
            return false;
        }
        EXPECT_NE(0, answer & (JackNameNotUnique | JackServerError)) << "refused for another reason: " << answer;
        return true;
    };
    JackMidi midi(server.name());

    // Taken at once, while it may still be opening: under its own name, not a second one's.
    midi.prepareClient(named("Prepared").c_str());
    ClientRef client = 0;
    ASSERT_EQ(kStatusOk, midi.clientCreate(named("Prepared").c_str(), nullptr, nullptr, &client));
    auto* jack = static_cast<jack_client_t*>(midi.jackClientOf(client));
    ASSERT_NE(jack, nullptr);
    EXPECT_EQ(named("Prepared"), jack_get_client_name(jack));
    EXPECT_FALSE(onServer(named("Prepared") + "-01"));
    PortRef in = 0;
    ASSERT_EQ(kStatusOk, midi.inputPortCreate(client, "In", nullptr, nullptr, &in));
    EXPECT_EQ(named("Prepared") + ":In", midi.jackPortName(in));
    EXPECT_EQ(kStatusOk, midi.clientDispose(client));
    EXPECT_FALSE(onServer(named("Prepared")));

    // Asked for under another name: that one opens, the prepared one goes.
    midi.prepareClient(named("Early").c_str());
    ASSERT_EQ(kStatusOk, midi.clientCreate(named("Late").c_str(), nullptr, nullptr, &client));
    EXPECT_FALSE(onServer(named("Early")));
    EXPECT_TRUE(onServer(named("Late")));
    EXPECT_EQ(kStatusOk, midi.clientDispose(client));

    // Replaced, dropped, or left at the backend's end: closed.
    midi.prepareClient(named("First").c_str());
    midi.prepareClient(named("Second").c_str());
    EXPECT_FALSE(onServer(named("First")));
    midi.dropPreparedClient();
    EXPECT_FALSE(onServer(named("Second")));
    {
        JackMidi ending(server.name());
        ending.prepareClient(named("Ending").c_str());
    }
    EXPECT_FALSE(onServer(named("Ending")));
}

TEST(JackMidiAbsent, NoServerMeansNoClientAndNoEndpoints)
{
    JackMidi midi("lumetra-no-such-server-" + std::to_string(getpid()));
    // A client prepared where no server answers leaves the create to fail as before.
    midi.prepareClient("Lumetra");
    ClientRef client = 1;
    EXPECT_EQ(kStatusServerFailed, midi.clientCreate("Lumetra", nullptr, nullptr, &client));
    EXPECT_EQ(0u, client);
    EXPECT_EQ(0, midi.getNumberOfSources());
    EXPECT_EQ(0, midi.getNumberOfDestinations());
    EXPECT_EQ(0u, midi.getSource(0));
}

} // namespace
} // namespace lumetra::midi
