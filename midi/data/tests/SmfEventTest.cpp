// Meta events kept in parts: names and data kinds by type, type and data changes, copies
// and the stored form; and as playback events.
#include "midi/data/MSmfEvent.h"
#include "midi/data/PSmfEvent.h"

#include "midi/data/tests/MidiDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Each table row constructs an event with no bytes, so the name and data kind can come from the
// type alone. Rows 0x01, 0x08 and 0x21 pin the fallback: the generic name "SMF Event" with raw
// bytes. 0x59 and 0x7F show that a type may have its own name and still hold raw bytes.
TEST(SmfEventTest, NamesAndDataKindsFollowTheType)
{
    struct Case {
        uint8_t type;
        const char* name;
        MSmfEvent::DataKind kind;
    };
    const Case cases[] = {
        {0x00, "SMF:Seq.Number", MSmfEvent::kSequenceNumber},
        {0x01, "SMF Event", MSmfEvent::kRawBytes},
        {0x02, "SMF:Copyright", MSmfEvent::kText},
        {0x03, "SMF:Trackname", MSmfEvent::kText},
        {0x04, "SMF:Instrument", MSmfEvent::kText},
        {0x05, "SMF:Lyric", MSmfEvent::kText},
        {0x06, "SMF:Marker", MSmfEvent::kText},
        {0x07, "SMF:Cue Point", MSmfEvent::kText},
        {0x08, "SMF Event", MSmfEvent::kRawBytes},
        {0x20, "SMF:MIDI Channel", MSmfEvent::kChannelNumber},
        {0x21, "SMF Event", MSmfEvent::kRawBytes},
        {0x59, "SMF:Key signature", MSmfEvent::kRawBytes},
        {0x7F, "SMF:Sequencer Specific", MSmfEvent::kRawBytes},
    };
    for (const Case& c : cases) {
        MSmfEvent event(c.type, nullptr, 0, 0);
        EXPECT_STREQ(event.getName(), c.name) << int(c.type);
        EXPECT_EQ(event.getDataKind(), c.kind) << int(c.type);
    }
    // A default event takes type 0x2F, the end-of-track meta event, which carries no data.
    MSmfEvent empty;
    EXPECT_EQ(empty.getType(), 0x2F);
    EXPECT_EQ(empty.getDataLength(), 0);
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_FALSE(empty.isAudible());
    EXPECT_TRUE(empty.isPointEvent());
    EXPECT_EQ(empty.getLength(), 0.0);
}

TEST(SmfEventTest, TypeAndDataChanges)
{
    const uint8_t text[] = {'I', 'n', 't', 'r', 'o'};
    MSmfEvent marker(0x06, text, 5, 0);
    marker.setType(0x06);
    EXPECT_EQ(marker.getDataLength(), 5) << "its own type keeps the data";
    // Either half of an empty block is enough to make the call do nothing: a null pointer with
    // length 3, or a valid pointer with length 0. The five bytes of "Intro" survive both.
    marker.setData(nullptr, 3);
    marker.setData(text, 0);
    EXPECT_EQ(marker.getDataLength(), 5) << "an empty block changes nothing";
    marker.setData(text, 2);
    EXPECT_EQ(marker.getDataLength(), 2);
    marker.setType(0x05);
    EXPECT_EQ(marker.getDataLength(), 0) << "another type drops the data";
    EXPECT_EQ(marker.getData(), nullptr);
    // The claimed length of 4 must not be kept when the pointer is null, or readers of the data
    // would run over bytes that do not exist.
    MSmfEvent unsized(0x01, nullptr, 4, 0);
    EXPECT_EQ(unsized.getDataLength(), 0) << "no bytes, no copy";
}

TEST(SmfEventTest, CopiesAndTheStoredFormKeepEverything)
{
    const uint8_t key[] = {0xFD, 0x01};
    auto* event = new MSmfEvent(0x59, key, 2, 77);
    event->setStart(960.0);
    event->setFlags(MEvent::kSelected | MEvent::kMuted);
    auto* copy = static_cast<MSmfEvent*>(event->clone());
    // Cloning keeps the selection, while the stored form further down brings back only the muted
    // flag.
    EXPECT_EQ(copy->getFlags(), MEvent::kSelected | MEvent::kMuted) << "the whole flags word";
    EXPECT_NE(copy->getData(), event->getData());
    EXPECT_EQ(std::memcmp(copy->getData(), key, 2), 0);
    EXPECT_EQ(copy->getValue(), 77);
    EXPECT_EQ(copy->getStart(), 960.0);
    copy->release();

    // The object is loaded under the base class name and must still come back as an event with its
    // type, value and bytes.
    auto* back = test::loadObject<MSmfEvent>(test::storeObject(event), "MEvent");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getType(), 0x59);
    EXPECT_EQ(back->getValue(), 77);
    EXPECT_EQ(back->getStart(), 960.0);
    ASSERT_EQ(back->getDataLength(), 2);
    EXPECT_EQ(back->getData()[0], 0xFD);
    EXPECT_EQ(back->getFlags(), MEvent::kMuted);
    back->release();

    // A stored length beyond what the stream holds is refused.
    std::vector<uint8_t> bytes = test::storeObject(event);
    // The pattern is the type byte followed by the length 2 as four bytes, high byte first.
    // Changing at[1] therefore alters the top byte of the length: 0x7F gives 0x7F000002, about two
    // billion, and 0x80 sets the sign bit of a 32-bit length.
    const uint8_t pattern[] = {0x59, 0, 0, 0, 2};
    auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 5);
    // The search must succeed before at[1] is written, since the end iterator cannot be
    // dereferenced.
    ASSERT_NE(at, bytes.end());
    at[1] = 0x7F;
    EXPECT_EQ(test::loadObject<MSmfEvent>(bytes, "MEvent"), nullptr);
    at[1] = 0x80;
    EXPECT_EQ(test::loadObject<MSmfEvent>(bytes, "MEvent"), nullptr);
    event->release();
}

TEST(SmfEventTest, PlaybackMetaEventsOwnTheirBytesAndHaveNoLength)
{
    const uint8_t bytes[] = {'a', 'b', 'c'};
    auto* text = new PSmfEvent(0x01, bytes, 3, 0);
    // With a null pointer the third argument is kept as a number, unlike in MSmfEvent, where a
    // length without bytes becomes 0.
    auto* tempo = new PSmfEvent(PSmfEvent::kTempo, nullptr, 500000, 0);
    auto* empty = new PSmfEvent;
    for (PSmfEvent* event : {text, tempo, empty})
        EXPECT_TRUE(event->hasFlag(PSmfEvent::kMetaFlag));
    EXPECT_EQ(empty->getType(), PSmfEvent::kEndOfTrack);
    EXPECT_EQ(tempo->getCount(), 500000) << "a count without bytes is a value";
    EXPECT_EQ(tempo->getData(), nullptr);
    // Setting a length is accepted but has no effect, so a meta event stays a point in time.
    text->setLength(2.0);
    EXPECT_EQ(text->getLength(), 0.0);
    auto* copy = static_cast<PSmfEvent*>(text->clone());
    ASSERT_EQ(copy->getDataLength(), 3);
    EXPECT_NE(copy->getData(), text->getData()) << "a copy has bytes of its own";
    EXPECT_EQ(std::memcmp(copy->getData(), bytes, 3), 0);
    EXPECT_TRUE(copy->hasFlag(PSmfEvent::kMetaFlag));
    // The clone holds its own reference and is released separately from its source.
    for (PSmfEvent* event : {text, tempo, empty, copy})
        event->release();
}

}} // namespace
} // namespace lumetra
