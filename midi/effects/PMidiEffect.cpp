/*
 * Runs MIDI effects in musical time, with control split between two threads. The main thread
 * publishes activation requests in one atomic word, and the player's thread applies them before it
 * works. advance then moves position_ up to the player's time, wraps at the locators, hands the
 * stretches to processRange and sends the pending output that is due. Live input goes another way:
 * takeInput stamps copies, drainLiveInput sorts them, and scheduleLive and sendDueOutput bring the
 * results out. A test effect that plays step patterns shows the hooks in use.
 */
#include "midi/effects/PMidiEffect.h"

#include "devices/core/PMidiEvent.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "model/playback/PParamEvent.h"
#include "transport/TClock.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// The one transport, as the effects see it.
class TransportClock final : public PMidiEffectClock {
public:
    bool isRunning() const override { return gt().getPlayState() == TGTransport::kRunning; }
    double getPositionTicks() const override { return gt().getPositionTicks(); }
    double getPresentPositionTicks() const override { return gt().getPresentPositionTicks(); }
    double getClockTime() const override { return gt().getClockTime(); }
    double getPresentClockTime() const override
    {
        // The transport's clock at this moment, between two ticks; the last tick's time lags
        // by up to a timer period.
        const TGTransportClock* clock = gt().getClock();
        return clock ? clock->getSystemSeconds() : double(TMonotonicClock::current().nanoseconds()) / 1e9;
    }
    double getLiveOutputLatency() const override { return POSXMidi::getOutputLatency(); }
    double toClockSeconds(double seconds) const override { return gt().toClockSeconds(seconds); }
    double getTempoAtTicks(double ticks) const override { return gt().getTempoAtTicks(ticks); }
    double secondsToTicks(double seconds) const override { return gt().secondsToTicks(seconds); }
    double ticksToSeconds(double ticks) const override { return gt().ticksToSeconds(ticks); }
    double getLeftLocatorTicks() const override
    {
        return gt().secondsToTicks(gt().getLeftLocator().convertInto(gSecondsDomain));
    }
    double getRightLocatorTicks() const override
    {
        return gt().secondsToTicks(gt().getRightLocator().convertInto(gSecondsDomain));
    }
    double getLocatorDistance() const override { return gt().getLocatorDistance(); }
    TBarPosition getBarPosition(double ticks) const override
    {
        TBarPosition bar;
        // The map takes int32_t ticks, so the position is clamped first: a negative one gives the
        // bar at tick 0. Without a map the default bar position is returned.
        if (TSignatureMap* map = gt().getSignatureMap())
            map->getBarPosition(int32_t(std::clamp(ticks, 0.0, 2147483647.0)), bar);
        return bar;
    }
    int32_t countTempoEvents() const override
    {
        const TTempoMap* map = gt().getTempoMap();
        return map ? map->countTempoEvents() : 0;
    }
    bool getTempoEvent(int32_t index, double& ticks, double& bpm) const override
    {
        const TTempoMap* map = gt().getTempoMap();
        float tempo = 0.0f;
        if (!map || !map->getTempoEvent(index, ticks, tempo))
            return false;
        bpm = tempo;
        return true;
    }
    int32_t countSignatureEvents() const override
    {
        const TSignatureMap* map = gt().getSignatureMap();
        return map ? map->countSignatureEvents() : 0;
    }
    bool getSignatureEvent(int32_t index, int32_t& ticks, int16_t& numerator, int16_t& denominator) const override
    {
        const TSignatureMap* map = gt().getSignatureMap();
        return map && map->getSignatureEvent(index, ticks, numerator, denominator);
    }
    int32_t barToTicks(int32_t bar, int32_t beat, int32_t tick) const override
    {
        if (const TSignatureMap* map = gt().getSignatureMap())
            return map->barToTicks(bar, beat, tick);
        return PMidiEffectClock::barToTicks(bar, beat, tick);
    }
    TTimedCallback* addTimer(TEventReceiver* receiver, int32_t id, double period, bool musical,
                             bool whenStopped) override
    {
        // The transport's flag has the opposite sense of musical, hence the negation.
        return gt().addTimedCallback(receiver, id, period, !musical, whenStopped);
    }
    void restartTimer(TTimedCallback* timer, double period) override { gt().restartTimedCallback(timer, period); }
    void removeTimer(TTimedCallback* timer) override { gt().removeTimedCallback(timer); }
    void addClient(TTransportClient* client) override { gt().addClient(client); }
    void removeClient(TTransportClient* client) override { gt().removeClient(client); }

private:
    static TGTransport& gt() { return TGTransport::instance(); }
};

bool isParameter(const PEvent* event) { return dynamic_cast<const PParamEvent*>(event) != nullptr; }

} // namespace

PMidiEffectClock& PMidiEffectClock::transport()
{
    // One stateless object serves all effects; it looks up the transport at each call, so it holds
    // nothing that could go stale.
    static TransportClock clock;
    return clock;
}

// ---- The transport's client and timer receiver

class PMidiEffect::Client final : public TTransportClient, public TEventReceiver {
public:
    // Every entry point below applies the waiting activation command first, so that the effect's
    // hooks run in the state the main thread last asked for.
    explicit Client(PMidiEffect& effect) : effect_(effect) {}
    bool start() override
    {
        effect_.applyCommands();
        return effect_.onStart();
    }
    bool stop() override
    {
        effect_.applyCommands();
        return effect_.onStop();
    }
    bool locate(const TTime& position) override
    {
        effect_.applyCommands();
        return effect_.onLocate(effect_.getClock().secondsToTicks(position.convertInto(gSecondsDomain)));
    }
    void setLocators(const TTime&, const TTime&) override
    {
        effect_.applyCommands();
        effect_.onSetLocators();
    }
    bool cycleWrapped() override
    {
        effect_.applyCommands();
        return effect_.onCycleWrapped();
    }
    void onEvent(int32_t id, double) override
    {
        effect_.applyCommands();
        // The stop timer stays registered while the effect is active; it counts only while
        // the transport stands.
        if (id == kStopTimer && !effect_.isStopped())
            return;
        // A timer works on the live input that has come since the last step.
        effect_.drainLiveInput();
        effect_.onTimer(id);
    }

private:
    PMidiEffect& effect_;
};

// ---- PMidiEffect

PMidiEffect::PMidiEffect() : clock_(&PMidiEffectClock::transport()), client_(std::make_unique<Client>(*this)) {}

PMidiEffect::PMidiEffect(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
    : PMidiEffectBase(name, host, index, isInsert, isSend), clock_(&PMidiEffectClock::transport()),
      client_(std::make_unique<Client>(*this))
{
}

PMidiEffect::~PMidiEffect()
{
    // This posts the request and detaches from the transport; the command is then carried out on
    // this thread. A derived class's part is already gone here, so the hooks run as this class
    // defines them.
    deactivate();
    // Retired: no other thread reaches the effect any more.
    applyCommands();
    drainLiveInput();
    dropHeld(kMaximumWraps);
    dropPending(false, 0.0);
}

// Converts at the one tempo getTempo gives, unlike the clock's function of the same name, which
// asks the transport. At 120 beats a minute a quarter lasts 0.5 seconds, so one second is two
// quarters.
double PMidiEffect::secondsToTicks(double seconds) const
{
    return kTicksPerQuarter * seconds / (60.0 / getTempo());
}

double PMidiEffect::ticksToSeconds(double ticks) const { return ticks * (60.0 / getTempo()) / kTicksPerQuarter; }

// liveOffset_ adds the cycle distances jumped since the start, so that live output times keep
// rising while the ticks repeat: after two wraps of 4 seconds, 8 seconds are added.
double PMidiEffect::ticksToOutputSeconds(double ticks) const { return clock_->ticksToSeconds(ticks) + liveOffset_; }

int64_t PMidiEffect::getLostEventCount() const
{
    return lostEvents_.load(std::memory_order_relaxed) + events_.getRefusedCount() + parameters_.getRefusedCount() +
           liveEvents_.getRefusedCount();
}

// ---- Main thread

void PMidiEffect::activate()
{
    // requested_ is the main thread's view of the state and active_ the player's. They differ
    // until the player has applied the command.
    if (requested_)
        return;
    requested_ = true;
    PMidiEffectBase::activate();
    clock_->addClient(client_.get());
    if (getPlayInStop()) {
        // The run timer counts in musical time and rests while the transport stands. The stop
        // timer counts in seconds and runs in both states, so onEvent has to filter it.
        runTimer_ = clock_->addTimer(client_.get(), kRunTimer, timerInterval_, true, false);
        // The stop timer needs seconds: at 120 beats a minute and 480 ticks a quarter, an interval
        // of 1920 ticks makes 2 seconds.
        const double quarter = 60.0 / clock_->getTempoAtTicks(clock_->getPositionTicks());
        stopTimer_ = clock_->addTimer(client_.get(), kStopTimer, timerInterval_ * quarter / kTicksPerQuarter, false,
                                      true);
    }
    // The low bit says on or off and the rest numbers the activation: the first one stores 3, its
    // end 2 and the second one 5. The store comes last and with release order, so the player sees
    // the timers set above once it reads the new word.
    wanted_.store((++activations_ << 1) | 1u, std::memory_order_release);
}

void PMidiEffect::deactivate()
{
    if (!requested_)
        return;
    requested_ = false;
    PMidiEffectBase::deactivate();
    // Waits for a call of the transport in progress; none follows.
    clock_->removeClient(client_.get());
    if (stopTimer_)
        clock_->removeTimer(stopTimer_);
    if (runTimer_)
        clock_->removeTimer(runTimer_);
    // The pointers are cleared so that a later activation without play in stop does not act on
    // removed timers.
    stopTimer_ = nullptr;
    runTimer_ = nullptr;
    wanted_.store(activations_ << 1, std::memory_order_release);
}

void PMidiEffect::start()
{
    PMidiEffectBase::start();
    activate();
}

void PMidiEffect::stop()
{
    deactivate();
    PMidiEffectBase::stop();
}

bool PMidiEffect::activatePorts()
{
    const bool done = PMidiEffectBase::activatePorts();
    activate();
    return done;
}

bool PMidiEffect::deactivatePorts(bool flag)
{
    deactivate();
    return PMidiEffectBase::deactivatePorts(flag);
}

bool PMidiEffect::reset(bool flag)
{
    const bool wasActive = requested_;
    const bool done = PMidiEffectBase::reset(flag);
    // activate returns at once if the request still stands, so this restores an activation that
    // the base's reset has ended and otherwise does nothing.
    if (wasActive)
        activate();
    return done;
}

bool PMidiEffect::handleMessage(FMessage* message)
{
    if (message && message->is("Relocate")) {
        // The pair raises the activation number, which makes the player run a full deactivation
        // and activation and read the transport's position anew.
        deactivate();
        activate();
    } else if (message && message->is("Deactivate")) {
        deactivate();
    } else if (message && message->is("Send Settings")) {
        sendSettings(double(message->getInt("SongPosition")));
    }
    return PMidiEffectBase::handleMessage(message);
}

// ---- The player's thread

void PMidiEffect::applyCommands()
{
    // The acquire load pairs with the release stores in activate and deactivate. If the main
    // thread switched several times in between, the player sees the last word only; going from 3
    // to 5 still reveals the missed end by its number.
    const uint32_t wanted = wanted_.load(std::memory_order_acquire);
    if (wanted == applied_)
        return;
    if ((wanted & 1u) == 0) {
        applyDeactivate();
    } else {
        // Another activation than the one applied: deactivated and activated meanwhile.
        if ((wanted >> 1) != (applied_ >> 1))
            applyDeactivate();
        applyActivate();
    }
    applied_ = wanted;
}

void PMidiEffect::applyActivate()
{
    if (active_.load(std::memory_order_relaxed))
        return;
    stopped_.store(!clock_->isRunning(), std::memory_order_relaxed);
    // The effect joins at the transport's position, not at the start of the song.
    position_ = anchorPosition_ = clock_->getPositionTicks();
    tempo_.store(clock_->getTempoAtTicks(0.0), std::memory_order_relaxed);
    // While the transport runs, the next advance has to take over the player's pass count and
    // offset, since onStop below sets the effect's own to zero.
    resyncPending_ = !isStopped();
    // The hooks run as stop, locate, start, so the effect begins from a known state. onStop marks
    // the effect stopped, and onStart sets the flag from the transport again.
    onStop();
    onLocated(clock_->getBarPosition(position_));
    onStart();
    // Set after the hooks, so processIfActive lets no range through before the effect has its
    // position.
    active_.store(true, std::memory_order_release);
    // The first onStop ran while the effect was still inactive and left the stop timer alone. This
    // second one can set the timer's period from the current tempo.
    if (isStopped())
        onStop();
}

void PMidiEffect::applyDeactivate()
{
    if (!active_.load(std::memory_order_relaxed))
        return;
    // Cleared before onStop, which then does not restart a stop timer the main thread may already
    // have removed.
    active_.store(false, std::memory_order_release);
    onStop();
}

bool PMidiEffect::onStart()
{
    liveOffset_ = 0.0;
    // With the transport standing, an effect that does not play in stop refuses the start and
    // remains marked as stopped.
    if (!clock_->isRunning() && !getPlayInStop())
        return false;
    stopped_.store(!clock_->isRunning(), std::memory_order_relaxed);
    onStarted();
    return true;
}

bool PMidiEffect::onStop()
{
    // The anchor comes first because the tempo is read at that position, and both have to be set
    // before onStopped, whose overrides may ask for them.
    anchorPosition_ = clock_->getPositionTicks();
    tempo_.store(clock_->getTempoAtTicks(anchorPosition_), std::memory_order_relaxed);
    stopped_.store(true, std::memory_order_relaxed);
    stopClock_ = clock_->getClockTime();
    onStopped();
    // The stop timer's period follows the tempo where the transport stopped.
    if (getPlayInStop() && isActive() && stopTimer_ && timerInterval_ > 0.0)
        clock_->restartTimer(stopTimer_, timerInterval_ * (60.0 / getTempo()) / kTicksPerQuarter);
    cycleOffset_ = 0.0;
    cyclePass_ = 0;
    return true;
}

bool PMidiEffect::onLocate(double ticks)
{
    position_ = anchorPosition_ = ticks;
    stopClock_ = clock_->getClockTime();
    onLocated(clock_->getBarPosition(position_));
    return true;
}

void PMidiEffect::onSetLocators() { cyclePass_ = 0; }

bool PMidiEffect::onCycleWrapped()
{
    // The offset grows by one cycle so that ticks after the jump still give later output times
    // than those before it.
    liveOffset_ += clock_->getLocatorDistance();
    // Draining first moves waiting input into inputQueue_, so that it is dropped together with
    // what was queued before the jump.
    drainLiveInput();
    dropAll(liveOutput_);
    dropAll(inputQueue_);
    return true;
}

void PMidiEffect::processIfActive(double from, double to)
{
    // An effect without a host counts as being on an active channel. advance moves the position
    // even when nothing is processed here.
    if (isActive() && (!getHost() || getHost()->isChannelActive()))
        processRange(from, to, 0);
}

// Jumps to the left locator and keeps output time rising by adding the cycle's distance. With
// locators at 0 and 1920 ticks and a distance of 2 seconds, a tick at 0.5 seconds in the second
// pass goes out at 2.5. The hook runs before cyclePass_ is raised, but already sees the new
// position.
void PMidiEffect::wrap(double left, double right, double distance, const TBarPosition& signature)
{
    position_ = left;
    onCycleJump(left, right - left, signature);
    cycleOffset_ += distance;
    ++cyclePass_;
}

// One step of the player: brings position_ from where the last step ended to the player's present
// time. The order matters: commands and live input first, then passes not yet made, then the rest
// of the way with its wraps, and at the end the output that falls before the new position.
void PMidiEffect::advance(const PMidiPlayerState& state)
{
    applyCommands();
    drainLiveInput();
    state_ = state;
    if (isStopped() && !getPlayInStop() && !state.active)
        return;
    const double startSeconds = clock_->ticksToSeconds(position_) + cycleOffset_;
    // Taking the player's offset away turns its steadily rising time back into a place in the
    // song, where the ticks of a cycle repeat.
    const double now = clock_->secondsToTicks(state.now - state.getOffset());
    if (isBypassed()) {
        // Under bypass the range is still processed further down, so the effect keeps its place.
        // Notes are discarded in flushOutput, while parameter events are kept and applied.
        dropHeld(kMaximumWraps);
        dropPending(true, 0.0);
    }
    const bool restart = resyncPending_;
    if (restart) {
        // A position ahead of the present belongs to the pass before, so count and offset start
        // one pass lower. In a cycle from 0 to 1920, position 1900 with the present at 20 and 3
        // passes gives 2, and the loop below plays the last 20 ticks before it wraps.
        const bool ahead = position_ > now;
        cyclePass_ = state.passes - (ahead ? 1 : 0);
        cycleOffset_ = state.getOffset() - (ahead ? clock_->getLocatorDistance() : 0.0);
        resyncPending_ = false;
    }
    const double left = clock_->getLeftLocatorTicks();
    const double right = clock_->getRightLocatorTicks();
    const TBarPosition signature = clock_->getBarPosition(left);
    const double distance = clock_->getLocatorDistance();
    // Both limits are strict: a position on a locator does not count as inside the cycle.
    const auto inside = [&] { return state.cycleOn && left < position_ && position_ < right; };
    // Passes the player made that this effect has not: bounded like the wraps below.
    for (int32_t n = 0; inside() && state.passes > cyclePass_ && n < kMaximumWraps; ++n) {
        processIfActive(position_, right);
        wrap(left, right, distance, signature);
    }
    double delta = now - position_;
    // The present lies behind the position because the player has jumped, so the way leads over
    // the right locator: from 1900 to 20 in a cycle from 0 to 1920 it is 20 + 20 = 40 ticks.
    if (delta < 0.0 && state.cycleOn)
        delta = (right - position_) + (now - left);
    // Bounds the first step after joining, so that a large gap does not release a flood of notes
    // at once.
    if (restart && delta > kRestartLimit)
        delta = kRestartLimit;
    if (inside() && position_ + delta > right) {
        // At most so many wraps a step, so that a cycle of no length cannot hold the thread.
        for (int32_t n = 0; position_ + delta > right && n < kMaximumWraps; ++n) {
            processIfActive(position_, right);
            // Subtracted before wrap, which changes position_. With 40 ticks to go from 1900, 20
            // are played up to 1920 and the other 20 after the jump.
            delta -= right - position_;
            wrap(left, right, distance, signature);
        }
    }
    processIfActive(position_, position_ + delta);
    position_ += delta;
    // A step ending exactly on the right locator wraps now. At the next step the strict test in
    // inside would miss it, and the position would run out of the cycle.
    if (state.cycleOn && position_ == right)
        wrap(left, right, distance, signature);
    // Sending comes last, so that events made in this step can still leave in it.
    flushOutput(startSeconds, clock_->ticksToSeconds(position_) + cycleOffset_);
}

bool PMidiEffect::processEvent(PEvent* event)
{
    // A parameter event for this effect waits for its time in the pending output.
    if (auto* parameter = dynamic_cast<PParamEvent*>(event)) {
        receiveParamEvent(*parameter);
        return true;
    }
    return passOn(event);
}

bool PMidiEffect::processLiveEvent(PEvent* event) { return passOn(event); }

bool PMidiEffect::passOnThroughSlot(PEvent* event, bool dropProgramChanges)
{
    // In a send slot, events that are not channel messages go straight to the slot's output; false
    // tells the caller that nothing is connected there. Everything else takes the usual way
    // through passOn.
    const bool channelMessage = !event->hasFlag(kNoChannelMessageFlag);
    if (isSend() && !channelMessage) {
        PDuplicator* output = getEffectOutput();
        if (!output || !output->isConnected())
            return false;
        output->sendEvent(event);
        return true;
    }
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Status 0xC0 is a program change, which is held back from a send slot when the caller asks
    // for it.
    if (dropProgramChanges && isSend() && midi && midi->getStatus() == 0xC0)
        return false;
    return passOn(event);
}

void PMidiEffect::receiveParamEvent(const PParamEvent& event)
{
    // The copy comes from a prepared store, which may be empty; the parameter change is then not
    // queued.
    auto* copy = static_cast<PParamEvent*>(parameters_.take());
    if (!copy)
        return;
    copy->copyFrom(event);
    // The time moves from the player's line to the effect's own, which may be a pass behind. With
    // a player offset of 4.0 and a cycleOffset_ of 2.0, an event at 4.5 becomes 0.5 in the song
    // and waits at 2.5, in order with the effect's notes.
    const double offset = state_.getOffset();
    const double start = clock_->secondsToTicks(event.getTime() - offset);
    const double end = clock_->secondsToTicks(event.getEnd() - offset);
    copy->setTime(clock_->ticksToSeconds(start) + cycleOffset_);
    copy->setEnd(clock_->ticksToSeconds(end) + cycleOffset_);
    pendingOutput_.insertSorted(copy);
    copy->release();
}

// ---- Services

PMidiEvent* PMidiEffect::makeMidiEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    // Null when the store has no event left, so callers have to check. Otherwise the caller owns
    // one reference and releases it after emit.
    auto* event = static_cast<PMidiEvent*>(events_.take());
    if (!event)
        return nullptr;
    PEventStore::setRawStatus(*event, status);
    event->setData1(data1);
    event->setData2(data2);
    event->setData3(0);
    return event;
}

PEvent* PMidiEffect::copyOf(PEvent* event)
{
    // Parameter events have a store of their own and are copied whole. Plain MIDI goes through
    // events_, and anything else is counted as lost and gives null.
    if (auto* parameter = dynamic_cast<PParamEvent*>(event)) {
        auto* copy = static_cast<PParamEvent*>(parameters_.take());
        if (copy)
            copy->copyFrom(*parameter);
        return copy;
    }
    // A message with bytes of its own (system exclusive, a string of events) is not held.
    if (!PEventStore::isPlainMidi(event)) {
        lostEvents_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return events_.copyMidi(*static_cast<PMidiEvent*>(event));
}

// Brings live input over to the player's thread as a copy stamped in ticks. The copies come from
// liveEvents_, a store apart from the one makeMidiEvent uses, and travel through liveInput_ until
// drainLiveInput collects them.
void PMidiEffect::takeInput(PEvent* event)
{
    if (!PEventStore::isPlainMidi(event)) {
        lostEvents_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    auto* midi = static_cast<PMidiEvent*>(event);
    auto* copy = static_cast<PMidiEvent*>(liveEvents_.take());
    if (!copy)
        return;
    PEventStore::setRawStatus(*copy, midi->getRawStatus());
    copy->setData1(midi->getData1());
    copy->setData2(midi->getData2());
    copy->setData3(midi->getData3());
    copy->setFlags(midi->getFlags());
    // A negative time stands for now. While stopped, the song position does not move, so the
    // running clock is converted at the kept tempo instead; scheduleLive converts back in the same
    // way.
    if (midi->getTime() < 0.0) {
        // The present moment: only the start is stamped.
        copy->setTime(isStopped() ? secondsToTicks(clock_->getPresentClockTime()) : clock_->getPresentPositionTicks());
        copy->setLength(midi->getLength());
    } else {
        copy->setTime(secondsToTicks(midi->getTime()));
        copy->setEnd(secondsToTicks(midi->getEnd()));
    }
    // A successful push gives the copy's reference to the queue, and drainLiveInput releases it
    // later. If the queue is full, the reference has to be given back here.
    if (!liveInput_.push(copy)) {
        copy->release();
        lostEvents_.fetch_add(1, std::memory_order_relaxed);
    }
}

void PMidiEffect::drainLiveInput()
{
    PEvent* event = nullptr;
    while (liveInput_.pop(event)) {
        inputQueue_.insertSorted(event);
        event->release();
    }
}

// Takes the next note of the window out of the queue and gives its reference to the caller;
// parameter events met on the way are applied and not returned. Call it repeatedly until it gives
// null.
PEvent* PMidiEffect::nextInputEvent(double fromTicks, double toTicks, PEventQueue& queue)
{
    PEvent* event = queue.getFirstEvent();
    while (event) {
        // Fetched before the event can be unlinked, after which its own link would no longer lead
        // on.
        PEvent* next = event->getNextEvent();
        const double time = event->getTime();
        // The queue is sorted by time, so nothing after this event can fall into the window.
        if (time > toTicks)
            return nullptr;
        // The window is closed below, with a small tolerance for rounding, and open above: for 480
        // to 960 an event at 480 is taken, and one at 960 waits for the next window.
        const bool inWindow = time >= fromTicks - kTolerance && time < toTicks;
        // A late parameter event is still applied, because its value stays in force. A late note
        // is passed over and stays in the queue.
        if (auto* parameter = dynamic_cast<PParamEvent*>(event); parameter && time < toTicks &&
                                                                 (inWindow || time >= 0.0)) {
            applyParamEvent(*parameter);
            queue.unlink(event);
        } else if (inWindow) {
            // The queue's reference becomes the caller's.
            event->retain();
            queue.unlink(event);
            return event;
        }
        event = next;
    }
    return nullptr;
}

void PMidiEffect::sendDueOutput(double upToSeconds)
{
    // Stamped one output latency later (scheduleLive), they leave as early as on the grid.
    const double until = upToSeconds + clock_->getLiveOutputLatency();
    while (PEvent* event = liveOutput_.getFirstEvent()) {
        // With an output latency of 0.02 and a limit of 10.0, events before 10.02 leave now. The
        // list is sorted, so the first one not yet due ends the loop.
        if (event->getTime() >= until)
            return;
        liveOutput_.removeFirst();
        passOn(event);
        event->release();
    }
}

// Keeps a copy of an input event for processRange, with its times turned from the player's seconds
// into song ticks. Parameter events are held without asking ignoresEvent.
void PMidiEffect::holdInput(PEvent* event)
{
    if (!event || (!isParameter(event) && ignoresEvent(event)))
        return;
    PEvent* copy = copyOf(event);
    if (!copy)
        return;
    const double offset = state_.getOffset();
    double start = clock_->secondsToTicks(event->getTime() - offset);
    double end = clock_->secondsToTicks(event->getEnd() - offset);
    // The marker is 1 for an event of a pass this effect has not reached yet, and 0 for one of the
    // present pass.
    int32_t marker = state_.passes > cyclePass_ ? 1 : 0;
    if (state_.cycleOn) {
        const double left = clock_->getLeftLocatorTicks();
        const double right = clock_->getRightLocatorTicks();
        // The right locator is the next pass's left one: a note there plays after the jump.
        if (start >= right) {
            // Start and end shift together, so the length stays the same: with locators at 0 and
            // 1920, a note at 1930 is held at 10 for the next pass.
            start -= right - left;
            end -= right - left;
            marker = 1;
        }
    }
    copy->setTime(start);
    copy->setEnd(end);
    copy->setCounter(marker);
    heldInput_.insertSorted(copy);
    copy->release();
}

// Expects times in ticks and rewrites them in place as output seconds, so an event must not be
// emitted twice. The caller keeps its own reference.
void PMidiEffect::emit(PEvent* event)
{
    if (!event)
        return;
    // Worked out before setTime, because an end that follows from start and length would otherwise
    // mix seconds with ticks.
    const double end = clock_->ticksToSeconds(event->getEnd()) + cycleOffset_;
    event->setTime(clock_->ticksToSeconds(event->getTime()) + cycleOffset_);
    event->setEnd(end);
    pendingOutput_.insertSorted(event);
}

void PMidiEffect::emitInput(PEvent* event)
{
    if (!event || isParameter(event))
        return;
    // Notes made from live input leave by the live queue with the latency added; the others wait
    // for their place on the song's time line.
    if (event->hasFlag(PMidiEvent::kLiveInputFlag))
        scheduleLive(event);
    else
        emit(event);
}

void PMidiEffect::scheduleLive(PEvent* event)
{
    if (!event)
        return;
    const bool stopped = isStopped();
    // Both tick values are read before either is overwritten with seconds.
    const double start = event->getTime();
    const double end = event->getEnd();
    // The key it comes from went through at once and is heard one output latency late:
    // what is made of it keeps its distance from the key as heard, not from the grid.
    const double heard = clock_->getLiveOutputLatency();
    // An instrument inside the program hears the key on the clock line without that port's
    // latency: there the event keeps its own moment as its arrival.
    if (auto* midi = PMidiEvent::cast(event))
        midi->setArrival(stopped ? ticksToSeconds(start) : clock_->toClockSeconds(ticksToOutputSeconds(start)));
    // With a latency of 0.01, an event at 2.0 seconds is stamped 2.01. While stopped, the
    // conversion uses the kept tempo, because takeInput stamped the event that way.
    event->setTime(heard + (stopped ? ticksToSeconds(start) : ticksToOutputSeconds(start)));
    event->setEnd(heard + (stopped ? ticksToSeconds(end) : ticksToOutputSeconds(end)));
    event->setFlag(PEvent::kTransportTimeFlag, !stopped);
    liveOutput_.insertSorted(event);
}

// Sends or applies the pending events before toSeconds in order of time; one exactly at toSeconds
// waits for the next step.
void PMidiEffect::flushOutput(double fromSeconds, double toSeconds)
{
    (void)fromSeconds;
    while (PEvent* event = pendingOutput_.getFirstEvent()) {
        if (event->getTime() >= toSeconds)
            return;
        // The queue's reference is ours now.
        pendingOutput_.removeFirst();
        if (auto* parameter = dynamic_cast<PParamEvent*>(event)) {
            const int32_t tag = parameter->getTag();
            // These two tags switch the slot itself, which is the host's business. Other
            // parameters go to the effect, even under bypass.
            if (tag == kInsertSwitchTag || tag == kSendSwitchTag) {
                if (getHost())
                    getHost()->setSlotSwitch(tag == kInsertSwitchTag, getIndex(), parameter->getValue() != 0.0F);
            } else {
                applyParamEvent(*parameter);
            }
        } else if (!isBypassed()) {
            passOn(event);
        }
        event->release();
    }
}

void PMidiEffect::dropAll(PEventQueue& queue)
{
    // removeFirst passes the queue's reference on, so each link has to be released here.
    while (CmIDLink* link = queue.removeFirst())
        link->release();
}

// Drops the held events whose marker is at most the limit. The others are kept and their marker is
// cleared: with a limit of 0, notes marked 1 for the next pass become notes of the present one.
void PMidiEffect::dropHeld(int32_t limit)
{
    PEvent* event = heldInput_.getFirstEvent();
    while (event) {
        PEvent* next = event->getNextEvent();
        if (event->getCounter() > limit)
            event->setCounter(0);
        else
            heldInput_.unlink(event);
        event = next;
    }
    dropAll(inputQueue_);
}

// Drops pending events from the given time on and can spare parameter events, whose values would
// otherwise be lost. The live output is emptied whatever the arguments say.
void PMidiEffect::dropPending(bool keepParamEvents, double fromSeconds)
{
    PEvent* event = pendingOutput_.getFirstEvent();
    while (event) {
        PEvent* next = event->getNextEvent();
        if (event->getTime() >= fromSeconds && !(keepParamEvents && isParameter(event)))
            pendingOutput_.unlink(event);
        event = next;
    }
    dropAll(liveOutput_);
}

// ---- PTestEffect

namespace {
// One row is the step length in ticks, up to three notes and how many of them are used. The row of
// 240 ticks gives 8 steps in a bar and fills three voices.
struct Pattern {
    int32_t step;
    int8_t notes[3];
    int32_t voices;
};
// Kick, snare, three hi-hats and the toms.
constexpr Pattern kPatterns[PTestEffect::kSequences] = {
    {480, {36, 0, 0}, 1}, {960, {38, 0, 0}, 1}, {240, {42, 44, 45}, 3}, {120, {43, 0, 0}, 1},
    {120, {45, 0, 0}, 1}, {120, {46, 0, 0}, 1}, {120, {47, 0, 0}, 1},   {120, {49, 0, 0}, 1},
};
// Four quarters of 480 ticks.
constexpr int32_t kBar = 1920;
} // namespace

PTestEffect::PTestEffect() : PMidiEffect("PTestEffect", nullptr, 0, false, false) {}

PTestEffect::PTestEffect(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
    : PMidiEffect("PTestEffect", nullptr, index, isInsert, isSend)
{
    // Binding waits until the base is built, because it fills sequences_, which does not exist
    // before. The base therefore gets no host in its constructor.
    PTestEffect::bind(host, index, isInsert, isSend);
}

PTestEffect::~PTestEffect()
{
    for (MiniSequence*& sequence : sequences_) {
        if (sequence)
            sequence->release();
        sequence = nullptr;
    }
}

MiniSequence* PTestEffect::getSequence(int32_t index) const
{
    return index >= 0 && index < kSequences ? sequences_[size_t(index)] : nullptr;
}

void PTestEffect::buildSequences()
{
    for (int32_t i = 0; i < kSequences; ++i) {
        const Pattern& pattern = kPatterns[size_t(i)];
        auto* sequence = new MiniSequence(kBar, pattern.step);
        // Must come before build, which writes voice index 0 into the steps only with this switch
        // on. Otherwise they would hold 64, and voice would clamp that to the last voice.
        sequence->setVoiceSelect(true);
        for (int32_t v = 0; v < pattern.voices; ++v)
            sequence->voice(v).note = pattern.notes[size_t(v)];
        sequence->build();
        // Binding again replaces the patterns, so the old one is released before its place is
        // taken. The new pattern's first reference belongs to the array.
        if (sequences_[size_t(i)])
            sequences_[size_t(i)]->release();
        sequences_[size_t(i)] = sequence;
    }
}

void PTestEffect::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    // Interval and patterns have to be ready before start, since activation sets up the timers and
    // the player may then ask for notes.
    setTimerInterval(double(kBar));
    buildSequences();
    // Unbound (leaving its slot), it stays as it is.
    if (host)
        start();
}

bool PTestEffect::processEvent(PEvent* event)
{
    // Holding makes a copy, so the event itself still passes on unchanged.
    if (event && !isBypassed() && !event->hasFlag(kNoHoldFlag))
        holdInput(event);
    return passOn(event);
}

bool PTestEffect::ignoresEvent(PEvent* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Held notes are note-ons only; other MIDI messages are left out.
    return !midi || midi->getStatus() != 0x90;
}

// Puts each pattern on the bar and moves its cursor to the first step not before the position. At
// 2000 in a bar from 1920 the distance is 80, so a pattern in steps of 120 continues with step 1.
// The search stops at the sentinel at the latest.
void PTestEffect::locateSequences(double position, const TBarPosition& bar)
{
    patternBar_ = bar.barStart;
    for (MiniSequence* sequence : sequences_) {
        if (!sequence)
            continue;
        sequence->setBarStart(patternBar_);
        const NoteVectorArray& steps = sequence->getSteps();
        int32_t cursor = 0;
        while (cursor < steps.getCount() - 1 && steps.getData()[cursor].time < position - patternBar_)
            ++cursor;
        sequence->setCursor(cursor);
    }
}

void PTestEffect::onLocated(const TBarPosition& signature) { locateSequences(getPosition(), signature); }

void PTestEffect::onCycleJump(double leftTicks, double, const TBarPosition& signature)
{
    locateSequences(leftTicks, signature);
}

bool PTestEffect::onStopped()
{
    // onStop has set the anchor before it calls this hook, so the patterns line up with the place
    // where the transport stopped.
    locateSequences(getAnchorPosition(), getClock().getBarPosition(getAnchorPosition()));
    return true;
}

// Plays the steps from fromTicks up to, but not including, toTicks and returns how many notes were
// made. Cursor and bar start carry over from window to window, so neighbouring windows neither
// repeat nor skip a step.
int32_t PTestEffect::processRange(double fromTicks, double toTicks, int32_t)
{
    int32_t made = 0;
    const auto channel = uint8_t(getMidiChannel() & 0x0F);
    for (int32_t i = 0; i < kPlayed; ++i) {
        MiniSequence* sequence = sequences_[size_t(i)];
        // A table of one record holds just the sentinel, so there is nothing to play.
        if (!sequence || sequence->getSteps().getCount() < 2)
            continue;
        const NoteVector* steps = sequence->getSteps().getData();
        const int32_t last = sequence->getSteps().getCount() - 1; // the sentinel
        const double length = sequence->getLength();
        // A window far past the pattern's bar moves the bar to it at once.
        if (sequence->getBarStart() + length <= fromTicks) {
            // Whole bars are skipped in one go: from bar start 0 with a length of 1920, a window
            // from 5000 covers 2 full bars and moves the start to 3840.
            const double bars = std::floor((fromTicks - sequence->getBarStart()) / length);
            sequence->setBarStart(sequence->getBarStart() + bars * length);
            sequence->setCursor(0);
        }
        int32_t cursor = sequence->getCursor() >= last ? 0 : sequence->getCursor();
        for (;;) {
            // Reaching the sentinel moves the pattern on by one bar, so a window across the bar
            // line also gets the first steps of the next bar.
            if (cursor >= last) {
                sequence->setBarStart(sequence->getBarStart() + length);
                cursor = 0;
            }
            const NoteVector& step = steps[cursor];
            const double at = sequence->getBarStart() + step.time;
            // The cursor stays on this step, which the next window then plays.
            if (at >= toTicks)
                break;
            ++cursor;
            // The cursor has already moved on, so steps before the window and muted ones are
            // passed over for good in this bar.
            if (at < fromTicks || step.muted)
                continue;
            const int8_t note = sequence->isVoiceSelect() ? sequence->voice(step.bytes[NoteVector::kNote]).note
                                                          : step.bytes[NoteVector::kNote];
            PMidiEvent* event = makeMidiEvent(uint8_t(0x90 | channel), uint8_t(note & 0x7F),
                                              uint8_t(step.bytes[NoteVector::kVelocity] & 0x7F));
            // Without a free event this note is left out, and the pattern keeps its time.
            if (!event)
                continue;
            event->setTime(at);
            event->setLength(double(sequence->getStepSize()));
            event->setFlag(PEvent::kTransportTimeFlag, true);
            emit(event);
            // The pending queue holds its own reference, so the one from makeMidiEvent ends here.
            event->release();
            ++made;
        }
        sequence->setCursor(cursor);
    }
    // What was held served its purpose for this window.
    while (CmIDLink* link = getHeldInput().removeFirst())
        link->release();
    return made;
}

void registerTimedMidiEffectClasses()
{
    registerClass<PMidiEffect>(PMidiEffectBase::classRecord(), &createDefaultInstance<PMidiEffect>);
    registerClass<PTestEffect>(PMidiEffect::classRecord(), &createDefaultInstance<PTestEffect>);
}

} // namespace lumetra
