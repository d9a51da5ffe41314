/*
 * Checks a cell that holds one integer, double, text or object at a time, and two sorted lists of
 * such cells, one keyed by unsigned 32-bit id and one by name. A cell's kind word joins the value
 * kind with flags for ownership, shared text and transience, and those flags decide what is
 * released, cloned or left out of a copy. The lists find or create a cell and then set it, so the
 * ownership rules shown on bare cells carry over to them. Probe objects share one static counter,
 * which is zeroed before each test and must be back at zero after it.
 */
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/tests/AttributeTestSupport.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Probe;
using Cell = FAttributeValue;

class AttributeValueTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::alive = 0; }
    void TearDown() override { EXPECT_EQ(Probe::alive, 0) << "a probe leaked or died twice"; }
};

TEST_F(AttributeValueTest, ClassesAreRegisteredUnderTheirBase)
{
    const FClass* value = FClassRegistry::getRegistry().findClass("FAttributeValue");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->inheritsFrom("CmObject"));
    for (const char* name : {"FIntIDAttribute", "FStringIDAttribute"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA("FAttributeValue"));
        // A cell from the registry has neither value kind nor flags until something is set.
        EXPECT_EQ(static_cast<Cell*>(made)->getKind(), 0);
        made->release();
    }
}

TEST_F(AttributeValueTest, EverySetKeepsTheTransientBitAndReplacesTheValueKind)
{
    Cell cell;
    // Marked before any value is stored. Each set below swaps the value kind and its own flags,
    // and this bit has to come through all of them.
    cell.setTransient(true);
    cell.setInt(-5);
    EXPECT_EQ(cell.getKind(), Cell::kKindInt64 | Cell::kKindTransient);
    EXPECT_EQ(cell.getInt(), -5);
    // A bare cell does not convert: a getter of another kind gives 0, 0.0 or null. A caller that
    // must tell a stored zero from a wrong kind has to look at the kind.
    EXPECT_EQ(cell.getDouble(), 0.0);
    EXPECT_EQ(cell.getString(), nullptr);

    cell.setDouble(2.5);
    EXPECT_EQ(cell.getKind(), Cell::kKindDouble | Cell::kKindTransient);
    EXPECT_EQ(cell.getInt(), 0);
    EXPECT_EQ(cell.getDouble(), 2.5);

    cell.setString("abc", false);
    EXPECT_EQ(cell.getKind(), Cell::kKindString | Cell::kKindTransient);
    EXPECT_STREQ(cell.getString(), "abc");

    static const char shared[] = "shared";
    cell.setString(shared, true);
    EXPECT_EQ(cell.getKind(), Cell::kKindString | Cell::kKindSharedText | Cell::kKindTransient);
    // The addresses are compared, not the characters, since a shared text is handed back as the
    // caller's own pointer.
    EXPECT_EQ(cell.getString(), shared);

    auto* probe = new Probe;
    cell.setObject(probe, Cell::kKindOwned);
    // The shared-text flag of the value before must be gone, or the cell would describe its object
    // as a text.
    EXPECT_EQ(cell.getKind(), Cell::kKindObject | Cell::kKindOwned | Cell::kKindTransient);
    EXPECT_EQ(cell.getObject(), probe);
    EXPECT_EQ(cell.getString(), nullptr);

    cell.setInt(1); // the owned object goes with the old value
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_TRUE(cell.isTransient());
}

TEST_F(AttributeValueTest, ObjectOwnershipDecidesWhatClearReleases)
{
    struct Case {
        uint16_t ownership;
        int32_t countWhileHeld; // the caller's reference plus the cell's own
        int32_t countAfterClear;
    };
    // Owned: the cell took over the caller's reference, so the caller retains first to
    // keep watching the object.
    for (const Case& c : {Case{0, 1, 1}, Case{Cell::kKindRetained, 2, 1}, Case{Cell::kKindOwned, 2, 1}}) {
        auto* probe = new Probe;
        if (c.ownership == Cell::kKindOwned)
            probe->retain();
        {
            Cell cell;
            cell.setObject(probe, c.ownership);
            EXPECT_EQ(probe->getRetainCount(), c.countWhileHeld) << c.ownership;
            cell.clear();
            EXPECT_EQ(probe->getRetainCount(), c.countAfterClear) << c.ownership;
            EXPECT_EQ(cell.getObject(), nullptr);
            EXPECT_EQ(cell.getValueKind(), Cell::kKindObject); // the kind stays
        }
        // Checked again after the cell's destructor, which must not release a second time what
        // clear has already let go.
        EXPECT_EQ(probe->getRetainCount(), 1);
        probe->release();
    }
}

TEST_F(AttributeValueTest, SettingTheSameObjectAgainKeepsTheFirstOwnership)
{
    auto* probe = new Probe;
    Cell cell;
    cell.setObject(probe, Cell::kKindRetained);
    // The cell already holds this pointer, so the call changes nothing, not even the ownership
    // flag. Treating it as a new value would mean releasing the old reference and then relying on
    // the caller's.
    cell.setObject(probe, Cell::kKindOwned);
    EXPECT_EQ(cell.getKind(), Cell::kKindObject | Cell::kKindRetained);
    // One reference is the test's and one the cell's. The second call took none over, so the test
    // still has its own to release at the end.
    EXPECT_EQ(probe->getRetainCount(), 2);
    cell.clear();
    EXPECT_EQ(probe->getRetainCount(), 1);
    probe->release();
}

TEST_F(AttributeValueTest, TakeObjectHandsTheReferenceOutAndLeavesAnEmptyObjectCell)
{
    Cell cell;
    auto* probe = new Probe;
    cell.setObject(probe, Cell::kKindOwned);
    EXPECT_EQ(cell.takeObject(), probe);
    EXPECT_EQ(cell.getObject(), nullptr);
    // The owned flag stays although the object has left. With a null object there is nothing for
    // the cell to release, so the reference is now the caller's alone.
    EXPECT_EQ(cell.getKind(), Cell::kKindObject | Cell::kKindOwned);
    EXPECT_EQ(probe->getRetainCount(), 1);
    probe->release();

    cell.setInt(3);
    // On a cell of another kind the call gives null and leaves the value as it was.
    EXPECT_EQ(cell.takeObject(), nullptr);
    EXPECT_EQ(cell.getInt(), 3);
}

TEST_F(AttributeValueTest, CopiesCloneOwnedObjectsShareTheOthersAndCopyOwnedTexts)
{
    auto* owned = new Probe(7);
    auto* retained = new Probe(8);
    auto* pointed = new Probe(9);
    static const char shared[] = "caller's";

    Cell ownedCell, retainedCell, pointedCell, sharedText, ownText;
    ownedCell.setObject(owned, Cell::kKindOwned);
    retainedCell.setObject(retained, Cell::kKindRetained);
    pointedCell.setObject(pointed, 0);
    sharedText.setString(shared, true);
    ownText.setString("own", false);
    ownText.setTransient(true);
    {
        Cell ownedCopy(ownedCell);
        // An owned object has one owner, so a copied cell needs an object of its own. Two cells
        // owning the same one would release it twice.
        EXPECT_NE(ownedCopy.getObject(), owned);
        EXPECT_EQ(static_cast<Probe*>(ownedCopy.getObject())->value, 7);
        EXPECT_EQ(ownedCopy.getKind(), Cell::kKindObject | Cell::kKindOwned);
        // The three probes made above and the one clone.
        EXPECT_EQ(Probe::alive, 4);

        Cell retainedCopy(retainedCell);
        EXPECT_EQ(retainedCopy.getObject(), retained);
        // The test, the first cell and the copy hold one reference each. The pointed object below
        // stays at 1, because a cell without an ownership flag adds none.
        EXPECT_EQ(retained->getRetainCount(), 3);

        Cell pointedCopy(pointedCell);
        EXPECT_EQ(pointedCopy.getObject(), pointed);
        EXPECT_EQ(pointed->getRetainCount(), 1);

        Cell sharedCopy(sharedText);
        EXPECT_EQ(sharedCopy.getString(), shared);

        std::unique_ptr<CmObject> ownCopy(ownText.clone());
        auto* ownCopyCell = static_cast<Cell*>(ownCopy.get());
        EXPECT_STREQ(ownCopyCell->getString(), "own");
        // Text the cell owns is copied to a new address, so either cell can change or go without
        // touching the other's characters.
        EXPECT_NE(ownCopyCell->getString(), ownText.getString());
        EXPECT_TRUE(ownCopyCell->isTransient());
    }
    EXPECT_EQ(Probe::alive, 3);
    EXPECT_EQ(retained->getRetainCount(), 2);
    // The owned probe is left to its cell. The pointed one may go before its cell does, because
    // that cell's destructor releases nothing.
    retained->release();
    pointed->release();
}

TEST_F(AttributeValueTest, OwnedTextIsReusedSoItCanBeSetFromItsOwnCharacters)
{
    Cell cell;
    cell.setString("first", false);
    // A new CmString made after dropping the old one would read freed characters here.
    cell.setString(cell.getString(), false);
    EXPECT_STREQ(cell.getString(), "first");
    // A longer text than before makes the reused string find more room.
    cell.setString("second, longer than the first", false);
    EXPECT_STREQ(cell.getString(), "second, longer than the first");

    static const char shared[] = "shared";
    cell.setString(shared, true);
    // Leaving a shared text must drop the shared flag and start a string of the cell's own,
    // without writing into the caller's array.
    cell.setString("own again", false);
    EXPECT_STREQ(cell.getString(), "own again");
    EXPECT_EQ(cell.getKind(), Cell::kKindString);

    // Null becomes an empty text in both forms, so a text cell does not answer null to getString.
    cell.setString(nullptr, false);
    EXPECT_STREQ(cell.getString(), "");
    cell.setString(nullptr, true);
    EXPECT_STREQ(cell.getString(), "");
}

TEST_F(AttributeValueTest, KeyedCellsCompareByUnsignedIdAndByName)
{
    // Read as a signed number, 0x80000000 would be negative and sort before 1. The comparison has
    // to be unsigned, since the sorted list depends on it.
    FIntIDAttribute low(1), high(0x80000000u), same(1);
    EXPECT_LT(low.compare(&high), 0);
    EXPECT_GT(high.compare(&low), 0);
    EXPECT_TRUE(low.isEqual(&same));
    EXPECT_FALSE(low.isEqual(&high));

    FStringIDAttribute a("Alpha"), b("beta"), a2("Alpha");
    EXPECT_LT(a.compare(&b), 0);
    EXPECT_TRUE(a.isEqual(&a2));
    FStringIDAttribute copy(a);
    EXPECT_STREQ(copy.getName().text(), "Alpha");
}

// --- Lists -------------------------------------------------------------------------------

TEST_F(AttributeValueTest, ListKeepsUnsignedIdOrderAndFindsEveryCell)
{
    FAttributeList list;
    EXPECT_EQ(list.getArray(), nullptr);
    EXPECT_EQ(list.find(fourcc("none")), nullptr);
    EXPECT_EQ(list.getArray(), nullptr) << "lookups make no array";

    // The ids arrive out of order and include both ends of the range. Ids made of plain characters
    // stay below 0x80000000, so the two largest belong at the end.
    const uint32_t ids[] = {fourcc("name"), 0xFFFFFFFFu, 0, fourcc("Colr"), 0x80000000u, 7};
    // Multiplying after the cast gives values beyond 32 bits, 12884901885 for the largest id,
    // which would come back cut if the cell were narrower.
    for (uint32_t id : ids)
        EXPECT_TRUE(list.setInt64(id, static_cast<int64_t>(id) * 3));
    ASSERT_EQ(list.getCount(), 6);
    // The strict comparison rules out duplicate ids as well as wrong order.
    for (int32_t i = 1; i < list.getCount(); ++i)
        EXPECT_LT(list.at(i - 1)->getID(), list.at(i)->getID());
    for (uint32_t id : ids) {
        EXPECT_EQ(list.getInt64Value(id), static_cast<int64_t>(id) * 3);
        EXPECT_EQ(list.at(list.indexOf(id))->getID(), id);
    }
    EXPECT_EQ(list.indexOf(8), -1);
    EXPECT_EQ(list.getArray()->getGrowthStep(), 10);
    EXPECT_EQ(list.getArray()->getOwnershipMode(), CmContainer::kModeOwned);

    // Setting again replaces the value in the same cell.
    list.setInt64(7, 70);
    EXPECT_EQ(list.getCount(), 6);
    EXPECT_EQ(list.getInt64Value(7), 70);
}

TEST_F(AttributeValueTest, GettersAnswerOnlyForTheirOwnKind)
{
    FAttributeList list;
    list.setDouble(1, 2.75);
    list.setString(2, "12", false);
    int64_t out = 99;
    EXPECT_FALSE(list.getInt64(1, out));
    // A failed read leaves the caller's variable alone, so it can be filled with a default
    // beforehand.
    EXPECT_EQ(out, 99);
    EXPECT_EQ(list.getInt64Value(1), 0);
    // The text "12" is not parsed here. Reading numbers out of texts is something the attribute
    // tree does, not this list.
    EXPECT_FALSE(list.getInt64(2, out));
    EXPECT_FALSE(list.getInt64(3, out));
    double real = 0;
    EXPECT_TRUE(list.getDouble(1, real));
    EXPECT_EQ(real, 2.75);
    EXPECT_FALSE(list.getDouble(2, real));
    EXPECT_STREQ(list.getString(2), "12");
    EXPECT_EQ(list.getString(1), nullptr);
    EXPECT_EQ(list.getString(3), nullptr);

    // The smallest integer is an ordinary value and does not stand for a missing one.
    list.setInt64(4, INT64_MIN);
    EXPECT_TRUE(list.getInt64(4, out));
    EXPECT_EQ(out, INT64_MIN);
}

TEST_F(AttributeValueTest, TransientMarksOnlyTheCellsACallCreates)
{
    FAttributeList list;
    list.setInt64(1, 1, true);
    list.setInt64(2, 2, false);
    list.setInt64(1, 10, false); // found: keeps its mark
    list.setDouble(2, 2.0, true); // found: stays permanent
    EXPECT_TRUE(list.find(1)->isTransient());
    EXPECT_FALSE(list.find(2)->isTransient());
}

TEST_F(AttributeValueTest, CopiesLeaveTransientCellsOut)
{
    FAttributeList list;
    list.setInt64(1, 1);
    list.setString(2, "temp", false, true);
    list.setDouble(3, 3.0);

    FAttributeList copy(list);
    // Ids 1 and 3 remain, in order. The transient cell at 2 leaves no gap, and the cells are new
    // ones.
    ASSERT_EQ(copy.getCount(), 2);
    EXPECT_EQ(copy.at(0)->getID(), 1u);
    EXPECT_EQ(copy.at(1)->getID(), 3u);
    EXPECT_NE(copy.at(0), list.at(0));

    FAttributeList assigned;
    // Assignment replaces the content and does not merge it, so this id must be gone afterwards.
    assigned.setInt64(9, 9);
    assigned = list;
    EXPECT_EQ(assigned.getCount(), 2);
    EXPECT_EQ(assigned.find(9), nullptr);
    const auto& self = assigned; // itself, named so that the compiler does not flag "x = x"
    assigned = self;
    EXPECT_EQ(assigned.getCount(), 2);

    FAttributeList empty;
    assigned = empty;
    // Taking over an empty list drops the array as well, back to the state of a list that was
    // never used.
    EXPECT_EQ(assigned.getArray(), nullptr);
    FAttributeList copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.getArray(), nullptr);
}

TEST_F(AttributeValueTest, ObjectModesAndRemovalByNullObject)
{
    FAttributeList list;
    auto* probe = new Probe;
    list.setObject(1, probe, 2); // retained
    EXPECT_EQ(probe->getRetainCount(), 2);
    EXPECT_EQ(list.getObject(1), probe);
    // The class name is matched along the inheritance chain, so a base class is accepted and an
    // unrelated one gives null.
    EXPECT_EQ(list.getObject(1, "FShared"), probe);
    EXPECT_EQ(list.getObject(1, "CmString"), nullptr);
    EXPECT_EQ(list.getObject(2), nullptr);

    list.setObject(1, nullptr, 1); // removes and releases the cell's reference
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(probe->getRetainCount(), 1);

    list.setObject(2, probe, 1); // takes the caller's reference over
    list.setObject(3, probe, 0);
    list.setObject(4, probe, 7); // any other mode: pointed to
    // The mode is a number of its own and not a kind flag: 1 owns, 2 retains, and 0 or 7 merely
    // point, leaving the kind without an ownership flag.
    EXPECT_EQ(list.find(4)->getKind(), Cell::kKindObject);
    // Null for an id that is not there succeeds without making a cell, so the count stays at the
    // three set before.
    EXPECT_TRUE(list.setObject(5, nullptr, 1));
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_EQ(Probe::alive, 1);
    // The cell at 2 held the last reference, so the probe dies here. Cells 3 and 4 still point at
    // it, and the list's later destruction must not touch it through them.
    list.remove(2);
    EXPECT_EQ(Probe::alive, 0);

    FAttributeList unused;
    unused.setObject(1, nullptr, 0);
    EXPECT_EQ(unused.getArray(), nullptr);
}

TEST_F(AttributeValueTest, RemovingAnAbsentIdAnswersFalseAndChangesNothing)
{
    FAttributeList list;
    EXPECT_FALSE(list.remove(1));
    list.setInt64(1, 1);
    list.setInt64(3, 3);
    // The absent id lies between two present ones, so the search ends next to a cell with another
    // id. That cell must stay.
    EXPECT_FALSE(list.remove(2));
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_TRUE(list.remove(1));
    EXPECT_FALSE(list.remove(1));
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getInt64Value(3), 3);
}

TEST_F(AttributeValueTest, NameKeyedListOrdersByNameAndOffersTheByNameForms)
{
    FStringIDAttributeList list;
    auto* probe = new Probe;
    EXPECT_TRUE(list.setObjectAttributeByName("tapeRef", probe, 1));
    list.setInt64("Type", 1);
    list.setString("Name", "Kick", false);
    list.setDouble("Origin Time", 1.5, true);
    ASSERT_EQ(list.getCount(), 4);
    // Order is checked with the name's own comparison, so the test does not depend on how that
    // treats capital letters.
    for (int32_t i = 1; i < list.getCount(); ++i)
        EXPECT_LT(list.at(i - 1)->getName().compare(list.at(i)->getName()), 0);

    EXPECT_EQ(list.getObjectAttributeByName("tapeRef", "Probe"), probe);
    EXPECT_EQ(list.getObjectAttributeByName("tapeRef", "FPath"), nullptr);
    EXPECT_EQ(list.getIntAttributeByName("Type"), 1);
    // A text and a missing name both read as 0, so the result alone does not say whether the
    // member exists.
    EXPECT_EQ(list.getIntAttributeByName("Name"), 0);
    EXPECT_EQ(list.getIntAttributeByName("missing"), 0);
    EXPECT_EQ(list.findAttributeByName("Name"), list.find("Name"));
    EXPECT_EQ(list.ensureList(), list.getArray());

    FStringIDAttributeList copy(list);
    // Four cells less the transient "Origin Time".
    EXPECT_EQ(copy.getCount(), 3);
    EXPECT_NE(copy.getObjectAttributeByName("tapeRef"), probe); // owned: cloned
    EXPECT_EQ(Probe::alive, 2);

    EXPECT_TRUE(list.removeAttributeByName("tapeRef"));
    EXPECT_FALSE(list.removeAttributeByName("tapeRef"));
    // What remains is the clone, which the copy owns and releases when the test ends.
    EXPECT_EQ(Probe::alive, 1);
}

}} // namespace
} // namespace lumetra
