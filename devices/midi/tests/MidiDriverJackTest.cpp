// "MIDI System" on the JACK MIDI backend, on a jackd of the test's own (dummy driver); skips
// without jackd. Other clients' MIDI ports come and go while events are on their way: each
// setup change updates the sockets, and no event sent before, during or after one is lost,
// out of order or off its frame.
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/tests/JackMidiListener.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;
using midi::testing::JackMidiListener;

constexpr double kRate = 48000;
constexpr uint32_t kPeriod = 256;
// Two events each put on their nearest frame are within a frame of their distance (and a
// little more: their stamps are whole nanoseconds).
constexpr double kSlack = 1.001;

// The servers run synchronously: in JACK's asynchronous mode a listener that a loaded machine
// runs late reads the driver's output buffer while the driver's next period clears and
// writes it, the two clients' process callbacks on one buffer at once (it lost or doubled
// events, and is the race ThreadSanitizer reported between them).
class MidiDriverJackTest : public MidiDriverTest {
protected:
    void TearDown() override
    {
        // The driver leaves the server before the backend goes.
        studio->deactivate();
        midi::installBackend(&backend);
        jack.reset();
        MidiDriverTest::TearDown();
    }
    // The driver's socket of a destination by its JACK name; null when it has none.
    POSXMidiOutSocket* socketOf(POSXMidi& driver, const std::string& jackName)
    {
        const midi::EndpointRef destination = midi::findDestination(jackName);
        for (int32_t i = 0; destination && i < driver.getNumInputs(); ++i)
            if (auto* socket = dynamic_cast<POSXMidiOutSocket*>(driver.getInput(i));
                socket && socket->getEndpoint() == destination)
                return socket;
        return nullptr;
    }

    std::unique_ptr<midi::JackMidi> jack;
    // Delivers the backend's notifications until the driver lists `inputs` destinations (a
    // generous bound: the server announces a port from its own thread).
    static bool waitForInputs(POSXMidi& driver, int32_t inputs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (driver.getNumInputs() != inputs) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            midi::deliverNotifications();
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(MidiDriverJackTest, EventsSentAroundSetupChangesReachTheDestinationInOrderAtTheirFrames)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    JackMidiListener synth(server, "synth");
    ASSERT_TRUE(synth.ok());
    jack = std::make_unique<midi::JackMidi>(server.name());
    midi::installBackend(jack.get());
    POSXMidi* driver = connectDriver();
    ASSERT_TRUE(driver->isConnected());
    ASSERT_EQ(driver->getNumInputs(), 1);
    POSXMidiOutSocket* socket = socketOf(*driver, synth.portName());
    ASSERT_NE(socket, nullptr);

    // The server's frame clock settles over its first second.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (synth.periods() < uint64_t(kRate / kPeriod) && std::chrono::steady_clock::now() < settled)
        std::this_thread::yield();

    // Bursts of notes 5 ms apart, each burst stamped from 30 ms ahead (or after the last
    // burst, as a port sends its packets in order), and between bursts a
    // client with a MIDI input comes or goes: the events queued in the port for the coming
    // milliseconds, and those sent right after the change, all arrive.
    constexpr int kBursts = 6;
    constexpr int kPerBurst = 12;
    constexpr double kSpacing = 0.005;
    std::vector<double> stamps;
    size_t queuedLate = SIZE_MAX;  // the first event handed over late, if any
    jack_client_t* other = nullptr;
    for (int burst = 0; burst < kBursts; ++burst) {
        double first = double(TMonotonicClock::systemNanoseconds()) * 1e-9 + 0.03;
        if (!stamps.empty())
            first = std::max(first, stamps.back() + kSpacing);
        for (int k = 0; k < kPerBurst; ++k) {
            const double at = first + k * kSpacing;
            auto* event = new PMidiEvent(0x90, uint8_t(stamps.size() % 128), 100);
            event->setTime(at);
            stamps.push_back(at);
            std::lock_guard<FLock> hold(socket->getQueueLock());
            socket->sendNow(event);
            event->release();
        }
        // An event handed over less than a period before it is due may go out a period late
        // through no fault of the driver (this thread was held up on a loaded machine).
        const double queued = double(TMonotonicClock::systemNanoseconds()) * 1e-9;
        for (size_t i = stamps.size() - kPerBurst; i < stamps.size() && queuedLate == SIZE_MAX; ++i)
            if (stamps[i] - kPeriod / kRate <= queued)
                queuedLate = i;
        if (!other) {
            other = server.openClient("pads");
            ASSERT_NE(other, nullptr);
            ASSERT_NE(jack_port_register(other, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0), nullptr);
            ASSERT_EQ(jack_activate(other), 0);
            ASSERT_TRUE(waitForInputs(*driver, 2)) << "the new client's port never became a socket";
        } else {
            ::lumetra::audio::testing::closeTestClient(other);
            other = nullptr;
            ASSERT_TRUE(waitForInputs(*driver, 1)) << "the gone client's socket stayed";
        }
        // The synth's socket is the one it was, with its connection.
        ASSERT_EQ(socketOf(*driver, synth.portName()), socket);
    }
    if (other)
        ::lumetra::audio::testing::closeTestClient(other);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (synth.events().size() < stamps.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    const std::vector<JackMidiListener::Event> heard = synth.events();
    ASSERT_EQ(heard.size(), stamps.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ(heard[i].bytes[1], uint8_t(i % 128)) << i;
    // In order of frames throughout; at their frames, from the first on, until the server's
    // timing broke (a period late or left out: a client coming or going holds the server's
    // cycle up, and the events due meanwhile go out together at the next period's start).
    for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_GE(int32_t(heard[i].frame - heard[i - 1].frame), 0) << i;
    const size_t held = std::min(JackMidiListener::heldBefore(heard, synth.breaks(), heard[0].frame), queuedLate);
    if (held < heard.size())
        std::printf("the server's timing broke or events were handed over late: %zu events held to their frames\n",
                    held);
    for (size_t i = 1; i < held; ++i) {
        EXPECT_GE(double(int32_t(heard[i].frame - heard[i - 1].frame)), (stamps[i] - stamps[i - 1]) * kRate - kSlack) << i;
        const double frames = double(int32_t(heard[i].frame - heard[0].frame));
        EXPECT_LE(std::abs(frames - (stamps[i] - stamps[0]) * kRate), kSlack) << i;
    }
}

// The output's latency is what the server reports for the port's connections: a synthesizer
// with three periods of its own is heard that long after what goes to it, and the driver
// learns it on the main thread once the send's connection is made; with the synthesizer gone
// it is none again.
TEST_F(MidiDriverJackTest, TheOutputLatencyIsWhatTheServerReportsForTheConnectedSynthesizer)
{
    JackTestServer server(kPeriod, 0, {"-P", "0", "-C", "0"}, JackMidiListener::senderServerArgs());
    LUMETRA_NEED_JACK(server);
    auto synth = std::make_unique<JackMidiListener>(server, "synth", 3 * kPeriod);
    ASSERT_TRUE(synth->ok());
    jack = std::make_unique<midi::JackMidi>(server.name());
    midi::installBackend(jack.get());
    POSXMidi* driver = connectDriver();
    ASSERT_TRUE(driver->isConnected());
    EXPECT_EQ(POSXMidi::getOutputLatency(), 0.0) << "connected to nothing yet";
    POSXMidiOutSocket* socket = socketOf(*driver, synth->portName());
    ASSERT_NE(socket, nullptr);
    {
        auto* event = new PMidiEvent(0x90, 60, 100);
        event->setTime(0.0);
        std::lock_guard<FLock> hold(socket->getQueueLock());
        socket->sendNow(event); // connects the port to the synthesizer
        event->release();
    }
    const auto settles = [&](double latency) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (POSXMidi::getOutputLatency() != latency && std::chrono::steady_clock::now() < until) {
            midi::deliverNotifications();
            std::this_thread::yield();
        }
        return POSXMidi::getOutputLatency();
    };
    EXPECT_DOUBLE_EQ(settles(3 * kPeriod / kRate), 3 * kPeriod / kRate);
    synth.reset();
    EXPECT_EQ(settles(0.0), 0.0) << "the synthesizer went";
}

}} // namespace
} // namespace lumetra::test
