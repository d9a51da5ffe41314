// Timecode out and back in on the system clock: both transports tick on their own timer
// threads, the virtual backend delivers on its own, the reader locks and follows.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "model/MModelServices.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class QuietDevice final : public StubTransportDevice {};

// Polls a condition until it holds or the bound passes.
template <typename F>
bool waitUntil(F condition, std::chrono::seconds bound)
{
    // The steady clock keeps a change of the system's wall time from stretching or cutting the
    // bound.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        // Tested only after the condition has failed, so a condition that already holds succeeds
        // even with a bound of zero.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(MtcThreadTest, TheFollowerLocksOnTheSystemClockAndHolds)
{
    // Device, alerts and backend live on the stack and are installed by pointer, so the teardown
    // takes each pointer out again before they go.
    QuietDevice device;
    dialogs::ScriptedAlerts alerts;
    midi::VirtualMidi backend;
    midi::installBackend(&backend);
    dialogs::setAlertBackend(&alerts);
    MModelServices::instance().transportDevice = &device;
    TGTransport::resetForTesting();
    FDefaultPool::resetForTesting();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    backend.addLoopback();
    ASSERT_TRUE(backend.startThreads());
    auto* follower = new TGTransport();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    auto* generator = new TMTCGenerator();
    studio->addDevice(generator, TMTCGenerator::kStudioFlags);
    // The reader drives the follower and not the global transport that the generator runs on, so
    // the two play times can be compared at the end.
    auto* reader = new TMtcReader(follower);
    studio->addDevice(reader, TMtcReader::kStudioFlags);
    // A flat list of pairs, device name and then port name. In owned mode the array is responsible
    // for the strings put in it.
    auto* pairs = new CmArray();
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    pairs->add(new CmString(driver->FNode::getName().text()));
    pairs->add(new CmString("Loop 1"));
    // Stored before the studio is activated, as nothing later in this test has the generator read
    // its destinations again.
    FDefaultPool::setObject("Transport", "MTCSendPorts", pairs, 0);
    FDefaultPool::setInt("Transport", "LockFrames", 5);
    FDefaultPool::setInt("Transport", "DropOutFrames", 10);
    studio->activate();
    // An output of the driver is where incoming MIDI enters the studio, hence the name and the
    // connection to the reader's input.
    auto* in = driver->findOutput("Loop 1");
    ASSERT_NE(in, nullptr);
    auto* on = new FMessage("SyncActivate");
    reader->handleMessage(on);
    on->release();
    ASSERT_TRUE(in->connect(reader->getInput()));
    ASSERT_TRUE(gTransport().startClock());
    ASSERT_TRUE(follower->startClock());
    ASSERT_TRUE(gTransport().start());

    // An expectation and not an assertion: a failure still runs on to the teardown, which stops
    // both clocks and clears the global pointers.
    EXPECT_TRUE(waitUntil([&] { return reader->getState() == TMtcReader::kLocked; }, std::chrono::seconds(20)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Used as a five second hold. The condition turns true by itself, so the result is of no
    // interest, and the state is checked again afterwards.
    waitUntil([&] { return std::chrono::steady_clock::now() > until; }, std::chrono::seconds(10));
    EXPECT_EQ(reader->getState(), TMtcReader::kLocked);
    // One reading serves both conversions; with two, the time between the calls would count as
    // drift. The tolerance of 2.0 / 25.0 is 0.08 s.
    const double now = gTransport().getCurrentTimeSeconds();
    // Input stamps carry the delivery thread's lateness on a loaded machine: within the
    // two frames beyond which the reader locks again.
    EXPECT_NEAR(follower->clockToPlayTime(now), gTransport().clockToPlayTime(now), 2.0 / 25.0);

    // The order matters: playing stops first, then the reader lets go and both clocks halt before
    // anything is deleted. The studio goes before the follower, because its reader was built on
    // that transport.
    gTransport().stop();
    auto* off = new FMessage("SyncDeactivate");
    reader->handleMessage(off);
    off->release();
    in->disconnectAll();
    follower->stopClock();
    gTransport().stopClock();
    studio->deactivate();
    studio->clear();
    delete studio;
    delete follower;
    backend.reset();
    midi::installBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
    FDefaultPool::resetForTesting();
    MModelServices::instance().transportDevice = nullptr;
    TGTransport::resetForTesting();
}

}} // namespace
} // namespace lumetra::test
