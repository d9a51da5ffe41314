/*
 * Checks a value proxy that stands in for a target value which can be switched at run time. The
 * proxy retains its target and registers as its dependent, so retain counts and the dependency
 * table show whether switching, cloning and destruction balance. A switch is announced to the
 * proxy's own dependents after a flush, while a change of the target is relayed during the
 * target's own delivery. Owner and tag are taken from the target on a switch and written through
 * to it when set on the proxy.
 */
#include "foundation/messaging/FDependencies.h"
#include "framework/UValueProxy.h"
#include "framework/tests/FrameworkTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class UValueProxyTest : public FrameworkTest {
protected:
    void flush() { FDependencies::getTable().flushDeferred(nullptr); }
};

TEST_F(UValueProxyTest, SwitchingTargets)
{
    HintListener ownerA, ownerB, dependent;
    auto* a = new UIntValue(0, 10);
    auto* b = new UIntValue(0, 100);
    a->setOwner(&ownerA, 1000);
    b->setOwner(&ownerB, 1001);
    a->setValue(3);
    b->setValue(70);
    // Delivers the notices of both setValue() calls before the proxy exists, so none of them can
    // reach it later.
    flush();

    auto* proxy = new UValueProxy(a);
    proxy->addDependent(&dependent);
    // One reference from new and one from the proxy.
    EXPECT_EQ(a->getRetainCount(), 2);
    EXPECT_EQ(FDependencies::getTable().countDependents(a), 1);
    EXPECT_EQ(proxy->getOwner(), &ownerA);
    EXPECT_EQ(proxy->getValue(), 3);
    EXPECT_EQ(proxy->getMax(), 10);
    // Delivers and drops whatever the setup queued, so the checks below start from an empty
    // record.
    flush();
    dependent.hints.clear();

    proxy->setTarget(a);
    flush();
    EXPECT_TRUE(dependent.hints.empty()) << "the same target announces nothing";

    proxy->setTarget(b);
    // The old target loses the proxy's reference and its registration at once. Only the
    // announcement waits for the flush.
    EXPECT_EQ(a->getRetainCount(), 1);
    EXPECT_EQ(FDependencies::getTable().countDependents(a), 0);
    EXPECT_EQ(b->getRetainCount(), 2);
    EXPECT_EQ(proxy->getOwner(), &ownerB);
    EXPECT_EQ(proxy->getTag(), 1001);
    EXPECT_TRUE(dependent.hints.empty()) << "deferred";
    flush();
    EXPECT_EQ(dependent.hints, (std::vector<int32_t>{1}));
    EXPECT_EQ(proxy->getValue(), 70);

    // Value operations reach the target; owner and tag set on the proxy reach both.
    proxy->setValue(42);
    EXPECT_EQ(b->getValue(), 42);
    HintListener newOwner;
    proxy->setOwner(&newOwner, 7);
    EXPECT_EQ(b->getOwner(), &newOwner);
    EXPECT_EQ(b->getTag(), 7);
    proxy->setTag(8);
    EXPECT_EQ(b->getTag(), 8);
    // Proxy and target now share newOwner. The change from 42 to 43 must reach it once, through
    // the target. If the proxy told its owner as well, the count would be 2.
    proxy->changeValue(43);
    EXPECT_EQ(newOwner.count(1), 1) << "the target's owner path";

    // A clone takes its own reference and dependency; each gives up only its own.
    auto* copy = static_cast<UValueProxy*>(proxy->clone());
    EXPECT_EQ(copy->getTarget(), b);
    EXPECT_EQ(copy->getTag(), 8);
    // The test, the proxy and the clone hold one reference each.
    EXPECT_EQ(b->getRetainCount(), 3);
    copy->release();
    EXPECT_EQ(b->getRetainCount(), 2);

    // Owner and tag fall back to null and 0 rather than keeping what the last target had.
    proxy->setTarget(nullptr);
    EXPECT_EQ(proxy->getOwner(), nullptr);
    EXPECT_EQ(proxy->getTag(), 0);
    EXPECT_EQ(b->getRetainCount(), 1);
    proxy->removeDependent(&dependent);
    proxy->release();
    a->release();
    b->release();
}

TEST_F(UValueProxyTest, RelaysTheTargetsChangesAtOnceAndIgnoresOthers)
{
    auto* target = new UIntValue(0, 10);
    auto* other = new UIntValue(0, 10);
    auto* proxy = new UValueProxy(target);
    flush();
    // Also checks the sender: dependents of the proxy must see the proxy as the source of a
    // change, not the target behind it.
    struct Watcher : CmObject {
        CmObject* watched = nullptr;
        std::vector<int32_t> hints;
        void update(CmObject* sender, int32_t hint) override
        {
            EXPECT_EQ(sender, watched);
            hints.push_back(hint);
        }
    } watcher;
    watcher.watched = proxy;
    proxy->addDependent(&watcher);
    target->changed(7); // deferred by the target: the proxy relays when it is delivered
    EXPECT_TRUE(watcher.hints.empty());
    // Delivers the target's queued notice. The proxy relays it within this same call, so no second
    // flush is needed.
    FDependencies::getTable().flushDeferred(target);
    EXPECT_EQ(watcher.hints, (std::vector<int32_t>{7}));
    watcher.hints.clear();
    target->setImmediateNotify(true);
    target->changed(7);
    EXPECT_EQ(watcher.hints, (std::vector<int32_t>{7})) << "at once, while the target's notification is delivered";
    // A notification from anyone else is ignored.
    proxy->update(other, 7);
    EXPECT_EQ(watcher.hints.size(), 1u);
    // Muting the proxy mutes the target, never the proxy itself.
    proxy->setNotifying(false);
    EXPECT_TRUE(target->getFlags() & UValue::kMuted);
    EXPECT_FALSE(proxy->getFlags() & UValue::kMuted);
    proxy->removeDependent(&watcher);
    proxy->release();
    EXPECT_EQ(target->getRetainCount(), 1) << "destroying a proxy releases its target once";
    target->release();
    other->release();
}

TEST_F(UValueProxyTest, TargetDeathLeavesAnInertProxy)
{
    auto* proxy = new UValueProxy;
    HintListener dependent;
    proxy->addDependent(&dependent);
    {
        // Lives on the stack, so the closing brace destroys it even though the proxy still holds a
        // reference. The proxy has to notice this and drop its pointer.
        UIntValue dying(0, 5);
        proxy->setTarget(&dying);
        flush();
        dependent.hints.clear();
    } // destroyed while it is the target
    EXPECT_EQ(proxy->getTarget(), nullptr);
    EXPECT_EQ(proxy->getOwner(), nullptr);
    flush();
    // For the dependent, the target's death looks like a switch: a single hint 1.
    EXPECT_EQ(dependent.hints, (std::vector<int32_t>{1}));

    // Fixed answers without a target.
    EXPECT_EQ(proxy->getValue(), 0);
    EXPECT_EQ(proxy->getMin(), 0);
    EXPECT_EQ(proxy->getMax(), 1);
    // A fixed answer and not a clamp: limiting 9 to the range 0 to 1 would give 1.
    EXPECT_EQ(proxy->limit(9), 0);
    EXPECT_EQ(proxy->getNormalized(), 0.0f);
    EXPECT_FALSE(proxy->isEnabled());
    EXPECT_TRUE(proxy->wheelSteps());
    EXPECT_FALSE(proxy->wantsEditBrackets());
    EXPECT_FALSE(proxy->isEditing());
    EXPECT_EQ(proxy->getType(), 0);
    // Filled beforehand to show that both getters leave the caller's string untouched when there
    // is no target.
    CmStr text("kept");
    proxy->getString(text);
    proxy->getDisplayString(text);
    EXPECT_STREQ(text.text(), "kept");
    // Writes without a target are dropped, not stored for a later one.
    proxy->setValue(5);
    proxy->increment();
    proxy->setString("3");
    EXPECT_EQ(proxy->getValue(), 0);
    HintListener owner;
    // Owner and tag are the exception: the proxy keeps them itself when there is no target to take
    // them.
    proxy->setOwner(&owner, 9);
    EXPECT_EQ(proxy->getOwner(), &owner);
    EXPECT_EQ(proxy->getTag(), 9);
    proxy->removeDependent(&dependent);
    proxy->release();
}

}} // namespace
} // namespace lumetra
