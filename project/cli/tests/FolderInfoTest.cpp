// Folder tracks through the command line: added by kind, listed with their members
// indented and with the folder parts they show, and kept through a save and a reopen.
#include "project/cli/tests/CliJobFixture.h"
#include "project/cli/tests/JsonValue.h"

#include "model/MContext.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Builds a nested folder project partly through commands and partly by editing the opened
// document, then checks it three ways: the text listing, the JSON listing, and a reopen followed
// by a second save. The helpers work on the live model between open and save, so the commands that
// follow see their changes only through the saved file.
class FolderInfoTest : public test::CliJobFixture {
protected:
    // A part at global seconds, whatever the track's time domain.
    static MPartEvent* part(const MContext& frame, double start, double length, bool muted = false)
    {
        // The context decides both the track that receives the part and how global seconds become
        // that track's own positions, so it must describe the track where it finally sits. The
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        auto* event = new MPartEvent;
        auto* node = new MPartNode("Take");
        event->setNode(node);
        node->release();
        frame.setEventStartFromGlobal(event, start);
        frame.setEventLengthFromGlobal(event, length);
        event->setMuted(muted);
        EXPECT_TRUE(frame.getNode()->addEvent(event));
        return event;
    }
    // Takes a track out of the project's list (its reference comes along) and puts it at
    // the end of a folder's.
    static void moveInto(MRoot* root, MTrackEvent* track, MFolderTrack* folder)
    {
        // A failed ASSERT leaves only this helper: the test is marked failed, but the caller
        // carries on with its next line.
        ASSERT_TRUE(root->getTrackList()->removeEvent(track));
        ASSERT_TRUE(folder->getMemberList()->addEvent(track));
    }
};

TEST_F(FolderInfoTest, NestedFoldersAreListedIndentedWithTheirPartsAndSurviveAReopen)
{
    // The umlaut takes a non-ASCII folder and file name through the commands as well as the
    // in-process open and save.
    const std::string dir = (folder / "Bänd").string();
    const std::string project = dir + "/Bänd.lpr";
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"new", dir}, {"add-track", project, "--kind", "Folder"}}) {
        const test::CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
        if (step[0] == "add-track") {
            EXPECT_EQ(run.out, "Track 1: Folder \"Folder\"\n");
        }
    }
    stepsInOneSession({{"add-track", project, "--kind", "MIDI"},
                       {"add-track", project, "--kind", "MIDI"},
                       {"add-track", project, "--kind", "MIDI"}});
    // Failures recorded inside the steps helper do not end this test, so it stops here before
    // opening a half-built project.
    ASSERT_FALSE(HasFailure());

    // The fixture: the first MIDI track in the folder, an inner folder holding the other
    // two, and parts that merge (0 to 10 with 2 to 12) and stay apart (touching at 20).
    {
        PArrangement* document = open(project, true);
        ASSERT_NE(document, nullptr);
        MRoot* root = document->getRoot();
        MTrackList* list = root->getTrackList();
        ASSERT_EQ(list->getEventCount(), 4);
        auto* outer = dynamic_cast<MFolderTrack*>(list->getEvent(0));
        ASSERT_NE(outer, nullptr);
        // All three tracks are fetched before the first move, because each removal shifts the
        // indexes: once the first is gone, the second would be at 1 instead of 2.
        auto* first = static_cast<MTrackEvent*>(list->getEvent(1));
        auto* second = static_cast<MTrackEvent*>(list->getEvent(2));
        auto* third = static_cast<MTrackEvent*>(list->getEvent(3));
        moveInto(root, first, outer);
        auto* inner = new MFolderTrack(root, "Innen \x9f"); // Mac Roman ü
        ASSERT_TRUE(outer->getMemberList()->addEvent(inner));
        moveInto(root, second, inner);
        moveInto(root, third, inner);
        // The contexts follow the nesting, root to outer to inner, and are made after the moves so
        // that each part is placed through the folders that now hold its track.
        MContext top(root);
        MContext inOuter(top, outer);
        MContext inInner(inOuter, inner);
        // The outer folder sees 0 to 10 and 2 to 12 overlap and shows one part, 0 to 12, muted
        // like both of its sources. The parts 20 to 25 and 25 to 30 only touch, so they stay two.
        part(MContext(inOuter, first), 0.0, 10.0, true);
        part(MContext(inInner, second), 2.0, 10.0, true);
        part(MContext(inInner, third), 20.0, 5.0);
        part(MContext(inInner, second), 25.0, 5.0);
        inner->setExpanded(false);
        inner->setFlagWord(SoloMuteSwitch::kSolo | SoloMuteSwitch::kMute | SoloMuteSwitch::kSavedMute);
        ASSERT_TRUE(save(document, project));
    }

    // Numbers run depth first, so the inner folder is track 3, ahead of its members 4 and 5. The
    // collapsed folder's members are still listed, and times inside folders stay global.
    const std::string expected = "Track 1: Folder \"Folder\"\n"
                                 "  Folder part 1: 0.000 s to 12.000 s, muted\n"
                                 "  Folder part 2: 20.000 s to 25.000 s\n"
                                 "  Folder part 3: 25.000 s to 30.000 s\n"
                                 "  Track 2: MIDI \"MIDI 01\"\n"
                                 "    Event 1: \"Take\" at 0.000 s, length 10.000 s, 0 events\n"
                                 "  Track 3: Folder \"Innen ü\"\n"
                                 "    Folder part 1: 2.000 s to 12.000 s, muted\n"
                                 "    Folder part 2: 20.000 s to 25.000 s\n"
                                 "    Folder part 3: 25.000 s to 30.000 s\n"
                                 "    Track 4: MIDI \"MIDI 02\"\n"
                                 "      Event 1: \"Take\" at 2.000 s, length 10.000 s, 0 events\n"
                                 "      Event 2: \"Take\" at 25.000 s, length 5.000 s, 0 events\n"
                                 "    Track 5: MIDI \"MIDI 03\"\n"
                                 "      Event 1: \"Take\" at 20.000 s, length 5.000 s, 0 events\n";
    const test::CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(expected), std::string::npos) << info.out;

    const test::CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    test::JsonValue tree;
    ASSERT_TRUE(test::JsonReader(json.out).read(tree)) << json.out;
    const test::JsonValue& tracks = tree["project"]["tracks"];
    // The JSON list is flat, and only the level tells the nesting. The size is asserted first
    // because the checks below index into it.
    ASSERT_EQ(tracks.items.size(), 5u);
    const int levels[] = {0, 1, 1, 2, 2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tracks[i]["level"].value, levels[i]) << i;
    ASSERT_EQ(tracks[2]["parts"].items.size(), 3u);
    EXPECT_TRUE(tracks[2]["parts"][0]["muted"].flag);
    // The inner folder's first part comes from the second track alone: 2 s plus 10 s ends at 12.
    EXPECT_EQ(tracks[2]["parts"][0]["end"].value, 12.0);
    EXPECT_FALSE(tracks[2]["parts"][1]["muted"].flag);

    // Reopened and saved again, the file and what info says stay as they were.
    const test::Bytes stored = test::readBytes(project);
    {
        PArrangement* document = open(project, true);
        ASSERT_NE(document, nullptr);
        auto* outer = static_cast<MFolderTrack*>(document->getRoot()->getTrackList()->getEvent(0));
        auto* inner = dynamic_cast<MFolderTrack*>(outer->getMemberList()->getEvent(1));
        ASSERT_NE(inner, nullptr);
        EXPECT_FALSE(inner->isExpanded());
        EXPECT_TRUE(outer->isExpanded());
        // The solo, mute and saved mute bits set before the first save, read back together.
        EXPECT_EQ(inner->getSwitchFlags(), 0x7u);
        // The collapsed state is answered by isExpanded, and no attribute under this id is left on
        // the loaded folder.
        EXPECT_FALSE(inner->getAttributes().find(MFolderTrack::kExpandedId));
        ASSERT_TRUE(save(document, project));
    }
    EXPECT_EQ(test::readBytes(project), stored);
    const test::CliRun again = cli({"info", project});
    EXPECT_EQ(again.out, info.out);
    EXPECT_TRUE(alerts.records().empty());
}

}} // namespace
} // namespace lumetra
