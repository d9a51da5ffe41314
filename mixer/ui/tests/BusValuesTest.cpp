// Bus values over a fake host-bus setup: the kinds' ranges, numbers and texts, stored
// identifiers and indices, width changes and the bus menu; the effect type names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/audio/AFxManagerInterface.h"
#include "mixer/ui/ZOVBusRegistry.h"
#include "mixer/ui/tests/FakeBusRegistry.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UMenu.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

// The type sits in the top byte and the number below it: id(2, 0) is 0x02000000.
constexpr int32_t id(int32_t type, int32_t number) { return test::busId(type, number); }
using test::FakeBusses;

struct MenuDeleter {
    // Menus are reference counted, so the pointer gives up its reference instead of deleting.
    void operator()(UMenu* menu) const { menu->release(); }
};

// Collects the titles in menu order. Tags are appended, so a caller that reuses the vector must
// clear it first; separators enter as -1 to keep tags and titles aligned. checked is written only
// for a checked item, so callers preset it to -1.
std::vector<std::string> itemsOf(const UMenu& menu, std::vector<int32_t>* tags = nullptr, int32_t* checked = nullptr)
{
    std::vector<std::string> titles;
    for (int32_t i = 1; i <= menu.countItems(); ++i) {
        const UMenuItem* item = menu.getItemByNumber(i);
        titles.push_back(item->getTitle());
        if (tags)
            tags->push_back(item->isSeparator() ? -1 : item->getTag());
        if (checked && item->isChecked())
            *checked = item->getTag();
    }
    return titles;
}

TEST(BusValues, WithoutARegistryEveryKindShowsNoBus)
{
    // A registry left installed would give the kinds real names, so the test stops here rather
    // than fail on each one.
    ASSERT_EQ(ZOVBusRegistry::instance(), nullptr);
    for (int32_t kind = 0; kind <= 7; ++kind) {
        ZOVBusValue value(kind);
        EXPECT_EQ(textOf(value), "No Bus") << kind;
    }
    ZOVBusValue unknown(9);
    EXPECT_EQ(unknown.getMax(), 1);
    EXPECT_EQ(unknown.getValue(), 0);
}

TEST(BusValues, KindsTable)
{
    FakeBusses busses;
    // index is what setValue stores and value is what getValue answers. They part for kinds 5, 6
    // and 9, which read as 0, while the text of 5 and 6 still follows the index: pair 2 of kind 6
    // is Out 5+6. An index above max is kept, as kind 2 takes 2 with a max of 1.
    const struct {
        int32_t kind;
        int32_t max;
        int32_t index;
        int32_t value;
        int32_t busId;
        const char* text;
    } rows[] = {
        {0, 4, 2, 2, id(2, 0), "Group 1"},
        {0, 4, 0, 0, id(1, 0), "Out 1"},
        {1, 4, 3, 3, 0, "In 4"},
        {1, 4, 5, 5, 0, "No Bus"}, // one past the inputs
        {2, 1, 1, 1, 0, "In 3+In 4"},
        {2, 1, 2, 2, 0, "In 5"}, // the pair's right input is missing
        {3, 9, 8, 8, id(2, 0), "Group 1"},
        {3, 9, 0, 0, id(0x10, 0), "FX 1"},
        {4, 9, 4, 4, id(1, 0), "Out 1"}, // an output: named as a destination
        {4, 9, 1, 1, id(0x10, 1), "FX 2"},
        {5, 1, 1, 0, 0, "Out 3 (L)"},
        {6, 2, 2, 0, 0, "Out 5+6"},
        {9, 1, 1, 0, 0, "No Bus"},
    };
    for (const auto& row : rows) {
        ZOVBusValue value(row.kind);
        EXPECT_EQ(value.getMax(), row.max) << "kind " << row.kind;
        EXPECT_EQ(value.getMin(), 0);
        value.setValue(row.index);
        EXPECT_EQ(value.getValue(), row.value) << "kind " << row.kind << " index " << row.index;
        EXPECT_EQ(value.getBusId(), row.busId) << "kind " << row.kind << " index " << row.index;
        EXPECT_EQ(textOf(value), row.text) << "kind " << row.kind << " index " << row.index;
    }
    ZOVBusValue output(0);
    output.setValue(2);
    EXPECT_EQ(output.getBusType(), 2);
    EXPECT_EQ(output.getChannelIndex(), 4) << "doubled for output pairs";
    output.setBusId(id(0, 2));
    EXPECT_EQ(output.getBusType(), 1) << "no type byte reads as type 1";
    EXPECT_EQ(output.getValue(), 1);
    EXPECT_EQ(textOf(output), "Out 3");
    output.setBusId(id(7, 7));
    EXPECT_EQ(textOf(output), "No Bus") << "an identifier no bus has";
}

// Returns a stream the caller must release, and rewind before reading. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
FMemoryStream* written(ZOVBusValue& value)
{
    auto* stream = new FMemoryStream;
    FBinaryArchive archive(stream, true);
    EXPECT_TRUE(value.write(archive));
    return stream;
}

// Feeds one stored word to the value. The word is written through the same kind of archive, so its
// byte order matches what read expects. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void readInto(ZOVBusValue& value, int32_t word)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        archive.getStream()->writeInt32(word);
    }
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    ASSERT_TRUE(value.read(archive));
}

TEST(BusValues, StoredIdentifiersAndIndices)
{
    FakeBusses busses;
    // An older file's bare index 3 for an output pair: index 3, identifier 6.
    ZOVBusValue output(0);
    readInto(output, 3);
    EXPECT_EQ(output.getIndex(), 3);
    EXPECT_EQ(output.getBusId(), 6);
    readInto(output, 1);
    EXPECT_EQ(output.getBusId(), 2);
    EXPECT_EQ(output.getValue(), 1) << "the pair of outputs 3 and 4";

    // The largest bare number and the smallest typed identifier.
    ZOVBusValue bare(0);
    readInto(bare, 0xFFFFFF);
    EXPECT_EQ(bare.getIndex(), 0xFFFFFF);
    ZOVBusValue typed(0);
    readInto(typed, 0x01000000);
    // Checked before textOf, which looks the identifier up and fills in the index.
    EXPECT_EQ(typed.getIndex(), -1) << "derived later";
    EXPECT_EQ(typed.getBusId(), 0x01000000);
    EXPECT_EQ(textOf(typed), "Out 1");
    EXPECT_EQ(typed.getIndex(), 0) << "the text derived the index";

    // Sends read a bare index as the send of that index.
    ZOVBusValue send(3);
    // Sends count the four effects as 0 to 3 and the outputs from 4 on, which puts Group 1 at 8.
    readInto(send, 8);
    EXPECT_EQ(send.getBusId(), id(2, 0));
    EXPECT_EQ(textOf(send), "Group 1");

    // Inputs store the index; a negative one names none.
    ZOVBusValue input(2);
    input.setValue(1);
    FMemoryStream* stream = written(input);
    EXPECT_EQ(stream->getSize(), 4);
    stream->rewind();
    ZOVBusValue back(2);
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getValue(), 1);
    stream->release();
    readInto(back, -7);
    EXPECT_EQ(back.getIndex(), -1);

    // Output pairs store the identifier, big-endian.
    ZOVBusValue group(0);
    group.setValue(2);
    stream = written(group);
    ASSERT_EQ(stream->getSize(), 4);
    uint8_t bytes[4] = {};
    stream->rewind();
    stream->readBytes(bytes, 4);
    // Only the type byte of id(2, 0) is set, so a 2 in front proves the order.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[3], 0);
    stream->release();

    // Kinds outside the table store nothing; a short stream fails.
    ZOVBusValue other(9);
    // write still reports success for kind 9, and the empty stream it leaves serves as the short
    // one below.
    stream = written(other);
    EXPECT_EQ(stream->getSize(), 0);
    stream->rewind();
    ZOVBusValue shortRead(0);
    {
        FBinaryArchive archive(stream, false);
        EXPECT_FALSE(shortRead.read(archive));
    }
    stream->release();
}

TEST(BusValues, WidthChanges)
{
    ZOVBusValue value(2);
    // Going from pairs to single inputs doubles the index, so pair 3 becomes input 6, its left
    // one; going back, 5 / 2 gives pair 2.
    value.setValue(3);
    value.setBusWidth(1, 12);
    EXPECT_EQ(value.getIndex(), 6);
    EXPECT_EQ(value.getKind(), 1);
    EXPECT_EQ(value.getChannel(), 12);
    value.setValue(5);
    value.setBusWidth(2, 12);
    EXPECT_EQ(value.getIndex(), 2) << "halved toward zero";
    value.setBusWidth(0, 3);
    EXPECT_EQ(value.getIndex(), 2) << "other kinds keep the index";
}

TEST(BusValues, OutputMenu)
{
    FakeBusses busses;
    ZOVBusValue value(0);
    value.setBusWidth(0, 9);
    value.setValue(1);
    std::unique_ptr<UMenu, MenuDeleter> menu(new UMenu("Out"));
    value.fillMenu(*menu);
    std::vector<int32_t> tags;
    int32_t checked = -1;
    // Pairs: Out 1, Out 3 (type 1), Group 1 (type 2), Ext Bus skipped, Sub refused to
    // channel 9.
    EXPECT_EQ(itemsOf(*menu, &tags, &checked), (std::vector<std::string>{"Out 1", "Out 3", "~-~", "Group 1"}));
    // Tags are pair indices, not menu positions, so the separator does not shift Group 1 from 2.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 1, -1, 2}));
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(value.getValue(), 1) << "the value is restored";
    EXPECT_EQ(value.getBusId(), id(1, 2));

    // Notifications stay muted while the menu is filled and come back after.
    EXPECT_FALSE(value.getFlags() & UValue::kMuted);
    // Muted by the caller this time, so an unconditional unmute at the end of fillMenu would show.
    value.setNotifying(false);
    std::unique_ptr<UMenu, MenuDeleter> again(new UMenu("Out"));
    value.fillMenu(*again);
    EXPECT_TRUE(value.getFlags() & UValue::kMuted) << "a muted value stays muted";
    value.setNotifying(true);

    // Channel 0 may use Sub.
    value.setBusWidth(0, 0);
    std::unique_ptr<UMenu, MenuDeleter> all(new UMenu("Out"));
    value.fillMenu(*all);
    EXPECT_EQ(itemsOf(*all), (std::vector<std::string>{"Out 1", "Out 3", "~-~", "Group 1", "~-~", "Sub"}));
}

TEST(BusValues, SendMenus)
{
    FakeBusses busses;
    ZOVBusValue send(3);
    send.setBusWidth(3, 5);
    send.setValue(8);
    std::unique_ptr<UMenu, MenuDeleter> menu(new UMenu("Send"));
    send.fillMenu(*menu);
    std::vector<int32_t> tags;
    int32_t checked = -1;
    EXPECT_EQ(itemsOf(*menu, &tags, &checked),
              (std::vector<std::string>{"FX 1", "FX 2", "FX 3", "FX 4", "~-~", "Out 1", "Out 2", "~-~", "Group 1",
                                        "Group 1 R"}));
    // The gap from 5 to 8 shows that tags are send indices: a send left out does not renumber
    // those after it.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 5, -1, 8, 9}));
    EXPECT_EQ(checked, 8);

    // Listed by output: odd identifiers of outputs and group busses are left out, and
    // outputs are named as destinations.
    ZOVBusValue byOutput(4);
    byOutput.setBusWidth(4, 0);
    byOutput.setValue(0);
    std::unique_ptr<UMenu, MenuDeleter> outputs(new UMenu("Send"));
    byOutput.fillMenu(*outputs);
    // itemsOf appends, so the tags of the first menu must go; checked is reset so that a menu
    // without a mark reports -1 instead of the old 8.
    tags.clear();
    checked = -1;
    EXPECT_EQ(itemsOf(*outputs, &tags, &checked),
              (std::vector<std::string>{"FX 1", "FX 2", "FX 3", "FX 4", "~-~", "Out 1", "Out 3", "~-~", "Group 1"}));
    // 5 and 9, Out 2 and Group 1 R in the menu above, are the right halves of their pairs.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 6, -1, 8}));
    EXPECT_EQ(checked, 0);
}

// Installs itself as the plug-in manager for its lifetime and puts the previous one back on
// destruction, so its scope must cover the calls under test. It knows two names; the effect calls
// do nothing or answer null or false, as the type texts need only names.
class FakePlugins : public AFxManagerInterface {
public:
    FakePlugins() { old_ = AFxManagerInterface::setInstance(this); }
    ~FakePlugins() override { AFxManagerInterface::setInstance(old_); }
    int32_t getPluginCount() override { return 2; }
    bool getPluginInfo(int32_t index, AFxPluginInfo& info) override
    {
        if (index < 0 || index >= 2)
            return false;
        // Cleared because the caller may pass it uninitialised; only the name is filled in.
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.name, index == 0 ? "Delay" : "Overdrive");
        return true;
    }
    ANEffectInterface* instantiatePlugin(int32_t) override { return nullptr; }
    void releaseEffect(ANEffectInterface*) override {}
    ANEffectInterface* findEffect(int32_t) override { return nullptr; }
    bool writeBank(ANEffectInterface*, FStream&) override { return false; }
    bool readBank(ANEffectInterface*, FStream&, int32_t) override { return false; }
    ANEffectInterface* getSlotEffect(int32_t) override { return nullptr; }
    ANEffectInterface* getMasterInsertEffect(int32_t) override { return nullptr; }

private:
    AFxManagerInterface* old_ = nullptr;
};

TEST(BusValues, EffectTypeNames)
{
    ZOVEffectTypeValue type;
    EXPECT_EQ(type.getMax(), 5);
    EXPECT_EQ(textOf(type), "No Effect");
    type.setSlotKind(ZOVEffectTypeValue::kInstrumentSlot);
    EXPECT_EQ(textOf(type), "No ZOV Instrument");
    type.setSlotKind(ZOVEffectTypeValue::kMasterSlot);
    EXPECT_EQ(textOf(type), "No Effect");
    type.setValue(1);
    // A text set beforehand tells a call that writes nothing from one that writes an empty string.
    CmStr text("kept");
    type.getString(text);
    EXPECT_STREQ(text.text(), "kept") << "no plug-in manager";

    FakePlugins plugins;
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {{1, "Delay"}, {2, "Overdrive"}, {3, "kept"}};
    for (const auto& row : rows) {
        // Value 0 is no effect, so the plug-in index is value - 1; 3 asks for index 2, which the
        // fake refuses, and the text is kept.
        type.setValue(row.value);
        text = "kept";
        type.getString(text);
        EXPECT_STREQ(text.text(), row.text) << row.value;
    }
}

TEST(BusValues, MasterAndEffectOutputs)
{
    ZOVMasterBusValue masterBus;
    ZOVFxOutputBusValue fxOutput;
    EXPECT_EQ(fxOutput.getMax(), 0);
    EXPECT_EQ(textOf(fxOutput), "Master");

    FakeBusses busses;
    masterBus.setValue(1);
    EXPECT_EQ(textOf(masterBus), "Out 3+4");
    masterBus.setValue(2);
    EXPECT_EQ(textOf(masterBus), "Out 5+6");
    // The same object reported 0 before, so the maximum follows the registry instead of being
    // fixed at construction.
    EXPECT_EQ(fxOutput.getMax(), 1);
    fxOutput.setValue(1);
    EXPECT_EQ(fxOutput.getValue(), 1);
    // 1 is the second pair, named by its left output; 0 is shown as Master instead of Out 1.
    EXPECT_EQ(textOf(fxOutput), "Out 3");
    // Unlike ZOVBusValue, whose setValue keeps an index above its maximum.
    fxOutput.setValue(2);
    EXPECT_EQ(fxOutput.getValue(), 1) << "one past the active pairs is clamped";
    fxOutput.setValue(0);
    EXPECT_EQ(textOf(fxOutput), "Master");
}

}} // namespace
} // namespace lumetra
