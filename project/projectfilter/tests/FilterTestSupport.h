#pragma once
// A new project document in a private folder with its project interface, and what the
// tests of the host interfaces make in it: tracks, parts, notes and audio files.
#include "audio/clips/PAudioClip.h"
#include "devices/core/PStudio.h"
#include "project/document/tests/AddTracksTestSupport.h"
#include "transport/TGTransport.h"
#include "foundation/misc/CmUnknown.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "project/projectfilter/PFilterEvent.h"
#include "project/projectfilter/PFilterProject.h"
#include "project/projectfilter/PFilterTimes.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace lumetra::test {

// A mono 16-bit Wave file of `frames` frames of silence at 44100 Hz.
inline void writeWave(const std::filesystem::path& file, int32_t frames)
{
    std::ofstream out(file, std::ios::binary);
    const auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i))); };
    const auto le16 = [&](uint16_t v) { out.put(char(v)); out.put(char(v >> 8)); };
    const uint32_t data = uint32_t(frames) * 2;
    out.write("RIFF", 4);
    le32(36 + data);
    out.write("WAVEfmt ", 8);
    le32(16);
    le16(1);
    le16(1);
    le32(44100);
    le32(88200);
    le16(2);
    le16(16);
    out.write("data", 4);
    le32(data);
    for (uint32_t i = 0; i < data; ++i)
        out.put(0);
}

class FilterFixture : public ProjectFilesFixture {
protected:
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        TGTransport::resetForTesting();
        // Audio tracks are made only while the studio has an audio device.
        studio = new PStudio();
        studio->addDevice(new FakeAudioDevice, 0);
        document = makeDocument();
        project = std::make_unique<PFilterProject>(document);
    }
    void TearDown() override
    {
        PFilterEvent::releaseAll();
        project.reset();
        ProjectFilesFixture::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }

    MRoot* root() const { return document->getRoot(); }
    static void* handle(CmObject* object) { return object; }
    static CmObject* object(void* handle) { return static_cast<CmObject*>(handle); }

    // A track of the kind put into the project; none when either step failed.
    MTrackEvent* addTrack(int32_t kind)
    {
        void* track = nullptr;
        if (project->createTrack(kind, &track) != 0 || project->insertTrack(track) != 0)
            return nullptr;
        return static_cast<MTrackEvent*>(object(track));
    }
    // A write cursor over the track's events; released by the fixture.
    PFilterEventInterface* writeCursor(MTrackEvent* track)
    {
        PFilterEventInterface* cursor = nullptr;
        EXPECT_EQ(project->openTrackEvents(handle(track), kFilterWrite, &cursor), 0);
        return cursor;
    }
    static PFilterTime seconds(double value) { return PFilterTime{value, 1.0, kFilterSeconds}; }
    static PFilterTime ticks(double value, double perQuarter = 480.0) { return PFilterTime{value, perQuarter, kFilterTicks}; }
    static PFilterTime own() { return PFilterTime{0.0, 0.0, -1}; }

    PStudio* studio = nullptr;
    PArrangement* document = nullptr;
    std::unique_ptr<PFilterProject> project;
};

} // namespace lumetra::test
