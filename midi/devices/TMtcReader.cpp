/*
 * Turns quarter frames, full frames and machine-control messages into moves of a transport.
 * handleMidiEvent sorts the events; handleQuarterFrame gathers pieces until onTimecode can step
 * the idle, locking and locked states, while handleSysex works on whole messages. These steps fill
 * an Actions record under the mutex, and perform carries it out afterwards. Requests queued by
 * postToDevice come back through handleMessage to deliverToDevice. Sync runs only while both the
 * ports and sync itself are switched on; startSync and stopSync mark the ends of that span.
 */
#include "midi/devices/TMtcReader.h"

#include <cmath>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devices/MtcCodes.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"

namespace lumetra {

namespace {
UTranslatedString offlineText{"Offline"};
// onTimecode and onEvent read idleText.text directly on their own threads, which relies on
// startSync having called getText first.
UTranslatedString idleText{"Idle"};
// Indexed by timecode domain, so the order and the eight slots must agree with the domain numbers
// and the range check in lockText.
UTranslatedString lockTexts[8] = {{""},        {""},        {"Lock 24"},  {"Lock 25"},
                                  {"Lock 29"}, {"Lock 30"}, {"Lock 29d"}, {"Lock 30d"}};

// Can be null, so callers fetch and test it at each use instead of keeping it.
MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

// The MMC commands the reader passes on to the transport device.
constexpr uint8_t kMmcStop = 0x01;
constexpr uint8_t kMmcPlay = 0x02;
constexpr uint8_t kMmcDeferredPlay = 0x03;
constexpr uint8_t kMmcForward = 0x04;
constexpr uint8_t kMmcRewind = 0x05;
constexpr uint8_t kMmcLocate = 0x44;
constexpr uint8_t kMmcLocateTarget = 0x01;
// Travels as the "Tag" of an MmcWind message; deliverToDevice uses it as the number of the
// parameter to set to 1.
constexpr int32_t kForwardTag = 4019;
constexpr int32_t kRewindTag = 4020;
} // namespace

// What a timecode asks of the transport and its device, done once the reader's mutex is
// let go.
struct TMtcReader::Actions {
    // Negative leaves the transport's domain as it is; perform takes 0 as a domain, so 0 cannot
    // mean "no change".
    int32_t setDomain = -1;
    bool rateOne = false;
    bool stop = false;
    bool locateToZero = false;
    bool syncLocate = false;
    // Read only with syncLocate: the clock time at which the play position below is due.
    double clockSeconds = 0.0;
    double position = 0.0;
    bool show = false;
    double shownSeconds = 0.0;
    // Used after the mutex is released, so it must point at text that outlives the call, such as
    // the static strings above. Null leaves the shown message alone.
    const char* message = nullptr;
};

// One flag shared by all readers. Being a function-local static, it is built on first use and does
// not depend on the order of static initialisation.
std::atomic<bool>& TMtcReader::machineLocate()
{
    static std::atomic<bool> flag{false};
    return flag;
}

const char* TMtcReader::lockText(int32_t domain) { return domain >= 0 && domain < 8 ? lockTexts[domain].getText() : ""; }

TMtcReader::TMtcReader(TGTransport* transport)
    : PMidiDevice(kName), transport_(transport ? transport : &gTransport()),
      input_(new PMidiInput(this, kInputName, this))
{
    addInput(input_, false);
}

// Every message carries both a tag and a time, whether its name needs them or not. Without a
// messenger the request is dropped.
void TMtcReader::postToDevice(const char* name, int32_t tag, double seconds)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    auto* message = new FMessage(name);
    message->setInt("Tag", tag);
    message->setObject("Time", new TTime(gSecondsDomain, seconds), 1);
    messenger->post(this, message);
}

void TMtcReader::deliverToDevice(FMessage* message)
{
    // Looked up at delivery, not at posting, so a device withdrawn in between is skipped.
    MTransportDeviceHook* device = transportDevice();
    if (!device)
        return;
    if (message->is("MmcStop")) {
        device->stop();
    } else if (message->is("MmcPlay")) {
        device->start();
    } else if (message->is("MmcWind")) {
        device->setParameterValue(message->getInt("Tag"), 1);
    } else if (auto* time = dynamic_cast<TTime*>(message->getObject("Time"))) {
        // Only MmcShow gets this far, since handleMessage admits four names. The other three carry
        // a "Time" as well, so their names must be tested first.
        device->setDisplayedPosition(*time);
    }
}

TMtcReader::~TMtcReader()
{
    // Messages from postToDevice name this reader as receiver and must not be delivered once it is
    // destroyed.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // The timer must not call a reader that is gone.
    if (timer_)
        transport_->removeTimedCallback(timer_);
}

// The fields change on the MIDI input and timer threads, so the getters copy them under the mutex.
// The value may be out of date when the caller uses it.
int32_t TMtcReader::getState() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

bool TMtcReader::isSyncing() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return syncing_;
}

int32_t TMtcReader::getRelockCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return relocks_;
}

double TMtcReader::getLockError() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lockError_;
}

bool TMtcReader::activatePorts()
{
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (portsActive_)
            return true;
        portsActive_ = true;
        // SyncActivate may have come while the ports were off; the stored wish is acted on now.
        // startSync runs after the block because it locks the same non-recursive mutex.
        start = syncActive_;
    }
    if (start)
        startSync();
    return true;
}

bool TMtcReader::deactivatePorts(bool)
{
    bool stopping = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!portsActive_)
            return true;
        portsActive_ = false;
        // syncActive_ stays set, so a later activatePorts resumes the sync.
        stopping = syncActive_;
    }
    if (stopping)
        stopSync();
    return true;
}

// If sync is wanted and the ports were on, this passes through stopSync and startSync: the
// transport stops and the settings are read again.
bool TMtcReader::reset(bool flag)
{
    deactivatePorts(flag);
    return activatePorts();
}

bool TMtcReader::handleMessage(FMessage* message)
{
    if (message->is("MmcStop") || message->is("MmcPlay") || message->is("MmcWind") || message->is("MmcShow")) {
        deliverToDevice(message);
        return true;
    }
    const bool activate = message->is("SyncActivate");
    if (!activate && !message->is("SyncDeactivate"))
        return PMidiDevice::handleMessage(message);
    bool act = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Compared before syncActive_ is overwritten, so a repeated SyncActivate does not start
        // sync twice. With the ports off only the wish is stored.
        act = syncActive_ != activate && portsActive_;
        syncActive_ = activate;
    }
    if (act) {
        if (activate)
            startSync();
        else
            stopSync();
    }
    return false;
}

void TMtcReader::startSync()
{
    // The texts are looked up here, on the main thread, once.
    offlineText.getText();
    idleText.getText();
    for (int32_t domain = 0; domain < 8; ++domain)
        lockText(domain);
    // Added before the mutex is taken. A tick that arrives before the block below has run finds
    // syncing_ false and does nothing.
    TTimedCallback* timer = transport_->addTimedCallback(this, kTimerId, kTimerPeriod, true, true);
    TTimedCallback* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        old = timer_;
        timer_ = timer;
        FDefaultPool::lookupInt(kSection, "DropOutFrames", dropOutTicks_);
        FDefaultPool::lookupInt(kSection, "LockFrames", lockFrames_);
        FDefaultPool::lookupInt(kSection, "IgnoreHours", ignoreHours_);
        state_ = kIdle;
        // Quarter frames were not read while offline: the first timecode may be partly
        // from before, so it is dropped as after a sequence error.
        lastPiece_ = -1;
        resync_ = true;
        // Negative so that the first timecode kept counts as moving, even one at zero.
        lastTimecode_ = -1.0;
        for (int32_t& field : fields_)
            field = 0;
        domain_ = transport_->getTimecodeDomain();
        timecode_ = 0.0;
        offRun_ = 0;
        syncing_ = true;
    }
    if (old)
        transport_->removeTimedCallback(old);
    // The base class opens its ports only here, after the state is reset, so the first events meet
    // a fresh reader.
    PMidiDevice::activatePorts();
    if (MTransportDeviceHook* device = transportDevice())
        device->showMessage(idleText.text);
}

void TMtcReader::stopSync()
{
    PMidiDevice::deactivatePorts(false);
    TTimedCallback* timer = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        state_ = kIdle;
        syncing_ = false;
        // Taken out of the member under the mutex so the destructor does not remove it again. The
        // removal waits until the mutex is free, because onEvent needs it on the timer thread.
        timer = timer_;
        timer_ = nullptr;
    }
    transport_->stop();
    transport_->removeTimedCallback(timer);
    if (MTransportDeviceHook* device = transportDevice())
        device->showMessage(offlineText.text);
}

void TMtcReader::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event)
        return;
    Actions actions;
    const uint8_t status = event->getStatus();
    if (status == mtc::kSysex) {
        // Called without the mutex: handleSysex takes it in short stretches and posts and performs
        // outside them.
        handleSysex(event, actions);
        return;
    }
    if (status != mtc::kQuarterFrame)
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!syncing_)
            return;
        handleQuarterFrame(event->getData1(), event->getTime(), actions);
    }
    perform(actions);
}

void TMtcReader::handleSysex(PMidiEvent* event, Actions& actions)
{
    auto* sysex = dynamic_cast<PSysexEvent*>(event);
    if (!sysex)
        return;
    const int32_t length = sysex->getDataLength();
    // Every read is bounded by the message's own length.
    auto at = [sysex, length](int32_t index) -> uint8_t { return index < length ? sysex->getByte(index) : 0; };
    if (length < 4 || at(1) != mtc::kRealTime)
        return;
    if (!isMachineLocate() && at(3) == mtc::kTimecodeSubId && at(4) == mtc::kFullFrameSubId) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!syncing_ || state_ != kIdle || transport_->getPendingCommand() == TGTransport::kPendingStart)
                return;
            if (length != mtc::kFullFrameLength)
                return;
            // Rate and hours share a byte: 0x25 gives rate code 1 and hours 5. The rate must be
            // set before joinTimecode, which counts in domain_.
            setRateCode((at(5) >> 5) & 3, actions);
            fields_[0] = at(5) & 0x1F;
            fields_[1] = at(6);
            fields_[2] = at(7);
            fields_[3] = at(8);
            fields_[4] = 0;
            timecode_ = joinTimecode();
            showPosition(timecode_, actions);
        }
        perform(actions);
        return;
    }
    if (at(3) != mtc::kMmcCommand)
        return;
    // One message can hold several commands; the walk ends at the end mark or at the message's
    // length.
    for (int32_t index = 4; index < length && at(index) != mtc::kSysexEnd;) {
        const uint8_t command = at(index);
        // Commands in 0x40 to 0x77 are followed by a count byte and that many data bytes; the
        // others are a single byte.
        if (command < 0x40 || command >= 0x78) {
            int32_t state = kIdle;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!syncing_)
                    return;
                state = state_;
            }
            // Stop and winding are passed on in any state, but play only when idle: once locking
            // has begun, the timecode itself starts the transport.
            if (command == kMmcStop)
                postToDevice("MmcStop");
            else if ((command == kMmcPlay || command == kMmcDeferredPlay) && state == kIdle)
                postToDevice("MmcPlay");
            else if (command == kMmcForward)
                postToDevice("MmcWind", kForwardTag);
            else if (command == kMmcRewind)
                postToDevice("MmcWind", kRewindTag);
            ++index;
            continue;
        }
        const int32_t count = index + 1 < length ? at(index + 1) : 0;
        // For a locate at index 4 the target is at 6, the hours at 7, the frames at 10 and the
        // next command at 12. The length test rejects a cut-off locate, whose missing bytes would
        // otherwise read as zeros.
        if (count == 6 && command == kMmcLocate && index + count + 1 < length && at(index + 2) == kMmcLocateTarget) {
            // Each locate has its own record, performed inside the loop so that it keeps its place
            // among the other commands.
            Actions locate;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!syncing_)
                    return;
                if (state_ == kIdle) {
                    const uint8_t hours = at(index + 3);
                    setRateCode((hours >> 5) & 3, locate);
                    fields_[0] = hours & 0x1F;
                    fields_[1] = at(index + 4);
                    fields_[2] = at(index + 5);
                    fields_[3] = at(index + 6);
                    fields_[4] = 0;
                    timecode_ = joinTimecode();
                    showPosition(timecode_, locate);
                }
            }
            perform(locate);
        }
        // Skips unhandled commands by their count. Even a count of 0 advances by two, so the loop
        // ends.
        index += count + 2;
    }
}

void TMtcReader::handleQuarterFrame(uint8_t data, double time, Actions& actions)
{
    const int32_t piece = (data >> 4) & 7;
    const int32_t nibble = data & 0x0F;
    // The initial -1 makes piece 0 the first one expected. After 0, 1, 3 the sequence goes on from
    // 3, and resync_ makes onTimecode discard the incomplete timecode finished at piece 7.
    if (piece != ((lastPiece_ + 1) & 7)) {
        lastPiece_ = piece;
        resync_ = true;
        return;
    }
    lastPiece_ = piece;
    if (piece == 0)
        piece0Time_ = time;
    // Even pieces bring the low nibble, odd ones the high: 8 in piece 2 and 1 in piece 3 make
    // 0x18, 24 seconds.
    if ((piece & 1) == 0) {
        nibble_ = nibble;
        return;
    }
    const int32_t value = ((nibble << 4) | nibble_) & 0xFF;
    switch (piece) {
    case 1:
        fields_[3] = value;
        break;
    case 3:
        fields_[2] = value;
        break;
    case 5:
        fields_[1] = value;
        break;
    default:
        fields_[0] = value & 0x1F;
        fields_[4] = 0;
        setRateCode((value >> 5) & 3, actions);
        timecode_ = joinTimecode();
        onTimecode(actions);
        break;
    }
}

void TMtcReader::setRateCode(int32_t code, Actions& actions)
{
    int32_t domain = mtc::domainForRateCode(code);
    const int32_t current = transport_->getTimecodeDomain();
    // MTC cannot tell 29.97 from 30 fps, nor the two drop-frame rates apart.
    if ((domain == kDomain2997dfps && current == kDomain30dfps) || (domain == kDomain30fps && current == kDomain2997fps))
        domain = current;
    if (domain != current)
        actions.setDomain = domain;
    // Changes at once, as the join that follows needs it; the transport's own domain changes
    // later, in perform.
    domain_ = domain;
}

double TMtcReader::joinTimecode()
{
    TTimeFields fields;
    for (int32_t i = 0; i < 5; ++i)
        fields.field[i] = fields_[i];
    return TTime(TTimeDomain(domain_), 0.0).join(fields);
}

double TMtcReader::positionOf(double frames) const
{
    double p = TTimeDomain(domain_).convertValue(frames, gSecondsDomain) - transport_->getStartTime().getValue();
    // With a start time of 0, 01:00:10 is 3610 s and becomes 10, while 00:59:50 is 3590 s and
    // becomes -10: just before the start, not almost an hour into it.
    if (ignoreHours_)
        while (p > 3000.0)
            p -= 3600.0;
    return p;
}

void TMtcReader::showPosition(double frames, Actions& actions) const
{
    actions.show = true;
    actions.shownSeconds = std::max(0.0, positionOf(frames));
}

void TMtcReader::onTimecode(Actions& actions)
{
    if (resync_) {
        resync_ = false;
        return;
    }
    const bool commandedRunning = transport_->getPendingCommand() == TGTransport::kPendingStart;
    // The first repeat already ends the lock. With a count of 15, the sixteenth repeat shows the
    // position, and later ones are ignored until the timecode moves.
    if (timecode_ == lastTimecode_) {
        if (standStillReported_)
            return;
        actions.rateOne = true;
        state_ = kIdle;
        actions.stop = commandedRunning;
        if (--standStillCounter_ >= 0)
            return;
        standStillReported_ = true;
        showPosition(timecode_ - 2.0, actions);
        return;
    }
    lastTimecode_ = timecode_;
    standStillCounter_ = kStandStillCount;
    standStillReported_ = false;
    switch (state_) {
    case kIdle:
        lockCounter_ = lockFrames_;
        actions.rateOne = true;
        state_ = kLocking;
        break;
    case kLocking: {
        // With lockFrames_ at 5, the timecode that left idle is not counted and the fifth after it
        // locks.
        if (--lockCounter_ > 0)
            return;
        const double p = positionOf(timecode_);
        // More than half a second before the start the transport waits at zero and the count
        // begins again. It is moved there only if it is elsewhere, so the locate is not repeated.
        if (p < -0.5) {
            actions.locateToZero = transport_->getPositionSeconds() != 0.0;
            lockCounter_ = lockFrames_;
            return;
        }
        actions.syncLocate = true;
        actions.clockSeconds = piece0Time_;
        actions.position = p;
        dropOutCounter_ = dropOutTicks_;
        actions.message = lockText(domain_);
        lockError_ = 0.0;
        offRun_ = 0;
        state_ = kLocked;
        break;
    }
    case kLocked: {
        dropOutCounter_ = dropOutTicks_;
        // Something else withdrew the start, so the reader lets go without asking for a stop.
        if (!commandedRunning) {
            state_ = kIdle;
            actions.message = idleText.text;
            break;
        }
        // Where the transport is when piece 0 arrived, against where the timecode says.
        const double p = positionOf(timecode_);
        lockError_ = transport_->clockToPlayTime(piece0Time_) - p;
        const double frame = 1.0 / double(transport_->getFrameRate());
        // At 25 frames per second the limit is 0.08 s: an error of 0.1 s adds to the run, and one
        // timecode within the limit clears it.
        offRun_ = std::fabs(lockError_) > kRelockFrames * frame ? offRun_ + 1 : 0;
        if (offRun_ >= kRelockRun) {
            offRun_ = 0;
            ++relocks_;
            actions.syncLocate = true;
            actions.clockSeconds = piece0Time_;
            actions.position = p;
        }
        break;
    }
    default:
        break;
    }
}

void TMtcReader::onEvent(int32_t, double)
{
    Actions actions;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Each locked timecode refills the counter, so with 25 ticks the twenty-fifth tick without
        // one ends the lock.
        if (!syncing_ || state_ != kLocked || --dropOutCounter_ > 0)
            return;
        state_ = kIdle;
        actions.stop = transport_->getState() != TTransport::kDrivenFromOutside;
        actions.message = idleText.text;
    }
    perform(actions);
}

// Must run without the mutex. The domain is set before any move, and a stop comes before a locate.
// The transport's part is done before the device is tested, so it does not depend on a device
// being there.
void TMtcReader::perform(const Actions& actions)
{
    TGTransport& transport = *transport_;
    if (actions.setDomain >= 0)
        transport.setTimecodeDomain(actions.setDomain);
    if (actions.rateOne)
        if (TRefClock* clock = transport.getRefClock())
            clock->setRate(1.0);
    if (actions.stop)
        transport.stop();
    MTransportDeviceHook* device = transportDevice();
    if (actions.locateToZero) {
        transport.locate(TTime(gSecondsDomain, 0.0));
        if (FMessenger* messenger = FMessenger::getMessenger())
            if (auto* receiver = dynamic_cast<CmObject*>(device))
                messenger->post(receiver, new FMessage("LocateDisplays"));
    }
    if (actions.syncLocate)
        transport.syncLocate(actions.clockSeconds, TTime(gSecondsDomain, actions.position));
    if (!device)
        return;
    if (actions.show)
        postToDevice("MmcShow", 0, actions.shownSeconds);
    if (actions.message)
        device->showMessage(actions.message);
}

// --- Registration and start-up --------------------------------------------------------------

bool startMtcReader()
{
    // Without a studio no reader is made, and start-up still reports success.
    if (PStudio* studio = PStudio::getStudio())
        studio->addDevice(new TMtcReader(), TMtcReader::kStudioFlags);
    return true;
}

void registerMtcReaderClasses()
{
    registerClass<TMtcReader>(PMidiDevice::classRecord(), &createDefaultInstance<TMtcReader>);
}

// The static local registers the hook once, however often this is called.
void registerMtcReaderHooks() { static FInitializer start(&startMtcReader, "TMtcReader", nullptr, FHookScope::kProgram); }

} // namespace lumetra
