#include "project/trackpanels/PTrackControllers.h"

#include <cstring>
#include <string>

#include "audio/editing/MAudioEventCommands.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/UValueProxy.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MDataNode.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "project/trackpanels/TrackFollowing.h"
#include "project/trackpanels/TrackRename.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

bool named(const char* name, const char* what)
{
    return name && std::strcmp(name, what) == 0;
}

// Every view of the track redraws after a lock change.
constexpr double kWholeTrack = 9.0e15;

} // namespace

// Solo or mute of the track's own switch: reads the switch, and a change goes through the
// studio (which keeps the solo count and the linked switches right).
class PTrackController::SwitchValue final : public UValue {
public:
    SwitchValue(PTrackController* controller, bool solo) : controller_(controller), solo_(solo)
    {
        setMin(0);
        setMax(1);
        setTag(solo ? kSoloTag : kMuteTag);
    }
    void forgetController() { controller_ = nullptr; }
    // The base's state is what the dependents were last told: a switch changed elsewhere
    // reaches them here.
    void refresh() { UValue::setValue(getValue()); }
    int32_t getValue() const override
    {
        SoloMuteSwitch* item = controller_ ? controller_->getSwitch() : nullptr;
        return item ? (solo_ ? item->isSolo() : item->isMute()) : UValue::getValue();
    }
    void changeValue(int32_t value) override
    {
        SoloMuteSwitch* item = controller_ ? controller_->getSwitch() : nullptr;
        PStudio* studio = PStudio::getStudio();
        if (item && studio) {
            if (solo_)
                studio->setSolo(item, value != 0);
            else
                studio->setMute(item, value != 0);
        }
        UValue::setValue(getValue());
        changed(1);
    }

private:
    PTrackController* controller_;
    bool solo_;
};

PTrackController::PTrackController(MTrackEvent* track) : MEventController(track, nullptr)
{
    // The connection tells when it connects and when its switch changes.
    following_.follow(this, track);
}

PTrackController::~PTrackController()
{
    following_.stop(this);
    for (UValueProxy* proxy : {solo_, mute_, recordEnable_, monitor_})
        if (proxy) {
            proxy->setTarget(nullptr);
            proxy->release();
        }
    for (SwitchValue* own : {ownSolo_, ownMute_})
        if (own) {
            own->forgetController();
            own->release();
        }
    if (locked_) {
        locked_->setOwner(nullptr, 0);
        locked_->release();
    }
    if (name_) {
        name_->setOwner(nullptr, 0);
        name_->release();
    }
}

MTrackEvent* PTrackController::getTrackEvent() const
{
    MEvent* event = getEvent();
    return event && event->isA("MTrackEvent") ? static_cast<MTrackEvent*>(event) : nullptr;
}

SoloMuteSwitch* PTrackController::getSwitch() const
{
    MTrackEvent* track = getTrackEvent();
    return track ? dynamic_cast<SoloMuteSwitch*>(track->getTrack()) : nullptr;
}

UValue* PTrackController::targetFor(int32_t tag)
{
    PDeviceNode* channel = getChannel();
    if (UValue* value = channel ? channel->queryParameterKind5(tag) : nullptr)
        return value;
    if (tag != kSoloTag && tag != kMuteTag)
        return nullptr;
    SwitchValue*& own = tag == kSoloTag ? ownSolo_ : ownMute_;
    if (!own)
        own = new SwitchValue(this, tag == kSoloTag);
    return own;
}

UValueProxy* PTrackController::proxyFor(UValueProxy*& field, int32_t tag)
{
    if (!field)
        field = new UValueProxy;
    // The channel may have come or gone since the last request.
    UValue* target = targetFor(tag);
    if (field->getTarget() != target)
        field->setTarget(target);
    return field;
}

void PTrackController::retarget()
{
    if (solo_)
        proxyFor(solo_, kSoloTag);
    if (mute_)
        proxyFor(mute_, kMuteTag);
    if (recordEnable_)
        proxyFor(recordEnable_, kRecordEnableTag);
    if (monitor_)
        proxyFor(monitor_, kMonitorTag);
}

UValue* PTrackController::getValue(const char* name)
{
    if (named(name, "name")) {
        if (!name_) {
            MTrackEvent* track = getTrackEvent();
            name_ = new UStringValue(track && track->getName() ? track->getName() : "");
            name_->setOwner(this, getNameTag());
        }
        return name_;
    }
    if (named(name, "solo"))
        return proxyFor(solo_, kSoloTag);
    if (named(name, "mute"))
        return proxyFor(mute_, kMuteTag);
    if (named(name, "recordEnable"))
        return proxyFor(recordEnable_, kRecordEnableTag);
    if (named(name, "monitor"))
        return proxyFor(monitor_, kMonitorTag);
    if (named(name, "locked")) {
        if (!locked_) {
            MTrackEvent* track = getTrackEvent();
            locked_ = new UValue;
            locked_->setMax(1);
            locked_->setValue(track && track->isLocked() ? 1 : 0);
            locked_->setOwner(this, 0);
        }
        return locked_;
    }
    return nullptr;
}

void PTrackController::applyLock()
{
    MTrackEvent* track = getTrackEvent();
    if (!track || (track->getTrackFlags() & kFixedLock))
        return;
    setTrackLock(track, kLockFlags, locked_->getValue() != 0, kWholeTrack);
}

MCommand* PTrackController::renameMember(MEvent* member, const char* text)
{
    MTrackEvent* track = getTrackEvent();
    return MRenameCommand::undoable(member, text, track ? track->getNode() : nullptr);
}

void PTrackController::rename()
{
    MTrackEvent* track = getTrackEvent();
    if (!track)
        return;
    // The text as the user left it: an empty field renames to the empty name.
    const std::string text = name_->getText().text() ? name_->getText().text() : "";
    performTrackRename(track, track->getRoot(), text.c_str(),
                       [&](MEvent* member) { return renameMember(member, text.c_str()); });
}

void PTrackController::update(CmObject* sender, int32_t hint)
{
    MTrackEvent* track = getTrackEvent();
    if (sender && sender == locked_) {
        applyLock();
        return;
    }
    if (sender && sender == name_) {
        rename();
        return;
    }
    if (track && sender && sender == following_.node()) {
        if (name_)
            name_->setText(track->getName() ? track->getName() : "");
        if (locked_)
            locked_->setValue(track->isLocked() ? 1 : 0);
        retarget();
        return;
    }
    if (sender && sender == following_.track()) {
        retarget();
        for (SwitchValue* own : {ownSolo_, ownMute_})
            if (own)
                own->refresh();
        return;
    }
    MEventController::update(sender, hint);
}

PDeviceNode* PAudioTrackController::getChannel() const
{
    MTrackEvent* track = getTrackEvent();
    MTrack* connection = track ? track->getTrack() : nullptr;
    return connection && connection->isConnected() ? connection->getDevice() : nullptr;
}

MCommand* PAudioTrackController::renameMember(MEvent* member, const char* text)
{
    if (member->isA("MAudioEvent"))
        return new MAEDescriptionCommand(static_cast<MAudioEvent*>(member), getTrackEvent()->getNode(), text);
    return PTrackController::renameMember(member, text);
}

CmObject* PAudioTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MAudioTrackEvent"))
        return nullptr;
    return new PAudioTrackController(static_cast<MTrackEvent*>(event));
}

namespace {

bool registerTrackControllerComponents()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MAudioTrackEvent", 1,
                                         &PAudioTrackController::createForEvent);
    return true;
}

} // namespace

void registerTrackControllerClasses()
{
    registerClass<PTrackController>(MEventController::classRecord(), nullptr);
    registerClass<PAudioTrackController>(PTrackController::classRecord(),
                                         &createDefaultInstance<PAudioTrackController>);
    static FInitializer start(&registerTrackControllerComponents, "PTrackController");
}

} // namespace lumetra
