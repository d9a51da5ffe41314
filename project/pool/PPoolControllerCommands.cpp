// The pool window's messages: the view settings kept before closing, the model question,
// the "View" menu's columns, zoom and project commands handed to the parent window, the
// pool's commands ("File", "Media", "Transport") and the working-directory text.

#include "project/pool/PPoolController.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/commands/MCommand.h"
#include "model/commands/MOriginTimeCommand.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PSearchView.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Attribute that carries a numeric answer beside the bool a handler returns. handleMessage clears
// it before dispatching, and baseAnswer reads it back after the base class has run.
constexpr uint32_t kAnswerKey = FMessage::hashName("Answer");
constexpr uint32_t kMenuItemMessage = 1002;

// A category without text matches no name, so strcmp never gets a null pointer.
bool same(const CmStr& text, const char* name) { return text.text() && std::strcmp(text.text(), name) == 0; }

bool isOnline(PMediaDescriptor* item) { return item && item->getFileStatus() == PMediaDescriptor::kStatusPresent; }

// Entries with a data object below the start (the whole tree without one).
int32_t countDataEntries(GTree* tree, GTreeEntry* start)
{
    // Without a tree the count is 0, so callers that require at least one entry refuse the
    // command.
    if (!tree)
        return 0;
    int32_t count = 0;
    if (!start) {
        for (GTreeIterator it(tree, GTreeIterator::kDataOnly | GTreeIterator::kDescend); !it.isDone();)
            if (it.next()->getDataObject())
                ++count;
        return count;
    }
    for (GTreeIterator it(tree, start, GTreeIterator::kDataOnly | GTreeIterator::kDescend); !it.isDone();)
        if (it.next()->getDataObject())
            ++count;
    return count;
}

// Climbs the parent chain from the entry's parent upwards, so a folder does not lie below itself.
// A null entry gives false.
bool liesBelow(const GTreeEntry* entry, const GTreeEntry* folder)
{
    for (const GTreeEntry* up = entry ? entry->getParent() : nullptr; up; up = up->getParent())
        if (up == folder)
            return true;
    return false;
}

// The new origin of "Update Origin": the transport's position as the time of day it stands for.
double newOriginTime()
{
    // A position of 12.5 with a start time of 3600 gives 3612.5.
    return gTransport().getPositionSeconds() + gTransport().getStartTime().getValue();
}

} // namespace

GActionProcessorBase* PPoolController::getCommandProcessor() const
{
    // A parent controller's answer is final, even when it has no processor; the global one is
    // asked only without a parent. Callers must therefore test the result for null.
    if (GEditController* parent = getController())
        return parent->getActionProcessor();
    return GApplicationHooks::get().getGlobalActionProcessor();
}

bool PPoolController::getSelection(CmContainer& objects) const
{
    GTreeViewer* viewer = getTreeViewer();
    GSelection* selection = viewer ? viewer->getTreeSelection() : nullptr;
    // False leaves the container untouched. An empty selection still returns true, so callers that
    // need items must check the container as well.
    if (!selection)
        return false;
    // An entry stands for its data object; a folder entry for itself.
    CmIterator* it = selection->newIterator();
    while (CmObject* element = it->next()) {
        // Replacing the entry by its data object is why commands can cast the results straight to
        // media classes. A GTreeEntry left in the result has no data object, which is how the
        // folder commands recognise a folder.
        if (auto* entry = dynamic_cast<GTreeEntry*>(element); entry && entry->getDataObject())
            element = entry->getDataObject();
        // The container is not cleared first, and an object already in it is not added again: two
        // entries showing the same clip yield one element.
        if (!objects.containsIdentical(element))
            objects.add(element);
    }
    // The iterator was created for this call and belongs to it.
    delete it;
    return true;
}

bool PPoolController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // An answer left from an earlier handler would otherwise be read by baseAnswer as if the base
    // class had just written it.
    message->getAttributes().remove(kAnswerKey);
    const int32_t answer = dispatch(message);
    // The bool result alone expresses 0 and 1, so the attribute is set only for other answers. A
    // refusal of -1 returns true with -1 in the attribute: the message counts as taken, and the
    // caller must read the attribute to see that it was refused.
    if (answer != 0 && answer != 1)
        setMessageAnswer(message, answer);
    else
        message->getAttributes().remove(kAnswerKey);
    return answer != 0;
}

int32_t PPoolController::baseAnswer(FMessage* message)
{
    // The base class returns only a bool but may also leave a number in the message. That number
    // wins over the bool, so a base refusal of -1 is not flattened to 1.
    const bool handled = GEditUnitController::handleMessage(message);
    int64_t written = 0;
    if (message->getAttributes().getInt64(kAnswerKey, written))
        return int32_t(written);
    return handled ? 1 : 0;
}

int32_t PPoolController::dispatch(FMessage* message)
{
    // Settings are stored first, while the info button's value and the viewer's column list can
    // still be read. The base class gets the message last, after the hidden views have been
    // released.
    if (message->isID(FMessage::hashName("Before Close"))) {
        if (FDefaults* settings = FDefaultPool::getSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion, true)) {
            settings->setInt(kShowStatusKey, infoButton_->getValue() ? 1 : 0);
            if (GTreeViewer* viewer = getTreeViewer(); viewer && viewer->getColumnList()) {
                // The section takes over the copy's reference.
                settings->setObject("Column", viewer->getColumnList()->clone());
            }
        }
        // Hidden views are not in the view tree, so nothing else lets them go.
        if (statusView_ && !statusView_->getParent()) {
            // Clearing the pointer after the release makes later code see that there is no view.
            statusView_->release();
            statusView_ = nullptr;
        }
        if (searchView_ && !searchView_->getParent()) {
            searchView_->release();
            searchView_ = nullptr;
        }
        return baseAnswer(message);
    }
    // Testing pool_ first keeps a message without a model from matching a controller without a
    // pool.
    if (message->isID(FMessage::hashName("ModelCompare")))
        return pool_ && message->getObject("Model") == pool_ ? 1 : 0;
    if (message->isID(kMenuItemMessage)) {
        int64_t tag = 0;
        // The tag stays 0 when the message carries none. viewMenuItem knows no tag 0, so such a
        // message falls through to the base class.
        message->getAttributes().getInt64(FMessage::hashName("Tag"), tag);
        const int32_t answer = viewMenuItem(message, int32_t(tag));
        if (answer != 0)
            return answer;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return baseAnswer(message);
        // Query and perform share one path through the command methods. Each must answer a query
        // without changing the pool or opening a dialog, since a query only asks whether the
        // command is available.
        const bool query = message->isID(kActionQuery);
        UWindow* window = treeView_ ? treeView_->getWindow() : nullptr;
        UWindow* parent = window ? window->getParentWindow() : nullptr;
        UDesktop* desktop = UDesktop::getDesktop();
        // Zoom and project commands go to the parent window, whose answer is final. When the
        // parent is the desktop itself there is no such window to ask, and the command goes on to
        // the categories below.
        if (parent && (same(action->getCategory(), "Zoom") || same(action->getCategory(), "Project")) &&
            !(desktop && static_cast<UView*>(parent) == static_cast<UView*>(desktop)))
            return offerMessage(parent, message);
        const CmStr& category = action->getCategory();
        const char* name = action->getName().text() ? action->getName().text() : "";
        if (same(category, "File"))
            return fileCommand(message, name, query);
        if (same(category, "Media"))
            return mediaCommand(message, action, query);
        // An unknown name in this category gets 0 from clipCommand and is offered to the base
        // class. The processing categories below return their 0 directly instead.
        if (same(category, "Audio")) {
            const int32_t answer = clipCommand(action, query);
            return answer != 0 ? answer : baseAnswer(message);
        }
        if (same(category, "Process") || same(category, "Process Plugin") || same(category, "Analyze"))
            return processSelectedClips(action, query);
        if (same(category, "Transport") && std::strcmp(name, "StartStop Preview") == 0) {
            if (query)
                return 0;
            // Flips the switch: 0 turns on, any other value turns off. A query returned before
            // this line and leaves the switch alone.
            setSwitch(preview_, preview_->getValue() == 0);
            return 1;
        }
        return baseAnswer(message);
    }
    if (message->isID(FMessage::hashName("WorkDirChanged"))) {
        updateProjectFolderText();
        return 1;
    }
    return baseAnswer(message);
}

int32_t PPoolController::viewMenuItem(FMessage* message, int32_t tag)
{
    UMenu* menu = getViewMenu();
    auto* item = dynamic_cast<UMenuItem*>(message->getObject("MenuItem"));
    // The message may come without its menu item; the tag then finds it in the view menu.
    if (!item && menu)
        item = menu->findItemByTag(tag);
    GTreeViewer* viewer = getTreeViewer();
    UColumnList* columns = viewer ? viewer->getColumnList() : nullptr;
    if (tag >= kFirstColumnTag && tag <= kLastColumnTag) {
        if (!item)
            return 1;
        // The check mark is flipped first and the column set then follows it. The tag doubles as
        // the column number, so tag 3 shows or hides column 3. Without a column list only the mark
        // changes.
        item->setChecked(!item->isChecked());
        CmBitSet shown;
        if (columns && columns->getShownColumns(shown)) {
            item->isChecked() ? shown.set(tag) : shown.clear(tag);
            columns->setShownColumns(shown);
        }
        return 1;
    }
    if (tag == kShowAllTag || tag == kHideAllTag) {
        const bool show = tag == kShowAllTag;
        // Goes by position, not by tag: the first eight items of the menu are taken as the column
        // items. A shorter menu ends the loop early.
        for (int32_t i = 0; menu && i < kLastColumnTag && i < menu->countItems(); ++i)
            if (UMenuItem* column = menu->getItem(i))
                column->setChecked(show);
        if (columns) {
            CmBitSet shown;
            columns->getShownColumns(shown);
            if (show) {
                shown.setAll();
            } else {
                shown.clearAll();
                // Column 0 has no tag in the menu's range of 1 to 8, so it could not be brought
                // back singly. It stays set when all the others are hidden.
                shown.set(0);
            }
            // The list keeps the columns it does not let go shown.
            columns->setShownColumns(shown);
        }
        return 1;
    }
    if (tag == kOptimizeWidthTag) {
        if (informer_)
            informer_->fitColumnWidths();
        return 1;
    }
    return 0;
}

int32_t PPoolController::fileCommand(FMessage* message, const char* name, bool query)
{
    const bool library = PPoolInformer::isLibraryPool(pool_);
    if (std::strcmp(name, "Save Pool") == 0) {
        // Only a library is saved as a file of its own. For a project's pool the answer is 0, not
        // here, rather than a refusal.
        if (!library)
            return 0;
        // The title is refreshed only after a successful save, because saving may have changed the
        // library's name.
        if (!query && pool_->savePool())
            updateWindowTitle();
        return 1;
    }
    if (std::strcmp(name, "Import Audiofile") == 0) {
        if (!query)
            pool_->importAudioFiles(nullptr);
        return 1;
    }
    if (std::strcmp(name, "Import Audio from Video") == 0) {
        if (!query)
            pool_->importAudioFromVideo();
        return 1;
    }
    if (std::strcmp(name, "Import Videofile") == 0) {
        if (!query)
            pool_->importVideoFiles(nullptr);
        return 1;
    }
    if (std::strcmp(name, "Import from Audio CD") == 0) {
        // Refused with -1 instead of 0: the command belongs here but cannot run now. The check
        // comes before the query test so that both kinds of message get the same answer.
        if (!PAudioCDGrabbingDialog::isAvailable())
            return -1;
        if (!query)
            importAudioCD(*pool_, nullptr);
        return 1;
    }
    (void)message;
    return 0;
}

bool PPoolController::canClose()
{
    if (!PPoolInformer::isLibraryPool(pool_) || !pool_->isModified())
        return true;
    const int32_t choice =
        showCautionAlert(tr("Do you want to save this library?"), tr("Save"), tr("Don't Save"), tr("Cancel"));
    if (choice == 2)
        return true;
    // The choices are numbered in button order from 1. Any answer other than the first two keeps
    // the window open, and so does a save that fails, so unsaved changes are not dropped.
    if (choice != 1 || !pool_->savePool())
        return false;
    updateWindowTitle();
    return true;
}

void PPoolController::updateWindowTitle()
{
    UWindow* window = treeView_ ? treeView_->getWindow() : nullptr;
    if (!window)
        return;
    CmStr title;
    getTitle(title);
    // The name is set only when it differs, and a window without a name always counts as
    // different. A missing title is compared as an empty text.
    const char* shown = window->getName().text();
    if (!shown || std::strcmp(shown, title.text() ? title.text() : "") != 0)
        window->setName(title.text());
}

int32_t PPoolController::mediaCommand(FMessage* message, GAction* action, bool query)
{
    const char* name = action->getName().text() ? action->getName().text() : "";
    const bool library = PPoolInformer::isLibraryPool(pool_);
    auto is = [name](const char* command) { return std::strcmp(name, command) == 0; };
    // Collected once for the commands below. It can hold media items and folder entries side by
    // side, so each command casts to the kind it needs and skips the rest.
    CmLinkedList selected;
    const bool hasSelection = getSelection(selected);

    if (is("Import Medium")) {
        if (!query)
            pool_->importMediumFiles(nullptr);
        return 1;
    }
    if (is("New Version")) {
        PMediaDescriptor* item = getSelectedMedia();
        if (!isOnline(item))
            return -1;
        if (!query)
            pool_->newVersion(item);
        return 1;
    }
    if (is("Check Files")) {
        // Counts the whole tree, items in the trash included.
        if (countDataEntries(pool_->getTree(), nullptr) < 1)
            return -1;
        if (!query)
            pool_->checkFiles(true, false);
        return 1;
    }
    if (is("Remove Missing Files")) {
        if (query)
            return pool_->collectMissingFiles(nullptr) ? 1 : -1;
        GActionProcessorBase* processor = getCommandProcessor();
        if (!processor)
            return -1;
        pool_->removeMissingFiles(processor);
        return baseAnswer(message);
    }
    if (is("Reconstruct")) {
        bool any = false;
        for (int32_t i = 0; i < selected.getCount(); ++i) {
            auto* item = dynamic_cast<PMediaDescriptor*>(selected.at(i));
            // Only items whose file is not present qualify. A query stops at the first one, while
            // performing goes through the whole selection.
            if (!item || isOnline(item) || !item->canReconstruct())
                continue;
            if (query)
                return 1;
            any = true;
            item->reconstruct();
        }
        return any ? 1 : -1;
    }
    if (is("Converter") || is("Conform Files")) {
        if (is("Conform Files") && library)
            return -1;
        std::vector<PAudioClip*> clips;
        bool anyOnline = false;
        for (int32_t i = 0; i < selected.getCount(); ++i)
            if (auto* clip = dynamic_cast<PAudioClip*>(selected.at(i))) {
                clips.push_back(clip);
                anyOnline = anyOnline || isOnline(clip);
            }
        // With no clip selected the command is offered without a choice of clips. Otherwise one
        // present file is enough: three clips with one present give 1, three missing give 0.
        if (query)
            return clips.empty() || anyOnline ? 1 : 0;
        // The pool takes media descriptors, so the clips are copied to a list of that type. An
        // empty choice is passed as null, not as an empty list.
        std::vector<PMediaDescriptor*> items(clips.begin(), clips.end());
        if (is("Converter"))
            pool_->convertFiles(items.empty() ? nullptr : &items);
        else
            pool_->conformFiles(items.empty() ? nullptr : &items, true);
        return 1;
    }
    if (is("Create Folder")) {
        // Getting past this line also proves that the viewer used below exists, since getSelection
        // fails without one.
        if (!hasSelection)
            return query ? -1 : 1;
        GTreeEntry* folder = nullptr;
        if (!selected.isEmpty() && pool_->getTree()) {
            // Walks the tree in display order, remembering the latest entry without a data object,
            // and stops at the first selected entry once a folder is known. With Audio, clip A,
            // Video, clip B in this order and clip B selected, the new folder goes into Video.
            for (GTreeIterator it(pool_->getTree(), GTreeIterator::kAll); !it.isDone();) {
                GTreeEntry* entry = it.next();
                if (folder && (selected.containsIdentical(entry) ||
                               (entry->getDataObject() && selected.containsIdentical(entry->getDataObject()))))
                    break;
                if (!entry->getDataObject())
                    folder = entry;
            }
        }
        if (!folder || folder == pool_->getTrashFolder())
            return -1;
        if (!query)
            getTreeViewer()->createFolder(folder);
        return 1;
    }
    if (is("Find")) {
        // The pool answers both query and perform. The window travels with the message, null
        // without a tree view.
        message->setObject("Window", treeView_ ? treeView_->getWindow() : nullptr, 0);
        return offerMessage(pool_, message);
    }
    if (is("Prepare Archive")) {
        GTree* tree = pool_->getTree();
        // Items in the trash do not count: 12 in the tree with 3 in the trash leave 9, while 3
        // with all 3 in the trash leave 0 and refuse.
        if (countDataEntries(tree, nullptr) - countDataEntries(tree, pool_->getTrashFolder()) < 1)
            return -1;
        if (!query)
            pool_->prepareArchive();
        return 1;
    }
    if (is("Empty Trash"))
        return emptyTrash(query);
    if (is("Remove Unused Media"))
        return removeUnusedMedia(query);
    if (is("Insert into Project at Cursor") || is("Insert into Project at Origin") ||
        is("Insert into Project at Timecode Position"))
        return insertIntoProject(action, query);
    if (is("Select In Project"))
        return selectInProject(query);
    if (is("Update Origin"))
        return updateOrigin(query);
    if (is("Set Record Folder"))
        return setRecordFolderCommand(query);
    return baseAnswer(message);
}

int32_t PPoolController::emptyTrash(bool query)
{
    GActionProcessorBase* processor = getCommandProcessor();
    GTreeEntry* trash = pool_->getTrashFolder();
    if (!processor)
        return -1;
    // Any direct child enables the command, even an empty folder, whereas performing counts the
    // items at every depth.
    if (query)
        return trash && trash->getChildren() && trash->getChildren()->getCount() > 0 ? 1 : -1;
    // With nothing but folders in the trash there are no files to decide about, so it is emptied
    // without a question and without the erase flag.
    if (countDataEntries(pool_->getTree(), trash) == 0) {
        pool_->emptyTrash(processor, false);
        return 1;
    }
    const int32_t choice =
        showCautionAlert(tr("Do you want to erase the files from hard disk or only remove clips from pool?"), tr("Erase"),
                         tr("Remove from Pool"), tr("Cancel"));
    if (choice != 1 && choice != 2)
        return -1;
    // Only the first button erases files from disk; the second removes the clips from the pool
    // alone.
    pool_->emptyTrash(processor, choice == 1);
    return 1;
}

int32_t PPoolController::removeUnusedMedia(bool query)
{
    GActionProcessorBase* processor = getCommandProcessor();
    if (!processor)
        return -1;
    GTree* tree = pool_->getTree();
    // The query checks only for items outside the trash, not whether they are unused, so the
    // command can be offered when nothing will be removed.
    if (query)
        return countDataEntries(tree, nullptr) - countDataEntries(tree, pool_->getTrashFolder()) >= 1 ? 1 : -1;
    const int32_t choice =
        showCautionAlert(tr("Move to trash or remove from pool?"), tr("Trash"), tr("Remove from Pool"), tr("Cancel"));
    // True moves the items to the trash, false removes them from the pool. Cancel changes nothing
    // but still answers 1, unlike emptyTrash, which answers -1.
    if (choice == 1 || choice == 2)
        pool_->removeUnusedMedia(processor, choice == 1);
    return 1;
}

int32_t PPoolController::selectInProject(bool query)
{
    MRoot* root = pool_->getRoot();
    if (!root)
        return query ? -1 : 1;
    CmLinkedList selected;
    getSelection(selected);
    std::vector<PMediaDescriptor*> used;
    // Items without users are left out, as the project has nothing to select for them.
    for (int32_t i = 0; i < selected.getCount(); ++i)
        if (auto* item = dynamic_cast<PMediaDescriptor*>(selected.at(i)); item && item->getUserCount() > 0)
            used.push_back(item);
    UDesktop* desktop = UDesktop::getDesktop();
    // The project window is found by its model, the pool's root. Without that window or without
    // used items, a query gets 0 and performing does nothing.
    UWindow* window = desktop ? desktop->findWindowForModel("UWindow", root) : nullptr;
    if (used.empty() || !window)
        return query ? 0 : 1;
    if (query)
        return 1;
    auto* list = new CmLinkedList();
    for (PMediaDescriptor* item : used)
        list->add(item);
    FMessage select("Select Objects");
    select.setObject("List", list, 1);
    offerMessage(window, &select);
    return 1;
}

int32_t PPoolController::updateOrigin(bool query)
{
    // Read once, so every item gets the same value even while the transport is moving.
    const double origin = newOriginTime();
    CmLinkedList selected;
    getSelection(selected);
    std::vector<PMediaDescriptor*> differing;
    // The comparison is exact. Items already at this origin are left out, and when none remains
    // the command is refused rather than performed as an empty change.
    for (int32_t i = 0; i < selected.getCount(); ++i)
        if (auto* item = dynamic_cast<PMediaDescriptor*>(selected.at(i)); item && item->getOriginTime() != origin)
            differing.push_back(item);
    if (differing.empty())
        return -1;
    if (query)
        return 1;
    // One macro gathers the changes, so several items are updated as a single command.
    auto* macro = new MMacroCommand();
    for (PMediaDescriptor* item : differing)
        macro->addCommand(new MOriginTimeCommand(item, origin));
    if (MRoot* root = pool_->getRoot()) {
        // With a root the macro is performed on it under a name; a pool without one has it
        // executed directly.
        macro->perform(tr("Update Origin"), root);
    } else {
        macro->execute();
    }
    macro->release();
    return 1;
}

int32_t PPoolController::setRecordFolderCommand(bool query)
{
    if (PPoolInformer::isLibraryPool(pool_))
        return -1;
    CmLinkedList selected;
    getSelection(selected);
    GTree* tree = pool_->getTree();
    GTreeEntry* audio = pool_->getAudioFolder();
    GTreeEntry* chosen = nullptr;
    for (int32_t i = 0; i < selected.getCount() && !chosen; ++i) {
        auto* entry = dynamic_cast<GTreeEntry*>(selected.at(i));
        // Media items fail the cast, and the current record folder is passed over because choosing
        // it again would change nothing.
        if (!entry || entry->getDataObject() || entry == pool_->getRecordFolder())
            continue;
        // The audio folder and anything below it qualify, as do folders directly under the root
        // except the video and trash folders. Audio/Takes and a top-level Mixes fit; Mixes/Old
        // does not. The first fit in selection order wins.
        const bool inAudio = entry == audio || (audio && liesBelow(entry, audio));
        const bool topLevel = tree && entry->getParent() == tree->getRoot() && entry != pool_->getVideoFolder() &&
                              entry != pool_->getTrashFolder();
        if (inAudio || topLevel)
            chosen = entry;
    }
    if (!chosen)
        return query ? 0 : 1;
    if (!query) {
        // The folder is set before the text is brought up to date, so that the text can show the
        // new one.
        pool_->setRecordFolder(chosen);
        updateRecordFolderText(true);
    }
    return 1;
}

} // namespace lumetra
