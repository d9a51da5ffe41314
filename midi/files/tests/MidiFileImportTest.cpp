// Standard MIDI Files into a project: tracks, parts laid out on bar lines, note pairing,
// tempo and signatures, merging as one undo step, and damaged or hostile files.
#include "midi/files/SmfImportReader.h"
#include "midi/files/tests/MidiFilesTestSupport.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t C4 = 60;

// Two notes: the first from 0 to length, the second starting gap ticks after the first one's end
// and lasting 480. With a gap of 0 they touch, at 0 and 480.
TrackBody noteTrack(uint32_t gap, uint32_t length = 480)
{
    TrackBody body;
    body.at(0, {0x90, C4, 100}).at(length, {0x80, C4, 0}).at(gap, {0x90, 62, 90}).at(480, {0x80, 62, 0}).end();
    return body;
}

TEST_F(MidiFileTest, ConductorTrackFillsTheTempoAndSignatureTracksOnly)
{
    TrackBody conductor;
    conductor.at(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}) // 600000 µs: 100 BPM
        .at(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}) // 3/4
        .end();
    TrackBody music;
    music.at(0, {0xFF, 0x03, 0x04, 'B', 'a', 's', 's'}).at(0, {0x93, C4, 100}).at(480, {0x83, C4, 0}).end();
    ASSERT_TRUE(import(smf(1, 480, {conductor, music})));
    EXPECT_FALSE(filter.wasTruncated());
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 1u) << "a conductor-only chunk makes no track";
    EXPECT_STREQ(tracks[0]->getName(), "Bass");
    EXPECT_EQ(tracks[0]->getMidiChannel(), 3);
    EXPECT_NEAR(root->getTempoTrack()->getTempoAtTicks(0.0), 100.0f, 1e-3);
    TBarPosition bar;
    // A 3/4 bar has 3 * 480 = 1440 ticks, so a bar starts at tick 1440. Under 4/4 that tick would
    // still lie in the first bar, which runs to 1920.
    ASSERT_TRUE(root->getSignatureMap()->getBarPosition(1440, bar));
    EXPECT_EQ(bar.barStart, 1440) << "3/4 bars";
    // The part ends on the bar line after the last note, in 3/4.
    EXPECT_EQ(describe(tracks[0]), "[0+1440 0:60/480]");
    const auto part = parts(tracks[0]);
    EXPECT_STREQ(part[0]->getNode()->getName().text(), "Bass");
    EXPECT_GE(root->getEnd(), root->getTempoMap()->ticksToSeconds(480.0) + 10.0);
}

TEST_F(MidiFileTest, FileTicksAreScaledToTheProjectsQuarter)
{
    TrackBody body;
    body.at(96, {0x90, C4, 100}).at(96, {0x80, C4, 0}).end();
    ASSERT_TRUE(import(smf(0, 96, {body})));
    ASSERT_EQ(midiTracks().size(), 1u);
    // describe() gives a part as its start and length, then each event by its distance from the
    // part's start, a note with pitch and length. The factor here is 480 / 96 = 5, so the note at
    // file tick 96 lands on 480 and lasts 480, and the part closes on the 4/4 bar line at 1920.
    EXPECT_EQ(describe(midiTracks()[0]), "[0+1920 480:60/480]");
}

TEST_F(MidiFileTest, NoteOffsCloseTheNewestOpenNoteOfTheirPitchAndChannel)
{
    TrackBody body;
    body.at(0, {0x90, C4, 100})
        .at(10, {0x90, C4, 101})
        .at(0, {0x91, C4, 102}) // another channel: not paired with the others
        .at(10, {0x80, C4, 0})
        .at(10, {0x90, C4, 0})  // velocity 0 is a note-off too
        .at(0, {0x81, C4, 0})
        .at(0, {0x92, 64, 1})
        .at(0, {0x82, 64, 0})   // at once: length 1
        .at(0, {0x80, 70, 0})   // nothing open: dropped
        .end();
    ASSERT_TRUE(import(smf(0, 480, {body})));
    ASSERT_EQ(midiTracks().size(), 1u);
    // On the first channel the note-off at 20 takes the note begun at 10, giving length 10, and
    // the one at 30 takes the note left from 0, giving 30. The second channel's note runs from 10
    // to 30 undisturbed. The note that starts and ends at 30 gets length 1 instead of 0.
    EXPECT_EQ(describe(midiTracks()[0]), "[0+1920 0:60/30 10:60/10 10:60/20 30:64/1]");
    EXPECT_EQ(midiTracks()[0]->getMidiChannel(), -1) << "mixed channels";
}

TEST_F(MidiFileTest, ANoteWithoutItsOffEndsWithTheTrackOrIsDropped)
{
    TrackBody ended;
    // The end-of-track event comes 1920 ticks after the last event and closes the C4 still open
    // there. The other body has no such event, so nothing gives its C4 at 480 an end and only the
    // 62 is kept.
    ended.at(0, {0x90, C4, 100}).at(0, {0x90, 62, 100}).at(0, {0x80, 62, 0}).end(1920);
    TrackBody open; // the chunk ends without an end-of-track event
    open.at(0, {0x90, 62, 100}).at(480, {0x80, 62, 0}).at(0, {0x90, C4, 100});
    ASSERT_TRUE(import(smf(1, 480, {ended, open})));
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(describe(tracks[0]), "[0+3840 0:60/1920 0:62/1]") << "cut at the end event, whose bar line is passed";
    EXPECT_EQ(describe(tracks[1]), "[0+1920 0:62/480]");
}

TEST_F(MidiFileTest, ALongPauseStartsANewPartOnABarLine)
{
    // The first note ends at 480; 9600 ticks later is the bound.
    struct Case {
        uint32_t gap;
        const char* parts;
    };
    // The second note starts at 480 + gap. At 10079 and 10080 it stays in the first part, since
    // only a distance above 9600 cuts, and that part runs to 11520, the bar line after the second
    // note's end. At 10081 a new part starts on the bar line before the note, 9600, and the note
    // lies 481 ticks inside it. 21120 is itself a bar line, so there the note lies at 0.
    for (const Case& c : {Case{9599, "[0+11520 0:60/480 10079:62/480]"}, Case{9600, "[0+11520 0:60/480 10080:62/480]"},
                          Case{9601, "[0+1920 0:60/480] [9600+1920 481:62/480]"},
                          Case{21120 - 480, "[0+1920 0:60/480] [21120+1920 0:62/480]"}}) {
        MRoot* song = newRoot("Gaps");
        ASSERT_TRUE(import(smf(0, 480, {noteTrack(c.gap)}), song)) << c.gap;
        ASSERT_EQ(midiTracks(song).size(), 1u);
        EXPECT_EQ(describe(midiTracks(song)[0]), c.parts) << c.gap;
        song->release();
    }
}

TEST_F(MidiFileTest, AnEndingOnABarLineClosesAtTheNextOne)
{
    TrackBody body;
    body.at(0, {0x90, C4, 100}).at(1920, {0x80, C4, 0}).end();
    TrackBody later; // starts in bar 2: the part starts there
    later.at(2000, {0xB0, 7, 100}).end();
    ASSERT_TRUE(import(smf(1, 480, {body, later})));
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The note ends exactly on the bar line at 1920, and the part closes at 3840. In the other
    // track tick 2000 lies in the bar that starts at 1920, so the part begins there with the
    // controller 80 ticks in.
    EXPECT_EQ(describe(tracks[0]), "[0+3840 0:60/1920]");
    EXPECT_EQ(describe(tracks[1]), "[1920+1920 80:B0]");
}

TEST_F(MidiFileTest, AnEventOnTheClosingBarLineStaysInsideItsPart)
{
    // The running end lies on a bar line at a controller's start: a part closed there
    // would leave the controller outside, where it is never heard.
    TrackBody body;
    // The controller lies at 480 + 1440 = 1920 and the next note at 1920 + 9601 = 11521, one tick
    // past the bound, so the first part closes. It must reach to 3840, because an event has to
    // start before its part's end. The new part begins on the bar line at 11520 with the note 1
    // tick in.
    body.at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).at(1440, {0xB0, 64, 0}).at(9601, {0x90, 62, 90})
        .at(480, {0x80, 62, 0}).end();
    ASSERT_TRUE(import(smf(0, 480, {body})));
    ASSERT_EQ(midiTracks().size(), 1u);
    EXPECT_EQ(describe(midiTracks()[0]), "[0+3840 0:60/480 1920:B0] [11520+1920 1:62/480]");
}

TEST_F(MidiFileTest, MetaEventsAndSysexKeepTheirBytes)
{
    TrackBody body;
    body.at(0, {0xFF, 0x59, 0x02, 0xFD, 0x01}) // B flat minor
        .at(0, {0xFF, 0x01, 0x02, 'h', 'i'})
        .at(10, {0xF0, 0x03, 0x7E, 0x01, 0xF7})
        .at(20000, {0xFF, 0x06, 0x01, 'M'})     // far later: no part of its own
        .end();
    // The last meta event stands at 10 + 20000 = 20010. A note that far behind would open a new
    // part, but the meta event stays in the old one and stretches it to the next bar line, 11 *
    // 1920 = 21120.
    ASSERT_TRUE(import(smf(0, 480, {body})));
    ASSERT_EQ(midiTracks().size(), 1u);
    EXPECT_EQ(describe(midiTracks()[0]), "[0+21120 0:meta59 0:meta01 10:F0 20010:meta06]");
    MDataNode* node = parts(midiTracks()[0])[0]->getNode();
    auto* key = dynamic_cast<MSmfEvent*>(node->getEvent(0));
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->getDataLength(), 2);
    EXPECT_EQ(key->getData()[0], 0xFD);
    EXPECT_EQ(key->getData()[1], 0x01);
}

TEST_F(MidiFileTest, MergingPlacesTheFileOnTheLocatorsBarAndUndoesAsOneStep)
{
    TrackBody body;
    body.at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).end();
    ASSERT_TRUE(import(smf(0, 480, {body})));
    ASSERT_EQ(midiTracks().size(), 1u);
    // The history is emptied after the first import, so the undo step found below can only come
    // from the merge.
    root->getActionProcessor()->clear();
    // The middle of bar 3 at 120 BPM: tick 4800.
    const double left = root->getTempoMap()->ticksToSeconds(4800.0);
    gTransport().setLocators(TTime(gSecondsDomain, left), TTime(gSecondsDomain, left + 10.0));
    // Tick 4800 lies in the bar from 3840 to 5760, so the file's tick 0 lands on 3840. Distances
    // inside the parts stay as they are in the file.
    ASSERT_TRUE(import(smf(1, 480, {body, noteTrack(0)}), root, MMidiFilter::kMergeOption));
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(describe(tracks[1]), "[3840+1920 0:60/480]");
    EXPECT_EQ(describe(tracks[2]), "[3840+1920 0:60/480 480:62/480]");
    GActionProcessor& history = *root->getActionProcessor();
    ASSERT_NE(history.getUndoAction(), nullptr);
    EXPECT_STREQ(history.getUndoAction()->getDescription().text(), "Import MIDI");
    history.undo();
    EXPECT_EQ(midiTracks().size(), 1u) << "one undo removes every imported track";
    // The locators belong to a transport that outlives this test's project, so they go back to 0
    // for the tests that follow.
    gTransport().setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 0.0));
}

TEST_F(MidiFileTest, RefusedFilesChangeNothing)
{
    TrackBody body;
    // The body opens with a tempo of 100 BPM, so that anything of a refused file that got through
    // would show as a change from the default 120.
    body.at(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}).at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).end();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes smpte = smf(0, 480, {body});
    // Bytes 12 and 13 hold the division. A set high bit in the first marks SMPTE time, with the
    // negative frame rate in two's complement: 0xE7 is -25.
    smpte[12] = 0xE7; // -25 frames per second
    smpte[13] = 40;
    Bytes notMidi = smf(0, 480, {body});
    notMidi[0] = 'X';
    for (const Case& c : {Case{"division 0", smf(0, 0, {body})}, Case{"SMPTE", smpte}, Case{"no header", notMidi},
                          Case{"empty", Bytes{}}}) {
        EXPECT_FALSE(import(c.bytes)) << c.what;
        EXPECT_TRUE(midiTracks().empty()) << c.what;
        EXPECT_NEAR(root->getTempoTrack()->getTempoAtTicks(0.0), 120.0f, 1e-3) << c.what;
    }
    auto* notRoot = new MMidiPartEvent;
    const Bytes good = smf(0, 480, {body});
    auto* stream = new FMemoryStream(const_cast<uint8_t*>(good.data()), int64_t(good.size()));
    filter.setStream(stream);
    EXPECT_FALSE(filter.import(notRoot));
    filter.setStream(nullptr);
    stream->release();
    notRoot->release();
}

TEST_F(MidiFileTest, ABrokenChunkLeavesItsTrackOutAndKeepsTheOthers)
{
    TrackBody good;
    good.at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).end();
    TrackBody broken; // a note open when the chunk breaks off inside a message
    broken.at(0, {0x90, 62, 100}).at(10, {0x80});
    TrackBody after;
    // This chunk starts with a note-off for 62, the pitch the broken chunk left open. If open
    // notes outlived their chunk, it would close that one and bring back a note of the broken
    // track.
    after.at(0, {0x80, 62, 0}).at(0, {0x90, 64, 100}).at(480, {0x80, 64, 0}).end();
    ASSERT_TRUE(import(smf(1, 480, {good, broken, after})));
    EXPECT_TRUE(filter.wasTruncated());
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(describe(tracks[0]), "[0+1920 0:60/480]");
    EXPECT_EQ(describe(tracks[1]), "[0+1920 0:64/480]") << "the broken track's open note is gone with it";
    // A later import on the same filter starts clean.
    ASSERT_TRUE(import(smf(0, 480, {good})));
    EXPECT_FALSE(filter.wasTruncated());
}

TEST_F(MidiFileTest, DamageIsReportedWithTheByteWhereItWasMet)
{
    struct Case {
        const char* what;
        TrackBody body;
        const char* damage;
    };
    TrackBody longLength; // a meta length of five bytes, the first chunk's first event
    longLength.at(0, {0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'}).end();
    TrackBody statusInData; // a status byte where the velocity belongs
    statusInData.at(0, {0x90, C4, 100}).at(0, {0x90, 62, 0x90}).end();
    TrackBody fourBytes; // the longest length there is
    fourBytes.at(0, {0xFF, 0x01, 0x80, 0x80, 0x80, 0x01, 'a'}).end();
    // Offsets count from 0. The 14-byte file header and the 8-byte chunk header put the first
    // event at byte 22, and the overlong length is reported there, at its event's start. In the
    // second body the first note takes bytes 22 to 25, so the next event starts at 26 and its
    // velocity is byte 29. The third body's length, 80 80 80 01, is 1 at seven bits a byte and is
    // accepted.
    const Case cases[] = {
        {"a five-byte meta length", longLength, "damaged at byte 22"},
        {"a status byte as a velocity", statusInData, "damaged at byte 29"},
        {"a four-byte meta length", fourBytes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(import(smf(1, 480, {c.body, noteTrack(0)})));
        EXPECT_EQ(filter.getDamage(), c.damage);
        EXPECT_EQ(filter.wasTruncated(), c.damage[0] != 0);
    }
}

TEST_F(MidiFileTest, EventsAfterAnEndOfTrackStayInTheChunksTrack)
{
    // One chunk of 16,384 end-of-track events, then a note after them.
    TrackBody ends;
    // Each call appends an end-of-track event at distance 0, so the note behind them still starts
    // at tick 0. The events after the first end must not open further tracks.
    for (int32_t i = 0; i < 16384; ++i)
        ends.end();
    ends.at(0, {0x90, C4, 100}).at(480, {0x80, C4, 0}).end();
    ASSERT_TRUE(import(smf(1, 480, {ends})));
    EXPECT_FALSE(filter.wasTruncated());
    const auto tracks = midiTracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(describe(tracks[0]), "[0+1920 0:60/480]");
}

// A file of the given number of one-note track chunks, after a conductor chunk if asked.
Bytes manyTracks(int32_t count, bool conductor)
{
    // The header's count takes in the conductor chunk, although that chunk makes no MIDI track in
    // the project.
    Bytes file = header(1, count + (conductor ? 1 : 0), 480);
    if (conductor) {
        TrackBody tempo; // 100 BPM in 3/4
        tempo.at(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}).at(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}).end();
        appendChunk(file, "MTrk", tempo.bytes);
    }
    for (int32_t i = 0; i < count; ++i)
        appendChunk(file, "MTrk", noteTrack(0).bytes);
    return file;
}

TEST_F(MidiFileTest, AFilePastTheMidiTrackLimitIsRefusedWhole)
{
    const std::string limitText = "Can not add more tracks. The MIDI track count is at the limit.";
    struct Case {
        int32_t before; // MIDI tracks the project holds already
        int32_t inFile;
        bool conductor;
        bool imported;
    };
    const int32_t limit = MMidiTrackEvent::kMaxTracks;
    // The project's tracks and the file's are added up, and a sum exactly at the limit is allowed:
    // 1 + (limit - 1) goes in, 1 + limit does not. A conductor chunk does not count, so a file of
    // limit + 1 chunks still goes in when one of them is the conductor.
    const Case cases[] = {
        {0, limit - 1, false, true}, {0, limit, false, true},     {0, limit + 1, false, false},
        {0, limit, true, true},      {1, limit - 1, false, true}, {1, limit, false, false},
        {1, limit - 1, true, true},  {1, limit, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.inFile) + (c.conductor ? " + conductor" : ""));
        MRoot* into = newRoot("Limit");
        if (c.before > 0) {
            ASSERT_TRUE(import(manyTracks(c.before, false), into));
        }
        const size_t alertsBefore = alerts.records().size();
        const int32_t undoBefore = into->getActionProcessor()->countUndoActions();
        EXPECT_EQ(import(manyTracks(c.inFile, c.conductor), into), c.imported);
        // A refused file changes nothing: its tempo and signature stay out too.
        const bool conducted = c.imported && c.conductor;
        EXPECT_NEAR(into->getTempoTrack()->getTempoAtTicks(0.0), conducted ? 100.0f : 120.0f, 1e-3);
        TBarPosition bar;
        ASSERT_TRUE(into->getSignatureMap()->getBarPosition(1440, bar));
        EXPECT_EQ(bar.barStart, conducted ? 1440 : 0);
        if (!c.imported) {
            EXPECT_EQ(into->getActionProcessor()->countUndoActions(), undoBefore);
        }
        EXPECT_EQ(filter.wasRefused(), !c.imported);
        EXPECT_EQ(midiTracks(into).size(), size_t(c.imported ? c.before + c.inFile : c.before));
        if (c.imported) {
            EXPECT_EQ(alerts.records().size(), alertsBefore);
        } else {
            ASSERT_EQ(alerts.records().size(), alertsBefore + 1);
            EXPECT_EQ(alerts.records().back().request.message, limitText);
        }
        into->getActionProcessor()->clear();
        into->release();
    }
}

TEST_F(MidiFileTest, ATrackPastTheEventBoundIsLeftOut)
{
    TrackBody body;
    body.at(0, {0xB0, 1, 1}).at(0, {0xB0, 1, 2}).at(0, {0xB0, 1, 3}).end();
    // The body has three controllers and its end-of-track event is not counted, so a bound of 3
    // keeps the track and 2 leaves it out. Leaving it out is no failure of the read: read() still
    // returns true, and wasTruncated() tells of the loss.
    for (auto [bound, kept] : {std::pair{2, false}, {3, true}, {4, true}}) {
        MRoot* song = newRoot("Bound");
        const Bytes bytes = smf(0, 480, {body});
        auto* stream = new FMemoryStream(const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size()));
        SmfImportReader reader(stream, song, false);
        reader.setMaxTrackEvents(bound);
        EXPECT_TRUE(reader.read()) << bound;
        EXPECT_EQ(reader.wasTruncated(), !kept) << bound;
        EXPECT_EQ(midiTracks(song).size(), kept ? 1u : 0u) << bound;
        stream->release();
        song->release();
    }
    EXPECT_EQ(SmfImportReader::kMaxTrackEvents, 10000000);
}

TEST_F(MidiFileTest, EveryPrefixAndSingleByteDamageImportsCleanly)
{
    TrackBody conductor;
    conductor.at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).at(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}).end();
    TrackBody music;
    // Ticks are scaled by 480 / 96 = 5, so the pause of 9700 becomes 48500, well past the 9600
    // that cut a part. The last note has no note-off and relies on the end event 100 file ticks
    // later.
    music.at(0, {0xFF, 0x03, 0x02, 'P', 'n'})
        .at(0, {0x90, C4, 100})
        .at(10, {0xF0, 0x03, 0x7E, 0x01, 0xF7})
        .at(0, {0xFF, 0x59, 0x02, 0x01, 0x00})
        .at(20, {0x80, C4, 0})
        .at(0, {0xB0, 7, 100})
        .at(9700, {0x91, 62, 100})
        .end(100);
    const Bytes file = smf(1, 96, {conductor, music});
    ASSERT_TRUE(import(file));
    ASSERT_EQ(midiTracks().size(), 1u);
    // Whatever is read lies inside its part, and every note sounds.
    auto attempt = [&](const Bytes& bytes) {
        MRoot* song = newRoot("Damaged");
        import(bytes, song);
        // The import's result is ignored, since a damaged file may be refused or read in part;
        // only what reached the project is checked. A failing ASSERT leaves just this call, and
        // the next damaged file is still tried.
        for (MMidiTrackEvent* track : midiTracks(song))
            for (MMidiPartEvent* part : parts(track)) {
                ASSERT_GT(part->getLength(), 0.0);
                MDataNode* node = part->getNode();
                for (int32_t i = 0; i < node->getEventCount(); ++i) {
                    MEvent* e = node->getEvent(i);
                    ASSERT_GE(e->getStart(), 0.0);
                    ASSERT_LT(e->getStart(), part->getLength());
                    if (auto* note = dynamic_cast<MMidiNote*>(e)) {
                        ASSERT_GT(note->getLength(), 0.0);
                    }
                }
            }
        song->release();
    };
    for (size_t length = 0; length < file.size(); ++length)
        attempt(Bytes(file.begin(), file.begin() + std::ptrdiff_t(length)));
    // Each byte in turn becomes 0, the largest data byte, the smallest status byte, the 0xFF that
    // opens a meta event, and its own value with the lowest bit flipped.
    for (size_t at = 0; at < file.size(); ++at)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF), uint8_t(file[at] ^ 0x01)}) {
            Bytes damaged = file;
            damaged[at] = value;
            attempt(damaged);
        }
}

TEST_F(MidiFileTest, TheFilterIsRegisteredWithItsFileType)
{
    const FFileType* type = MMidiFilter::fileType();
    ASSERT_NE(type, nullptr);
    // Both "mid" and "Midi" must lead to the same type object, and asking for the type again must
    // not register another.
    EXPECT_EQ(FFileType::findType("mid"), type);
    EXPECT_STREQ(type->getDescription(), "MIDI File");
    EXPECT_STREQ(type->getMimeType(), "audio/x-midi");
    EXPECT_EQ(MMidiFilter::fileType(), type) << "registered once";
    EXPECT_EQ(FFileType::findType("Midi"), type);
    UFileFilter* registered = UConverter::getConverter().findFileFilterForClass("MRoot");
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(registered->isA("MMidiFilter"));
    EXPECT_EQ(registered->getFileType(), type);
    EXPECT_TRUE(registered->canImport());
    EXPECT_TRUE(registered->canExport());
}

}} // namespace
} // namespace lumetra::test
