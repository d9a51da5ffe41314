/*
 * Checks how MixmapControlTemplate turns 16 template bytes, a value position and a flags byte into
 * messages, and those into one joined filter. The earlier tests look at the split itself, as text
 * or as entry counts, and at templates that are refused or make nothing. The last test builds
 * filters, puts a value into their messages and looks at the resulting bytes. Each test runs with
 * a newly started MidiFilterRegistry, whose checksum object the last one compares against.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiMixmapValues.h"
#include "project/oldimport/mixmap/MixmapControlTemplate.h"

namespace lumetra {
namespace {

using Template = MixmapControlTemplate;

class MixmapControlTemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override { MidiFilterRegistry::startUp(); }
    void TearDown() override { MidiFilterRegistry::shutDown(); }
};

// The 16 template bytes, the rest 0xFF.
struct Bytes16 {
    uint8_t b[Template::kTemplateBytes];
    Bytes16(std::initializer_list<int> values)
    {
        // The 0xFF filler acts as the end byte, so the walk over a short list stops right after
        // its values. A list may hold at most 16 values, as the copy below does not check.
        std::fill(std::begin(b), std::end(b), 0xFF);
        int at = 0;
        for (int v : values)
            b[at++] = uint8_t(v);
    }
};

// "B0/F0 07 ..." per message: each entry's byte, with its mask when it is not 0xFF.
std::vector<std::string> shapes(const Template& t)
{
    std::vector<std::string> out;
    for (const Template::Message& m : t.getMessages()) {
        std::string text = "@" + std::to_string(m.start) + (m.channel ? " channel:" : ":");
        char one[12];
        for (const MidiPatternEntry& e : m.entries) {
            // A channel status prints as B0/F0 because its mask leaves out the low four bits,
            // which hold the channel.
            if (e.mask == 0xFF)
                std::snprintf(one, sizeof one, " %02X", unsigned(e.value));
            else
                std::snprintf(one, sizeof one, " %02X/%02X", unsigned(e.value), unsigned(e.mask));
            text += one;
        }
        out.push_back(text);
    }
    return out;
}

TEST_F(MixmapControlTemplateTest, TheTemplateSplitsAtStatusBytesAndSystemExclusiveGrowsToHoldTheValue)
{
    const struct {
        const char* what;
        Bytes16 bytes;
        int32_t position;
        // In the exclusive rows the low three bits give the value kind and 0x08 asks for the
        // checksum, which a second byte of 0x41 brings even without the flag. A value inside a
        // channel message is expected to be of kind 0.
        uint8_t flags;
        // A message ending in F7 must have room for position + value bytes + 1 entries. Position 8
        // with 4 bytes needs 13, so 9 entries grow by 4; position 7 with 1 byte needs 9 and
        // nothing is added. The entry at the value position is the one repeated, as 3C 3C F7
        // shows.
        std::vector<std::string> messages;
        int32_t kind;
        bool checksum;
    } cases[] = {
        {"a channel controller: the value a plain byte whatever the flags", {0xB0, 0x07, 0x00}, 2, 0x04,
         {"@0 channel: B0/F0 07 00"}, 0, false},
        {"Roland exclusive with a 4-byte value at the end byte's place: 13 entries", 
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7}, 8, 0x02,
         {"@0: F0 41 10 42 12 40 00 7F F7 F7 F7 F7 F7"}, 2, true},
        {"the same with a 1-byte value at 7: it fits, 9 entries", 
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7}, 7, 0x00,
         {"@0: F0 41 10 42 12 40 00 7F F7"}, 0, true},
        {"a value one byte past the end: one placeholder more",
         {0xF0, 0x43, 0x10, 0xF7}, 3, 0x00, {"@0: F0 43 10 F7 F7"}, 0, false},
        {"another maker's exclusive, checksum by the flag; a 2-byte value grows it by one",
         {0xF0, 0x43, 0x10, 0x00, 0xF7}, 3, 0x08 | 0x04, {"@0: F0 43 10 00 00 F7"}, 4, true},
        {"the same with a plain byte fits", {0xF0, 0x43, 0x10, 0x00, 0xF7}, 3, 0x08, {"@0: F0 43 10 00 F7"}, 0, true},
        {"a controller then exclusive: two messages, the last no channel message",
         {0xB0, 0x07, 0x00, 0xF0, 0x43, 0x10, 0xF7}, 4, 0x04,
         {"@0 channel: B0/F0 07 00", "@3: F0 43 10 F7"}, 4, false},
        {"bytes before the first status belong to no message", {0x01, 0x02, 0x90, 0x3C, 0x7F}, 4, 0x00,
         {"@2 channel: 90/F0 3C 7F"}, 0, false},
        {"a channel status holding 0xF7 is no channel message", {0x90, 0x3C, 0xF7}, 1, 0x05,
         {"@0: 90/F0 3C 3C F7"}, 5, false},
        {"three messages", {0xB0, 0x00, 0x01, 0xB0, 0x20, 0x02, 0xC0, 0x05}, 7, 0x00,
         {"@0 channel: B0/F0 00 01", "@3 channel: B0/F0 20 02", "@6 channel: C0/F0 05"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Template t(c.bytes.b, c.position, c.flags);
        EXPECT_EQ(t.getRefusal(), "");
        EXPECT_EQ(shapes(t), c.messages);
        EXPECT_EQ(t.getValueKind(), c.kind);
        EXPECT_EQ(t.usesChecksum(), c.checksum);
    }
}

TEST_F(MixmapControlTemplateTest, SixteenPositionsWithoutAnEndKeepFifteenBytes)
{
    Bytes16 full{};
    full.b[0] = 0xB0;
    for (int at = 1; at < Template::kTemplateBytes; ++at)
        full.b[at] = uint8_t(at);
    const Template t(full.b, 1, 0);
    ASSERT_EQ(t.getMessages().size(), 1u);
    EXPECT_EQ(t.getMessages()[0].entries.size(), 15u) << "the 16th byte is dropped";
    // Byte n holds n from 1 up, so a last entry of 14 shows that the start was kept and byte 15
    // was the one dropped.
    EXPECT_EQ(t.getMessages()[0].entries.back().value, 14);
    // An end byte at the 16th place changes nothing.
    full.b[15] = 0xFF;
    EXPECT_EQ(Template(full.b, 1, 0).getMessages()[0].entries.size(), 15u);
}

TEST_F(MixmapControlTemplateTest, RecordsThatMakeNoControl)
{
    const struct {
        const char* what;
        Bytes16 bytes;
        int32_t position;
        uint8_t flags;
        std::string refusal; // "" when the record simply makes nothing
    } cases[] = {
        {"an empty template", {}, 0, 0, ""},
        {"an end byte first, whatever follows", {0xFF, 0xB0, 0x07}, 1, 0, ""},
        {"data bytes only", {0x01, 0x02, 0x03}, 1, 0, ""},
        {"a negative value position", {0xB0, 0x07, 0x00}, -1, 0, "the value position -1 lies outside the template"},
        {"a value position past the template", {0xB0, 0x07, 0x00}, 16, 0,
         "the value position 16 lies outside the template"},
        {"exclusive whose value would start past its end", {0xF0, 0x43, 0x10, 0x20, 0xF7}, 6, 0,
         "the value position 6 lies in no message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Template t(c.bytes.b, c.position, c.flags);
        EXPECT_TRUE(t.getMessages().empty());
        EXPECT_EQ(t.createFilter(), nullptr);
        // Both outcomes leave no messages and a null filter, so only this text tells a refused
        // value position from a template that holds nothing to send.
        EXPECT_EQ(t.getRefusal(), c.refusal);
    }
}

TEST_F(MixmapControlTemplateTest, ExclusiveGrowsOnlyWhenTheValueRunsPastItsEnd)
{
    // F0, 12 data bytes, F7 at position 13, the end byte at 14: the longest that can grow.
    Bytes16 longest{0xF0};
    for (int at = 1; at <= 12; ++at)
        longest.b[at] = uint8_t(at);
    longest.b[13] = 0xF7;
    const struct {
        int32_t position;
        size_t entries; // 0: refused
    } cases[] = {{9, 14}, {10, 15}, {13, 18}, {14, 0}};
    // The need is 14 at position 9, which just fits, 15 at position 10 and 18 at position 13, more
    // than the 16 template bytes themselves. The value may start on the F7 at 13 but not after it,
    // so 14 is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // Value kind 2 spans 4 bytes: position + 4 + 1 positions when more than its 14.
        const Template t(longest.b, c.position, 2);
        if (c.entries == 0) {
            EXPECT_TRUE(t.getMessages().empty());
            continue;
        }
        ASSERT_EQ(t.getMessages().size(), 1u);
        EXPECT_EQ(t.getMessages()[0].entries.size(), c.entries);
        EXPECT_EQ(t.getMessages()[0].entries.back().value, 0xF7);
    }
    // An end byte at the 16th position ends nothing: the walk stops there anyway.
    Bytes16 full = longest;
    full.b[13] = 13;
    full.b[14] = 0xF7;
    const Template atTheEdge(full.b, 14, 2);
    ASSERT_EQ(atTheEdge.getMessages().size(), 1u);
    // By the growth rule a value at 14 would need 19 entries; a count of 15 shows that a message
    // reaching the walk's limit is left as it is.
    EXPECT_EQ(atTheEdge.getMessages()[0].entries.size(), 15u);
}

// The bytes a filter's message holds with the value put in.
std::vector<uint8_t> sent(MidiMessageFilter& filter, int32_t value)
{
    // A filter that makes no message gives an empty vector, which then fails the caller's own
    // check.
    MidiKnownMessage* message = filter.createMessage();
    std::vector<uint8_t> out;
    if (!message)
        return out;
    // The value placed by the template is the last one in the filter. The filter must have at
    // least one, since the pointer is used unchecked.
    EXPECT_TRUE(filter.getValue(filter.getValueCount() - 1)->writeTo(*message, value));
    for (uint32_t i = 0; i < message->getLength(); ++i)
        out.push_back(message->getByte(i));
    message->release();
    return out;
}

TEST_F(MixmapControlTemplateTest, TheJoinedMessageCarriesTheValueAtItsPosition)
{
    {
        const Template controller(Bytes16{0xB0, 0x07, 0x00}.b, 2, 0x04);
        MidiMessageFilter* filter = controller.createFilter();
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->isChannelMessage());
        EXPECT_EQ(filter->getChecksum(), nullptr);
        // Despite flags of 0x04, the value goes into a channel message as the plain byte 100.
        EXPECT_EQ(sent(*filter, 100), (std::vector<uint8_t>{0xB0, 0x07, 100}));
        filter->release();
    }
    {
        // Value kind 2 of 4 bytes placed over the placeholders; the Roland checksum.
        const Template roland(Bytes16{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7}.b, 8, 0x02);
        MidiMessageFilter* filter = roland.createFilter();
        ASSERT_NE(filter, nullptr);
        EXPECT_FALSE(filter->isChannelMessage());
        EXPECT_EQ(filter->getChecksum(), MidiFilterRegistry::get()->getChecksum());
        const std::vector<uint8_t> bytes = sent(*filter, 90);
        // The value takes bytes 8 to 11, which puts the end byte at 12. How it is spread over them
        // is not compared; writing it and reading it back below covers that.
        ASSERT_EQ(bytes.size(), 13u);
        EXPECT_EQ(bytes[12], 0xF7);
        int32_t back = -1;
        MidiKnownMessage* message = filter->createMessage();
        ASSERT_TRUE(filter->getValue(filter->getValueCount() - 1)->writeTo(*message, 90));
        EXPECT_TRUE(filter->getValue(filter->getValueCount() - 1)->readFrom(*message, back));
        EXPECT_EQ(back, 90);
        message->release();
        filter->release();
    }
    {
        const Template pair(Bytes16{0xB0, 0x07, 0x00, 0xF0, 0x43, 0x10, 0xF7}.b, 4, 0x04);
        MidiMessageFilter* filter = pair.createFilter();
        // Two messages join into a combined filter, and value position 4 counts through both,
        // landing on the 0x43 of the exclusive one.
        auto* combined = dynamic_cast<MidiCombinedMessageFilter*>(filter);
        ASSERT_NE(combined, nullptr);
        EXPECT_TRUE(combined->getFilter1()->isChannelMessage());
        // In the bytes compared next, 90 is 0x5A: the 5 replaces the low nibble of 0x43, giving
        // 0x45, and the A replaces that of 0x10, giving 0x1A.
        EXPECT_FALSE(combined->getFilter2()->isChannelMessage());
        // Kind 4 from position 4: low nibble into byte 5, the rest into byte 4's low bits.
        EXPECT_EQ(sent(*filter, 90), (std::vector<uint8_t>{0xB0, 0x07, 0x00, 0xF0, 0x45, 0x1A, 0xF7}));
        filter->release();
    }
}

} // namespace
} // namespace lumetra
