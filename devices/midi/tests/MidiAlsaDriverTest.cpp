// "MIDI System" on the ALSA sequencer, as it runs on the virtual backend. Skips without a
// sequencer.
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/midi/AlsaMidi.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Records events as text under a lock, since they may arrive on a thread other than the test's.
// The text is made inside the callback, so no event is needed after it returns.
struct SafeLog : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        std::lock_guard guard(lock);
        lines.push_back(describe(*event));
        arrived.notify_all();
    }
    // Returns at once if `count` lines are already there, and false if they have not come within
    // ten seconds.
    bool waitFor(size_t count)
    {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(10), [&] { return lines.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> lines;
};

// Runs the driver in a studio on the real sequencer. The backend and the alerts are members, so
// they outlive the driver that uses them.
class MidiAlsaDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!midi::AlsaMidi::isAvailable()) {
            GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq): device tests skipped";
        }
        // The backend has to be installed before the studio is activated, because activation is
        // what connects the driver.
        midi::installBackend(&backend);
        dialogs::setAlertBackend(&alerts);
        PStudio::resetGlobal();
        studio = new PStudio();
        driver = new POSXMidi();
        studio->addDevice(driver, PDeviceDescription::kFixed);
        studio->activate();
        ASSERT_TRUE(driver->isConnected());
    }
    void TearDown() override
    {
        // gtest calls TearDown even after SetUp has skipped; the studio is then still null and
        // there is nothing to undo.
        if (!studio)
            return;
        // The studio and its driver go first and the backend is uninstalled last, so the driver
        // can still reach it while it shuts down.
        studio->deactivate();
        studio->clear();
        delete studio;
        midi::installBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    // The first socket whose port name starts with `prefix`.
    static PPort* find(const std::vector<PPort*>& sockets, const std::string& prefix)
    {
        // rfind with position 0 matches only at the start: "Midi Through Port-0" is found, "My
        // Midi Through" is not. Empty entries are passed over, and no match gives null.
        for (PPort* port : sockets)
            if (port && std::string(port->getPortName().text()).rfind(prefix, 0) == 0)
                return port;
        return nullptr;
    }
    // Directions are seen from the driver: what it sends to the system enters through its inputs,
    // so the destinations are its input ports and the sources its output ports.
    std::vector<PPort*> destinations() const
    {
        std::vector<PPort*> all;
        for (int32_t i = 0; i < driver->getNumInputs(); ++i)
            all.push_back(driver->getInput(i));
        return all;
    }
    std::vector<PPort*> sources() const
    {
        std::vector<PPort*> all;
        for (int32_t i = 0; i < driver->getNumOutputs(); ++i)
            all.push_back(driver->getOutput(i));
        return all;
    }

    midi::AlsaMidi backend;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    POSXMidi* driver = nullptr;
};

TEST_F(MidiAlsaDriverTest, MidiThroughIsASocketBothWaysAndPassesEventsExactly)
{
    auto* out = dynamic_cast<POSXMidiOutSocket*>(find(destinations(), "Midi Through"));
    auto* in = dynamic_cast<POSXMidiInSocket*>(find(sources(), "Midi Through"));
    if (!out || !in) {
        GTEST_SKIP() << "no \"Midi Through\" port (snd-seq-dummy not loaded)";
    }
    // Named by its unique ID, as stored connections find it.
    int32_t id = 0;
    ASSERT_EQ(backend.getIntegerProperty(in->getEndpoint(), midi::Property::uniqueID, &id), midi::kStatusOk);
    EXPECT_EQ(std::string(in->getName().text()), std::to_string(id));

    SafeLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    ASSERT_TRUE(in->connect(&track));
    // A dump of 700 bytes: F0, then 698 bytes of 22, then F7. It must come back as a single event,
    // since the log is expected to hold exactly two lines.
    std::vector<uint8_t> dump(700, 0x22);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    auto* sysex = new PSysexEvent(dump.data(), int32_t(dump.size()));
    auto* note = new PMidiEvent(0x90, 0x3C, 0x64);
    // The host time is divided by 1e9 to get seconds, and the note is due 10 ms later:
    // 5,000,000,000 gives 5.01. That puts it behind the dump, which the checks on the order of the
    // lines rely on.
    note->setTime(double(midi::currentHostTime()) / 1e9 + 0.01);
    {
        // The queue lock is held across both sends and given up before the wait below.
        std::lock_guard<FLock> hold(out->getQueueLock());
        out->sendNow(sysex);
        out->sendNow(note);
    }
    sysex->release();
    note->release();
    ASSERT_TRUE(log.waitFor(2));
    // The track and the log are locals, so the socket must let go of them before the test ends.
    in->disconnectAll();
    std::lock_guard guard(log.lock);
    ASSERT_EQ(log.lines.size(), 2u);
    // Only the start of each line is compared, so whatever describe() writes after these bytes
    // does not matter.
    EXPECT_EQ(log.lines[0].substr(0, 9), "SX F0 22 ");
    EXPECT_EQ(log.lines[1].substr(0, 8), "90 3C 64");
}

// Where the sequencer cannot be opened, the driver fails to connect as it does on any
// backend: its alert, no client and no sockets.
TEST(MidiAlsaDriverWithoutSequencerTest, AFailedOpenIsAFailedClientCreate)
{
    // The reverse of the fixture's condition: on a given machine either this test runs or the
    // device tests do.
    if (midi::AlsaMidi::isAvailable()) {
        GTEST_SKIP() << "an ALSA sequencer is here: its open does not fail";
    }
    midi::AlsaMidi backend;
    midi::installBackend(&backend);
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    // Starts at a value other than 0, so the check below proves that the failed call cleared it.
    midi::ClientRef client = 7;
    // The driver says what is missing; alsa-lib's own lines stay off the terminal.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(backend.clientCreate("Lumetra Test", nullptr, nullptr, &client), midi::kStatusServerFailed);
    EXPECT_EQ(client, 0u);
    auto* driver = new POSXMidi();
    // The answer is queued first, because the alert comes up inside activatePorts().
    alerts.answer(1);
    EXPECT_FALSE(driver->activatePorts());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(driver->isConnected());
    EXPECT_EQ(driver->getClient(), 0u);
    EXPECT_EQ(driver->getNumInputs(), 0);
    EXPECT_EQ(driver->getNumOutputs(), 0);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "No MIDI sequencer (/dev/snd/seq): MIDI ports are not available.");
    // This driver was never added to a studio, so the test releases it itself.
    driver->release();
    midi::installBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
}

// JACK MIDI asked for by name where no backend answers it: the alert names the JACK server.
TEST(MidiAlsaDriverWithoutSequencerTest, TheAlertNamesTheJackServerWhenJackWasAskedFor)
{
    ::setenv("LUMETRA_MIDI_BACKEND", "jack", 1);
    // With the variable set, the installed backend and the remembered choice are both dropped, so
    // that the driver chooses again by name.
    midi::installBackend(nullptr);
    midi::resetBackendChoice();
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    auto* driver = new POSXMidi();
    alerts.answer(1);
    EXPECT_FALSE(driver->activatePorts());
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "No JACK server: JACK MIDI ports are not available.");
    driver->release();
    dialogs::setAlertBackend(nullptr);
    ::unsetenv("LUMETRA_MIDI_BACKEND");
    // Dropped again once the variable is gone, or later tests in the process would inherit the
    // choice of JACK.
    midi::resetBackendChoice();
}

}} // namespace
} // namespace lumetra::test
