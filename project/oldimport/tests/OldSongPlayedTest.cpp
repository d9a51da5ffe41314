// An imported old song played in real time: the MIDI player on the transport's "Timer"
// thread sends the song's tracks, part after part, through the virtual MIDI backend, and the
// port's stamps put each note where the song has it on the transport's clock.
#include "project/oldimport/tests/OldImportTestSupport.h"

#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/tests/MidiPlayStudio.h"

namespace lumetra::oldtest {
namespace { namespace LUMETRA_UNIT {

using test::Received;

constexpr int32_t kQuarter = 384;     // a quarter in the song's ticks (song version 14)
constexpr double kQuarterSeconds = 0.5; // at the song's 120 quarters a minute

struct SongNote {
    int32_t track;   // 0-3, also the MIDI channel
    int32_t part;    // the part's start, in quarters
    int32_t at;      // in the part, in eighths
    int32_t pitch;
    int32_t velocity;
    int32_t eighths; // length
};

// Four MIDI tracks on channels 1 to 4, two parts each in the first two seconds: the first
// part of every track at the start, the second one a second later.
const std::vector<SongNote> kNotes = {
    {0, 0, 0, 60, 100, 1}, {0, 0, 3, 62, 90, 1},  {0, 2, 0, 64, 80, 2},  {0, 2, 2, 65, 70, 1},
    {1, 0, 1, 48, 110, 2}, {1, 2, 1, 50, 100, 1}, {2, 0, 2, 72, 60, 1},  {2, 2, 0, 74, 64, 3},
    {3, 0, 0, 36, 127, 1}, {3, 0, 2, 38, 1, 1},   {3, 2, 0, 36, 127, 1}, {3, 2, 3, 42, 50, 1},
};

Bytes fourTrackSong()
{
    ArrangementLayout a;
    a.tempoEntries = {{0, 0x01000000u | 120000u}, {0, 0x02000404u}};
    const char* const names[] = {"Lead", "Bass", "Pad", "Drums"};
    for (int32_t t = 0; t < 4; ++t) {
        RecordLayout track;
        track.trackNumber = t;
        track.channel = t;
        track.name = names[t];
        a.records.push_back(track);
        for (int32_t start : {0, 2}) {
            RecordLayout part;
            part.track = false;
            part.trackNumber = t;
            part.channel = t;
            part.name = std::string(names[t]) + " " + std::to_string(start);
            part.start = start * kQuarter;
            part.length = 2 * kQuarter;
            for (const SongNote& n : kNotes)
                if (n.track == t && n.part == start)
                    part.events.push_back(note8(n.at * kQuarter / 2, 0x90 | t, n.pitch, n.velocity,
                                                n.eighths * kQuarter / 2));
            a.records.push_back(part);
        }
    }
    return songWith(a);
}

class OldSongPlayed : public OldImportFixture, protected test::MidiPlayStudio {
protected:
    void SetUp() override
    {
        OldImportFixture::SetUp();
        openStudio();
    }
    void TearDown() override
    {
        gTransport().stopClock();
        for (MMidiTrackEvent* track : played) {
            track->deactivate();
            track->getMidiTrack()->flushQueue();
        }
        closeSong();
        closeStudio();
        OldImportFixture::TearDown();
    }
    std::vector<MMidiTrackEvent*> played;
};

TEST_F(OldSongPlayed, FourTracksOfTwoPartsEachPlayTheirNotesAtTheSongsTimesOnTheTimerThread)
{
    ASSERT_TRUE(import(fourTrackSong()));
    for (MTrackEvent* track : tracks())
        if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track)) {
            ASSERT_EQ(midi->getNode()->getEventCount(), 2) << midi->getName();
            midi->activate();
            played.push_back(midi);
            midi->getMidiTrack()->setOutputDevice(sockets[0]);
            PMidiChannel* strip = midi->getMidiTrack()->getChannel();
            if (strip && !strip->isRunning())
                strip->startEffects();
        }
    ASSERT_EQ(played.size(), 4u);
    play(OldImportFixture::root);

    std::vector<Received> wanted;
    for (const SongNote& n : kNotes) {
        const double on = (n.part + n.at / 2.0) * kQuarterSeconds;
        const double off = on + n.eighths / 2.0 * kQuarterSeconds - test::kNoteEndsEarly;
        wanted.push_back({on, uint8_t(0x90 | n.track), uint8_t(n.pitch), uint8_t(n.velocity)});
        wanted.push_back({off, uint8_t(0x80 | n.track), uint8_t(n.pitch), 64});
    }

    double origin = 0.0;
    ASSERT_TRUE(gTransport().startClock());
    ASSERT_NO_FATAL_FAILURE(locate(0.0));
    ASSERT_NO_FATAL_FAILURE(start(0.0, origin));
    ASSERT_NO_FATAL_FAILURE(playUntil(2.1));
    stopPlaying();
    expectTable(received(0, 0.0, 2.0, origin), wanted, 0.001);
}

}} // namespace
} // namespace lumetra::oldtest
