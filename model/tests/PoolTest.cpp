// The pool model: its standard folders, where items are filed, the item queries, versions,
// pool identities, windows, and the two undo filters over macro commands.
#include "model/tests/PoolTestSupport.h"
#include "model/tests/ProjectFixture.h"

#include "framework/GAction.h"
#include "framework/GCombinedActionProcessor.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "model/commands/MCommand.h"
#include "ui/windows/UApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::clipAt;
using test::nativePath;
using test::PAudioClip;
using test::PVideoClip;
using test::Ref;

class PoolTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        test::registerClipDoubles();
        pool = root->getPool();
    }
    void TearDown() override
    {
        PPool::resetForTesting();
        ProjectFixture::TearDown();
    }
    // The titles of the folder's children, in order.
    static std::string titles(GTreeEntry* folder)
    {
        std::string out;
        for (GTreeEntry* c = folder->getFirstChild(); c; c = c->getNextSibling()) {
            if (!out.empty())
                out += ",";
            auto* item = dynamic_cast<PMediaDescriptor*>(c->getDataObject());
            out += item ? std::string("[") + item->getName().text() + "]" : std::string(c->getOwnName());
        }
        return out;
    }

    PPool* pool = nullptr;
};

TEST_F(PoolTest, StandardFoldersAreFixedAndUnmodified)
{
    GTree* tree = pool->getTree();
    ASSERT_TRUE(tree);
    EXPECT_STREQ(tree->getRoot()->getOwnName(), "Media");
    EXPECT_EQ(titles(tree->getRoot()), "Audio,Video,Trash");
    EXPECT_FALSE(pool->isModified());
    EXPECT_EQ(tree->getFlags() & (GTree::kReleaseData | GTree::kSortNewEntries),
              GTree::kReleaseData | GTree::kSortNewEntries);
    for (GTreeEntry* folder : {pool->getAudioFolder(), pool->getVideoFolder(), pool->getTrashFolder()}) {
        EXPECT_FALSE(tree->canRemove(folder, false)) << folder->getOwnName();
        EXPECT_FALSE(folder->hasFlag(GTreeEntry::kEditable));
        EXPECT_TRUE(folder->hasFlag(GTreeEntry::kAcceptsChildren));
    }
    PPool empty;
    EXPECT_EQ(empty.getTree(), nullptr) << "the factory's pool waits for reading";
    EXPECT_EQ(empty.addMedia(Ref<PMediaDescriptor>(new PMediaDescriptor).get()), nullptr) << "nowhere to file";
    EXPECT_EQ(pool->clone(), nullptr) << "a pool is never cloned";
}

TEST_F(PoolTest, ItemsAreFiledByKind)
{
    Ref<PAudioClip> audio(clipAt("/a/audio.wav"));
    Ref<PAudioClip> take(clipAt("/a/take.wav"));
    take->recording = true;
    Ref<PVideoClip> video(clipAt<PVideoClip>("/a/film.mov"));
    Ref<PMediaDescriptor> plain(clipAt<PMediaDescriptor>("/a/notes.txt"));
    for (PMediaDescriptor* item : {static_cast<PMediaDescriptor*>(audio.get()), static_cast<PMediaDescriptor*>(take.get()),
                                   static_cast<PMediaDescriptor*>(video.get()), plain.get()})
        EXPECT_EQ(pool->addMedia(item), item);
    EXPECT_EQ(titles(pool->getAudioFolder()), "[audio],[take]") << "recordings go to Audio by default";
    EXPECT_EQ(titles(pool->getVideoFolder()), "[film]");
    EXPECT_EQ(titles(pool->getTree()->getRoot()), "Audio,Video,Trash,[notes]");
    EXPECT_TRUE(pool->isModified());
    EXPECT_EQ(audio->getOwner(), pool);
    EXPECT_EQ(audio->getRoot(), root);
    EXPECT_EQ(audio->getRetainCount(), 2) << "the pool keeps a reference of its own";

    // Added again with another folder: it stays where it is.
    EXPECT_EQ(pool->addMedia(audio.get(), pool->getVideoFolder()), audio.get());
    EXPECT_EQ(titles(pool->getAudioFolder()), "[audio],[take]");

    // A chosen record folder; choosing "Audio" stores none.
    GTreeEntry* takes = pool->getTree()->addEntry(pool->getAudioFolder(), "Takes");
    pool->setRecordFolder(takes);
    Ref<PAudioClip> second(clipAt("/a/take2.wav"));
    second->recording = true;
    pool->addMedia(second.get());
    EXPECT_EQ(titles(takes), "[take2]");
    pool->setRecordFolder(pool->getAudioFolder());
    EXPECT_EQ(pool->getRecordFolder(), pool->getAudioFolder());

    // Queries in tree order, the trash included.
    EXPECT_EQ(pool->countMedia(), 5);
    EXPECT_EQ(pool->countMedia("PAudioClip"), 3);
    EXPECT_EQ(pool->getMediaAt(0), audio.get());
    EXPECT_EQ(pool->getMediaAt(2), second.get()) << "depth first: Takes lies inside Audio";
    EXPECT_EQ(pool->getMediaAt(1, "PVideoClip"), nullptr);
    EXPECT_EQ(pool->getMediaAt(0, "PVideoClip"), video.get());
    EXPECT_EQ(pool->getMediaAt(5), nullptr);
    EXPECT_EQ(pool->getMediaAt(-1), nullptr);
    EXPECT_EQ(pool->indexOfMedia(plain.get()), 4);
    Ref<PMediaDescriptor> stranger(clipAt<PMediaDescriptor>("/a/stranger.wav"));
    EXPECT_EQ(pool->indexOfMedia(stranger.get()), -1);
    EXPECT_EQ(pool->getFolderOfEqual(Ref<PAudioClip>(clipAt("/a/unknown.mov")).get()), nullptr);
    EXPECT_EQ(pool->getFolderOfEqual(Ref<PVideoClip>(clipAt<PVideoClip>("/A/FILM.MOV")).get()), pool->getVideoFolder());

    EXPECT_TRUE(pool->removeMedia(take.get()));
    EXPECT_EQ(take->getOwner(), nullptr);
    EXPECT_EQ(take->getRoot(), nullptr);
    EXPECT_EQ(take->getRetainCount(), 1);
    EXPECT_EQ(pool->indexOfMedia(take.get()), -1);
}

TEST_F(PoolTest, FilesAndVersions)
{
    Ref<PAudioClip> first(clipAt("/a/take.wav")), second(clipAt("/A/TAKE.wav")), third(clipAt("/a/take.wav")),
        other(clipAt("/a/other.wav"));
    Ref<PMediaDescriptor> pathless(new PMediaDescriptor);
    for (PMediaDescriptor* item : {static_cast<PMediaDescriptor*>(first.get()), static_cast<PMediaDescriptor*>(second.get()),
                                   static_cast<PMediaDescriptor*>(third.get())}) {
        pool->assignVersion(item);
        pool->addMedia(item);
    }
    EXPECT_EQ(first->getVersion(), 0);
    EXPECT_EQ(second->getVersion(), 1);
    EXPECT_EQ(third->getVersion(), 2);
    EXPECT_STREQ(third->getName().text(), "take (3)");
    EXPECT_FALSE(pool->isOnlyUserOfFile(first.get()));
    EXPECT_FALSE(pool->isOnlyUserOfFile(other.get())) << "not one user: none";
    pool->addMedia(other.get());
    EXPECT_TRUE(pool->isOnlyUserOfFile(other.get()));
    EXPECT_TRUE(pool->isFileUnique(pathless.get())) << "an item without a file";
    Ref<FNPath> used(nativePath("/a/take.wav")), unused(nativePath("/a/none.wav"));
    EXPECT_TRUE(pool->usesFile(used.get()));
    std::vector<PMediaDescriptor*> sharing;
    pool->collectMediaWithFile(used.get(), sharing);
    EXPECT_EQ(sharing, (std::vector<PMediaDescriptor*>{first.get(), second.get(), third.get()}));
    EXPECT_FALSE(pool->usesFile(unused.get()));
    EXPECT_EQ(pool->findMedia(Ref<PAudioClip>(clipAt("/a/other.wav")).get()), other.get());

    // The item the import hands back carries a reference for the caller.
    Ref<PMediaDescriptor> again(pool->importMediaItem(first.get()));
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(pool->countMedia(), 4) << "no second entry";
    // A file that is there, imported as it lies.
    testing::TempFolder temp;
    temp.touch("fresh.wav");
    PPool::setImportMode(PPool::kImportNothing);
    Ref<PAudioClip> fresh(clipAt(temp / "fresh.wav"));
    Ref<PMediaDescriptor> imported(pool->importMediaItem(fresh.get()));
    EXPECT_EQ(imported.get(), fresh.get());
    EXPECT_EQ(fresh->getRetainCount(), 3);
    EXPECT_EQ(pool->importMediaItem(nullptr), nullptr);
}

TEST_F(PoolTest, PoolIdsAreNeverZeroAndAlwaysRise)
{
    PPool a, b;
    // However the clock stands, two pools asked in one millisecond differ.
    UApplication::setLastTimeStamp(0xFFFFFFFEu);
    const uint32_t first = a.getPoolId();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(a.getPoolId(), first) << "given once";
    const uint32_t second = b.getPoolId();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    PPool c;
    UApplication::setLastTimeStamp(0);
    const uint32_t third = c.getPoolId();
    PPool d;
    EXPECT_GT(d.getPoolId(), third);
}

TEST_F(PoolTest, WindowsComeFromTheHook)
{
    EXPECT_EQ(pool->findWindow(), nullptr) << "nothing shows the pool";
    EXPECT_EQ(pool->openWindow(0), nullptr) << "no window maker";
    static int made = 0;
    made = 0;
    PPoolHooks hooks;
    hooks.makeWindow = [](PPool*) -> UWindow* {
        ++made;
        return nullptr;
    };
    PPool::setHooks(hooks);
    EXPECT_EQ(pool->openWindow(1), nullptr);
    EXPECT_EQ(made, 0) << "only kind 0";
    pool->openWindow(0);
    EXPECT_EQ(made, 1);
}

// A command that touches the nodes and events it is given.
class TouchCommand : public MCommand {
public:
    explicit TouchCommand(MDataNode* node, MEvent* event = nullptr) : node_(node), event_(event) {}
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override
    {
        if (nodes && node_)
            nodes->addLast(node_);
        if (events && event_)
            events->addLast(event_);
    }
    void execute() override {}
    void undo() override {}

private:
    MDataNode* node_;
    MEvent* event_;
};

// A tree command that says it affects one object.
class TouchTreeCommand : public GTreeCommand {
public:
    explicit TouchTreeCommand(CmObject* affected) : affected_(affected) {}
    void execute() override {}
    void undo() override {}
    bool isAffected(CmObject* object) override { return object == affected_; }

private:
    CmObject* affected_;
};

GAction* treeAction(CmObject* affected)
{
    auto* action = new GAction("Edit", "Command");
    auto* command = new TouchTreeCommand(affected);
    action->addAttribute("TreeCommand", command, true);
    command->release();
    return action;
}

GAction* commandAction(MCommand* command)
{
    auto* action = new GAction("Edit", "Command");
    action->addAttribute("Command", command, true);
    command->release();
    return action;
}

TEST_F(PoolTest, PoolActionFilterTakesWhatConcernsTheMedia)
{
    Ref<PAudioClip> mine(clipAt("/a/mine.wav"));
    pool->addMedia(mine.get());
    PPool other(nullptr);
    Ref<PAudioClip> theirs(clipAt("/a/theirs.wav"));
    theirs->setOwner(&other);
    auto* showing = new test::TestEvent(0.0, 1.0);
    showing->setNode(mine.get());
    Ref<MListNode> plainNode(new MListNode("plain"));
    PoolActionFilter filter(pool);

    Ref<GAction> direct(commandAction(new TouchCommand(mine.get())));
    EXPECT_TRUE(filter.accept(direct.get()));
    Ref<GAction> foreign(commandAction(new TouchCommand(theirs.get())));
    EXPECT_FALSE(filter.accept(foreign.get()));
    auto* macro = new MMacroCommand;
    macro->addCommand(new TouchCommand(plainNode.get()));
    macro->addCommand(new TouchCommand(nullptr, showing));
    Ref<GAction> throughEvent(commandAction(macro));
    EXPECT_TRUE(filter.accept(throughEvent.get())) << "an event that shows the item";
    // Nested: a sub-action carries the command.
    Ref<GAction> outer(new GAction("Edit", "Outer"));
    outer->addSubAction(commandAction(new TouchCommand(mine.get())));
    EXPECT_TRUE(filter.accept(outer.get()));
    Ref<GAction> unrelated(commandAction(new TouchCommand(plainNode.get())));
    EXPECT_FALSE(filter.accept(unrelated.get()));
    // A tree command and a command together belong to the pool's list.
    unrelated->addAttribute("TreeCommand", Ref<GTreeCommand>(new TouchTreeCommand(nullptr)).get(), true);
    EXPECT_TRUE(filter.accept(unrelated.get()));
    theirs->setOwner(nullptr);
    showing->release();
}

TEST_F(PoolTest, ProcessorOfAPoolWithoutRootHoldsItsOwnCommandsOnly)
{
    PPool library(nullptr);
    Ref<GActionProcessorBase> own(library.createActionProcessor());
    EXPECT_TRUE(own->isA("GActionProcessor"));
    Ref<GActionProcessorBase> combined(pool->createActionProcessor());
    ASSERT_TRUE(combined->isA("GCombinedActionProcessor"));
    auto* members = &static_cast<GCombinedActionProcessor*>(combined.get())->getMembers();
    EXPECT_EQ(members->getCount(), 2);
}

TEST_F(PoolTest, MediaRemovalFilterCutsTheItemsOutOfMacros)
{
    Ref<PAudioClip> going(clipAt("/a/going.wav")), staying(clipAt("/a/staying.wav"));
    auto* showing = new test::TestEvent(0.0, 1.0);
    showing->setNode(going.get());
    const std::vector<PMediaDescriptor*> leaving = {going.get()};
    MediaRemovalFilter filter(&leaving);

    Ref<GAction> single(commandAction(new TouchCommand(going.get())));
    EXPECT_TRUE(filter.accept(single.get()));
    Ref<GAction> other(commandAction(new TouchCommand(staying.get())));
    EXPECT_FALSE(filter.accept(other.get()));

    // A macro keeps what does not concern the items.
    auto* mixed = new MMacroCommand;
    mixed->addCommand(new TouchCommand(going.get()));
    mixed->addCommand(new TouchCommand(staying.get()));
    mixed->addCommand(new TouchCommand(nullptr, showing));
    Ref<GAction> mixedAction(commandAction(mixed));
    EXPECT_FALSE(filter.accept(mixedAction.get()));
    EXPECT_EQ(mixed->getCommandCount(), 1);
    EXPECT_EQ(filter.getExtracted().getCount(), 2);
    // A macro with nothing else goes whole.
    auto* whole = new MMacroCommand;
    whole->addCommand(new TouchCommand(going.get()));
    whole->addCommand(new TouchCommand(nullptr, showing));
    Ref<GAction> wholeAction(commandAction(whole));
    EXPECT_TRUE(filter.accept(wholeAction.get()));

    // Tree commands are asked whether they affect an item.
    Ref<GAction> treeGoing(treeAction(going.get())), treeStaying(treeAction(staying.get()));
    EXPECT_TRUE(filter.accept(treeGoing.get()));
    EXPECT_FALSE(filter.accept(treeStaying.get()));

    MediaRemovalFilter none(nullptr);
    EXPECT_FALSE(none.accept(single.get()));
    showing->release();
}

}} // namespace
} // namespace lumetra
