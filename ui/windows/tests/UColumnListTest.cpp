#include "ui/windows/UColumnList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/containers/CmBitSet.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/tests/ArchiveBytes.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::be16;
using test::be32;
using test::Bytes;
using test::operator+;

// Records the list's flags as each announcement reaches it.
class Listener : public CmObject {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        EXPECT_EQ(hint, UColumnList::kChangedHint);
        flags.push_back(static_cast<UColumnList*>(sender)->getFlags());
    }
    std::vector<uint16_t> flags;
};

// Columns of the widths given, numbered in order; a negative width makes a hidden one.
UColumnList* makeList(std::initializer_list<int32_t> widths, uint16_t flags = UColumnList::kMovable |
                                                                               UColumnList::kHideable)
{
    auto* list = new UColumnList(flags);
    int n = 0;
    for (int32_t w : widths) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_TRUE(list->addColumn(w < 0 ? -w : w, ("C" + std::to_string(n++)).c_str(), 10, 0));
#pragma GCC diagnostic pop
        if (w < 0)
            list->getColumnAt(list->countColumns() - 1)->setFlag(UColumn::kShown, false);
    }
    return list;
}

TEST(UColumnList, AddingNumbersColumnsAndTakesTheListsDefaults)
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kSortable | UColumnList::kHideable);
    EXPECT_FALSE(list->addColumn(0, "zero", -1, 0));
    EXPECT_FALSE(list->addColumn(-3, "negative", -1, 0));
    EXPECT_TRUE(list->addColumn(1, "one", -1, 0));
    EXPECT_TRUE(list->addColumn(80, "b", 20, UColumnList::kMovable));
    EXPECT_TRUE(list->addColumn(50, "c", -1, UColumnList::kSortable | UColumnList::kHideable));
    ASSERT_EQ(list->countColumns(), 3);
    const UColumn* a = list->getColumnAt(0);
    const UColumn* b = list->getColumnAt(1);
    const UColumn* c = list->getColumnAt(2);
    EXPECT_EQ(a->getNumber(), 0);
    EXPECT_EQ(b->getNumber(), 1);
    EXPECT_EQ(c->getNumber(), 2);
    EXPECT_EQ(a->getMinWidth(), 1); // -1: the width itself
    EXPECT_EQ(b->getMinWidth(), 20);
    EXPECT_EQ(a->getFlags(), UColumn::kMovable | UColumn::kShown | UColumn::kSortable | UColumn::kHideable);
    EXPECT_EQ(b->getFlags(), UColumn::kShown | UColumn::kSortable | UColumn::kHideable);
    EXPECT_EQ(c->getFlags(), UColumn::kMovable | UColumn::kShown);
    // A list without the defaults gives none of them.
    auto* plain = new UColumnList(0);
    plain->addColumn(10, "x", -1, 0);
    EXPECT_EQ(plain->getColumnAt(0)->getFlags(), UColumn::kShown);
    plain->release();

    // Inserting first renumbers the rest; removing a shown column renumbers the higher ones.
    EXPECT_TRUE(list->insertFirstColumn(30, "first", -1, 0));
    EXPECT_EQ(list->getColumnAt(0)->getNumber(), 0);
    EXPECT_EQ(list->getColumnAt(3)->getNumber(), 3);
    list->setColumnShown(1, false); // "one" hidden: shown are first, b, c
    EXPECT_FALSE(list->removeShownColumnAt(3));
    EXPECT_FALSE(list->removeShownColumnAt(-1));
    EXPECT_TRUE(list->removeShownColumnAt(1)); // b, number 2
    ASSERT_EQ(list->countColumns(), 3);
    EXPECT_STREQ(list->findColumn(2)->getName().text(), "c");
    EXPECT_STREQ(list->findColumn(1)->getName().text(), "one");
    EXPECT_EQ(list->findColumn(3), nullptr);
    list->release();
}

TEST(UColumnList, ExtentsAndPositionsCountOnlyShownWidths)
{
    UColumnList* list = makeList({100, -80, 50});
    int32_t left = 0, right = 0;
    EXPECT_TRUE(list->getColumnExtent(2, left, right));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 150);
    EXPECT_TRUE(list->getColumnExtent(1, left, right)); // hidden: from the widths before it
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 180);
    EXPECT_TRUE(list->getColumnExtentAt(0, left, right));
    EXPECT_EQ(right, 100);
    EXPECT_FALSE(list->getColumnExtent(3, left, right));
    EXPECT_FALSE(list->getColumnExtentAt(3, left, right));
    EXPECT_FALSE(list->getColumnExtentAt(-1, left, right));
    EXPECT_EQ(list->getTotalWidth(), 150);
    EXPECT_EQ(list->countShownColumns(), 2);
    EXPECT_EQ(list->getShownColumnNumber(1), 2);
    EXPECT_EQ(list->getShownColumnNumber(2), -1);
    EXPECT_EQ(list->getShownIndex(2), 1);
    EXPECT_EQ(list->getShownIndex(1), -1);
    EXPECT_EQ(list->getShownIndex(7), -1);
    const struct {
        int32_t x, number;
    } positions[] = {{-20, 0}, {0, 0}, {99, 0}, {100, 2}, {120, 2}, {149, 2}, {150, -1}, {151, -1}};
    for (const auto& p : positions)
        EXPECT_EQ(list->getColumnAtPosition(p.x), p.number) << p.x;
    list->release();
}

TEST(UColumnList, WidthsRespectTheMinimumAndAnnounce)
{
    UColumnList* list = makeList({100, 60});
    Listener listener;
    list->addDependent(&listener);
    EXPECT_FALSE(list->setColumnWidth(1, 9)); // minimum 10
    EXPECT_TRUE(list->setColumnWidth(1, 10));
    EXPECT_TRUE(list->setColumnWidth(1, 11));
    EXPECT_FALSE(list->setColumnWidth(5, 50));
    EXPECT_EQ(listener.flags.size(), 2u);
    EXPECT_TRUE(list->setMinWidth(1, 11)); // not below: no announcement
    EXPECT_EQ(listener.flags.size(), 2u);
    EXPECT_TRUE(list->setMinWidth(1, 40));
    EXPECT_EQ(list->findColumn(1)->getWidth(), 40);
    EXPECT_EQ(listener.flags.size(), 3u);
    EXPECT_FALSE(list->setMinWidth(9, 1));
    list->removeDependent(&listener);
    list->release();
}

TEST(UColumnList, ShowingAndHidingColumns)
{
    UColumnList* list = makeList({100, 80, 50});
    list->getColumnAt(0)->setFlag(UColumn::kHideable, false); // always shown
    list->setSortingColumn(2);
    Listener listener;
    list->addDependent(&listener);
    EXPECT_FALSE(list->setColumnShown(0, false)); // not hideable: stays shown, nothing changes
    EXPECT_FALSE(list->setColumnShown(2, true));
    EXPECT_FALSE(list->setColumnShown(4, false));
    EXPECT_TRUE(listener.flags.empty());
    // Hiding the sort column resets it to 0 and announces once, with both kinds set.
    EXPECT_TRUE(list->setColumnShown(2, false));
    EXPECT_EQ(list->getSortingColumn(), 0);
    ASSERT_EQ(listener.flags.size(), 1u);
    EXPECT_EQ(listener.flags[0] & 0x1C0, UColumnList::kShownChanged | UColumnList::kOrderChanged);
    EXPECT_EQ(list->getFlags() & 0x1C0, 0); // cleared after the announcement
    EXPECT_TRUE(list->setColumnShown(1, false));
    EXPECT_EQ(listener.flags.back() & 0x1C0, UColumnList::kShownChanged);

    CmBitSet set;
    EXPECT_TRUE(list->getShownColumns(set));
    EXPECT_EQ(set.getSize(), 3);
    EXPECT_TRUE(set.test(0));
    EXPECT_FALSE(set.test(1));
    // "Show All" and "Hide All": each one announcement; the always-shown column stays.
    listener.flags.clear();
    set.setAll();
    EXPECT_TRUE(list->setShownColumns(set));
    EXPECT_EQ(list->countShownColumns(), 3);
    set.clearAll();
    list->setSortingColumn(1);
    EXPECT_TRUE(list->setShownColumns(set));
    EXPECT_EQ(list->countShownColumns(), 1);
    EXPECT_TRUE(list->findColumn(0)->isShown());
    EXPECT_EQ(list->getSortingColumn(), 0);
    ASSERT_EQ(listener.flags.size(), 2u);
    EXPECT_EQ(listener.flags[0] & 0x1C0, UColumnList::kShownChanged);
    EXPECT_EQ(listener.flags[1] & 0x1C0, UColumnList::kShownChanged | UColumnList::kOrderChanged);
    EXPECT_FALSE(list->setShownColumns(set)); // nothing changes: no announcement
    EXPECT_EQ(listener.flags.size(), 2u);
    list->removeDependent(&listener);
    list->release();

    auto* empty = new UColumnList;
    EXPECT_FALSE(empty->getShownColumns(set));
    empty->release();
}

// An archive that reads every body as stored with the class version given.
class VersionArchive : public FBinaryArchive {
public:
    VersionArchive(FMemoryStream* stream, int32_t version) : FBinaryArchive(stream, false), version_(version) {}
    int32_t getClassVersion() override { return version_; }

private:
    int32_t version_;
};

bool readAs(CmObject& object, Bytes bytes, int32_t version)
{
    uint8_t none = 0;
    FMemoryStream stream(bytes.empty() ? &none : bytes.data(), int64_t(bytes.size()));
    VersionArchive archive(&stream, version);
    return object.read(archive);
}

Bytes name(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    // Sized once and filled in place: GCC 12 misreads an insert that grows it (-Wstringop-overread).
    Bytes out(4 + size);
    const Bytes length = be32({int32_t(size)});
    std::copy(length.begin(), length.end(), out.begin());
    std::copy(text, text + size, out.begin() + 4);
    return out;
}

TEST(UColumnList, StoredFormsOfBothVersions)
{
    UColumn column(120, "Name", 30, false);
    column.setNumber(3);
    column.setFlags(UColumn::kShown | UColumn::kHideable);
    const Bytes golden = be32({120, 30}) + name("Name") + be32({3, 0xA});
    EXPECT_EQ(test::writeBytes(column), golden);
    UColumn back;
    ASSERT_TRUE(readAs(back, golden, 1));
    EXPECT_EQ(back.getWidth(), 120);
    EXPECT_EQ(back.getMinWidth(), 30);
    EXPECT_STREQ(back.getName().text(), "Name");
    EXPECT_EQ(back.getNumber(), 3);
    EXPECT_EQ(back.getFlags(), 0xA);
    for (size_t cut = 0; cut < golden.size(); ++cut)
        EXPECT_FALSE(readAs(back, Bytes(golden.begin(), golden.begin() + int64_t(cut)), 1)) << cut;
    EXPECT_FALSE(readAs(back, golden, 2)); // a later version is not guessed at

    // Version 0: a 16-bit boolean sets or clears only the movable bit of the defaults.
    for (const uint16_t movable : {uint16_t(0), uint16_t(1)}) {
        Bytes old = be32({90, 20}) + name("Old") + be32({1}) + be16({movable});
        UColumn read;
        read.setFlags(0);
        ASSERT_TRUE(readAs(read, old, 0));
        EXPECT_EQ(read.getFlags(), UColumn::kShown | (movable ? UColumn::kMovable : 0));
    }

    // The list, round trip through a whole archive; flag 0x4 is set after reading.
    UColumnList* list = makeList({100, -80});
    list->setFlags(UColumnList::kMovable | UColumnList::kSortable | UColumnList::kDescending);
    list->setSortingColumn(1);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(list, true));
    }
    stream.rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(&stream, false);
        FClassAllowList allow{"UColumnList", "UColumn"};
        archive.setClassFilter(&allow);
        object = archive.readObject("UColumnList", true);
    }
    ASSERT_NE(object, nullptr);
    auto* read = static_cast<UColumnList*>(object);
    EXPECT_EQ(read->getFlags(), list->getFlags() | UColumnList::kTranslateTitles);
    EXPECT_EQ(read->getSortingColumn(), 1);
    ASSERT_EQ(read->countColumns(), 2);
    EXPECT_EQ(read->getColumnAt(1)->getWidth(), 80);
    EXPECT_FALSE(read->getColumnAt(1)->isShown());
    EXPECT_STREQ(read->getColumnAt(1)->getName().text(), "C1");
    read->release();
    list->release();

    // Version 0 list: the low half of a 32-bit word is the flags, the sort column stays 0;
    // the columns read replace those there were.
    Bytes oldList = be16({1}) + be32({0, 0x7FFF0019});
    UColumnList* target = makeList({10, 20});
    target->setSortingColumn(1);
    ASSERT_TRUE(readAs(*target, oldList, 0));
    EXPECT_EQ(target->getFlags(), 0x19 | UColumnList::kTranslateTitles);
    EXPECT_EQ(target->getSortingColumn(), 0);
    EXPECT_EQ(target->countColumns(), 0);
    target->release();
}

TEST(UColumnList, AttributesRoundTripThroughAnXmlObjectFile)
{
    UColumnList* list = makeList({100, -80, 50});
    list->setSortingColumn(2);
    list->setFlags(UColumnList::kMovable | UColumnList::kHideable | UColumnList::kDescending);
    FMemoryStream xml;
    {
        FXmlArchive archive(&xml, true);
        archive.addRoot("Columns", list);
        ASSERT_TRUE(archive.writeRoots("Table"));
    }
    const std::string text(reinterpret_cast<const char*>(xml.getBuffer()), size_t(xml.getSize()));
    for (const char* attribute : {"\"Width\"", "\"MinWidth\"", "\"Number\"", "\"Flags\"", "\"Name\"",
                                  "\"Columns\"", "\"SortingCol\""})
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute;
    xml.rewind();
    // The table made its own columns before restoring: they are replaced, not doubled.
    UColumnList* restored = makeList({10, 20, 30});
    {
        FXmlArchive archive(&xml, false);
        FClassAllowList allow{"UColumnList", "UColumn"};
        archive.setClassFilter(&allow);
        ASSERT_TRUE(archive.readElement("Table"));
        ASSERT_TRUE(archive.restoreRoot("Columns", restored));
    }
    ASSERT_EQ(restored->countColumns(), 3);
    EXPECT_EQ(restored->getFlags(), list->getFlags());
    EXPECT_EQ(restored->getSortingColumn(), 2);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(restored->getColumnAt(i)->getWidth(), list->getColumnAt(i)->getWidth());
        EXPECT_EQ(restored->getColumnAt(i)->getFlags(), list->getColumnAt(i)->getFlags());
        EXPECT_STREQ(restored->getColumnAt(i)->getName().text(), list->getColumnAt(i)->getName().text());
    }
    restored->release();
    list->release();

    // Attributes that name one column twice (as a damaged file can) give it once.
    {
        auto* shared = new UColumn(50, "shared", -1, false);
        FAttributes attributes;
        attributes.appendObject("Columns", shared);
        attributes.appendObject("Columns", shared);
        UColumnList* once = makeList({10});
        EXPECT_TRUE(once->loadAttributes(attributes));
        ASSERT_EQ(once->countColumns(), 1);
        EXPECT_EQ(once->getColumnAt(0), shared);
        once->release();
        shared->release();
    }

    // Missing attributes: width 100 and minimum 50; number and flags as they were.
    FAttributes none;
    UColumn column(7, "keep", 3, false);
    column.setNumber(4);
    ASSERT_TRUE(column.loadAttributes(none));
    EXPECT_EQ(column.getWidth(), 100);
    EXPECT_EQ(column.getMinWidth(), 50);
    EXPECT_EQ(column.getNumber(), 4);
    EXPECT_EQ(column.getFlags(), UColumn::kMovable | UColumn::kShown);
}

}} // namespace
} // namespace lumetra
