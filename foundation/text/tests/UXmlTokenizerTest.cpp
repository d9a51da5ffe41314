/*
 * Runs the tokenizer over small documents and compares the events, the result and the error text.
 * The recorder logs one line per event and calls parse again for the content of an element, so
 * nested elements become nested calls and a failure travels outward through the results. A helper
 * wraps one document: it parses at document level with a null name and then hands out result, log
 * and error. The tests go from ordinary events through entities and errors to the size and depth
 * limits.
 */
#include "foundation/text/UXmlTokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Logs every event as one line and parses each element's content in turn, as the
// translation reader does.
class Recorder : public UXmlTokenizer {
public:
    using UXmlTokenizer::UXmlTokenizer;
    std::string log;

    bool onText(const char* text) override
    {
        log += "text[" + std::string(text) + "]\n";
        return true;
    }
    bool onComment(const char* text) override
    {
        log += "comment[" + std::string(text) + "]\n";
        return true;
    }
    bool onProcessingInstruction(const char* text) override
    {
        log += "pi[" + std::string(text) + "]\n";
        return true;
    }
    bool onStartTag(const char* name, bool isEmpty, int32_t count, const char* const* names,
                    const char* const* values) override
    {
        log += std::string(isEmpty ? "empty " : "start ") + name;
        for (int32_t i = 0; i < count; ++i)
            log += std::string(" ") + names[i] + "=" + values[i];
        log += "\n";
        // An empty element has no content and no end tag, so a nested parse would swallow what
        // follows it.
        if (isEmpty)
            return true;
        // parse gets a copy, so the name for the end tag and the log does not hang on the
        // tokenizer's own memory during nested parsing.
        std::string own(name);
        bool done = parse(own.c_str());
        log += "end " + own + "\n";
        return done;
    }
};

struct Outcome {
    bool result;
    std::string log;
    std::string error;
};

Outcome run(const std::string& document)
{
    Recorder tokenizer(document.data(), static_cast<int32_t>(document.size()));
    bool result = tokenizer.parse(nullptr);
    const char* error = tokenizer.getErrorText();
    return {result, tokenizer.log, error ? error : ""};
}

TEST(UXmlTokenizerTest, EventsOfADocument)
{
    // White space between the top-level items raises no event, while the text inside the element
    // keeps its leading blanks. Both quote styles and blanks around the equals sign are accepted.
    Outcome r = run("<?xml version=\"1.0\"?>\r\n<!-- a - comment -->\n"
                "<a x = 'one' y=\"two\" >  lead &amp; &#65;&#x42;<b/><1c/></a>\t\n");
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.log, "pi[xml version=\"1.0\"]\n"
                     "comment[ a - comment ]\n"
                     "start a x=one y=two\n"
                     "text[  lead & AB]\n"
                     "empty b\n"
                     "empty 1c\n"
                     "end a\n");
}

TEST(UXmlTokenizerTest, WhiteSpaceAloneIsNoTextAndAZeroByteEndsTheData)
{
    // The count of 12 covers 3 + 4 + 4 characters and the literal's own terminating zero. The open
    // b element behind the zeros would make the parse fail if it were read.
    std::string document("<a>\r\n\t </a>", 12);
    document += std::string(1, '\0') + "<b>";
    Outcome r = run(document);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.log, "start a\nend a\n");
}

TEST(UXmlTokenizerTest, EntitiesOfTheTable)
{
    struct Case {
        const char* reference;
        uint8_t byte;
    } cases[] = {
        {"&excl;", '!'},   {"&tilde;", '~'},    {"&bsol;", '\\'},   {"&curren;", 0xDB},
        {"&nbsp;", 0xFF},  {"&half;", 0xFF},    {"&frac12;", 0xFF}, {"&eacute;", 0x8E},
        {"&Auml;", 0x80},  {"&yuml;", 0xD8},    {"&szlig;", 0xA7},  {"&copy;", 0xA9},
        {"&THORN;", 0xFF}, {"&unknown;", '?'},  {"&AMP;", '?'},     {"&#233;", 0xE9},
        {"&#x1e9;", 0xE9}, {"&#xE9;", 0xE9},    {"&;", '?'},
    };
    // The name eacute gives the Mac Roman 0x8E, while numeric references keep their low byte:
    // 0x1e9 becomes 0xE9. An unknown name, a name in the wrong case and an empty name give a
    // question mark.
    for (const Case& c : cases) {
        Outcome r = run(std::string("<a>") + c.reference + "</a>");
        EXPECT_TRUE(r.result) << c.reference;
        EXPECT_EQ(r.log, "start a\ntext[" + std::string(1, static_cast<char>(c.byte)) + "]\nend a\n")
            << c.reference;
    }
    EXPECT_EQ(xmlEntityByte("curren"), 0xDB);
    EXPECT_EQ(xmlEntityByte("Curren"), '?');
}

TEST(UXmlTokenizerTest, EveryError)
{
    // Result and error are separate: an element left open at the end fails without an error text,
    // and a bad reference at document level sets one although parse returns true.
    struct Case {
        std::string document;
        bool result;
        const char* error;
    } cases[] = {
        {"<-a/>", false, "Name is not legal"},
        {"<a " + std::string(32000, 'n') + "='1'/>", false, "Name too long"},
        {"</a>", false, "Non expected end tag"},
        {"<a></b>", false, "Non expected end tag"},
        {"<a></->", false, "Non expected end tag"},
        {"<a></a", false, "syntax error at end tag"},
        {"<a></a x>", false, "syntax error at end tag"},
        {"<!DOCTYPE a>", false, "Non supported '<!' tag"},
        {"<!-", false, "Non supported '<!' tag"},
        {"<!--" + std::string(32000, 'c') + "-->", false, "Too long comment"},
        {"<!-- open --", false, "Non closed comment"},
        {"<?" + std::string(32000, 'p') + "?>", false, "Too long processing instruction"},
        {"<?xml ?", false, "Non closed processing instruction ( '<? ... ?>')"},
        {"<a/><b>", false, ""},
        {"<a x/>", false, "Attribute field not valid"},
        {"<a x=1/>", false, "Attribute value invalid"},
        {"<a x='" + std::string(31994, 'v') + "'/>", false, "Attribute value too long"},
        {"<a x='&amp'/>", false, "Bad token encountered"},
        {"<a>&#65</a>", false, "Bad token encountered"},
        {"<a>&#X41;</a>", false, "Bad token encountered"}, // only a lower-case x is hexadecimal
        {"<a>" + std::string(31998, 't') + "</a>", false, "Char Data too long"},
        // At document level a failing text ends the parse as read so far.
        {"top &amp", true, "Bad token encountered"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.document);
        EXPECT_EQ(r.result, c.result) << c.document.substr(0, 40);
        EXPECT_EQ(r.error, c.error) << c.document.substr(0, 40);
    }

    std::string many = "<a";
    for (int i = 0; i < 65; ++i)
        many += " n" + std::to_string(i) + "='v'";
    EXPECT_EQ(run(many + "/>").error, "Too many attribute/value pairs");
    // Cuts off the last pair, n64, which leaves 64 pairs, the most that are accepted.
    many.resize(many.rfind(' '));
    Outcome limit = run(many + "/>");
    EXPECT_TRUE(limit.result);
    EXPECT_EQ(limit.error, "");
}

TEST(UXmlTokenizerTest, LimitsJustInside)
{
    // A comment or instruction of 32000 bytes overflows, one fewer fits with its terminator.
    // Text and values keep 3 bytes free; a value follows the element and attribute names.
    EXPECT_EQ(run("<!--" + std::string(31999, 'c') + "-->").error, "");
    EXPECT_EQ(run("<?" + std::string(31999, 'p') + "?>").error, "");
    EXPECT_EQ(run("<a>" + std::string(31997, 't') + "</a>").error, "");
    // 3 bytes stay free and the names a and x take 2 each with their terminators, so 32000 - 3 - 4
    // = 31993 fit.
    EXPECT_EQ(run("<a x='" + std::string(31993, 'v') + "'/>").error, "");
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_EQ(run("<" + std::string(31999, 'n') + "/>").error, "");
#pragma GCC diagnostic pop
}

TEST(UXmlTokenizerTest, DeepNestingFailsCleanly)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Each level is a nested parse call through onStartTag, so without the depth limit this input
    // could use up the stack.
    Outcome r = run(deep);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.error, "Elements nested too deeply");

    std::string fits;
    // Starting at 1 gives kMaxDepth - 1 elements inside the document-level parse.
    for (int i = 1; i < UXmlTokenizer::kMaxDepth; ++i)
        fits += "<a>";
    for (int i = 1; i < UXmlTokenizer::kMaxDepth; ++i)
        fits += "</a>";
    EXPECT_TRUE(run(fits).result);
}

TEST(UXmlTokenizerTest, NullAndZeroTerminatedData)
{
    Recorder none(nullptr, 0);
    EXPECT_TRUE(none.parse(nullptr));
    // A size of 0 with data means that the text runs to its terminating zero.
    Recorder terminated("<a>x</a>", 0);
    EXPECT_TRUE(terminated.parse(nullptr));
    EXPECT_EQ(terminated.log, "start a\ntext[x]\nend a\n");
}

}} // namespace
} // namespace lumetra
