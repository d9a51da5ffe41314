// Score events: what a new one reports, the kind names, the stored form after the event's
// own, and the voice command's exchange through undo and redo.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "score/data/MScoreEvent.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// The event as a project stores it: a record of its class, then its fields.
Bytes storedOf(MScoreEvent& event)
{
    // The archive has its own block, so it is gone before the stream's buffer is copied out.
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        if (!archive.writeObject(&event, true))
            return {};
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// The bytes are taken by value because the stream needs a pointer it may write through. The result
// is null when the record is refused; otherwise the caller owns the event and has to release it. A
// derived class comes back as itself, as the line event below shows.
MScoreEvent* loadedFrom(Bytes bytes)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    CmObject* object = archive.readObject("MScoreEvent", true);
    return object ? static_cast<MScoreEvent*>(object) : nullptr;
}

TEST(ScoreEventTest, ANewEventIsAnUnplayedScoreEventWithoutLength)
{
    MScoreEvent event;
    EXPECT_STREQ(event.getName(), "Score Event");
    EXPECT_EQ(event.getKind(), 48);
    EXPECT_EQ(event.getStart(), 0.0);
    EXPECT_EQ(event.getVoice(), 0);
    // A plain score event accepts the call but keeps no length, so the result stays 0.
    event.setLength(10.0);
    EXPECT_EQ(event.getLength(), 0.0);
    EXPECT_FALSE(event.isAudible());
    EXPECT_TRUE(event.isScoreOnly());
    EXPECT_TRUE(event.isPointEvent());
    // The -1 values would show up if getRange returned true without filling them in. The range
    // does not follow the start: an event at 960 still reports 0 to 2147483647.
    double start = -1.0, end = -1.0;
    event.setStart(960.0);
    ASSERT_TRUE(event.getRange(start, end, false));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 2147483647.0);
}

// Several kinds share a name, such as 8 and 36 to 38 as "Line". A kind without a name of its own,
// up to 255 at the top of the byte, falls back to "Score Event".
TEST(ScoreEventTest, EveryKindNamesItself)
{
    const std::pair<int32_t, const char*> names[] = {
        {0, "GuitarSymbol"}, {1, "Octave Symbol"}, {2, "Score Event"}, {3, "Text"}, {4, "Arpeggio Symbol"},
        {5, "Tuplet"}, {6, "Layout Tool"}, {7, "Arpeggio Symbol"}, {8, "Line"}, {9, "Count Change"},
        {10, "Slur"}, {11, "Score Event"}, {12, "Score Event"}, {13, "Quantize"}, {14, "Score Event"},
        {21, "Score Event"}, {22, "Chord Symbol"}, {23, "Crescendo"}, {24, "Graphic/Accent"}, {25, "Trill"},
        {26, "Grouping"}, {27, "Score Event"}, {32, "Score Event"}, {33, "Key"}, {34, "Clef"},
        {35, "Score Event"}, {36, "Line"}, {37, "Line"}, {38, "Line"}, {39, "Score Event"}, {255, "Score Event"}};
    for (const auto& [kind, name] : names) {
        MScoreEvent event;
        event.setKind(uint8_t(kind));
        EXPECT_STREQ(event.getName(), name) << kind;
    }
}

TEST(ScoreEventTest, TheStoredFormEndsInStartKindAndVoiceAndReadsBackEqual)
{
    auto* event = new MScoreEvent();
    event->setStart(1920.5);
    event->setKind(MScoreEvent::kChordSymbol);
    event->setVoice(3);
    const Bytes bytes = storedOf(*event);
    // The last ten bytes are the start as a 64-bit float, then one byte each for kind and voice.
    // Just this tail is compared, because the class record and the base event's own fields come
    // before it.
    Bytes tail;
    put32(tail, 0x409E0200); // 1920.5 as f64, high word
    put32(tail, 0x00000000);
    put8(tail, 22);
    put8(tail, 3);
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail);

    auto* back = loadedFrom(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getStart(), 1920.5);
    EXPECT_EQ(back->getKind(), 22);
    EXPECT_EQ(back->getVoice(), 3);
    EXPECT_EQ(storedOf(*back), bytes);
    auto* copy = static_cast<MScoreEvent*>(back->clone());
    EXPECT_EQ(storedOf(*copy), bytes);
    copy->release();

    // Cut anywhere in the score fields, the event is refused.
    for (size_t cut = 1; cut <= tail.size(); ++cut) {
        MScoreEvent* damaged = loadedFrom(Bytes(bytes.begin(), bytes.end() - long(cut)));
        EXPECT_EQ(damaged, nullptr) << cut;
        if (damaged)
            damaged->release();
    }
    back->release();
    event->release();
}

// The command swaps its value with the note's. After execute the note has 3 and the command holds
// the old 1; undo swaps them back, and redo swaps once more.
TEST(ScoreEventTest, TheChannelCommandExchangesThroughUndoAndRedo)
{
    auto* node = new MMidiPart();
    auto* note = new MMidiNote(60, 100);
    note->setChannel(1);
    node->addEvent(note);
    auto* command = new MSetChannelCommand(note, node, 3);
    command->execute();
    EXPECT_EQ(note->getChannel(), 3);
    EXPECT_EQ(command->getChannel(), 1);
    command->undo();
    EXPECT_EQ(note->getChannel(), 1);
    command->redo();
    EXPECT_EQ(note->getChannel(), 3);
    command->release();
    // A score event has no channel: nothing changes.
    auto* text = new MScoreEvent();
    node->addEvent(text);
    auto* none = new MSetChannelCommand(text, node, 3);
    // The command can still be built and executed for an event without a channel. The kChanged
    // flag stays clear, which tells the caller that there is nothing to undo.
    none->execute();
    EXPECT_FALSE(none->hasFlag(MCommand::kChanged));
    none->release();
    node->release();
}

TEST(ScoreEventTest, TheVoiceCommandExchangesThroughUndoAndRedo)
{
    auto* node = new MMidiPart();
    auto* event = new MScoreEvent();
    node->addEvent(event);
    event->setVoice(1);
    auto* command = new MSetVoiceCommand(event, node, 3);
    command->execute();
    EXPECT_EQ(event->getVoice(), 3);
    EXPECT_EQ(command->getVoice(), 1);
    command->undo();
    EXPECT_EQ(event->getVoice(), 1);
    command->redo();
    EXPECT_EQ(event->getVoice(), 3);
    // The old voice is back in the command after the redo, so another undo would restore 1 again.
    EXPECT_EQ(command->getVoice(), 1);
    command->release();
    node->release();
}

// Unlike its base class, a line event keeps a length. It is stored as a 32-bit float, after the
// kind and voice.
TEST(ScoreEventTest, ALineEventKeepsItsLengthThroughItsStoredForm)
{
    auto* line = new MLineEvent();
    line->setStart(480.0);
    line->setKind(MScoreEvent::kSlur);
    line->setLength(960.25);
    // The length 960.25 has an exact 32-bit form and comes back unchanged, while 0.1 has none and
    // returns as the nearest float. Code that compares lengths has to allow for this.
    EXPECT_EQ(line->getLength(), 960.25);
    // Narrowed to float32.
    line->setLength(0.1);
    EXPECT_EQ(line->getLength(), double(0.1f));
    line->setLength(960.25);
    EXPECT_TRUE(line->isA("MScoreEvent"));
    EXPECT_FALSE(line->isAudible());
    EXPECT_TRUE(line->isScoreOnly());
    EXPECT_FALSE(line->isPointEvent());
    EXPECT_STREQ(line->getName(), "Slur");

    const Bytes bytes = storedOf(*line);
    Bytes tail;
    put8(tail, 10);
    put8(tail, 0);
    put32(tail, 0x44701000); // 960.25 as f32
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - long(tail.size()), bytes.end()), tail);

    MScoreEvent* back = loadedFrom(bytes);
    ASSERT_NE(back, nullptr);
    // The loader asked for an MScoreEvent, but the record names its own class, so an MLineEvent is
    // created. Without that the length would have nowhere to go.
    EXPECT_TRUE(back->isTypeOf("MLineEvent"));
    EXPECT_EQ(back->getLength(), 960.25);
    EXPECT_EQ(back->getStart(), 480.0);
    EXPECT_EQ(storedOf(*back), bytes);
    auto* copy = static_cast<MLineEvent*>(back->clone());
    EXPECT_EQ(copy->getLength(), 960.25);
    copy->release();
    back->release();

    // Four cuts cover the length field alone; cuts through start, kind and voice are covered by
    // the plain event's test.
    for (size_t cut = 1; cut <= 4; ++cut) {
        MScoreEvent* damaged = loadedFrom(Bytes(bytes.begin(), bytes.end() - long(cut)));
        EXPECT_EQ(damaged, nullptr) << cut;
        if (damaged)
            damaged->release();
    }
    // A length that is not a number is damage.
    Bytes notANumber = bytes;
    // These four bytes are a NaN as a big-endian 32-bit float. The record has its full size, so
    // the refusal has to come from checking the value and not from running out of data.
    const uint8_t nan[] = {0x7F, 0xC0, 0x00, 0x00};
    std::copy(std::begin(nan), std::end(nan), notANumber.end() - 4);
    MScoreEvent* refused = loadedFrom(notANumber);
    EXPECT_EQ(refused, nullptr);
    if (refused)
        refused->release();
    line->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Notes and score events share one list in the part, and each record has to come back as its own
// class.
TEST(ScoreEventTest, APartKeepsItsScoreEventsAmongItsNotes)
{
    auto* part = new MMidiPart("Notes");
    auto* note = new MMidiNote(60, 100);
    note->setStart(0.0);
    note->setLength(480.0);
    part->addEvent(note);
    auto* text = new MScoreEvent();
    text->setKind(MScoreEvent::kText);
    text->setStart(480.0);
    text->setVoice(1);
    part->addEvent(text);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(part, true));
    }
    Bytes bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    FMemoryStream in(bytes.data(), int64_t(bytes.size()));
    CmObject* read = nullptr;
    {
        FBinaryArchive archive(&in, false);
        // The archive reads from the stream, and the stream from the byte vector, so both are
        // declared outside this block and outlive it.
        read = archive.readObject("MMidiPart", true);
    }
    ASSERT_NE(read, nullptr);
    auto* back = static_cast<MMidiPart*>(read);
    ASSERT_EQ(back->getEventCount(), 2);
    // The list also holds notes, so the type is tested here and not assumed. The text is at index
    // 1, after the note: it was added second and starts later, at 480 against 0.
    auto* score = dynamic_cast<MScoreEvent*>(back->getEvent(1));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getKind(), MScoreEvent::kText);
    EXPECT_EQ(score->getVoice(), 1);
    back->release();
    part->release();
}

}} // namespace
} // namespace lumetra
