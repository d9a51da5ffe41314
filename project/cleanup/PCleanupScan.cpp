/*
 * Builds a list of deletable files in a fixed order of steps, each relying on the sets the earlier
 * ones filled. run clears the old state, walk sorts the search folder's files into a Found by
 * kind, and matchImages lists images that no audio found there fits. readPools and readProjects
 * then fill referenced_, workFolders_ and unreadableFolders_. The last walk goes through the work
 * folders, where addResult drops what referenced_ holds, so all reading must be finished first.
 * Paths are compared as plain strings, which works because canonical resolves them beforehand.
 * deleteFiles takes indices into results_, and each removal shifts the rows behind it.
 */
#include "project/cleanup/PCleanupScan.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/text/ByteCountText.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MEventVisitor.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/fsmeta/FsMeta.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>

namespace lumetra {

namespace fs = std::filesystem;

namespace {

// Shared by all scans in the process. While it is null, PluginLoadingOff does nothing.
void (*pluginLoadingSwitch)(bool) = nullptr;

// Deeper folders than this are not followed (a loop of bind mounts, a hostile
// tree).
constexpr int32_t kMaxDepth = 64;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The path as the file system resolves it, so that one file reached two ways is
// one entry.
std::string canonical(const std::string& path)
{
    std::error_code code;
    // The weak form also accepts a path whose last parts do not exist, so a referenced file that
    // is missing still gets an entry. If resolving fails, the path is only made absolute and
    // tidied as text, with links left in.
    fs::path resolved = fs::weakly_canonical(fs::path(path), code);
    if (code)
        resolved = fs::absolute(fs::path(path), code).lexically_normal();
    return resolved.string();
}

bool isInsideOrSame(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    if (path == folder)
        return true;
    // The closing slash keeps siblings apart: with the folder "/a/b", the path "/a/b/c" is inside
    // but "/a/bc" is not. A root folder already ends in a slash and gets no second one.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The extension must come in lower case and without its dot; only the type's side is lowered here.
// A null or empty extension of a type matches nothing, so a type without an alternative cannot
// claim files by accident.
bool hasExtension(const std::string& extension, const FFileType& type)
{
    const char* main = type.getExtension();
    const char* other = type.getAltExtension();
    return (main && *main && extension == lower(main)) || (other && *other && extension == lower(other));
}

std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// A null path, or one of another class, gives an empty string, which markReferenced and
// noteWorkFolder both ignore. Callers can therefore pass on what the model returns without testing
// it.
std::string nativeOf(FPath* path)
{
    auto* native = dynamic_cast<FNPath*>(path);
    return native ? native->nativePath() : std::string();
}

// Switched on for the reading steps and off again however they end.
struct PluginLoadingOff {
    PluginLoadingOff()
    {
        if (pluginLoadingSwitch)
            pluginLoadingSwitch(true);
    }
    ~PluginLoadingOff()
    {
        if (pluginLoadingSwitch)
            pluginLoadingSwitch(false);
    }
};

// Takes over one reference and gives it back at the end of the scope, including on an early return
// or continue. Null is allowed. Copying is deleted because two holders would release the same
// reference twice.
template <class T>
struct Held {
    T* object = nullptr;
    explicit Held(T* o) : object(o) { }
    Held(const Held&) = delete;
    ~Held()
    {
        if (object)
            object->release();
    }
};

// Paths handed to the model are counted objects the model may keep: never on
// the stack.
struct PathOf : Held<FNPath> {
    explicit PathOf(const std::string& native) : Held<FNPath>(new FNPath(native.c_str(), kPathFile)) { }
    FNPath* get() const { return object; }
};

// Gathers the audio events of a whole tree, going inside every event because some may be nested.
// The pointers are borrowed and no reference is taken, so the document must stay held while the
// list is used.
class AudioEventCollector : public MEventVisitor {
public:
    int32_t visit(MEvent* event, const MContext*) override
    {
        if (auto* audio = dynamic_cast<MAudioEvent*>(event))
            events.push_back(audio);
        return kLookInside;
    }
    std::vector<MAudioEvent*> events;
};

} // namespace

PCleanupScan::PCleanupScan(std::string searchFolder)
{
    if (searchFolder.empty())
        searchFolder = homeFolder();
    // Without a given folder and without HOME this stays empty, and run then ends at once with
    // false.
    searchFolder_ = searchFolder.empty() ? std::string() : canonical(searchFolder);
}

std::string PCleanupScan::homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

void PCleanupScan::setPluginLoadingSwitch(void (*skipLoading)(bool)) { pluginLoadingSwitch = skipLoading; }

PCleanupScan::Kind PCleanupScan::classify(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    // A name without a dot, one whose only dot comes first (".wav") and one ending in a dot
    // ("take.") have no extension to judge by. None of them reaches the cache.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return Kind::other;
    const std::string extension = lower(name.substr(dot + 1));
    // Every file of a kind shares its extension: one look at the types for each.
    if (const auto known = kinds_.find(extension); known != kinds_.end())
        return known->second;
    const Kind kind = classifyExtension(extension, path);
    // The first file met with an extension decides for all later ones. run does not clear this
    // map, so the answers last as long as the object.
    kinds_.emplace(extension, kind);
    return kind;
}

// The order of the tests decides when types share an extension: project wins over pool, pool over
// image, and image over audio. The path serves only the last test, the one that asks the audio
// file code.
PCleanupScan::Kind PCleanupScan::classifyExtension(const std::string& extension, const std::string& path)
{
    std::vector<FFileType> projectTypes;
    PProjectFiles::getDocumentFileTypes(true, projectTypes);
    for (const FFileType& type : projectTypes)
        if (hasExtension(extension, type))
            return Kind::project;
    if (hasExtension(extension, PPool::getFileType(PPool::kPoolFileType)))
        return Kind::pool;
    if (hasExtension(extension, AudioImage::getFileType()))
        return Kind::image;
    // Accepted by extension alone, without asking isAudioFile.
    if (extension == "rex")
        return Kind::audio;
    FNPath native(path.c_str(), kPathFile);
    return AudioFile::isAudioFile(&native) ? Kind::audio : Kind::other;
}

int64_t PCleanupScan::getTotalSize() const
{
    int64_t total = 0;
    for (const PCleanupResult& result : results_)
        if (result.size > 0)
            total += result.size;
    return total;
}

// Resolves the path first, so another spelling of the same file is found too. The answer covers
// only what has been read so far in the current run.
bool PCleanupScan::isReferenced(const std::string& path) const { return referenced_.count(canonical(path)) != 0; }

bool PCleanupScan::stopped(const Listener& listener)
{
    // The hook runs before the flag is read, so a cancel made inside it takes effect before the
    // next file is touched.
    if (listener.step)
        listener.step();
    return cancelled_.load();
}

void PCleanupScan::markReferenced(const std::string& path)
{
    if (!path.empty())
        referenced_.insert(canonical(path));
}

void PCleanupScan::addResult(const std::string& path, bool resolvedAlready)
{
    const std::string resolved = resolvedAlready ? path : canonical(path);
    // Only marks made before this call count, since a listed file is not taken off again when it
    // is marked later. The insert into listed_ keeps a file reached twice, as with one work folder
    // inside another, to a single row.
    if (referenced_.count(resolved) || !listed_.insert(resolved).second)
        return;
    struct stat status;
    // lstat measures the entry itself and not a link's target. A file that cannot be measured is
    // still listed, with size 0.
    const int64_t size = ::lstat(resolved.c_str(), &status) == 0 ? int64_t(status.st_size) : 0;
    results_.push_back({resolved, size});
}

// Drops a folder that is empty, missing, already noted or outside the search folder, so the last
// step cannot leave the area the user chose. Projects sharing one work folder cause a single walk,
// because the resolved strings are compared.
void PCleanupScan::noteWorkFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    const std::string resolved = canonical(folder);
    std::error_code code;
    if (!fs::is_directory(fs::path(resolved), code))
        return;
    if (std::find(workFolders_.begin(), workFolders_.end(), resolved) != workFolders_.end())
        return;
    if (!isInsideOrSame(resolved, searchFolder_))
        return;
    workFolders_.push_back(resolved);
}

// Overlap counts in both directions. With an unreadable project in "/p/song", the work folder "/p"
// is excluded because its walk would reach that project, and "/p/song/audio" is excluded because
// it lies below it.
bool PCleanupScan::isExcluded(const std::string& workFolder) const
{
    for (const std::string& unreadable : unreadableFolders_)
        if (isInsideOrSame(unreadable, workFolder) || isInsideOrSame(workFolder, unreadable))
            return true;
    return false;
}

// Serves two passes. With searchStep the files are sorted into found, which must not be null then;
// without it, audio files go to addResult and found is not used. False means cancelled and nothing
// else: a start that is missing or is no folder counts as finished.
bool PCleanupScan::walk(const std::string& from, const Listener& listener, bool searchStep, Found* found)
{
    // Below a resolved folder every path met is resolved too: no link is followed.
    const std::string start = canonical(from);
    struct stat top;
    if (::lstat(start.c_str(), &top) != 0 || !S_ISDIR(top.st_mode))
        return true;
    struct Pending {
        std::string folder;
        int32_t depth;
    };
    // An explicit stack in place of recursion, so deep trees do not use up the call stack. Each
    // entry carries its depth for the limit test.
    std::vector<Pending> stack{{start, 0}};
    while (!stack.empty()) {
        // A copy, because pop_back destroys the entry while its folder and depth are still needed
        // below.
        const Pending at = stack.back();
        stack.pop_back();
        if (cancelled_.load())
            return false;
        if (listener.status)
            listener.status(at.folder);
        std::vector<std::string> files, folders;
        std::error_code code;
        // A folder without read permission gives an empty listing and not an error. Any other
        // error ends the listing of this folder, and the walk goes on with the entries read up to
        // then.
        for (fs::directory_iterator it(fs::path(at.folder), fs::directory_options::skip_permission_denied, code), end;
             !code && it != end; it.increment(code)) {
            const std::string path = it->path().string();
            // The entry's own type (the listing's, mostly without a system call): a link
            // is never followed, to a file or a folder.
            std::error_code typeCode;
            const fs::file_status type = it->symlink_status(typeCode);
            if (typeCode)
                continue;
            if (fs::is_directory(type)) {
                // The device number needs a full lstat, and comparing it with the start's keeps
                // the walk off other mounted volumes. The start has depth 0, so with a limit of 64
                // a folder at depth 63 is still read, but its subfolders are not.
                struct stat status;
                if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_dev == top.st_dev
                    && at.depth + 1 < kMaxDepth)
                    folders.push_back(path);
            } else if (fs::is_regular_file(type)) {
                files.push_back(path);
            }
        }
        // Directory order is arbitrary; sorting gives the same order of results on each run over
        // an unchanged tree.
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const std::string& path : files) {
            if (stopped(listener))
                return false;
            const Kind kind = classify(path);
            if (!searchStep) {
                // Projects, pools and images in a work folder are passed over here, so this pass
                // can only add audio.
                if (kind == Kind::audio)
                    addResult(path, true);
                continue;
            }
            switch (kind) {
            case Kind::project:
                found->projects.push_back(path);
                break;
            case Kind::pool:
                found->pools.push_back(path);
                break;
            case Kind::image:
                found->images.push_back(path);
                break;
            case Kind::audio:
                // Opened only when an image is matched against it.
                found->audio.push_back(path);
                break;
            case Kind::other:
                break;
            }
        }
        // Depth first, the first folder by name first.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            stack.push_back({*folder, at.depth + 1});
    }
    return true;
}

// Tries each image against the audio files not yet claimed, wherever they lie in the search
// folder, since an image need not sit beside its audio. An image with no match, or whose header
// cannot be read, is listed. The cost can reach one opened audio file for each pair.
void PCleanupScan::matchImages(const Found& found, const Listener& listener)
{
    // A copy, so that claimed files can be struck out while found stays unchanged. An audio file
    // accounts for one image at most, and the list gets shorter for the images that follow.
    std::vector<std::string> unmatched = found.audio;
    for (const std::string& image : found.images) {
        if (stopped(listener))
            return;
        if (listener.status)
            listener.status(image);
        PathOf imagePath(image);
        AudioImageHeader header;
        bool matched = false;
        if (AudioImage::readFileHeader(imagePath.get(), header)) {
            for (auto audio = unmatched.begin(); audio != unmatched.end(); ++audio) {
                PathOf audioPath(*audio);
                auto* file = new AudioFile(audioPath.get());
                matched = file->isValid() && AudioImage::isImageFileValid(imagePath.get(), file, nullptr);
                file->release();
                if (matched) {
                    // The erase invalidates the iterator, so the loop has to be left right after
                    // it.
                    unmatched.erase(audio);
                    break;
                }
            }
        }
        if (!matched)
            addResult(image, true);
    }
}

void PCleanupScan::markHistoryMedia(const PAudioClip& clip)
{
    // Undo, redo and a rebuild of an entry read the audio its command kept, though the
    // clip's current audio may name none of it.
    std::vector<AudioCluster*> kept;
    CmLinkedListIterator entries(clip.getEditHistory());
    while (!entries.isDone())
        if (auto* entry = dynamic_cast<PAudioEditData*>(entries.next()); entry && entry->getCommand())
            entry->getCommand()->collectAudio(kept);
    // The files of a cluster are read by index until the first null, which marks the end.
    for (const AudioCluster* audio : kept)
        for (int32_t i = 0; AudioFile* file = audio->getAudioFileAt(i); ++i)
            markReferenced(nativeOf(file->getPath()));
}

// Media are attached before they are collected and their status is asked. With two items present
// and one missing, the files of the present ones are marked and the result is still false: the
// marks protect files, while the result decides whether the pool's folder may be searched.
bool PCleanupScan::markPoolMedia(PPool& pool)
{
    pool.attachMedia();
    std::vector<PMediaDescriptor*> items;
    pool.collectMedia(items);
    bool complete = true;
    for (PMediaDescriptor* item : items) {
        if (!item)
            continue;
        if (item->getFileStatus() != PMediaDescriptor::kStatusPresent)
            complete = false;
        // What the pool still finds stays, even when other items are missing: another
        // project's work folder may hold it.
        if (auto* clip = dynamic_cast<PAudioClip*>(item)) {
            for (int32_t i = 0; i < clip->getFileCount(); ++i)
                markReferenced(nativeOf(clip->getFile(i)));
            markHistoryMedia(*clip);
        }
    }
    return complete;
}

// Each pool ends in one of three ways. An unreadable one is listed itself and blocks its folder,
// an incomplete one only blocks its folder, and a complete one offers its work folder for the last
// step.
void PCleanupScan::readPools(const Found& found, const Listener& listener)
{
    for (const std::string& poolFile : found.pools) {
        if (stopped(listener))
            return;
        if (listener.status)
            listener.status(poolFile);
        PathOf path(poolFile);
        PPool* read = PPool::readPoolFile(path.get());
        if (!read) {
            addResult(poolFile);
            unreadableFolders_.push_back(canonical(folderOf(poolFile)));
            continue;
        }
        // Holds the pool until the end of this turn, so both the continue below and the normal
        // path release it.
        Held<PPool> pool(read);
        read->readCacheFile(path.get(), PPool::getFileType(PPool::kPoolCacheFileType));
        if (!markPoolMedia(*read)) {
            // A missing item may have moved to a name in this folder: nothing here is
            // judged by this pool.
            unreadableFolders_.push_back(canonical(folderOf(poolFile)));
            continue;
        }
        noteWorkFolder(nativeOf(read->getFolderPath()));
    }
}

// Works like readPools but also marks fade files, and an unreadable project is not listed as a
// result. Every failure takes the same way out: the project's folder is blocked and the loop goes
// on with the next file.
void PCleanupScan::readProjects(const Found& found, const Listener& listener)
{
    for (const std::string& projectFile : found.projects) {
        if (stopped(listener))
            return;
        if (listener.status)
            listener.status(projectFile);
        auto unreadable = [&] { unreadableFolders_.push_back(canonical(folderOf(projectFile))); };
        auto* file = new FFileStream(1);
        if (!file->openNative(projectFile.c_str(), "rb")) {
            file->release();
            unreadable();
            continue;
        }
        file->byteOrder = 1;
        bool tooNew = false;
        std::string version;
        PArrangement* document = PProjectFiles::readContainer(*file, tooNew, version);
        file->close();
        file->release();
        // Set up before the first test, so each continue below releases the document. The root,
        // pool and events used from here on are borrowed from it.
        Held<PArrangement> held(document);
        MRoot* root = document && document->isValid() ? document->getRoot() : nullptr;
        PPool* pool = root ? root->getPool() : nullptr;
        if (!pool) {
            unreadable();
            continue;
        }
        PathOf path(projectFile);
        pool->readCache(path.get());
        if (!pool->checkWorkingDirectory(path.get(), false)) {
            unreadable();
            continue;
        }
        // Kept for later and not acted on at once: the fade files of an incomplete project must
        // still be marked, because they may lie in a work folder that another project releases for
        // searching.
        const bool complete = markPoolMedia(*pool);
        // The fade files the events play, each looked for where the project lies
        // now.
        AudioEventCollector events;
        MContext context(root);
        visitEventTree(root, &context, events);
        const std::vector<FNPathMapper*>& mappers = pool->getPathMappers();
        const std::span<FNPathMapper* const> search(mappers.data(), mappers.size());
        auto markStream = [this](AudioStream* stream) {
            if (stream)
                markReferenced(nativeOf(stream->getPath()));
        };
        for (MAudioEvent* event : events.events) {
            for (MFade* fade : {static_cast<MFade*>(event->getFadeIn()), static_cast<MFade*>(event->getFadeOut())}) {
                if (!fade)
                    continue;
                // Marked both before and after relocating, because the fade may name a different
                // file afterwards. Keeping both errs towards listing too little.
                markStream(fade->getFile());
                if (fade->relocateFile(search))
                    markStream(fade->getFile());
            }
            if (MCrossFade* crossfade = event->getCrossFade()) {
                markStream(crossfade->getFile());
                if (crossfade->relocateFile(search))
                    markStream(crossfade->getFile());
            }
        }
        if (!complete) {
            unreadable();
            continue;
        }
        noteWorkFolder(nativeOf(pool->getFolderPath()));
    }
}

// cancelled_ is the one state not reset here, which is why a cancelled scan cannot be run again.
// The results are emptied even when the search folder then turns out to be missing.
bool PCleanupScan::run(const Listener& listener)
{
    results_.clear();
    listed_.clear();
    referenced_.clear();
    workFolders_.clear();
    unreadableFolders_.clear();
    auto hint = [&](const char* text) {
        if (listener.hint)
            listener.hint(tr(text));
    };
    // Every way out goes through this, so the closing hint always fits the result: the heading of
    // the list after a full scan, the start text otherwise.
    auto finish = [&](bool complete) {
        hint(complete ? kUnreferenced : kStartHint);
        return complete;
    };
    struct stat status;
    if (searchFolder_.empty() || ::stat(searchFolder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return finish(false);
    hint(kSearching);
    Found found;
    if (!walk(searchFolder_, listener, true, &found))
        return finish(false);
    hint(kMatchingImages);
    matchImages(found, listener);
    // matchImages returns nothing and simply stops when cancelled, so the flag is asked again
    // here. The same holds for both reading steps below.
    if (cancelled_.load())
        return finish(false);
    hint(kReadingProjects);
    {
        // The block ends before the work folders are walked, so plug-in loading is switched back
        // as soon as the last project is read.
        PluginLoadingOff off;
        readPools(found, listener);
        if (cancelled_.load())
            return finish(false);
        readProjects(found, listener);
        if (cancelled_.load())
            return finish(false);
    }
    hint(kScanningWorkFolders);
    for (const std::string& folder : workFolders_) {
        if (cancelled_.load())
            return finish(false);
        // Asked only now, because any project, even the last one read, can block a folder that an
        // earlier one had noted.
        if (isExcluded(folder))
            continue;
        if (listener.status)
            listener.status(folder);
        if (!walk(folder, listener, false, nullptr))
            return finish(false);
    }
    return finish(true);
}

PCleanupScan::DeleteOutcome PCleanupScan::deleteFiles(std::vector<int32_t> indices)
{
    DeleteOutcome outcome;
    // Brings the selection into ascending order without duplicates or rows that do not exist. With
    // 5 results, {3, 3, -1, 9} becomes {3}. Duplicates must go because a second removal at the
    // same index would hit the next row.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.erase(std::remove_if(indices.begin(), indices.end(),
                      [this](int32_t i) { return i < 0 || size_t(i) >= results_.size(); }),
        indices.end());
    if (indices.empty())
        return outcome;
    int64_t bytes = 0;
    for (int32_t i : indices)
        bytes += std::max<int64_t>(results_[size_t(i)].size, 0);
    outcome.selected = int32_t(indices.size());
    char question[512];
    // A translation must keep %d and %s in this order, since the arguments are passed by position.
    // A text too long for the buffer is cut off, not overrun.
    std::snprintf(question, sizeof question, tr("Move %d files (%s) to the trash?"), outcome.selected,
        cleanupSizeText(bytes).c_str());
    dialogs::AlertRequest ask{dialogs::AlertKind::caution, question, {tr("Move to Trash"), tr("Cancel")}, {}};
    // Any button but the first ends here with selected set and confirmed false, by which the
    // caller can tell a refusal from an empty selection.
    if (dialogs::alertBackend().run(ask).button != 1)
        return outcome;
    outcome.confirmed = true;
    std::vector<int32_t> otherVolume;
    // From the last row to the first, so that the indices still left stay valid.
    for (auto at = indices.rbegin(); at != indices.rend(); ++at) {
        const std::string& path = results_[size_t(*at)].path;
        const int error = fsmeta::moveToTrash(path.c_str());
        struct stat status;
        // The lstat covers a file that vanished since the scan: the move reports an error, but
        // with nothing left at the path the row goes and counts as removed.
        if (error == 0 || ::lstat(path.c_str(), &status) != 0) {
            results_.erase(results_.begin() + *at);
            ++outcome.removed;
        } else if (error == EXDEV) {
            otherVolume.push_back(*at);
        } else {
            ++outcome.failed;
        }
    }
    if (!otherVolume.empty()) {
        char text[512];
        std::snprintf(text, sizeof text,
            tr("%d files lie on another volume than the trash.\nDelete "
               "them for good?"),
            int32_t(otherVolume.size()));
        dialogs::AlertRequest again{dialogs::AlertKind::caution, text, {tr("Delete"), tr("Cancel")}, {}};
        const bool agreed = dialogs::alertBackend().run(again).button == 1;
        // Still last to first: otherVolume was filled in that order.
        for (int32_t index : otherVolume) {
            const std::string& path = results_[size_t(index)].path;
            struct stat status;
            if ((agreed && ::unlink(path.c_str()) == 0) || ::lstat(path.c_str(), &status) != 0) {
                results_.erase(results_.begin() + index);
                ++outcome.removed;
            } else {
                ++outcome.failed;
            }
        }
    }
    if (outcome.failed > 0) {
        // Chosen by what was removed, not by what failed: 0 removed and 4 failed gives the first
        // text, 3 removed and 1 failed the second.
        const char* text
            = outcome.removed == 0 ? "The selection could not be deleted!" : "Not all files could be deleted!";
        dialogs::AlertRequest told{dialogs::AlertKind::note, tr(text), {tr("OK")}, {}};
        dialogs::alertBackend().run(told);
    }
    return outcome;
}

std::string cleanupSizeText(int64_t bytes)
{
    char text[64];
    // The double holds byte counts exactly up to 2^53, far beyond what the rounded text can show.
    formatByteCount(text, sizeof text, double(bytes));
    return text;
}

} // namespace lumetra
