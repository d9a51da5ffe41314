/*
 * Checks how the shared MProject instance keeps its list of roots, the active root, the play
 * context and the pools it can search. The fixture makes two roots but lists neither, so each test
 * decides what is added and in which order. Two small recorders note what the instance reports
 * about open projects and removed roots. The instance and the model services outlive a single
 * test, so whatever is registered with them has to be taken out again.
 */
#include "model/MModelServices.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Keeps every report in order, so a repeated or needless one shows up as an extra entry.
class WindowManager : public MWindowManagerHook {
public:
    void setProjectOpen(bool open) override { states.push_back(open); }
    std::vector<bool> states;
};

// Notes bare pointers for comparison and holds no references to the roots.
class RemovalListener : public MRootRemovalListener {
public:
    void rootRemoved(MRoot* root) override { removed.push_back(root); }
    std::vector<MRoot*> removed;
};

class ProjectTest : public test::PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // The services get a plain pointer to a member of this fixture, so they must be reset
        // before the fixture goes.
        MModelServices::instance().windowManager = &windows;
        a = new MRoot(nullptr, "A");
        b = new MRoot(nullptr, "B");
    }
    void TearDown() override
    {
        // Harmless for a root that a test never added or has already removed, as removing an
        // unlisted root leaves the list unchanged.
        MProject::instance().removeRoot(a);
        MProject::instance().removeRoot(b);
        MModelServices::resetForTesting();
        a->release();
        b->release();
        PlaybackFixture::TearDown();
    }
    MProject& projects() { return MProject::instance(); }
    WindowManager windows;
    MRoot* a = nullptr;
    MRoot* b = nullptr;
};

TEST_F(ProjectTest, ActivatingMovesTheRootToTheFront)
{
    projects().addRoot(a);
    projects().addRoot(b);
    // The root added last stands first, so the order is b, a until `activateRoot` turns it into a,
    // b.
    EXPECT_EQ(projects().getRootAt(0), b);
    EXPECT_EQ(projects().getRootCount(), 2);
    EXPECT_EQ(projects().getActiveRoot(), nullptr) << "adding does not activate";
    EXPECT_TRUE(projects().activateRoot(a));
    EXPECT_EQ(projects().getRootAt(0), a);
    EXPECT_EQ(projects().getRootAt(1), b);
    EXPECT_EQ(projects().getRootAt(2), nullptr);
    EXPECT_EQ(projects().getActiveRoot(), a);
    EXPECT_TRUE(a->isActiveRoot());
    EXPECT_TRUE(projects().activateRoot(a)) << "the active root again: nothing to do";
    EXPECT_TRUE(projects().activateRoot(b));
    EXPECT_FALSE(a->isActiveRoot());
    // The transport takes its tempo map from the active root, so activation has to switch that
    // too.
    EXPECT_EQ(gTransport().getTempoMap(), b->getTempoMap());
    EXPECT_FALSE(projects().activateRoot(nullptr));
    EXPECT_EQ(projects().getActiveRoot(), b);
}

TEST_F(ProjectTest, RemovingTheActiveRootLeavesNoneActive)
{
    RemovalListener listener;
    projects().addRemovalListener(&listener);
    projects().addRoot(a);
    projects().addRoot(b);
    projects().activateRoot(a);
    EXPECT_TRUE(projects().removeRoot(a));
    EXPECT_EQ(projects().getActiveRoot(), nullptr);
    // `a` can still be asked after its removal because the fixture holds a reference to it.
    EXPECT_TRUE(a->isClosing());
    EXPECT_EQ(projects().getRootCount(), 1);
    EXPECT_EQ(projects().getActiveRoot(), nullptr) << "removing does not activate another";
    // A root that is not listed still reaches the listeners and changes nothing.
    EXPECT_TRUE(projects().removeRoot(a));
    EXPECT_EQ(listener.removed, (std::vector<MRoot*>{a, a}));
    EXPECT_EQ(projects().getRootCount(), 1);
    // The listener is a local and must be taken out before it ends. The tear-down removes both
    // roots again and would otherwise still call it.
    projects().removeRemovalListener(&listener);
}

TEST_F(ProjectTest, WindowManagerFollowsWhetherAnyProjectIsOpen)
{
    projects().addRoot(a);
    projects().addRoot(b);
    projects().removeRoot(a);
    // Three calls, one report: the first root opens a project, the second adds nothing new, and
    // after the first removal one root is still open.
    EXPECT_EQ(windows.states, (std::vector<bool>{true}));
    projects().removeRoot(b);
    EXPECT_EQ(windows.states, (std::vector<bool>{true, false}));
    projects().removeRoot(b);
    EXPECT_EQ(windows.states.size(), 2u) << "no project was open any more";
}

TEST_F(ProjectTest, PlayContextChangesOnlyWhenEitherMemberDoes)
{
    MContext* context = nullptr;
    MEvent* event = nullptr;
    // The base fixture has already set a context with its root as the event. The steps below
    // change one member of that pair at a time.
    ASSERT_TRUE(projects().getPlayContext(context, event));
    EXPECT_EQ(event, root);
    EXPECT_FALSE(projects().setPlayContext(context, root)) << "the same pair";
    EXPECT_TRUE(projects().setPlayContext(context, trackEvent));
    EXPECT_EQ(projects().getPlayContextEvent(), trackEvent);
    EXPECT_TRUE(projects().setPlayContext(nullptr, trackEvent));
    EXPECT_FALSE(projects().getPlayContext(context, event)) << "both must be set";
}

TEST_F(ProjectTest, PoolsOfTheProjectsAndTheExtraOnes)
{
    auto* extra = new PPool;
    auto* clip = new PMediaDescriptor;
    // This is also the change that makes the project count as modified further down.
    a->getPool()->addMedia(clip);
    projects().addPool(extra);
    projects().addRoot(a);
    std::vector<PPool*> pools;
    projects().collectPools(pools);
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0], extra);
    EXPECT_EQ(pools[1], a->getPool());
    EXPECT_TRUE(projects().poolContains(clip));
    EXPECT_FALSE(projects().poolContains(b));
    // The number is given on the first request and stays the same from then on.
    const int32_t id = a->getPool()->getID();
    EXPECT_NE(id, 0);
    EXPECT_EQ(a->getPool()->getID(), id) << "given once";
    EXPECT_NE(extra->getID(), id);
    EXPECT_EQ(projects().findPoolByID(id), a->getPool());
    EXPECT_EQ(projects().findPoolByID(-5), nullptr);
    EXPECT_TRUE(a->isModified()) << "a changed pool makes the project modified";
    projects().removePool(extra);
    EXPECT_EQ(projects().getPoolCount(), 0);
    extra->release();
    clip->release();
}

// A listed root whose last reference goes elsewhere (the play context's, here) leaves the
// list as it goes: the next root's pool, released, asks for every listed root's pool.
TEST_F(ProjectTest, ARootReleasedWhileListedLeavesTheListAndTheActiveSlot)
{
    auto* playing = new MRoot(nullptr, "Playing");
    auto* next = new MRoot(nullptr, "Next");
    // The counts below are relative to this one, so roots that are already listed do not matter.
    const int32_t before = projects().getRootCount();
    projects().addRoot(next);
    projects().addRoot(playing);
    ASSERT_TRUE(projects().activateRoot(playing));
    ASSERT_TRUE(projects().setPlayContext(nullptr, playing));
    playing->release();
    // The test's own reference is gone, but the play context still holds the root, so it stays
    // listed.
    ASSERT_EQ(projects().getRootCount(), before + 2);
    ASSERT_TRUE(projects().setPlayContext(nullptr, nullptr)); // the last reference
    EXPECT_EQ(projects().getRootCount(), before + 1);
    EXPECT_EQ(projects().getActiveRoot(), nullptr);
    // `playing` may have been destroyed by now, so the checks look only at what remains.
    EXPECT_EQ(projects().getRootAt(0), next);
    std::vector<PPool*> pools;
    projects().collectPools(pools);
    EXPECT_EQ(pools.size(), size_t(before + 1));
    projects().removeRoot(next);
    next->release();
}

}} // namespace
} // namespace lumetra
