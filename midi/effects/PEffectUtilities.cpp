/*
 * Computes low-frequency waveforms on a tick grid and keeps step patterns in growable tables, with
 * archive reading and writing for both. A pattern owns a table of step records that ends in a
 * sentinel, which lets a player walk it by cursor without a separate end test on time. The readers
 * fill local values first and assign them at the end, so a damaged archive leaves the object as it
 * was.
 */
#include "midi/effects/PEffectUtilities.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace lumetra {

namespace {
// The remainder that keeps the sign of the divisor, so that ticks before the origin fall
// on the same grid.
int64_t wrap(int64_t value, int64_t divisor) { return ((value % divisor) + divisor) % divisor; }

// Whole ticks, held inside what an integer keeps (a stored origin may be anything).
int64_t wholeTicks(double ticks)
{
    // The limit lies well under the int64_t maximum of about 9.2e18, so the casts are defined and
    // wrap can add a divisor of this size to a remainder without overflow.
    constexpr double kLimit = 4.0e18;
    // The negated test also catches NaN, which fails every comparison and so ends at the lower
    // limit.
    if (!(ticks > -kLimit))
        return int64_t(-kLimit);
    if (!(ticks < kLimit))
        return int64_t(kLimit);
    return int64_t(std::trunc(ticks));
}
} // namespace

// ---- PpqOscillator

PpqOscillator::PpqOscillator(int32_t shape, int32_t period, int32_t step, int32_t minimum, int32_t maximum,
                             double start)
    : shape_(shape), period_(period), step_(step), minimum_(minimum), maximum_(maximum), start_(start)
{
}

// More than a getter: a call refreshes envelope_ and phaseStep_, flips toggle_ and, for shape 4,
// draws the next random number. Asking twice for the same tick can therefore give two answers.
int32_t PpqOscillator::valueAt(double t)
{
    const int64_t period = period_ > 0 ? period_ : 1;
    phaseStep_ = std::numbers::pi / double(period);
    const int64_t d = wholeTicks(t - start_);
    const int64_t envelopeTicks = wholeTicks(envelopeLength_);
    // Falls from 1 towards 0 over the envelope length and starts again: with 3840 ticks, 960 ticks
    // after the start give 0.75. A length under one whole tick holds the envelope at 1, which also
    // avoids a remainder by zero.
    envelope_ = envelopeTicks > 0 ? std::clamp(1.0 - double(wrap(d, envelopeTicks)) / envelopeLength_, 0.0, 1.0) : 1.0;
    const int64_t p = wrap(d, period);
    const double ramp = double(p) / double(period);
    // Half a sine wave fills one period, so the value stays between 0 and 1: with a period of 480,
    // tick 240 gives the peak of 1.
    const double sine = std::sin(double(p) * phaseStep_);
    double w = 0.0;
    switch (shape_) {
    case 0:
        w = sine;
        break;
    case 1:
    case 8:
        w = ramp;
        break;
    case 2:
    case 9:
        w = 1.0 - ramp;
        break;
    case 3:
    case 10:
        // A triangle with its peak in the middle: with a period of 480, ticks 120 and 360 both
        // give 0.5.
        w = p > period / 2 ? 2.0 * (1.0 - ramp) : 2.0 * ramp;
        break;
    case 4:
        // The generator yields 1 to 2147483646, so the quotient stays strictly between 0 and 1.
        w = double(random_()) / 2147483647.0;
        break;
    case 5:
        w = sine * (1.0 - envelope_);
        break;
    case 6:
        w = sine * envelope_;
        break;
    case 7:
        w = p > period / 2 ? 1.0 : 0.0;
        break;
    case 11:
    case 12:
        w = direction_ == 1 ? ramp : 1.0 - ramp;
        break;
    default:
        break;
    }
    toggle_ = !toggle_;
    // The span is taken in 64 bits because two extreme int32_t limits would overflow. The cast
    // cuts the fraction: 0 to 127 at 0.5 gives 63.
    return int32_t(double(minimum_) + w * double(int64_t(maximum_) - minimum_));
}

double PpqOscillator::nextStep(double t) const
{
    // The small addition lifts a time that rounding left just under a tick: 119.99995 counts as
    // 120. Without it the grid point at 120 would be returned a second time.
    const double f = std::floor(t + 0.0001);
    if (step_ <= 0)
        return f;
    // The result lies strictly after f: with start 0 and step 120, both 130 and 120 give 240.
    // Reducing both operands by the step first keeps their difference small.
    return f + step_ - double(wrap(wholeTicks(f) % step_ - wholeTicks(start_) % step_, step_));
}

void PpqOscillator::resetDirection()
{
    // A shape past the last keeps the direction it had.
    if (shape_ > kLastShape)
        return;
    direction_ = shape_ == 2 || shape_ == 9 || shape_ == 12 ? -1 : 1;
}

void PpqOscillator::restart(double t)
{
    start_ = t;
    resetDirection();
}

bool PpqOscillator::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(shape_) && s->writeInt32(period_) && s->writeInt32(step_) && s->writeInt32(minimum_) &&
           s->writeInt32(maximum_) && s->writeDouble(start_) && s->writeDouble(envelopeLength_);
}

bool PpqOscillator::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t shape = 0, period = 0, step = 0, minimum = 0, maximum = 0;
    double start = 0.0, envelopeLength = 0.0;
    // Infinite or NaN times are refused here, since they would spoil later tick arithmetic. A
    // period of zero or less may pass, because valueAt replaces it with 1.
    if (!s || !s->readInt32(shape) || !s->readInt32(period) || !s->readInt32(step) || !s->readInt32(minimum) ||
        !s->readInt32(maximum) || !s->readDouble(start) || !s->readDouble(envelopeLength) || !std::isfinite(start) ||
        !std::isfinite(envelopeLength))
        return false;
    shape_ = shape;
    period_ = period;
    step_ = step;
    minimum_ = minimum;
    maximum_ = maximum;
    start_ = start;
    envelopeLength_ = envelopeLength;
    return true;
}

// ---- NoteVector

bool NoteVector::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s || !s->writeInt32(0) || !s->writeDouble(time) || !s->writeBool(muted))
        return false;
    for (int8_t byte : bytes)
        if (!s->writeInt8(byte))
            return false;
    for (int32_t value : values)
        if (!s->writeInt32(value))
            return false;
    return s->writeInt32(extra) && s->writeBool(flag);
}

bool NoteVector::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t version = 0;
    // The fields go into a scratch record, so a failure halfway leaves this step unchanged.
    NoteVector read;
    if (!s || !s->readInt32(version) || version != 0 || !s->readDouble(read.time) || !s->readBool(read.muted))
        return false;
    for (int8_t& byte : read.bytes)
        if (!s->readInt8(byte))
            return false;
    for (int32_t& value : read.values)
        if (!s->readInt32(value))
            return false;
    if (!s->readInt32(read.extra) || !s->readBool(read.flag))
        return false;
    *this = read;
    return true;
}

// ---- NoteVectorArray

NoteVectorArray& NoteVectorArray::operator=(const NoteVectorArray& other)
{
    if (this != &other) {
        // assign ignores an empty source, so copying an empty array has to clear this one
        // explicitly.
        if (other.count_ == 0)
            clear();
        else
            assign(other.records_, other.count_);
    }
    return *this;
}

void NoteVectorArray::clear()
{
    delete[] records_;
    records_ = nullptr;
    count_ = 0;
}

bool NoteVectorArray::resize(int32_t count)
{
    if (count <= 0) {
        clear();
        return true;
    }
    if (count > kMaximumCount)
        return false;
    auto* block = new (std::nothrow) NoteVector[size_t(count)];
    if (!block)
        return false;
    // The old records are copied before their block is freed. For an empty array the smaller count
    // is 0 and the null pointer is not read.
    std::copy_n(records_, std::min(count, count_), block);
    delete[] records_;
    records_ = block;
    count_ = count;
    return true;
}

void NoteVectorArray::assign(const NoteVector* records, int32_t count)
{
    // The source must not lie in this array's own block, because resize frees that block before
    // the copy. The self test in operator= keeps to this.
    if (!records || count <= 0 || !resize(count))
        return;
    std::copy_n(records, count, records_);
}

// Growing moves the records to a new block, so pointers from earlier calls may no longer be valid
// after a call with an index past the end.
NoteVector* NoteVectorArray::at(int32_t index)
{
    index = std::max(index, 0);
    if (index < count_)
        return &records_[index];
    if (index < kMaximumCount && resize(index + 1))
        return &records_[index];
    // The array could not grow: never a record outside the block.
    return count_ > 0 ? &records_[count_ - 1] : nullptr;
}

// ---- MiniSequence

bool MiniSequence::build()
{
    // The strict limit leaves room for the sentinel: 1920 ticks in steps of 480 give 4 steps and 5
    // records.
    if (stepSize_ <= 0 || length_ <= 0 || length_ / stepSize_ >= NoteVectorArray::kMaximumCount)
        return false;
    const int32_t steps = length_ / stepSize_;
    if (!steps_.resize(steps + 1))
        return false;
    for (int32_t i = 0; i < steps; ++i) {
        NoteVector& step = *steps_.at(i);
        step = NoteVector();
        step.time = double(i) * stepSize_;
        // With voice select on, the first byte is an index into voices_ and not a note number, so
        // setVoiceSelect has to come before build.
        step.bytes = {int8_t(voiceSelect_ ? 0 : 64), 100, 64, 10, 1, 4};
        step.values[0] = stepSize_;
    }
    NoteVector& sentinel = *steps_.at(steps);
    sentinel = NoteVector();
    // This time lies beyond the steps of a bar, so a search by time stops here at the latest.
    sentinel.time = kSentinelTime;
    cursor_ = 0;
    return true;
}

bool MiniSequence::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // The cursor and the bar start are playing state and are not stored.
    if (!s || !s->writeInt32(0) || !s->writeInt32(length_) || !s->writeInt32(stepSize_) || !s->writeInt32(reserved_) ||
        !s->writeInt32(steps_.getCount()))
        return false;
    for (int32_t i = 0; i < steps_.getCount(); ++i)
        if (!steps_.at(i)->write(archive))
            return false;
    if (!s->writeBool(muted_) || !s->writeBool(voiceSelect_) || !s->writeInt32(int32_t(voices_.size())))
        return false;
    for (const Voice& voice : voices_)
        if (!s->writeInt8(voice.note) || !s->writeInt32(voice.value))
            return false;
    return true;
}

bool MiniSequence::read(FArchive& archive)
{
    // A step record takes 39 bytes, a voice 5: a count the bytes left cannot hold is damage.
    constexpr int64_t kStepBytes = 4 + 8 + 1 + 6 + 12 + 4 + 1;
    constexpr int64_t kVoiceBytes = 5;
    FByteStream* s = archive.getStream();
    int32_t version = 0, length = 0, stepSize = 0, reserved = 0, count = 0;
    // The product is formed in 64 bits and checked before the table is allocated, so a damaged
    // count cannot ask for memory the archive does not justify: 5 steps need 195 bytes.
    if (!s || !s->readInt32(version) || version != 0 || !s->readInt32(length) || !s->readInt32(stepSize) ||
        !s->readInt32(reserved) || !s->readInt32(count) || count < 0 || count > NoteVectorArray::kMaximumCount ||
        int64_t(count) * kStepBytes > settings_support::bytesLeft(archive))
        return false;
    NoteVectorArray steps;
    if (!steps.resize(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!steps.at(i)->read(archive))
            return false;
    bool muted = false, voiceSelect = false;
    int32_t voices = 0;
    if (!s->readBool(muted) || !s->readBool(voiceSelect) || !s->readInt32(voices) || voices < 0 ||
        int64_t(voices) * kVoiceBytes > settings_support::bytesLeft(archive))
        return false;
    std::array<Voice, 4> kept{};
    for (int32_t i = 0; i < voices; ++i) {
        Voice voice;
        // Surplus voices still have to be consumed, or whatever follows in the stream would be
        // read from the wrong place.
        if (!s->readInt8(voice.note) || !s->readInt32(voice.value))
            return false;
        if (i < 4)
            kept[size_t(i)] = voice; // more than four are read over
    }
    length_ = length;
    stepSize_ = stepSize;
    reserved_ = reserved;
    steps_ = steps;
    if (count == 0)
        steps_.clear();
    muted_ = muted;
    voiceSelect_ = voiceSelect;
    voices_ = kept;
    cursor_ = 0;
    return true;
}

void registerEffectUtilityClasses()
{
    registerClass<PpqOscillator>(CmObject::classRecord(), &createDefaultInstance<PpqOscillator>);
    registerClass<NoteVector>(CmObject::classRecord(), &createDefaultInstance<NoteVector>);
    registerClass<MiniSequence>(CmObject::classRecord(), &createDefaultInstance<MiniSequence>);
}

} // namespace lumetra
