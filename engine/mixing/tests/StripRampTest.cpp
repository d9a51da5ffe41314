// A strip's fader, pan, send and EQ moves, made through the control side's setters and
// taken at a block start, as the engine does: each moved level ramps once, from its old
// value to its new one over the block it is taken in, and stays there after, whatever else
// moves in that block.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/tests/FakeBus.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kParamGains = 1, kParamBandOn = 3, kParamBandGain = 5, kParamSendLevel = 9, kParamSendOn = 10,
                  kParamSendPreFader = 11;

// A strip with one EQ band and one send to send bus 0, mixing into blocks of its own.
struct Side {
    FakeBus bus;
    ChannelStrip strip{bus};
    std::vector<float> left, right, send;

    Side(int32_t index, float sendLevel, bool preFader, float gainL, float gainR, bool band)
    {
        strip.index = index;
        strip.audible.store(1); // a playing strip: fader moves ramp rather than jump
        bus.levels[0] = 1.0f;
        bus.slotOn[0] = true;
        strip.routeSend(0, -1);
        strip.setParameter(kParamSendLevel, sendLevel, 0, 0);
        strip.setParameter(kParamSendPreFader, preFader ? 1.0f : 0.0f, 0, 0);
        strip.setParameter(kParamSendOn, 1, 0, 0);
        strip.setParameter(kParamBandOn, band ? 1.0f : 0.0f, 0, 0);
        strip.setParameter(kParamBandGain, 6.0f, 0, 0);
        strip.setParameter(kParamGains, gainL, gainR, 0);
    }

    // One block: the newest setup is taken, then the strip's kernel mixes `source`.
    void mix(const std::vector<float>& source)
    {
        strip.adoptSetup();
        const size_t n = source.size();
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
        send.assign(n, 0.0f);
        strip.activeSendBlock[0] = send.data();
        (strip.*strip.kernelFloat)(left.data(), source.data(), int32_t(n), right.data());
    }
};

std::vector<float> noise(int32_t n, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t s = seed * 2654435761u + 17;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = float(s >> 8) / float(1 << 24) * 1.6f - 0.8f;
    }
    return v;
}

// Old level, a linear ramp over the block that takes the move, the new level after.
double expectedLevel(double from, double to, int32_t block, int32_t movedBlock, int32_t frame, int32_t count)
{
    if (block < movedBlock)
        return from;
    if (block > movedBlock)
        return to;
    return from + (to - from) * double(frame) / double(count);
}

// The first frame where `got` is not `probe` (the band's output) at the expected level.
std::string firstMiss(const std::vector<float>& got, const std::vector<float>& probe, double from, double to,
                      int32_t block, int32_t movedBlock)
{
    const int32_t count = int32_t(got.size());
    for (int32_t i = 0; i < count; ++i) {
        const double level = expectedLevel(from, to, block, movedBlock, i, count);
        const double want = double(probe[size_t(i)]) * level;
        // The ramp is a running sum of float steps: a few units of the level's last place.
        if (std::fabs(double(got[size_t(i)]) - want) > 1e-5 * std::fabs(double(probe[size_t(i)])) + 1e-9)
            return "block " + std::to_string(block) + " frame " + std::to_string(i) + ": " +
                   std::to_string(got[size_t(i)]) + ", want " + std::to_string(want) + " (level " +
                   std::to_string(level) + ")";
    }
    return {};
}

// Each row moves some of the fader, the pan, the send's level and the band's gain before one
// block. The probe strip is the same strip with a pre-fader send at unity and no move but the
// band's, so its send is the band's output sample for sample; the moved strip's send and
// outputs must be that output at the expected levels, frame by frame, in the block of the
// move and in the blocks after it (where a level put off would ramp again from the old one).
// A fader at zero silences the strip: it fades out through its band and sends, and fades in
// from silence. A silent strip runs no band, so the rows that unmute have none.
TEST(StripRamp, EveryMovedLevelRampsOnceInTheBlockThatTakesItWhateverElseMoves)
{
    struct Row {
        const char* name;
        float gainL, gainR;       // before
        float newGainL, newGainR; // after
        float sendLevel, newSendLevel;
        bool eq;
        bool band;
        bool mutedFirst; // at the gains above, then muted before the move
    };
    const Row rows[] = {
        {"nothing", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.5f, false, true, false},
        {"send alone", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.25f, false, true, false},
        {"EQ alone", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.5f, true, true, false},
        {"send and EQ", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.25f, true, true, false},
        {"fader alone", 0.4f, 0.4f, 0.7f, 0.7f, 0.5f, 0.5f, false, true, false},
        {"fader and EQ", 0.4f, 0.4f, 0.7f, 0.7f, 0.5f, 0.5f, true, true, false},
        {"pan and send", 0.4f, 0.4f, 0.6f, 0.2f, 0.5f, 0.75f, false, true, false},
        {"pan and EQ", 0.4f, 0.4f, 0.1f, 0.7f, 0.5f, 0.5f, true, true, false},
        {"fader, send and EQ", 0.4f, 0.4f, 0.3f, 0.2f, 0.5f, 0.9f, true, true, false},
        {"send off and EQ", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.0f, true, true, false},
        {"send on from nothing and EQ", 0.4f, 0.4f, 0.4f, 0.4f, 0.0f, 0.5f, true, true, false},
        {"mute", 0.4f, 0.4f, 0.0f, 0.0f, 0.5f, 0.5f, false, true, false},
        {"mute and EQ", 0.4f, 0.4f, 0.0f, 0.0f, 0.5f, 0.5f, true, true, false},
        {"mute and send", 0.4f, 0.4f, 0.0f, 0.0f, 0.5f, 0.25f, false, true, false},
        {"unmute", 0.4f, 0.4f, 0.4f, 0.4f, 0.5f, 0.5f, false, false, true},
        {"unmute and send", 0.4f, 0.4f, 0.3f, 0.5f, 0.5f, 0.75f, false, false, true},
    };
    constexpr int32_t kBlocks = 6, kMoved = 3;
    // The kernels work in vectors of eight and chunks of 256 samples: each bound, one below
    // and one above.
    for (const int32_t count : {1, 7, 8, 9, 64, 255, 256, 257, 512}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", blocks of " + std::to_string(count));
            Side moved(1, row.sendLevel, false, row.gainL, row.gainR, row.band);
            Side probe(2, 1.0f, true, row.gainL, row.gainR, row.band);
            // Settled: the strips' first blocks ramp their sends and gains in from nothing.
            for (int32_t b = 0; b < kMoved; ++b) {
                if (b == 1 && row.mutedFirst)
                    moved.strip.setParameter(kParamGains, 0.0f, 0.0f, 0);
                const std::vector<float> source = noise(count, uint32_t(b + 1));
                moved.mix(source);
                probe.mix(source);
            }
            moved.strip.adoptSetup();
            const float sendFrom = moved.strip.activeSendTarget[0];
            const float gainFromL = row.mutedFirst ? 0.0f : row.gainL, gainFromR = row.mutedFirst ? 0.0f : row.gainR;
            ASSERT_EQ(moved.strip.activeSendCurrent[0], sendFrom) << "the send has not settled";
            ASSERT_EQ(moved.strip.currentGainL, gainFromL);
            ASSERT_EQ(moved.strip.currentGainR, gainFromR);

            moved.strip.setParameter(kParamGains, row.newGainL, row.newGainR, 0);
            moved.strip.setParameter(kParamSendLevel, row.newSendLevel, 0, 0);
            if (row.eq)
                for (Side* side : {&moved, &probe})
                    side->strip.setParameter(kParamBandGain, -3.0f, 0, 0);
            // A post-fader send follows the fader's sum.
            const float sendTo = row.newSendLevel * (row.newGainL + row.newGainR);

            for (int32_t b = kMoved; b < kBlocks; ++b) {
                const std::vector<float> source = noise(count, uint32_t(b + 1));
                moved.mix(source);
                probe.mix(source);
                ASSERT_EQ(probe.strip.activeSendTarget[0], 1.0f);
                const std::string send = firstMiss(moved.send, probe.send, sendFrom, sendTo, b, kMoved);
                EXPECT_TRUE(send.empty()) << "send " << send;
                const std::string left = firstMiss(moved.left, probe.send, gainFromL, row.newGainL, b, kMoved);
                EXPECT_TRUE(left.empty()) << "left " << left;
                const std::string right = firstMiss(moved.right, probe.send, gainFromR, row.newGainR, b, kMoved);
                EXPECT_TRUE(right.empty()) << "right " << right;
                if (!send.empty() || !left.empty() || !right.empty())
                    break; // this row's first miss is enough
            }
            EXPECT_FALSE(moved.strip.rampsInNextMix()) << "a ramp is left over after the move";
        }
    }
}

// The strip's list holds the sends that are on: switching one off moves those after it up
// the list, and switching it on again moves them back. Each send keeps its own level through
// that (they took the running level of the send that stood in their place before), and the
// one switched on fades in from silence. (A send switched off leaves the list at once.)
TEST(StripRamp, ASendSwitchedOffOrOnLeavesTheOthersAtTheirLevels)
{
    constexpr int32_t kCount = 64;
    FakeBus bus;
    ChannelStrip strip{bus};
    strip.index = 3;
    strip.audible.store(1);
    const float levels[3] = {0.5f, 0.25f, 0.75f};
    for (int32_t k = 0; k < 3; ++k) {
        bus.levels[k] = 1.0f;
        bus.slotOn[k] = true;
        strip.routeSend(k, -(k + 1));
        strip.setParameter(kParamSendLevel, levels[k], 0, k);
        strip.setParameter(kParamSendOn, 1, 0, k);
    }
    strip.setParameter(kParamGains, 0.5f, 0.5f, 0);
    std::vector<float> sends[3], left(kCount), right(kCount);
    const std::vector<float> source = noise(kCount, 9);
    // Mixes one block; answers the first frame where send bus b is not the source at its
    // expected level (from `from` over the block to `to`; none looked at below zero), or empty.
    auto block = [&](const float (&from)[3], const float (&to)[3]) {
        strip.adoptSetup();
        for (auto& s : sends)
            s.assign(kCount, 0.0f);
        // The entries in list order, each to its send bus's block.
        for (int32_t j = 0; j < strip.sendCount; ++j)
            strip.activeSendBlock[j] = sends[-strip.activeSendDestination[j] - 1].data();
        (strip.*strip.kernelFloat)(left.data(), source.data(), kCount, right.data());
        for (int32_t b = 0; b < 3; ++b)
            for (int32_t i = 0; i < kCount && from[b] >= 0.0f; ++i) {
                const double level = from[b] + (to[b] - from[b]) * double(i) / kCount;
                const double want = double(source[size_t(i)]) * level;
                if (std::fabs(double(sends[b][size_t(i)]) - want) > 1e-5 * std::fabs(double(source[size_t(i)])) + 1e-9)
                    return "bus " + std::to_string(b) + " frame " + std::to_string(i) + ": " +
                           std::to_string(sends[b][size_t(i)]) + ", want " + std::to_string(want);
            }
        return std::string();
    };
    const float on[3] = {levels[0], levels[1], levels[2]}; // the fader's sum is 1
    const float firstOff[3] = {-1.0f, levels[1], levels[2]};
    const float firstOn[3] = {0.0f, levels[1], levels[2]};
    const float middleOff[3] = {levels[0], -1.0f, levels[2]};
    const float middleOn[3] = {levels[0], 0.0f, levels[2]};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(block(none, on), "") << "the first block fades the sends in";
    EXPECT_EQ(block(on, on), "");
    strip.setParameter(kParamSendOn, 0, 0, 0);
    EXPECT_EQ(block(firstOff, firstOff), "") << "the first send switched off";
    EXPECT_EQ(block(firstOff, firstOff), "");
    strip.setParameter(kParamSendOn, 1, 0, 0);
    EXPECT_EQ(block(firstOn, on), "") << "the first send switched on again";
    EXPECT_EQ(block(on, on), "");
    strip.setParameter(kParamSendOn, 0, 0, 1);
    EXPECT_EQ(block(middleOff, middleOff), "") << "the middle send switched off";
    strip.setParameter(kParamSendOn, 1, 0, 1);
    EXPECT_EQ(block(middleOn, on), "") << "the middle send switched on again";
    EXPECT_EQ(block(on, on), "");
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kParamSendsOff = 12;

// A send that stops (switched off, or every send by "sends off") fades from its running
// level to silence over the block that takes the change and sends nothing after; one that
// comes back (switched on, or "sends off" undone) fades in from silence, never from the
// level it had. Each row is a block, after the change listed; levels are those of send
// buses 0-2 at the block's start and end.
TEST(StripRamp, ASendThatStopsFadesOutAndOneThatComesBackFadesInFromSilence)
{
    constexpr int32_t kCount = 64;
    const float L[3] = {0.5f, 0.25f, 0.75f};
    enum Change { None, SendOff, SendOn, SendsOff, SendsOn };
    const struct {
        Change change;
        int32_t send;
        float from[3], to[3];
        const char* what;
    } blocks[] = {
        {None, 0, {0, 0, 0}, {L[0], L[1], L[2]}, "the first block fades the sends in"},
        {None, 0, {L[0], L[1], L[2]}, {L[0], L[1], L[2]}, "steady"},
        {SendOff, 0, {L[0], L[1], L[2]}, {0, L[1], L[2]}, "the first send switched off fades out"},
        {None, 0, {0, L[1], L[2]}, {0, L[1], L[2]}, "and stays silent"},
        {SendOn, 0, {0, L[1], L[2]}, {L[0], L[1], L[2]}, "switched on again, it fades in"},
        {SendOff, 2, {L[0], L[1], L[2]}, {L[0], L[1], 0}, "the last send switched off fades out"},
        {SendOff, 1, {L[0], L[1], 0}, {L[0], 0, 0}, "then the middle one"},
        {SendOn, 1, {L[0], 0, 0}, {L[0], L[1], 0}, "the middle one back"},
        {SendOn, 2, {L[0], L[1], 0}, {L[0], L[1], L[2]}, "and the last"},
        {SendsOff, 0, {L[0], L[1], L[2]}, {0, 0, 0}, "sends off fades every send out"},
        {None, 0, {0, 0, 0}, {0, 0, 0}, "and they stay silent"},
        {SendsOn, 0, {0, 0, 0}, {L[0], L[1], L[2]}, "sends on again fades them in from silence"},
        {SendsOff, 0, {L[0], L[1], L[2]}, {0, 0, 0}, "sends off again"},
        {SendsOn, 0, {0, 0, 0}, {L[0], L[1], L[2]}, "and on at the next block: from silence still"},
        {None, 0, {L[0], L[1], L[2]}, {L[0], L[1], L[2]}, "steady"},
    };
    FakeBus bus;
    ChannelStrip strip{bus};
    strip.index = 3;
    strip.audible.store(1);
    for (int32_t k = 0; k < 3; ++k) {
        bus.levels[k] = 1.0f;
        bus.slotOn[k] = true;
        strip.routeSend(k, -(k + 1));
        strip.setParameter(kParamSendLevel, L[k], 0, k);
        strip.setParameter(kParamSendOn, 1, 0, k);
    }
    strip.setParameter(kParamGains, 0.5f, 0.5f, 0); // the fader's sum is 1
    const std::vector<float> source = noise(kCount, 11);
    std::vector<float> sends[3], left(kCount), right(kCount);
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.what);
        if (b.change == SendOff || b.change == SendOn)
            strip.setParameter(kParamSendOn, b.change == SendOn ? 1.0f : 0.0f, 0, b.send);
        else if (b.change == SendsOff || b.change == SendsOn)
            strip.setParameter(kParamSendsOff, b.change == SendsOff ? 1.0f : 0.0f, 0, 0);
        strip.adoptSetup();
        for (auto& s : sends)
            s.assign(kCount, 0.0f);
        // Every entry of the list, fading ones included, to its send bus's block.
        for (int32_t j = 0; j < strip.sendCount; ++j)
            strip.activeSendBlock[j] = sends[-strip.activeSendDestination[j] - 1].data();
        (strip.*strip.kernelFloat)(left.data(), source.data(), kCount, right.data());
        for (int32_t s = 0; s < 3; ++s)
            for (int32_t i = 0; i < kCount; ++i) {
                const double level = b.from[s] + (b.to[s] - b.from[s]) * double(i) / kCount;
                const double want = double(source[size_t(i)]) * level;
                // The ramp is a running sum of float steps: a few units of the level's last place.
                if (std::fabs(double(sends[s][size_t(i)]) - want) > 1e-5 * std::fabs(double(source[size_t(i)])) + 1e-9) {
                    ADD_FAILURE() << "bus " << s << " frame " << i << ": " << sends[s][size_t(i)] << ", want " << want;
                    break;
                }
            }
    }
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
