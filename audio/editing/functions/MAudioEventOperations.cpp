/*
 * Dispatches audio editing commands through a table of handlers and gathers the audio events a
 * command works on. An action enters at performAction, which decides between query and execution,
 * and handleAction then looks for a table row by name and category. A matching row's handler gives
 * a bool that the row turns into the answer code, while process commands and unclaimed "Audio"
 * names go to a separately installed function pointer. The table and the two process pointers are
 * process-wide mutable state shared by every operations object, so handlers have to be installed
 * before their commands can run.
 */
#include "audio/editing/functions/MAudioEventOperations.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioDetectSilence.h"
#include "audio/processing/PAudioRunState.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Null until the matching setter runs. A later call replaces the earlier handler, and setting null
// brings back the fallback answers in processSelectedAudio and processClipRange.
ProcessSelectedAudio gProcessSelectedAudio = nullptr;
ProcessClipRange gProcessClipRange = nullptr;

bool equals(const CmStr& text, const char* name) { return text.compare(name) == 0; }

bool isProcessCategory(const GAction& action)
{
    const CmStr& category = action.getCategory();
    return equals(category, "Process") || equals(category, "Process Plugin") || equals(category, "Analyze");
}

// One row of the command table: a handler's answer mapped to handleAction's.
struct AudioFunction {
    const char* category; // null: any category
    const char* name;
    MAudioEventOperations::Handler handler; // null: not there yet, the command shows disabled
    // A false answer ends the search with kRefused but lets the next receiver try with kPassOn, so
    // the choice decides who else sees the command.
    int32_t onTrue;
    int32_t onFalse;
};

constexpr int32_t kDone = MAudioEventOperations::kDone;
constexpr int32_t kRefused = MAudioEventOperations::kRefused;
constexpr int32_t kPassOn = MAudioEventOperations::kPassOn;

// In the order the names are compared: the first nine under any category.
AudioFunction gFunctions[] = {
    {nullptr, "Open Process History", nullptr, kDone, kRefused},
    {nullptr, "Open Fade Editors", nullptr, kDone, kRefused},
    {nullptr, "To Origin", &moveEventsToOrigin, kDone, kRefused},
    {nullptr, "Apply Fade Curve", &applyFadeCurveCommand, kDone, kRefused},
    {nullptr, "Apply Crossfade Curves", &applyCrossfadeCurvesCommand, kDone, kRefused},
    {nullptr, "Apply Crossfade Length", &applyCrossfadeLengthCommand, kDone, kRefused},
    {nullptr, "Bounce", nullptr, kDone, kRefused},
    {nullptr, "Sync Point To Cursor", &syncPointToCursor, kDone, kRefused},
    {nullptr, "Adjust Fades to Range", nullptr, kDone, kRefused},
    {"Audio", "Freeze Edits", &freezeEdits, kDone, kRefused},
    {"Audio", "Crossfade", nullptr, kDone, kRefused},
    {"Audio", "Remove Fades", &removeFades, kDone, kRefused},
    {"Audio", "Dissolve Part", &dissolvePart, kDone, kPassOn},
    {"Audio", "Events to Part", &eventsToPart, MAudioEventOperations::kPartMade, kPassOn},
    {"Audio", "Close Gaps", &closeGaps, kDone, kRefused},
    {"Audio", "Detect Silence", &detectSilence, kDone, kRefused},
    {"Hitpoints", "Create Audio Slices", &createAudioSlices, kDone, kRefused},
    {"Hitpoints", "Create Groove Quantize", &createGrooveQuantize, kDone, kRefused},
    {"Hitpoints", "Quantize Audio", &quantizeAudio, kDone, kRefused},
    {"Hitpoints", "Divide Audio Events", &divideAudioEvents, kDone, kRefused},
    {"MIDI", "Quantize", &quantizeAudioEvents, kDone, kPassOn},
};

// A null category matches only rows without one, and a given category only rows naming the same
// one. The result points into the table itself, which lets installHandler write through it.
AudioFunction* findFunction(const char* category, const char* name)
{
    for (AudioFunction& function : gFunctions)
        if (CmStr(function.name).compare(name) == 0 &&
            ((!function.category && !category) ||
             (function.category && category && CmStr(function.category).compare(category) == 0)))
            return &function;
    return nullptr;
}

int32_t run(const AudioFunction& function, MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    // A row without a handler answers kRefused whatever its onFalse says, so the command stops
    // here instead of being passed on.
    if (!function.handler)
        return kRefused;
    return function.handler(editor, action, checkOnly) ? function.onTrue : function.onFalse;
}

double globalSeconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// The range's sides as absolute times: a range relative to the edited data is made absolute
// through the time view it belongs to.
void rangeSeconds(GViewer* view, PRangeSelection& range, double& start, double& end)
{
    // Only a relative range in a time view needs the conversion; any other combination falls
    // through and has its sides converted to seconds as they stand.
    if (auto* timeView = dynamic_cast<MTimeView*>(view)) {
        if (range.isRelative()) {
            TTime a = range.getStart(), b = range.getEnd();
            timeView->relativeToAbsolute(range.getStart(), a);
            timeView->relativeToAbsolute(range.getEnd(), b);
            start = globalSeconds(a);
            end = globalSeconds(b);
            return;
        }
    }
    start = globalSeconds(range.getStart());
    end = globalSeconds(range.getEnd());
}

// Both comparisons are strict, so touching is not overlapping. With a range of 2.0 to 4.0, an
// event from 1.0 to 2.0 is left out because 2.0 < 2.0 fails, while one from 3.9 to 6.0 is taken.
// Without a range every event passes.
bool overlaps(const MAudioTargetList& list, const MContext& context, const MEvent* event)
{
    return !list.hasRange ||
           (list.rangeStart < context.eventEndToGlobal(event) && context.eventStartToGlobal(event) < list.rangeEnd);
}

// A missing context, or one with no enclosing event, counts as unlocked, so callers that need a
// context must test for null themselves.
bool lockedContext(const MContext* context)
{
    const MEvent* enclosing = context ? context->getEvent() : nullptr;
    return enclosing && enclosing->isLocked();
}

MAudioEvent* audioEventWithClip(CmObject* object)
{
    auto* event = dynamic_cast<MAudioEvent*>(object);
    return event && event->getClip() ? event : nullptr;
}

// The events of the node, in start order, through the context's operations' read.
class NodeEvents : public MAudioEventOperations {
public:
    static std::vector<MEvent*> of(const MContext& context) { return collectEvents(context, nullptr); }
};

} // namespace

// Entries that are not audio events or have no context are skipped, so the result can be shorter
// than the list and its indexes need not match the list's.
std::vector<MAudioTargetList::Target> MAudioTargetList::audioTargets() const
{
    std::vector<Target> targets;
    for (int32_t i = 0; i < getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(getObject(i));
        MContext* context = getContext(i);
        if (event && context)
            targets.push_back({event, context});
    }
    return targets;
}

MAudioEventOperations& MAudioEventOperations::get()
{
    // The object is allocated and never deleted, so it stays valid even while other static objects
    // are being destroyed at exit.
    static MAudioEventOperations* operations = new MAudioEventOperations;
    return *operations;
}

// The category must be the row's own: "Bounce" is found with null but not with "Audio", which
// returns false. Installing again replaces the handler, and a null one disables the command.
bool MAudioEventOperations::installHandler(const char* category, const char* name, Handler handler)
{
    AudioFunction* function = findFunction(category, name);
    if (!function)
        return false;
    function->handler = handler;
    return true;
}

int32_t MAudioEventOperations::handleAction(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    const CmStr& name = action.getName();
    const CmStr& category = action.getCategory();
    // Rows without a category are tried first and win over any category the action carries.
    for (const AudioFunction& function : gFunctions)
        if (!function.category && equals(name, function.name))
            return run(function, editor, action, checkOnly);
    if (equals(category, "Audio") || equals(category, "Hitpoints") || equals(category, "MIDI")) {
        if (const AudioFunction* function = findFunction(category.text(), name.text()))
            return run(*function, editor, action, checkOnly);
        // An "Audio" name with no row, say "Normalize", goes on to the process handler; with none
        // installed it ends as kPassOn, since "Audio" is not a process category. Unlisted
        // "Hitpoints" and "MIDI" names skip that step.
        if (equals(category, "Audio"))
            return processSelectedAudio(editor, action, checkOnly);
        return kPassOn;
    }
    return processSelectedAudio(editor, action, checkOnly);
}

int32_t MAudioEventOperations::performAction(CmObject* contextHolder, GAction* action, CmObject* extra)
{
    auto* editor = dynamic_cast<MEditContextHolder*>(contextHolder);
    if (!editor || !action)
        return kPassOn;
    auto* message = dynamic_cast<FMessage*>(extra);
    // Without a message, or with one of another id, checkOnly is false and the command is carried
    // out, so a query must send kActionQuery.
    return handleAction(*editor, *action, message && message->isID(kActionQuery));
}

// Works in three steps: read the range if the selection is one, take a whole part for an empty
// list selection, then walk the selected objects and look inside parts. Entries are appended
// without clearing the list first.
bool MAudioEventOperations::collectAudioEventTargets(MEditContextHolder& editor, MAudioTargetList& list,
                                                     bool stopAtFirst, uint32_t mode)
{
    GViewer* view = editor.getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return false;
    if ((mode & kEventSelectionOnly) && selection->getKind() != GSelection::kKindList)
        return false;
    // Reset because a reused list could still carry the range of an earlier selection, which
    // overlaps would then apply.
    list.hasRange = false;
    if (auto* range = dynamic_cast<PRangeSelection*>(selection)) {
        list.hasRange = true;
        rangeSeconds(view, *range, list.rangeStart, list.rangeEnd);
    }

    if ((mode & kWholePart) && selection->getKind() == GSelection::kKindList && selection->getCount() == 0) {
        MEditContext* context = editor.currentContext();
        MEvent* part = context ? context->getEvent() : nullptr;
        // The events come from the part the editor is currently in, and those without a clip are
        // passed over. The selection walk below then finds nothing more, as the selection is
        // empty.
        if (part && part->isPartEvent()) {
            for (MEvent* event : NodeEvents::of(*context))
                if (MAudioEvent* audio = audioEventWithClip(event)) {
                    list.add(audio, context);
                    if (stopAtFirst)
                        return true;
                }
        }
    }

    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone()) {
        CmObject* object = objects->next();
        auto* event = dynamic_cast<MEvent*>(object);
        // This test precedes the split into audio events and parts, so a flagged part is skipped
        // together with everything in it.
        if (!event || event->hasFlag(MEvent::kOtherLocked))
            continue;
        if (MAudioEvent* audio = audioEventWithClip(event)) {
            MEditContext* context = editor.findContext(audio);
            // The range is compared in global time through the event's own context, and an event
            // inside a locked enclosing event is left out.
            if (!context || lockedContext(context) || !overlaps(list, *context, audio))
                continue;
            list.add(audio, context);
            if (stopAtFirst)
                return true;
            continue;
        }
        if ((mode & kSkipParts) || !event->isA("MAudioPartEvent") || !event->getNode() ||
            event->getNode()->getEventCount() < 1)
            continue;
        MEditContext* outer = editor.findContext(event);
        // The lock tested here is that of whatever encloses the part.
        if (!outer || lockedContext(outer))
            continue;
        // The events inside the part are timed through a context of its own.
        FReleasedPtr<MEditContext> inside(new MEditContext(outer, event));
        for (MEvent* member : NodeEvents::of(*inside)) {
            MAudioEvent* audio = audioEventWithClip(member);
            if (!audio || !overlaps(list, *inside, audio))
                continue;
            // The local pointer gives up its reference when this pass of the loop ends, so the
            // list has to hold one of its own for the context to stay valid. This matters to a
            // caller choosing a mode other than the default kRetainContexts.
            list.add(audio, inside.get());
            if (stopAtFirst)
                return true;
        }
    }
    // Entries already in the list before the call count too, so pass an empty list when the answer
    // should speak for this selection alone.
    return !list.isEmpty();
}

void installAudioEventOperations()
{
    // The hook stores a function, not the object, so the operations are first created when someone
    // asks for them. The cast gives the lambda the base pointer as its return type.
    audioEditHooks().operations = [] { return static_cast<MEventOperations*>(&MAudioEventOperations::get()); };
}

namespace {

// Inherits the command dispatch and replaces only what may be dropped or drawn. Its accepts does
// not call canAccept, so a rule added there has no effect on parts.
class MAudioPartEventOperations : public MAudioEventOperations {
public:
    bool accepts(CmObject* object) override
    {
        if (!object)
            return false;
        // The class name is compared whole for region clips, so a class derived from PRegionClip
        // does not match by that test.
        return object->isA("PAudioClip") || std::strcmp(object->getClassName(), "PRegionClip") == 0 ||
               object->isA("MAudioEvent");
    }
    // A part is never drawn inside a part.
    MEvent* createEvent(const MContext&, int32_t) override { return nullptr; }
};

} // namespace

void installAudioPartOperations()
{
    // A second object beside the one from get(), yet both answer commands from the same table, so
    // an installed handler reaches parts as well.
    static MAudioPartEventOperations* operations = new MAudioPartEventOperations; // never destroyed
    MAudioPartEvent::installOperations(operations);
}

// Sets the pointer to null even when hand was never called, and does not restore an earlier value.
// An inner scope would therefore end the binding of an outer one.
NewVersionFlagScope::~NewVersionFlagScope() { PAudioRunState::instance().newVersionFlag = nullptr; }

// The flag must live at least as long as this scope, so declare it before the scope object; it is
// then destroyed after the pointer has been cleared.
void NewVersionFlagScope::hand(bool* flag)
{
    PAudioRunState::instance().newVersionFlag = flag;
    handed_ = true;
}

void setProcessSelectedAudio(ProcessSelectedAudio handler) { gProcessSelectedAudio = handler; }

int32_t processSelectedAudio(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    if (gProcessSelectedAudio)
        return gProcessSelectedAudio(editor, action, checkOnly);
    // The process commands are not installed: their items show disabled, every other
    // command goes on to the next receiver.
    return isProcessCategory(action) ? kRefused : kPassOn;
}

void setProcessClipRange(ProcessClipRange handler) { gProcessClipRange = handler; }

int32_t processClipRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool checkOnly)
{
    // The last argument, noDialog, is fixed to false for calls made this way. Without a handler, a
    // process category gives -1 and any other gives 0, the same split as in processSelectedAudio.
    if (gProcessClipRange)
        return gProcessClipRange(clip, action, start, length, checkOnly, false);
    return isProcessCategory(action) ? -1 : 0;
}

} // namespace lumetra
