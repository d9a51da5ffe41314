/*
 * Exercises the class registry: lookup and creation by name, ordering, aliases, copies, allow
 * lists and the hooks that are themselves registered classes. Ordering is tested on local
 * registries filled with hand-made records, while creation and aliasing go through the one
 * registry of the process. That registry and the hook lists outlive a test, so the tests here
 * compare counts with an earlier reading or empty the lists first. Objects made by name are held
 * in a smart pointer that releases them.
 */
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class AliasedThing : public FShared {
    LUMETRA_DECLARE_CLASS(AliasedThing, FShared)
};

// Registers the class and its alias on the first call and returns the same alias record on later
// ones. Two tests call it and may run in either order or alone, so neither can rely on the other
// having registered the class.
const FClass* aliasRecord()
{
    static const FClass* alias = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const FClass& record =
            registerClass<AliasedThing>(FShared::classRecord(), &createDefaultInstance<AliasedThing>, 2);
        alias = &registerAlias(record, "Aliased Thing");
    });
    return alias;
}

// Gives back the one reference that createObject or clone hands to the caller. The objects are
// reference counted, so release takes the place of delete here.
struct Released {
    void operator()(CmObject* object) const { object->release(); }
};
using Held = std::unique_ptr<CmObject, Released>;

FClassRegistry& registry() { return FClassRegistry::getRegistry(); }

TEST(ClassRegistry, CreatesObjectsByExactName)
{
    Held text(registry().createObject("CmString"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isTypeOf("CmString"));
    EXPECT_EQ(text->getRetainCount(), 1);
    EXPECT_TRUE(static_cast<CmString*>(text.get())->getStr().isEmpty());

    EXPECT_EQ(registry().createObject("NoSuchClass"), nullptr);
    EXPECT_EQ(registry().createObject(nullptr), nullptr);
    EXPECT_EQ(registry().findClass("cmstring"), nullptr);
    EXPECT_EQ(registry().findClass("CmStrin"), nullptr);
    // The lookup yields the very record the class itself uses, not an equal copy, so records can
    // be compared by address.
    EXPECT_EQ(registry().findClass("CmString"), CmString::classRecord());
    // A record without a factory (an abstract class) makes nothing.
    ASSERT_NE(registry().findClass("FClass"), nullptr);
    EXPECT_EQ(registry().createObject("FClass"), nullptr);
}

TEST(ClassRegistry, RecordsAddedBetweenLookupsAreFoundInNameOrderAndSameNamesInTheirOrder)
{
    FClassRegistry own;
    // The version serves as a tag that tells records of the same name apart in the checks below.
    const FClass b1("B", nullptr, nullptr, 0, 1), a1("A", nullptr, nullptr, 0, 1), b2("B", nullptr, nullptr, 0, 2);
    const FClass c1("C", nullptr, nullptr, 0, 1), a2("A", nullptr, nullptr, 0, 2), ab("AB", nullptr, nullptr, 0, 1);
    const FClass b3("B", nullptr, nullptr, 0, 3);
    const auto names = [&own] {
        std::string all;
        for (int32_t i = 0; i < own.getCount(); ++i)
            all += std::string(own.at(i)->getName()) + std::to_string(own.at(i)->getVersion()) + " ";
        return all;
    };
    EXPECT_EQ(own.getCount(), 0);
    own.registerClass(b1);
    own.registerClass(a1);
    own.registerClass(b2);
    // With two records named B, the lookup gives the one registered first.
    EXPECT_EQ(own.findClass("B"), &b1);
    own.registerClass(c1);
    own.registerClass(a2);
    // Before this call A1, B1, B2, C1 and A2 were added, which sort to A1 A2 B1 B2 C1, so index 1
    // is A2 although it came last.
    EXPECT_EQ(own.at(1), &a2) << "an index looks at the records added too";
    own.registerClass(ab);
    own.registerClass(b3);
    EXPECT_EQ(names(), "A1 A2 AB1 B1 B2 B3 C1 ");
    EXPECT_EQ(own.findClass("A"), &a1);
    EXPECT_EQ(own.findClass("AB"), &ab);
    EXPECT_EQ(own.findClass("C"), &c1);
    EXPECT_EQ(own.findClass("BB"), nullptr);
    // Seven records fill indices 0 to 6; an index one past the end answers null.
    EXPECT_EQ(own.at(7), nullptr);
    // A copy holds them all in that order, the ones not yet looked at included.
    own.registerClass(c1);
    const FClassRegistry copy(own);
    // Registering c1 a second time is not filtered out: the count goes from 7 to 8 and both last
    // places hold the same record.
    EXPECT_EQ(copy.getCount(), 8);
    EXPECT_EQ(copy.at(7), &c1);
    EXPECT_EQ(copy.at(6), &c1);

    // Names alike in their first eight bytes and beyond, added at once, in byte order.
    FClassRegistry longer;
    // The byte 0xE9 must compare as unsigned: it then follows the 'a' at the same place and the
    // name sorts last. As a signed char it would be negative and sort before the longer names.
    const char* alike[] = {"MMidiTrackEvent", "MMidiTrack", "MMidiTrac", "MMidiTrackEvent", "MMidiTr\xE9",
                           "MMidiTrackEvenu", "MMidiTrackB", "MMidi", "MMidiTrackEvent", "MMidiTrackEven"};
    // Each record is allocated on its own, so its address stays put while the vector grows; the
    // registry hands back these addresses.
    std::vector<std::unique_ptr<FClass>> records;
    for (int16_t i = 0; i < int16_t(std::size(alike)); ++i) {
        records.push_back(std::make_unique<FClass>(alike[i], nullptr, nullptr, 0, i));
        longer.registerClass(*records.back());
    }
    std::string order;
    for (int32_t i = 0; i < longer.getCount(); ++i)
        order += std::string(longer.at(i)->getName()) + "/" + std::to_string(longer.at(i)->getVersion()) + " ";
    EXPECT_EQ(order, "MMidi/7 MMidiTrac/2 MMidiTrack/1 MMidiTrackB/6 MMidiTrackEven/9 MMidiTrackEvent/0 "
                     "MMidiTrackEvent/3 MMidiTrackEvent/8 MMidiTrackEvenu/5 MMidiTr\xE9/4 ");
    EXPECT_EQ(longer.findClass("MMidiTrackEvent"), records[0].get());
}

TEST(ClassRegistry, AnAliasRenamesStorageAndBothNamesCreateTheClass)
{
    const FClass* alias = aliasRecord();
    const FClass* existing = AliasedThing::classRecord();
    EXPECT_STREQ(existing->getName(), "AliasedThing");
    EXPECT_STREQ(existing->getStorageName(), "Aliased Thing");
    EXPECT_STREQ(alias->getName(), "Aliased Thing");
    EXPECT_STREQ(alias->getStorageName(), "Aliased Thing");
    // The alias record carries no base, size or version of the class it stands for; creating an
    // object by the alias must still give the real class.
    EXPECT_EQ(alias->getBase(), nullptr);
    EXPECT_EQ(alias->getInstanceSize(), 0);
    EXPECT_EQ(alias->getVersion(), 0);
    EXPECT_EQ(registry().findClass("Aliased Thing"), alias);
    for (const char* name : {"AliasedThing", "Aliased Thing"}) {
        Held object(registry().createObject(name));
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(object->isTypeOf("AliasedThing")) << name;
    }
}

TEST(ClassRegistry, ARegistryMadeByNameOrCloneTakesNoProcessWideRole)
{
    FClassRegistry& program = registry();
    const int32_t count = program.getCount();
    {
        Held made(program.createObject("FClassRegistry"));
        ASSERT_TRUE(made);
        auto* other = static_cast<FClassRegistry*>(made.get());
        EXPECT_EQ(other->getCount(), 0);
        // Adding to the second registry must not reach the program's one, whose count is compared
        // again at the end.
        other->registerClass(*CmObject::classRecord());
        Held copy(program.clone());
        EXPECT_EQ(static_cast<FClassRegistry*>(copy.get())->getCount(), count);
        EXPECT_NE(copy.get(), &program);
    }
    // Both are gone; the program's registry is the same one and untouched.
    EXPECT_EQ(&FClassRegistry::getRegistry(), &program);
    EXPECT_EQ(program.getCount(), count);
    EXPECT_NE(Held(program.createObject("CmString")), nullptr);
}

TEST(ClassRegistry, HooksMadeByNameOrCloneAreInNoList)
{
    // The hook lists are shared by the whole process, so hooks left by other code would spoil the
    // counts below.
    FInitializer::dropAll();
    FTerminator::dropAll();
    for (const char* name : {"FInitializer", "FTerminator"}) {
        Held hook(registry().createObject(name));
        ASSERT_TRUE(hook) << name;
    }
    FInitializer placed(+[] { return true; }, "Placed");
    Held copy(placed.clone());
    EXPECT_STREQ(static_cast<FInitializer*>(copy.get())->getName(), "Placed");
    // Only the hook built with a function and a name is counted; the one made by name and the
    // clone, which does carry the name, are not.
    EXPECT_EQ(FInitializer::getHookCount(), 1);
    EXPECT_EQ(FTerminator::getHookCount(), 0);
    FInitializer::dropAll();
}

// Every record of the foundation is there, in name order, each reachable by its name and
// each with a factory making an object of its class.
TEST(ClassAllowList, AllowsExactlyTheNamesGivenInAnyOrderOrAddedLater)
{
    FClassAllowList list{"MTrack", "FPath", nullptr, "MRoot", "Root of Engine", "MTrackEvent"};
    // These names arrive after construction and sort before and between the earlier ones, so a
    // list ordered only once at construction would miss them.
    list.add("AAA");
    list.add("MTrackList");
    list.add(nullptr);
    struct Case {
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"MTrack", true},      {"MTrackEvent", true}, {"MTrackList", true}, {"FPath", true},
        {"Root of Engine", true}, {"AAA", true},      {"MRoot", true},
        // Neighbours in byte order, a prefix, an extension and another case are other names.
        {"MTrac", false},      {"MTrackE", false},    {"MTrackEvents", false}, {"mtrack", false},
        {"Root", false},       {"", false},           {"ZZZ", false},          {"A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FClass record(c.name, nullptr, nullptr, 0, 0);
        EXPECT_EQ(list.allows(record), c.allowed);
    }
    // Null was passed to the list twice, yet a record without a name is still refused.
    const FClass unnamed(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_FALSE(list.allows(unnamed));
}

TEST(ClassRegistry, HoldsEveryFoundationClassInNameOrder)
{
    // Makes sure the alias is among the records walked below even when this test runs alone.
    aliasRecord();
    for (const char* name :
         {"CmObject", "FClass", "FShared", "FThreadShared", "FAllocator", "FSharedAllocator",
          "FLockedAllocator", "FClassRegistry", "FInitializer", "FTerminator", "FDependencies",
          "CmString", "CmTokens", "CmBitSet", "CmBuffer", "CmArray", "CmOrderedArray",
          "CmHashTable", "CmBag", "CmHashSet", "CmHashDictionary", "CmDictionary"}) {
        EXPECT_NE(registry().findClass(name), nullptr) << name;
    }
    const FClass* previous = nullptr;
    for (int32_t i = 0; i < registry().getCount(); ++i) {
        const FClass* record = registry().at(i);
        ASSERT_NE(record, nullptr);
        if (previous) {
            // Equal neighbours are allowed, since several records may share a name.
            EXPECT_LE(previous->compareNames(*record), 0) << record->getName();
        }
        previous = record;
        // Only a non-null answer is asked for, because with a shared name the lookup may return
        // another record than this one.
        EXPECT_NE(registry().findClass(record->getName()), nullptr) << record->getName();
        if (record->getBase()) {
            // A base must be the registered record itself, so that walking up the bases and
            // looking up by name agree.
            EXPECT_EQ(registry().findClass(record->getBase()->getName()), record->getBase());
        }
        // Abstract classes have no factory and cannot be instantiated.
        if (!record->getFactory())
            continue;
        Held object(record->createInstance());
        ASSERT_TRUE(object) << record->getName();
        // An alias makes its class, whose storage name is the alias.
        EXPECT_STREQ(object->getClassInfo()->getStorageName(), record->getStorageName())
            << record->getName();
    }
}

}} // namespace
} // namespace lumetra
