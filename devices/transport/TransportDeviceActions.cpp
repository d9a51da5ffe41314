// The transport device at work: its value changes turned into transport requests, the
// transport's notifications shown in its values, the idle pass, the messages and the
// commands of the category "Transport".

#include "devices/transport/TransportDevice.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "midi/setup/PMidiSetup.h"
#include "model/PMarkerDevice.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr uint32_t kIdlePass = 1000;
constexpr uint32_t kCommandKeyBit = UKeyCode::kCommand;
constexpr uint32_t kOptionKeyBit = UKeyCode::kOption;

// A switch counts as on at a value other than 0, so its exact number does not matter here.
bool on(const UValue& value) { return value.getValue() != 0; }

// Times may come in musical or in seconds domains; converting first lets the callers compare and
// add them as plain numbers.
double seconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// The menu items of the menu bars in use (the application's, or in menu mode 1 those of the
// document windows) that carry the tag.
template <class Visit>
void forEachMenuItemWithTag(int32_t tag, Visit visit)
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    // The bars are gathered first, so that one walk serves both menu modes. Without a desktop, a
    // document plane or a menu bar the list stays empty and nothing is visited.
    std::vector<UMenuBar*> bars;
    if (controller->getMode() == UController::kWindowMenuBars) {
        if (UDesktop* desktop = UDesktop::getDesktop())
            if (UWindowPlane* plane = desktop->getDocumentPlane())
                for (UWindow* window : plane->getWindows())
                    if (window->getMenuBar())
                        bars.push_back(window->getMenuBar());
    } else if (controller->getMenuBar()) {
        bars.push_back(controller->getMenuBar());
    }
    // A lambda cannot name itself, so it receives itself as the first argument in order to descend
    // into submenus. An item with the tag is visited before its own submenu is searched, and a
    // match does not end the search.
    auto walk = [&](auto& self, UMenu* menu) -> void {
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            if (!item)
                continue;
            if (item->getTag() == tag)
                visit(item);
            if (item->getSubMenu())
                self(self, item->getSubMenu());
        }
    };
    for (UMenuBar* bar : bars)
        for (int32_t m = 0; m < bar->countMenus(); ++m)
            if (UMenu* menu = bar->getMenu(m))
                walk(walk, menu);
}

} // namespace

namespace {

void openSyncSetup()
{
    // The opener may be unset; it then tests false and the request does nothing.
    if (MModelServices::SetupOpener open = MModelServices::instance().openSyncSetup)
        open();
}

void openMetronomeSetup()
{
    if (MModelServices::SetupOpener open = MModelServices::instance().openMetronomeSetup)
        open();
}

} // namespace

// --- Small helpers -----------------------------------------------------------------------------

double TransportDevice::now() const { return gTransport().getCurrentTimeSeconds(); }

// Requests still queued count as done (a locate stops the transport until a start
// follows): the device's requests come faster than the transport's tick, and "Restart"
// stops twice and starts in one go.
bool TransportDevice::transportRuns() const
{
    // While requests are queued the play state is not consulted. A queued start reads as running
    // although the transport may still rest, and another pending command reads as stopped although
    // it may still play. Code that needs the state from before a locate must therefore ask before
    // it queues one.
    TGTransport& transport = gTransport();
    if (transport.isBusy())
        return transport.getPendingCommand() == TGTransport::kPendingStart;
    // A started transport waiting out its lead before the first step plays already: read
    // as stopped, the panel showed a stop and a take's watcher saw one.
    const int32_t state = transport.getPlayState();
    return state == TGTransport::kStarting || state == TGTransport::kRunning;
}

bool TransportDevice::commandHeld() const { return (PModifierSource::current() & kCommandKeyBit) != 0; }

// Starts, stops and locates go through target_, which setTransportTarget() can point at another
// client, while transportRuns() and the other state queries still read gTransport().
void TransportDevice::targetStart()
{
    if (target_)
        target_->start();
}

void TransportDevice::targetStop()
{
    if (target_)
        target_->stop();
}

// The position is turned into seconds first, so the target receives the same domain whether the
// caller holds bars and beats or seconds.
void TransportDevice::targetLocate(const TTime& time)
{
    if (target_)
        target_->locate(TTime(gSecondsDomain, seconds(time)));
}

void TransportDevice::locateTo(const TTime& time)
{
    if (!target_)
        return;
    // Ends a pending display hold; otherwise idle() would see it expire later and locate a second
    // time.
    displayHoldUntil_ = 0.0;
    // The transport is not called here: the notification of time_ comes back through
    // valueChanged(), whose kTimeTag case sends the locate. The display is then copied from time_
    // rather than from the argument, so both show the same position.
    time_.setTimeAndNotify(time);
    displayTime_.setTime(time_.getTime());
}

// A null device is skipped, which lets callers send to linked devices without checking that one is
// set. The message lives on the stack and is gone when the call returns.
void TransportDevice::sendToDevice(CmObject* device, const char* name)
{
    if (!device)
        return;
    FMessage message(name);
    device->handleMessage(&message);
}

int32_t TransportDevice::askDevice(CmObject* device, const char* name)
{
    if (!device)
        return 0;
    FMessage message(name);
    const bool handled = device->handleMessage(&message);
    // A device that answers more than yes or no puts it into "Result".
    const int32_t result = message.getInt("Result");
    // A nonzero "Result" wins even when the device reports the message as unhandled; otherwise the
    // answer is 1 for handled and 0 for not. A "Result" of 3 gives 3, while a handled message with
    // no "Result" gives 1.
    return result != 0 ? result : (handled ? 1 : 0);
}

void TransportDevice::executeCommand(const char* category, const char* name)
{
    if (GCommand* command = GCommandManager::instance().findCommand(category, name))
        command->execute(0);
}

// Copies the roll and record settings into atomics, which can be read without touching the value
// objects. The stores are relaxed and independent, so a reader on another thread may see a new
// pre-roll beside an old on/off switch; it must not rely on the five as one consistent set.
void TransportDevice::publishRolls()
{
    prePostOn_.store(on(usePrePost_), std::memory_order_relaxed);
    preRollSeconds_.store(seconds(preRoll_.getTime()), std::memory_order_relaxed);
    postRollSeconds_.store(seconds(postRoll_.getTime()), std::memory_order_relaxed);
    recordModeIndex_.store(recordMode_.getValue(), std::memory_order_relaxed);
    cycleRecordModeIndex_.store(cycleRecordMode_.getValue(), std::memory_order_relaxed);
}

// Returns the length last stored by publishRolls(), in seconds. The switch for the rolls is not
// considered here, so a length is returned even while they are off.
TTime TransportDevice::getPrerollTime() { return TTime(gSecondsDomain, preRollSeconds_.load(std::memory_order_relaxed)); }
TTime TransportDevice::getPostrollTime()
{
    return TTime(gSecondsDomain, postRollSeconds_.load(std::memory_order_relaxed));
}

UValue* TransportDevice::getRollValue(int32_t tag)
{
    // Tags other than the two roll tags give null. The pointer leads to a member of this device,
    // so the caller must not free it or keep it longer than the device lives.
    TPrerollValue* value = tag == kPreRollTag ? &preRoll_ : tag == kPostRollTag ? &postRoll_ : nullptr;
    if (value) {
        // Bars and beats of the song, whatever the display shows.
        value->setFollowsDisplayDomain(false);
        value->setDomain(gTransport().getMusicalDomain());
    }
    return value;
}

// --- What other subsystems call ----------------------------------------------------------------

bool TransportDevice::start()
{
    if (!target_)
        return true;
    // Acts like a press of the button: the change runs through valueChanged() to startChanged().
    // The answer is running_ as it stands afterwards, a flag that transportChanged() updates, not
    // a fresh query of the transport.
    start_.changeValue(1);
    return running_ != 0;
}

bool TransportDevice::stop()
{
    if (!target_)
        return true;
    stop_.changeValue(1);
    return running_ == 0;
}

bool TransportDevice::locate(const TTime& position)
{
    locateTo(position);
    return true;
}

void TransportDevice::setDisplayedPosition(const TTime& time)
{
    // Only the display moves now. If the transport rests, idle() locates to the shown position
    // once the hold has run out; a start or record pressed before that takes it over at once.
    displayHoldUntil_ = now() + kDisplayHoldSeconds;
    displayTime_.setTime(time);
}

void TransportDevice::setLocators(const TTime& left, const TTime& right, bool play)
{
    // The locators and punch points of a running take stay as they are, and the request is dropped
    // as a whole, including the wish to play.
    if (recording_)
        return;
    cycleLeftTime_.setTime(left);
    cycleRightTime_.setTime(right);
    gTransport().setLocators(cycleLeftTime_.getTime(), cycleRightTime_.getTime());
    // The punch points follow the locators, as they do when a locator is changed in the panel.
    // These values are set without notification, so the transport is told directly.
    punchInTime_.setTime(left);
    punchOutTime_.setTime(right);
    gTransport().setPunchInTime(punchInTime_.getTime());
    gTransport().setPunchOutTime(punchOutTime_.getTime());
    if (!play)
        return;
    cycle_.changeValue(1);
    TTime at(gSecondsDomain, seconds(left));
    if (on(usePrePost_))
        at.subtract(preRoll_.getTime());
    if (target_) {
        locateTo(at);
        start_.changeValue(1);
    }
}

void TransportDevice::setTimeFormat(int32_t domainId)
{
    timeFormat_.setDomainId(domainId);
    // Runs the same path as a change made in the panel, which passes the domain on to the
    // transport and marks the device as changed.
    valueChanged(&timeFormat_);
}

void TransportDevice::timeFormatChanged() { timeFormat_.changed(UValue::kHintChanged); }

void TransportDevice::setMaxTime(const TTime& length)
{
    // Both values need the same end: idle() takes the maximum from time_ but compares it with the
    // position that displayTime_ shows.
    time_.setMaxTime(length);
    displayTime_.setMaxTime(length);
}

void TransportDevice::setCycle(bool onOff) { cycle_.changeValue(onOff ? 1 : 0); }

void TransportDevice::addListener(CmObject* listener)
{
    // Null and repeated listeners are ignored, so one listener gets a single "Locate" per new
    // position. The list holds plain pointers and retains nothing; a listener has to be removed
    // before it is destroyed.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TransportDevice::removeListener(CmObject* listener) { std::erase(listeners_, listener); }

void TransportDevice::displayMessage(CmObject* receiver, const char* text)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (!receiver || !messenger)
        return;
    // This message is allocated on the heap, unlike the ones sent directly, because it is posted
    // and has to outlive this call. A null text is sent as an empty string.
    auto* message = new FMessage("DisplayMessage");
    message->setObject("Text", new CmString(text ? text : ""), 1);
    // The messenger releases the message once it delivered it.
    messenger->post(receiver, message);
}

// --- Linked devices ----------------------------------------------------------------------------

void TransportDevice::setMetronomeDevice(CmObject* device)
{
    // The member is set first because setMetronomeActive() sends to metronome_; the new device
    // thus learns the state of the switch at once.
    metronome_ = device;
    setMetronomeActive(on(metronomeOn_));
}

void TransportDevice::setMetronomeActive(bool onOff) { sendToDevice(metronome_, onOff ? "Activate" : "Deactivate"); }

void TransportDevice::setTimecodeSource(CmObject* device)
{
    // Sync goes off before the exchange, so that the old source still gets its "SyncDeactivate",
    // and on again afterwards for the new one. setSyncActive() leaves the switch syncActive_
    // alone, which is why it can still be asked below. The machine control is switched off and on
    // along with the source.
    setSyncActive(false);
    timecodeSource_ = device;
    if (on(syncActive_))
        setSyncActive(true);
}

void TransportDevice::setMachineControl(CmObject* device)
{
    setSyncActive(false);
    machineControl_ = device;
    if (on(syncActive_))
        setSyncActive(true);
}

void TransportDevice::setClockDevice(CmObject* device)
{
    // The old device is released from the clock before the pointer changes. Either device may be
    // null, and setting the same one again deactivates and reactivates it.
    sendToDevice(clockDevice_, "ClockDeactivate");
    clockDevice_ = device;
    sendToDevice(clockDevice_, "ClockActivate");
}

void TransportDevice::setTransportTarget(TTransportClient* target)
{
    // Null does not clear the target but restores the global transport, so target_ is set after
    // this call.
    target_ = target ? target : static_cast<TTransportClient*>(&gTransport());
}

void TransportDevice::setMarkerDevice(PMarkerDevice* device)
{
    if (device == markerDevice_)
        return;
    // The new device is retained before the old one is released. The member is null while the old
    // device disconnects, so marker requests that reach this device in between are ignored.
    if (device)
        device->retain();
    if (PMarkerDevice* old = markerDevice_) {
        markerDevice_ = nullptr;
        old->disconnect();
        old->release();
    }
    markerDevice_ = device;
    if (markerDevice_)
        markerDevice_->connect();
}

void TransportDevice::chooseSyncDevices()
{
    PStudio* studio = PStudio::getStudio();
    // Gives null when there is no studio, no such setting or a setting that is not a string. The
    // setters below accept that null as "no device", so a missing setting also unlinks the device
    // used so far.
    auto lookUp = [studio](const char* key) -> CmObject* {
        if (!studio)
            return nullptr;
        CmObject* name = studio->getDefaultObject(kSettingsSection, key);
        if (!name || !name->isA("CmString"))
            return nullptr;
        return studio->findDeviceByName(static_cast<CmString*>(name)->text());
    };
    setTimecodeSource(lookUp("TimecodeSource"));
    setMachineControl(lookUp("MachineControl"));
}

void TransportDevice::setSyncActive(bool onOff)
{
    if (onOff) {
        // Messages to an unset device are dropped, so sync can be switched with only one of the
        // two devices linked.
        sendToDevice(timecodeSource_, "SyncActivate");
        sendToDevice(machineControl_, "TransportActivate");
    } else {
        // Asks the transport, not the flag the next notification corrects: choosing the
        // sync devices switches sync off twice, and a second stop would send the transport
        // back to where playback started.
        if (running_ && transportRuns() && target_)
            stop_.changeValue(1);
        sendToDevice(timecodeSource_, "SyncDeactivate");
        sendToDevice(machineControl_, "TransportDeactivate");
    }
    // At rest the transport is sent to the position the panel shows. This also holds right after
    // the stop above, because transportRuns() counts a queued stop as done.
    if (!transportRuns())
        targetLocate(displayTime_.getTime());
}

// --- The hook's locator values -----------------------------------------------------------------

TTime TransportDevice::getLocator(int32_t tag)
{
    // Tags other than the left one are taken as the right locator; setLocator() chooses in the
    // same way.
    return tag == kLeftLocatorTag ? cycleLeftTime_.getTime() : cycleRightTime_.getTime();
}

void TransportDevice::setLocator(int32_t tag, const TTime& time)
{
    TTimeValue& value = tag == kLeftLocatorTag ? cycleLeftTime_ : cycleRightTime_;
    // The owner path moves the transport's locators; the listeners hear it every time.
    value.setTimeAndNotify(time);
    FDependencies::getTable().notify(&value, UValue::kHintChanged);
}

void TransportDevice::addLocatorListener(CmObject* listener)
{
    cycleLeftTime_.addDependent(listener);
    cycleRightTime_.addDependent(listener);
}

void TransportDevice::removeLocatorListener(CmObject* listener)
{
    cycleLeftTime_.removeDependent(listener);
    cycleRightTime_.removeDependent(listener);
}

bool TransportDevice::isLocatorValue(const CmObject* sender) const
{
    return sender == &cycleLeftTime_ || sender == &cycleRightTime_;
}

// --- Buttons, recording and count-in -----------------------------------------------------------

void TransportDevice::updateButtons()
{
    // The buttons are derived from the flags, so a caller sets the flags first and then calls
    // this. setValue() only shows a state, whereas changeValue() elsewhere in this code acts as a
    // press. Stop is lit at rest, but not during a count-in.
    stop_.setValue(running_ == 0 && countingIn_ == 0);
    start_.setValue(running_);
    forward_.setValue(forwarding_);
    rewind_.setValue(rewinding_);
    record_.setValue(recording_);
    if (running_)
        countingIn_ = 0;
}

void TransportDevice::startCountIn()
{
    // During the count-in recording_ is set while running_ is not: the record button is lit
    // although the transport has not been started. The metronome is told last, when the flags and
    // buttons already show the count-in.
    countingIn_ = 1;
    running_ = 0;
    recording_ = 1;
    forwarding_ = rewinding_ = 0;
    updateButtons();
    sendToDevice(metronome_, "CountIn");
}

void TransportDevice::stopCountIn()
{
    // Clears the recording flag together with the count-in, so the buttons fall back to the
    // stopped state whether Start, Stop or Record ended it.
    running_ = recording_ = forwarding_ = rewinding_ = countingIn_ = 0;
    updateButtons();
    sendToDevice(metronome_, "CountInStop");
}

TTime TransportDevice::getCountInStart(const TTime& time) const
{
    const TTimeDomain musical = gTransport().getMusicalDomain();
    const double ticks = time.convertInto(musical);
    TSignatureMap* signatures = gTransport().getSignatureMap();
    TBarPosition bar;
    // One tick is added before rounding down, so that a position which conversion left just short
    // of a bar line still finds the bar it means: with a line at 3840, 3839.7 becomes 3840.7 and
    // probes 3840 instead of 3839. The clamp keeps the cast to 32 bits within range.
    const double probe = std::clamp(ticks + 1.0, double(INT32_MIN), double(INT32_MAX));
    // Without a signature map or a bar for the position, the count-in starts at the position
    // itself.
    if (!signatures || !signatures->getBarPosition(int32_t(probe), bar))
        return TTime(musical, ticks);
    return TTime(musical, double(bar.barStart));
}

void TransportDevice::updateRecording()
{
    // record_ holds what is wanted and recording_ what is the case. Only a difference between them
    // starts or ends a take; when they agree, the buttons are merely refreshed.
    TGTransport& transport = gTransport();
    if (!on(record_) && recording_) {
        if (deactivatesPunchInOnStop()) {
            punchIn_.setValue(0);
            transport.setPunchInOn(false);
        }
        transport.recordStop();
        recording_ = 0;
    } else if (on(record_) && !recording_) {
        if (!transportRuns()) {
            const bool preRoll = on(usePrePost_) && preRoll_.getRawValue() != 0.0;
            if (!preRoll) {
                // The metronome hears of the take before the transport starts.
                sendToDevice(metronome_, "WillRecord");
                startPosition_ = TTime(gSecondsDomain, seconds(displayTime_.getTime()));
                targetStart();
                transport.recordStart();
            } else {
                if (displayHoldUntil_ > 0.0) {
                    displayHoldUntil_ = 0.0;
                    startPosition_ = TTime(gSecondsDomain, seconds(displayTime_.getTime()));
                    targetLocate(startPosition_);
                } else {
                    startPosition_ = TTime(gSecondsDomain, seconds(time_.getTime()));
                }
                // startPosition_ stays at the beginning of the take while the transport goes
                // further back. With a start at 10 s and a pre-roll worth 2 s it locates to 8 s,
                // plays from there and punches in at 10 s; a later stop can still return to 10 s.
                TTime from = startPosition_;
                from.subtract(preRoll_.getTime());
                targetLocate(from);
                targetStart();
                transport.afterCommand();
                transport.punchInAt(startPosition_);
            }
            // Set here without waiting for the transport's notification, so that the buttons
            // refreshed below already show playback.
            running_ = 1;
        } else {
            // Recording during playback punches in where the transport is; startPosition_ keeps
            // the place where playback began.
            transport.recordStart();
        }
        recording_ = 1;
    }
    updateButtons();
}

// --- Value changes -----------------------------------------------------------------------------

void TransportDevice::update(CmObject* sender, int32_t hint)
{
    if (sender == static_cast<CmObject*>(&gTransport())) {
        // Other hints from the transport end here and do not reach the base class.
        if (hint == UValue::kHintChanged)
            transportChanged();
        return;
    }
    // The node's own automation switches stay the node's.
    if (sender && sender->isA("UValue") && static_cast<UValue*>(sender)->getOwner() == this) {
        const int32_t tag = static_cast<UValue*>(sender)->getTag();
        if (tag != kWriteEnableTag && tag != kReadEnableTag) {
            valueChanged(static_cast<UValue*>(sender));
            return;
        }
    }
    PDevice::update(sender, hint);
}

void TransportDevice::startChanged()
{
    // A start during the count-in only cancels it and plays nothing. The test comes before the one
    // for the button's value, so a release cancels it as well.
    if (countingIn_ && metronome_) {
        stopCountIn();
        return;
    }
    if (!on(start_))
        return;
    if (forwarding_ || rewinding_) {
        // time_ has followed the wind through idle(), so playback goes on from the place the wind
        // has reached. The flags are cleared so that the next idle pass stops moving the display.
        targetLocate(time_.getTime());
        targetStart();
        forwarding_ = rewinding_ = 0;
        return;
    }
    if (transportRuns())
        return;
    // A position entered a moment ago is still held in the display and the transport has not been
    // sent there. The start takes it over now instead of waiting for idle().
    if (displayHoldUntil_ > 0.0) {
        displayHoldUntil_ = 0.0;
        startPosition_ = TTime(gSecondsDomain, seconds(displayTime_.getTime()));
        targetLocate(startPosition_);
    } else {
        startPosition_ = TTime(gSecondsDomain, seconds(time_.getTime()));
    }
    // Only the transport moves back by the pre-roll. From 10 s with a pre-roll worth 2 s playback
    // begins at 8 s, while startPosition_ remains 10 s as the place to return to.
    if (on(usePrePost_) && preRoll_.getRawValue() != 0.0) {
        TTime from = startPosition_;
        from.subtract(preRoll_.getTime());
        targetLocate(from);
    }
    targetStart();
}

void TransportDevice::stopChanged()
{
    if (countingIn_ && metronome_) {
        stopCountIn();
        return;
    }
    if (!on(stop_))
        return;
    const bool winding = forwarding_ || rewinding_;
    TGTransport& transport = gTransport();
    if (transportRuns()) {
        targetStop();
        // After a wind time_ keeps the place the wind reached. Otherwise it takes either the start
        // position or the place where the transport is, depending on the setting. The locate that
        // follows makes the transport agree with what is shown.
        if (!winding)
            time_.setTime(returnsToStartOnStop() ? startPosition_ : transport.getPosition());
        targetLocate(time_.getTime());
        displayTime_.setTime(time_.getTime());
        forwarding_ = rewinding_ = 0;
    } else if (winding) {
        // Letting go of the button goes through windChanged(), which sends the transport to the
        // position the wind has reached.
        if (on(rewind_))
            rewind_.changeValue(0);
        if (on(forward_))
            forward_.changeValue(0);
    } else {
        // At rest the stop still goes to the transport: one that rests to cue for a master
        // it follows is stopped with it.
        targetStop();
        // A second stop goes back to where playback began: started at 10 s and stopped at 25 s, it
        // returns to 10 s. A transport at or before the start position stays where it is, so
        // stopping does not jump ahead.
        if (transport.getPosition().isGreater(startPosition_)) {
            time_.setTime(startPosition_);
            targetLocate(time_.getTime());
            displayTime_.setTime(time_.getTime());
        }
    }
}

void TransportDevice::windChanged(bool rewind)
{
    // References pick the flag and button of the wanted direction and of the opposite one, so a
    // single body serves both.
    uint8_t& winding = rewind ? rewinding_ : forwarding_;
    uint8_t& other = rewind ? forwarding_ : rewinding_;
    UValue& value = rewind ? rewind_ : forward_;
    UValue& otherValue = rewind ? forward_ : rewind_;
    // Winding is refused during a take; refreshing the buttons puts the pressed one back.
    if (recording_) {
        winding = 0;
        updateButtons();
        return;
    }
    if (on(value)) {
        if (!winding) {
            // The wind is anchored to a clock time and a position, from which idle() computes the
            // place to show. A repeated press in the same direction keeps the anchor; changing
            // direction sets a new one at the position shown.
            windStartClock_ = now();
            windStartPosition_ = seconds(displayTime_.getTime());
            // The other direction is ended by its flag and a plain setValue(), so its release does
            // not send a locate in between.
            other = 0;
            otherValue.setValue(0);
            winding = 1;
        }
    } else if (winding) {
        // Has to be asked before the locate: a queued locate makes transportRuns() read false, and
        // playback would not resume after the wind.
        const bool ran = transportRuns();
        targetLocate(displayTime_.getTime());
        if (ran)
            targetStart();
        winding = 0;
    }
}

void TransportDevice::recordChanged()
{
    TGTransport& transport = gTransport();
    // Switching off, and switching on during playback, need none of the preparations below;
    // updateRecording() ends the take or punches in.
    if (!on(record_) || running_) {
        if (countingIn_)
            stopCountIn();
        updateRecording();
        return;
    }
    forwarding_ = rewinding_ = 0;
    if (on(syncActive_))
        return; // recording waits for the external start
    if (displayHoldUntil_ > 0.0) {
        displayHoldUntil_ = 0.0;
        startPosition_ = TTime(gSecondsDomain, seconds(displayTime_.getTime()));
        targetLocate(startPosition_);
    } else {
        startPosition_ = TTime(gSecondsDomain, seconds(time_.getTime()));
    }
    if (on(recordFromLeftLocator_))
        startPosition_ = TTime(gSecondsDomain, seconds(cycleLeftTime_.getTime()));
    const double right = seconds(transport.getRightLocator());
    // With automatic punch-out the transport is to stop at the right locator plus the post-roll if
    // that is on: 30 s and 2 s give 32 s. A take that begins at or after the right locator sets no
    // such stop.
    if (stopsAfterAutomaticPunchOut() && on(punchOut_) && seconds(startPosition_) < right)
        transport.setAutoStopTime(right + (on(usePrePost_) ? seconds(postRoll_.getTime()) : 0.0), true);
    if (metronome_ && on(metronomeOn_) && !countingIn_ && askDevice(metronome_, "IsPrecountActive") == 1) {
        // The take is moved back to the beginning of its bar, so that the count leads into a full
        // bar. The return below leaves the transport unstarted and only the count-in running.
        startPosition_ = getCountInStart(startPosition_);
        locateTo(startPosition_);
        transport.afterCommand();
        startCountIn();
        return;
    }
    if (countingIn_)
        stopCountIn();
    if (on(recordFromLeftLocator_)) {
        locateTo(cycleLeftTime_.getTime());
        transport.afterCommand();
    }
    updateRecording();
}

void TransportDevice::nudge(double step)
{
    if (recording_)
        return;
    // The temporary time is made in the display domain so that the step counts in its units: with
    // seconds shown, a step of 1 takes 12 s to 13 s.
    TTime t(gTransport().getDisplayDomain(), 0.0);
    t.setTime(time_.getTime());
    t.setValue(t.getValue() + step);
    time_.setTimeAndNotify(t);
    displayTime_.setTime(t);
}

void TransportDevice::markerChanged(int32_t tag)
{
    if (!markerDevice_)
        return;
    if (tag >= kFirstMarkerButtonTag && tag < kFirstMarkerButtonTag + kMarkerButtonCount) {
        // Marker numbers start at 1 and the tags are consecutive: the third button has the first
        // tag plus 2, which gives marker 3 and array index 2. The set and goto switches below are
        // numbered in the same way.
        const int32_t n = tag - (kFirstMarkerButtonTag - 1);
        if (!on(markerButtons_[n - 1]))
            return;
        // The whole modifier state is compared, not one bit as in commandHeld(). Option together
        // with another modifier therefore locates instead of setting the marker.
        if (PModifierSource::current() == kOptionKeyBit)
            markerDevice_->setMarker(n);
        else
            markerDevice_->locateToMarker(n);
    } else if (tag >= kFirstSetMarkerTag && tag < kFirstSetMarkerTag + kMarkerSwitchCount) {
        if (on(setMarker_[tag - kFirstSetMarkerTag]))
            markerDevice_->setMarker(tag - (kFirstSetMarkerTag - 1));
    } else if (tag >= kFirstGotoMarkerTag && tag < kFirstGotoMarkerTag + kMarkerSwitchCount) {
        if (on(gotoMarker_[tag - kFirstGotoMarkerTag]))
            markerDevice_->locateToMarker(tag - (kFirstGotoMarkerTag - 1));
    }
}

void TransportDevice::valueChanged(UValue* value)
{
    if (!value)
        return;
    TGTransport& transport = gTransport();
    // While something outside drives the transport, changes made here are not carried out.
    // Refreshing the buttons undoes the look of the press, and the rolls are not published.
    if (transport.getState() == TTransport::kDrivenFromOutside) {
        updateButtons();
        return;
    }
    // What one press asks of the transport (a record's start and its punch-in) runs in one
    // tick: a punch-in a tick after the start would come where the play may have moved on.
    const TGTransport::RequestGroup oneAction(transport);
    const int32_t tag = value->getTag();
    switch (tag) {
    case kStartTag:
        startChanged();
        break;
    case kStopTag:
        stopChanged();
        break;
    case kRewindTag:
        windChanged(true);
        break;
    case kForwardTag:
        windChanged(false);
        break;
    case kRecordTag:
        recordChanged();
        break;
    case kNudgeUpTag:
    case kNudgeDownTag:
        // The push switches also report their release with 0; only the press may move the
        // position.
        if (on(*value))
            nudge(tag == kNudgeUpTag ? 1.0 : -1.0);
        break;
    case kPunchInTag:
        transport.setPunchInOn(on(punchIn_));
        markChanged();
        break;
    case kPunchOutTag:
        transport.setPunchOutOn(on(punchOut_));
        // Once the punch-out is switched off during a take, the stop time derived from the right
        // locator must not end it any more.
        if (recording_ && stopsAfterAutomaticPunchOut() && !on(punchOut_))
            transport.setAutoStopTime(-1.0, true);
        markChanged();
        break;
    case kCycleTag:
        if (!recording_) {
            transport.setCycleOn(on(cycle_));
            // Read back from the transport, so the button shows whether the cycle is really on.
            // During a take the transport's cycle is left unchanged.
            cycle_.setValue(transport.isCycleOn());
        }
        markChanged();
        break;
    case kTimeTag:
        if (recording_)
            break;
        if (transport.getState() == 2) {
            targetLocate(time_.getTime());
        } else {
            // Asked before the locate, which reads as a stop while it is queued. If the transport
            // was playing, the start below lets it go on from the new place, which also becomes
            // the place to return to.
            const bool ran = transportRuns();
            targetLocate(time_.getTime());
            if (ran) {
                startPosition_ = TTime(gSecondsDomain, seconds(time_.getTime()));
                targetStart();
            }
        }
        break;
    case kDisplayTimeTag:
        // An entry in the display does not locate yet. Each further change extends the hold, and
        // idle() locates once it has run out, so a position can be entered in several steps.
        displayHoldUntil_ = now() + kDisplayHoldSeconds;
        break;
    case kTimeFormatTag:
        if (transport.getDisplayDomain().getId() != timeFormat_.getDomain().getId())
            transport.setDisplayDomain(timeFormat_.getDomain().getId());
        markChanged();
        break;
    case kTempoTag:
        if (TTempoMap* map = transport.getTempoMap())
            map->setRehearsalTempo(tempo_.getFloatValue());
        break;
    case kSignatureTag:
        if (TSignatureMap* map = transport.getSignatureMap()) {
            TTempoMap* tempo = transport.getTempoMap();
            // With the tempo map out of rehearsal mode the signature at the current position is
            // changed. In rehearsal mode, or without a tempo map, the bar at tick 0 is used. The
            // change is made at that bar's signaturePosition, not at the song position itself.
            const double ticks = tempo && !tempo->getRehearsalMode() ? transport.getPositionTicks() : 0.0;
            TBarPosition bar;
            if (map->getBarPosition(int32_t(std::clamp(ticks, 0.0, double(INT32_MAX))), bar))
                map->setSignature(bar.signaturePosition, int16_t(signature_.getNumerator()),
                                  int16_t(signature_.getDenominator()));
        }
        break;
    case kPunchInTimeTag:
        transport.setPunchInTime(punchInTime_.getTime());
        markChanged();
        break;
    case kPunchOutTimeTag:
        transport.setPunchOutTime(punchOutTime_.getTime());
        markChanged();
        break;
    case kCycleLeftTimeTag:
    case kCycleRightTimeTag:
        // Locators cannot move during a take; the values are set back to what the transport holds.
        if (recording_) {
            cycleLeftTime_.setTime(transport.getLeftLocator());
            cycleRightTime_.setTime(transport.getRightLocator());
            break;
        }
        transport.setLocators(cycleLeftTime_.getTime(), cycleRightTime_.getTime());
        // The moved locator takes its punch point along, left with punch-in and right with
        // punch-out. The time is read back from the transport, and the notification brings it
        // through the punch time case above.
        if (tag == kCycleLeftTimeTag)
            punchInTime_.setTimeAndNotify(transport.getLeftLocator());
        else
            punchOutTime_.setTimeAndNotify(transport.getRightLocator());
        markChanged();
        break;
    case kEditModeTag:
        transport.changed(UValue::kHintChanged);
        break;
    case kSyncActiveTag:
        // The click has already flipped the switch. With the Command key held it is meant to open
        // the setup, so the switch is flipped back and sync stays as it was. The metronome and
        // master track switches treat the key in the same way.
        if (commandHeld()) {
            syncActive_.setValue(!on(syncActive_));
            openSyncSetup();
        } else {
            setSyncActive(on(syncActive_));
        }
        break;
    case kMetronomeOnTag:
        if (commandHeld()) {
            metronomeOn_.setValue(!on(metronomeOn_));
            openMetronomeSetup();
        } else {
            setMetronomeActive(on(metronomeOn_));
            markChanged();
        }
        break;
    case kMasterOnTag:
        if (commandHeld()) {
            masterOn_.setValue(!on(masterOn_));
            executeCommand("Project", "Open MasterTrack");
        } else {
            // The two are opposites: following the master track means that rehearsal mode is off.
            if (TTempoMap* map = transport.getTempoMap())
                map->setRehearsalMode(!on(masterOn_));
            markChanged();
        }
        break;
    case kReturnToZeroTag:
        if (on(*value)) {
            // The button runs the command of the same name, so panel, menu and key share one
            // implementation.
            GAction action(kCommandCategory, "Return to Zero");
            performCommand(&action);
        }
        break;
    case kGotoEndTag:
        if (on(*value)) {
            GAction action(kCommandCategory, "Goto End");
            performCommand(&action);
        }
        break;
    case kMarkerWindowTag:
        // A press opens the active project's marker window (an open one comes to the
        // front); letting go of the push switch leaves it open.
        if (on(*value) && markerDevice_)
            markerDevice_->openWindow();
        break;
    default:
        // Tags without a case of their own arrive here, and markerChanged() ignores the ones
        // outside its ranges.
        markerChanged(tag);
        break;
    }
    // The switch for the pre- and post-roll has no case above; this call is what makes its change
    // visible to the readers of the published copies. The early return for an outside-driven
    // transport skips it.
    publishRolls();
}

// --- The transport's notification --------------------------------------------------------------

void TransportDevice::showTempoAndSignature(double ticks)
{
    TGTransport& transport = gTransport();
    if (transport.getTempoMap())
        tempo_.setFloatValue(float(transport.getTempoAtTicks(ticks)));
    if (TSignatureMap* map = transport.getSignatureMap()) {
        TBarPosition bar;
        // The lookup takes a 32-bit tick, so the position is limited to 0 up to the largest such
        // value before the cast. If no bar is found, the signature shown before stays.
        if (map->getBarPosition(int32_t(std::clamp(ticks, 0.0, double(INT32_MAX))), bar))
            signature_.setFraction(bar.numerator, bar.denominator);
    }
}

void TransportDevice::transportChanged()
{
    TGTransport& transport = gTransport();
    // idle() does not show positions below 0, so -1 differs from the next one. It forces a full
    // pass that refreshes time, tempo and signature and informs the listeners even if the position
    // is the same.
    lastShownPosition_ = -1.0;
    const bool runs = transportRuns();
    // At rest the panel shows where the transport is to be: a notice of an earlier change
    // that arrives while a locate is still queued would show the old place, and a resync
    // (the cycle switched on) would take the transport back there.
    if (!runs)
        displayTime_.setTime(TTime(gSecondsDomain, transport.getTargetSeconds()));
    cycle_.setValue(transport.isCycleOn());
    // Kept before running_ is overwritten, so that the change from playing to stopped can be
    // recognised below. The punch-in is switched off only at that moment, not on each notice
    // received at rest.
    const uint8_t wasRunning = running_;
    running_ = runs;
    // The count-in counts as recording although the transport is not punched in yet; without it a
    // notice during the count would turn the record button off.
    recording_ = transport.isPunchedIn() || countingIn_;
    cycleLeftTime_.setTime(transport.getLeftLocator());
    cycleRightTime_.setTime(transport.getRightLocator());
    if (deactivatesPunchInOnStop() && wasRunning && !running_ && on(punchIn_)) {
        punchIn_.setValue(0);
        transport.setPunchInOn(false);
    }
    const bool musical = transport.getDisplayDomain().isMusical();
    if (TTempoMap* map = transport.getTempoMap()) {
        if (map->hasPendingChanges() && musical)
            time_.changed(UValue::kHintChanged);
        masterOn_.setValue(!map->getRehearsalMode());
    }
    showTempoAndSignature(transport.getPositionTicks());
    // The rolls are entered in bars and beats while the display is musical, in seconds otherwise.
    // getRollValue() departs from this and sets the musical domain.
    const TTimeDomain rollDomain = musical ? transport.getMusicalDomain() : gSecondsDomain;
    preRoll_.setDomain(rollDomain);
    postRoll_.setDomain(rollDomain);
    const double right = seconds(transport.getRightLocator());
    // Computed anew with each notice, so a take's stop follows a right locator or post-roll that
    // has changed since it began.
    if (recording_ && stopsAfterAutomaticPunchOut() && on(punchOut_) && seconds(startPosition_) < right)
        transport.setAutoStopTime(right + (on(usePrePost_) ? seconds(postRoll_.getTime()) : 0.0), true);
    updateButtons();
    publishRolls();
}

// --- The idle pass -----------------------------------------------------------------------------

void TransportDevice::idle()
{
    TGTransport& transport = gTransport();
    // One clock reading serves the whole pass, so the wind and the hold are measured at the same
    // moment.
    const double clock = now();
    const bool runs = transportRuns();
    if (rewinding_) {
        // The exact comparison works because a position below 0 is set to exactly 0.0 further
        // down. The pass after that releases the button, and windChanged() sends the transport to
        // the start.
        if (displayTime_.getRawValue() == 0.0)
            rewind_.changeValue(0);
        else
            displayTime_.setRawValue(windStartPosition_ - windSpeed_ * (clock - windStartClock_));
    } else if (forwarding_) {
        displayTime_.setRawValue(windStartPosition_ + windSpeed_ * (clock - windStartClock_));
    } else if (runs && !transport.isBusy() && !displayTime_.isEditing()) {
        displayTime_.setTime(TTime(gSecondsDomain, transport.getPositionSeconds()));
    } else if (!runs && displayHoldUntil_ > 0.0 && displayHoldUntil_ < clock) {
        // A hold of 0.0 means that none is pending. locateTo() resets it, so an expired hold leads
        // to a single locate.
        locateTo(TTime(gSecondsDomain, seconds(displayTime_.getTime())));
    }
    if (displayTime_.getRawValue() < 0.0)
        displayTime_.setRawValue(0.0);
    const double shown = seconds(displayTime_.getTime());
    // The steps inside are costly enough to matter on a repeated pass and are skipped while the
    // shown position stands still. time_ is set without notification, as otherwise following the
    // playback would send the transport a locate.
    if (shown != lastShownPosition_) {
        lastShownPosition_ = shown;
        const TTime t(gSecondsDomain, shown);
        time_.setTime(t);
        // The shown position is held at the project end, so reaching it ends playback.
        TTime end;
        time_.getMaxTime(end);
        // A take may run past the project end, so reaching it stops only playback and winding. The
        // stop goes through the button and thus through stopChanged().
        if (!transport.isPunchedIn() && target_ && (runs || forwarding_) && shown >= seconds(end))
            stop_.changeValue(1);
        // Works on a copy, because a listener may add or remove listeners while it handles the
        // message, which would invalidate an iteration over the member.
        const std::vector<CmObject*> listeners = listeners_;
        for (CmObject* listener : listeners) {
            FMessage locate("Locate");
            locate.setObject("Time", new TTime(t), 1);
            listener->handleMessage(&locate);
        }
        showTempoAndSignature(transport.secondsToTicks(shown));
    }
    applyActivityMeters();
}

// --- Messages ----------------------------------------------------------------------------------

bool TransportDevice::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdlePass)) {
        idle();
        return true;
    }
    if (message->is("Locate")) {
        CmObject* time = message->getObject("Time");
        if (!time || !time->isA("TTime"))
            return false;
        // Only the value is updated; no locate goes to the transport. idle() sends its own
        // listeners a message of the same name.
        time_.setTime(*static_cast<TTime*>(time));
        return true;
    }
    if (message->is("DisplayMessage")) {
        CmObject* text = message->getObject("Text");
        message_.setText(text && text->isA("CmString") ? static_cast<CmString*>(text)->text() : "");
        return true;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        // Actions of other categories are declined here and are not passed on to the base class.
        if (!action || std::strcmp(action->getCategory().text(), kCommandCategory) != 0)
            return false;
        const int32_t answer = message->isID(kActionPerform) ? performCommand(action) : queryCommand(action);
        // 0 means that the command is not this device's, so the message counts as unhandled. Other
        // answers are stored in the message, including -1 for a panel that cannot be opened.
        if (answer == 0)
            return false;
        setMessageAnswer(message, answer);
        return true;
    }
    if (message->is("SyncSetupChange")) {
        chooseSyncDevices();
        return true;
    }
    if (message->is("UpdateValue")) {
        CmObject* value = message->getObject("Value");
        if (!value || !value->isA("UValue"))
            return false;
        // Lets a sender have a value treated as just changed without changing it.
        valueChanged(static_cast<UValue*>(value));
        return true;
    }
    return PDevice::handleMessage(message);
}

namespace {

// "To Marker 3" .. "To Marker 9", "Set Marker 3" ...: the number after the prefix, 0 when
// the name is not one of them.
int32_t numberedName(const std::string& name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // Exactly one character may follow the prefix, so "To Marker 12" gives 0 instead of 1.
    if (name.size() != length + 1 || name.compare(0, length, prefix) != 0)
        return 0;
    const char digit = name[length];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

int32_t markerNumber(const std::string& name, const char* leftName, const char* rightName, const char* prefix)
{
    // Markers 1 and 2 are the left and right locator and go by those names. A numbered name is
    // accepted from 3 on, so "To Marker 2" gives 0.
    if (name == leftName)
        return 1;
    if (name == rightName)
        return 2;
    const int32_t n = numberedName(name, prefix);
    return n >= 3 ? n : 0;
}

} // namespace

int32_t TransportDevice::performCommand(GAction* action)
{
    const std::string name = action->getName().text();
    // Toggling uses changeValue(), so a command takes the same path as a click on the switch.
    auto toggle = [](UValue& value) { value.changeValue(value.getValue() ? 0 : 1); };
    if (name == "Start") {
        start_.changeValue(1);
    } else if (name == "Stop") {
        stop_.changeValue(1);
    } else if (name == "StartStop") {
        // stop_ is lit only at rest and outside a count-in, so this command cancels a running
        // count-in instead of starting.
        if (on(stop_))
            start_.changeValue(1);
        else
            stop_.changeValue(1);
    } else if (name == "Record") {
        toggle(record_);
    } else if (name == "Rewind" || name == "Forward") {
        UValue& value = name == "Rewind" ? rewind_ : forward_;
        const int32_t key = action->getIntAttribute("KeyCommand");
        // Without a key, as from a menu, the command toggles. It also does so when the wind is
        // already on, which lets a second press end a wind that was not released.
        if (!key || on(value)) {
            toggle(value);
        } else {
            value.changeValue(1);
            // A held key winds until it is released; without an event loop (or when no
            // release can come any more) the key toggles.
            if (UController* controller = UController::getController()) {
                UKeyCode held;
                held.fromInt(key);
                if (controller->waitForEvent(held))
                    value.changeValue(0);
            }
        }
    } else if (name == "Return to Zero") {
        locateTo(TTime(gSecondsDomain, 0.0));
    } else if (name == "Goto End") {
        TTime end;
        time_.getMaxTime(end);
        locateTo(end);
    } else if (name == "Cycle") {
        toggle(cycle_);
    } else if (name == "AutoPunch In") {
        toggle(punchIn_);
    } else if (name == "AutoPunch Out") {
        toggle(punchOut_);
    } else if (name == "Nudge Up") {
        nudgeUp_.changeValue(1);
    } else if (name == "Nudge Down") {
        nudgeDown_.changeValue(1);
    } else if (const int32_t n = markerNumber(name, "To Left Locator", "To Right Locator", "To Marker ")) {
        // The switches are stored from index 0 and the markers count from 1, so marker 3 uses
        // element 2. A result of 0 means no match and lets the chain go on to the next name.
        gotoMarker_[n - 1].changeValue(1);
    } else if (const int32_t m = markerNumber(name, "Set Left Locator", "Set Right Locator", "Set Marker ")) {
        setMarker_[m - 1].changeValue(1);
    } else if (name == "Locate Next Marker" || name == "Locate Previous Marker") {
        if (markerDevice_) {
            if (name == "Locate Next Marker")
                markerDevice_->locateNext(time_.getTime());
            else
                markerDevice_->locatePrevious(time_.getTime());
        }
    } else if (name == "Play to Next Marker") {
        if (markerDevice_) {
            const double t = markerDevice_->timeOfNextMarker(time_.getTime());
            // A time of 0 or less sets no stop, and playback then starts without a new end.
            if (t > 0.0)
                gTransport().setAutoStopTime(t, true);
            if (!transportRuns())
                gTransport().start();
        }
    } else if (name == "Insert Marker") {
        if (markerDevice_)
            markerDevice_->insertMarker();
    } else if (const int32_t c = numberedName(name, "Recall Cycle Marker ")) {
        if (markerDevice_)
            markerDevice_->recallCycleMarker(c);
    } else if (name == "Restart") {
        // The first stop halts playback, the second returns a transport at rest to where it began,
        // and the start plays from there again.
        stop_.changeValue(1);
        stop_.changeValue(1);
        start_.changeValue(1);
    } else if (name == "Sync Online") {
        // Setting the switch and calling setSyncActive() directly passes by the Command key test
        // in valueChanged(). A shortcut with that key held thus switches sync and does not open
        // the setup.
        syncActive_.setValue(!on(syncActive_));
        setSyncActive(on(syncActive_));
    } else if (name == "Metronome On") {
        metronomeOn_.setValue(!on(metronomeOn_));
        setMetronomeActive(on(metronomeOn_));
        markChanged();
    } else if (name == "Mastertrack On/Off") {
        toggle(masterOn_);
    } else if (name == "Start Record at Left Locator") {
        toggle(recordFromLeftLocator_);
    } else if (name == "Edit Mode") {
        toggle(editMode_);
        if (on(editMode_))
            executeCommand(kCommandCategory, "Locate Selection");
    } else if (name == "Use Pre/Post-Roll") {
        toggle(usePrePost_);
    } else if (name == "Sync Setup") {
        openSyncSetup();
    } else if (name == "Metronome Setup") {
        openMetronomeSetup();
    } else if (name == "Panel" || name == "Input Position" || name == "Input Left Locator" ||
               name == "Input Right Locator") {
        // The panel's, through the window library when one is linked; a panel the skin
        // cannot build stays closed rather than opening empty.
        if (!isWindowOpen() && !canBuildWindow())
            return -1;
        return performWindowCommand(action);
    } else {
        // "StartStop Preview" is the media pool's.
        return 0;
    }
    publishRolls();
    return 1;
}

// Answers 1 for a command of this device, 0 for an unknown one and -1 for a panel that cannot be
// built. Besides answering, it updates the check marks of the matching menu items, so a query is
// not free of effects.
int32_t TransportDevice::queryCommand(GAction* action)
{
    struct Checked {
        const char* name;
        int32_t tag;
    };
    // Each tag serves twice: it finds the value whose state is shown and the menu items that show
    // it.
    static const Checked kChecked[] = {
        {"Cycle", kCycleTag},
        {"Sync Online", kSyncActiveTag},
        {"Metronome On", kMetronomeOnTag},
        {"Edit Mode", kEditModeTag},
        {"Use Pre/Post-Roll", kUsePrePostTag},
        {"Mastertrack On/Off", kMasterOnTag},
        {"Start Record at Left Locator", kRecordFromLeftLocatorTag},
    };
    const char* name = action->getName().text();
    if (std::strcmp(name, "Sync Setup") == 0 || std::strcmp(name, "Metronome Setup") == 0)
        return 1;
    if (std::strcmp(name, "Panel") == 0 && hasWindow()) {
        // Checked while the panel is open.
        const bool open = isWindowOpen();
        if (!open && !canBuildWindow())
            return -1;
        forEachMenuItemWithTag(kPanelMenuTag, [&](UMenuItem* item) { item->setChecked(open); });
        return 1;
    }
    for (const Checked& entry : kChecked) {
        if (std::strcmp(name, entry.name) != 0)
            continue;
        UValue* value = queryParameterKind5(entry.tag);
        const bool checked = value && value->getValue() != 0;
        forEachMenuItemWithTag(entry.tag, [&](UMenuItem* item) {
            auto* command = dynamic_cast<GCommand*>(item->getTarget());
            // An item without a target is matched by its tag alone. If it has one, the target must
            // be a command of the same name, so an item that shares the tag but does something
            // else keeps its own check mark.
            if (!item->getTarget() || (command && std::strcmp(command->getName().text(), name) == 0))
                item->setChecked(checked);
        });
        return 1;
    }
    // Commands without a check mark are recognised by the key table; a name missing there is left
    // to others.
    int32_t count = 0;
    const GKeyTableEntry* table = getKeyTable(count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return 1;
    return 0;
}

} // namespace lumetra
