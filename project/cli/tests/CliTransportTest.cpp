// The run's transport device: the start-up hook of a lumetra-cli run makes it, the studio
// activates it, and the headless idle pass drives the transport through it on the
// transport's own timer thread.
#include "project/cli/tests/CliTestSupport.h"

#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "model/MModelServices.h"
#include "project/cli/CliSession.h"
#include "transport/TGTransport.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Serves the run's main loop until the condition holds; false after 20 s.
template <typename Condition>
bool passUntil(cli::CliSession& session, Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        session.serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a poll, not a wait
    }
    return true;
}

TEST(CliTransport, TheRunsTransportDevicePlaysLocatesAndStopsThroughHeadlessPasses)
{
    testing::TempFolder folder;
    cli::CliOptions options;
    options.configHome = folder / "config";
    options.dataHome = folder / "data";
    fs::create_directories(*options.configHome);
    fs::create_directories(*options.dataHome);
    cli::CliSession session(options);
    std::string error;
    int code = 0;
    ASSERT_TRUE(session.start(error, code)) << error;

    TransportDevice* device = TransportDevice::getTransportDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(PStudio::getStudio()->findDeviceByName("Transport"), device);
    EXPECT_EQ(MModelServices::instance().transportDevice, static_cast<MTransportDeviceHook*>(device));
    // Activated by the studio: the transport is its target.
    EXPECT_EQ(device->getTransportTarget(), static_cast<TTransportClient*>(&gTransport()));

    ASSERT_TRUE(device->locate(TTime(gSecondsDomain, 3.0)));
    ASSERT_TRUE(passUntil(session, [] { return gTransport().getPositionSeconds() == 3.0; }));
    device->start();
    ASSERT_TRUE(passUntil(session, [&] { return device->isRunning() && gTransport().getPositionSeconds() > 3.05; }));
    device->stop();
    ASSERT_TRUE(passUntil(session, [&] { return !device->isRunning() && gTransport().getPlayState() != TGTransport::kRunning; }));
    const double stoppedAt = gTransport().getPositionSeconds();
    EXPECT_GT(stoppedAt, 3.05);
    EXPECT_TRUE(passUntil(session, [&] {
        return device->getDisplayedPositionTime().convertInto(gSecondsDomain) == gTransport().getPositionSeconds();
    }));
}

}} // namespace
} // namespace lumetra
