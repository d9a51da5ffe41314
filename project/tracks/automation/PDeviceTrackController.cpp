/*
 * Answers a device track's skin by name, making each shared value at its first request and keeping
 * it until destruction. update() then carries changes both ways: from the observed nodes into the
 * values, and from the values back to the track. setLane() holds the controller of the lane in the
 * row. answerMessage() swaps that lane by moving a flag between lane events and having the track
 * list drop the rows; an attribute on the track, set before the rows go, tells removeUse() not to
 * detach this time.
 */
#include "project/tracks/automation/PDeviceTrackController.h"

#include <cstring>

#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MDataNode.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackListModel.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "project/model/PTrackList.h"
#include "project/tracks/automation/PDeviceTrackView.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"

namespace lumetra {

namespace {

const char* textOr(const char* text) { return text ? text : ""; }

// A null name matches nothing, so lookups by a missing name fall through every comparison instead
// of reaching strcmp, which needs two real strings.
bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

CmObject* makeController(CmObject* object)
{
    if (!object || !object->isA("MDeviceTrackEvent"))
        return nullptr;
    return new PDeviceTrackController(static_cast<MDeviceTrackEvent*>(object));
}

} // namespace

PDeviceTrackController::PDeviceTrackController(MDeviceTrackEvent* track) : MEventController(track, nullptr)
{
    // A track without a node leaves observedNode_ null, and the destructor then has no dependency
    // to undo. The reference is taken before the dependency is made, and both are given back in
    // reverse order.
    if (track && track->getNode()) {
        observedNode_ = track->getNode();
        observedNode_->retain();
        observedNode_->addDependent(this);
    }
}

PDeviceTrackController::~PDeviceTrackController()
{
    if (observedNode_) {
        observedNode_->removeDependent(this);
        observedNode_->release();
    }
    if (name_)
        name_->release();
    if (timeType_)
        timeType_->release();
    // The dependency on the automation node is made only in getValue(), together with
    // showAutomation_, so it is removed under the same condition. The node's own reference goes
    // afterwards, because the node must still exist when removeDependent() is called on it.
    if (showAutomation_) {
        showAutomation_->release();
        if (observedAutomation_)
            observedAutomation_->removeDependent(this);
    }
    if (observedAutomation_)
        observedAutomation_->release();
    if (laneController_) {
        MEventController* lane = laneController_;
        // The member is cleared before the use is given back, so code reached from removeUse()
        // finds no lane here. The release comes last because it may destroy the lane's controller.
        laneController_ = nullptr;
        lane->removeUse();
        lane->release();
    }
}

// Null for the default-constructed controller and once the event has been detached, so callers
// test the result before using it.
MDeviceTrackEvent* PDeviceTrackController::getTrack() const
{
    MEvent* event = getEvent();
    return event && event->isA("MDeviceTrackEvent") ? static_cast<MDeviceTrackEvent*>(event) : nullptr;
}

MAutomationTrackEvent* PDeviceTrackController::laneEvent() const
{
    MEvent* event = laneController_ ? laneController_->getEvent() : nullptr;
    return event && event->isA("MAutomationTrackEvent") ? static_cast<MAutomationTrackEvent*>(event) : nullptr;
}

// Passing null only gives back the old lane. If the new lane has no MEventController, the old one
// is still given up and laneController_ stays null.
void PDeviceTrackController::setLane(MAutomationTrackEvent* lane)
{
    // Setting the same lane again must not count another use: both row factories call this for one
    // track, while only one use is given back later.
    if (laneController_ && lane && laneController_->getEvent() == lane)
        return;
    if (MEventController* old = laneController_) {
        laneController_ = nullptr;
        old->removeUse();
        old->release();
    }
    CmObject* made = lane ? lane->getController() : nullptr;
    if (made && made->isA("MEventController")) {
        laneController_ = static_cast<MEventController*>(made);
        laneController_->retain();
        laneController_->addUse();
    }
}

// Values made here are owned by this object and handed out as plain pointers, so repeated requests
// for a name get the same value and all controls bound to it stay in step.
UValue* PDeviceTrackController::getValue(const char* name)
{
    MDeviceTrackEvent* track = getTrack();
    if (named(name, "name")) {
        if (!name_) {
            name_ = new UStringValue;
            name_->setText(track ? textOr(track->getName()) : "");
            name_->setOwner(this, 0);
        }
        return name_;
    }
    if (named(name, "showAutomation")) {
        if (!showAutomation_) {
            showAutomation_ = new UValue;
            // The node is observed from the first request on, so expanding or folding it elsewhere
            // reaches the value through update(). The reference kept here is the one the
            // destructor releases.
            if (MAutomationNode* automation = track ? track->getAutomation() : nullptr) {
                showAutomation_->setValue(automation->isExpanded() ? 1 : 0);
                observedAutomation_ = automation;
                observedAutomation_->retain();
                automation->addDependent(this);
            }
        }
        showAutomation_->setOwner(this, 0);
        return showAutomation_;
    }
    if (named(name, "timeType")) {
        if (!timeType_) {
            timeType_ = new UValue;
            timeType_->setOwner(this, 0);
            // 1 stands for the musical domain; 0 covers any other domain and a missing track.
            timeType_->setValue(track && track->getDomain().getId() == kDomainMusical ? 1 : 0);
        }
        return timeType_;
    }
    // Each link may be missing: no lane, no skin client, or a client that does not know the name.
    // In all three cases the search goes on to the device, so a name known to both is answered by
    // the lane.
    if (laneController_)
        if (UDescriptionClient* client = laneController_->getSkinClient())
            if (UValue* value = client->getValue(name))
                return value;
    PDeviceNode* device = track ? track->getDevice() : nullptr;
    return device ? device->getValue(name) : nullptr;
}

bool PDeviceTrackController::testCondition(const char* name)
{
    MDeviceTrackEvent* track = getTrack();
    const int32_t type = track ? track->getDeviceType() : 0;
    PDeviceNode* device = track ? track->getDevice() : nullptr;
    if (named(name, "canRename"))
        return device && device->queryParameterKind5(MDeviceTrackEvent::kNameTag);
    if (named(name, "isGroupTrack"))
        return type == MDeviceTrackEvent::kGroupType;
    if (named(name, "isPluginTrack"))
        return type == MDeviceTrackEvent::kEffectType || type == MDeviceTrackEvent::kMasterEffectType ||
               type == MDeviceTrackEvent::kMixerType;
    if (named(name, "isInstrumentAuto"))
        return type == MDeviceTrackEvent::kInstrumentType;
    if (named(name, "isInstrumentTrack"))
        return type == MDeviceTrackEvent::kInstrumentChannelType;
    if (named(name, "isRewireTrack"))
        return type == MDeviceTrackEvent::kRewireType;
    // Asked of the lane alone: without a lane client the answer is false, and the device is not
    // consulted as it is for names unknown here.
    if (named(name, "toggleType")) {
        UDescriptionClient* client = laneController_ ? laneController_->getSkinClient() : nullptr;
        return client && client->testCondition(name);
    }
    return device && device->testCondition(name);
}

UView* PDeviceTrackController::createCustomView(UIElement* element, UIDescription* description)
{
    MDeviceTrackEvent* track = getTrack();
    PDeviceNode* device = track ? track->getDevice() : nullptr;
    const char* name = element ? element->getName().text() : nullptr;
    // Only the two slot lists are built by the device; for any other element null is returned,
    // even when a device exists.
    if (device && (named(name, "insertSlots") || named(name, "sendSlots")))
        return device->createCustomView(element, description);
    return nullptr;
}

bool PDeviceTrackController::handleMessage(FMessage* message)
{
    if (!message || !message->is(kSetLaneMessage))
        return MEventController::handleMessage(message);
    // Folds the three answers into two: 1 becomes true, while a refusal (-1) and an unhandled
    // message (0) both become false.
    return answerMessage(message) > 0;
}

int32_t PDeviceTrackController::answerMessage(FMessage* message)
{
    if (!message || !message->is(kSetLaneMessage))
        return MEventController::handleMessage(message) ? 1 : 0;
    CmObject* object = message->getObject("Track");
    if (!object || !object->isA("MAutomationTrackEvent"))
        return -1;
    auto* lane = static_cast<MAutomationTrackEvent*>(object);
    MAutomationTrackEvent* current = laneEvent();
    // Choosing the lane already shown is refused before anything is touched, which avoids
    // rebuilding the rows for no change.
    if (lane == current)
        return -1;
    MDeviceTrackEvent* track = getTrack();
    // The track's own node has no root: its connection was made on the project's.
    MRoot* root = track ? track->getRoot() : nullptr;
    if (!root && track && track->getTrack())
        root = track->getTrack()->getRoot();
    MTrackListModel* model = root ? root->getTrackListModel() : nullptr;
    // This exit comes before the first change, so without a track list the flags stay as they were
    // and no attribute is left behind to mislead a later removeUse().
    if (!track || !model || !model->isA("PTrackList"))
        return 1;
    // Must precede removeTrack(): the rows give back their uses during that call, and removeUse()
    // looks for this mark when the count runs out.
    track->getAttributes().setInt64(MDeviceTrackEvent::kNewLaneId, 1, true);
    lane->setLaneShown(false);
    if (current) {
        // Clears just this bit and keeps the lane's other flags. It is taken from the old lane
        // before the new one gets it, so the two do not carry it together.
        current->setTrackFlags(current->getTrackFlags() & ~uint32_t(MAutomationTrackEvent::kInDeviceTrack));
        current->setLaneShown(false);
    }
    lane->setTrackFlags(lane->getTrackFlags() | MAutomationTrackEvent::kInDeviceTrack);
    // The track's parent node is preferred; a track without one reports the change through the
    // root's node instead.
    MDataNode* owner = track->getParentNode() ? track->getParentNode() : root->getNode();
    if (owner) {
        owner->setChangeFlags(MDataNode::kChangedEvents);
        owner->changed(1);
    }
    // The rows go and are made again through the view factories, which find the new lane.
    // Keep us alive through it: the last row's removeUse sees 'NewA' and leaves us attached.
    retain();
    static_cast<PTrackList*>(model)->removeTrack(track);
    release();
    return 1;
}

void PDeviceTrackController::removeUse()
{
    if (!dropUse())
        return;
    MEvent* event = getEvent();
    if (!event)
        return;
    FAttributeList& attributes = event->getAttributes();
    // The mark works once. With the value 1 set by answerMessage(), the last use going removes it
    // and returns, still attached; the next time the count runs out there is no mark and the
    // controller detaches.
    if (attributes.getInt64Value(MDeviceTrackEvent::kNewLaneId) > 0) {
        attributes.remove(MDeviceTrackEvent::kNewLaneId);
        return;
    }
    detachFromEvent();
}

void PDeviceTrackController::update(CmObject* sender, int32_t hint)
{
    MDeviceTrackEvent* track = getTrack();
    if (!sender || !track)
        return MEventController::update(sender, hint);
    // Senders are told apart by identity, and the name is refreshed only if a control has asked
    // for it. With a track present, a sender matching none of the branches is ignored and not
    // passed to the base class.
    if (sender == observedNode_) {
        if (name_)
            name_->setText(textOr(track->getName()));
        return;
    }
    if (sender == name_) {
        track->setName(name_->getText().text());
        // Read back because the track has the last word on its name: the control then shows what
        // was actually stored, which may differ from what was typed.
        name_->setText(textOr(track->getName()));
        return;
    }
    if (sender == showAutomation_) {
        if (MAutomationNode* automation = track->getAutomation())
            automation->setExpanded(showAutomation_->getValue() != 0);
        return;
    }
    if (sender == observedAutomation_ && showAutomation_) {
        if (MAutomationNode* automation = track->getAutomation())
            showAutomation_->setValue(automation->isExpanded() ? 1 : 0);
        return;
    }
}

bool PDeviceTrackController::startup()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MDeviceTrackEvent", 1, &makeController);
    FComponentManager::registerViewComponent("MDeviceTrackEvent", "Track View", "Device Track View",
                                             &PDeviceTrackView::create);
    FComponentManager::registerViewComponent("MDeviceTrackEvent", "Track Control View", "Device Track Controls",
                                             &PDeviceTrackView::createControls);
    FComponentManager::registerViewComponent("MDeviceTrackEvent", "Inspector View", "Device Track Inspector View",
                                             &PDeviceTrackView::createInspector);
    return true;
}

void registerDeviceTrackControllerClasses()
{
    registerClass<PDeviceTrackController>(MEventController::classRecord(),
                                          &createDefaultInstance<PDeviceTrackController>);
    // A function-local static is constructed once, so calling this function again does not make a
    // second initializer.
    static FInitializer start(&PDeviceTrackController::startup, "PDeviceTrackController");
}

} // namespace lumetra
