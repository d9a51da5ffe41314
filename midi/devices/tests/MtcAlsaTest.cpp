// Timecode and machine control through the ALSA sequencer's "Midi Through" port: the
// generator and the MMC master send to it, the reader follows what comes back, and a
// recording input beside the reader keeps the machine commands' bytes. Skips without a
// sequencer or without the through port (snd-seq-dummy).
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "midi/devices/tests/MtcRealLoop.h"
#include "midi/devices/tests/MtcTestSupport.h"
#include "platform/midi/AlsaMidi.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

struct SysexLog : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        auto* sysex = dynamic_cast<PSysexEvent*>(event);
        if (!sysex)
            return;
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < sysex->getDataLength(); ++i)
            bytes.push_back(sysex->getByte(i));
        std::lock_guard guard(lock);
        messages.push_back(bytes);
        arrived.notify_all();
    }
    bool waitFor(const std::vector<uint8_t>& last)
    {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(10),
                                [&] { return !messages.empty() && messages.back() == last; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> messages;
};

TEST(MtcAlsaTest, TheFollowerLocksThroughMidiThroughAndTheMachineCommandsComeBackExactly)
{
    if (!midi::AlsaMidi::isAvailable())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq): device tests skipped";
    midi::AlsaMidi backend;
    SysexLog log;
    PMidiInput recorder(nullptr, "Recorder", &log, 0);
    {
        MtcRealLoop loop(&backend);
        ASSERT_TRUE(loop.connected());
        PPort* out = loop.destination("Midi Through");
        PPort* back = loop.source("Midi Through");
        if (!out || !back)
            GTEST_SKIP() << "no \"Midi Through\" port (snd-seq-dummy not loaded)";
        loop.sendTimecodeTo({out});
        ASSERT_TRUE(loop.generator()->isActive());
        ASSERT_TRUE(loop.follow(back, out));
        ASSERT_TRUE(back->connect(&recorder));
        ASSERT_TRUE(loop.start());
        ASSERT_TRUE(loop.waitLocked(std::chrono::seconds(20)));
        holdFor(std::chrono::milliseconds(3000));
        EXPECT_EQ(loop.reader()->getState(), TMtcReader::kLocked);
        // The sequencer delivers at the stamps; the input thread's lateness on a loaded
        // machine stays within the two frames beyond which the reader locks again.
        const double behind = -loop.followerMinusMaster();
        std::printf("the follower is %.3f ms behind, its lock error %.3f ms\n", behind * 1e3,
                    loop.reader()->getLockError() * 1e3);
        EXPECT_LE(std::fabs(behind), 2.0 / 25.0);

        gTransport().stop();
        sendMachineCommands(loop.master());
        ASSERT_TRUE(log.waitFor(machineCommandBytes().back()));
        back->disconnect(&recorder);
    }
    std::lock_guard guard(log.lock);
    ASSERT_GE(log.messages.size(), 4u);
    EXPECT_EQ(log.messages.front(), startFullFrameBytes());
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(log.messages.end() - 3, log.messages.end()), machineCommandBytes());
}

}} // namespace
} // namespace lumetra::test
