#include "zovhost/rewire/ZOVReWireInput.h"

#include <algorithm>
#include <mutex>

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/interapp/InterAppRecords.h"
#include "transport/TGTransport.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

namespace lumetra {

namespace {

// Events marked as automation or as already played through elsewhere are not for a device.
constexpr uint16_t kRefusedFlags = 0x40 | 0x200;

// The position of a clock time in transport samples; 0 stays for "at once", so a later
// position is at least 1.
uint32_t transportPosition(double clockSeconds)
{
    TGTransport& transport = TGTransport::instance();
    const double samples = transport.clockToPlayTime(clockSeconds) * transport.getSampleRate();
    if (!(samples > 1.0))
        return 1;
    return samples >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(samples);
}

} // namespace

ZOVReWireInput::ZOVReWireInput() = default;

ZOVReWireInput::ZOVReWireInput(ZOVReWireDevice* owner, const char* name, int32_t bus, int32_t channel)
    : PMultiInput(owner, name), timed_(kTimedCapacity), immediate_(kImmediateCapacity), bus_(bus), channel_(channel)
{
}

ZOVReWireInput::~ZOVReWireInput() = default;

CmObject* ZOVReWireInput::clone() const
{
    return new ZOVReWireInput(static_cast<ZOVReWireDevice*>(getOwner()), getPortName().text(), bus_, channel_);
}

bool ZOVReWireInput::acceptsEventClass(const char* className) const
{
    return className && std::string_view(className) == "PMidiEvent";
}

void ZOVReWireInput::insertPending(const Pending& event)
{
    // After the last event with an equal or earlier time.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), event.time,
                               [](double t, const Pending& p) { return t < p.time; });
    pending_.insert(at, event);
}

intptr_t ZOVReWireInput::receiveEvent(CmObject* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!midi || (midi->getFlags() & kRefusedFlags))
        return 0;
    double time = midi->getTime();
    if (midi->hasFlag(PEvent::kTransportTimeFlag) && time >= 0.0)
        time = TGTransport::instance().toClockSeconds(time);
    // The bus channel is the device's MIDI channel: the event's own is not passed on.
    const uint8_t status = midi->getStatus();
    if (time >= 0.0) {
        std::lock_guard<FLock> hold(lock_);
        insertPending({time, midi->getSource(), status, midi->getData1(), midi->getData2()});
        if (status == 0x90 && midi->getLength() > 0.0)
            insertPending({time + midi->getLength(), midi->getSource(), 0x80, midi->getData1(), midi->getData3()});
    } else {
        immediate_.push({status, midi->getData1(), midi->getData2(), 0, 0});
    }
    return 1;
}

intptr_t ZOVReWireInput::flushEvents(CmObject* source)
{
    withdrawEvents(source);
    return 1;
}

void ZOVReWireInput::withdrawEvents(CmObject* sender)
{
    std::lock_guard<FLock> hold(lock_);
    std::erase_if(pending_, [sender](const Pending& p) { return p.status != 0x80 && (!sender || p.source == sender); });
}

void ZOVReWireInput::flushOnStop()
{
    // The held notes' note-offs stay for the timer, which alone writes the timed ring: they
    // move to the queue's head, due at once and sent at offset 0; every other event goes.
    std::lock_guard<FLock> hold(lock_);
    std::vector<Pending> kept;
    for (const Pending& p : pending_)
        if (p.status == 0x80)
            kept.push_back({-1.0, p.source, p.status, p.data1, p.data2});
    pending_ = std::move(kept);
    flushCount_.fetch_add(1, std::memory_order_acq_rel);
}

int32_t ZOVReWireInput::getPendingCount()
{
    std::lock_guard<FLock> hold(lock_);
    return int32_t(pending_.size());
}

void ZOVReWireInput::collectDueEvents(double limit)
{
    std::lock_guard<FLock> hold(lock_);
    size_t taken = 0;
    while (taken < pending_.size() && pending_[taken].time < limit) {
        const Pending& p = pending_[taken];
        if (!timed_.push({p.status, p.data1, p.data2, 0, p.time < 0.0 ? 0u : transportPosition(p.time)}))
            break; // a full ring keeps the rest for the next pass
        ++taken;
    }
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(taken));
}

bool ZOVReWireInput::appendRecord(uint8_t* in, const ZOVRingEntry& entry, int32_t offset)
{
    using namespace interapp;
    constexpr size_t d = drive_input::kEvents;
    const int32_t count = getI32(in, d + event_buffer::kCount);
    if (count >= getI32(in, d + event_buffer::kCapacity))
        return false;
    uint8_t* record = getPointer<uint8_t>(in, d + event_buffer::kRecords) + size_t(count) * event_record::kSize;
    std::memset(record, 0, event_record::kSize);
    putU16(record, event_record::kType, event_record::kMidi);
    putI32(record, event_record::kValue, offset);
    putI32(record, event_record::kKey, bus_ * 65536 + channel_);
    // A note-on without velocity is a note-off to the device.
    const uint8_t status = entry.status == 0x90 && entry.data2 == 0 ? 0x80 : entry.status;
    putU16(record, event_record::kStatus, status);
    putU16(record, event_record::kData1, entry.data1);
    putU16(record, event_record::kData2, entry.data2);
    putI32(in, d + event_buffer::kCount, count + 1);
    return true;
}

void ZOVReWireInput::fillEventBuffer(uint8_t* in, uint32_t blockStart, bool started, int32_t blockSize)
{
    // What does not fit stays in its ring for the next block.
    while (const ZOVRingEntry* e = immediate_.peek()) {
        if (!appendRecord(in, *e, 0))
            return;
        immediate_.drop();
    }
    const int32_t flushes = flushCount_.load(std::memory_order_acquire);
    if (flushes > 0) {
        flushCount_.fetch_sub(1, std::memory_order_acq_rel);
        while (const ZOVRingEntry* e = timed_.peek()) {
            if (!appendRecord(in, *e, 0))
                return;
            timed_.drop();
        }
        return;
    }
    if (!started && timed_.isEmpty())
        return;
    const uint32_t end = blockStart + uint32_t(blockSize);
    while (const ZOVRingEntry* e = timed_.peek()) {
        if (!(e->position < end))
            break;
        int32_t offset = 0;
        if (e->position != 0)
            offset = int32_t(std::clamp(int64_t(e->position) - int64_t(blockStart), int64_t(0), int64_t(blockSize)));
        if (!appendRecord(in, *e, offset))
            return;
        timed_.drop();
    }
}

bool ZOVReWireInput::handleMessage(FMessage* message)
{
    if (auto* device = dynamic_cast<ZOVReWireDevice*>(getOwner()))
        return device->handleMessage(message);
    return false;
}

void registerZovReWireInputClasses()
{
    registerClass<ZOVReWireInput>(PMultiInput::classRecord(), &createDefaultInstance<ZOVReWireInput>);
}

} // namespace lumetra
