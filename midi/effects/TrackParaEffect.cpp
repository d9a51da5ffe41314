/*
 * Transforms MIDI events as they pass a channel's effect slot: delay, transposition, velocity and
 * length scaling, two random modifiers, two range modifiers and a scale. The shown values are kept
 * apart from atomic copies that the playing side reads; edits and loading change the values and
 * then refresh the copies, while automation writes the copies alone. processEvent lends neutral
 * events on untouched and otherwise lets applyToEvent change a copy. A modifier's two bounds are
 * proxies whose target is replaced whenever the modifier's kind changes, so the kind has to be set
 * before its bounds. The first insert slot also tells its host whether the settings do anything.
 */
#include "midi/effects/TrackParaEffect.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "model/playback/PParamEvent.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>

namespace lumetra {

namespace {

// The index of a text is the target value that is played and stored, so reordering the texts would
// change the meaning of saved effects. The same holds for the range modes.
constexpr const char* kRandomTargetTexts[] = {"OFF", "Position", "Pitch", "Velocity", "Length", nullptr};
constexpr const char* kRangeModeTexts[] = {"OFF", "Vel. Limit", "Vel. Filter", "Note Limit", "Note Filter", nullptr};
// 1/1 in the layout of packedCopy, so a fraction can be tested for neutral with one comparison.
constexpr uint64_t kOneToOne = (1ull << 32) | 1u;

// Puts both parts into one 64-bit word, so that a single atomic store publishes them together and
// a note never meets a new numerator with an old denominator. 3/4 becomes 0x0000000300000004. The
// casts through uint32_t keep the sign of the denominator from spreading into the upper half.
uint64_t packedCopy(const URationalValue& value)
{
    return (uint64_t(uint32_t(value.getNumerator())) << 32) | uint32_t(value.getDenominator());
}

int32_t numeratorOf(uint64_t packed) { return int32_t(uint32_t(packed >> 32)); }
int32_t denominatorOf(uint64_t packed) { return int32_t(uint32_t(packed)); }

// A velocity of a sounding note: never 0 (that would end it), never past 127.
int32_t soundingVelocity(int32_t velocity) { return std::clamp(velocity, 1, 127); }

// A pitch below 0 raised by whole octaves into 0..11.
int32_t raiseIntoRange(int32_t pitch)
{
    // Rounds the missing octaves up: -1 needs (1 + 11) / 12 = 1 and becomes 11, -12 also needs one
    // and becomes 0, and -13 needs two and becomes 11.
    if (pitch < 0)
        pitch += 12 * ((-pitch + 11) / 12);
    return pitch;
}

// The new target of a bound: the caller's reference goes to the proxy.
template <class Proxy>
void switchTarget(Proxy& proxy, UValue* target, int32_t start, CmObject* owner, int32_t tag)
{
    if (owner)
        target->setOwner(owner, tag);
    proxy.setTarget(target);
    target->setValue(start);
    // Comes last, since the lines above still use the target through the caller's reference.
    target->release();
}

} // namespace

// ---- The bounds

void TrackParaRandomBoundValue::rangeOf(int32_t kind, int32_t& min, int32_t& max)
{
    // Position and length offsets are milliseconds, which applyRandom divides by 1000. The other
    // kinds, "OFF" included, get plain steps of -100..100.
    const bool milliseconds = kind == TrackParaEffect::kRandomPosition || kind == TrackParaEffect::kRandomLength;
    min = milliseconds ? -500 : -100;
    max = milliseconds ? 500 : 100;
}

// Replaces the bound's target with a new value that has the range and start value of the kind. A
// bound entered earlier is not carried over, so callers that restore bounds must set them after
// this call.
void TrackParaRandomBoundValue::setTargetKind(int32_t kind, CmObject* owner, int32_t tag)
{
    int32_t min = 0;
    int32_t max = 0;
    rangeOf(kind, min, max);
    auto* target = new UIntValue(min, max);
    target->setWheelSteps(true);
    switchTarget(*this, target, startValue(kind), owner, tag);
}

void TrackParaRangeBoundValue::rangeOf(int32_t kind, int32_t& min, int32_t& max)
{
    // Velocity bounds start at 1 because 0 marks a note-off; note bounds may use the whole 0..127.
    min = isNoteKind(kind) ? 0 : 1;
    max = 127;
}

void TrackParaRangeBoundValue::setTargetKind(int32_t kind, CmObject* owner, int32_t tag)
{
    // The limits here have to agree with rangeOf: automation maps its bounds through rangeOf and
    // does not look at these targets.
    UValue* target = isNoteKind(kind) ? static_cast<UValue*>(new PMidiNoteValue(0, 127))
                                      : static_cast<UValue*>(new UIntValue(1, 127));
    switchTarget(*this, target, startValue(kind), owner, tag);
}

// ---- The effect

// The ports are made under the channel's name for the effect in every slot, so that an
// effect read by class writes back the record it was read from.
TrackParaEffect::TrackParaEffect()
    : PMidiEffectBase(kName, nullptr, 0, true, false),
      randoms_{{{kRandomTargetTexts, kRandom1TargetId}, {kRandomTargetTexts, kRandom2TargetId}}},
      ranges_{{{kRangeModeTexts, kRange1TargetId}, {kRangeModeTexts, kRange2TargetId}}}
{
    setName(kComponent);
    // The parameter list is not built yet: it depends on the slot index and on insert or send,
    // which bind supplies.
    setUpValues();
}

TrackParaEffect::TrackParaEffect(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
    : PMidiEffectBase(name, host, index, isInsert, isSend),
      randoms_{{{kRandomTargetTexts, kRandom1TargetId}, {kRandomTargetTexts, kRandom2TargetId}}},
      ranges_{{{kRangeModeTexts, kRange1TargetId}, {kRangeModeTexts, kRange2TargetId}}}
{
    // Here the slot is already known, so the parameters can be listed at once.
    setUpValues();
    registerParameters();
}

// The body runs before the members are destroyed, so the editors are closed while the values they
// were opened on still exist.
TrackParaEffect::~TrackParaEffect() { closeBuiltinEditors(*this); }

void TrackParaEffect::setUpValues()
{
    // An integer value starts at its minimum.
    for (UIntValue* value : {&transpose_, &velocityShift_, &delay_})
        value->setValue(0);
    transpose_.setWheelSteps(true);
    velocityShift_.setWheelSteps(true);
    channelizer_.setValue(0);
    parameters_.add(kTransposeId, "transpose", "Transpose", transpose_);
    parameters_.add(kVelocityShiftId, "velocityShift", "VelocityShift", velocityShift_);
    parameters_.add(kDelayId, "delay", "Delay", delay_);
    // Without a display name nameOf returns false for the two compressions; registerParameters
    // does not list them either.
    parameters_.add(kLengthCompressionId, "lengthCompression", nullptr, lengthCompression_);
    parameters_.add(kVelocityCompressionId, "velocityCompression", nullptr, velocityCompression_);
    parameters_.add(kScaleId, "scale", "Scale", scale_);
    parameters_.add(kScaleNoteId, "scaleNote", "Scale Note", scaleNote_);
    parameters_.add(kChannelizerId, "channelizer", "Midi Channel", channelizer_);
    static constexpr const char* kRandomNames[2][6] = {
        {"random1Target", "Random1Target", "random1Min", "Random1Min", "random1Max", "Random1Max"},
        {"random2Target", "Random2Target", "random2Min", "Random2Min", "random2Max", "Random2Max"}};
    static constexpr const char* kRangeNames[2][6] = {
        {"range1Target", "Range1Target", "range1Min", "Range1Min", "range1Max", "Range1Max"},
        {"range2Target", "Range2Target", "range2Min", "Range2Min", "range2Max", "Range2Max"}};
    // Relies on the id layout of a modifier: its minimum is targetId - 2 and its maximum targetId
    // - 1. parameterChanged and applyParamEvent find the bounds by the same arithmetic.
    auto setUp = [this](auto& modifier, const char* const* names) {
        modifier.target.setMin(0);
        modifier.target.setMax(kModeChoices - 1);
        modifier.target.setValue(0);
        // The bounds need a target before they are added to the table or copied; kind 0 gives them
        // the one for "OFF".
        modifier.min.setTargetKind(0, this, modifier.targetId - 2);
        modifier.max.setTargetKind(0, this, modifier.targetId - 1);
        parameters_.add(modifier.targetId, names[0], names[1], modifier.target);
        parameters_.add(modifier.targetId - 2, names[2], names[3], modifier.min);
        parameters_.add(modifier.targetId - 1, names[4], names[5], modifier.max);
        copyModifier(modifier);
    };
    for (size_t i = 0; i < 2; ++i) {
        setUp(randoms_[i], kRandomNames[i]);
        setUp(ranges_[i], kRangeNames[i]);
    }
    copyAll();
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

void TrackParaEffect::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    // The base class goes first, because registerParameters asks for the index and the insert and
    // send state.
    PMidiEffectBase::bind(host, index, isInsert, isSend);
    registerParameters();
}

void TrackParaEffect::registerParameters()
{
    // The list is built once. A later bind to another slot keeps the parameters chosen for the
    // first.
    if (parametersRegistered_)
        return;
    parametersRegistered_ = true;
    clearParameters();
    for (int32_t id : {kTransposeId, kVelocityShiftId, kRandom1TargetId, kRandom1MinId, kRandom1MaxId, kRandom2TargetId,
                       kRandom2MinId, kRandom2MaxId, kRange1TargetId, kRange1MinId, kRange1MaxId, kRange2TargetId,
                       kRange2MinId, kRange2MaxId})
        appendParameter(id);
    // The channel's own slot keeps its scale and delay out of the automation list.
    if (!(isInsert() && getIndex() == 0))
        for (int32_t id : {kScaleId, kScaleNoteId, kDelayId})
            appendParameter(id);
    // The channelizer is listed for sends alone; an insert still stores and loads its value.
    if (isSend())
        appendParameter(kChannelizerId);
}

bool TrackParaEffect::nameOf(int32_t tag, CmStr& text) const
{
    const PEffectParameterTable::Entry* entry = parameters_.byId(localIdForTag(tag));
    if (!entry || !entry->displayName)
        return false;
    text = entry->displayName;
    // The same test as in registerParameters: the channel's own first insert shows plain names,
    // while other slots append theirs to tell equal parameters apart.
    if (!(isInsert() && getIndex() == 0))
        appendSlotName(text);
    return true;
}

UValue* TrackParaEffect::queryParameterKind5(int32_t tag) { return parameters_.answer(*this, localIdForTag(tag)); }

// ---- Playing

bool TrackParaEffect::applyToEvent(PEvent* event)
{
    // Changes the event in place, so the caller must pass a copy of its own. The result is false
    // when a range filter drops the event. The order matters: random offsets and ranges see the
    // transposed note, and the scale comes last, so that no earlier step can push a note off it
    // again.
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!midi)
        return true;
    // The delay moves the other MIDI messages too, which is why it stands before the note test;
    // the milliseconds become seconds here.
    midi->setTime(midi->getTime() + rtDelay_.load(std::memory_order_relaxed) / 1000.0);
    const uint8_t status = midi->getStatus();
    if (status != 0x90 && status != 0x80)
        return true;
    // A note-on with velocity 0 is a note-off by MIDI convention, so its velocity is left at 0.
    const bool noteOff = status == 0x80 || midi->getData2() == 0;
    int32_t pitch = midi->getData1() + rtTranspose_.load(std::memory_order_relaxed);
    if (!noteOff) {
        const uint64_t velocityFraction = rtVelocityCompression_.load(std::memory_order_relaxed);
        // The shift is limited before the fraction is applied: velocity 100 shifted by 40 is held
        // at 127, and 3/4 of that is 95, where 3/4 of 140 would give 105. The product is taken in
        // 64 bits, as a large numerator would overflow 32.
        int32_t velocity = soundingVelocity(midi->getData2() + rtVelocityShift_.load(std::memory_order_relaxed));
        velocity = soundingVelocity(
            int32_t(int64_t(velocity) * numeratorOf(velocityFraction) / denominatorOf(velocityFraction)));
        midi->setData2(uint8_t(velocity));
        const uint64_t lengthFraction = rtLengthCompression_.load(std::memory_order_relaxed);
        midi->setLength((10000.0 * midi->getLength() * numeratorOf(lengthFraction)) / denominatorOf(lengthFraction) /
                        10000.0);
    }
    // Up to 254 fits the byte until the octaves come off below.
    midi->setData1(uint8_t(raiseIntoRange(pitch)));
    // Live input skips the random and range steps; delay, transposition, the fractions and the
    // scale still apply to it.
    if (!midi->hasFlag(PMidiEvent::kLiveInputFlag)) {
        applyRandom(*midi, randoms_[0], noteOff);
        applyRandom(*midi, randoms_[1], noteOff);
        // The second range tests the note as the first has left it, and is not asked when the
        // first drops the event.
        if (!applyRange(*midi, ranges_[0], noteOff) || !applyRange(*midi, ranges_[1], noteOff))
            return false;
    }
    // Read again, because the random and range steps may have changed the pitch in the event.
    pitch = midi->getData1();
    const int32_t scale = rtScale_.load(std::memory_order_relaxed);
    if (scale != PMidiScaleValue::kNoScale)
        pitch = PMidiScaleValue::snapToScale(scale, pitch, rtScaleNote_.load(std::memory_order_relaxed));
    // Whole octaves come off, so the note name stays: 127 transposed by 12 is 139 and ends at 127
    // again.
    while (pitch > 127)
        pitch -= 12;
    // A scale can move note 0 or 1 below 0.
    midi->setData1(uint8_t(raiseIntoRange(pitch)));
    if (!noteOff)
        midi->setData2(uint8_t(soundingVelocity(midi->getData2())));
    return true;
}

void TrackParaEffect::applyRandom(PMidiEvent& event, const RandomModifier& modifier, bool noteOff)
{
    // "OFF" and a target outside the list leave the event alone, and no random number is drawn.
    const int32_t target = modifier.rtTarget.load(std::memory_order_relaxed);
    if (target <= kRandomOff || target > kRandomLength)
        return;
    const int32_t min = modifier.rtMin.load(std::memory_order_relaxed);
    // Automation sets the two bounds independently, so the minimum can lie above the maximum; the
    // maximum is then raised to it. With bounds -10..10 there are 21 steps: the top draw 32767
    // gives 32767 * 21 / 32768 = 20, which is an offset of 10.
    const int32_t max = std::max(min, modifier.rtMax.load(std::memory_order_relaxed));
    // Over 32768 steps, so that the offset stays inside min..max also for the top draw.
    const int32_t offset =
        min + int32_t((int64_t(random_.next()) * (int64_t(max) - min + 1)) / (int64_t(PEffectRandom::kMaximum) + 1));
    // Note-offs take part in the position and pitch cases with a draw of their own.
    switch (target) {
    case kRandomPosition: event.setTime(event.getTime() + offset / 1000.0); break;
    case kRandomPitch: event.setData1(uint8_t(std::clamp(event.getData1() + offset, 1, 127))); break;
    case kRandomVelocity:
        // A note-off keeps its velocity: a changed 0 would sound the note again.
        if (!noteOff)
            event.setData2(uint8_t(std::clamp(event.getData2() + offset, 1, 127)));
        break;
    case kRandomLength: {
        // A length shortened to nothing or less becomes 0.2 s: 0.1 s with an offset of -300 ms
        // would be -0.2 s.
        const double length = event.getLength() + offset / 1000.0;
        event.setLength(length <= 0.0 ? 0.2 : length);
        break;
    }
    default: break;
    }
}

// Tests the velocity or the pitch against min..max, both ends included. A value inside passes
// unchanged in all four modes; outside, the limit modes move it and the filter modes return false,
// which makes applyToEvent drop the event.
bool TrackParaEffect::applyRange(PMidiEvent& event, const RangeModifier& modifier, bool noteOff)
{
    const int32_t mode = modifier.rtTarget.load(std::memory_order_relaxed);
    if (mode <= kRangeOff || mode > kNoteFilter)
        return true;
    // A note-off passes the velocity modes untouched: limited or filtered it would leave
    // its note hanging.
    if (noteOff && (mode == kVelocityLimit || mode == kVelocityFilter))
        return true;
    // In the note modes a note-off goes through the same arithmetic as its note-on, so that equal
    // pitches going in come out equal and the note can be ended.
    const int32_t min = modifier.rtMin.load(std::memory_order_relaxed);
    const int32_t max = modifier.rtMax.load(std::memory_order_relaxed);
    int32_t p = event.getData1();
    int32_t v = event.getData2();
    const bool velocityMode = mode == kVelocityLimit || mode == kVelocityFilter;
    const int32_t tested = velocityMode ? v : p;
    if (tested < min || tested > max) {
        switch (mode) {
        case kVelocityLimit:
            // With the range 40..100, velocity 120 becomes 100 and 20 becomes 40.
            if (v > max)
                v = max;
            if (v < min)
                v = min;
            break;
        case kNoteLimit:
            // One octave down at most, but as many up as needed: with the range 60..71, 75 becomes
            // 63, and 40 climbs over 52 to 64.
            if (p > max && p >= 12)
                p -= 12;
            while (p < min && p + 12 <= 127)
                p += 12;
            // Catches what whole octaves did not bring inside, such as 90 in 60..71: it drops to
            // 78, is still too high and becomes 60 + 11 / 2 = 65.
            if (p < min || p > max)
                p = min + (max - min) / 2;
            break;
        default: return false; // the filters
        }
    }
    event.setData1(uint8_t(p));
    event.setData2(uint8_t(v));
    return true;
}

bool TrackParaEffect::processEvent(PEvent* event)
{
    // An event that is not this effect's own to process ends here; true is returned just for
    // automation.
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Every channel's first slot holds one, mostly neutral: it lends the event on as it came.
    if (!midi || playsNeutral())
        return passOn(event);
    // The event is lent: the changes go to a copy.
    PMidiEvent* changed = copyForChange(*midi);
    if (!changed)
        return passOn(event);
    // A send does not hand on program changes (status 0xC0). A dropped copy has not reached
    // sendOwn, so it has to be released here.
    if (!applyToEvent(changed) || (isSend() && changed->getStatus() == 0xC0)) {
        changed->release();
        return false;
    }
    return sendOwn(*this, changed);
}

bool TrackParaEffect::playsNeutral() const
{
    // Reads the played copies, so automation that makes the effect do something is noticed at the
    // next event. The scale note needs no test, because applyToEvent uses it with a scale alone.
    if (rtDelay_.load(std::memory_order_relaxed) != 0 || rtTranspose_.load(std::memory_order_relaxed) != 0 ||
        rtVelocityShift_.load(std::memory_order_relaxed) != 0 ||
        rtLengthCompression_.load(std::memory_order_relaxed) != kOneToOne ||
        rtVelocityCompression_.load(std::memory_order_relaxed) != kOneToOne ||
        rtScale_.load(std::memory_order_relaxed) != PMidiScaleValue::kNoScale)
        return false;
    // With both kinds of modifier off their bounds have no effect and are not compared.
    for (size_t i = 0; i < 2; ++i)
        if (randoms_[i].rtTarget.load(std::memory_order_relaxed) != kRandomOff ||
            ranges_[i].rtTarget.load(std::memory_order_relaxed) != kRangeOff)
            return false;
    return true;
}

bool TrackParaEffect::isActive()
{
    if (getRealTimeDelay() != 0 || getRealTimeTranspose() != 0 || rtVelocityShift_.load(std::memory_order_relaxed) != 0)
        return true;
    // From here on the shown values are asked and not the copies, so a scale, fraction or modifier
    // changed by automation does not count, in contrast to playsNeutral.
    if (packedCopy(lengthCompression_) != kOneToOne || packedCopy(velocityCompression_) != kOneToOne)
        return true;
    // The scale value at its maximum counts as no scale.
    if (scale_.getValue() != scale_.getMax())
        return true;
    for (size_t i = 0; i < 2; ++i)
        if (randoms_[i].target.getValue() != 0 || ranges_[i].target.getValue() != 0)
            return true;
    return false;
}

// ---- Edits and automation

template <class Visit>
void TrackParaEffect::forEachModifier(Visit visit)
{
    // The two arrays hold different types, so a visitor has to be generic.
    for (RandomModifier& modifier : randoms_)
        visit(modifier);
    for (RangeModifier& modifier : ranges_)
        visit(modifier);
}

template <class M>
void TrackParaEffect::copyModifier(M& modifier)
{
    // The bounds are read through their proxies, so this must follow any change of their targets.
    modifier.rtTarget.store(modifier.target.getValue(), std::memory_order_relaxed);
    modifier.rtMin.store(modifier.min.getValue(), std::memory_order_relaxed);
    modifier.rtMax.store(modifier.max.getValue(), std::memory_order_relaxed);
}

template <class M>
void TrackParaEffect::crossLimit(M& modifier)
{
    // Limits each bound by the other: with 10 and 50, the maximum may not go below 10 nor the
    // minimum above 50. Just after retarget both hold the same start value, so at first the
    // minimum can move down and the maximum up.
    modifier.max.setMin(modifier.min.getValue());
    modifier.min.setMax(modifier.max.getValue());
}

template <class M>
void TrackParaEffect::retarget(M& modifier)
{
    // Gives both bounds new targets for the chosen kind. The limits that the bounds had set on
    // each other go with the old targets; crossLimit or setModifier puts them in again.
    const int32_t kind = modifier.target.getValue();
    modifier.min.setTargetKind(kind, this, modifier.targetId - 2);
    modifier.min.setValue(modifier.min.getValue());
    modifier.max.setTargetKind(kind, this, modifier.targetId - 1);
    modifier.max.setValue(modifier.max.getValue());
}

template <class M>
void TrackParaEffect::setModifier(M& modifier, int32_t target, int32_t min, int32_t max)
{
    // The order is essential. The target comes first, because retarget resets both bounds; then
    // the minimum is set while its range is still full, then it limits the maximum, and the
    // minimum is limited last. Limiting it earlier would tie it to the start value of the new
    // maximum.
    modifier.target.setValue(target);
    retarget(modifier);
    modifier.min.setValue(min);
    modifier.max.setMin(modifier.min.getValue());
    modifier.max.setValue(max);
    modifier.min.setMax(modifier.max.getValue());
    copyModifier(modifier);
}

void TrackParaEffect::copyCompressions()
{
    rtLengthCompression_.store(packedCopy(lengthCompression_), std::memory_order_relaxed);
    rtVelocityCompression_.store(packedCopy(velocityCompression_), std::memory_order_relaxed);
}

void TrackParaEffect::copyAll()
{
    // The channelizer has no copy for playing and is therefore missing here.
    rtTranspose_.store(transpose_.getValue(), std::memory_order_relaxed);
    rtVelocityShift_.store(velocityShift_.getValue(), std::memory_order_relaxed);
    rtDelay_.store(delay_.getValue(), std::memory_order_relaxed);
    copyCompressions();
    rtScale_.store(scale_.getValue(), std::memory_order_relaxed);
    rtScaleNote_.store(scaleNote_.getValue(), std::memory_order_relaxed);
    forEachModifier([](auto& modifier) { copyModifier(modifier); });
}

void TrackParaEffect::tellHost()
{
    // Other slots stay silent, so that a later insert or a send does not overwrite what the first
    // insert reports.
    if (isInsert() && getIndex() == 0 && getHost())
        getHost()->setTrackParametersActive(isActive());
}

bool TrackParaEffect::parameterChanged(UValue* value, double)
{
    if (!value)
        return true;
    // The copy is taken from the member that the id names, so the id must match the value that
    // changed.
    const int32_t id = localIdForTag(value->getTag());
    switch (id) {
    case kTransposeId: rtTranspose_.store(transpose_.getValue(), std::memory_order_relaxed); break;
    case kVelocityShiftId: rtVelocityShift_.store(velocityShift_.getValue(), std::memory_order_relaxed); break;
    case kDelayId: rtDelay_.store(delay_.getValue(), std::memory_order_relaxed); break;
    case kLengthCompressionId:
    case kVelocityCompressionId: copyCompressions(); break;
    case kScaleId: rtScale_.store(scale_.getValue(), std::memory_order_relaxed); break;
    case kScaleNoteId: rtScaleNote_.store(scaleNote_.getValue(), std::memory_order_relaxed); break;
    default:
        forEachModifier([&](auto& modifier) {
            // A new target has replaced both bounds, so they are limited anew and all three copies
            // are stored below.
            if (id == modifier.targetId) {
                retarget(modifier);
                crossLimit(modifier);
            } else if (id == modifier.targetId - 2) {
                modifier.max.setMin(modifier.min.getValue());
            } else if (id == modifier.targetId - 1) {
                modifier.min.setMax(modifier.max.getValue());
            } else {
                // Leaves the visitor for this modifier alone; its copies stay as they are and the
                // next modifier is visited.
                return;
            }
            copyModifier(modifier);
        });
        break;
    }
    // After the copies are stored, since isActive reads the velocity shift from its copy.
    tellHost();
    return true;
}

bool TrackParaEffect::applyParamEvent(const PParamEvent& event)
{
    const int32_t position = automationPosition(*this, event.getTag());
    // A tag with no listed parameter becomes id -1, which finds no entry, and the event goes to
    // the base class.
    const int32_t id = position < 0 ? -1 : getParameterIds()[size_t(position)];
    const PEffectParameterTable::Entry* entry = parameters_.byId(id);
    if (!entry)
        return PMidiEffectBase::applyParamEvent(event);
    // Automation plays into the copies: the shown values, and the bounds' targets that only
    // the main thread switches, stay as they are.
    auto mapped = [&](int32_t min, int32_t max) { return mapNormalized(event.getValue(), min, max); };
    auto intoRange = [&](const UValue& value) { return mapped(value.getMin(), value.getMax()); };
    switch (id) {
    case kTransposeId: rtTranspose_.store(intoRange(transpose_), std::memory_order_relaxed); return true;
    case kVelocityShiftId: rtVelocityShift_.store(intoRange(velocityShift_), std::memory_order_relaxed); return true;
    case kDelayId: rtDelay_.store(intoRange(delay_), std::memory_order_relaxed); return true;
    case kScaleId: rtScale_.store(intoRange(scale_), std::memory_order_relaxed); return true;
    case kScaleNoteId: rtScaleNote_.store(intoRange(scaleNote_), std::memory_order_relaxed); return true;
    default: break;
    }
    auto play = [&](auto& modifier, auto rangeOf, auto startValue) {
        int32_t min = 0;
        int32_t max = 0;
        // Both bounds fall back to the start value of the new kind, because numbers from the old
        // one may not fit: a position bound of 500 ms lies outside the -100..100 of pitch.
        if (id == modifier.targetId) {
            const int32_t kind = mapped(0, kModeChoices - 1);
            modifier.rtTarget.store(kind, std::memory_order_relaxed);
            modifier.rtMin.store(startValue(kind), std::memory_order_relaxed);
            modifier.rtMax.store(startValue(kind), std::memory_order_relaxed);
            return;
        }
        // Mapped over the whole range of the kind being played, which can differ from the shown
        // one: the full controller travel is -500..500 for position and -100..100 for pitch. The
        // other bound does not limit it.
        rangeOf(modifier.rtTarget.load(std::memory_order_relaxed), min, max);
        if (id == modifier.targetId - 2)
            modifier.rtMin.store(mapped(min, max), std::memory_order_relaxed);
        else if (id == modifier.targetId - 1)
            modifier.rtMax.store(mapped(min, max), std::memory_order_relaxed);
    };
    // Two loops, as each type brings its own range and start functions; a modifier whose ids do
    // not match is left alone.
    for (RandomModifier& modifier : randoms_)
        play(modifier, &TrackParaRandomBoundValue::rangeOf, &TrackParaRandomBoundValue::startValue);
    for (RangeModifier& modifier : ranges_)
        play(modifier, &TrackParaRangeBoundValue::rangeOf, &TrackParaRangeBoundValue::startValue);
    return true;
}

UView* TrackParaEffect::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "StandardEffektWindow", "StandardEffektView", mode, title);
}

// ---- The old format

bool TrackParaEffect::importLegacyTrackParameters(const uint8_t* record, size_t size)
{
    // Refused before a value is touched, so a missing or short record leaves the effect unchanged.
    if (!record || size < kLegacyRecordSize)
        return false;
    // Bytes are read as signed: 0xFF is -1, which the modifiers below take as "not set".
    auto byte = [record](size_t offset) { return int32_t(int8_t(record[offset])); };
    transpose_.setValue(byte(51));
    velocityShift_.setValue(byte(44));
    // Codes 1..3 are n/4, the codes above skip 4/4: 4 is 5/4.
    auto compression = [&](URationalValue& value, int32_t code) {
        // A code of 0 or less leaves the fraction as it is; 3 gives 3/4 and 5 gives 6/4.
        if (code > 0)
            value.setFraction(code <= 3 ? code : code + 1, 4);
    };
    compression(lengthCompression_, byte(42));
    compression(velocityCompression_, byte(45));
    for (size_t i = 0; i < 2; ++i) {
        // A modifier takes four bytes, of which target, minimum and maximum are read: the random
        // ones begin at 176 and 180, the ranges at 184 and 188.
        const size_t at = 176 + 4 * i;
        if (byte(at) != -1)
            setModifier(randoms_[i], byte(at), byte(at + 1), byte(at + 2));
    }
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = 184 + 4 * i;
        const int32_t mode = byte(at);
        // Modes above 2 move down by one: 3 becomes 2, 4 becomes 3 and 5 becomes 4.
        if (mode != -1)
            setModifier(ranges_[i], mode > 2 ? mode - 1 : mode, byte(at + 1), byte(at + 2));
    }
    copyAll();
    tellHost();
    return true;
}

// ---- Stored forms

int32_t TrackParaEffect::packFraction(int32_t numerator, int32_t denominator)
{
    // 1/1 is stored as the plain number 1. Other fractions have the numerator in the upper 16
    // bits: 3/4 is 3 * 65536 + 4 = 196612.
    if (numerator == 1 && denominator == 1)
        return 1;
    return int32_t(uint32_t(numerator) * 65536u + uint32_t(denominator));
}

void TrackParaEffect::unpackFraction(int32_t packed, int32_t& numerator, int32_t& denominator)
{
    // A small number is a denominator with the numerator 1 implied: 1 is 1/1 and 4 is 1/4. A 0
    // gives 1/0, which read replaces with 1/1.
    if (packed >= 0 && packed < 4096)
        packed = int32_t(65536u + uint32_t(packed));
    numerator = packed >> 16;
    denominator = packed & 0x7FFF;
}

bool TrackParaEffect::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PMidiEffectBase::write(archive) || !stream)
        return false;
    // The position of a word is the stored format, and read addresses the words by index. The
    // scale and its note have to stay last, because class version 0 ends before them.
    const int32_t words[] = {transpose_.getValue(),
                             velocityShift_.getValue(),
                             delay_.getValue(),
                             packFraction(lengthCompression_.getNumerator(), lengthCompression_.getDenominator()),
                             packFraction(velocityCompression_.getNumerator(), velocityCompression_.getDenominator()),
                             channelizer_.getValue(),
                             randoms_[0].target.getValue(),
                             randoms_[1].target.getValue(),
                             ranges_[0].target.getValue(),
                             ranges_[1].target.getValue(),
                             randoms_[0].min.getValue(),
                             randoms_[0].max.getValue(),
                             randoms_[1].min.getValue(),
                             randoms_[1].max.getValue(),
                             ranges_[0].min.getValue(),
                             ranges_[0].max.getValue(),
                             ranges_[1].min.getValue(),
                             ranges_[1].max.getValue(),
                             scale_.getValue(),
                             scaleNote_.getValue()};
    for (int32_t word : words)
        if (!stream->writeInt32(word))
            return false;
    return true;
}

bool TrackParaEffect::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!PMidiEffectBase::read(archive) || !stream)
        return false;
    int32_t words[20] = {};
    const int32_t count = version > 0 ? 20 : 18;
    // All words are read before the first value is set, so a stream that ends early leaves this
    // class's values as they were.
    for (int32_t i = 0; i < count; ++i)
        if (!stream->readInt32(words[i]))
            return false;
    transpose_.setValue(words[0]);
    velocityShift_.setValue(words[1]);
    delay_.setValue(words[2]);
    // Only positive parts: anything else stored stays 1/1.
    auto fraction = [](URationalValue& value, int32_t packed) {
        int32_t numerator = 1;
        int32_t denominator = 1;
        unpackFraction(packed, numerator, denominator);
        if (numerator > 0 && denominator > 0)
            value.setFraction(numerator, denominator);
        else
            value.setFraction(1, 1);
    };
    fraction(lengthCompression_, words[3]);
    fraction(velocityCompression_, words[4]);
    channelizer_.setValue(words[5]);
    // Targets stand together ahead of the bounds: for i = 1 the random modifier takes words 7, 12
    // and 13 and the range modifier takes 9, 16 and 17.
    for (size_t i = 0; i < 2; ++i) {
        setModifier(randoms_[i], words[6 + i], words[10 + 2 * i], words[11 + 2 * i]);
        setModifier(ranges_[i], words[8 + i], words[14 + 2 * i], words[15 + 2 * i]);
    }
    if (version > 0) {
        scale_.setValue(words[18]);
        scaleNote_.setValue(words[19]);
    }
    copyAll();
    return true;
}

bool TrackParaEffect::saveAttributes(FAttributes& attributes)
{
    if (!PMidiEffectBase::saveAttributes(attributes))
        return false;
    // The names are the keys that loadAttributes looks up, so both must change together.
    const std::pair<const char*, UValue*> members[] = {
        {"Transpose", &transpose_},          {"Velocity Shift", &velocityShift_},
        {"Delay", &delay_},                  {"Length Compression", &lengthCompression_},
        {"Velocity Compression", &velocityCompression_}, {"Channelizer", &channelizer_}};
    for (const auto& [name, value] : members)
        if (!attributes.storeMember(name, value))
            return false;
    // The modifiers are stored as bare numbers and not as members; loading rebuilds the bound
    // targets from them through setModifier.
    const std::pair<const char*, int32_t> numbers[] = {
        {"Random1", randoms_[0].target.getValue()}, {"Random2", randoms_[1].target.getValue()},
        {"Range1", ranges_[0].target.getValue()},   {"Range2", ranges_[1].target.getValue()},
        {"Random1Min", randoms_[0].min.getValue()}, {"Random1Max", randoms_[0].max.getValue()},
        {"Random2Min", randoms_[1].min.getValue()}, {"Random2Max", randoms_[1].max.getValue()},
        {"Range1Min", ranges_[0].min.getValue()},   {"Range1Max", ranges_[0].max.getValue()},
        {"Range2Min", ranges_[1].min.getValue()},   {"Range2Max", ranges_[1].max.getValue()}};
    for (const auto& [name, number] : numbers)
        if (!attributes.setInt(name, number))
            return false;
    return attributes.storeMember("Scale", &scale_) && attributes.storeMember("Scale Note", &scaleNote_);
}

bool TrackParaEffect::loadAttributes(FAttributes& attributes)
{
    // The result comes from the base class alone: an absent attribute is no failure and leaves its
    // value as it is.
    const bool ok = PMidiEffectBase::loadAttributes(attributes);
    // A stored tree carries its own limits: each value takes back its own afterwards.
    auto restore = [&](const char* name, UIntValue& value) {
        // The limits are noted before restoreMember can replace them. The restored number is read
        // first and set again once the old limits are back, so that it is held to them.
        const int32_t min = value.getMin();
        const int32_t max = value.getMax();
        if (attributes.restoreMember(name, &value)) {
            const int32_t stored = value.getValue();
            value.setMin(min);
            value.setMax(max);
            value.setValue(stored);
        }
    };
    restore("Transpose", transpose_);
    restore("Velocity Shift", velocityShift_);
    restore("Delay", delay_);
    restore("Channelizer", channelizer_);
    restore("Scale", scale_);
    restore("Scale Note", scaleNote_);
    // The parts must be positive before copyAll takes them, as applyToEvent divides by the
    // denominator.
    for (URationalValue* value : {&lengthCompression_, &velocityCompression_}) {
        const char* name = value == &lengthCompression_ ? "Length Compression" : "Velocity Compression";
        if (attributes.restoreMember(name, value) && (value->getNumerator() <= 0 || value->getDenominator() <= 0))
            value->setFraction(1, 1);
    }
    auto number = [&](const char* name, int32_t fallback) {
        int32_t stored = fallback;
        return attributes.getInt32(name, stored) ? stored : fallback;
    };
    const char* const names[2][2][3] = {{{"Random1", "Random1Min", "Random1Max"}, {"Random2", "Random2Min", "Random2Max"}},
                                        {{"Range1", "Range1Min", "Range1Max"}, {"Range2", "Range2Min", "Range2Max"}}};
    auto load = [&](auto& modifier, const char* const* keys) {
        // The arguments are evaluated before setModifier starts, so an absent number falls back to
        // the bound held until now, although setModifier then replaces the bound's target.
        setModifier(modifier, number(keys[0], modifier.target.getValue()), number(keys[1], modifier.min.getValue()),
                    number(keys[2], modifier.max.getValue()));
    };
    for (size_t i = 0; i < 2; ++i) {
        load(randoms_[i], names[0][i]);
        load(ranges_[i], names[1][i]);
    }
    // Unlike an edit nothing else refreshes the played copies here.
    copyAll();
    return ok;
}

} // namespace lumetra
