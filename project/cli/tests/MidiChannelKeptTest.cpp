// A MIDI track's mixer channel kept with the project: values set in one process, saved,
// and listed by lumetra-cli info in a new one.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/ProjectInSession.h"

#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "foundation/misc/FComponentManager.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/ReGroover.h"
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/HmtProcessor.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "ui/controls/UValue.h"
#include "midi/setup/PMidiValues.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

// Adds to the command line fixture a shortcut for the tests that need just one MIDI track. Tests
// that need other tracks run their own steps.
class MidiChannelKeptTest : public test::CliFixture {
protected:
    // A new project NAME/NAME.lpr with one MIDI track; "" when a step fails.
    std::string newMidiProject(const std::string& name)
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}});
        // ASSERT macros need a function that returns void, so failure is passed on as an empty
        // string, which the calling test asserts on. HasFailure looks at the whole test so far: an
        // expectation that failed before the call gives the empty string too.
        return HasFailure() ? std::string() : project;
    }
};

// Collects the mixer channels in the order in which listTracks gives the tracks. Tracks of other
// kinds and MIDI tracks without a channel are left out, so an index here counts MIDI channels, not
// project tracks. The pointers refer to the document's own objects; after a reopen they have to be
// collected again.
std::vector<PMidiChannel*> midiChannels(PArrangement* document)
{
    std::vector<PMidiChannel*> channels;
    // A track that is no MIDI track fails the cast and is passed over, as the audio track in the
    // set-effect test is.
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        if (auto* event = dynamic_cast<MMidiTrackEvent*>(track))
            if (MMidiTrack* midi = event->getMidiTrack(); midi && midi->getChannel())
                channels.push_back(midi->getChannel());
    return channels;
}

// Gives two channels opposite extremes, so that a value lost, clamped or written to the wrong
// track shows up in the listing of a later process.
TEST_F(MidiChannelKeptTest, VolumePanSendChannelsMasksAndBypassesSurviveASaveAndANewProcess)
{
    const std::string dir = folder / "Kept";
    const std::string project = dir + "/Kept.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());
    // Untouched channels are at their defaults: no line of text, off on both in JSON.
    const CliRun fresh = cli({"info", project});
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    // The text listing leaves out a channel that is at its defaults, while the JSON below has the
    // block even then, with null for a volume and a pan that were not set.
    EXPECT_EQ(fresh.out.find("MIDI channel:"), std::string::npos) << fresh.out;
    const CliRun freshJson = cli({"info", project, "--json"});
    EXPECT_NE(freshJson.out.find("\"midiChannel\":{\"volume\":null,\"pan\":null,\"insertsOn\":1,\"sendsOn\":0,"
                                 "\"sendsPre\":0,\"insertsBypassed\":false,\"sendsBypassed\":false,"
                                 "\"sendChannels\":[1,1,1,1]}"),
              std::string::npos)
        << freshJson.out;
    {
        // The session lives just for this block. It ends before the next run of the tool, which
        // therefore has to read the values from the saved file.
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        std::vector<PMidiChannel*> channels = midiChannels(opened.document());
        ASSERT_EQ(channels.size(), 2u);
        // The bounds of what is stored: volume 127 and 0, pan -63 and 64, channels -1 and 15.
        channels[0]->getVolumeValue().changeValue(127);
        channels[0]->getPanValue().changeValue(-63);
        // The send index counts from 0 and picks a bit of the listed mask: index 2 gives 1 << 2 =
        // 4, the "sends on 4" and "sends pre 4" expected below.
        channels[0]->getSendOnValue(2).changeValue(1);
        channels[0]->getSendPreValue(2).changeValue(1);
        channels[1]->getVolumeValue().changeValue(0);
        channels[1]->getPanValue().changeValue(64);
        // The first insert is on by default (mask 1), so switching index 0 off is what makes the
        // second channel list "inserts on 0".
        channels[1]->getInsertOnValue(0).changeValue(0);
        channels[1]->getInsertsBypassValue().changeValue(1);
        channels[1]->getSendsBypassValue().changeValue(1);
        // Stored channels count from 0 and listed ones from 1: 0, 15 and 7 come out as 1, 16 and
        // 8. The stored -1 stands for no fixed channel and is listed as "any" in text and as null
        // in JSON.
        const int32_t sendChannels[4] = {-1, 0, 15, 7};
        for (int32_t i = 0; i < 4; ++i)
            channels[1]->getSendChannelValue(i).setValue(sendChannels[i]);
        ASSERT_TRUE(opened.save());
    }
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // The first channel's bypasses and send channels were left alone, so this line also shows that
    // the changes to the second channel did not reach the first.
    EXPECT_NE(listed.out.find("MIDI channel: volume 127, pan -63, inserts on 1, sends on 4, sends pre 4, inserts "
                              "bypassed no, sends bypassed no, send channels 1 1 1 1"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("MIDI channel: volume 0, pan 64, inserts on 0, sends on 0, sends pre 0, inserts "
                              "bypassed yes, sends bypassed yes, send channels any 1 16 8"),
              std::string::npos)
        << listed.out;
    const CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The JSON uses true and false for the bypasses where the text has yes and no, but the two
    // masks stay numbers in both.
    EXPECT_NE(json.out.find("\"midiChannel\":{\"volume\":0,\"pan\":64,\"insertsOn\":0,\"sendsOn\":0,\"sendsPre\":0,"
                            "\"insertsBypassed\":true,\"sendsBypassed\":true,\"sendChannels\":[null,1,16,8]}"),
              std::string::npos)
        << json.out;
}

// Goes through the slot addresses and effect names that set-effect takes or refuses, then checks
// that an effect and a send's route are kept independently of each other.
TEST_F(MidiChannelKeptTest, SetEffectFillsMidiSlotsByNameAndRefusesWhatNoSlotOffers)
{
    const std::string dir = folder / "Effects";
    const std::string project = dir + "/Effects.lpr";
    // The order matters for the table below: track 1 is MIDI, track 2 is audio and there is no
    // track 3, which gives the two different refusals for a wrong track.
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}, {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* slot;
        const char* effect;
        int code;
        const char* message;
    };
    // Exit code 4 goes with a slot address that cannot be used: a wrong form, slot number or
    // track. Code 1 goes with a good address and an effect name that is not known. Slots are tried
    // at both ends and one step beyond: 0, 1, 5 and 6 for inserts, 0, 1, 4 and 5 for sends.
    const Case cases[] = {
        {"midi-insert:1:1", "none", 0, ""},
        {"midi-insert:1:5", "No Effect", 0, ""},
        {"midi-insert:1:0", "none", 4, "midi-insert slots count 1 to 5"},
        {"midi-insert:1:6", "none", 4, "midi-insert slots count 1 to 5"},
        {"midi-send:1:1", "none", 0, ""},
        {"midi-send:1:4", "none", 0, ""},
        {"midi-send:1:0", "none", 4, "midi-send slots count 1 to 4"},
        {"midi-send:1:5", "none", 4, "midi-send slots count 1 to 4"},
        {"midi-insert:2:1", "none", 4, "track 2 is not a MIDI track"},
        {"midi-insert:3:1", "none", 4, "there is no track 3"},
        {"midi-insert:1", "none", 4, "is not midi-insert:TRACK:SLOT"},
        {"midi-echo:1:1", "none", 4, "MIDI slots are midi-insert:TRACK:SLOT and midi-send:TRACK:SLOT"},
        {"midi-insert:1:1", "Nobody", 1, "no MIDI effect \"Nobody\"; the MIDI effects are \"No Effect\""},
        {"midi-send:1:2", "", 1, "no MIDI effect \"\""},
    };
    for (const Case& c : cases) {
        const CliRun run = cli({"set-effect", project, c.slot, c.effect});
        EXPECT_EQ(run.code, c.code) << c.slot << " " << c.effect << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // "none" and "No Effect" are two spellings of the same request, and the tool answers with
        // "No Effect" for both.
        if (c.code == 0) {
            EXPECT_NE(run.out.find(std::string(c.slot) + ": No Effect"), std::string::npos) << run.out;
        }
    }
    // An empty slot has no values to set, so a --param along with "none" is refused instead of
    // being ignored.
    const CliRun withParameter = cli({"set-effect", project, "midi-insert:1:1", "none", "--param", "0=1"});
    EXPECT_EQ(withParameter.code, 1) << withParameter.err;
    // A MIDI module of the module folders (the build tree's test module), as the slot's menu
    // in the program offers it.
    const CliRun module = cli({"set-effect", project, "midi-insert:1:4", "Test Module"});
    EXPECT_EQ(module.code, 0) << module.err;
    EXPECT_NE(module.out.find("midi-insert:1:4: Test Module"), std::string::npos) << module.out;
    // Empties slot 4 again, since the JSON expected further down lists "No Effect" there.
    ASSERT_EQ(cli({"set-effect", project, "midi-insert:1:4", "none"}).code, 0);
    // An effect a component makes and a send's route are kept, and listed by a new process.
    {
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        std::vector<PMidiChannel*> channels = midiChannels(opened.document());
        ASSERT_EQ(channels.size(), 1u);
        // The name has to be registered in the test's own process before setEffect can find it
        // there. The maker ignores its argument and returns a new ThruFilter for each call.
        PMidiEffectBase::registerEffect("Thru", [](CmObject*) -> CmObject* {
            return new ThruFilter("Thru", nullptr, 0, false, false);
        });
        // Insert slots count from 1 in these calls, just as on the command line: slot 2 here is
        // midi-insert:1:2 and "insert 2" in the listing.
        ASSERT_TRUE(channels[0]->setEffect(true, 2, "Thru"));
        ASSERT_STREQ(channels[0]->getInsert(2)->getClassName(), "ThruFilter");
        // Sends count from 0 here, unlike inserts: getSend(1) is the one listed as "send 2". The
        // route belongs to the send's output, so it can be set while the send holds no effect.
        auto* route = dynamic_cast<PExtendedDuplicator*>(channels[0]->getSend(1)->getEffectOutput());
        ASSERT_NE(route, nullptr);
        route->setRoute("Synth", "In 2");
        ASSERT_TRUE(opened.save());
    }
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("MIDI effects: insert 2 \"Thru\", send 2 to \"Synth\" \"In 2\""), std::string::npos)
        << listed.out;
    const CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The lists are in slot order, five inserts and four sends. The route stands second in its
    // list, for send 2, while the effect of that send is still "No Effect"; sends without a route
    // give null.
    EXPECT_NE(json.out.find("\"midiEffects\":{\"inserts\":[\"No Effect\",\"Thru\",\"No Effect\",\"No Effect\","
                            "\"No Effect\"],\"sends\":[\"No Effect\",\"No Effect\",\"No Effect\",\"No Effect\"],"
                            "\"routes\":[null,{\"device\":\"Synth\",\"port\":\"In 2\"},null,null]}"),
              std::string::npos)
        << json.out;
    // Emptied from the command line, the slot is listed empty again.
    const CliRun emptied = cli({"set-effect", project, "midi-insert:1:2", "none"});
    ASSERT_EQ(emptied.code, 0) << emptied.err;
    const CliRun after = cli({"info", project});
    EXPECT_EQ(after.out.find("insert 2 \"Thru\""), std::string::npos) << after.out;
    // Emptying the insert must leave the send alone, so the route is still listed after the tool
    // has rewritten the project.
    EXPECT_NE(after.out.find("send 2 to \"Synth\" \"In 2\""), std::string::npos) << after.out;
}

// Stands in for a project that holds an effect of a class the program lacks. The test edits the
// saved bytes to get such a file, then follows the unknown block through a save, back to a known
// class, and to its replacement.
TEST_F(MidiChannelKeptTest, AnEffectOfAClassTheProgramDoesNotKnowIsNamedAndKeptWholeThroughASave)
{
    const std::string project = newMidiProject("Gone");
    ASSERT_FALSE(project.empty());
    {
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        std::vector<PMidiChannel*> channels = midiChannels(opened.document());
        ASSERT_EQ(channels.size(), 1u);
        PMidiEffectBase::registerEffect("Thru", [](CmObject*) -> CmObject* {
            return new ThruFilter("Thru", nullptr, 0, false, false);
        });
        ASSERT_TRUE(channels[0]->setEffect(true, 2, "Thru"));
        ASSERT_TRUE(opened.save());
    }
    // The class's name in the file becomes one no program knows (of the same length).
    std::string bytes = testing::readFile(project);
    size_t renamed = 0;
    // Searching again from the same position ends the loop, because the text just written there no
    // longer matches. Both names are 10 bytes long, so nothing after them in the file moves.
    for (size_t at = bytes.find("ThruFilter"); at != std::string::npos; at = bytes.find("ThruFilter", at)) {
        bytes.replace(at, 10, "GoneFilter");
        ++renamed;
    }
    // Without this check the test could go on with an unchanged file if the class name were not
    // stored as plain text.
    ASSERT_GT(renamed, 0u);
    {
        // Binary mode writes the bytes as they are, without newline translation. The stream closes
        // at the end of the block, before the tool reads the file.
        std::ofstream out(project, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const std::string held = "MIDI effects: insert 2 held \"GoneFilter\", which this program does not know (the slot "
                             "is empty; saving keeps it)";
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find(held), std::string::npos) << listed.out;
    // Saved by a change elsewhere, the project keeps the block: known again, it is the effect.
    const CliRun other = cli({"set-effect", project, "midi-insert:1:3", "No Effect"});
    ASSERT_EQ(other.code, 0) << other.err;
    const CliRun kept = cli({"info", project});
    EXPECT_NE(kept.out.find(held), std::string::npos) << kept.out;
    {
        std::string saved = testing::readFile(project);
        for (size_t at = saved.find("GoneFilter"); at != std::string::npos; at = saved.find("GoneFilter", at))
            saved.replace(at, 10, "ThruFilter");
        // The restored bytes go to a second file, so that the project itself keeps the unknown
        // class for the replacement step at the end.
        const std::string known = project + ".known.lpr";
        std::ofstream out(known, std::ios::binary | std::ios::trunc);
        out << saved;
        // Closed by hand because the tool reads the file within this same scope; without it, bytes
        // could still wait in the stream's buffer.
        out.close();
        const CliRun back = cli({"info", known});
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_NE(back.out.find("insert 2 \"Thru\""), std::string::npos) << back.out;
        // Looks for a piece of the held note's wording: with the class known again, the note has
        // to be gone as well as the effect back.
        EXPECT_EQ(back.out.find("does not know"), std::string::npos) << back.out;
    }
    // Another effect in that slot: the note goes with the old block.
    const CliRun replaced = cli({"set-effect", project, "midi-insert:1:2", "none"});
    ASSERT_EQ(replaced.code, 0) << replaced.err;
    const CliRun after = cli({"info", project});
    EXPECT_EQ(after.out.find("GoneFilter"), std::string::npos) << after.out;
}

// Sets one control of the track control effect through its numeric tag, at and beyond its bounds,
// and then reads the control from the effect in a session of the test's own process.
TEST_F(MidiChannelKeptTest, SetEffectPutsTrackControlInASlotWithItsControlsByTag)
{
    const std::string project = newMidiProject("Control");
    ASSERT_FALSE(project.empty());
    struct Case {
        std::vector<std::string> parameters;
        int code;
        const char* message;
    };
    // Control 2 of the default instrument (the shipped synthesizer's reverb) goes 0-127.
    const Case cases[] = {
        {{"--param", "5002=128"}, 1, "\"5002\" of \"Track Control\" goes from 0 to 127, not 128"},
        {{"--param", "5128=1"}, 1, "\"Track Control\" has no value \"5128\""},
        {{"--param", "5002=127"}, 0, ""},
        {{"--param", "5002=1"}, 0, ""},
        {{"--param", "5002=0.5"}, 1, "a MIDI effect slot takes --param as NAME=VALUE with a whole VALUE"},
        {{"--param", "5002=0"}, 0, ""},
        {{"--param", "5002=64"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"set-effect", project, "midi-insert:1:2", "Track Control"};
        arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
        const CliRun run = cli(arguments);
        // The first string of a row is the --param switch itself, so index 1 is the NAME=VALUE to
        // show on failure.
        EXPECT_EQ(run.code, c.code) << c.parameters[1] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.code == 0) {
            EXPECT_NE(run.out.find("midi-insert:1:2: Track Control"), std::string::npos) << run.out;
        }
    }
    // The program's own scripts: the bundle's samples, copied into the run's data folder.
    EXPECT_TRUE(fs::exists(fs::path(folder.path()) / "data" / "Lumetra" / "Scripts" / "Trackmixer" / "General Synth.txt"));
    ::setenv("LUMETRA_CONTENTS", LUMETRA_BUILD_CONTENTS, 1);
    // The environment variable is in place while the session opens and is removed right after. It
    // applies to the whole test process, and a child process started in the meantime would inherit
    // it.
    test::ProjectInSession opened(folder.path(), project);
    ::unsetenv("LUMETRA_CONTENTS");
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    std::vector<PMidiChannel*> channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    auto* effect = dynamic_cast<CtmEffect*>(channels[0]->getInsert(2));
    ASSERT_NE(effect, nullptr);
    // No run above named a device, so the selector must stand at the library's default one, whose
    // control 2 the tag addressed.
    EXPECT_EQ(CTMDeviceLibrary::instance().getUniqueId(effect->deviceSelector().getValue()),
              CTMDeviceLibrary::kDefaultUniqueId);
    EXPECT_EQ(effect->control(2).getValue(), 64);
    // A control has a set state besides its number, and the stored value must bring back both.
    EXPECT_TRUE(effect->control(2).isSet());
}

TEST_F(MidiChannelKeptTest, ATimedPatternInsertAndASendRouteSurviveASaveAndANewProcess)
{
    const std::string project = newMidiProject("Pattern");
    ASSERT_FALSE(project.empty());
    {
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        std::vector<PMidiChannel*> channels = midiChannels(opened.document());
        ASSERT_EQ(channels.size(), 1u);
        // Takes the effect object itself, not a registered name, and the slot comes second. Slot 3
        // counts from 1 here too and is "insert 3" in the listing.
        channels[0]->replaceInsert(new PTestEffect, 3);
        auto* route = dynamic_cast<PExtendedDuplicator*>(channels[0]->getSend(0)->getEffectOutput());
        ASSERT_NE(route, nullptr);
        // Index 0 is the first send, listed as "send 1".
        route->setRoute("Synth", "In 1");
        ASSERT_TRUE(opened.save());
    }
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("MIDI effects: insert 3 \"PTestEffect\", send 1 to \"Synth\" \"In 1\""),
              std::string::npos)
        << listed.out;
    // Reopened, the slot holds the pattern effect again, bound with its sequences made.
    test::ProjectInSession reopened(folder.path(), project);
    ASSERT_NE(reopened.document(), nullptr) << reopened.error;
    std::vector<PMidiChannel*> channels = midiChannels(reopened.document());
    ASSERT_EQ(channels.size(), 1u);
    // The cast shows that the file brought back the same class and not an empty slot; a null stops
    // the test before the calls below use it.
    auto* pattern = dynamic_cast<PTestEffect*>(channels[0]->getInsert(3));
    ASSERT_NE(pattern, nullptr);
    // Index and insert flag tell the effect where it sits. They have to be right again after
    // loading, not just after replaceInsert put it there.
    EXPECT_EQ(pattern->getIndex(), 3);
    EXPECT_TRUE(pattern->isInsert());
    // The sequence is checked before its voice is read, since a null here would be dereferenced in
    // the next line.
    ASSERT_NE(pattern->getSequence(0), nullptr);
    EXPECT_EQ(pattern->getSequence(0)->voice(0).note, 36);
    EXPECT_DOUBLE_EQ(pattern->getTimerInterval(), 1920.0);
}

// Sets values of the built-in effects by name, one tool run per slot, and then compares them with
// what a session in the test's process loads. Refused runs are mixed in to show that they leave
// the slot as it was.
TEST_F(MidiChannelKeptTest, SetEffectPutsABuiltInEffectInAndSetsItsValuesByName)
{
    const std::string dir = folder / "Named";
    const std::string project = dir + "/Named.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::vector<std::string> parameters;
        int code;
        const char* message;
    };
    // Strength goes 1 to 100, quantize 1 to 12; the last good run stands.
    const Case cases[] = {
        {{"strength=0"}, 1, "\"strength\" of \"Quantizer\" goes from 1 to 100, not 0"},
        {{"strength=101"}, 1, "goes from 1 to 100, not 101"},
        {{"quantize=13"}, 1, "goes from 1 to 12, not 13"},
        {{"groove=3"}, 1, "\"Quantizer\" has no value \"groove\""},
        {{"readEnable=1"}, 1, "has no value \"readEnable\""},
        {{"strength=x"}, 1, "--param NAME=VALUE takes a whole number"},
        {{"strength=1", "quantize=1"}, 0, ""},
        {{"strength=100", "quantize=12"}, 0, ""},
        {{"quantize=4", "strength=50", "swing=2", "delay=-50"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"set-effect", project, "midi-insert:1:2", "Quantizer"};
        // The switch is repeated for each value: a row of four makes four --param pairs in one
        // run, and they are stored together.
        for (const std::string& parameter : c.parameters) {
            arguments.push_back("--param");
            arguments.push_back(parameter);
        }
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.parameters[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Each of the others with a value changed, for the reading below.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"midi-insert:1:3", "Compress", "--param", "ratio=7", "--param", "gain=-12"},
          {"midi-insert:1:4", "Density", "--param", "density=250"},
          {"midi-insert:1:5", "Control", "--param", "generic2=64", "--param", "number2=74"},
          {"midi-send:1:1", "Note 2 CC", "--param", "controller=10", "--param", "releaseX=99"},
          {"midi-send:1:2", "Track FX", "--param", "transpose=-12", "--param", "delay=20", "--param", "range1Target=1",
           "--param", "range1Max=100", "--param", "range1Min=64", "--param", "channelizer=9"}}) {
        // A step starts with the slot and the effect's name, followed by its --param pairs. So
        // step[1] in the failure message is the effect.
        std::vector<std::string> arguments = {"set-effect", project};
        arguments.insert(arguments.end(), step.begin(), step.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, 0) << step[1] << "\n" << run.err;
    }
    // One above the upper bound. The slot already holds transpose -12 from the step before, and
    // the table below expects that value still, so a refused run must not write.
    const CliRun wide = cli({"set-effect", project, "midi-send:1:2", "Track FX", "--param", "transpose=128"});
    EXPECT_EQ(wide.code, 1);
    EXPECT_NE(wide.err.find("\"transpose\" of \"Track FX\" goes from -127 to 127, not 128"), std::string::npos)
        << wide.err;
    // Had this run gone through, slot 3 would be empty. The table below still finds the compressor
    // there with ratio 7 and gain -12.
    const CliRun emptied = cli({"set-effect", project, "midi-insert:1:3", "none", "--param", "strength=50"});
    EXPECT_EQ(emptied.code, 1) << emptied.err;
    // The slot kind without "midi-" refuses the same combination with the same code.
    const CliRun plugIn = cli({"set-effect", project, "insert:1:1", "none", "--param", "strength=50"});
    EXPECT_EQ(plugIn.code, 1) << plugIn.err;
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("MIDI effects: insert 2 \"Quantizer\""), std::string::npos) << listed.out;
    // What the other process stored is what plays here.
    test::ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    std::vector<PMidiChannel*> channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    auto* quantizer = dynamic_cast<ReGroover*>(channels[0]->getInsert(2));
    ASSERT_NE(quantizer, nullptr);
    // The value by its tag is what was stored; the getRealTime calls below read the settings the
    // effect works with, so both sides of the loading are covered.
    EXPECT_EQ(quantizer->getParameterTag("quantize")->getValue(), 4);
    EXPECT_EQ(quantizer->getRealTimeQuantize(), 4);
    EXPECT_EQ(quantizer->getRealTimeStrength(), 50);
    EXPECT_EQ(quantizer->getRealTimeSwing(), 2);
    EXPECT_EQ(quantizer->getRealTimeDelay(), -50);
    // One expected value, with the slot it sits in. The class name is checked as well, because it
    // differs from the name given to set-effect: "Compress" makes a MidiCompressor and "Note 2 CC"
    // a MidiEnveloper.
    struct Kept {
        bool isInsert;
        int32_t slot;
        const char* className;
        const char* name;
        int32_t value;
    };
    // Slots are numbered as the channel's calls take them, inserts from 1 and sends from 0. So
    // midi-insert:1:3 is {true, 3} here, while midi-send:1:2 is {false, 1}.
    const Kept kept[] = {{true, 3, "MidiCompressor", "ratio", 7},    {true, 3, "MidiCompressor", "gain", -12},
                         {true, 4, "DensityProcessor", "density", 250}, {true, 5, "GenericCCPlug", "generic2", 64},
                         {true, 5, "GenericCCPlug", "number2", 74},    {false, 0, "MidiEnveloper", "controller", 10},
                         {false, 0, "MidiEnveloper", "releaseX", 99}, {false, 1, "TrackParaEffect", "transpose", -12},
                         {false, 1, "TrackParaEffect", "delay", 20},    {false, 1, "TrackParaEffect", "range1Target", 1},
                         {false, 1, "TrackParaEffect", "range1Min", 64}, {false, 1, "TrackParaEffect", "range1Max", 100},
                         {false, 1, "TrackParaEffect", "channelizer", 9}};
    for (const Kept& k : kept) {
        PMidiEffectBase* effect = k.isInsert ? channels[0]->getInsert(k.slot) : channels[0]->getSend(k.slot);
        // Stops at an empty slot, since the next lines call the effect.
        ASSERT_NE(effect, nullptr) << k.className;
        EXPECT_STREQ(effect->getClassName(), k.className);
        EXPECT_EQ(effect->getParameterTag(k.name)->getValue(), k.value) << k.className << " " << k.name;
    }
}

// Puts the echo both in an insert and in a send of one track, to show that the two keep separate
// values and do not offer the same set of them.
TEST_F(MidiChannelKeptTest, SetEffectPutsTheEchoAndTheAutoPanInSlotsWithTheirValuesInRange)
{
    const std::string dir = folder / "Echo";
    const std::string project = dir + "/Echo.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* slot;
        std::vector<std::string> parameters;
        int code;
        const char* message;
    };
    // The last good run of each slot stands.
    const Case cases[] = {
        {"midi-insert:1:1", {"repeatRate=-1"}, 1, "\"repeatRate\" of \"MidiEcho\" goes from 0 to 12, not -1"},
        {"midi-insert:1:1", {"repeatRate=13"}, 1, "goes from 0 to 12, not 13"},
        {"midi-insert:1:1", {"echoDecay=24"}, 1, "goes from 25 to 200, not 24"},
        {"midi-insert:1:1", {"echoDecay=201"}, 1, "goes from 25 to 200, not 201"},
        {"midi-insert:1:1", {"quantize=0"}, 1, "goes from 1 to 240, not 0"},
        {"midi-insert:1:1", {"length=1921"}, 1, "goes from 0 to 1920, not 1921"},
        {"midi-insert:1:1", {"channel=3"}, 1, "\"MidiEcho\" has no value \"channel\""},
        {"midi-insert:1:1", {"repeatRate=0", "echoDecay=25", "quantize=1", "length=0"}, 0, ""},
        {"midi-insert:1:1", {"repeatRate=12", "echoDecay=200", "quantize=240", "length=1920"}, 0, ""},
        {"midi-insert:1:1", {"repeatRate=3", "echo=240", "pitchDecay=-24", "velocityDecay=36", "echoDecay=200",
                              "quantize=240", "length=1920"},
         0,
         ""},
        {"midi-send:1:1", {"channel=16"}, 1, "goes from -1 to 15, not 16"},
        {"midi-send:1:1", {"channel=-1"}, 0, ""},
        {"midi-send:1:1", {"channel=15", "lengthDecay=25"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"set-effect", project, c.slot, "MidiEcho"};
        for (const std::string& parameter : c.parameters) {
            arguments.push_back("--param");
            arguments.push_back(parameter);
        }
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.slot << " " << c.parameters[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The auto-pan's waveform by its switch, its grid within 12 to 240.
    EXPECT_EQ(cli({"set-effect", project, "midi-insert:1:2", "AutoPan", "--param", "quantize=241"}).code, 1);
    // The switches count from 1 and the stored type from 0, so type4=1 must come back as type 3.
    const CliRun pan = cli({"set-effect", project, "midi-insert:1:2", "AutoPan", "--param", "type4=1", "--param",
                            "quantize=240", "--param", "number=7"});
    EXPECT_EQ(pan.code, 0) << pan.err;
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("MIDI effects: insert 1 \"MidiEcho\""), std::string::npos) << listed.out;
    test::ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    std::vector<PMidiChannel*> channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    // Both casts go to the same class: the insert slot 1 and the send index 0 are the two
    // addresses ending in ":1:1" above.
    auto* insert = dynamic_cast<PEchoGenerator*>(channels[0]->getInsert(1));
    auto* send = dynamic_cast<PEchoGenerator*>(channels[0]->getSend(0));
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(send, nullptr);
    // The seven values of the last accepted row for the insert, each by its index in the effect.
    const std::pair<int32_t, int32_t> inserted[] = {{PEchoGenerator::kRepeatRate, 3}, {PEchoGenerator::kEcho, 240},
                                                    {PEchoGenerator::kPitchDecay, -24},
                                                    {PEchoGenerator::kVelocityDecay, 36},
                                                    {PEchoGenerator::kEchoDecay, 200},
                                                    {PEchoGenerator::kQuantize, 240},
                                                    {PEchoGenerator::kLength, 1920}};
    for (const auto& [index, value] : inserted) {
        EXPECT_EQ(insert->value(index).getValue(), value) << index;
        // Besides the stored value, the copy used for playing has to match, without anything
        // having been played or changed after loading.
        EXPECT_EQ(insert->playedValue(index), value) << "what plays, " << index;
    }
    EXPECT_EQ(send->value(PEchoGenerator::kChannel).getValue(), 15);
    EXPECT_EQ(send->value(PEchoGenerator::kLengthDecay).getValue(), 25);
    // The send got no repeatRate, so it must show the default 5 and not the 3 given to the insert.
    EXPECT_EQ(send->value(PEchoGenerator::kRepeatRate).getValue(), 5) << "untouched";
    auto* autoPan = dynamic_cast<PAutoPanner*>(channels[0]->getInsert(2));
    ASSERT_NE(autoPan, nullptr);
    EXPECT_EQ(autoPan->value(PAutoPanner::kType).getValue(), 3) << "\"Sawtooth\"";
    EXPECT_EQ(autoPan->value(PAutoPanner::kQuantize).getValue(), 240);
    EXPECT_EQ(autoPan->value(PAutoPanner::kNumber).getValue(), 7);
}

// Sets the arpeggiator once with accepted values after a row of refusals and checks what its
// pattern and mode become from the single named values.
TEST_F(MidiChannelKeptTest, SetEffectPutsTheArpeggiatorInASlotAndTheReopenedProjectKeepsItsSettings)
{
    const std::string dir = folder / "Arp";
    const std::string project = dir + "/Arp.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());
    // Puts the effect into the first insert with the given NAME=VALUE strings, a --param before
    // each, and returns the finished run for the caller to judge.
    const auto setEffect = [&](const std::vector<std::string>& parameters) {
        std::vector<std::string> arguments = {"set-effect", project, "midi-insert:1:1", "Dorvik 5"};
        for (const std::string& parameter : parameters) {
            arguments.push_back("--param");
            arguments.push_back(parameter);
        }
        return cli(arguments);
    };
    struct Case {
        const char* parameter;
        const char* message;
    };
    // The refused rows run first, on a slot that is still empty. They step over both bounds of the
    // range and the threshold, and over the upper one of a tab.
    const Case refused[] = {
        {"ArpeggiatorRange=5", "goes from 6 to 116, not 5"},
        {"ArpeggiatorRange=117", "goes from 6 to 116, not 117"},
        {"ArpeggiatorThreshhold=0", "goes from 1 to 12, not 0"},
        {"ArpeggiatorThreshhold=13", "goes from 1 to 12, not 13"},
        {"ArpeggiatorTab1=9", "goes from 0 to 8, not 9"},
    };
    for (const Case& c : refused) {
        const CliRun run = setEffect({c.parameter});
        EXPECT_EQ(run.code, 1) << c.parameter;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Range, threshold and the first tab are given their highest accepted values, 116, 12 and 8.
    const CliRun run = setEffect({"ArpeggiatorRange=116", "ArpeggiatorThreshhold=12", "ArpeggiatorUseClassic=1",
                                  "ArpeggiatorTab1=8", "ArpeggiatorTab2=6", "ArpeggiatorMode3=1"});
    ASSERT_EQ(run.code, 0) << run.err;
    test::ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    std::vector<PMidiChannel*> channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    auto* arp = dynamic_cast<PMidiArpeggiator*>(channels[0]->getInsert(1));
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->getParameterTag("ArpeggiatorRange")->getValue(), 116);
    EXPECT_EQ(arp->getParameterTag("ArpeggiatorThreshhold")->getValue(), 12);
    // The mode is chosen by a numbered switch that counts from 1: ArpeggiatorMode3=1 gives mode 2,
    // and the switch for mode 4 reads 0.
    EXPECT_EQ(arp->getParameterTag("ArpeggiatorMode")->getValue(), 2) << "Up Only by its switch";
    EXPECT_EQ(arp->getParameterTag("ArpeggiatorMode4")->getValue(), 0);
    // Two tabs were set, and the pattern is two steps long. Tabs count from 1 and the pattern from
    // 0, so tab 1 (8) is step 0 and tab 2 (6) is step 1.
    EXPECT_EQ(arp->getPatternLength(), 2);
    EXPECT_EQ(arp->getPattern()[0], 8);
    EXPECT_EQ(arp->getPattern()[1], 6);
    EXPECT_TRUE(arp->getParameterTag("ArpeggiatorTab1")->isEnabled()) << "the enables follow the stored block";
}

// Covers two effects whose settings go beyond single values: the tuner's table of offsets and the
// chorder's notes per zone. The notes are set through the object and need a save and reopen of
// their own.
TEST_F(MidiChannelKeptTest, TheChorderAndTheMicroTunerKeepTheirChordsOffsetsAndModesInTheProject)
{
    const std::string dir = folder / "Chords";
    const std::string project = dir + "/Chords.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "MIDI"}});
    ASSERT_FALSE(HasFailure());
    // What set-effect stores is what the test reads back: each in a run of the tool.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"set-effect", project, "midi-insert:1:1", "Chorder", "--param", "chordmode=1",
                                   "--param", "switchMode=0", "--param", "variationLimiter=8"},
          {"set-effect", project, "midi-insert:1:2", "Micro Tuner", "--param", "convertmode=2", "--param",
           "HmtTuningOffsetTable5=-14", "--param", "HmtTuningOffsetTable12=64"}}) {
        const CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
    }
    // 64 was accepted above for another entry of the table, so 65 is the first value out of range.
    // The offsets stored before must outlast this refusal.
    const CliRun refused = cli({"set-effect", project, "midi-insert:1:2", "Micro Tuner", "--param", "HmtTuningOffsetTable1=65"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("goes from -64 to 64, not 65"), std::string::npos) << refused.err;
    test::ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    std::vector<PMidiChannel*> channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    auto* chorder = dynamic_cast<ChordProcessor*>(channels[0]->getInsert(1));
    auto* tuner = dynamic_cast<HmtProcessor*>(channels[0]->getInsert(2));
    ASSERT_NE(chorder, nullptr);
    ASSERT_NE(tuner, nullptr);
    // The modes were given as numbers and are compared with the constants: chordmode 1 is
    // kOneOctave, switchMode 0 is kVelocitySwitch and, for the tuner, convertmode 2 is
    // kNonRealTime.
    EXPECT_EQ(chorder->getParameterTag("chordmode")->getValue(), ChordProcessor::kOneOctave);
    EXPECT_EQ(chorder->getParameterTag("switchMode")->getValue(), ChordProcessor::kVelocitySwitch);
    EXPECT_EQ(chorder->getParameterTag("variationLimiter")->getValue(), 8);
    EXPECT_EQ(tuner->getParameterTag("convertmode")->getValue(), HmtProcessor::kNonRealTime);
    // The names count the table from 1 and getOffset from 0: HmtTuningOffsetTable5 is offset 4,
    // and HmtTuningOffsetTable12 is offset 11.
    EXPECT_EQ(tuner->getOffset(4), -14);
    EXPECT_EQ(tuner->getOffset(11), 64);
    // A chord of the first and last zones, saved and read again from the file.
    chorder->setNote(ChordProcessor::zoneIndex(0, 0), 0, true);
    // Together with the zone at (0, 0), this tries both ends of the zone table and of the note
    // numbers, where an index off by one would show. The zone at (60, 3) adds one in the middle.
    chorder->setNote(ChordProcessor::zoneIndex(127, 7), 127, true);
    chorder->setNote(ChordProcessor::zoneIndex(60, 3), 64, true);
    ASSERT_TRUE(opened.save());
    ASSERT_TRUE(opened.reopen()) << opened.error;
    // The channels and the chorder are looked up afresh, because the earlier pointers belong to
    // the document from before the reopen and would not show what the file holds.
    channels = midiChannels(opened.document());
    ASSERT_EQ(channels.size(), 1u);
    chorder = dynamic_cast<ChordProcessor*>(channels[0]->getInsert(1));
    ASSERT_NE(chorder, nullptr);
    EXPECT_TRUE(chorder->hasNote(ChordProcessor::zoneIndex(0, 0), 0));
    EXPECT_TRUE(chorder->hasNote(ChordProcessor::zoneIndex(127, 7), 127));
    EXPECT_TRUE(chorder->hasNote(ChordProcessor::zoneIndex(60, 3), 64));
    // The neighbour of the stored note 64 must be off, so a chord that came back with too many
    // notes fails as well.
    EXPECT_FALSE(chorder->hasNote(ChordProcessor::zoneIndex(60, 3), 63));
    EXPECT_EQ(chorder->getDisplayKey(), 60);
    // The mode set from the command line has to survive this second save, which was made for the
    // notes.
    EXPECT_EQ(chorder->getParameterTag("chordmode")->getValue(), ChordProcessor::kOneOctave);
}

}} // namespace
} // namespace lumetra
