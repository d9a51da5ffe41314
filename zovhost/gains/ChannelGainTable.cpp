/*
 * Keeps a fader, pan, mute and link record per channel and turns it into a left and right gain for
 * the audio engine. The setters store a value and then go through applyNow, which uses the stored
 * values, or applyAt, which prefers the pending ones. Both get the pair from computeGains and pass
 * it to send, which splits it for linked channels, and on to sendOne, which picks the engine call.
 * Immediate gains are snapped to unity when close to it; scheduled ones are not.
 */
#include "zovhost/gains/ChannelGainTable.h"


#include "devices/audio/AEngineInterface.h"
#include "devices/audio/VolumeTable.h"

namespace lumetra {

namespace {

// The exact values of the mixer's law; the engine's gain pair follows them bit for bit.
constexpr double kCentreScale = 1073709056.0; // 32767 × 32768
// Both ends belong to the centre zone, so the 513 positions from 16128 to 16640 all give the same
// equal pair.
constexpr int32_t kCentreLow = 0x3F00;
constexpr int32_t kCentreHigh = 0x4100;
constexpr int32_t kHardLeftBelow = 0x100;
constexpr int32_t kHardRightFrom = 0x7E00;
constexpr int32_t kPanCentre = 0x3FFF;
// The zone holds 16383, which is what law 2 gives for a centred channel at unity; without the snap
// such a channel would sit one step below 16384.
constexpr int32_t kSnapLow = 16000;
constexpr int32_t kSnapHigh = 16767;

int32_t snapToUnity(int32_t gain)
{
    return gain >= kSnapLow && gain <= kSnapHigh ? ChannelGainTable::kUnityGain : gain;
}

// Products stay below 2^31 for every fader position (the gain is at most 2), so the 32-bit
// arithmetic shift is exact.
int32_t shifted(int64_t product, int32_t bits) { return int32_t(product) >> bits; }

} // namespace

ChannelGainTable& ChannelGainTable::instance()
{
    static ChannelGainTable* table = new ChannelGainTable;
    return *table;
}

// reset() leaves the pan law and the centre variant alone, so they are cleared separately here.
void ChannelGainTable::resetForTesting()
{
    ChannelGainTable& table = instance();
    table.reset();
    table.panLaw_ = 0;
    table.centreVariant_ = false;
}

// A default record has index 0; reset() gives each its own number, which send() relies on to
// address the engine.
ChannelGainTable::ChannelGainTable() { reset(); }

void ChannelGainTable::reset()
{
    for (int32_t i = 0; i < kChannels; ++i) {
        records_[size_t(i)] = ChannelGainRecord{};
        records_[size_t(i)].index = i;
    }
}

const ChannelGainRecord* ChannelGainTable::getRecord(int32_t channel) const
{
    return inRange(channel) ? &records_[size_t(channel)] : nullptr;
}

void ChannelGainTable::setLinked(int32_t channel, bool linked)
{
    if (!inRange(channel))
        return;
    // Clearing the lowest bit gives the even half and setting it the odd half: 4 and 5 both reach
    // records 4 and 5. The channel count is even, so the partner of a valid channel is valid too.
    records_[size_t(channel & ~1)].linked = linked;
    records_[size_t(channel | 1)].linked = linked;
}

void ChannelGainTable::setVolume(int32_t time, int32_t channel, int32_t volume)
{
    setLevel(time, channel, volume, &ChannelGainRecord::volume, &ChannelGainRecord::pendingVolume);
}

void ChannelGainTable::setPan(int32_t time, int32_t channel, int32_t pan)
{
    setLevel(time, channel, pan, &ChannelGainRecord::pan, &ChannelGainRecord::pendingPan);
}

void ChannelGainTable::setLevel(int32_t time, int32_t channel, int32_t value, int32_t ChannelGainRecord::*now,
                                int32_t ChannelGainRecord::*pending)
{
    if (!inRange(channel))
        return;
    ChannelGainRecord& record = records_[size_t(channel)];
    // The pending value is written for immediate changes as well. Otherwise an older pending value
    // would win over the new one in the next applyAt.
    record.*pending = value;
    // Time 0 counts as scheduled here, so the stored value stays as it is, although sendOne then
    // sends the gains at once.
    if (time < 0) {
        record.*now = value;
        applyNow(channel);
    } else {
        applyAt(time, channel);
    }
}

void ChannelGainTable::setMuteState(int32_t time, int32_t channel, int32_t state)
{
    if (!inRange(channel))
        return;
    ChannelGainRecord& record = records_[size_t(channel)];
    // Clamping comes before the narrowing to 8 bits, so a large state such as 256 becomes 1 and
    // cannot wrap to 0.
    record.muteState = int8_t(state < -1 ? -1 : state > 1 ? 1 : state);
    if (time < 0) {
        record.muted = state != 0;
        applyNow(channel);
    } else {
        applyAt(time, channel);
    }
}

void ChannelGainTable::setChannel(int32_t channel, int32_t volume, int32_t pan, bool muted)
{
    if (!inRange(channel))
        return;
    ChannelGainRecord& record = records_[size_t(channel)];
    record.volume = volume;
    record.pan = pan;
    record.muted = muted;
    // The mute state stays as it was, like the pending values, so a later applyAt may still be
    // decided by an earlier timed mute.
    applyNow(channel);
}

bool ChannelGainTable::isMuted(int32_t channel) const
{
    if (!inRange(channel))
        return false;
    const ChannelGainRecord& record = records_[size_t(channel)];
    // This redirects just the answer; the gains of the odd channel are still computed from its own
    // flag.
    if ((channel & 1) != 0 && record.linked)
        return records_[size_t(channel & ~1)].muted;
    return record.muted;
}

ChannelGains ChannelGainTable::computeGains(int32_t volume, int32_t pan, int32_t law) const
{
    // The fader position is cut to 16 bits, so a value above 0x7FFF would turn negative before the
    // lookup.
    const double g = double(faderToGain(int16_t(volume)));
    ChannelGains gains;
    if (pan >= kCentreLow && pan <= kCentreHigh) {
        // At unity gain v is 1073709056. Law 0 then gives 8191 a side, law 1 gives 11597 or 12287
        // with the variant, and law 2 gives 16383. At the top gain of 2, v still fits in 32 bits.
        const int32_t v = int32_t(g * kCentreScale);
        int32_t side = 0;
        if (law == 0)
            side = v >> 17;
        else if (law == 1)
            side = centreVariant_ ? ((v >> 1) + (v >> 2)) >> 16 : int32_t(0.7079f * float(v)) >> 16;
        else
            side = v >> 16;
        gains.left = gains.right = side;
        return gains;
    }
    // In the two hard zones the law plays no part, and the far side keeps its initial 0.
    if (pan < kHardLeftBelow) {
        gains.left = int32_t(16383.0 * g);
        return gains;
    }
    if (pan >= kHardRightFrom) {
        gains.right = int32_t(16383.0 * g);
        return gains;
    }
    const int64_t a = int64_t(32767.0 * g);
    if (law == 0) {
        // With pan 0x2000 at unity, a is 32767 and the pair is 12287 and 4095.
        gains.left = shifted((32767 - pan) * a, 16);
        gains.right = shifted(pan * a, 16);
    } else if (law == 1) {
        const double x = double(pan) / 32767.0;
        double l = 0.0;
        double r = 0.0;
        // Each side follows two straight lines that meet at half-way, where both factors are
        // 0.7079, the same factor as in the centre zone.
        if (x < 0.5) {
            l = 1.0 - 0.5842 * x;
            r = 1.4158 * x;
        } else {
            const double y = 1.0 - x;
            l = 1.4158 * y;
            r = 1.0 - 0.5842 * y;
        }
        // The factor is cut to an integer before it is multiplied. Doing it all in floating point
        // could change the last bit of the result.
        gains.left = shifted(int64_t(int32_t(32767.0 * l)) * a, 16);
        gains.right = shifted(int64_t(int32_t(32767.0 * r)) * a, 16);
    } else if (pan >= kPanCentre) {
        // The near side keeps full gain and the far side falls in a line. Pan 0x6000 at unity
        // gives 8190 and 16383.
        gains.left = shifted(2 * a * (32767 - pan), 16);
        gains.right = shifted(32767 * a, 16);
    } else {
        gains.left = shifted(32767 * a, 16);
        gains.right = shifted(2 * pan * a, 16);
    }
    return gains;
}

void ChannelGainTable::applyNow(int32_t channel)
{
    if (!inRange(channel))
        return;
    const ChannelGainRecord& record = records_[size_t(channel)];
    ChannelGains gains;
    if (!record.muted)
        gains = computeGains(record.volume, record.pan, lawOf(record));
    gains.left = snapToUnity(gains.left);
    gains.right = snapToUnity(gains.right);
    send(0, record, gains);
}

void ChannelGainTable::applyAt(int32_t time, int32_t channel)
{
    if (!inRange(channel))
        return;
    const ChannelGainRecord& record = records_[size_t(channel)];
    // A state of 0 lets the channel sound even while its flag says muted; the flag counts just for
    // -1.
    const bool silent = record.muteState > 0 || (record.muteState < 0 && record.muted);
    ChannelGains gains;
    if (!silent)
        gains = computeGains(record.pendingVolume >= 0 ? record.pendingVolume : record.volume,
                             record.pendingPan >= 0 ? record.pendingPan : record.pan, lawOf(record));
    // A scheduled change keeps its exact gains.
    send(time, record, gains);
}

void ChannelGainTable::send(int32_t time, const ChannelGainRecord& record, ChannelGains gains) const
{
    if (!record.linked) {
        sendOne(time, record.index, gains);
        return;
    }
    // Either half sends to both engine channels, using its own record alone, so the half applied
    // last decides the level of the pair.
    sendOne(time, record.index & ~1, {gains.left, 0});
    sendOne(time, record.index | 1, {0, gains.right});
}

void ChannelGainTable::sendOne(int32_t time, int32_t channel, ChannelGains gains)
{
    AEngineInterface* engine = AEngineInterface::instance();
    const bool strip = channel >= kFirstBusStrip;
    const int32_t target = strip ? channel - kFirstBusStrip : channel;
    // applyNow passes 0, and a setter called with time 0 ends up here through applyAt, so both are
    // sent directly.
    if (time == 0) {
        if (strip)
            engine->engineSetBusStripParameter(target, kGainParameter, gains.left, gains.right, 0);
        else
            engine->engineSetChannelParameter(target, kGainParameter, gains.left, gains.right, 0);
    } else if (strip) {
        engine->engineQueueBusStripParameter(time, target, kGainParameter, gains.left, gains.right, 0);
    } else {
        engine->engineQueueChannelParameter(time, target, kGainParameter, gains.left, gains.right, 0);
    }
}

} // namespace lumetra
