/*
 * Ties a time editor's window to the model. Units bring their edit contexts in through addUnit;
 * the first context supplies the root whose tempo and signature maps the time scale uses, and
 * removing the last one lets that root go. Changes of contexts, root, transport and the editor's
 * own switches arrive in update, messages in answer, and both hand what they don't settle to
 * PTimeEditController. Undo uses the root's processor, or a filter over it that accepts actions
 * touching the held contexts. The file-level flags and the standard lock are process-wide, and
 * startProgram connects them to the preferences.
 */
#include "editors/eventframework/MTimeEditController.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/MEditorConstructor.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/GFilteredActionProcessor.h"
#include "framework/GPreference.h"
#include "framework/editors/GViewer.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MAccessor.h"
#include "platform/dialogs/BusyCursor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "framework/editors/GToolButton.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

// Windows without exactly one edit unit keep their settings under this name, and startProgram
// fills the defaults of the same section, so both have to use one constant.
constexpr const char* kSettingsName = "MTimeEditController";
constexpr const char* kPreferenceSection = "PEventEdit";
// The scheme's margin metric when the tool bar's skin view has no scheme.
constexpr int32_t kDefaultMargin = 8;

// The preferences' flags; the preference tree writes 0 or 1 through a byte address.
bool gDeleteOverlaps = false;
bool gLinkEditors = false;
// Holds a reference of its own. It is null until startProgram has added the preference, and
// getStandardLock answers kAll for as long.
MLockValue* gStandardLock = nullptr;
// While activateWithProject switches projects (main thread only).
bool gSwitchingProjects = false;

// The category and name here have to match the strings answerAction tests, or the key would reach
// no branch there.
const GKeyTableEntry kKeyTable[] = {
    {"Edit", "Open/Close Editor", UKeyCode(0, UKeyCode::kReturn, 0)},
};

// The audio part editor's snapper that a cut leaves to its unit, in the grid mode.
CmObject* makeUnitSnapper(GEditUnitController* unit)
{
    auto* snapper = new PSnapper(unit);
    snapper->setMode(PSnapper::kGrid);
    return snapper;
}

// Goes through the node's events up to the first that knows the node it lies in (only
// part events do); the others cannot find their node by themselves.
template <class F>
void forEachNodelessEvent(MDataNode* node, F&& f)
{
    // A null node, or one that yields no accessor, simply leaves f uncalled.
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        // Ends the walk instead of skipping one event: whatever follows is not visited either,
        // even an event without a parent node.
        if (event->getParentNode())
            break;
        f(event);
    }
    // The break above arrives here too, so the accessor is released on both ways out of the loop.
    accessor->release();
}

// Runs f with the window's updates deferred; a window that was not deferred before is
// updated at once afterwards.
template <class F>
void withDeferredUpdates(UWindow* window, F&& f)
{
    // The earlier state is remembered so that calls can nest: an inner call finds updates already
    // deferred, leaves them deferred and so leaves the painting to the outermost call.
    const bool wasDeferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    // Runs without a window as well; only the deferring and the repaint depend on one.
    f();
    if (!window)
        return;
    window->setUpdateDeferred(wasDeferred);
    if (!wasDeferred) {
        URect all;
        window->getLocalRect(all);
        window->update(all);
    }
}

// A null object counts as not held, so callers can pass the result of a lookup without testing it
// first.
bool listHolds(const CmLinkedList& list, const CmObject* object)
{
    return object && list.containsIdentical(object);
}

// Narrows the root's actions to those of one editor. The controller is asked anew on each call, so
// contexts added or removed later are taken into account. The pointer is not retained, which means
// the controller has to outlive the filter.
class MTimeEditActionFilter : public GActionFilter {
public:
    explicit MTimeEditActionFilter(const MTimeEditController* controller) : controller_(controller) {}
    bool accept(GAction* action) override { return controller_->touchesContexts(action); }

private:
    const MTimeEditController* controller_;
};

} // namespace

MTimeEditController::MTimeEditController() { gTransport().addDependent(this); }

// The copy shares the play focus and solo value objects with the original instead of cloning them,
// so a change through one controller shows in the other. The values' owner stays as it was; the
// copy only takes a reference and becomes a dependent. Contexts go through addContext, which
// registers the copy with each and gives it its own reference to the root.
MTimeEditController::MTimeEditController(const MTimeEditController& other)
    : PTimeEditController(other), PProjectRootSource(other), playFocus_(other.playFocus_), solo_(other.solo_)
{
    gTransport().addDependent(this);
    for (MEditContext* context : other.contexts_)
        addContext(context);
    for (UValue* value : {playFocus_, solo_}) {
        if (value) {
            value->retain();
            value->addDependent(this);
        }
    }
}

// Contexts leave through removeContext, so the last one also gives up the root. They must still
// exist at this point, because removeContext calls into each of them. The loop ends because an
// entry taken from the list is certain to be found and erased.
MTimeEditController::~MTimeEditController()
{
    while (!contexts_.empty())
        removeContext(contexts_.back());
    // Walks the addresses of the members rather than their values, so that each member can be set
    // to null after its release.
    for (UValue** value : {&playFocus_, &solo_}) {
        if (*value) {
            // A copy may hold the value on: it must not tell a controller that is gone.
            if ((*value)->getOwner() == this)
                (*value)->setOwner(nullptr, 0);
            (*value)->removeDependent(this);
            (*value)->release();
            *value = nullptr;
        }
    }
    gTransport().removeDependent(this);
}

// --- Units and contexts ---------------------------------------------------------------------

bool MTimeEditController::addUnit(GEditUnitController* unit)
{
    // Iterates over a copy of the unit's list, so a change to that list during the loop does no
    // harm. The contexts come first and the base second: by the time the base takes the unit, the
    // root and the scale's maps are set.
    if (unit && unit->isA("MEditUnitController")) {
        const CmLinkedList list(static_cast<MEditUnitController*>(unit)->getContextList());
        for (int32_t i = 0; i < list.getCount(); ++i)
            addContext(static_cast<MEditContext*>(list.at(i)));
    }
    return PTimeEditController::addUnit(unit);
}

// Mirrors addUnit: the unit's contexts leave before the base drops the unit. A context this
// controller does not hold makes removeContext return false and is passed over.
bool MTimeEditController::removeUnit(GEditUnitController* unit)
{
    if (unit && unit->isA("MEditUnitController")) {
        const CmLinkedList list(static_cast<MEditUnitController*>(unit)->getContextList());
        for (int32_t i = 0; i < list.getCount(); ++i)
            removeContext(static_cast<MEditContext*>(list.at(i)));
    }
    return PTimeEditController::removeUnit(unit);
}

// Gives the events that cannot find their node a pointer to it, or takes it away again. The old
// entry is removed in both cases, so calling this twice with set leaves a single entry.
void MTimeEditController::setNodeAttribute(MEditContext* context, bool set)
{
    MDataNode* node = context->getNode();
    forEachNodelessEvent(node, [&](MEvent* event) {
        FAttributeList& attributes = event->getAttributes();
        // Never stored nor cloned: a copy of the event must not keep a pointer to a node
        // that may be gone by then. A cell read from a file is replaced, not reused.
        attributes.remove(kNodeAttribute);
        if (set)
            attributes.setObject(kNodeAttribute, node, 0, true);
    });
}

bool MTimeEditController::addContext(MEditContext* context)
{
    if (!context)
        return false;
    // Only the context that finds the list empty supplies the root, which is why this test comes
    // before the push_back. The reference and the dependency taken here are given back in
    // removeContext.
    if (contexts_.empty() && context->getRoot()) {
        root_ = context->getRoot();
        root_->retain();
        root_->addDependent(this);
        if (PTimeScale* scale = getTimeScale())
            scale->setMaps(root_->getTempoMap(), root_->getSignatureMap());
    }
    context->addDependent(this);
    contexts_.push_back(context);
    setNodeAttribute(context, true);
    return true;
}

// Undoes addContext in full: list entry, dependency, node attributes and, for the last context,
// the root. Returns false and changes nothing for a context that is not held, null included.
bool MTimeEditController::removeContext(MEditContext* context)
{
    auto found = std::find(contexts_.begin(), contexts_.end(), context);
    if (found == contexts_.end())
        return false;
    // The context is still used after it has left the list, down to the reading of its node in
    // setNodeAttribute. The extra reference keeps it alive until then.
    context->retain();
    contexts_.erase(found);
    context->removeDependent(this);
    // root_ is non-null only while contexts are held; the last one to go takes the root's
    // dependency and reference with it.
    if (contexts_.empty() && root_) {
        root_->removeDependent(this);
        root_->release();
        root_ = nullptr;
    }
    setNodeAttribute(context, false);
    context->release();
    return true;
}

MEditContext* MTimeEditController::getContext(int32_t index) const
{
    // The sign is tested before the cast to size_t, since a negative index would otherwise turn
    // into a huge one.
    return index >= 0 && index < countContexts() ? contexts_[size_t(index)] : nullptr;
}

// Asks the front context each time instead of returning root_, which is there for the reference
// and for recognising the sender in update. When the first context leaves, the next one answers.
MRoot* MTimeEditController::getRoot() const { return contexts_.empty() ? nullptr : contexts_.front()->getRoot(); }

// Compares the events and not the context pointers, so a different context on the same event
// counts as present.
bool MTimeEditController::hasContextFor(const MEditContext* context) const
{
    if (!context)
        return false;
    return std::any_of(contexts_.begin(), contexts_.end(),
                       [&](const MEditContext* c) { return c->getEvent() == context->getEvent(); });
}

// Only an edit unit can answer. With another kind of unit active, or none, the result is false and
// the two times are left alone.
bool MTimeEditController::getSelectionRange(TTime& start, TTime& end)
{
    GEditUnitController* unit = getActiveUnit();
    if (!unit || !unit->isA("MEditUnitController"))
        return false;
    return static_cast<MEditUnitController*>(unit)->getSelectionRange(start, end);
}

// Joins the content ranges of the time views in the edit units: views covering 2 to 5 and 4 to 9
// seconds give 2 to 9. Views that are no MTimeView or report no content are skipped.
bool MTimeEditController::getDataRange(TTime& start, TTime& end)
{
    double first = DBL_MAX;
    double last = 0.0;
    for (int32_t u = 0; u < countUnits(); ++u) {
        GEditUnitController* unit = getUnit(u);
        if (!unit->isA("MEditUnitController"))
            continue;
        for (int32_t v = 0; v < unit->countSubControllers(); ++v) {
            auto* view = dynamic_cast<MTimeView*>(unit->getSubController(v));
            TTime s(gSecondsDomain, 0.0), e(gSecondsDomain, 0.0);
            if (!view || !view->getContentRange(s, e))
                continue;
            // Both ends are brought into seconds before they are compared, so views may answer in
            // different domains.
            first = std::min(first, s.convertInto(gSecondsDomain));
            last = std::max(last, e.convertInto(gSecondsDomain));
        }
    }
    // Without content, first is still DBL_MAX and the test fails; a range of no length fails too.
    // In both cases the caller's times stay as they were.
    if (!(last > first))
        return false;
    start.setTime(TTime(gSecondsDomain, first));
    end.setTime(TTime(gSecondsDomain, last));
    return true;
}

// Turns an absolute time into a distance from the range's start. Both times are converted into the
// target's domain before the subtraction, because under a changing tempo a difference in seconds
// has no fixed musical length. With 12 in and a range starting at 4, the result is 8; a time
// before the range gives a negative one.
void MTimeEditController::toRangeTime(const TTime& in, TTime& out)
{
    TTime rangeStart(out.getDomain(), 0.0);
    getRangeStart(rangeStart);
    out.setValue(in.convertInto(out.getDomain()) - rangeStart.convertInto(out.getDomain()));
}

// --- Values, titles, settings -------------------------------------------------------------

UValue* MTimeEditController::getPlayFocusValue()
{
    // Made on first request, so other methods must expect a null playFocus_. The starting value is
    // set before this controller becomes a dependent; otherwise setting it to 1 could come back
    // through update and start a project switch.
    if (!playFocus_) {
        playFocus_ = new UValue;
        playFocus_->setOwner(this, kPlayFocusTag);
        MRoot* root = getRoot();
        playFocus_->setValue(root && MProject::instance().getPlayContextEvent() == root ? 1 : 0);
        playFocus_->addDependent(this);
    }
    return playFocus_;
}

UValue* MTimeEditController::getSoloValue()
{
    // Also made on first request and off at first. Settings and attributes pass solo over until
    // somebody has asked for this value.
    if (!solo_) {
        solo_ = new UValue;
        solo_->setOwner(this, kSoloTag);
        solo_->setValue(0);
        solo_->addDependent(this);
    }
    return solo_;
}

// Looks up a control's value by name: first the names this controller answers itself, then the
// units in their order, then the base. A unit's value under one of the names tested here is
// therefore never reached.
UValue* MTimeEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "infoButton") == 0)
        return getShowInfoValue();
    if (std::strcmp(name, "soloButton") == 0)
        return getSoloValue();
    if (std::strcmp(name, "autoScrollButton") == 0)
        return getAutoscrollValue();
    if (std::strcmp(name, "snapOnOff") == 0)
        return getSnapValue();
    // Answers null when the snapper is of another kind; the units are not asked for this name.
    if (std::strcmp(name, "snapModeMenu") == 0) {
        CmObject* snapper = getSnapper();
        return snapper && snapper->isA("PSnapper") ? static_cast<PSnapper*>(snapper)->getModeValue() : nullptr;
    }
    for (int32_t i = 0; i < countUnits(); ++i)
        if (UValue* value = getUnit(i)->getValue(name))
            return value;
    return PTimeEditController::getValue(name);
}

int32_t MTimeEditController::countEditUnits() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < countUnits(); ++i)
        count += getUnit(i)->isA("MEditUnitController") ? 1 : 0;
    return count;
}

// With exactly one edit unit the window carries the active unit's title. Otherwise the prefix goes
// in front of it, so an active unit titled "Bass" gives "Multi Part Editor - Active: Bass".
bool MTimeEditController::getTitle(CmStr& text)
{
    GEditUnitController* unit = getActiveUnit();
    if (countEditUnits() == 1)
        return unit && unit->getTitle(text);
    // The unit's title is fetched into a local string first, so that a failure leaves the caller's
    // text untouched.
    CmStr own;
    if (!unit || !unit->getTitle(own))
        return false;
    static UTranslatedString multi{"Multi Part Editor - Active: "};
    text.assign(multi.getText());
    text.append(own);
    return true;
}

bool MTimeEditController::getSettingsName(CmStr& name, int32_t& version)
{
    // An editor with one edit unit uses that unit's own settings name, which keeps its settings
    // apart from those of a window with several. The edit unit need not be the first unit, hence
    // the search.
    if (countEditUnits() == 1) {
        for (int32_t i = 0; i < countUnits(); ++i)
            if (getUnit(i)->isA("MEditUnitController"))
                return getUnit(i)->getSettingsName(name, version);
    }
    name.assign(kSettingsName);
    version = 0;
    return true;
}

bool MTimeEditController::isLinkEditors() { return gLinkEditors; }

bool MTimeEditController::isDeleteOverlaps() { return gDeleteOverlaps; }

int32_t MTimeEditController::getStandardLock() { return gStandardLock ? gStandardLock->getValue() : MLockValue::kAll; }

void MTimeEditController::readSettings(FDefaults& section)
{
    PTimeEditController::readSettings(section);
    if (solo_)
        solo_->changeValue(section.getInt("Solo Editor"));
}

void MTimeEditController::writeSettings(FDefaults& section)
{
    PTimeEditController::writeSettings(section);
    if (solo_)
        section.setInt("Solo Editor", solo_->getValue());
}

bool MTimeEditController::saveAttributes(FAttributes& attributes)
{
    PTimeEditController::saveAttributes(attributes);
    // Solo is stored only while a window layout is being handled, and only when it is on. A
    // missing attribute stands for off.
    if (UWindowManager::isLayoutInProgress() && solo_ && solo_->getValue() > 0)
        attributes.setIntCreating("Solo", 1, false);
    return true;
}

bool MTimeEditController::loadAttributes(FAttributes& attributes)
{
    PTimeEditController::loadAttributes(attributes);
    int32_t solo = 0;
    // When the attribute is missing, the solo value stays as it is instead of being switched off.
    if (UWindowManager::isLayoutInProgress() && solo_ && attributes.getLong("Solo", solo))
        solo_->changeValue(solo != 0 ? 1 : 0);
    return true;
}

// --- Project, undo, focus ------------------------------------------------------------------

GActionProcessorBase* MTimeEditController::getActionProcessor()
{
    // A processor installed on this controller goes before the root's. Without one, the editor
    // shares the root's processor, and the base's is the fallback when there is no root or the
    // root has none.
    if (ownProcessor_)
        return PTimeEditController::getActionProcessor();
    if (MRoot* root = getRoot())
        if (GActionProcessor* processor = root->getActionProcessor())
            return processor;
    return PTimeEditController::getActionProcessor();
}

// Puts a filter over the root's processor so that this editor deals with the actions that touch
// its contexts. The ownProcessor_ test makes a second call do nothing, which prevents one filter
// from being stacked on another.
void MTimeEditController::installFilteredUndo()
{
    MRoot* root = getRoot();
    if (ownProcessor_ || !root || !root->getActionProcessor())
        return;
    setActionProcessor(new GFilteredActionProcessor(root->getActionProcessor(), new MTimeEditActionFilter(this)));
    ownProcessor_ = true;
}

// Passing null clears the flag too, so getActionProcessor goes back to the root's processor.
void MTimeEditController::installActionProcessor(GActionProcessorBase* processor)
{
    setActionProcessor(processor);
    ownProcessor_ = processor != nullptr;
}

// Decides whether an action concerns this editor. It gathers the action with its sub-actions, asks
// each one's command for the objects it works on, and looks among them for a context's node or for
// the node of an event directly inside it. Deeper levels are not searched. An action without a
// command is never a match.
bool MTimeEditController::touchesContexts(GAction* action) const
{
    if (!action)
        return false;
    CmLinkedList actions;
    actions.add(action);
    action->collectSubActions(actions);
    for (int32_t a = 0; a < actions.getCount(); ++a) {
        auto* command = dynamic_cast<MCommand*>(static_cast<GAction*>(actions.at(a))->getAttribute("Command"));
        if (!command)
            continue;
        CmLinkedList nodes;
        command->collectObjects(&nodes, nullptr);
        for (MEditContext* context : contexts_) {
            MDataNode* node = context->getNode();
            if (!node)
                continue;
            if (listHolds(nodes, node))
                return true;
            // The match is carried out of the loop in a flag so that the accessor is released
            // before the method returns.
            bool hit = false;
            MAccessor* accessor = node->createAccessor(MAccessor::kRead);
            if (!accessor)
                continue;
            while (MEvent* event = accessor->next()) {
                // The first event without a node of its own ends the search of this context; the
                // events after it are not looked at.
                MDataNode* inner = event->getNode();
                if (!inner)
                    break;
                if (listHolds(nodes, inner)) {
                    hit = true;
                    break;
                }
            }
            accessor->release();
            if (hit)
                return true;
        }
    }
    return false;
}

void MTimeEditController::setEditorSolo(bool on)
{
    if (MRoot* root = getRoot())
        root->setEditorSolo(on, contexts_);
}

bool MTimeEditController::activate(bool active)
{
    if (!PTimeEditController::activate(active))
        return false;
    MRoot* root = getRoot();
    if (!root)
        return false;
    // Deactivating ends the root's solo state but leaves the solo value as it is, so the next
    // activation brings it back.
    setEditorSolo(active && solo_ && solo_->getValue() != 0);
    MProject& project = MProject::instance();
    MEvent* playRoot = project.getPlayContextEvent();
    // The play context is taken when nobody has it, or when this editor's project is the active
    // one but the play context lies with another root. Activating an editor of an inactive project
    // is not enough while something else holds the play context.
    if (active && (!playRoot || (project.getActiveRoot() == root && playRoot != root)))
        activateWithProject(true);
    return true;
}

// Makes this editor's root both the active project and the play context; off merely clears the
// play context. The other editors' rulers and scales are set first, then the transport is stopped,
// the root activated, the play context set and the transport started again if it was running.
void MTimeEditController::activateWithProject(bool on)
{
    MProject& project = MProject::instance();
    if (!on) {
        project.setPlayContext(nullptr, nullptr);
        return;
    }
    MRoot* root = getRoot();
    if (!root)
        return;
    MEvent* playRoot = project.getPlayContextEvent();
    // Activating the root flushes deferred changes, among them the play focus value's own
    // that asked for this switch: a nested request would switch a second time, half-way.
    if ((project.getActiveRoot() == root && playRoot == root) || gSwitchingProjects)
        return;
    gSwitchingProjects = true;
    // No posted message may arrive while the projects are switched.
    FMessenger* messenger = FMessenger::getMessenger();
    // The earlier state is kept because a caller may have blocked the messenger already; it must
    // then stay blocked at the end.
    const bool wasBlocked = messenger ? messenger->setBlocked(true) : false;

    // The root may already be the active project while another root has the play context. That
    // other root then counts as the one being left, so this is still a full switch and its editors
    // turn passive.
    MRoot* previous = project.getActiveRoot();
    if (previous == root && playRoot && playRoot != root && playRoot->isA("MRoot"))
        previous = static_cast<MRoot*>(playRoot);
    const bool switching = previous != root;

    std::vector<UWindow*> windows;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("UWindow", windows);
    MEditContext* playContext = nullptr;
    std::vector<MTimeEditController*> activated;
    // Goes through the windows of the whole desktop, since other editors have to change as well.
    // Windows whose owner is no time editor are skipped.
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* editor = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        if (!editor)
            continue;
        MEditContext* first = editor->getContext(0);
        MRoot* editorRoot = editor->getRoot();
        PTimeScale* scale = editor->getTimeScale();
        PTimeScaleView* ruler = editor->getTimeScaleView();
        // In a full switch, editors of the root being left turn passive and those of the new root
        // active, while editors of further roots are left alone. When only the play context is
        // missing, editors of this root get a follow controller if they have none, and the others
        // lose the play focus.
        if (switching) {
            if (previous && editorRoot == previous && !editor->isDetached() && ruler) {
                scale->setFollowController(nullptr);
                ruler->setPositionMode(PTimeScaleView::kPassiveMode);
                ruler->invalidateAll();
                FMessage deactivate("Project Deactivate");
                editor->handleMessage(&deactivate);
                if (editor->playFocus_)
                    editor->playFocus_->setValue(0);
            } else if (editorRoot == root) {
                // Only a context whose event is the root itself can become the play context. With
                // several such windows the last one counts; with none the pointer stays null and
                // setPlayContext gets the root alone.
                if (first && first->getEvent() == root)
                    playContext = first;
                activated.push_back(editor);
                scale->setFollowController(editor);
                // The display domain follows the transport's once the project is active.
                scale->setFlags(PTimeScale::kIgnoreNextFormat, true);
                if (ruler) {
                    ruler->setPositionMode(PTimeScaleView::kActiveMode);
                    ruler->invalidateAll();
                }
                FMessage activate("Project Activate");
                editor->handleMessage(&activate);
            }
        } else if (editorRoot == root) {
            if (!scale->getFollowController())
                scale->setFollowController(editor);
            if (first && first->getEvent() == root)
                playContext = first;
        } else if (editor->playFocus_) {
            editor->playFocus_->setValue(0);
        }
    }
    TGTransport& transport = gTransport();
    // A transport still in its lead time plays too: the relocate below would cancel it.
    const int32_t playState = transport.getPlayState();
    const bool wasRunning = playState == TGTransport::kStarting || playState == TGTransport::kRunning;
    // Playback pauses for the switch and resumes further down, when the new play context and the
    // position are in place.
    if (wasRunning)
        transport.stop();
    if (switching) {
        {
            dialogs::BusyCursorScope busy;
            project.activateRoot(root);
        }
        const TTimeDomain shown = transport.getDisplayDomain();
        // The flag set above is meant for one coming format change. An editor that already shows
        // the transport's format has no change to expect, so the flag is taken back, or it would
        // stay set for some later change.
        for (MTimeEditController* editor : activated)
            if (editor->getTimeScale()->getDisplayDomain().isSameDomain(shown))
                editor->getTimeScale()->setFlags(PTimeScale::kIgnoreNextFormat, false);
    }
    project.setPlayContext(playContext, root);
    transport.relocate(transport.getPosition());
    transport.afterCommand();
    FMessage changed("PlayContextChanged");
    root->handleMessage(&changed);
    if (wasRunning)
        transport.start();
    // gSwitchingProjects is still set here, so a request that this value sends back through update
    // ends at the guard near the top.
    if (playFocus_)
        playFocus_->setValue(1);
    if (messenger)
        messenger->setBlocked(wasBlocked);
    gSwitchingProjects = false;
}

// Mutes or unmutes the parts behind the unit's contexts, with one command for each part whose
// state really changes.
void MTimeEditController::setPartsMuted(MEditUnitController* unit, bool mute)
{
    if (!unit)
        return;
    const CmLinkedList list(unit->getContextList());
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* context = static_cast<MEditContext*>(list.at(i));
        MEvent* part = context->getPartEvent();
        // The context must stand for the part itself, not for something inside it. Parts that are
        // already in the wanted state are skipped, so repeating the call creates no commands.
        if (!part || part != context->getEvent() || !part->canMute() || part->isMuted() == mute)
            continue;
        MEditContext* parent = context->getParent();
        // The command needs the parent's node, and a locked track keeps its parts as they are.
        if (!parent || !parent->getTrackEvent() || parent->getTrackEvent()->isLocked())
            continue;
        auto* command = new MMuteCommand(part, parent->getNode(), mute);
        command->executeNow();
        command->release();
    }
}

void MTimeEditController::refreshUnits()
{
    // The range is brought up to date before the views are, as they are shown against it.
    // Deferring joins the separate redraws into one, unless a caller is deferring already.
    withDeferredUpdates(getWindow(), [&] {
        updateRange(false);
        fitRangeIfSmaller();
        for (int32_t i = 0; i < countUnits(); ++i) {
            GEditUnitController* unit = getUnit(i);
            if (unit->isA("MEditUnitController")) {
                static_cast<MEditUnitController*>(unit)->refreshViews();
                continue;
            }
            for (int32_t v = 0; v < unit->countSubControllers(); ++v)
                if (auto* view = dynamic_cast<UView*>(unit->getSubController(v)))
                    view->invalidateAll();
        }
    });
}

// A position is passed on for a detached editor, for one without a root and for one whose root is
// the active project. Any other editor drops it, so its cursor does not follow the playback of a
// different project.
void MTimeEditController::setTransportPosition(const TTime& time)
{
    MRoot* root = getRoot();
    if (isDetached() || (root && root == MProject::instance().getActiveRoot()) || !root)
        PTimeEditController::setTransportPosition(time);
}

void MTimeEditController::rootChanged()
{
    // The first edit unit whose updateContexts answers true ends the pass: later units are not
    // asked, and nothing below runs.
    for (int32_t i = 0; i < countUnits(); ++i) {
        GEditUnitController* unit = getUnit(i);
        if (unit->isA("MEditUnitController") && static_cast<MEditUnitController*>(unit)->updateContexts())
            return;
    }
    MRoot* root = getRoot();
    if (!root)
        return;
    // After a tempo or signature change the rest waits for a change of the project itself.
    if (tempoOrSignatureChanged(root) && !(root->getNode() && root->getNode()->isModified()))
        return;
    for (int32_t i = 0; i < countUnits(); ++i)
        getUnit(i)->update(root, 1);
    if (UView* info = getInfoView())
        info->update(root, 1);
    // The title is rebuilt only when the first context's node reports a changed name; renaming the
    // others does not touch it.
    MEditContext* first = getContext(0);
    if (first && first->getNode() && (first->getNode()->getChangeFlags() & MDataNode::kChangedName))
        updateWindowTitle();
}

// Passes tempo and signature changes on to the info view and the units, and returns whether there
// was one. For the tempo track change flags alone are enough, while the signature track must be
// modified.
bool MTimeEditController::tempoOrSignatureChanged(MRoot* root)
{
    CmObject* tempo = root->getTempoTrack();
    CmObject* signature = root->getSignatureTrack();
    MDataNode* tempoNode = root->getTempoTrack() ? root->getTempoTrack()->getNode() : nullptr;
    MDataNode* signatureNode = root->getSignatureTrack() ? root->getSignatureTrack()->getNode() : nullptr;
    const bool tempoChanged = tempoNode && (tempoNode->isModified() || tempoNode->getChangeFlags() != 0);
    const bool sigChanged = signatureNode && signatureNode->isModified();
    if (!tempoChanged && !sigChanged)
        return false;
    UView* info = getInfoView();
    if (info && sigChanged)
        info->update(signature, 1);
    if (info && tempoChanged)
        info->update(tempo, 1);
    PTimeScale* scale = getTimeScale();
    // A musical display over a time-linear scale, or a linear display over a musical
    // scale, moves its grid when the tempo changes; so does every musical context.
    const bool musical = scale->getDisplayDomain().isMusical();
    // A signature change moves bar lines, which matters only in a musical display. For tempo, a
    // musical display over a bars-linear scale compares true with true and stays in place; over a
    // time-linear scale it compares true with false and is laid out again.
    bool relayout = sigChanged && musical;
    if (tempoChanged && musical != scale->isBarsBeatsLinear())
        relayout = true;
    // Called for its effect as well as for its answer: it brings the transport's pixel up to date.
    // The cursor itself is moved at the end, after the units have been updated.
    const bool positionMoved = tempoChanged && refreshTransportPixel();
    if (!relayout && tempoChanged &&
        std::any_of(contexts_.begin(), contexts_.end(), [](MEditContext* c) { return c->getDomain().isMusical(); })) {
        updateCursorPixels();
        relayout = true;
    }
    withDeferredUpdates(getWindow(), [&] {
        for (int32_t i = 0; i < countUnits(); ++i) {
            GEditUnitController* unit = getUnit(i);
            if (tempoChanged)
                unit->update(tempo, 1);
            if (sigChanged)
                unit->update(signature, 1);
            if (relayout)
                unit->invalidateViews();
        }
    });
    if (positionMoved)
        for (int32_t i = 0; i < countUnits(); ++i)
            if (getUnit(i)->isA("PEditUnitController"))
                static_cast<PEditUnitController*>(getUnit(i))->moveTransportCursor(getTransportCursorPixel(), true);
    return true;
}

// Tells the sources apart by identity. The tests for a non-null sender matter because playFocus_,
// solo_ and root_ can be null themselves, and a null sender would then match a value nobody has
// created yet.
void MTimeEditController::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == playFocus_) {
        // Losing the focus needs no action here: it is switched off when another editor takes
        // over, and that editor does the work.
        if (playFocus_->getValue() != 0)
            activateWithProject(true);
        return;
    }
    if (sender && sender == solo_) {
        setEditorSolo(solo_->getValue() != 0);
        return;
    }
    if (sender == &gTransport()) {
        for (int32_t i = 0; i < countUnits(); ++i)
            getUnit(i)->update(sender, 1);
        PTimeEditController::update(sender, hint);
        return;
    }
    auto context = std::find(contexts_.begin(), contexts_.end(), sender);
    if (context != contexts_.end()) {
        // Copied out of the iterator before the units run, since a change of the context list
        // during their updates would leave the iterator invalid.
        MEditContext* changed = *context;
        for (int32_t i = 0; i < countUnits(); ++i)
            getUnit(i)->update(sender, hint);
        refreshUnits();
        // Only a context with a parent is reported to the info line here, and only if the info
        // view is of the selection kind.
        if (changed->getParent())
            if (UView* info = getInfoView(); info && info->isA("PSelectionInfoView"))
                info->update(sender, hint);
        return;
    }
    if (sender && sender == root_) {
        rootChanged();
        return;
    }
    // The info line's event fields follow the display format as the ruler does.
    if (sender && sender == getTimeScale() && hint != UValue::kHintDestroyed)
        if (UView* info = getInfoView(); info && info->isA("PSelectionInfoView"))
            static_cast<PSelectionInfoView*>(info)->setDomain(getTimeScale()->getDisplayDomain());
    // Changes of the time scale get here as well; serving the info line comes on top of the base's
    // own handling.
    PTimeEditController::update(sender, hint);
}

// --- Messages --------------------------------------------------------------------------------

bool MTimeEditController::handleMessage(FMessage* message)
{
    // The number is stored in the message because the bool result cannot carry it: -1 and 1 both
    // come out as true.
    const int32_t result = answer(message);
    setMessageAnswer(message, result);
    return result != 0;
}

int32_t MTimeEditController::handleOwnerMessage(FMessage* message) { return answer(message); }

// Answers a message with a number. 0 means no or not handled, and answerAction can also return -1,
// for a missing action or a zoom without a selection.
int32_t MTimeEditController::answer(FMessage* message)
{
    if (!message)
        return 0;
    if (message->is("Locate")) {
        MRoot* root = getRoot();
        // With this flag on the root, following is suspended just for the time the base handles
        // the message, and the answer is 0 whatever the base says.
        if (root && root->hasFlag(MEvent::kOtherLocked)) {
            setFollowSuspended(true);
            PTimeEditController::handleOwnerMessage(message);
            setFollowSuspended(false);
            return 0;
        }
        return PTimeEditController::handleOwnerMessage(message);
    }
    if (message->is("Before Open")) {
        const int32_t answer = PTimeEditController::handleOwnerMessage(message);
        PTimeScale* scale = getTimeScale();
        // A scale that has a follow controller already is left as it is. Otherwise an editor of
        // the active project takes the role, and any other that is not detached gets a passive
        // ruler.
        if (!scale->getFollowController()) {
            MRoot* root = getRoot();
            if (root && root == MProject::instance().getActiveRoot())
                scale->setFollowController(this);
            else if (!isDetached())
                if (PTimeScaleView* ruler = getTimeScaleView())
                    ruler->setPositionMode(PTimeScaleView::kPassiveMode);
        }
        return answer;
    }
    // Sets only a value that exists already. Taking the focus leads through update to
    // activateWithProject; losing it just changes the value.
    if (message->is("LoosePlayFocus") || message->is("TakePlayFocus")) {
        if (playFocus_)
            playFocus_->setValue(message->is("TakePlayFocus") ? 1 : 0);
        return 0;
    }
    // Both IDs share one method, so asking whether an action is possible and carrying it out go
    // through the same conditions.
    if (message->isID(2000) || message->isID(2001))
        return answerAction(message, message->isID(2001));
    if (message->is("ModelCompare")) {
        if (CmObject* model = message->getObject("Model")) {
            for (MEditContext* context : contexts_)
                if (context->getEvent() == model)
                    return 1;
            return PTimeEditController::handleOwnerMessage(message);
        }
        // Each context's event has to be in the list, but the list may hold more. Contexts on A
        // and B match A, B and C, but not A alone. An editor without contexts matches any list.
        if (auto* models = dynamic_cast<CmContainer*>(message->getObject("Models"))) {
            for (MEditContext* context : contexts_)
                if (!models->containsIdentical(context->getEvent()))
                    return 0;
            return 1;
        }
    }
    return PTimeEditController::handleOwnerMessage(message);
}

// Handles an action, or with query set only tells whether it would be handled. Each branch
// therefore returns for a query before it changes anything.
int32_t MTimeEditController::answerAction(FMessage* message, bool query)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action)
        return -1;
    UWindow* window = getWindow();
    UWindow* desktop = UDesktop::getDesktop();
    // Project actions belong to the enclosing window. Without one, or directly on the desktop, the
    // action goes on through the tests below.
    if (action->getCategory().compare("Project") == 0) {
        UWindow* parent = window ? window->getParentWindow() : nullptr;
        if (parent && parent != desktop)
            return offerMessage(parent, message);
    }
    if (action->is("Zoom", "Zoom to Selection")) {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        if (!getSelectionRange(start, end))
            return -1;
        if (query)
            return 1;
        zoomToRange(start, end, true, true);
        GEditUnitController* unit = getActiveUnit();
        GViewer* focus = unit ? unit->getFocusView() : nullptr;
        URect selected;
        // The vertical zoom follows only when the focused view can give a rectangle for its
        // selection. It is sent as a message to this controller and widened by the margin at top
        // and bottom; the horizontal zoom stands without it.
        if (focus && focus->getSelectionRect(focus->getSelection(), selected)) {
            FMessage zoom("Zoom Vertical");
            zoom.setObject("View", focus, 0);
            zoom.setInt("Top", selected.top - kVerticalZoomMargin);
            zoom.setInt("Bottom", selected.bottom + kVerticalZoomMargin);
            handleMessage(&zoom);
        }
        return 1;
    }
    if (action->is("Edit", "OwnWindow")) {
        auto* unit = dynamic_cast<MEditUnitController*>(action->getAttribute("Controller"));
        if (!unit)
            return PTimeEditController::handleOwnerMessage(message);
        if (query)
            return 1;
        // Works on a copy of the unit's contexts; openEditors fills the second list with the new
        // windows.
        CmLinkedList contexts(unit->getContextList());
        CmLinkedList windows;
        MEditorConstructor::openEditors(contexts, windows, nullptr);
        std::vector<UWindow*> opened;
        for (int32_t i = 0; i < windows.getCount(); ++i) {
            auto* own = static_cast<UWindow*>(windows.at(i));
            // Each new window is attached to this one before it is shown, so it belongs here from
            // its first appearance.
            if (window)
                window->attachWindow(own);
            own->show();
            opened.push_back(own);
        }
        if (int32_t(opened.size()) > kCascadeThreshold && UDesktop::getDesktop())
            UDesktop::getDesktop()->cascadeWindows(&opened, nullptr);
        return 1;
    }
    if (action->is("Edit", "Solo")) {
        if (query)
            return 1;
        if (!solo_)
            return PTimeEditController::handleOwnerMessage(message);
        solo_->changeValue(solo_->getValue() == 0 ? 1 : 0);
        return 1;
    }
    if (action->is("Edit", "Open/Close Editor")) {
        if (query)
            return 1;
        MEditContext* first = getContext(0);
        UWindow* parent = window ? window->getParentWindow() : nullptr;
        // An editor below another one closes: its first context has a parent, it is detached, or
        // its window lies inside a window other than the desktop. Otherwise this is the outermost
        // editor, and the key opens something with the "Open" command.
        if ((first && first->getParent()) || isDetached() || (window && parent && parent != desktop)) {
            // Posted rather than done at once, because the window is still in use by the call that
            // is handling this action.
            if (window)
                FMessenger::getMessenger()->post(window, new FMessage("closeWindow"));
            return 1;
        }
        GCommand open("Edit", "Open", nullptr);
        open.execute(0);
        return 1;
    }
    return PTimeEditController::handleOwnerMessage(message);
}

UView* MTimeEditController::createView(const URect& rect)
{
    UView* view = PTimeEditController::createView(rect);
    if (PTimeScaleView* ruler = getTimeScaleView(); ruler && !isDetached())
        ruler->setPositionMode(PTimeScaleView::kActiveMode);
    // Done here because the filter needs a root, which comes with the first context. If there is
    // none yet, the call does nothing and a later one can still install it.
    installFilteredUndo();
    return view;
}

UView* MTimeEditController::createInfoView(const URect& rect)
{
    auto* info = new PSelectionInfoView(rect, nullptr);
    if (PTimeScale* scale = getTimeScale())
        info->setDomain(scale->getDisplayDomain());
    // Empty until the first selection reaches it.
    info->setSelection(nullptr, nullptr);
    return info;
}

// --- Tool bar -------------------------------------------------------------------------------

UView* MTimeEditController::createToolBar(const URect& rect)
{
    // A window of one unit that builds its own tool bar (the project window's) has it.
    if (countUnits() == 1)
        if (UView* own = getUnit(0)->createToolBar(rect))
            return own;
    auto* bar = new UToolBar(URect(), "Tools");
    UView* skin = UIWizard::instance().createView("MultiEditToolbar", this);
    if (!skin)
        return bar;
    UScheme* scheme = skin->getScheme();
    const int32_t s = scheme ? scheme->getMetric(SchemeMetric::kMargin) : kDefaultMargin;
    const int32_t bottom = arrangeToolBar(skin, s);
    // arrangeToolBar returns the skin's top edge unless it has stacked more than one row, so the
    // bar's frame is changed only when there are rows to make space for.
    if (bottom > skin->getFrame().top) {
        URect frame = bar->getFrame();
        frame.bottom = bottom;
        bar->setFrame(frame, false);
    }
    bar->addChild(skin);
    return bar;
}

// Supplies the views the skin leaves to the program. The tool group joins the tools of the edit
// units in one control, "standardControls" is an empty view that arrangeToolBar uses as a marker,
// and any other name goes to the units until one of them answers.
UView* MTimeEditController::createCustomView(UIElement* element, UIDescription* description)
{
    if (!element)
        return nullptr;
    // The kind is tested before the cast, since only view elements carry a rectangle; anything
    // else gets an empty one.
    const bool isView = element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    const URect rect = isView ? getSkinViewRect(static_cast<UIViewElement*>(element)) : URect();
    const char* name = element->getName().text();
    if (std::strcmp(name, "toolGroup") == 0) {
        auto* group = new GToolGroup(rect.left);
        for (int32_t i = 0; i < countUnits(); ++i)
            if (getUnit(i)->isA("PEditUnitController"))
                static_cast<PEditUnitController*>(getUnit(i))->addTools(group);
        group->setFrame(rect, false);
        return group;
    }
    if (std::strcmp(name, "standardControls") == 0)
        return new UView(rect, name);
    for (int32_t i = 0; i < countUnits(); ++i)
        if (UView* view = getUnit(i)->createCustomView(element, description))
            return view;
    return nullptr;
}

// Lays out the skin's children in their given order, so that order matters: the tool group starts
// the main row, "standardControls" ends it, and what follows is stacked in rows. Children before
// the group stay in place. Without a tool group nothing moves and no rows arise.
int32_t MTimeEditController::arrangeToolBar(UView* skinView, int32_t s)
{
    if (!skinView)
        return 0;
    std::vector<UView*> children;
    skinView->getChildren(children);
    enum { kBeforeTools, kMainRow, kRows } phase = kBeforeTools;
    int32_t x = 0, widest = 0, row = 0;
    const int32_t rowHeight = s + 30;
    for (UView* child : children) {
        URect frame = child->getFrame();
        if (phase == kBeforeTools) {
            if (child->isA("GToolGroup")) {
                x = frame.right;
                phase = kMainRow;
            }
        } else if (phase == kMainRow) {
            // With s at 8 and a group ending at 200, a child 50 wide goes from 224 to 274 and x
            // becomes 298. The next one then starts at 322, so children in this row stand 6 * s
            // apart, but only 3 * s behind the group.
            frame.offset(x + 3 * s - frame.left, 0);
            child->setFrame(frame, false);
            x = frame.right + 3 * s;
            if (child->getName().compare("standardControls") == 0)
                phase = kRows;
        } else {
            // The first block stays in the main row, right behind the standard controls. Then x
            // goes back to 0 and the following blocks move to the left edge, with s at 8 by 38 and
            // 76 down from where the skin had them.
            frame.offset(x - frame.left, row * rowHeight);
            child->setFrame(frame, false);
            if (++row == 1)
                x = 0;
        }
        widest = std::max(widest, child->getFrame().right);
    }
    URect own = skinView->getFrame();
    own.right = std::max(own.right, widest);
    // A single block shares the main row, so the height changes only from two on. Three blocks
    // with s at 8 give 3 * 38 = 114 below the top. The width can grow but never shrinks.
    if (row > 1)
        own.bottom = own.top + row * rowHeight;
    skinView->setFrame(own, false);
    return row > 1 ? own.top + row * rowHeight : own.top;
}

// --- Start-up --------------------------------------------------------------------------------

namespace {

// Once a process: the overlap switch's reader and the key commands.
bool registerEditingCommands()
{
    // The address is handed over, not the value, so a later change of the preference is seen
    // without another call.
    MEventOperations::setDeleteOverlapsSource(&gDeleteOverlaps);
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
    return true;
}

} // namespace

// Runs both stages in one go. registerTimeEditControllerHook registers the same two as separate
// initializers instead.
bool MTimeEditController::startup() { return registerEditingCommands() && startProgram(); }

bool MTimeEditController::startProgram()
{
    if (FDefaults* section = FDefaultPool::getSection(kSettingsName, 0, true))
        PTimeEditController::initSettingsDefaults(*section, false);
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // A program without a preference manager is no failure; the flags then keep their initial
    // values and getStandardLock answers kAll.
    if (!manager)
        return true;
    static UTranslatedString editing{"Editing"};
    static UTranslatedString general{"General"};
    static UTranslatedString deleteOverlaps{"Delete Overlaps"};
    static UTranslatedString linkEditors{"Link Editors"};
    static UTranslatedString lockAttributes{"Lock Event Attributes"};
    // The path of folders ends with a null entry, so a deeper path needs its new names in front of
    // it.
    const char* folder[] = {editing.getText(), nullptr};

    // The preference writes straight into the flag through this pointer, which relies on bool
    // taking one byte and on the flag living as long as the process.
    auto* overlaps = new GPrefBoolValue(deleteOverlaps.getText(), reinterpret_cast<uint8_t*>(&gDeleteOverlaps));
    overlaps->setKey(kPreferenceSection, "Delete Overlaps");
    overlaps->setDescription(general.getText());
    manager->addPreference(overlaps, folder, nullptr);

    auto* link = new GPrefBoolValue(linkEditors.getText(), reinterpret_cast<uint8_t*>(&gLinkEditors));
    link->setKey(kPreferenceSection, "Link Editors");
    link->setDescription(general.getText());
    manager->addPreference(link, folder, nullptr);

    auto* lock = new MLockValue(true);
    lock->setValue(MLockValue::kAll);
    // Held here too: the lock dialog reads it after the preference tree is gone.
    lock->retain();
    auto* standard = new GPreferenceValue(2, lockAttributes.getText(), lock);
    standard->setKey(kPreferenceSection, "Standard Lock");
    standard->setDescription(general.getText());
    // When the preference is refused, the reference taken above is given back and an earlier
    // standard lock stays in use. The start still counts as successful.
    if (!manager->addPreference(standard, folder, nullptr)) {
        lock->release();
        return true;
    }
    // A second run replaces the lock of the first, so the old reference has to be dropped before
    // the pointer is overwritten.
    if (gStandardLock)
        gStandardLock->release();
    gStandardLock = lock;
    return true;
}

// Returns the process-wide state to its initial values, so that one test does not influence the
// next; getStandardLock answers kAll again afterwards.
void MTimeEditController::resetForTesting()
{
    gDeleteOverlaps = false;
    gLinkEditors = false;
    if (gStandardLock)
        gStandardLock->release();
    gStandardLock = nullptr;
}

// Besides the class this installs makeUnitSnapper as the base's snapper factory. Skipping the call
// would lose the grid-mode snapper along with the class.
void registerTimeEditControllerClass()
{
    registerClass<MTimeEditController>(PTimeEditController::classRecord(),
                                       &createDefaultInstance<MTimeEditController>);
    PTimeEditController::setSnapperFactory(&makeUnitSnapper);
}

void registerTimeEditControllerHook()
{
    // The statics are built on the first call and last until the program ends, so calling this
    // again registers nothing new. The second initializer names the first as the one it depends
    // on.
    static FInitializer start(&registerEditingCommands, "MTimeEditController");
    static FInitializer program(&MTimeEditController::startProgram, "MTimeEditController Preferences",
                                "MTimeEditController", FHookScope::kProgram);
}

} // namespace lumetra
