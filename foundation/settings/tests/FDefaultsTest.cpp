/*
 * Checks one section of settings on its own, with no pool and no file. The fixture ties a listener
 * to a fresh section named "Editor", so a test can read how often the section announced a change.
 * Objects that raise a flag in their destructor show when the section lets go of a value. The
 * tests cover setting, replacing, looking up, initial values and cloning.
 */
#include "foundation/settings/FDefaults.h"
#include "foundation/settings/tests/SettingsFixture.h"
#include "foundation/text/CmString.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts the changes it hears.
class Listener : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        ++heard;
        lastHint = hint;
    }
    int32_t heard = 0;
    int32_t lastHint = 0;
};

// Tells when it goes away.
class Tracked : public FShared {
public:
    explicit Tracked(bool& gone) : gone_(gone) {}
    ~Tracked() override { gone_ = true; }

private:
    // Refers to a flag of the test, which must outlive the object because the destructor writes to
    // it.
    bool& gone_;
};

class Section : public testing::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        section.addDependent(&listener);
    }
    void TearDown() override
    {
        // Taken off here because listener is declared after section and so is destroyed first; the
        // section would otherwise still point to a dead listener.
        section.removeDependent(&listener);
        SettingsTest::TearDown();
    }
    FDefaults section{"Editor", 1};
    Listener listener;
};

TEST_F(Section, EverySetTellsTheDependentsAlsoWhenNothingChanged)
{
    EXPECT_TRUE(section.setInt("a", 1));
    EXPECT_TRUE(section.setDouble("b", 2.5));
    EXPECT_TRUE(section.setString("c", "x"));
    // Removing an entry that was never there is still announced, which makes this the fourth call
    // heard.
    EXPECT_TRUE(section.setObject("nothing here", nullptr));
    EXPECT_EQ(listener.heard, 4);
    EXPECT_EQ(listener.lastHint, 1);
    EXPECT_EQ(section.getEntryCount(), 3); // removing an absent entry adds none
}

TEST_F(Section, ASetReplacesTheValueWhateverItsTypeAndReleasesIt)
{
    bool gone = false;
    // The section takes over the creator's reference; the test never releases the object itself.
    section.setObject("v", new Tracked(gone));
    section.setString("v", "text");
    EXPECT_TRUE(gone);
    EXPECT_STREQ(section.getString("v"), "text");
    EXPECT_EQ(section.getObject("v", nullptr), nullptr);

    section.setInt("v", 42); // a string entry turns into an integer entry
    EXPECT_EQ(section.findEntry("v")->getType(), FDefaultEntry::kInteger);
    EXPECT_EQ(section.getString("v"), nullptr);
    EXPECT_EQ(section.getInt("v"), 42);
    EXPECT_EQ(section.getEntryCount(), 1);
}

TEST_F(Section, AStringEntryKeepsItsTextObject)
{
    section.setString("s", "one");
    // Compared as an address: the second set must change the text inside the entry and not put a
    // new entry in its place.
    const CmObject* before = section.findEntry("s");
    section.setString("s", "two");
    EXPECT_EQ(section.findEntry("s"), before);
    EXPECT_STREQ(section.getString("s"), "two");
    section.setString("empty", nullptr);
    EXPECT_STREQ(section.getString("empty"), "");
}

TEST_F(Section, GettersAnswerZeroForMissingOrOtherTypesAndLookupsTellThemApart)
{
    section.setDouble("d", 1.5);
    section.setString("s", "x");
    // Nine is neither stored nor the zero fallback, so it shows whether a lookup wrote to the
    // variable.
    int32_t i = 9;
    double d = 9;
    EXPECT_FALSE(section.lookupInt("missing", i));
    EXPECT_EQ(i, 9);
    // The entry exists as a double: the lookup answers true but delivers 0, while a missing name
    // answers false and leaves the 9.
    EXPECT_TRUE(section.lookupInt("d", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(section.lookupDouble("s", d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(section.lookupDouble("d", d));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(section.getInt("d"), 0);
    EXPECT_EQ(section.getDouble("missing"), 0.0);
    EXPECT_EQ(section.getString("d"), nullptr);
}

TEST_F(Section, ObjectsByClassAndRemovalByNull)
{
    bool gone = false;
    auto* object = new Tracked(gone);
    section.setObject("o", object);
    EXPECT_EQ(section.getObject("o", nullptr), object);
    EXPECT_EQ(section.getObject("o", "FShared"), object);
    EXPECT_EQ(section.getObject("o", "CmString"), nullptr);
    // The count of 1 is the section's own reference, so a caller that wants to keep the object
    // must retain it.
    EXPECT_EQ(object->getRetainCount(), 1); // no reference added by the getters

    // Releasing the old value before noticing that it is also the new one would destroy the object
    // here.
    section.setObject("o", object); // the same object changes nothing
    EXPECT_FALSE(gone);
    EXPECT_EQ(section.getObject("o", nullptr), object);

    section.setObject("o", nullptr);
    EXPECT_TRUE(gone);
    EXPECT_EQ(section.findEntry("o"), nullptr);
}

TEST_F(Section, InitialValuesOnlyWhereNothingIsSet)
{
    section.setString("s", "text");
    section.setInt("i", 3);
    EXPECT_FALSE(section.initInt("s", 5)); // any entry blocks an integer
    EXPECT_STREQ(section.getString("s"), "text");
    EXPECT_FALSE(section.initDouble("i", 5));
    // The integer 3 stored above does not count as a set string, so the entry is replaced.
    EXPECT_TRUE(section.initString("i", "now text")); // only a string entry blocks a string
    EXPECT_STREQ(section.getString("i"), "now text");
    EXPECT_FALSE(section.initString("s", "other"));
    EXPECT_TRUE(section.initInt("new", 7));
    EXPECT_EQ(section.getInt("new"), 7);
}

TEST_F(Section, ACopyOwnsItsOwnValues)
{
    section.setString("s", "text");
    section.setObject("o", new CmString("object"));
    auto* copy = static_cast<FDefaults*>(section.clone());
    // Both originals change after the cloning; text shared with the copy, or an object the copy
    // did not hold, would show up in the checks below.
    section.setString("s", "changed");
    section.setObject("o", nullptr);
    EXPECT_STREQ(copy->getName().text(), "Editor");
    EXPECT_EQ(copy->getVersion(), 1);
    EXPECT_STREQ(copy->getString("s"), "text");
    auto* object = static_cast<CmString*>(copy->getObject("o", "CmString"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->text(), "object");
    // The clone belongs to the caller, who gives up its reference here.
    copy->release();
}

}} // namespace
} // namespace lumetra
