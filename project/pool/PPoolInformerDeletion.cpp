// The pool table's drag and drop, trash and deletion: which rows may go where, what a drop
// from another pool imports, the questions before items go to the trash or leave the pool,
// and the deletion of the selection as one undoable step with the items' uses.
#include "project/pool/PPoolInformer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GViewer.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "model/MEvent.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolImportOptions.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "project/pool/PPoolController.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Null for an empty argument, for folder rows and for region rows alike, so a caller that must
// tell these apart has to look at the data object itself.
PMediaDescriptor* mediaOf(GTreeEntry* entry)
{
    return entry ? dynamic_cast<PMediaDescriptor*>(entry->getDataObject()) : nullptr;
}

// A folder row is a tree entry without a data object. Null, media items, regions and rows that
// carry data all give null.
GTreeEntry* folderRowOf(CmObject* object)
{
    auto* entry = dynamic_cast<GTreeEntry*>(object);
    return entry && !entry->getDataObject() ? entry : nullptr;
}

// Walks up the parents, starting with the entry itself, so a folder counts as inside itself. A
// null folder gives false, because the loop ends before null is compared.
bool isInside(const GTreeEntry* entry, const GTreeEntry* folder)
{
    for (; entry; entry = entry->getParent())
        if (entry == folder)
            return true;
    return false;
}

// The message with its "%s" places filled in order, translated first.
std::string fill(const char* message, const std::string& first, const std::string& second = {})
{
    // The search position moves past each inserted name. With kUsedQuestion and the name "Kick",
    // the place is found at 0, its two characters are replaced and from becomes 4, just behind the
    // name. The second pass then finds no further place and ends the loop.
    std::string text = tr(message);
    size_t from = 0;
    // A name that holds "%s" itself is not filled in again.
    for (const std::string* part : {&first, &second}) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, *part);
        from = at + part->size();
    }
    return text;
}

// Callers read the result as the button's position counted from 1 in the order of the list, so
// reordering a button list means changing the number it is compared with.
int32_t ask(dialogs::AlertKind kind, const std::string& message, std::initializer_list<const char*> buttons)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = message;
    for (const char* button : buttons)
        request.buttons.push_back(tr(button));
    return dialogs::alertBackend().run(request).button;
}

constexpr const char* kUsedQuestion = "%s is used!\nDo you want to remove all occurrences from the project?";

// Counts audio clips at every depth below the folder and adds to the caller's counter without
// resetting it, so several folders can share one total.
void countClips(GTreeEntry* folder, int32_t& clips)
{
    for (GTreeEntry* child = folder->getFirstChild(); child; child = child->getNextSibling()) {
        if (dynamic_cast<PAudioClip*>(child->getDataObject()))
            ++clips;
        countClips(child, clips);
    }
}

// Appends media items depth first, a parent before its children. Nothing filters duplicates, so an
// item whose own row is also selected can end up in the list twice.
void collectMediaInside(GTreeEntry* folder, std::vector<PMediaDescriptor*>& items)
{
    for (GTreeEntry* child = folder->getFirstChild(); child; child = child->getNextSibling()) {
        if (PMediaDescriptor* item = mediaOf(child))
            items.push_back(item);
        collectMediaInside(child, items);
    }
}

std::string nameOf(PMediaDescriptor* item) { return item->getName().text(); }

} // namespace

// --- Moving and dropping ---------------------------------------------------------------------

bool PPoolInformer::canInsert(CmObject* object, CmObject* target)
{
    // Media and region rows can't take a drop; what remains is a folder row, no target at all, or
    // an object that is neither.
    if (dynamic_cast<PMediaDescriptor*>(target) || dynamic_cast<PRegionClip*>(target))
        return false;
    // Stays null when there is no target, and such a drop later skips the check of the folder's
    // kind.
    GTreeEntry* folder = folderRowOf(target);
    if (pool_ && folder && folder == pool_->getTrashFolder()) {
        if (!object)
            return true;
        // Nothing goes to the trash while recording, dragged or deleted.
        if (gTransport().isPunchedIn())
            return false;
        // The null state rules out questions: canTrashMedia then refuses whatever would need one,
        // so a drag to the trash succeeds only for items without uses, shared files or other
        // versions.
        if (GTreeEntry* row = folderRowOf(object))
            return canTrashEntry(row, false, nullptr);
        // An item that belongs to no pool can't be put in the trash.
        if (auto* item = dynamic_cast<PMediaDescriptor*>(object); item && !item->getOwner())
            return false;
        return canTrashMedia(object, false, nullptr);
    }
    if (!object)
        return true;
    if (dynamic_cast<PRegionClip*>(object))
        return false;
    // A dragged folder is judged by its direct children that carry data, and one refused child
    // refuses the whole folder. An empty folder passes.
    if (GTreeEntry* row = folderRowOf(object)) {
        if (!target)
            return true;
        for (GTreeEntry* child = row->getFirstChild(); child; child = child->getNextSibling())
            if (child->getDataObject() && !canInsert(child->getDataObject(), target))
                return false;
        return true;
    }
    auto* item = dynamic_cast<PMediaDescriptor*>(object);
    if (!item)
        return false;
    // An item lying in another pool's trash can't be brought in from there. Items of this pool and
    // items without an owner pass this test.
    if (PPool* owner = item->getOwner(); owner && owner != pool_ && owner->isInTrash(item))
        return false;
    GTree* tree = getTree();
    // The root takes every kind of media. Any other folder must be the audio or video folder of
    // the item's kind or lie beneath it, so an item of neither class fits only at the root or
    // where no target is given.
    if (folder && (!tree || folder != tree->getRoot())) {
        GTreeEntry* kind = nullptr;
        if (pool_ && item->isA("PAudioClip"))
            kind = pool_->getAudioFolder();
        else if (pool_ && item->isA("PVideoClip"))
            kind = pool_->getVideoFolder();
        if (!kind || !isInside(folder, kind))
            return false;
    }
    return item->isFileAvailable(0);
}

bool PPoolInformer::collectEntries(CmContainer& dropped, CmContainer& result)
{
    // The drop is sorted first and imported later, because the import options need the number of
    // audio clips before the first item is prepared.
    std::vector<PMediaDescriptor*> items;
    std::vector<GTreeEntry*> folders;
    int32_t clips = 0;
    CmIterator* it = dropped.newIterator();
    while (CmObject* object = it->next()) {
        if (auto* item = dynamic_cast<PMediaDescriptor*>(object)) {
            // Items whose file is not available are left out silently and don't count towards the
            // clips.
            if (item->isFileAvailable(0)) {
                items.push_back(item);
                clips += item->isA("PAudioClip") ? 1 : 0;
            }
        } else if (GTreeEntry* folder = folderRowOf(object)) {
            folders.push_back(folder);
            // Two available audio clips dropped beside a folder holding three more give a count of
            // 5.
            countClips(folder, clips);
        }
    }
    delete it;
    // Declared at function level so that it lives through both import loops below, not just
    // through the options.
    PPoolImportBatchGuard guard;
    // When this returns false, nothing has been imported yet and result is still untouched.
    if (!PPool::runImportOptions(guard, clips))
        return false;
    // Each result comes with one reference, which the tree's insertion takes over.
    GTree* tree = getTree();
    for (PMediaDescriptor* item : items) {
        // Without a pool nothing is made and the item is skipped.
        PMediaDescriptor* made = pool_ ? pool_->prepareImport(item, false) : nullptr;
        // An item that already has a row in this tree is not added a second time; the reference
        // that came with it is given back instead.
        if (made && !(tree && tree->findEntry(made)))
            result.add(made);
        else if (made)
            made->release();
    }
    for (GTreeEntry* folder : folders)
        if (GTreeEntry* copy = copyFolder(folder, pool_))
            result.add(copy);
    return true;
}

GTreeEntry* PPoolInformer::copyFolder(GTreeEntry* sourceFolder, PPool* pool)
{
    // The copy is built for the tree of the receiving pool, not for the tree the source folder
    // stands in. Without that tree there is no copy.
    GTree* tree = pool ? pool->getTree() : nullptr;
    if (!sourceFolder || !tree)
        return nullptr;
    // Stays empty when the source folder has no name of its own.
    CmStr name;
    if (const char* own = sourceFolder->getOwnName())
        name = own;
    auto* copy = new GTreeEntry(tree, name.text(), nullptr, nullptr);
    // Both flags are cleared before the source's are set, so the copy shows exactly the source's
    // open and expanded state whatever the new entry started with. No other flag is carried over.
    copy->clearFlags(GTreeEntry::kOpen | GTreeEntry::kExpanded);
    copy->setFlags(int16_t(sourceFolder->getFlags() & (GTreeEntry::kOpen | GTreeEntry::kExpanded)));
    // Media items and subfolders are copied. Children with other data, such as region rows, are
    // passed over, and rows below a media item are not visited.
    for (GTreeEntry* child = sourceFolder->getFirstChild(); child; child = child->getNextSibling()) {
        if (PMediaDescriptor* item = mediaOf(child)) {
            PMediaDescriptor* made = pool->prepareImport(item, false);
            // When prepareImport hands back the very item it was given, nothing new was made: no
            // row is added and the reference is returned.
            if (made && made != item) {
                // The new row takes the reference prepareImport gave.
                if (!copy->addChild(tree, made->getName().text(), made))
                    made->release();
            } else if (made) {
                made->release();
            }
        } else if (!child->getDataObject()) {
            // The subfolder arrives complete with its own contents. If it can't be inserted, this
            // function still holds it and must release it.
            if (GTreeEntry* sub = copyFolder(child, pool))
                if (!copy->insertChild(tree, sub))
                    sub->release();
        }
    }
    return copy;
}

// --- Removal ---------------------------------------------------------------------------------

bool PPoolInformer::canRemove(CmObject* object, bool)
{
    // Regions and objects that are not media need no question here; only media items can be
    // refused.
    if (dynamic_cast<PRegionClip*>(object))
        return true;
    auto* item = dynamic_cast<PMediaDescriptor*>(object);
    if (!item)
        return true;
    // Tested before the use count, so an item in the trash is refused without a question.
    if (pool_ && pool_->isInTrash(item))
        return false;
    if (item->getUserCount() == 0)
        return true;
    // "Remove All" is the second button here, hence the 2. The trash questions list their removing
    // button first and compare with 1.
    return ask(dialogs::AlertKind::note, fill(kUsedQuestion, nameOf(item)), {"Cancel", "Remove All"}) == 2;
}

bool PPoolInformer::removeObjects(CmContainer& objects, CmObject*)
{
    if (objects.isEmpty())
        return false;
    // One macro holds all region removals, so they are performed together. Regions that lack a
    // marker or a clip are skipped.
    auto* macro = new MMacroCommand;
    CmIterator* it = objects.newIterator();
    while (CmObject* object = it->next())
        if (auto* region = dynamic_cast<PRegionClip*>(object); region && region->getRegion() && region->getClip())
            macro->addCommand(new MRemoveCommand(region->getRegion(), region->getClip()));
    delete it;
    // Read before the macro is released below, since it must not be touched after that.
    const bool removed = !macro->isEmpty();
    if (removed) {
        macro->perform(tr("Remove Region"), pool_ ? pool_->getRoot() : nullptr);
        // Makes the next call of update() return at once; that call clears the flag again.
        flags_ |= kRegionsRemoved;
    }
    macro->release();
    return removed;
}

// --- Trash checks ----------------------------------------------------------------------------

bool PPoolInformer::canTrashEntry(GTreeEntry* entry, bool ask, uint8_t* askState)
{
    // A row without the editable flag is refused, and through the recursion it also blocks every
    // folder above it.
    if (!entry || gTransport().isPunchedIn() || !entry->hasFlag(GTreeEntry::kEditable))
        return false;
    if (CmObject* data = entry->getDataObject())
        return canTrashMedia(data, ask, askState);
    // All descendants must pass, and an empty folder does. The first refusal ends the walk, so no
    // questions follow for the remaining rows.
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (!canTrashEntry(child, ask, askState))
            return false;
    return true;
}

// Decides for one object and may ask the user. askState is null for drags. For a deletion it
// starts at 1 and drops to 0 once an item turns up that can't go to the trash, which
// removeSelection reads as removal from the pool.
bool PPoolInformer::canTrashMedia(CmObject* object, bool asking, uint8_t* askState)
{
    // Regions can be deleted but not dragged to the trash; the presence of askState tells the two
    // cases apart.
    if (dynamic_cast<PRegionClip*>(object))
        return askState != nullptr;
    auto* item = dynamic_cast<PMediaDescriptor*>(object);
    if (!item || (pool_ && pool_->isInTrash(item)) || item->isRecording())
        return false;
    // The reasons are bits and add up: an item in use whose file another pool also uses gives 1 +
    // 4 = 5.
    constexpr uint32_t kUsed = 1, kVersions = 2, kElsewhere = 4;
    uint32_t reasons = item->getUserCount() >= 1 ? kUsed : 0;
    if (pool_ && !pool_->isOnlyUserOfFile(item))
        reasons |= kVersions;
    std::vector<PPool*> pools;
    MProject::instance().collectPools(pools);
    for (PPool* other : pools) {
        if (other == pool_)
            continue;
        // The file list ends at the first null. One file shared with another pool is enough to set
        // the reason.
        for (int32_t i = 0; FPath* file = item->getFile(i); ++i)
            if (other->usesFile(file))
                reasons |= kElsewhere;
    }
    if (reasons == 0)
        return true;
    // Equality, not a bit test: this branch is for items whose sole obstacle is their use. They
    // may still go to the trash, so askState stays as it is.
    if (reasons == kUsed) {
        if (!asking)
            return false;
        return ask(dialogs::AlertKind::note, fill(kUsedQuestion, nameOf(item)), {"Remove", "Cancel"}) == 1;
    }
    if (!askState)
        return false;
    // Only the first item with a shared file or further versions gets past this line. Later ones
    // in the same deletion are accepted without another question.
    if (*askState != 1)
        return true;
    *askState = 0;
    if (!asking)
        return (reasons & kUsed) == 0;
    // At this point at least one of the two reasons is set, so the last alternative can only mean
    // further versions.
    const char* why = (reasons & kElsewhere) && (reasons & kVersions)
                          ? "it is used in another pool and it has more than one edit version!"
                      : (reasons & kElsewhere) ? "it is used in another pool!"
                                               : "it has more than one edit version!";
    if (!(reasons & kUsed))
        return ask(dialogs::AlertKind::note,
                   fill("%s can not be moved to the trash because\n%s\n\nDo you want to remove it from the pool?",
                        nameOf(item), tr(why)),
                   {"Remove from Pool", "Cancel"}) == 1;
    return ask(dialogs::AlertKind::note,
               fill("%s is in use and can not be moved to the trash because\n%s\n\nDo you want to remove it from the "
                    "pool and remove all occurrences from the project?",
                    nameOf(item), tr(why)),
               {"Remove", "Cancel"}) == 1;
}

// --- Deleting the selection ------------------------------------------------------------------

int32_t PPoolInformer::removeSelection(CmContainer& entries)
{
    GTree* tree = getTree();
    if (!pool_ || !tree)
        return -1;
    // The rows are copied out of the container, since they are walked once for the checks and
    // again to build the commands.
    std::vector<GTreeEntry*> rows;
    CmIterator* it = entries.newIterator();
    while (CmObject* object = it->next())
        if (auto* entry = dynamic_cast<GTreeEntry*>(object))
            rows.push_back(entry);
    delete it;
    const bool busy = rows.size() > size_t(kBusyDeletionThreshold);
    uint8_t toTrash = 1;
    std::vector<PRegionClip*> regions;
    std::vector<PMediaDescriptor*> items;
    {
        // This scope ends with the checks, so the busy cursor is gone before the question about
        // the trash appears.
        std::optional<dialogs::BusyCursorScope> cursor;
        if (busy)
            cursor.emplace();
        for (GTreeEntry* entry : rows) {
            if (!canTrashEntry(entry, true, &toTrash))
                return -1;
            if (auto* region = dynamic_cast<PRegionClip*>(entry->getDataObject())) {
                regions.push_back(region);
                // Regions have no place in the trash, so the choice between trash and removal is
                // not offered once one is selected.
                toTrash = 0;
            } else if (PMediaDescriptor* item = mediaOf(entry)) {
                items.push_back(item);
            } else {
                if (entry == pool_->getRecordFolder() && entry != pool_->getAudioFolder()) {
                    pool_->setRecordFolder(nullptr);
                    if (PPoolController* controller = getPoolController())
                        controller->updateRecordFolderText(true);
                }
                // The folder's row stands for its whole contents, but the uses of each item inside
                // must be found separately.
                collectMediaInside(entry, items);
            }
        }
    }
    GTreeEntry* trash = pool_->getTrashFolder();
    // The choice is offered only if there is a trash folder and no row has ruled the trash out.
    if (trash && toTrash == 1) {
        const int32_t answer = ask(dialogs::AlertKind::caution, tr("Move selection to the trash or remove it from the pool?"),
                                   {"Trash", "Remove from Pool", "Cancel"});
        if (answer != 1 && answer != 2)
            return -1;
        if (answer == 2)
            toTrash = 0;
    }
    // Without a trash folder the rows are removed, even though toTrash may still be 1.
    const bool intoTrash = toTrash == 1 && trash;
    std::optional<dialogs::BusyCursorScope> cursor;
    if (busy)
        cursor.emplace();
    auto* rowMacro = new GTreeMacroCommand(tree);
    auto* dataMacro = new MMacroCommand;
    // Selected regions are deleted through their markers in the clips, and in that case no row
    // commands are made at all.
    if (!regions.empty()) {
        for (PRegionClip* region : regions)
            if (region->getRegion() && region->getClip())
                dataMacro->addCommand(new MRemoveCommand(region->getRegion(), region->getClip()));
    } else {
        for (GTreeEntry* entry : rows)
            rowMacro->add(intoTrash ? static_cast<GTreeCommand*>(new GTreeMoveCommand(tree, entry, trash))
                                    : new GTreeRemoveCommand(tree, entry));
    }
    // Without a root the uses of the items stay in place.
    MRoot* root = pool_->getRoot();
    if (root) {
        // An event can turn up more than once, for instance when an item was collected both by its
        // own row and through its folder. It must get a single remove command.
        std::vector<MEvent*> seen;
        for (PMediaDescriptor* item : items) {
            if (item->getUserCount() < 1)
                continue;
            for (MEvent* event : item->getUserEvents()) {
                MDataNode* parent = event->getParentNode();
                // An event without a parent node is not part of any container, so there is nothing
                // to remove it from.
                if (!parent || std::find(seen.begin(), seen.end(), event) != seen.end())
                    continue;
                seen.push_back(event);
                dataMacro->addCommand(new MRemoveCommand(event, parent));
            }
        }
    }
    const char* description = intoTrash ? "Trash Media" : "Remove Media";
    const bool hasRows = !rowMacro->getMembers().isEmpty();
    const bool hasData = !dataMacro->isEmpty();
    // Rows and uses belong to two different macros. They become two parts of one action, rows
    // first, so that a single undo brings both back.
    if (hasRows && hasData) {
        auto* action = new GAction("Edit", "Delete");
        auto* rowAction = new GAction("Edit", "Command");
        rowMacro->makeAction(tr("Remove"), rowAction);
        action->addSubAction(rowAction);
        auto* dataAction = new GAction("Edit", "Command");
        dataMacro->attachToAction(dataAction, tr("Delete"), root);
        action->addSubAction(dataAction);
        action->setDescription(tr(description));
        // Without a processor the action is simply executed.
        if (GActionProcessorBase* processor = root ? root->getActionProcessor() : nullptr)
            processor->perform(action);
        else
            action->execute();
        action->release();
    } else if (hasData) {
        dataMacro->perform(tr("Delete"), root);
    } else if (hasRows) {
        // With rows alone the view's own edit controller supplies the processor; the application's
        // serves when there is no such view or controller.
        GActionProcessorBase* processor = nullptr;
        if (auto* viewer = dynamic_cast<GViewer*>(getView(0)))
            if (GEditController* controller = viewer->getEditController())
                processor = controller->getActionProcessor();
        if (!processor)
            processor = GApplicationHooks::get().getActionProcessor();
        rowMacro->perform(tr(description), processor);
    }
    // Both macros are released on every path, also when one stayed empty or was turned into part
    // of an action.
    rowMacro->release();
    dataMacro->release();
    return 1;
}

} // namespace lumetra
