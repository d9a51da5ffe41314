/*
 * Answers a track panel's values by name and carries the user's changes to the track event, the
 * studio or the connected channel. Values are made on first request and kept; those the controller
 * owns report their changes to update, which picks the action by sender. Solo, mute, record enable
 * and monitor go out as proxies, so a view keeps one object while retarget moves it between the
 * channel's value and the track's own switch as the connection changes. The audio controller adds
 * more channel proxies, a meter, a settings window and the automatic fade editor, and hands what
 * it doesn't recognise to the base.
 */
#include "project/trackpanels/PTrackControllers.h"

#include <cstring>
#include <string>

#include "audio/editing/MAudioEventCommands.h"
#include "audio/fades/editors/PAutoFadeEditor.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "devices/transport/TransportDevice.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"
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
#include "transport/TGTransport.h"
#include "foundation/text/UTranslatedString.h"
#include "model/commands/MCommand.h"
#include "model/MRoot.h"
#include "model/MContext.h"
#include "ui/windows/UWindow.h"
#include "transport/TTimeDomain.h"
#include "model/automation/MAutomationNode.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

// A null name matches nothing, so callers can pass the name of an element that has none. The
// comparison is exact, including case.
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
    // The tag lets dependents tell the two switches apart; the range is 0 to 1, like the switch
    // behind it.
    SwitchValue(PTrackController* controller, bool solo) : controller_(controller), solo_(solo)
    {
        setMin(0);
        setMax(1);
        setTag(solo ? kSoloTag : kMuteTag);
    }
    // The value is reference counted and may outlive the controller. After this call getValue
    // falls back to the last stored state and changeValue no longer reaches a switch.
    void forgetController() { controller_ = nullptr; }
    // The base's state is what the dependents were last told: a switch changed elsewhere
    // reaches them here.
    void refresh() { UValue::setValue(getValue()); }
    // Reads the live switch, not the stored state, so a switch changed elsewhere reads correctly
    // even before refresh has run. Without a switch the stored state is the answer.
    int32_t getValue() const override
    {
        SoloMuteSwitch* item = controller_ ? controller_->getSwitch() : nullptr;
        return item ? (solo_ ? item->isSolo() : item->isMute()) : UValue::getValue();
    }
    // The requested value is never stored directly: the studio acts first, then the state the
    // switch really has is stored. If there is no switch or no studio, a request for 1 leaves the
    // state as it was, and changed(1) still goes out so that dependents can read it again.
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

// Notifications stop first, so nothing calls back into a half-destroyed controller. The proxies
// lose their targets before the own switches are released, and the values lose their owner before
// their release, because a view may still hold a reference to them and must not reach this object
// through it.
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
    if (delay_) {
        delay_->setOwner(nullptr, 0);
        delay_->release();
    }
    if (observedAutomation_) {
        observedAutomation_->removeDependent(this);
        observedAutomation_->release();
    }
    for (UValue* value : {showAutomation_, timeType_})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

// The tag counts only on the first call; later calls return the same value. The automation node is
// retained as long as it is observed, and the destructor undoes both the dependency and the
// reference.
UValue* PTrackController::showAutomationValue(int32_t tag)
{
    if (!showAutomation_) {
        showAutomation_ = new UValue;
        showAutomation_->setOwner(this, tag);
        MTrackEvent* track = getTrackEvent();
        if (MAutomationNode* automation = track ? track->getAutomation() : nullptr) {
            showAutomation_->setValue(automation->isExpanded() ? 1 : 0);
            observedAutomation_ = automation;
            automation->retain();
            automation->addDependent(this);
        }
    }
    return showAutomation_;
}

UValue* PTrackController::timeTypeValue(int32_t tag)
{
    if (!timeType_) {
        timeType_ = new UValue;
        timeType_->setOwner(this, tag);
        refreshTimeType();
    }
    return timeType_;
}

// Shows 1 for a node in the musical domain and 0 for any other. It writes only on a difference, so
// that a refresh which finds nothing new doesn't set off another round through update. Without a
// node or a requested value it does nothing.
void PTrackController::refreshTimeType()
{
    MTrackEvent* track = getTrackEvent();
    MDataNode* node = track ? track->getNode() : nullptr;
    if (!timeType_ || !node)
        return;
    const int32_t musical = node->getDomain().getId() == kDomainMusical ? 1 : 0;
    if (timeType_->getValue() != musical)
        timeType_->setValue(musical);
}

// Despite the name it doesn't flip anything itself: the switch has already changed when this runs,
// and its new state says which domain to ask for. With the switch at 1 the track is asked for the
// change with true.
void PTrackController::toggleTimeBase()
{
    static UTranslatedString toggleTimebase{"Toggle Timebase"};
    if (MTrackEvent* track = getTrackEvent(); track && timeType_)
        track->performDomainChange(timeType_->getValue() != 0, toggleTimebase.getText());
    // The switch shows what the node has now (also when nothing changed).
    refreshTimeType();
}

// Returns true when the sender was one of the shown switches or the observed automation, which
// ends the caller's handling. Automation travels both ways here: the switch expands or folds the
// node, and a node changed elsewhere sets the switch.
bool PTrackController::followShownSwitches(CmObject* sender)
{
    // The fields compared below stay null until their value is requested, so a null sender would
    // match one of them.
    if (!sender)
        return false;
    if (sender == showAutomation_) {
        MTrackEvent* track = getTrackEvent();
        if (MAutomationNode* automation = track ? track->getAutomation() : nullptr)
            automation->setExpanded(showAutomation_->getValue() != 0);
        return true;
    }
    if (sender == observedAutomation_) {
        if (showAutomation_)
            showAutomation_->setValue(observedAutomation_->isExpanded() ? 1 : 0);
        return true;
    }
    if (sender == timeType_) {
        toggleTimeBase();
        return true;
    }
    return false;
}

// The track holds the delay in seconds and the field shows milliseconds: 0.025 becomes 25.00. The
// limits apply to the shown milliseconds, on both sides of zero.
UValue* PTrackController::delayValue()
{
    if (!delay_) {
        MTrackEvent* track = getTrackEvent();
        auto* delay = new UFloatValue(-kDelayLimit, kDelayLimit);
        delay->setPrecision(2);
        delay->setWheelSteps(true);
        delay->setFloatValue(track ? float(track->getDelay() * 1000.0) : 0.0f);
        // The owner comes after the starting value, so filling in the field can't return to update
        // as if the user had edited it.
        delay->setOwner(this, kDelayTag);
        delay_ = delay;
    }
    return delay_;
}

// False until the delay has been requested, since the field is null until then and a null sender
// is refused.
bool PTrackController::isDelayValue(const CmObject* sender) const
{
    return sender && sender == static_cast<const CmObject*>(delay_);
}

// Converts back from the milliseconds of the field to the seconds of the track event: 12.5 is
// stored as 0.0125.
void PTrackController::applyDelay()
{
    // The player takes the delay from the track event at each start.
    if (MTrackEvent* track = getTrackEvent(); track && delay_)
        track->setDelay(double(static_cast<UFloatValue*>(delay_)->getFloatValue()) / 1000.0);
}

// Null without an event or with one of another class. The class check is what makes the static
// cast valid, so other methods should get the track through here.
MTrackEvent* PTrackController::getTrackEvent() const
{
    MEvent* event = getEvent();
    return event && event->isA("MTrackEvent") ? static_cast<MTrackEvent*>(event) : nullptr;
}

// The switch is the track event's connection itself, seen through its SoloMuteSwitch side; null
// when there is no connection or it has no such side.
SoloMuteSwitch* PTrackController::getSwitch() const
{
    MTrackEvent* track = getTrackEvent();
    return track ? dynamic_cast<SoloMuteSwitch*>(track->getTrack()) : nullptr;
}

// The channel's value has precedence. Without one only solo and mute have a substitute, the
// track's own switch, so record enable and monitor get null. An own switch, once made, is kept
// until the destructor even when a channel takes over, so a later disconnection finds it again.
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

// The field is passed by reference so that the proxy made here stays in the member. A view that
// already holds it follows each later change of target without asking again, and an unchanged
// target isn't set a second time.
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

// Only proxies that were already requested are moved; the others find their target when they are
// first asked for. The closing call lets a derived controller move its own, so it has to come
// after any change of channel too.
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
    channelRetargeted();
}

// Returns null for an unknown name, which derived controllers take as the sign to look further.
// The name and lock values are filled before they get their owner, so their starting state isn't
// applied to the track.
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

// Needs locked_ to exist, which holds because update calls it only when that value is the sender.
// A track flagged kFixedLock keeps its lock as it is.
void PTrackController::applyLock()
{
    MTrackEvent* track = getTrackEvent();
    if (!track || (track->getTrackFlags() & kFixedLock))
        return;
    setTrackLock(track, kLockFlags, locked_->getValue() != 0, kWholeTrack);
}

// Makes the undoable command for one member of the rename. The audio controller has its own
// version for audio events and comes back here for other members.
MCommand* PTrackController::renameMember(MEvent* member, const char* text)
{
    MTrackEvent* track = getTrackEvent();
    return MRenameCommand::undoable(member, text, track ? track->getNode() : nullptr);
}

// Like applyLock it relies on its value being the sender, so name_ is not null.
void PTrackController::rename()
{
    MTrackEvent* track = getTrackEvent();
    if (!track)
        return;
    // The text as the user left it: an empty field renames to the empty name.
    const std::string text = name_->getText().text() ? name_->getText().text() : "";
    // The text was copied above because a notice from the node during the rename would make update
    // rewrite name_, and a pointer into the field would then no longer hold.
    performTrackRename(track, track->getRoot(), text.c_str(),
                       [&](MEvent* member) { return renameMember(member, text.c_str()); });
}

// Tells by sender what changed. The null checks matter: values not yet requested are null fields.
// A user's edit of the lock or name is applied to the track, while a change of the node goes the
// other way and refreshes the values.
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
        refreshTimeType();
        retarget();
        return;
    }
    if (followShownSwitches(sender))
        return;
    if (sender && sender == following_.track()) {
        // The connection reports both connecting and switch changes, so the proxies are moved
        // first and the own switches then tell their dependents the current state.
        retarget();
        for (SwitchValue* own : {ownSolo_, ownMute_})
            if (own)
                own->refresh();
        return;
    }
    MEventController::update(sender, hint);
}

// Null unless the connection exists and is connected. The rest of the class takes that null as
// having no channel: proxies lose their target or use the own switch, and the meter stays empty.
PDeviceNode* PAudioTrackController::getChannel() const
{
    MTrackEvent* track = getTrackEvent();
    MTrack* connection = track ? track->getTrack() : nullptr;
    return connection && connection->isConnected() ? connection->getDevice() : nullptr;
}

// An audio event is renamed through its description. The track is used unchecked here because
// rename has already returned when there is none.
MCommand* PAudioTrackController::renameMember(MEvent* member, const char* text)
{
    if (member->isA("MAudioEvent"))
        return new MAEDescriptionCommand(static_cast<MAudioEvent*>(member), getTrackEvent()->getNode(), text);
    return PTrackController::renameMember(member, text);
}

// Null for anything but an audio track event, which is also what keeps the cast valid.
CmObject* PAudioTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MAudioTrackEvent"))
        return nullptr;
    return new PAudioTrackController(static_cast<MTrackEvent*>(event));
}

// Runs before the base destructor, so the channel proxies are detached while the base members
// still exist.
PAudioTrackController::~PAudioTrackController()
{
    for (auto& [tag, proxy] : proxies_) {
        proxy->setTarget(nullptr);
        proxy->release();
    }
    if (autofades_) {
        autofades_->setOwner(nullptr, 0);
        autofades_->release();
    }
    if (panels_) {
        panels_->setOwner(nullptr, 0);
        panels_->release();
    }
}

// The map lookup makes an empty entry for a new tag, which is then filled with a proxy. The target
// is looked up again on each call and may be null without a channel; the proxy stays the same.
UValueProxy* PAudioTrackController::channelProxy(int32_t tag)
{
    UValueProxy*& proxy = proxies_[tag];
    if (!proxy)
        proxy = new UValueProxy;
    PDeviceNode* channel = getChannel();
    UValue* target = channel ? channel->queryParameterKind5(tag) : nullptr;
    if (proxy->getTarget() != target)
        proxy->setTarget(target);
    return proxy;
}

void PAudioTrackController::channelRetargeted()
{
    // The tags come from the map itself, so channelProxy finds existing entries and adds none
    // while the loop is running.
    for (auto& [tag, proxy] : proxies_)
        channelProxy(tag);
    buildMeter();
}

// Own names come first, then the base's, and the channel's parameters by name last. That order
// makes "solo" return the proxy that follows the connection, not the channel's own value.
UValue* PAudioTrackController::getValue(const char* name)
{
    struct Proxied {
        const char* name;
        int32_t tag;
    };
    static const Proxied proxied[] = {{"soloDefeat", kSoloDefeatTag}, {"insert", kInsertTag},
                                      {"fxActive", kFxActiveTag},     {"eqActive", kEqActiveTag}};
    for (const Proxied& entry : proxied)
        if (named(name, entry.name))
            return channelProxy(entry.tag);
    if (named(name, "delay"))
        return delayValue();
    if (named(name, "panels")) {
        if (!panels_) {
            panels_ = new UValue;
            panels_->setOwner(this, 0);
        }
        return panels_;
    }
    if (named(name, "showAutomation"))
        return showAutomationValue(kShowAutomationTag);
    if (named(name, "timeType"))
        return timeTypeValue(kTimeTypeTag);
    if (named(name, "autofades")) {
        // On while the track has automatic fade settings of its own; a push opens them.
        if (!autofades_) {
            autofades_ = new UValue;
            autofades_->setOwner(this, 0);
            showOwnAutoFades();
        }
        return autofades_;
    }
    // Both names give the transport's record value, not the track's record enable, so it is the
    // same for every track and null without a transport.
    if (named(name, "record") || named(name, "recordState")) {
        TransportDevice* transport = TransportDevice::getTransportDevice();
        return transport ? transport->queryParameterKind5(TransportDevice::kRecordTag) : nullptr;
    }
    // Points to a value inside the audio track, so it belongs to the track and the controller
    // neither counts nor releases it.
    if (named(name, "stereo")) {
        MTrackEvent* track = getTrackEvent();
        auto* audio = track ? dynamic_cast<MAudioTrack*>(track->getTrack()) : nullptr;
        return audio ? &audio->getStereoValue() : nullptr;
    }
    if (UValue* own = PTrackController::getValue(name))
        return own;
    PDeviceNode* channel = getChannel();
    return channel && name ? channel->getParameterTag(name) : nullptr;
}

// The meter view is remembered here but belongs to the panel it is made for, so resetState has to
// clear the pointer when that panel goes. Slot and strip views come from the channel, and without
// one the answer is null.
UView* PAudioTrackController::createCustomView(UIElement* element, UIDescription* description)
{
    const char* name = element ? element->getName().text() : nullptr;
    if (named(name, "meter")) {
        meter_ = new UView(getSkinViewRect(dynamic_cast<UIViewElement*>(element)), nullptr);
        buildMeter();
        return meter_;
    }
    if (named(name, "insertSlots") || named(name, "sendSlots") || named(name, "ZOVChannelStripNormal"))
        if (PDeviceNode* channel = getChannel())
            return channel->createCustomView(element, description);
    return nullptr;
}

bool PAudioTrackController::testCondition(const char* name)
{
    PDeviceNode* channel = getChannel();
    return channel ? channel->testCondition(name) : false;
}

// Called when the meter is made and after each retarget. It compares the number of bars present
// with the number wanted (0 without a metered connection, 1 for mono, 2 for stereo) and rebuilds
// only when they differ.
void PAudioTrackController::buildMeter()
{
    if (!meter_)
        return;
    // No child counts as 0, and a first child that is also the last counts as 1.
    const int32_t present = meter_->getChildCount() == 0 ? 0 : (meter_->getFirstChild() == meter_->getLastChild() ? 1 : 2);
    MTrackEvent* track = getTrackEvent();
    MTrack* connection = track ? track->getTrack() : nullptr;
    PDeviceNode* channel = getChannel();
    auto* audio = dynamic_cast<MAudioTrack*>(connection);
    // A channel without level values (none of the mixer's) shows no bar.
    const bool metered = channel && channel->queryParameterKind5(kLeftMeterTag) &&
                         channel->queryParameterKind5(kRightMeterTag);
    const int32_t wanted = connection && connection->isConnected() && metered ? (audio && audio->isStereo() ? 2 : 1) : 0;
    if (present == wanted)
        return;
    // Takes bars off the end until none is left; each is released after it has left the view.
    for (UView* bar = meter_->getLastChild(); bar; bar = meter_->getLastChild()) {
        meter_->removeChild(bar);
        bar->release();
    }
    if (wanted == 0)
        return;
    const URect all(0, 0, meter_->getWidth(), meter_->getHeight());
    // Uses the channel without a check: any wanted count above 0 implies that there is one. A bar
    // reads two values, that of its tag and that of the tag after it.
    auto bar = [&](const URect& rect, int32_t tag) {
        auto* scale = new UBarScale(rect, UBarScale::kVertical, &drawInspectorMeter, channel->queryParameterKind5(tag),
                                    channel->queryParameterKind5(tag + 1));
        scale->setSizeMode(0xE00);
        meter_->addChild(scale);
        return scale;
    };
    // The left bar starts over the full area, which is already right for mono, and is narrowed for
    // stereo. With a width of 21, half is 10: left runs from 0 to 10 and right from 11 to 21, with
    // one unit between them.
    UBarScale* left = bar(all, kLeftMeterTag);
    if (wanted == 2) {
        const int32_t half = (all.right - all.left) / 2;
        const int32_t mid = all.left + half;
        bar(URect(all.left + half + 1, all.top, mid + half + 1, all.bottom), kRightMeterTag);
        left->setFrame(URect(all.left, all.top, mid, all.bottom), true);
    }
}

// Messages other than a performed action go to the base. An action ends here with true whether its
// name is known or not, so the base doesn't see it. Solo and mute work without a channel through
// the own switch; record enable needs one.
bool PAudioTrackController::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kActionPerform) || !message->getObject("Action"))
        return MEventController::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    const char* name = action ? action->getName().text() : nullptr;
    // Any value other than 0 goes to 0, and it goes through changeValue so that the switch behind
    // it acts.
    auto toggle = [](UValue* value) {
        if (value)
            value->changeValue(value->getValue() == 0 ? 1 : 0);
    };
    PDeviceNode* channel = getChannel();
    if (named(name, "Solo"))
        toggle(PTrackController::getValue("solo"));
    else if (named(name, "Mute"))
        toggle(PTrackController::getValue("mute"));
    else if (named(name, "Record Enable") && channel)
        toggle(channel->queryParameterKind5(kRecordEnableTag));
    return true;
}

void PAudioTrackController::update(CmObject* sender, int32_t hint)
{
    // The sender is consumed for any hint, but only kHintChanged writes the delay to the track.
    if (isDelayValue(sender)) {
        if (hint == UValue::kHintChanged)
            applyDelay();
        return;
    }
    if (sender && sender == panels_) {
        // A push opens the channel's settings window (the open one to the front).
        if (panels_->getValue() != 0) {
            if (PDeviceNode* channel = getChannel())
                if (auto* window = dynamic_cast<UWindow*>(channel->createView(0))) {
                    window->show();
                    window->bringToFront();
                }
            // The value acts as a push button: back at its minimum, it is ready for the next push,
            // also when no window could be opened.
            panels_->setValue(panels_->getMin());
        }
        return;
    }
    if (sender && sender == autofades_) {
        // The flag keeps out notices that come from setting the value below and a second push
        // while the editor is open.
        if (hint != UValue::kHintChanged || openingAutoFades_)
            return;
        openingAutoFades_ = true;
        // The push has flipped the switch, so its true state is shown again before the modal
        // editor runs. A track with settings of its own went from 1 to 0 and returns to 1 here;
        // the call after the editor shows what the user decided.
        showOwnAutoFades();
        if (auto* track = dynamic_cast<MAudioTrackEvent*>(getTrackEvent())) {
            auto* editor = new PAutoFadeEditor(track);
            editor->runModal();
            editor->release();
        }
        showOwnAutoFades();
        openingAutoFades_ = false;
        return;
    }
    PTrackController::update(sender, hint);
}

// Raises the flag while it sets the value, so update doesn't take the change for a push and open
// the editor. The earlier flag is put back, not cleared, because update also calls this with the
// editor's guard already raised.
void PAudioTrackController::showOwnAutoFades()
{
    auto* track = dynamic_cast<MAudioTrackEvent*>(getTrackEvent());
    const bool own = track && track->getAutoFadeSetting();
    const bool wasOpening = openingAutoFades_;
    openingAutoFades_ = true;
    if (autofades_ && (autofades_->getValue() != 0) != own)
        autofades_->setValue(own ? 1 : 0);
    openingAutoFades_ = wasOpening;
}

// Forgets the meter when the view being reset is the meter or contains it, or when no parent is
// given. After that buildMeter does nothing until a new meter is made.
void PAudioTrackController::resetState(CmObject* parent)
{
    auto* view = dynamic_cast<UView*>(parent);
    if (meter_ && (!parent || (view && (view == meter_ || view->isAncestorOf(meter_)))))
        meter_ = nullptr;
    PTrackController::resetState(parent);
}

// The event's controller supplies the skin client that answers the names in the template. If it
// has none of the right class, the view is still requested, with a null client.
CmObject* PAudioTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MAudioTrackEvent") || !UIWizard::exists())
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

// The bar calls this for its parts: the filled part gets the lit colour and any other the
// groove's. The colours are built once, on the first call.
void drawInspectorMeter(int32_t part, UBarScale*, UDrawPort& port, const URect& rect, int32_t)
{
    static const UColor groove(uint32_t(0x202428)), lit(uint32_t(0x5CD06A));
    port.setBrush(UBrush(part == UBarScale::kFilledPart ? lit : groove));
    port.fillRect(rect);
}

namespace {

// Makes the controller and the inspector view findable under the event's class name, so that name
// must agree with the one createForEvent and createInspectorView check.
bool registerTrackControllerComponents()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MAudioTrackEvent", 1,
                                         &PAudioTrackController::createForEvent);
    FComponentManager::registerViewComponent("MAudioTrackEvent", PInspectorInfoView::kCategory,
                                             "Audio Track Inspector View", &PAudioTrackController::createInspectorView);
    return true;
}

} // namespace

// The base class is registered first because the audio class names it as its parent. It has no
// factory, so the registry can't make a bare PTrackController. The static initializer is
// constructed once, however often this function is called.
void registerTrackControllerClasses()
{
    registerClass<PTrackController>(MEventController::classRecord(), nullptr);
    registerClass<PAudioTrackController>(PTrackController::classRecord(),
                                         &createDefaultInstance<PAudioTrackController>);
    static FInitializer start(&registerTrackControllerComponents, "PTrackController");
}

} // namespace lumetra
