/*
 * Holds the media items of a project as rows of a GTree with folders for audio, video and trash.
 * Each row owns one reference to its item, while the item points back to its pool without
 * counting. Lookups and bulk changes go through one tree walk, forEachMedia, whose visitor can end
 * it early; changes to an item come back in through update, which passes them to the tree's
 * informer. Windows and insertion into the project are reached through a table of hooks that may
 * be empty. Two filters at the end decide which undo actions concern the pool or items being
 * removed.
 */
#include "model/PPool.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "framework/GCombinedActionProcessor.h"
#include "framework/GFilteredActionProcessor.h"
#include "framework/trees/FNPathMapper.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/GTreeIterator.h"
#include "platform/dialogs/Alerts.h"
#include "persistence/files/FNFileSystem.h"
#include "foundation/messaging/FMessage.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/commands/MCommand.h"
#include "persistence/files/FPath.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <memory>

namespace lumetra {

namespace {

// Allocated once and never deleted, so the table outlives static objects that might still use it
// at exit. Its entries may be empty, and callers test them first.
PPoolHooks& hooks()
{
    static PPoolHooks* installed = new PPoolHooks;
    return *installed;
}

PMediaDescriptor* mediaOf(const GTreeEntry* entry)
{
    return entry ? dynamic_cast<PMediaDescriptor*>(entry->getDataObject()) : nullptr;
}

// The elements of a list, for walks that must not hold an iterator across calls.
std::vector<CmObject*> elementsOf(const CmLinkedList& list)
{
    std::vector<CmObject*> elements;
    std::unique_ptr<CmIterator> it(list.newIterator());
    while (CmObject* element = it->next())
        elements.push_back(element);
    return elements;
}

// Whether the node, or the node an event shows, is a media item the test accepts.
template <class Test>
bool touches(CmLinkedList& nodes, CmLinkedList& events, Test test)
{
    for (CmObject* node : elementsOf(nodes))
        if (auto* item = dynamic_cast<PMediaDescriptor*>(node); item && test(item))
            return true;
    for (CmObject* object : elementsOf(events))
        if (auto* event = dynamic_cast<MEvent*>(object))
            if (auto* item = dynamic_cast<PMediaDescriptor*>(event->getNode()); item && test(item))
                return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- construction

PPool::PPool() = default;

PPool::PPool(MRoot* root) : root_(root) { buildFolders(); }

PPool::~PPool()
{
    // Files made since the last save are offered for deletion; unanswered, they stay.
    offerDeleteNewFiles();
    // The items hear nothing more of a pool that goes: owners first, then the root.
    forEachMedia([this](PMediaDescriptor* item, GTreeEntry*) {
        // An item may be held elsewhere and outlive the pool, so its uncounted back pointer is
        // cleared. Items filed here but owned by another pool keep their owner.
        if (item->getOwner() == this)
            item->setOwner(nullptr);
        return true;
    });
    // Walks the tree, so it has to come before the tree is released.
    setRoot(nullptr);
    if (tree_)
        tree_->release();
    if (workingDirectory_)
        workingDirectory_->release();
    if (documentPath_)
        documentPath_->release();
    dropActionProcessor();
    for (FNPathMapper* mapper : mappers_)
        delete mapper;
}

void PPool::buildFolders()
{
    // The standard folders keep their order: only entries made later are sorted in.
    tree_ = new GTree(tr("Media"), nullptr, 0);
    GTreeEntry* root = tree_->getRoot();
    audioFolder_ = tree_->addEntry(root, tr("Audio"));
    videoFolder_ = tree_->addEntry(root, tr("Video"));
    trashFolder_ = tree_->addEntry(root, tr("Trash"));
    for (GTreeEntry* folder : {audioFolder_, videoFolder_, trashFolder_})
        folder->clearFlags(GTreeEntry::kEditable);
    tree_->setFlags(GTree::kReleaseData | GTree::kSortNewEntries);
    recordFolder_ = nullptr;
}

// Finds the standard folders by position, as the first three children of the root, because their
// titles change with the language. The three pointers are then set anew from the tree.
void PPool::retitleFolders()
{
    GTreeEntry* root = tree_ ? tree_->getRoot() : nullptr;
    if (!root)
        return;
    root->setOwnName(tr("Media"));
    GTreeEntry* audio = root->getFirstChild();
    GTreeEntry* video = audio ? audio->getNextSibling() : nullptr;
    GTreeEntry* trash = video ? video->getNextSibling() : nullptr;
    if (audio)
        audio->setOwnName(tr("Audio"));
    if (video)
        video->setOwnName(tr("Video"));
    if (trash) {
        trash->setOwnName(tr("Trash"));
    } else if (video) {
        // Adding a trash folder to a tree that has only two folders is no edit by the user, so an
        // unmodified tree is put back to unmodified.
        const bool modified = tree_->isModified();
        trash = tree_->addEntry(root, tr("Trash"));
        if (trash)
            trash->clearFlags(GTreeEntry::kEditable);
        if (!modified)
            tree_->clearModified();
    }
    audioFolder_ = audio;
    videoFolder_ = video;
    trashFolder_ = trash;
}

void PPool::dropActionProcessor()
{
    if (processor_) {
        processor_->release();
        processor_ = nullptr;
    }
}

// ---------------------------------------------------------------- model

bool PPool::isModified() const { return tree_ && tree_->isModified(); }

void PPool::setModified()
{
    if (tree_)
        tree_->setModified();
}

void PPool::clearModified()
{
    if (tree_)
        tree_->clearModified();
}

void PPool::update(CmObject* sender, int32_t hint)
{
    bool rowsChanged = false;
    // The hook runs before the informer hears of the change and reports whether rows came or went;
    // hint 2 skips it.
    if (auto* item = dynamic_cast<PMediaDescriptor*>(sender); item && hint != 2 && hooks().followItemRows)
        rowsChanged = hooks().followItemRows(this, item);
    if (GTreeInformer* informer = tree_ ? tree_->getInformer() : nullptr) {
        informer->update(sender, hint);
        // The informer leaves the rows of a change of one event alone: new or gone rows
        // still show.
        if (rowsChanged)
            informer->updateEntry(sender, false, true);
    }
}

void PPool::setRoot(MRoot* root)
{
    root_ = root;
    forEachMedia([root](PMediaDescriptor* item, GTreeEntry*) {
        item->setRoot(root);
        return true;
    });
}

GTreeEntry* PPool::getRecordFolder() const { return recordFolder_ ? recordFolder_ : audioFolder_; }

// The audio folder is stored as null, so recording follows audioFolder_ when retitleFolders
// replaces that pointer.
void PPool::setRecordFolder(GTreeEntry* folder) { recordFolder_ = folder == audioFolder_ ? nullptr : folder; }

// Walks the rows in tree order, skips those without a media item and stops when visit returns
// false. The iterator is live during the calls, so a visitor must not add or remove rows; take a
// list from collectMedia first for that.
template <class Visit>
void PPool::forEachMedia(Visit visit) const
{
    if (!tree_ || !tree_->getRoot())
        return;
    GTreeIterator it(tree_, GTreeIterator::kAll);
    while (GTreeEntry* entry = it.next())
        if (PMediaDescriptor* item = mediaOf(entry))
            if (!visit(item, entry))
                return;
}

// ---------------------------------------------------------------- folders on disk

FNPath* PPool::getFolderPath() const { return root_ ? root_->getWorkingDirectory() : workingDirectory_; }

// The returned path carries a reference that the caller must release. Null means that the pool has
// no folder, which is silent, or that the folder could not be created, which shows an alert.
FNPath* PPool::makeAudioFolderPath()
{
    FNPath* folder = getFolderPath();
    if (!folder)
        return nullptr;
    auto* audio = new FNPath("Audio", *folder, kPathFolder);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (files.folderExists(audio) || files.createFolder(audio))
        return audio;
    audio->release();
    alert(false, "Could not create audio directory!", {"OK"});
    return nullptr;
}

void PPool::setWorkingDirectory(FNPath* folder)
{
    // With a root the directory lives there and workingDirectory_ is left alone, matching
    // getFolderPath.
    if (root_) {
        root_->setWorkingDirectory(folder);
    } else if (folder != workingDirectory_) {
        if (folder)
            folder->retain();
        if (workingDirectory_)
            workingDirectory_->release();
        workingDirectory_ = folder;
    }
    if (UWindow* window = findWindow()) {
        FMessage message(kWorkDirChanged);
        window->handleMessage(&message);
    }
}

void PPool::setDocumentPath(FNPath* path)
{
    if (path == documentPath_)
        return;
    // Compared before the old path is released. An equal path in another object replaces the
    // stored one but does not retitle the window.
    const bool changed = !documentPath_ || !path || !documentPath_->isEqual(path);
    if (path)
        path->retain();
    if (documentPath_)
        documentPath_->release();
    documentPath_ = path;
    if (changed && hooks().retitleWindow)
        if (UWindow* window = findWindow())
            hooks().retitleWindow(this, window);
}

// ---------------------------------------------------------------- items

GTreeEntry* PPool::defaultFolderFor(const PMediaDescriptor* item) const
{
    if (!tree_)
        return nullptr;
    // Asked first, because a clip being recorded goes to the chosen record folder even if it is
    // audio or video.
    if (item->isRecording())
        return getRecordFolder();
    // Audio clips answer the clip-only interface; the pool knows them by it.
    if (const_cast<PMediaDescriptor*>(item)->getAudioMedia())
        return audioFolder_;
    if (item->isA("PVideoClip"))
        return videoFolder_;
    return tree_->getRoot();
}

// Takes the first answer that applies: the item itself if filed here, then an equal item of the
// pool, then the item itself if no pool owns it, and last a copy. The result carries no extra
// reference; the tree holds it.
PMediaDescriptor* PPool::adoptMedia(PMediaDescriptor* item, const char* className)
{
    if (!item)
        return nullptr;
    if (findEntry(item))
        return item;
    for (int32_t i = 0, n = countMedia(className); i < n; ++i)
        if (PMediaDescriptor* own = getMediaAt(i, className); own && own->isEqual(item))
            return own;
    if (!item->getOwner())
        return addMedia(item);
    // Another pool's item stays there: this pool gets a copy over the same files.
    std::unique_ptr<PMediaDescriptor, void (*)(PMediaDescriptor*)> copy(
        static_cast<PMediaDescriptor*>(item->clone()), [](PMediaDescriptor* made) { made->release(); });
    copy->setOwner(nullptr);
    copy->setRoot(getRoot());
    return addMedia(copy.get());
}

PMediaDescriptor* PPool::addMedia(PMediaDescriptor* item, GTreeEntry* folder)
{
    if (!item)
        return nullptr;
    // An item already filed stays where it is, even if another folder was asked for; it only gets
    // an owner if it had none.
    if (tree_ && tree_->findEntry(item)) {
        if (!item->getOwner())
            item->setOwner(this);
        return item;
    }
    if (root_ && !item->getRoot())
        item->setRoot(root_);
    if (!item->getOwner())
        item->setOwner(this);
    // Noted before folder is replaced: only a folder the pool chose itself is opened, not one the
    // caller named.
    const bool chosenHere = folder == nullptr;
    if (!folder)
        folder = defaultFolderFor(item);
    if (!folder)
        return nullptr;
    // The tree releases what its entries hold: the entry takes the pool's own reference.
    item->retain();
    // The row takes the name as it stands, so a version number has to be assigned before.
    if (!tree_->insertEntry(folder, item, item->getName().text())) {
        item->release();
        return nullptr;
    }
    if (chosenHere && tree_->getInformer())
        tree_->setExpanded(folder, true);
    tree_->deferChanged(1);
    return item;
}

bool PPool::removeMedia(PMediaDescriptor* item)
{
    if (!item)
        return true;
    // Removing the entry drops the tree's reference; this one keeps the item alive for the calls
    // after it.
    item->retain();
    if (GTreeEntry* entry = tree_ ? tree_->findEntry(item) : nullptr) {
        if (entry == recordFolder_)
            recordFolder_ = nullptr;
        tree_->removeEntry(entry);
        item->setOwner(nullptr);
        item->setRoot(nullptr);
        tree_->changed(1);
    }
    item->release();
    return true;
}

// Each non-null result carries a reference for the caller: a filed item is retained for it, and a
// prepared one brings its own. If filing fails, that reference is released and null returned.
PMediaDescriptor* PPool::importMediaItem(PMediaDescriptor* item, GTreeEntry* folder)
{
    if (!item)
        return nullptr;
    if (tree_ && tree_->findEntry(item)) {
        item->retain();
        return item;
    }
    PMediaDescriptor* prepared = prepareImport(item, true);
    if (!prepared)
        return nullptr;
    // An equal item that is reused is filed already.
    if (tree_ && tree_->findEntry(prepared))
        return prepared;
    PMediaDescriptor* added = addMedia(prepared, folder);
    if (added != prepared) {
        prepared->release();
        return nullptr;
    }
    return added;
}

void PPool::collectMedia(std::vector<PMediaDescriptor*>& items) const
{
    forEachMedia([&items](PMediaDescriptor* item, GTreeEntry*) {
        items.push_back(item);
        return true;
    });
}

int32_t PPool::countMedia(const char* className) const
{
    const char* name = className ? className : "PMediaDescriptor";
    int32_t count = 0;
    forEachMedia([&](PMediaDescriptor* item, GTreeEntry*) {
        count += item->isA(name) ? 1 : 0;
        return true;
    });
    return count;
}

// Counts accepted items only, in the same order as countMedia, so with the same class name the
// valid indices run from 0 to the count minus 1. Others, negative ones included, give null.
PMediaDescriptor* PPool::getMediaAt(int32_t index, const char* className) const
{
    PMediaDescriptor* found = nullptr;
    int32_t at = 0;
    forEachMedia([&](PMediaDescriptor* item, GTreeEntry*) {
        if (className && !item->isA(className))
            return true;
        if (at++ == index) {
            found = item;
            return false;
        }
        return true;
    });
    return index >= 0 ? found : nullptr;
}

int32_t PPool::indexOfMedia(const PMediaDescriptor* item) const
{
    int32_t index = -1, at = 0;
    forEachMedia([&](PMediaDescriptor* candidate, GTreeEntry*) {
        if (candidate == item) {
            index = at;
            return false;
        }
        ++at;
        return true;
    });
    return index;
}

GTreeEntry* PPool::getFolderOfEqual(const PMediaDescriptor* item) const
{
    GTreeEntry* folder = nullptr;
    forEachMedia([&](PMediaDescriptor* candidate, GTreeEntry* entry) {
        if (candidate->isEqual(item)) {
            folder = entry->getParent();
            return false;
        }
        return true;
    });
    return folder;
}

GTreeEntry* PPool::findEntry(const PMediaDescriptor* item) const
{
    return tree_ && item ? tree_->findEntry(item) : nullptr;
}

bool PPool::isInTrash(const PMediaDescriptor* item) const
{
    GTreeEntry* entry = findEntry(item);
    // Starts at the parent and climbs, so items in folders inside the trash count too.
    for (GTreeEntry* e = entry ? entry->getParent() : nullptr; e; e = e->getParent())
        if (e == trashFolder_)
            return true;
    return false;
}

PMediaDescriptor* PPool::findMedia(const CmObject* object) const
{
    PMediaDescriptor* found = nullptr;
    if (!object)
        return nullptr;
    forEachMedia([&](PMediaDescriptor* item, GTreeEntry*) {
        if (item == object || object->isEqual(item)) {
            found = item;
            return false;
        }
        return true;
    });
    return found;
}

// Looks at the first file of each item only, whereas usesFile tests all of them.
void PPool::collectMediaWithFile(const FPath* path, std::vector<PMediaDescriptor*>& items) const
{
    if (!path)
        return;
    forEachMedia([&](PMediaDescriptor* item, GTreeEntry*) {
        if (FPath* file = item->getFile(0); file && file->isEqual(path))
            items.push_back(item);
        return true;
    });
}

bool PPool::usesFile(const FPath* path) const
{
    bool used = false;
    if (!path)
        return false;
    forEachMedia([&](PMediaDescriptor* item, GTreeEntry*) {
        for (int32_t i = 0; i < item->getFileCount() && !used; ++i)
            if (FPath* file = item->getFile(i))
                used = file->isEqual(path);
        return !used;
    });
    return used;
}

bool PPool::isOnlyUserOfFile(const PMediaDescriptor* item) const
{
    FPath* file = item ? item->getFile(0) : nullptr;
    if (!file)
        return true;
    // The item counts itself when it is filed here. One match gives true; two stop the walk and
    // give false; an item from outside whose file no row uses gives 0 and so false.
    int32_t users = 0;
    forEachMedia([&](PMediaDescriptor* candidate, GTreeEntry*) {
        FPath* other = candidate->getFile(0);
        users += other && other->isEqual(file) ? 1 : 0;
        return users < 2;
    });
    return users == 1;
}

// Raises the version past those of other items over the same first file. With versions 0 and 1 in
// the pool, in that order, a new item at 0 goes to 1, then 2, and is shown as " (3)"; one at 5
// stays 5. Items without file or owned by another pool are left alone.
void PPool::assignVersion(PMediaDescriptor* item)
{
    FPath* file = item ? item->getFile(0) : nullptr;
    if (!file || (item->getOwner() && item->getOwner() != this))
        return;
    int32_t candidate = item->getVersion();
    forEachMedia([&](PMediaDescriptor* other, GTreeEntry*) {
        FPath* otherFile = other->getFile(0);
        if (other != item && otherFile && otherFile->isEqual(file) && other->getVersion() >= candidate)
            candidate = other->getVersion() + 1;
        return true;
    });
    // Done after the walk, since setVersion renames the item and sends a notification.
    if (candidate != item->getVersion())
        item->setVersion(candidate);
}

uint32_t PPool::getPoolId()
{
    while (poolId_ == 0)
        poolId_ = UApplication::getUniqueTimeStamp();
    return poolId_;
}

// ---------------------------------------------------------------- windows and undo

UWindow* PPool::findWindow() const
{
    if (!tree_ || !tree_->getInformer())
        return nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop ? desktop->findWindowForModel("UWindow", const_cast<PPool*>(this)) : nullptr;
}

bool PPool::selectInWindow(const std::vector<CmObject*>& objects)
{
    CmLinkedList items; // not owning: the caller holds the objects
    for (CmObject* object : objects)
        items.add(object);
    return selectInWindow(items);
}

UWindow* PPool::openWindow(int32_t kind)
{
    if (kind != 0)
        return nullptr;
    if (UWindow* window = findWindow()) {
        window->bringToFront();
        return window;
    }
    if (tree_ && tree_->getInformer())
        return nullptr;
    return hooks().makeWindow ? hooks().makeWindow(this) : nullptr;
}

int32_t PPool::insertIntoProject(GAction* action, const std::vector<CmObject*>& media, bool query)
{
    return hooks().insertIntoProject ? hooks().insertIntoProject(this, action, media, query) : 0;
}

bool PPool::selectInWindow(const CmContainer& items)
{
    UWindow* window = hooks().selectInWindow ? findWindow() : nullptr;
    return window && hooks().selectInWindow(this, window, items);
}

// Joins the pool's own undo processor with a filtered view of the root's, so that the pool also
// reaches project actions that PoolActionFilter accepts. The own one is made the current
// processor. Without a root processor the own one is returned alone.
GActionProcessorBase* PPool::createActionProcessor()
{
    auto* own = new GActionProcessor;
    if (!root_ || !root_->getActionProcessor())
        return own;
    auto* combined = new GCombinedActionProcessor;
    combined->addProcessor(own);
    combined->setCurrentProcessor(own);
    // Both parts are released after being added, leaving the combined processor to hold them; the
    // caller gets the reference to the combined one.
    own->release();
    auto* filtered = new GFilteredActionProcessor(root_->getActionProcessor(), new PoolActionFilter(this));
    combined->addProcessor(filtered);
    filtered->release();
    return combined;
}

GActionProcessorBase* PPool::getActionProcessor()
{
    if (!processor_)
        processor_ = createActionProcessor();
    return processor_;
}

int32_t PPool::alert(bool caution, const char* message, std::initializer_list<const char*> buttons, const char* argument)
{
    dialogs::AlertRequest request;
    request.kind = caution ? dialogs::AlertKind::caution : dialogs::AlertKind::note;
    request.message = tr(message);
    if (argument) {
        // Inserted after translation, so the message key stays fixed, and by replacing text rather
        // than formatting, so a percent sign in the argument is taken literally. Only the first
        // "%s" is replaced.
        const size_t at = request.message.find("%s");
        if (at != std::string::npos)
            request.message.replace(at, 2, argument);
    }
    for (const char* button : buttons)
        request.buttons.emplace_back(tr(button));
    return dialogs::alertBackend().run(request).button;
}

void PPool::setHooks(const PPoolHooks& installed) { hooks() = installed; }
const PPoolHooks& PPool::getHooks() { return hooks(); }

void PPool::resetForTesting()
{
    hooks() = PPoolHooks{};
    UApplication::setLastTimeStamp(0);
    setImportMode(kImportAsk);
    setRenameForTesting(nullptr);
    setImportOutOfSpace(false);
}

// ---------------------------------------------------------------- filters

bool PoolActionFilter::accept(GAction* action)
{
    if (!action || !pool_)
        return false;
    CmLinkedList actions;
    actions.addLast(action);
    action->collectSubActions(actions);
    // Both flags span all steps: a tree command in one step and a model command in another accept
    // the action even if no item of this pool is touched. A tree command alone does not.
    bool sawTree = false, sawCommand = false;
    for (CmObject* object : elementsOf(actions)) {
        auto* step = static_cast<GAction*>(object);
        sawTree = sawTree || step->getAttribute("TreeCommand");
        if (auto* command = dynamic_cast<MCommand*>(step->getAttribute("Command"))) {
            sawCommand = true;
            CmLinkedList nodes, events;
            command->collectObjects(&nodes, &events);
            if (touches(nodes, events, [this](PMediaDescriptor* item) { return item->getOwner() == pool_; }))
                return true;
        }
        if (sawTree && sawCommand)
            return true;
    }
    return false;
}

// The filter keeps only the pointer, so the vector must outlive it. Commands moved out of macros
// belong to extracted_ from then on.
MediaRemovalFilter::MediaRemovalFilter(const std::vector<PMediaDescriptor*>* items) : items_(items)
{
    extracted_.setOwnershipMode(CmContainer::kModeOwned);
}

bool MediaRemovalFilter::contains(const CmObject* object) const
{
    for (PMediaDescriptor* item : *items_)
        if (item == object)
            return true;
    return false;
}

bool MediaRemovalFilter::touchesItems(CmLinkedList& nodes, CmLinkedList& events) const
{
    return touches(nodes, events, [this](PMediaDescriptor* item) { return contains(item); });
}

// A single command is judged by the objects it touches. A macro of two or more is taken apart:
// commands for the items move to extracted_, and true is returned only if nothing is left. Of
// three commands with two for the items, two move, one stays, and the answer is false; the macro
// is changed all the same.
bool MediaRemovalFilter::accept(GAction* action)
{
    if (!items_ || !action)
        return false;
    auto* command = dynamic_cast<MCommand*>(action->getAttribute("Command"));
    if (command) {
        auto* macro = dynamic_cast<MMacroCommand*>(command);
        if (!macro || macro->getCommandCount() < 2) {
            CmLinkedList nodes, events;
            command->collectObjects(&nodes, &events);
            return touchesItems(nodes, events);
        }
        bool moved = false;
        // The call stands before || so that it runs for each item, even once something has moved.
        for (PMediaDescriptor* item : *items_)
            moved = macro->extractCommandsFor(item, nullptr, &extracted_) || moved;
        if (moved && macro->isEmpty())
            return true;
        // Second pass for commands tied to an item through an event that shows it; moved starts
        // again, since an emptied macro has returned above.
        CmLinkedList events;
        macro->collectObjects(nullptr, &events);
        moved = false;
        for (CmObject* object : elementsOf(events)) {
            auto* event = dynamic_cast<MEvent*>(object);
            if (event && contains(event->getNode()))
                moved = macro->extractCommandsFor(nullptr, event, &extracted_) || moved;
        }
        return moved && macro->isEmpty();
    }
    // An action without a model command may hold a tree command, which is asked about each item in
    // turn.
    if (auto* tree = dynamic_cast<GTreeCommand*>(action->getAttribute("TreeCommand"))) {
        for (PMediaDescriptor* item : *items_) {
            FMessage test("TestAffected");
            test.setObject("Object", item, 0);
            if (tree->handleMessage(&test))
                return true;
        }
    }
    return false;
}

// Defined in PMediaDescriptor.cpp and declared here, so that registering the pool also registers
// the classes of its items.
void registerMediaDescriptorClasses();

void registerPoolClasses()
{
    registerMediaDescriptorClasses();
    registerClass<PPool>(GModel::classRecord(), &createDefaultInstance<PPool>, PPool::kStoredVersion);
}

} // namespace lumetra
