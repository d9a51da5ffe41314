/*
 * Drives a reader through real SDL calls against a virtual stick, polling after each change as the
 * program would. The fixture starts the reader with no stick present, so each test decides when
 * one appears. The mapping of axis values is tested apart, without SDL.
 */
#include "platform/joystick/JoystickReader.h"
#include "platform/joystick/tests/VirtualStick.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::joystick {
namespace {

class JoystickReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::useDummyDrivers();
        // A failure here skips the test's body but not TearDown, where stop() returns at once for
        // a reader that never started.
        ASSERT_TRUE(reader.start()) << SDL_GetError();
    }
    void TearDown() override
    {
        // The stick goes before stop() gives up the reader's hold on SDL's joystick subsystem.
        stick.reset();
        reader.stop();
    }
    void plugIn()
    {
        stick = std::make_unique<testing::VirtualStick>();
        ASSERT_TRUE(stick->isPluggedIn()) << SDL_GetError();
    }

    JoystickReader reader;
    std::unique_ptr<testing::VirtualStick> stick;
};

TEST_F(JoystickReaderTest, WithoutAJoystickTheReadingIsDetachedAndCentred)
{
    const Reading reading = reader.poll();
    EXPECT_FALSE(reading.attached);
    EXPECT_EQ(reading.x, 0);
    EXPECT_EQ(reading.y, 0);
    EXPECT_FALSE(reading.button);
    EXPECT_EQ(reader.getStatus(), JoystickReader::Status::kNoJoystick);
    EXPECT_TRUE(reader.getName().empty());
}

TEST_F(JoystickReaderTest, AStickPluggedInLaterIsOpenedAndItsAxesAndButtonRead)
{
    EXPECT_FALSE(reader.poll().attached);
    plugIn();
    struct Case {
        int16_t x, y;
        bool button;
    };
    // The first pass also opens the stick: poll() updates SDL again after opening, so the position
    // set beforehand is read in that same call. x and y differ in each case, which would show
    // swapped axes.
    for (const Case& c : {Case{-32768, 32767, true}, Case{0, -1, false}, Case{32767, -32768, true}}) {
        stick->move(c.x, c.y);
        stick->press(c.button);
        const Reading reading = reader.poll();
        ASSERT_TRUE(reading.attached);
        EXPECT_EQ(reading.x, c.x);
        EXPECT_EQ(reading.y, c.y);
        EXPECT_EQ(reading.button, c.button);
    }
    EXPECT_EQ(reader.getStatus(), JoystickReader::Status::kReading);
    EXPECT_FALSE(reader.getName().empty());
}

TEST_F(JoystickReaderTest, UnpluggingTheStickLeavesTheReaderWaitingForTheNextOne)
{
    plugIn();
    ASSERT_TRUE(reader.poll().attached);
    stick->unplug();
    // This poll finds the open joystick detached and closes it, which also clears the name.
    EXPECT_FALSE(reader.poll().attached);
    EXPECT_EQ(reader.getStatus(), JoystickReader::Status::kNoJoystick);
    EXPECT_TRUE(reader.getName().empty());
    ASSERT_TRUE(stick->plugIn());
    stick->move(1000, 0);
    const Reading again = reader.poll();
    EXPECT_TRUE(again.attached);
    EXPECT_EQ(again.x, 1000);
}

TEST_F(JoystickReaderTest, AStoppedReaderReadsNothing)
{
    plugIn();
    reader.stop();
    EXPECT_FALSE(reader.poll().attached);
    EXPECT_EQ(reader.getStatus(), JoystickReader::Status::kNoSupport);
}

TEST(JoystickScale, TheAxisEndsMapOntoTheRangeEnds)
{
    struct Case {
        int32_t axis, maximum, expected;
    };
    // Values beyond the axis range are clamped first. For 0 of 127, (32768 * 127 + 32767) / 65535
    // gives 64; for -1 it falls just short of 64 and truncates to 63.
    for (const Case& c : {Case{-32768, 127, 0}, Case{-32767, 127, 0}, Case{-32769, 127, 0}, Case{32767, 127, 127},
                          Case{32766, 127, 127}, Case{32768, 127, 127}, Case{0, 127, 64}, Case{-1, 127, 63},
                          Case{32767, 1, 1}, Case{-32768, 1, 0}, Case{0, 0, 0}})
        EXPECT_EQ(JoystickReader::scale(c.axis, c.maximum), c.expected) << c.axis << " of " << c.maximum;
}

} // namespace
} // namespace lumetra::joystick
