/*
 * Exercises the component registry: how components are ordered and found, how an editor or view is
 * chosen for an object's class, how availability is read and stored, and how the classes of
 * plug-in bundles become components. Registry and settings are reached through static calls, while
 * the fixture supplies the bundle tree, the scanner and the restart between runs. The plug-in
 * tests scan a bundle or hand-write its settings section, then compare components, listener calls
 * and section entries with what the module or the section declared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/components/FComponentListener.h"
#include "foundation/components/FModule.h"
#include "foundation/components/FPluginComponent.h"
#include "foundation/components/tests/ComponentTestSupport.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ComponentFixture;

class ComponentManager : public ComponentFixture {
protected:
    ComponentManager() : ComponentFixture("component-manager") {}
};

CmObject* makePlain(CmObject*) { return new CmObject; }
// Separates finding a component from making an object: the lookup succeeds, yet creation answers
// null.
CmObject* makeNothing(CmObject*) { return nullptr; }
CmObject* makeShared(CmObject*) { return new FShared; }

// Identifiers differ only in their last word, so idOf(10) equals the text form ending in 0000000A
// that a test registers directly.
UniqueID idOf(uint32_t last)
{
    UniqueID id;
    id.fromWords(1, 2, 3, last);
    return id;
}

// Registration order is B, A, A, but the Audio category must read A (flags 7), A (flags 9), B
// (flags 1). The differing flags are what tell the two components named A apart.
TEST_F(ComponentManager, ComponentsAreOrderedByCategoryThenNameAndFoundWithinTheirCategory)
{
    FComponentManager::registerComponent("Audio", "B", 1, &makePlain, idOf(1));
    FComponentManager::registerComponent("Audio", "A", 7, &makePlain, idOf(2));
    FComponentManager::registerComponent("MIDI", "A", 1, &makePlain, idOf(2)); // same identifier, later in order
    FComponentManager::registerComponent("Audio", "A", 9, &makeNothing, "0000000100000002000000030000000A");

    EXPECT_EQ(FComponentManager::countComponents("Audio"), 3);
    EXPECT_EQ(FComponentManager::countComponents("MIDI"), 1);
    EXPECT_EQ(FComponentManager::countComponents("Video"), 0);
    EXPECT_STREQ(FComponentManager::getComponentName("Audio", 0), "A");
    EXPECT_EQ(FComponentManager::getComponentFlags("Audio", 0), 7);
    EXPECT_EQ(FComponentManager::getComponentFlags("Audio", 1), 9); // equal ones keep their order
    EXPECT_STREQ(FComponentManager::getComponentName("Audio", 2), "B");
    EXPECT_EQ(FComponentManager::getComponentName("Audio", 3), nullptr);
    EXPECT_EQ(FComponentManager::getComponentName("Audio", -1), nullptr);
    // An index out of range answers 1 for the flags, whereas the name lookups above answer null.
    EXPECT_EQ(FComponentManager::getComponentFlags("Audio", 3), 1);
    // Indexes count within a category: MIDI holds one component, so index 1 is already past its
    // end even though the registry holds four.
    EXPECT_EQ(FComponentManager::findComponent("MIDI", 1), nullptr);
    EXPECT_EQ(FComponentManager::findComponent("Audio", "A")->getFlags(), 7);
    EXPECT_EQ(FComponentManager::findComponent("Audio", "C"), nullptr);
    // Audio's first A and MIDI's A share this identifier; the one that comes first in the order is
    // found.
    EXPECT_EQ(FComponentManager::findComponentByUID(idOf(2))->getCategory().compare("Audio"), 0);
    EXPECT_EQ(FComponentManager::findComponentByUID(idOf(10))->getFlags(), 9);
    EXPECT_EQ(FComponentManager::findComponentByUID(idOf(11)), nullptr);

    CmObject* made = FComponentManager::createComponent(nullptr, "Audio", "B");
    ASSERT_NE(made, nullptr);
    made->release();
    // Index 1 is the second A, with flags 9. The null here comes from its factory, while the next
    // line's null comes from an index that does not exist.
    EXPECT_EQ(FComponentManager::createComponentAt(nullptr, "Audio", 1), nullptr); // its factory makes nothing
    EXPECT_EQ(FComponentManager::createComponentAt(nullptr, "Audio", 5), nullptr);
    EXPECT_EQ(FComponentManager::createComponentByUID(nullptr, idOf(99)), nullptr);

    // A built-in component reports the program's own texts.
    const FComponent* builtIn = FComponentManager::findComponent("Audio", 0);
    EXPECT_STREQ(builtIn->getVendor(), "Lumetra");
    EXPECT_STRNE(builtIn->getUrl(), "");
    CmStr module;
    builtIn->getModuleName(module);
    EXPECT_STREQ(module.text(), "foundation_components_tests");
}

// FShared is registered before CmObject, so a search in registration order would give different
// answers from the name order expected here.
TEST_F(ComponentManager, TheComponentForAnObjectIsItsExactClassElseTheFirstBaseInNameOrder)
{
    FComponentManager::registerComponent("Editor", "FShared", 1, &makeShared);
    FComponentManager::registerComponent("Editor", "CmObject", 1, &makePlain);
    CmString text;
    FShared shared;
    CmObject plain;
    // CmString derives from both registered classes and has no editor of its own yet. CmObject
    // sorts before FShared, so the more distant base wins.
    EXPECT_STREQ(FComponentManager::findComponentFor(&text, "Editor")->getName().text(), "CmObject");
    // The exact class goes before the name order: CmObject would also fit this object and sorts
    // first.
    EXPECT_STREQ(FComponentManager::findComponentFor(&shared, "Editor")->getName().text(), "FShared");
    FComponentManager::registerComponent("Editor", "CmString", 1, &makePlain);
    EXPECT_STREQ(FComponentManager::findComponentFor(&text, "Editor")->getName().text(), "CmString");
    EXPECT_EQ(FComponentManager::findComponentFor(&plain, "Other"), nullptr);
    EXPECT_EQ(FComponentManager::findComponentFor(nullptr, "Editor"), nullptr);
    CmObject* made = FComponentManager::createComponentFor(&shared, "Editor");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("FShared"));
    made->release();
}

// Each view is a CmString whose text names the function that made it, so a test can tell which
// component was chosen.
CmObject* exactView(CmObject*, CmObject*) { return new CmString("exact"); }
CmObject* baseView(CmObject*, CmObject*) { return new CmString("base"); }
CmObject* noView(CmObject*, CmObject*) { return nullptr; }

// Takes over the caller's reference: the text is copied before the release, since the view may be
// gone afterwards. The cast holds only for views made by the functions above.
std::string textOf(CmObject* view)
{
    std::string text = view ? static_cast<CmString*>(view)->text() : "(none)";
    if (view)
        view->release();
    return text;
}

// Covers the order of choice for views: the exact class first, then a base class, with the
// category and the index narrowing what is considered.
TEST_F(ComponentManager, AViewForABaseClassServesOnlyWhenNoneNamesTheExactClass)
{
    FComponentManager::registerViewComponent("CmObject", "Track View", "Base", &baseView);
    FComponentManager::registerViewComponent("FShared", "Inspector View", "Other category", &exactView);
    CmString text;
    FShared shared;
    EXPECT_EQ(textOf(FComponentManager::createView(&text, nullptr, "Track View", 0)), "base");
    FComponentManager::registerViewComponent("CmString", "Track View", "Exact", &exactView);
    EXPECT_EQ(textOf(FComponentManager::createView(&text, nullptr, "Track View", 0)), "exact");
    EXPECT_EQ(textOf(FComponentManager::createView(&shared, nullptr, "Inspector View", 0)), "exact");
    // No view in this category names CmString, so the one registered for its base FShared serves.
    EXPECT_EQ(textOf(FComponentManager::createView(&text, nullptr, "Inspector View", 0)), "exact"); // derives
    CmObject plain;
    // Matching goes from an object's class up to its bases only; a plain CmObject is no FShared,
    // so it gets nothing.
    EXPECT_EQ(textOf(FComponentManager::createView(&plain, nullptr, "Inspector View", 0)), "(none)");
    // Both the exact and the base view fit this object, yet index 1 finds nothing: base views do
    // not follow the exact ones in the count, they are left out.
    EXPECT_EQ(textOf(FComponentManager::createView(&text, nullptr, "Track View", 1)), "(none)");
    // An exact view that makes nothing leaves it to the base one.
    FComponentManager::registerViewComponent("FShared", "Track View", "Nothing", &noView);
    EXPECT_EQ(textOf(FComponentManager::createView(&shared, nullptr, "Track View", 0)), "base");
    EXPECT_EQ(FComponentManager::countViewComponents(), 4);
}

TEST_F(ComponentManager, AvailabilityIsReadWhenAddedSetByCreatingAndStoredOnRequest)
{
    // The section's name contains the category, so each category keeps its availability apart from
    // the others.
    const char* section = "Components\\Category Audio\\Available";
    FDefaultPool::setInt(section, "Off", 0);
    // Any value other than zero should read as available; 5 checks that the test is not for
    // exactly 1.
    FDefaultPool::setInt(section, "On", 5);
    FComponentManager::registerComponent("Audio", "Off", 1, &makePlain);
    FComponentManager::registerComponent("Audio", "On", 1, &makePlain);
    FComponentManager::registerComponent("Audio", "Unlisted", 1, &makeNothing);
    EXPECT_FALSE(FComponentManager::findComponent("Audio", "Off")->isAvailable());
    EXPECT_TRUE(FComponentManager::findComponent("Audio", "On")->isAvailable());
    EXPECT_TRUE(FComponentManager::findComponent("Audio", "Unlisted")->isAvailable());
    FComponentManager::registerComponent("Video", "Unlisted", 1, &makePlain);
    // The last argument asks for no creation, so null shows that registering a component whose
    // category has no stored availability leaves no empty section behind.
    EXPECT_EQ(FDefaultPool::getSection("Components\\Category Video\\Available", 0, false), nullptr);

    FComponentManager::findComponent("Audio", "Unlisted")->setAvailable(false);
    // Creating an object successfully switches the component back on, which is how "Off" goes from
    // a stored 0 to a stored 1 below. The object itself is not needed and is released at once.
    FComponentManager::createComponent(nullptr, "Audio", "Off")->release();
    FComponentManager::createComponent(nullptr, "Audio", "Unlisted"); // makes nothing: stays off
    EXPECT_TRUE(FComponentManager::findComponent("Audio", "Off")->isAvailable());
    ASSERT_TRUE(FComponentManager::storeAvailability("Audio"));
    int32_t value = -1;
    ASSERT_TRUE(FDefaultPool::lookupInt(section, "Off", value));
    EXPECT_EQ(value, 1);
    // "Unlisted" had no entry before; storing writes one for it as well, with the 0 set above.
    ASSERT_TRUE(FDefaultPool::lookupInt(section, "Unlisted", value));
    EXPECT_EQ(value, 0);
}

// Notes each call in order and whether it came from the cache or from an examination. The name is
// copied; the section pointer is kept for comparison.
struct RecordingListener : FComponentListener {
    struct Call {
        bool restored;
        std::string name;
        int32_t index;
        FDefaults* section;
    };
    std::vector<Call> calls;
    void classRestored(FModule*, const FClassInfo* info, int32_t index, FDefaults* section) override
    {
        calls.push_back({true, info->name, index, section});
    }
    void classScanned(FModule*, const FClassInfo* info, int32_t index, FDefaults* section) override
    {
        calls.push_back({false, info->name, index, section});
    }
};

// Runs the same bundle twice, first examined and then restored from its section, and expects the
// same classes in the same order both times.
TEST_F(ComponentManager, PluginClassesBecomeComponentsAndListenersHearOfThem)
{
    tree.addBundle("", "TwoClasses", "TwoClasses");
    RecordingListener first, second;
    FComponentManager::addListener(&first);
    FComponentManager::addListener(&second);
    FComponentManager::removeListener(&second);
    FComponentManager::removeListener(&second); // absent: nothing happens
    EXPECT_EQ(FComponentManager::getListenerCount(), 1);

    // Counting scans the folder first.
    ASSERT_EQ(FComponentManager::countComponents("Fixture Effect"), 2);
    // Asked for without creation, so a section that is found must have been written by the scan.
    FDefaults* section = FDefaultPool::getSection("Components/TwoClasses.bundle", 1, false);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(first.calls.size(), 2u);
    EXPECT_FALSE(first.calls[0].restored);
    // Listeners hear classes in the factory's own order, Zeta at 0 and Alpha at 1, while the
    // components further down are sorted by name, Alpha first.
    EXPECT_EQ(first.calls[0].name, "Fixture Zeta");
    EXPECT_EQ(first.calls[1].index, 1);
    EXPECT_EQ(first.calls[1].section, section);
    EXPECT_TRUE(second.calls.empty());

    EXPECT_STREQ(section->getString("Vendor"), "Fixture Works");
    EXPECT_EQ(section->getInt("NumClasses"), 2);
    // The 16 identifier bytes are stored as 32 upper-case hexadecimal digits.
    EXPECT_STREQ(section->getString("Class 00 - CID"), "101112131415161718191A1B1C1D1E01");
    // The section keeps the factory's number as it is. Only the component turns 5 into "any
    // number", as its flags show below.
    EXPECT_EQ(section->getInt("Class 01 - Cardinality"), 5);
    EXPECT_STREQ(section->getString("Class 01 - Category"), "Fixture Effect");
    EXPECT_STREQ(section->getString("Class 01 - Name"), "Fixture Alpha");

    // Restored from the cache, the listeners hear the same classes.
    restart();
    FComponentManager::addListener(&second);
    // From here on the classes can only come from the section, so the count of two proves the
    // restore.
    forbidExamining();
    ASSERT_EQ(FComponentManager::countComponents("Fixture Effect"), 2);
    ASSERT_EQ(second.calls.size(), 2u);
    EXPECT_TRUE(second.calls[0].restored);
    EXPECT_EQ(second.calls[0].name, "Fixture Zeta");
    EXPECT_EQ(second.calls[1].index, 1);

    // Sorted by name; cardinality 1 stays 1, anything else allows any number.
    const FComponent* alpha = FComponentManager::findComponent("Fixture Effect", 0);
    const FComponent* zeta = FComponentManager::findComponent("Fixture Effect", 1);
    EXPECT_STREQ(alpha->getName().text(), "Fixture Alpha");
    // The cardinality of 5 has become 0x7FFFFFFF, the value for many instances.
    EXPECT_EQ(alpha->getFlags(), 0x7FFFFFFF);
    EXPECT_EQ(zeta->getFlags(), 1);
    EXPECT_STREQ(zeta->getVendor(), "Fixture Works");
    EXPECT_STREQ(zeta->getEmail(), "help@fixture.example.org");
    CmStr moduleName;
    zeta->getModuleName(moduleName);
    EXPECT_STREQ(moduleName.text(), "TwoClasses.bundle");
}

// Follows the module's use count and the fixture's own count of living instances side by side,
// from the first creation to the unload after the last release.
TEST_F(ComponentManager, InstancesOfPluginClassesKeepTheirModuleLoaded)
{
    tree.addBundle("", "TwoClasses", "TwoClasses");
    ASSERT_EQ(scan(), 1);
    auto* zeta = static_cast<FPluginComponent*>(FComponentManager::findComponent("Fixture Effect", "Fixture Zeta"));
    ASSERT_NE(zeta, nullptr);
    FModule* module = zeta->getModule();
    EXPECT_FALSE(module->isLoaded()); // the scan ran in another process
    // Switched off so that the check after the creation can show that creating turned it on again.
    zeta->setAvailable(false);

    CmObject* one = FComponentManager::createComponentByUID(nullptr, zeta->getClassId());
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->isA("CmDelegatingUnknown"));
    EXPECT_TRUE(zeta->isAvailable());
    EXPECT_TRUE(module->isLoaded());
    // This address lies inside the module's code and is valid only while the module stays loaded,
    // so it is not called after the last instance is released.
    auto alive = reinterpret_cast<int (*)()>(module->getFunction("fixtureAlive"));
    ASSERT_NE(alive, nullptr);
    CmObject* two = FComponentManager::createComponent(nullptr, "Fixture Effect", "Fixture Zeta");
    ASSERT_NE(two, nullptr);
    // The count matches the two wrappers exactly; looking up a function adds no use.
    EXPECT_EQ(module->getUseCount(), 2);
    EXPECT_EQ(alive(), 2);
    // The wrapper answers for the instance inside it.
    void* face = nullptr;
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(static_cast<CmUnknown*>(one))
                  ->getUnknown()
                  ->queryInterface(CmUnknownInterface::iidBytes, &face),
              0);
    // Gives back the reference the query added; without this the instance would outlive its
    // wrapper and the counts below would not fall.
    static_cast<CmUnknownInterface*>(face)->release();

    one->release();
    EXPECT_EQ(module->getUseCount(), 1);
    EXPECT_EQ(alive(), 1);
    two->release();
    EXPECT_EQ(module->getUseCount(), 0);
    EXPECT_FALSE(module->isLoaded());

    // The factory refuses the other class: nothing is made and the module is not kept in use.
    EXPECT_EQ(FComponentManager::createComponent(nullptr, "Fixture Effect", "Fixture Alpha"), nullptr);
    EXPECT_EQ(module->getUseCount(), 0);
    // No wrapper exists whose release would unload the module if the refused request loaded it, so
    // the test does so itself.
    module->unload();
}

// Writes a section by hand and restores from it with examining forbidden, so each class that
// appears or is missing is explained by its entries alone.
TEST_F(ComponentManager, DamagedCacheEntriesSkipTheirClassAndOverlongTextsAreCut)
{
    const auto bundle = tree.addBundle("", "TwoClasses", "TwoClasses");
    FDefaults* s = FDefaultPool::getSection("Components/TwoClasses.bundle", 1, true);
    // A section is used only when it is at least as new as the bundle, so this time decides
    // whether the restore happens at all.
    s->setInt("LastModified", 1000000000);
    // Each field keeps one byte for the terminating zero: 200 characters in the 64-byte vendor
    // field become 63, 255 fit the 256-byte url, and 128 in the 128-byte email become 127.
    s->setString("Vendor", std::string(200, 'v').c_str());
    s->setString("Url", std::string(255, 'u').c_str());  // fits exactly
    s->setString("Email", std::string(128, 'e').c_str()); // one too long
    s->setInt("Flags", 0);
    // Indexes 0 to 5 are read; the complete entry at index 6 must be ignored.
    s->setInt("NumClasses", 6);
    // A null text or a false cardinality leaves that key out, which is how an entry with a missing
    // part is made.
    auto addClass = [&](int index, const char* cid, bool cardinality, const char* category, const char* name) {
        CmStr key;
        if (cid) {
            key.format("Class %02i - CID", index);
            s->setString(key.text(), cid);
        }
        if (cardinality) {
            key.format("Class %02i - Cardinality", index);
            s->setInt(key.text(), 1);
        }
        if (category) {
            key.format("Class %02i - Category", index);
            s->setString(key.text(), category);
        }
        if (name) {
            key.format("Class %02i - Name", index);
            s->setString(key.text(), name);
        }
    };
    const std::string longName(100, 'n');
    addClass(0, "000102030405060708090A0B0C0D0E0F", true, "Cached", "Good");
    // The identifiers of classes 1 to 3 have 31 digits, 33 digits, and 32 characters ending in G;
    // each skips its own class without ending the restore.
    addClass(1, "000102030405060708090A0B0C0D0E0", true, "Cached", "Short CID");
    addClass(2, "000102030405060708090A0B0C0D0E0FF", true, "Cached", "Long CID");
    addClass(3, "000102030405060708090A0B0C0D0E0G", true, "Cached", "Not hexadecimal");
    addClass(4, "000102030405060708090A0B0C0D0E1F", false, "Cached", "No cardinality");
    addClass(5, "000102030405060708090A0B0C0D0E2F", true, "Cached", nullptr);
    addClass(6, "000102030405060708090A0B0C0D0E3F", true, "Cached", "Beyond NumClasses");
    forbidExamining();
    RecordingListener listener;
    FComponentManager::addListener(&listener);

    // The module still counts as registered although five of its six classes are skipped.
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(FComponentManager::countComponents("Cached"), 1);
    EXPECT_STREQ(FComponentManager::getComponentName("Cached", 0), "Good");
    // The search adds no reference, so there is nothing to release here.
    const auto* module = static_cast<const FModule*>(scanner().findModule("TwoClasses.bundle"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(std::string(module->getFactoryInfo().vendor), std::string(63, 'v'));
    EXPECT_EQ(std::string(module->getFactoryInfo().url), std::string(255, 'u'));
    EXPECT_EQ(std::string(module->getFactoryInfo().email), std::string(127, 'e'));
    (void)bundle;

    // Long category and name texts are cut to their fields.
    restart();
    FComponentManager::addListener(&listener);
    listener.calls.clear();
    // Overwrites class 0, the only usable entry, so one call is expected: 40 characters of
    // category are cut to 31 and 100 of name to 63.
    addClass(0, "000102030405060708090A0B0C0D0E0F", true, std::string(40, 'c').c_str(), longName.c_str());
    ASSERT_EQ(scan(), 1);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].name, std::string(63, 'n'));
    // The component is filed under the cut category, so only the 31-character text finds it.
    EXPECT_EQ(FComponentManager::countComponents(std::string(31, 'c').c_str()), 1);
}

}} // namespace
} // namespace lumetra
