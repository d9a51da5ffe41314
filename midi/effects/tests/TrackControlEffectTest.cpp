// "Track Control" in a slot: what it sends for its controls, Reset, Off, a locate, "Send
// Settings" and automation, its parameter names and its stored form.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/tests/BuiltinEffectSupport.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "model/playback/PParamEvent.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using namespace builtin;

// Two instruments; the first is the library's default (0x41012245). Control 1 of the synth
// is left undefined, so that the automated controls have a gap.
constexpr const char* kScript = "STARTSCRIPT\n"
                                "DEVICENAME: Synth\nDEVICESHORTNAME: Syn\nUNIQID: x41012245\n"
                                "EFFECTVALUE: Volume\nLONGNAME: Volume\nMAXVALUE: 127\nDEFAULTVALUE: 100\n"
                                "RESETVALUE: 90\nDISABLEDVALUE: -1\nMIDISTRING: B0, 07, xx, 00\n"
                                "EFFECTVALUE: Cutoff\nLONGNAME: Cutoff\nMINVALUE: 10\nMAXVALUE: 20\nDEFAULTVALUE: 12\n"
                                "RESETVALUE: 10\nDISABLEDVALUE: -1\nVALUEFLAGS: NO_RESET_ON_OFF\nMIDISTRING: B0, 4A, xx, 00\n"
                                "EFFECTVALUE: Tune\nLONGNAME: Tune\nMAXVALUE: 127\nDEFAULTVALUE: 64\nRESETVALUE: 64\n"
                                "DISABLEDVALUE: -1\nMIDISTRING: F0, 41, 10, 42, 12, 40, 01, 34, xx, 00, 00, F7\n"
                                "EFFECTVALUE: Pair\nLONGNAME: Pair\nMAXVALUE: 127\nDEFAULTVALUE: 1\nRESETVALUE: 0\n"
                                "DISABLEDVALUE: -1\nVALUEFLAGS: IS_MULTI_MESSAGE\nMIDISTRING: B0, 5B, xx, 00, 5D, 00\n"
                                "MAPARRAY: SynthMap, Volume, Missing, Cutoff, Tune, Pair\n"
                                "DEVICENAME: Other\nDEVICESHORTNAME: Oth\nUNIQID: 7\n"
                                "EFFECTVALUE: Level\nLONGNAME: Level\nMAXVALUE: 127\nDEFAULTVALUE: 5\nDISABLEDVALUE: -1\n"
                                "MIDISTRING: B0, 0B, xx, 00\n"
                                "MAPARRAY: OtherMap, Level\n"
                                "ENDSCRIPT\n";

// What reaches the effect's output, system exclusive bytes too.
class Ear : public PMidiInput, public PMidiInputHandler {
public:
    // A copy of one event: its bytes, its time, and whether that time counts along the transport.
    struct Seen {
        std::vector<uint8_t> bytes;
        double time;
        bool relative;
    };
    // The ear is its own handler, so whatever is connected to this input ends up in
    // handleMidiEvent below.
    Ear() : PMidiInput(nullptr, "Ear") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // Everything is copied out of the event here; no pointer to it is kept, so the tests can
        // look at the list long after the event is gone.
        Seen seen{{}, event->getTime(), event->hasFlag(PEvent::kTransportTimeFlag)};
        // System exclusive is tried first because its length varies. Any other event is written as
        // three bytes, so a program change would show a third byte too.
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event))
            seen.bytes.assign(sysex->getData(), sysex->getData() + sysex->getDataLength());
        else
            seen.bytes = {event->getRawStatus(), event->getData1(), event->getData2()};
        heard.push_back(seen);
    }
    // Drops times and flags, so that a test can compare the whole output, order included, with one
    // list of byte rows.
    std::vector<std::vector<uint8_t>> bytes() const
    {
        std::vector<std::vector<uint8_t>> all;
        for (const Seen& seen : heard)
            all.push_back(seen.bytes);
        return all;
    }
    std::vector<Seen> heard;
};

using Bytes = std::vector<std::vector<uint8_t>>;

// Effects find their devices through the process-wide library and parser, so each test fills both
// before it makes an effect and empties both afterwards.
class TrackControlEffectTest : public ::testing::Test {
protected:
    void SetUp() override { load(kScript); }
    // Runs with the ears and the host still alive: the ears are freed only when the fixture itself
    // goes, after the effects have been released.
    void TearDown() override
    {
        for (auto& [effect, ear] : made) {
            ear->disconnectAll();
            effect->release();
        }
        // A device's controls point at definitions that belong to the parser, so the library lets
        // go of its devices before the parser drops the definitions.
        CTMDeviceLibrary::instance().clear();
        CTMScriptParser::instance().clear();
    }
    // Replaces the whole library. Effects made earlier stay alive across a call, which the test of
    // the stored form uses to take a device away.
    static void load(const std::string& script)
    {
        CTMDeviceLibrary::instance().clear();
        CTMScriptParser::instance().clear();
        std::string text = script;
        // The parser ends a line only at a carriage return; with line feeds the whole script would
        // be one line.
        for (char& c : text)
            if (c == '\n')
                c = '\r';
        // The result, which tells whether the text had its two markers, is not looked at: devices
        // from a text without markers are taken over as well.
        CTMScriptParser::instance().parseText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        CTMDeviceLibrary::instance().takeDevices(CTMScriptParser::instance());
    }
    // Each ear has its own allocation, so a reference handed out earlier stays valid when a second
    // ear makes the vector grow.
    Ear& anEar()
    {
        ears.push_back(std::make_unique<Ear>());
        return *ears.back();
    }
    // Makes an effect in an insert, or in a send if isSend is true, and enters it in the list that
    // TearDown releases. The ear has to come from anEar, since TearDown still disconnects it after
    // the test body has ended.
    CtmEffect* make(Ear& ear, int32_t index = 2, bool isSend = false)
    {
        auto* effect = new CtmEffect();
        effect->bind(&host, index, !isSend, isSend);
        effect->getEffectOutput()->connect(&ear);
        made.push_back({effect, &ear});
        return effect;
    }
    // A tag without a name fails the test but does not stop it; the text is then whatever the call
    // left in the string.
    static std::string nameOf(CtmEffect& effect, int32_t tag)
    {
        CmStr text;
        EXPECT_TRUE(effect.getParameterName(tag, text)) << tag;
        return text.text();
    }
    SwitchHost host;
    // The fixture holds the reference from new for each effect; the ear beside it is owned by the
    // list below.
    std::vector<std::pair<CtmEffect*, Ear*>> made;
    std::vector<std::unique_ptr<Ear>> ears;
};

// The checksum that makes address, data and itself add up to a multiple of 128. For 0x21: 0x40 +
// 0x01 + 0x34 + 0x21 is 150, 22 above 128, so the result is 106 (0x6A).
uint8_t tuneSum(uint8_t value) { return uint8_t(-(0x40 + 0x01 + 0x34 + value) & 0x7F); }

TEST_F(TrackControlEffectTest, ANewEffectTakesTheDefaultDeviceAndItsDefaults)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    EXPECT_EQ(effect->deviceSelector().getValue(), 0);
    CmStr shown;
    effect->deviceSelector().getString(shown);
    EXPECT_STREQ(shown.text(), "Syn");
    // The name without a definition keeps its place: Volume is 0, the gap 1, Cutoff 2, Tune 3 and
    // Pair 4. The map's own name is not counted.
    EXPECT_EQ(effect->getControlCount(), 5);
    EXPECT_EQ(effect->control(0).getValue(), 100);
    EXPECT_EQ(effect->control(2).getMin(), 10);
    EXPECT_EQ(effect->control(2).getMax(), 20);
    EXPECT_EQ(effect->control(2).getValue(), 12);
    // In a new effect the defaults count as set. After a choice in the device menu they do not, as
    // the test of "Send Settings" shows.
    EXPECT_TRUE(effect->control(0).isSet());
    EXPECT_FALSE(effect->control(1).isSet()) << "no definition";
    effect->control(3).getString(shown);
    EXPECT_STREQ(shown.text(), "64");
    effect->control(1).getString(shown);
    EXPECT_STREQ(shown.text(), "") << "a control without a definition shows nothing";
    EXPECT_TRUE(ear.heard.empty()) << "nothing is sent while the effect is made";
    // Automation: the defined controls among the first twelve, in order.
    EXPECT_EQ(effect->getParameterIds(), (std::vector<int32_t>{5000, 5002, 5003, 5004}));
    // The two kinds of tag count differently. Position 1 in makeTag is the second defined control,
    // Cutoff, while 5001 is control 1 itself, the gap, and so reads "Unused".
    EXPECT_EQ(nameOf(*effect, PMidiEffectBase::makeTag(false, 2, 1)), "Cutoff Ins 2");
    EXPECT_EQ(nameOf(*effect, 5000), "Volume Ins 2");
    EXPECT_EQ(nameOf(*effect, 5001), "Unused Ins 2");
    // There are 128 controls whatever the device defines, so 5127 is the last tag of a control.
    EXPECT_EQ(nameOf(*effect, 5127), "Unused Ins 2");
    EXPECT_EQ(nameOf(*effect, 1024), "Name");
    EXPECT_EQ(nameOf(*effect, 5135), "Name");
    CmStr none;
    EXPECT_FALSE(effect->getParameterName(5128, none));
    EXPECT_FALSE(effect->getParameterName(4999, none));
    // Values by tag, and by a tag written as a number.
    EXPECT_EQ(effect->getValueForTag(5002), &effect->control(2));
    EXPECT_EQ(effect->getValueForTag(5127), &effect->control(127));
    EXPECT_EQ(effect->getValueForTag(5128), nullptr);
    EXPECT_EQ(effect->getValueForTag(5131), &effect->deviceSelector());
    EXPECT_EQ(effect->getValueForTag(5133), &effect->resetValue());
    EXPECT_EQ(effect->getValueForTag(5134), &effect->offValue());
    EXPECT_EQ(effect->getValueForTag(5132), nullptr);
    // The text must be a number to its end: "5002x" is refused instead of being read as 5002.
    EXPECT_EQ(effect->getParameterTag("5002"), &effect->control(2));
    EXPECT_EQ(effect->getParameterTag("5002x"), nullptr);
    EXPECT_EQ(effect->getParameterTag("5128"), nullptr);
}

TEST_F(TrackControlEffectTest, AnEditedControlSendsItsMessageOnTheTracksChannel)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // The script's status B0 takes the channel in its low four bits; 7 here gives B7.
    effect->control(0).changeValue(77);
    effect->control(3).changeValue(0x21);
    // One edit, two events: the string holds a second controller, 5D, without a status of its own,
    // so it goes out under the B7 of the first.
    effect->control(4).changeValue(0x30);
    // The value is brought into 10-20 before the message is built, so 20 is sent and not 25.
    effect->control(2).changeValue(25); // past the range: its end
    EXPECT_EQ(ear.bytes(), (Bytes{{0xB7, 0x07, 77},
                                  {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x34, 0x21, tuneSum(0x21), 0xF7},
                                  {0xB7, 0x5B, 0x30},
                                  {0xB7, 0x5D, 0x00},
                                  {0xB7, 0x4A, 20}}));
    for (const Ear::Seen& seen : ear.heard) {
        EXPECT_DOUBLE_EQ(seen.time, -1.0);
        EXPECT_FALSE(seen.relative) << "now, not at a time of the transport";
    }
    // Stepping past the ends keeps the value there and sends nothing.
    ear.heard.clear();
    // The value is already 20 and does not change, and without a change there is no message.
    effect->control(2).increment();
    EXPECT_EQ(effect->control(2).getValue(), 20);
    EXPECT_TRUE(ear.heard.empty());
    effect->control(2).decrement();
    EXPECT_EQ(ear.bytes(), (Bytes{{0xB7, 0x4A, 19}}));

    // In a send whose channel is set, the send's channel.
    host.sends[1] = true;
    // The send has its own entry in the host. With 3 there the same script byte B0 becomes B3,
    // while the insert above used 7.
    host.channels[1] = 3;
    Ear& sendEar = anEar();
    CtmEffect* send = make(sendEar, 1, true);
    send->control(0).changeValue(5);
    EXPECT_EQ(sendEar.bytes(), (Bytes{{0xB3, 0x07, 5}}));
}

// The two switches read different script lines: Off moves the controls to RESETVALUE (90, 10, 64,
// 0), Reset to DEFAULTVALUE (100, 12, 64, 1).
TEST_F(TrackControlEffectTest, ResetAndOffSetEveryControlAndSendAllButTheQuietOnes)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // Volume and Cutoff are moved away from both sets of values first, so that the switch has
    // something to change.
    effect->control(0).changeValue(1);
    effect->control(2).changeValue(15);
    ear.heard.clear();
    effect->offValue().changeValue(1);
    EXPECT_EQ(effect->control(0).getValue(), 90);
    EXPECT_EQ(effect->control(2).getValue(), 10) << "the quiet control moves too";
    EXPECT_EQ(ear.bytes(), (Bytes{{0xB7, 0x07, 90},
                                  {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x34, 64, tuneSum(64), 0xF7},
                                  {0xB7, 0x5B, 0},
                                  {0xB7, 0x5D, 0}}))
        << "Cutoff's flag 4 keeps it from being sent";
    ear.heard.clear();
    effect->resetValue().changeValue(1);
    // Cutoff goes from 10 back to its default 12, but its message is missing from the list below:
    // the flag silences it for Reset as well as for Off.
    EXPECT_EQ(effect->control(2).getValue(), 12);
    EXPECT_EQ(ear.bytes(), (Bytes{{0xB7, 0x07, 100},
                                  {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x34, 64, tuneSum(64), 0xF7},
                                  {0xB7, 0x5B, 1},
                                  {0xB7, 0x5D, 0}}));
    // Let go, the switches go off again: that is no second command.
    ear.heard.clear();
    effect->resetValue().changeValue(0);
    effect->offValue().changeValue(0);
    EXPECT_TRUE(ear.heard.empty());
    EXPECT_EQ(effect->control(2).getValue(), 12);
}

TEST_F(TrackControlEffectTest, SendSettingsAndALocateSendOnlyWhatWasSetSinceTheDeviceWasChosen)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // The other device, then the synth again: the defaults are back, none of them set.
    effect->deviceSelector().changeValue(1);
    EXPECT_EQ(effect->getControlCount(), 1);
    EXPECT_EQ(effect->control(0).getValue(), 5);
    EXPECT_EQ(nameOf(*effect, 5000), "Level Ins 2");
    // Nothing is remembered for a device that was left: Volume comes back with its default, and no
    // control counts as set.
    effect->deviceSelector().changeValue(0);
    EXPECT_TRUE(ear.heard.empty()) << "choosing a device sends nothing";
    EXPECT_EQ(effect->control(0).getValue(), 100);
    effect->control(3).changeValue(9);
    ear.heard.clear();
    FMessage settings("Send Settings");
    settings.setInt("SongPosition", 1920);
    effect->handleMessage(&settings);
    // Tune is the only control edited since the choice, so the other defined ones stay silent
    // although they have values.
    EXPECT_EQ(ear.bytes(), (Bytes{{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x34, 9, tuneSum(9), 0xF7}}));
    ear.heard.clear();
    EXPECT_TRUE(effect->onLocate());
    EXPECT_EQ(ear.heard.size(), 1u) << "a locate sends the same";
    // Bypassed, neither sends.
    ear.heard.clear();
    // Only the host's switch changes; the effect is not told, so it has to take the switch into
    // account when it is asked to send.
    host.inserts[2] = false;
    effect->handleMessage(&settings);
    effect->onLocate();
    EXPECT_TRUE(ear.heard.empty());
}

TEST_F(TrackControlEffectTest, OffInTheDeviceMenuSendsNothingAndNamesEveryControlUnused)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // -1 is the selector's value for "Off"; the devices count from 0.
    effect->deviceSelector().changeValue(-1);
    CmStr shown;
    effect->deviceSelector().getString(shown);
    EXPECT_STREQ(shown.text(), "Off");
    EXPECT_TRUE(effect->getParameterIds().empty());
    // Tags on both sides of the twelve that can be automated, among them the first and the last
    // control.
    for (int32_t tag : {5000, 5002, 5011, 5127})
        EXPECT_EQ(nameOf(*effect, tag), "Unused Ins 2") << tag;
    // The control can still be moved, but without a definition there is no message to build from
    // it.
    effect->control(0).changeValue(50);
    effect->resetValue().changeValue(1);
    effect->offValue().changeValue(1);
    FMessage settings("Send Settings");
    effect->handleMessage(&settings);
    EXPECT_TRUE(ear.heard.empty());
    EXPECT_EQ(effect->control(0).getMax(), 127) << "0-127 without a definition";
}

TEST_F(TrackControlEffectTest, AutomationSendsTheScaledValueAtItsTimeAndLeavesThePanel)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // The position counts defined controls only: 0 Volume, 1 Cutoff, 2 Tune, 3 Pair. Position 4
    // has no control and sends nothing.
    struct Case {
        int32_t position;
        float value;
        Bytes sent;
    };
    // Position 1 is the second defined control, Cutoff (control 2), 10-20.
    const Case cases[] = {
        {1, 0.0F, {{0xB7, 0x4A, 10}}},
        {1, 0.5F, {{0xB7, 0x4A, 15}}},
        {1, 1.0F, {{0xB7, 0x4A, 20}}},
        {0, 1.0F, {{0xB7, 0x07, 127}}},
        {3, 0.0F, {{0xB7, 0x5B, 0}, {0xB7, 0x5D, 0}}},
        {4, 1.0F, {}},
    };
    for (const Case& c : cases) {
        ear.heard.clear();
        PParamEvent event;
        event.setTag(PMidiEffectBase::makeTag(false, 2, c.position));
        // The value runs from 0 to 1 over the control's range: 0.5 on Cutoff is 10 + 0.5 * 10 =
        // 15, and 1.0 on Volume is 127.
        event.setValue(c.value);
        event.setTime(3.5);
        effect->applyParamEvent(event);
        EXPECT_EQ(ear.bytes(), c.sent) << c.position << " " << c.value;
        for (const Ear::Seen& seen : ear.heard) {
            EXPECT_DOUBLE_EQ(seen.time, 3.5);
            EXPECT_TRUE(seen.relative) << "at a time of the transport";
        }
    }
    // Cutoff was sent as 10, 15 and 20 above, yet the control still holds its default.
    EXPECT_EQ(effect->control(2).getValue(), 12) << "the panel keeps its value";
    EXPECT_EQ(effect->control(0).getValue(), 100);
}

TEST_F(TrackControlEffectTest, TheStoredFormKeepsValuesAndSetStatesAndFindsTheDeviceById)
{
    host.inserts[2] = true;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    // Choosing the device that is already chosen still clears the set states; without this line
    // all the defined controls would be stored as set.
    effect->deviceSelector().changeValue(0);
    effect->control(2).changeValue(17);
    // The count and the device's unique id come first, four bytes each with the high byte first.
    // Then each control has four bytes for its value and two for its set state, 38 bytes in all.
    std::vector<uint8_t> expected = bigEndian({5, 0x41012245});
    // The gap at control 1 is stored too, with 0, so that the later values keep their places.
    const int32_t values[] = {100, 0, 17, 64, 1};
    const bool set[] = {false, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> word = bigEndian({values[i]});
        expected.insert(expected.end(), word.begin(), word.end());
        expected.push_back(0);
        expected.push_back(set[i] ? 1 : 0);
    }
    EXPECT_EQ(ownBytes(*effect), expected);

    CtmEffect* copy = reread<CtmEffect>(*effect);
    EXPECT_EQ(copy->deviceSelector().getValue(), 0);
    EXPECT_EQ(copy->control(2).getValue(), 17);
    EXPECT_TRUE(copy->control(2).isSet());
    EXPECT_FALSE(copy->control(0).isSet());
    copy->release();

    // The script of the device is gone: the effect reloads "Off".
    std::vector<uint8_t> stored = bytesOf(*effect);
    // The device's id is no longer in the library, so the id in the stored bytes finds nothing.
    load("DEVICENAME: Else\nUNIQID: 9\nEFFECTVALUE: X\nMAXVALUE: 127\nMAPARRAY: M, X\n");
    FMemoryStream stream;
    stream.write(stored.data(), int64_t(stored.size()));
    stream.rewind();
    // This effect is never bound to a slot, so only the beginning of the name is checked below and
    // not the slot after it.
    auto* orphan = new CtmEffect();
    FBinaryArchive archive(&stream, false);
    EXPECT_TRUE(orphan->read(archive));
    EXPECT_EQ(orphan->deviceSelector().getValue(), -1);
    EXPECT_EQ(orphan->getControlCount(), 0);
    CmStr name;
    EXPECT_TRUE(orphan->getParameterName(5000, name));
    EXPECT_EQ(std::string(name.text()).rfind("Unused", 0), 0u) << name.text();
    orphan->release();
}

// The stored count has to lie within the 128 controls: 128 itself is read, -1 and 129 make read
// fail.
TEST_F(TrackControlEffectTest, DamagedStoredCountsAreRefused)
{
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    const std::vector<uint8_t> head = baseBytes(*effect);
    for (int32_t count : {-1, 128, 129}) {
        std::vector<uint8_t> bytes = head;
        const std::vector<uint8_t> own = bigEndian({count, 0x41012245});
        bytes.insert(bytes.end(), own.begin(), own.end());
        // The same 128 entries of six bytes follow every count, so the data is complete for the
        // largest count that is accepted.
        for (int32_t i = 0; i < 128; ++i) {
            const std::vector<uint8_t> word = bigEndian({1});
            bytes.insert(bytes.end(), word.begin(), word.end());
            bytes.push_back(0);
            bytes.push_back(1);
        }
        FMemoryStream stream;
        stream.write(bytes.data(), int64_t(bytes.size()));
        stream.rewind();
        auto* read = new CtmEffect();
        FBinaryArchive archive(&stream, false);
        EXPECT_EQ(read->read(archive), count == 128) << count;
        // The effect belongs to the test whether or not reading succeeded.
        read->release();
    }
}

TEST_F(TrackControlEffectTest, GoingAwayTellsItsWindowsToClose)
{
    // Keeps every hint, since other changes may be announced besides the closing.
    class Watcher : public CmObject {
    public:
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
        std::vector<int32_t> hints;
    } watcher;
    Ear& ear = anEar();
    CtmEffect* effect = make(ear);
    effect->addDependent(&watcher);
    effect->deactivate();
    // The watcher is a local object and the effect lives on until TearDown, so it must be taken
    // off the list before the test ends.
    effect->removeDependent(&watcher);
    EXPECT_NE(std::find(watcher.hints.begin(), watcher.hints.end(), CtmEffect::kClosingHint), watcher.hints.end());
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
