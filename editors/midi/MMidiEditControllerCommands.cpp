// The MIDI edit controller's values for the skin, its messages, its activation and the
// step input's hooks; its lanes are in MMidiEditController.cpp.
#include "editors/midi/MMidiEditController.h"

#include <cstring>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/TTimeControl.h"
#include "devices/core/PMidiEvent.h"
#include "editors/midi/PMidiColorMenu.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/UValueProxy.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

// Written by storeSettings and read back by beforeOpen, so both must use this one key.
constexpr const char* kVerticalScroll = "Vertical Scroll";

// The caller gets the creation reference. getValue passes the switch to a setter that retains it,
// then releases its own reference.
UValue* newLaneSwitch(CmObject* owner)
{
    auto* value = new UIntValue(0, 1);
    value->setType(UValue::kTypeOnOff);
    value->setOwner(owner, 0);
    return value;
}

// Where the last context menu was asked for, in window coordinates: "Remove this Lane"
// removes the lane under it. One menu is open at a time in the whole program.
UPoint& menuPoint()
{
    // Written while the context menu is built and read when its command arrives, so the click
    // position outlives the message that brought it.
    static UPoint point;
    return point;
}

// Clearing the pointer makes a second call harmless and lets a later getValue make the object
// anew.
template <class T>
void releaseMember(T*& member)
{
    if (member)
        member->release();
    member = nullptr;
}

} // namespace

void MMidiEditController::initSettingsDefaults(FDefaults& section)
{
    section.initInt("Snap State", 1);
    section.initInt("PPQ Linear", 1);
    section.initDouble("Vertical Zoom", 1.0);
    section.initInt(kVerticalScroll, 0);
}

bool MMidiEditController::getSettingsName(CmStr& name, int32_t& version)
{
    // The key and drum editors share one section.
    name = kSettingsSection;
    version = 0;
    return true;
}

void MMidiEditController::releaseInputObjects()
{
    // The changer is stopped before inputs_.release() lets the input objects go.
    inputs_.stopSelectionChanger();
    // By address only: the editor may have let its scale go before its units.
    quantize_.clear(this);
    // Drops only the controller's own reference; the view tree holds another, so a display still
    // on screen stays alive.
    releaseMember(combiPosDisplay_);
    inputs_.release();
    releaseMember(colorMenu_);
    releaseMember(mouseNoteValue_);
}

MRoot* MMidiEditController::editedRoot() const
{
    MEditContext* context = display_ ? display_->currentContext() : nullptr;
    // Before the display stands (the tool bar is built first), the unit's own contexts
    // name the project edited.
    if (!context && !getOwnContexts().isEmpty())
        context = dynamic_cast<MEditContext*>(getOwnContexts().at(0));
    // Null while there is neither a display context nor an own context. The filter values in
    // getValue are then null too, and since nothing is cached, a later request can still find
    // them.
    return context ? context->getRoot() : nullptr;
}

PTimeEditController* MMidiEditController::timeController() const
{
    return dynamic_cast<PTimeEditController*>(getController());
}

// Values made here are kept in members, so repeated requests for a name give the same object. The
// caller gets a borrowed pointer and must not release it.
UValue* MMidiEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    const auto is = [name](const char* key) { return std::strcmp(name, key) == 0; };
    if (is("pitchFilter") || is("onVeloFilter") || is("offVeloFilter") || is("moveInsert") ||
        is("insertVelocity") || is("lengthSnap") || is("editFeedback")) {
        // These values belong to the editor layout data looked up with the project's attributes,
        // not to this controller, so they are fetched again on each request.
        MRoot* root = editedRoot();
        PMidiEditSettings* settings =
            root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
        UValue* value = settings ? settings->findValue(name) : nullptr;
        // The length snap the tool bar shows is the one the display sizes and draws notes by.
        if (is("lengthSnap") && display_ && !display_->getLengthSnap())
            if (auto* snap = dynamic_cast<PLengthSnapValue*>(value))
                display_->setLengthSnap(snap->getLengthSnap());
        return value;
    }
    if (is("quantMenu")) {
        // The quantize menu gets a null scale when the controller is not a time editor, and a null
        // root before any context is known.
        PTimeEditController* editor = timeController();
        return quantize_.get(this, editor ? editor->getTimeScale() : nullptr, editedRoot());
    }
    if (is("midiColor")) {
        if (!colorMenu_) {
            colorMenu_ = new PMidiColorMenu(this);
            if (display_)
                display_->setColorValue(colorMenu_);
        }
        return colorMenu_->getValue("midiColor");
    }
    if (is("mouseNoteValue")) {
        if (!mouseNoteValue_) {
            mouseNoteValue_ = new PMidiNoteValue(0);
            mouseNoteValue_->setEnabled(false);
        }
        return mouseNoteValue_;
    }
    if (is("stepInput") || is("selChanger"))
        return inputs_.getValue(name);
    // The window's standard switches, which the editor's own tool bar shows too.
    if (is("soloButton") || is("infoButton") || is("autoScrollButton")) {
        auto* editor = dynamic_cast<MTimeEditController*>(getController());
        return editor ? editor->getValue(name) : nullptr;
    }
    if (is("lockLanes") || is("applyLanes")) {
        const bool lock = is("lockLanes");
        if (!(lock ? lockLanes_ : applyLanes_)) {
            UValue* value = newLaneSwitch(this);
            lock ? setLockLanesValue(value) : setApplyLanesValue(value);
            // The setter has retained the value, so the creation reference goes here; keeping it
            // would leave the switch alive after the controller drops it.
            value->release();
        }
        return lock ? lockLanes_ : applyLanes_;
    }
    return nullptr;
}

UView* MMidiEditController::createCustomView(UIElement* element, UIDescription* description)
{
    if (!element)
        return MEditUnitController::createCustomView(element, description);
    // The cast to UIViewElement holds only for kinds from kSkinView up to, but not including,
    // kSkinKindCount. Other elements keep an empty rectangle.
    const bool isView = element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    const URect rect = isView ? getSkinViewRect(static_cast<UIViewElement*>(element)) : URect();
    const char* name = element->getName().text();
    // The tool bar's "toolGroup" is the window's: the time editor fills it with every unit's
    // tools.
    if (std::strcmp(name, "toolGroup") == 0)
        if (auto* editor = dynamic_cast<MTimeEditController*>(getController()))
            return editor->createCustomView(element, description);
    if (std::strcmp(name, "midiControls") == 0) {
        // The window's controller is preferred as the client, so the names inside "MidiControls"
        // are asked of it. This unit steps in only when that controller is no description client.
        auto* client = dynamic_cast<UDescriptionClient*>(getController());
        UView* view = UIWizard::exists() ? UIWizard::instance().createView("MidiControls", client ? client : this)
                                         : nullptr;
        if (view)
            view->setFrame(rect, false);
        return view;
    }
    if (std::strcmp(name, "combiPosDisplay") == 0) {
        PTimeEditController* editor = timeController();
        auto* mouseTime = editor ? dynamic_cast<TTimeValue*>(editor->getValue("mouseTimeValue")) : nullptr;
        if (!mouseTime)
            return MEditUnitController::createCustomView(element, description);
        // The view tree takes the new view; the controller keeps a reference of its own, so
        // that a step input switched after the view went finds no dangling display.
        if (combiPosDisplay_)
            combiPosDisplay_->release();
        // Unnamed: its label is a view of its own, and a named field would draw its name
        // as a label beside the time where there is no room for it.
        combiPosDisplay_ = new TTimeControl(rect, 0, mouseTime, "", 0);
        combiPosDisplay_->setAlignment(0);
        // The reference from new leaves with the returned view. This second one belongs to the
        // member and is dropped when another display replaces it or in releaseInputObjects.
        combiPosDisplay_->retain();
        return combiPosDisplay_;
    }
    return MEditUnitController::createCustomView(element, description);
}

UView* MMidiEditController::createLaneControls(const URect& rect)
{
    // Looked up before the container is made, so a missing skin view returns null with nothing to
    // free.
    UView* controls =
        UIWizard::exists() ? UIWizard::instance().createView("ControllerLaneControls", this) : nullptr;
    if (!controls)
        return nullptr;
    auto* container = new UView(rect, nullptr);
    container->setSizeMode(0x800);
    URect frame = controls->getFrame();
    // Shifts the controls until their right edge meets the container's. With a container 200 wide
    // and a frame ending at 50, the offset is 150 and the edge lands on 200. In a container only
    // 40 wide the offset is -10, so the left part moves out instead.
    frame.offset(container->getBounds().getWidth() - frame.right, 0);
    controls->setFrame(frame, false);
    container->addChild(controls);
    return container;
}

void MMidiEditController::initTimeScaleResolution()
{
    // Does nothing without a time scale, so the call has an effect only once the editor has made
    // its scale.
    if (PTimeEditController* editor = timeController(); editor && editor->getTimeScale())
        editor->getTimeScale()->setMinResolution(kFinestResolution);
}

MEditContext* MMidiEditController::getCurrentContext() { return display_ ? display_->currentContext() : nullptr; }

bool MMidiEditController::getStepPosition(TTime& time) { return MMidiInputSwitches::getStepPosition(getController(), time); }

void MMidiEditController::setStepPosition(const TTime& time) { MMidiInputSwitches::setStepPosition(getController(), time); }

// The display and the position field may both still be null here, since the field exists only
// after the skin has asked for "combiPosDisplay".
void MMidiEditController::stepInputActivated(bool on)
{
    MMidiInputSwitches::showStepInputMode(getController(), display_, combiPosDisplay_, on);
    inputs_.stepInputSwitched(on);
}

void MMidiEditController::activate(bool on)
{
    MEditContext* context = getCurrentContext();
    if (context)
        context->setEditorActive(on, false);
    inputs_.activate(on);
    // The call must name the base class: this class's setActive calls activate, so an unqualified
    // call would recurse without end.
    MEditUnitController::setActive(on);
}

bool MMidiEditController::removeContext(MEditContext* context)
{
    // The lanes are collected before the base class takes the context away, because storeLanes
    // writes into the part of the display's current context. Other contexts need no storing, and
    // with the lanes locked this unforced call stores nothing.
    if (context && context == getCurrentContext())
        storeLanes(nullptr, false);
    return MEditUnitController::removeContext(context);
}

void MMidiEditController::storeSettings()
{
    storeLanes(nullptr, false);
    if (FDefaults* section = getSettings())
        for (int32_t i = 0; i < countSubControllers(); ++i)
            if (auto* viewer = dynamic_cast<PMidiViewer*>(getSubController(i))) {
                if (UScrollView* scroll = scrollViewOf(viewer))
                    section->setInt(kVerticalScroll, scroll->getVScrollPosition());
                // Only the first note display among the sub-controllers counts, even when it sits
                // in no scroll view.
                break;
            }
    inputs_.storeStates();
}

void MMidiEditController::update(CmObject* sender, int32_t hint)
{
    if (quantize_.isRuler(sender, hint)) {
        PTimeEditController* editor = timeController();
        // When the hint says the ruler is being destroyed, its scale must not be followed any
        // more; the notification still ends here.
        if (hint != UValue::kHintDestroyed && dynamic_cast<MTimeEditController*>(getController()) && editor)
            quantize_.follow(editor->getTimeScale(), editedRoot());
        return;
    }
    // Lock and apply exclude each other. If apply is on when lock is switched on, applyLanes_ is
    // set to 0; the update this causes finds apply off and does nothing, so the two switches do
    // not chase each other.
    if (sender && sender == lockLanes_) {
        if (isLockLanes()) {
            if (isApplyLanes())
                applyLanes_->setValue(0);
            // Forced, because the lock is already on by now and an unforced call would skip the
            // storing.
            storeLanes(nullptr, true);
        } else {
            restoreLanes(false);
        }
        return;
    }
    if (sender && sender == applyLanes_) {
        // Switching lock off from here brings an update for lockLanes_ in turn, which takes the
        // unlock branch above and puts the part's own lanes back.
        if (isApplyLanes() && isLockLanes())
            lockLanes_->setValue(0);
        return;
    }
    MEditUnitController::update(sender, hint);
}

void MMidiEditController::beforeOpen()
{
    // Lanes that were already restored are left as they stand rather than built a second time.
    if (!(getLaneFlags() & kLanesRestored))
        restoreLanes(true);
    // A window layout carries its own zoom and scroll for the note display, which the scroll from
    // the settings would overwrite.
    if (UWindowManager::isLayoutInProgress())
        return;
    // The unit's own section: the drum editor keeps its scroll apart from the key editor's.
    FDefaults* section = getSettings();
    for (int32_t i = 0; i < countSubControllers(); ++i)
        if (auto* viewer = dynamic_cast<PMidiViewer*>(getSubController(i))) {
            if (UScrollView* scroll = scrollViewOf(viewer); scroll && section) {
                scroll->setVScrollPosition(section->getInt(kVerticalScroll));
                // Pending notifications go out now, so that scrollToNotes below starts from the
                // restored position.
                FDependencies::getTable().flushDeferred(nullptr);
            }
            viewer->scrollToNotes();
        }
}

void MMidiEditController::beforeClose()
{
    // Editor solo is ended for this unit's own contexts only; list entries that are not edit
    // contexts are passed over.
    if (MRoot* root = getRoot()) {
        std::vector<MEditContext*> contexts;
        const CmLinkedList& own = getOwnContexts();
        for (int32_t i = 0; i < own.getCount(); ++i)
            if (auto* context = dynamic_cast<MEditContext*>(own.at(i)))
                contexts.push_back(context);
        root->setEditorSolo(false, contexts);
    }
    if (MEditContext* context = getCurrentContext())
        context->setEditorActive(false, true);
}

int32_t MMidiEditController::buildContextMenu(FMessage* message)
{
    CmObject* object = message->getObject("ContextMenu");
    if (!object || !object->isA("UContextMenu"))
        return 0;
    auto* menu = static_cast<UContextMenu*>(object);
    menu->appendItem(UMenuItem::kSeparator, 0);
    menu->appendItem(tr("Create New Controller Lane"), kCreateLaneTag, this);
    auto* where = dynamic_cast<UPoint*>(message->getObject("Where"));
    UScrollView* displayScroll = displayScrollView();
    if (where && display_ && displayScroll) {
        // Stored only when "Where" came along, and the remove item is added only inside this
        // block, so its command does not act on a point left from an earlier menu.
        menuPoint() = *where;
        // The bottom edge of the note display in window coordinates. For a display 300 high whose
        // top is at 80 this gives 380: a click at 400 lies among the lanes and gets the remove
        // item, a click at exactly 380 does not.
        UPoint corner(0, displayScroll->getBounds().getHeight());
        displayScroll->localToWindow(corner);
        if (where->y > corner.y) {
            UMenuItem* item = menu->appendItem(tr("Remove this Lane"), kRemoveLaneTag, this);
            // The drum editor keeps its one lane (its view under the list moves with it).
            if (item && bottomLeft_ && display_->getLanes().size() == 1)
                item->setEnabled(false);
        }
    }
    return 1;
}

int32_t MMidiEditController::menuCommand(int32_t tag)
{
    if (tag == kCreateLaneTag) {
        insertLanes(nullptr);
        return 1;
    }
    if (tag != kRemoveLaneTag)
        return 0;
    if (display_)
        for (PMidiControllerView* lane : display_->getLanes())
            if (UScrollView* scroll = scrollViewOf(lane)) {
                UPoint local = menuPoint();
                UPoint origin(0, 0);
                scroll->localToWindow(origin);
                // The point becomes relative to the lane's top, and only its height decides. With
                // a lane 100 high starting at 380, a click at 400 gives 20 and hits; both edges
                // count as inside.
                local.y -= origin.y;
                if (local.y >= 0 && local.y <= scroll->getBounds().getHeight()) {
                    removeLane(lane);
                    // removeLane may change the list being walked, so the loop must end at once.
                    break;
                }
            }
    return 1;
}

// Lane commands answer 1. "Before Open" and "Before Close" do their work and still answer 0, as
// does a message this controller does not know.
int32_t MMidiEditController::answer(FMessage* message)
{
    if (message->isID(kActionPerform))
        return inputs_.answerAction(message);
    if (message->is(PMidiSelectionChanger::kActivateMessage))
        return inputs_.answerActivate(message, isActiveUnit());
    if (message->is(PMidiSelectionChanger::kNoteOnMessage))
        return inputs_.answerNoteOn(message, isActiveUnit(), display_);
    if (message->is("Insert New Lane")) {
        insertLanes(nullptr);
        return 1;
    }
    if (message->is("Remove This Lane")) {
        removeLane(dynamic_cast<PMidiControllerView*>(message->getObject("Controller Viewer")));
        return 1;
    }
    if (message->is("Selection Changed")) {
        CmObject* initiator = message->getObject("Initiator");
        CmObject* model = message->getObject("Model");
        // Selection changes of another project are not answered.
        if (!initiator || !model || model != getRoot())
            return 0;
        // The selection is followed only while editors are linked and the change came from a time
        // view. The display scrolls only if followSelection reports success, but the answer is 1
        // either way.
        if (MEditContextHolder::isLinkEditors())
            if (auto* view = dynamic_cast<MTimeView*>(initiator))
                if (followSelection(view, "MMidiPartEvent", 0) && display_)
                    display_->scrollToNotes();
        return 1;
    }
    if (message->is("Before Open")) {
        beforeOpen();
        return 0;
    }
    if (message->is("Before Close")) {
        beforeClose();
        return 0;
    }
    if (message->isID(kContextMenu))
        return buildContextMenu(message);
    return 0;
}

} // namespace lumetra
