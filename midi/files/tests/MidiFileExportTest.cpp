// Projects out as Standard MIDI Files: the question, the tempo map and signatures, type 0
// and type 1 layouts, muted tracks, failing writes and what an import round trip keeps.
#include "midi/files/SmfExportWriter.h"
#include "midi/files/tests/MidiFilesTestSupport.h"

#include "persistence/archives/FBinaryArchive.h"

#include <algorithm>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t C4 = 60;

// Counts the lines that contain the piece, not its occurrences. The match may start anywhere in a
// line, so "tempo" counts every tempo line whatever its tick.
int32_t count(const std::vector<std::string>& log, const std::string& piece)
{
    return int32_t(std::count_if(log.begin(), log.end(),
                                 [&](const std::string& line) { return line.find(piece) != std::string::npos; }));
}

// The track count is big-endian in bytes 10 and 11, after the four-byte tag, the four-byte length
// and the two-byte format: 00 03 gives 3. A file too short to hold it gives 0.
uint32_t trackCountOf(const Bytes& file) { return file.size() > 11 ? uint32_t(file[10]) << 8 | file[11] : 0; }

class MidiFileExportTest : public MidiFileTest {
protected:
    // Two tracks on channels 1 and 2, each a note and a controller.
    void twoTracks()
    {
        // The first argument of at() is the distance from the event before. One's note therefore
        // runs from 0 to 480, while Two's controller and note start at 240 and the note ends at
        // 720; the tests below count on these ticks.
        TrackBody first;
        first.at(0, {0xFF, 0x03, 0x03, 'O', 'n', 'e'}).at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).end();
        TrackBody second;
        second.at(0, {0xFF, 0x03, 0x03, 'T', 'w', 'o'}).at(240, {0xB1, 7, 90}).at(0, {0x91, 64, 80}).at(480, {0x81, 64, 0}).end();
        ASSERT_TRUE(import(smf(1, 480, {first, second})));
        ASSERT_EQ(midiTracks().size(), 2u);
    }
};

TEST_F(MidiFileExportTest, TheQuestionDecidesWhetherAndWhatIsWritten)
{
    twoTracks();
    Bytes out;
    EXPECT_FALSE(exportAs(nullptr, out)) << "unscripted: the safe answer, Cancel";
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Export Midifile as");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Cancel", "Type 0", "Type 1"}));
    EXPECT_FALSE(exportAs("Cancel", out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(exportAs("Type 1", out));
    EXPECT_EQ(out[9], 1) << "format 1";
    EXPECT_EQ(trackCountOf(out), 3u) << "the conductor and two tracks";
    EXPECT_EQ(out[12] << 8 | out[13], 480);
}

TEST_F(MidiFileExportTest, NothingIsWrittenWithoutAnUnmutedMidiTrack)
{
    Bytes out;
    EXPECT_FALSE(exportAs("Type 1", out));
    EXPECT_TRUE(out.empty());
    // The project was empty until here. Now it has tracks, but each of them is muted, which must
    // also count as nothing to export.
    twoTracks();
    for (MMidiTrackEvent* track : midiTracks())
        track->setMuted(true);
    EXPECT_FALSE(exportAs("Type 0", out));
    EXPECT_TRUE(out.empty());
}

TEST_F(MidiFileExportTest, AnEndOfTrackEventInAPartDoesNotCutTheTrack)
{
    twoTracks();
    MDataNode* node = parts(midiTracks()[0])[0]->getNode();
    // 0x2F is the end-of-track meta type. Written where it stands, at 100, it would end the chunk
    // before One's note-off at 480, so the log must show that note-off and a single chunk end,
    // also at 480.
    auto* end = new MSmfEvent(0x2F, nullptr, 0, 0);
    end->setStart(100.0);
    node->addEvent(end);
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    const auto log = fileLog(out);
    EXPECT_EQ(count(log, "t1 480 90 3C 00"), 1) << "the note's end is still there";
    EXPECT_EQ(count(log, "t1 end 480"), 1);
}

TEST_F(MidiFileExportTest, AMutedTrackIsLeftOutAndNotCounted)
{
    twoTracks();
    midiTracks()[0]->setMuted(true);
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    EXPECT_EQ(trackCountOf(out), 2u);
    const auto log = fileLog(out);
    EXPECT_EQ(count(log, "name One"), 0);
    EXPECT_EQ(count(log, "name Two"), 1);
}

TEST_F(MidiFileExportTest, TypeZeroMergesEverythingIntoOneChunkInTimeOrder)
{
    twoTracks();
    Bytes out;
    ASSERT_TRUE(exportAs("Type 0", out));
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(trackCountOf(out), 1u);
    const auto log = fileLog(out);
    // The only track is named after the project when the stream has no file name.
    const std::string name = std::string("t1 name ") + root->getName();
    // Both tracks share one chunk and keep their channels. The controller at 240 stays ahead of
    // the note on the same tick, the notes end as note-ons of velocity 0, and the chunk ends at
    // 720 with the later of the two tracks.
    EXPECT_EQ(log, (std::vector<std::string>{"file", "0 tempo 0.500000", "0 signature 4/4", "track 0", "t1 0 90 3C 64",
                                             "t1 240 B1 07 5A", "t1 240 91 40 50", "t1 480 90 3C 00",
                                             "t1 720 91 40 00", name, "t1 end 720", "end file"}));
}

TEST_F(MidiFileExportTest, AFixedTempoIsWrittenOnce)
{
    twoTracks();
    // Rehearsal mode puts its fixed 90 BPM in place of the tempo map, so the change to 140 at tick
    // 1920 must not reach the file. A quarter of 60 / 90 s is 666666.67 µs, written as 666666.
    root->getTempoTrack()->setTempo(1920.0, 140.0f, 0);
    root->getTempoTrack()->setRehearsalTempo(90.0f);
    root->getTempoTrack()->setRehearsalMode(true);
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    const auto log = fileLog(out);
    EXPECT_EQ(count(log, "tempo"), 1);
    EXPECT_EQ(count(log, "0 tempo 0.666666"), 1) << "the µs are truncated";
}

TEST_F(MidiFileExportTest, ARampIsWrittenAsATempoOnEveryQuarter)
{
    twoTracks();
    // 120 BPM at 0, ramping to 60 over eight quarters.
    ASSERT_TRUE(root->getTempoTrack()->setTempo(3840.0, 60.0f, 1));
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    const auto log = fileLog(out);
    std::vector<std::pair<int64_t, double>> tempos;
    for (const std::string& line : log) {
        long long tick;
        double seconds;
        if (std::sscanf(line.c_str(), "%lld tempo %lf", &tick, &seconds) == 2)
            tempos.emplace_back(tick, seconds);
    }
    // 3840 / 480 is eight quarters, and both ends of the ramp get a tempo: nine in all, at 0, 480
    // and so on up to 3840.
    ASSERT_EQ(tempos.size(), 9u);
    for (size_t i = 0; i < tempos.size(); ++i)
        EXPECT_EQ(tempos[i].first, int64_t(i) * 480);
    EXPECT_DOUBLE_EQ(tempos.front().second, 0.5);
    EXPECT_DOUBLE_EQ(tempos.back().second, 1.0);
    for (size_t i = 1; i < tempos.size(); ++i)
        EXPECT_GT(tempos[i].second, tempos[i - 1].second) << "slower on every quarter";
}

TEST_F(MidiFileExportTest, TemposStayInsideTheThreeBytesOfTheirEvent)
{
    struct Case {
        double seconds;
        uint32_t micros;
    };
    // The result is cut to whole microseconds and held between 1 and 0xFFFFFF, the most that three
    // bytes carry. 0.0000019 s is 1.9 µs and gives 1, zero and negative values are raised to 1,
    // and 16.777216 s, one microsecond past the top, gives 0xFFFFFF.
    for (const Case& c : {Case{0.0, 1}, Case{0.0000019, 1}, Case{0.000002, 2}, Case{-1.0, 1}, Case{0.5, 500000},
                          Case{16.777214, 0xFFFFFE}, Case{16.777215, 0xFFFFFF}, Case{16.777216, 0xFFFFFF},
                          Case{1e12, 0xFFFFFF}})
        EXPECT_EQ(SmfExportWriter::microsFor(c.seconds), c.micros) << c.seconds;
}

TEST_F(MidiFileExportTest, AFailingWriteEndsTheExportWithFalse)
{
    twoTracks();
    Bytes whole;
    ASSERT_TRUE(exportAs("Type 1", whole));
    alerts.clear();
    // One byte too few must fail, while an exact fit and a spare byte must succeed. 13 breaks off
    // inside the 14-byte file header, 14 directly after it and 40 further on.
    for (int64_t room : {int64_t(whole.size()) - 1, int64_t(whole.size()), int64_t(whole.size()) + 1, int64_t(13),
                         int64_t(14), int64_t(40)}) {
        Bytes buffer(size_t(room), 0);
        auto* stream = new FMemoryStream(buffer.data(), room);
        alerts.press("Type 1");
        filter.setStream(stream);
        const bool ok = filter.exportTo(root);
        filter.setStream(nullptr);
        stream->release();
        EXPECT_EQ(ok, room >= int64_t(whole.size())) << room;
    }
}

TEST_F(MidiFileExportTest, AnImportedFileComesBackWithEveryEvent)
{
    TrackBody conductor;
    conductor.at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) // 500000 µs
        .at(0, {0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08}) // 6/8
        .end();
    TrackBody music;
    music.at(0, {0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o'})
        .at(0, {0xFF, 0x59, 0x02, 0xFD, 0x01})
        .at(0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'})
        .at(0, {0xC4, 5})
        .at(0, {0xB4, 0, 1})
        .at(10, {0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7})
        .at(10, {0x94, C4, 100})
        .at(100, {0xE4, 0x00, 0x50})
        .at(0, {0xD4, 30})
        .at(0, {0xA4, C4, 20})
        .at(380, {0x94, C4, 0})
        .end(1000);
    // Added up, the distances put the sysex at 10, the note at 20, the bend and both pressures at
    // 120, the note's end at 500 and the end of the track at 1500.
    const Bytes original = smf(1, 480, {conductor, music});
    ASSERT_TRUE(import(original));
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    auto expected = fileLog(original);
    auto got = fileLog(out);
    // The export ends each track after its last event and names its conductor after the
    // project (a conductor name is not an event a reader reports).
    std::replace(expected.begin(), expected.end(), std::string("t1 end 1500"), std::string("t1 end 500"));
    EXPECT_EQ(got, expected);
    // Twice round gives the same bytes.
    MRoot* again = newRoot("Song");
    ASSERT_TRUE(import(out, again));
    Bytes second;
    ASSERT_TRUE(exportAs("Type 1", second, again));
    // The bytes can match only when both projects bear the same name, because the conductor chunk
    // carries it.
    EXPECT_EQ(second, out);
    again->release();
}

TEST_F(MidiFileExportTest, NoteOffVelocitiesComeBack)
{
    TrackBody body;
    body.at(0, {0x90, 60, 100})
        .at(0, {0x90, 62, 100})
        .at(0, {0x90, 64, 100})
        .at(0, {0x90, 65, 100})
        .at(480, {0x80, 60, 64})  // a release velocity
        .at(0, {0x80, 62, 0})     // none, as a note-off
        .at(0, {0x90, 64, 0})     // none, as a note-on of velocity 0
        .at(0, {0x80, 65, 127})   // the largest
        .end();
    ASSERT_TRUE(import(smf(0, 480, {body})));
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 1u);
    std::vector<int32_t> releases;
    MDataNode* node = parts(tracks[0])[0]->getNode();
    // All four notes start at tick 0 and are expected back in file order; getData3() holds the
    // release velocity.
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(i)))
            releases.push_back(note->getData3());
    EXPECT_EQ(releases, (std::vector<int32_t>{64, 0, 0, 127}));
    Bytes out;
    ASSERT_TRUE(exportAs("Type 1", out));
    std::vector<std::string> ends;
    for (const std::string& line : fileLog(out))
        if (line.rfind("t1 480 ", 0) == 0) // the conductor chunk makes no track
            ends.push_back(line);
    // A release velocity above 0 needs a real note-off, status 80. A velocity of 0 goes out as a
    // note-on of velocity 0 whichever form it came in: pitch 62 (3E) arrived as 80 and leaves as
    // 90.
    EXPECT_EQ(ends, (std::vector<std::string>{"t1 480 80 3C 40", "t1 480 90 3E 00", "t1 480 90 40 00", "t1 480 80 41 7F"}));
}

TEST_F(MidiFileExportTest, AStoredAndReloadedProjectExportsTheSameBytes)
{
    twoTracks();
    root->getTempoTrack()->setTempo(1920.0, 90.0f, 1);
    Bytes before;
    ASSERT_TRUE(exportAs("Type 1", before));
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(root, true));
    }
    stream.rewind();
    MRoot* loaded = nullptr;
    {
        FBinaryArchive in(&stream, false);
        loaded = MRoot::readProject(in);
    }
    ASSERT_NE(loaded, nullptr);
    loaded->setFlag(MRoot::kUnattached, false);
    ASSERT_EQ(midiTracks(loaded).size(), 2u);
    Bytes after;
    ASSERT_TRUE(exportAs("Type 1", after, loaded));
    // The logs are compared before the bytes so that a failure names the event that differs. The
    // byte check then covers what a log leaves out, such as the conductor's name.
    EXPECT_EQ(fileLog(after), fileLog(before));
    EXPECT_EQ(after, before);
    loaded->release();
}

}} // namespace
} // namespace lumetra::test
