#include "foundation/messaging/FDependencies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Observed objects count their didChange calls.
class Model : public CmObject {
public:
    void didChange() override { ++changes; }
    int changes = 0;
};

struct Heard {
    CmObject* sender;
    int32_t hint;
    int dependent;
    bool operator==(const Heard&) const = default;
};

// Every dependent writes into one log, so the order across dependents shows.
class View : public CmObject {
public:
    View(std::vector<Heard>& log, int id) : log_(log), id_(id) {}
    void update(CmObject* sender, int32_t hint) override
    {
        log_.push_back({sender, hint, id_});
        if (onUpdate)
            onUpdate(sender, hint);
    }
    std::function<void(CmObject*, int32_t)> onUpdate;

private:
    std::vector<Heard>& log_;
    int id_;
};

// The process-wide table, as CmObject's operations reach it; each test leaves it clean.
class Dependencies : public ::testing::Test {
protected:
    FDependencies& table = FDependencies::getTable();
    std::vector<Heard> log;
    Model model;
    Model other;
    View d1{log, 1}, d2{log, 2}, d3{log, 3};

    void TearDown() override
    {
        for (CmObject* object : {static_cast<CmObject*>(&model), static_cast<CmObject*>(&other)})
            table.removeDependent(object, nullptr);
        EXPECT_EQ(table.getDeferredCount(), 0);
    }
};

TEST_F(Dependencies, DependentsHearChangesInOrderOfAdditionAndTwiceWhenAddedTwice)
{
    EXPECT_FALSE(table.addDependent(nullptr, &d1));
    EXPECT_FALSE(table.addDependent(&model, nullptr));
    EXPECT_FALSE(table.notify(&model, 1)); // none yet
    EXPECT_TRUE(model.addDependent(&d1));
    model.addDependent(&d2);
    model.addDependent(&d3);
    model.addDependent(&d2);
    other.addDependent(&d1);
    model.changed(5);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 5, 1}, {&model, 5, 2}, {&model, 5, 3}, {&model, 5, 2}}));
    EXPECT_EQ(model.changes, 1);

    // One removal takes both pairs; the other object keeps its dependent.
    log.clear();
    EXPECT_TRUE(model.removeDependent(&d2));
    model.changed(6);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 6, 1}, {&model, 6, 3}}));
    EXPECT_EQ(table.countDependents(&other), 1);
}

TEST_F(Dependencies, AChangeWithoutDependentsReachesOnlyTheObject)
{
    model.changed(1);
    EXPECT_EQ(model.changes, 1);
    model.deferChanged(2); // no dependents: announced at once, nothing queued
    EXPECT_EQ(model.changes, 2);
    EXPECT_FALSE(table.isDeferred(&model));
}

TEST_F(Dependencies, DeferredChangesAreQueuedOncePerObjectAndTheFirstHintWins)
{
    model.addDependent(&d1);
    other.addDependent(&d2);
    model.deferChanged(1);
    model.deferChanged(2);
    other.deferChanged(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(table.getDeferredCount(), 2);

    table.flushDeferred(&other);
    EXPECT_EQ(log, (std::vector<Heard>{{&other, 3, 2}}));
    EXPECT_EQ(other.changes, 1);
    table.flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Heard>{{&other, 3, 2}, {&model, 1, 1}}));
    EXPECT_EQ(model.changes, 1);
    EXPECT_EQ(table.getDeferredCount(), 0);

    model.deferChanged(7);
    table.cancelDeferred(&model);
    table.flushDeferred(nullptr);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Dependencies, RemovingTheLastDependentCancelsTheQueuedChange)
{
    struct Removal {
        const char* what;
        bool objectGiven;
        bool dependentGiven;
        bool cancels;
    };
    const Removal removals[] = {
        {"the pair", true, true, true},
        {"every pair of the object", true, false, true},
        {"the dependent everywhere", false, true, false},
    };
    for (const Removal& r : removals) {
        SCOPED_TRACE(r.what);
        log.clear();
        model.changes = 0;
        model.addDependent(&d1);
        model.deferChanged(9);
        table.removeDependent(r.objectGiven ? &model : nullptr, r.dependentGiven ? &d1 : nullptr);
        EXPECT_EQ(table.countDependents(&model), 0);
        EXPECT_EQ(table.isDeferred(&model), !r.cancels);
        table.flushDeferred(nullptr);
        // Without dependents the flush tells nobody, not even the object.
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(model.changes, 0);
    }

    // A dependent left for the object keeps the change queued.
    model.addDependent(&d1);
    model.addDependent(&d2);
    model.deferChanged(4);
    model.removeDependent(&d1);
    EXPECT_TRUE(table.isDeferred(&model));
    table.flushDeferred(&model);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 4, 2}}));
}

TEST_F(Dependencies, AnEndIsHeardAndLeavesNoPairAndNoQueuedChange)
{
    // With dependents: each hears the end, then the object's pairs and its change go; the
    // other object keeps its own.
    model.addDependent(&d1);
    model.addDependent(&d2);
    other.addDependent(&d3);
    model.deferChanged(3);
    other.deferChanged(4);
    table.announceEnd(&model, 99);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 99, 1}, {&model, 99, 2}}));
    EXPECT_EQ(model.changes, 0);
    EXPECT_EQ(table.countDependents(&model), 0);
    EXPECT_FALSE(table.isDeferred(&model));
    EXPECT_EQ(table.countDependents(&other), 1);
    EXPECT_TRUE(table.isDeferred(&other));
    table.cancelDeferred(&other);

    // Without a pair, a change still queued (its dependent left every object) goes too.
    log.clear();
    model.addDependent(&d1);
    model.deferChanged(5);
    table.removeDependent(nullptr, &d1);
    ASSERT_TRUE(table.isDeferred(&model));
    table.announceEnd(&model, 99);
    EXPECT_FALSE(table.isDeferred(&model));
    EXPECT_TRUE(log.empty());
    table.announceEnd(nullptr, 99);
}

TEST_F(Dependencies, RemovingADependentWithoutObjectLeavesEveryObject)
{
    model.addDependent(&d1);
    other.addDependent(&d1);
    other.addDependent(&d2);
    EXPECT_FALSE(table.removeDependent(nullptr, nullptr));
    EXPECT_TRUE(table.removeDependent(nullptr, &d1));
    EXPECT_EQ(table.countDependents(&model), 0);
    EXPECT_EQ(table.countDependents(&other), 1);
}

TEST_F(Dependencies, ChangesDeferredDuringAFlushAreAnnouncedByIt)
{
    model.addDependent(&d1);
    other.addDependent(&d2);
    // Nested defers: the dependent of one object defers a change of the other, and that
    // one's dependent defers the first again.
    d1.onUpdate = [&](CmObject*, int32_t hint) {
        if (hint == 1)
            other.deferChanged(2);
    };
    d2.onUpdate = [&](CmObject*, int32_t) { model.deferChanged(3); };
    model.deferChanged(1);
    table.flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 1, 1}, {&other, 2, 2}, {&model, 3, 1}}));
    EXPECT_EQ(table.getDeferredCount(), 0);
}

TEST_F(Dependencies, UpdateHandlersMayChangeTheTable)
{
    model.addDependent(&d1);
    model.addDependent(&d2);
    d1.onUpdate = [&](CmObject* sender, int32_t) {
        sender->removeDependent(&d1);
        sender->addDependent(&d3);
    };
    model.changed(1);
    // The copy taken before the calls is what this change reaches.
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 1, 1}, {&model, 1, 2}}));
    log.clear();
    model.changed(2);
    EXPECT_EQ(log, (std::vector<Heard>{{&model, 2, 2}, {&model, 2, 3}}));
}

TEST_F(Dependencies, EveryOneOfManyDependentsHearsAChange)
{
    std::vector<std::unique_ptr<View>> views;
    for (int i = 0; i < 600; ++i) {
        views.push_back(std::make_unique<View>(log, i));
        model.addDependent(views.back().get());
    }
    model.changed(1);
    ASSERT_EQ(log.size(), 600u);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(log[size_t(i)].dependent, i);
}

TEST_F(Dependencies, PairsAreKeptPerBucketByAddress)
{
    // Objects 4096 bytes apart fall into neighbouring buckets; 256 pages apart, the same.
    EXPECT_EQ(FDependencies::bucketOf(reinterpret_cast<CmObject*>(0x1000)), 1);
    EXPECT_EQ(FDependencies::bucketOf(reinterpret_cast<CmObject*>(0x100fff)), 0);
    EXPECT_EQ(FDependencies::bucketOf(reinterpret_cast<CmObject*>(0x101000)), 1);
    // Many objects in one bucket still find their own dependents.
    FDependencies own;
    std::vector<std::unique_ptr<Model>> models;
    for (int i = 0; i < 50; ++i)
        models.push_back(std::make_unique<Model>());
    for (int round = 0; round < 2; ++round)
        for (int i = 49; i >= 0; --i)
            own.addDependent(models[size_t(i)].get(), &d1);
    for (const auto& m : models)
        EXPECT_EQ(own.countDependents(m.get()), 2);
    EXPECT_TRUE(own.notify(models[7].get(), 3));
    EXPECT_EQ(log, (std::vector<Heard>{{models[7].get(), 3, 1}, {models[7].get(), 3, 1}}));
    EXPECT_FALSE(FDependencies::getTable().notify(models[7].get(), 3)); // a table of its own
}

// A dependent removed on another thread while a notification is copying to it is not
// called after removeDependent answered, so it may be destroyed right away.
TEST(DependenciesAcrossThreads, RemovalWaitsForANotificationInFlight)
{
    FDependencies table;
    Model model;
    std::mutex mutex;
    std::condition_variable cv;
    bool inUpdate = false;
    bool removerStarted = false;
    std::atomic<bool> removed{false};
    std::atomic<bool> calledAfterRemoval{false};

    class Blocking : public CmObject {
    public:
        std::function<void()> body;
        void update(CmObject*, int32_t) override { body(); }
    };
    auto dependent = std::make_unique<Blocking>();
    dependent->body = [&] {
        if (removed.load())
            calledAfterRemoval = true;
        std::unique_lock<std::mutex> lock(mutex);
        inUpdate = true;
        cv.notify_all();
        // Stay inside the update until the remover has started.
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return removerStarted; });
    };
    table.addDependent(&model, dependent.get());

    std::thread notifier([&] { table.notify(&model, 1); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return inUpdate; }));
    }
    std::thread remover([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            removerStarted = true;
        }
        cv.notify_all();
        table.removeDependent(&model, dependent.get());
        removed = true;
        dependent.reset(); // safe: no notification still holds it
    });
    notifier.join();
    remover.join();
    EXPECT_FALSE(calledAfterRemoval.load());
    EXPECT_EQ(dependent, nullptr);
}

TEST(DependenciesAcrossThreads, AnyThreadMayAddNotifyAndRemove)
{
    FDependencies table;
    Model model;
    std::atomic<int> heard{0};
    class Counter : public CmObject {
    public:
        explicit Counter(std::atomic<int>& n) : n_(n) {}
        void update(CmObject*, int32_t) override { ++n_; }
        std::atomic<int>& n_;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Counter counter(heard);
                table.addDependent(&model, &counter);
                table.notify(&model, i);
                table.removeDependent(&model, &counter);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_GE(heard.load(), 800);
    EXPECT_EQ(table.countDependents(&model), 0);
}

}} // namespace
} // namespace lumetra
