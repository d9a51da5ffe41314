/*
 * Drives an automation lane's row, its parameter pop-up and the dialog that adds parameters.
 * Values are made when first asked for; their changes, and those of the followed point list and
 * automation track, arrive in update, which carries them to the lane or back into the values.
 * Choices that hide, switch or delete lanes travel as posted messages to handleMessage, because
 * the rows and views they rebuild may still be in use. Whether a lane is visible rests on its
 * track flags together with the node's expanded state, and a changed set of lanes is announced to
 * the node's watchers and the track lists.
 */
#include "project/trackpanels/PAutoTrackController.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devices/core/PDeviceNode.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "model/MDataNode.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/PAutomation.h"
#include "model/MGroupEvent.h"
#include "model/MRoot.h"
#include "model/commands/MAttributeCommand.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "ui/controls/UControl.h"
#include "ui/skin/UIWizard.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UStringList.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIElement.h"
#include "ui/windows/UView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

// Every view of the lane redraws after a lock change.
constexpr double kWholeLane = 1.0;

constexpr uint32_t kInRow = MAutomationTrackEvent::kInDeviceTrack;

bool inRow(const MAutomationTrackEvent* lane) { return lane->getTrackFlags() & kInRow; }

// Returns a separate list of pointers, so a caller can change the node's order while it holds the
// list. It takes no references on the lanes. A null node gives an empty list.
std::vector<MAutomationTrackEvent*> lanesOf(MAutomationNode* node)
{
    std::vector<MAutomationTrackEvent*> lanes;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (MEvent* event = node->getEvent(i); event && event->isA("MAutomationTrackEvent"))
            lanes.push_back(static_cast<MAutomationTrackEvent*>(event));
    return lanes;
}

// Shown below its track while the track's automation is shown.
bool shownAsLane(MAutomationNode* node, const MAutomationTrackEvent* lane)
{
    // Both are needed: a lane marked as shown is still out of sight while its node is collapsed.
    return node->isExpanded() && lane->isVisibleLane();
}

bool holdsPoints(MAutomationTrackEvent* lane)
{
    MDataNode* points = lane->getNode();
    return points && points->getEventCount() > 0;
}

// The track whose automation the node is; none.
MTrackEvent* owningTrack(MAutomationTrackEvent* lane, MAutomationNode* node)
{
    // The node is not asked for its track; the tracks collected from the root are searched for the
    // one whose automation is this node. A lane outside a root therefore has no owner here.
    MRoot* root = lane->getRoot();
    if (!root || !root->getNode())
        return nullptr;
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root->getNode(), list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MTrackEvent*>(list.at(i)); track && track->getAutomation() == node)
            return track;
    return nullptr;
}

// The node's own watchers and the track lists, which follow the lanes' rows through the node
// that holds the owning track.
void announce(MAutomationTrackEvent* lane, MAutomationNode* node)
{
    // The flags are set before the change is sent, so that they are in place when the watchers
    // hear of it.
    node->setChangeFlags(MDataNode::kChangedEvents);
    node->changed(1);
    announceLanesOf(owningTrack(lane, node));
}

// The caller gives up its reference with this call and must not release the message afterwards.
// With no messenger to take it over, the message is released here.
void post(CmObject* receiver, FMessage* message)
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(receiver, message);
    else
        message->release();
}

UTranslatedString noTitleText{"No Title"};
UTranslatedString unknownText{"Unknown"};
UTranslatedString moreText{"More..."};
UTranslatedString removeText{"Remove Parameter"};
UTranslatedString removeUnusedText{"Remove Unused Parameters"};
UTranslatedString addTitleText{"Add Parameter"};
UTranslatedString parameterLabelText{"Parameter:"};

} // namespace

// A null device, a failed lookup and an empty name all end in "Unknown". Code that wants to leave
// out nameless parameters therefore has to call getParameterName itself, as the menu and the
// dialog do.
std::string automationParameterName(PDeviceNode* device, int32_t tag)
{
    CmStr text;
    if (device && device->getParameterName(tag, text) && !text.isEmpty())
        return text.text();
    return unknownText.getText();
}

PAutoTrackController::PAutoTrackController(MAutomationTrackEvent* lane) : MEventController(lane, nullptr)
{
    // The automation track tells when it connects to its device or loses it.
    following_.follow(this, lane);
}

// Undoes the ties in turn: the followed objects first, then messages still waiting for this
// controller, then the values, so that none of them can call back into a deleted object.
PAutoTrackController::~PAutoTrackController()
{
    following_.stop(this);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    for (UValue* own : {static_cast<UValue*>(name_), locked_, mute_, addTrack_, hideTrack_, panels_,
                        static_cast<UValue*>(selectParameter_)})
        if (own) {
            // Someone else may still hold the value after the release, so it must stop pointing at
            // this controller first.
            own->setOwner(nullptr, 0);
            own->release();
        }
}

// Null for the registry's instance and for an event of another class, so each user of the lane has
// to test the result.
MAutomationTrackEvent* PAutoTrackController::getLane() const
{
    MEvent* event = getEvent();
    return event && event->isA("MAutomationTrackEvent") ? static_cast<MAutomationTrackEvent*>(event) : nullptr;
}

// Values other than "parameter", "readEnable" and "writeEnable" are made on the first request,
// kept, and released in the destructor. Those three belong to the device or the automation and are
// looked up afresh each time, so they follow a change of device.
UValue* PAutoTrackController::getValue(const char* name)
{
    MAutomationTrackEvent* lane = getLane();
    if (named(name, "name")) {
        if (!name_) {
            // The starting text goes in before the owner is set, so it does not come back to
            // update as a change.
            name_ = new UStringValue(lane ? lane->getName() : "Automation");
            name_->setOwner(this, 0);
        }
        return name_;
    }
    if (named(name, "locked") || named(name, "muteAutomation")) {
        const bool lock = named(name, "locked");
        // A reference to the member pointer, so the code below fills whichever of the two fields
        // was asked for.
        UValue*& value = lock ? locked_ : mute_;
        if (!value) {
            value = new UValue;
            value->setMax(1);
            // The lane's present state is loaded before the owner is set; otherwise loading it
            // could look like a click on the switch. Without a lane the value starts at 0.
            value->setValue(lane && (lock ? lane->isLocked() : lane->isMuted()) ? 1 : 0);
            value->setOwner(this, 0);
        }
        return value;
    }
    if (named(name, "addTrack") || named(name, "hideTrack") || named(name, "panels")) {
        UValue*& value = named(name, "addTrack") ? addTrack_ : named(name, "hideTrack") ? hideTrack_ : panels_;
        if (!value) {
            value = new UValue;
            value->setMax(1);
            value->setOwner(this, 0);
        }
        return value;
    }
    if (named(name, "selectParameter")) {
        if (!selectParameter_) {
            selectParameter_ = new PAutoTagListValue(this);
            // The pop-up lists a device's parameters, so it stays disabled until the lane has one;
            // update enables it when the device connects.
            selectParameter_->setEnabled(lane && lane->getDevice());
        }
        return selectParameter_;
    }
    if (named(name, "parameter")) {
        PDeviceNode* device = lane ? lane->getDevice() : nullptr;
        return device ? device->queryParameterKind5(lane->getTag()) : nullptr;
    }
    if (named(name, "readEnable") || named(name, "writeEnable")) {
        MAutomationTrack* track = lane ? lane->getAutomationTrack() : nullptr;
        // The lane can be without an automation track, and then there are no switches to hand out.
        if (!track)
            return nullptr;
        return named(name, "readEnable") ? track->getAutomation().getReadValue()
                                         : track->getAutomation().getWriteValue();
    }
    return nullptr;
}

// Picks out the two parameter views by their element names as the skin makes them. The "parameter"
// control is remembered because the value it shows belongs to the device and has to be replaced
// when the device changes.
UView* PAutoTrackController::verifyView(UView* view, UIElement* element)
{
    const char* name = element ? element->getName().text() : nullptr;
    if (view && (named(name, "selectParameter") || named(name, "parameter"))) {
        view->setWantsFocus(false);
        if (named(name, "parameter"))
            parameterControl_ = dynamic_cast<UControl*>(view);
    }
    return view;
}

void PAutoTrackController::resetState(CmObject* parent)
{
    auto* view = dynamic_cast<UView*>(parent);
    // The remembered control is not counted, so it has to be forgotten before it dangles: on a
    // full reset (null parent) or when the view being reset contains it. A reset elsewhere keeps
    // it.
    if (parameterControl_ && (!parent || (view && view->isAncestorOf(parameterControl_))))
        parameterControl_ = nullptr;
}

void PAutoTrackController::rebindParameterControl()
{
    if (!parameterControl_)
        return;
    MAutomationTrackEvent* lane = getLane();
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    UValue* value = device ? device->queryParameterKind5(lane->getTag()) : nullptr;
    // An unchanged value is not set again, but a missing one is set in any case, so that the
    // control does not hold on to a value of a device that is gone.
    if (parameterControl_->getValue() != value || !value)
        parameterControl_->setValue(value);
    parameterControl_->setEnabled(value != nullptr);
}

bool PAutoTrackController::testCondition(const char* name)
{
    MAutomationTrackEvent* lane = getLane();
    return named(name, "toggleType") && lane && lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps;
}

// Called after each change that can affect the lock or the automation track: a click on the lock,
// news from the point list and news from the track.
void PAutoTrackController::guardWriting()
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationTrack* track = lane ? lane->getAutomationTrack() : nullptr;
    UValue* write = track ? track->getAutomation().getWriteValue() : nullptr;
    if (!write)
        return;
    // Locking turns writing off and then disables the switch. Unlocking just enables it again:
    // writing that was on before the lock stays off until someone switches it on.
    if (lane->isLocked() && write->getValue() > 0)
        write->changeValue(0);
    write->setEnabled(!lane->isLocked());
}

// Needs locked_ to exist. That holds in update, where a sender that is not null has just been
// found equal to it.
void PAutoTrackController::applyLock()
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane)
        return;
    setTrackLock(lane, kLockFlags, locked_->getValue() != 0, kWholeLane);
    // The write switch depends on the lane's lock, so it is brought in line after the lock has
    // been set.
    guardWriting();
}

void PAutoTrackController::update(CmObject* sender, int32_t hint)
{
    MAutomationTrackEvent* lane = getLane();
    // A null sender must not reach the comparisons below: it would equal a value that has not been
    // made yet, and applyLock would then use a null locked_.
    if (!sender || !lane)
        return MEventController::update(sender, hint);
    if (sender == locked_) {
        applyLock();
        return;
    }
    // Acts when the value is 0; a change to 1 does nothing.
    if (sender == hideTrack_) {
        // Posted: hiding rebuilds the rows, this controller's view among them.
        if (hideTrack_->getValue() == 0)
            post(this, new FMessage("RemoveAuto"));
        return;
    }
    if (sender == addTrack_ || sender == panels_) {
        // No panel opener for a device exists yet: the button springs back.
        if (sender == panels_ && panels_->getValue() != 0)
            panels_->setValue(panels_->getMin());
        return;
    }
    if (sender == mute_) {
        // At once and not undoable, as a switch of the lane's row.
        auto* command = new MMuteCommand(lane, lane->getAutomationNode(), mute_->getValue() != 0);
        command->executeNow();
        command->release();
        // Read back from the lane, so the switch shows what the command achieved and not what was
        // asked for.
        mute_->setValue(lane->isMuted() ? 1 : 0);
        return;
    }
    // The lane's lock or mute may have been changed elsewhere. Values that were never asked for
    // are skipped, since they load the lane's state when they are made.
    if (sender == following_.node()) {
        if (locked_)
            locked_->setValue(lane->isLocked() ? 1 : 0);
        if (mute_)
            mute_->setValue(lane->isMuted() ? 1 : 0);
        guardWriting();
        return;
    }
    if (sender == following_.track()) {
        // Going away (2, 102) leaves the values as they are.
        if (hint == 2 || hint == 102)
            return;
        guardWriting();
        PDeviceNode* device = lane->getDevice();
        // Without a device or a lane name the last name stays on show.
        if (name_ && device && lane->getName())
            name_->setText(lane->getName());
        if (selectParameter_) {
            selectParameter_->updateTitle();
            selectParameter_->setEnabled(device != nullptr);
        }
        // Comes after the device has changed, because the old device's value may still be bound to
        // the control.
        rebindParameterControl();
        return;
    }
    MEventController::update(sender, hint);
}

bool PAutoTrackController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("RemoveAuto")) {
        hideLane();
        return true;
    }
    if (message->is("RunAddDialog")) {
        auto* dialog = new PSelectParamDialog(getLane());
        // Returns once the dialog is closed. The parameter chosen in it is not applied here but
        // arrives later as a posted "SelectTrack".
        dialog->runModal();
        dialog->release();
        return true;
    }
    if (message->is("RemoveParameter")) {
        removeParameter();
        return true;
    }
    if (message->is("RemoveUnused")) {
        removeUnused();
        return true;
    }
    if (message->is("SelectTrack")) {
        selectParameterTrack(message->getInt("Tag"));
        return true;
    }
    return MEventController::handleMessage(message);
}

// With two lanes shown, this one is hidden and the other stays. With one, the node is collapsed
// and the lane's own shown flag is not touched here.
void PAutoTrackController::hideLane()
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationNode* node = lane ? lane->getAutomationNode() : nullptr;
    if (!node)
        return;
    // The last lane shown takes the whole automation of its track with it.
    if (node->countLanes(false) < 2)
        node->setExpanded(false);
    else
        lane->setLaneShown(false);
    announce(lane, node);
}

// Ends in one of three ways: nothing to do, a switch left to the owning track, or an exchange of
// two lanes within the node.
void PAutoTrackController::selectParameterTrack(int32_t tag)
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationNode* node = lane ? lane->getAutomationNode() : nullptr;
    if (!node)
        return;
    // A track made here has its shown flag cleared, so it counts as hidden in the test below and
    // goes the same way as a hidden track that was already there.
    MAutomationTrackEvent* found = node->findTrackEvent(tag);
    if (!found && (found = node->createTrackEvent(tag)))
        found->setTrackFlags(found->getTrackFlags() & ~MAutomationTrackEvent::kLaneShown);
    // A track that can already be seen is not moved, which also covers choosing the parameter a
    // visible lane shows now.
    if (!found || inRow(found) || shownAsLane(node, found))
        return;
    if (inRow(lane)) {
        // The owning track switches the lane shown in its row.
        MTrackEvent* owner = owningTrack(lane, node);
        if (CmObject* controller = owner ? owner->getController() : nullptr) {
            auto* message = new FMessage("SetAutomationTrack");
            message->setObject("Track", found, 0);
            // Delivered directly and not posted, so the message is still ours and is released
            // right after.
            controller->handleMessage(message);
            message->release();
        }
        return;
    }
    // The found track takes the lane's place, height and selection.
    lane->setTrackFlags(lane->getTrackFlags() & ~MAutomationTrackEvent::kLaneShown);
    found->setTrackFlags(found->getTrackFlags() | MAutomationTrackEvent::kLaneShown);
    // The heights are exchanged: a lane of 60 replaced by a track of 20 leaves the found track at
    // 60 and the hidden lane at 20.
    const int32_t height = lane->getHeight();
    lane->setHeight(found->getHeight());
    found->setHeight(height);
    found->setSelected(lane->isSelected());
    const std::vector<MAutomationTrackEvent*> lanes = lanesOf(node);
    const auto at = std::find(lanes.begin(), lanes.end(), lane);
    // If the found track already follows the lane directly, hiding the lane is enough to bring it
    // to the same place, and the node's order can stay. In the order A, lane, found, the visible
    // rows become A, found.
    if (at != lanes.end() && at + 1 != lanes.end() && *(at + 1) == found) {
        announce(lane, node);
        return;
    }
    {
        // The enclosing block ends the write access before the change is announced.
        MTrackListAccessor accessor(node, MAccessor::kWrite);
        // Removal may drop the node's reference, so the track is held until it has been put back.
        found->retain();
        accessor.remove(found);
        accessor.insertBefore(lane, found);
        found->release();
    }
    // The rows follow the lanes shown, not the node's order alone.
    announce(lane, node);
}

void PAutoTrackController::removeParameter()
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationNode* node = lane ? lane->getAutomationNode() : nullptr;
    MRoot* root = lane ? lane->getRoot() : nullptr;
    if (!node || !root)
        return;
    // Held for the call: deleting the track lets go of its controller, this one.
    retain();
    bool replaced = false;
    // A lane in its track's row should not leave that row empty, so the first hidden lane of the
    // node takes over before this one is deleted. If no lane is hidden, the deletion goes ahead
    // without a replacement.
    if (inRow(lane)) {
        for (MAutomationTrackEvent* other : lanesOf(node))
            if (other != lane && !inRow(other) && !shownAsLane(node, other)) {
                selectParameterTrack(other->getTag());
                replaced = true;
                break;
            }
    }
    // Deleting the last lane shown moves the selection to its owning track, unless that is
    // selected already. The replaced flag is tested as well, because the switch above may have
    // taken this lane out of the row, and inRow alone would then let it in here.
    if (!replaced && !inRow(lane) && node->countLanes(false) == 1)
        if (MTrackEvent* owner = owningTrack(lane, node); owner && !owner->isSelected()) {
            CmLinkedList list;
            list.setOwnershipMode(CmContainer::Mode(0));
            MGroupEvent::collectTracksOf(root->getNode(), list, true);
            // All collected tracks are deselected first, so the owner ends up as the one selected
            // among them.
            for (int32_t i = 0; i < list.getCount(); ++i)
                if (auto* track = dynamic_cast<MTrackEvent*>(list.at(i)))
                    track->setSelected(false);
            owner->setSelected(true);
        }
    root->deleteTracks({lane});
    // Has to stay last: it may drop the final reference to this controller, after which no member
    // may be touched.
    release();
}

// Spares this lane even when it has no points, but does not spare others for being visible. With
// this lane empty, B holding three points and C none, C alone is deleted.
void PAutoTrackController::removeUnused()
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationNode* node = lane ? lane->getAutomationNode() : nullptr;
    MRoot* root = lane ? lane->getRoot() : nullptr;
    if (!node || !root)
        return;
    std::vector<MEvent*> unused;
    for (MAutomationTrackEvent* other : lanesOf(node))
        if (other != lane && !holdsPoints(other))
            unused.push_back(other);
    // Deleted in one call after the search is complete, so the node does not change while its
    // lanes are being examined.
    if (!unused.empty())
        root->deleteTracks(unused);
}

PAutoTagListValue::PAutoTagListValue(PAutoTrackController* controller)
    : UMenuValue(new UMenu(noTitleText.getText(), UMenuValue::kValueMenu), true), controller_(controller)
{
    // The value retained the menu; the reference it was made with goes.
    getMenu()->release();
    updateTitle();
}

PAutoTagListValue::~PAutoTagListValue()
{
    // Messages still waiting for this value are dropped, since it is about to disappear.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Without a device the menu keeps its present title, which is "No Title" at first.
void PAutoTagListValue::updateTitle()
{
    MAutomationTrackEvent* lane = controller_ ? controller_->getLane() : nullptr;
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    if (UMenu* menu = getMenu(); menu && device)
        menu->setTitle(automationParameterName(device, lane->getTag()).c_str());
}

void PAutoTagListValue::getString(CmStr& text) const
{
    MAutomationTrackEvent* lane = controller_ ? controller_->getLane() : nullptr;
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    if (!device) {
        UMenuValue::getString(text);
        return;
    }
    text = automationParameterName(device, lane->getTag()).c_str();
}

// Offers parameters in three groups: hidden tracks with points, marked with a star; hidden tracks
// without points; and parameters that have no track yet. The removal items follow.
void PAutoTagListValue::prepareMenu()
{
    UMenu* menu = getMenu();
    MAutomationTrackEvent* lane = controller_ ? controller_->getLane() : nullptr;
    if (!menu || !lane)
        return;
    menu->removeAllItems();
    PDeviceNode* device = lane->getDevice();
    MAutomationNode* node = lane->getAutomationNode();
    // Counts parameter items alone, starred ones included; "More..." is not counted.
    int32_t appended = 0;
    auto append = [&](int32_t tag) {
        menu->appendItem(automationParameterName(device, tag).c_str(), tag, this);
        ++appended;
    };
    if (device && node) {
        std::vector<int32_t> candidates, spare;
        bool more = false;
        for (int32_t index = 0; index < device->getParameterCount(); ++index) {
            const int32_t tag = device->getParameterValue(index); // the tag at the index
            if (tag == -1 || !device->isAutomatable(tag))
                continue;
            if (MAutomationTrackEvent* track = node->findTrackEvent(tag)) {
                // Parameters that can already be seen are left out, since choosing one would have
                // no effect.
                if (inRow(track) || shownAsLane(node, track))
                    continue;
                CmStr name;
                // Empty tracks wait in spare, so that starred items found later in the device's
                // order still come before them.
                if (!holdsPoints(track))
                    spare.push_back(tag);
                else if (device->getParameterName(tag, name)) {
                    // Parameters with points come first, marked.
                    menu->appendItem((automationParameterName(device, tag) + " *").c_str(), tag, this);
                    ++appended;
                }
            } else if (int32_t(candidates.size()) < kMostCandidates) {
                candidates.push_back(tag);
            } else {
                // An eleventh parameter without a track is not collected; it just makes "More..."
                // appear, which opens the dialog with the full list.
                more = true;
            }
        }
        // Existing empty tracks go ahead of parameters without a track and so are the last to be
        // cut by the item limit.
        spare.insert(spare.end(), candidates.begin(), candidates.end());
        for (const int32_t tag : spare) {
            // Starred items count towards the limit but are not cut by it. With 3 starred, 4 empty
            // tracks and 10 candidates, the menu takes 3 + 4 + 8 = 15, and the 2 candidates left
            // over turn into "More...".
            if (menu->countItems() >= kMostItems) {
                more = true;
                break;
            }
            CmStr name;
            if (device->getParameterName(tag, name))
                append(tag);
        }
        if (more)
            menu->appendItem(moreText.getText(), kMoreTag, this);
        // Parts the parameters from the removal items and is left out when no parameter was added.
        if (appended > 0)
            menu->appendItem("~-~", 0, this);
    }
    // A lane shown in its track's own row is not offered for removal.
    if (!inRow(lane))
        menu->appendItem(removeText.getText(), kRemoveTag, this);
    menu->appendItem(removeUnusedText.getText(), kRemoveUnusedTag, this);
}

bool PAutoTagListValue::handleMessage(FMessage* message)
{
    if (message && message->getID() == 1002 && controller_) {
        const int32_t tag = message->getInt("Tag");
        // The order is tied to the tag constants: the index is kMoreTag - tag, so -2 gives 0, -3
        // gives 1 and -4 gives 2. A new command needs a tag next to these and a name in the same
        // place.
        const char* names[] = {"RunAddDialog", "RemoveParameter", "RemoveUnused"};
        FMessage* posted = nullptr;
        if (tag <= kMoreTag && tag >= kRemoveUnusedTag) {
            posted = new FMessage(names[kMoreTag - tag]);
        } else {
            posted = new FMessage("SelectTrack");
            posted->setInt("Tag", tag);
        }
        // Posted, because the controller may rebuild or delete the row this menu belongs to while
        // the choice is still being handled.
        post(controller_, posted);
    }
    return true;
}

// Builds a label above a list that allows several rows to be chosen from, with one row for each
// automatable parameter that has a name.
PSelectParamDialog::PSelectParamDialog(MAutomationTrackEvent* lane)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, addTitleText.getText()), lane_(lane)
{
    UScheme* scheme = getScheme();
    // The numbers after the colons are used when there is no scheme.
    const int32_t m = scheme ? scheme->getMetric(0) : 8, b = scheme ? scheme->getMetric(1) : 24,
                  h = scheme ? scheme->getMetric(3) : 20;
    addChild(new ULabel(URect(m, m, kWidth - m, m + h), parameterLabelText.getText(), 0, 0));
    // With m = 8, b = 24 and h = 20 the list runs from 28 to 300 - 16 - 24 = 260, which leaves the
    // space below it for the buttons.
    list_ = new UStringList(URect(m, m + h, kWidth - m, kHeight - 2 * m - b), 0x81012, nullptr);
    list_->setSizeMode(0xF00);
    addChild(list_);
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    for (int32_t index = 0; device && index < device->getParameterCount(); ++index) {
        const int32_t tag = device->getParameterValue(index); // the tag at the index
        CmStr name;
        if (tag == -1 || !device->isAutomatable(tag) || !device->getParameterName(tag, name))
            continue;
        // Added together with its row, so a row number is also an index into tags_. If the
        // device's tags are 5, -1 and 9, the rows stand for 5 and 9, and row 1 means tag 9.
        tags_.push_back(tag);
        list_->addItem(automationParameterName(device, tag).c_str());
    }
    addHelpButton("automation parameter");
    addOkCancelButtons();
    // The width stays at 300, while the height can grow from 300 to 750.
    setSizeLimits(URect(kWidth, kHeight, kWidth, kTallest));
}

// Goes through the selected rows in order, makes the missing tracks and asks the lane's controller
// to show one of them. It returns true even when no row is selected, so OK then simply closes the
// dialog.
bool PSelectParamDialog::accept()
{
    MAutomationNode* node = lane_ ? lane_->getAutomationNode() : nullptr;
    if (!node)
        return false;
    MAutomationTrackEvent* chosen = nullptr;
    for (int32_t row = 0; row < list_->getCount() && row < int32_t(tags_.size()); ++row) {
        if (!list_->isRowSelected(row))
            continue;
        const int32_t tag = tags_[size_t(row)];
        if (MAutomationTrackEvent* track = node->findTrackEvent(tag)) {
            // A track that can already be seen is passed over, so a later selected row can still
            // become the one shown.
            if (!chosen && !inRow(track) && !shownAsLane(node, track))
                chosen = track;
        } else if (MAutomationTrackEvent* made = node->createTrackEvent(tag)) {
            // New tracks start hidden. The first eligible one is shown through the message below,
            // and the others wait in the lane's pop-up.
            made->setTrackFlags(made->getTrackFlags() & ~MAutomationTrackEvent::kLaneShown);
            if (!chosen)
                chosen = made;
        }
    }
    if (CmObject* controller = chosen ? lane_->getController() : nullptr) {
        auto* message = new FMessage("SelectTrack");
        message->setInt("Tag", chosen->getTag());
        // Posted, so the exchange of lanes does not run inside this call.
        post(controller, message);
    }
    return true;
}

void PSelectParamDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    // Buttons act when their value is not 0; other senders and a value of 0 are left to the base
    // dialog.
    if (!value || value->getValue() == 0)
        return UModalDialog::update(sender, hint);
    // Cancel closes without making any tracks. OK closes after accept succeeds; if it fails, the
    // base dialog gets the change and close is not called here.
    if (value->getTag() == kCancelTag)
        close();
    else if (value->getTag() == kOkTag && accept())
        close();
    else
        UModalDialog::update(sender, hint);
}

CmObject* PAutoTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MAutomationTrackEvent"))
        return nullptr;
    return new PAutoTrackController(static_cast<MAutomationTrackEvent*>(event));
}

CmObject* PAutoTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MAutomationTrackEvent"))
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    // The event's controller may be of another class or not exist at all, so it is checked before
    // the cast; without it there is no view.
    auto* controller = made && made->isA("PAutoTrackController") ? static_cast<PAutoTrackController*>(made) : nullptr;
    return controller && UIWizard::exists() ? UIWizard::instance().createView("AutoInspectorView", controller) : nullptr;
}

// Registers two components for the same event class: the view for the inspector and the controller
// for the lane's row.
bool PAutoTrackController::startup()
{
    FComponentManager::registerViewComponent("MAutomationTrackEvent", PInspectorInfoView::kCategory,
                                             "Auto Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MAutomationTrackEvent", 1,
                                         &PAutoTrackController::createForEvent);
    return true;
}

void registerAutoTrackControllerClasses()
{
    registerClass<PAutoTrackController>(MEventController::classRecord(),
                                        &createDefaultInstance<PAutoTrackController>);
    registerClass<PAutoTagListValue>(UMenuValue::classRecord(), &createDefaultInstance<PAutoTagListValue>);
    registerClass<PSelectParamDialog>(UModalDialog::classRecord(), &createDefaultInstance<PSelectParamDialog>);
    // Constructed on the first call alone, so startup is not handed over again by a later one.
    static FInitializer start(&PAutoTrackController::startup, "PAutoTrackController");
}

} // namespace lumetra
