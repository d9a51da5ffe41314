// The metronome setup over a real studio and metronome: the values as the settings give
// them, the changes that act at once (previews through the metronome's output, the click
// level, the exclusive signature switches, the sound files), what OK stores and Cancel
// leaves, and the dialog run modally from the program's own skin template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/audio/tests/AudioFakes.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/TMetronome.h"
#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "devices/midi/views/TMetronomeDialog.h"
#include "devices/midi/views/tests/MetronomeDialogScene.h"
#include "devices/ui/PPortValue.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "model/MModelServices.h"
#include "persistence/files/FPath.h"
#include "persistence/files/NativeText.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/values/TTempoValue.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {



// The settings section that the helpers below read and write, so the tests name only the key.
constexpr const char* kSection = "Metronome";

// Texts are kept in the application's encoding; the file system's names are UTF-8.
std::string utf8(const CmStr& text)
{
    // A failed conversion marks the test as failed but lets it go on with whatever text was
    // produced.
    std::string out;
    EXPECT_TRUE(nativetext::toUtf8(text, out));
    return out;
}

// A MIDI interface whose inputs note what reaches them.
class Interface : public PDevice, public PMidiInputHandler {
public:
    // The raw status byte holds both the message kind and the channel: 0x99 is a note-on on
    // channel 10, as 0x90 plus 9.
    struct Note {
        uint8_t status, note, velocity;
        double length;
    };
    // All inputs share this object as their handler, so whatever arrives at "In A" or "In B" ends
    // up in the same list.
    Interface(const char* name, std::vector<const char*> inputs) : PDevice(name)
    {
        for (const char* input : inputs)
            addInput(new PMidiInput(this, input, this, 0), true);
    }
    CmObject* clone() const override { return nullptr; }
    // Claims the interface's class name without deriving from that class, so lookups by name take
    // the device for a MIDI interface.
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, "PMidiInterface") == 0) || PDevice::isA(name);
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // The fields are copied out at once, so the notes stay valid whatever happens to the event
        // after the call.
        notes.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->PEvent::getLength()});
    }
    std::vector<Note> notes;
};

class MetronomeDialogTest : public WindowTest {
protected:
    // The order counts: configuration folder, clock and transport first, then the studio with its
    // devices and stored destination, and only then the metronome that connects to that
    // destination.
    MetronomeDialogTest()
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Comes after the configuration folder has been pointed at the temporary one, so the
        // settings start empty and the user's own are left alone.
        FDefaultPool::resetForTesting();
        // The hand-driven clock is installed before the transport starts, so the transport never
        // sees real time.
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        gTransport().startClock();
        gTransport().tick();
        PStudio::resetGlobal();
        studio = new PStudio();
        sink = new Interface("Sink", {"In"});
        studio->addDevice(sink, 0);
        studio->addDevice(new Interface("Synths", {"In A", "In B"}), 0);
        // The destination must be stored before the metronome is made and the studio activated, or
        // the previews below would have no way to reach the sink.
        text("OutputDevice", "Sink");
        text("OutputPort", "In");
        createMetronome();
        studio->activate();
        // Switched on, as the transport's metronome switch does: it clicks through its output.
        FMessage on("Activate");
        TMetronome::getMetronome()->handleMessage(&on);
        dialogs::setBackend(&files);
    }
    ~MetronomeDialogTest() override
    {
        // The body runs before the members are destroyed, so the file dialogs, the clock and the
        // rest are unhooked while they still exist. The transport is reset before its clock is
        // taken away.
        dialogs::setBackend(nullptr);
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
        FDefaultPool::resetForTesting();
        UIWizard::resetForTests();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void text(const char* key, const char* value) { studio->setDefaultObject(kSection, key, new CmString(value)); }
    void value(const char* key, int32_t v) { studio->setDefaultValue(kSection, key, v); }
    // A missing key leaves the variable as it was, so the fallback comes back. No test stores -99,
    // which therefore reads as "nothing stored".
    int32_t stored(const char* key, int32_t fallback = -99) const
    {
        int32_t v = fallback;
        studio->getDefaultValue(kSection, key, v);
        return v;
    }
    // "(none)" keeps a missing text apart from a stored empty one; several tests depend on that
    // difference.
    std::string storedText(const char* key) const
    {
        CmObject* object = studio->getDefaultObject(kSection, key);
        return object && object->isA("CmString") ? utf8(CmStr(static_cast<CmString*>(object)->text())) : "(none)";
    }
    // Imitates a click by handing the dialog a switched-on value that carries the button's tag.
    // The dialog tells its buttons apart by tag, so no view or window is needed.
    static void press(TMetronomeDialog& dialog, int32_t tag)
    {
        UIntValue button(0, 1);
        button.setValue(1);
        button.setTag(tag);
        dialog.update(&button, 0);
    }
    TempFolder dir;
    TManualClock clock;
    // As a member it exists before the constructor's body runs, and so before the metronome is
    // made.
    FakeEngine engine;
    PStudio* studio = nullptr;
    Interface* sink = nullptr;
    dialogs::ScriptedDialogs files;
};

TEST_F(MetronomeDialogTest, ValuesStartFromTheSettingsOrTheirDefaults)
{
    struct Case {
        const char* name;
        const char* key; // null: nothing stored
        int32_t storedValue;
        int32_t shown;
    };
    // Channels are stored from 0 and shown from 1, then held to 1 to 16: a stored 9 shows 10, 16
    // would be 17 and shows 16, and -1 would be 0 and shows 1. The master switch shows the
    // opposite of UseSignature, so a stored 0 gives 1. Other values past their upper limit are cut
    // to it, such as 128 to 127 for a velocity.
    const Case cases[] = {
        {"channel", nullptr, 0, 10},  {"channel", "Channel", 9, 10},     {"channel", "Channel", 0, 1},
        {"channel", "Channel", 15, 16}, {"channel", "Channel", 16, 16},  {"channel", "Channel", -1, 1},
        {"midiClick", nullptr, 0, 1}, {"highNote", nullptr, 0, 60},      {"highVel", nullptr, 0, 100},
        {"lowNote", nullptr, 0, 60},  {"lowVel", nullptr, 0, 80},        {"lowVel", "LowVelocity", 127, 127},
        {"lowVel", "LowVelocity", 128, 127}, {"beepVolume", nullptr, 0, 16383},
        {"beepVolume", "BeepVolume", 32767, 32767}, {"beepVolume", "BeepVolume", 32768, 32767},
        {"custom", nullptr, 0, 0},    {"precount", nullptr, 0, 1},       {"precountBars", nullptr, 0, 2},
        {"precountBars", "PrecountBars", 16, 16}, {"precountBars", "PrecountBars", 17, 16},
        {"useMaster", nullptr, 0, 1}, {"useMaster", "UseSignature", 0, 1}, {"useMaster", "UseSignature", 1, 0},
        {"useSignature", nullptr, 0, 0}, {"inPlay", nullptr, 0, 1},      {"inRecord", "InRecord", 0, 0},
        {"highBrowse", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.key ? " stored " + std::to_string(c.storedValue) : " absent"));
        // Also clears what the fixture and the previous case stored, so a null key really means an
        // absent setting.
        FDefaultPool::resetForTesting();
        if (c.key)
            value(c.key, c.storedValue);
        TMetronomeDialog dialog;
        UValue* v = dialog.findValue(c.name, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getValue(), c.shown);
        // A second request must give the same object. Controls that share a name would otherwise
        // edit separate values.
        EXPECT_EQ(dialog.findValue(c.name, 0), v) << "made once";
    }
    TMetronomeDialog dialog;
    EXPECT_EQ(dialog.findValue("nothing", 0), nullptr);
    EXPECT_EQ(dialog.findValue("preroll", 0), nullptr) << "no transport device: no roll control";
    // findValue() creates a value on first request and peekValue() only looks, so a name nobody
    // has asked for is still null.
    EXPECT_EQ(dialog.peekValue("lowNote"), nullptr) << "nothing made unasked";
}

// The rolls are the transport device's own values, asked by their tags and never stored.
TEST_F(MetronomeDialogTest, TheRollsComeFromTheTransportDevice)
{
    // Answers for the pre-roll tag alone, so the post-roll request shows that a null from the
    // device is passed on.
    class Rolls final : public test::StubTransportDevice {
    public:
        UValue* getRollValue(int32_t tag) override
        {
            asked.push_back(tag);
            return tag == 4034 ? &preRoll : nullptr;
        }
        UIntValue preRoll;
        std::vector<int32_t> asked;
    } rolls;
    // A global pointer to a local object; it is set back to null before that object goes out of
    // scope.
    MModelServices::instance().transportDevice = &rolls;
    {
        TMetronomeDialog dialog;
        EXPECT_EQ(dialog.findValue("preroll", 0), &rolls.preRoll);
        EXPECT_EQ(dialog.findValue("postroll", 0), nullptr);
        EXPECT_EQ(rolls.asked, (std::vector<int32_t>{4034, 4035}));
        // OK is pressed so that the storing pass also runs over a value the dialog does not own.
        press(dialog, TMetronomeDialog::kOkTag);
    }
    MModelServices::instance().transportDevice = nullptr;
    // Checked after the dialog is gone, so its destruction is covered too.
    EXPECT_EQ(rolls.preRoll.getOwner(), nullptr) << "the dialog does not take the value over";
}

TEST_F(MetronomeDialogTest, TheOutputMenuFollowsThePlaceholderAndOkStoresTheChoice)
{
    TMetronomeDialog dialog;
    auto* ports = dynamic_cast<PPortValue*>(dialog.findValue("midiOutput", 0));
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->getFilter(), 12);
    EXPECT_EQ(ports->getPort(), dialog.getPlaceholderOutput());
    EXPECT_STREQ(dialog.getPlaceholderOutput()->getName().text(), "Fake");
    EXPECT_STREQ(dialog.getOutputDeviceName().text(), "Sink");
    EXPECT_STREQ(dialog.getOutputPortName().text(), "In");

    // The user picks "In B" of "Synths".
    PPort* inB = studio->findDeviceByName("Synths")->findInput("In B");
    int32_t row = -1;
    // Finds the row by its port, so the test does not depend on the menu's order. The last row
    // counts too, hence the inclusive limit. setValue() just moves the selection here; the choice
    // is made by changeValue() below.
    for (int32_t r = 0; r <= ports->getMax(); ++r) {
        ports->setValue(r);
        if (ports->getSelectedPort() == inB)
            row = r;
    }
    ASSERT_GE(row, 0);
    ports->changeValue(row);
    EXPECT_STREQ(dialog.getOutputDeviceName().text(), "Synths");
    EXPECT_STREQ(dialog.getOutputPortName().text(), "In B");
    EXPECT_EQ(storedText("OutputDevice"), "Sink") << "nothing before OK";
    press(dialog, TMetronomeDialog::kOkTag);
    EXPECT_EQ(storedText("OutputDevice"), "Synths");
    EXPECT_EQ(storedText("OutputPort"), "In B");
    // The metronome restarted on the new destination.
    EXPECT_EQ(TMetronome::getMetronome()->getOutput(0)->isConnectedTo(inB), true);

    // Row 0 stands for no connection, and both names turn into that entry's text.
    ports->changeValue(0);
    EXPECT_STREQ(dialog.getOutputDeviceName().text(), "Not Connected");
    EXPECT_STREQ(dialog.getOutputPortName().text(), "Not Connected");
}

TEST_F(MetronomeDialogTest, AMissingDestinationShowsNotConnectedAndUnaskedOutputStoresEmptyNames)
{
    // Replaces the fixture's destination with a device the studio does not have. The port name
    // "In" stays stored.
    text("OutputDevice", "Gone");
    {
        TMetronomeDialog dialog;
        dialog.findValue("midiOutput", 0);
        EXPECT_STREQ(dialog.getOutputDeviceName().text(), "Not Connected");
        EXPECT_EQ(dialog.getPlaceholderOutput()->isConnected(), 0);
    }
    // This dialog is never asked for its output, so it never looked up the names. OK writes them
    // as empty texts over "Gone" and "In", unlike the number settings, which keep their stored
    // value when not asked for.
    TMetronomeDialog dialog;
    press(dialog, TMetronomeDialog::kOkTag);
    EXPECT_EQ(storedText("OutputDevice"), "");
    EXPECT_EQ(storedText("OutputPort"), "");
}

TEST_F(MetronomeDialogTest, EditedNotesAreHeardThroughTheMetronomeOutput)
{
    // Stored 9 is channel 10, which explains the 0x99 status of the first previews.
    value("Channel", 9);
    TMetronomeDialog dialog;
    UValue* channel = dialog.findValue("channel", 0);
    UValue* highNote = dialog.findValue("highNote", 0);
    UValue* lowVel = dialog.findValue("lowVel", 0);
    // Drops anything heard while the values were being made, so the list holds the edits' previews
    // alone.
    sink->notes.clear();
    struct Step {
        UValue* value;
        int32_t to;
        uint8_t status, note, velocity;
    };
    // The status is 0x90 plus the channel less one: channel 1 gives 0x90 and 16 gives 0x9F. Each
    // edit is heard with its partner, so high note 72 sounds with the default high velocity 100,
    // and low velocity 127 with the default low note 60.
    const Step steps[] = {
        {highNote, 72, 0x99, 72, 100}, // accented: high note and velocity
        {lowVel, 127, 0x99, 60, 127},  // normal: low note (not asked: its setting)
        {lowVel, 0, 0x99, 60, 0},
        {channel, 1, 0x90, 72, 100},  // the channel previews the accent
        {channel, 16, 0x9F, 72, 100},
    };
    for (const Step& s : steps)
        s.value->changeValue(s.to);
    const std::vector<Interface::Note> notes = sink->notes;
    ASSERT_EQ(notes.size(), std::size(steps));
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].status, steps[i].status);
        EXPECT_EQ(notes[i].note, steps[i].note);
        EXPECT_EQ(notes[i].velocity, steps[i].velocity);
        // The length does not depend on which value was edited.
        EXPECT_DOUBLE_EQ(notes[i].length, 0.125);
    }
    EXPECT_EQ(stored("Channel"), 9) << "previews store nothing";
}

TEST_F(MetronomeDialogTest, TheClickLevelChangesAtOnceAndCancelStoresNothing)
{
    {
        TMetronomeDialog dialog;
        // Forgets the engine calls made so far, so the level below can only come from the edit.
        engine.clearClickCalls();
        dialog.findValue("beepVolume", 0)->changeValue(5000);
        dialog.findValue("channel", 0)->setValue(3);
        // Only the level edit reaches the engine: the channel is set with setValue(), which does
        // not act as a user's edit would.
        EXPECT_EQ(engine.clickCalls(), (std::vector<std::string>{"level 5000"}));
        press(dialog, TMetronomeDialog::kCancelTag);
    }
    // Cancel does not store the level, although the engine has already been given it.
    EXPECT_EQ(stored("BeepVolume"), -99);
    EXPECT_EQ(stored("Channel"), -99);
    EXPECT_EQ(storedText("OutputDevice"), "Sink");
}

TEST_F(MetronomeDialogTest, MasterAndOwnSignatureExcludeEachOtherOnlyWhenSwitchedOn)
{
    // A result of -1 means that the switch was not asked for in that case.
    struct Case {
        bool askMaster, askSignature;
        std::vector<std::pair<int32_t, int32_t>> changes; // (tag, value)
        int32_t master, signature, storedUseSignature;
    };
    const int32_t M = TMetronomeDialog::kUseMasterTag, S = TMetronomeDialog::kUseSignatureTag;
    // When master was asked for, UseSignature is stored as its opposite; otherwise the own
    // switch's value is stored. With master switched off and the own signature never on, both show
    // 0 and 1 is stored.
    const Case cases[] = {
        {true, true, {}, 1, 0, 0},
        {true, true, {{S, 1}}, 0, 1, 1},
        {true, true, {{S, 1}, {M, 1}}, 1, 0, 0},
        {true, true, {{M, 0}}, 0, 0, 1},         // off leaves the other off
        {true, true, {{S, 1}, {S, 0}}, 0, 0, 1}, // and does not switch master back on
        {false, true, {{S, 1}}, -1, 1, 1},       // only the own signature: its value
        {true, false, {{M, 0}}, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.changes));
        // Each case starts from the defaults, master on and own signature off, and not from what
        // the case before stored.
        FDefaultPool::resetForTesting();
        TMetronomeDialog dialog;
        UValue* master = c.askMaster ? dialog.findValue("useMaster", 0) : nullptr;
        UValue* signature = c.askSignature ? dialog.findValue("useSignature", 0) : nullptr;
        for (auto [tag, v] : c.changes)
            (tag == M ? master : signature)->changeValue(v);
        EXPECT_EQ(master ? master->getValue() : -1, c.master);
        EXPECT_EQ(signature ? signature->getValue() : -1, c.signature);
        press(dialog, TMetronomeDialog::kOkTag);
        EXPECT_EQ(stored("UseSignature"), c.storedUseSignature);
    }
}

TEST_F(MetronomeDialogTest, OkStoresEveryAskedValueAndLeavesTheOthers)
{
    // Differs from the default of 2, so it would show if OK wrote a default over a setting nobody
    // asked for.
    value("PrecountBars", 5);
    TMetronomeDialog dialog;
    // Shown 1 is stored as 0, the reverse of the shift made when the value is read.
    dialog.findValue("channel", 0)->setValue(1);
    dialog.findValue("highVel", 0)->setValue(127);
    dialog.findValue("beepVolume", 0)->setValue(0);
    dialog.findValue("inRecord", 0)->setValue(0);
    // A fraction is one value in the dialog but two settings: 7/8 becomes SignatureN 7 and
    // SignatureD 8.
    static_cast<URationalValue*>(dialog.findValue("signature", 0))->setFraction(7, 8);
    static_cast<URationalValue*>(dialog.findValue("countBase", 0))->setFraction(3, 16);
    // Asking is enough to have it stored: untouched, it is written as an empty text, while the low
    // sound, never asked for, stays absent.
    dialog.findValue("highSound", 0);
    press(dialog, TMetronomeDialog::kOkTag);
    EXPECT_EQ(stored("Channel"), 0);
    EXPECT_EQ(stored("HighVelocity"), 127);
    EXPECT_EQ(stored("BeepVolume"), 0);
    EXPECT_EQ(stored("InRecord"), 0);
    EXPECT_EQ(stored("SignatureN"), 7);
    EXPECT_EQ(stored("SignatureD"), 8);
    EXPECT_EQ(stored("CountBaseN"), 3);
    EXPECT_EQ(stored("CountBaseD"), 16);
    EXPECT_EQ(storedText("HighSound"), "");
    EXPECT_EQ(stored("PrecountBars"), 5) << "not asked: kept";
    EXPECT_EQ(stored("LowNote"), -99);
    EXPECT_EQ(storedText("LowSound"), "(none)");
    // Both settings were changed in this dialog, so finding them in the metronome shows that OK
    // also made it reload.
    EXPECT_EQ(TMetronome::getMetronome()->getSettings().channel, 0) << "the metronome reads them anew";
    EXPECT_EQ(TMetronome::getMetronome()->getSettings().signatureN, 7);
}

TEST_F(MetronomeDialogTest, AChosenSoundChangesItsSideAndTheMediaPathOnly)
{
    // The umlaut and the accent make the path pass through both encodings. A plain ASCII path
    // would not notice a missing conversion.
    const std::string folder = dir / "Klänge";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/Hoch é.wav";
    std::ofstream(file) << "RIFF";
    text("LowSound", "/old/low.wav");
    TMetronomeDialog dialog;
    UValue* high = dialog.findValue("highSound", 0);
    UValue* low = dialog.findValue("lowSound", 0);
    auto* signature = static_cast<URationalValue*>(dialog.findValue("signature", 0));
    EXPECT_FALSE(high->isEnabled());
    EXPECT_EQ(utf8(static_cast<UStringValue*>(low)->getText()), "/old/low.wav");

    // The answer is queued before the button is pressed, because the chooser is answered from the
    // script while changeValue() is still running.
    files.cancel();
    dialog.findValue("highBrowse", 0)->changeValue(1);
    EXPECT_EQ(utf8(static_cast<UStringValue*>(high)->getText()), "") << "cancelled: nothing";

    files.choose({file});
    dialog.findValue("highBrowse", 0)->changeValue(1);
    // The cancelled chooser counts as a request as well, hence two.
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests().back().title, "Choose Metronome Sound");
    EXPECT_EQ(utf8(static_cast<UStringValue*>(high)->getText()), file);
    EXPECT_EQ(utf8(static_cast<UStringValue*>(low)->getText()), "/old/low.wav");
    // The signature still has its default of 4, so a chosen file does not make the dialog set its
    // other values afresh.
    EXPECT_EQ(signature->getNumerator(), 4);
    FNPath media(kPathFolder);
    // Read before OK is pressed: the folder is remembered as soon as a file is chosen and does not
    // wait for the dialog to be accepted.
    ASSERT_TRUE(media.loadDefault("Media Path"));
    CmStr remembered;
    media.getFullPath(remembered);
    EXPECT_NE(utf8(remembered).find("Klänge"), std::string::npos) << utf8(remembered);
    // The next choice starts there.
    files.cancel();
    dialog.findValue("lowBrowse", 0)->changeValue(1);
    EXPECT_NE(files.requests().back().startFolder.find("Klänge"), std::string::npos);
    press(dialog, TMetronomeDialog::kOkTag);
    // Compared as UTF-8 after a round trip through the stored encoding, so the accented name has
    // to come back unchanged.
    EXPECT_EQ(storedText("HighSound"), file);
    EXPECT_EQ(storedText("LowSound"), "/old/low.wav");
}

// The dialog from the program's skin, run modally: Return is OK, Esc is Cancel.
TEST_F(MetronomeDialogTest, TheSkinTemplateBindsEveryValueAndTheKeysEndTheRun)
{
    loadMetronomeTemplate();
    // The seat must be filled, since the dialog is opened through this pointer below, as the
    // transport device does it.
    ASSERT_NE(MModelServices::instance().openMetronomeSetup, nullptr);
    struct Case {
        uint8_t key;
        int32_t storedChannel;
    };
    // The settings that OK is expected to write. One that stays absent after Return means the
    // template never asked for its value.
    const char* keys[] = {"MidiClick", "Channel", "HighNote", "HighVelocity", "LowNote", "LowVelocity",
                          "AudioClick", "Beep", "BeepVolume", "CustomClick", "HighSoundVolume", "LowSoundVolume",
                          "Precount", "PrecountBars", "UseSignature", "SignatureN", "SignatureD", "UseCountBase",
                          "CountBaseN", "CountBaseD", "InPlay", "InRecord"};
    // Escape has to come first. After Return the settings are stored, and a later Escape could no
    // longer show that it left them absent.
    for (const uint8_t key : {ui::kKeyEscape, ui::kKeyReturn}) {
        SCOPED_TRACE(int(key));
        // The key is scripted before the dialog opens because the call below returns only when the
        // dialog has ended. The wait gives it time to come up first.
        host.hold(400);
        host.key(key).hold(100);
        MModelServices::instance().openMetronomeSetup();
        for (const char* name : keys)
            EXPECT_EQ(stored(name) != -99, key == ui::kKeyReturn) << name;
        EXPECT_EQ(storedText("HighSound") != "(none)", key == ui::kKeyReturn);
    }
    // The default channel is shown as 10 and so stored as 9.
    EXPECT_EQ(stored("Channel"), 9);
    // The name has survived OK, so the template did ask for the output; an output not asked for
    // would have been stored as an empty text.
    EXPECT_EQ(storedText("OutputDevice"), "Sink");
}

}} // namespace
} // namespace lumetra::testing
