// Adding tracks without a window: each kind's limit at, below and above it, the refusals
// that leave the project as it was, numbered names, and one undo step per track.
#include "project/document/PAddTracks.h"

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/tests/AddTracksTestSupport.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "transport/TGTransport.h"

#include <string>

namespace lumetra {
namespace {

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
    void addAudioDevice() { studio->addDevice(new FakeAudioDevice, 0); }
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

    for (const char* kind : {"Video", "Group Channel", "Drums"}) {
        EXPECT_FALSE(PAddTracks::isAvailable(document, kind)) << kind;
        EXPECT_EQ(PAddTracks::add(document, kind).status, PAddTracks::Status::unavailable) << kind;
    }
    EXPECT_EQ(trackCount(), 1);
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

} // namespace
} // namespace lumetra
