/*
 * Decides when the metronome clicks, and hands the clicks to a MIDI output and the audio engine
 * ahead of the moment they sound. Activation and the transport device's messages lead to
 * startClicking, which reads the settings and registers a timed callback; that callback drives
 * onEvent. A step takes a view of the transport, lets stepLocked decide under the device lock,
 * then lets perform make the outside calls once the lock is free. Locating puts the next click on
 * the beat grid, starting makes it due at once, and stepping moves it on by one interval. A
 * count-in runs on the same callback with its own click times, and ends by starting the recording.
 */
#include "devices/midi/TMetronome.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "model/MModelServices.h"
#include "persistence/files/NativeText.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

namespace lumetra {

namespace {

using Hold = std::lock_guard<std::mutex>;

// Does not own the metronome. It is set by createMetronome and cleared by the destructor of that
// same object, so copies leave it alone.
std::atomic<TMetronome*> gMetronome{nullptr};

// Quarter notes per minute: it stands in when there is no tempo map or the map's value fails
// usableTempo.
constexpr double kFallbackTempo = 120.0;

// A double cut towards zero into 32 bits, saturating; not a number gives 0.
int32_t truncateToInt32(double value)
{
    // Not a number is the one value unequal to itself. It must be caught here, because it would
    // pass both range tests below and reach the cast.
    if (!(value == value))
        return 0;
    // Converting a double outside the 32-bit range is undefined behaviour, so both ends are cut
    // off before the cast.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The sample a play time falls in. A time converted from ticks may lie a rounding error
// below the whole sample it stands for: within a millionth of a sample it is that sample.
int32_t playTimeToSample(double seconds, double rate)
{
    // At 48000 samples a second, 0.5 s is sample 24000. If rounding made the product
    // 23999.9999999, floor alone would give 23999; the added millionth lifts it back to 24000.
    return truncateToInt32(std::floor(seconds * rate + 1e-6));
}

// A stored tempo of 0, below 0 or not finite would give no usable beat length.
double usableTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0 ? bpm : kFallbackTempo; }

// CountBaseN x (1920 / CountBaseD), a whole note for a denominator of 0; 0 where the
// stored values give no positive interval that fits, so that the beat serves instead.
int32_t countBaseTicksFor(int32_t numerator, int32_t denominator)
{
    // Tested first because the next step divides by it.
    if (denominator == 0)
        return kTicksPerWholeNote;
    // The division comes first and drops its remainder: 3/8 gives 3 x 240 = 720 ticks, 1/4 gives
    // 480. A denominator above a whole note's ticks gives 0, and a negative value in one of the
    // two gives a negative product; both end as 0. The 64-bit product cannot overflow.
    const int64_t ticks = int64_t{numerator} * (kTicksPerWholeNote / denominator);
    return ticks > 0 && ticks <= std::numeric_limits<int32_t>::max() ? int32_t(ticks) : 0;
}

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

} // namespace

// A snapshot in seconds, so that stepLocked can compare times without calling back into the
// transport for them. The roll fields keep their zero defaults when there is no transport device,
// which switches off the decisions that depend on them.
struct TMetronome::TransportView {
    bool punchedIn = false;
    bool punchInOn = false;
    bool punchOutOn = false;
    bool prePostOn = false;
    bool insideCycle = false;
    double preroll = 0.0;
    double postroll = 0.0;
    double position = 0.0;
    double punchInTime = 0.0;
    double punchOutTime = 0.0;
    double left = 0.0;
    double right = 0.0;
    double locatorDistance = 0.0;
};

TMetronome::TransportView TMetronome::viewTransport()
{
    // Static and without the device lock: onEvent calls it before locking, because the conversions
    // and the transport device's methods are outside calls.
    TGTransport& transport = gTransport();
    TransportView view;
    view.punchedIn = transport.isPunchedIn();
    view.punchInOn = transport.isPunchInOn();
    view.punchOutOn = transport.isPunchOutOn();
    view.insideCycle = transport.isInsideCycle();
    view.position = transport.getPositionSeconds();
    view.punchInTime = transport.getPunchInTime().convertInto(gSecondsDomain);
    view.punchOutTime = transport.getPunchOutTime().convertInto(gSecondsDomain);
    view.left = transport.getLeftLocator().convertInto(gSecondsDomain);
    view.right = transport.getRightLocator().convertInto(gSecondsDomain);
    view.locatorDistance = transport.getLocatorDistance();
    if (MTransportDeviceHook* device = transportDevice()) {
        view.prePostOn = device->isPrePostRollOn();
        view.preroll = device->getPrerollTime().convertInto(gSecondsDomain);
        view.postroll = device->getPostrollTime().convertInto(gSecondsDomain);
    }
    return view;
}

namespace {

// The text of a string object stored under the key, as a native (UTF-8) path; empty when
// there is none.
std::string storedPath(PStudio* studio, const char* section, const char* key)
{
    // A missing studio and a missing object end the same way, with an empty path, which
    // isReadableFile then rejects.
    CmObject* object = studio ? studio->getDefaultObject(section, key) : nullptr;
    // The class is checked by name before the static_cast below, which does no check of its own.
    if (!object || !object->isA("CmString"))
        return {};
    const CmStr text(static_cast<CmString*>(object)->text());
    std::string native;
    // If the text cannot be converted, its bytes are taken as they are, so the path may still name
    // a file.
    if (!nativetext::toUtf8(text, native))
        native.assign(text.text(), size_t(text.length()));
    return native;
}

bool isReadableFile(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// The engine's click: the two custom sounds with their levels when the user chose them and
// both can be read, else the built-in sounds at full level; then the click level.
void setUpEngineClick(const char* section, int32_t beepVolume)
{
    // The values set here stand when the studio is missing or a key is absent. Volumes are clamped
    // to 0..32767 on their way to the engine, so a stored 40000 becomes 32767 and -5 becomes 0.
    PStudio* studio = PStudio::getStudio();
    int32_t custom = 0;
    int32_t highVolume = 16383;
    int32_t lowVolume = 16383;
    std::string high, low;
    if (studio) {
        studio->getDefaultValue(section, "CustomClick", custom);
        studio->getDefaultValue(section, "HighSoundVolume", highVolume);
        studio->getDefaultValue(section, "LowSoundVolume", lowVolume);
        high = storedPath(studio, section, "HighSound");
        low = storedPath(studio, section, "LowSound");
    }
    AEngineInterface* engine = AEngineInterface::instance();
    // Both sounds or neither: one unreadable file brings back the built-in pair, so the two clicks
    // come from the same set.
    if (custom == 1 && isReadableFile(high) && isReadableFile(low))
        engine->engineSetupClick(high.c_str(), low.c_str(), std::clamp(highVolume, 0, 32767),
                                 std::clamp(lowVolume, 0, 32767));
    else
        engine->engineSetupClick(nullptr, nullptr, 32767, 32767);
    engine->engineSetClickLevel(std::clamp(beepVolume, 0, 32767));
}

} // namespace

// --- Creation --------------------------------------------------------------------------------

TMetronome::TMetronome() : PMidiDevice(kDeviceName)
{
    addOutput(new PMidiOutput(this, kOutputName), false);
    // A denominator of 0 marks a metronome that has not been located yet. startLocked tests for it
    // and locates before it computes the first click time.
    barRecord_.numerator = 0;
    barRecord_.denominator = 0;
    TGTransport& transport = gTransport();
    // Kept in the musical domain, so its value is in ticks. The grid arithmetic in locateTo and
    // stepLocked relies on that.
    clickPosition_ = TTime(transport.getMusicalDomain(), 0.0);
    setSignatureMap(transport.getSignatureMap());
    transport_ = &transport;
    transport.addDependent(this);
}

TMetronome::TMetronome(const TMetronome& other) : PMidiDevice(other), TTransportClient(), TEventReceiver()
{
    // Guards the source while its fields are read. The new object needs no lock of its own, since
    // no other thread knows it yet.
    Hold hold(other.lock_);
    // Its ports are new and unconnected: the copy starts inactive, so that deactivating it
    // never takes the metronome away from the transport device.
    on_ = other.on_;
    clickPosition_ = other.clickPosition_;
    barRecord_ = other.barRecord_;
    // Goes through the setter so that the copy gets its own reference, which its destructor gives
    // back. clockRegistration_ is left null on purpose: the callback belongs to the source, and
    // the copy must not remove it.
    setSignatureMap(other.signatureMap_);
    settings_ = other.settings_;
    cycleOffset_ = other.cycleOffset_;
    lookAhead_ = other.lookAhead_;
    nextClickTime_ = other.nextClickTime_;
    state_ = other.state_;
    flags_ = other.flags_;
    nextCountInClick_ = other.nextCountInClick_;
    countInEnd_ = other.countInEnd_;
    countBaseTicks_ = other.countBaseTicks_;
    countInBarTicks_ = other.countInBarTicks_;
    countInTick_ = other.countInTick_;
    countInClickTicks_ = other.countInClickTicks_;
    countInClickSeconds_ = other.countInClickSeconds_;
    recordPosition_ = other.recordPosition_;
    countInFirstClick_ = other.countInFirstClick_;
    countInSongStart_ = other.countInSongStart_;
    // The client base is default-constructed and its state is atomic, so the value is carried over
    // by hand.
    TTransportClient::state.store(other.TTransportClient::state.load());
    transport_ = other.transport_;
    if (transport_)
        transport_->addDependent(this);
}

TMetronome::~TMetronome()
{
    // compare_exchange_strong writes the current value into its first argument when it fails, so
    // it gets a local variable. The pointer is cleared just when it names this object; destroying
    // a copy leaves the real metronome registered.
    TMetronome* self = this;
    gMetronome.compare_exchange_strong(self, nullptr);
    if (transport_) {
        // Released while still clicking: the transport must not call it again.
        if (clockRegistration_) {
            transport_->removeTimedCallback(clockRegistration_);
            transport_->removeClient(this);
        }
        transport_->removeDependent(this);
    }
    Hold hold(lock_);
    setSignatureMap(nullptr);
}

// The acquire pairs with the release store in createMetronome, so a thread that sees the pointer
// also sees the finished object.
TMetronome* TMetronome::getMetronome() { return gMetronome.load(std::memory_order_acquire); }

bool createMetronome()
{
    auto* metronome = new TMetronome();
    PStudio* studio = PStudio::getStudio();
    if (!studio) {
        // Without a studio the object is given up before it is published, so getMetronome still
        // answers null. The hook reports success all the same.
        metronome->release();
        return true;
    }
    // Stored before addDevice, so that code run while the device is being added can already find
    // it through getMetronome.
    gMetronome.store(metronome, std::memory_order_release);
    studio->addDevice(metronome, TMetronome::kDeviceFlags);
    return true;
}

// --- Device ----------------------------------------------------------------------------------

bool TMetronome::activatePorts()
{
    // The lock is taken in short pieces, because startClicking takes it again and a std::mutex
    // must not be locked twice by one thread.
    bool wasOn = false;
    {
        Hold hold(lock_);
        if (active_)
            return true;
        // Activation begins idle, whatever state was left over or copied from another metronome.
        state_ = kIdle;
        wasOn = on_ != 0;
    }
    if (wasOn)
        startClicking();
    {
        Hold hold(lock_);
        // Must be set before the transport device is told, since answer() acts on "Activate" just
        // while active_ is set. If clicking was resumed above, on_ is already 1 and the same
        // message does not start it a second time.
        active_ = 1;
    }
    // The transport device answers at once with its switch: "Activate" or "Deactivate".
    if (MTransportDeviceHook* device = transportDevice())
        device->setMetronomeOn(this);
    return true;
}

bool TMetronome::deactivatePorts(bool)
{
    bool wasOn = false;
    {
        Hold hold(lock_);
        if (!active_)
            return true;
        wasOn = on_ != 0;
    }
    // Clicking stops while the device still counts as active. stopClicking takes the lock itself,
    // hence the copied flag.
    if (wasOn)
        stopClicking();
    if (MTransportDeviceHook* device = transportDevice())
        device->setMetronomeOn(nullptr);
    Hold hold(lock_);
    // Gives back the reference to the map. startClicking, countIn and update fetch the transport's
    // current map again.
    setSignatureMap(nullptr);
    // `on` stays, so that the next activation resumes clicking.
    active_ = 0;
    return true;
}

bool TMetronome::reset(bool flag)
{
    // The flag is just passed on. Deactivating keeps on_, so a clicking metronome clicks again
    // afterwards, with its settings read again in startClicking. One that was inactive ends up
    // active.
    deactivatePorts(flag);
    activatePorts();
    return true;
}

int32_t TMetronome::answer(FMessage* message)
{
    if (message->is("Activate")) {
        bool startNow = false;
        {
            // Testing and setting on_ under one lock means that two "Activate" messages cannot
            // both start clicking. While inactive the message changes nothing, though it still
            // answers 1.
            Hold hold(lock_);
            if (active_ && !on_) {
                on_ = 1;
                startNow = true;
            }
        }
        if (startNow)
            startClicking();
        return 1;
    }
    if (message->is("Deactivate")) {
        bool stopNow = false;
        {
            Hold hold(lock_);
            stopNow = active_ && on_;
            // Cleared even while inactive, so that the next activation does not resume clicking by
            // itself.
            on_ = 0;
        }
        if (stopNow)
            stopClicking();
        return 1;
    }
    if (message->is("CountIn")) {
        countIn();
        return 1;
    }
    if (message->is("CountInStop")) {
        countInStop();
        return 1;
    }
    if (message->is("IsPrecountActive")) {
        Hold hold(lock_);
        // "No" is -1 and not 0, because handleMessage reports 0 as not handled.
        return settings_.precount ? 1 : -1;
    }
    if (message->is("WillRecord")) {
        Hold hold(lock_);
        // Lets clicks handed out before the punch-in count as recording clicks. stepLocked clears
        // the flag once the transport is punched in.
        flags_ |= kRecordPending;
        return 0;
    }
    return 0;
}

bool TMetronome::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // The answer alone cannot tell an unknown message from "WillRecord", since both give 0. The
    // names are therefore compared again, and an unknown message is left without a result
    // attribute.
    const bool known = message->is("Activate") || message->is("Deactivate") || message->is("CountIn") ||
                       message->is("CountInStop") || message->is("IsPrecountActive") || message->is("WillRecord");
    const int32_t result = answer(message);
    if (known)
        message->setInt(kResultAttribute, result);
    return result != 0;
}

void TMetronome::update(CmObject* sender, int32_t hint)
{
    // Once transport_ is null no sender passes this test, so late notifications have no effect.
    if (!transport_ || sender != transport_)
        return;
    if (hint == 2) {
        // The transport goes; its dependency list goes with it.
        transport_ = nullptr;
        return;
    }
    if (hint != 1)
        return;
    TGTransport& transport = *transport_;
    TSignatureMap* map = transport.getSignatureMap();
    {
        // The lock is held just for the comparison. The transport is then asked for its domain and
        // position without it, and the lock is taken again to store them.
        Hold hold(lock_);
        if (map == signatureMap_)
            return;
    }
    const TTimeDomain musical = transport.getMusicalDomain();
    const TTime position = transport.getPosition();
    Hold hold(lock_);
    setSignatureMap(map);
    // The domain is changed before locating, so that the new position is expressed in ticks of the
    // current musical domain.
    clickPosition_.setDomain(musical);
    if (!isDrivenFromOutside())
        locateLocked(position);
}

// --- Switching -------------------------------------------------------------------------------

TMetronome::Settings TMetronome::readSettings() const
{
    // Begins with the values in use. With no studio, or for a key that is not stored, the earlier
    // value therefore survives.
    Settings s;
    {
        Hold hold(lock_);
        s = settings_;
    }
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return s;
    // The stored section carries the device's own name, so a metronome under another name reads
    // another section.
    const CmStr section(FNode::getName());
    const char* name = section.text();
    // Ties stored keys to fields through member pointers; a new setting needs a field in Settings
    // and a line here.
    const struct {
        const char* key;
        int32_t Settings::*field;
    } keys[] = {
        {"MidiClick", &Settings::midiClick},       {"Channel", &Settings::channel},
        {"HighNote", &Settings::highNote},         {"HighVelocity", &Settings::highVelocity},
        {"LowNote", &Settings::lowNote},           {"LowVelocity", &Settings::lowVelocity},
        {"AudioClick", &Settings::audioClick},     {"BeepVolume", &Settings::beepVolume},
        {"Precount", &Settings::precount},         {"PrecountBars", &Settings::precountBars},
        {"UseSignature", &Settings::useSignature}, {"SignatureN", &Settings::signatureN},
        {"SignatureD", &Settings::signatureD},     {"UseCountBase", &Settings::useCountBase},
        {"CountBaseN", &Settings::countBaseN},     {"CountBaseD", &Settings::countBaseD},
        {"InPlay", &Settings::inPlay},             {"InRecord", &Settings::inRecord},
    };
    // An absent key keeps the field as it is.
    for (const auto& entry : keys)
        studio->getDefaultValue(name, entry.key, s.*entry.field);
    return s;
}

bool TMetronome::startClicking()
{
    // The base class is named explicitly: an unqualified call would go to this class's
    // activatePorts, which itself calls startClicking.
    PMidiDevice::activatePorts();
    // Settings, count base and map are gathered first and stored together below, so a clock step
    // sees either the old set or the new one.
    const Settings settings = readSettings();
    const int32_t countBase = countBaseTicksFor(settings.countBaseN, settings.countBaseD);
    TGTransport& transport = gTransport();
    transport.addClient(this);
    TTimedCallback* registration = transport.addTimedCallback(this, kClockCallbackId, kClockPeriod, true, true);
    // How long before its sound a click is handed out. The margin of 0.05 s covers two clock
    // periods of 0.02 s, so a step that comes one period late still meets the transport's latency.
    const double lookAhead = transport.getLatency() + kLookAheadMargin;
    TSignatureMap* map = transport.getSignatureMap();
    {
        Hold hold(lock_);
        settings_ = settings;
        countBaseTicks_ = countBase;
        clockRegistration_ = registration;
        lookAhead_ = lookAhead;
        setSignatureMap(map);
    }
    if (settings.audioClick) {
        const CmStr section(FNode::getName());
        setUpEngineClick(section.text(), settings.beepVolume);
    }
    const TTime position = transport.getPosition();
    const double cycleOffset = transport.getCycleCount() * transport.getCycleLength();
    // Tells a transport that is about to start from one that is not. In the first case the coming
    // start is prepared here, and the first click goes out from this call.
    const bool starting = transport.getPendingCommand() == TGTransport::kPendingStart;
    bool runFirstStep = false;
    double firstStep = 0.0;
    {
        Hold hold(lock_);
        // Stored even while driven from outside, when locateLocked is skipped, so that a count-in
        // still knows where to record.
        recordPosition_.setTime(position);
        TTime from(gSecondsDomain, position.convertInto(gSecondsDomain));
        cycleOffset_ = cycleOffset;
        if (!isDrivenFromOutside()) {
            // A beat inside the lead time could no longer be handed out early enough, so the
            // search begins after it. At 120 beats a minute, position 10.0 s and a look-ahead of
            // 0.06 s, it begins at 10.06 s and finds the beat at 10.5 s.
            if (starting)
                from.setValue(from.getValue() + lookAhead_);
            locateLocked(from);
            if (starting) {
                // Raised just around startLocked, to keep it from clearing the cycle offset stored
                // above. An ordinary start counts its cycles from 0.
                flags_ |= kStartingFromActivation;
                firstStep = startLocked();
                flags_ &= ~kStartingFromActivation;
                runFirstStep = true;
            }
        }
    }
    // onEvent takes the lock itself, so it has to run after the block above has released it.
    if (runFirstStep)
        onEvent(kClockCallbackId, firstStep);
    return true;
}

bool TMetronome::stopClicking()
{
    // Puts a running metronome to idle and empties the engine's click queue. It leaves a count-in
    // alone, which is why that state is dealt with separately below.
    stop();
    TTimedCallback* registration = nullptr;
    {
        Hold hold(lock_);
        // Taken out under the lock before it is removed. onEvent parks the callback under the same
        // lock, so it finds either a live registration or null.
        registration = clockRegistration_;
        clockRegistration_ = nullptr;
        // A count-in lives on the clock step that goes now: left counting in, it would end
        // long after its time once clicking resumed, and start recording from the past.
        if (state_ == kCountingIn)
            state_ = kIdle;
    }
    TGTransport& transport = gTransport();
    if (registration)
        transport.removeTimedCallback(registration);
    transport.removeClient(this);
    PMidiDevice::deactivatePorts(false);
    return true;
}

void TMetronome::setSignatureMap(TSignatureMap* map)
{
    // The same map needs no change of references. Otherwise the new one is held before the old one
    // is let go; null just gives up the reference.
    if (map == signatureMap_)
        return;
    if (map)
        map->addRef();
    if (signatureMap_)
        signatureMap_->release();
    signatureMap_ = map;
}

// --- Positions -------------------------------------------------------------------------------

bool TMetronome::isDrivenFromOutside() const
{
    // Reads an atomic, so it may be called with or without the device lock. While it is true,
    // start, stop, locate and the clock step do nothing, and the first three still report success.
    return TTransportClient::state.load(std::memory_order_acquire) == TTransport::kDrivenFromOutside;
}

void TMetronome::convertClickPosition()
{
    // Brings the bar record in line with the click position, and so has to follow each change of
    // it. Without a map the old record stays.
    if (signatureMap_)
        signatureMap_->getBarPosition(truncateToInt32(clickPosition_.getValue()), barRecord_);
}

// 1920 / denominator; a denominator of 0 (or one that gives no whole tick) counts as a
// quarter note.
int32_t TMetronome::beatTicks() const { return signatureLengths(1, barRecord_.denominator).beat; }

int32_t TMetronome::clickIntervalLocked() const
{
    // A count base of 0 ticks must give way to the beat here, because locateTo divides by this
    // interval.
    return settings_.useCountBase && countBaseTicks_ > 0 ? countBaseTicks_ : beatTicks();
}

double TMetronome::clickSeconds() const { return clickPosition_.convertInto(gSecondsDomain); }

void TMetronome::locateLocked(const TTime& time)
{
    // During a pending start the offset has just been worked out by startClicking and must
    // survive. Other locates begin a new count of cycles.
    if (gTransport().getPendingCommand() != TGTransport::kPendingStart)
        cycleOffset_ = 0.0;
    locateTo(time);
}

void TMetronome::locateTo(const TTime& time)
{
    // Moves the click and the record position together, then rounds just the click up to the grid.
    // The record position stays exactly where the song was located.
    clickPosition_.setTime(time);
    recordPosition_.setTime(time);
    if (!signatureMap_)
        return;
    convertClickPosition();
    // The distance from the bar start in ticks. At beat 1 (counted from 0), tick 100 in 4/4 it is
    // 480 + 100 = 580; with an interval of 480, k is 1 with 100 left over, so it becomes 2 and the
    // click goes to bar start + 960.
    const int64_t offset = int64_t{barRecord_.beat} * beatTicks() + barRecord_.tick;
    const int64_t interval = clickIntervalLocked();
    // The first multiple of the interval, counted from the bar start, at or after it.
    int64_t k = offset / interval;
    if (offset - k * interval > 0)
        ++k;
    clickPosition_.setValue(double(barRecord_.barStart) + double(k) * double(interval));
    // Needed a second time because rounding up can cross the bar line: from beat 3, tick 1 the
    // click moves to the next bar, and its accent depends on the new record.
    convertClickPosition();
}

// --- Transport client ------------------------------------------------------------------------

double TMetronome::startLocked()
{
    TGTransport& transport = gTransport();
    // Read again at each start, as the latency may have changed since clicking was switched on.
    lookAhead_ = transport.getLatency() + kLookAheadMargin;
    if (barRecord_.denominator == 0)
        locateLocked(TTime(gSecondsDomain, transport.getPositionSeconds() + lookAhead_));
    if (!(flags_ & kStartingFromActivation))
        cycleOffset_ = 0.0;
    nextClickTime_ = cycleOffset_ + transport.toClockSeconds(clickSeconds());
    // From here the clock steps hand out song clicks. The caller passes the returned time to
    // onEvent as the present, which lies past the look-ahead limit and makes the first click due
    // at once.
    state_ = kRunning;
    return nextClickTime_;
}

bool TMetronome::start()
{
    if (isDrivenFromOutside())
        return true;
    double first = 0.0;
    {
        // The lock ends before onEvent, which takes it again.
        Hold hold(lock_);
        first = startLocked();
    }
    // The first click is handed out at once.
    onEvent(kClockCallbackId, first);
    return true;
}

bool TMetronome::stop()
{
    if (isDrivenFromOutside())
        return true;
    {
        Hold hold(lock_);
        // The transport stands still during a count-in, so a stop must not end it. countInStop and
        // stopClicking do that.
        if (state_ == kCountingIn)
            return true;
        state_ = kIdle;
    }
    // Drops every song click the engine still holds.
    AEngineInterface::instance()->engineTriggerClick(-1, 0);
    return true;
}

bool TMetronome::locate(const TTime& position)
{
    if (isDrivenFromOutside())
        return true;
    Hold hold(lock_);
    locateLocked(position);
    return true;
}

// --- The clock step --------------------------------------------------------------------------

void TMetronome::onEvent(int32_t, double now)
{
    if (isDrivenFromOutside())
        return;
    const TransportView view = viewTransport();
    Step step;
    Settings settings;
    {
        // Parking comes before the test of on_, so the clock also rests for a metronome that is
        // switched off. The registration is checked because stopClicking may already have taken
        // it.
        Hold hold(lock_);
        // Neither counting in nor clicking: no step is needed while the transport is
        // stopped, so the clock rests until a count-in wakes it or the transport starts.
        if (state_ != kCountingIn && state_ != kRunning && clockRegistration_)
            gTransport().parkTimedCallback(clockRegistration_);
        if (!on_)
            return;
        // Copied so that perform can sound the clicks without the lock and with the values this
        // step was decided on.
        settings = settings_;
        stepLocked(now, view, step);
    }
    perform(step, settings);
}

void TMetronome::stepLocked(double now, const TransportView& view, Step& step)
{
    // The end is tested before the next click, because both can fall on the same time. Two bars of
    // 4/4 at 120 last 4 s: clicks come at 0 to 3.5 s, and at 4 s recording starts instead of a
    // ninth count-in click.
    if (state_ == kCountingIn) {
        if (now > countInEnd_ - lookAhead_) {
            // Recording starts at the record position when the count-in ends.
            flags_ |= kRecordPending;
            step.endCountIn = true;
            step.countInEnd = countInEnd_;
            step.recordSeconds = recordPosition_.convertInto(gSecondsDomain);
            state_ = kCountInDone;
        } else if (now > nextCountInClick_ - lookAhead_) {
            step.countInClick = playCountInClick();
        }
    }
    // At most one song click is decided per step. Ending the count-in leaves the state at done, so
    // song clicks wait for the transport to start.
    if (state_ != kRunning || !(now > nextClickTime_ - lookAhead_))
        return;
    // Song time without the cycle offset, so that it can be compared with the punch times and the
    // right locator.
    const double seconds = clickSeconds();
    // A click handed out before the punch-in that sounds at or after it belongs to the
    // recording.
    if (flags_ & kRecordPending) {
        if (view.punchedIn)
            flags_ &= ~kRecordPending;
    } else if (!view.punchedIn && (view.punchInOn || (view.prePostOn && view.preroll > 0.0))) {
        // With a punch-in at 8.0 s, the click for 8.0 s is decided at about 7.95 s, when the
        // transport is not yet punched in. The flag makes inRecord govern it and not inPlay.
        if (view.position < view.punchInTime && seconds >= view.punchInTime)
            flags_ |= kRecordPending;
    }
    // And one handed out before the punch-out that sounds at or after it no longer does.
    if ((flags_ & kPastPunchOut) && !view.punchedIn) {
        flags_ &= ~kPastPunchOut;
    } else if (view.punchedIn && view.punchOutOn && view.prePostOn && view.postroll > 0.0) {
        if (view.position < view.punchOutTime && seconds >= view.punchOutTime)
            flags_ |= kPastPunchOut;
    }
    // The two flags correct what the transport reports now to what will hold when the click
    // sounds.
    const bool recording = (view.punchedIn && !(flags_ & kPastPunchOut)) || (!view.punchedIn && (flags_ & kRecordPending));
    if ((settings_.inPlay && !recording) || (settings_.inRecord && recording)) {
        step.songClick.due = true;
        // Play time, which runs on through repeated cycles while song time jumps back. It is not
        // clock time, hence the flag below.
        step.songClick.time = cycleOffset_ + seconds;
        step.songClick.accent = barRecord_.beat == 0 && barRecord_.tick == 0;
        step.songClick.timeIsClock = false;
    }
    // Moves on from the click just dealt with, even if the settings kept it silent. The interval
    // comes from the old bar record. A count base is not restarted at the bar line: 720 ticks in
    // 4/4 meet a bar start, and so an accent, once in 5760 ticks or three bars.
    clickPosition_.setValue(clickPosition_.getValue() + clickIntervalLocked());
    convertClickPosition();
    // A click on the right locator belongs to the next pass. In a cycle from 4 to 8 s, the click
    // at 8.0 s becomes the one at 4.0 s and the offset grows by 4, so its play time is still 8.0
    // s. locateTo is used because locateLocked could clear the passes counted so far.
    if (view.insideCycle && clickSeconds() >= view.right) {
        locateTo(TTime(gSecondsDomain, view.left));
        cycleOffset_ += view.locatorDistance;
    }
    nextClickTime_ = gTransport().toClockSeconds(cycleOffset_ + clickSeconds());
}

TMetronome::Click TMetronome::playCountInClick()
{
    // Answers the click that is due and then moves the count-in on to the following one, so the
    // accent must be read before the tick changes.
    Click click;
    click.due = true;
    click.time = nextCountInClick_;
    click.accent = countInTick_ == 0;
    click.timeIsClock = true;
    nextCountInClick_ += countInClickSeconds_;
    countInTick_ += countInClickTicks_;
    // Wraps within the bar and keeps the remainder: with 720 ticks in a bar of 1920 the ticks run
    // 0, 720, 1440, 240, and just tick 0 is accented.
    if (countInTick_ >= countInBarTicks_)
        countInTick_ %= countInBarTicks_;
    return click;
}

void TMetronome::perform(const Step& step, const Settings& settings)
{
    // Runs without the lock, since starting the recording can bring the transport back into
    // start(), which takes it. The end of the count-in is tied to the record position before
    // recording starts.
    if (step.endCountIn) {
        TGTransport& transport = gTransport();
        transport.syncLocate(step.countInEnd, TTime(gSecondsDomain, step.recordSeconds));
        transport.recordStart();
    }
    if (step.countInClick.due)
        playClick(step.countInClick, settings);
    if (step.songClick.due)
        playClick(step.songClick, settings);
}

void TMetronome::playClick(const Click& click, const Settings& settings)
{
    TGTransport& transport = gTransport();
    // MIDI events are stamped in clock time, so a song click is converted; a count-in click
    // already has clock time.
    const double t = click.timeIsClock ? click.time : transport.toClockSeconds(click.time);
    if (settings.midiClick) {
        if (PPort* output = getOutput(0)) {
            // 0x90 is the MIDI note-on status and its low four bits are the channel: 9 gives 0x99.
            // Note and velocity are masked to seven bits, so a stored 200 becomes 72.
            const uint8_t status = uint8_t(0x90 | (settings.channel & 0x0F));
            const int32_t note = click.accent ? settings.highNote : settings.lowNote;
            const int32_t velocity = click.accent ? settings.highVelocity : settings.lowVelocity;
            auto* event = new PMidiEvent(status, uint8_t(note & 0x7F), uint8_t(velocity & 0x7F));
            event->setTime(t);
            event->setEnd(t + kNoteLength);
            output->sendEvent(event);
            // Gives up the reference held since creation; the event is not used here after
            // sending.
            event->release();
        }
    }
    if (settings.audioClick) {
        AEngineInterface* engine = AEngineInterface::instance();
        const int32_t sound = click.accent ? 0 : 1;
        if (click.timeIsClock) {
            // A count-in click has no play time, because the song stands still. Its clock time is
            // passed in nanoseconds and turned into samples by the engine.
            engine->engineTriggerAccentClick(sound, truncateToInt32(engine->engineHostTimeToSamples(t * 1e9)));
        } else {
            // From the play time the click was computed from: through the clock and back, a
            // beat on a whole sample would land one sample early.
            engine->engineTriggerClick(sound, playTimeToSample(click.time, engine->engineGetSampleRate()));
        }
    }
}

// --- Counting in -----------------------------------------------------------------------------

void TMetronome::countIn()
{
    TGTransport& transport = gTransport();
    bool precount = false;
    double recordSeconds = 0.0;
    {
        // The record position is read together with the setting, so both branches work from one
        // consistent state.
        Hold hold(lock_);
        precount = settings_.precount != 0;
        recordSeconds = recordPosition_.convertInto(gSecondsDomain);
        // Set before the transport hears of it: its start must find the state done.
        if (!precount)
            state_ = kCountInDone;
    }
    if (!precount) {
        // Recording starts one lead time from now at the record position; no clicks.
        transport.syncLocate(transport.getCurrentTimeSeconds() + transport.getLatency(),
                             TTime(gSecondsDomain, recordSeconds));
        transport.recordStart();
        return;
    }
    // The transport is asked for everything before the lock is taken, and the first click is
    // sounded after it is released.
    TSignatureMap* map = transport.getSignatureMap();
    const TTimeDomain musical = transport.getMusicalDomain();
    const double lookAhead = transport.getLatency() + kLookAheadMargin;
    const double now = transport.getCurrentTimeSeconds();
    TTempoMap* tempo = transport.getTempoMap();
    Step step;
    Settings settings;
    TTimedCallback* registration = nullptr;
    {
        Hold hold(lock_);
        setSignatureMap(map);
        clickPosition_.setDomain(musical);
        lookAhead_ = lookAhead;
        // The first click is worked out here and sounded at once by perform; the clock steps take
        // over from the second.
        step.countInClick = countInLocked(now, tempo, musical);
        settings = settings_;
        registration = clockRegistration_;
    }
    // The count-in's steps run on the clock, which may rest while the transport is stopped.
    transport.wakeTimedCallback(registration);
    perform(step, settings);
}

TMetronome::Click TMetronome::countInLocked(double now, TTempoMap* tempo, const TTimeDomain& musical)
{
    const double recordSeconds = recordPosition_.convertInto(gSecondsDomain);
    // One tempo, that at the record position, serves the whole count-in, so later tempo changes do
    // not affect its spacing.
    const double bpm = usableTempo(tempo ? tempo->getTempoAtSeconds(recordSeconds) : kFallbackTempo);
    int32_t numerator = settings_.signatureN;
    int32_t denominator = settings_.signatureD;
    // Unless the user fixed a signature, the count-in takes the one in force where recording will
    // begin.
    if (!settings_.useSignature) {
        TBarPosition at;
        if (signatureMap_)
            signatureMap_->getBarPosition(truncateToInt32(recordPosition_.convertInto(musical)), at);
        numerator = at.numerator;
        denominator = at.denominator;
    }
    // A bar of no beats cannot be counted in.
    if (numerator < 1)
        numerator = 1;
    const TSignatureLengths lengths = signatureLengths(numerator, denominator);
    // Tempo counts quarter notes of 480 ticks. At 120, a beat in 4/4 lasts 60 x 1 / 120 = 0.5 s
    // and one in 6/8, with 240 ticks, 0.25 s.
    const double secondsPerBeat = 60.0 * (lengths.beat / 480.0) / bpm;
    countInBarTicks_ = lengths.bar;
    countInTick_ = 0;
    if (settings_.useCountBase && countBaseTicks_ > 0) {
        countInClickTicks_ = countBaseTicks_;
        countInClickSeconds_ = 60.0 * (countBaseTicks_ / 480.0) / bpm;
    } else {
        countInClickTicks_ = lengths.beat;
        countInClickSeconds_ = secondsPerBeat;
    }
    // The first click lies one look-ahead from now, so it too is handed out with its full lead
    // time.
    nextCountInClick_ = countInFirstClick_ = now + lookAhead_;
    // The length counts the signature's beats whatever the count base.
    const double length = settings_.precountBars * numerator * secondsPerBeat;
    countInEnd_ = countInFirstClick_ + length;
    // Where the first click would lie in the song if it were rolling. It can be negative:
    // recording at 1 s after a 4 s count-in gives -3 s.
    countInSongStart_ = recordSeconds - length;
    // Has to follow the fields set above, which it reads and moves on.
    const Click first = playCountInClick();
    state_ = kCountingIn;
    return first;
}

void TMetronome::countInStop()
{
    {
        // The state changes before the transport is called, so a clock step in between cannot end
        // the count-in and start recording.
        Hold hold(lock_);
        state_ = kIdle;
    }
    gTransport().recordStop();
}

bool TMetronome::getCountInInfo(double& songStart, double& firstClickTime, double& recordStart) const
{
    // The three values are written in either case; when the answer is false the first two come
    // from the last count-in, or are 0 if there was none.
    Hold hold(lock_);
    songStart = countInSongStart_;
    firstClickTime = countInFirstClick_;
    recordStart = recordPosition_.convertInto(gSecondsDomain);
    return state_ == kCountingIn;
}

// --- State -----------------------------------------------------------------------------------

bool TMetronome::isOn() const
{
    // This and the getters after it copy one value under the lock. Two calls in a row may
    // therefore straddle a clock step and need not fit together.
    Hold hold(lock_);
    return on_ != 0;
}

bool TMetronome::isActive() const
{
    Hold hold(lock_);
    return active_ != 0;
}

int32_t TMetronome::getState() const
{
    Hold hold(lock_);
    return state_;
}

int16_t TMetronome::getFlags() const
{
    Hold hold(lock_);
    return flags_;
}

TMetronome::Settings TMetronome::getSettings() const
{
    Hold hold(lock_);
    return settings_;
}

double TMetronome::getLookAhead() const
{
    Hold hold(lock_);
    return lookAhead_;
}

double TMetronome::getNextClickTime() const
{
    Hold hold(lock_);
    // Clock seconds, unlike the click position, which is in ticks.
    return nextClickTime_;
}

double TMetronome::getCycleOffset() const
{
    Hold hold(lock_);
    return cycleOffset_;
}

double TMetronome::getClickPositionTicks() const
{
    Hold hold(lock_);
    return clickPosition_.getValue();
}

TBarPosition TMetronome::getBarRecord() const
{
    Hold hold(lock_);
    // Its denominator is 0 as long as no position has been looked up in a signature map.
    return barRecord_;
}

int32_t TMetronome::getClickInterval() const
{
    Hold hold(lock_);
    return clickIntervalLocked();
}

// --- Registration ----------------------------------------------------------------------------

void registerMetronomeClasses()
{
    registerClass<TMetronome>(PMidiDevice::classRecord(), &createDefaultInstance<TMetronome>);
}

// A function-local static is constructed once, so calling this again does not create a second
// hook.
void registerMetronomeHooks() { static FInitializer start(&createMetronome, "TMetronome", nullptr, FHookScope::kProgram); }

} // namespace lumetra
