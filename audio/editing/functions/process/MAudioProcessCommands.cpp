/*
 * Runs audio processes, plug-ins and analyses on the selected events or on one range of a clip.
 * Both entry points read the kind from the action's category, create the worker by the action's
 * name, give it a clip range and, if wanted, show its dialog. Changes are wrapped in process
 * commands: the selection's go into one transaction committed at the end, the clip range's are
 * attached to the caller's action. An analysis runs on the spot and yields no command. With
 * checkOnly set, either entry point just tells whether the command is available.
 */
#include "audio/editing/functions/process/MAudioProcessCommands.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/PAudioWork.h"
#include "audio/processing/plugin/PAFxProcess.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

bool equals(const CmStr& text, const char* other) { return std::strcmp(text.text(), other) == 0; }

// A caution alert with the do-not-ask-again box: the button pressed (1..3, 0 none) and the
// box's state.
dialogs::AlertAnswer caution(const char* message, const char* first, const char* second)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::caution;
    request.message = tr(message);
    request.buttons = {tr(first), tr(second), tr("Cancel")};
    request.checkBoxText = tr(dialogs::kDoNotShowAgain);
    return dialogs::alertBackend().run(request);
}

// The clip's length in frames, at most what an int32 range can address.
int32_t clipFrames(PAudioClip* clip)
{
    return int32_t(std::clamp<int64_t>(clip->getLength(), 0, INT32_MAX));
}

// Returns null both when the manager makes nothing and when the component is of another type; in
// the second case it is released here so that it does not leak.
template <class T>
T* createNamed(PAudioClip* clip, const char* category, const char* name)
{
    CmObject* made = FComponentManager::createComponent(clip, category, name);
    if (T* work = dynamic_cast<T*>(made))
        return work;
    if (made)
        made->release();
    return nullptr;
}

void setRange(PAudioWork& work, PAudioClip* clip, int32_t start, int32_t length)
{
    work.setSource(clip);
    work.setStart(start);
    work.setLength(length);
}

} // namespace

bool MAudioProcessCommands::isProcessable(PAudioClip* clip)
{
    return clip && clip->getAudio() && clip->getFileStatus() == PMediaDescriptor::kStatusPresent &&
           !clip->hasMediaFlag(PAudioClip::kAccessorOpen);
}

int32_t MAudioProcessCommands::kindOf(const GAction& action)
{
    const CmStr& category = action.getCategory();
    if (equals(category, "Process"))
        return kProcess;
    if (equals(category, "Process Plugin"))
        return kPlugIn;
    if (equals(category, "Analyze"))
        return kAnalysis;
    return kNone;
}

int32_t MAudioProcessCommands::processSelectedAudio(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    const int32_t kind = kindOf(action);
    if (kind == kNone)
        return 0;
    MAudioTargetList targets(MEditCandidateList::kRetainContexts);
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, checkOnly, 0))
        return -1;
    auto eventAt = [&targets](int32_t i) { return static_cast<MAudioEvent*>(targets.getObject(i)); };

    // Only the first target decides here; unsuitable clips further on are dropped when the command
    // really runs.
    if (checkOnly) {
        PAudioClip* clip = eventAt(0)->getClip();
        if (!isProcessable(clip))
            return -1;
        if (kind == kPlugIn && !PAFxProcess::isPlugInAvailable(action.getName().text()))
            return -1;
        return 1;
    }
    // Runs backwards so that a removal does not shift entries still to be visited. If nothing is
    // left, the loops below do nothing and the result stays 0.
    for (int32_t i = targets.getCount() - 1; i >= 0; --i)
        if (!isProcessable(eventAt(i)->getClip()))
            targets.removeAt(i);

    // doubles means that two selected events use the same clip, shared that a clip has more than
    // one user. With events A and B on clip X, A records X and B finds it there, which sets
    // doubles. Analyses skip this because they leave the audio as it is.
    bool doubles = false;
    bool shared = false;
    std::vector<const PAudioClip*> seen;
    auto wasSeen = [&seen](const PAudioClip* clip) { return std::find(seen.begin(), seen.end(), clip) != seen.end(); };
    if (kind != kAnalysis) {
        for (int32_t i = 0; i < targets.getCount(); ++i) {
            PAudioClip* clip = eventAt(i)->getClip();
            if (clip->getUserCount() > 1)
                shared = true;
            if (wasSeen(clip)) {
                doubles = true;
                break;
            }
            seen.push_back(clip);
        }
        seen.clear();
    }

    // 0 asks the user, 1 makes a new version for the processed event, 2 processes the shared clip
    // itself. For 1 and 2 the address of newVersion is handed out so that it can change while the
    // loop runs, and the outcome is stored afterwards. flag is declared after newVersion and so is
    // destroyed before it.
    const int32_t mode = getSharedClipsMode();
    bool newVersion = false;
    NewVersionFlagScope flag;
    if (mode != 0 && (doubles || shared)) {
        newVersion = mode == 1;
        flag.hand(&newVersion);
    }

    // Every target's process (and plug-in) is looked up by the action's name; a plug-in's
    // shown name, which its dialog may change, only names the undo step.
    const CmStr plugInName = action.getName();
    MEditTransaction transaction(editor.currentRoot());
    bool firstDone = false;
    int32_t result = 0;

    for (int32_t i = 0; i < targets.getCount(); ++i) {
        MAudioEvent* event = eventAt(i);
        MContext* context = targets.getContext(i);
        PAudioClip* clip = event->getClip();
        if (kind != kAnalysis) {
            // Without new versions a clip is taken once, for the first event that uses it; a
            // second pass would process the same audio again.
            if (wasSeen(clip) && !newVersion)
                continue;
            seen.push_back(clip);
        }
        MRoot* root = context->getRoot();
        const double rate = root ? double(root->getSampleRate()) : clip->getSampleRate();
        // Truncates toward zero and clamps before the cast, so 1.5 seconds at 44100 gives 66150
        // and a huge time cannot overflow the conversion.
        auto frames = [rate](double seconds) {
            return int32_t(std::clamp(std::trunc(seconds * rate), double(INT32_MIN), double(INT32_MAX)));
        };
        int32_t start = frames(context->eventOffsetToGlobal(event));
        // The limit applied next can make this zero or negative: a start of 1200 in a clip of 1000
        // frames gives at most -200. The process and plug-in branches then pass over the target.
        int32_t length = frames(context->eventLengthToGlobal(event));
        // Only what the clip holds from the start on can be processed.
        length = std::min(length, clipFrames(clip) - start);
        if (targets.hasRange) {
            const double es = context->eventStartToGlobal(event);
            const double ee = context->eventEndToGlobal(event);
            const double rs = targets.rangeStart;
            const double re = targets.rangeEnd;
            // The range starts inside the event. For an event from 0 to 10 s, a range from 2 to 6
            // s and a rate of 48000, start moves by 96000 and length loses 96000 at the front and
            // 192000 at the back, leaving 192000 frames.
            if (es < rs && rs < ee) {
                const int32_t d = frames(rs - es);
                start += d;
                length -= d;
                if (re < ee)
                    length -= frames(ee - re);
            } else if (es < re && re < ee) {
                // The range starts no later than the event and ends inside it, so only the tail is
                // cut. A range that covers the whole event matches neither case and cuts nothing.
                length -= frames(ee - re);
            }
        }

        FReleasedPtr<PAudioProcessCommand> command;
        if (kind == kProcess && length > 0) {
            FReleasedPtr<PAudioProcess> process(createNamed<PAudioProcess>(clip, "Audio Process", plugInName.text()));
            // A process that cannot be created leaves the target without a command, whereas a
            // plug-in that is not ready ends the whole run.
            if (process) {
                setRange(*process, clip, start, length);
                if (!firstDone && !process->runDialog(0))
                    return -1;
                // process lets go of its reference at the end of this block, so the command has to
                // keep one of its own.
                command.reset(new PAudioProcessCommand(process.get()));
            }
        } else if (kind == kPlugIn && length > 0) {
            FReleasedPtr<PAFxProcess> process(new PAFxProcess(plugInName.text()));
            setRange(*process, clip, start, length);
            if (!process->isReady())
                return -1;
            if (!firstDone && !process->runDialog(0))
                return -1;
            command.reset(new PAudioProcessCommand(process.get()));
        } else if (kind == kAnalysis) {
            // An empty range analyses the clip from the event's offset to its end.
            if (length < 2)
                length = clipFrames(clip) - std::max(start, 0);
            FReleasedPtr<PAudioAnalyze> analysis(createNamed<PAudioAnalyze>(clip, "Audio Analyze", plugInName.text()));
            if (!analysis)
                return -1;
            setRange(*analysis, clip, start, length);
            if (!firstDone) {
                if (analysis->runDialog(0) && !analysis->analyze())
                    return -1;
            } else if (!analysis->analyze()) {
                return -1;
            }
            result = 1;
        }

        if (command) {
            CmStr description;
            command->getName(description);
            action.setDescription(description.text());
            // Asked once the first process has been set up, so the answer is known before a second
            // event on the same clip is reached. doubles picks the wording when both flags are
            // set.
            if (mode == 0 && !firstDone && (doubles || shared)) {
                const dialogs::AlertAnswer answer =
                    doubles ? caution("You have selected events for processing\nthat refer to the same audio material!",
                                      "Skip Doubles", "New Version")
                            : caution("The project contains events\nthat use the same audio material as the "
                                      "selected!\nPress \"New version\" if processing should apply\nonly to "
                                      "selected events!",
                                      "Continue", "New Version");
                if (answer.button == 2)
                    newVersion = true;
                else if (answer.button == 1)
                    newVersion = false;
                else
                    return -1;
                if (answer.checked)
                    setSharedClipsMode(newVersion ? 1 : 2);
            }
            // A clip with a single user is changed in place even when new versions are wanted.
            // Otherwise the process is pointed at the copy and the event is switched to it, the
            // replacement being added before the process command.
            if (clip->getUserCount() > 1 && newVersion) {
                auto* copy = static_cast<PAudioClip*>(clip->clone());
                copy->setRoot(clip->getRoot());
                copy->setOwner(clip->getOwner());
                command->setClip(copy);
                auto* replace = new MAudioClipReplaceCommand(event, context->getNode(), copy);
                replace->setFlags(int16_t(replace->getFlags() | MAudioClipReplaceCommand::kCreatorFlags));
                transaction.addCommand(replace);
            }
            transaction.addCommand(command.release());
        }
        firstDone = true;
    }

    if (flag.wasHanded())
        setSharedClipsMode(newVersion ? 1 : 2);
    // An analysis leaves the transaction empty and keeps the 1 it has already set; for the other
    // kinds a failed commit leaves the result at 0.
    if (!transaction.isEmpty() && transaction.commitWithAction(&action, action.getDescription().text()))
        result = 1;
    return result;
}

int32_t MAudioProcessCommands::processClipRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length,
                                                bool checkOnly, bool noDialog)
{
    if (!isProcessable(clip))
        return -1;
    const int32_t kind = kindOf(action);
    const char* name = action.getName().text();
    FReleasedPtr<PAudioProcessCommand> command;
    switch (kind) {
    case kProcess: {
        // The length is tested before checkOnly, so an empty region makes the command unavailable;
        // the analysis case accepts one and widens it.
        if (length < 1)
            return -1;
        if (checkOnly)
            return 1;
        FReleasedPtr<PAudioProcess> process(createNamed<PAudioProcess>(clip, "Audio Process", name));
        if (!process)
            return 0;
        setRange(*process, clip, start, length);
        if (!noDialog && !process->runDialog(0))
            return -1;
        command.reset(new PAudioProcessCommand(process.get()));
        break;
    }
    case kPlugIn: {
        if (length < 1)
            return -1;
        if (checkOnly)
            return PAFxProcess::isPlugInAvailable(name) ? 1 : -1;
        FReleasedPtr<PAFxProcess> process(new PAFxProcess(name));
        setRange(*process, clip, start, length);
        if (!process->isReady())
            return -1;
        if (!noDialog) {
            if (!process->runDialog(0))
                return -1;
            action.setName(process->getName().text());
        }
        command.reset(new PAudioProcessCommand(process.get()));
        break;
    }
    // A length of 1 counts as empty too. With a clip of 1000 frames and a start of 200 the length
    // becomes 800; a negative start counts as 0 in that sum.
    case kAnalysis: {
        if (checkOnly)
            return 1;
        // An empty region analyses the clip from its start to the end.
        if (length < 2)
            length = clipFrames(clip) - std::max(start, 0);
        FReleasedPtr<PAudioAnalyze> analysis(createNamed<PAudioAnalyze>(clip, "Audio Analyze", name));
        if (!analysis)
            return 0;
        setRange(*analysis, clip, start, length);
        if (!noDialog && !analysis->runDialog(0))
            return -1;
        return analysis->analyze() ? 1 : -1;
    }
    default:
        return 0;
    }
    // Only the process and plug-in cases come this far, each with command set; the others have
    // returned.
    CmStr description;
    command->getName(description);
    action.setDescription(description.text());
    // One call per clip or region into the same action: the first command is the action's
    // own, each later one rides in a sub-action of its own, so none replaces another.
    if (!action.getAttribute("Command")) {
        // Unlike the transaction above, the action is not handed this reference: command drops it
        // on return, so attaching must keep one.
        command->attachToAction(&action, description.text(), clip->getRoot());
    } else {
        auto* sub = new GAction("Edit", "Command");
        action.addSubAction(sub);
        command->attachToAction(sub, description.text(), clip->getRoot());
    }
    return 1;
}

void installAudioProcessCommands()
{
    setProcessSelectedAudio(&MAudioProcessCommands::processSelectedAudio);
    setProcessClipRange(&MAudioProcessCommands::processClipRange);
}

} // namespace lumetra
