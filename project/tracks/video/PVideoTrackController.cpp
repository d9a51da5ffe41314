/*
 * Carries edits between two inspector values and one video track, in both directions. getValue()
 * fills a value from the track on first request and makes this controller its owner. An edit then
 * arrives in update(), which tells the values apart by pointer, writes to the track and puts the
 * track's own state back where the edit may not have held. Two factories, registered at startup,
 * make the controller for a track and the inspector view on top of it.
 */
#include "project/tracks/video/PVideoTrackController.h"

#include "audio/clips/video/MVideoTrackEvent.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MAttributeCommand.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

bool named(const char* name, const char* wanted) { return name && std::strcmp(name, wanted) == 0; }

} // namespace

PVideoTrackController::PVideoTrackController(MVideoTrackEvent* track) : MEventController(track, nullptr) {}

PVideoTrackController::~PVideoTrackController()
{
    // The cast gives both entries one type, which the braced list needs. An entry is null if its
    // name was never requested. The owner link is cut before the release, since a value still held
    // elsewhere would otherwise point at a dead controller.
    for (UValue* value : {static_cast<UValue*>(name_), locked_})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

MVideoTrackEvent* PVideoTrackController::getTrack() const
{
    MEvent* event = getEvent();
    return event && event->isA("MVideoTrackEvent") ? static_cast<MVideoTrackEvent*>(event) : nullptr;
}

UValue* PVideoTrackController::getValue(const char* name)
{
    MVideoTrackEvent* track = getTrack();
    if (named(name, "name")) {
        if (!name_) {
            // The text is set before the owner, so this first fill cannot come back to update() as
            // an edit. Later requests return the same object without reading the track again.
            name_ = new UStringValue;
            name_->setText(track && track->getName() ? track->getName() : "");
            // Owned by the controller, so that an edit renames the track.
            name_->setOwner(this, 0);
        }
        return name_;
    }
    if (named(name, "locked")) {
        if (!locked_) {
            locked_ = new UValue;
            locked_->setValue(track && track->isLocked() ? 1 : 0);
            locked_->setOwner(this, 0);
        }
        return locked_;
    }
    return nullptr;
}

void PVideoTrackController::update(CmObject* sender, int32_t hint)
{
    MVideoTrackEvent* track = getTrack();
    // The null test on the sender matters: values not yet requested are null too, so a null sender
    // would compare equal to them.
    if (!track || !sender || (sender != locked_ && sender != name_)) {
        MEventController::update(sender, hint);
        return;
    }
    if (sender == name_) {
        const std::string text = name_->getText().text() ? name_->getText().text() : "";
        const char* now = track->getName() ? track->getName() : "";
        if (text != now)
            if (auto* rename = MRenameCommand::undoable(track, text.c_str(), track->getParentNode())) {
                rename->perform(tr("Rename Video Track"), track->getRoot());
                rename->release();
            }
        // Shows the name the track really has. If "Video 1" is edited to "Intro" but undoable()
        // gives no command, the field returns to "Video 1".
        name_->setText(track->getName() ? track->getName() : "");
        return;
    }
    // A fixed lock ignores the switch.
    if (track->getTrackFlags() & MTrackEvent::kTrackLocked) {
        // Puts the switch back, or it would show a state the track did not take.
        locked_->setValue(track->isLocked() ? 1 : 0);
        return;
    }
    track->setFlag(kLockFlags, locked_->getValue() != 0);
    if (MDataNode* node = track->getNode()) {
        // The range is extended before changed(), so that a listener asking the node for its
        // changed range finds one.
        node->extendChangedRange(0.0, 1.0, false);
        node->changed(1);
    }
    changed(1);
}

CmObject* PVideoTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MVideoTrackEvent"))
        return nullptr;
    return new PVideoTrackController(static_cast<MVideoTrackEvent*>(event));
}

CmObject* PVideoTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MVideoTrackEvent"))
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    // Without a usable controller the view is still created, with no client to supply its values.
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

bool PVideoTrackController::registerComponents()
{
    FComponentManager::registerViewComponent("MVideoTrackEvent", PInspectorInfoView::kCategory,
                                             "Video Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MVideoTrackEvent", 1, &createForEvent);
    return true;
}

void registerVideoTrackControllerClasses()
{
    registerClass<PVideoTrackController>(MEventController::classRecord(),
                                         &createDefaultInstance<PVideoTrackController>);
    static FInitializer start(&PVideoTrackController::registerComponents, "PVideoTrackController");
}

} // namespace lumetra
