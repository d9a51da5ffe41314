/*
 * Copies a project with its media into an empty folder and turns the open document into that copy.
 * saveProjectToNewFolder() asks for folder and options and passes both to PSaveToFolder::run().
 * That works in a fixed order: it sorts the media into files to copy, clips to freeze and clips to
 * minimize, checks the free space, writes the new files, and then points the project at them and
 * saves it. makeTarget() decides where a file lands and refuses any place outside the chosen
 * folder. The options dialog remembers its three switches in the settings.
 */
#include "project/document/dialogs/PSaveToFolder.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/ProgressDisplayForwarder.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace fs = std::filesystem;

namespace {

// The 0-based copy that is made to fail. -1 matches no index, so nothing fails.
int32_t gFailingCopy = -1;
// Used as the free space when 0 or more; a negative value means the volume is asked.
int64_t gFreeSpace = -1;
// Takes the place of the options dialog when set; null shows the dialog.
SaveToFolderOptionsRunner gOptionsRunner = nullptr;

// Translates message and buttons itself, so callers pass the untranslated texts. The result is the
// number of the button pressed.
int32_t note(const char* message, std::initializer_list<const char*> buttons)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    for (const char* button : buttons)
        request.buttons.emplace_back(tr(button));
    return dialogs::alertBackend().run(request).button;
}

// A missing section, a missing key and a stored 0 all count as off.
bool readSwitch(const char* key)
{
    int32_t value = 0;
    FDefaults* section = FDefaultPool::getSection(PSaveToFolderOptionsController::kSection, 0, true);
    return section && section->lookupInt(key, value) && value != 0;
}

// The caller gets the reference and has to release it, as the options controller does in its
// destructor.
UValue* makeSwitch(const char* key)
{
    auto* value = new UIntValue(0, 1);
    value->setValue(readSwitch(key) ? 1 : 0);
    return value;
}

// Takes over a reference without adding one and releases it at the end of the scope. It cannot be
// copied, because two holders would release the same object twice. It may start out null and be
// filled later through object.
template <class T> struct Held {
    T* object = nullptr;
    explicit Held(T* o = nullptr) : object(o) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (object)
            object->release();
    }
    T* get() const { return object; }
};

// "." and ".." resolved without asking the disk, so that a stored "a/../../x" cannot
// pass for a path inside the project folder.
fs::path normal(const std::string& text) { return fs::path(text).lexically_normal(); }

// Works on the text of the paths alone. Against "/p", the item "/p/a/x.wav" gives "a/x.wav" and is
// inside, while "/q/x.wav" gives "../q/x.wav" and is not. relative is written only on success.
bool isInside(const fs::path& item, const fs::path& folder, fs::path* relative)
{
    const fs::path rel = item.lexically_relative(folder);
    // The result is empty when the two paths cannot be related, such as an absolute and a relative
    // one, and "." when the item is the folder itself. Neither counts as inside.
    if (rel.empty() || rel == ".")
        return false;
    for (const fs::path& part : rel)
        if (part == "..")
            return false;
    if (relative)
        *relative = rel;
    return true;
}


} // namespace

// --- The options dialog ------------------------------------------------------------------

PSaveToFolderOptionsController::PSaveToFolderOptionsController()
    : UDialogController(kTemplate), minimizeValue_(makeSwitch("minimize")), freezeValue_(makeSwitch("freeze")),
      removeUnusedValue_(makeSwitch("removeUnused")), nameValue_(new UStringValue(""))
{
}

PSaveToFolderOptionsController::~PSaveToFolderOptionsController()
{
    // The switches are remembered only after OK. The name is not stored, since it belongs to the
    // one project.
    if (!cancelled_)
        if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
            section->setInt("minimize", getMinimize() ? 1 : 0);
            section->setInt("freeze", getFreeze() ? 1 : 0);
            section->setInt("removeUnused", getRemoveUnused() ? 1 : 0);
        }
    // The cast gives all four pointers the same type, which the braced list needs to compile.
    for (UValue* value : {minimizeValue_, freezeValue_, removeUnusedValue_, static_cast<UValue*>(nameValue_)})
        value->release();
}

UValue* PSaveToFolderOptionsController::findValue(const char* name, uint32_t)
{
    if (!name)
        return nullptr;
    // Makes the comparisons below look at the characters; comparing the bare pointers would not.
    const std::string_view wanted(name);
    if (wanted == "minimize")
        return minimizeValue_;
    if (wanted == "freeze")
        return freezeValue_;
    if (wanted == "removeUnused")
        return removeUnusedValue_;
    if (wanted == "name")
        return nameValue_;
    return nullptr;
}

// True for every name except "nameNeeded", and also for null.
bool PSaveToFolderOptionsController::testCondition(const char* name)
{
    return !name || std::string_view(name) != "nameNeeded";
}

void PSaveToFolderOptionsController::update(CmObject* sender, int32_t)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    if (value->getTag() == kOkTag) {
        // OK with an empty name does nothing, so the dialog stays open until there is a name or
        // the user cancels.
        if (nameValue_->getText().isEmpty())
            return;
        // The only place that clears the flag; the destructor then stores the switches.
        cancelled_ = false;
        closeDialog();
    } else if (value->getTag() == kCancelTag) {
        closeDialog();
    }
}

bool PSaveToFolderOptionsController::getMinimize() const { return minimizeValue_->getValue() != 0; }
bool PSaveToFolderOptionsController::getFreeze() const { return freezeValue_->getValue() != 0; }
bool PSaveToFolderOptionsController::getRemoveUnused() const { return removeUnusedValue_->getValue() != 0; }
void PSaveToFolderOptionsController::getName(CmStr& name) const { name = nameValue_->getText(); }
void PSaveToFolderOptionsController::setName(const char* name) { nameValue_->setText(name); }

// --- The target rule ---------------------------------------------------------------------

std::string PSaveToFolder::makeTarget(const std::string& source, const std::string& projectFolder,
                                      const std::string& folder, bool writtenAudio, bool isAudio)
{
    // Both paths are normalized first, so that a source written with ".." is judged by where it
    // leads.
    const fs::path base = normal(folder);
    const fs::path item = normal(source);
    // A source that ends in a separator has no file name to keep. The empty result tells the
    // caller that there is no target.
    if (item.filename().empty() || base.empty())
        return {};
    // With project folder "/proj" and new folder "/new", "/proj/Loops/a.wav" becomes
    // "/new/Loops/a.wav" and keeps its place. From outside the project, the audio file
    // "/lib/kick.wav" becomes "/new/Audio/kick.wav", and any other file lands directly in "/new".
    fs::path relative;
    fs::path target;
    if (!projectFolder.empty() && isInside(item, normal(projectFolder), &relative))
        target = base / relative;
    else if (writtenAudio || isAudio)
        target = base / "Audio" / item.filename();
    else
        target = base / item.filename();
    target = target.lexically_normal();
    // Checks the joined path once more. A source of ".." still has a file name, but joined to
    // "/new" it leads to "/", which is refused here.
    if (!isInside(target, base, nullptr))
        return {};
    return target.string();
}

void PSaveToFolder::setFailingCopyForTesting(int32_t k) { gFailingCopy = k; }
void PSaveToFolder::setFreeSpaceForTesting(int64_t bytes) { gFreeSpace = bytes; }
void setSaveToFolderOptionsRunner(SaveToFolderOptionsRunner runner) { gOptionsRunner = runner; }

// --- The operation -----------------------------------------------------------------------

namespace {

// Kept until the outcome is known: then the source either takes over the path of the copy, or the
// copied file is removed. In both cases copy is released.
struct Copy {
    FNPath* source; // the path object its users hold
    FNPath* copy;   // owned
};
// A clip and the file written for it. The clip is switched to that file only after every writing
// step has succeeded; otherwise the file is deleted.
struct Frozen {
    PAudioClip* clip;
    AudioCluster* audio; // owned
};

// The unique native target for a source by the rule, its folder made; none when the rule
// gives nothing inside the folder.
FNPath* targetFor(FPath* source, const std::string& projectFolder, const std::string& folder, bool writtenAudio)
{
    auto* native = dynamic_cast<FNPath*>(source);
    if (!native)
        return nullptr;
    // Audio about to be written goes by the same rule as existing audio, so the file is examined
    // only when writtenAudio is false.
    const bool audio = !writtenAudio && AudioFile::isAudioFile(native);
    const std::string text = PSaveToFolder::makeTarget(native->nativePath(), projectFolder, folder, writtenAudio, audio);
    if (text.empty())
        return nullptr;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath parent(fs::path(text).parent_path().string().c_str(), kPathFolder);
    if (!files.folderExists(&parent))
        files.createFolder(&parent);
    auto* target = new FNPath(text.c_str(), kPathFile);
    target->setFileType(native->getFileType());
    // Different sources can get the same target: "/a/kick.wav" and "/b/kick.wav" both lead to
    // "Audio/kick.wav". The later one gets another name here. The caller owns the path returned.
    target->makeUniqueName();
    return target;
}

} // namespace

// True only if the final save succeeded. No document, pool or folder, too little space, a cancel
// and a failed step all give false.
bool PSaveToFolder::run(FNPath* folder, const PSaveToFolderOptions& options)
{
    MRoot* root = document_ ? document_->getRoot() : nullptr;
    PPool* pool = root ? root->getPool() : nullptr;
    if (!pool || !folder)
        return false;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();

    // The new project file: a valid name in the folder with the project type's extension.
    CmStr name(options.name);
    files.makeValidName(name);
    Held<FNPath> projectPath(new FNPath(name.text(), *folder, kPathFile));
    projectPath.get()->setFileType(PProjectFiles::getDocumentFileType());
    projectPath.get()->addExtension(true);

    // The survey.
    std::vector<FPath*> filesToCopy;
    // A clip enters at most one of these lists: minimizing is tried first, and freezing only if
    // the clip is still to be copied whole.
    std::vector<PAudioClip*> clipsToFreeze, clipsToMinimize;
    std::vector<AudioImage*> imageFiles;
    uint64_t bytes = 0;
    // Compares the path objects, not their text, because each object is later overwritten with the
    // path of its copy and must be handled once.
    const auto addFile = [&filesToCopy](FPath* path) {
        if (path && std::find(filesToCopy.begin(), filesToCopy.end(), path) == filesToCopy.end())
            filesToCopy.push_back(path);
    };
    std::vector<PMediaDescriptor*> items;
    pool->collectMedia(items);
    for (PMediaDescriptor* item : items) {
        // Left out are items whose files are not present, items in the trash and, if asked for,
        // items without users.
        if ((options.removeUnused && item->getUserCount() <= 0) ||
            item->getFileStatus() != PMediaDescriptor::kStatusPresent || pool->isInTrash(item))
            continue;
        auto* clip = dynamic_cast<PAudioClip*>(item);
        bool whole = true;
        // With true and no target this only asks whether the clip can be minimized. The work is
        // done by the call with false further down.
        if (clip && options.minimize && clip->minimizeFile(true, nullptr, nullptr, nullptr)) {
            clipsToMinimize.push_back(clip);
            // The size of the present file serves as the estimate for the new one. Clamping at 0
            // matters: a size of -1 turned into uint64_t would be an enormous number and fail the
            // space check.
            bytes += uint64_t(std::max<int64_t>(0, files.getFileSize64(clip->getFile(0))));
            whole = false;
        }
        if (clip && options.freeze && whole && clip->isEdited()) {
            clipsToFreeze.push_back(clip);
            bytes += uint64_t(std::max<int64_t>(0, files.getFileSize64(clip->getFile(0))));
            whole = false;
        }
        if (whole)
            for (int32_t i = 0; i < item->getFileCount(); ++i)
                addFile(item->getFile(i));
        if (!clip)
            continue;
        // Rendered fades are separate files held by the clip's events, so they are collected here
        // even when the clip itself is frozen or minimized. Events without an owner are passed
        // over.
        for (MEvent* user : clip->getUserEvents()) {
            auto* event = dynamic_cast<MAudioEvent*>(user);
            if (!event || !event->getOwner())
                continue;
            if (event->isFadeInRendered())
                if (AudioStream* file = event->getFadeIn()->getFile())
                    addFile(file->getPath());
            if (event->isFadeOutRendered())
                if (AudioStream* file = event->getFadeOut()->getFile())
                    addFile(file->getPath());
            if (event->isCrossFadeRendered())
                if (AudioStream* file = event->getCrossFade()->getFile())
                    addFile(file->getPath());
        }
        PAudioImage* image = clip->getCurrentImage();
        AudioImage* data = image && image->isValid() ? image->getData() : nullptr;
        if (data && data->getFilePath()) {
            // The image file goes along only with audio that is copied unchanged. For a frozen or
            // minimized clip its size is merely counted.
            if (whole) {
                addFile(data->getFilePath());
                imageFiles.push_back(data);
            } else {
                bytes += uint64_t(std::max<int64_t>(0, files.getFileSize64(data->getFilePath())));
            }
        }
    }
    for (FPath* path : filesToCopy)
        bytes += uint64_t(std::max<int64_t>(0, files.getFileSize64(path)));
    bytes_ = bytes;

    uint64_t freeBytes = 0;
    // The comma expression sets freeBytes from the test value and gives true. If the volume cannot
    // tell its free space, the check below is skipped and the copying goes ahead.
    const bool spaceKnown = gFreeSpace >= 0 ? (freeBytes = uint64_t(gFreeSpace), true)
                                            : files.getVolumeSpace(folder, freeBytes, nullptr);
    if (spaceKnown && freeBytes < bytes + kSpaceReserve) {
        note("There is not enough space on the selected drive!", {"OK"});
        return false;
    }

    // The project folder: the root's working folder, else the folder of the project file.
    Held<FNPath> documentFolder;
    // The working directory is only borrowed from the root. The folder worked out from the
    // document's path is a new object, which documentFolder releases.
    FNPath* projectFolder = root->getWorkingDirectory();
    if (!projectFolder && document_->getPath()) {
        documentFolder.object = new FNPath(*document_->getPath());
        documentFolder.object->ascend();
        projectFolder = documentFolder.get();
    }
    // Without a project folder this stays empty, and makeTarget() then treats every source as
    // lying outside the project.
    const std::string projectText = projectFolder ? projectFolder->nativePath() : std::string();
    const std::string folderText = folder->nativePath();
    if (projectFolder)
        files.copyFolderStructure(projectFolder, folder);

    steps_ = int32_t(clipsToFreeze.size() + filesToCopy.size() + clipsToMinimize.size());
    std::vector<Copy> copied;
    std::vector<Frozen> frozen;
    bool cancelled = false, failed = false;
    {
        dialogs::ProgressRequest request;
        request.title = tr("Save Project to New Folder");
        request.abortable = true;
        request.multiStep = true;
        dialogs::ProgressBackend& display = dialogs::progressBackend();
        display.begin(request);
        display.setText(tr("Copy Files"));
        int32_t step = 0;
        const auto advance = [&] {
            ++step;
            display.setFraction(steps_ > 0 ? double(step) / double(steps_) : 1.0);
            // Once set, cancelled stays set, even if a later query says otherwise.
            cancelled = cancelled || display.aborted();
        };
        // The three loops share the two flags, so the first cancel or failure ends this loop and
        // keeps the following ones from starting.
        for (size_t i = 0; i < filesToCopy.size() && !cancelled && !failed; ++i) {
            // A path that is not native is not copied, but still counts as a step, so the bar
            // reaches its end.
            auto* source = dynamic_cast<FNPath*>(filesToCopy[i]);
            if (source) {
                display.setStepText(source->getName());
                FNPath* target = targetFor(source, projectText, folderText, false);
                ProgressDisplayForwarder progress(ProgressDisplayForwarder::Bar::step);
                const bool ok = target && int32_t(i) != gFailingCopy &&
                                files.copyFileExclusive(source, target, &progress);
                if (ok) {
                    copied.push_back({source, target});
                } else {
                    if (target)
                        target->release();
                    // A copy broken off by the user counts as a cancel, not as a failure, and so
                    // brings no alert.
                    failed = !display.aborted();
                    cancelled = display.aborted();
                }
            }
            advance();
        }
        for (size_t i = 0; i < clipsToFreeze.size() && !cancelled && !failed; ++i) {
            PAudioClip* clip = clipsToFreeze[i];
            // The target path is needed only while the file is being written, so it is released at
            // the end of each round, unlike the paths kept in copied.
            Held<FNPath> target(targetFor(clip->getFile(0), projectText, folderText, true));
            ProgressDisplayForwarder progress(ProgressDisplayForwarder::Bar::step);
            AudioCluster* audio = target.get() ? clip->writeToFile(target.get(), false, &progress) : nullptr;
            if (audio)
                frozen.push_back({clip, audio});
            else
                failed = true;
            advance();
        }
        for (size_t i = 0; i < clipsToMinimize.size() && !cancelled && !failed; ++i) {
            PAudioClip* clip = clipsToMinimize[i];
            Held<FNPath> target(targetFor(clip->getFile(0), projectText, folderText, true));
            ProgressDisplayForwarder progress(ProgressDisplayForwarder::Bar::step);
            if (!target.get() || !clip->minimizeFile(false, &progress, target.get(), folder))
                failed = true;
            advance();
        }
        display.end();
    }

    if (cancelled || failed) {
        // Takes back the frozen and copied files. The source paths in copied still name the old
        // files, because they are overwritten only further down.
        for (Frozen& made : frozen) {
            made.audio->closeAndDelete();
            made.audio->release();
        }
        for (Copy& made : copied) {
            files.removeFile(made.copy);
            made.copy->release();
        }
        // Runs after the files are gone, so that folders which held nothing else go as well.
        files.removeEmptyFolders(folder);
        // A cancel was the user's own; a failure says so rather than ending in silence.
        if (failed)
            note("The project could not be copied to the new folder!", {"OK"});
        return false;
    }

    // There is no return between here and resumeAudioDevice(), and none may be added, or the audio
    // device would stay suspended.
    PPool::suspendAudioDevice();
    pool->setWorkingDirectory(folder);
    for (Frozen& made : frozen) {
        PAudioClip* clip = made.clip;
        // The written file stands for the clip as edited, so the history is cleared before that
        // file is put in.
        clip->clearEditHistory();
        if (AudioFile* file = made.audio->getSingleAudioFile())
            clip->replaceFile(file, 1);
        clip->setVersion(0);
        clip->setPath(made.audio->getPath(), 0);
        // Comes last, because the file and path used above are taken from this object.
        made.audio->release();
    }
    // Assigns to the path object itself, not to the pointer, so everyone who holds it finds the
    // copy from now on.
    for (Copy& made : copied) {
        *made.source = *made.copy;
        made.copy->release();
    }
    // Has to follow the loop above, since the images go by the new audio paths.
    for (AudioImage* image : imageFiles)
        image->followAudioRename();
    // Unused items are gathered first and removed after the loop, so nothing is taken from the
    // pool while its items are being walked.
    std::vector<PMediaDescriptor*> unused;
    items.clear();
    pool->collectMedia(items);
    for (PMediaDescriptor* item : items) {
        if (options.removeUnused && item->getUserCount() <= 0)
            unused.push_back(item);
        else
            item->checkFiles();
    }
    GActionProcessorBase* processor = root->getActionProcessor();
    if (!unused.empty()) {
        pool->removeMediaFromProject(unused, processor);
        for (PMediaDescriptor* item : unused)
            pool->removeMedia(item);
    }
    // The files of items in the trash were not copied, so these items must not stay in the project
    // that now lives in the new folder.
    pool->emptyTrash(processor, false);
    pool->renumberVersions();
    PPool::resumeAudioDevice();

    // Set before saving, so that the project is written to the new folder and not over the old
    // file.
    document_->setPath(projectPath.get());
    // A failed save has shown its alert; the project then did not reach the folder whole.
    const bool saved = PProjectFiles::instance().saveProject(document_, nullptr);
    // copyFolderStructure() took over the project's folders, and those that received no file are
    // cleared away here.
    files.removeEmptyFolders(folder);
    if (GTree* tree = pool->getTree())
        tree->changed(1);
    return saved;
}

bool saveProjectToNewFolder(PArrangement* document)
{
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root || !root->getPool())
        return false;
    // Starts the chooser in the project file's folder. For a project without a path it stays null.
    Held<FNPath> start;
    if (FNPath* path = document->getPath()) {
        start.object = new FNPath(*path);
        start.object->ascend();
    }
    Held<FNPath> folder;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // Repeats until an empty folder is chosen or the user gives up. A folder that is not empty is
    // released before the next one is asked for.
    for (;;) {
        FNPath* chosen = PPool::chooseProjectFolder(start.get());
        if (!chosen)
            return false;
        if (files.isFolderEmpty(chosen)) {
            folder.object = chosen;
            break;
        }
        chosen->release();
        // Only answer 1 leads back to the chooser; any other ends the operation with nothing
        // written.
        if (note("The folder should be empty!", {"Select New", "Cancel"}) != 1)
            return false;
    }

    PSaveToFolderOptions options;
    {
        auto* controller = new PSaveToFolderOptionsController();
        // Offers the present file name without its extension as the new name; a project without a
        // path starts with an empty one.
        if (FNPath* path = document->getPath()) {
            CmStr base;
            if (path->getBaseName(base))
                controller->setName(base.text());
        }
        if (gOptionsRunner)
            gOptionsRunner(*controller);
        else
            controller->createDialog(0, tr("Save to Folder Options"));
        // Everything is read out before release(), since the values go away with the controller.
        const bool cancelled = controller->isCancelled();
        options.minimize = controller->getMinimize();
        options.freeze = controller->getFreeze();
        options.removeUnused = controller->getRemoveUnused();
        controller->getName(options.name);
        controller->release();
        // The name is tested again because a runner can return without passing through the
        // dialog's OK rule.
        if (cancelled || options.name.isEmpty())
            return false;
    }
    return PSaveToFolder(document).run(folder.get(), options);
}

void registerSaveToFolderClasses()
{
    // Has a factory, as this controller can be built without arguments.
    registerClass<PSaveToFolderOptionsController>(UDialogController::classRecord(),
                                                  &createDefaultInstance<PSaveToFolderOptionsController>);
}

} // namespace lumetra
