/*
 * Tests the CmStr text value: editing, searching, comparing, formatting, splitting and conversion
 * to and from platform strings. A long random run checks it against std::string, with the places
 * where the two differ written out in the model, and the later tests pin single edge cases. Two
 * pieces of process-wide state matter: the case switch, which changes comparisons, searches and
 * splitting, and the translator's language, which picks the default encoding. Tests that change
 * either one restore it before they end.
 */
#include "foundation/text/CmStr.h"

#include "foundation/text/UTranslator.h"
#include "platform/textcodec/PlatformString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::string str(const CmStr& s) { return s.text(); }

// Reduces a comparison to -1, 0 or 1, so that its direction is tested and not its size.
int sign(int v) { return (v > 0) - (v < 0); }

// Restores the process-wide case switch whatever a test does.
struct CaseSwitch {
    // The initialiser reads the old setting before the body changes it, which is what lets the
    // destructor put it back.
    explicit CaseSwitch(bool on) : saved(CmStr::isCaseSensitive()) { CmStr::setCaseSensitive(on); }
    ~CaseSwitch() { CmStr::setCaseSensitive(saved); }
    bool saved;
};

// Random edits applied to a CmStr and to a std::string that follows the same rules; both
// must agree after every step. The alphabet holds bytes above 0x7F and both cases.
TEST(CmStr, AgreesWithStdStringUnderRandomEdits)
{
    const std::string alphabet = "aAbB \t\x80\xE9\xFF,";
    std::mt19937 rng(20261216);
    // Gives 0 to maxLength characters. It shares the generator with the steps below, so an added
    // or dropped draw changes the whole sequence.
    auto randomText = [&](int maxLength) {
        std::string s(size_t(rng() % (maxLength + 1)), ' ');
        for (char& c : s)
            c = alphabet[rng() % alphabet.size()];
        return s;
    };
    // The model of trim strips the six ASCII white space characters at both ends and leaves bytes
    // above 0x7F alone. A text of nothing but white space becomes empty.
    auto trimmed = [](std::string s) {
        const char* ws = " \t\n\v\f\r";
        const size_t first = s.find_first_not_of(ws);
        if (first == std::string::npos)
            return std::string();
        return s.substr(first, s.find_last_not_of(ws) - first + 1);
    };
    auto pos = [](size_t r) { return static_cast<std::string::size_type>(r); };

    CmStr value;
    std::string model;
    for (int step = 0; step < 20000; ++step) {
        const std::string arg = randomText(6);
        const int len = int(model.size());
        // Position and count both run past their valid ranges, so refused positions, the end
        // position and the negative count all come up.
        const int p = int(rng() % (len + 3)) - 1; // -1 .. len + 1
        const int n = int(rng() % 5) - 1;         // -1 .. 3
        switch (rng() % 11) {
        case 0:
            value.assign(arg.c_str());
            model = arg;
            break;
        case 1:
            value.append(arg.c_str());
            model += arg;
            break;
        case 2:
            value.insert(p, arg.c_str());
            // Inserting at the length appends; a position outside 0 to the length leaves the value
            // as it is.
            if (p >= 0 && p <= len)
                model.insert(pos(p), arg);
            break;
        case 3:
            value.replace(p, n, arg.c_str());
            // A negative count replaces nothing and one that is too large stops at the end: with 5
            // characters, position 3 and count 3, two are replaced.
            if (p >= 0 && p <= len)
                model.replace(pos(p), pos(std::clamp(n, 0, len - p)), arg);
            break;
        case 4: {
            value.erase(p, n);
            // A negative count erases to the end. Unlike replace, a count that runs past the end
            // erases nothing: with 5 characters, position 4 and count 3 reach 7, so the text
            // stays.
            const int count = n < 0 ? len - p : n;
            if (p >= 0 && p <= len && count != 0 && p + count <= len)
                model.erase(pos(p), pos(count));
            break;
        }
        case 5: {
            const CmStr part = value.mid(p, n);
            // Here a negative count means the rest of the text, and a position at or past the end
            // gives an empty part.
            const std::string expected = (p < 0 || p >= len) ? "" : model.substr(pos(p), n < 0 ? std::string::npos : pos(n));
            ASSERT_EQ(str(part), expected);
            break;
        }
        case 6: {
            // CmStr never finds the empty text, while std::string finds it at 0, so that case is
            // answered by hand here and for findLast below.
            const int32_t expected = arg.empty() ? -1 : int32_t(model.find(arg));
            ASSERT_EQ(value.find(arg.c_str()), expected == int32_t(std::string::npos) ? -1 : expected);
            const auto last = model.rfind(arg);
            ASSERT_EQ(value.findLast(arg.c_str()),
                      arg.empty() || model.empty() || last == std::string::npos ? -1 : int32_t(last));
            break;
        }
        case 7: {
            const char c = alphabet[rng() % alphabet.size()];
            const auto first = model.find(c), last = model.rfind(c);
            ASSERT_EQ(value.findChar(c), first == std::string::npos ? -1 : int32_t(first));
            ASSERT_EQ(value.findLastChar(c), last == std::string::npos ? -1 : int32_t(last));
            break;
        }
        case 8:
            // With the case switch on, both sides order bytes as unsigned, so 0xE9 comes after the
            // letters.
            ASSERT_EQ(sign(value.compare(arg.c_str())), sign(model.compare(arg))) << model << "|" << arg;
            break;
        case 9:
            value.trim();
            model = trimmed(model);
            break;
        default: {
            const CmStr copy = value + arg.c_str();
            ASSERT_EQ(str(copy), model + arg);
            // Only a to z change; the model leaves the bytes above 0x7F alone and so must toUpper.
            value.toUpper();
            for (char& c : model)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 32);
            break;
        }
        }
        // The comparison also follows the read-only steps, so a search or a copy that disturbed
        // the value would fail here.
        ASSERT_EQ(str(value), model) << "step " << step;
        ASSERT_EQ(value.length(), int32_t(model.size()));
    }
}

TEST(CmStr, EmptyValuesHoldNoBlock)
{
    // A value can be empty in two ways: without a block, or with a block whose first character is
    // the zero. Edits that remove everything must end in the first.
    CmStr s;
    EXPECT_EQ(s.block(), nullptr);
    s.assign("");
    EXPECT_EQ(s.block(), nullptr);

    s.assign("hello");
    s.erase(0, -1);
    EXPECT_EQ(s.block(), nullptr);

    s.assign("  \t ");
    s.trim();
    EXPECT_EQ(s.block(), nullptr);

    // A block holding the empty text is empty all the same.
    ASSERT_TRUE(s.setLength(4));
    ASSERT_NE(s.block(), nullptr);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.compare(""), 0);
    ASSERT_TRUE(s.setLength(0));
    EXPECT_EQ(s.block(), nullptr);

    // Without a block, block() is null but text() still gives a valid empty string.
    EXPECT_STREQ(CmStr().text(), "");
    EXPECT_TRUE(CmStr::emptyValue().isEmpty());
}

TEST(CmStr, SelfReferencesAreSafe)
{
    CmStr s("hello");
    s.append(s);
    EXPECT_EQ(str(s), "hello"); // appending a value to itself changes nothing
    s.assign(s.block());
    EXPECT_EQ(str(s), "hello");

    // Sources inside the own block survive the block being resized.
    s.assign(s.block() + 1, 3);
    EXPECT_EQ(str(s), "ell");
    // The source is the block being enlarged. A count of -1 takes all of it, so "ell" goes in
    // after its own first letter: e, ell, ll.
    s.insert(1, s.block(), -1);
    EXPECT_EQ(str(s), "eellll");
    // Four characters from index 2 replace the first two: "llll" before the remaining "llll" makes
    // eight.
    s.replace(0, 2, s.block() + 2, 4);
    EXPECT_EQ(str(s), "llllllll");
    // The value replaces its own first character: eight new letters and the seven that remain make
    // fifteen.
    s.replace(0, 1, s);
    EXPECT_EQ(str(s), "lllllllllllllll");
}

TEST(CmStr, SearchesAndParts)
{
    const CmStr hello("hello");
    EXPECT_EQ(hello.find("lo"), 3);
    EXPECT_EQ(hello.findLast("l"), 3);
    EXPECT_EQ(hello.findLastChar('o'), 4);
    EXPECT_EQ(hello.find(""), -1);
    EXPECT_EQ(hello.find("hello!"), -1);
    EXPECT_EQ(str(hello.mid(2, -1)), "llo");
    EXPECT_EQ(str(hello.mid(5, 1)), "");
    EXPECT_EQ(str(hello.mid(3, 10)), "lo");
    EXPECT_EQ(str(hello.mid(-1, 2)), "");

    // subRef moves a bad position to the nearest character, so -3 becomes 0 and 9 becomes 4, the
    // last index. A count past the end is cut, and a negative one gives length 0, where mid would
    // take the rest.
    const struct {
        int32_t position, count;
        int32_t start, length;
    } refs[] = {{-3, 2, 0, 2}, {9, 3, 4, 1}, {1, -1, 1, 0}, {2, 100, 2, 3}};
    for (const auto& r : refs) {
        const CmStrRef ref = hello.subRef(r.position, r.count);
        // The reference points into the block of hello and copies nothing, so it holds only while
        // that block stays unchanged.
        EXPECT_EQ(ref.start - hello.block(), r.start);
        EXPECT_EQ(ref.length, r.length);
        EXPECT_EQ(ref.owner, &hello);
        EXPECT_EQ(str(CmStr(ref)), std::string("hello").substr(size_t(r.start), size_t(r.length)));
    }
    EXPECT_EQ(CmStr().subRef(0, 3).length, 0);

    CaseSwitch off(false);
    EXPECT_EQ(CmStr("HeLLo").find("ll"), 2);
    EXPECT_EQ(CmStr("HeLLo").findChar('l'), 2);
    EXPECT_EQ(CmStr("HeLLo").findLastChar('l'), 3);
    EXPECT_EQ(CmStr("HeLLo").findLast("L"), 3);
}

TEST(CmStr, ComparisonsAndTheCaseSwitch)
{
    EXPECT_LT(CmStr().compare("a"), 0);
    EXPECT_GT(CmStr("a").compare(CmStr()), 0);
    EXPECT_EQ(CmStr().compare(CmStr()), 0);
    // A null text compares as the empty one. The cast selects the character pointer overload.
    EXPECT_EQ(CmStr().compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_NE(CmStr("ABC").compare("abc"), 0);
    EXPECT_GT(CmStr("\xE9").compare("e"), 0); // on: bytes compare unsigned
    {
        // The inner scope ends the switch's change before the check below that it is on again.
        CaseSwitch off(false);
        EXPECT_EQ(CmStr("ABC").compare("abc"), 0);
        // As a signed byte 0xE9 is -23, which sorts before e at 101. The order of such bytes
        // therefore depends on the switch.
        EXPECT_LT(CmStr("\xE9").compare("e"), 0); // off: the signed order
    }
    EXPECT_TRUE(CmStr::isCaseSensitive());

    // Count -1 compares the whole texts, so "hel" sorts before "hello". With count 5 the same pair
    // is equal, and count 0 makes any pair equal.
    const struct {
        const char *value, *text;
        int32_t n;
        int expected;
    } cases[] = {
        {"hello", "hel", 3, 0},   {"hel", "hello", -1, -1}, {"hello", "hel", -1, 1},
        {"hel", "hel", -1, 0},    {"hel", "hello", 5, 0},   {"abc", "abd", 3, -1},
        {"", "a", -1, -1},        {"abc", "x", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(CmStr(c.value).compareN(c.text, c.n)), c.expected) << c.value << " " << c.text;
    CaseSwitch off(false);
    EXPECT_EQ(CmStr("HELLO").compareN("hel", 3), 0);
    EXPECT_EQ(CmStr("HEL").compareN("hello", -1), -1);
}

TEST(CompareIgnoreCase, FoldsAsciiAndKeepsTheSignedOrder)
{
    // The results are exactly -1, 0 or 1, and null equals the empty text. The "[" row fixes the
    // direction of folding: 91 is below a at 97 but above A at 65, so letters must be folded to
    // lower case.
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},     {"abc", "abd", -1},  {"abd", "ABC", 1},   {"ab", "abc", -1},
        {"", "", 0},           {nullptr, "", 0},    {"a", nullptr, 1},   {"\x80", "a", -1},
        {"\xFF", "\x80", 1},   {"[", "a", -1},      {"\xC9", "\xE9", -1}, // no folding above ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareIgnoreCase(c.a, c.b), c.expected) << (c.a ? c.a : "null");
    EXPECT_EQ(compareIgnoreCaseN("abcX", "ABCy", 3), 0);
    EXPECT_EQ(compareIgnoreCaseN("abcX", "ABCy", 4), -1);
    EXPECT_EQ(compareIgnoreCaseN("a", "b", 0), 0);
}

TEST(CmStr, EditingEdges)
{
    CmStr s("abc");
    // None of these five calls may change the text: positions 4 and -1 lie outside it, erasing two
    // from index 2 runs past the end, and a count of 0 removes nothing.
    s.insert(4, "x");
    s.insert(-1, "x");
    s.erase(2, 2);
    s.erase(1, 0);
    s.replace(4, 1, "x");
    EXPECT_EQ(str(s), "abc");
    s.replace(1, 100, "Z"); // a count beyond the end stops at the end
    EXPECT_EQ(str(s), "aZ");
    s.replace(0, 2, 'q', 3);
    EXPECT_EQ(str(s), "qqq");
    // Replacing everything with nothing also gives up the block.
    s.replace(0, 3, "", 0);
    EXPECT_EQ(s.block(), nullptr);
    s.insert(0, '-', 2);
    s.append('!', 2);
    EXPECT_EQ(str(s), "--!!");
    s.replaceChar('-', '+');
    EXPECT_EQ(str(s), "++!!");
    EXPECT_EQ(str(CmStr(3, 'z')), "zzz");
    EXPECT_EQ(str(CmStr(CmStr("abcdef"), 2)), "ab");
    EXPECT_EQ(str(CmStr(CmStr("ab"), 10)), "ab");

    s.assign("Mixed 123 \xC9");
    s.toLower();
    EXPECT_EQ(str(s), "mixed 123 \xC9");
    s.toUpper();
    EXPECT_EQ(str(s), "MIXED 123 \xC9");

    // A smaller length keeps the leading characters and cuts the rest.
    ASSERT_TRUE(s.setLength(3));
    EXPECT_EQ(str(s), "MIX");

    char* block = static_cast<char*>(std::malloc(4));
    std::memcpy(block, "own", 4);
    // The value takes over the malloc block and sets the caller's pointer to null, so that it has
    // a single owner.
    s.adopt(block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(str(s), "own");

    EXPECT_EQ(str(CmStr("a") + CmStr("b")), "ab");
    EXPECT_EQ(str("a" + CmStr("b")), "ab");
    EXPECT_EQ(str(CmStr("a") + 'b'), "ab");
    EXPECT_EQ(str('a' + CmStr("b")), "ab");
}

TEST(CmStr, FormatCutsAt1023Characters)
{
    CmStr s;
    s.format("%02u-%s-%d", 7u, "x", -3);
    EXPECT_EQ(str(s), "07-x--3");
    const std::string wide(2000, 'w');
    s.format("%s", wide.c_str());
    EXPECT_EQ(s.length(), 1023);
}

TEST(CmStr, PascalTexts)
{
    // One length byte and up to 255 characters fill this exactly. A longer text is cut to 255, the
    // most that the length byte can express.
    unsigned char buffer[256];
    CmStr("abc").toPascal(buffer);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(std::memcmp(buffer + 1, "abc", 3), 0);
    CmStr().toPascal(buffer);
    EXPECT_EQ(buffer[0], 0);
    CmStr(std::string(300, 'p').c_str()).toPascal(buffer);
    EXPECT_EQ(buffer[0], 255);

    // The length byte decides where the text ends: no zero is needed, and the x after the two
    // characters is ignored.
    const unsigned char pascal[] = {2, 'h', 'i', 'x'};
    CmStr s;
    s.assignPascal(pascal);
    EXPECT_EQ(str(s), "hi");
}

TEST(CmStr, SplitPiecesAreTrimmedAndNeverEmpty)
{
    std::vector<std::string> pieces;
    // The callback is a plain function pointer, so the vector travels through the context
    // argument. Each piece comes with its length, which is what bounds the copy.
    auto collect = [](void* context, const char* text, int32_t length) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(text, size_t(length));
    };
    CmStr(" a , b ,, c ").forEachPiece(',', collect, &pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
    pieces.clear();
    CmStr(",,").forEachPiece(',', collect, &pieces);
    CmStr().forEachPiece(',', collect, &pieces);
    EXPECT_TRUE(pieces.empty());
    CaseSwitch off(false);
    // With the switch off the separator matches in either case, so the capital X splits as well.
    CmStr("oneXtwoxthree").forEachPiece('x', collect, &pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CmStr, PlatformStrings)
{
    // The reset gives the default language, under which the default encoding is Mac Roman; there
    // 0x8E is the accented e.
    UTranslator::instance().resetForTesting();
    CmStr s("caf\x8E");
    const PlatformString p = s.createCFString();
    EXPECT_EQ(p.utf8(), "caf\xC3\xA9");

    CmStr back("old");
    ASSERT_TRUE(back.assignCFString(p));
    EXPECT_EQ(str(back), "caf\x8E");

    // An empty platform string gives a value that holds a block with the empty text.
    ASSERT_TRUE(back.assignCFString(PlatformString::fromUtf8("")));
    EXPECT_NE(back.block(), nullptr);
    EXPECT_TRUE(back.isEmpty());

    // A failed conversion, from a null platform string or a character the encoding does not have,
    // must leave the old text in place.
    back.assign("kept");
    EXPECT_FALSE(back.assignCFString(PlatformString()));
    EXPECT_FALSE(back.assignCFString(PlatformString::fromUtf8("\xE6\x97\xA5"))); // not Mac Roman
    EXPECT_EQ(str(back), "kept");
    EXPECT_EQ(CmStr().createCFString().utf8(), "");

    // With the interface in Japanese the default encoding is Shift-JIS.
    UTranslator::instance().resetForTesting("jp");
    EXPECT_EQ(CmStr::resolveEncoding(kEncodingDefault), kEncodingShiftJisX0213);
    ASSERT_TRUE(back.assignCFString(PlatformString::fromUtf8("\xE6\x97\xA5")));
    EXPECT_EQ(str(back), "\x93\xFA");
    EXPECT_EQ(CmStr("\x93\xFA").createCFString().utf8(), "\xE6\x97\xA5");
    // A named encoding overrides the default: read as Mac Roman, the same two bytes are two
    // separate characters.
    EXPECT_EQ(CmStr("\x93\xFA").createCFString(kEncodingMacRoman).utf8(), "\xC3\xAC\xCB\x99");
    // The translator is shared by the process, so the language is reset and the default encoding
    // checked once more.
    UTranslator::instance().resetForTesting();
    EXPECT_EQ(CmStr::resolveEncoding(kEncodingDefault), kEncodingMacRoman);
}

TEST(CmStr, PrintsItsCharacters)
{
    std::ostringstream out;
    CmStr("x\xE9").printOn(out);
    CmStr().printOn(out);
    EXPECT_EQ(out.str(), "x\xE9");
}

}} // namespace
} // namespace lumetra
