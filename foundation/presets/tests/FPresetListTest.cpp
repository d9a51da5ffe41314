/*
 * Tests the in-memory preset list and its records: access by index, the modifiable and renamed
 * marks, cloning, merging, and the two stored forms, binary and attributes. The presets hold a
 * small settings object with one number, which shows which object came back from a list or a file.
 * The binary tests pass a list through a memory stream, while the attribute tests fill and read
 * trees directly or go through an XML archive. Reference counts are checked along the way, because
 * a list takes over the reference of an object it is given and only lends the objects it answers.
 */
#include "foundation/presets/FPresetList.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The settings object that the presets of these tests store.
class PresetTestValue : public FShared {
    LUMETRA_DECLARE_CLASS(PresetTestValue, FShared)
public:
    PresetTestValue() = default;
    explicit PresetTestValue(int32_t value) : value(value) {}
    // Cloning a preset list does not make new values: the copied records share the data objects of
    // the original.
    CmObject* clone() const override { return new PresetTestValue(*this); }
    // The binary form is this one int32, so write and read must stay in step; the attribute form
    // below depends in the same way on both sides using the name "Value".
    bool write(FArchive& archive) override { return archive.getStream()->writeInt32(value); }
    bool read(FArchive& archive) override { return archive.getStream()->readInt32(value); }
    bool saveAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    bool loadAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    int32_t value = 0;
};

class PresetListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static makes the registration happen once per process, even when the suite is set up
        // again, as with repeated runs. The archives need it to make the class from its stored
        // name.
        static const bool registered = [] {
            registerClass<PresetTestValue>(FShared::classRecord(), &createDefaultInstance<PresetTestValue>);
            return true;
        }();
        (void)registered;
    }
    // Each test starts with an empty list, whose one reference is given back in TearDown, so a
    // test must not release it.
    void SetUp() override { list = new FPresetList("Quantize"); }
    void TearDown() override { list->release(); }

    static std::string names(const FPresetList& presets)
    {
        std::string out;
        for (int32_t i = 0; i < presets.getPresetCount(); ++i)
            out += std::string(i ? " " : "") + presets.getPresetName(i);
        return out;
    }
    static int32_t valueAt(const FPresetList& presets, int32_t index)
    {
        // For presets known to hold a PresetTestValue: the cast is not checked and a null object
        // would be dereferenced. The object is only lent, so it is not released here, unlike one
        // read by a file-backed list.
        return static_cast<PresetTestValue*>(presets.getPresetObject(index))->value;
    }
    static FMemoryStream* store(CmObject* object)
    {
        // The caller gets the stream with its first reference and has to release it.
        auto* stream = new FMemoryStream;
        {
            // The inner block ends the archive before the stream is rewound, so the archive is
            // done with the stream by then.
            FBinaryArchive archive(stream, true);
            EXPECT_TRUE(archive.writeSharedObject(object));
        }
        stream->rewind();
        return stream;
    }
    static FPresetList* load(FMemoryStream* stream)
    {
        // Both names of each preset class are allowed, since stored data may carry either. The
        // list is static because the archive is given only its address.
        static const FClassAllowList allowed{"FPresetList", "PPresetList", "FPreset", "PPreset", "PresetTestValue"};
        stream->rewind();
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        // The answer is null when nothing was read or the object is no preset list; otherwise the
        // caller owns it.
        return dynamic_cast<FPresetList*>(archive.readSharedObject("FPresetList"));
    }

    FPresetList* list = nullptr;
};

TEST_F(PresetListTest, IndexedAccessAnswersNothingOutsideTheList)
{
    // An empty name is allowed and comes back as "", so a null name means that there is no such
    // preset.
    EXPECT_EQ(list->addPreset(new PresetTestValue(1), "", true, -1), 0);
    EXPECT_STREQ(list->getPresetName(0), "");
    // The list holds one preset, so these are the nearest indexes on either side of it.
    for (int32_t index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list->getPresetName(index), nullptr);
        EXPECT_EQ(list->getPresetObject(index), nullptr);
        EXPECT_EQ(list->getPreset(index), nullptr);
        EXPECT_FALSE(list->renamePreset(index, "x"));
        EXPECT_FALSE(list->isModifiable(index));
        EXPECT_FALSE(list->isRenamed(index));
        EXPECT_FALSE(list->removePreset(index));
        list->clearRenamed(index);
        EXPECT_EQ(list->getSubList(index), nullptr);
    }
}

TEST_F(PresetListTest, AddPresetAppendsOrInsertsBeforeTheIndex)
{
    struct Case {
        // -1 appends, 0 up to the count inserts before that preset, and other values are refused;
        // with three presets, 3 still appends and 4 does not.
        int32_t index;
        // The new preset's position, or -1 when the add was refused.
        int32_t answer;
        const char* names;
    };
    // Three presets a b c before each case.
    const Case cases[] = {
        {-1, 3, "a b c new"}, {0, 0, "new a b c"},  {1, 1, "a new b c"},
        {3, 3, "a b c new"},  {4, -1, "a b c"},     {-2, -1, "a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FPresetList presets("L");
        for (const char* name : {"a", "b", "c"})
            presets.addPreset(new PresetTestValue(0), name, true);
        auto* object = new PresetTestValue(7);
        object->retain(); // to see that a refused add gives its reference back
        EXPECT_EQ(presets.addPreset(object, "new", true, c.index), c.answer);
        EXPECT_EQ(names(presets), c.names);
        // The object starts with two references, the one for the list and the test's own. A list
        // that took the preset keeps both alive, while a refused add has given up the first, which
        // leaves 1.
        EXPECT_EQ(object->getRetainCount(), c.answer == -1 ? 1 : 2);
        object->release();
    }
}

TEST_F(PresetListTest, FactoryPresetsCannotBeRenamedOrRemoved)
{
    list->addPreset(new PresetTestValue(1), "Factory", false);
    list->addPreset(new PresetTestValue(2), "User", true);
    EXPECT_FALSE(list->isModifiable(0));
    EXPECT_FALSE(list->renamePreset(0, "Changed"));
    EXPECT_FALSE(list->removePreset(0));
    EXPECT_STREQ(list->getPresetName(0), "Factory");
    EXPECT_FALSE(list->isRenamed(0));

    // A direct rename of the record obeys the same rule.
    list->getPreset(0)->rename("Changed");
    // The record's rename gives the list no answer to pass on, so the name itself shows that
    // nothing changed.
    EXPECT_STREQ(list->getPresetName(0), "Factory");

    EXPECT_FALSE(list->isRenamed(1));
    EXPECT_TRUE(list->renamePreset(1, "Mine"));
    EXPECT_STREQ(list->getPresetName(1), "Mine");
    EXPECT_TRUE(list->isRenamed(1));
    // The mark stays until it is cleared here, and clearing it leaves the new name alone.
    list->clearRenamed(1);
    EXPECT_FALSE(list->isRenamed(1));
    EXPECT_TRUE(list->removePreset(1));
    EXPECT_EQ(list->getPresetCount(), 1);
}

TEST_F(PresetListTest, CollectObjectsAddsEveryDataObjectInOrder)
{
    list->addPreset(new PresetTestValue(1), "a", true);
    // A preset without a data object is allowed; collecting skips it and adds no null.
    list->addPreset(nullptr, "empty", true);
    list->addPreset(new PresetTestValue(3), "c", false);
    CmArray objects(0, 10);
    EXPECT_TRUE(list->collectObjects(objects));
    ASSERT_EQ(objects.getCount(), 2);
    EXPECT_EQ(objects.at(0), list->getPresetObject(0));
    // Places in the array and in the list differ after the empty preset: the second object
    // collected belongs to the preset at index 2.
    EXPECT_EQ(objects.at(1), list->getPresetObject(2));
}

TEST_F(PresetListTest, PresetsSortByName)
{
    CmArray presets(0, 10);
    // The array owns the records, so they are released with it and the test need not do so.
    presets.setOwnershipMode(CmContainer::kModeOwned);
    for (const char* name : {"Swing 16", "Groove", "swing 8", "Alpha"})
        presets.add(new FPreset(nullptr, name));
    presets.sort();
    std::string order;
    for (int32_t i = 0; i < presets.getCount(); ++i)
        order += std::string(i ? "|" : "") + static_cast<FPreset*>(presets.at(i))->getName().text();
    // Only the order of the two swing names depends on the string class, so comparing them picks
    // the expected result; "Alpha" and "Groove" come first either way.
    CmStr a("swing 8");
    // The order is CmStr's, whichever case rule the program runs with.
    EXPECT_EQ(order, a.compare("Swing 16") < 0 ? "Alpha|Groove|swing 8|Swing 16" : "Alpha|Groove|Swing 16|swing 8");
}

TEST_F(PresetListTest, SubListsAreFoundByName)
{
    FPresetList* first = list->addSubList("Straight");
    FPresetList* second = list->addSubList("Swing");
    // An in-memory list may hold several sub-lists of one name. The search answers the first of
    // them, so this one is reached only by its index.
    list->addSubList("Swing");
    EXPECT_EQ(list->getSubListCount(), 3);
    EXPECT_EQ(list->findSubList("Straight"), first);
    EXPECT_EQ(list->findSubList("Swing"), second);
    EXPECT_EQ(list->findSubList("Triplet"), nullptr);
    EXPECT_EQ(list->getSubList(3), nullptr);
    EXPECT_EQ(list->acquire(), list);
    list->relinquish();
    EXPECT_FALSE(list->isFileBased());
}

TEST_F(PresetListTest, CloneCopiesRecordsAndSharesTheirObjects)
{
    // The list takes over the only reference. The pointer is kept just for comparing and counting,
    // and stays valid as long as the list has the preset.
    auto* shared = new PresetTestValue(5);
    list->addPreset(shared, "a", true);
    list->addPreset(new PresetTestValue(6), "b", false);
    list->addSubList("Sub")->addPreset(new PresetTestValue(7), "c", true);
    // Renaming to the same name still sets the renamed mark, so the comparison of flags below has
    // something to find.
    list->renamePreset(0, "a");

    auto* copy = static_cast<FPresetList*>(list->clone());
    EXPECT_STREQ(copy->getName().text(), "Quantize");
    ASSERT_EQ(copy->getPresetCount(), 2);
    // The records are new but the data object is the same one, hence its two references, one from
    // each record. Renaming in the copy therefore leaves the original alone, while a change to the
    // data object shows in both.
    EXPECT_NE(copy->getPreset(0), list->getPreset(0));
    EXPECT_EQ(copy->getPresetObject(0), shared);
    EXPECT_EQ(shared->getRetainCount(), 2);
    EXPECT_EQ(copy->getPreset(0)->getFlags(), list->getPreset(0)->getFlags());
    EXPECT_FALSE(copy->isModifiable(1));
    ASSERT_EQ(copy->getSubListCount(), 1);
    EXPECT_NE(copy->getSubList(0), list->getSubList(0));
    // Sub-lists follow the same rule at their own level: a new list with new records over the same
    // objects.
    EXPECT_EQ(copy->getSubList(0)->getPresetObject(0), list->getSubList(0)->getPresetObject(0));
    copy->release();
    EXPECT_EQ(shared->getRetainCount(), 1);
}

TEST_F(PresetListTest, MergeJoinsSubListsOfTheSameNameReceiverFirst)
{
    list->addPreset(new PresetTestValue(1), "mine", true);
    list->addSubList("A")->addPreset(new PresetTestValue(2), "a1", true);

    auto* other = new FPresetList("Quantize");
    other->addPreset(new PresetTestValue(3), "theirs", false);
    other->addSubList("A")->addPreset(new PresetTestValue(4), "a2", true);
    FPresetList* b = other->addSubList("B");
    b->addPreset(new PresetTestValue(5), "b1", true);
    // Sub-list 0 of the other list is its "A". The receiver's "A" has no "Deep", so merging has to
    // go down one level and append it there.
    FPresetList* nested = other->getSubList(0)->addSubList("Deep");
    nested->addPreset(new PresetTestValue(6), "d1", true);

    list->merge(*other);
    EXPECT_EQ(names(*list), "mine theirs");
    EXPECT_FALSE(list->isModifiable(1));
    // "A" was joined with the list already there and only "B" was appended, so there are two and
    // not three.
    ASSERT_EQ(list->getSubListCount(), 2);
    FPresetList* a = list->findSubList("A");
    EXPECT_EQ(names(*a), "a1 a2");
    ASSERT_NE(a->findSubList("Deep"), nullptr);
    EXPECT_EQ(valueAt(*a->findSubList("Deep"), 0), 6);
    // The appended sub-list changed hands: this list holds its only reference now.
    EXPECT_EQ(list->getSubList(1), b);
    EXPECT_EQ(b->getRetainCount(), 1);

    // Merging moves and does not copy: the source is left empty but usable.
    EXPECT_EQ(other->getPresetCount(), 0);
    EXPECT_EQ(other->getSubListCount(), 0);
    // The emptied list still owns what it is given later.
    other->addPreset(new PresetTestValue(8), "later", true);
    other->release();
    // The moved sub-list and its preset must outlive the list they came from.
    EXPECT_EQ(valueAt(*b, 0), 5);

    // Merging a list with itself must change nothing; moving its presets to itself and then
    // emptying the source would lose them.
    list->merge(*list);
    EXPECT_EQ(names(*list), "mine theirs");
}

TEST_F(PresetListTest, BinaryFormKeepsOnlyModifiablePresets)
{
    auto* shared = new PresetTestValue(11);
    list->addPreset(shared, "one", true);
    // Each preset takes over one reference, so the second use of the object needs a reference of
    // its own.
    shared->retain();
    list->addPreset(shared, "two", true);
    list->addPreset(new PresetTestValue(12), "factory", false);
    // The name stays the same, but the renamed mark is set. That tells the two presets apart after
    // loading, where only the second may have it.
    list->renamePreset(1, "two");
    list->addSubList("Sub")->addPreset(new PresetTestValue(13), "sub", true);

    FMemoryStream* stream = store(list);
    FPresetList* loaded = load(stream);
    stream->release();
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->getName().text(), "Quantize");
    EXPECT_EQ(names(*loaded), "one two");
    // The binary form has no place for sub-lists, so "Sub" is gone after loading.
    EXPECT_EQ(loaded->getSubListCount(), 0);
    // One object shared by two presets is stored once and comes back shared.
    EXPECT_EQ(loaded->getPresetObject(0), loaded->getPresetObject(1));
    EXPECT_EQ(valueAt(*loaded, 0), 11);
    EXPECT_FALSE(loaded->isRenamed(0));
    EXPECT_TRUE(loaded->isRenamed(1));
    loaded->release();
}

TEST_F(PresetListTest, BinaryFormOfFactoryPresetsIsTheNameAndAnEmptyContainer)
{
    list->addPreset(new PresetTestValue(1), "factory", false);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        // The list writes itself directly here and not as a shared object, so the stream starts
        // with its name.
        ASSERT_TRUE(list->write(archive));
    }
    // What the name takes, then int16 mode 1 and int32 count 0.
    auto* nameOnly = new FMemoryStream;
    {
        // The name alone is written to a second stream to learn how many bytes it takes, so the
        // test need not know how strings are stored.
        FBinaryArchive archive(nameOnly, true);
        ASSERT_TRUE(archive.writeString(CmStr("Quantize")));
    }
    // The 6 bytes more are the 2 of the mode and the 4 of the count; no factory preset is among
    // them.
    ASSERT_EQ(stream->getSize(), nameOnly->getSize() + 6);
    stream->rewind();
    nameOnly->release();
    stream->seek(-6, kSeekFromEnd);
    // Both start with values other than the expected 1 and 0, so a read that left them untouched
    // would be noticed.
    int16_t mode = 0;
    int32_t count = -1;
    ASSERT_TRUE(stream->readInt16(mode));
    ASSERT_TRUE(stream->readInt32(count));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(count, 0);

    stream->rewind();
    FPresetList read;
    {
        FBinaryArchive archive(stream, false);
        EXPECT_TRUE(read.read(archive));
    }
    EXPECT_STREQ(read.getName().text(), "Quantize");
    EXPECT_EQ(read.getPresetCount(), 0);
    stream->release();
}

TEST_F(PresetListTest, BinaryReadRefusesContainersThatAreNotPresets)
{
    // A stored list whose container holds an object of another class, or lends its
    // presets (mode 0), is not read; nothing it read survives (the sanitizers check).
    struct Case {
        const char* what;
        int16_t mode;
        bool otherClass;
    };
    // Each case breaks one rule and keeps the other: the first holds a real preset with mode 0,
    // the second has mode 1 with a foreign object.
    for (const Case& c : {Case{"lent presets", 0, false}, Case{"another class", 1, true}}) {
        SCOPED_TRACE(c.what);
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            ASSERT_TRUE(archive.writeString(CmStr("Bad")));
            CmArray stored(0, 10);
            CmObject* element = c.otherClass ? static_cast<CmObject*>(new PresetTestValue(1))
                                             : new FPreset(new PresetTestValue(1), "p");
            stored.add(element);
            // The mode is set only so that it is written with the elements.
            stored.setOwnershipMode(c.mode);
            ASSERT_TRUE(stored.writeElements(archive));
            // The array must stop owning the element before it goes: with mode 1 it would release
            // the element as well, and the test releases it just below.
            stored.setOwnershipMode(CmContainer::kModeNone);
            element->release();
        }
        stream->rewind();
        FPresetList read;
        {
            FBinaryArchive archive(stream, false);
            EXPECT_FALSE(read.read(archive));
        }
        // A refused read leaves the list without presets, not with some of them.
        EXPECT_EQ(read.getPresetCount(), 0);
        stream->release();
    }
}

TEST_F(PresetListTest, SecondClassNamesCreateTheFirstClasses)
{
    for (const char* name : {"PPreset", "PPresetList"}) {
        SCOPED_TRACE(name);
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr);
        CmObject* object = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(object, nullptr);
        // Leaving out the first letter turns "PPreset" into "Preset", so the class name expected
        // is "FPreset".
        EXPECT_EQ(std::string(object->getClassName()), std::string("F") + (name + 1));
        object->release();
    }
    // Objects are still written under their first names.
    EXPECT_STREQ(FPreset::classRecord()->getStorageName(), "FPreset");
    EXPECT_STREQ(FPresetList::classRecord()->getStorageName(), "FPresetList");
}

TEST_F(PresetListTest, ListWithNothingToStoreWritesNoAttributes)
{
    list->addPreset(new PresetTestValue(1), "factory", false);
    list->addSubList("Empty");
    FAttributes tree;
    // False means that there was nothing to store, not that storing failed: a factory preset and
    // an empty sub-list do not count. The tree stays untouched, so whoever stores the list can
    // leave it out.
    EXPECT_FALSE(list->saveAttributes(tree));
    EXPECT_FALSE(tree.contains("ID"));
    EXPECT_FALSE(tree.contains("PresetCount"));
}

TEST_F(PresetListTest, AttributeFormRoundTripsThroughAnObjectFile)
{
    // Factory presets are not stored, so the later ones move up: the preset at index 1 here is at
    // index 0 after loading.
    list->addPreset(new PresetTestValue(1), "factory", false);
    list->addPreset(new PresetTestValue(2), "user", true);
    list->renamePreset(1, "named");
    list->addPreset(new PresetTestValue(3), "", true);
    list->addSubList("Nothing");
    list->addSubList("Swing")->addPreset(new PresetTestValue(4), "s", true);

    FAttributes tree;
    ASSERT_TRUE(list->saveAttributes(tree));
    EXPECT_STREQ(tree.getCString("ID"), "Quantize");
    EXPECT_EQ(tree.getInt("PresetCount"), 2);
    // The sub-list with nothing to store is left out of the count as of the file.
    EXPECT_EQ(tree.getInt("SubListCount"), 1);

    // This stream lives on the stack, so it is not released as the ones made with new are.
    FMemoryStream xml;
    {
        FXmlArchive archive(&xml, true);
        archive.addRoot("Quantize", list);
        ASSERT_TRUE(archive.writeRoots("Presets"));
    }
    // The same stream is now read from its start.
    xml.rewind();
    auto* loaded = new FPresetList;
    {
        FXmlArchive archive(&xml, false);
        // The element and the root are found by the names they were written with, so these two
        // must match the ones above.
        ASSERT_TRUE(archive.readElement("Presets"));
        ASSERT_TRUE(archive.restoreRoot("Quantize", loaded));
    }
    EXPECT_STREQ(loaded->getName().text(), "Quantize");
    // The trailing space is the separator before the second name, which is empty.
    EXPECT_EQ(names(*loaded), "named ");
    EXPECT_TRUE(loaded->isModifiable(0));
    EXPECT_TRUE(loaded->isRenamed(0));
    EXPECT_FALSE(loaded->isRenamed(1));
    EXPECT_EQ(valueAt(*loaded, 0), 2);
    EXPECT_EQ(valueAt(*loaded, 1), 3);
    ASSERT_EQ(loaded->getSubListCount(), 1);
    EXPECT_STREQ(loaded->getSubList(0)->getName().text(), "Swing");
    EXPECT_EQ(valueAt(*loaded->getSubList(0), 0), 4);
    loaded->release();
}

TEST_F(PresetListTest, AttributeLoadingFollowsTheCountsOrTheMembers)
{
    // A tree only points at the data objects, so their presets outlive the trees.
    FPresetList source("source");
    for (int32_t i = 0; i < 3; ++i) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        source.addPreset(new PresetTestValue(i), ("p" + std::to_string(i)).c_str(), true);
        source.addSubList(("s" + std::to_string(i)).c_str())->addPreset(new PresetTestValue(i), "sp", true);
#pragma GCC diagnostic pop
    }
    // Presets and sub-lists go in with the same number of members, so one table of cases can serve
    // both counts.
    auto makeTree = [&source](FAttributes& tree, int32_t members) {
        tree.setCString("ID", "Loaded");
        for (int32_t i = 0; i < members; ++i) {
            tree.appendMember("Presets", source.getPreset(i));
            tree.appendMember("SubLists", source.getSubList(i));
        }
    };
    // Stands for "no count stored" in the table, as 0, -1 and the lowest value are themselves
    // cases under test.
    constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        // A count of zero or more is only an upper limit: 2 stops before the third member, while 4
        // ends with the three there are.
        int32_t storedCount; // kNone: none stored
        int32_t loaded;
    };
    const Case cases[] = {
        {"no count reads every member", kNone, 3},
        {"count below the members", 2, 2},
        {"count of the members", 3, 3},
        {"count above the members", 4, 3},
        {"count 1", 1, 1},
        {"count 0", 0, 0},
        // A negative count reads until the members end; the lowest one must not overflow
        // when counted.
        {"count -1", -1, 3},
        {"lowest count + 1", kMin + 1, 3},
        {"lowest count", kMin, 3},
    };
    // The table runs once for each count name, with only that count stored.
    for (const char* countName : {"PresetCount", "SubListCount"}) {
        const bool presets = std::string(countName) == "PresetCount";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(countName) + ": " + c.what);
            FAttributes tree;
            makeTree(tree, 3);
            if (c.storedCount != kNone)
                tree.setInt(countName, c.storedCount);
            FPresetList loaded;
            EXPECT_TRUE(loaded.loadAttributes(tree));
            EXPECT_STREQ(loaded.getName().text(), "Loaded");
            EXPECT_EQ(presets ? loaded.getPresetCount() : loaded.getSubListCount(), c.loaded);
            // The other count is not stored: all of its members are read.
            EXPECT_EQ(presets ? loaded.getSubListCount() : loaded.getPresetCount(), 3);
        }
    }

    // A tree without "ID" is refused before its members are taken, so the list stays empty.
    FAttributes noId;
    FPreset preset(new PresetTestValue(1), "p");
    noId.appendMember("Presets", &preset);
    FPresetList refused;
    EXPECT_FALSE(refused.loadAttributes(noId));
    EXPECT_EQ(refused.getPresetCount(), 0);
}

TEST_F(PresetListTest, PresetFlagsFromAttributes)
{
    struct Case {
        int32_t noModify; // -1: missing
        int32_t unrenamed;
        bool modifiable;
        // The opposite of the stored "Unrenamed".
        bool userNamed;
    };
    // Both attributes say what is not the case, so a missing one means the same as 0: a tree with
    // only a name gives a preset that is modifiable and user-named.
    const Case cases[] = {
        {-1, -1, true, true}, {0, 0, true, true}, {1, -1, false, true}, {-1, 1, true, false}, {1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noModify << "/" << c.unrenamed);
        FAttributes tree;
        tree.setCString("Name", "n");
        if (c.noModify >= 0)
            tree.setInt("No Modify", c.noModify);
        if (c.unrenamed >= 0)
            tree.setInt("Unrenamed", c.unrenamed);
        FPreset preset;
        EXPECT_TRUE(preset.loadAttributes(tree));
        EXPECT_STREQ(preset.getName().text(), "n");
        EXPECT_EQ(preset.getObject(), nullptr);
        EXPECT_EQ(preset.isModifiable(), c.modifiable);
        EXPECT_EQ(preset.isUserNamed(), c.userNamed);
    }

    // Written as 1 only where the bit is clear.
    FPreset user(new PresetTestValue(1), "u");
    FAttributes written;
    ASSERT_TRUE(user.saveAttributes(written));
    EXPECT_FALSE(written.contains("No Modify"));
    EXPECT_EQ(written.getInt("Unrenamed"), 1);
    // The rename has to come before the preset is made unmodifiable, since a record that cannot be
    // modified ignores it and "Unrenamed" would be written again.
    user.rename("v");
    user.setModifiable(false);
    FAttributes again;
    ASSERT_TRUE(user.saveAttributes(again));
    EXPECT_EQ(again.getInt("No Modify"), 1);
    EXPECT_FALSE(again.contains("Unrenamed"));
}

}} // namespace
} // namespace lumetra
