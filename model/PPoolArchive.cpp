// "Prepare Archive": a pool made self-contained before its project is archived.
#include "audio/files/streams/AudioFile.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPoolSupport.h"
#include "model/ProgressDisplayForwarder.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"

#include <memory>
#include <optional>

namespace lumetra {

using pool_detail::Ref;

// Makes every file the pool needs lie in the project's own folders. It sorts the media into a list
// of items to copy or freeze, works through that list under a progress display, and points each
// finished item at its new file. The questions and the space check come before the first file is
// written, so cancelling there leaves the pool as it was. A result of true means that the run took
// place or had nothing to do. Failed copies and a user abort also end in true.
bool PPool::prepareArchive()
{
    FNPath* working = getFolderPath();
    if (!working || !tree_)
        return false;
    Ref<FNPath> audio(makeAudioFolderPath());
    std::vector<PMediaDescriptor*> all;
    collectMedia(all);
    if (all.empty()) {
        alert(false, "Pool is ready for archive!", {"OK"});
        return true;
    }
    if (collectMissingFiles(nullptr)) {
        if (alert(false, "There are missing files!", {"Find", "Cancel"}) == 1)
            return checkFiles(true, false);
        return false;
    }
    // Each answer stays empty until the first item that needs it, so a question comes up at most
    // once and its answer holds for the remaining items.
    std::optional<bool> freeze, copyVideo;
    std::vector<PMediaDescriptor*> listed;
    for (PMediaDescriptor* item : all) {
        if (!item->getFile(0) || isInTrash(item))
            continue;
        if (item->isInPoolFolder()) {
            if (!item->isEdited())
                continue;
            if (!freeze)
                freeze = alert(true, "Freeze edits for archive?", {"Freeze", "No"}) == 1;
            if (*freeze)
                listed.push_back(item);
            continue;
        }
        if (item->isA("PVideoClip")) {
            if (!copyVideo)
                copyVideo = alert(true, "Do you want to copy video files too?", {"Copy", "No"}) == 1;
            if (!*copyVideo)
                continue;
        }
        listed.push_back(item);
    }
    if (listed.empty()) {
        alert(false, "Pool is ready for archive!", {"OK"});
        return true;
    }
    if (!hasSpaceFor(listed, -1.0, -1, false)) {
        alert(false, "Not enough disk space available for copying all files !\n\nAction cancelled!",
            {"OK"});
        return false;
    }
    // This general notice appears only if neither question was asked. Two audio clips outside the
    // pool folder bring it up, while a video clip there has already raised the copy question.
    if (!freeze && !copyVideo &&
        alert(false, "Extern files will be copied into the working directory!", {"Proceed", "Cancel"}) !=
            1)
        return false;

    size_t succeeded = 0, failed = 0;
    bool aborted = false;
    {
        dialogs::ProgressRequest request;
        request.title = tr("Prepare Archive");
        request.abortable = true;
        request.multiStep = true;
        dialogs::ProgressBackend& display = dialogs::progressBackend();
        display.begin(request);
        display.setText(tr("Assembling media..."));
        // The device stays suspended while media change their files. Nothing leaves the loop by
        // return, so the matching resume is always reached.
        suspendAudioDevice();
        FNFileSystem& files = FNFileSystem::getNativeFileSystem();
        for (size_t i = 0; i < listed.size() && !aborted; ++i) {
            PMediaDescriptor* item = listed[i];
            FPath* file = item->getFile(0);
            display.setStepText(item->getName().text());
            PAudioMedia* media = item->isA("PAudioClip") ? item->getAudioMedia() : nullptr;
            Ref<FNPath> target(new FNPath(file->getName(), media && audio ? *audio : *working, kPathFile));
            target->setFileType(file->getFileType());
            bool ok = target->makeUniqueName();
            ProgressDisplayForwarder forwarder(ProgressDisplayForwarder::Bar::step);
            // Without a unique name nothing is written, and the item simply counts as failed.
            if (!ok) {
            } else if (media && item->isEdited() && item->isInPoolFolder() && freeze.value_or(false)) {
                ok = media->freezeEdits(1, target.get(), &forwarder);
            } else if (media) {
                AudioStream* source = media->getAudioStream();
                Ref<AudioFile> copy(source ? copyAudioFile(source, target.get(), &forwarder) : nullptr);
                ok = copy && media->replaceFile(copy.get(), 1);
                // A copy that the media did not take over would be left behind unused, so it is
                // deleted again.
                if (copy && !ok)
                    copy->closeAndDelete();
                if (ok)
                    item->setMediaFlags(PMediaDescriptor::kCreated, true);
            } else {
                FPath* copied = files.copyFile(file, target.get(), &forwarder);
                ok = copied != nullptr;
                // The returned path may be another object than target. Only then is there a
                // separate reference to give back, since Ref looks after target.
                if (copied && copied != target.get())
                    copied->release();
                if (ok) {
                    item->setPath(target.get(), 0);
                    item->setMediaFlags(PMediaDescriptor::kCreated, true);
                }
            }
            ok ? ++succeeded : ++failed;
            display.setFraction(double(i + 1) / double(listed.size()));
            // The abort is read after an item is finished, so no file is left half done by it and
            // earlier items keep their new files.
            aborted = display.aborted();
        }
        resumeAudioDevice();
        display.end();
    }
    if (!aborted)
        alert(false, failed > 0 ? "Error: Some files have not been copied!" : "Pool is ready for archive!",
            {"OK"});
    if (succeeded > 0) {
        tree_->changed(1);
        tree_->setModified();
    }
    return true;
}

} // namespace lumetra
