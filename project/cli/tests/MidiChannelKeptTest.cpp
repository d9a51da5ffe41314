// A MIDI track's mixer channel kept with the project: values set in one process, saved,
// and listed by lumetra-cli info in a new one.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/ProjectInSession.h"

#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/setup/PMidiValues.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

class MidiChannelKeptTest : public test::CliFixture {};

std::vector<PMidiChannel*> midiChannels(PArrangement* document)
{
    std::vector<PMidiChannel*> channels;
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        if (auto* event = dynamic_cast<MMidiTrackEvent*>(track))
            if (MMidiTrack* midi = event->getMidiTrack(); midi && midi->getChannel())
                channels.push_back(midi->getChannel());
    return channels;
}

TEST_F(MidiChannelKeptTest, VolumePanSendChannelsMasksAndBypassesSurviveASaveAndANewProcess)
{
    const std::string dir = folder / "Kept";
    const std::string project = dir + "/Kept.lpr";
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"new", dir}, {"add-track", project, "--kind", "MIDI"},
          {"add-track", project, "--kind", "MIDI"}}) {
        const CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
    }
    // Untouched channels are at their defaults: no line of text, off on both in JSON.
    const CliRun fresh = cli({"info", project});
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(fresh.out.find("MIDI channel:"), std::string::npos) << fresh.out;
    const CliRun freshJson = cli({"info", project, "--json"});
    EXPECT_NE(freshJson.out.find("\"midiChannel\":{\"volume\":null,\"pan\":null,\"insertsOn\":1,\"sendsOn\":0,"
                                 "\"sendsPre\":0,\"insertsBypassed\":false,\"sendsBypassed\":false,"
                                 "\"sendChannels\":[1,1,1,1]}"),
              std::string::npos)
        << freshJson.out;
    {
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        std::vector<PMidiChannel*> channels = midiChannels(opened.document());
        ASSERT_EQ(channels.size(), 2u);
        // The bounds of what is stored: volume 127 and 0, pan -63 and 64, channels -1 and 15.
        channels[0]->getVolumeValue().changeValue(127);
        channels[0]->getPanValue().changeValue(-63);
        channels[0]->getSendOnValue(2).changeValue(1);
        channels[0]->getSendPreValue(2).changeValue(1);
        channels[1]->getVolumeValue().changeValue(0);
        channels[1]->getPanValue().changeValue(64);
        channels[1]->getInsertOnValue(0).changeValue(0);
        channels[1]->getInsertsBypassValue().changeValue(1);
        channels[1]->getSendsBypassValue().changeValue(1);
        const int32_t sendChannels[4] = {-1, 0, 15, 7};
        for (int32_t i = 0; i < 4; ++i)
            channels[1]->getSendChannelValue(i).setValue(sendChannels[i]);
        ASSERT_TRUE(opened.save());
    }
    const CliRun listed = cli({"info", project});
    ASSERT_EQ(listed.code, 0) << listed.err;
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
    EXPECT_NE(json.out.find("\"midiChannel\":{\"volume\":0,\"pan\":64,\"insertsOn\":0,\"sendsOn\":0,\"sendsPre\":0,"
                            "\"insertsBypassed\":true,\"sendsBypassed\":true,\"sendChannels\":[null,1,16,8]}"),
              std::string::npos)
        << json.out;
}

}} // namespace
} // namespace lumetra
