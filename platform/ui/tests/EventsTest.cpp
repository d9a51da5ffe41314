#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/TickClock.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

TEST(EventsTest, KindsMasksAndModifierBitsHaveTheirClassicValues)
{
    EXPECT_EQ(eventMaskOf(mouseDown), 2);
    EXPECT_EQ(eventMaskOf(updateEvt), 64);
    EXPECT_EQ(eventMaskOf(kHighLevelEvent), 1024);
    EXPECT_EQ(eventMaskOf(activateEvt), 256);
    EXPECT_EQ(eventMaskOf(osEvt), 0x8000);
    EXPECT_EQ(eventMaskOf(nullEvent), 0);
    EXPECT_EQ(kHighLevelEvent, 23);
    EXPECT_EQ(osEvt, 15);

    struct Case {
        uint16_t native;
        uint32_t program;
    };
    const Case cases[] = {
        {0, 0}, {cmdKey, kCommand}, {shiftKey, kShift}, {optionKey, kOption}, {controlKey, kControl},
        {uint16_t(cmdKey | shiftKey | optionKey | controlKey), 15},
        {uint16_t(btnState | alphaLock | activeFlag), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translateModifiers(c.native), c.program) << c.native;
}

TEST(EventsTest, KeyMapBitsAtTheEdgesOfTheMap)
{
    KeyMap map{};
    for (uint8_t code : {0, 7, 8, 55, 56, 58, 59, 127}) {
        setKeyDown(map, code, true);
        EXPECT_TRUE(isKeyDown(map, code)) << int(code);
        EXPECT_FALSE(isKeyDown(map, uint8_t(code ^ 1))) << int(code);
        setKeyDown(map, code, false);
    }
    setKeyDown(map, 128, true); // outside the map: nothing
    EXPECT_EQ(map, KeyMap{});
    EXPECT_FALSE(isKeyDown(map, 200));
    setKeyDown(map, 55, true);
    EXPECT_EQ(map[6], 0x80); // 55 = byte 6, bit 7
}

TEST(EventsTest, MillisecondsStepBy16Or17AndDelayAdvancesTheVirtualClock)
{
    VirtualTickClock clock;
    setTickClock(&clock);
    std::set<int32_t> steps;
    int32_t last = getMilliseconds();
    EXPECT_EQ(last, 0);
    for (int i = 0; i < 120; ++i) {
        Delay(1);
        const int32_t now = getMilliseconds();
        steps.insert(now - last);
        last = now;
    }
    EXPECT_EQ(steps, (std::set<int32_t>{16, 17}));
    EXPECT_EQ(last, 2000);
    uint32_t final = 0;
    Delay(30, &final);
    EXPECT_EQ(final, 150u);
    EXPECT_EQ(TickCount(), 150u);

    // Around the 32-bit tick wrap the milliseconds keep stepping.
    clock.set(0xFFFFFFFEu);
    EXPECT_EQ(ticksToMilliseconds(0xFFFFFFFEu), int32_t(int64_t(0xFFFFFFFEu) * 1000 / 60));
    Delay(3, &final);
    EXPECT_EQ(final, 1u);
    setTickClock(nullptr);
}

TEST(KeyCodesTest, ScancodesGiveClassicKeyCodesWithTheModifierConvention)
{
    struct Case {
        uint32_t usage;
        uint8_t keyCode;
    };
    const Case cases[] = {
        {4, 0x00},    // a
        {29, 0x06},   // z
        {30, 0x12},   // 1
        {34, 0x17},   // 5
        {39, 0x1D},   // 0
        {40, 0x24},   // return
        {42, 0x33},   // backspace: delete
        {41, 0x35},   // escape
        {58, 0x7A},   // F1
        {69, 0x6F},   // F12
        {72, 0x71},   // Pause: F15
        {70, 0x69},   // Print Screen: F13
        {73, 0x72},   // Insert: help
        {76, 0x75},   // Delete: forward delete
        {83, 0x47},   // Num Lock: keypad clear
        {93, 0x57},   // keypad 5
        {88, 0x4C},   // keypad enter
        {103, 0x51},  // keypad =
        {224, 55},    // left Ctrl: command
        {226, 58},    // left Alt: option
        {227, 59},    // left Super: control
        {225, 56},    // left shift
        {229, 60},    // right shift
        {0, kNoKeyCode},
        {3, kNoKeyCode},
        {232, kNoKeyCode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeForScancode(c.usage), c.keyCode) << c.usage;
}

TEST(KeyCodesTest, TranslationTypesTheLayoutsCharacters)
{
    EXPECT_EQ(keyTranslate(0x00), 'a');
    EXPECT_EQ(keyTranslate(0x00, true), 'A');
    EXPECT_EQ(keyTranslate(0x17), '5');
    EXPECT_EQ(keyTranslate(0x57), '5'); // keypad 5 types a 5 too (the controller clears it)
    EXPECT_EQ(keyTranslate(0x24), 0x0D);
    EXPECT_EQ(keyTranslate(0x7A), 0x10);
    EXPECT_EQ(keyTranslate(kKeyShift), 0);
    EXPECT_EQ(keyTranslate(200), 0);

    // Every printable ASCII character is typed by some key, and translating that key back
    // gives the character.
    for (int c = 0x20; c < 0x7F; ++c) {
        uint8_t code = 0;
        bool shift = false;
        ASSERT_TRUE(keyCodeForCharacter(uint8_t(c), code, shift)) << char(c);
        EXPECT_EQ(keyTranslate(code, shift), c) << char(c);
    }
    uint8_t code = 0;
    bool shift = false;
    ASSERT_TRUE(keyCodeForCharacter('5', code, shift));
    EXPECT_EQ(code, 0x17); // the main keyboard, not the keypad
    ASSERT_TRUE(keyCodeForCharacter('\r', code, shift));
    EXPECT_EQ(code, 0x24);
    EXPECT_FALSE(keyCodeForCharacter(0xA5, code, shift));
    EXPECT_FALSE(keyCodeForCharacter(0, code, shift));
}

}} // namespace
} // namespace lumetra::ui
