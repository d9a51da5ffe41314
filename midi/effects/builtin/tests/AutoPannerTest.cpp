// "AutoPan": its controller messages on the grid, its waveform switches, what it passes on
// and its stored block.
#include "midi/effects/builtin/AutoPanner.h"

#include "midi/effects/builtin/tests/BuiltinEffectFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Takes the time in seconds; the tests' clock makes 960 ticks of each, so step(0.05) puts the
// player at tick 48.
PMidiPlayerState step(double now) { return playerStep(now); }

using AutoPannerTest = BuiltinEffectTest<PAutoPanner>;

// Places the waveform between the two set values at each grid point. Ramp Up from 0 to 120 gives 0
// + 120 * 1/4 = 30 at tick 30, and the same again at tick 150, where the phase has wrapped round.
// The bar's start at tick 0 gets no message.
TEST_F(AutoPannerTest, AMessageOnEveryStepAfterTheBarStartFollowsTheWaveform)
{
    struct Case {
        const char* name;
        int32_t waveformSwitch; // type1 .. type8
        int32_t minValue;
        int32_t maxValue;
        // The sinus row is one half wave over the length: sin(pi / 4) * 100 = 70.7, and 70 is
        // expected, so the fraction is dropped rather than rounded. In the inverted row, 100 + (20
        // - 100) / 4 = 80.
        std::vector<int32_t> values; // at 30, 60, 90, 120, 150
    };
    // Length 120, step 30: the phase at the five messages is 1/4, 1/2, 3/4, 0 and 1/4.
    const Case cases[] = {
        {"Ramp Up never reaches the upper value", 2, 0, 120, {30, 60, 90, 0, 30}},
        {"Ramp Down", 3, 0, 120, {90, 60, 30, 120, 90}},
        {"Sawtooth rises to the upper value at half the length", 4, 0, 120, {60, 120, 60, 0, 60}},
        {"Pulse", 8, 0, 120, {0, 0, 120, 0, 0}},
        {"the lower value above the upper inverts it", 2, 100, 20, {80, 60, 40, 100, 80}},
        {"Sinus", 1, 0, 100, {70, 100, 70, 0, 70}},
    };
    // Each case gets a fresh effect on the same listener. The earlier ones stay connected until
    // the fixture goes, but nothing advances them any more, so clearing the listener is enough to
    // separate the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ear.heard.clear();
        // The waveform is chosen through its switch, counted from 1, as a user would do it, and
        // not through the "type" value.
        PAutoPanner* effect = make();
        set(*effect, ("type" + std::to_string(c.waveformSwitch)).c_str(), 1);
        set(*effect, "length", 120);
        set(*effect, "minValue", c.minValue);
        set(*effect, "maxValue", c.maxValue);
        set(*effect, "number", 74);
        // 0.1 s steps of 96 ticks up to tick 160.
        for (int32_t k = 0; k <= 16; ++k)
            effect->advance(step(k * 0.01));
        // The last step stands at 0.16 s, tick 153.6: past the message at 150 and short of the one
        // at 180, hence five. It must be an ASSERT, because the loop below indexes the heard list
        // by the expected values.
        ASSERT_EQ(ear.heard.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            // Message times are in seconds: tick 30 is 30 / 960 = 0.03125 s.
            EXPECT_NEAR(ear.heard[i].time, 30.0 * double(i + 1) / 960.0, 1e-9);
            EXPECT_EQ(ear.heard[i].status, 0xB7) << "in the track's channel";
            EXPECT_EQ(ear.heard[i].note, 74) << "the controller";
            EXPECT_EQ(ear.heard[i].velocity, c.values[i]);
            // The time above counts along the transport, and the flag on the event is what says
            // so.
            EXPECT_TRUE(ear.heard[i].flags & PEvent::kTransportTimeFlag);
        }
    }
}

// Covers where the grid begins: at a bar's start, inside a bar, and after a cycle jump. In each
// case the grid is counted from the start of the bar, not from the position jumped to.
TEST_F(AutoPannerTest, StepsAtTheirBoundsAndALocateStartTheGridOnItsBar)
{
    struct Case {
        int32_t quantize;
        int32_t expectedQuantize;
    };
    // The step is held to 12..240, so 11 becomes 12 and 241 becomes 240, while values at or inside
    // the bounds stay.
    const Case cases[] = {{11, 12}, {12, 12}, {13, 13}, {239, 239}, {240, 240}, {241, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantize);
        ear.heard.clear();
        PAutoPanner* effect = make();
        set(*effect, "quantize", c.quantize);
        EXPECT_EQ(effect->value(PAutoPanner::kQuantize).getValue(), c.expectedQuantize);
        effect->advance(step(0.0));
        // Tick 1920 starts a bar, so the next position is the located tick itself, although the
        // first message comes one step later.
        effect->onLocate(1920.0);
        EXPECT_EQ(effect->getNextPosition(), 1920.0);
        // The range reaches one tick past the second step. With a step of 12 it ends at 1945 and
        // holds 1932 and 1944; a message at 1920 itself would make three.
        effect->processRange(1920.0, 1920.0 + 2.0 * c.expectedQuantize + 1.0, 0);
        // The messages are read from the pending queue, since no further advance() has passed them
        // to the output.
        ASSERT_EQ(effect->getPendingOutput().getCount(), 2);
        EXPECT_NEAR(effect->getPendingOutput().getFirstEvent()->getTime(), (1920.0 + c.expectedQuantize) / 960.0,
                    1e-9)
            << "one step after the bar's start";
    }
    // Located inside a bar, the grid stays the bar's and starts after the position.
    PAutoPanner* located = make();
    located->advance(step(0.0));
    // Tick 2420 lies 500 ticks into its bar. 16 steps of 30 reach 2400, already behind the
    // position, so the 17th at 2430 is the first to come.
    located->onLocate(1920.0 + 500.0);
    EXPECT_EQ(located->getOscillator().getStart(), 1920.0);
    located->processRange(2420.0, 2481.0, 0);
    ASSERT_EQ(located->getPendingOutput().getCount(), 2) << "at 2430 and 2460, none before";
    EXPECT_NEAR(located->getPendingOutput().getFirstEvent()->getTime(), 2430.0 / 960.0, 1e-9);
    PAutoPanner* effect = make();
    // The two results differ on purpose: the position goes on from the jump's target, while the
    // oscillator's phase is counted from the start of the bar around it.
    effect->onCycleJump(1000.0, 920.0, clock.getBarPosition(1000.0));
    EXPECT_EQ(effect->getNextPosition(), 1000.0) << "the left locator";
    EXPECT_EQ(effect->getOscillator().getStart(), 0.0) << "the left locator's bar";
}

// The switches act as radio buttons numbered from 1, and the type they set counts from 0, so
// "type6" gives type 5. Setting "type" directly changes the waveform's number but neither the
// switches nor whether the period can be edited.
TEST_F(AutoPannerTest, ASwitchChoosesItsWaveformAloneAndTheChoiceAloneLeavesTheSwitches)
{
    PAutoPanner* effect = make();
    // Shows the eight switches as a string with "type1" leftmost, so one comparison also catches a
    // second switch left on.
    const auto switches = [&] {
        std::string on;
        for (int32_t i = 1; i <= PAutoPanner::kWaveforms; ++i)
            on += effect->getParameterTag(("type" + std::to_string(i)).c_str())->getValue() ? '1' : '0';
        return on;
    };
    UValue* period = effect->getParameterTag("period");
    EXPECT_EQ(switches(), "10000000");
    EXPECT_FALSE(period->isEnabled());
    EXPECT_EQ(effect->value(PAutoPanner::kQuantize).getValue(), 30) << "from the oscillator";
    EXPECT_EQ(effect->value(PAutoPanner::kLength).getValue(), 480);
    EXPECT_EQ(period->getValue(), 8);
    struct Step {
        const char* name;
        int32_t value;
        const char* switches;
        int32_t type;
        bool periodEnabled;
    };
    // The steps run on one effect, each starting from the state the last one left. "type4" set to
    // 0 still chooses its waveform, so a click on a switch can't leave none chosen. The last step
    // sets type 5, which "type6" had enabled the period for, yet the period stays disabled because
    // no switch was used.
    const Step steps[] = {
        {"type6", 1, "00000100", 5, true},  {"type7", 1, "00000010", 6, true}, {"type8", 1, "00000001", 7, false},
        {"type", 1, "00000001", 1, false},  {"type4", 0, "00010000", 3, false}, {"type", 5, "00010000", 5, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + "=" + std::to_string(s.value));
        set(*effect, s.name, s.value);
        EXPECT_EQ(switches(), s.switches);
        EXPECT_EQ(effect->value(PAutoPanner::kType).getValue(), s.type);
        EXPECT_EQ(period->isEnabled(), s.periodEnabled);
    }
}

// An insert passes messages with their channel as it is, while a send puts in the channel the host
// holds for its slot. With channel 4 there, 0xC1 becomes 0xC4.
TEST_F(AutoPannerTest, SendsRechannelWhatPassesAndNeitherDropsProgramChanges)
{
    struct Case {
        bool isSend;
        uint8_t status;
        uint16_t flags;
        uint8_t heard;
    };
    // The row with flag 0x40 shows the exception: an event carrying it keeps its channel 1 even
    // through a send.
    const Case cases[] = {{false, 0xC1, 0, 0xC1}, {true, 0xC1, 0, 0xC4}, {true, 0x91, 0, 0x94},
                          {true, 0x91, 0x40, 0x91}, {false, 0x91, 0, 0x91}};
    // Index 1 is the slot make() binds to, so this is the channel the send has to use.
    host.channels[1] = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        ear.heard.clear();
        PAutoPanner* effect = make(!c.isSend);
        auto* event = new PMidiEvent(c.status, 60, 100);
        event->setFlags(c.flags);
        EXPECT_TRUE(effect->processEvent(event));
        // processEvent() doesn't take over the caller's reference, so the test gives up its own.
        event->release();
        ASSERT_EQ(ear.heard.size(), 1u);
        EXPECT_EQ(ear.heard[0].status, c.heard);
        EXPECT_EQ(effect->getHeldInput().getCount(), 0) << "nothing is queued";
    }
    // Its own messages go in the send's channel too.
    ear.heard.clear();
    PAutoPanner* send = make(false);
    send->advance(step(0.0));
    // The range holds a single grid point, tick 30. The step to 0.05 s, tick 48, then passes that
    // message to the listener.
    send->processRange(0.0, 31.0, 0);
    send->advance(step(0.05));
    ASSERT_EQ(ear.heard.size(), 1u);
    EXPECT_EQ(ear.heard[0].status, 0xB4);
}

// The block is three head words and seven values in the order type, lower value, upper value,
// number, step, length, period. Each value is set at or near a bound, and they differ enough that
// two swapped words would show.
TEST_F(AutoPannerTest, TheStoredBlockIsTenWordsAndReadsInEitherOrderWithItsValuesClamped)
{
    PAutoPanner* effect = make();
    set(*effect, "type5", 1);
    set(*effect, "minValue", 126);
    set(*effect, "maxValue", 1);
    set(*effect, "number", 127);
    set(*effect, "quantize", 240);
    set(*effect, "length", 15360);
    set(*effect, "period", 32);
    const std::vector<uint8_t> expected = words({0x12349998, 0x6170616E, 0x20010801, 4, 126, 1, 127, 240, 15360, 32});
    FMemoryStream stream;
    ASSERT_TRUE(effect->writeBlock(stream));
    EXPECT_EQ(bytesOf(stream), expected);
    // The preset holds the same ten words with the low byte first, whereas writeBlock() put the
    // high byte first into a new stream.
    std::unique_ptr<FMemoryStream> preset(effect->createPresetData());
    EXPECT_EQ(bytesOf(*preset),
              words({0x12349998, 0x6170616E, 0x20010801, 4, 126, 1, 127, 240, 15360, 32}, false));
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian, read as big-endian");
        PAutoPanner* copy = make();
        FMemoryStream other;
        // fill() marks the stream big-endian in both rounds, so for the little-endian words the
        // reader has to find the order from the data itself.
        fill(other, words({0x12349998, 0x6170616E, 0x20010801, 4, 126, 1, 127, 240, 15360, 32}, big));
        EXPECT_TRUE(copy->readBlock(other));
        // The stream is back in the order it came with, and 10 words * 4 bytes = 40 are used up,
        // so whatever follows the block can be read on.
        EXPECT_EQ(other.byteOrder, 1);
        EXPECT_EQ(other.tell(), 40);
        for (int32_t tag : {PAutoPanner::kType, PAutoPanner::kMinValue, PAutoPanner::kMaxValue, PAutoPanner::kNumber,
                            PAutoPanner::kQuantize, PAutoPanner::kLength, PAutoPanner::kPeriod})
            EXPECT_EQ(copy->value(tag).getValue(), effect->value(tag).getValue()) << tag;
        // The values alone aren't enough: reading must also reach the oscillator that makes the
        // messages. A period of 32 becomes 32 * 480 = 15360 ticks there.
        EXPECT_EQ(copy->getOscillator().getShape(), 4);
        EXPECT_EQ(copy->getOscillator().getEnvelopeLength(), 32.0 * 480.0);
        EXPECT_EQ(copy->getParameterTag("type5")->getValue(), 1);
    }
    // Each stored value at its bounds, one below and one above.
    struct Bound {
        int32_t word; // after the head
        int32_t tag;
        int32_t min;
        int32_t max;
    };
    const Bound bounds[] = {{0, PAutoPanner::kType, 0, 7},         {1, PAutoPanner::kMinValue, 0, 126},
                            {2, PAutoPanner::kMaxValue, 1, 127},   {3, PAutoPanner::kNumber, 0, 127},
                            {4, PAutoPanner::kQuantize, 12, 240},  {5, PAutoPanner::kLength, 120, 15360},
                            {6, PAutoPanner::kPeriod, 1, 32}};
    // One reader serves all the tries. Each block replaces its seven values, so nothing from the
    // try before can reach the next check.
    PAutoPanner* reader = make();
    for (const Bound& b : bounds) {
        // For the step this tries 11, 12, 13, 239, 240 and 241 and expects 12, 12, 13, 239, 240
        // and 240.
        const std::pair<int32_t, int32_t> tries[] = {{b.min - 1, b.min}, {b.min, b.min}, {b.min + 1, b.min + 1},
                                                     {b.max - 1, b.max - 1}, {b.max, b.max}, {b.max + 1, b.max}};
        for (const auto& [stored, got] : tries) {
            SCOPED_TRACE(std::to_string(b.tag) + " stored " + std::to_string(stored));
            // A block with all its values in range, so the one replaced below is the sole value
            // that can be clamped.
            int32_t block[10] = {0x12349998, 0x6170616E, 0x20010801, 0, 1, 127, 10, 30, 480, 8};
            block[3 + b.word] = stored;
            FMemoryStream s;
            fill(s, words({block[0], block[1], block[2], block[3], block[4], block[5], block[6], block[7], block[8],
                           block[9]}));
            EXPECT_TRUE(reader->readBlock(s));
            EXPECT_EQ(reader->value(b.tag).getValue(), got);
        }
    }
    // Another tag leaves the values and steps back to it.
    PAutoPanner* untouched = make();
    FMemoryStream echo;
    fill(echo, words({0x12349998, 0x6563686F, 0x20010801, 4, 126, 1, 127, 240, 15360, 32}));
    // A foreign second word is no failure. The stream is left at 4, after the first word and
    // before the tag, so a caller can still read the tag.
    EXPECT_TRUE(untouched->readBlock(echo));
    EXPECT_EQ(echo.tell(), 4);
    EXPECT_EQ(untouched->value(PAutoPanner::kQuantize).getValue(), 30);
    // A value object is no stream, so it is refused as preset data.
    EXPECT_FALSE(untouched->applyPresetData(&untouched->value(0)));
}

// Goes through write() and read(), which store the whole effect, and not the bare block as above.
TEST_F(AutoPannerTest, TheEffectInAnArchiveReadsBackAndTheComponentMakesIt)
{
    PAutoPanner* effect = make();
    set(*effect, "type3", 1);
    set(*effect, "number", 7);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(effect->write(archive));
    }
    stream.rewind();
    // This effect is made without make(): it has no host, clock or output, which reading doesn't
    // need, and the test has to release it.
    auto* copy = new PAutoPanner;
    {
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(copy->read(archive));
    }
    // Reading ends exactly where writing did; a field missing on one side would leave bytes over
    // or run short.
    EXPECT_EQ(stream.tell(), stream.getSize());
    EXPECT_EQ(copy->value(PAutoPanner::kType).getValue(), 2);
    EXPECT_EQ(copy->value(PAutoPanner::kNumber).getValue(), 7);
    copy->release();
    // The name alone selects the class, and the caller owns the effect it gets.
    PMidiEffectBase* made = PMidiEffectBase::create("AutoPan");
    ASSERT_NE(dynamic_cast<PAutoPanner*>(made), nullptr);
    EXPECT_STREQ(made->getName().text(), "AutoPan");
    EXPECT_FALSE(made->getPlayInStop()) << "it sends nothing while the transport stands";
    made->release();
}

} } // namespace
} // namespace lumetra::test
