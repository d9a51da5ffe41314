// A mono 16-bit file played through the previewer at pan law 1, taken from the master's tap,
// equals sox's remix of it onto both channels at the law's gain.
#include "devices/audio/tests/SoxTools.h"
#include "zovhost/player/tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using PlayerInterop = PlayerFixture;

TEST_F(PlayerInterop, AMonoFileAtPanLawOneEqualsSoxsRemix)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    TempFolder folder;
    const std::string in = folder / "in.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + in + "' synth 0.5 sine 300 gain -2"));
    const std::vector<float> source = soxFloats(folder, in);
    const std::vector<float> reference = soxFloats(folder, in, "remix 1v0.707945 1v0.707945");
    ASSERT_GT(source.size(), 20000u);
    ASSERT_EQ(reference.size(), source.size() * 2);

    // SetUp left law 2, which passes mono at gain 1.0, so law 1 has to be in place before the
    // player opens for its 0.707945 to match the reference.
    ChannelGainTable::instance().setPanLaw(1);
    auto* player = static_cast<ZOVAudioStreamPlayer*>(createStreamPlayer(48000, 1));
    ASSERT_TRUE(player->openInMode(kAudioOpenReadWrite));
    // Blocks run only inside the player's waits, 37 * 64 = 2368 frames each. The hook is set after
    // opening, so captured frame 0 is source frame 0 and the comparison below needs no offset.
    manual.onSleep = [&] { runBlocks(37); };
    for (size_t done = 0; done < source.size();) {
        const int32_t n = int32_t(std::min<size_t>(4410, source.size() - done));
        ASSERT_EQ(player->writeFrames(n, source.data() + done), n);
        done += size_t(n);
    }
    player->drain();
    player->release();
    ASSERT_GE(capture.channel[0].size(), source.size());
    double worst = 0;
    // The capture is planar and the reference interleaved: frame 3 of channel 1 is
    // capture.channel[1][3] against reference[7].
    for (size_t k = 0; k < source.size(); ++k)
        for (int32_t c = 0; c < 2; ++c)
            worst = std::max(worst, double(std::fabs(capture.channel[c][k] - reference[2 * k + size_t(c)])));
    EXPECT_LT(worst, 1e-6);
}

}} // namespace
} // namespace lumetra::testing
