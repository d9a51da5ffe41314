// The Audio menu's "Hitpoints" commands over the active hitpoints of clips: slice points of a
// clip's loop, the sliced parts that replace the clip's events ("Create Audio Slices"), a quantize
// groove of the same points ("Create Groove Quantize"), and the split of audio events at the hits
// ("Divide Audio Events").
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/files/formats/AiffRexData.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/setup/MMidiQuantize.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/commands/MReplaceCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// A hitpoint that starts a slice lies more than this many frames past the loop's start; one closer
// to the loop's end than this ends the list without the loop end.
constexpr int64_t kSliceMargin = 50;
constexpr double kTicksPerQuarter = 480.0;

// The clip's hitpoints that count, in position order.
std::vector<MHitPointEvent*> activeHitpoints(PAudioClip* clip)
{
    std::vector<MHitPointEvent*> hits;
    MActiveHitPointFilter filter(clip);
    for (int32_t i = 0; i < clip->getEventCount(); ++i)
        if (auto* hit = dynamic_cast<MHitPointEvent*>(clip->getEvent(i)); hit && filter.accept(hit))
            hits.push_back(hit);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const MHitPointEvent* a, const MHitPointEvent* b) { return a->getStart() < b->getStart(); });
    return hits;
}

// The clip the sample editor edits: its one context's node.
PAudioClip* editedClip(MEditContextHolder& editor)
{
    if (editor.countContexts() != 1)
        return nullptr;
    MEditContext* context = editor.currentContext();
    return context ? dynamic_cast<PAudioClip*>(context->getNode()) : nullptr;
}

bool isSliceEvent(const MAudioEvent* event)
{
    return const_cast<MAudioEvent*>(event)->getAttributes().getInt64Value(MAudioEventOperations::kRexSliceAttribute) >
           0;
}

// The part event that shows the node the event lies in, if that is a part.
MEvent* enclosingPart(const MEvent* event)
{
    MDataNode* parent = event->getParentNode();
    MEvent* user = parent ? parent->getFirstUserEvent() : nullptr;
    return user && user->isPartEvent() ? user : nullptr;
}

// The registered edit context on the node, else one built for it (one reference either way).
MContext* contextForNode(MDataNode* node)
{
    if (!node)
        return nullptr;
    if (MEditContext* context = MEditContext::findForNode(node)) {
        context->retain();
        return context;
    }
    return MContext::createForNode(node);
}

// The clips "Create Audio Slices" works on: the sample editor's clip, else those of the selected
// audio events and of the events inside the selected audio parts.
std::vector<PAudioClip*> clipsToSlice(MEditContextHolder& editor)
{
    std::vector<PAudioClip*> clips;
    auto add = [&clips](PAudioClip* clip) {
        if (clip && std::find(clips.begin(), clips.end(), clip) == clips.end())
            clips.push_back(clip);
    };
    if (PAudioClip* clip = editedClip(editor)) {
        add(clip);
        return clips;
    }
    GViewer* view = editor.getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return clips;
    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone()) {
        auto* event = dynamic_cast<MEvent*>(objects->next());
        if (!event || event->hasFlag(MEvent::kOtherLocked))
            continue;
        if (auto* audio = dynamic_cast<MAudioEvent*>(event)) {
            add(audio->getClip());
            continue;
        }
        if (!dynamic_cast<MAudioPartEvent*>(event) || !event->getNode())
            continue;
        MDataNode* node = event->getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (auto* audio = dynamic_cast<MAudioEvent*>(node->getEvent(i)))
                add(audio->getClip());
    }
    return clips;
}

// The clip's placed events that slicing replaces: plain events outside parts, and the nodes of the
// parts that hold its slice events.
void sortClipEvents(PAudioClip* clip, std::vector<MAudioEvent*>& plain, std::vector<MDataNode*>& parts)
{
    const std::vector<MEvent*> users = clip->getUserEvents();
    for (MEvent* user : users) {
        auto* event = dynamic_cast<MAudioEvent*>(user);
        if (!event || !event->isAttached())
            continue;
        const bool inPart = enclosingPart(event) != nullptr;
        if (!isSliceEvent(event) && !inPart) {
            if (std::find(plain.begin(), plain.end(), event) == plain.end())
                plain.push_back(event);
        } else if (isSliceEvent(event) && inPart) {
            MDataNode* node = event->getParentNode();
            if (std::find(parts.begin(), parts.end(), node) == parts.end())
                parts.push_back(node);
        }
    }
}

// Fresh slice events for a part that holds the clip's old ones, in one replacement.
MReplaceCommand* refreshSlicedPart(PAudioClip* clip, MDataNode* node)
{
    MEvent* partEvent = node->getFirstUserEvent();
    FReleasedPtr<MContext> context(partEvent ? contextForNode(partEvent->getParentNode()) : nullptr);
    if (!context)
        return nullptr;
    FReleasedPtr<MAudioPartEvent> made(sliceRexClip(*context, clip, context->eventStartToGlobal(partEvent)));
    MDataNode* madeNode = made ? made->getNode() : nullptr;
    if (!madeNode)
        return nullptr;
    auto* command = new MReplaceCommand(node, nullptr, nullptr);
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        if (auto* old = dynamic_cast<MAudioEvent*>(node->getEvent(i)); old && isSliceEvent(old))
            command->addOldEvent(old);
    std::vector<MEvent*> fresh;
    for (int32_t i = 0; i < madeNode->getEventCount(); ++i)
        fresh.push_back(madeNode->getEvent(i));
    // Taken out of the made part, the node's reference goes to the command.
    for (MEvent* event : fresh)
        if (madeNode->removeEvent(event))
            command->addNewEvent(event);
    return command;
}

} // namespace

bool collectSlicePoints(PAudioClip* clip, bool checkOnly, std::vector<int32_t>& frames, std::vector<double>& ticks)
{
    frames.clear();
    ticks.clear();
    if (!clip)
        return false;
    const double tempo = clip->getLoopTempo();
    if (!(tempo > 0.0))
        return false;
    const int64_t loopStart = clip->getMarkerPosition(PAudioClip::kLoopLeft);
    const int64_t loopEnd = clip->getMarkerPosition(PAudioClip::kLoopRight);
    // The slice list keeps 32-bit frames: a loop beyond them cannot be sliced.
    if (loopStart < 0 || loopStart >= loopEnd || loopEnd > std::numeric_limits<int32_t>::max())
        return false;
    const std::vector<MHitPointEvent*> hits = activeHitpoints(clip);
    if (hits.empty())
        return false;
    if (checkOnly)
        return true;

    const double beat = 60.0 / tempo;
    const double rate = clip->getSampleRate();
    if (!(rate > 0.0))
        return false;
    // Hits before the loop are not slice points: the walk starts at the first hit at or after two
    // frames before the loop's start.
    auto hit = std::find_if(hits.begin(), hits.end(),
                            [loopStart](const MHitPointEvent* h) { return h->getStart() >= double(loopStart - 2); });
    if (hit != hits.end() && int64_t(std::trunc((*hit)->getStart())) - kSliceMargin > loopStart) {
        frames.push_back(int32_t(loopStart));
        ticks.push_back(0.0);
    }
    bool took = false;
    int64_t last = 0;
    for (; hit != hits.end(); ++hit) {
        const int64_t p = int64_t(std::trunc((*hit)->getStart()));
        if (p - kSliceMargin > loopEnd) {
            frames.push_back(int32_t(loopEnd));
            took = false; // the list is closed
            break;
        }
        frames.push_back(int32_t(p));
        ticks.push_back(double(p - loopStart) / rate / beat * kTicksPerQuarter);
        took = true;
        last = p;
    }
    if (took && last + kSliceMargin < loopEnd)
        frames.push_back(int32_t(loopEnd));
    return !frames.empty();
}

bool createAudioSlices(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    std::vector<PAudioClip*> clips = clipsToSlice(editor);
    if (clips.empty())
        return false;
    MEditTransaction transaction(editor.currentRoot());
    std::vector<int32_t> frames;
    std::vector<double> ticks;
    for (auto at = clips.begin(); at != clips.end();) {
        PAudioClip* clip = *at;
        if (collectSlicePoints(clip, checkOnly, frames, ticks)) {
            if (checkOnly)
                return true;
            auto* data = new AiffRexData;
            data->tempo = clip->getLoopTempo();
            data->ticksPerQuarter = int32_t(kTicksPerQuarter);
            // A hit just past the loop's end comes before the closing loop end: no slice runs
            // backwards.
            for (size_t i = 0; i + 1 < frames.size(); ++i)
                if (frames[i + 1] > frames[i])
                    data->addSlice({uint32_t(frames[i]), uint32_t(frames[i + 1] - frames[i]), ticks[i]});
            auto* stored = dynamic_cast<AiffRexData*>(clip->getRexData());
            if (stored && stored->equals(*data))
                data->release();
            else
                clip->setRexData(data); // takes the reference; not undoable
        } else if (!clip->getRexData()) {
            at = clips.erase(at);
            continue;
        } else if (checkOnly) {
            return true;
        }

        std::vector<MAudioEvent*> plain;
        std::vector<MDataNode*> parts;
        sortClipEvents(clip, plain, parts);
        for (MAudioEvent* event : plain) {
            FReleasedPtr<MContext> context(contextForNode(event->getParentNode()));
            if (!context)
                continue;
            if (MAudioPartEvent* part = sliceRexClip(*context, clip, context->eventStartToGlobal(event)))
                transaction.addCommand(new MReplaceCommand(context->getNode(), event, part));
        }
        for (MDataNode* node : parts)
            if (MReplaceCommand* command = refreshSlicedPart(clip, node))
                transaction.addCommand(command);
        ++at;
    }
    if (clips.empty())
        return false;
    if (!transaction.isEmpty())
        transaction.commitWithAction(&action, tr("Create Audio Slices"));
    return true;
}

bool createGrooveQuantize(MEditContextHolder& editor, GAction&, bool checkOnly)
{
    PAudioClip* clip = editedClip(editor);
    std::vector<int32_t> frames;
    std::vector<double> ticks;
    if (!clip || !collectSlicePoints(clip, checkOnly, frames, ticks))
        return false;
    if (checkOnly)
        return true;
    FPresetList* presets = MMidiQuantize::getPresetList();
    if (!presets)
        return false;
    auto* pattern = new MQuantizePattern;
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        pattern->addPosition(ticks[i]);
    const std::string name = std::string(clip->getName().text()) + " " + tr("Sliced");
    presets->addPreset(pattern, name.c_str(), true); // takes the reference
    return true;
}

bool quantizeAudio(MEditContextHolder&, GAction&, bool) { return false; }

bool divideAudioEvents(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets;
    if (PAudioClip* clip = editedClip(editor)) {
        if (checkOnly)
            return !activeHitpoints(clip).empty();
        const std::vector<MEvent*> users = clip->getUserEvents();
        for (MEvent* user : users) {
            auto* event = dynamic_cast<MAudioEvent*>(user);
            MEditContext* context =
                event && event->isAttached() ? MEditContext::findForNode(event->getParentNode()) : nullptr;
            if (context)
                targets.add(event, context);
        }
    } else if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false,
                                                                MAudioEventOperations::kEventSelectionOnly)) {
        return false;
    }

    MEditTransaction transaction(editor.currentRoot());
    for (const auto& [event, context] : targets.audioTargets()) {
        PAudioClip* clip = event->getClip();
        const std::vector<MHitPointEvent*> hits = clip ? activeHitpoints(clip) : std::vector<MHitPointEvent*>();
        // One clip without hits refuses the whole command.
        if (hits.empty())
            return false;
        if (checkOnly)
            return true;
        const double contentStart = context->eventContentStartToGlobal(event);
        const double start = context->eventStartToGlobal(event);
        const double end = context->eventEndToGlobal(event);
        const TTimeDomain& domain = clip->getTimeDomain();
        MSplitCommand* split = nullptr;
        for (MHitPointEvent* hit : hits) {
            const double t = contentStart + domain.convertValue(hit->getStart(), gSecondsDomain);
            if (!(start < t && t < end))
                continue;
            if (split)
                split->addSplitTime(t);
            else
                split = transaction.splitEvent(event, *context, t);
            if (!split) // locked against edits
                break;
        }
    }
    if (checkOnly)
        return false;
    transaction.commitWithAction(&action, action.getDescription().text());
    return true;
}

} // namespace lumetra
