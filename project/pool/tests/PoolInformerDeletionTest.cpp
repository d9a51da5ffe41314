// The pool informer's drag and drop, trash and deletion on a project's pool over real
// files: where rows may go, the questions of a deletion with scripted answers, what is
// removed, trashed or kept, the record folder, the busy cursor's bound and undo.
#include "project/pool/tests/PoolInformerFixture.h"

#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "platform/dialogs/ModalDialog.h"
#include "ui/windows/UDragPack.h"
#include "project/pool/PPoolController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;
using I = PPoolInformer;

// The tests compare whole message lists with this text, so the informer's wording has to match it
// character by character.
constexpr const char* kTrashOrRemove = "Move selection to the trash or remove it from the pool?";

// Each test queues its answers with alerts.press before it calls the informer. Where a deletion
// asks twice, the answers are used up in the order they were queued, so that order is part of what
// is tested.
class PoolInformerDeletionTest : public testing::InformerFixture {
protected:
    // Returns what deleteEntries returned: 1 when the deletion went through, -1 when it was
    // cancelled. The rows keep the order given here, which shows in the texts: with a and b
    // selected, the question names a.
    int32_t remove(std::initializer_list<GTreeEntry*> rows)
    {
        CmLinkedList list;
        for (GTreeEntry* row : rows)
            list.add(row);
        return informer->deleteEntries(list);
    }
    GTreeEntry* audio() { return pool->getAudioFolder(); }
    GTreeEntry* trash() { return pool->getTrashFolder(); }
    GTreeEntry* treeRoot() { return pool->getTree()->getRoot(); }
};

// Checks canMove as a table of object and target, then changes the state of a clip and asks again,
// so that a refusal can be traced to that one change.
TEST_F(PoolInformerDeletionTest, DropRulesFollowTheKindFolderAndTheFile)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    // A second argument of 0 gives a clip without its file, which the table expects to be refused
    // even at the root.
    PAudioClip* missing = clip("Library/Audio/gone.wav", 0);
    PRegionClip* verse = region(take, "Verse");
    GTree* tree = pool->getTree();
    GTreeEntry* takes = tree->addEntry(audio(), "Takes");
    // Lies two levels below the audio folder. A rule that looked only at the target and its direct
    // parent would refuse this folder wrongly.
    GTreeEntry* deeper = tree->addEntry(takes, "Deeper");
    GTreeEntry* loose = tree->addEntry(treeRoot(), "Loose");
    GTreeEntry* withClip = tree->addEntry(treeRoot(), "Bundle");
    // Filed below Bundle, so that the verdict on the folder has to come from the clip inside it:
    // allowed onto the audio folder, refused onto the video folder.
    PAudioClip* bundled = clip("Library/Audio/bundled.wav", 100, withClip);
    (void)bundled;
    // Both pointers may be null. No object, or a folder without a target, counts as allowed, so
    // canMove has to cope with either one missing.
    struct Case {
        const char* what;
        CmObject* object;
        CmObject* target;
        bool allowed;
    } cases[] = {
        {"nothing onto a folder", nullptr, loose, true},
        {"audio onto the audio folder", take, audio(), true},
        {"audio onto a folder inside it", take, takes, true},
        {"audio two levels inside", take, deeper, true},
        {"audio onto the root", take, treeRoot(), true},
        {"audio onto the video folder", take, pool->getVideoFolder(), false},
        {"audio onto a folder outside the audio folder", take, loose, false},
        {"onto a media item", take, missing, false},
        {"onto a region", take, verse, false},
        {"a region onto the audio folder", verse, audio(), false},
        {"a region onto the trash", verse, trash(), false},
        {"a clip without its file onto the root", missing, treeRoot(), false},
        {"an unused clip onto the trash", take, trash(), true},
        {"a folder without target", withClip, nullptr, true},
        {"a folder whose clip fits", withClip, audio(), true},
        {"a folder whose clip does not fit", withClip, pool->getVideoFolder(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(informer->canMove(c.object, c.target), c.allowed) << c.what;
    // Used, it may not be dragged into the trash (nobody is asked while dragging).
    use(take);
    // The same pair was allowed in the table while the clip had no use, so the use alone makes the
    // difference.
    EXPECT_FALSE(informer->canMove(take, trash()));
    // The records were not cleared since the start of the test, so this covers the whole table as
    // well as the used clip.
    EXPECT_TRUE(alerts.records().empty());
    // A clip of another pool that lies in that pool's trash is refused.
    Ref<PPool> other(new PPool(nullptr));
    Ref<PAudioClip> foreign(looseClip("foreign.wav"));
    other->addMedia(foreign.get(), other->getTrashFolder());
    EXPECT_FALSE(informer->canMove(foreign.get(), treeRoot()));
    // Takes the clip out of the other pool's trash while it stays in that pool. The same drop is
    // then accepted, which shows that the trash was the reason and not the foreign pool.
    other->refileMedia(foreign.get());
    EXPECT_TRUE(informer->canMove(foreign.get(), treeRoot()));
}

// Runs one unused clip through the three buttons. The rounds share the clip, so each has to end
// with it back in the pool and outside the trash.
TEST_F(PoolInformerDeletionTest, AnUnusedItemAsksOnlyTrashOrRemove)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    // A trashed item still belongs to the pool, so the Trash row expects both inPool and inTrash.
    // Only the removal makes the entry disappear.
    struct Case {
        const char* press;
        int32_t answer;
        bool inPool;
        bool inTrash;
        const char* undo;
    } cases[] = {
        {"Cancel", -1, true, false, ""},
        {"Trash", 1, true, true, "Trash Media"},
        {"Remove from Pool", 1, false, false, "Remove Media"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        alerts.clear();
        // Empties the project's undo list, so that the count of 0 tested further down tells that
        // this round put its step elsewhere.
        processor()->clear();
        alerts.press(c.press);
        EXPECT_EQ(remove({entryOf(take)}), c.answer);
        EXPECT_EQ(messages(), std::vector<std::string>{kTrashOrRemove});
        EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Trash", "Remove from Pool", "Cancel"}));
        EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::caution);
        EXPECT_EQ(entryOf(take) != nullptr, c.inPool);
        EXPECT_EQ(pool->isInTrash(take), c.inTrash);
        // The row commands go through the application's processor without a window.
        if (c.answer == 1 && processor()->countUndoActions() == 0) {
            // Reached only with an answer of 1. After Cancel there is no step of this round, and
            // an undo would have nothing of its own to take back.
            GActionProcessorBase* app = GApplicationHooks::get().getActionProcessor();
            ASSERT_NE(app, nullptr);
            EXPECT_EQ(std::string(app->getUndoAction()->getDescription().text()), c.undo);
            app->undo();
        }
        EXPECT_NE(entryOf(take), nullptr) << "undo brings it back";
        EXPECT_FALSE(pool->isInTrash(take));
    }
}

// A clip with more than one edit version can't be trashed, so the usual choice shrinks to removal
// or cancel. One answer then has to serve the whole selection.
TEST_F(PoolInformerDeletionTest, TwoItemsWithSecondVersionsAskOnceAndLeaveThePool)
{
    PAudioClip* a = clip("Library/Audio/a.wav", 100);
    PAudioClip* b = clip("Library/Audio/b.wav", 100);
    ASSERT_TRUE(pool->newVersion(a));
    ASSERT_TRUE(pool->newVersion(b));
    alerts.press("Remove from Pool");
    EXPECT_EQ(remove({entryOf(a), entryOf(b)}), 1);
    ASSERT_EQ(alerts.records().size(), 1u) << "one question, and no trash-or-remove question";
    // Only a, the first row, is named. The answer given for it also covers b, which is removed
    // without a question.
    EXPECT_EQ(messages()[0], "a can not be moved to the trash because\nit has more than one edit version!\n\n"
                             "Do you want to remove it from the pool?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Remove from Pool", "Cancel"}));
    EXPECT_EQ(entryOf(a), nullptr);
    EXPECT_EQ(entryOf(b), nullptr);
    // Two clips with one extra version each make four media. Deleting the two selected entries
    // leaves 4 - 2 = 2, so a removal must not drag the other versions along.
    EXPECT_EQ(pool->countMedia(), 2) << "the second versions stay";
    EXPECT_EQ(trash()->countDataEntries(true), 0);
}

// Calls canTrashMedia directly to check the exact text for each reason, and how the state byte
// passes an answer on to the later items of one deletion.
TEST_F(PoolInformerDeletionTest, ReasonTextsAndAnswers)
{
    PAudioClip* versioned = clip("Library/Audio/v.wav", 100);
    ASSERT_TRUE(pool->newVersion(versioned));
    PAudioClip* shared = clip("Library/Audio/s.wav", 100);
    Ref<PPool> other(new PPool(nullptr));
    // A second clip object over the same file, held by another pool, is what makes s count as used
    // in another pool.
    Ref<PAudioClip> same(test::clipOver(folder / "Library/Audio/s.wav", test::AudioShape{}));
    other->addMedia(same.get());
    // The name holds a format specifier on purpose. The expected message shows it unchanged, so a
    // name must reach the text as plain data and never as part of a format string.
    Ref<PAudioClip> placeHolder(test::clipOver(folder / "Library/Audio/100%s.wav", test::AudioShape{}));
    other->addMedia(placeHolder.get());
    // The other pool has to be known to the project for the duration of the table. It is taken out
    // again at the end, while the reference still holds it.
    MProject::instance().addPool(other.get());
    // The order of the rows matters: the shared clip comes first without a use and then with one,
    // and a use once added stays for the rows after it.
    struct Case {
        const char* what;
        PAudioClip* item;
        bool used;
        const char* press;
        bool allowed;
        std::string message;
    } cases[] = {
        {"versions, cancelled", versioned, false, "Cancel", false,
         "v can not be moved to the trash because\nit has more than one edit version!\n\nDo you want to remove it "
         "from the pool?"},
        {"another pool", shared, false, "Remove from Pool", true,
         "s can not be moved to the trash because\nit is used in another pool!\n\nDo you want to remove it from "
         "the pool?"},
        {"used, another pool", shared, true, "Remove", true,
         "s is in use and can not be moved to the trash because\nit is used in another pool!\n\nDo you want to "
         "remove it from the pool and remove all occurrences from the project?"},
        {"used only", clip("Library/Audio/u.wav", 100), true, "Remove", true,
         "u is used!\nDo you want to remove all occurrences from the project?"},
        {"a name with a place holder", clip("Library/Audio/100%s.wav", 100), false, "Remove from Pool", true,
         "100%s can not be moved to the trash because\nit is used in another pool!\n\nDo you want to remove it from "
         "the pool?"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Adds a use only if the clip has none yet, so a row marked as used has at least one.
        if (c.used && c.item->getUserCount() < 1)
            use(c.item);
        alerts.clear();
        alerts.press(c.press);
        // 1 means that the question about versions or other pools is still to be asked in this
        // deletion. Asking it sets the byte to 0, and the question about uses alone leaves it at
        // 1.
        uint8_t state = 1;
        EXPECT_EQ(informer->canTrashMedia(c.item, true, &state), c.allowed);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(state, std::string(c.what) == "used only" ? 1 : 0) << "cleared by the first question only";
        // Later items of the same deletion are not asked again.
        alerts.clear();
        // This also holds after Cancel: v was refused with the first call, yet the second call
        // returns true because the state is already 0. A caller therefore has to stop at the first
        // false and not go on to the next item.
        if (state == 0) {
            EXPECT_TRUE(informer->canTrashMedia(c.item, true, &state));
            EXPECT_TRUE(alerts.records().empty());
        }
        // Without the deletion's state the second and third reasons refuse outright.
        if (std::string(c.what) != "used only") {
            EXPECT_FALSE(informer->canTrashMedia(c.item, true, nullptr));
        }
    }
    // Both reasons at once.
    ASSERT_TRUE(pool->newVersion(shared));
    alerts.clear();
    alerts.press("Cancel");
    uint8_t state = 1;
    EXPECT_FALSE(informer->canTrashMedia(shared, true, &state));
    ASSERT_EQ(alerts.records().size(), 1u);
    // Only the part with the reasons is compared, because the clip also has a use from the table,
    // which changes the opening of the message.
    EXPECT_NE(messages()[0].find("\nit is used in another pool and it has more than one edit version!\n"), std::string::npos);
    MProject::instance().removePool(other.get());
}

// With a region in the selection the deletion works on contents: the region goes, while a selected
// pool item only loses its uses and keeps its place in the pool.
TEST_F(PoolInformerDeletionTest, RegionsGoAloneWhileTheItemsLoseTheirUses)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* lead = clip("Library/Audio/lead.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    // Fetched before the deletion, because the checks below need the marker itself after the
    // region has left the tree.
    MRegionMarker* marker = verse->getRegion();
    ASSERT_TRUE(holds(take, marker));
    use(lead);
    ASSERT_EQ(uses->getEventCount(), 1);
    alerts.press("Remove");
    EXPECT_EQ(remove({pool->getTree()->findEntry(verse), entryOf(lead)}), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"lead is used!\nDo you want to remove all occurrences from the project?"})
        << "no trash-or-remove question once a region is selected";
    EXPECT_FALSE(holds(take, marker)) << "the region's marker left its clip";
    EXPECT_NE(entryOf(lead), nullptr) << "the item stays in the pool";
    EXPECT_FALSE(pool->isInTrash(lead));
    EXPECT_EQ(uses->getEventCount(), 0) << "its use left the project";
    GAction* action = processor()->getUndoAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(std::string(action->getDescription().text()), "Delete");
    // One undo restores the marker and the event together, so both changes have to lie in the same
    // step.
    processor()->undo();
    EXPECT_TRUE(holds(take, marker));
    EXPECT_EQ(uses->getEventCount(), 1);
}

// Counterpart to the test with a region: without one, the used item is trashed as well, after a
// second question.
TEST_F(PoolInformerDeletionTest, ItemsWithUsesAreTrashedAndLoseTheirUsesAsOneStep)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    use(take);
    // The question about the uses comes first and the choice between trash and removal second, so
    // the answers are queued in that order.
    alerts.press("Remove");
    alerts.press("Trash");
    EXPECT_EQ(remove({entryOf(take)}), 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"take is used!\nDo you want to remove all occurrences from the project?",
                                                    kTrashOrRemove}));
    EXPECT_TRUE(pool->isInTrash(take));
    EXPECT_EQ(uses->getEventCount(), 0);
    // The step is found in the project's processor here, while the deletion of an unused item
    // leaves its step with the application's.
    GAction* action = processor()->getUndoAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(std::string(action->getCategory().text()), "Edit");
    EXPECT_EQ(std::string(action->getName().text()), "Delete");
    EXPECT_EQ(std::string(action->getDescription().text()), "Trash Media");
    // Two parts under one action: a single undo below takes the item out of the trash and brings
    // its event back.
    ASSERT_EQ(action->countSubActions(false), 2);
    processor()->undo();
    EXPECT_FALSE(pool->isInTrash(take));
    EXPECT_EQ(uses->getEventCount(), 1);
}

// The pool must not go on naming a folder that was deleted. The record folder falls back to the
// audio folder, and the clip inside the deleted folder leaves the pool with it.
TEST_F(PoolInformerDeletionTest, TheRecordFolderDeletedMakesTheAudioFolderTheRecordFolder)
{
    GTreeEntry* takes = pool->getTree()->addEntry(audio(), "Takes");
    clip("Library/Audio/take.wav", 100, takes);
    pool->setRecordFolder(takes);
    ASSERT_EQ(pool->getRecordFolder(), takes);
    alerts.press("Remove from Pool");
    EXPECT_EQ(remove({takes}), 1);
    EXPECT_EQ(pool->getRecordFolder(), audio());
    EXPECT_EQ(pool->countMedia(), 0);
}

// The clip is selected twice over, by itself and through its folder. If it were handled
// separately, it could end up torn from the folder in the trash or after undo.
TEST_F(PoolInformerDeletionTest, AFolderSelectedWithItsOwnItemGoesOnce)
{
    GTreeEntry* takes = pool->getTree()->addEntry(audio(), "Takes");
    PAudioClip* inside = clip("Library/Audio/in.wav", 100, takes);
    for (const char* press : {"Trash", "Remove from Pool"}) {
        SCOPED_TRACE(press);
        alerts.clear();
        alerts.press(press);
        EXPECT_EQ(remove({takes, entryOf(inside)}), 1);
        // A trashed clip is still counted by the pool, a removed one is not, hence 1 and 0.
        EXPECT_EQ(pool->countMedia(), std::string(press) == "Trash" ? 1 : 0);
        GActionProcessorBase* app = GApplicationHooks::get().getActionProcessor();
        // Restores the tree for the next round, which uses the same folder and clip again.
        app->undo();
        // Guards against a missing entry, so that a failed undo is reported as a failed comparison
        // and not as a crash.
        ASSERT_EQ(pool->findEntry(inside) ? pool->findEntry(inside)->getParent() : nullptr, takes);
        EXPECT_EQ(takes->getParent(), audio());
    }
}

// One row that may not be deleted cancels everything with -1 and without a question, before any of
// the other rows is touched.
TEST_F(PoolInformerDeletionTest, ProtectedRowsAndTrashedItemsCancelTheWholeDeletion)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* old = clip("Library/Audio/old.wav", 100, trash());
    for (GTreeEntry* refused : {audio(), pool->getVideoFolder(), trash(), entryOf(old)}) {
        alerts.clear();
        // The deletable clip stands first. It still has to be untouched afterwards, so the whole
        // selection is checked before the first change.
        EXPECT_EQ(remove({entryOf(take), refused}), -1);
        EXPECT_TRUE(alerts.records().empty());
        EXPECT_NE(entryOf(take), nullptr);
        EXPECT_FALSE(pool->isInTrash(take));
    }
    EXPECT_TRUE(pool->isInTrash(old));
    // A take still being written cancels it too.
    Ref<FNPath> takePath(test::nativePath(folder / "Library/Audio/rec.wav"));
    Ref<testing::TakeClip> recording(new testing::TakeClip(takePath.get()));
    recording->recording = true;
    pool->addMedia(recording.get());
    EXPECT_EQ(remove({entryOf(take), entryOf(recording.get())}), -1);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_FALSE(informer->canMove(recording.get(), trash()));
    recording->recording = false;
    // The same clip passes as soon as the flag is off, so the recording alone caused the refusals
    // above.
    EXPECT_TRUE(informer->canTrashMedia(recording.get(), false, nullptr)) << "unused, once written";
    // While punched in nothing goes to the trash.
    gTransport().punchIn(0.0);
    ASSERT_TRUE(gTransport().isPunchedIn());
    EXPECT_EQ(remove({entryOf(take)}), -1);
    EXPECT_FALSE(informer->canMove(take, trash()));
    EXPECT_TRUE(alerts.records().empty());
}

// Tries one entry below the bound, the bound itself and one above. Only the last may show the busy
// cursor, so the comparison is a strict greater-than.
TEST_F(PoolInformerDeletionTest, TheBusyCursorShowsAboveTwoHundredEntries)
{
    for (int32_t count : {I::kBusyDeletionThreshold - 1, I::kBusyDeletionThreshold, I::kBusyDeletionThreshold + 1}) {
        SCOPED_TRACE(count);
        std::vector<GTreeEntry*> rows;
        // The count is part of the file name, so the clips of one round never share a name with
        // those of another. The 0 leaves them without files.
        for (int32_t i = 0; i < count; ++i)
            rows.push_back(entryOf(clip("Library/Audio/m" + std::to_string(count) + "_" + std::to_string(i) + ".wav", 0)));
        CmLinkedList list;
        for (GTreeEntry* row : rows)
            list.add(row);
        // The counter keeps running across the rounds, so each round looks at the difference.
        const int32_t before = busy.shown();
        alerts.press("Remove from Pool");
        EXPECT_EQ(informer->deleteEntries(list), 1);
        // The large deletion shows the cursor twice. The check for open cursors that follows makes
        // sure each showing was also ended.
        EXPECT_EQ(busy.shown() - before, count > I::kBusyDeletionThreshold ? 2 : 0);
        EXPECT_EQ(busy.open(), 0);
        // An empty pool also means that the next round starts with its own entries only.
        EXPECT_EQ(pool->countMedia(), 0);
    }
}

// Removal through the tree view takes a separate path: removeObjects picks the regions out of the
// list, removes their markers in one step and sets a flag that swallows the next notification.
TEST_F(PoolInformerDeletionTest, TheTreesRemovalOfRegionsIsOneUndoableStepWhoseNotificationIsIgnored)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    PRegionClip* chorus = region(take, "Chorus", 40.0, 10.0);
    CmLinkedList none;
    // An empty list returns false, just as a list without any region does at the end of the test.
    EXPECT_FALSE(informer->removeObjects(none, take));
    CmLinkedList objects;
    objects.add(verse);
    objects.add(chorus);
    objects.add(take); // not a region: ignored
    MRegionMarker* a = verse->getRegion();
    MRegionMarker* b = chorus->getRegion();
    ASSERT_TRUE(holds(take, a) && holds(take, b));
    EXPECT_TRUE(informer->removeObjects(objects, take));
    EXPECT_FALSE(holds(take, a));
    EXPECT_FALSE(holds(take, b));
    EXPECT_EQ(lastUndo(), "Remove Region");
    // The flag is good for one update only. The first update clears it without telling the views,
    // the second reaches them again.
    EXPECT_EQ(informer->getFlags() & I::kRegionsRemoved, I::kRegionsRemoved);
    testing::RecordingView view;
    informer->addView(&view);
    informer->update(take, 1);
    EXPECT_TRUE(view.updates.empty()) << "the first notification is ignored";
    EXPECT_EQ(informer->getFlags() & I::kRegionsRemoved, 0u);
    informer->update(take, 1);
    EXPECT_FALSE(view.updates.empty()) << "only once";
    // The view is a local object, and the undo below changes the clip again. It is taken out first
    // so that the informer doesn't keep a pointer to it.
    informer->removeView(&view);
    processor()->undo();
    EXPECT_TRUE(holds(take, a));
    EXPECT_TRUE(holds(take, b));
    CmLinkedList onlyItems;
    onlyItems.add(take);
    EXPECT_FALSE(informer->removeObjects(onlyItems, nullptr));
}

// Asks canRemove for a region, an unused clip, a trashed clip and a used clip. Only the last leads
// to a question.
TEST_F(PoolInformerDeletionTest, TheTreeRemovesAnItemInUseOnlyOnRemoveAll)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* old = clip("Library/Audio/old.wav", 100, trash());
    PRegionClip* verse = region(take, "Verse");
    EXPECT_TRUE(informer->canRemove(verse, false));
    EXPECT_TRUE(informer->canRemove(take, false)) << "unused";
    EXPECT_FALSE(informer->canRemove(old, false)) << "in the trash";
    use(take);
    alerts.press("Cancel");
    EXPECT_FALSE(informer->canRemove(take, false));
    alerts.press("Remove All");
    EXPECT_TRUE(informer->canRemove(take, false));
    // Two records for five calls: the three before the use was added asked nothing, and each later
    // one asked once.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Cancel", "Remove All"}));
    EXPECT_EQ(messages()[0], "take is used!\nDo you want to remove all occurrences from the project?");
}

// Collects what a drop would bring in: clips with a file are taken, a clip without one is skipped,
// and a folder arrives as a copy with its name, expanded state and subfolders.
TEST_F(PoolInformerDeletionTest, ADropTakesAvailableItemsAndCopiesFolders)
{
    // This mode keeps the import question away, so the drop runs without a scripted dialog. The
    // mode is static and outlives the test, which is why it is reset at the end.
    PPool::setImportMode(PPool::kImportNothing);
    Ref<PPool> other(new PPool(nullptr));
    Ref<PAudioClip> here(looseClip("here.wav"));
    Ref<PAudioClip> inside(looseClip("inside.wav"));
    Ref<FNPath> gonePath(test::nativePath(folder / "gone.wav"));
    Ref<PAudioClip> gone(new PAudioClip(gonePath.get()));
    other->addMedia(here.get());
    other->addMedia(gone.get());
    GTreeEntry* set = other->getTree()->addEntry(other->getTree()->getRoot(), "Set");
    set->setFlags(GTreeEntry::kExpanded);
    GTreeEntry* sub = other->getTree()->addEntry(set, "Sub");
    other->addMedia(inside.get(), sub);
    CmLinkedList dropped;
    dropped.add(here.get());
    dropped.add(gone.get());
    dropped.add(set);
    CmLinkedList result;
    // The list owns its entries, so the folder copy made for the drop is released together with
    // it.
    result.setOwnershipMode(CmContainer::kModeOwned);
    ASSERT_TRUE(informer->collectEntries(dropped, result));
    ASSERT_EQ(result.getCount(), 2) << "the missing clip is left out";
    // Compared by content and not by address, so the check doesn't depend on whether the clip
    // itself or a copy was collected.
    EXPECT_TRUE(result.at(0)->isEqual(here.get()));
    auto* copy = dynamic_cast<GTreeEntry*>(result.at(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getOwnName(), "Set");
    EXPECT_TRUE(copy->hasFlag(GTreeEntry::kExpanded));
    ASSERT_NE(copy->getFirstChild(), nullptr);
    EXPECT_STREQ(copy->getFirstChild()->getOwnName(), "Sub");
    PPool::resetForTesting();
}

// The import question depends on the number of clips in the drop, counted inside folders too: one
// clip passes silently, two are asked about.
TEST_F(PoolInformerDeletionTest, TheImportQuestionComesForTwoDroppedClipsAndItsCancelDropsNothing)
{
    PPool::setImportMode(PPool::kImportAsk);
    dialogs::ScriptedModalDialogs modal;
    // The backend is a plain pointer to a local object. It has to be set back to null before the
    // test ends, or later dialogs would reach a destroyed one.
    dialogs::setModalDialogBackend(&modal);
    Ref<PPool> other(new PPool(nullptr));
    Ref<PAudioClip> one(looseClip("one.wav"));
    Ref<PAudioClip> two(looseClip("two.wav"));
    other->addMedia(one.get());
    GTreeEntry* set = other->getTree()->addEntry(other->getTree()->getRoot(), "Set");
    other->addMedia(two.get(), set);
    {
        CmLinkedList dropped;
        dropped.add(one.get());
        CmLinkedList result;
        result.setOwnershipMode(CmContainer::kModeOwned);
        EXPECT_TRUE(informer->collectEntries(dropped, result));
        EXPECT_TRUE(modal.records().empty()) << "one clip is not asked about";
        EXPECT_EQ(result.getCount(), 1);
    }
    // A clip and a folder holding one: two clips, one question.
    modal.cancel();
    CmLinkedList dropped;
    dropped.add(one.get());
    dropped.add(set);
    CmLinkedList result;
    result.setOwnershipMode(CmContainer::kModeOwned);
    // The list holds two objects, and the folder adds its own clip to the loose one: 1 + 1 = 2.
    // Cancel returns false, leaves the result empty and doesn't change the import mode.
    EXPECT_FALSE(informer->collectEntries(dropped, result));
    EXPECT_EQ(modal.records().size(), 1u);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(PPool::getImportMode(), PPool::kImportAsk);
    dialogs::setModalDialogBackend(nullptr);
    PPool::resetForTesting();
}

// Goes through the real tree view, so that the selection, the questions and the undo step are
// tested together. One of the two selected clips is in use.
TEST_F(PoolInformerDeletionTest, ThePoolWindowsDeleteCommandTrashesTheSelectedRowsAsOneStep)
{
    PAudioClip* a = clip("Library/Audio/a.wav", 100);
    PAudioClip* b = clip("Library/Audio/b.wav", 100);
    PAudioClip* kept = clip("Library/Audio/kept.wav", 100);
    use(b);
    Ref<PPoolController> controller(new PPoolController(pool));
    Ref<UView> frame(controller->createView(URect(10, 20, 610, 320)));
    GTreeViewer* viewer = controller->getTreeViewer();
    // The clips lie inside folders, and their rows can only be located once those are open.
    viewer->expandAll(true);
    // Clears the selection, so that exactly the two rows added below are deleted.
    viewer->selectAll(false);
    for (PAudioClip* item : {a, b}) {
        RowPosition row;
        row.entry = entryOf(item);
        // The position starts with nothing but its entry. It has to be located before its
        // rectangle is asked for and the row is added to the selection.
        ASSERT_TRUE(viewer->locateRow(row));
        URect rect;
        viewer->getRowRect(row, rect);
        viewer->addRow(row, rect, false);
    }
    ASSERT_TRUE(viewer->isSelected(entryOf(a)) && viewer->isSelected(entryOf(b)));
    // Remove answers the question about b, the used clip. Trash then answers the single question
    // that covers both rows.
    alerts.press("Remove");
    alerts.press("Trash");
    EXPECT_TRUE(viewer->deleteSelection(nullptr));
    EXPECT_EQ(messages(), (std::vector<std::string>{"b is used!\nDo you want to remove all occurrences from the project?",
                                                    kTrashOrRemove}));
    EXPECT_TRUE(pool->isInTrash(a));
    EXPECT_TRUE(pool->isInTrash(b));
    EXPECT_FALSE(pool->isInTrash(kept));
    EXPECT_EQ(uses->getEventCount(), 0);
    EXPECT_EQ(lastUndo(), "Trash Media");
    processor()->undo();
    EXPECT_FALSE(pool->isInTrash(a));
    EXPECT_FALSE(pool->isInTrash(b));
    EXPECT_EQ(uses->getEventCount(), 1);
    // The view goes before the controller that created it.
    frame.reset();
    controller.reset();
}

// Plays a whole drop with the mouse position: the drag is tracked over the audio folder's row and
// then released there, with one clip that has a file and one that doesn't.
TEST_F(PoolInformerDeletionTest, MediaDroppedFromAnotherPoolJoinTheTreeAsOneUndoStep)
{
    PPool::setImportMode(PPool::kImportNothing);
    Ref<PPool> other(new PPool(nullptr));
    Ref<PAudioClip> here(looseClip("Library/Audio/here.wav"));
    Ref<FNPath> gonePath(test::nativePath(folder / "gone.wav"));
    Ref<PAudioClip> gone(new PAudioClip(gonePath.get()));
    other->addMedia(here.get());
    other->addMedia(gone.get());
    Ref<PPoolController> controller(new PPoolController(pool));
    Ref<UView> frame(controller->createView(URect(10, 20, 610, 320)));
    GTreeViewer* viewer = controller->getTreeViewer();
    RowPosition row;
    row.entry = audio();
    ASSERT_TRUE(viewer->locateRow(row));
    URect rect;
    ASSERT_TRUE(viewer->getRowRect(row, rect));
    Ref<UDragPack> drag(new UDragPack(here.get(), nullptr, UDragPack::kAllowCopy));
    drag->addItem(gone.get());
    // Half the height of the row, so that the point falls on the folder's own row. The check of
    // the drop target confirms it before the drop.
    const UPoint where(rect.left + 20, (rect.top + rect.bottom) / 2);
    // Tracking comes before the drop, as in a real drag. It is what sets the drop target checked
    // next.
    ASSERT_TRUE(viewer->trackDropTarget(where, drag.get()));
    ASSERT_EQ(viewer->getDropTarget(), audio());
    // The 2 is not the number of clips that came in, since the pool holds just one afterwards.
    EXPECT_EQ(viewer->dropAt(where, drag.get()), 2);
    ASSERT_EQ(pool->countMedia(), 1) << "a clip without its file stays out";
    PMediaDescriptor* imported = pool->getMediaAt(0);
    EXPECT_TRUE(imported->isEqual(here.get()));
    EXPECT_EQ(pool->findEntry(imported)->getParent(), audio());
    GActionProcessorBase* app = GApplicationHooks::get().getActionProcessor();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(std::string(app->getUndoAction()->getDescription().text()), "Insert");
    app->undo();
    EXPECT_EQ(pool->countMedia(), 0);
    // Redo has to bring the clip back as well, so the step must keep what it needs to insert it a
    // second time.
    app->redo();
    EXPECT_EQ(pool->countMedia(), 1);
    frame.reset();
    controller.reset();
    PPool::resetForTesting();
}

}} // namespace
} // namespace lumetra
