// "Conform Files" and "Convert Files": audio clips of the pool converted into new files
// by the conversion core, which then replace the clips' files on disk, replace them in
// the pool only, or become clips of their own.
#include "audio/files/streams/AudioFile.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "model/ConversionCore.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolSupport.h"
#include "model/PPoolImportOptions.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace lumetra {

using pool_detail::Ref;

namespace {

// Converts audio clips to another sample rate, bit depth, channel count or file type and puts the
// results in use. Both commands take the same path: gather usable clips, stop if a file is
// missing, keep those that differ from the wanted format, check disk space, ask the user, then
// convert clip by clip. Conforming converts everything first and swaps files afterwards, so an
// abort leaves the clips as they were. Converting swaps each clip right after its own conversion,
// so an abort keeps what is already finished. Where a source file itself is to be replaced, both
// go through replaceSource.
bool systemRename(const char* from, const char* to) { return std::rename(from, to) == 0; }
// Never null, since setRenameForTesting puts systemRename back when given null; replaceSource can
// therefore call it unchecked.
PPool::RenameFunction gRename = &systemRename;

// The progress of one run: a step per clip for several clips, the clip's name in the
// title for one.
class RunProgress {
public:
    // The list must not be empty: with a count of one or less the title is taken from
    // clips.front(). Both callers return before this point when no clip is left.
    explicit RunProgress(const std::vector<PMediaDescriptor*>& clips) : count_(clips.size())
    {
        dialogs::ProgressRequest request;
        request.abortable = true;
        request.timeEstimate = true;
        request.multiStep = count_ > 1;
        request.title = count_ > 1 ? tr("Converting files...")
                                   : std::string(tr("Converting file: ")) + clips.front()->getName().text();
        dialogs::progressBackend().begin(request);
    }
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;
    // Pairs with begin() in the constructor, and copying is disabled so that it runs once per run.
    // Callers keep the object in an inner scope so that the display is gone before the final
    // alerts appear.
    ~RunProgress() { dialogs::progressBackend().end(); }

    // Names the clip in the display and returns the callback that the conversion reports to. The
    // callback captures this object, so it must not be used after the RunProgress is gone.
    ConversionCore::Progress clip(PMediaDescriptor* clip)
    {
        dialogs::ProgressBackend& display = dialogs::progressBackend();
        const bool steps = count_ > 1;
        steps ? display.setStepText(clip->getName().text()) : display.setText(clip->getName().text());
        return [steps, this](int64_t done, int64_t total) {
            // A total of zero or less counts as finished, which also avoids a division by zero.
            const double fraction = total > 0 ? double(done) / double(total) : 1.0;
            steps ? dialogs::progressBackend().setStepFraction(fraction) : dialogs::progressBackend().setFraction(fraction);
            // Once an abort has been seen it sticks, so later calls keep returning false even if
            // the display no longer reports it.
            aborted_ = aborted_ || dialogs::progressBackend().aborted();
            return !aborted_;
        };
    }
    // Counts a clip as dealt with, whether it was converted or failed, so the bar still reaches
    // the end. With several clips it drives the main bar, for example 2 of 4 gives 0.5, while the
    // callback moves the step bar. With a single clip the callback drives the main bar itself and
    // nothing is set here.
    void advance()
    {
        ++done_;
        if (count_ > 1)
            dialogs::progressBackend().setFraction(double(done_) / double(count_));
    }
    bool aborted() const { return aborted_; }

private:
    size_t count_;
    size_t done_ = 0;
    bool aborted_ = false;
};

// A pause of the audio device for the scope.
class DeviceSuspension {
public:
    // With false both constructor and destructor do nothing, so a caller can declare the pause
    // unconditionally and decide by the argument.
    explicit DeviceSuspension(bool on) : on_(on)
    {
        if (on_)
            PPool::suspendAudioDevice();
    }
    DeviceSuspension(const DeviceSuspension&) = delete;
    DeviceSuspension& operator=(const DeviceSuspension&) = delete;
    ~DeviceSuspension()
    {
        if (on_)
            PPool::resumeAudioDevice();
    }

private:
    bool on_;
};

// Returns the part before the last slash, without the slash: "/p/Audio/a.wav" gives "/p/Audio".
std::string folderText(const FNPath& path)
{
    std::string text = path.nativePath();
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

// Compares without regard to ASCII case, so "/p/A.WAV" and "/p/a.wav" count as one path. The sizes
// are compared first because std::equal reads as many characters from b as a has.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for negative values, which bytes
               // above 127 become where char is signed.
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

} // namespace

// The two alerts are independent and both can appear in one run. The converted count only chooses
// the wording: some files failed, or nothing succeeded at all.
void PPool::reportConversionFailures(size_t failed, size_t converted, size_t unreplaced)
{
    if (failed > 0)
        alert(false, converted > 0 ? "Error: Some files could not be converted!" : "Conversion failed!", {"OK"});
    if (unreplaced > 0)
        alert(false, "Error: Some files could not be replaced!", {"OK"});
}

void PPool::setRenameForTesting(RenameFunction rename) { gRename = rename ? rename : &systemRename; }

// Does nothing without a studio or an audio device, so conversion also works where no device
// exists.
void PPool::suspendAudioDevice()
{
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* device = studio->findDeviceOfClass("PAudioDevice"))
            device->suspend(false);
}

void PPool::resumeAudioDevice()
{
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* device = studio->findDeviceOfClass("PAudioDevice"))
            device->resume(false);
}

// A null or empty list means the whole pool, so a caller with an empty selection of its own must
// return before calling. Results are appended to clips without clearing it. Clips that pass have
// audio media, which the conversion loops rely on when they call getAudioMedia() without a check.
void PPool::collectCandidateClips(const std::vector<PMediaDescriptor*>* items, std::vector<PMediaDescriptor*>& clips)
{
    std::vector<PMediaDescriptor*> all;
    if (items && !items->empty())
        all = *items;
    else
        collectMedia(all);
    for (PMediaDescriptor* item : all)
        if (item && item->isA("PAudioClip") && item->getAudioMedia() &&
            item->getFileStatus() == PMediaDescriptor::kStatusPresent)
            clips.push_back(item);
}

// Returns true when the calling command must end, with its return value in result; on false,
// result is left untouched. One missing file among the clips stops the whole command.
bool PPool::stopForMissingFiles(const std::vector<PMediaDescriptor*>& clips, bool& result)
{
    std::vector<FNPath*> missing;
    collectMissingFiles(&missing);
    bool any = false;
    for (PMediaDescriptor* clip : clips) {
        FPath* file = clip->getFile(0);
        for (FNPath* path : missing)
            any = any || (file && file->isEqual(path));
    }
    // The collected paths carry references that belong to this function, so they are released on
    // both outcomes, after the last comparison.
    for (FNPath* path : missing)
        path->release();
    if (!any)
        return false;
    const int32_t answer = alert(false, "There are missing files!", {"Find", "Cancel"});
    // Answers count from 1 in button order, so 1 is "Find". The command ends even after a search
    // and has to be started again to convert.
    result = answer == 1 ? checkFiles(true, false) : false;
    return true;
}

// Returns 0 when the new file has taken the source's place, 1 when the clip uses the new file but
// the source could not be replaced, and -1 when the media refused the file, which is then deleted.
// The caller keeps its own reference to file in all three cases. The source path must be a copy,
// since it is still read after the clip has switched files.
int32_t PPool::replaceSource(PMediaDescriptor* clip, AudioFile* file, FNPath* source)
{
    PAudioMedia* media = clip->getAudioMedia();
    if (!media || !media->replaceFile(file, 1)) {
        file->closeAndDelete();
        return -1;
    }
    // From here on the clip plays the new file, which exists under its own name; the
    // source is replaced only by a rename that either happens whole or not at all.
    auto* written = dynamic_cast<FNPath*>(file->getPath());
    if (!written || !source)
        return 1;
    // The final name joins the source's base name with the new file's extension. If a.wav was
    // converted into "a 2.wav", the result is a.wav again and the rename goes over the source. If
    // it was converted into a.aif, the name already fits, no rename happens, and a.wav is removed
    // at the end.
    CmStr base, extension;
    source->getBaseName(base);
    std::string finalName = base.text();
    if (written->getExtension(extension))
        finalName += std::string(".") + extension.text();
    const std::string finalText = folderText(*source) + "/" + finalName;
    const std::string writtenText = written->nativePath();
    const std::string sourceText = source->nativePath();
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!sameText(finalText, writtenText)) {
        Ref<FNPath> target(new FNPath(finalText.c_str(), kPathFile));
        // Over the source itself, never over another file.
        if (!sameText(finalText, sourceText) && files.exists(target.get()))
            return 1;
        // On failure the clip simply stays on the new file under the name it was written with, so
        // its path remains valid.
        if (!gRename(writtenText.c_str(), finalText.c_str()))
            return 1;
        // The file object and the clip both store the path, and both change only once the rename
        // has succeeded.
        file->setPath(target.get());
        clip->setPath(target.get(), 0);
    }
    // The old file under another name (another extension) is what is left of the source.
    if (!sameText(finalText, sourceText) && files.exists(source))
        files.removeFile(source);
    return 0;
}

// ---------------------------------------------------------------- Conform Files

bool PPool::conformFiles(const std::vector<PMediaDescriptor*>* items, bool withBitDepth)
{
    if (!root_)
        return false;
    std::vector<PMediaDescriptor*> candidates;
    collectCandidateClips(items, candidates);
    if (candidates.empty()) {
        alert(false, "There are no files for converting!", {"OK"});
        return true;
    }
    bool answer = false;
    if (stopForMissingFiles(candidates, answer))
        return answer;
    const double rate = double(root_->getSampleRate());
    const int32_t depth = int32_t(root_->getRecordBits());
    // Converted files go into the audio folder; without one there is nowhere to put them.
    Ref<FNPath> folder(makeAudioFolderPath());
    if (!folder) {
        if (!getFolderPath())
            alert(false, "Could not create audio directory!", {"OK"});
        return false;
    }
    std::vector<PMediaDescriptor*> clips;
    bool edited = false, inFolder = false;
    for (PMediaDescriptor* clip : candidates) {
        // The rate must match exactly, but the depth is only ever raised. In a project with 48000
        // Hz and 24 bits, a 48000 Hz clip with 16 bits is converted, while one with 32 bits is
        // left alone.
        const bool rateDiffers = rate > 0 && rate != clip->getSampleRate();
        const bool deeper = withBitDepth && depth > clip->getBitsPerSample();
        if (!rateDiffers && !deeper)
            continue;
        clips.push_back(clip);
        edited = edited || clip->isEdited();
        // The question about keeping sources is asked only if at least one of them lies in the
        // pool's audio folder.
        inFolder = inFolder || liesInFolder(clip->getFile(0), *folder);
    }
    if (clips.empty()) {
        alert(false, "Files are conform!", {"OK"});
        return true;
    }
    if (!hasSpaceFor(clips, rate, withBitDepth ? depth : -1, false)) {
        alert(false, "Not enough space on disk available for converting!", {"OK"});
        return false;
    }
    if (edited && alert(true,
                      "This operation will remove offline process histories.\nAll edits will be frozen!",
                      {"Proceed", "Cancel"}) != 1)
        return false;
    bool deleteSources = false;
    if (inFolder) {
        const int32_t keep = alert(true, "Do you want to keep the source files in the pool directory?",
                                 {"Keep", "Replace", "Cancel"});
        // Any answer but Keep or Replace cancels, before anything has been written.
        if (keep != 1 && keep != 2)
            return false;
        if (keep == 2) {
            if (alert(false, "Warning: You can not undo this!", {"Proceed", "Cancel"}) != 1)
                return false;
            deleteSources = true;
        }
    }

    // Each entry owns one reference to its file, handed over by target.release(). Both the abort
    // path and the swap loop below must release it.
    std::vector<std::pair<PMediaDescriptor*, AudioFile*>> converted;
    size_t failed = 0;
    bool aborted = false;
    {
        RunProgress progress(clips);
        for (PMediaDescriptor* clip : clips) {
            FPath* file = clip->getFile(0);
            AudioStream* source = clip->getAudioMedia()->getAudioStream();
            Ref<FNPath> path(new FNPath(file->getName(), *folder, kPathFile));
            path->setFileType(file->getFileType());
            // The name is made unique before the target is created, because the source may lie in
            // this folder under the same name. A clip without a stream or a free name counts as
            // failed and the others go on.
            if (!source || !path->makeUniqueName()) {
                ++failed;
                progress.advance();
                continue;
            }
            AudioTargetFormat format;
            format.sampleRate = rate > 0 ? rate : -1.0;
            if (withBitDepth && depth > clip->getBitsPerSample())
                format.bits = depth;
            Ref<AudioFile> target(ConversionCore::makeTarget(*source, path.get(), format));
            const auto result = ConversionCore::convert(*source, *target, clip->getLength(), progress.clip(clip));
            if (result == ConversionCore::Result::done)
                converted.emplace_back(clip, target.release());
            else
                ++failed;
            progress.advance();
            if (result == ConversionCore::Result::aborted) {
                aborted = true;
                break;
            }
        }
    }
    // No clip has been switched yet, so deleting the finished files is enough to restore the state
    // before the run.
    if (aborted) {
        for (auto& [clip, file] : converted) {
            file->closeAndDelete();
            file->release();
        }
        return false;
    }
    size_t unreplaced = 0;
    {
        // Playback is interrupted only for the swaps; the long conversion has already run with the
        // device active.
        DeviceSuspension pause(true);
        for (auto& [clip, file] : converted) {
            auto* source = dynamic_cast<FNPath*>(clip->getFile(0));
            // Copied before the swap, because the clip's own path may change while replaceSource
            // still needs the old location.
            Ref<FNPath> sourcePath(source ? static_cast<FNPath*>(source->clone()) : nullptr);
            // Checked for each clip, even after the user chose Replace: a source outside the audio
            // folder or shared with another clip stays on disk, and the clip merely switches to
            // the new file.
            if (deleteSources && isOnlyUserOfFile(clip) && source && liesInFolder(source, *folder)) {
                // Both 1 and -1 count as unreplaced, since the source is still there in either
                // case.
                unreplaced += replaceSource(clip, file, sourcePath.get()) != 0 ? 1 : 0;
            } else if (!clip->getAudioMedia()->replaceFile(file, 1)) {
                file->closeAndDelete();
                ++unreplaced;
            }
            file->release();
        }
    }
    reportConversionFailures(failed, converted.size(), unreplaced);
    return true;
}

// Returns true when there is nothing to do or the user declines, so that a "No" is not taken for a
// failure.
bool PPool::offerConformAfterRateChange()
{
    if (!root_)
        return true;
    std::vector<FNPath*> missing;
    collectMissingFiles(&missing);
    std::vector<PMediaDescriptor*> all, clips;
    collectMedia(all);
    const double rate = double(root_->getSampleRate());
    for (PMediaDescriptor* item : all) {
        if (!item->isA("PAudioClip") || item->getSampleRate() == rate)
            continue;
        FPath* file = item->getFile(0);
        const bool isMissing =
            !file || std::any_of(missing.begin(), missing.end(), [file](FNPath* path) { return file->isEqual(path); });
        // Clips with missing files are left out here, as a single one would make conformFiles stop
        // for all of them.
        if (!isMissing)
            clips.push_back(item);
    }
    for (FNPath* path : missing)
        path->release();
    // This return is needed as well as convenient: conformFiles would take an empty list for the
    // whole pool.
    if (clips.empty())
        return true;
    if (alert(true, "Convert audio files to new rate?", {"Convert", "No"}) != 1)
        return true;
    return conformFiles(&clips, false);
}

// ---------------------------------------------------------------- Convert Files

bool PPool::convertFiles(const std::vector<PMediaDescriptor*>* items)
{
    std::vector<PMediaDescriptor*> candidates;
    collectCandidateClips(items, candidates);
    if (candidates.empty()) {
        alert(false, "There is no file to convert!", {"OK"});
        return true;
    }
    bool answer = false;
    if (stopForMissingFiles(candidates, answer))
        return answer;

    // Values of zero or less, and a null type, mean that the property is to stay as it is.
    double rate = -1.0;
    int32_t width = -1, channels = -1, replace = PPoolConvertOptionsDialog::kNewFiles;
    const FFileType* type = nullptr;
    // Declared outside the dialog's scope and filled by copy, so that type still points to a
    // living object after the dialog is destroyed.
    FFileType chosenType;
    {
        PPoolConvertOptionsDialog dialog;
        dialog.runModal();
        if (dialog.isCancelled())
            return false;
        rate = dialog.getSampleRate();
        width = dialog.getSampleWidth();
        channels = dialog.getChannels();
        replace = dialog.getReplaceOption();
        const int32_t format = dialog.getFileFormat();
        // A negative or too large index means that no file type was chosen.
        if (format >= 0 && size_t(format) < dialog.getFileTypes().size()) {
            chosenType = dialog.getFileTypes()[size_t(format)];
            type = &chosenType;
        }
    }
    if (rate <= 0 && width <= 0 && channels <= 0 && !type)
        return false;

    std::vector<PMediaDescriptor*> clips;
    bool edited = false;
    for (PMediaDescriptor* clip : candidates) {
        FPath* file = clip->getFile(0);
        const bool typeDiffers =
            type && std::string(file->getFileType().getDescription()) != std::string(type->getDescription());
        // One wanted property that differs is enough. For a 44100 Hz clip with 16 bits and a
        // request for 44100 Hz and 24 bits, only the width differs, and later only format.bits is
        // set.
        const bool differs = typeDiffers || (channels > 0 && channels != clip->getChannelCount()) ||
                             (width > 0 && width != clip->getBitsPerSample()) ||
                             (rate > 0 && rate != clip->getSampleRate());
        if (!differs)
            continue;
        if (replace == PPoolConvertOptionsDialog::kReplaceFiles && !isOnlyUserOfFile(clip)) {
            const int32_t choice = alert(false,
                                       "A file can not be replaced if it has multiple edit versions!\nInstead, new "
                                       "files can be created and replaced in the pool!",
                                       {"Cancel", "Create New"});
            if (choice != 2)
                return false;
            // Applies to the whole run, including clips already collected, and since replace has
            // changed the question is not asked again.
            replace = PPoolConvertOptionsDialog::kNewAndReplaceInPool;
        }
        edited = edited || clip->isEdited();
        clips.push_back(clip);
    }
    if (clips.empty()) {
        alert(false, "All files have the specified attributes!", {"OK"});
        return true;
    }
    if (!hasSpaceFor(clips, rate > 0 ? rate : -1.0, width > 0 ? width : -1, false)) {
        alert(false, "Not enough space on disk available for converting!", {"OK"});
        return false;
    }
    const bool replacing = replace != PPoolConvertOptionsDialog::kNewFiles;
    if (replacing &&
        alert(false,
            edited ? "Warning: You can not undo this operation!\nOffline process histories will be removed.\nAll "
                     "edits will be frozen!"
                   : "Warning: You can not undo this operation!",
            {"Proceed", "Cancel"}) != 1)
        return false;
    Ref<FNPath> folder(makeAudioFolderPath());
    if (!folder) {
        if (!getFolderPath())
            alert(false, "Could not create audio directory!", {"OK"});
        return false;
    }

    size_t failed = 0, done = 0, unreplaced = 0;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    {
        RunProgress progress(clips);
        // Covers the whole loop, unlike in conformFiles, because every clip is swapped directly
        // after its conversion. When only new files are made, the device keeps running.
        DeviceSuspension pause(replacing);
        for (PMediaDescriptor* clip : clips) {
            auto* file = dynamic_cast<FNPath*>(clip->getFile(0));
            AudioStream* source = clip->getAudioMedia()->getAudioStream();
            if (!file || !source) {
                ++failed;
                progress.advance();
                continue;
            }
            // Replacing writes beside the source, when the user may write there.
            const bool beside = replace == PPoolConvertOptionsDialog::kReplaceFiles && files.isWritable(file);
            Ref<FNPath> path(beside ? static_cast<FNPath*>(file->clone())
                                    : new FNPath(file->getName(), *folder, kPathFile));
            if (type) {
                path->setFileType(*type);
                // The extension has to be settled before makeUniqueName, so that the name tested
                // is the one the file will really get.
                path->addExtension(true);
            } else {
                path->setFileType(file->getFileType());
            }
            if (!path->makeUniqueName()) {
                ++failed;
                progress.advance();
                continue;
            }
            // Only properties that differ from the clip are set; the others keep the defaults of
            // the format.
            AudioTargetFormat format;
            if (rate > 0 && rate != clip->getSampleRate())
                format.sampleRate = rate;
            if (channels > 0 && channels != clip->getChannelCount())
                format.channels = channels;
            if (width > 0 && width != clip->getBitsPerSample())
                format.bits = width;
            Ref<AudioFile> target(ConversionCore::makeTarget(*source, path.get(), format));
            const auto result = ConversionCore::convert(*source, *target, clip->getLength(), progress.clip(clip));
            progress.advance();
            // Leaves the loop without counting the clip as failed. Clips handled earlier keep
            // their new files.
            if (result == ConversionCore::Result::aborted)
                break;
            if (result != ConversionCore::Result::done) {
                ++failed;
                continue;
            }
            ++done;
            Ref<FNPath> sourcePath(static_cast<FNPath*>(file->clone()));
            // Inside the switch, break leaves only the switch and the loop goes on. An early break
            // after a failure thereby skips the version reset and the modified mark, as the clip
            // has not changed.
            switch (replace) {
            case PPoolConvertOptionsDialog::kReplaceFiles:
                // Without write access the new file went to the audio folder, so the clip only
                // switches to it and the source remains on disk.
                if (beside && isOnlyUserOfFile(clip)) {
                    const int32_t outcome = replaceSource(clip, target.get(), sourcePath.get());
                    unreplaced += outcome != 0 ? 1 : 0;
                    // Only -1 means that the clip kept its old file. With 1 it already plays the
                    // new one, so version and modified mark must still be updated although the
                    // source counts as unreplaced.
                    if (outcome < 0)
                        break;
                } else if (!clip->getAudioMedia()->replaceFile(target.get(), 1)) {
                    target->closeAndDelete();
                    ++unreplaced;
                    break;
                }
                clip->setVersion(0);
                setModified();
                break;
            case PPoolConvertOptionsDialog::kNewAndReplaceInPool:
                // The source file is not touched here; only the clip's reference to it is
                // exchanged.
                if (!clip->getAudioMedia()->replaceFile(target.get(), 0)) {
                    target->closeAndDelete();
                    ++unreplaced;
                    break;
                }
                clip->setMediaFlags(PMediaDescriptor::kCreated, true);
                clip->setVersion(0);
                setModified();
                break;
            default: {
                // The original clip stays as it is, and the new file gets a descriptor of its own.
                // If that cannot be made or added, the file is deleted again so that none is left
                // outside the pool.
                Ref<PMediaDescriptor> made(createAudioMedia(target.get()));
                if (!made || !addMedia(made.get())) {
                    target->closeAndDelete();
                    ++unreplaced;
                    break;
                }
                made->setMediaFlags(PMediaDescriptor::kCreated, true);
                break;
            }
            }
        }
        // An abort by the user ends without the failure alerts. Returning from inside the scope
        // still resumes the device and closes the progress display.
        if (progress.aborted())
            return true;
    }
    reportConversionFailures(failed, done, unreplaced);
    return true;
}

} // namespace lumetra
