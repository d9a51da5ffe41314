/*
 * Checks a selection list's identity rule, its batched change notices and the order in which they
 * arrive. While a dependent is registered, changes are queued in the shared dependency table, so
 * the steps call flush() before they read the recorded hints. The listeners live on the stack, and
 * each test takes its dependent off the selection before the scope ends.
 */
#include "foundation/messaging/FDependencies.h"
#include "framework/GSelection.h"
#include "framework/tests/FrameworkTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class GSelectionTest : public FrameworkTest {
protected:
    void flush() { FDependencies::getTable().flushDeferred(nullptr); }
};

// Records the dependents' and the owner's updates in one order.
struct Ordered : CmObject {
    // Both listeners write to this one vector, which the test owns. Separate vectors could not
    // show that the dependent hears before the owner.
    std::vector<std::string>* order;
    std::string name;
    Ordered(std::vector<std::string>* o, std::string n) : order(o), name(std::move(n)) {}
    void update(CmObject*, int32_t hint) override { order->push_back(name + " " + std::to_string(hint)); }
};

TEST_F(GSelectionTest, IdentityAndDeferredNotifyBatches)
{
    std::vector<std::string> order;
    Ordered owner(&order, "owner"), dependent(&order, "dependent");
    GSelectionList selection(&owner);
    selection.addDependent(&dependent);
    CmObject a, b;

    EXPECT_TRUE(selection.add(&a));
    EXPECT_TRUE(selection.add(&b));
    EXPECT_TRUE(order.empty()) << "deferred";
    flush();
    EXPECT_EQ(order, (std::vector<std::string>{"dependent 1", "owner 1"})) << "one delivery for the batch";
    order.clear();

    EXPECT_FALSE(selection.add(&a)) << "held once, by identity";
    flush();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(selection.getCount(), 2);
    EXPECT_TRUE(selection.contains(&a));

    CmObject stranger;
    EXPECT_FALSE(selection.remove(&stranger));
    EXPECT_EQ(selection.getCount(), 2);
    // Index 0 is refused although two objects are held, so it does not name the first one.
    EXPECT_FALSE(selection.removeAt(0));
    EXPECT_EQ(selection.getCount(), 2);
    flush();
    order.clear();

    // Notifying off: nothing; on again: one change at once, even with nothing changed.
    selection.setNotifying(false);
    // The contents change three times here and end up empty, yet the flush below delivers nothing,
    // because notifying was off when the changes were made.
    selection.remove(&a);
    selection.add(&a);
    selection.removeAll();
    flush();
    EXPECT_TRUE(order.empty());
    // Notifying is already off. Switching it off twice does not nest: the single switch to on
    // below is enough to bring the notice.
    selection.setNotifying(false);
    selection.setNotifying(true);
    EXPECT_EQ(order, (std::vector<std::string>{"dependent 1", "owner 1"}));
    EXPECT_EQ(selection.getCount(), 0);
    order.clear();
    // Already on, so there is no transition and nothing to announce.
    selection.setNotifying(true);
    EXPECT_TRUE(order.empty());

    selection.add(&b);
    selection.add(&a);
    CmIterator* it = selection.newIterator();
    EXPECT_EQ(it->next(), &b) << "in the order of selection";
    // Puts the iterator back on b, so removeCurrent() takes out b and leaves a.
    it->first();
    EXPECT_TRUE(selection.removeCurrent(*it));
    delete it;
    EXPECT_EQ(selection.getCount(), 1);
    EXPECT_FALSE(selection.contains(&b));
    auto* copy = static_cast<GSelectionList*>(selection.clone());
    EXPECT_EQ(copy->getOwner(), &owner);
    EXPECT_TRUE(copy->contains(&a));
    EXPECT_EQ(copy->getCount(), 1);
    EXPECT_EQ(copy->getKind(), GSelection::kKindList);
    copy->release();
    // The last change is still queued. The dependent leaves first, then the queue is emptied while
    // the listeners are alive.
    selection.removeDependent(&dependent);
    flush();
}

TEST_F(GSelectionTest, WithoutDependentsTheOwnerHearsAtOnceAndWithoutOwnerDependentsStillDo)
{
    HintListener owner, dependent;
    GSelectionList owned(&owner);
    CmObject a;
    // No flush() stands between this and the check, which shows that the owner is told directly.
    owned.add(&a);
    EXPECT_EQ(owner.hints, (std::vector<int32_t>{1}));

    GSelectionList orphan(nullptr);
    orphan.addDependent(&dependent);
    orphan.add(&a);
    flush();
    EXPECT_EQ(dependent.hints, (std::vector<int32_t>{1}));
    orphan.removeDependent(&dependent);
}

}} // namespace
} // namespace lumetra
