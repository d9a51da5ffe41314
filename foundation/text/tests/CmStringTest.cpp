/*
 * Tests CmString, the reference-counted object around a CmStr, and CmTokens, which walks a text
 * piece by piece. The object side covers hashing, equality, order, class records, cloning and the
 * stored form. The split tests join the two worlds: each piece becomes a CmString handed to a
 * container, and the retain counts show who owns it. The case switch of CmStr also governs
 * equality here.
 */
#include "foundation/text/CmString.h"
#include "foundation/text/CmTokens.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/tests/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The original recurrence, for the texts on which the mended hash must not differ.
int32_t unnormalisedHash(const char* text, int32_t size)
{
    // Taking the remainder at each step keeps h below size, so for 65521 the product stays under
    // 4.2 million and cannot overflow. Signed bytes can make the result negative, so this serves
    // for ASCII texts only.
    int32_t h = 0;
    for (const char* p = text; *p; ++p)
        h = (static_cast<signed char>(*p) + h * 64) % size;
    return h;
}

TEST(CmString, HashStaysInTheTable)
{
    // The first letter gives 97; then 97 * 64 + 98 = 6306, which leaves 306.
    EXPECT_EQ(CmString("ab").hash(1000), 306);
    EXPECT_EQ(CmString("").hash(1000), 0);
    EXPECT_EQ(CmString("AB").hash(1000), (66 + 65 * 64) % 1000); // case is not folded
    for (const char* ascii : {"a", "hello world", "CmString", "~~~~~~~~~~~~~~~~~~~~"})
        for (int32_t size : {1, 7, 1000, 4096, 65521})
            EXPECT_EQ(CmString(ascii).hash(size), unnormalisedHash(ascii, size)) << ascii;
    // Bytes above 0x7F are negative as signed bytes; the index still lies in the table.
    for (const char* high : {"\x80", "\xFF\xFF", "caf\x8E", "\x8A\x9A\xE9\xFF\x80"})
        for (int32_t size : {1, 2, 7, 1000, 2048}) {
            const int32_t h = CmString(high).hash(size);
            EXPECT_GE(h, 0) << high << " " << size;
            EXPECT_LT(h, size);
        }
    EXPECT_EQ(CmString("\xFF").hash(1000), 999); // -1 brought into the table
    // A table size of 0 must be answered before the remainder is taken, as dividing by zero is
    // undefined.
    EXPECT_EQ(CmString("x").hash(0), 0);
}

TEST(CmString, EqualityOrderAndKind)
{
    CmString a("abc"), b("abc"), upper("ABC");
    CmObject plain;
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&upper));
    EXPECT_FALSE(a.isEqual(&plain));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_LT(upper.compare(&a), 0);
    EXPECT_EQ(a.compare(&b), 0);
    // Neither direction is fixed for objects of different classes, but swapping the two must flip
    // the sign, or sorting a mixed list would not be consistent.
    EXPECT_EQ(a.compare(&plain), -plain.compare(&a));
    const bool saved = CmStr::isCaseSensitive();
    CmStr::setCaseSensitive(false);
    EXPECT_TRUE(a.isEqual(&upper));
    CmStr::setCaseSensitive(saved);

    EXPECT_TRUE(a.isA("FShared"));
    EXPECT_FALSE(a.isA("cmstring"));
    EXPECT_STREQ(a.getClassName(), "CmString");
    ASSERT_NE(CmString::classRecord(), nullptr);
    EXPECT_STREQ(CmString::classRecord()->getBase()->getName(), "FShared");
    EXPECT_EQ(CmString::classRecord()->getVersion(), 0);
    EXPECT_STREQ(CmTokens::classRecord()->getBase()->getName(), "CmObject");

    CmObject* made = CmString::classRecord()->createInstance();
    // The new instance comes with one reference, and the holder gives it up when the test ends.
    FAutoRelease holder(made);
    ASSERT_TRUE(made->isA("CmString"));
    EXPECT_TRUE(static_cast<CmString*>(made)->getStr().isEmpty());
}

TEST(CmString, CloneCopiesTheTextWithItsOwnCount)
{
    CmString s("text");
    // The extra references raise the count of the source; the copy must still start at 1.
    s.retain();
    s.retain();
    auto* copy = static_cast<CmString*>(s.clone());
    FAutoRelease holder(copy);
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_STREQ(copy->text(), "text");
    // Changing the source after cloning shows that the two do not share their text.
    s.getStr().assign("changed");
    EXPECT_STREQ(copy->text(), "text");

    std::ostringstream out;
    copy->printOn(out);
    EXPECT_EQ(out.str(), "text");
}

TEST(CmString, StoresItsTextInTheBinaryForm)
{
    testing::MemoryByteStream stream;
    testing::StreamOnlyArchive out(&stream, true);
    CmString("abc").write(out);
    EXPECT_EQ(stream.bytes, (std::vector<unsigned char>{0, 0, 0, 4, 'a', 'b', 'c', 0}));
    testing::StreamOnlyArchive in(&stream, false);
    CmString back;
    ASSERT_TRUE(back.read(in));
    EXPECT_STREQ(back.text(), "abc");
}

// Just enough of a container to see what split hands over: mode 2 retains what it takes.
struct FakeList {
    explicit FakeList(int mode) : mode(mode) {}
    // In mode 0 the list merely borrows its elements; in the other modes it holds a reference to
    // each and gives it back here.
    ~FakeList()
    {
        for (CmObject* e : elements)
            if (mode != 0)
                e->release();
    }
    // On refusal nothing is retained or stored, so the caller still owns the piece and has to
    // release it.
    bool add(CmObject* e)
    {
        if (refuse)
            return false;
        if (mode == 2)
            e->retain();
        elements.push_back(e);
        return true;
    }
    int32_t getCount() const { return int32_t(elements.size()); }
    std::string text(int i) const { return static_cast<CmString*>(elements[size_t(i)])->text(); }
    int mode;
    bool refuse = false;
    std::vector<CmObject*> elements;
};

TEST(CmStr, SplitAddsTrimmedPiecesAsStrings)
{
    // In mode 1 the list takes over the reference that split created. In mode 2 it adds its own,
    // so split must release the first one.
    for (int mode : {1, 2}) {
        FakeList list(mode);
        EXPECT_EQ(CmStr(" a , b ,, c ").split(list, ','), 3);
        ASSERT_EQ(list.getCount(), 3);
        EXPECT_EQ(list.text(0), "a");
        EXPECT_EQ(list.text(2), "c");
        // The list holds the only reference, whatever its mode.
        for (CmObject* e : list.elements)
            EXPECT_EQ(e->getRetainCount(), 1);
    }
    FakeList refusing(1);
    refusing.refuse = true;
    EXPECT_EQ(CmStr("x,y").split(refusing, ','), 0); // refused pieces are not leaked
}

TEST(CmStr, SplitFillsARealList)
{
    for (CmContainer::Mode mode : {CmContainer::kModeOwned, CmContainer::kModeShared}) {
        CmLinkedList list;
        // The mode is set before the list is filled, so that all pieces go in under the mode being
        // tested.
        list.setOwnershipMode(mode);
        EXPECT_EQ(CmStr(" a , b ,, c ").split(list, ','), 3);
        std::vector<std::string> pieces;
        for (int32_t i = 0; i < list.getCount(); ++i) {
            pieces.push_back(static_cast<CmString*>(list.at(i))->text());
            EXPECT_EQ(list.at(i)->getRetainCount(), 1); // the list's own, nothing more
        }
        EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST(CmTokens, TokensNeverEmpty)
{
    // A call that starts at the end of the text sets the last separator to 0. A call that skips
    // separators and then meets the end finds no token and keeps the old one: for ",,," that is
    // the initial newline, and for "tail," the comma.
    const struct {
        const char* text;
        const char* separators;
        std::vector<std::pair<std::string, char>> tokens; // token, last separator
    } cases[] = {
        {"a,,b", ",", {{"a", ','}, {"b", 0}, {"", 0}}},
        {"  one two", " ", {{"one", ' '}, {"two", 0}, {"", 0}}},
        {",,,", ",", {{"", '\n'}, {"", 0}}},
        {"", ",", {{"", 0}}},
        {"k=v;x", "=;", {{"k", '='}, {"v", ';'}, {"x", 0}, {"", 0}}},
        {"tail,", ",", {{"tail", ','}, {"", ','}, {"", 0}}},
    };
    for (const auto& c : cases) {
        CmTokens tokens(c.text);
        EXPECT_EQ(tokens.getLastSeparator(), '\n');
        for (const auto& [token, separator] : c.tokens) {
            EXPECT_EQ(std::string(tokens.next(c.separators)), token) << c.text;
            EXPECT_EQ(tokens.getLastSeparator(), separator) << c.text << " after " << token;
        }
    }
}

TEST(CmTokens, OffsetCopyAndComparison)
{
    CmTokens tokens("  one two");
    tokens.next(" ");
    // The offset rests on the separator after the token: two spaces and three letters make 5.
    // After the last token it is 9, the length of the text.
    EXPECT_EQ(tokens.getOffset(), 5);
    tokens.next(" ");
    EXPECT_EQ(tokens.getOffset(), 9);

    auto* copy = static_cast<CmTokens*>(tokens.clone());
    FAutoRelease holder(copy);
    // The clone takes over the current token but not the position.
    EXPECT_STREQ(copy->getToken().text(), "two");
    EXPECT_EQ(copy->getOffset(), 0);
    EXPECT_STREQ(copy->next(" "), "one"); // the copy starts again at the beginning
    // Equality and hash go by the source text: the copy stands after "one" and the other at the
    // end, yet they are equal.
    EXPECT_TRUE(copy->isEqual(&tokens));
    EXPECT_EQ(copy->hash(1000), tokens.getSource().hash(1000));

    CmTokens other("zzz");
    EXPECT_LT(tokens.compare(&other), 0);
    EXPECT_FALSE(tokens.isEqual(&other));

    // Without a source text the first call is already at the end, so it gives an empty token and
    // the separator 0.
    CmTokens made;
    EXPECT_STREQ(made.next(","), "");
    EXPECT_EQ(made.getLastSeparator(), 0);
}

}} // namespace
} // namespace lumetra
