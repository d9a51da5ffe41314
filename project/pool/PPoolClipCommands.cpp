// The pool window's commands on audio clips: "Minimize File", "Freeze Edits", "Bounce", and
// the processes and analyses over the selected clips and regions.

#include "project/pool/PPoolController.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/ProgressDisplayForwarder.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/windows/UAlert.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Filled from outside through setClipOperations. A member may be unset, so every command tests the
// one it needs before calling it.
PPoolClipOperations gOperations;

// chooseExportFolder stores the last accepted folder under this key and reads it back as the next
// starting point.
constexpr const char* kExportFolderKey = "Media Export Folder";

bool isOnline(PMediaDescriptor* item) { return item && item->getFileStatus() == PMediaDescriptor::kStatusPresent; }

int32_t toFrames(int64_t value)
{
    // Frame positions are 64 bits wide in the clips but 32 bits in the operations. Out of range
    // values are pinned, not wrapped: -5 becomes 0 and 3000000000 becomes 2147483647.
    return int32_t(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// A range to work on: a selected region, or a whole clip standing in as one.
struct ClipRange {
    // Null when a region has no clip; rangeOf still returns true then, so its callers test this
    // field as well.
    PAudioClip* clip = nullptr;
    int64_t start = 0;
    int64_t length = 0;
    PRegionClip* region = nullptr; // none for a whole clip
};

// The file name a bounce may use: no path separator and no leading dot (so neither "."
// nor ".." nor a hidden file); empty when nothing is left.
std::string safeFileName(const char* text)
{
    std::string name;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != '/' && *c != '\\')
            name.push_back(*c);
    // When the text holds nothing but dots the search finds no position, and the erase then
    // removes everything. "../a/b" first loses its slashes to become "..ab" and ends as "ab";
    // "..." ends empty.
    name.erase(0, name.find_first_not_of('.'));
    return name;
}

// The folder the user picks for bounced files, asked again while it is read only; false
// when cancelled.
bool chooseExportFolder(PPool* pool, FNPath& folder)
{
    // The starting folder is the remembered one if there is any, else the pool's own folder, else
    // an empty path.
    FNPath start(kPathFolder);
    if (FNPath* working = pool->getFolderPath())
        start = *working;
    start.setKind(kPathFolder);
    FNPath remembered(kPathFolder);
    if (remembered.loadDefault(kExportFolderKey))
        start = remembered;
    for (;;) {
        dialogs::DialogRequest request;
        request.mode = dialogs::DialogMode::chooseFolder;
        request.title = tr("Select Destination Folder");
        request.startFolder = start.nativePath();
        const dialogs::DialogAnswer answer = dialogs::backend().run(request);
        if (answer.paths.empty())
            return false;
        FNPath chosen(answer.paths.front().c_str(), kPathFolder);
        if (!FNFileSystem::getNativeFileSystem().isWritable(&chosen)) {
            showNoteAlert(tr("The directory you specified is read only!\n\nPlease make a new selection!"));
            // The next round opens at the refused folder, so the user can pick a neighbour without
            // navigating there again.
            start = chosen;
            continue;
        }
        // Stored only after the write test, so a read only folder is never remembered.
        chosen.storeAsDefault(kExportFolderKey);
        folder = chosen;
        return true;
    }
}

// The clip and the region to process: a region's own, or the whole clip.
bool rangeOf(CmObject* object, ClipRange& range)
{
    if (auto* clip = dynamic_cast<PAudioClip*>(object)) {
        // A whole clip becomes the range from 0 to its length, with no region; a null region is
        // how bounce tells the two cases apart.
        range = ClipRange{clip, 0, clip->getLength(), nullptr};
        return true;
    }
    if (auto* region = dynamic_cast<PRegionClip*>(object)) {
        range = ClipRange{region->getClip(), region->getStart(), region->getLength(), region};
        return true;
    }
    return false;
}

// Regions that only touch count as overlapping.
bool overlaps(const ClipRange& a, const ClipRange& b)
{
    // The ends are compared inclusively. A range of 0 with length 100 and one starting at 100
    // overlap, since 100 >= 100; one starting at 101 does not. Ranges of different clips never do.
    return a.clip == b.clip && a.start + a.length >= b.start && b.start + b.length >= a.start;
}

} // namespace

void PPoolController::setClipOperations(const PPoolClipOperations& operations) { gOperations = operations; }
const PPoolClipOperations& PPoolController::getClipOperations() { return gOperations; }

int32_t PPoolController::clipCommand(GAction* action, bool query)
{
    // A missing action or name becomes an empty string, which matches no command and so gives 0.
    const char* name = action && action->getName().text() ? action->getName().text() : "";
    if (std::strcmp(name, "Minimize File") == 0)
        return minimizeFiles(query);
    if (std::strcmp(name, "Freeze Edits") == 0)
        return freezeEdits(query);
    if (std::strcmp(name, "Bounce") == 0)
        return bounce(query);
    return 0;
}

int32_t PPoolController::minimizeFiles(bool query)
{
    CmLinkedList selected;
    getSelection(selected);
    std::vector<PAudioClip*> eligible;
    // Called with true and no progress, minimizeFile serves here as the test of whether a clip
    // qualifies; the real run below passes false.
    for (int32_t i = 0; i < selected.getCount(); ++i)
        if (auto* clip = dynamic_cast<PAudioClip*>(selected.at(i)); clip && clip->minimizeFile(true, nullptr, nullptr, nullptr)) {
            // One clip that qualifies is enough to enable the command, so the query ends before
            // any dialog can appear.
            if (query)
                return 1;
            eligible.push_back(clip);
        }
    if (eligible.empty())
        return 0;
    // The question comes once for all the clips and before the first one is touched. Any answer
    // but the first button leaves everything unchanged and returns -1.
    if (showCautionAlert(tr("Minimizing files will clear the entire edit history!!\n\nDo you want to go on?"),
                         tr("Minimize"), tr("Cancel")) != 1)
        return -1;
    bool anyDone = false;
    for (PAudioClip* clip : eligible) {
        dialogs::ProgressRequest request;
        request.title = tr("Flattening file...");
        request.timeEstimate = true;
        dialogs::ProgressBackend& display = dialogs::progressBackend();
        display.begin(request);
        if (!clip->getName().isEmpty())
            display.setText(clip->getName().text());
        ProgressDisplayForwarder progress;
        // The call stands to the left of the || on purpose: with anyDone first, the first success
        // would short-circuit the rest and the remaining clips would not be minimized.
        anyDone = clip->minimizeFile(false, &progress, nullptr, nullptr) || anyDone;
        display.end();
    }
    // Saving is offered only when a clip was changed and the project has a document path. For a
    // project without one there is no stored version whose references could have broken.
    if (anyDone && pool_->getDocumentPath() &&
        showNoteAlert(tr("You should save the project now!\nFile references in the stored version have become invalid!"),
                      tr("Save Now"), tr("Later")) == 1)
        if (GCommand* save = GCommandManager::instance().getCommand("File", "Save"))
            save->execute(0);
    return 1;
}

int32_t PPoolController::freezeEdits(bool query)
{
    CmLinkedList selected;
    getSelection(selected);
    std::vector<PAudioClip*> eligible;
    for (int32_t i = 0; i < selected.getCount(); ++i)
        if (auto* clip = dynamic_cast<PAudioClip*>(selected.at(i)); clip && clip->isEdited() && isOnline(clip)) {
            // The query gives -1, not 0, when clips qualify but no freeze operation is installed,
            // the same answer the real run gives below.
            if (query)
                return gOperations.freezeClipEdits ? 1 : -1;
            eligible.push_back(clip);
        }
    if (eligible.empty())
        return 0;
    if (!gOperations.freezeClipEdits)
        return -1;
    // All clips go over in a single call, so the operation reports one result for the whole
    // selection.
    return gOperations.freezeClipEdits(eligible) ? 1 : -1;
}

int32_t PPoolController::bounce(bool query)
{
    CmLinkedList selected;
    getSelection(selected);
    std::vector<CmObject*> eligible;
    for (int32_t i = 0; i < selected.getCount(); ++i) {
        CmObject* object = selected.at(i);
        auto* clip = dynamic_cast<PAudioClip*>(object);
        // Regions count whatever the version of their clip; a whole clip needs at least version 1.
        // Bouncing a clip sets its version back to 0, which takes it out of this selection until
        // the version rises again.
        if ((clip && clip->getVersion() >= 1) || dynamic_cast<PRegionClip*>(object))
            eligible.push_back(object);
    }
    if (query)
        return eligible.empty() ? -1 : 1;
    // An empty selection is no failure in the real run and gives 1, while the query above gives -1
    // for it.
    if (eligible.empty())
        return 1;
    FNPath folder(kPathFolder);
    if (!chooseExportFolder(pool_, folder))
        return -1;

    // A bounced region, held back until the loop is over. Only then is it known whether the new
    // clips join the pool or their files are deleted.
    struct Made {
        PAudioClip* clip;   // one reference
        GTreeEntry* folder; // the folder of the region's clip
        FNPath* file;       // one reference
    };
    std::vector<Made> made;
    bool aborted = false;
    dialogs::ProgressRequest request;
    request.title = tr("Bounce");
    request.abortable = true;
    request.timeEstimate = true;
    request.multiStep = true;
    dialogs::ProgressBackend& display = dialogs::progressBackend();
    display.begin(request);
    display.setStepText(tr("Bounce"));
    // Kept as text for the check that each target really lies in this folder.
    const std::string folderText = folder.nativePath();
    for (size_t step = 0; step < eligible.size() && !aborted; ++step) {
        ClipRange range;
        rangeOf(eligible[step], range);
        display.setStepFraction(double(step) / double(eligible.size()));
        // A region without a clip is passed over; the others still run.
        if (!range.clip)
            continue;
        const CmStr clipName = range.clip->getName();
        std::string name = safeFileName(clipName.text());
        // A region is named after itself when it has a name, else after its clip. Either way the
        // text goes through safeFileName.
        if (range.region && range.region->getRegion() && range.region->getRegion()->getName() &&
            *range.region->getRegion()->getName())
            name = safeFileName(range.region->getRegion()->getName());
        // Only whole clips ask for a name. Cancelling the prompt ends the whole bounce, not just
        // this clip.
        if (!range.region) {
            dialogs::TextPromptRequest prompt;
            prompt.title = tr("File Name");
            prompt.label = tr("Type in file name");
            prompt.defaultText = name;
            const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(prompt);
            if (!answer.confirmed) {
                aborted = true;
                break;
            }
            name = safeFileName(answer.text.c_str());
        }
        // Typed or region text can shrink to nothing, "..." for instance. The clip's name is tried
        // next, and "Bounce" is the last resort, so the target always has a name.
        if (name.empty())
            name = safeFileName(clipName.text());
        if (name.empty())
            name = "Bounce";

        auto* target = new FNPath(name.c_str(), folder, kPathFile);
        // The type must be set before addExtension, which works from it, and the name must be
        // complete before makeUniqueName can compare it with what is in the folder.
        if (FPath* source = range.clip->getFile(0))
            target->setFileType(source->getFileType());
        target->addExtension(true);
        target->makeUniqueName();
        // Whatever the name held, the file lies in the chosen folder.
        FNPath parent(*target);
        parent.ascend();
        // The two paths may differ by a trailing slash alone, so the comparison accepts it on
        // either side. Any other difference gives up the target and stops the run.
        if (parent.nativePath() != folderText && parent.nativePath() + "/" != folderText &&
            parent.nativePath() != folderText + "/") {
            target->release();
            aborted = true;
            break;
        }
        ProgressDisplayForwarder progress;
        // Start and length come from the range, so a region writes only its own part and a whole
        // clip writes from 0 to its end.
        AudioCluster* audio = range.clip->writeToFile(target, true, &progress, range.start, range.length);
        if (!audio) {
            target->release();
            aborted = true;
            break;
        }
        if (!range.region) {
            // A whole clip stays in the pool and takes the new file in place of its old one. No
            // new entry is made, so the tree is marked as modified by hand.
            range.clip->replaceFile(audio->getSingleAudioFile(), 1);
            range.clip->setMediaFlags(PMediaDescriptor::kCreated, true);
            range.clip->setVersion(0);
            if (pool_->getTree())
                pool_->getTree()->setModified();
            target->release();
        } else {
            // A region leaves its clip alone and yields a new one. The target is not released in
            // this branch: its reference moves into the Made entry and is dropped in the last
            // loop.
            auto* clip = new PAudioClip(target);
            clip->setMediaFlags(PMediaDescriptor::kCreated, true);
            // The folder is looked up now and kept, so that the new clip lands beside the clip its
            // region belongs to. Without an entry the folder is null.
            GTreeEntry* entry = pool_->findEntry(range.clip);
            made.push_back({clip, entry ? entry->getParent() : nullptr, target});
        }
        audio->release();
        // Looked at after the step has been finished and recorded, so the file just written is
        // covered by the cleanup below.
        if (display.aborted())
            aborted = true;
    }
    display.end();
    // Runs for success and abort alike, because the references are due in both cases. After an
    // abort the files of all finished regions are removed, so either every one of them reaches the
    // pool or none does.
    for (Made& each : made) {
        if (aborted)
            FNFileSystem::getNativeFileSystem().removeFile(each.file);
        else
            pool_->addMedia(each.clip, each.folder);
        each.clip->release();
        each.file->release();
    }
    return 1;
}

int32_t PPoolController::processSelectedClips(GAction* action, bool query)
{
    if (!action)
        return 0;
    CmLinkedList selected;
    getSelection(selected);
    // The query asks about the first clip or region in the selection only and passes its answer on
    // unchanged. The true argument marks the call as a query.
    if (query) {
        for (int32_t i = 0; i < selected.getCount(); ++i) {
            ClipRange range;
            if (!rangeOf(selected.at(i), range))
                continue;
            if (!range.clip || !gOperations.processClipRange)
                return -1;
            return gOperations.processClipRange(range.clip, *action, toFrames(range.start), toFrames(range.length), true,
                                                false);
        }
        return 0;
    }
    std::vector<ClipRange> waiting;
    // Regions without a clip are dropped here, so the code below can use range.clip freely.
    for (int32_t i = 0; i < selected.getCount(); ++i)
        if (ClipRange range; rangeOf(selected.at(i), range) && range.clip)
            waiting.push_back(range);
    if (waiting.empty())
        return 1;
    if (!gOperations.processClipRange)
        return -1;
    std::vector<ClipRange> toProcess, doubles;
    // Each round keeps the first waiting range and moves whatever overlaps a kept one to the
    // doubles, so the next first one is known to be clear of all kept ranges. With 0-100, 50-150
    // and 120-200 in one clip, the second is a double of the first, and the third is kept although
    // it overlaps the second. Selection order therefore decides.
    while (!waiting.empty()) {
        toProcess.push_back(waiting.front());
        waiting.erase(waiting.begin());
        for (auto it = waiting.begin(); it != waiting.end();) {
            const bool overlapping = std::any_of(toProcess.begin(), toProcess.end(),
                                                 [&](const ClipRange& kept) { return overlaps(kept, *it); });
            if (overlapping) {
                doubles.push_back(*it);
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Only the second button, "Skip Doubles", goes on. Skipped ranges are not processed at all.
    if (!doubles.empty() &&
        showNoteAlert(tr("You have selected regions for processing\nthat refer to overlapping audio material!"),
                      tr("Cancel"), tr("Skip Doubles")) != 2)
        return -1;

    bool prepared = false;
    bool stopped = false;
    // The operation works on a clone, so the caller's action can collect the results as
    // sub-actions.
    auto* copy = static_cast<GAction*>(action->clone());
    for (size_t i = 0; i < toProcess.size(); ++i) {
        const ClipRange& range = toProcess[i];
        // The last argument is true from the second range on, which lets the operation tell the
        // first call from the ones that follow.
        const int32_t result = gOperations.processClipRange(range.clip, *copy, toFrames(range.start),
                                                            toFrames(range.length), false, i > 0);
        // A negative result ends the loop and also keeps the ranges already prepared from being
        // performed below.
        if (result < 0) {
            stopped = true;
            break;
        }
        // A copy with a target carries work to perform, so it is handed to the action and a new
        // clone takes its place. Without a target the same copy serves the next range.
        if (copy->hasTarget()) {
            action->setDescription(copy->getDescription().text());
            action->setName(copy->getName().text());
            action->addSubAction(copy);
            prepared = true;
            copy = static_cast<GAction*>(action->clone());
            // The fresh copy starts without the sub-actions already handed on.
            while (!copy->getSubActions().isEmpty())
                copy->removeSubAction(static_cast<GAction*>(copy->getSubActions().at(0)));
        }
    }
    // The last copy was never handed on, so it is given back here, also after a stop.
    copy->release();
    // All sub-actions are performed through one action at the end, and only if every range went
    // through. The processor of the pool's root comes first, then the edit controller's, then the
    // global one.
    if (prepared && !stopped) {
        GActionProcessorBase* processor = nullptr;
        if (MRoot* root = pool_->getRoot())
            processor = root->getActionProcessor();
        if (!processor && getController())
            processor = getController()->getActionProcessor();
        if (!processor)
            processor = GApplicationHooks::get().getGlobalActionProcessor();
        if (processor)
            processor->perform(action);
    }
    return 1;
}

} // namespace lumetra
