// Loading: instances of listed plug-ins, the checks of their effect records, releasing.

#include "platform/bundle/Bundle.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Adds nothing to the shared fixture: each test registers its built-ins or copies its bundles
// first and then builds the manager, so every list holds just what that test needs.
class LoadingTest : public PlugInTest {};

TEST_F(LoadingTest, TheRecordIsCheckedBeforeTheEffectIsAccepted)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool accepted;
        int32_t closes; // effClose sent on refusal
    };
    const Case cases[] = {
        {"Plain", fixture::kPlain, true, 0},
        {"WrongMagic", fixture::kWrongMagic, false, 1},
        {"WrongIdentify", fixture::kWrongIdentify, false, 1},
        {"ZeroId", fixture::kZeroId, false, 0},
    };
    // All four are registered before build(), which gets no folder, so the list comes from the
    // built-ins alone.
    for (const Case& c : cases)
        builtIn(c.name, c.kind);
    AFxManager& m = build("");
    // The refresh opened ZeroId last, and its refusal left the plug-in's object over.
    delete static_cast<fixture::Effect*>(fixture::log().lastEffect);
    for (const Case& c : cases) {
        // A fresh log per case, so closes, version and currentId belong to this one instance.
        fixture::log() = fixture::EntryLog();
        const int32_t id = m.newInstance(indexOf(c.name));
        EXPECT_EQ(id >= 0, c.accepted) << c.name;
        EXPECT_EQ(fixture::log().closes, c.closes) << c.name;
        // The entry already reaches the host: the version, and the id of the plug-in.
        EXPECT_EQ(fixture::log().version, 2200) << c.name;
        if (id < 0) {
            // A refused plug-in gives a negative id, and no instance entry may be left under it.
            EXPECT_EQ(m.findInstanceEntry(id), nullptr);
            if (c.closes == 0) // refused without a close: the plug-in's object is left over
                delete static_cast<fixture::Effect*>(fixture::log().lastEffect);
            continue;
        }
        ANEffect* effect = m.findInstanceEffect(id);
        ASSERT_NE(effect, nullptr);
        // The way back from the plug-in's record to the host's effect has to lead to the same
        // object.
        EXPECT_EQ(m.findEffect(effect->getRecord()), effect);
        EXPECT_EQ(fixture::log().currentId, m.getPlugInEntry(indexOf(c.name))->uniqueId);
        EXPECT_EQ(m.getCurrentShellId(), 0); // the question reset it
        m.closeInstance(id);
        EXPECT_EQ(m.findInstanceEntry(id), nullptr);
    }
}

// The bundle's code is shared by its instances: it stays loaded while one of them is left, and
// closing the last one unloads it.
TEST_F(LoadingTest, TwoInstancesOfABundleUnloadItWithTheSecond)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(realBundle("Overdrive"), folder);
    AFxManager& m = build(folder);
    const int32_t index = indexOf("Overdrive");
    ASSERT_GE(index, 0);
    const int32_t first = m.newInstance(index);
    const int32_t second = m.newInstance(index);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(m.findInstanceEffect(first)->instanceNumber, m.findInstanceEffect(second)->instanceNumber);
    // Borrowed from the list entry, which stays in place while the instances come and go.
    bundle::Bundle* module = m.getPlugInEntry(index)->code.get();
    ASSERT_TRUE(module->isLoaded());
    m.closeInstance(first);
    EXPECT_TRUE(module->isLoaded());
    m.closeInstance(second);
    EXPECT_FALSE(module->isLoaded());
    // A listed plug-in's id names no instance.
    EXPECT_FALSE(m.removeInstance(m.getPlugInEntry(index)->id));
    EXPECT_EQ(m.getPlugInEntry(index)->listIndex, index);
}

TEST_F(LoadingTest, AnInstanceWithoutAnEffectIsStillRemoved)
{
    builtIn("Plain", fixture::kPlain);
    AFxManager& m = build("");
    const int32_t id = m.newInstance(indexOf("Plain"));
    ANEffect* effect = m.findInstanceEffect(id);
    ASSERT_NE(effect, nullptr);
    // From here the manager can no longer reach the effect through the instance. closeInstance()
    // removes the entry alone, and the test has to delete the effect itself.
    m.takeOutOfInstanceList(effect);
    m.closeInstance(id);
    EXPECT_EQ(m.findInstanceEntry(id), nullptr);
    delete effect;
}

TEST_F(LoadingTest, AFreeStandingEffectIsPreparedNotOpenedAndDeletedAfterABlock)
{
    builtIn("Plain", fixture::kPlain);
    AFxManager& m = build("");
    ANEffect* effect = m.newEffect(indexOf("Plain"));
    ASSERT_NE(effect, nullptr);
    // Not in the instance list, although it has an instance id. Sample rate and block size are
    // already set, while the effect is neither open nor tied to a channel.
    EXPECT_EQ(m.findInstanceEffect(effect->instanceId), nullptr);
    EXPECT_FLOAT_EQ(fixture::log().sampleRate, 48000.0f);
    EXPECT_EQ(fixture::log().blockSize, 512);
    EXPECT_FALSE(effect->isOpen());
    EXPECT_EQ(effect->getChannel(), -1);
    // Kept now, because the effect must not be touched after deleteEffect().
    const int32_t instance = effect->instanceId;
    // With the engine running a block may still be using the effect, so it is retired instead of
    // deleted at once.
    engine.running = true;
    m.deleteEffect(effect);
    EXPECT_EQ(engine.holds, engine.releases);
    EXPECT_EQ(m.getRetiredCount(), 1);
    EXPECT_NE(m.findInstanceEntry(instance), nullptr);
    // Plays the part of the audio thread: the block counter moves on, and the next idle pass may
    // free the retired effect together with its instance entry.
    ++engine.blocks;
    m.idle();
    EXPECT_EQ(m.getRetiredCount(), 0);
    EXPECT_EQ(m.findInstanceEntry(instance), nullptr);
}

}} // namespace
} // namespace lumetra::testing
