/*
 * Reference counting is checked here by counting destructor runs: release, copying, assignment,
 * the scoped holder and the thread-shared variant each have to end an object exactly when its last
 * reference goes. The remaining tests create an instance through each registered factory and look
 * at the allocators made at startup.
 */
#include "foundation/object/FAllocator.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FShared.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <span>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts its destructions, so each test sees every release happen exactly once.
class Counted : public FShared {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes to
    // it.
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    // A copy shares the counter of its source, so one number totals the destructions of originals
    // and clones.
    Counted(const Counted&) = default;
    ~Counted() override { ++*destroyed_; }
    CmObject* clone() const override { return new Counted(*this); }

private:
    int* destroyed_;
};

TEST(Shared, LastReleaseDestroysOnce)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->getRetainCount(), 1);
    object->retain();
    EXPECT_EQ(object->getRetainCount(), 2);
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getRetainCount(), 1);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Shared, CopiesStartWithOneReferenceAndAssignmentKeepsTheCount)
{
    int destroyed = 0;
    auto* original = new Counted(&destroyed);
    for (int i = 0; i < 4; ++i)
        original->retain();
    ASSERT_EQ(original->getRetainCount(), 5);

    CmObject* copy = original->clone();
    // The source stands at 5 references (1 from creation, 4 retained), but nobody holds the copy
    // yet except the caller, so it starts at 1.
    EXPECT_EQ(copy->getRetainCount(), 1);

    // The counts 2 and 5 differ on purpose: if assignment copied the count, either direction would
    // show it. References belong to the object's address, not to its value.
    auto* target = new Counted(&destroyed);
    target->retain();
    *target = *original;
    EXPECT_EQ(target->getRetainCount(), 2);
    *original = *target;
    EXPECT_EQ(original->getRetainCount(), 5);

    // Each object gets as many releases as it has references: 1 for the copy, 2 for the target and
    // 5 for the original, giving 3 destructions in all.
    copy->release();
    EXPECT_EQ(destroyed, 1);
    target->release();
    target->release();
    for (int i = 0; i < 5; ++i)
        original->release();
    EXPECT_EQ(destroyed, 3);
}

TEST(Shared, AutoReleaseGivesBackItsReference)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    // With two references, the first holder brings the count to 1 and the object lives on; the
    // second brings it to 0 and destroys it. A holder of null does nothing.
    object->retain();
    {
        FAutoRelease holder(object);
        EXPECT_EQ(holder.get(), object);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getRetainCount(), 1);
    { FAutoRelease holder(object); }
    EXPECT_EQ(destroyed, 1);
    { FAutoRelease nothing(nullptr); }
}

TEST(Shared, ThreadSharedLifecycle)
{
    auto* object = new FThreadShared;
    EXPECT_EQ(object->getRetainCount(), 1);
    object->retain();
    std::unique_ptr<CmObject, void (*)(CmObject*)> copy(object->clone(),
                                                       [](CmObject* o) { o->release(); });
    EXPECT_EQ(copy->getRetainCount(), 1);
    object->release();
    EXPECT_EQ(object->getRetainCount(), 1);
    object->release(); // LeakSanitizer reports it if this did not destroy
}

TEST(Shared, RegisteredClassesAndFactories)
{
    struct Case {
        const FClass* record;
        const char* name;
        const char* base;
    };
    // The direct base is checked, not just an ancestor: both derived allocators must name
    // FAllocator.
    const Case cases[] = {
        {FShared::classRecord(), "FShared", "CmObject"},
        {FThreadShared::classRecord(), "FThreadShared", "CmObject"},
        {FAllocator::classRecord(), "FAllocator", "CmObject"},
        {FSharedAllocator::classRecord(), "FSharedAllocator", "FAllocator"},
        {FLockedAllocator::classRecord(), "FLockedAllocator", "FAllocator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.record, nullptr);
        EXPECT_STREQ(c.record->getName(), c.name);
        ASSERT_NE(c.record->getBase(), nullptr);
        EXPECT_STREQ(c.record->getBase()->getName(), c.base);
        EXPECT_EQ(c.record->getVersion(), 0);
        CmObject* made = c.record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isTypeOf(c.name));
        EXPECT_EQ(made->getRetainCount(), 1);
        // The factory's single reference belongs to the caller, so this release ends the object.
        made->release();
    }
}

TEST(Shared, RegistrationMakesOneAllocatorOfEachClassThatLivesOn)
{
    const std::span<FAllocator* const> made = startupAllocators();
    const char* const names[] = {"FAllocator", "FSharedAllocator", "FLockedAllocator"};
    // The count is asserted before the loop because made.size() also bounds the index into names.
    ASSERT_EQ(made.size(), std::size(names));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(made[i], nullptr);
        EXPECT_STREQ(made[i]->getClassName(), names[i]);
    }
}

}} // namespace
} // namespace lumetra
