// The pool's own commands, its import entries and the import behind them, version
// numbers and the renaming of media files.
#include "audio/files/streams/AudioFile.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GActionProcessor.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/trees/GTree.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolSupport.h"
#include "model/PPoolImportOptions.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "ui/windows/UWindow.h"

#include <cstring>
#include <memory>
#include <string>

namespace lumetra {

using pool_detail::Ref;

namespace {

// A name a user typed for a file in its folder: no path of its own.
bool isPlainName(const char* name)
{
    // The two dot names stand for folders, and a slash would lead into another one. "Take 2"
    // passes, "sub/Take 2" does not.
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strchr(name, '/') == nullptr;
}

// An object as a media item of the class (one reference for the caller), or none.
PMediaDescriptor* convertToMedia(CmObject* object, const char* className)
{
    if (!object)
        return nullptr;
    // The extra reference lets the caller release the result in the same way whether the item
    // existed before or was made here.
    if (auto* item = dynamic_cast<PMediaDescriptor*>(object); item && item->isA(className)) {
        item->retain();
        return item;
    }
    UConverter& converter = UConverter::getConverter();
    for (int32_t i = 0; i < converter.getFilterCount(); ++i) {
        UObjectFilter* filter = converter.getFilter(i);
        if (!filter || !filter->canConvert(object))
            continue;
        // The target class is compared before converting, so a filter that makes another kind of
        // object is never run.
        if (const FClass* target = FClassRegistry::getRegistry().findClass(filter->getTargetClassName());
            !target || !target->isA(className))
            continue;
        if (auto* item = dynamic_cast<PMediaDescriptor*>(filter->convert(object)))
            return item;
    }
    // Without a filter: a path makes an audio clip through the clips' factory when it is
    // an audio file and audio is wanted, else an item of the class over the path.
    auto* path = dynamic_cast<FPath*>(object);
    if (!path)
        return nullptr;
    // With "PMediaDescriptor", an audio file becomes an audio clip and a movie becomes an item of
    // the class itself. With "PAudioClip" the path goes to the clip factory without a test here.
    const bool audio = std::strcmp(className, "PAudioClip") == 0 ||
                       (std::strcmp(className, "PMediaDescriptor") == 0 && AudioFile::isAudioFile(path));
    if (audio)
        return createAudioMedia(path);
    auto* item = dynamic_cast<PMediaDescriptor*>(FClassRegistry::getRegistry().createObject(className));
    if (item && !item->setPath(path, 0)) {
        item->release();
        return nullptr;
    }
    return item;
}

} // namespace

// ---------------------------------------------------------------- commands

bool PPool::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // This message is answered before the action checks, so it needs no category. The answer is 1
    // even if no list came along to be filled.
    if (message->is("Get Media")) {
        if (auto* list = dynamic_cast<CmContainer*>(message->getObject("List"))) {
            std::vector<PMediaDescriptor*> items;
            collectMedia(items);
            for (PMediaDescriptor* item : items)
                list->add(item);
        }
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->getID() != kActionPerform && message->getID() != kActionQuery)
        return GModel::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action || std::strcmp(action->getCategory().text(), "Media") != 0)
        return false;
    const bool perform = message->getID() == kActionPerform;
    const std::string name = action->getName().text();
    // The value decides how the message ends: 1 or -1 is sent back as the answer, while 0 sends
    // none and reports the message as not handled. For a query, 1 means that the command is
    // available. A "Media" action with a name unknown here keeps -1.
    int32_t answer = -1;
    if (name == "Check Files") {
        if (perform) {
            checkFiles(true, false);
            answer = 1;
        } else {
            answer = collectMissingFiles(nullptr) ? 1 : -1;
        }
    } else if (name == "Conform Files") {
        if (perform) {
            conformFiles(nullptr, true);
            answer = 1;
        } else {
            // A pool that has a working directory but no root cannot conform, and neither can one
            // with missing files.
            answer = (root_ || !workingDirectory_) && !collectMissingFiles(nullptr) ? 1 : -1;
        }
    } else if (name == "Prepare Archive") {
        if (perform) {
            prepareArchive();
            answer = 1;
        } else {
            // Something must lie outside the trash. With five entries in all and five trashed the
            // answer is -1, with six in all it is 1.
            const int32_t all = tree_ ? tree_->getRoot()->countDataEntries(true) : 0;
            const int32_t trashed = trashFolder_ ? trashFolder_->countDataEntries(true) : 0;
            answer = !collectMissingFiles(nullptr) && all > trashed ? 1 : -1;
        }
    } else if (name == "Find") {
        auto* window = dynamic_cast<UWindow*>(message->getObject("Window"));
        if (!perform) {
            answer = countMedia() > 0 && message->getObject("Window") ? 1 : 0;
        } else {
            if (getHooks().openFinder)
                getHooks().openFinder(this, window);
            answer = 0;
        }
    } else if (name == "Empty Trash") {
        if (!tree_ || tree_->getInformer()) {
            answer = 0;
        } else if (!perform) {
            answer = trashFolder_ && trashFolder_->hasChildren() ? 1 : -1;
        } else if (alert(true, "Warning! Continuing will erase files!", {"Erase", "Cancel"}) ==
                   2) {
            // Cancel is the second button, so 2 leaves the trash as it is.
            answer = -1;
        } else {
            emptyTrash(root_ ? root_->getActionProcessor() : nullptr, true);
            answer = 0;
        }
    }
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

// ---------------------------------------------------------------- import entries

const std::vector<FFileType>& PPool::getVideoFileTypes()
{
    // The video files' own four kinds, in their order of matching, then the further
    // containers read as movies of the first kind.
    static const std::vector<FFileType>* types = new std::vector<FFileType>{
        programFileType(FProgramType::kQuickTimeMovie), programFileType(FProgramType::kDvVideo),
        programFileType(FProgramType::kAviVideo),       programFileType(FProgramType::kMpegVideo),
        programFileType(FProgramType::kMpeg4Video),     programFileType(FProgramType::kM4vVideo),
        programFileType(FProgramType::kMatroskaVideo),
    };
    return *types;
}

const std::vector<FFileType>& PPool::getMediaFileTypes()
{
    // The joined list is built on the first call, audio types before video types. It is never
    // deleted, so references to it stay valid until the program ends.
    static const std::vector<FFileType>* types = [] {
        auto* list = new std::vector<FFileType>(getAudioFileTypes());
        list->insert(list->end(), getVideoFileTypes().begin(), getVideoFileTypes().end());
        return list;
    }();
    return *types;
}

// Runs the file dialog and appends the chosen paths, each with one reference that the caller has
// to release. The key names the stored start folder, so dialogs with the same key share it, as
// both video entries do with "Video Path".
bool PPool::chooseImportFiles(const char* title, const char* pathKey, const std::vector<FFileType>& types,
                              std::vector<FNPath*>& chosen)
{
    // The dialog leaves the list without ownership: the types stay ours.
    std::vector<FFileType> offered(types);
    CmLinkedList typeList;
    typeList.setOwnershipMode(CmContainer::kModeNone);
    for (FFileType& type : offered)
        typeList.add(&type);
    FNPath start(kPathFolder);
    const bool remembered = start.loadDefault(pathKey);
    CmLinkedList result;
    // The list drops its paths when this method returns, which is why the chosen ones are retained
    // below.
    result.setOwnershipMode(CmContainer::kModeOwned);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // The dialog's preview lives as long as the dialog runs.
    CmObject* previewView = nullptr;
    // The hook fills previewView through its argument. The view is handed on only if a preview
    // object came back with it.
    CmObject* preview = getHooks().makeFilePreview ? getHooks().makeFilePreview(previewView) : nullptr;
    const int32_t count = files.chooseFilesShowing(preview ? previewView : nullptr, tr(title), result, &typeList, 0,
                                                   remembered ? &start : nullptr);
    if (preview)
        preview->release();
    std::unique_ptr<CmIterator> it(result.newIterator());
    while (CmObject* element = it->next())
        if (auto* path = dynamic_cast<FNPath*>(element)) {
            path->retain();
            chosen.push_back(path);
        }
    if (count <= 0 || chosen.empty())
        return false;
    // The folder of the choice opens the next dialog of the key.
    FNPath folder(*chosen.front());
    // The path here is a copy, so climbing to the folder leaves the caller's first chosen file
    // untouched.
    folder.ascend();
    folder.setKind(kPathFolder);
    folder.storeAsDefault(pathKey);
    return true;
}

namespace {

// Joins the dialog and the import for the plain entries. The result tells whether anything new was
// added, so choosing only files that the pool already holds gives false.
bool importChosen(PPool& pool, const char* title, const char* key, const std::vector<FFileType>& types,
                  const char* className, std::vector<PMediaDescriptor*>* added,
                  bool (PPool::*choose)(const char*, const char*, const std::vector<FFileType>&, std::vector<FNPath*>&))
{
    std::vector<FNPath*> chosen;
    const bool any = (pool.*choose)(title, key, types, chosen);
    bool imported = false;
    if (any) {
        // This vector borrows the pointers without a reference of its own, so the paths may be
        // released only after the import.
        std::vector<CmObject*> objects(chosen.begin(), chosen.end());
        imported = pool.importMedia(objects, false, added, className);
    }
    for (FNPath* path : chosen)
        path->release();
    return imported;
}

} // namespace

bool PPool::importAudioFiles(std::vector<PMediaDescriptor*>* added)
{
    return importChosen(*this, "Import Audio", "Media Path", getAudioFileTypes(), "PAudioClip", added,
                        &PPool::chooseImportFiles);
}

bool PPool::importVideoFiles(std::vector<PMediaDescriptor*>* added)
{
    return importChosen(*this, "Import Video", "Video Path", getVideoFileTypes(), "PVideoClip", added,
                        &PPool::chooseImportFiles);
}

namespace {
// One exporter serves all pools. While it is null, importing audio from video returns false before
// a dialog opens.
PPool::VideoSoundExporter videoSoundExporter = nullptr;
} // namespace

void PPool::setVideoSoundExporter(VideoSoundExporter exporter) { videoSoundExporter = exporter; }
PPool::VideoSoundExporter PPool::getVideoSoundExporter() { return videoSoundExporter; }

// Has the exporter write the sound of each chosen movie into a new file in the audio folder, then
// imports those files in one batch. A movie that fails is reported and skipped, and the others go
// on.
bool PPool::importAudioFromVideo(std::vector<PMediaDescriptor*>* added)
{
    if (!videoSoundExporter)
        return false;
    std::vector<FNPath*> chosen;
    if (!chooseImportFiles("Import Audio from Video", "Video Path", getVideoFileTypes(), chosen))
        return false;
    Ref<FNPath> folder(makeAudioFolderPath());
    std::vector<CmObject*> exported;
    for (FNPath* movie : chosen) {
        // Without an audio folder no movie is exported, but control still reaches the release of
        // the chosen paths at the end.
        if (!folder)
            break;
        std::string name = movie->getName();
        // Only the last extension goes: "trip.day1.mov" becomes "trip.day1" and then
        // "trip.day1.aif". A name whose only dot comes first, such as ".mov", is kept whole.
        if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
            name.erase(dot);
        auto* target = new FNPath((name + ".aif").c_str(), *folder, kPathFile);
        target->makeUniqueName();
        if (videoSoundExporter(movie, target)) {
            // The reference from new passes to the list here and is given up after the import. A
            // failed target is released at once.
            exported.push_back(target);
        } else {
            alert(false, "The audio of %s could not be extracted!", {"OK"}, movie->getName());
            target->release();
        }
    }
    // The new files are the program's own: added as they are.
    const bool imported = !exported.empty() && importMedia(exported, true, added, "PAudioClip");
    for (CmObject* target : exported)
        target->release();
    for (FNPath* movie : chosen)
        movie->release();
    return imported;
}

bool PPool::importMediumFiles(std::vector<PMediaDescriptor*>* added)
{
    return importChosen(*this, "Import Medium", "Media Path", getMediaFileTypes(), "PMediaDescriptor", added,
                        &PPool::chooseImportFiles);
}

// Converts the objects to items first, then files them one by one. With addDirectly the options
// and the preparation are skipped. An item that the tree already holds is put into result but does
// not make the return value true. The pointers in result carry no reference for the caller.
bool PPool::importMedia(const std::vector<CmObject*>& objects, bool addDirectly, std::vector<PMediaDescriptor*>* result,
                        const char* className)
{
    if (!tree_)
        return false;
    const char* kind = className ? className : "PMediaDescriptor";
    CmLinkedList selection;
    selection.setOwnershipMode(CmContainer::kModeNone);
    tree_->getSelection(selection);
    // Cleared first, since a shortage left over from an earlier import would otherwise end this
    // batch at its first failed item.
    setImportOutOfSpace(false);

    std::vector<Ref<PMediaDescriptor>> items;
    int32_t clips = 0;
    for (CmObject* object : objects)
        if (PMediaDescriptor* item = convertToMedia(object, kind)) {
            clips += item->isA("PAudioClip") ? 1 : 0;
            items.emplace_back(item);
        }
    // The guard lives until the method returns and so spans the whole batch. If the options are
    // declined, nothing has been filed yet and the converted items are released with their vector.
    PPoolImportBatchGuard guard;
    if (!addDirectly && !runImportOptions(guard, clips))
        return false;

    bool anyAdded = false;
    GTreeEntry* folder = nullptr;
    bool folderFound = false;
    for (Ref<PMediaDescriptor>& item : items) {
        // The folder is looked up once, with the first item, and then used for the whole batch. It
        // is the first selected entry that can take that item, the trash excepted. If none fits,
        // it stays null and addMedia is called without a folder.
        if (!folderFound) {
            folderFound = true;
            std::unique_ptr<CmIterator> it(selection.newIterator());
            while (CmObject* element = it->next()) {
                auto* entry = dynamic_cast<GTreeEntry*>(element);
                if (entry && entry != trashFolder_ && tree_->canInsert(entry, item.get())) {
                    folder = entry;
                    break;
                }
            }
        }
        PMediaDescriptor* added = nullptr;
        if (addDirectly) {
            item->setMediaFlags(PMediaDescriptor::kCreated, true);
            added = addMedia(item.get(), folder);
            if (added)
                anyAdded = true;
        } else if (tree_->findEntry(item.get())) {
            added = item.get();
        } else {
            Ref<PMediaDescriptor> prepared(prepareImport(item.get(), true));
            if (prepared) {
                // Preparation can hand back an item that is already in the tree. It must not be
                // filed a second time, and it does not count as an addition.
                const bool filed = tree_->findEntry(prepared.get()) != nullptr;
                added = filed ? prepared.get() : addMedia(prepared.get(), folder);
                anyAdded = anyAdded || (added && !filed);
                // The pool keeps its own reference to what it filed.
                item.reset(prepared.release());
            }
        }
        // Lack of space ends the batch, and what was added before stays. Any other failure skips
        // just the one item.
        if (!added && isImportOutOfSpace())
            break;
        if (added && result)
            result->push_back(added);
    }
    return anyAdded;
}

// ---------------------------------------------------------------- versions

void PPool::renumberVersions()
{
    // Works in two passes: all numbers are cleared before the first new one is given, so no old
    // number is still in place when assignVersion runs. With versions 2, 0 and 5, the first and
    // third items are cleared and numbered again in that order, and the second is left alone.
    std::vector<PMediaDescriptor*> items, renumbered;
    collectMedia(items);
    for (PMediaDescriptor* item : items)
        if (item->getVersion() > 0) {
            item->setVersion(0);
            renumbered.push_back(item);
        }
    for (PMediaDescriptor* item : renumbered)
        assignVersion(item);
}

// Files a numbered clone next to the original, in the same parent folder, or without a folder if
// the original has no entry. The result is true in every case, even when there was no item or no
// clone, so it does not tell whether a version was made.
bool PPool::newVersion(PMediaDescriptor* item)
{
    if (!item)
        return true;
    Ref<PMediaDescriptor> copy(dynamic_cast<PMediaDescriptor*>(item->clone()));
    if (!copy)
        return true;
    if (root_)
        copy->setRoot(root_);
    copy->setOwner(this);
    // Root, owner and number are set before filing, so the copy is complete when addMedia gets it.
    assignVersion(copy.get());
    GTreeEntry* entry = findEntry(item);
    addMedia(copy.get(), entry ? entry->getParent() : nullptr);
    return true;
}

// ---------------------------------------------------------------- renaming

bool PPool::renameMediaFile(PMediaDescriptor* item, const char* newName, bool interactive)
{
    // Neither trashed items nor any item during a punched-in recording can be renamed. This comes
    // before all dialogs, so the refusal is silent even in interactive use.
    if (!item || isInTrash(item) || gTransport().isPunchedIn())
        return false;
    FPath* file = item->getFile(0);
    if (!file)
        return false;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!files.exists(file)) {
        if (!interactive)
            return false;
        // Find starts the file check and returns its result. The renaming itself is not taken up
        // again in this call.
        if (alert(false, "The file is missing!", {"Find", "Cancel"}) == 1)
            return checkFiles(true, false);
        return false;
    }
    auto* native = dynamic_cast<FNPath*>(file);
    if (!native)
        return false;
    // A typed name names a file in the same folder, nothing else.
    if (!isPlainName(newName)) {
        if (interactive)
            alert(false, "Could not rename the file!", {"OK"});
        return false;
    }
    std::string name = newName;
    // The old extension is carried over, so the new name is given without one: "Take 2" for
    // "old.wav" gives "Take 2.wav".
    CmStr extension;
    if (native->getExtension(extension))
        name += std::string(".") + extension.text();
    FNPath target(name.c_str(), *native, kPathFile);
    // The constructor was given the path of the file itself as its base, so folder and name are
    // set explicitly to place the target beside that file.
    target.setFolder(native->getFolder());
    target.setName(name.c_str());
    // An unchanged name ends here too, because the file itself already exists under it.
    if (files.exists(&target)) {
        if (interactive)
            alert(false, "%s already exists!", {"Cancel"}, name.c_str());
        return false;
    }
    // Other items, also in other pools, may use the same file and would point to a vanished name
    // after the renaming. So the users are gathered from all pools of the project, and from this
    // one if the project does not list it.
    std::vector<PMediaDescriptor*> users;
    std::vector<PPool*> pools;
    MProject::instance().collectPools(pools);
    if (std::find(pools.begin(), pools.end(), this) == pools.end())
        pools.push_back(this);
    for (PPool* pool : pools)
        pool->collectMediaWithFile(file, users);
    // Makes sure that the list holds at least this item, which the calls to front() below rely on.
    if (std::find(users.begin(), users.end(), item) == users.end())
        users.insert(users.begin(), item);
    suspendAudioDevice();
    // The file is renamed just once, through the first user. With three users, the other two only
    // receive the new path.
    bool renamed = users.front()->renameFile(name.c_str());
    if (!renamed) {
        if (interactive)
            alert(false, "Could not rename the file!", {"OK"});
    } else {
        setModified();
        // Read after the renaming, so it is the new path that the other users get.
        FPath* path = users.front()->getFile(0);
        for (size_t i = 1; i < users.size(); ++i)
            users[i]->setPath(path, 0);
    }
    // Reached after success and failure alike, so the device never stays suspended.
    resumeAudioDevice();
    return renamed;
}

} // namespace lumetra
