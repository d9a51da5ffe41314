// The mixer kept with the project: a run sets up channels (volume, pan, mute, sends, inserts
// with plug-in parameters), the send and master effects and the outputs, exports and saves;
// the project, opened again by lumetra-cli in a new process, exports the same file, and an
// unchanged save after a reopen is byte for byte the first one.
#include "project/cli/tests/CliFixture.h"

#include "model/MContext.h"
#include "model/MControllerHooks.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "project/cli/CliSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/export/PAudioExport.h"
#include "transport/TGTransport.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "project/cli/tests/ProjectInSession.h"

#include <cstdio>
#include <filesystem>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

// Every input and output sits under the fixture's folder. The three bundles are added before a
// project is built, and the test later looks their plug-ins up by the same names to fill insert,
// send and master slots.
class MixerKeptTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        addBundles(REAL_BUNDLES, {"Overdrive", "Phaser", "Twindelay"});
        // The plug-ins are examined by the tool's own scanner mode.
        AFxManager::setScanProgram(LUMETRA_CLI);
    }
    // A stereo tone at half scale; written by sox, since this process starts its audio
    // formats only with the session.
    std::string wave(const char* name, double frequency)
    {
        const std::string path = folder / name;
        // With -n sox reads no input file, and synth makes the signal itself: one second of sine,
        // two channels, 16 bits at 44100 Hz.
        const CliRun run = test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth",
                                                             "1", "sine", std::to_string(frequency), "vol", "0.5"});
        // EXPECT and not ASSERT, because a googletest ASSERT can only stand in a function that
        // returns void. The path is returned even when sox failed, with the failure already
        // recorded.
        EXPECT_EQ(run.code, 0) << run.err;
        return path;
    }
    // Three audio tracks, each with a tone of its own.
    std::string buildProject()
    {
        const std::string dir = folder / "Mix";
        const std::string project = dir + "/Mix.lpr";
        // The wave calls run while this list is being built, so all three tones are on disk before
        // the first step starts. The order of the steps matters: the project must exist before
        // tracks are added, and a track before audio is imported to its number.
        const std::vector<std::vector<std::string>> steps = {
            {"new", dir},
            {"add-track", project, "--kind", "Audio"},
            {"add-track", project, "--kind", "Audio"},
            {"add-track", project, "--kind", "Audio"},
            {"import-audio", project, wave("a.wav", 220.0), "--track", "1", "--at", "0"},
            {"import-audio", project, wave("b.wav", 330.0), "--track", "2", "--at", "0.25"},
            {"import-audio", project, wave("c.wav", 550.0), "--track", "3", "--at", "0.5"},
        };
        stepsInOneSession(steps);
        return project;
    }
};

// The open project as lumetra-cli opens it: the play context and the pass after an open.
PArrangement* openLikeTheTool(const std::string& file)
{
    FNPath path(file.c_str(), kPathFile);
    PArrangement* document = PProjectFiles::instance().openProject(&path, true);
    // Nothing has been set up yet at this point, so a failed open leaves the play context as it
    // was.
    if (!document)
        return nullptr;
    // The reference from new is given up right after the hand-over, so the pointer is not used
    // past the release. The document is not released here: the caller gets it and must release it
    // before opening the project again.
    auto* context = new MContext(document->getRoot());
    MProject::instance().setPlayContext(context, document->getRoot());
    context->release();
    MControllerIdleHook::instance().serveHeadlessPass();
    return document;
}

// The channels come in the order of the track list, which the test relies on when it takes index 0
// for the first track. Tracks whose device is not a ZOVChannel are left out, so the caller checks
// the size before indexing. The pointers are borrowed and are fetched anew after each open.
std::vector<ZOVChannel*> trackChannels(PArrangement* document)
{
    std::vector<ZOVChannel*> channels;
    for (MTrackEvent* event : PAddTracks::listTracks(document->getRoot()))
        if (MTrack* track = event->getTrack())
            if (auto* channel = dynamic_cast<ZOVChannel*>(track->getDevice()))
                channels.push_back(channel);
    return channels;
}

using test::exportMixdown;

// Where two saves part: the offset and the bytes around it, so a failure says what moved.
std::string whereTheyDiffer(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Both strings must be at their end to count as equal. If one is only the beginning of the
    // other, the difference is at the shorter one's size: "abc" and "abcd" part at offset 3.
    if (at == a.size() && at == b.size())
        return "the same";
    auto hex = [at](const std::string& bytes) {
        std::string text;
        char cell[4];
        // The offset is unsigned, so subtracting 16 from a smaller one would wrap round to a huge
        // number. At offset 5 the window starts at 0; at offset 100 it runs from 84 to 131, or to
        // the end of the bytes if that comes first.
        const size_t from = at >= 16 ? at - 16 : 0;
        for (size_t i = from; i < bytes.size() && i < at + 32; ++i) {
            // The cell holds two digits, a space and the closing null. Without the cast a byte
            // above 7f could be sign-extended where char is signed, and print as "fff".
            std::snprintf(cell, sizeof cell, "%02x ", uint8_t(bytes[i]));
            text += cell;
        }
        return text;
    };
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(at) + "\n  " + hex(a) + "\n  " + hex(b);
}

void set(ZOVChannel& channel, int32_t tag, int32_t value)
{
    UValue* parameter = channel.queryParameterKind5(tag);
    // A failed ASSERT ends only this helper, not the test that called it; the tag is printed to
    // tell which call it was.
    ASSERT_NE(parameter, nullptr) << tag;
    parameter->changeValue(value);
}

TEST_F(MixerKeptTest, ChannelsEffectsAndOutputsComeBackAndExportTheSame)
{
    const std::string project = buildProject();
    // The mixdown before any setting is made. It is compared at the end to prove that the settings
    // are heard: without it, two equal exports would also pass if the mixer had no effect on
    // either.
    const std::string dry = folder / "dry.wav";
    ASSERT_EQ(cli({"export-mixdown", project, dry, "--to", "1.5"}).code, 0);

    const std::string before = folder / "before.wav";
    // Declared outside the block, since it is compared again after the session has ended.
    std::string firstSave;
    {
        cli::CliOptions options;
        options.configHome = folder / "config";
        options.dataHome = folder / "data";
        cli::CliSession session(options);
        std::string error;
        int code = 0;
        ASSERT_TRUE(session.start(error, code)) << error;
        ZOVMixerDevice* mixer = ZOVMixerDevice::get();
        AFxManager* manager = AFxManager::get();
        ASSERT_NE(mixer, nullptr);
        ASSERT_NE(manager, nullptr);
        const int32_t overdrive = manager->findPlugIn("Overdrive", -1);
        const int32_t phaser = manager->findPlugIn("Phaser", -1);
        const int32_t twindelay = manager->findPlugIn("Twindelay", -1);
        ASSERT_GE(overdrive, 0);
        ASSERT_GE(phaser, 0);
        ASSERT_GE(twindelay, 0);

        PArrangement* document = openLikeTheTool(project);
        ASSERT_NE(document, nullptr);
        std::vector<ZOVChannel*> channels = trackChannels(document);
        ASSERT_EQ(channels.size(), 3u);
        set(*channels[0], ZOVChannel::kTagVolume, 20000);
        set(*channels[0], ZOVChannel::kTagPan, 10000);
        set(*channels[1], ZOVChannel::kTagPan, 26000);
        set(*channels[2], ZOVChannel::kTagMute, 1);
        set(*channels[1], ZOVChannel::kTagSendOn0, 1);
        set(*channels[1], ZOVChannel::kTagSendLevel0, 24000);
        // The effects as a user picks them from the slots' menus: each starts on.
        set(*channels[0], ZOVChannel::kTagInsertType0, overdrive + 1);
        set(*channels[1], ZOVChannel::kTagInsertType0 + 1, phaser + 1);
        // Effects are looked up by the channel's own number and a slot counted from 0, so the type
        // set at kTagInsertType0 + 1 is found in slot 1. The check also guards the call through
        // the pointer that follows.
        ASSERT_NE(manager->getInsertEffect(channels[0]->getNumber(), 0), nullptr);
        ASSERT_NE(manager->getInsertEffect(channels[1]->getNumber(), 1), nullptr);
        manager->getInsertEffect(channels[0]->getNumber(), 0)->setParameter(0, 0.8f);
        // A slot takes the plug-in's index plus one, as with the inserts above: index 0 is written
        // as 1.
        mixer->sendTypes_[0].changeValue(twindelay + 1);
        mixer->masterTypes_[0].changeValue(phaser + 1);
        ASSERT_NE(manager->getSendEffect(0), nullptr);
        ASSERT_NE(manager->getMasterEffect(0), nullptr);
        manager->getMasterEffect(0)->setParameter(1, 0.3f);
        mixer->sendLevels_[0].changeValue(20000);
        mixer->masterGain_.changeValue(24000);
        mixer->outputVolumes_[0].changeValue(23000);

        // Exported while the settings are still the ones made by hand, before anything is read
        // back. The length must match the --to of the command-line exports, or the files would
        // differ in size alone.
        ASSERT_TRUE(exportMixdown(before, 1.5));
        ASSERT_TRUE(PProjectFiles::instance().saveProject(document, nullptr));
        firstSave = testing::readFile(project);
        // The document is let go and the mixer reset before the next open, so the values checked
        // below must come from the file and not from what was left in memory.
        document->release();

        // Read back into the running mixer (every slot emptied first) and saved unchanged.
        mixer->resetAll();
        document = openLikeTheTool(project);
        ASSERT_NE(document, nullptr);
        channels = trackChannels(document);
        ASSERT_EQ(channels.size(), 3u);
        EXPECT_EQ(channels[0]->queryParameterKind5(ZOVChannel::kTagVolume)->getValue(), 20000);
        EXPECT_EQ(channels[1]->queryParameterKind5(ZOVChannel::kTagPan)->getValue(), 26000);
        EXPECT_EQ(channels[2]->queryParameterKind5(ZOVChannel::kTagMute)->getValue(), 1);
        ASSERT_NE(manager->getInsertEffect(channels[0]->getNumber(), 0), nullptr);
        EXPECT_FLOAT_EQ(manager->getInsertEffect(channels[0]->getNumber(), 0)->getParameter(0), 0.8f);
        EXPECT_TRUE(manager->getInsertEffect(channels[0]->getNumber(), 0)->isActive());
        ASSERT_NE(manager->getInsertEffect(channels[1]->getNumber(), 1), nullptr);
        ASSERT_NE(manager->getMasterEffect(0), nullptr);
        ASSERT_NE(manager->getSendEffect(0), nullptr);
        EXPECT_EQ(mixer->masterGain_.getValue(), 24000);
        EXPECT_EQ(mixer->outputVolumes_[0].getValue(), 23000);
        EXPECT_EQ(mixer->sendLevels_[0].getValue(), 20000);
        ASSERT_TRUE(PProjectFiles::instance().saveProject(document, nullptr));
        const std::string secondSave = testing::readFile(project);
        // Compared inside EXPECT_TRUE so that a failure prints the short window of bytes and not
        // both whole files.
        EXPECT_TRUE(secondSave == firstSave) << "a second save is byte for byte the first: "
                                             << whereTheyDiffer(firstSave, secondSave);
        document->release();
    }
    EXPECT_NE(testing::readFile(before), testing::readFile(dry)) << "the settings change the mixdown";

    const std::string after = folder / "after.wav";
    const CliRun reopened = cli({"export-mixdown", project, after, "--to", "1.5"});
    ASSERT_EQ(reopened.code, 0) << reopened.err;
    // The exit code alone would not show a message about something that failed on the way, so the
    // error output is searched as well.
    EXPECT_EQ(reopened.err.find("could not"), std::string::npos) << reopened.err;
    // The whole files are compared, so a single differing sample fails the test.
    EXPECT_EQ(testing::readFile(after), testing::readFile(before));
    EXPECT_EQ(testing::readFile(project), firstSave) << "an export leaves the project alone";
}

}} // namespace
} // namespace lumetra
