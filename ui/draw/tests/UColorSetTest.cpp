/*
 * Checks a list of named colours from the outside: how edits shift its entries, what its
 * dependents hear, how saved defaults come back and which bytes it reads and writes. Several tests
 * hang a counting listener on a set, edit the set, then compare the count and a one-line listing
 * with exact values. The count runs on through a test, so a step added in the middle shifts the
 * expectations after it. While notifications are suspended the set gathers its changes, and
 * lifting the suspension sends them as one call.
 */
#include "ui/draw/UColorSet.h"

#include "ArchiveBytes.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::be32;
using test::Bytes;
using test::readBytes;
using test::writeBytes;
using test::operator+;

// Counts what a colour set tells its dependents.
class Counter : public CmObject {
public:
    // Only the latest sender and hint are kept, while count adds up over the whole test unless the
    // test resets it.
    void update(CmObject* sender, int32_t hint) override
    {
        ++count;
        lastSender = sender;
        lastHint = hint;
    }
    int count = 0;
    CmObject* lastSender = nullptr;
    int32_t lastHint = 0;
};

// A set with a counting dependent that goes away with it.
struct Watched {
    // The listener joins before any edit, so the first insert is already counted.
    explicit Watched(const char* name = "Pitch Colors") : set(new UColorSet(name)) { set->addDependent(&counter); }
    ~Watched()
    {
        // The listener must leave before the release: counter dies with this struct, while the set
        // lives on if another reference is held.
        set->removeDependent(&counter);
        set->release();
    }
    Counter counter;
    UColorSet* set;
};

// Joins the entries in index order as name=RRGGBB with one space between, so order, names and
// colours are compared in one string; 0xA shows as 00000A. The buffer has room for names of up to
// 23 characters beside the space, the equals sign, six digits and the terminator.
std::string listOf(const UColorSet& set)
{
    std::string out;
    for (int32_t i = 0; i < set.getCount(); ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%s%s=%06X", i ? " " : "", set.getColorName(i).text(),
                      set.getColor(i).getRGB());
        out += entry;
    }
    return out;
}

// Appends the entries one by one, so outside a suspension three entries mean three notifications.
void fill(UColorSet& set, std::initializer_list<std::pair<const char*, uint32_t>> entries)
{
    for (const auto& [name, rgb] : entries)
        set.setColor(name, UColor(rgb), -1);
}

TEST(UColorSet, InsertReplaceAndRemove)
{
    Watched w;
    fill(*w.set, {{"C", 0xFF0000}, {"D", 0x00FF00}, {"E", 0x0000FF}});
    EXPECT_EQ(w.counter.count, 3);
    EXPECT_EQ(w.counter.lastHint, 1);
    EXPECT_EQ(w.counter.lastSender, w.set);

    // The cast picks the packed RGB constructor. A plain int is taken as a number in the named
    // colour table, and 0x111111 lies outside that table and would give black.
    w.set->setColor("B", UColor(uint32_t(0x111111)), 0);
    EXPECT_EQ(listOf(*w.set), "B=111111 C=FF0000 D=00FF00 E=0000FF");
    w.set->setColor("F", UColor(uint32_t(0x222222)), 4); // index == count appends
    w.set->setColor("G", UColor(uint32_t(0x333333)), -1);
    w.set->setColor("H", UColor(uint32_t(0x444444)), 99);
    EXPECT_EQ(listOf(*w.set), "B=111111 C=FF0000 D=00FF00 E=0000FF F=222222 G=333333 H=444444");
    // With seven entries, index 6 is H: A takes its place and H moves to 7. Index 7 would have
    // appended instead.
    w.set->setColor("A", UColor(uint32_t(0x555555)), 6); // the last index inserts
    EXPECT_EQ(w.set->getColorName(6).text(), std::string("A"));
    EXPECT_EQ(w.set->getColorName(7).text(), std::string("H"));
    EXPECT_EQ(w.counter.count, 8);

    w.set->setColorAt(0, UColor(uint32_t(0xABCDEF)));
    w.set->setNameAt(0, "b");
    EXPECT_EQ(w.counter.count, 10);
    // Takes out C, the second entry, and the later ones move down by one, which leaves seven
    // entries with 6 as the last valid index.
    w.set->removeAt(1);
    EXPECT_EQ(w.counter.count, 11);
    EXPECT_EQ(listOf(*w.set), "b=ABCDEF D=00FF00 E=0000FF F=222222 G=333333 A=555555 H=444444");

    // Indices outside the set change nothing and tell no one.
    for (int32_t index : {-1, 7, 100}) {
        w.set->setColorAt(index, UColor(uint32_t(0)));
        w.set->setNameAt(index, "x");
        w.set->removeAt(index);
    }
    EXPECT_EQ(w.counter.count, 11);
    EXPECT_EQ(w.set->getCount(), 7);
    EXPECT_STREQ(w.set->getColorName(7).text(), "Index out of range!");
    EXPECT_STREQ(w.set->getColorName(-1).text(), "Index out of range!");
}

// A read outside the set hands back the colour of the last successful read, or black if there was
// none, so the order of the reads below matters.
TEST(UColorSet, GetColorGivesPlainRgbAndKeepsItsValueOutsideTheSet)
{
    UColorSet set("Score Colors");
    EXPECT_EQ(set.getColor(0), UColor(UColor::kBlack));
    UColor palette(uint32_t(0x123456));
    // The palette index is dropped on the way through the set: the colour goes in with index 4 and
    // comes out with -1, its components unchanged.
    palette.index = 4;
    set.setColor("x", palette, -1);
    EXPECT_EQ(set.getColor(0).index, -1);
    EXPECT_EQ(set.getColor(0).getRGB(), 0x123456u);
    // Index 1 is past the single entry, so this repeats the value that the reads of index 0 left
    // behind.
    EXPECT_EQ(set.getColor(1).getRGB(), 0x123456u);
}

TEST(UColorSet, SuspendedChangesAnnounceOnce)
{
    Watched w;
    w.set->setNotificationsSuspended(true);
    // Three inserts, a recolouring and a renaming are five changes that would be told one by one
    // without the suspension.
    fill(*w.set, {{"1", 1}, {"2", 2}, {"3", 3}});
    w.set->setColorAt(0, UColor(uint32_t(9)));
    w.set->setName("Velocity Colors");
    EXPECT_EQ(w.counter.count, 0);
    // The gathered changes wait as bits in the flags. Lifting the suspension sends them and clears
    // the flags to 0, so a second lift finds nothing to send.
    EXPECT_EQ(w.set->getFlags() & 0x0E, 0x0E);
    w.set->setNotificationsSuspended(false);
    EXPECT_EQ(w.counter.count, 1);
    EXPECT_EQ(w.set->getFlags(), 0);
    // Lifting a suspension that is not there, or one with nothing gathered, tells no one.
    w.set->setNotificationsSuspended(false);
    w.set->setNotificationsSuspended(true);
    w.set->setNotificationsSuspended(false);
    EXPECT_EQ(w.counter.count, 1);
    w.set->setName("Channel Colors");
    EXPECT_EQ(w.counter.count, 2);
    EXPECT_STREQ(w.set->getName().text(), "Channel Colors");
}

TEST(UColorSet, RemoveAllAndRestoreDefaultsAnnounceOnce)
{
    Watched w;
    fill(*w.set, {{"a", 0xA}, {"b", 0xB}, {"c", 0xC}});
    w.set->saveAsDefaults();
    EXPECT_EQ(w.set->getDefaultCount(), 3);
    // Drops the three calls made by the inserts, so the numbers that follow start from zero.
    w.counter.count = 0;

    // Same length: overwritten in place.
    w.set->setNotificationsSuspended(true);
    w.set->setColorAt(1, UColor(uint32_t(0xFF)));
    w.set->setNameAt(2, "z");
    w.set->setNotificationsSuspended(false);
    EXPECT_EQ(w.counter.count, 1);
    w.set->restoreDefaults();
    EXPECT_EQ(w.counter.count, 2);
    EXPECT_EQ(listOf(*w.set), "a=00000A b=00000B c=00000C");

    // Another length: rebuilt from the defaults.
    w.set->removeAt(0);
    w.set->setColor("d", UColor(uint32_t(0xD)), -1);
    w.set->setColor("e", UColor(uint32_t(0xE)), -1);
    // The set now holds b, z or its restored name, d and e by count: one removed and two added
    // make four entries against three defaults, so the restore can't just overwrite in place.
    const int before = w.counter.count;
    w.set->restoreDefaults();
    EXPECT_EQ(w.counter.count, before + 1);
    EXPECT_EQ(listOf(*w.set), "a=00000A b=00000B c=00000C");

    // Inside a suspension nothing is told until it is lifted.
    w.set->setNotificationsSuspended(true);
    w.set->restoreDefaults();
    w.set->removeAll();
    EXPECT_EQ(w.counter.count, before + 1);
    // Both calls must leave the caller's suspension standing. If either lifted it on its way out,
    // dependents would be told too early and the later lift would have nothing to send.
    EXPECT_TRUE(w.set->areNotificationsSuspended());
    w.set->setNotificationsSuspended(false);
    EXPECT_EQ(w.counter.count, before + 2);

    w.set->removeAll(); // already empty: nothing to tell
    EXPECT_EQ(w.counter.count, before + 2);
    fill(*w.set, {{"x", 1}, {"y", 2}});
    const int filled = w.counter.count;
    w.set->removeAll();
    EXPECT_EQ(w.set->getCount(), 0);
    EXPECT_EQ(w.counter.count, filled + 1);
}

TEST(UColorSet, CloneCopiesListsButNotDependents)
{
    Watched w;
    fill(*w.set, {{"a", 0xA}});
    w.set->saveAsDefaults();
    w.set->setFixedSize(true);
    // The clone comes with a reference of its own that the caller must give up, so the deleter
    // calls release instead of delete.
    std::unique_ptr<UColorSet, void (*)(UColorSet*)> copy(static_cast<UColorSet*>(w.set->clone()),
                                                          [](UColorSet* s) { s->release(); });
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_STREQ(copy->getName().text(), "Pitch Colors");
    EXPECT_EQ(listOf(*copy), "a=00000A");
    EXPECT_EQ(copy->getDefaultCount(), 1);
    EXPECT_TRUE(copy->isFixedSize());
    const int before = w.counter.count;
    // Changing the copy must neither reach the listener of the source nor alter the source's
    // entries, which shows that the two lists are separate.
    copy->setColorAt(0, UColor(uint32_t(0xB)));
    EXPECT_EQ(w.counter.count, before);
    EXPECT_EQ(listOf(*w.set), "a=00000A");
}

Bytes text(const char* s) // a text as the archive stores it: length with terminator, bytes
{
    // The length counts the terminator: "One" is stored as the number 4 followed by four bytes,
    // the last of them 0.
    Bytes out = be32({int32_t(std::strlen(s) + 1)});
    out.insert(out.end(), s, s + std::strlen(s) + 1);
    return out;
}

TEST(UColorSet, ArchiveRoundTrip)
{
    UColorSet set("Channel Colors");
    fill(set, {{"One", 0x112233}, {"Two", 0x445566}});
    set.saveAsDefaults();
    // Changed after the defaults were saved, so the current and default values of One differ and a
    // mix-up of the two lists would show.
    set.setColorAt(0, UColor(uint32_t(0x778899)));
    set.setFixedSize(true);
    const Bytes bytes = writeBytes(set);
    // The order is set name, entry count, entries as name and packed colour, then the same again
    // for the defaults and two closing bytes. The 2 that follows 0x445566 is the number of
    // defaults.
    const Bytes expected = text("Channel Colors") + be32({2}) + text("One") + be32({0x778899}) + text("Two") +
                           be32({0x445566, 2}) + text("One") + be32({0x112233}) + text("Two") + be32({0x445566}) +
                           Bytes{0, 1};
    EXPECT_EQ(bytes, expected);

    Watched w("Old");
    EXPECT_TRUE(readBytes(*w.set, bytes));
    EXPECT_STREQ(w.set->getName().text(), "Channel Colors");
    EXPECT_EQ(listOf(*w.set), "One=778899 Two=445566");
    EXPECT_EQ(w.set->getDefaultCount(), 2);
    EXPECT_EQ(w.set->getDefaultColor(0), 0x112233u);
    EXPECT_STREQ(w.set->getDefaultName(1).text(), "Two");
    EXPECT_TRUE(w.set->isFixedSize());
    w.set->restoreDefaults();
    EXPECT_EQ(listOf(*w.set), "One=112233 Two=445566");

    Bytes unfixed = bytes;
    ASSERT_FALSE(unfixed.empty());
    // The last byte carries the fixed size setting. Reading 0 there must clear a setting that the
    // previous read turned on.
    unfixed[unfixed.size() - 1] = 0;
    EXPECT_TRUE(readBytes(*w.set, unfixed));
    EXPECT_FALSE(w.set->isFixedSize());
}

TEST(UColorSet, ShortOrDamagedArchiveKeepsTheSet)
{
    UColorSet source("Pitch Colors");
    fill(source, {{"C", 0xFF0000}, {"D", 0x00FF00}});
    source.saveAsDefaults();
    const Bytes bytes = writeBytes(source);

    Watched w("Kept");
    fill(*w.set, {{"k", 0x123456}});
    w.set->saveAsDefaults();
    w.set->setFixedSize(true);
    const int before = w.counter.count;
    // Tries every proper prefix of a valid archive, from no bytes to one short of the end. The
    // reader has to take in everything before it changes the set, because even a stream that lacks
    // just its last byte must leave the old entries in place.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(readBytes(*w.set, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)))) << length;
        ASSERT_EQ(listOf(*w.set), "k=123456") << length;
    }
    // Each case starts with a valid set name, so the failure comes later, when a name has already
    // been read that must not be kept. The first promises 0x7FFFFFFF entries but holds one.
    const struct {
        const char* what;
        Bytes bytes;
    } damaged[] = {
        {"a count far beyond the stream", text("S") + be32({0x7FFFFFFF}) + text("a") + be32({1})},
        {"a name longer than any", text("S") + be32({1, 20000})},
        {"a negative name length", text("S") + be32({1, -5, 0})},
    };
    for (const auto& d : damaged) {
        EXPECT_FALSE(readBytes(*w.set, d.bytes)) << d.what;
        EXPECT_EQ(listOf(*w.set), "k=123456") << d.what;
    }
    EXPECT_STREQ(w.set->getName().text(), "Kept");
    EXPECT_EQ(w.set->getDefaultCount(), 1);
    EXPECT_TRUE(w.set->isFixedSize());
    // A failed read is silent too: dependents hear nothing over the whole run of attempts.
    EXPECT_EQ(w.counter.count, before);
}

TEST(UColorSet, Registered)
{
    // The registry builds the object from its class name alone and returns a base pointer. The
    // caller owns the reference and releases it.
    CmObject* made = FClassRegistry::getRegistry().createObject("UColorSet");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isA("FShared"));
    EXPECT_EQ(static_cast<UColorSet*>(made)->getCount(), 0);
    made->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Notes the changes each notification announces.
class AnnouncedChanges : public CmObject {
public:
    // Asks for the changes during the call, since the set reports 0 again once the notification is
    // over. The cast needs every sender to be a UColorSet.
    void update(CmObject* sender, int32_t) override
    {
        seen.push_back(static_cast<UColorSet*>(sender)->getAnnouncedChanges());
    }
    std::vector<int16_t> seen;
};

TEST(UColorSet, DependentsSeeWhatEachNotificationAnnounces)
{
    UColorSet set("Announced");
    AnnouncedChanges listener;
    set.addDependent(&listener);
    set.insertColor("a", UColor(uint32_t(0x112233)), -1);
    // Renaming an entry is announced as kColorsChanged; kNameChanged is kept for the name of the
    // set itself.
    set.setColorName(0, "b");
    set.setColorAt(0, UColor(uint32_t(0x445566)));
    set.setName("Renamed");
    // The batch joins an insert and a recolouring into one notification carrying both bits. Since
    // c goes in at 0, index 1 is the entry that was at 0 before.
    set.setBatch(true);
    set.insertColor("c", UColor(uint32_t(0x778899)), 0);
    set.setColorAt(1, UColor(uint32_t(0)));
    set.setBatch(false);
    set.removeColor(0);
    // Saving defaults adds nothing to the list of announcements. One entry is left at this point,
    // so the reset further down takes the count from two back to one.
    set.saveAsDefaults();
    set.insertColor("d", UColor(uint32_t(1)), -1);
    set.resetToDefaults();
    EXPECT_EQ(listener.seen, (std::vector<int16_t>{UColorSet::kEntriesChanged, UColorSet::kColorsChanged,
                                                   UColorSet::kColorsChanged, UColorSet::kNameChanged,
                                                   UColorSet::kEntriesChanged | UColorSet::kColorsChanged,
                                                   UColorSet::kEntriesChanged, UColorSet::kEntriesChanged,
                                                   UColorSet::kEntriesChanged}));
    EXPECT_EQ(set.getAnnouncedChanges(), 0);
    EXPECT_EQ(set.getCount(), 1);
    // The listener is declared after the set and so is destroyed first; it has to leave while both
    // still exist.
    set.removeDependent(&listener);
}

}} // namespace
} // namespace lumetra
