/*
 * Turns a folder track's state into values for the inspector's controls and passes a changed value
 * on to the folder's direct members. A control's change arrives in update(), which finds the relay
 * to run by comparing the sender with the value fields. Notices from the folder and its member
 * list run the other way and refresh those fields. Members are reached through their own
 * controllers' values of the same name, so a nested folder hands a change further down by itself.
 * A second path leads from the tree's content view to the sub-inspector, which follows the
 * selected track. Both views are retained and are let go in releaseViews().
 */
#include "project/trackpanels/PFolderTrackController.h"

#include <cstring>

#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "devices/transport/TransportDevice.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MFolderTrack.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "model/MTrackListModel.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "project/model/PTrackList.h"
#include "project/trackpanels/TrackRename.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The accessor modes without the root's lock.
constexpr int32_t kWriteUnlocked = 2;

// A null name matches nothing, so callers can hand over an element's or action's name without
// testing it first.
bool named(const char* name, const char* what)
{
    return name && std::strcmp(name, what) == 0;
}

// The class is checked by name before the static_cast, so an event whose controller is of another
// kind counts as having none. A null event gives null too.
MEventController* controllerOf(MEvent* event)
{
    CmObject* made = event ? event->getController() : nullptr;
    return made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
}

} // namespace

SoloMuteSwitch* soloMuteSwitchOf(MEvent* member)
{
    if (auto* own = dynamic_cast<SoloMuteSwitch*>(member))
        return own;
    // Reached when the member is no switch itself. getTrack() may give null here, as dynamic_cast
    // turns a null pointer into null.
    auto* track = dynamic_cast<MTrackEvent*>(member);
    return track ? dynamic_cast<SoloMuteSwitch*>(track->getTrack()) : nullptr;
}

void PFolderTrackController::setModifierSource(ModifierSource source)
{
    setTrackPanelModifierSource(source);
}

// Without a folder nothing is observed, and the destructor's null checks rely on that. The folder
// itself is only depended on, while its member list is also retained and so has to be released
// again.
PFolderTrackController::PFolderTrackController(MFolderTrack* folder) : MEventController(folder, nullptr)
{
    if (!folder)
        return;
    observedFolder_ = folder;
    observedFolder_->addDependent(this);
    if (MDataNode* members = folder->getNode()) {
        observedMembers_ = members;
        observedMembers_->retain();
        observedMembers_->addDependent(this);
    }
}

PFolderTrackController::~PFolderTrackController()
{
    // The views go first: this ends the dependency on the tree and lets the shown track's
    // controller drop its own views while the sub-inspector still exists.
    releaseViews(nullptr);
    if (observedMembers_) {
        // The dependency is removed before the release, since the release may drop the last
        // reference and the list must not be touched after it.
        observedMembers_->removeDependent(this);
        observedMembers_->release();
    }
    if (observedFolder_)
        observedFolder_->removeDependent(this);
    for (UValue* value :
         {static_cast<UValue*>(name_), solo_, mute_, locked_, recordEnable_, open_, timeType_, monitor_})
        if (value)
            value->release();
}

// Looks the folder up again on each call instead of keeping a typed pointer. Null is a normal
// result, for instance for a controller made by the class factory, so callers have to test it.
MFolderTrack* PFolderTrackController::getFolder() const
{
    MEvent* event = getEvent();
    return event && event->isA("MFolderTrack") ? static_cast<MFolderTrack*>(event) : nullptr;
}

// Makes the value on the first request and returns the same one afterwards; `initial` counts only
// that first time. The field keeps the reference until the destructor releases it.
UValue* PFolderTrackController::makeValue(UValue*& field, int32_t tag, int32_t initial)
{
    if (!field) {
        field = new UValue;
        // Set before the owner is attached, so that the starting state cannot come back to
        // update() as if the user had changed it.
        field->setValue(initial);
        field->setOwner(this, tag);
    }
    return field;
}

// Gives an empty string rather than null when there is no folder or no name. The const_cast is
// needed because the interface declares testCondition() non-const; that method only reads the
// folder's attributes.
const char* PFolderTrackController::displayName() const
{
    MFolderTrack* folder = getFolder();
    const char* name = folder && folder->getName() ? folder->getName() : "";
    // The device automation folders carry names of the program's own: shown
    // translated.
    return const_cast<PFolderTrackController*>(this)->testCondition("deviceFolder") ? tr(name) : name;
}

// Looks a control's value up by name and makes it on demand, so fields stay null for controls that
// were never asked for. That is why the rest of the class tests a field before writing to it.
UValue* PFolderTrackController::getValue(const char* name)
{
    MFolderTrack* folder = getFolder();
    if (named(name, "name")) {
        if (!name_) {
            name_ = new UStringValue;
            name_->setText(displayName());
            name_->setOwner(this, kNameTag);
        }
        return name_;
    }
    if (named(name, "recordEnable"))
        return makeValue(recordEnable_, kRecordEnableTag, 0);
    if (named(name, "folderOpen"))
        return makeValue(open_, kUntagged, folder && folder->isExpanded() ? 1 : 0);
    if (named(name, "solo"))
        return makeValue(solo_, kSoloTag, folder ? folder->isSolo() : 0);
    if (named(name, "mute"))
        return makeValue(mute_, kMuteTag, folder ? folder->isMute() : 0);
    if (named(name, "monitor"))
        return makeValue(monitor_, kUntagged, 0);
    if (named(name, "locked"))
        return makeValue(locked_, kUntagged, 0);
    // Domain id 0 gives 1 and any other id gives 0, as does a missing folder.
    if (named(name, "timeType"))
        return makeValue(timeType_, kTimeTypeTag, folder && folder->getDomain().getId() == 0 ? 1 : 0);
    if (named(name, "recordState")) {
        // This value belongs to the transport: it is asked for anew each time and not kept in a
        // field, so the destructor does not release it. The cast is needed because
        // queryParameter() hands the value back in its general result type.
        TransportDevice* transport = TransportDevice::getTransportDevice();
        return transport ? reinterpret_cast<UValue*>(transport->queryParameter(PDeviceNode::kQueryValue,
                                                                               TransportDevice::kRecordTag, nullptr))
                         : nullptr;
    }
    return nullptr;
}

// Knows one condition. The attribute must be present and above 0: a folder without it, or with 0
// stored, is an ordinary folder.
bool PFolderTrackController::testCondition(const char* name)
{
    MFolderTrack* folder = getFolder();
    if (!folder || !named(name, "deviceFolder"))
        return false;
    int64_t kind = 0;
    return folder->getAttributes().getInt64(MFolderTrack::kDeviceFolderId, kind) && kind > 0;
}

// Visits direct members only; an inner folder gets the value through its own controller, whose
// update() then relays it one level deeper. Without a folder, a member list or an accessor nothing
// happens. The accessor is released after the loop, so `apply` must not leave by an exception.
template <class Apply> void PFolderTrackController::relay(const char* name, int32_t mode, Apply apply)
{
    MFolderTrack* folder = getFolder();
    MDataNode* members = folder ? folder->getNode() : nullptr;
    MAccessor* accessor = members ? members->createAccessor(mode) : nullptr;
    if (!accessor)
        return;
    accessor->first();
    while (MEvent* member = accessor->next()) {
        MEventController* controller = controllerOf(member);
        if (!controller)
            continue;
        // `apply` sets off the member's own reaction to the change, which can reach far into the
        // model. The reference and the use count keep the controller alive until that has
        // returned.
        controller->retain();
        controller->addUse();
        if (UValue* value = controller->findValue(name))
            apply(member, value);
        // The reverse of the order above: the release may delete the controller, so it has to be
        // the last call on it.
        controller->removeUse();
        controller->release();
    }
    accessor->release();
}

void PFolderTrackController::rename()
{
    MFolderTrack* folder = getFolder();
    if (!folder)
        return;
    // A copy, not a pointer into name_: renaming can notify this controller, and update() then
    // writes the folder's name into name_ while the commands still need the typed text.
    const std::string text = name_ && name_->getText().text() ? name_->getText().text() : "";
    // The callback builds the undoable command for each event it is handed, with the same text and
    // the folder's member list.
    performTrackRename(folder, folder->getFolderRoot(), text.c_str(), [&](MEvent* member) -> MCommand* {
        return MRenameCommand::undoable(member, text.c_str(), folder->getNode());
    });
}

// Runs only from update() with solo_ as the sender and a folder present, so neither is tested
// here. The folder's own solo state goes to the studio before the members are told.
void PFolderTrackController::relaySolo()
{
    MFolderTrack* folder = getFolder();
    const bool on = solo_->getValue() != 0;
    if (PStudio* studio = PStudio::getStudio())
        studio->setSolo(folder, on);
    relay("solo", kWriteUnlocked, [&](MEvent*, UValue* value) { value->changeValue(solo_->getValue()); });
}

// Mutes or unmutes the members so that a member's own mute survives the folder's. Example: A is
// muted (1) and B is not (0) when the folder is muted; both are remembered and B becomes 1. On
// unmuting, A's target is 1 and it stays muted, while B's target is 0 and it is switched back on.
void PFolderTrackController::relayMute()
{
    MFolderTrack* folder = getFolder();
    // Taken before the studio is called, because a notice from the folder makes update() overwrite
    // mute_ with the folder's state. The modifier is read early as well, so one answer holds for
    // all members.
    const bool on = mute_->getValue() != 0;
    const bool command = (trackPanelModifiers() & kCommandModifier) != 0;
    PStudio* studio = PStudio::getStudio();
    if (studio)
        studio->setMute(folder, on);
    // Asked after the folder's own mute has been set, and once for the whole pass, so that all
    // members are treated by the same rule.
    const bool soloActive = studio && studio->isSoloActive();
    relay("mute", kWriteUnlocked, [&](MEvent* member, UValue* value) {
        SoloMuteSwitch* item = soloMuteSwitchOf(member);
        // While a solo is active, or for a member without a switch, nothing is remembered or
        // recalled: the member simply follows the folder. Values above 0 count as muted, so a
        // member already in the wanted state is not told again.
        if (soloActive || !item) {
            if ((value->getValue() > 0) != on)
                value->changeValue(on ? 1 : 0);
        } else if (on) {
            // Has to come before the change below, or the mute set by the folder would be
            // remembered in place of the member's own state.
            item->rememberMute();
            if (value->getValue() <= 0)
                value->changeValue(1);
        } else {
            // With Command held the remembered state is ignored and the target is 0, so in the
            // example above A would be unmuted too.
            const int32_t target = command ? 0 : item->getRememberedMute();
            if (target != item->isMute())
                value->changeValue(target);
        }
    });
}

void PFolderTrackController::relayLock()
{
    MFolderTrack* folder = getFolder();
    // A folder whose track flags carry the track lock keeps its event lock as it is, and its
    // members are not told either.
    if (!folder || (folder->getTrackFlags() & kTrackLock))
        return;
    const bool lock = locked_->getValue() != 0;
    // Calls MEvent's own version by its qualified name, which bypasses any override in a derived
    // class.
    const uint16_t flags = folder->MEvent::getFlags();
    // Sets or clears the three lock bits together (0x4048) and leaves the others alone: 0x0009
    // becomes 0x4049 when locked and 0x0001 when unlocked. The casts undo the promotion to int.
    folder->setFlags(lock ? uint16_t(flags | kLockFlags) : uint16_t(flags & ~kLockFlags));
    // Announced only after the flags are stored: this controller depends on the list too, and
    // update() then refreshes locked_ from the folder. With the old flags still in place, the
    // relay below could pass on the old state.
    if (MDataNode* members = folder->getNode()) {
        members->extendChangedRange(0.0, 1.0, false);
        members->changed(1);
    }
    relay("locked", MAccessor::kRead, [&](MEvent*, UValue* value) { value->changeValue(locked_->getValue()); });
}

// Stores the open state, moves the selection out of a folder being closed and has the project
// window redrawn at once. Opening leaves the selection alone.
void PFolderTrackController::openOrClose()
{
    MFolderTrack* folder = getFolder();
    if (!folder)
        return;
    const bool open = open_->getValue() > 0;
    folder->setExpanded(open);
    MRoot* root = folder->getFolderRoot();
    if (!open) {
        // Closing hides the member rows, so a selection among them would stay active unseen. It is
        // cleared, and the folder is selected in its place, but only if something was selected.
        bool deselected = false;
        if (MAccessor* accessor = folder->getNode() ? folder->getNode()->createAccessor(MAccessor::kWrite) : nullptr) {
            accessor->first();
            while (MEvent* member = accessor->next())
                if (member->isSelected()) {
                    member->setSelected(false);
                    deselected = true;
                }
            accessor->release();
        }
        MTrackListModel* model = root ? root->getTrackListModel() : nullptr;
        if (deselected && model && model->isA("PTrackList")) {
            // In a PTrackList the selection goes to the folder's row entry; the folder event
            // itself is selected only when the list has no row for it.
            if (PTrackListEntry* row = static_cast<PTrackList*>(model)->findEntry(folder))
                row->setSelected(true);
            else
                folder->setSelected(true);
        }
    }
    if (MDataNode* rows = root ? root->getNode() : nullptr) {
        // The flag is set before changed(), so that dependents find it when the notice reaches
        // them.
        rows->setChangeFlags(kRowsChanged);
        rows->changed(1);
    }
    UDesktop* desktop = UDesktop::getDesktop();
    auto* document = root ? dynamic_cast<CmObject*>(root->getOwner()) : nullptr;
    if (UWindow* window = desktop && document ? desktop->findWindowForModel(nullptr, document) : nullptr) {
        // Pending notices are delivered while the window holds its updates back, so they cause no
        // drawing one by one. The window then handles a single update right away.
        window->setUpdateDeferred(true);
        FDependencies::getTable().flushDeferred(nullptr);
        window->setUpdateDeferred(false);
        window->handleUpdateEvent();
    }
}

// Sorts notices by sender, in order: the tree, the member list, the folder, then the values. The
// first three refresh what is shown; a value as sender means a change to carry out. Unknown
// senders go to the base class.
void PFolderTrackController::update(CmObject* sender, int32_t hint)
{
    MFolderTrack* folder = getFolder();
    if (treeView_ && sender && sender == observedTree_) {
        showSelectedTrack();
        return;
    }
    if (folder && sender && sender == folder->getNode()) {
        // The member list's notice covers name, lock and open state. The name is rewritten only
        // when the list carries change flags; the other two are cheap and are refreshed every
        // time.
        if (name_ && folder->getNode()->hasChangeFlags())
            name_->setText(displayName());
        if (locked_)
            locked_->setValue(folder->isLocked() ? 1 : 0);
        if (open_)
            open_->setValue(folder->isExpanded() ? 1 : 0);
        return;
    }
    if (folder && sender == static_cast<CmObject*>(folder)) {
        // Solo and mute belong to the folder itself, so they are refreshed on the folder's own
        // notice and not on the list's.
        if (solo_)
            solo_->setValue(folder->isSolo());
        if (mute_)
            mute_->setValue(folder->isMute());
        CmObject::update(sender, hint);
        return;
    }
    // From here on the sender is not null. Without this test a null sender would equal the first
    // value field not yet made, and its relay would use a null pointer.
    if (!sender || !folder) {
        CmObject::update(sender, hint);
        return;
    }
    if (sender == name_)
        return rename();
    if (sender == recordEnable_) {
        relay("recordEnable", MAccessor::kRead, [&](MEvent* member, UValue* value) {
            // An inner folder's value only remembers what it last passed on (and its
            // controller may have been made just now), so it is always told: otherwise
            // disarming the outer folder would leave the inner folder's tracks armed.
            if (member->isA("MFolderTrack") || value->getValue() != recordEnable_->getValue())
                value->changeValue(recordEnable_->getValue());
        });
        return;
    }
    if (sender == solo_)
        return relaySolo();
    if (sender == mute_)
        return relayMute();
    if (sender == locked_)
        return relayLock();
    if (sender == monitor_) {
        relay("monitor", MAccessor::kRead, [&](MEvent*, UValue* value) { value->changeValue(monitor_->getValue()); });
        return;
    }
    if (sender == open_)
        return openOrClose();
    CmObject::update(sender, hint);
}

// Handles the action message when it carries a GAction; other messages go to the base class.
bool PFolderTrackController::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kActionMessage))
        return MEventController::handleMessage(message);
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction"))
        return MEventController::handleMessage(message);
    const char* name = static_cast<GAction*>(object)->getName().text();
    UValue* value = named(name, "Solo")            ? solo_
                    : named(name, "Mute")          ? mute_
                    : named(name, "Record Enable") ? recordEnable_
                                                   : nullptr;
    // Flips the value: 0 becomes 1, anything else becomes 0. changeValue() leads through update()
    // to the same relay as a click on the control. The value is null when no control has asked for
    // it yet.
    if (value)
        value->changeValue(value->getValue() == 0 ? 1 : 0);
    return true;
}

UView* PFolderTrackController::createCustomView(UIElement* element, UIDescription*)
{
    auto* view = dynamic_cast<UIViewElement*>(element);
    const char* name = element ? element->getName().text() : nullptr;
    MFolderTrack* folder = getFolder();
    if (named(name, "treeView") && folder) {
        auto* link = new PArrBrowseLink(nullptr, folder, 0);
        // The tree takes over the link (it releases its data).
        auto* tree = new GTree(nullptr, link, GTree::kReleaseData);
        auto* informer = new PArrInformer(tree, folder->getFolderRoot(), false);
        // The inspector's tree picks a track: nothing is dragged out of it, and only folders
        // open (a track's events are not listed).
        informer->setOptions(informer->getOptions() | GTreeInformer::kNoDragging | PArrInformer::kFoldersOnly);
        treeView_ = new GTreeView(getSkinViewRect(view), informer, testCondition("deviceFolder") ? 2 : 0, 19, 16);
        // Held while remembered: a window closed without releaseViews must not leave them dangling.
        treeView_->retain();
        // The dependency is on the content view, not on the surrounding tree view, because this is
        // the object showSelectedTrack() asks for the current entry.
        observedTree_ = treeView_->getContentView();
        if (observedTree_) {
            observedTree_->retain();
            observedTree_->addDependent(this);
        }
        // Gives up the references from `new`, once the view has been built from both objects.
        tree->release();
        informer->release();
        return treeView_;
    }
    if (named(name, "subInspector")) {
        auto* store = new FAttributes;
        subInspector_ = new PInspectorInfoView(getSkinViewRect(view), store);
        // Our own reference, given back in releaseViews(). The attribute store needs none: only
        // the view uses it after this.
        subInspector_->retain();
        store->release();
        return subInspector_;
    }
    return nullptr;
}

// Reads the track back from the sub-inspector, so there is no second field that could fall out of
// step with the view.
MTrackEvent* PFolderTrackController::getShownTrack() const
{
    CmObject* object = subInspector_ ? subInspector_->getObject() : nullptr;
    return object && object->isA("MTrackEvent") ? static_cast<MTrackEvent*>(object) : nullptr;
}

void PFolderTrackController::showSelectedTrack()
{
    // The viewer we depend on: a viewer that is being destroyed tells us last, as a view only.
    auto* viewer = dynamic_cast<GTreeViewer*>(observedTree_);
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    // No current entry leaves the shown track as it is; only an entry that is not a track clears
    // the sub-inspector.
    if (!subInspector_ || !entry)
        return;
    CmObject* data = entry->getDataObject();
    CmObject* object = data && data->isA("PArrBrowseLink") ? static_cast<PArrBrowseLink*>(data)->getObject() : nullptr;
    MTrackEvent* track = object && object->isA("MTrackEvent") ? static_cast<MTrackEvent*>(object) : nullptr;
    // The folder's own entry counts as no track, as the folder's inspector would otherwise appear
    // inside itself.
    showTrack(track == static_cast<MTrackEvent*>(getFolder()) ? nullptr : track);
}

void PFolderTrackController::showTrack(MTrackEvent* track)
{
    if (!subInspector_)
        return;
    // Done before the comparison below, so choosing an automation track of the track already shown
    // changes nothing. If the parent list's first user is not a track, the automation track itself
    // is shown.
    if (track && track->isAutomationTrack()) {
        MDataNode* owner = track->getParentNode();
        MEvent* user = owner ? owner->getFirstUserEvent() : nullptr;
        if (user && user->isA("MTrackEvent"))
            track = static_cast<MTrackEvent*>(user);
    }
    MTrackEvent* shown = getShownTrack();
    if (shown == track)
        return;
    // The old track's controller may hold views inside the sub-inspector, as this class does for a
    // nested folder. It has to let go of them before setObject() replaces the content.
    // hasController() comes first, so a track without a controller is skipped.
    if (shown && shown->hasController())
        if (MEventController* controller = MEventController::of(shown))
            controller->forgetView(subInspector_);
    subInspector_->setObject(track);
}

// A null view releases both. Otherwise each one goes only if it is the given view or lies inside
// it, so closing the sub-inspector alone leaves the tree in place. The fields are set to null,
// which makes a repeated call do nothing.
void PFolderTrackController::releaseViews(UView* view)
{
    if (treeView_ && (!view || view == treeView_ || view->isAncestorOf(treeView_))) {
        if (observedTree_) {
            observedTree_->removeDependent(this);
            observedTree_->release();
        }
        observedTree_ = nullptr;
        treeView_->release();
        treeView_ = nullptr;
    }
    if (subInspector_ && (!view || view == subInspector_ || view->isAncestorOf(subInspector_))) {
        // Must run before the release below, because getShownTrack() reads the track from the
        // sub-inspector.
        if (MTrackEvent* shown = getShownTrack(); shown && shown->hasController())
            if (MEventController* controller = MEventController::of(shown))
                controller->forgetView(subInspector_);
        subInspector_->release();
        subInspector_ = nullptr;
    }
}

CmObject* PFolderTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MFolderTrack"))
        return nullptr;
    return new PFolderTrackController(static_cast<MFolderTrack*>(event));
}

// Builds the skin's template with the folder's controller as client, which then answers the
// template's requests for values, conditions and custom views. If the folder has no such
// controller, the client is null.
CmObject* PFolderTrackController::createInspectorView(CmObject* object, CmObject*)
{
    auto* folder = object && object->isA("MFolderTrack") ? static_cast<MFolderTrack*>(object) : nullptr;
    if (!folder)
        return nullptr;
    MEventController* controller = controllerOf(folder);
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

// Both entries are filed under the class name "MFolderTrack", one as inspector view and one as
// controller, so the name must match the one tested in the two create functions.
bool PFolderTrackController::registerComponents()
{
    FComponentManager::registerViewComponent("MFolderTrack", PInspectorInfoView::kCategory,
                                             "Folder Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MFolderTrack", 1, &createForEvent);
    return true;
}

void registerFolderTrackControllerClasses()
{
    registerClass<PFolderTrackController>(MEventController::classRecord(),
                                          &createDefaultInstance<PFolderTrackController>);
    // A local static is built on the first call only, so calling this function again does not add
    // the start-up hook twice.
    static FInitializer start(&PFolderTrackController::registerComponents, "PFolderTrackController");
}

} // namespace lumetra
