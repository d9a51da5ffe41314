// The MIDI file reader and writer: variable-length numbers at their bounds, the golden
// bytes of the writer, and the reader's callbacks as logs for well-formed and damaged
// files.
#include "midi/data/SmfReader.h"
#include "midi/data/SmfWriter.h"
#include "midi/data/tests/SmfTestSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::append;
using test::appendChunk;
using test::Bytes;
using test::header;
using test::readLog;
using Log = std::vector<std::string>;

// The bytes a writer produced through `write`.
template <class F>
Bytes written(F write)
{
    // The stream must outlive the writer that points at it, so the writer sits in an inner scope.
    // It is destroyed before the buffer is copied, and the copy is made while the stream still
    // owns its memory.
    FMemoryStream stream;
    {
        SmfWriter writer(&stream);
        write(writer);
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// The event bytes of a single track, after "MTrk" and its length.
template <class F>
Bytes trackBody(F events)
{
    // The ASSERT macros return from the enclosing function and so need one returning void, which
    // this lambda is. A failed one leaves only the lambda, not the test.
    const Bytes file = written([&](SmfWriter& w) {
        ASSERT_TRUE(w.writeHeader(1, 1, false, 480, 0));
        ASSERT_TRUE(w.beginTrack(nullptr));
        events(w);
        ASSERT_TRUE(w.endTrack());
    });
    // 22 is the 14-byte header chunk (4 id, 4 length, 6 of fields) plus the track's own 4-byte id
    // and 4-byte length. The end of track that endTrack writes stays in, so the expected bodies
    // finish with 00 FF 2F 00.
    return Bytes(file.begin() + 22, file.end());
}

TEST(SmfWriterTest, VariableLengthNumbersAtTheirBounds)
{
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    // A byte carries seven bits, highest group first, and its top bit says that another byte
    // follows. 128 is 1 * 128 + 0, hence 81 00; 16383 is 127 * 128 + 127, hence FF 7F. The
    // neighbouring rows sit on both sides of a change in length.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {2097151, {0xFF, 0xFF, 0x7F}},
        {2097152, {0x81, 0x80, 0x80, 0x00}},
        {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // No header is needed for a bare number: the writer puts it straight into the empty
        // stream, so the whole output is the encoding.
        EXPECT_EQ(written([&](SmfWriter& w) { EXPECT_TRUE(w.writeVarLen(c.value)); }), c.bytes);
        // The reader takes the same bytes back.
        Bytes copy = c.bytes;
        // The case is const and the stream wants a pointer to writable bytes, so it gets the local
        // copy, which has to live until the last read.
        auto* stream = new FMemoryStream(copy.data(), int64_t(copy.size()));
        test::LoggingReader reader(stream);
        uint32_t value = 0;
        int32_t used = 0;
        // The last argument is how many bytes the number may take up, here exactly its own length;
        // `used` comes back as the number of bytes consumed.
        EXPECT_TRUE(reader.readVarLen(value, used, int64_t(copy.size())));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(used, int32_t(c.bytes.size()));
        stream->release();
    }
    EXPECT_TRUE(written([](SmfWriter& w) { EXPECT_FALSE(w.writeVarLen(268435456)); }).empty())
        << "2 to the power 28 does not fit four bytes and writes nothing";
}

TEST(SmfReaderTest, VariableLengthNumbersLongerThanFourBytesFail)
{
    struct Case {
        Bytes bytes;
        int64_t limit;
        bool ok;
    };
    // The second row fails although its limit of 5 covers all its bytes, so it is the four-byte
    // maximum that stops it. The third has its second byte in the stream but not within the limit.
    // In the last the limit leaves room, but 0x81 promises a byte that the stream lacks.
    const Case cases[] = {
        {{0x81, 0x80, 0x80, 0x00}, 4, true},
        {{0x81, 0x80, 0x80, 0x80, 0x00}, 5, false},
        {{0x81, 0x00}, 1, false}, // the chunk ends inside the number
        {{0x81}, 8, false},       // the stream does
    };
    for (const Case& c : cases) {
        Bytes copy = c.bytes;
        auto* stream = new FMemoryStream(copy.data(), int64_t(copy.size()));
        test::LoggingReader reader(stream);
        uint32_t value = 0;
        int32_t used = 0;
        EXPECT_EQ(reader.readVarLen(value, used, c.limit), c.ok) << test::hex(copy.data(), int32_t(copy.size()));
        stream->release();
    }
}

TEST(SmfWriterTest, HeaderTrackAndCountsHaveTheirBytes)
{
    // The calls walk through the writer's states: no header, header written, track open, track
    // closed. A refused call must leave no bytes behind, because the whole file is compared
    // afterwards.
    const Bytes file = written([](SmfWriter& w) {
        EXPECT_FALSE(w.beginTrack(nullptr)) << "no header yet";
        EXPECT_FALSE(w.endTrack());
        EXPECT_TRUE(w.writeHeader(1, 0, false, 480, 0));
        // The repeated call answers true but changes nothing: the expected header keeps format 1
        // and 480 ticks (01 E0), not format 0 and 96.
        EXPECT_TRUE(w.writeHeader(0, 9, false, 96, 0)) << "once only";
        EXPECT_TRUE(w.beginTrack("Bass"));
        EXPECT_FALSE(w.beginTrack(nullptr)) << "a track is open";
        EXPECT_TRUE(w.writeChannelEvent(0, 0x90, 60, 64));
        EXPECT_TRUE(w.endTrack());
        EXPECT_FALSE(w.endTrack());
        EXPECT_TRUE(w.beginTrack(nullptr));
        EXPECT_TRUE(w.endTrack());
        // The header was written with a track count of 0; patching turns it into 2, the number of
        // tracks really begun.
        EXPECT_TRUE(w.patchTrackCount());
    });
    // The first track's length of 16 is 8 bytes of name event, 4 of note and 4 of end of track.
    // The unnamed second track holds only the end of track, so its length is 4.
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                            'M', 'T', 'r', 'k', 0, 0, 0, 16,
                            0x00, 0xFF, 0x03, 0x04, 'B', 'a', 's', 's',
                            0x00, 0x90, 60, 64,
                            0x00, 0xFF, 0x2F, 0x00,
                            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(file, expected);
    const Bytes smpte = written([](SmfWriter& w) { EXPECT_TRUE(w.writeHeader(0, 1, true, 40, -25)); });
    // Bytes 12 and 13 are the division. For SMPTE time the first is the negative frame rate as a
    // signed byte, 256 - 25 = 231 = 0xE7, and the second the ticks per frame.
    EXPECT_EQ(smpte[12], 0xE7);
    EXPECT_EQ(smpte[13], 40);
}

TEST(SmfWriterTest, RunningStatusIsUsedAndClearedByOtherEvents)
{
    // The second note shares status 0x90 with the first and is written without it, as 0A 3C 00.
    // The tempo in between makes the note at tick 20 spell its status out again, and the sysex and
    // the time signature do the same to the 0xC0 messages after them.
    const Bytes body = trackBody([](SmfWriter& w) {
        EXPECT_TRUE(w.writeChannelEvent(0, 0x90, 60, 64));
        EXPECT_TRUE(w.writeChannelEvent(10, 0x90, 60, 0));
        EXPECT_TRUE(w.writeTempo(10, 500000));
        EXPECT_TRUE(w.writeChannelEvent(20, 0x90, 62, 64));
        // A program change has one data byte, so the 99 is dropped.
        EXPECT_TRUE(w.writeChannelEvent(20, 0xC0, 5, 99));
        // writeSysex writes only the delta, F0 and the length; the caller then supplies exactly
        // that many bytes, with the closing F7 among them. The temporary vector lives until the
        // end of the full expression, so its pointer is valid during writeBytes.
        EXPECT_TRUE(w.writeSysex(20, 3));
        EXPECT_TRUE(w.writeBytes(std::vector<uint8_t>{0x43, 0x10, 0xF7}.data(), 3));
        EXPECT_TRUE(w.writeChannelEvent(30, 0xC0, 6, 0));
        // The denominator is stored as a power of two: 8 is 2 to the power 3, so the bytes begin
        // 06 03.
        EXPECT_TRUE(w.writeTimeSignature(30, 6, 8));
        EXPECT_TRUE(w.writeChannelEvent(30, 0xC0, 7, 0));
        // Deltas are unsigned, so an event cannot lie before the last one written, at tick 30.
        // Neither refused call may leave a delta or a status in the track: the next event expected
        // is the 0xB0 message with delta 0.
        EXPECT_FALSE(w.writeChannelEvent(29, 0x90, 1, 1)) << "before the last tick";
        EXPECT_FALSE(w.writeChannelEvent(30, 0xF0, 1, 1)) << "no channel message";
        // Only the low seven bits survive: 0xC8 becomes 0x48 and 0x80 becomes 0x00, so neither can
        // be taken for a status byte.
        EXPECT_TRUE(w.writeChannelEvent(30, 0xB0, 0xC8, 0x80)) << "data bytes are masked";
    });
    const Bytes expected = {0x00, 0x90, 60, 64,
                            0x0A, 60, 0,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                            0x0A, 0x90, 62, 64,
                            0x00, 0xC0, 5,
                            0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7,
                            0x0A, 0xC0, 6,
                            0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,
                            0x00, 0xC0, 7,
                            0x00, 0xB0, 0x48, 0x00,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(body, expected);
}

TEST(SmfWriterTest, MetaEventsFromBytesOrFromTheValue)
{
    // With a pointer the payload is copied from it. With nullptr it is made from the value, cut
    // into `count` groups of seven bits, highest first and without continuation bits: 0x81 is 1 *
    // 128 + 1, so two groups give 01 01.
    const Bytes body = trackBody([](SmfWriter& w) {
        const uint8_t text[] = {'H', 'i'};
        EXPECT_TRUE(w.writeMetaEvent(0x01, 0, text, 2, 0));
        EXPECT_TRUE(w.writeMetaEvent(0x20, 0, nullptr, 1, 9));
        EXPECT_TRUE(w.writeMetaEvent(0x00, 0, nullptr, 4, 0x0FFFFFFF));
        EXPECT_TRUE(w.writeMetaEvent(0x00, 0, nullptr, 2, 0x81));
        EXPECT_FALSE(w.writeMetaEvent(0x00, 0, nullptr, 5, 1)) << "at most four groups of the value";
        // The refused event before this one left nothing in the track, so the note follows the
        // last accepted meta event directly.
        EXPECT_TRUE(w.writeChannelEvent(0, 0x90, 1, 1));
    });
    const Bytes expected = {0x00, 0xFF, 0x01, 0x02, 'H', 'i',
                            0x00, 0xFF, 0x20, 0x01, 0x09,
                            0x00, 0xFF, 0x00, 0x04, 0x7F, 0x7F, 0x7F, 0x7F,
                            0x00, 0xFF, 0x00, 0x02, 0x01, 0x01,
                            0x00, 0x90, 0x01, 0x01,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(body, expected);
}

TEST(SmfWriterTest, ValuesBeyondTheirFieldsAreRefused)
{
    // The results of the calls are what counts here, and the returned body is ignored.
    trackBody([](SmfWriter& w) {
        EXPECT_TRUE(w.writeChannelEvent(268435455, 0x90, 1, 1)) << "the largest delta";
        // The delta would be 268435456, which needs a fifth byte. The refusal also leaves the last
        // tick where it was, or the writes at 268435455 that follow would lie in the past and
        // fail.
        EXPECT_FALSE(w.writeChannelEvent(268435455 + 268435456LL, 0x90, 1, 1)) << "one more";
        EXPECT_TRUE(w.writeTempo(268435455, 0xFFFFFF));
        EXPECT_FALSE(w.writeTempo(268435455, 0x1000000)) << "three bytes";
        // The numerator has one byte, so 255 is its largest value and 256 is refused. The
        // denominator must be expressible as an exponent: 64 is 2 to the power 6, while 0 is no
        // power of two.
        EXPECT_TRUE(w.writeTimeSignature(268435455, 255, 64));
        EXPECT_FALSE(w.writeTimeSignature(268435455, 256, 4));
        EXPECT_FALSE(w.writeTimeSignature(268435455, 4, 0));
        EXPECT_FALSE(w.writeSysex(268435455, -1));
    });
}

TEST(SmfWriterTest, AFailingStreamFailsTheWrite)
{
    // The stream is bound to a block of fixed size. The header takes 14 of the 20 bytes, and the 6
    // left cannot hold the 8 bytes of a track's id and length.
    uint8_t block[20];
    auto* stream = new FMemoryStream(block, sizeof block);
    SmfWriter writer(stream);
    EXPECT_TRUE(writer.writeHeader(0, 1, false, 480, 0));
    EXPECT_FALSE(writer.beginTrack(nullptr)) << "22 bytes do not fit";
    stream->release();
}

// A file of one track chunk.
Bytes oneTrack(const Bytes& body, int32_t division = 480)
{
    // The body starts at byte 22 of the result, after 14 bytes of header chunk and 8 of track id
    // and length; the offsets of reported damage build on this.
    Bytes file = header(0, 1, division);
    appendChunk(file, "MTrk", body);
    return file;
}

TEST(SmfReaderTest, ChannelMessagesAndRunningStatus)
{
    // The deltas 0, 10, 0, 5, 0, 0 and 128 (81 00) add up to the end at tick 143. Status C2 takes
    // one data byte, so its second is logged as 00. The sysex does not end running status in the
    // reader: the 07 after it is still a C2 message.
    const Log log = readLog(oneTrack({0x00, 0x90, 0x3C, 0x40, 0x0A, 0x3C, 0x00, 0x00, 0xC2, 0x05, 0x05, 0x06,
                                      0x00, 0xF0, 0x01, 0xF7, 0x00, 0x07, 0x81, 0x00, 0xFF, 0x2F, 0x00}));
    const Log expected = {"file",         "track 0",           "t1 0 90 3C 40", "t1 10 90 3C 00",
                          "t1 10 C2 05 00", "t1 15 C2 06 00",  "t1 15 sysex F0 F7", "t1 15 C2 07 00",
                          "t1 end 143", "end file"};
    EXPECT_EQ(log, expected);
}

TEST(SmfReaderTest, SysexIsHandedOnWhole)
{
    struct Case {
        const char* what;
        Bytes body;
        Log events;
        int64_t end; // the tick of the end of track that follows
    };
    // The F7 that opens a packet has two meanings. While a message from an F0 packet is
    // unfinished, it continues that message, which is handed on with the tick of its start. With
    // none open it marks an escape, which is passed on at its own tick, keeps the F7 in front and
    // gets none added at the end.
    const Case cases[] = {
        {"a whole message", {0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7}, {"t1 0 sysex F0 43 10 F7"}, 0},
        {"a message ending in a data byte gets its F7", {0x00, 0xF0, 0x03, 0x43, 0x10, 0x4C},
         {"t1 0 sysex F0 43 10 4C F7"}, 0},
        {"an empty message", {0x00, 0xF0, 0x00}, {"t1 0 sysex F0 F7"}, 0},
        {"only the F7", {0x00, 0xF0, 0x01, 0xF7}, {"t1 0 sysex F0 F7"}, 0},
        {"continuation packets join the message at its start",
         {0x00, 0xF0, 0x02, 0x43, 0x10, 0x0A, 0xF7, 0x01, 0x01, 0x0A, 0xF7, 0x02, 0x02, 0xF7},
         {"t1 0 sysex F0 43 10 01 02 F7"}, 20},
        {"a continuation cut off by another event", {0x00, 0xF0, 0x01, 0x43, 0x05, 0xF7, 0x01, 0x01, 0x05, 0x90, 0x3C, 0x40},
         {"t1 0 sysex F0 43 01 F7", "t1 10 90 3C 40"}, 10},
        {"a new message before the last one ended", {0x00, 0xF0, 0x01, 0x43, 0x05, 0xF0, 0x02, 0x44, 0xF7},
         {"t1 0 sysex F0 43 F7", "t1 5 sysex F0 44 F7"}, 5},
        {"an escape keeps its bytes behind the F7 that marks it",
         {0x00, 0xF7, 0x02, 0xF3, 0x01, 0x03, 0xF7, 0x01, 0xFA}, {"t1 0 sysex F7 F3 01", "t1 3 sysex F7 FA"}, 3},
        {"an escape that begins as a message does stays an escape", {0x00, 0xF7, 0x03, 0xF0, 0x41, 0x10},
         {"t1 0 sysex F7 F0 41 10"}, 0},
        {"an empty escape is nothing", {0x00, 0xF7, 0x00, 0x00, 0x90, 0x3C, 0x40}, {"t1 0 90 3C 40"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The end of track is added with a delta of 0, so the tick logged for it is the sum of the
        // case's own deltas. In the joined message these are 10 and 10, which gives 20 although
        // the sysex itself is logged at 0.
        Bytes body = c.body;
        append(body, {0x00, 0xFF, 0x2F, 0x00});
        Log expected{"file", "track 0"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        expected.insert(expected.end(), {"t1 end " + std::to_string(c.end), "end file"});
        EXPECT_EQ(readLog(oneTrack(body)), expected);
    }
}

TEST(SmfReaderTest, MetaEventsByType)
{
    // All deltas are 0 but the last, so the order of the log shows when the reader makes its
    // calls, not when the events occur.
    const Log log = readLog(oneTrack({0x00, 0xFF, 0x03, 0x00,                         // an empty name
                                      0x00, 0xFF, 0x03, 0x03, 'P', 'n', 'o',          // the name
                                      0x00, 0xFF, 0x03, 0x02, 'X', 'Y',               // a later one
                                      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // 120 bpm
                                      0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00,       // tempo 0
                                      0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1,             // too short
                                      0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08, // 6/8
                                      0x00, 0xFF, 0x58, 0x02, 0x03, 0x06,             // 3/64
                                      0x00, 0xFF, 0x58, 0x02, 0x03, 0x07,             // exponent 7
                                      0x00, 0xFF, 0x58, 0x01, 0x03,                   // too short
                                      0x00, 0xFF, 0x01, 0x02, 'H', 'i',
                                      0x00, 0xFF, 0x59, 0x02, 0xFD, 0x00,
                                      0x00, 0xFF, 0x7F, 0x00,
                                      0x05, 0xFF, 0x2F, 0x00}));
    // Tempo and signatures belong to the file and do not start a track; the text is the first
    // event that does, so "track 0" comes after them. The name is held back until just before the
    // end, and the first one that is not empty wins. Values that are too short, a tempo of 0 and
    // the exponent 7 are dropped without counting as damage.
    const Log expected = {"file",
                          "0 tempo 0.500000",
                          "0 signature 6/8",
                          "0 signature 3/64",
                          "track 0",
                          "t1 0 text Hi",
                          "t1 0 meta 59 2 FD 00",
                          "t1 0 meta 7F 0",
                          "t1 name Pno",
                          "t1 end 5",
                          "end file"};
    EXPECT_EQ(log, expected);
}

TEST(SmfReaderTest, TrackTrace)
{
    // None of these files counts as damaged: the logs hold no damage line and read answers true
    // for all of them.
    struct Case {
        const char* what;
        Bytes file;
        Log log;
    };
    // The two bytes beyond the usual six have to be skipped by the header's own length, or the
    // search for the first track would start inside them.
    Bytes longHeader = header(0, 1, 96, 8);
    appendChunk(longHeader, "MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    // Three tracks are announced, but the middle chunk is no MTrk. It must be stepped over without
    // using up a track index: the next track is still "track 1".
    Bytes foreign = header(1, 3, 480);
    appendChunk(foreign, "MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    appendChunk(foreign, "XFIH", {0x00, 0x90, 0x3C, 0x40});
    appendChunk(foreign, "MTrk", {0x00, 0x91, 0x3D, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    Bytes announced = foreign;
    // Byte 11 is the low byte of the track count. If the foreign chunk were counted, the reader
    // would stop before the second MTrk.
    announced[11] = 2; // two tracks: the foreign chunk is not one of them
    Bytes oneForeign = header(0, 1, 480);
    appendChunk(oneForeign, "XFIH", {0x00, 0xFF, 0x2F, 0x00});
    // The deltas are 0, 16 and 32, so the second note falls on tick 48, behind the first end of
    // track. The track stays open and is ended once, at 48.
    Bytes twoInOne = oneTrack({0x00, 0x90, 0x3C, 0x40, 0x10, 0xFF, 0x2F, 0x00, 0x20, 0x90, 0x3D, 0x40, 0x00, 0xFF,
                               0x2F, 0x00});
    // An end tick of -1 says that the chunk held no end of track. A chunk with only a tempo gives
    // no track, while a lone end of track does. Where no status has been seen yet, a data byte is
    // skipped together with its delta, and so is the F8.
    const Case cases[] = {
        {"a header of length 8", longHeader, {"file", "track 0", "t1 0 90 3C 40", "t1 end 0", "end file"}},
        {"a foreign chunk and one track too many announced",
         foreign,
         {"file", "track 0", "t1 0 90 3C 40", "t1 end 0", "track 1", "t2 0 91 3D 40", "t2 end 0", "end file"}},
        {"a foreign chunk before the last track",
         announced,
         {"file", "track 0", "t1 0 90 3C 40", "t1 end 0", "track 1", "t2 0 91 3D 40", "t2 end 0", "end file"}},
        {"only a foreign chunk where the one track was announced", oneForeign, {"file", "end file"}},
        {"no end of track", oneTrack({0x00, 0x90, 0x3C, 0x40, 0x05, 0x80, 0x3C, 0x00}),
         {"file", "track 0", "t1 0 90 3C 40", "t1 5 80 3C 00", "t1 end -1", "end file"}},
        {"a name and no end of track", oneTrack({0x00, 0xFF, 0x03, 0x01, 'A', 0x00, 0x90, 0x3C, 0x40}),
         {"file", "track 0", "t1 0 90 3C 40", "t1 name A", "t1 end -1", "end file"}},
        {"tempo only", oneTrack({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}),
         {"file", "0 tempo 0.500000", "end file"}},
        {"end only", oneTrack({0x00, 0xFF, 0x2F, 0x00}), {"file", "track 0", "t1 end 0", "end file"}},
        {"events after the end of track stay in the chunk's track", twoInOne,
         {"file", "track 0", "t1 0 90 3C 40", "t1 48 90 3D 40", "t1 end 48", "end file"}},
        {"many ends of track make one track",
         oneTrack({0x00, 0xFF, 0x2F, 0x00, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0xFF, 0x2F, 0x00}),
         {"file", "track 0", "t1 end 0", "end file"}},
        {"data bytes before any status", oneTrack({0x00, 0x3C, 0x00, 0x40, 0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00}),
         {"file", "track 0", "t1 end 0", "end file"}},
        {"an empty file list", header(0, 0, 480), {"file", "end file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        EXPECT_EQ(readLog(c.file, &ok), c.log);
        EXPECT_TRUE(ok);
    }
}

TEST(SmfReaderTest, HeaderFieldsAndRefusedFiles)
{
    // The division 0xE728 splits into E7, which is -25 as a signed byte, and 28, which is 40
    // ticks. It is the reverse of what the writer's header test expects.
    Bytes smpte = header(1, 0, 0xE728);
    auto* stream = new FMemoryStream(smpte.data(), int64_t(smpte.size()));
    test::LoggingReader reader(stream);
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getFormat(), 1);
    EXPECT_TRUE(reader.isSmpte());
    EXPECT_EQ(reader.getTicks(), 40);
    EXPECT_EQ(reader.getFramesPerSecond(), -25);
    stream->release();

    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes wrongId = header(0, 0, 480);
    wrongId[0] = 'X';
    Bytes shortHeader = header(0, 0, 480);
    // A header chunk has 14 bytes, so 13 leave the division without its low byte.
    shortHeader.resize(13);
    const Case refused[] = {{"another chunk first", wrongId}, {"a short header", shortHeader}, {"nothing", {}}};
    for (const Case& c : refused) {
        bool ok = true;
        // A refused file makes no callback at all, not even beginFile, hence the empty log; `ok`
        // starts as true so that the false must come from read.
        EXPECT_EQ(readLog(c.file, &ok), Log{}) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
    Bytes file = header(0, 0, 480);
    stream = new FMemoryStream(file.data(), int64_t(file.size()));
    test::LoggingReader refusing(stream);
    // Here the header is good and it is beginFile that answers false, which read passes on as its
    // own failure.
    refusing.acceptFile = false;
    EXPECT_FALSE(refusing.read());
    stream->release();
    test::LoggingReader none(nullptr);
    EXPECT_FALSE(none.read());
}

TEST(SmfReaderTest, DamageAbortsItsTrackAndIsReportedWithItsByte)
{
    // `log` holds just the lines of the damaged middle track. `at` counts from the chunk's first
    // event byte, and -1 marks a chunk that is not damaged after all.
    struct Case {
        const char* what;
        Bytes body;
        Log log;
        int32_t at; // within the chunk's bytes
    };
    // Where an event is cut off or has a bad length, the offset is that of its delta, the start of
    // the event. A status byte in place of a data byte is reported at its own position: in 00 90
    // 3C 40 00 90 3C 90 40 that is 7, not 4. An empty log means that the damage came before any
    // event had opened a track, so there is none to abort.
    const Case cases[] = {
        {"a message cut by the chunk end", {0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3C},
         {"track 1", "t2 0 90 3C 40", "t2 abort"}, 4},
        {"a sysex longer than the chunk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x10, 0x43},
         {"track 1", "t2 0 90 3C 40", "t2 abort"}, 4},
        {"a meta count longer than the chunk", {0x00, 0xFF, 0x01, 0x7F, 'a'}, {}, 0},
        {"a four-byte meta length", {0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x01, 'a'},
         {"track 1", "t2 0 text a", "t2 end -1"}, -1},
        {"a five-byte meta length", {0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'}, {}, 0},
        {"a five-byte delta", {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}, {}, 0},
        {"a cut delta", {0x00, 0x90, 0x3C, 0x40, 0x81}, {"track 1", "t2 0 90 3C 40", "t2 abort"}, 4},
        {"a status byte as a note's velocity", {0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x90, 0x40},
         {"track 1", "t2 0 90 3C 40", "t2 abort"}, 7},
        {"a status byte as a note's pitch", {0x00, 0x90, 0x80, 0x40}, {}, 2},
        {"a status byte as running status' second byte", {0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0xC0},
         {"track 1", "t2 0 90 3C 40", "t2 abort"}, 6},
        {"the largest data bytes", {0x00, 0x90, 0x7F, 0x7F, 0x00, 0x7F, 0x7F},
         {"track 1", "t2 0 90 7F 7F", "t2 0 90 7F 7F", "t2 end -1"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good chunk, the one under test, then another good one: only the damaged
        // chunk's track goes.
        Bytes file = header(1, 3, 480);
        appendChunk(file, "MTrk", {0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x2F, 0x00});
        // Adding 8 steps over the id and length of the chunk about to be appended. With 14 bytes
        // of header and 16 of first track this is 38, so a case with `at` 4 expects "damaged at
        // byte 42".
        const size_t chunkAt = file.size() + 8;
        appendChunk(file, "MTrk", c.body);
        appendChunk(file, "MTrk", {0x00, 0x99, 0x26, 0x64, 0x00, 0xFF, 0x2F, 0x00});
        bool ok = false;
        Log expected{"file", "track 0", "t1 0 99 24 64", "t1 end 0"};
        expected.insert(expected.end(), c.log.begin(), c.log.end());
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string third = "t" + std::to_string(c.log.empty() ? 2 : 3);
#pragma GCC diagnostic pop
        // The index in "track 2" counts chunks and includes the damaged one, but the handle counts
        // calls of beginTrack. If the damaged chunk opened no track, the last one therefore logs
        // as t2 instead of t3.
        expected.insert(expected.end(), {"track 2", third + " 0 99 26 64", third + " end 0"});
        if (c.at >= 0)
            expected.push_back("damaged at byte " + std::to_string(chunkAt + size_t(c.at)));
        // The damage line stands after all the tracks because the logging reader asks for it only
        // in endFile.
        expected.push_back("end file");
        EXPECT_EQ(readLog(file, &ok), expected);
        // Damage inside a track does not make read fail; only the damage text tells of it.
        EXPECT_TRUE(ok);
    }
}

TEST(SmfReaderTest, LengthsBeyondTheFileAreClamped)
{
    // A chunk that claims more than the file holds, and more chunks than there are.
    Bytes file = header(1, 5, 480);
    appendChunk(file, "MTrk", {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    // Byte 21 is the lowest of the track's four length bytes and turns 8 into 255. Only the 8
    // bytes present are read, and the four missing tracks are passed over as well.
    file[21] = 0xFF;
    bool ok = false;
    EXPECT_EQ(readLog(file, &ok), (Log{"file", "track 0", "t1 0 90 3C 40", "t1 end 0", "end file"}));
    EXPECT_TRUE(ok);
    // A header whose length runs past the end of the file.
    Bytes longHeader = header(0, 1, 480);
    // Byte 4 is the highest byte of the header's length, which becomes 0x7F000006. Skipping that
    // far ends at the end of the file, so the started MTrk behind the fields is not looked at.
    longHeader[4] = 0x7F;
    append(longHeader, {'M', 'T', 'r', 'k', 0, 0});
    EXPECT_EQ(readLog(longHeader, &ok), (Log{"file", "end file"}));
}

namespace {

// A memory stream that counts the reads made of it.
class CountingStream : public FMemoryStream {
public:
    using FMemoryStream::FMemoryStream;
    using FMemoryStream::read;
    // Overriding one read hides the other overloads of that name, which the using declaration
    // above brings back. The count goes up per call, however many bytes are asked for.
    int64_t read(void* buffer, int64_t count) override
    {
        ++reads;
        return FMemoryStream::read(buffer, count);
    }
    int64_t reads = 0;
};

} // namespace

TEST(SmfReaderTest, ChunksAreReadInBlocksWithEventsAcrossTheirEdges)
{
    // Notes fill the chunk around the reader's 64 KiB blocks, so that notes, a sysex and
    // meta texts of one below, at and one above a block's size cross the blocks' edges; a
    // damaged byte far behind the first block is reported at its own offset.
    constexpr int32_t kBlock = 64 * 1024;
    // Both rounds build the same long body and differ only in its last four bytes: a good end of
    // track or a damaged note.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        Bytes body;
        Log expected{"file", "track 0"};
        int64_t tick = 0;
        // A note takes exactly 4 bytes, since its status is written out even where running status
        // would do; the block arithmetic depends on that. Its delta of 1 moves `tick` on by one,
        // and the remainder keeps the pitch a valid data byte.
        auto notes = [&](int32_t count) {
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t pitch = uint8_t(i % 128);
                append(body, {0x01, 0x90, pitch, 0x40});
                ++tick;
                expected.push_back("t1 " + std::to_string(tick) + " 90 " + test::hex(&pitch, 1) + " 40");
            }
        };
        // 16383 notes fill 65532 bytes. The sysex that follows is 13 bytes long with its delta,
        // status and length, so it straddles the edge at 65536.
        notes(kBlock / 4 - 1); // up to 4 bytes before the first edge
        Bytes sysex{0xF0};
        for (int32_t i = 0; i < 9; ++i)
            sysex.push_back(uint8_t(i));
        sysex.push_back(0xF7);
        // The length counts what comes after the F0, which is the event's status and no part of
        // its data: 11 - 1 = 10.
        append(body, {0x00, 0xF0, uint8_t(sysex.size() - 1)});
        body.insert(body.end(), sysex.begin() + 1, sysex.end());
        expected.push_back("t1 " + std::to_string(tick) + " sysex " + test::hex(sysex.data(), int32_t(sysex.size())));
        for (const int32_t length : {kBlock - 1, kBlock, kBlock + 1}) {
            notes(3);
            // These lengths need three groups of seven bits: 65535 is written as 83 FF 7F, 65536
            // as 84 80 00 and 65537 as 84 80 01.
            append(body, {0x00, 0xFF, 0x01, uint8_t(0x80 | (length >> 14)), uint8_t(0x80 | ((length >> 7) & 0x7F)),
                          uint8_t(length & 0x7F)});
            // The remainder gives the three texts different letters, p, q and r, so bytes taken
            // from the wrong block would show in the log.
            const std::string text(size_t(length), char('a' + length % 26));
            body.insert(body.end(), text.begin(), text.end());
            expected.push_back("t1 " + std::to_string(tick) + " text " + text);
        }
        notes(5000);
        size_t damageAt = 0;
        if (damaged) {
            // The bad byte is the pitch 0x80, two bytes behind the event's delta. The log adds the
            // 22 bytes before the body to get its offset in the file.
            damageAt = body.size() + 2;
            append(body, {0x00, 0x90, 0x80, 0x40});
            expected.push_back("t1 abort");
        } else {
            append(body, {0x00, 0xFF, 0x2F, 0x00});
            expected.push_back("t1 end " + std::to_string(tick));
        }
        const Bytes file = oneTrack(body);
        if (damaged)
            expected.push_back("damaged at byte " + std::to_string(22 + damageAt));
        expected.push_back("end file");

        // readLog makes a plain memory stream of its own, so the reader is set up by hand here to
        // have its reads counted.
        auto* stream = new CountingStream(const_cast<uint8_t*>(file.data()), int64_t(file.size()));
        test::LoggingReader reader(stream);
        EXPECT_TRUE(reader.read());
        // In the whole file the last tick is 16383 + 3 * 3 + 5000 = 21392, as only notes have a
        // delta other than 0.
        EXPECT_EQ(reader.log, expected);
        // A handful of reads a block, not one a byte.
        EXPECT_LT(stream->reads, int64_t(file.size() / kBlock + 1) * 4 + 16) << file.size() << " bytes";
        stream->release();
    }
}

TEST(SmfRoundTripTest, WrittenFilesReadBackEventForEvent)
{
    // The first track holds nothing but a name, a tempo and a signature, so on reading it opens no
    // track and its name is not reported. "Keys" is thus the chunk with index 1 but has the first
    // handle, t1.
    const Bytes file = written([](SmfWriter& w) {
        ASSERT_TRUE(w.writeHeader(1, 2, false, 480, 0));
        ASSERT_TRUE(w.beginTrack("Tempo"));
        ASSERT_TRUE(w.writeTempo(0, 600000));
        ASSERT_TRUE(w.writeTimeSignature(0, 3, 4));
        ASSERT_TRUE(w.endTrack());
        ASSERT_TRUE(w.beginTrack("Keys"));
        for (int32_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(w.writeChannelEvent(i * 480, 0x90, uint8_t(60 + i), 100));
            // A note-on of velocity 0 stands for the release and comes back just so, as 90 with
            // 00, not turned into a note-off.
            ASSERT_TRUE(w.writeChannelEvent(i * 480 + 240, 0x90, uint8_t(60 + i), 0));
        }
        ASSERT_TRUE(w.writeSysex(2000, 3));
        ASSERT_TRUE(w.writeBytes(std::vector<uint8_t>{0x7E, 0x01, 0xF7}.data(), 3));
        ASSERT_TRUE(w.writeChannelEvent(2100, 0xE1, 0x00, 0x40));
        ASSERT_TRUE(w.endTrack());
        ASSERT_TRUE(w.patchTrackCount());
    });
    // 600000 microseconds a quarter note read back as 0.6 seconds, and the sysex gets back the F0
    // that writeSysex put in front of its three bytes.
    const Log expected = {"file",           "0 tempo 0.600000", "0 signature 3/4", "track 1",
                          "t1 0 90 3C 64",  "t1 240 90 3C 00",  "t1 480 90 3D 64", "t1 720 90 3D 00",
                          "t1 960 90 3E 64", "t1 1200 90 3E 00", "t1 1440 90 3F 64", "t1 1680 90 3F 00",
                          "t1 2000 sysex F0 7E 01 F7", "t1 2100 E1 00 40", "t1 name Keys", "t1 end 2100",
                          "end file"};
    EXPECT_EQ(readLog(file), expected);
}

}} // namespace
} // namespace lumetra
