/*
 * Runs documents held in memory through the XML reader and compares the callbacks, kept as one
 * text log, with the expected log, together with the status and the line count. A typical reader
 * test calls read, which wraps the bytes with streamOf, parses them with a Recorder and copies the
 * result into an Outcome. The token test calls nextToken directly through a small subclass, and
 * the buffer limit test adds guard bytes behind the recorder. The writer tests compare the exact
 * bytes written, and one of them feeds those bytes back to the reader.
 */
#include "persistence/xml/FXmlReader.h"

#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The caller owns the reference that comes with the new stream and releases it once a reader holds
// its own.
FMemoryStream* streamOf(const std::string& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position behind the last byte, so without the rewind a reader would find
    // the end of the input at once.
    stream->rewind();
    return stream;
}

// Logs every event as one line.
class Recorder : public FXmlReader {
public:
    Recorder(FStream* stream, bool buffered) : FXmlReader(stream, buffered) {}
    std::string log;
    // Start tags of this name parse their own content, as subclasses do.
    std::string recurseInto;
    // A plain name refuses that start tag; a name with a leading slash, such as "/b", refuses the
    // end tag instead.
    std::string refuse;

    bool startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context) override
    {
        log += std::string(isEmpty ? "empty " : "start ") + name;
        for (int32_t i = 0; i < attributes.getCount(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            log += std::string(" ") + attribute->name.text() + "=" + attribute->value.text();
        }
        log += "\n";
        // Checked after logging, so a refused element still leaves its "start" or "empty" line in
        // the log.
        if (refuse == name)
            return false;
        // An empty element has no content or end tag of its own for a nested parse to consume, so
        // it never recurses.
        if (!isEmpty && recurseInto == name) {
            bool inner = parse(context);
            // This line follows the element's own "end" line, because parse returns only after
            // that end tag; its place in the log shows where the nested call stopped. A failed
            // inner parse is passed on as false, which stops the outer one too.
            log += std::string("back ") + name + (inner ? "" : " failed") + "\n";
            return inner;
        }
        return true;
    }
    bool endElement(const char* name, void*) override
    {
        log += std::string("end ") + name + "\n";
        return refuse != std::string("/") + name;
    }
    // The piece is copied by its length and not up to a zero byte. The call with length 0 gets its
    // own line, so the log shows where a run of text ends.
    void characters(const char* text, int32_t length, void*) override
    {
        log += length == 0 ? std::string("text-end\n") : "text[" + std::string(text, static_cast<size_t>(length)) + "]\n";
    }
    void comment(const char* text, void*, bool isLast) override
    {
        log += std::string(isLast ? "comment-last[" : "comment[") + text + "]\n";
    }
};

// What remains of a parse once the reader is gone. The line is the raw count of line ends,
// starting at 0.
struct Outcome {
    bool result;
    int32_t status;
    std::string log;
    int32_t line;
};

Outcome read(const std::string& document, int32_t options = 0, const std::string& recurseInto = "",
             const std::string& refuse = "", bool buffered = true)
{
    FMemoryStream* stream = streamOf(document);
    Recorder reader(stream, buffered);
    // The reader took its own reference in its constructor, so this gives up only the one from
    // streamOf. Releasing before the reader exists would leave it with a dead stream.
    stream->release();
    reader.setOptions(options);
    reader.recurseInto = recurseInto;
    reader.refuse = refuse;
    bool result = reader.parse(nullptr);
    return {result, reader.getStatus(), reader.log, reader.getLine()};
}

TEST(FXmlReaderTest, ElementsAttributesAndText)
{
    Outcome r = read("<a x='1' y='&lt;&#65;&#x42;'/>");
    EXPECT_TRUE(r.result);
    // The value decodes piece by piece: &lt; gives '<', decimal 65 gives 'A' and hexadecimal 42
    // gives 'B'. Text, as in the next case, keeps its entities as written.
    EXPECT_EQ(r.log, "empty a x=1 y=<AB\n");

    r = read("<a>x &amp; y</a>");
    EXPECT_EQ(r.log, "start a\ntext[x &amp; y]\ntext-end\nend a\n");

    // Leading blanks and line ends are no text; a '<' before a blank stays text.
    r = read("<?xml version=\"1.0\" encoding='UTF-8'?>\r\n<root>\n  a < b<b/>\n</root>\n");
    EXPECT_TRUE(r.result);
    // Text is read up to the next '<', so "a " is one piece. The '<' before a blank opens no tag
    // and begins a second piece, "< b", and the single text-end follows only when <b/> really
    // starts a tag.
    EXPECT_EQ(r.log, "start root\ntext[a ]\ntext[< b]\ntext-end\nempty b\nend root\n");
    // The CR LF after the declaration counts once; the three single line feeds bring the count to
    // 4.
    EXPECT_EQ(r.line, 4);

    // Both readers see the same events; the unbuffered one reads byte by byte.
    std::string document = "<list n = \"2\" >\n\t<item v=\"&quot;q&apos;&amp;&gt;&nbsp;&copy;&#x41;\"/>\n</list>";
    Outcome buffered = read(document);
    Outcome unbuffered = read(document, 0, "", "", false);
    // The literal is split after \xA9 because the compiler would otherwise take the following 'A'
    // as another hexadecimal digit of the escape.
    EXPECT_EQ(buffered.log, "start list n=2\nempty item v=\"q'&> \xA9" "A\nend list\n");
    EXPECT_EQ(unbuffered.log, buffered.log);
}

TEST(FXmlReaderTest, EntitiesInValues)
{
    // An entity that cannot be decoded is kept as written and does not fail the parse. For the
    // numeric cases, 321 is hexadecimal 141, and 321 - 256 = 65, the code of 'A'.
    struct Case {
        const char* value;
        const char* decoded;
    } cases[] = {
        {"&unknown;", "&unknown;"}, // stays as written
        {"&#0;", "&#0;"},           // no byte results
        {"&#x;", "&#x;"},
        {"&#321;", "A"},            // the low 8 bits
        {"&#x141;", "A"},
        {"&ltx;", "<"},             // names compare by their start
        {"a&amp;&amp;b", "a&&b"},
        {"&&amp;", "&&"},           // the first '&' finds the ';' but no name
    };
    for (const Case& c : cases) {
        Outcome r = read(std::string("<a v='") + c.value + "'/>");
        EXPECT_EQ(r.log, std::string("empty a v=") + c.decoded + "\n") << c.value;
    }
}

// Held in a signed char, 0xFF would turn into -1, the very value getChar answers at the end of the
// input. The byte is tried in a value and in text.
TEST(FXmlReaderTest, ByteFFIsACharacterNotTheEnd)
{
    Outcome r = read("<a v='\xFF'>\xFF</a>");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.log, "start a v=\xFF\ntext[\xFF]\ntext-end\nend a\n");
}

TEST(FXmlReaderTest, SkippedConstructs)
{
    // The '>' inside the quoted entity value must not end the declaration, and neither "<not>" nor
    // the "]]" followed by a blank may end the CDATA section.
    Outcome r = read("<!DOCTYPE root [\n<!ENTITY x \"a>b\">\n]>\n<root><![CDATA[ <not> ]] \n ]]><!-- c --></root>");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.log, "start root\nend root\n");
    // Line ends inside skipped constructs count as well: two within the declaration, one after it
    // and one in the CDATA section.
    EXPECT_EQ(r.line, 4);

    // Comments, nested ones whole, pieces of 4094 bytes when reported.
    r = read("<a><!-- one -- two <!-- inner --> end --></a>", FXmlReader::kReportComments);
    // A "--" alone ends nothing, and the inner "-->" closes only the inner comment, whose marks
    // stay in the reported text.
    EXPECT_EQ(r.log, "start a\ncomment-last[ one -- two <!-- inner --> end ]\nend a\n");
    r = read("<!----><a/>", FXmlReader::kReportComments);
    // A comment without content causes no call at all, not even one for a last, empty piece.
    EXPECT_EQ(r.log, "empty a\n");

    std::string body(4094 + 10, 'c');
    r = read("<!--" + body + "-->", FXmlReader::kReportComments);
    EXPECT_EQ(r.log, "comment[" + std::string(4094, 'c') + "]\ncomment-last[" + std::string(10, 'c') + "]\n");
    r = read("<!--" + std::string(4094, 'c') + "-->", FXmlReader::kReportComments);
    // A comment of exactly one full piece comes as the last piece, with no empty one after it. The
    // reader therefore has to know whether more follows before it hands over a full piece.
    EXPECT_EQ(r.log, "comment-last[" + std::string(4094, 'c') + "]\n");
}

// Each document fails for one reason, with its nearest valid neighbour beside it where a limit is
// involved: a name of 47 bytes passes and one of 48 does not. "</ab>" must not close "a" merely
// because the names begin alike, and the '>' within the brackets of a DOCTYPE does not end it.
TEST(FXmlReaderTest, StatusOfEveryFailure)
{
    struct Case {
        std::string document;
        int32_t status;
    } cases[] = {
        {"<a></b>", 1},
        {"<a></ab>", 1},
        {"</a>", 1},
        {"<a></a >", 1},
        {"<a x='1' y>", 1},
        {"<a x=1>", 1},
        {"<a x='1' / >", 1},
        {"<!x>", 1},
        {"<?xml version='1.0'\n?>", 1},
        {"<?xml ?x>", 1},
        {"<a " + std::string(48, 'n') + "='v'/>", 1},
        {"<a " + std::string(47, 'n') + "='v'/>", 0},
        {"<a v='" + std::string(2048, 'v') + "'/>", 1},
        {"<a v='" + std::string(2047, 'v') + "'/>", 0},
        {"<a v='&amp'/>", 1},
        {"<" + std::string(4096, 'n') + ">", 1},
        {"< a>", 1},
        {"<a>text", 3},
        {"<!-- open", 3},
        {"<![CDATA[ open", 3},
        {"<!DOCTYPE a [ > ", 3},
        {"<a>", 0}, // elements still open at the end are no error
    };
    for (const Case& c : cases) {
        Outcome r = read(c.document);
        EXPECT_EQ(r.status, c.status) << c.document.substr(0, 60);
        EXPECT_EQ(r.result, c.status == 0) << c.document.substr(0, 60);
    }
    // A callback that answers false gives kRefused, for a start tag as well as for an end tag.
    EXPECT_EQ(read("<a><b/></a>", 0, "", "b").status, 2);
    EXPECT_EQ(read("<a><b></b></a>", 0, "", "/b").status, 2);
}

TEST(FXmlReaderTest, InputCutOffInsideATokenFails)
{
    // Some inputs, such as "<a ", stop after a complete token but before the tag is closed. The
    // end must be noticed there too, not only in the middle of a token.
    const char* cutOff[] = {"<", "<a", "<a ", "<a x", "<a x=", "<a x='1", "<a /", "<a></a", "</a", "</",
                            "<a><", "<?xml", "<?xml v='1' ?", "<!", "<!-", "<![CDATA", "<!DOCT"};
    for (const char* document : cutOff) {
        Outcome r = read(document);
        EXPECT_EQ(r.status, FXmlReader::kUnexpectedEnd) << document;
        EXPECT_FALSE(r.result) << document;
        // The byte-by-byte reader ends the same way.
        EXPECT_EQ(read(document, 0, "", "", false).status, FXmlReader::kUnexpectedEnd) << document;
    }
    // Between tokens the end of the input is the end of the document.
    for (const char* document : {"<a>", "<a/>", "<a></a>", "<a>\n", "<?xml v='1'?>"}) {
        Outcome r = read(document);
        EXPECT_EQ(r.status, 0) << document;
        EXPECT_TRUE(r.result) << document;
    }
}

// Fills the token buffer exactly and beyond; the fields right behind the reader's own, as
// every subclass has, must survive.
class GuardedRecorder : public Recorder {
public:
    using Recorder::Recorder;
    // The token buffer is the last member of FXmlReader, so bytes written past it would run into
    // the fields of the derived classes.
    char guard[16] = {'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g'};
    bool guardIntact() const
    {
        for (char c : guard)
            if (c != 'g')
                return false;
        return true;
    }
};

// The buffer holds 4096 bytes, and each group steps across that edge. "<" and 4095 name bytes just
// fit; an end tag adds three bytes, so 4093 + 3 = 4096 fits and 4094 does not. "k", 4091 blanks
// and "='v'" also make 4096. For values the limit is 2047 as written: 2042 + 5 for "&amp;" passes,
// 2043 + 5 fails.
TEST(FXmlReaderTest, TokensAtTheBufferLimit)
{
    auto name = [](size_t length) { return std::string(length, 'n'); };
    // Start tags hold "<" and the name; end tags "</", the name and ">"; attribute tokens
    // the name part, "=" and the quoted value (blanks before "=" count).
    struct Case {
        std::string document;
        int32_t status;
        std::string log;
    } cases[] = {
        {"<" + name(4094) + ">", 0, "start " + name(4094) + "\n"},
        {"<" + name(4095) + ">", 0, "start " + name(4095) + "\n"},
        {"<" + name(4096) + ">", 1, ""},
        {"<" + name(4094) + "/>", 0, "empty " + name(4094) + "\n"},
        {"<" + name(4095) + "/>", 0, "empty " + name(4095) + "\n"},
        {"<" + name(4096) + "/>", 1, ""},
        {"<" + name(4092) + "></" + name(4092) + ">", 0, "start " + name(4092) + "\nend " + name(4092) + "\n"},
        {"<" + name(4093) + "></" + name(4093) + ">", 0, "start " + name(4093) + "\nend " + name(4093) + "\n"},
        {"<" + name(4094) + "></" + name(4094) + ">", 1, "start " + name(4094) + "\n"},
        {"<a k" + std::string(4090, ' ') + "='v'/>", 0, "empty a k=v\n"},
        {"<a k" + std::string(4091, ' ') + "='v'/>", 0, "empty a k=v\n"},
        {"<a k" + std::string(4092, ' ') + "='v'/>", 1, ""},
        {"<a " + name(46) + "='v'/>", 0, "empty a " + name(46) + "=v\n"},
        {"<a " + name(47) + "='v'/>", 0, "empty a " + name(47) + "=v\n"},
        {"<a " + name(48) + "='v'/>", 1, ""},
        {"<a v='" + name(2046) + "'/>", 0, "empty a v=" + name(2046) + "\n"},
        {"<a v='" + name(2047) + "'/>", 0, "empty a v=" + name(2047) + "\n"},
        {"<a v='" + name(2048) + "'/>", 1, ""},
        // Entities count as written, before decoding.
        {"<a v='" + name(2041) + "&amp;'/>", 0, "empty a v=" + name(2041) + "&\n"},
        {"<a v='" + name(2042) + "&amp;'/>", 0, "empty a v=" + name(2042) + "&\n"},
        {"<a v='" + name(2043) + "&amp;'/>", 1, ""},
        {"<a v='" + name(2041) + "&#x41;'/>", 0, "empty a v=" + name(2041) + "A\n"},
        {"<a v='" + name(2042) + "&#x41;'/>", 1, ""},
        // Text comes in pieces of the buffer's size.
        {"<a>" + name(4095) + "</a>", 0, "start a\ntext[" + name(4095) + "]\ntext-end\nend a\n"},
        {"<a>" + name(4096) + "</a>", 0, "start a\ntext[" + name(4096) + "]\ntext-end\nend a\n"},
        {"<a>" + name(4097) + "</a>", 0, "start a\ntext[" + name(4096) + "]\ntext[n]\ntext-end\nend a\n"},
    };
    for (const Case& c : cases) {
        // The two readers fetch bytes differently, in blocks or one at a time, yet must agree on
        // status and log at every limit.
        for (bool buffered : {true, false}) {
            FMemoryStream* stream = streamOf(c.document);
            GuardedRecorder reader(stream, buffered);
            stream->release();
            bool result = reader.parse(nullptr);
            EXPECT_EQ(reader.getStatus(), c.status) << c.document.size() << " bytes, buffered " << buffered;
            EXPECT_EQ(result, c.status == 0) << c.document.size();
            EXPECT_EQ(reader.log, c.log) << c.document.size();
            EXPECT_TRUE(reader.guardIntact()) << c.document.size();
        }
    }

    // Reported comments come in pieces of 4094 bytes.
    for (size_t length : {4093, 4094, 4095}) {
        Outcome r = read("<!--" + name(length) + "-->", FXmlReader::kReportComments);
        std::string expected = length <= 4094 ? "comment-last[" + name(length) + "]\n"
                                              : "comment[" + name(4094) + "]\ncomment-last[n]\n";
        EXPECT_EQ(r.log, expected) << length;
    }
}

TEST(FXmlReaderTest, MessagesAndLines)
{
    FMemoryStream* stream = streamOf("<a>\n<b>\r\n</c>");
    FXmlReader reader(stream, true);
    stream->release();
    EXPECT_STREQ(reader.getErrorText(), "");
    EXPECT_FALSE(reader.parse(nullptr));
    EXPECT_FALSE(reader.parse(nullptr)); // the first failure stays
    EXPECT_STREQ(reader.getErrorText(), "Xml data malformed!");
    CmStr line;
    reader.getLineText(line);
    // Two line ends were read, as CR LF counts once, and the text counts lines from 1.
    EXPECT_STREQ(line.text(), "Line 3");
    // The wrong end tag has already taken "b" off the open elements by the time the mismatch is
    // reported, so its parent is now the innermost.
    EXPECT_STREQ(reader.getCurrentElementName(), "a");

    const char* messages[] = {"", "Xml data malformed!", "Unexpected tag or invalid attributes!",
                              "Unexpected end of file!", "Not enough actual attributes in tag!",
                              "Unexpected Tag!", ""};
    // Runs one past the last known code, to show that an unknown status gives an empty text.
    for (int32_t status = 0; status <= 6; ++status) {
        reader.setStatus(status);
        EXPECT_STREQ(reader.getErrorText(), messages[status]);
    }
}

TEST(FXmlReaderTest, NestedParseReturnsAfterItsElement)
{
    Outcome r = read("<doc><part n='1'><x/><y>t</y></part><after/></doc>", 0, "part");
    EXPECT_TRUE(r.result);
    // The inner parse handles x, y and the end of part; the outer one then goes on with after,
    // neither skipping nor repeating a tag.
    EXPECT_EQ(r.log, "start doc\nstart part n=1\nempty x\nstart y\ntext[t]\ntext-end\nend y\nend part\n"
                     "back part\nempty after\nend doc\n");
}

// The input nests 100000 deep against a limit of 1024.
TEST(FXmlReaderTest, DeepNestingFailsCleanly)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ(read(deep).status, 1);
    // Callbacks that recurse for every element stop at the same limit.
    Outcome r = read(deep, 0, "a");
    // As the nested calls unwind, each callback answers false, but the status must stay 1 from the
    // depth limit and not become 2 for a refusal.
    EXPECT_EQ(r.status, 1);
}

// The token kinds as a subclass sees them.
class Tokens : public FXmlReader {
public:
    using FXmlReader::FXmlReader;
    // Makes the protected nextToken callable. The length goes in as the room in the buffer and
    // comes back as the token's size; the end, an error and a plain ">" give an empty string here,
    // whatever the buffer holds.
    std::string next(bool inTag, int32_t& kind)
    {
        char buffer[kTokenSize];
        int32_t length = kTokenSize;
        kind = nextToken(buffer, length, inTag);
        return kind >= 2 && kind != 6 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }
};

// The flag inTag tells whether the reader stands between a tag's name and its close. A start tag
// token stops before '/', which the next call reads as "/>". Blanks before '=' are kept and those
// after it dropped. CR and LF pair in either order, but two equal bytes are two line ends.
TEST(FXmlReaderTest, TokenKinds)
{
    struct Case {
        const char* input;
        bool inTag;
        int32_t kind;
        const char* text;
    } cases[] = {
        {"", false, 0, ""},
        {"<name attr", false, 2, "<name"},
        {"<a/>", false, 2, "<a"},
        {"</name>", false, 3, "</name>"},
        {"</na me>", false, 1, ""},
        {"</name", false, 0, ""},
        {"/>", true, 4, "/>"},
        {"/x", true, 1, ""},
        {"k = 'v v'", true, 5, "k ='v v'"},
        {"k=\"v'\"", true, 5, "k=\"v'\""},
        {"k=v", true, 1, ""},
        {">", true, 6, ""},
        {"some text<b>", false, 7, "some text"},
        {"\r\n\r", false, 8, "\r\n"},
        {"\n\r", false, 8, "\n\r"},
        {"\n\n", false, 8, "\n"},
        {" \t x", true, 9, " \t "},
        {"<?xml version", false, 10, "<?xml"},
        {"?>", true, 11, "?>"},
        {"?x", true, 1, ""},
        {"<!--x", false, 12, "<!--"},
        {"<![CDATA[x", false, 14, "<![CDATA["},
        {"<!doctype x", false, 16, "<!doctype"},
        {"<!x", false, 1, ""},
    };
    for (const Case& c : cases) {
        FMemoryStream* stream = streamOf(c.input);
        Tokens reader(stream, true);
        stream->release();
        int32_t kind = -1;
        std::string text = reader.next(c.inTag, kind);
        EXPECT_EQ(kind, c.kind) << c.input;
        EXPECT_EQ(text, c.text) << c.input;
    }
}

// 8197 bytes make two full pieces and one of five, and text-end comes once for the whole run.
TEST(FXmlReaderTest, TextLongerThanTheBufferComesInPieces)
{
    std::string text(4096 * 2 + 5, 't');
    Outcome r = read("<a>" + text + "</a>");
    EXPECT_EQ(r.log, "start a\ntext[" + std::string(4096, 't') + "]\ntext[" + std::string(4096, 't') + "]\ntext[ttttt]\n"
                     "text-end\nend a\n");
}

TEST(FXmlWriterTest, LinesTabsAndEscapes)
{
    FMemoryStream stream;
    FXmlWriter writer(&stream, FXmlWriter::kEscapeValues | FXmlWriter::kSkipEmptyValues);
    CmArray attributes(0, 10);
    attributes.setOwnershipMode(CmContainer::kModeOwned);
    attributes.add(new FXmlAttribute("v", "a<b>&\"c\""));
    attributes.add(new FXmlAttribute("empty", ""));
    EXPECT_TRUE(writer.startElement("list", nullptr, false));
    EXPECT_TRUE(writer.startElement("item", &attributes, true));
    EXPECT_TRUE(writer.startElement("note", nullptr, false));
    // The empty item opened no level, so only list and note count and both lines get two tabs.
    EXPECT_TRUE(writer.writeText("one\ntwo"));
    EXPECT_FALSE(writer.endElement("list")); // not the innermost
    EXPECT_TRUE(writer.endElement("note"));
    // An empty text succeeds without writing anything, so no line of bare tabs appears in the
    // output.
    EXPECT_TRUE(writer.writeLine("", 3));
    EXPECT_TRUE(writer.endElement("list"));
    // The earlier refused call left list open; now it has been closed and no element is left to
    // end.
    EXPECT_FALSE(writer.endElement("list"));
    std::string written(reinterpret_cast<const char*>(stream.getBuffer()), static_cast<size_t>(stream.getSize()));
    EXPECT_EQ(written, "<list>\r\n"
                       "\t<item v=\"a&lt;b&gt;&amp;&quot;c&quot;\"/>\r\n"
                       "\t<note>\r\n"
                       "\t\tone\r\n"
                       "\t\ttwo\r\n"
                       "\t</note>\r\n"
                       "</list>\r\n");

    // Without options values go out as they are, empty ones included; the reader reads
    // escaped values back.
    FMemoryStream plain;
    FXmlWriter raw(&plain, 0);
    EXPECT_TRUE(raw.startElement("item", &attributes, true));
    std::string rawText(reinterpret_cast<const char*>(plain.getBuffer()), static_cast<size_t>(plain.getSize()));
    EXPECT_EQ(rawText, "<item v=\"a<b>&\"c\"\" empty=\"\"/>\r\n");

    stream.rewind();
    Recorder reader(&stream, true);
    EXPECT_TRUE(reader.parse(nullptr));
    // The text comes back with the writer's line ends and tabs: blanks before "one" are dropped,
    // but those after it belong to the run.
    EXPECT_EQ(reader.log, "start list\nempty item v=a<b>&\"c\"\nstart note\ntext[one\r\n\t\ttwo\r\n\t]\ntext-end\n"
                          "end note\nend list\n");
}

// The first tag takes 6 bytes with its CR LF and leaves 4 of the 10; the second needs 11.
TEST(FXmlWriterTest, AFullStreamIsReported)
{
    char block[10];
    FMemoryStream stream(block, sizeof block);
    FXmlWriter writer(&stream, 0);
    EXPECT_TRUE(writer.startElement("a", nullptr, true));
    EXPECT_FALSE(writer.startElement("longer", nullptr, true));
}

}} // namespace
} // namespace lumetra
