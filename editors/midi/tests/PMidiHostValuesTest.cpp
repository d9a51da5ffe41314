// The MIDI values plug-ins get by class identifier: the five identifiers in their order, and
// what each factory's value holds, shows and takes.
#include "editors/midi/PMidiHostValues.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/misc/UniqueID.h"
#include "foundation/object/FInitializer.h"
#include "midi/setup/PMidiNoteNames.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class MidiHostValues : public ::testing::Test {
protected:
    void SetUp() override { FHostClassEntry::resetForTesting(); }
    void TearDown() override { FHostClassEntry::resetForTesting(); }
    static UPlugValueInterface* make(int32_t index)
    {
        UniqueID id;
        EXPECT_TRUE(id.fromString(kMidiHostValueIds[index]));
        return static_cast<UPlugValueInterface*>(FHostClassEntry::createByUID(id));
    }
    static std::string textOf(UPlugValueInterface* value)
    {
        char text[UPlugValueInterface::kStringSize] = {};
        value->getString(text);
        return text;
    }
};

TEST_F(MidiHostValues, FiveIdentifiersInTheirOrder)
{
    bool placed = false;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        placed = placed || std::string(FInitializer::getHook(i)->getName()) == "PMidiValues";
    EXPECT_TRUE(placed);

    ASSERT_TRUE(registerMidiValueHostClasses());
    EXPECT_EQ(FHostClassEntry::getClassCount(), 5);
    const struct {
        int32_t index;
        const char* typed;
        int32_t value;
        int32_t min;
        int32_t max;
        const char* shown;
    } cases[] = {
        {0, "C3", 60, 0, 127, "C3"},           // note
        {1, "200", 127, 0, 127, "127"},        // velocity
        {2, "Sustain", 64, 0, 127, "Sustain"}, // controller
        {3, "4th", 480, 0, 4800000, "4th"},    // ticks
        {4, "16", 15, -1, 15, "16"},           // channel
    };
    for (const auto& c : cases) {
        UPlugValueInterface* value = make(c.index);
        ASSERT_NE(value, nullptr) << c.index;
        // Whatever kind the plug-in names, the value is the factory's; a second call makes
        // nothing.
        EXPECT_EQ(value->initialize(0), kCmResultOk);
        EXPECT_EQ(value->initialize(1), kCmResultFalse);
        value->setString(c.typed);
        EXPECT_EQ(value->getValue(), c.value) << c.index;
        EXPECT_EQ(value->getMin(), c.min) << c.index;
        EXPECT_EQ(value->getMax(), c.max) << c.index;
        EXPECT_EQ(textOf(value), c.shown) << c.index;
        value->release();
    }
    UPlugValueInterface* channel = make(4);
    channel->initialize(3);
    EXPECT_EQ(textOf(channel), "ANY");
    channel->release();
}

}} // namespace
} // namespace lumetra
