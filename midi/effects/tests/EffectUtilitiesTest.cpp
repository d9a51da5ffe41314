/*
 * Checks the oscillator, the step sequence with its table of note records, and the cable out
 * socket by calling them directly and comparing exact numbers. Values that follow from a tick are
 * checked on both sides of a bend or limit, since a wrong rounding shows there first. Stored
 * objects go through a binary archive into a memory stream, which has to be rewound before it is
 * read. The socket writes into a recording cable interface, so the order of messages can be
 * compared as a list.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiCableSockets.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Values are cut, not rounded: shape 1 at tick 959 gives 959 / 960 x 127 = 126.87, expected as
// 126. Shape 3 turns at the half period, so 481 is already falling: 479 / 480 x 127 = 126.7, again
// 126. Shapes 8, 9, 10 and 13, and the negative -1, are listed next to the basic ones, so numbers
// at the edges of the range also have a fixed answer.
TEST(EffectUtilitiesTest, EachShapeGivesItsWaveformAtTheTicksAroundItsBends)
{
    struct Case {
        int32_t shape;
        double tick;
        int32_t value;
    };
    // Period 960 between 0 and 127 from tick 0; the half period is 480.
    const Case cases[] = {
        {0, 0, 0},    {0, 480, 127}, {0, 960, 0},   {1, 0, 0},     {1, 479, 63},   {1, 480, 63},  {1, 481, 63},
        {1, 959, 126}, {1, 960, 0},  {8, 480, 63},  {2, 0, 127},   {2, 480, 63},   {9, 960, 127}, {3, 240, 63},
        {3, 480, 127}, {3, 481, 126}, {3, 720, 63}, {10, 480, 127}, {7, 479, 0},   {7, 480, 0},   {7, 481, 127},
        {7, 959, 127}, {7, 960, 0},  {12, 480, 63}, {13, 480, 0},  {13, 481, 0},   {-1, 480, 0},
        // Before the origin the grid goes on: -480 lies half a period in.
        {1, -480, 63},
    };
    for (const Case& c : cases) {
        // A new oscillator per case, because evaluating one changes its state (the toggle, the
        // envelope) and an earlier case must not reach a later one.
        PpqOscillator oscillator(c.shape, 960, 120, 0, 127, 0.0);
        EXPECT_EQ(oscillator.valueAt(c.tick), c.value) << "shape " << c.shape << " at " << c.tick;
    }
    // Shapes 11 and 12 rise or fall with the direction; restart sets it by the shape.
    PpqOscillator falling(12, 960, 120, 0, 127, 0.0);
    falling.restart(0.0);
    EXPECT_EQ(falling.getDirection(), -1);
    // A quarter of the period has passed on a falling ramp: 127 x 0.75 = 95.25, cut to 95.
    EXPECT_EQ(falling.valueAt(240), 95);
    PpqOscillator rising(11, 960, 120, 0, 127, 0.0);
    rising.restart(100.0);
    EXPECT_EQ(rising.getDirection(), 1);
    // restart moved the origin to 100, so 340 lies 240 ticks in: 127 x 0.25 = 31.75, cut to 31.
    // Measured from the old origin 0 it would be 44.
    EXPECT_EQ(rising.valueAt(340), 31);
    for (int32_t shape : {2, 9, 12}) {
        PpqOscillator o(shape, 960, 120, 0, 127, 0.0);
        // The direction is first set to the opposite of the expected one, so that -1 can come from
        // nothing but resetDirection.
        o.setDirection(1);
        o.resetDirection();
        EXPECT_EQ(o.getDirection(), -1) << shape;
    }
    PpqOscillator beyond(13, 960, 120, 0, 127, 0.0);
    beyond.setDirection(-1);
    beyond.resetDirection();
    EXPECT_EQ(beyond.getDirection(), -1) << "shapes past the last keep theirs";
}

// The envelope falls from 1 to 0 over its 3840 ticks: at 480 it is 1 - 480 / 3840 = 0.875. Shape 6
// is scaled by it (0.875 x 127 = 111.1, cut to 111) and shape 5 by its complement (0.125 x 127 =
// 15.9, cut to 15). At 3840 it starts again at 1.0.
TEST(EffectUtilitiesTest, EnvelopeShapesGrowAndFadeOverTheirLength)
{
    struct Case {
        int32_t shape;
        double tick;
        double envelope;
        int32_t value;
    };
    // Period 960 from 0: the sine's top is at 480, 2400, ...; the envelope runs 3840 ticks.
    const Case cases[] = {
        {6, 480, 0.875, 111}, {5, 480, 0.875, 15}, {6, 2400, 0.375, 47}, {5, 2400, 0.375, 79},
        {6, 3840, 1.0, 0},    {6, 3839, 1.0 / 3840.0, 0},
    };
    for (const Case& c : cases) {
        PpqOscillator oscillator(c.shape, 960, 120, 0, 127, 0.0);
        EXPECT_EQ(oscillator.valueAt(c.tick), c.value) << c.shape << " " << c.tick;
        // getEnvelope takes no tick: it answers for the last evaluation, so it has to follow
        // valueAt.
        EXPECT_NEAR(oscillator.getEnvelope(), c.envelope, 1e-12) << c.shape << " " << c.tick;
    }
}

TEST(EffectUtilitiesTest, RandomShapeDrawsFromItsOwnSeededGenerator)
{
    // The wide range makes it unlikely that two different draws are cut to the same integer, which
    // the comparison of seeds 7 and 8 below depends on.
    PpqOscillator first(4, 960, 120, 0, 1000000, 0.0);
    PpqOscillator second(4, 960, 120, 0, 1000000, 0.0);
    first.seed(7);
    second.seed(7);
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    for (int i = 0; i < 16; ++i) {
        // The two oscillators draw in turn. With one shared generator they would split a single
        // sequence between them and the lists would differ, although both were seeded alike.
        a.push_back(first.valueAt(i));
        b.push_back(second.valueAt(i));
        EXPECT_GE(a.back(), 0);
        EXPECT_LE(a.back(), 1000000);
    }
    EXPECT_EQ(a, b) << "one oscillator's draws do not move another's";
    second.seed(8);
    EXPECT_NE(first.valueAt(0), second.valueAt(0));
    // Each evaluation flips the toggle.
    const bool before = first.getToggle();
    first.valueAt(0);
    EXPECT_NE(first.getToggle(), before);
}

// A tick that lies on a grid point gives the following one: 120 gives 240. The tick is rounded
// first, so 119.99995 counts as 120 and also gives 240, while 119.9998 is still before the point
// and gives 120. The grid hangs on the start: from 10 it runs 10, 130, 250.
TEST(EffectUtilitiesTest, NextStepIsTheNextGridPointAfterTheRoundedTick)
{
    struct Case {
        double start;
        double t;
        double next;
    };
    const Case cases[] = {
        {0, 100.0, 120.0}, {0, 119.99995, 240.0}, {0, 119.9998, 120.0}, {0, 120.0, 240.0},
        {0, 0.0, 120.0},   {10, 100.0, 130.0},    {10, 130.0, 250.0},   {0, -10.0, 0.0},
    };
    for (const Case& c : cases) {
        PpqOscillator oscillator(1, 960, 120, 0, 127, c.start);
        EXPECT_DOUBLE_EQ(oscillator.nextStep(c.t), c.next) << c.start << " " << c.t;
    }
}

// The number of steps is the whole quotient: 1920 / 480 = 4, and 1920 / 1921 = 0. Zero steps still
// build successfully and leave the sentinel as the sole record, so a built table is not empty.
TEST(EffectUtilitiesTest, AMiniSequenceBuildsItsStepsAndASentinel)
{
    struct Case {
        int32_t length;
        int32_t step;
        bool voices;
        int32_t steps;
    };
    const Case cases[] = {{1920, 480, false, 4}, {1920, 120, true, 16}, {1920, 1920, false, 1}, {1920, 1921, false, 0}};
    for (const Case& c : cases) {
        MiniSequence sequence(c.length, c.step);
        sequence.setVoiceSelect(c.voices);
        // A cursor away from zero shows that build puts it back to the start.
        sequence.setCursor(3);
        ASSERT_TRUE(sequence.build());
        ASSERT_EQ(sequence.getSteps().getCount(), c.steps + 1) << c.step;
        for (int32_t i = 0; i < c.steps; ++i) {
            const NoteVector& step = sequence.getSteps().getData()[i];
            EXPECT_DOUBLE_EQ(step.time, double(i) * c.step);
            EXPECT_FALSE(step.muted);
            EXPECT_EQ(step.bytes, (std::array<int8_t, 6>{int8_t(c.voices ? 0 : 64), 100, 64, 10, 1, 4}));
            EXPECT_EQ(step.values[0], c.step);
        }
        // The sentinel's time is the largest int32, so no int32 tick lies after it.
        EXPECT_DOUBLE_EQ(sequence.getSteps().getData()[c.steps].time, 2147483647.0);
        EXPECT_EQ(sequence.getCursor(), 0);
    }
    // A step of zero or less cannot divide the length, so build refuses it.
    for (int32_t step : {0, -120})
        EXPECT_FALSE(MiniSequence(1920, step).build()) << step;
}

// at() makes the records it needs: a negative index is taken as 0, and index 4 grows the table to
// five. Growth may move the block, so a pointer from an earlier at() must not be used afterwards;
// the checks below read through getData() again.
TEST(EffectUtilitiesTest, TheStepTableGrowsInOneBlockAndNeverAnswersOutsideIt)
{
    NoteVectorArray table;
    EXPECT_EQ(table.getData(), nullptr);
    NoteVector* first = table.at(-3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(table.getCount(), 1);
    first->time = 5.0;
    first->bytes[0] = 36;
    NoteVector* fifth = table.at(4);
    ASSERT_EQ(table.getCount(), 5);
    EXPECT_EQ(fifth, table.getData() + 4);
    EXPECT_DOUBLE_EQ(table.getData()[0].time, 5.0) << "kept through the growth";
    EXPECT_EQ(table.getData()[0].bytes[0], 36);
    EXPECT_DOUBLE_EQ(table.getData()[3].time, 0.0);
    // At the limit, one below and one above: past it the last record answers.
    EXPECT_EQ(table.at(NoteVectorArray::kMaximumCount), table.getData() + 4);
    EXPECT_EQ(table.getCount(), 5);
    // resize accepts the maximum itself and refuses one more, leaving the count as it was.
    EXPECT_TRUE(table.resize(NoteVectorArray::kMaximumCount));
    EXPECT_EQ(table.at(NoteVectorArray::kMaximumCount - 1), table.getData() + NoteVectorArray::kMaximumCount - 1);
    EXPECT_FALSE(table.resize(NoteVectorArray::kMaximumCount + 1));
    EXPECT_EQ(table.getCount(), NoteVectorArray::kMaximumCount);
    EXPECT_TRUE(table.resize(2));
    EXPECT_DOUBLE_EQ(table.getData()[0].time, 5.0);
    NoteVectorArray empty;
    EXPECT_EQ(empty.at(NoteVectorArray::kMaximumCount), nullptr) << "an empty table that cannot grow has none";
    // assign copies, and nothing for no records.
    NoteVectorArray copy(table);
    EXPECT_EQ(copy.getCount(), 2);
    EXPECT_NE(copy.getData(), table.getData());
    // Neither a null source with a count nor a source with count 0 clears the copy; its two
    // records stay.
    copy.assign(nullptr, 3);
    copy.assign(table.getData(), 0);
    EXPECT_EQ(copy.getCount(), 2);
    EXPECT_TRUE(copy.resize(0));
    EXPECT_EQ(copy.getData(), nullptr);
}

template <class T>
FMemoryStream* storedObject(T& object)
{
    // The caller owns the returned stream and must release it. It stands at its end after writing,
    // so it also has to be rewound before reading.
    auto* stream = new FMemoryStream;
    FBinaryArchive archive(stream, true);
    EXPECT_TRUE(object.write(archive));
    return stream;
}

TEST(EffectUtilitiesTest, SequencesAndOscillatorsReadBackAndRefuseCutOrSwollenRecords)
{
    MiniSequence sequence(1920, 240);
    sequence.setVoiceSelect(true);
    sequence.voice(2).note = 45;
    sequence.voice(2).value = 9;
    ASSERT_TRUE(sequence.build());
    // Muted after build, because build writes its steps unmuted and would undo it.
    sequence.getSteps().at(3)->muted = true;
    FMemoryStream* stream = storedObject(sequence);
    stream->rewind();
    MiniSequence read;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(read.read(archive));
    }
    EXPECT_EQ(read.getStepSize(), 240);
    EXPECT_EQ(read.getSteps().getCount(), 9);
    EXPECT_TRUE(read.getSteps().getData()[3].muted);
    EXPECT_TRUE(read.isVoiceSelect());
    EXPECT_EQ(read.voice(2).note, 45);
    EXPECT_EQ(read.voice(2).value, 9);
    const int64_t size = stream->getSize();
    // Each strict prefix of the record, the empty one included, has to fail rather than give a
    // half-read sequence.
    for (int64_t cut = 0; cut < size; ++cut) {
        FMemoryStream part;
        part.write(stream->getBuffer(), cut);
        part.rewind();
        MiniSequence damaged;
        FBinaryArchive archive(&part, false);
        EXPECT_FALSE(damaged.read(archive)) << cut;
    }
    // The step count, just fitting and one more than the bytes hold.
    for (int32_t extra : {0, 1}) {
        FMemoryStream swollen;
        swollen.write(stream->getBuffer(), size);
        // The step count is the int32 at byte 16. It is 9 here: 1920 / 240 = 8 steps and the
        // sentinel. Changing it without adding bytes makes the record claim more than it holds.
        swollen.seek(16, 0);
        swollen.writeInt32(9 + extra);
        swollen.rewind();
        MiniSequence damaged;
        FBinaryArchive archive(&swollen, false);
        EXPECT_EQ(damaged.read(archive), extra == 0) << extra;
    }
    stream->release();
    PpqOscillator oscillator(3, 960, 120, 10, 90, 480.0);
    oscillator.setEnvelopeLength(1920.0);
    FMemoryStream* stored = storedObject(oscillator);
    // Five int32 and two doubles: 20 + 16 = 36 bytes. A change of the stored layout shows here.
    EXPECT_EQ(stored->getSize(), 5 * 4 + 2 * 8);
    stored->rewind();
    PpqOscillator back;
    {
        FBinaryArchive archive(stored, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getShape(), 3);
    EXPECT_DOUBLE_EQ(back.getStart(), 480.0);
    EXPECT_EQ(back.valueAt(960), oscillator.valueAt(960));
    stored->release();
}

// A cable interface that writes down what it is given.
class Interface : public PMidiCableOwner {
public:
    struct Sent {
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
        double time;
        bool operator==(const Sent&) const = default;
    };
    void sendCableEvent(PMidiEvent* event) override
    {
        // The fields are copied before the event is released, since it may be gone afterwards. The
        // release is this method's duty: sendCableEvent is handed a reference of its own.
        sent.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->getTime()});
        event->release();
    }
    // The present time for events with a negative time: the note of length 0.25 sent at -1 gets
    // its note off at 10 + 0.25 = 10.25.
    double getCableTime() const override { return 10.0; }
    std::vector<Sent> sent;
};

// Cable n is selected by 0xF5 with n + 1, so cable 2 sends 3; cable -1 sends no selection. A note
// with a length is followed by its note off, which carries data3 as velocity and needs a selection
// of its own, as other cables may have been used in between. Length 0 sends no note off.
TEST(EffectUtilitiesTest, TheOutSocketSelectsItsCableBeforeEachMessageAndTheNoteOff)
{
    struct Case {
        int32_t cable;
        uint8_t status;
        double time;
        double length;
        std::vector<Interface::Sent> sent;
    };
    const Case cases[] = {
        {2, 0x90, 1.0, 0.5, {{0xF5, 3, 0, 1.0}, {0x90, 60, 100, 1.0}, {0xF5, 3, 0, 1.5}, {0x80, 60, 64, 1.5}}},
        {-1, 0x90, 1.0, 0.5, {{0x90, 60, 100, 1.0}, {0x80, 60, 64, 1.5}}},
        {0, 0x90, -1.0, 0.25, {{0xF5, 1, 0, -1.0}, {0x90, 60, 100, -1.0}, {0xF5, 1, 0, 10.25}, {0x80, 60, 64, 10.25}}},
        {2, 0x90, 1.0, 0.0, {{0xF5, 3, 0, 1.0}, {0x90, 60, 100, 1.0}}},
        {2, 0xB0, 2.0, 0.0, {{0xF5, 3, 0, 2.0}, {0xB0, 60, 100, 2.0}}},
        {-1, 0xB0, 2.0, 0.0, {{0xB0, 60, 100, 2.0}}},
    };
    for (const Case& c : cases) {
        Interface device;
        PMidiCableOutSocket socket(nullptr, "Cable", &device, c.cable);
        auto* event = new PMidiEvent(c.status, 60, 100);
        event->setData3(64);
        event->setTime(c.time);
        event->setLength(c.length);
        // 1 means the socket took the event, 0 that it left it alone, as for the parameter and the
        // flagged note below. The test keeps its own reference either way.
        EXPECT_EQ(socket.receiveEvent(event), 1);
        event->release();
        EXPECT_EQ(device.sent, c.sent) << c.cable << " " << int(c.status);
    }
    Interface device;
    PMidiCableOutSocket socket(nullptr, "Cable", &device, 1);
    auto* parameter = new PParamEvent(nullptr, 5, 0.0, 1.0F);
    EXPECT_EQ(socket.receiveEvent(parameter), 0);
    parameter->release();
    auto* marked = new PMidiEvent(0x90, 60, 100);
    marked->setFlag(PMidiCableOutSocket::kPassOverFlag, true);
    EXPECT_EQ(socket.receiveEvent(marked), 0);
    marked->release();
    EXPECT_TRUE(device.sent.empty());
    EXPECT_TRUE(socket.acceptsEventClass("PMidiEvent"));
    EXPECT_FALSE(socket.acceptsEventClass("PParamEvent"));
}

}} // namespace
} // namespace lumetra::test
