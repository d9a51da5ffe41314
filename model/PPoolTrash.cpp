// The pool's trash and the deletion of media: moving items into the trash and filing
// them anew, emptying the trash (with or without their files), removing or trashing
// unused items, taking items out of the project with their events and undo history, and
// the offer to delete new files of a pool that goes unsaved.
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "model/MAccessor.h"
#include "model/MEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolSupport.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/Progress.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace lumetra {

namespace {

// The entries below a folder, depth first, the folder itself excluded.
void collectEntries(GTreeEntry* folder, std::vector<GTreeEntry*>& entries)
{
    // A null folder adds nothing. For children A (holding B) and C the order is A, B, C. Callers
    // finish this walk before they change the tree, so no sibling link is followed from an entry
    // already moved or removed.
    for (GTreeEntry* child = folder ? folder->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        entries.push_back(child);
        collectEntries(child, entries);
    }
}

// Answers null for a null entry and for a data object that is not a medium, so callers use the
// result to tell media from other entries.
PMediaDescriptor* mediaOf(const GTreeEntry* entry)
{
    return entry ? dynamic_cast<PMediaDescriptor*>(entry->getDataObject()) : nullptr;
}

} // namespace

// Only the entry's place in the tree changes here; the events that use the item are taken out
// later, when emptyTrash calls removeMediaFromProject. An item already directly in the trash
// answers true without a change notice.
bool PPool::moveToTrash(PMediaDescriptor* item)
{
    GTreeEntry* entry = tree_ && item ? tree_->findEntryEqual(item) : nullptr;
    if (!entry || !entry->getParent() || !trashFolder_)
        return false;
    if (entry->getParent() == trashFolder_)
        return true;
    if (!tree_->moveEntry(entry, trashFolder_))
        return false;
    tree_->deferChanged(1);
    return true;
}

bool PPool::refileMedia(PMediaDescriptor* item)
{
    GTreeEntry* entry = tree_ && item ? tree_->findEntry(item) : nullptr;
    if (!entry || !entry->getParent())
        return false;
    const bool audio = item->isA("PAudioClip") || item->getAudioMedia();
    const bool video = item->isA("PVideoClip");
    GTreeEntry* folder = tree_->getRoot();
    // The audio test comes first, so a video clip that has audio media is filed with the audio.
    // Recorded audio falls back to the audio folder when there is no record folder, and an item of
    // neither kind keeps the root chosen above.
    if (audio)
        folder = item->hasMediaFlag(PMediaDescriptor::kRecorded) && recordFolder_ ? recordFolder_ : audioFolder_;
    else if (video)
        folder = videoFolder_;
    bool filed = entry->getParent() == folder;
    if (!filed) {
        // The tree's reference goes with the old entry; the new entry takes the pool's.
        item->retain();
        // Removing the entry may drop the tree's reference, so the retain has to come first: the
        // item is still needed for its name and for the new entry. If the insertion fails, that
        // extra reference is given back.
        tree_->removeEntry(entry);
        filed = tree_->insertEntry(folder, item, item->getName().text()) != nullptr;
        if (!filed)
            item->release();
    }
    if (!audio && !video)
        return false;
    tree_->deferChanged(1);
    return filed;
}

// Collects the media at every depth of the trash, takes them out of the project, then removes
// their entries. Every path answers true, even when a file could not be deleted; the alert alone
// tells of that.
bool PPool::emptyTrash(GActionProcessorBase* processor, bool eraseFiles)
{
    if (!tree_ || !trashFolder_)
        return true;
    std::vector<GTreeEntry*> entries;
    collectEntries(trashFolder_, entries);
    std::vector<PMediaDescriptor*> items;
    for (GTreeEntry* entry : entries)
        if (PMediaDescriptor* item = mediaOf(entry))
            items.push_back(item);

    // The entries directly in the trash; removing them takes what lies below them too.
    auto clearTrash = [this] {
        // Asks for the first child anew each round, because the entry just handled is gone and its
        // sibling link with it.
        while (GTreeEntry* child = trashFolder_->getFirstChild()) {
            if (PMediaDescriptor* item = mediaOf(child))
                removeMedia(item);
            else
                tree_->removeEntry(child);
        }
    };
    if (!eraseFiles) {
        // A trash of folders alone is emptied too.
        if (!items.empty() || trashFolder_->getFirstChild()) {
            // Events and undo actions go before the entries, since clearTrash may give up the last
            // reference to media they still name.
            if (!items.empty())
                removeMediaFromProject(items, processor);
            clearTrash();
            tree_->setModified();
            tree_->deferChanged(1);
        }
        return true;
    }

    const bool suspend = !items.empty();
    if (suspend)
        suspendAudioDevice();
    std::optional<dialogs::ProgressRequest> shown;
    // The optional doubles as the flag for the display: it is filled only above the threshold, and
    // the later calls test it, so begin and end stay paired.
    if (items.size() > kTrashProgressThreshold) {
        shown.emplace();
        shown->title = tr("Deleting Files...");
        dialogs::progressBackend().begin(*shown);
        dialogs::progressBackend().setText(tr("Deleting Files..."));
    }
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    std::vector<PMediaDescriptor*> taken;
    bool error = false;
    for (size_t i = 0; i < items.size(); ++i) {
        PMediaDescriptor* item = items[i];
        FPath* file = item->getFile(0);
        // An item is taken when it has no file, when its file no longer exists, or when the
        // deletion succeeds. A failed deletion, or a file with another user, keeps the item in the
        // trash and raises the alert at the end.
        if (!file || isOnlyUserOfFile(item)) {
            if (file && files.exists(file) && !item->deleteFile())
                error = true;
            else
                taken.push_back(item);
        } else {
            error = true; // another item plays the file
        }
        if (shown)
            dialogs::progressBackend().setFraction(double(i + 1) / double(items.size()));
    }
    if (shown)
        dialogs::progressBackend().end();
    if (!taken.empty())
        removeMediaFromProject(taken, processor);
    // With every item taken the whole trash goes, folders included; this also covers a trash of
    // folders alone, where both sizes are 0. Otherwise only the taken items go, and the folders
    // stay with what is left in them.
    if (taken.size() == items.size()) {
        clearTrash();
    } else {
        for (PMediaDescriptor* item : taken)
            removeMedia(item);
    }
    tree_->setModified();
    tree_->deferChanged(1);
    if (error)
        alert(false, "Error: Some files were not deleted!", {"OK"});
    if (suspend)
        resumeAudioDevice();
    return true;
}

bool PPool::removeUnusedMedia(GActionProcessorBase* processor, bool toTrash)
{
    if (!tree_)
        return true;
    std::vector<GTreeEntry*> entries, unused;
    collectEntries(tree_->getRoot(), entries);
    for (GTreeEntry* entry : entries) {
        PMediaDescriptor* item = mediaOf(entry);
        // Items directly in the trash are left out, whether the unused ones are to be trashed or
        // removed.
        if (item && item->getUserCount() < 1 && entry->getParent() != trashFolder_)
            unused.push_back(entry);
    }
    if (!processor) {
        // Without a processor the tree is changed directly and nothing is recorded for undo.
        for (GTreeEntry* entry : unused)
            toTrash ? tree_->moveEntry(entry, trashFolder_) : tree_->removeEntry(entry);
        return true;
    }
    // One macro command gathers all the moves or removals, so they are performed under a single
    // title.
    auto* command = new GTreeMacroCommand(tree_);
    for (GTreeEntry* entry : unused) {
        if (toTrash)
            command->add(new GTreeMoveCommand(tree_, entry, trashFolder_));
        else
            command->add(new GTreeRemoveCommand(tree_, entry));
    }
    // An empty macro is not performed, so a pool without unused media adds nothing to the
    // processor. The release below gives up this function's own reference in both cases.
    if (!command->getMembers().isEmpty())
        command->perform(tr(toTrash ? "Trash Unused Media" : "Remove Unused Media"), processor);
    command->release();
    return true;
}

void PPool::removeMediaFromProject(const std::vector<PMediaDescriptor*>& items, GActionProcessorBase* processor)
{
    std::optional<dialogs::BusyCursorScope> busy;
    if (processor && !items.empty()) {
        processor->setEnabled(false, false);
        if (items.size() > kTrashProgressThreshold)
            busy.emplace();
        MediaRemovalFilter filter(&items);
        // The search starts again after each removal. The break is needed because an action that
        // cannot be removed would be found again forever.
        while (GAction* action = processor->findAction(filter))
            if (!processor->removeAction(action))
                break;
        processor->setEnabled(true, false);
    }
    // Without a root only the undo actions are cleared.
    if (!root_)
        return;
    for (PMediaDescriptor* item : items) {
        root_->cancelUpdate(item);
        // The list shrinks as the events go.
        const std::vector<MEvent*> users = item->getUserEvents();
        for (MEvent* event : users) {
            MDataNode* container = event->getParentNode();
            if (!container)
                continue;
            bool removed = false;
            // When the container offers no write accessor, the event is removed directly and the
            // change is announced here.
            if (MAccessor* accessor = container->createAccessor(MAccessor::kWrite)) {
                removed = accessor->remove(event);
                accessor->release();
            } else {
                removed = container->removeEvent(event);
                container->changed(1);
            }
            // The container's reference is ours once the event is out.
            if (removed)
                event->release();
        }
    }
}

void PPool::offerDeleteNewFiles()
{
    if (!tree_)
        return;
    std::vector<PPool*> pools;
    MProject::instance().collectPools(pools);
    // This pool must leave the list, or its own use of a file would count as use elsewhere and no
    // item would become a candidate.
    pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
    std::vector<PMediaDescriptor*> all, candidates;
    collectMedia(all);
    bool recorded = false, created = false;
    for (PMediaDescriptor* item : all) {
        // The kept flag wins over the other two: such an item is never offered.
        if (item->hasMediaFlag(PMediaDescriptor::kKept) ||
            !item->hasMediaFlag(PMediaDescriptor::kRecorded | PMediaDescriptor::kCreated))
            continue;
        bool usedElsewhere = false;
        // getFile is asked for rising indexes until it answers null. One file used by another pool
        // is enough to spare the whole item.
        for (int32_t i = 0; FPath* file = item->getFile(i); ++i)
            for (PPool* other : pools)
                usedElsewhere = usedElsewhere || other->usesFile(file);
        if (usedElsewhere)
            continue;
        candidates.push_back(item);
        // An item with both flags counts as recorded, which matches the choice made in the
        // deletion loop below.
        if (item->hasMediaFlag(PMediaDescriptor::kRecorded))
            recorded = true;
        else
            created = true;
    }
    if (candidates.empty())
        return;
    bool deleteRecorded = false, deleteCreated = false;
    // An answer of 1 is the first button, Delete. A question without candidates is not asked, and
    // its flag stays false.
    if (recorded)
        deleteRecorded = alert(true,
                             "You have recorded new files since the last time you saved the project.\nDo you want to "
                             "delete these?",
                             {"Delete", "No"}) == 1;
    if (created)
        deleteCreated = alert(true,
                            "You have created new files since the last time you saved the project.\nDo you want to "
                            "delete these?",
                            {"Delete", "No"}) == 1;
    if (!deleteRecorded && !deleteCreated)
        return;
    suspendAudioDevice();
    for (PMediaDescriptor* item : candidates) {
        if (item->hasMediaFlag(PMediaDescriptor::kRecorded) ? deleteRecorded : deleteCreated)
            item->deleteFile();
    }
    resumeAudioDevice();
}

} // namespace lumetra
