// Missing media of a pool: which files are missing, finding them again through the path
// mappers and the missing-files panel, re-pointing every reference to a file that was
// found; and the working directory of a project or pool file opened from another place
// than where it was saved, with the project-folder dialog.

#include "model/PPool.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/FNPathMapper.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Progress.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

FNFileSystem& files() { return FNFileSystem::getNativeFileSystem(); }

// The folder that holds the path: a copy moved one level up.
FNPath folderOf(const FNPath& path)
{
    // Works on a copy, so the caller's path keeps its file name and only the copy ascends.
    FNPath folder(path);
    folder.ascend();
    return folder;
}

// A reference held for a scope.
class Held {
public:
    // Null is accepted and holds nothing. Otherwise the object gains one reference here and loses
    // it in the destructor, whichever return leaves the scope.
    explicit Held(CmObject* object) : object_(object)
    {
        if (object_)
            object_->retain();
    }
    ~Held()
    {
        if (object_)
            object_->release();
    }
    // A copy would release in its destructor a reference that it had not taken.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CmObject* object_;
};

// Every file reference of a pool's items, found by path: one walk over the items per
// check instead of one per re-bound path.
class FileIndex {
public:
    // The index stores plain item pointers and takes no references, so it may be used only while
    // the indexed items live. An item with three files appears three times, each time with its own
    // file index, and null file slots are left out.
    explicit FileIndex(const PPool& pool)
    {
        std::vector<PMediaDescriptor*> items;
        pool.collectMedia(items);
        for (PMediaDescriptor* item : items)
            for (int32_t i = 0; i < item->getFileCount(); ++i)
                if (FPath* file = item->getFile(i))
                    uses_[keyOf(*file)].emplace_back(item, i);
    }

    using Uses = std::vector<std::pair<PMediaDescriptor*, int32_t>>;

    // Native paths compare without regard to ASCII case; other paths exactly.
    static std::string keyOf(const FPath& path)
    {
        // The leading letter keeps the two kinds of path apart even when their text is the same:
        // "/a/Kick.wav" becomes "N/A/KICK.WAV" as a native path and "P/a/Kick.wav" as any other.
        // Bytes outside ASCII are meant to stay as they are, so names that differ only in the case
        // of an accented letter count as two files.
        std::string key = path.fullPath().text();
        if (path.isA("FNPath")) {
            for (char& c : key)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            key.insert(0, 1, 'N');
        } else {
            key.insert(0, 1, 'P');
        }
        return key;
    }

    Uses take(const FPath& path)
    {
        // Moves the uses out and drops the entry, so the caller can loop over the result while it
        // calls add, even under the same key. Whoever takes uses must add back those that still
        // apply, or later lookups miss them. An unknown path gives an empty list.
        auto at = uses_.find(keyOf(path));
        if (at == uses_.end())
            return {};
        Uses found = std::move(at->second);
        uses_.erase(at);
        return found;
    }

    void add(const FPath& path, PMediaDescriptor* item, int32_t index) { uses_[keyOf(path)].emplace_back(item, index); }

private:
    std::unordered_map<std::string, Uses> uses_;
};

// Re-points the uses of the old path; true with at least one success and no failure.
bool rebindIndexed(PPool& pool, FileIndex& index, FPath* oldPath, FPath* newPath)
{
    // Nothing can be re-pointed without both paths, and the index is left untouched.
    if (!oldPath || !newPath)
        return false;
    // The old path may be one of the file objects that get replaced.
    Held keep(oldPath);
    // Refused uses are collected in kept and put back after the loop. They count neither as a
    // success nor as a failure.
    int32_t successes = 0, failures = 0;
    FileIndex::Uses kept;
    for (auto [item, fileIndex] : index.take(*oldPath)) {
        FPath* file = item->getFile(fileIndex);
        // The key is only how the use was found; the item's current path decides whether it is
        // re-pointed. A slot that is empty by now drops out of the index.
        if (!file || !file->isEqual(oldPath)) {
            // Re-pointed since the index was made: listed under its current path.
            if (file)
                index.add(*file, item, fileIndex);
            continue;
        }
        if (!item->setPath(newPath, fileIndex)) {
            kept.emplace_back(item, fileIndex);
            continue;
        }
        // The use moves to its new key at once, so a later call with the same index that starts
        // from the new path finds it.
        index.add(*newPath, item, fileIndex);
        // The item already holds the new path here, whether or not a file exists there. With an
        // existing file, checkFiles renews the item's status, which collectMissingFiles relies on
        // afterwards.
        if (files().exists(newPath)) {
            ++successes;
            item->checkFiles();
        } else {
            ++failures;
        }
        // Reached for each accepted path, so the pool counts as modified even when the result is
        // false.
        pool.setModified();
    }
    for (auto [item, fileIndex] : kept)
        index.add(*oldPath, item, fileIndex);
    // With three uses, two accepted and one refused, and the new file on disk, this is 2 and 0,
    // hence true. If the new file does not exist it is 0 and 2, hence false. No use at all also
    // gives false.
    return successes > 0 && failures == 0;
}

// The first mapper's answer for the path; a new path, or none.
FNPath* resolveThrough(const std::vector<FNPathMapper*>& mappers, const FNPath* path, bool missing)
{
    // The order of the mappers is their priority: later ones are asked only when the earlier ones
    // return null. The caller releases the path it gets.
    for (FNPathMapper* mapper : mappers)
        if (FNPath* found = mapper->resolve(path, missing))
            return found;
    return nullptr;
}

// A progress display or the busy cursor for the re-binding of a moved project.
class ConnectingMedia {
public:
    ConnectingMedia(bool interactive, int32_t count, const FNPath& document) : count_(count)
    {
        // Without interaction both flags stay false, so advance and the destructor do nothing.
        if (!interactive)
            return;
        if (count > PPool::kProgressThreshold) {
            dialogs::ProgressRequest request;
            request.title = UTranslator::instance().translate("Connecting Media...");
            dialogs::progressBackend().begin(request);
            dialogs::progressBackend().setText(document.getName());
            progress_ = true;
        } else {
            // The earlier state is remembered so that the destructor restores it, instead of
            // switching off a busy cursor that was already forced.
            busyBefore_ = UController::isBusyCursorForced();
            UController::setBusyCursorForced(true);
            busy_ = true;
        }
    }
    ~ConnectingMedia()
    {
        if (progress_)
            dialogs::progressBackend().end();
        if (busy_)
            UController::setBusyCursorForced(busyBefore_);
    }
    ConnectingMedia(const ConnectingMedia&) = delete;
    ConnectingMedia& operator=(const ConnectingMedia&) = delete;

    void advance()
    {
        // done_ goes up before the division, so the last item reaches 1.0: with a count of 400,
        // the 100th call sets 0.25 and the 400th sets 1.0. With the busy cursor nothing is
        // counted.
        if (progress_ && count_ > 0)
            dialogs::progressBackend().setFraction(double(++done_) / double(count_));
    }

private:
    int32_t count_;
    int32_t done_ = 0;
    bool progress_ = false;
    bool busy_ = false;
    bool busyBefore_ = false;
};

} // namespace

// ---------------------------------------------------------------- missing files

bool PPool::collectMissingFiles(std::vector<FNPath*>* missing)
{
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    // Without a list this is a quick query: it reads the stored statuses, does not call
    // checkFiles, and stops at the first item that is not present.
    if (!missing) {
        for (PMediaDescriptor* item : items)
            if (item->getFileStatus() != PMediaDescriptor::kStatusPresent)
                return true;
        return false;
    }
    // Each path once: the paths listed so far, by the key under which they compare equal.
    std::unordered_set<std::string> listed;
    // The caller's list may already hold paths. They are not added a second time, but they do
    // count in the result, which is true whenever the list ends up non-empty.
    for (FNPath* path : *missing)
        listed.insert(FileIndex::keyOf(*path));
    for (PMediaDescriptor* item : items) {
        // A stored status other than present is checked again first, so a file that has come back
        // is not reported. An item stored as present is taken at its word.
        if (item->getFileStatus() == PMediaDescriptor::kStatusPresent || item->checkFiles())
            continue;
        for (int32_t i = 0; i < item->getFileCount(); ++i) {
            auto* path = dynamic_cast<FNPath*>(item->getFile(i));
            // The insert is both the duplicate test and the record, and it comes last so that a
            // path is recorded only once it is known to be a native path whose file is
            // unavailable.
            if (!path || item->isFileAvailable(i) || !listed.insert(FileIndex::keyOf(*path)).second)
                continue;
            // The list owns one reference to each path it gains. The caller has to release them,
            // as checkFiles does.
            path->retain();
            missing->push_back(path);
        }
    }
    return !missing->empty();
}

bool PPool::checkFiles(bool report, bool useMappers)
{
    std::vector<FNPath*> missing;
    const bool anyMissing = collectMissingFiles(&missing);
    bool stillMissing = anyMissing;
    if (anyMissing && useMappers && !mappers_.empty()) {
        // One index serves the whole list; rebindIndexed keeps it up to date from one path to the
        // next.
        FileIndex index(*this);
        for (auto at = missing.begin(); at != missing.end();) {
            FNPath* found = resolveThrough(mappers_, *at, true);
            // A mapper's answer alone is not enough: the path leaves the list only if the
            // re-binding succeeded too. Otherwise it stays for the locate hook.
            const bool rebound = found && rebindIndexed(*this, index, *at, found);
            if (found)
                found->release();
            if (rebound) {
                (*at)->release();
                // The list's reference is released before the entry goes, and erase returns the
                // next position, so the loop advances only in the other branch.
                at = missing.erase(at);
            } else {
                ++at;
            }
        }
        stillMissing = !missing.empty();
    }
    if (stillMissing) {
        // The hook gets only the paths that the mappers did not settle. Afterwards the answer is
        // read anew from the items' stored statuses, because the hook may have re-pointed files
        // while the list still shows the earlier state.
        if (const auto locate = getHooks().locateMissingFiles)
            locate(this, missing);
        stillMissing = collectMissingFiles(nullptr);
    }
    // Depends on the first check, so the message does not appear when files were missing and the
    // mappers have just found them.
    if (!anyMissing && report)
        alert(false, "No file is missing!", {"OK"});
    if (root_) {
        FMessage rebuild("CheckRebuilds");
        root_->handleMessage(&rebuild);
    }
    // Gives back the references of the paths still listed; those of re-bound paths were released
    // in the loop.
    for (FNPath* path : missing)
        path->release();
    return !stillMissing;
}

bool PPool::rebindFile(FPath* oldPath, FPath* newPath)
{
    // Builds an index for this single call, which walks over all the pool's items. For many paths,
    // sharing one index as checkFiles does saves the repeated walks.
    FileIndex index(*this);
    return rebindIndexed(*this, index, oldPath, newPath);
}

bool PPool::removeMissingFiles(GActionProcessorBase* processor)
{
    std::vector<PMediaDescriptor*> items, gone;
    collectMedia(items);
    // The status is checked again before an item is given up, so one whose files have reappeared
    // stays in the pool.
    for (PMediaDescriptor* item : items)
        if (item->getFileStatus() != PMediaDescriptor::kStatusPresent && !item->checkFiles())
            gone.push_back(item);
    if (gone.empty())
        return false;
    // Their events go first, while the items are still in the pool.
    removeMediaFromProject(gone, processor);
    for (PMediaDescriptor* item : gone) {
        // The extra reference keeps the item alive between the removal of its tree entry and the
        // clearing of its owner. An item without an entry is left as it is.
        item->retain();
        if (GTreeEntry* entry = findEntry(item)) {
            tree_->removeEntry(entry);
            item->setOwner(nullptr);
        }
        item->release();
    }
    // Done once after the loop, so that the tree reports one change for the whole batch and not
    // one per item.
    tree_->setModified();
    tree_->deferChanged(1);
    return true;
}

bool PPool::addSearchFolder(FNPath* path)
{
    // No path means nothing to add, which counts as success.
    if (!path)
        return true;
    auto* mapper = new FNPathMapper(path);
    mapper->addSearchFolders(nullptr);
    // Appended at the end, so mappers that are already there are asked first.
    mappers_.push_back(mapper);
    return true;
}

// ---------------------------------------------------------------- working directory

FNPath* PPool::chooseProjectFolder(FNPath* defaultFolder)
{
    // Each pass shows the folder dialog once. The loop ends with a folder, whose reference passes
    // to the caller, or with null when the user cancels. A rejected folder is released before the
    // next pass.
    for (;;) {
        FNPath start(kPathFolder);
        if (defaultFolder)
            start = *defaultFolder;
        FPath* chosen =
            files().chooseOrCreateFolder(UTranslator::instance().translate("Set Project Folder"),
                                         defaultFolder ? &start : nullptr);
        auto* folder = dynamic_cast<FNPath*>(chosen);
        if (!folder) {
            if (chosen)
                chosen->release();
            return nullptr;
        }
        if (!files().isWritable(folder)) {
            // The native file system never grants write access to a protected folder.
            alert(false, "The directory you specified is read only!\n\nPlease make a new selection!", {"OK"});
            folder->release();
            continue;
        }
        uint64_t freeBytes = 0;
        // If the free space can't be determined, the folder is accepted without a space check.
        if (!files().getVolumeSpace(folder, freeBytes, nullptr))
            return folder;
        // Whole minutes, rounded down: 10.9 minutes count as 10 and pass without a question, 9.9
        // count as 9 and bring up the warning, and 0.9 counts as 0, where going on is not offered.
        const uint64_t minutes = freeBytes / kBytesPerRecordMinute;
        if (minutes >= 10)
            return folder;
        int32_t button = 0;
        if (minutes >= 1) {
            char text[512];
            std::snprintf(text, sizeof text,
                          UTranslator::instance().translate(
                              "There is only about %d minute(s) of recording time left on the disk you "
                              "selected!\nDo you want to go on?"),
                          int(minutes));
            button = alert(false, text, {"Continue", "Select Other", "Cancel"});
            if (button == 1)
                return folder;
            folder->release();
            // Buttons count from 1 in the order listed: 1 was handled above, 2 asks for another
            // folder, and anything else cancels.
            if (button != 2)
                return nullptr;
            continue;
        }
        button = alert(false, "The disk you have selected does not have enough free space!", {"Select Other", "Cancel"});
        folder->release();
        if (button != 1)
            return nullptr;
    }
}

bool PPool::checkWorkingDirectory(FNPath* document, bool interactive)
{
    if (!document)
        return false;
    FNPath* W = getFolderPath();
    // setWorkingDirectory and setDocumentPath below may replace the paths the pool holds, while W
    // and document are still used down to the last call. These references keep both alive until
    // then.
    Held keepW(W);
    Held keepDocument(document);
    enum { kNotMoved = 0, kMoved = 1, kCopied = 2 };
    int32_t state = kNotMoved;
    FNPathMapper* M = nullptr;
    if (!documentPath_) {
        setDocumentPath(document);
    } else if (!documentPath_->isEqual(document)) {
        // Both folders are copies made before setDocumentPath changes the stored path. Renaming
        // the document within its folder leaves them equal, so the state stays kNotMoved and no
        // mapper is made.
        const FNPath oldFolder = folderOf(*documentPath_);
        const FNPath newFolder = folderOf(*document);
        if (!oldFolder.isEqual(&newFolder)) {
            // Asks for the old document, so it must run before setDocumentPath. If the old file
            // still exists, the project was copied; if it is gone, it was moved.
            state = files().exists(documentPath_) ? kCopied : kMoved;
            M = new FNPathMapper(documentPath_, document);
            mappers_.push_back(M);
        }
        setDocumentPath(document);
    }
    // Added on every call, moved or not, and after M, so the mapping from the old to the new place
    // has priority over this one.
    mappers_.push_back(new FNPathMapper(document));
    const FNPath documentFolder = folderOf(*document);

    // The recorded working folder still exists. If the document has not changed folders there is
    // nothing to decide, and only the re-binding follows.
    if (W && files().folderExists(W)) {
        if (state != kNotMoved) {
            FNPath* mapped = M ? M->map(W) : nullptr;
            Held keepMapped(mapped);
            // Drops the reference that came with map. The one in keepMapped remains and ends with
            // this block, so mapped is valid throughout the choices below.
            if (mapped)
                mapped->release();
            if (!mapped || !files().folderExists(mapped)) {
                // The folder stayed where it was but the moved place has none.
                if (interactive) {
                    FNPath start(documentFolder);
                    FNPath* chosen = chooseProjectFolder(&start);
                    if (!chosen)
                        return false;
                    // Maps the old working folder to the chosen one, so that files recorded under
                    // the old folder can be looked for under the new one.
                    mappers_.push_back(new FNPathMapper(W, chosen));
                    setWorkingDirectory(chosen);
                    chosen->release();
                }
            } else if (mapped->isEqual(W)) {
                // The move does not change the working folder, so M is taken out of the list
                // before it is deleted; the list holds plain pointers and must not keep a dead
                // one.
                mappers_.erase(std::find(mappers_.begin(), mappers_.end(), M));
                delete M;
                M = nullptr;
            } else if (!files().isWritable(mapped)) {
                if (interactive) {
                    const int32_t button = alert(false,
                                                 "The project has been moved to a location that is read only!\n"
                                                 "Please select a new project working directory!",
                                                 {"OK", "Cancel"});
                    if (button != 1)
                        return false;
                    FNPath start(documentFolder);
                    FNPath* chosen = chooseProjectFolder(&start);
                    if (!chosen)
                        return false;
                    setWorkingDirectory(chosen);
                    chosen->release();
                }
            } else if (!interactive || state == kMoved) {
                // After a move the mapped folder is taken without asking. A copy leaves two usable
                // folders, so an interactive call asks below, while a call without interaction
                // takes the mapped one.
                setWorkingDirectory(mapped);
            } else {
                std::string message = UTranslator::instance().translate(
                    "The project file has been moved!\nPlease confirm the project working directory!\n\n"
                    "Document path is: %s\n\nNew (1):\t%s\nOld (2):\t%s");
                // Each path fills the first placeholder still left, so the order of this list must
                // match the text: document, new folder, old folder.
                for (const FNPath* shown : {static_cast<const FNPath*>(document), const_cast<const FNPath*>(mapped),
                                            const_cast<const FNPath*>(W)}) {
                    const size_t at = message.find("%s");
                    if (at != std::string::npos)
                        message.replace(at, 2, shown->fullPath().text());
                }
                const int32_t button = alert(false, message.c_str(), {"New (1)", "Old (2)", "Cancel"});
                // Button 2 keeps the old working folder and carries on with the re-binding; Cancel
                // ends the call before it.
                if (button == 1)
                    setWorkingDirectory(mapped);
                else if (button != 2)
                    return false;
            }
        }
    } else {
        // The recorded folder is absent or unknown. The replacements are tried in order: the
        // folder mapped by the move, the document's own folder if its name matches, then the
        // user's choice. taken owns a reference, which is released once the folder is set.
        FNPath* taken = nullptr;
        if (W && state != kNotMoved && M) {
            FNPath* mapped = M->map(W);
            if (mapped && files().folderExists(mapped)) {
                if (files().isWritable(mapped)) {
                    taken = mapped;
                    // Ownership passes to taken; clearing mapped keeps the release below from
                    // dropping the same reference.
                    mapped = nullptr;
                } else if (interactive) {
                    const int32_t button = alert(
                        false, "The project directory is read only!\n\nPlease make a new selection!", {"OK", "Cancel"});
                    if (button != 1) {
                        mapped->release();
                        return false;
                    }
                }
            }
            if (mapped)
                mapped->release();
        }
        // For a working folder named "Song" and a document opened from ".../Backup/Song", the
        // document's folder is taken without a question.
        if (!taken && W && CmStr(documentFolder.getName()).compare(CmStr(W->getName())) == 0)
            taken = new FNPath(documentFolder);
        if (!taken) {
            // Nobody can be asked, so the call fails before any media are re-bound.
            if (!interactive)
                return false;
            FNPath start(documentFolder);
            taken = chooseProjectFolder(&start);
            if (!taken)
                return false;
            if (W)
                mappers_.push_back(new FNPathMapper(W, taken));
        }
        setWorkingDirectory(taken);
        taken->release();
    }
    rebindThroughMappers(state, W, interactive, document);
    return true;
}

void PPool::rebindThroughMappers(int32_t moveState, FNPath*, bool interactive, FNPath* document)
{
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    ConnectingMedia shown(interactive, int32_t(items.size()), *document);
    if (!mappers_.empty())
        if (FNPath* folder = getFolderPath()) {
            const FNPath audio("Audio", *folder, kPathFolder);
            // The "Edits" folder is added only if the first mapper accepted the "Audio" folder.
            if (mappers_.front()->addSearchFolders(&audio)) {
                const FNPath edits("Edits", *folder, kPathFolder);
                mappers_.front()->addSearchFolders(&edits);
            }
        }
    // Made on the first re-binding: a project whose files are all in place needs none.
    std::optional<FileIndex> index;
    for (PMediaDescriptor* item : items) {
        item->checkFiles();
        // The value 2 is kCopied in checkWorkingDirectory and has to stay in step with that enum.
        // In a copied project even present files go through the mappers, so that the copy can
        // refer to its own files and not to those of the original.
        const bool copied = moveState == 2;
        if (!mappers_.empty() && (copied || item->getFileStatus() != PMediaDescriptor::kStatusPresent)) {
            for (int32_t i = 0; i < item->getFileCount(); ++i) {
                auto* path = dynamic_cast<FNPath*>(item->getFile(i));
                if (!path)
                    continue;
                const bool missing = !item->isFileAvailable(i);
                if (!missing && !copied)
                    continue;
                // A present file of a copied project that no mapper finds stays where it is:
                // it is still the file the project refers to.
                Held keep(path);
                if (FNPath* found = resolveThrough(mappers_, path, missing)) {
                    if (!index)
                        index.emplace(*this);
                    rebindIndexed(*this, *index, path, found);
                    found->release();
                }
            }
        }
        // Only an interactive call gives ownerless items this pool as their owner; attachMedia
        // does so without that condition.
        if (interactive && !item->getOwner())
            item->setOwner(this);
        shown.advance();
    }
}

bool PPool::attachMedia()
{
    std::vector<PMediaDescriptor*> items;
    collectMedia(items);
    // Renews each item's status and leaves an existing owner alone. No path is re-pointed here,
    // and missing files do not change the result.
    for (PMediaDescriptor* item : items) {
        item->checkFiles();
        if (!item->getOwner())
            item->setOwner(this);
    }
    return true;
}

} // namespace lumetra
