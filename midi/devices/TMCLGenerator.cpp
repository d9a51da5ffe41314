/*
 * Keeps the tick position of the next MIDI clock and, on each pass from the transport, turns the
 * ticks that fall due within a short window into stamped clock messages. A locate rounds that
 * position and sends it as Song Position; start then sends Start or Continue from it with the
 * first clocks, and later passes carry on where the last one ended. Stop withdraws what is still
 * queued. The position and the last clock's stamp are shared under one mutex.
 */
#include "midi/devices/TMCLGenerator.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"

namespace lumetra {

namespace {
constexpr uint8_t kClock = 0xF8;
constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kContinue = 0xFB;
constexpr uint8_t kStop = 0xFC;
constexpr uint8_t kSongPosition = 0xF2;
// A guard against a time map that does not advance: far more clocks than any tempo puts
// into one window.
constexpr int32_t kMaxClocksPerPass = 4096;

// A plain byte, because the preference is given its address; the accessors here reach it through
// atomic_ref.
uint8_t gStartAlways = 0;

// Gate for start, stop, locate and the passes: while it holds they send nothing, and the three
// commands still report success.
bool drivenFromOutside(const TTransportClient& client)
{
    return client.state.load(std::memory_order_acquire) == TTransport::kDrivenFromOutside;
}
} // namespace

bool TMCLGenerator::isStartAlways() { return std::atomic_ref<uint8_t>(gStartAlways).load(std::memory_order_relaxed) != 0; }

void TMCLGenerator::setStartAlways(bool on)
{
    std::atomic_ref<uint8_t>(gStartAlways).store(on ? 1 : 0, std::memory_order_relaxed);
}

uint8_t* TMCLGenerator::startAlwaysFlag() { return &gStartAlways; }

TMCLGenerator::TMCLGenerator() : PMidiDevice(kName), output_(new PMidiOutput(this, kOutputName))
{
    addOutput(output_, false);
}

TMCLGenerator::~TMCLGenerator()
{
    if (enabled_) {
        gTransport().removeTimedCallback(clockCallback_);
        gTransport().removeClient(this);
    }
}

bool TMCLGenerator::isEnabled() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return enabled_;
}

double TMCLGenerator::getClockPosition() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return clockPosition_;
}

double TMCLGenerator::getLastClockTime() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lastClockTime_;
}

bool TMCLGenerator::activatePorts()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (enabled_)
            return true;
    }
    auto* pairs = dynamic_cast<CmContainer*>(FDefaultPool::getObject(kSection, kSendPortsKey, "CmContainer", 0));
    // Without configured ports the generator stays out of the transport, and that still counts as
    // success.
    if (!pairs || pairs->getCount() == 0)
        return true;
    PDevice::activatePorts();
    if (PStudio* studio = PStudio::getStudio())
        for (int32_t i = 0; i + 1 < pairs->getCount(); i += 2) {
            // Names come in pairs, device then port; a lone last name or a pair that is not found
            // is passed over, and the rest still connect.
            auto* deviceName = dynamic_cast<CmString*>(pairs->at(i));
            auto* portName = dynamic_cast<CmString*>(pairs->at(i + 1));
            PDevice* device = deviceName ? studio->findDeviceByName(deviceName->text()) : nullptr;
            if (PPort* port = device && portName ? device->findInput(portName->text()) : nullptr)
                output_->connect(port);
        }
    TGTransport& transport = gTransport();
    transport.addClient(this);
    TTimedCallback* callback = transport.addTimedCallback(this, kRunningPass, kSixteenth, false, false);
    std::lock_guard<std::mutex> hold(lock_);
    clockCallback_ = callback;
    enabled_ = true;
    return true;
}

bool TMCLGenerator::deactivatePorts(bool flag)
{
    TTimedCallback* callback = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!enabled_)
            return true;
        // Sent while the output is still wired, so that the Stop can reach the connected ports.
        sendStop();
        callback = clockCallback_;
        clockCallback_ = nullptr;
        enabled_ = false;
    }
    TGTransport& transport = gTransport();
    // The mutex is released before these calls, since the transport's own locks come first in the
    // locking order.
    transport.removeTimedCallback(callback);
    transport.removeClient(this);
    PMidiDevice::deactivatePorts(flag);
    return true;
}

// `time` is the clock time in seconds at which the message falls due; -1 means at once.
void TMCLGenerator::sendStatus(uint8_t status, double time, uint8_t data1, uint8_t data2)
{
    auto* event = new PMidiEvent(status, data1, data2);
    event->setTime(time);
    event->setSource(this); // so that a stop can withdraw the clocks queued ahead
    output_->sendEvent(event);
    event->release();
}

void TMCLGenerator::sendStop()
{
    if (!output_)
        return;
    // Clocks go out ahead of their time: those queued past the stop are withdrawn and Stop
    // goes out at once. Stamped after them it followed clocks a slave should not hear, a
    // relocate's Continue went out before it, and the sockets' own flush at a transport
    // stop dropped it with the clocks.
    output_->flushEvents(this);
    // -1 stands for no clock queued, so a Song Position sent next does not take the stamp of a
    // withdrawn clock.
    lastClockTime_ = -1.0;
    sendStatus(kStop, -1.0);
}

// Each tick goes through the tempo map on its own, so a tempo change inside a window shifts just
// the clocks behind it.
double TMCLGenerator::clockTimeOf(double ticks) const
{
    TGTransport& transport = gTransport();
    return transport.timeToClockSeconds(TTime(transport.getMusicalDomain(), ticks));
}

bool TMCLGenerator::start()
{
    if (drivenFromOutside(*this))
        return true;
    {
        std::lock_guard<std::mutex> hold(lock_);
        lastClockTime_ = -1.0;
    }
    // Called after the block above has released the mutex, because onEvent locks it again and
    // std::mutex is not recursive.
    onEvent(kStartPass, gTransport().getCurrentTimeSeconds());
    return true;
}

bool TMCLGenerator::stop()
{
    if (drivenFromOutside(*this))
        return true;
    std::lock_guard<std::mutex> hold(lock_);
    sendStop();
    return true;
}

bool TMCLGenerator::locate(const TTime& position)
{
    if (drivenFromOutside(*this))
        return true;
    TGTransport& transport = gTransport();
    double ticks = position.convertInto(transport.getMusicalDomain());
    TBarPosition bar;
    TSignatureMap* map = transport.getSignatureMap();
    // The finite and range checks must come before the cast to int32_t, which is undefined for a
    // value that type cannot hold.
    if (isStartAlways() && map && std::isfinite(ticks) && std::fabs(ticks) < 2147483647.0 &&
        map->getBarPosition(int32_t(ticks), bar)) {
        // From the start of the bar: Start is sent from there, so a position between
        // beats moves on to the next bar.
        ticks = bar.barStart + (bar.tick != 0 ? signatureLengths(bar.numerator, bar.denominator).bar : 0);
    } else if (const double rest = std::fmod(ticks, kSixteenth); rest != 0.0) {
        // Up to the next sixteenth, the finest step a song position can name: 2000 ticks leave a
        // rest of 80, so 40 are added and 2040 is sixteenth 17.
        ticks += kSixteenth - rest;
    }
    std::lock_guard<std::mutex> hold(lock_);
    clockPosition_ = ticks;
    if (output_) {
        const int32_t sixteenths = int32_t(clockPosition_ / kSixteenth);
        // Fourteen bits, low seven first: 15480 ticks are 129 sixteenths, sent as 1 and 1. The
        // last clock's stamp keeps the message from falling due ahead of clocks already queued.
        sendStatus(kSongPosition, lastClockTime_, uint8_t(sixteenths & 0x7F), uint8_t((sixteenths >> 7) & 0x7F));
    }
    return true;
}

void TMCLGenerator::onEvent(int32_t id, double)
{
    if (drivenFromOutside(*this))
        return;
    TGTransport& transport = gTransport();
    std::lock_guard<std::mutex> hold(lock_);
    if (!output_)
        return;
    // Start makes a follower begin at zero and Continue at its song position, so Start fits
    // position 0 alone unless the preference forces it. It bears the first clock's time and is
    // sent before that clock.
    if (id == kStartPass)
        sendStatus(clockPosition_ == 0.0 || isStartAlways() ? kStart : kContinue, clockTimeOf(clockPosition_));
    // One sixteenth at the tempo of the clock position plus 0.25 s: at 120 quarter notes a minute,
    // 0.125 + 0.25 = 0.375 s. The margin lets a pass come late without a gap in the clocks.
    const double window =
        transport.ticksToSeconds(clockPosition_ + kSixteenth) - transport.ticksToSeconds(clockPosition_) + kWindowMargin;
    for (int32_t sent = 0; sent < kMaxClocksPerPass; ++sent) {
        const double t = clockTimeOf(clockPosition_);
        if (t > transport.getCurrentTimeSeconds() + window)
            break;
        // Every clock on its tick: one stamped earlier than the rest would make a follower
        // hear uneven clocks.
        sendStatus(kClock, t);
        lastClockTime_ = t;
        // Six clocks of 20 ticks fill a sixteenth of 120. The position now names the first clock
        // not yet sent, which is where the next pass begins.
        clockPosition_ += kTicksPerClock;
    }
}

// --- Registration and start-up --------------------------------------------------------------

namespace {
UTranslatedString startAlwaysText{"Always Use MIDI Clock Start"};
UTranslatedString transportFolder{"Transport"};
} // namespace

bool startMidiClockGenerator()
{
    if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
        // The preference works on the flag byte itself; the section and key below name its stored
        // entry.
        auto* preference = new GPrefBoolValue(startAlwaysText.getText(), TMCLGenerator::startAlwaysFlag());
        preference->setKey(TMCLGenerator::kSection, TMCLGenerator::kStartAlwaysKey);
        const char* path[] = {transportFolder.getText(), nullptr};
        manager->addPreference(preference, path, nullptr);
    }
    if (PStudio* studio = PStudio::getStudio())
        studio->addDevice(new TMCLGenerator(), TMCLGenerator::kStudioFlags);
    return true;
}

void registerMidiClockClasses()
{
    registerClass<TMCLGenerator>(PMidiDevice::classRecord(), &createDefaultInstance<TMCLGenerator>);
}

// A function-local static, so the hook is set up at the first call only.
void registerMidiClockHooks() { static FInitializer start(&startMidiClockGenerator, "TMCLGenerator", nullptr, FHookScope::kProgram); }

} // namespace lumetra
