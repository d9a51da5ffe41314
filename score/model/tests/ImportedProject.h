/*
 * Writes a small MIDI file into memory, imports it into a fresh project and opens a score context
 * over the parts found there, so the tests see data that went through the writer and the reader.
 * Data flows from the byte vector to the root, then to the tracks and part contexts collected from
 * the root's node, and last to the score context. The shared MIDI setup and mixer device are reset
 * before the root is made and again after it is released. Teardown runs against the order of
 * building, because the context points at the parts and the frame.
 */
#pragma once
// A project imported from a Standard MIDI File, for the score's tests: three tracks, 4/4 then
// 3/4 from bar 5, the first track playing in bar 1 and in bars 9 to 12; its parts make a score
// context.

#include "midi/data/SmfWriter.h"
#include "midi/files/SmfImportReader.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {

// A 4/4 bar at 480 ticks a quarter: 4 * 480 = 1920. The later 3/4 bars are 1440 long.
inline constexpr int32_t kBar = 1920;

inline std::vector<uint8_t> threeTrackFile()
{
    auto* stream = new FMemoryStream;
    {
        SmfWriter writer(stream);
        // Four tracks are announced for three instruments: the unnamed first one carries the tempo
        // and the signatures. The count must match the beginTrack calls below.
        EXPECT_TRUE(writer.writeHeader(1, 4, false, 480, 0));
        writer.beginTrack("");
        writer.writeTempo(0, 500000);
        writer.writeTimeSignature(0, 4, 4);
        // 4 * 1920 = 7680, the start of bar 5.
        writer.writeTimeSignature(4 * kBar, 3, 4);
        writer.endTrack();
        // The end is a note on with velocity 0, which MIDI reads as a note off.
        auto note = [&writer](int64_t at, int64_t end, uint8_t channel, uint8_t pitch) {
            writer.writeChannelEvent(at, uint8_t(0x90 | channel), pitch, 90);
            writer.writeChannelEvent(end, uint8_t(0x90 | channel), pitch, 0);
        };
        writer.beginTrack("Piano");
        note(0, 480, 0, 60);
        // Bar 9 starts at 7680 + 4 * 1440 = 13440. The next note, at 18720, lies in bar 12, which
        // runs from 17760 to 19200.
        note(13440, 13920, 0, 64);
        note(18720, 19100, 0, 65);
        writer.endTrack();
        writer.beginTrack("Bass");
        note(1920, 2400, 1, 36);
        writer.endTrack();
        writer.beginTrack("Strings");
        note(960, 1440, 2, 48);
        writer.endTrack();
    }
    // Copied before the release, since the buffer belongs to the stream.
    std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

class ImportedScore : public ::testing::Test {
protected:
    void SetUp() override
    {
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        root = new MRoot(nullptr, "Imported");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(60.0);
        std::vector<uint8_t> bytes = threeTrackFile();
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        {
            SmfImportReader reader(stream, root, false);
            ASSERT_TRUE(reader.read());
        }
        stream->release();
        MDataNode* node = root->getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (auto* track = dynamic_cast<MMidiTrackEvent*>(node->getEvent(i))) {
                tracks.push_back(track);
                for (int32_t p = 0; p < track->getNode()->getEventCount(); ++p)
                    if (MEvent* part = track->getNode()->getEvent(p); part && part->getNode())
                        parts.push_back(MContext::createForNode(part->getNode()));
            }
        ASSERT_EQ(tracks.size(), 3u);
        context = new ScoreContext(parts, &frame);
    }
    void TearDown() override
    {
        // Idle work runs first, while the context and the parts it may use still exist.
        frame.drainIdle();
        delete context;
        for (MContext* part : parts)
            part->release();
        root->release();
        MProject::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
    }

    MRoot* root = nullptr;
    // Borrowed from the root's node, so never released here; the part contexts below are released
    // one by one.
    std::vector<MMidiTrackEvent*> tracks;
    std::vector<MContext*> parts;
    RecordingFrame frame;
    ScoreContext* context = nullptr;
};

} // namespace lumetra::test
