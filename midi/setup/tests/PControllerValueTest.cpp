// The controller-number value: names as text, typed names and numbers, the fixed range and
// the stored form.
#include "midi/setup/PControllerValue.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::string textOf(int32_t controller)
{
    CmStr text;
    PControllerValue::textFor(controller, text);
    return text.text();
}

// Counts the owner path.
class Owner : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int32_t calls = 0;
};

TEST(ControllerValue, NamesAndNumbersAsText)
{
    const struct {
        int32_t controller;
        const char* text;
    } cases[] = {
        {0, "BankSel MSB"}, {1, "Modulation"},    {3, "Control 3"},     {7, "Main Volume"},
        {9, "Control 9"},   {64, "Sustain"},      {119, "Control 119"}, {120, "AllSndOff"},
        {126, "Mono Mode On"}, {127, "Poly Mode On"}, {128, "Control 128"}, {-1, "Control -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.controller), c.text) << c.controller;
    // Every number without a name in the table shows its number.
    int32_t named = 0;
    for (int32_t controller = 0; controller <= 127; ++controller)
        named += PControllerValue::getControllerName(controller) != nullptr;
    EXPECT_EQ(named, 59);
}

TEST(ControllerValue, TypedTexts)
{
    const struct {
        const char* text;
        int32_t controller;
    } cases[] = {
        {"Sustain", 64},       {"Control 12", 12}, {"abc", 0},      {"", 0},
        // A name that holds a digit is a name first.
        {"Gen Purp 5", 80},    {"ExtEff 1 Depth", 91},
        // Names compare exactly; anything else is a number from its first digit.
        {"sustain", 0},        {"CC 7.9", 7},      {"x127", 127},   {"128", 128},
        {"99999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PControllerValue::parse(c.text), c.controller) << c.text;

    PControllerValue value(10);
    Owner owner;
    value.setOwner(&owner, 5);
    value.setString("Sustain");
    EXPECT_EQ(value.getValue(), 64);
    value.setString("Control 200");
    EXPECT_EQ(value.getValue(), 127);
    value.setString("Control 127"); // unchanged, yet the owner hears of the edit
    EXPECT_EQ(owner.calls, 3);
    value.setOwner(nullptr, 0);
}

TEST(ControllerValue, RangeIsFixed)
{
    PControllerValue value(300);
    EXPECT_EQ(value.getValue(), 127);
    const struct {
        int32_t set, expected;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}};
    for (const auto& c : cases) {
        value.setValue(c.set);
        EXPECT_EQ(value.getValue(), c.expected) << c.set;
    }
    value.setMin(10);
    value.setMax(20);
    EXPECT_EQ(value.getMin(), 0);
    EXPECT_EQ(value.getMax(), 127);
    value.setValue(100);
    EXPECT_EQ(value.getValue(), 100);

    // Another number's text leaves the value as it was.
    CmStr text;
    value.getStringForValue(7, text);
    EXPECT_STREQ(text.text(), "Main Volume");
    EXPECT_EQ(value.getValue(), 100);
}

TEST(ControllerValue, ArchiveForm)
{
    PControllerValue value(11);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(value.write(archive));
    }
    // Minimum, maximum and the value, big-endian.
    ASSERT_EQ(stream->getSize(), 12);
    const uint8_t expected[12] = {0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 11};
    EXPECT_EQ(std::memcmp(stream->getBuffer(), expected, 12), 0);

    // Stored limits change nothing; the value is clamped.
    stream->seek(0, 0);
    stream->writeInt32(50);
    stream->writeInt32(60);
    stream->writeInt32(200);
    stream->seek(0, 0);
    PControllerValue back(1);
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getValue(), 127);
    EXPECT_EQ(back.getMin(), 0);

    // A short record fails and keeps the value.
    stream->seek(8, 0);
    stream->truncate();
    stream->seek(0, 0);
    PControllerValue shortRead(3);
    {
        FBinaryArchive archive(stream, false);
        EXPECT_FALSE(shortRead.read(archive));
    }
    EXPECT_EQ(shortRead.getValue(), 3);
    stream->release();
}

}} // namespace
} // namespace lumetra
