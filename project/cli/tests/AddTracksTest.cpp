// Adding tracks without a window: each kind's limit at, below and above it, the refusals
// that leave the project as it was, numbered names, and one undo step per track.
#include "project/document/PAddTracks.h"

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "framework/GActionProcessor.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/tests/AddTracksTestSupport.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "transport/TGTransport.h"

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FakeAudioDevice;
using test::FakeDeviceState;

class AddTracksTest : public test::ProjectFilesFixture {
protected:
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        TGTransport::resetForTesting();
        studio = new PStudio();
        PAddTracksDevice::set(&device);
        document = makeDocument();
    }
    void TearDown() override
    {
        PAddTracksDevice::set(nullptr);
        ProjectFilesFixture::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }
    void addAudioDevice(const char* name = "Audio Device") { studio->addDevice(new FakeAudioDevice(name), 0); }
    int32_t trackCount() const
    {
        return PAddTracks::countTracks(document, "MTrackEvent");
    }

    PStudio* studio = nullptr;
    FakeDeviceState device;
    PArrangement* document = nullptr;
};

TEST_F(AddTracksTest, MidiTracksStopAtSixtyFour)
{
    for (int32_t i = 1; i <= PAddTracks::kMaxMidiTracks; ++i) {
        const PAddTracks::Outcome outcome = PAddTracks::add(document, "MIDI");
        ASSERT_EQ(outcome.status, PAddTracks::Status::added) << i;
        EXPECT_EQ(outcome.track->getName(), (i < 10 ? "MIDI 0" : "MIDI ") + std::to_string(i)) << "numbered names";
    }
    EXPECT_TRUE(alerts.records().empty());
    const PAddTracks::Outcome refused = PAddTracks::add(document, "MIDI");
    EXPECT_EQ(refused.status, PAddTracks::Status::refused);
    EXPECT_EQ(refused.answer(), 1);
    EXPECT_EQ(trackCount(), PAddTracks::kMaxMidiTracks);
    ASSERT_EQ(messages(), std::vector<std::string>{"Can not add more tracks. The MIDI track count is at the limit."});
}

TEST_F(AddTracksTest, AudioTracksNeedTheDeviceAndStopAtItsLimits)
{
    EXPECT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::noAudioDevice);
    EXPECT_EQ(PAddTracks::add(document, "Audio").answer(), -1);
    addAudioDevice();

    device.recording = true;
    EXPECT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::refused);
    device.recording = false;
    device.freeAudio = 0;
    EXPECT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::refused);
    device.freeAudio = 1;
    EXPECT_EQ(messages(), (std::vector<std::string>{"Can not add tracks while recording.",
                                                    "Can not add more tracks. The audio track count is at the limit."}));
    EXPECT_EQ(trackCount(), 0) << "refusals change nothing";

    for (int32_t i = 1; i <= PAddTracks::kMaxAudioTracks; ++i) {
        const PAddTracks::Outcome outcome = PAddTracks::add(document, "Audio");
        ASSERT_EQ(outcome.status, PAddTracks::Status::added) << i;
        EXPECT_EQ(outcome.track->getName(), (i < 10 ? "Audio 0" : "Audio ") + std::to_string(i));
    }
    EXPECT_EQ(PAddTracks::add(document, "Audio").status, PAddTracks::Status::refused) << "the 49th";
    EXPECT_EQ(PAddTracks::countTracks(document, "MAudioTrackEvent"), PAddTracks::kMaxAudioTracks);
    EXPECT_EQ(messages().back(), "Can not add more tracks. The audio track count is at the limit.");
}

TEST_F(AddTracksTest, OneMarkerTrackAndKindsWithoutAClass)
{
    const PAddTracks::Outcome marker = PAddTracks::add(document, "Marker");
    ASSERT_EQ(marker.status, PAddTracks::Status::added);
    EXPECT_EQ(marker.track, document->getRoot()->getMarkerEvent());
    EXPECT_EQ(PAddTracks::add(document, "Marker").status, PAddTracks::Status::refused);
    EXPECT_EQ(messages(), std::vector<std::string>{"This project already contains a marker track!"});

    // Kinds no library registers (the video track's kind comes with its start-up hook, which
    // an earlier program in the process may have run).
    for (const char* kind : {"Drums", "Lyrics"}) {
        EXPECT_FALSE(PAddTracks::isAvailable(document, kind)) << kind;
        EXPECT_EQ(PAddTracks::add(document, kind).status, PAddTracks::Status::unavailable) << kind;
    }
    EXPECT_EQ(trackCount(), 1);
}

TEST_F(AddTracksTest, GroupChannelsStopAtFourOnTheAudioDevice)
{
    EXPECT_EQ(PAddTracks::add(document, "Group Channel").status, PAddTracks::Status::noAudioDevice);
    addAudioDevice("DOR Uvevuviviz");
    for (int32_t i = 1; i <= PAddTracks::kMaxGroupChannels; ++i) {
        const PAddTracks::Outcome outcome = PAddTracks::add(document, "Group Channel");
        ASSERT_EQ(outcome.status, PAddTracks::Status::added) << i;
        ASSERT_TRUE(outcome.track->isA("MDeviceTrackEvent"));
        EXPECT_EQ(static_cast<MDeviceTrackEvent*>(outcome.track)->getDeviceType(), 1);
        // No automation folder: the project's own track list.
        EXPECT_EQ(outcome.track->getParentNode(), document->getRoot()->getNode());
    }
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(PAddTracks::add(document, "Group Channel").status, PAddTracks::Status::refused) << "the fifth";
    EXPECT_EQ(messages(), std::vector<std::string>{"Can not add more tracks. The group channel count is at the limit."});
    EXPECT_EQ(trackCount(), PAddTracks::kMaxGroupChannels);
}

TEST_F(AddTracksTest, OneMasterAutomationTrackInItsFolder)
{
    const PAddTracks::Outcome master = PAddTracks::add(document, "Master Automation");
    ASSERT_EQ(master.status, PAddTracks::Status::added) << "no audio device needed";
    MTrackEvent* folder = document->findAutomationFolder(4);
    ASSERT_NE(folder, nullptr) << "the master automation folder is made";
    EXPECT_EQ(master.track->getParentNode(), folder->getNode());
    EXPECT_EQ(trackCount(), 2);

    const PAddTracks::Outcome again = PAddTracks::add(document, "Master Automation");
    EXPECT_EQ(again.status, PAddTracks::Status::refused);
    EXPECT_EQ(again.answer(), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"There can be only one master automation track!"});
    EXPECT_EQ(trackCount(), 2) << "the refusal changes nothing";

    // Folder and track came in one step.
    document->getRoot()->getActionProcessor()->undo();
    EXPECT_EQ(trackCount(), 0);
    EXPECT_EQ(document->findAutomationFolder(4), nullptr);
}

TEST_F(AddTracksTest, EachTrackIsOneUndoStep)
{
    ASSERT_EQ(PAddTracks::add(document, "MIDI").status, PAddTracks::Status::added);
    ASSERT_EQ(PAddTracks::add(document, "Marker").status, PAddTracks::Status::added);
    EXPECT_EQ(trackCount(), 2);
    GActionProcessor* processor = document->getRoot()->getActionProcessor();
    ASSERT_NE(processor, nullptr);
    processor->undo();
    EXPECT_EQ(trackCount(), 1);
    processor->undo();
    EXPECT_EQ(trackCount(), 0);
    processor->redo();
    EXPECT_EQ(PAddTracks::countTracks(document, "MMidiTrackEvent"), 1);
}

}} // namespace
} // namespace lumetra
