// Turning a clip's audio into plain files: writing it out, flattening its edits into one
// file and minimizing its file to the ranges the project uses. A file that replaces the
// clip's own is written beside it and renamed over it only once it is complete, so a
// crash or a full disk never leaves the clip without its audio.

#include "audio/clips/PAudioClip.h"

#include "audio/clips/PAudioCommand.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/containers/CmBuffer.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Frames copied per read and write in writeToFile. Times the frame size it also gives the buffer
// needed, for example 16384 frames of 8 bytes are 131072 bytes.
constexpr int64_t kWriteBlockFrames = 16384;
constexpr int64_t kMinimizeBlockFrames = 8192;
// Bytes asked for on top of the audio data. 44100 frames of 4 bytes need 176400 + 2048 = 178448
// free bytes.
constexpr uint64_t kSpaceReserve = 2048;

template <class T>
using Ref = FReleasedPtr<T>;

// Remembered answers of the write-protection questions: process-wide, never saved.
struct Questions {
    // Set when the box in flatten's write-protection question is ticked, and taken back when that
    // question ends in Cancel.
    bool flattenDoNotAsk = false;
    // Number of the button pressed last: 1 Replace, 2 New File, 3 Cancel, 0 for none. It is stored
    // even without the tick, but only consulted while flattenDoNotAsk is set.
    int32_t flattenLastAnswer = 0;
    // Set by the question asked when minimizing, yet flatten honours it too and then outranks its
    // own remembered answer with it.
    bool replaceWithoutAsking = false;
};

Questions& questions()
{
    static Questions remembered;
    return remembered;
}

// Replaceable file calls. Each of the three helpers below tests its own entry and falls back to
// the native file system when that one is empty, so a caller may replace just one of them.
PAudioClip::FileAccess& fileAccess()
{
    static PAudioClip::FileAccess access;
    return access;
}

PAudioClip::ClipOffsetHook& clipOffsetHook()
{
    static PAudioClip::ClipOffsetHook hook = nullptr;
    return hook;
}

bool isWritable(FNPath* path)
{
    if (fileAccess().isWritable)
        return fileAccess().isWritable(path);
    return FNFileSystem::getNativeFileSystem().isWritable(path);
}

bool setWritable(FNPath* path, bool writable)
{
    if (fileAccess().setWritable)
        return fileAccess().setWritable(path, writable);
    return FNFileSystem::getNativeFileSystem().setWritable(path, writable);
}

bool getVolumeSpace(FNPath* path, uint64_t& freeBytes)
{
    if (fileAccess().getVolumeSpace)
        return fileAccess().getVolumeSpace(path, freeBytes);
    return FNFileSystem::getNativeFileSystem().getVolumeSpace(path, freeBytes, nullptr);
}

std::string tr(const char* text) { return UTranslator::instance().translate(text); }

// Buttons are numbered from 1 in the order given, so callers compare the answer with the position
// in their own list. Texts are passed untranslated; the translation happens here.
dialogs::AlertAnswer ask(dialogs::AlertKind kind, const char* message, std::initializer_list<const char*> buttons,
                         bool checkBox = false)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = tr(message);
    for (const char* button : buttons)
        request.buttons.emplace_back(tr(button));
    if (checkBox)
        request.checkBoxText = tr(dialogs::kDoNotShowAgain);
    return dialogs::alertBackend().run(request);
}

void note(const char* message) { ask(dialogs::AlertKind::note, message, {"OK"}); }

// Null for a missing stream and for a path of another kind. The path is not retained here, so a
// caller that releases the stream must retain or clone the path first.
FNPath* nativePathOf(AudioStream* stream) { return stream ? dynamic_cast<FNPath*>(stream->getPath()) : nullptr; }

// The progress calls of a run, in the order a display expects them. Counts beyond 32 bits
// are clamped: the display takes 32-bit values, the frames stay 64-bit.
class RunProgress {
public:
    RunProgress(ProgressForwarder* progress, int64_t total) : progress_(progress)
    {
        if (!progress_)
            return;
        // The forwarder keeps the address of a member, which is why the object cannot be copied
        // and why end() takes the flag back before the object goes.
        progress_->setAbortFlag(&aborted_);
        progress_->begin();
        progress_->setMinimum(0);
        progress_->setMaximum(clamp(total));
        progress_->setPosition(0);
        progress_->setText(tr("Writing file...").c_str());
    }
    ~RunProgress() { end(); }
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void report(int64_t done)
    {
        if (progress_)
            progress_->setPosition(clamp(done));
    }
    bool aborted() const { return aborted_ != 0; }
    // Clearing progress_ makes a second call do nothing, so an explicit end() and the destructor's
    // can both run. aborted_ keeps its value.
    void end()
    {
        if (!progress_)
            return;
        progress_->end();
        progress_->setAbortFlag(nullptr);
        progress_ = nullptr;
    }

private:
    // A total of 3000000000 frames is shown as 2147483647, and positions past that stay at the
    // maximum until the run ends.
    static int32_t clamp(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, INT32_MAX)); }

    ProgressForwarder* progress_;
    uint8_t aborted_ = 0;
};

// A new cluster over the target in the format of the source, created on disk; none when
// the target is taken (nothing of the user's is written over) or cannot be made.
AudioCluster* createTarget(FNPath* target, AudioStream& format)
{
    if (FNFileSystem::getNativeFileSystem().exists(target))
        return nullptr;
    auto* cluster = new AudioCluster(static_cast<FPath*>(target));
    if (AudioFile* file = cluster->getSingleAudioFile())
        file->copyFormat(format);
    // The new segment starts with a stored length of zero frames, set before the file is created.
    if (cluster->getSegmentAt(0))
        cluster->getSegmentAt(0)->storeLength(0);
    if (!cluster->create()) {
        cluster->release();
        return nullptr;
    }
    return cluster;
}

// The destination's file goes, the destination with it.
void discard(AudioCluster* destination)
{
    // Null is accepted: dropMinimized passes it once the audio has been adopted.
    if (!destination)
        return;
    FNPath* path = nativePathOf(destination->getSingleAudioFile());
    // The path belongs to the stream that the next release may destroy. It is held over that
    // release, because the file is removed only after the cluster has let go of it.
    if (path)
        path->retain();
    destination->release();
    if (path) {
        FNFileSystem::getNativeFileSystem().removeFile(path);
        path->release();
    }
}

// Puts the complete new file in the place of the old one in one step.
bool renameOver(FNPath* newFile, FNPath* oldFile)
{
    // A missing path counts as a failed rename, so callers need only one fallback. std::rename
    // does not copy between volumes, so the new file has to lie on the old one's volume.
    return newFile && oldFile && std::rename(newFile->nativePath().c_str(), oldFile->nativePath().c_str()) == 0;
}

} // namespace

// Forgets only the remembered answers; installed file access and the offset hook stay.
void PAudioClip::resetFileQuestionsForTesting() { questions() = Questions{}; }
void PAudioClip::setFileAccess(const FileAccess& access) { fileAccess() = access; }
void PAudioClip::installClipOffsetHook(ClipOffsetHook hook) { clipOffsetHook() = hook; }

// --- Writing ---------------------------------------------------------------------------------

AudioCluster* PAudioClip::writeToFile(FNPath* target, bool checkSpace, ProgressForwarder* progress, int64_t first,
                                      int64_t count, CmBuffer* buffer)
{
    // Copies a part of the clip's audio block by block into a new file and returns its cluster,
    // counted for the caller. Null means failure or abort, and the partly written file is removed
    // by then. The clip itself is not changed.
    if (!audio_)
        return nullptr;
    int64_t total = getLength();
    if (first > 0)
        total -= first;
    // A count of zero or less, or one past the end, means everything from first on. With a length
    // of 1000 and first at 200, count 0 gives 800 frames, 300 gives 300 and 900 gives 800.
    if (count > 0 && count < total)
        total = count;
    // A first past the end gives a negative rest, which becomes an empty run.
    total = std::max<int64_t>(total, 0);
    if (checkSpace) {
        // Without a target the new file becomes a sibling of the clip's own, so the space is
        // looked up there.
        FNPath* volume = target ? target : nativePathOf(getFirstAudioFile());
        uint64_t freeBytes = 0;
        const uint64_t needed = uint64_t(total) * uint64_t(std::max(audio_->getBytesPerFrame(), 0)) + kSpaceReserve;
        // If the free space cannot be found out, the run goes on, and a full disk then shows up as
        // a failed write.
        if (volume && getVolumeSpace(volume, freeBytes) && freeBytes < needed) {
            note("There is not enough disk space for this operation!");
            return nullptr;
        }
    }
    AudioAccessor reader(audio_, 0, 0);
    // Checked before the destination is made, so this failure leaves no file to remove.
    if (!reader.isOpen())
        return nullptr;
    AudioCluster* destination = target ? createTarget(target, *audio_) : audio_->createNumberedSibling(nullptr);
    if (!destination)
        return nullptr;
    if (first > 0)
        reader.setPosition(first);
    bool ok = true;
    {
        // The inner block ends the writer and the progress run before the file is closed and
        // checked below.
        AudioAccessor writer(destination, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
        ok = writer.isOpen();
        const int64_t frameBytes = std::max<int64_t>(reader.getBytesPerFrame(), 1);
        std::vector<uint8_t> local;
        uint8_t* block = nullptr;
        if (buffer) {
            // A caller's buffer is grown when too small and its capacity looked at again, since
            // growing may fail; the local vector then steps in.
            if (buffer->getCapacity() < uint32_t(kWriteBlockFrames * frameBytes))
                buffer->setCapacity(uint32_t(kWriteBlockFrames * frameBytes));
            block = buffer->getCapacity() >= uint32_t(kWriteBlockFrames * frameBytes) ? buffer->getData() : nullptr;
        }
        if (!block) {
            local.resize(size_t(kWriteBlockFrames * frameBytes));
            block = local.data();
        }
        RunProgress run(progress, total);
        int64_t done = 0;
        while (ok && done < total) {
            const int64_t got = reader.readFrames(std::min(kWriteBlockFrames, total - done), block);
            // Reading nothing before the total is reached is a failure, so audio shorter than its
            // stated length does not pass as a complete copy.
            if (got <= 0 || run.aborted() || writer.writeFrames(got, block, false) <= 0) {
                ok = false;
                break;
            }
            done += got;
            run.report(done);
            // Reporting may let the user abort, so the flag is read once more; an abort during the
            // last block still discards the file.
            ok = !run.aborted();
        }
    }
    if (AudioFile* file = destination->getSingleAudioFile()) {
        // Every open is undone before asking for write errors, so that an error met while closing
        // counts as well.
        while (file->getOpenCount() > 0)
            file->close();
        ok = ok && !file->hasWriteFailed();
    }
    if (!ok) {
        discard(destination);
        return nullptr;
    }
    return destination;
}

// --- Flattening ------------------------------------------------------------------------------

bool PAudioClip::flatten(int32_t options, FNPath* target, ProgressForwarder* progress)
{
    // Decides between replacing the clip's file and making a new one, obtains the new audio by a
    // move or a copy, and then swaps it in with path, image and loops. Refusal, Cancel and failed
    // writing return false with the clip still on its old audio.
    if (!audio_)
        return false;
    const bool interactive = (options & kFlattenInteractive) != 0;
    if (history_.isEmpty()) {
        // Nothing to flatten is a success, with or without the note.
        if (interactive)
            note("File has not been edited!");
        return true;
    }
    FNPath* path = dynamic_cast<FNPath*>(audio_->getPath());
    if (!path)
        return false;
    PPool* pool = getOwner();
    // A file that other clips use too must not change under them, so flattening such a clip leads
    // to a new file whatever the options say.
    const bool unique = pool && pool->isFileUnique(this);
    if (!unique)
        options |= kFlattenNewFile;
    Ref<FNPath> destination;
    if (target) {
        // A target equal to the clip's own file sets no destination but still forbids replacing,
        // so a name in the pool's audio folder is chosen further down.
        if (!target->isEqual(path))
            destination.reset(static_cast<FNPath*>(target->clone()));
        options |= kFlattenNewFile;
    }

    bool replace = false;
    if (!(options & kFlattenNewFile)) {
        Questions& remembered = questions();
        if (isWritable(path)) {
            if (interactive) {
                const int32_t answer =
                    ask(dialogs::AlertKind::caution, "Replace original or create new file?", {"Replace", "New File", "Cancel"})
                        .button;
                if (answer == 1)
                    replace = true;
                else if (answer == 2)
                    options |= kFlattenNewFile;
                else
                    return false;
            } else {
                // Without a user to ask, a writable file of the clip's own is replaced.
                replace = true;
            }
        } else if (remembered.flattenDoNotAsk && !remembered.replaceWithoutAsking && remembered.flattenLastAnswer == 2) {
            // The remembered "New File" is applied before the write protection is touched.
            options |= kFlattenNewFile;
        } else if (!setWritable(path, true)) {
            // Protection that cannot be lifted leaves only a new file, and no question is asked.
            options |= kFlattenNewFile;
        } else {
            // The protection is lifted from here on. Each answer other than Replace has to put it
            // back, which happens once below, before the answers part.
            int32_t answer = 0;
            if (remembered.replaceWithoutAsking) {
                answer = 1;
            } else if (remembered.flattenDoNotAsk) {
                answer = remembered.flattenLastAnswer;
            } else {
                const dialogs::AlertAnswer asked =
                    ask(dialogs::AlertKind::caution, "The file is write protected! Do you want to replace it anyway?",
                        {"Replace", "New File", "Cancel"}, true);
                answer = asked.button;
                if (asked.checked)
                    remembered.flattenDoNotAsk = true;
                remembered.flattenLastAnswer = answer;
            }
            if (answer != 1)
                setWritable(path, false);
            if (answer == 1) {
                replace = true;
            } else if (answer == 2) {
                options |= kFlattenNewFile;
            } else {
                // Cancel, or an alert closed without an answer: nothing is written.
                if (answer == 3)
                    remembered.flattenDoNotAsk = false;
                return false;
            }
        }
    }

    // Only reached without a usable target. A different target has set the destination already and
    // skips this question.
    if (!replace && !destination) {
        if (interactive &&
            ask(dialogs::AlertKind::caution, "Are you sure? You can not undo this!", {"Sure", "Cancel"}).button != 1)
            return false;
        // The new file goes to the pool's audio folder: a clip without a pool needs a
        // target, and none is made up for it.
        FNPath* folder = pool ? pool->makeAudioFolderPath() : nullptr;
        if (!folder)
            return false;
        destination.reset(new FNPath(path->getName(), *folder, kPathFile));
        folder->release();
        destination->setFileType(path->getFileType());
        destination->addExtension(true);
        // The name must be free, as createTarget refuses a file that exists.
        if (FNFileSystem::getNativeFileSystem().exists(destination.get()))
            destination->makeUniqueName();
    }

    // One unsaved processed file that nothing else holds is moved, not copied.
    AudioCluster* newAudio = nullptr;
    if (audio_->countSegments() == 1) {
        AClusterSegment* segment = audio_->getSegmentAt(0);
        AudioStream* stream = segment ? segment->getStream() : nullptr;
        AudioFile* file = stream ? stream->asAudioFile() : nullptr;
        FNPath* from = nativePathOf(file);
        // A count of one means that only this clip's cluster holds the file, so moving it takes it
        // from nobody else.
        if (file && from && file->getRetainCount() == 1 && file->isFresh()) {
            Ref<FNPath> to(destination ? static_cast<FNPath*>(destination->clone()) : static_cast<FNPath*>(path->clone()));
            // When replacing, the file first goes to a free name beside the original; the rename
            // further down puts it in place, just as for a copied file.
            if (!destination)
                to->makeUniqueName();
            // The file is closed completely before it changes its name on disk.
            while (file->getOpenCount() > 0)
                file->close();
            PPool::suspendAudioDevice();
            const bool moved = FNFileSystem::getNativeFileSystem().moveFile(from, to.get(), false);
            PPool::resumeAudioDevice();
            if (moved) {
                newAudio = new AudioCluster(static_cast<FPath*>(to.get()));
                if (AClusterSegment* kept = newAudio->getSegmentAt(0)) {
                    // The segment may use only part of the file. A cluster made from the path
                    // alone does not know that part, so offset and length are carried over.
                    kept->setOffset(segment->getOffset());
                    kept->storeLength(segment->getLength());
                }
            }
        }
    }
    // Also the way out when the move failed. A null target makes writeToFile create a numbered
    // sibling for the later rename; in every other case the destination is set by now.
    if (!newAudio)
        newAudio = writeToFile(replace ? nullptr : destination.get(), true, progress);
    if (!newAudio)
        return false;

    // The edits are dropped only now that the new audio exists; before this point a failure leaves
    // them usable.
    clearEditHistory();
    audio_->setDetached(true);
    bool replacedOld = false;
    // Only the replacement of the file pauses the audio device; every pause is ended once.
    bool paused = false;
    if (replace) {
        // Copied audio on the clipboard may still refer to the file that is about to be replaced.
        // A new file leaves the old one in place, so the other branch does not need this.
        UClipboard::getClipboard().removeAllIfHolding("AudioCluster");
        // path comes from audio_, which is released below, so the rename works on a clone.
        Ref<FNPath> oldFile(static_cast<FNPath*>(path->clone()));
        FNPath* newFile = nativePathOf(newAudio->getSingleAudioFile());
        // Cloned for the same reason: the new cluster is released after the rename and a second
        // one is opened under the old name.
        Ref<FNPath> written(newFile ? static_cast<FNPath*>(newFile->clone()) : nullptr);
        PPool::suspendAudioDevice();
        paused = true;
        audio_->release();
        audio_ = nullptr;
        // The complete new file takes the old one's place in one step; should that fail,
        // the clip keeps the new file under its own name and the old one stays.
        if (renameOver(written.get(), oldFile.get())) {
            newAudio->release();
            newAudio = new AudioCluster(static_cast<FPath*>(oldFile.get()));
            replacedOld = true;
        }
        audio_ = newAudio;
        PMediaDescriptor::setPath(audio_->getPath(), 0);
    } else {
        // The old file stays on disk here. The clip only changes its path and is marked as
        // flattened.
        PMediaDescriptor::setPath(newAudio->getPath(), 0);
        setMediaFlags(kFlattened, true);
        audio_->release();
        audio_ = newAudio;
    }
    if (paused)
        PPool::resumeAudioDevice();

    if (image_ && image_->getData() && image_->isBusy()) {
        // The image's worker reads the old audio now: a new image over the new audio, built
        // when it is drawn; the old one goes when its job lets go of it.
        auto* image = new PAudioImage(audio_);
        if (FNPath* imageFile = getImageFilePath()) {
            image->getData()->setFilePath(imageFile);
            imageFile->release();
        }
        holdImage(image);
    } else if (image_ && image_->getData()) {
        AudioImage* old = image_->getData();
        // A finished image is succeeded by a new one made with the old one at hand; an unfinished
        // one that is not busy is kept and pointed at the new audio.
        if (!old->isIncomplete()) {
            auto* image = new PAudioImage(audio_, image_, 0, -1);
            FNPath* oldImageFile = old->getFilePath();
            // The image file goes only if its audio was replaced. It goes before the new image is
            // saved, because both can have the same path when the audio keeps its name.
            if (replacedOld && oldImageFile)
                FNFileSystem::getNativeFileSystem().removeFile(oldImageFile);
            if (FNPath* imageFile = getImageFilePath()) {
                image->getData()->setFilePath(imageFile);
                imageFile->release();
                image->getData()->save();
            }
            holdImage(image);
        } else {
            old->setStream(audio_);
        }
    }

    AudioFile* file = getFirstAudioFile();
    // The file's loops are rebuilt from the clip's loop markers, but only if the file has loops
    // and both markers have a position. Three loops in the file end up as one from left to right.
    const int64_t left = getMarkerPosition(kLoopLeft);
    const int64_t right = getMarkerPosition(kLoopRight);
    if (file && file->ensureFormat() && file->hasLoops() && left >= 0 && right >= 0) {
        // Removing index 0 moves the rest down; the loop also stops if a removal is refused.
        while (file->getLoopCount() > 0 && file->removeLoop(0)) {
        }
        if (file->addLoop(left, right))
            file->flushHeader(false);
    }
    if (MRoot* root = getRoot())
        root->setModified();
    changed(1);
    if (!unique && interactive && pool)
        pool->renumberVersions();
    return true;
}

// --- Minimizing ------------------------------------------------------------------------------

struct PAudioClip::MinimizedAudio {
    // First frame used, in the old audio. The range covers first up to but not including end, so
    // end - first is its length.
    struct Range {
        int64_t first;
        int64_t end;
        // Where the range starts in the new file. It is zero in the plan and filled in while
        // writing; first - newFirst is how far its events move.
        int64_t newFirst;
    };
    std::vector<Range> ranges;
    int64_t gap = 0;
    // Frames of all ranges plus the gaps between them, compared with the clip's length and used as
    // the progress maximum.
    int64_t total = 0;
    AudioCluster* audio = nullptr;        // the written file, counted
    const AudioCluster* source = nullptr; // the audio it was cut from, not counted
};

// Plans, writes and adopts in one go. With testOnly it stops after the plan and just tells whether
// the file would get shorter, without questions or writing.
bool PAudioClip::minimizeFile(bool testOnly, ProgressForwarder* progress, FNPath* target, FNPath* projectFolder)
{
    MinimizedAudio plan;
    if (!planMinimize(testOnly, target, plan))
        return false;
    if (testOnly)
        return true;
    if (!writeMinimizedAudio(plan, progress, target))
        return false;
    adoptMinimized(plan, target != nullptr, projectFolder);
    return true;
}

// Does the writing without changing the clip. The result belongs to the caller, who must hand it
// to takeMinimized or dropMinimized; both delete it.
PAudioClip::MinimizedAudio* PAudioClip::writeMinimized(ProgressForwarder* progress, FNPath* target)
{
    if (!target)
        return nullptr;
    auto* plan = new MinimizedAudio;
    // Plain deletion is enough here, because a failed write has already discarded its own file and
    // left plan->audio null.
    if (!planMinimize(false, target, *plan) || !writeMinimizedAudio(*plan, progress, target)) {
        delete plan;
        return nullptr;
    }
    plan->source = audio_;
    return plan;
}

// Uses up the plan whatever it returns; the caller must not touch it afterwards.
bool PAudioClip::takeMinimized(MinimizedAudio* written, FNPath* projectFolder)
{
    if (!written)
        return false;
    // Cut from other audio than the clip now plays, the ranges would name the wrong frames.
    const bool ok = written->audio && written->source == audio_;
    if (ok) {
        adoptMinimized(*written, true, projectFolder);
        // With audio still set, dropMinimized would delete the file the clip now plays.
        written->audio = nullptr;
    }
    dropMinimized(written);
    return ok;
}

void PAudioClip::dropMinimized(MinimizedAudio* written)
{
    if (!written)
        return;
    discard(written->audio);
    delete written;
}

bool PAudioClip::planMinimize(bool testOnly, FNPath* target, MinimizedAudio& plan)
{
    PPool* pool = getOwner();
    // The events that show the clip are its user events (the count of users follows the
    // nodes, not every event).
    if (!audio_ || !pool || !getRoot() || getUserEvents().empty() || (!pool->isFileUnique(this) && !target) ||
        getDomain().getId() != kDomainSamples)
        return false;
    FNPath* ownFile = nativePathOf(getFirstAudioFile());
    if (!ownFile)
        return false;
    // Only a run that replaces the clip's own file needs it writable; a test or a target leaves
    // the protection alone.
    if (!testOnly && !target && !isWritable(ownFile)) {
        if (!setWritable(ownFile, true)) {
            note("The file is write protected and cannot be replaced!");
            return false;
        }
        if (!questions().replaceWithoutAsking) {
            const dialogs::AlertAnswer answer = ask(dialogs::AlertKind::caution,
                                                    "The file is write protected! Do you want to replace it anyway?",
                                                    {"Replace", "Cancel"}, true);
            if (answer.button != 1) {
                setWritable(ownFile, false);
                return false;
            }
            if (answer.checked)
                questions().replaceWithoutAsking = true;
        }
    }

    // The ranges the project's events use, sorted by first frame.
    std::vector<MinimizedAudio::Range>& ranges = plan.ranges;
    for (MEvent* event : getUserEvents()) {
        if (!event || !event->isAttached())
            continue;
        const double offset = event->getOffset();
        // The extra frame covers fractions: offset 100.7 and length 50 give first 100 and end 151,
        // that is frames 100 to 150.
        const MinimizedAudio::Range range{int64_t(std::trunc(offset)), int64_t(std::trunc(offset + event->getLength() + 1.0)), 0};
        bool duplicate = false;
        auto at = ranges.begin();
        // Searches from the back for the last range that starts earlier; base() is the place right
        // after it. With starts 0, 100 and 300, a start of 200 goes in before 300. Events using
        // identical ranges add only one.
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
            if (r->first == range.first && r->end == range.end) {
                duplicate = true;
                break;
            }
            if (r->first < range.first) {
                at = r.base();
                break;
            }
        }
        if (!duplicate)
            ranges.insert(at, range);
    }
    // Overlapping or touching ranges become one.
    for (size_t i = 0; i < ranges.size(); ++i) {
        // A range that has grown may reach one it was compared with before, so the scan starts
        // over after each merge.
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t j = i + 1; j < ranges.size(); ++j) {
                MinimizedAudio::Range& a = ranges[i];
                const MinimizedAudio::Range& b = ranges[j];
                const bool overlaps = !(a.end < b.first || b.end < a.first);
                // End 100 and first 101 are merged, end 100 and first 102 are not. Afterwards no
                // event offset can match two ranges.
                const bool touches = a.end == b.first - 1 || a.first - 1 == b.end;
                if (overlaps || touches) {
                    a.first = std::min(a.first, b.first);
                    a.end = std::max(a.end, b.end);
                    // Erasing invalidates the references a and b, so the inner loop is left at
                    // once.
                    ranges.erase(ranges.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    // Every event was detached. Leaving here also keeps ranges.size() - 1 below from wrapping
    // around.
    if (ranges.empty())
        return false;
    // A twentieth of a second in frames of the clip's domain, 2400 at a rate of 48000.
    const int64_t gap = int64_t(std::trunc(TTimeDomain(kDomainSeconds).convertValue(0.05, getDomain())));
    int64_t total = gap * int64_t(ranges.size() - 1);
    for (const MinimizedAudio::Range& range : ranges)
        total += range.end - range.first;
    plan.gap = gap;
    plan.total = total;
    // Equal length counts as no gain, so minimizing goes ahead only when it saves at least one
    // frame.
    return total < getLength();
}

bool PAudioClip::writeMinimizedAudio(MinimizedAudio& plan, ProgressForwarder* progress, FNPath* target)
{
    std::vector<MinimizedAudio::Range>& ranges = plan.ranges;
    const int64_t gap = plan.gap;
    const int64_t total = plan.total;
    AudioAccessor reader(audio_, 0, 0);
    if (!reader.isOpen())
        return false;
    AudioFile* firstFile = getFirstAudioFile();
    AudioCluster* destination = target ? createTarget(target, *firstFile) : audio_->createNumberedSibling(nullptr);
    if (!destination)
        return false;
    // Unsigned 8-bit samples rest at the middle value 0x80; zero bytes would be full negative
    // level there.
    const uint8_t silence = reader.getSampleType() == kSampleUnsigned && reader.getBitsPerSample() == 8 ? 0x80 : 0;
    const int64_t frameBytes = std::max<int64_t>(reader.getBytesPerFrame(), 1);
    std::vector<uint8_t> block(size_t(kMinimizeBlockFrames * frameBytes));
    std::vector<uint8_t> gapBlock(size_t(std::max<int64_t>(gap, 0) * frameBytes), silence);
    bool ok = true;
    {
        AudioAccessor writer(destination, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
        ok = writer.isOpen();
        RunProgress run(progress, total);
        int64_t written = 0;
        for (size_t i = 0; ok && i < ranges.size(); ++i) {
            MinimizedAudio::Range& range = ranges[i];
            // With ranges 1000 to 3000 and 10000 to 12000 and a gap of 2400, newFirst is 0 and
            // then 2000 + 2400 = 4400.
            range.newFirst = written;
            reader.setPosition(range.first);
            // A range that reaches past the audio ends with it.
            const int64_t end = std::min(range.end, getLength());
            for (int64_t at = range.first; ok && at < end;) {
                const int64_t got = reader.readFrames(std::min(kMinimizeBlockFrames, end - at), block.data());
                if (got <= 0 || run.aborted() || writer.writeFrames(got, block.data(), false) <= 0) {
                    ok = false;
                    break;
                }
                at += got;
                written += got;
                run.report(written);
            }
            // Silence goes between ranges only, matching the count of gaps in the total.
            if (ok && i + 1 < ranges.size() && gap > 0) {
                if (writer.writeFrames(gap, gapBlock.data(), false) <= 0)
                    ok = false;
                written += gap;
            }
            // What lies past the audio still counts, so the shifts match the ranges.
            written += range.end - end;
        }
    }
    if (AudioFile* file = destination->getSingleAudioFile()) {
        while (file->getOpenCount() > 0)
            file->close();
        ok = ok && !file->hasWriteFailed();
    }
    if (!ok) {
        discard(destination);
        return false;
    }
    // The plan takes over the counted cluster only after a complete write.
    plan.audio = destination;
    return true;
}

// Swaps the written audio in and brings everything that names old frames in line with it. It has
// no way to fail, so it must run only after a successful write.
void PAudioClip::adoptMinimized(MinimizedAudio& plan, bool toTarget, FNPath* projectFolder)
{
    AudioCluster* destination = plan.audio;
    plan.audio = nullptr;
    const std::vector<MinimizedAudio::Range>& ranges = plan.ranges;
    FNPath* ownFile = nativePathOf(getFirstAudioFile());
    dropImage();
    if (!toTarget) {
        // The pause lasts until the events, markers and image fit the new file, so the matching
        // resume is near the end under the same condition.
        PPool::suspendAudioDevice();
        audio_->setDetached(true);
        // Both paths belong to clusters released just below, and the rename still needs them.
        ownFile->retain();
        FNPath* newFile = nativePathOf(destination->getSingleAudioFile());
        if (newFile)
            newFile->retain();
        audio_->release();
        audio_ = nullptr;
        // Both clusters are let go before the rename; the clip gets a fresh one over whichever
        // name the file ends up with.
        destination->release();
        // The complete new file takes the old one's place in one step; should that fail,
        // the clip uses the new file under its own name and the old one stays.
        if (renameOver(newFile, ownFile))
            audio_ = new AudioCluster(static_cast<FPath*>(ownFile));
        else
            audio_ = new AudioCluster(static_cast<FPath*>(newFile));
        ownFile->release();
        if (newFile)
            newFile->release();
    } else {
        audio_->release();
        // The plan's count passes to the clip, so nothing is retained.
        audio_ = destination;
    }

    for (MEvent* event : getUserEvents()) {
        if (!event || !event->isAttached())
            continue;
        // Truncated as in the plan, so an event's offset falls into the range built from it.
        const int64_t offset = int64_t(std::trunc(event->getOffset()));
        for (const MinimizedAudio::Range& range : ranges) {
            if (offset < range.first || offset > range.end)
                continue;
            if (const int64_t shift = range.first - range.newFirst; shift != 0) {
                // Only whole frames are taken off, so the fraction survives: with a range moved
                // from 10000 to 4400, offset 10250.5 becomes 4650.5.
                event->setOffset(event->getOffset() - double(shift));
                if (event->isA("MAudioEvent") && clipOffsetHook())
                    clipOffsetHook()(event);
            }
            break;
        }
    }
    UClipboard::getClipboard().removeAllIfHolding("AudioCluster");
    // Recorded actions may hold offsets from before the shift, so the undo list is emptied instead
    // of replayed on the new file.
    if (MRoot* root = getRoot(); root && root->getActionProcessor())
        root->getActionProcessor()->clear();
    clearEditHistory();
    // Markers, regions and hitpoints named frames of the old file.
    auto* events = new MListAccessor(this, kUnlocked);
    events->first();
    // The loop has no step of its own: it relies on remove leaving the accessor at the next event.
    // The removed event's count is then given up here.
    while (MEvent* event = events->current()) {
        events->remove(event);
        event->release();
    }
    events->release();

    FNPath* imageFolder = getImageFolder(projectFolder);
    // Without a folder for image files the image lives in memory only and is not saved below.
    auto* image = new PAudioImage(audio_, nullptr, imageFolder ? 0u : uint32_t(PAudioImage::kMemoryOnly));
    if (imageFolder) {
        if (FNPath* imagePath = AudioImage::makeFilePath(audio_, imageFolder, nullptr)) {
            image->getData()->setFilePath(imagePath);
            imagePath->release();
        }
        // From here on imageFolder is only tested for null, not used.
        imageFolder->release();
    }
    holdImage(image);
    if (image_->getData()) {
        image_->getData()->build(0, 0, true);
        if (imageFolder)
            image_->getData()->save();
    }
    PMediaDescriptor::setPath(audio_->getPath(), 0);
    if (!toTarget)
        PPool::resumeAudioDevice();
    setChangeFlags(0xFFFFFFFFu);
    changed(1);
}

} // namespace lumetra
