// Port values over studios of stand-in devices of every kind the menus group by.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devices/core/PMidiPort.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/ui/PPortValue.h"
#include "framework/UValueProxy.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A device that answers isA for the class of its kind, as the real devices of that
// kind will; "" is a device of no kind.
class KindDevice : public TestDevice {
public:
    KindDevice(const char* kind, const char* name) : TestDevice(name), kind_(kind) {}
    bool isA(const char* name) const override
    {
        // A null name and the empty kind are sorted out before strcmp. Other names go on to the
        // base class, so the device still answers for what TestDevice is.
        return (name && *kind_ && std::strcmp(name, kind_) == 0) || TestDevice::isA(name);
    }

private:
    // The pointer is kept without a copy, so the text must outlive the device. The string
    // constants below do.
    const char* kind_;
};

// These strings are what isA is compared with, so they decide which menu group a device's ports
// fall into.
constexpr const char* kInterface = "PMidiInterface";
constexpr const char* kParameter = "PMidiParameterDevice";
constexpr const char* kSynth = "ZOVSynthDevice";
constexpr const char* kDrumMap = "PDrumMapDevice";
constexpr const char* kInstrument = "PMidiInstrument";
constexpr const char* kLink = "ZOVSkarnMidiDevice";
constexpr const char* kNoKind = "";

// Recipe for one device. The order of outputs becomes the order of its ports, so the second name
// is reached with getOutput(1).
struct DeviceSpec {
    const char* kind;
    const char* name;
    std::vector<const char*> outputs;
};

// The value's own port is a track's MIDI input, not registered; the values list outputs.
class PortValueTest : public StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        // The remembered maximum is static and outlives a single test, so it is dropped here to
        // keep one test's studio from answering for the next.
        PPortValue::clearMaxCache();
        track = new PMidiInput(nullptr, "Track In");
    }
    // Values go first, because they refer to track and the studio. The track is then disconnected
    // before it is released, and the base class, which looks after the studio, comes last.
    void TearDown() override
    {
        for (PPortValue* value : values)
            value->release();
        values.clear();
        track->disconnectAll();
        track->release();
        StudioTest::TearDown();
    }
    KindDevice* add(const DeviceSpec& spec)
    {
        auto* device = new KindDevice(spec.kind, spec.name);
        // The outputs are in place before the studio gets the device, so its registration already
        // covers all of them.
        for (const char* name : spec.outputs)
            device->addOutput(new PMidiOutput(device, name), true);
        studio->addDevice(device, 0);
        return device;
    }
    PPortValue* value(int32_t filter)
    {
        // The list makes TearDown release the value. A test that releases a value itself must also
        // clear values, or it would be released twice.
        values.push_back(studio->createPortValue(track, "PMidiEvent", filter));
        return values.back();
    }
    static std::vector<std::string> rows(PPortValue& value)
    {
        std::vector<std::string> texts;
        // getMax is the last row and not a count, hence the <=. A maximum of 3 gives four texts,
        // and a maximum of 0 still gives "Not Connected".
        for (int32_t row = 0; row <= value.getMax(); ++row) {
            CmStr text;
            value.getStringForValue(row, text);
            texts.push_back(text.text());
        }
        return texts;
    }

    // The port whose connection the values show. Being an input, it makes them list outputs.
    PMidiInput* track = nullptr;
    std::vector<PPortValue*> values;
};

using Rows = std::vector<std::string>;

TEST_F(PortValueTest, RowsAndMaxima)
{
    // Row 0 is "Not Connected", and each group shown starts with a separator. One interface with
    // two outputs thus has 2 ports + 1 separator = 3 as its maximum. Two synths around an
    // interface give 4 ports + 2 separators = 6, with the synths' ports gathered under one
    // separator although the interface was registered between them.
    const struct {
        const char* name;
        std::vector<DeviceSpec> devices;
        // A bit set here leaves a group out, so 0 shows them all. In 12 the bit 4 drops the
        // parameter devices while the interfaces, bit 2, stay.
        int32_t filter;
        int32_t max;
        Rows rows;
    } cases[] = {
        {"one interface with two outputs", {{kInterface, "IF", {"Out 1", "Out 2"}}}, 0, 3,
         {"Not Connected", "~-~", "Out 1", "Out 2"}},
        {"no ports at all", {}, 0, 0, {"Not Connected"}},
        {"filter 2 leaves the interfaces out",
         {{kInterface, "IF", {"Out 1"}}, {kSynth, "Synth", {"Synth Out"}}}, 2, 2,
         {"Not Connected", "~-~", "Synth Out"}},
        {"drum maps never appear",
         {{kDrumMap, "Drums", {"Drum Out"}}, {kInterface, "IF", {"Out 1", "Out 2"}}}, 0, 3,
         {"Not Connected", "~-~", "Out 1", "Out 2"}},
        {"drum maps never appear, whatever the filter",
         {{kDrumMap, "Drums", {"Drum Out"}}, {kInterface, "IF", {"Out 1"}}}, 8, 2,
         {"Not Connected", "~-~", "Out 1"}},
        {"every group in the order 16 4 2 1 32",
         {{kLink, "Link", {"L"}},
          {kInstrument, "Instrument", {"In"}},
          {kInterface, "IF", {"I"}},
          {kParameter, "Param", {"P"}},
          {kSynth, "Synth", {"S"}}},
         0, 10,
         {"Not Connected", "~-~", "S", "~-~", "P", "~-~", "I", "~-~", "In", "~-~", "L"}},
        {"filter 12 leaves parameter devices out",
         {{kParameter, "Param", {"P"}}, {kInterface, "IF", {"I"}}}, 12, 2, {"Not Connected", "~-~", "I"}},
        {"filter 63 leaves every group out", {{kInterface, "IF", {"I"}}, {kSynth, "Synth", {"S"}}}, 63, 0,
         {"Not Connected"}},
        // A device of no kind is counted everywhere but belongs to no group: every group
        // shows its separator and its port is in none.
        {"a device of no kind",
         {{kInterface, "IF", {"I"}}, {kNoKind, "Plain", {"Plain Out"}}}, 0, 7,
         {"Not Connected", "~-~", "~-~", "~-~", "I", "~-~", "~-~", "~-~"}},
        {"two ports of one group keep their order",
         {{kSynth, "Synth A", {"A1"}}, {kInterface, "IF", {"I1"}}, {kSynth, "Synth B", {"B1", "B2"}}}, 0, 6,
         {"Not Connected", "~-~", "A1", "B1", "B2", "~-~", "I1"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        for (const DeviceSpec& spec : entry.devices)
            add(spec);
        PPortValue* v = value(entry.filter);
        EXPECT_EQ(v->getMax(), entry.max);
        EXPECT_EQ(v->computeMax(), entry.max);
        EXPECT_EQ(rows(*v), entry.rows);
        // Nothing is connected to track, so the value rests on row 0 in every case.
        EXPECT_EQ(v->getValue(), 0);
        // The value is released and forgotten before the studio is emptied, so the next case
        // starts without old devices and TearDown finds nothing to release again.
        v->release();
        values.clear();
        studio->clear();
    }
}

TEST_F(PortValueTest, RowsToIndexesAndBack)
{
    // Candidates are numbered in the order of registration, rows by group. The link device is
    // registered first and so is candidate 1, yet its port lands on the last row.
    add({kLink, "Link", {"L"}});
    add({kInterface, "IF", {"I"}});
    add({kSynth, "Synth", {"S"}});
    add({kNoKind, "Plain", {"Plain Out"}});
    // Candidates: 1 L, 2 I, 3 S, 4 Plain Out. Rows: 0 NC, 1 ~-~, 2 S, 3 ~-~, 4 ~-~, 5 I,
    // 6 ~-~, 7 ~-~, 8 ~-~, 9 L; the maximum is 4 + 5 = 9.
    PPortValue* v = value(0);
    ASSERT_EQ(v->getMax(), 9);
    const struct {
        // Zero or more asks for the candidate on that row; a negative number asks for the row of
        // that candidate, so -3 means candidate 3.
        int32_t row;
        // For a row, 0 means that no port stands there (row 0 or a separator) and -1 that the row
        // lies beyond the maximum: row 9 gives 1, row 10 gives -1. For a candidate, -1 means it
        // has no row.
        int32_t index;
    } cases[] = {
        {0, 0}, {1, 0}, {2, 3}, {3, 0}, {5, 2}, {8, 0}, {9, 1}, {10, -1}, {11, -1},
        // The reverse question: the row of a candidate; one of no group has none.
        {-1, 9}, {-2, 5}, {-3, 2}, {-4, -1}, {-5, -1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.row);
        EXPECT_EQ(v->getPortIndex(entry.row), entry.index);
    }
}

TEST_F(PortValueTest, SteppingSkipsSeparatorsAndAlwaysAnnounces)
{
    // Collects the messages, so that a step can be judged by how many it sent.
    struct Owner : CmObject {
        void update(CmObject* sender, int32_t hint) override { seen.push_back(hint); (void)sender; }
        std::vector<int32_t> seen;
    } owner;
    add({kSynth, "Synth", {"S"}});
    add({kInterface, "IF", {"I1", "I2"}});
    // Rows: 0 NC, 1 ~-~, 2 S, 3 ~-~, 4 I1, 5 I2.
    PPortValue* v = value(0);
    ASSERT_EQ(v->getMax(), 5);
    v->setOwner(&owner, 7);
    // Up from 2 passes the separator on 3 and lands on 4; down from 2 passes 1 and lands on 0. At
    // either end the value stays put and nothing is sent.
    const struct {
        int32_t from;
        bool up;
        int32_t to;
        bool told;
    } steps[] = {
        {0, true, 2, true},  {2, true, 4, true},   {4, true, 5, true},  {5, true, 5, false},
        {5, false, 4, true}, {4, false, 2, true},  {2, false, 0, true}, {0, false, 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.from) + (step.up ? " up" : " down"));
        v->setValue(step.from);
        // Cleared after setValue, so that only messages from the step itself are counted.
        owner.seen.clear();
        step.up ? v->increment() : v->decrement();
        EXPECT_EQ(v->getValue(), step.to);
        EXPECT_EQ(owner.seen.size(), step.told ? 1u : 0u);
        // The muted flag must be off after a step, also after one that could not move; a value
        // left muted would stop telling its owner.
        EXPECT_FALSE(v->getFlags() & UValue::kMuted);
    }
    // owner is a local and the value lives on until TearDown, so the link is cut before owner
    // goes.
    v->setOwner(nullptr, 0);
}

TEST_F(PortValueTest, SettingClampsAndTheTextNamesTheConnection)
{
    add({kInterface, "IF", {"I1", "I2"}});
    PPortValue* v = value(0);
    // One group with two ports makes 3 the last row. Anything below 0 becomes 0, and 4 or 99
    // becomes 3.
    const struct {
        int32_t set;
        int32_t got;
    } cases[] = {{-5, 0}, {-1, 0}, {0, 0}, {3, 3}, {4, 3}, {99, 3}};
    for (const auto& entry : cases) {
        v->setValue(entry.set);
        EXPECT_EQ(v->getValue(), entry.got) << entry.set;
    }
    CmStr text;
    v->getString(text);
    EXPECT_STREQ(text.text(), "Not Connected"); // the value is only a row; nothing connected
    // The selected port follows the row, unlike the text. The last set left row 3, which is the
    // second candidate because row 1 is a separator, so the studio is asked for port 2.
    EXPECT_EQ(v->getSelectedPort(), studio->getPort(2, false, "PMidiEvent", 0));
    v->setValue(1);
    EXPECT_EQ(v->getSelectedPort(), nullptr); // a separator
    v->setValue(0);
    EXPECT_EQ(v->getSelectedPort(), nullptr);
}

TEST_F(PortValueTest, TheValueFollowsTheConnection)
{
    add({kSynth, "Synth", {"S"}});
    PDevice* interface = add({kInterface, "IF", {"I1", "I2"}});
    PPortValue* v = value(0);
    PPort* i2 = interface->getOutput(1);
    // Connecting the port is enough, with no setValue. The rows are 0 Not Connected, 1 separator,
    // 2 S, 3 separator, 4 I1, 5 I2.
    track->connect(i2);
    EXPECT_EQ(v->getValue(), 5);
    EXPECT_EQ(v->getSelectedPort(), i2);
    CmStr text;
    v->getString(text);
    EXPECT_STREQ(text.text(), "I2");

    // A port registered ahead of it in row order moves its row.
    add({kSynth, "Synth 2", {"S2"}});
    // S2 joins the synth group on row 3 and pushes the interface's rows down by one, so I2 goes
    // from 5 to 6 while the connection stays as it was.
    EXPECT_EQ(v->getValue(), 6);
    EXPECT_EQ(v->getSelectedPort(), i2);

    track->disconnectAll();
    EXPECT_EQ(v->getValue(), 0);

    // An unlisted port: -1, its name, and it is the selected port.
    auto* hidden = new PMidiOutput(interface, "Hidden");
    // The flag is set before the port is added, so it is already unlisted when the device takes
    // it.
    hidden->setFlags(hidden->getFlags() | PPort::kUnlisted);
    interface->addOutput(hidden, true);
    track->connect(hidden);
    // No row shows this port, so the value cannot name one. -1 lies outside the rows and keeps
    // this apart from 0, which means no connection.
    EXPECT_EQ(v->getValue(), -1);
    EXPECT_EQ(v->getSelectedPort(), hidden);
    v->getString(text);
    EXPECT_STREQ(text.text(), "Hidden");
    track->disconnectAll();

    // Another own port: the value follows that one.
    auto* other = new PMidiInput(nullptr, "Other In");
    other->connect(interface->getOutput(0));
    v->setPort(other);
    EXPECT_EQ(v->getValue(), 5 /* S, S2, then ~-~, I1 */);
    EXPECT_EQ(v->getSelectedPort(), interface->getOutput(0));
    // The value goes back to track before other is released, otherwise it would be left pointing
    // at a released port.
    v->setPort(track);
    other->disconnectAll();
    other->release();
}

TEST_F(PortValueTest, APortChangeAtAnEqualTotalRenewsTheSharedMaximum)
{
    PDevice* interface = add({kInterface, "IF", {"I1", "I2"}});
    PPortValue* v = value(0);
    // Asking now makes sure a maximum has been worked out before the ports change.
    ASSERT_EQ(v->getMax(), 3);
    // Still two candidates, now in two groups.
    PPort* second = interface->getOutput(1);
    // The port is taken out of any connection before its device gives it up.
    second->disconnectAll();
    interface->removeOutput(second);
    add({kSynth, "Synth", {"S"}});
    // There are two ports before and after, but 2 + 1 separator = 3 has become 2 + 2 separators =
    // 4. A maximum remembered by the number of ports alone would still say 3.
    EXPECT_EQ(v->getMax(), 4);
    EXPECT_EQ(v->computeMax(), 4);
    EXPECT_EQ(rows(*v), (Rows{"Not Connected", "~-~", "S", "~-~", "I1"}));
}

TEST_F(PortValueTest, AParameterDeviceInputNamesWhatItsPairIsConnectedTo)
{
    // The value of a track's output lists inputs.
    auto* output = new PMidiOutput(nullptr, "Track Out");
    auto* param = new KindDevice(kParameter, "Param");
    // The last argument is the number that ties an input to the output carrying the same number.
    auto* in0 = new PMidiInput(param, "Param In 1", nullptr, 0);
    auto* in1 = new PMidiInput(param, "Param In 2", nullptr, 1);
    param->addInput(in0, true);
    param->addInput(in1, true);
    auto* pair0 = new PParamDeviceOutput(param, "Param Out 1", 0);
    auto* pair1 = new PParamDeviceOutput(param, "Param Out 2", 1);
    // The outputs are added in reverse, so a pairing by position would give the first input the
    // wrong partner. Only the numbers lead to the expected names.
    param->addOutput(pair1, false);
    param->addOutput(pair0, false);
    studio->addDevice(param, 0);
    auto* interface = new KindDevice(kInterface, "IF");
    auto* hardware = new PMidiInput(interface, "Port A");
    interface->addInput(hardware, true);
    studio->addDevice(interface, 0);
    // Only pair 0 gets a connection, so the row of the first input carries "Port A" in brackets
    // and that of the second "Not Connected".
    pair0->connect(hardware);

    values.push_back(studio->createPortValue(output, "PMidiEvent", 0));
    EXPECT_EQ(rows(*values.back()),
              (Rows{"Not Connected", "~-~", "Param In 1 (Port A)", "Param In 2 (Not Connected)", "~-~", "Port A"}));
    // The value is released before output, its own port. Clearing values keeps TearDown from
    // releasing it again, and output has to be released here because TearDown knows only track.
    pair0->disconnectAll();
    values.back()->release();
    values.clear();
    output->release();
}

TEST_F(PortValueTest, TheMenuSynchronisesItsValueBeforeAndAfterItPopsUp)
{
    PDevice* interface = add({kInterface, "IF", {"I1", "I2"}});
    PPortValue* v = value(0);
    track->connect(interface->getOutput(0));
    ASSERT_EQ(v->getValue(), 2);
    // The track is on I1, row 2, so this mismatch shows whether the row is put right before the
    // menu opens.
    v->setValue(3); // a row the connection does not match
    auto* proxy = new UValueProxy(v);
    // No row has this number, so the check below also fails if the callback is not run.
    int32_t seenDuring = -9;
    // The call gets a proxy rather than the port value itself, so it has to find the value behind
    // it.
    const bool answer = portMenuMouseDown(proxy, [&] {
        seenDuring = v->getValue();
        // The value's user connects what was chosen, through the port alone.
        track->disconnectAll();
        track->connect(interface->getOutput(1));
        // A wrong row is left behind on purpose: the 3 expected afterwards can only come from the
        // new connection to I2.
        v->setValue(0);
        return true;
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(seenDuring, 2);
    EXPECT_EQ(v->getValue(), 3);
    proxy->release();
    // Another value is left alone.
    UIntValue plain(0, 10);
    plain.setValue(4);
    // The callback's answer is passed on: true above, false here. A value that is no port value
    // keeps its 4.
    EXPECT_FALSE(portMenuMouseDown(&plain, [] { return false; }));
    EXPECT_EQ(plain.getValue(), 4);
}

TEST_F(PortValueTest, AReleasedValueLeavesTheStudio)
{
    add({kInterface, "IF", {"I1"}});
    PPortValue* v = value(0);
    // The test releases the value itself, so TearDown must not find it in the list.
    values.clear();
    v->release();
    add({kSynth, "Synth", {"S"}}); // tells the values that are left
    // There is nothing left to compare; the test passes if adding the device gets through without
    // touching the released value.
    SUCCEED();
}

}} // namespace
} // namespace lumetra::test
