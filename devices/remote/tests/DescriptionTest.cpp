// The remote description file: the exact lines written, the tag scanner and attribute
// reader, the reader's tolerance and failures, the round trip, and the bounds on input from
// other users.
#include <gtest/gtest.h>

#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/PUniRemoteDescription.h"
#include "devices/remote/tests/RemoteTestSupport.h"

#include <fstream>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Entry = PUniRemoteControlEntry;
using ValueEntry = PUniRemoteBankValueEntry;
using CommandEntry = PUniRemoteBankCommandEntry;

// These four pieces join in the order head, table, bank and tail to make a complete description.
// The tests leave out, repeat or swap pieces to get the broken ones. Lines end in a lone carriage
// return, as the writer ends them.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<remotedescription version=\"1.0\">\r";
const std::string kTable = "<ctrltable name=\"T\">\r<ctrl><name>A</name><stat>176</stat><chan>0</chan><addr>7</addr>"
                           "<max>127</max><flags>1</flags></ctrl>\r</ctrltable>\r";
// The entry refers to its control by the name "A", not by position, so it binds only if the table
// read before it has a control of that name.
const std::string kBank = "<bank name=\"B\">\r<entry ctrl=\"A\">\r<value><device>ZOV Mixer</device><chan>2</chan>"
                          "<tag>1025</tag><flags>0</flags></value>\r</entry>\r</bank>\r";
const std::string kTail = "</remotedescription>\r";

// The scanner answers 1 for an opening tag, 2 for a tag that closes, closes itself or is the
// "?xml" header, and -1 when no complete tag is left. The name it returns still contains the
// attributes, and that is the text the attribute reader works on.
TEST(RemoteXml, TheTagScannerAndAttributeReaderFollowTheirRules)
{
    const struct {
        const char* text;
        int32_t kind;
        const char* name;
    } tags[] = {
        {"<bank name=\"x\">", 1, "bank name=\"x\""},
        {"</bank>", 2, "bank"},
        {"<value/>", 2, "value"},
        {"<?xml version=\"1.0\"?>", 2, "?xml version=\"1.0\"?"},
        {"<!-- a > b --><tag>", 1, "tag"}, // the comment ends at its first '>'; " b -->" is text
        {"text <!x><y>", 1, "y"},
        {"no tag", -1, ""},
        {"<open", -1, ""},
    };
    for (const auto& row : tags) {
        std::string name;
        size_t position = 0, start = 0;
        EXPECT_EQ(scanRemoteXmlTag(row.text, name, 256, position, start), row.kind) << row.text;
        // The name is compared only when a tag was found; what it holds after -1 is not part of
        // the rule.
        if (row.kind > 0) {
            EXPECT_EQ(name, row.name) << row.text;
        }
    }
    // The name is cut at the limit: 255, 256 and 257 bytes in a 256-byte name.
    for (size_t length : {255u, 256u, 257u}) {
        std::string name;
        size_t position = 0, start = 0;
        const std::string tag = "<" + std::string(length, 'n') + ">";
        ASSERT_EQ(scanRemoteXmlTag(tag, name, 256, position, start), 1);
        EXPECT_EQ(name.size(), std::min<size_t>(length, 256));
        // The cut shortens only the name. The position still moves past the closing bracket, to
        // 259 for a name of 257 bytes, so scanning can go on with the next tag.
        EXPECT_EQ(position, tag.size());
    }
    // The value needs quotes of either kind, and the same kind must end it, so a double quote can
    // stand inside single quotes. Blanks around the equals sign are allowed. A missing equals
    // sign, opening quote or closing quote gives -1, as does a missing attribute.
    const struct {
        const char* tag;
        const char* attribute;
        int32_t answer;
        const char* value;
    } attributes[] = {
        {"bank name=\"Mix\"", "name", 0, "Mix"},  {"bank name = 'Mix'", "name", 0, "Mix"},
        {"bank name=\t\"M\"", "name", 0, "M"},   {"bank name=Mix", "name", -1, ""},
        {"bank name\"Mix\"", "name", -1, ""},    {"bank name=\"Mix", "name", -1, ""},
        {"bank other=\"1\"", "name", -1, ""},    {"bank name x=\"1\"", "name", -1, ""},
        {"bank name='a\"b'", "name", 0, "a\"b"},
    };
    for (const auto& row : attributes) {
        std::string value;
        EXPECT_EQ(getRemoteXmlAttribute(row.tag, row.attribute, value, 256), row.answer) << row.tag;
        if (row.answer == 0) {
            EXPECT_EQ(value, row.value) << row.tag;
        }
    }
    // Parsing skips leading blanks, takes an optional sign and stops at the first character that
    // is not a digit. Text without digits gives 0 and no error, so a reader cannot tell "abc" from
    // "0".
    const struct {
        const char* text;
        int64_t number;
    } numbers[] = {{"12", 12}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"-2147483648", -2147483648LL}};
    for (const auto& row : numbers)
        EXPECT_EQ(PUniXmlReader::number(row.text), row.number) << row.text;
}

class DescriptionTest : public RemoteTest {};

TEST_F(DescriptionTest, TheWriterWritesEveryLineInOrderWithLoneCarriageReturns)
{
    makeRemote();
    auto* map = new PUniRemoteControlMap("Desk");
    map->addControl(new Entry("Fader", 176, 0, 7, 127, 3));
    // The top bit of the flags is set on purpose. Flags are written as a signed 32-bit number, so
    // 0x80000001 becomes 2147483649 - 4294967296 = -2147483647 and has to come back as the same
    // bits.
    map->addControl(new Entry("Key", 144, 1, 60, 127, 0x80000001u));
    std::string text = kHead;
    map->writeXml(text);
    text += "<bank name=\"Main\">\r<entry ctrl=\"Fader\">\r<value><layer>Shift</layer><device>ZOV Mixer</device>"
            "<chan>-2</chan><tag>1025</tag><flags>256</flags></value>\r</entry>\r<entry ctrl=\"Key\">\r<command>"
            "<category>Transport</category><action>Start</action><flags>1</flags></command>\r</entry>\r</bank>\r" +
            kTail;
    // The map was needed only to produce the text; the remote builds a map of its own when it
    // reads it.
    map->release();
    ASSERT_TRUE(remote->readDescriptionText(text));
    // The expected text is spelled out in full rather than built with writeXml, so a change in the
    // writer shows here even if the reader would accept it.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r"
        "<remotedescription version=\"1.0\">\r"
        "<ctrltable name=\"Desk\">\r"
        "<ctrl><name>Fader</name><stat>176</stat><chan>0</chan><addr>7</addr><max>127</max><flags>3</flags></ctrl>\r"
        "<ctrl><name>Key</name><stat>144</stat><chan>1</chan><addr>60</addr><max>127</max><flags>-2147483647</flags>"
        "</ctrl>\r"
        "</ctrltable>\r"
        "<bank name=\"Main\">\r"
        "<entry ctrl=\"Fader\">\r"
        "<value><layer>Shift</layer><device>ZOV Mixer</device><chan>-2</chan><tag>1025</tag><flags>256</flags>"
        "</value>\r"
        "</entry>\r"
        "<entry ctrl=\"Key\">\r"
        "<command><category>Transport</category><action>Start</action><flags>1</flags></command>\r"
        "</entry>\r"
        "</bank>\r"
        "</remotedescription>\r";
    EXPECT_EQ(remote->describe(), expected);
    EXPECT_EQ(remote->describe().find('\n'), std::string::npos);
    // Written to a file and read back by a fresh remote: the same description.
    const FNPath path((dir / "desk.xml").c_str(), kPathFile);
    ASSERT_TRUE(remote->writeDescription(path));
    // Writing a description also makes its file the remote's description path.
    EXPECT_STREQ(remote->getDescriptionPath().getName(), "desk.xml");
    auto* other = new PUniRemote("Other");
    ASSERT_TRUE(other->readDescription(path));
    EXPECT_EQ(other->describe(), expected);
    other->release();
}

// All rows run on one remote, one after the other, so a refused text must not spoil the next read.
// A reference to an unknown control is tolerated, but a bank placed before the table does not
// count, which leaves that description without any bank and so refused.
TEST_F(DescriptionTest, TheReaderToleratesWhatTheFormatAllowsAndFailsWhereItMust)
{
    makeRemote();
    const std::string before = remote->describe();
    const struct {
        const char* what;
        std::string text;
        bool reads;
    } rows[] = {
        {"the written form", kHead + kTable + kBank + kTail, true},
        {"comments, free text and line feeds between tags",
         "<?xml version='1.0' encoding='windows-1252'?>\n<!-- made by hand -->\n<remotedescription version=\"1.0\">"
         "\n  free text\n" + kTable + "<!-- x -->" + kBank + "\n" + kTail, true},
        {"a header naming UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r" + kTable + kBank + kTail, false},
        {"a header of version 1.1", "<?xml version=\"1.1\" encoding=\"windows-1252\"?>\r" + kTable + kBank + kTail,
         false},
        {"no header", "<remotedescription version=\"1.0\">\r" + kTable + kBank + kTail, false},
        {"a root without a version", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><remotedescription>" +
                                         kTable + kBank + kTail, true},
        {"a root of version 2.0", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><remotedescription version=\"2.0\">" +
                                      kTable + kBank + kTail, false},
        {"no root closing tag", kHead + kTable + kBank, false},
        {"no bank", kHead + kTable + kTail, false},
        {"a bank before the table is ignored", kHead + kBank + kTable + kTail, false},
        {"a bank whose controls the table lacks", kHead + kTable +
             "<bank name=\"B\"><entry ctrl=\"Nope\"><value><tag>1</tag></value></entry></bank>" + kTail, true},
        {"an unexpected closing tag in a bank", kHead + kTable + "<bank name=\"B\"></entry></bank>" + kTail, false},
        {"an unknown element in a bank is skipped whole", kHead + kTable +
             "<bank name=\"B\"><extra a=\"1\">text<inner><value></value></inner></extra>" +
             kBank.substr(kBank.find("<entry")) + kTail, true},
        {"two control tables", kHead + kTable + kTable + kBank + kTail, false},
        {"a table that does not end", kHead + "<ctrltable name=\"T\"><ctrl><name>A</name></ctrl>", false},
    };
    for (const auto& row : rows) {
        std::string why;
        EXPECT_EQ(remote->readDescriptionText(row.text, &why), row.reads) << row.what << ": " << why;
        // A refused text has to come with a reason for the user. No such demand is made of a text
        // that reads.
        if (!row.reads) {
            EXPECT_FALSE(why.empty()) << row.what;
        }
    }
    // A failed read leaves the last good description in place.
    ASSERT_TRUE(remote->readDescriptionText(kHead + kTable + kBank + kTail));
    const std::string good = remote->describe();
    // This is the good description without its closing root tag, so the fault lies at the very
    // end, behind a complete table and bank.
    EXPECT_FALSE(remote->readDescriptionText(kHead + kTable + kBank));
    EXPECT_EQ(remote->describe(), good);
    // Shows that the good text really replaced the description the remote began with, so the
    // comparison above was not made with the initial one.
    EXPECT_NE(good, before);
}

// A control with only a name keeps the defaults of a new control. In a bank, a value without a
// device takes the device of the value before it, even across entries, while a missing layer is
// not carried over from anywhere here and reads as -1.
TEST_F(DescriptionTest, LeftOutFieldsTakeDefaultsOrTheLastValueOfTheBank)
{
    makeRemote();
    const std::string text = kHead +
                             "<ctrltable name=\"T\"><ctrl><name>Only</name></ctrl><ctrl><name>Two</name>"
                             "<channel>5</channel></ctrl></ctrltable>"
                             "<bank name=\"B\"><entry ctrl=\"Only\"><value><device>Dev</device><tag>3</tag></value>"
                             "</entry><entry ctrl=\"Two\"><value><layer>L</layer><tag>4</tag></value></entry></bank>" +
                             kTail;
    ASSERT_TRUE(remote->readDescriptionText(text));
    PUniRemoteControlMap* map = remote->getControlMap();
    ASSERT_EQ(map->getControlCount(), 2);
    Entry* only = map->getControl(0);
    EXPECT_EQ(only->status, 176);
    EXPECT_EQ(only->channel, 0);
    EXPECT_EQ(only->max, 127u);
    EXPECT_EQ(only->flags, 1u);
    EXPECT_EQ(map->getControl(1)->channel, 5); // "channel" starts with "chan"
    PUniRemoteBank* bank = remote->getBank(0);
    auto* first = dynamic_cast<ValueEntry*>(bank->getEntry(0, -1));
    auto* second = dynamic_cast<ValueEntry*>(bank->getEntry(1, -1));
    // The cast gives null if the entry is missing or is not a value entry, so both pointers are
    // checked before their fields are read.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->channel, 0);
    EXPECT_EQ(first->layer, -1);
    EXPECT_EQ(second->device, first->device); // the device of the value before
    // Layers and devices are stored as indices into the bank's own name lists. "L" is the first
    // layer named in this bank and so gets 0; the device index is turned back into its name below.
    EXPECT_EQ(second->layer, 0);
    EXPECT_STREQ(bank->getDeviceName(second->device)->text(), "Dev");
}

// Each name is converted when it is read and again when it is written. The single bytes 0xE9 and
// 0x80 become two and three bytes of UTF-8 in memory, then return to one byte each in the file.
TEST_F(DescriptionTest, TextsAreWindows1252OnDiskUtf8InTheProgramAndBounded)
{
    makeRemote();
    // e-acute (0xE9) and the euro sign (0x80) in a name; a 300-byte name is cut to 256.
    const std::string longName(300, 'x');
    const std::string text = kHead + "<ctrltable name=\"T\"><ctrl><name>Caf\xE9 \x80</name></ctrl><ctrl><name>" +
                             longName + "</name></ctrl></ctrltable><bank name=\"B\"></bank>" + kTail;
    ASSERT_TRUE(remote->readDescriptionText(text));
    EXPECT_STREQ(remote->getControlMap()->getControl(0)->name.text(), "Caf\xC3\xA9 \xE2\x82\xAC");
    // The reader cuts an overlong name and carries on; the description as a whole is still
    // accepted.
    EXPECT_EQ(std::string(remote->getControlMap()->getControl(1)->name.text()).size(), 256u);
    const std::string written = remote->describe();
    EXPECT_NE(written.find("<name>Caf\xE9 \x80</name>"), std::string::npos);
    // A character Windows-1252 lacks is written as '?'.
    remote->getControlMap()->getControl(0)->name = "\xE2\x84\xA6";
    EXPECT_NE(remote->describe().find("<name>?</name>"), std::string::npos);

    // 4 MB is read; one byte more is refused before it is parsed.
    const std::string body = kHead + kTable + kBank + kTail;
    // Sizes one below, at and one above the limit show that the limit itself is still allowed.
    for (int64_t size : {kMaxRemoteDescriptionBytes - 1, kMaxRemoteDescriptionBytes, kMaxRemoteDescriptionBytes + 1}) {
        std::string padded = body;
        // The padding is blanks after the closing root tag, which the reader accepts, so the size
        // alone decides the result.
        padded.append(size_t(size) - body.size(), ' ');
        const FNPath path((dir / "big.xml").c_str(), kPathFile);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read. Binary mode keeps the byte count exact, and each turn
        // overwrites the file of the turn before.
        std::ofstream((dir / "big.xml").c_str(), std::ios::binary) << padded;
        std::string why;
        EXPECT_EQ(remote->readDescription(path, &why), size <= kMaxRemoteDescriptionBytes) << size << " " << why;
    }
    std::string why;
    // A file that cannot be opened is reported like a refused one, with false and a reason.
    EXPECT_FALSE(remote->readDescription(FNPath((dir / "missing.xml").c_str(), kPathFile), &why));
    EXPECT_FALSE(why.empty());
}

}} // namespace
} // namespace lumetra::test
