#include "project/trackpanels/PAutoTrackController.h"

#include <cstring>
#include <string>

#include "devices/core/PDeviceNode.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MDataNode.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/PAutomation.h"
#include "model/commands/MAttributeCommand.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

// Every view of the lane redraws after a lock change.
constexpr double kWholeLane = 1.0;

} // namespace

PAutoTrackController::PAutoTrackController(MAutomationTrackEvent* lane) : MEventController(lane, nullptr)
{
    // The automation track tells when it connects to its device or loses it.
    following_.follow(this, lane);
}

PAutoTrackController::~PAutoTrackController()
{
    following_.stop(this);
    for (UValue* own : {static_cast<UValue*>(name_), locked_, mute_, static_cast<UValue*>(selectParameter_)})
        if (own) {
            own->setOwner(nullptr, 0);
            own->release();
        }
}

MAutomationTrackEvent* PAutoTrackController::getLane() const
{
    MEvent* event = getEvent();
    return event && event->isA("MAutomationTrackEvent") ? static_cast<MAutomationTrackEvent*>(event) : nullptr;
}

const char* PAutoTrackController::parameterName(std::string& out) const
{
    MAutomationTrackEvent* lane = getLane();
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    CmStr text;
    if (device && device->getParameterName(lane->getTag(), text) && !text.isEmpty())
        out = text.text();
    else
        out = tr("Unknown");
    return out.c_str();
}

UValue* PAutoTrackController::getValue(const char* name)
{
    MAutomationTrackEvent* lane = getLane();
    if (named(name, "name")) {
        if (!name_) {
            name_ = new UStringValue(lane ? lane->getName() : "Automation");
            name_->setOwner(this, 0);
        }
        return name_;
    }
    if (named(name, "locked") || named(name, "muteAutomation")) {
        const bool lock = named(name, "locked");
        UValue*& value = lock ? locked_ : mute_;
        if (!value) {
            value = new UValue;
            value->setMax(1);
            value->setValue(lane && (lock ? lane->isLocked() : lane->isMuted()) ? 1 : 0);
            value->setOwner(this, 0);
        }
        return value;
    }
    if (named(name, "selectParameter")) {
        if (!selectParameter_) {
            // Only the lane's own parameter, chosen: the pop-up names it.
            std::string title;
            auto* menu = new UMenu(parameterName(title), UMenuValue::kValueMenu);
            menu->appendItem(title.c_str(), 0);
            selectParameter_ = new UMenuValue(menu, false);
            menu->release();
            selectParameter_->setValue(0);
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
        if (!track)
            return nullptr;
        return named(name, "readEnable") ? track->getAutomation().getReadValue()
                                         : track->getAutomation().getWriteValue();
    }
    return nullptr;
}

bool PAutoTrackController::testCondition(const char* name)
{
    MAutomationTrackEvent* lane = getLane();
    return named(name, "toggleType") && lane && lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps;
}

void PAutoTrackController::guardWriting()
{
    MAutomationTrackEvent* lane = getLane();
    MAutomationTrack* track = lane ? lane->getAutomationTrack() : nullptr;
    UValue* write = track ? track->getAutomation().getWriteValue() : nullptr;
    if (!write)
        return;
    if (lane->isLocked() && write->getValue() > 0)
        write->changeValue(0);
    write->setEnabled(!lane->isLocked());
}

void PAutoTrackController::applyLock()
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane)
        return;
    setTrackLock(lane, kLockFlags, locked_->getValue() != 0, kWholeLane);
    guardWriting();
}

void PAutoTrackController::update(CmObject* sender, int32_t hint)
{
    MAutomationTrackEvent* lane = getLane();
    if (!sender || !lane)
        return MEventController::update(sender, hint);
    if (sender == locked_) {
        applyLock();
        return;
    }
    if (sender == mute_) {
        // At once and not undoable, as a switch of the lane's row.
        auto* command = new MMuteCommand(lane, lane->getAutomationNode(), mute_->getValue() != 0);
        command->executeNow();
        command->release();
        mute_->setValue(lane->isMuted() ? 1 : 0);
        return;
    }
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
        if (name_ && device && lane->getName())
            name_->setText(lane->getName());
        if (selectParameter_) {
            std::string title;
            if (UMenu* menu = selectParameter_->getMenu())
                if (UMenuItem* item = menu->getItem(0))
                    item->setTitle(parameterName(title));
            selectParameter_->setEnabled(device != nullptr);
        }
        return;
    }
    MEventController::update(sender, hint);
}

CmObject* PAutoTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MAutomationTrackEvent"))
        return nullptr;
    return new PAutoTrackController(static_cast<MAutomationTrackEvent*>(event));
}

bool PAutoTrackController::startup()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MAutomationTrackEvent", 1,
                                         &PAutoTrackController::createForEvent);
    return true;
}

void registerAutoTrackControllerClasses()
{
    registerClass<PAutoTrackController>(MEventController::classRecord(),
                                        &createDefaultInstance<PAutoTrackController>);
    static FInitializer start(&PAutoTrackController::startup, "PAutoTrackController");
}

} // namespace lumetra
