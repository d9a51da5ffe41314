/*
 * Holds the timecode of the next quarter frame, which a locate sets and a periodic pump moves on
 * while it sends stamped quarter frames ahead of time. timecodeAt turns a project time into whole
 * frames; from there advanceQuarterFrame counts the fields on by itself, while the fractional
 * position beside them yields the send times. Each locate raises a generation number, so a pump
 * pass that began earlier cannot write its old copy back. Locates come directly from the transport
 * and as "Locate" messages.
 */
#include "midi/devices/TMTCGenerator.h"

#include <cmath>
#include <thread>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/MtcCodes.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"

namespace lumetra {

namespace {
// A guard against a clock that does not advance: far more than 0.3 s ever holds.
constexpr int32_t kMaxQuarterFramesPerPass = 1024;
// What converting a whole frame through seconds may add: a locate to a whole frame is
// not rounded up to the next one.
constexpr double kWholeFrameTolerance = 1e-6;

bool drivenFromOutside(const TTransportClient& client)
{
    return client.state.load(std::memory_order_acquire) == TTransport::kDrivenFromOutside;
}

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }
} // namespace

TMTCGenerator::TMTCGenerator() : PMidiDevice(kName), output_(new PMidiOutput(this, kOutputName))
{
    addOutput(output_, false);
}

TMTCGenerator::~TMTCGenerator()
{
    if (active_.load(std::memory_order_acquire)) {
        if (MTransportDeviceHook* device = transportDevice())
            device->removeListener(this);
        gTransport().removeTimedCallback(pump_);
        gTransport().removeClient(this);
    }
}

void TMTCGenerator::claim() const
{
    // Held only while a few fields are copied, never across a call.
    while (claimed_.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

// The generation is handed out with the copy; writeTimecode needs it to tell whether a locate came
// since.
uint64_t TMTCGenerator::readTimecode(Timecode& out) const
{
    claim();
    out = timecode_;
    const uint64_t generation = generation_;
    unclaim();
    return generation;
}

bool TMTCGenerator::writeTimecode(const Timecode& in, uint64_t generation)
{
    claim();
    // Compared and stored under one claim, so no locate can slip in between the check and the
    // write.
    const bool current = generation_ == generation;
    if (current)
        timecode_ = in;
    unclaim();
    return current;
}

TMTCGenerator::Timecode TMTCGenerator::getTimecode() const
{
    Timecode timecode;
    readTimecode(timecode);
    return timecode;
}

bool TMTCGenerator::activatePorts()
{
    if (active_.load(std::memory_order_acquire))
        return true;
    auto* pairs = dynamic_cast<CmContainer*>(FDefaultPool::getObject(kSection, kSendPortsKey, "CmContainer", 0));
    if (!pairs || pairs->getCount() == 0)
        return true;
    PDevice::activatePorts();
    if (PStudio* studio = PStudio::getStudio())
        for (int32_t i = 0; i + 1 < pairs->getCount(); i += 2) {
            // Device name, then port name; a name that is not found loses only its own connection.
            auto* deviceName = dynamic_cast<CmString*>(pairs->at(i));
            auto* portName = dynamic_cast<CmString*>(pairs->at(i + 1));
            PDevice* device = deviceName ? studio->findDeviceByName(deviceName->text()) : nullptr;
            if (PPort* port = device && portName ? device->findInput(portName->text()) : nullptr)
                output_->connect(port);
        }
    TGTransport& transport = gTransport();
    transport.addClient(this);
    // Three sources feed the generator from here on: the client calls for start and locate, this
    // pump, and the transport device's messages.
    pump_ = transport.addTimedCallback(this, kPumpId, kPumpPeriod, true, false);
    if (MTransportDeviceHook* device = transportDevice())
        device->addListener(this);
    // Set last, so that whoever reads it as true finds the ports wired and the transport joined.
    active_.store(true, std::memory_order_release);
    return true;
}

bool TMTCGenerator::deactivatePorts(bool flag)
{
    if (!active_.load(std::memory_order_acquire))
        return true;
    if (MTransportDeviceHook* device = transportDevice())
        device->removeListener(this);
    TGTransport& transport = gTransport();
    // Pump and client leave the transport before the base class takes the ports down, the reverse
    // of activation.
    transport.removeTimedCallback(pump_);
    pump_ = nullptr;
    transport.removeClient(this);
    PMidiDevice::deactivatePorts(flag);
    active_.store(false, std::memory_order_release);
    return true;
}

bool TMTCGenerator::handleMessage(FMessage* message)
{
    if (!message->is("Locate"))
        return PMidiDevice::handleMessage(message);
    auto* time = dynamic_cast<TTime*>(message->getObject("Time"));
    // A message without a time, or one that comes while a start is pending, counts as handled but
    // moves nothing.
    if (!time || gTransport().getPendingCommand() == TGTransport::kPendingStart)
        return true;
    // A second message for the same time sends no further full frame.
    if (time->isEqual(lastLocateTime_))
        return true;
    lastLocateTime_ = *time;
    locate(*time);
    return true;
}

bool TMTCGenerator::start()
{
    // Runs one pass at once, so the first quarter frames are queued without waiting for the pump's
    // next turn.
    if (!drivenFromOutside(*this))
        onEvent(kPumpId, 0.0);
    return true;
}

TMTCGenerator::Timecode TMTCGenerator::timecodeAt(const TTime& time, const TGTransport& transport)
{
    Timecode timecode;
    timecode.domain = transport.getTimecodeDomain();
    // The whole number at which frames carry into seconds: 29.97 gives 30.
    timecode.framesPerSecond = int32_t(std::ceil(transport.getFrameRate()));
    timecode.dropFrame = timecode.domain == kDomain2997dfps || timecode.domain == kDomain30dfps;
    // The project start alone: the display offset moves only what the panel shows, and
    // the reader and the machine control count from the start time too.
    TTime position(TTimeDomain(timecode.domain), time);
    position.add(transport.getStartTime());
    // Rounds up to a whole frame: 100.2 becomes 101, while 100.0000004, a whole frame blurred by
    // conversion, stays 100. Infinite, NaN and negative positions become 0.
    const double frames = std::ceil(position.getValue() - kWholeFrameTolerance);
    position.setValue(std::isfinite(frames) && frames > 0.0 ? frames : 0.0);
    timecode.position = position.getValue();
    TTimeFields fields;
    position.split(fields);
    timecode.hours = fields.field[0];
    timecode.minutes = fields.field[1];
    timecode.seconds = fields.field[2];
    timecode.frames = fields.field[3];
    // Starting at piece 0 lets a receiver assemble a complete timecode from the next eight quarter
    // frames.
    timecode.piece = 0;
    return timecode;
}

bool TMTCGenerator::locate(const TTime& time)
{
    if (drivenFromOutside(*this))
        return true;
    const Timecode timecode = timecodeAt(time, gTransport());
    // Timecode and generation change under one claim, so the pump reads both old or both new. The
    // full frame is sent after the release, because no call may be made while the flag is held.
    claim();
    timecode_ = timecode;
    ++generation_;
    unclaim();
    sendFullFrame(timecode);
    return true;
}

void TMTCGenerator::fullFrameBytes(const Timecode& timecode, uint8_t (&bytes)[10])
{
    bytes[0] = mtc::kSysex;
    bytes[1] = mtc::kRealTime;
    bytes[2] = mtc::kAllDevices;
    bytes[3] = mtc::kTimecodeSubId;
    bytes[4] = mtc::kFullFrameSubId;
    // Hours need five bits, which leaves room above them for the frame rate. The masks on the
    // other fields keep bit 7 clear, as data bytes inside a sysex must.
    bytes[5] = uint8_t((timecode.hours & 0x1F) | mtc::fullFrameRateBits(timecode.domain));
    bytes[6] = uint8_t(timecode.minutes & 0x7F);
    bytes[7] = uint8_t(timecode.seconds & 0x7F);
    bytes[8] = uint8_t(timecode.frames & 0x7F);
    bytes[9] = mtc::kSysexEnd;
}

void TMTCGenerator::sendFullFrame(const Timecode& timecode)
{
    if (!output_)
        return;
    uint8_t bytes[10];
    fullFrameBytes(timecode, bytes);
    auto* event = new PSysexEvent(bytes, int32_t(sizeof bytes));
    output_->sendEvent(event);
    event->release();
}

uint8_t TMTCGenerator::quarterFrameData(const Timecode& timecode)
{
    const int32_t piece = timecode.piece & 7;
    const int32_t fields[4] = {timecode.frames, timecode.seconds, timecode.minutes, timecode.hours};
    // Two pieces per field, low nibble first: 37 minutes are 0x25, so piece 4 gives 0x45 and piece
    // 5 gives 0x52.
    const int32_t field = fields[piece >> 1];
    const int32_t nibble = (piece & 1) ? (field >> 4) & 0x0F : field & 0x0F;
    uint8_t data = uint8_t((piece << 4) | nibble);
    // Hours up to 23 use just the lowest bit of this last nibble, so the rate bits fit beside it.
    if (piece == 7)
        data |= mtc::quarterFrameRateBits(timecode.domain);
    return data;
}

void TMTCGenerator::sendQuarterFrame(const Timecode& timecode, double clockTime)
{
    auto* event = new PMidiEvent(mtc::kQuarterFrame, quarterFrameData(timecode), 0);
    event->setTime(clockTime);
    output_->sendEvent(event);
    event->release();
}

// Eight quarter frames last two frames, so the fields stand still until the piece wraps to 0 and
// then move on by two.
void TMTCGenerator::advanceQuarterFrame(Timecode& t)
{
    t.piece = (t.piece + 1) & 7;
    if (t.piece != 0)
        return;
    t.frames += 2;
    if (t.frames < t.framesPerSecond)
        return;
    // Subtracting keeps the remainder: at 25 frames a second, 24 + 2 = 26 becomes frame 1 of the
    // next second.
    t.frames -= t.framesPerSecond;
    if (++t.seconds < 60)
        return;
    t.seconds = 0;
    if (++t.minutes == 60) {
        t.minutes = 0;
        if (++t.hours == 24)
            t.hours = 0;
    } else if (t.dropFrame && t.minutes % 10 != 0) {
        // Only when the minute has just changed: drop-frame skips frames 0 and 1 there.
        t.frames = 2;
    }
}

void TMTCGenerator::onEvent(int32_t, double)
{
    if (drivenFromOutside(*this) || !output_)
        return;
    TGTransport& transport = gTransport();
    Timecode timecode;
    const uint64_t generation = readTimecode(timecode);
    const double offset = transport.getStartTime().getValue();
    const TTimeDomain domain(timecode.domain);
    for (int32_t sent = 0; sent < kMaxQuarterFramesPerPass; ++sent) {
        // The position includes the project start time that timecodeAt added; with it taken off, t
        // is in the transport's own seconds.
        const double t = domain.convertValue(timecode.position, gSecondsDomain) - offset;
        const double c = transport.toClockSeconds(t);
        // Quarter frames beyond the look-ahead wait for a later pass. At 25 frames a second there
        // are 100 quarter frames a second, so about 30 are queued ahead.
        if (c > transport.getCurrentTimeSeconds() + kLookAhead)
            break;
        sendQuarterFrame(timecode, c);
        advanceQuarterFrame(timecode);
        // Keeps step with the fields: eight quarters make the two frames that advanceQuarterFrame
        // adds.
        timecode.position += 0.25;
    }
    // Refused if a locate came during the pass; the located timecode then stands and the next pass
    // starts from it.
    writeTimecode(timecode, generation);
}

// --- Registration and start-up --------------------------------------------------------------

bool startMtcGenerator()
{
    // Without a studio nothing is added, and the hook still reports success.
    if (PStudio* studio = PStudio::getStudio())
        studio->addDevice(new TMTCGenerator(), TMTCGenerator::kStudioFlags);
    return true;
}

void registerMtcGeneratorClasses()
{
    registerClass<TMTCGenerator>(PMidiDevice::classRecord(), &createDefaultInstance<TMTCGenerator>);
}

// The static makes repeated calls harmless: the hook is set up once.
void registerMtcGeneratorHooks() { static FInitializer start(&startMtcGenerator, "TMTCGenerator", nullptr, FHookScope::kProgram); }

} // namespace lumetra
