/*
 * Looks up a "MIDI" action by name in a table and runs the matching function over the parts the
 * command applies to. performMidiFunction first settles whether the action belongs here, answers a
 * query without changing anything, then gathers the parts and the settings before touching a note.
 * FunctionRun decides what the command works on: the contexts of an editor, or the parts selected
 * in the project window. The parts share one transaction, which is committed under the action as a
 * single undo step. An automatic quantize first undoes the one it replaces, so that step must come
 * before the first part is processed and is reversed when nothing changed.
 */
#include "editors/midieditors/functions/MMidiOperations.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/functions/MMidiDissolve.h"
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiNoteFunctions.h"
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kDone = 1;
constexpr int32_t kNotHandled = 0;
constexpr int32_t kCancelled = -1;
// Used when the project has no edit settings or these hold no insert velocity.
constexpr int32_t kDefaultInsertVelocity = 100;
constexpr int32_t kMaxVoices = 100;

// When a function may be chosen.
enum class Enable { kEvents, kLengthSnap, kDrumMap };

// What a function needs before the first part.
enum class Setting {
    // performMidiFunction branches on these values in its switch and again around the loop over
    // the parts: kAutoQuantize, kDrumMap, kDissolve and kLogicalPreset need nothing in the switch
    // but have a branch elsewhere. A new value needs a case in the switch too.
    kNone,
    kLengthSnap,
    kFixedLength,
    kVelocity,
    kVoices,
    kAutoQuantize,
    kDialog,
    kDrumMap,
    kDissolve,
    kLogicalPreset
};

// The values the run hands every part.
struct RunSettings {
    // Not owned. Null unless the setting is kLengthSnap or kFixedLength; the table's "Quantize
    // Lengths" entry dereferences it unchecked, which holds because a missing snap ends the run
    // before the first part.
    const PMidiLengthSnap* lengthSnap = nullptr;
    // Stays null in the shared settings; the loop fills it in the part's own copy, since two parts
    // may lie on tracks with different maps.
    const PDrumMap* drumMap = nullptr;
    // Holds the snap's length in the shared settings and that length converted for the part's node
    // in the copy passed to the function.
    double fixedLength = 0.0;
    int32_t velocity = kDefaultInsertVelocity;
    int32_t voices = 1;
};

using Function = void (*)(MidiFunctionScope& scope, const RunSettings& settings);

// The name is the lookup key, compared with the action's name; the description is translated and
// becomes the label of the undo step. The two may differ: "Auto Quantize" is committed as
// "Quantize". Run may be null just for kDissolve, which leaves performMidiFunction before the
// table's function is called.
struct MidiFunction {
    const char* name;
    const char* description;
    Enable enable;
    Setting setting;
    Function run;
    // The settings dialog of Setting::kDialog: false when cancelled.
    bool (*dialog)() = nullptr;
};

// Lambdas without captures convert to the plain Function pointer, so a value that varies from run
// to run has to travel in RunSettings, while fixed choices such as quantizeNotes' true and false
// are written into the body. An entry with Setting::kDialog must name its dialog, because it is
// called without a null check.
const MidiFunction kFunctions[] = {
    {"Quantize", "Quantize", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { quantizeNotes(s, false); }},
    {"Auto Quantize", "Quantize", Enable::kEvents, Setting::kAutoQuantize,
     [](MidiFunctionScope& s, const RunSettings&) { quantizeNotes(s, false); }},
    {"Iterative Quantize", "Iterative Quantize", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { quantizeNotes(s, true); }},
    {"Quantize Ends", "Quantize Ends", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { quantizeEnds(s); }},
    {"Quantize Lengths", "Quantize Lengths", Enable::kLengthSnap, Setting::kLengthSnap,
     [](MidiFunctionScope& s, const RunSettings& r) { quantizeLengths(s, *r.lengthSnap); }},
    {"Undo Quantize", "Undo Quantize", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { undoQuantize(s); }},
    {"Freeze Quantize", "Freeze Quantize", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { freezeQuantize(s); }},
    {"Logical Preset", "Logical Preset", Enable::kEvents, Setting::kLogicalPreset,
     [](MidiFunctionScope& s, const RunSettings&) { applyLogicalPreset(&s); }},
    {"Legato", "Legato", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { legato(s); }},
    {"Fixed Lengths", "Fixed Lengths", Enable::kLengthSnap, Setting::kFixedLength,
     [](MidiFunctionScope& s, const RunSettings& r) { fixLengths(s, r.fixedLength); }},
    {"Delete Doubles", "Delete Doubles", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { deleteDoubles(s); }},
    {"Delete Controllers", "Delete Controllers", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { deleteControllers(s); }},
    {"Transpose", "Transpose", Enable::kEvents, Setting::kDialog,
     [](MidiFunctionScope& s, const RunSettings&) { transposeNotes(s); }, &PTransposeSetupDialog::run},
    {"Velocity", "Velocity", Enable::kEvents, Setting::kDialog,
     [](MidiFunctionScope& s, const RunSettings&) { changeVelocity(s); }, &PVelocitySetupDialog::run},
    {"Delete Notes", "Delete Notes", Enable::kEvents, Setting::kDialog,
     [](MidiFunctionScope& s, const RunSettings&) { deleteNotes(s); }, &PRemoveNotesSetupDialog::run},
    {"ONote Conversion", "O-Note Conversion", Enable::kDrumMap, Setting::kDrumMap,
     [](MidiFunctionScope& s, const RunSettings& r) { convertONotes(s, *r.drumMap); }},
    {"Dissolve Part", "Dissolve Part", Enable::kEvents, Setting::kDissolve, nullptr},
    {"Fixed Velocity", "Fixed Velocity", Enable::kEvents, Setting::kVelocity,
     [](MidiFunctionScope& s, const RunSettings& r) { fixVelocity(s, r.velocity); }},
    {"Restrict Polyphony", "Restrict Polyphony", Enable::kEvents, Setting::kVoices,
     [](MidiFunctionScope& s, const RunSettings& r) { restrictPolyphony(s, r.voices); }},
    {"Pedals To Note Length", "Pedals To Note Length", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { pedalsToNoteLength(s); }},
    {"Reverse", "Reverse", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { reverseEvents(s); }},
    {"Delete Overlaps (mono)", "Delete Overlaps (mono)", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { deleteOverlaps(s, 1); }},
    {"Delete Overlaps (poly)", "Delete Overlaps (poly)", Enable::kEvents, Setting::kNone,
     [](MidiFunctionScope& s, const RunSettings&) { deleteOverlaps(s, 0); }},
};

// Compares the whole name, case included, and returns the first match. The name must not be null,
// as strcmp reads it.
const MidiFunction* findFunction(const char* name)
{
    for (const MidiFunction& function : kFunctions)
        if (std::strcmp(function.name, name) == 0)
            return &function;
    // Unknown names give null, which the callers turn into "not one of these functions".
    return nullptr;
}

// A null node counts as empty, so callers can pass getNode() straight in.
bool hasEvents(const MDataNode* node) { return node && node->getEventCount() > 0; }

// Both tests have to pass, the C++ type and the object's own isA answer. Null goes through the
// cast as null, so callers need not check first.
MMidiPartEvent* midiPart(CmObject* object)
{
    auto* part = dynamic_cast<MMidiPartEvent*>(object);
    return part && part->isA("MMidiPartEvent") ? part : nullptr;
}

// Where the command runs and what it works on.
class FunctionRun {
public:
    // Settles the mode once for the whole run: a current context on a MIDI part means an editor,
    // anything else means the project window. The holder and the selection are borrowed, so this
    // object must not outlive the command.
    FunctionRun(MEditContextHolder& holder) : holder_(holder)
    {
        GViewer* view = holder.getView();
        selection_ = view ? view->getSelection() : nullptr;
        MEditContext* current = holder.currentContext();
        inEditor_ = current && midiPart(current->getEvent());
    }

    bool inEditor() const { return inEditor_; }
    // An editor with a view works on its view's selection when there is one; an editor
    // without one (the score) on the events selected in its parts when there are any.
    bool selectedOnly() const
    {
        // In the project window the selection holds parts, not events, so a selected part is
        // processed whole.
        if (!inEditor_)
            return false;
        // An empty selection means "work on everything": with 20 notes and none selected this is
        // false and the scope is not limited; with 3 selected it is true.
        return selection_ ? !selection_->isEmpty() : anyEventSelected();
    }
    GSelection* selection() const { return selection_; }

    // Whether an edited context, or a selected part in the project window, has events
    // (with drumMapOnly, on a track that uses a drum map).
    bool hasAnyEvents(bool drumMapOnly = false) const
    {
        // In an editor the contexts count whether or not something in them is selected, and the
        // search stops at the first one that qualifies.
        if (inEditor_) {
            for (int32_t i = 0; i < holder_.countContexts(); ++i)
                if (MEditContext* context = holder_.contextAt(i);
                    context && hasEvents(context->getNode()) && (!drumMapOnly || trackDrumMap(context)))
                    return true;
            return false;
        }
        // Objects in the selection that are not MIDI parts are passed over.
        for (CmObject* object : selectedObjects())
            if (MMidiPartEvent* part = midiPart(object);
                part && hasEvents(part->getNode()) && (!drumMapOnly || trackDrumMap(holder_.findContext(part))))
                return true;
        return false;
    }

    // The parts to work on with their edit contexts (retained), each data node once.
    void collect(std::vector<std::pair<MMidiPartEvent*, FReleasedPtr<MEditContext>>>& parts) const
    {
        // Remembers the nodes already taken. Parts can share one data node, and running a function
        // for both would apply it twice: a transpose by 2 would move the shared notes by 4.
        MEditCandidateList candidates;
        const auto add = [&](MMidiPartEvent* part, MEditContext* context) {
            if (!context || candidates.containsNode(part->getNode()))
                return;
            candidates.add(part, context);
            // The pointer stored in the list gives up a reference when it is destroyed, so the
            // list takes one of its own first. Without it a context borrowed from the holder would
            // be released once too often.
            context->retain();
            parts.emplace_back(part, FReleasedPtr<MEditContext>(context));
        };
        if (inEditor_) {
            // Contexts on empty parts are taken here too, unlike in the project window below; a
            // function then simply finds nothing to change.
            for (int32_t i = 0; i < holder_.countContexts(); ++i)
                if (MEditContext* context = holder_.contextAt(i))
                    if (MMidiPartEvent* part = midiPart(context->getEvent()))
                        add(part, context);
            return;
        }
        for (CmObject* object : selectedObjects()) {
            MMidiPartEvent* part = midiPart(object);
            if (!part || !hasEvents(part->getNode()))
                continue;
            MEditContext* source = holder_.findContext(part);
            // The shared-node test is repeated ahead of add so that no context is built for a part
            // that add would refuse.
            if (!source || candidates.containsNode(part->getNode()))
                continue;
            // A selected part has no edit context of its own here, so one is made from the context
            // found for it. The local reference ends with this pass of the loop; the one add took
            // keeps the context alive for the run.
            FReleasedPtr<MEditContext> inside(new MEditContext(source, part));
            add(part, inside.get());
        }
    }

private:
    // Stands in for the selection object when there is no view: the events' own selected flags are
    // scanned across the contexts, up to the first hit.
    bool anyEventSelected() const
    {
        for (int32_t i = 0; i < holder_.countContexts(); ++i)
            if (MEditContext* context = holder_.contextAt(i); context && context->getNode())
                for (int32_t e = 0; e < context->getNode()->getEventCount(); ++e)
                    if (MEvent* event = context->getNode()->getEvent(e); event && event->isSelected())
                        return true;
        return false;
    }
    std::vector<CmObject*> selectedObjects() const
    {
        // Copies the selection into a plain list, so callers loop without holding an iterator. No
        // selection gives an empty list.
        std::vector<CmObject*> objects;
        if (!selection_)
            return objects;
        // The caller of newIterator owns the result; the unique_ptr deletes it, and the loop also
        // copes with a null one.
        std::unique_ptr<CmIterator> it(selection_->newIterator());
        while (it && !it->isDone())
            objects.push_back(it->next());
        return objects;
    }

    MEditContextHolder& holder_;
    GSelection* selection_ = nullptr;
    bool inEditor_ = false;
};

// The action's "Length Snap", else the project's MIDI editor setting.
const PMidiLengthSnap* lengthSnapFor(GAction* action, MRoot* root)
{
    // A missing attribute and one of another type both fail the cast and fall back to the
    // project's setting.
    if (auto* snap = dynamic_cast<PMidiLengthSnap*>(action->getAttribute("Length Snap")))
        return snap;
    return projectLengthSnap(root);
}

// The earlier quantize that an "Auto Quantize" replaces: the last undoable action or one
// of its sub-actions whose macro quantized exactly the candidates' nodes (and, in an
// editor, only their considered events). Its command is undone here; none is remembered
// when it was not done.
struct Replaced {
    // The whole undoable action, which leaves the history once the new quantize is about to be
    // committed.
    GAction* action = nullptr;
    // The macro that was undone, kept so it can be redone when the new quantize changes nothing.
    // Set together with the action; both are null when nothing is replaced.
    MCommand* command = nullptr;
};

using PartList = std::vector<std::pair<MMidiPartEvent*, FReleasedPtr<MEditContext>>>;

// Compares as sets, so order and repeats in the list do not count: A, B, A equals {A, B}, while A
// alone does not.
bool sameObjects(const CmLinkedList& listed, const std::set<const CmObject*>& wanted)
{
    std::set<const CmObject*> found;
    for (int32_t i = 0; i < listed.getCount(); ++i)
        found.insert(listed.at(i));
    return found == wanted;
}

// A subset test: the list may cover fewer objects than are allowed, and an empty list passes.
bool allAmong(const CmLinkedList& listed, const std::set<const CmObject*>& allowed)
{
    for (int32_t i = 0; i < listed.getCount(); ++i)
        if (!allowed.count(listed.at(i)))
            return false;
    return true;
}

// More than a search: a match is undone before this returns, so the functions that follow see the
// notes as they were before that quantize. It needs the collected parts and must run before the
// first scope is used.
Replaced findReplacedQuantize(MRoot* root, const FunctionRun& run, const PartList& parts)
{
    Replaced replaced;
    GActionProcessor* processor = root ? root->getActionProcessor() : nullptr;
    GAction* previous = processor ? processor->getUndoAction() : nullptr;
    if (!previous)
        return replaced;
    // Pointers are converted to the common base, CmObject, so that they compare equal to those the
    // linked lists hold.
    std::set<const CmObject*> nodes;
    std::set<const CmObject*> events;
    for (const auto& [part, context] : parts) {
        MDataNode* node = part->getNode();
        nodes.insert(static_cast<const CmObject*>(node));
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (MEvent* event = node->getEvent(i);
                event && (!run.selectedOnly() || run.selection()->contains(event)))
                events.insert(static_cast<const CmObject*>(event));
    }
    CmLinkedList actions;
    // The macro may hang on the action itself or on one of its sub-actions, so the list begins
    // with the action.
    actions.add(previous);
    previous->collectSubActions(actions);
    for (int32_t i = 0; i < actions.getCount(); ++i) {
        auto* candidate = dynamic_cast<GAction*>(actions.at(i));
        auto* macro = candidate ? dynamic_cast<MMacroCommand*>(candidate->getAttribute("Command")) : nullptr;
        // Actions without a command macro, or whose macro holds no note quantize, cannot be the
        // one replaced.
        if (!macro || !macro->containsClass("MNoteQuantizeCommand"))
            continue;
        CmLinkedList affectedNodes;
        CmLinkedList affectedEvents;
        macro->collectObjects(&affectedNodes, &affectedEvents);
        // The nodes must match exactly, so a quantize of parts A and B is not replaced by one of A
        // alone. In an editor the events must be covered as well: if the earlier quantize moved
        // notes 1 to 3 and just 1 and 2 are considered now, undoing it would also lose note 3's
        // change.
        if (!sameObjects(affectedNodes, nodes) || (run.inEditor() && !allAmong(affectedEvents, events)))
            continue;
        // When the macro was not in its done state nothing is recorded, and the search still ends
        // at this first match.
        if (macro->undoIfDone()) {
            replaced.action = previous;
            replaced.command = macro;
        }
        break;
    }
    return replaced;
}

} // namespace

// The null test comes first because findFunction hands the name to strcmp.
bool isMidiFunction(const char* name) { return name && findFunction(name); }


// The part takes the track's name and the context's domain. A context without an event, or on one
// that is not a track, yields null.
MEvent* createMidiPart(const MContext& context)
{
    MEvent* holder = context.getEvent();
    if (!holder || !holder->isTrackEvent())
        return nullptr;
    return new MMidiPartEvent(holder->getName(), context.getDomain());
}

// The order of the checks matters: category, holder and name, dissolve, query, settings, and last
// the transaction. Every return before the transaction leaves the notes unchanged by the table's
// functions.
int32_t performMidiFunction(CmObject* holderObject, GAction* action, CmObject* extra)
{
    if (!action)
        return kNotHandled;
    // "Edit" actions reach the same entry point and are passed on; other categories are left to
    // whoever asks next.
    if (std::strcmp(action->getCategory().text(), "MIDI") != 0)
        return std::strcmp(action->getCategory().text(), "Edit") == 0 ? performMidiEditorAction(holderObject, action, extra)
                                                                      : kNotHandled;
    auto* holder = dynamic_cast<MEditContextHolder*>(holderObject);
    const MidiFunction* function = findFunction(action->getName().text());
    if (!holder || !function)
        return kNotHandled;
    auto* message = dynamic_cast<FMessage*>(extra);
    // Extra may be null or another kind of object; both count as a request to perform.
    const bool query = message && message->isID(kActionQuery);
    FunctionRun run(*holder);
    // Dissolving creates tracks instead of editing notes in a scope, so it takes its own path,
    // queries included, and is refused inside an editor.
    if (function->setting == Setting::kDissolve)
        return run.inEditor() ? kNotHandled : dissolvePart(*holder, action, query);
    MRoot* root = holder->currentRoot();

    // Answered before a dialog can open or a transaction exists, since a query merely asks whether
    // the function can be chosen.
    if (query) {
        if (function->enable == Enable::kLengthSnap && !lengthSnapFor(action, root))
            return kNotHandled;
        return run.hasAnyEvents(function->enable == Enable::kDrumMap) ? kDone : kNotHandled;
    }

    // Holds the contexts for the rest of the run; the scopes below refer to them.
    PartList parts;
    run.collect(parts);
    RunSettings settings;
    switch (function->setting) {
    case Setting::kNone:
    case Setting::kAutoQuantize:
    case Setting::kDrumMap:
    case Setting::kDissolve:
    case Setting::kLogicalPreset:
        break;
    case Setting::kLengthSnap:
    case Setting::kFixedLength:
        settings.lengthSnap = lengthSnapFor(action, root);
        // Without a length snap there is no length to apply, so the run ends before anything is
        // changed.
        if (!settings.lengthSnap)
            return kCancelled;
        // Worked out once, from position 0 with an input length of 0, so that all parts get the
        // same musical length; the conversion to a part's own domain follows in the loop.
        if (function->setting == Setting::kFixedLength)
            settings.fixedLength = settings.lengthSnap->apply(0.0, *projectBars(root), 0.0);
        break;
    case Setting::kVelocity: {
        PMidiEditSettings* edit = projectEditSettings(root);
        settings.velocity = edit && edit->getInsertVelocity() ? edit->getInsertVelocity()->getValue()
                                                              : kDefaultInsertVelocity;
        break;
    }
    case Setting::kDialog:
        // The dialog stores its choices in the settings, where the function reads them itself;
        // nothing is passed through RunSettings.
        if (!function->dialog())
            return kCancelled;
        break;
    case Setting::kVoices:
        if (!UCommonDialog::askNumber(tr("Allow"), tr("Voices"), 1, 1, kMaxVoices, settings.voices))
            return kCancelled;
        break;
    }

    // Shared by all parts, so a function run over several of them is undone in one step.
    MEditTransaction transaction(root);
    Replaced replaced;
    // Has to come before the loop: the old quantize must be undone by the time the new one reads
    // the notes.
    if (function->setting == Setting::kAutoQuantize)
        replaced = findReplacedQuantize(root, run, parts);
    for (const auto& [part, context] : parts) {
        MidiFunctionScope scope(transaction, *context, *part, run.selectedOnly(), run.selection());
        // A fresh copy for the part, so that its drum map and converted length do not carry over
        // to the next.
        RunSettings own = settings;
        if (function->setting == Setting::kDrumMap) {
            // Only parts on tracks that use a drum map, each with its track's.
            own.drumMap = trackDrumMap(context.get());
            if (!own.drumMap)
                continue;
        }
        // The node's domain may differ from part to part, so the same musical length can be a
        // different number in each.
        if (function->setting == Setting::kFixedLength)
            own.fixedLength = ticksInNodeDomain(root, settings.fixedLength, part->getNode());
        function->run(scope, own);
    }
    // The preset's run ends after the last part.
    if (function->setting == Setting::kLogicalPreset)
        applyLogicalPreset(nullptr);
    // An empty transaction is still answered as handled, but leaves no undo step behind.
    if (transaction.isEmpty()) {
        // Nothing changed: the replaced quantize comes back as it was.
        if (replaced.command) {
            // The macro is redone directly, not through the action processor, so its state has to
            // be set here as well. The earlier action was not removed from the history and stays
            // undoable.
            replaced.command->redo();
            replaced.command->setState(MCommand::kDone);
        }
        return kDone;
    }
    // Its quantize is already undone, so leaving it in the history would keep a step with nothing
    // to take back. A replaced action implies a root, as the search returns empty without one.
    if (replaced.action)
        if (GActionProcessor* processor = root->getActionProcessor())
            processor->removeAction(replaced.action);
    // The label comes from the description, not from the lookup name.
    transaction.commitWithAction(action, tr(function->description));
    return kDone;
}

void installMidiOperations()
{
    // The event classes receive pointers to singletons that last until the program ends, so
    // nothing has to be uninstalled.
    MMidiPartEvent::installOperations(&MMidiPartFunctionOperations::get());
    MMidiTrackEvent::installOperations(&MMidiTrackFunctionOperations::get());
}

} // namespace lumetra
