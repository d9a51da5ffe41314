/*
 * Sends controller messages along a tick grid, their values drawn from an oscillator. Edits arrive
 * in the control values, are copied into the atomics of played_, and are taken into the oscillator
 * at the start of each processRange. next_ carries the grid position from one range to the next,
 * and the transport callbacks move it and the oscillator's origin. Presets and archives store
 * seven of the values and rebuild the oscillator from them.
 */
#include "midi/effects/builtin/AutoPanner.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "midi/effects/builtin/PEffectBlocks.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// The index is the waveform's number, so the order must agree with kRisingSine (5, "Sinus Up") and
// kFallingSine (6, "Sinus Down").
constexpr const char* kWaveformNames[] = {"Sinus",  "Ramp Up",   "Ramp Down",  "Sawtooth",
                                          "Random", "Sinus Up",  "Sinus Down", "Pulse", nullptr};
// Same order as the Tag enum: "type1" is tag 7, the switch of waveform 0.
constexpr const char* kValueNames[PAutoPanner::kTagCount] = {
    "quantize", "type",  "length", "period", "minValue", "maxValue", "number", "type1",
    "type2",    "type3", "type4",  "type5",  "type6",    "type7",    "type8"};
// Ticks in one unit of period_: a period of 4 is an envelope length of 1920 ticks.
constexpr int32_t kQuarter = 480;

} // namespace

PAutoPanner::PAutoPanner() : PMidiEffect(kComponent, nullptr, 0, true, false), type_(kWaveformNames)
{
    type_.setMin(0);
    type_.setMax(kWaveforms - 1);
    for (PTicksValue* ticks : {&quantize_, &length_}) {
        ticks->setMin(0);
        ticks->setMax(PTicksValue::kMaxTicks);
        ticks->setWheelSteps(true);
    }
    quantize_.setMin(12);
    quantize_.setMax(240);
    length_.setMin(120);
    length_.setMax(15360);
    minValue_.setValue(1);
    maxValue_.setValue(127);
    // Filled in tag order, since value(), the ids and the names all index this array; the switches
    // follow from kFirstSwitch on.
    values_ = {&quantize_, &type_, &length_, &period_, &minValue_, &maxValue_, &number_};
    for (int32_t i = 0; i < kWaveforms; ++i)
        values_[size_t(kFirstSwitch + i)] = &switches_[size_t(i)];
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        values_[size_t(tag)]->setTag(kFirstId + tag);
    // The order matters: the values come from the oscillator's defaults, the switches from the
    // type just set, and the playing thread's copies from the finished values.
    takeSettings();
    showChoice();
    refreshPlayed();
}

PAutoPanner::~PAutoPanner()
{
    // Off the transport's thread before the members it reads go.
    deactivate();
    closeBuiltinEditors(*this);
}

CmObject* PAutoPanner::clone() const
{
    auto* copy = new PAutoPanner;
    copy->setName(getName().text());
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        copy->value(tag).setValue(value(tag).getValue());
    // Copying the values does not go through showChoice here, so the enabled state is carried over
    // by itself.
    copy->period_.setEnabled(period_.isEnabled());
    copy->oscillator_ = oscillator_;
    copy->next_ = next_;
    // The copy's atomics still hold the constructor's defaults; without this its first
    // processRange would put those back into the copied oscillator.
    copy->refreshPlayed();
    return copy;
}

void PAutoPanner::takeSettings()
{
    // The lower and upper value are not taken from the oscillator; the constructor sets them
    // itself.
    quantize_.setValue(oscillator_.getStep());
    length_.setValue(oscillator_.getPeriod());
    period_.setValue(int32_t(oscillator_.getEnvelopeLength()) / kQuarter);
    type_.setValue(oscillator_.getShape());
}

void PAutoPanner::showChoice()
{
    const int32_t choice = type_.getValue();
    for (int32_t i = 0; i < kWaveforms; ++i)
        switches_[size_t(i)].setValue(i == choice ? 1 : 0);
    period_.setEnabled(choice == kRisingSine || choice == kFallingSine);
}

void PAutoPanner::refreshPlayed()
{
    // Must list the settings in the order of the Played enum, as the index alone decides which
    // atomic each one reaches.
    const int32_t settings[kPlayedCount] = {type_.getValue(),     minValue_.getValue(), maxValue_.getValue(),
                                            number_.getValue(),   quantize_.getValue(), length_.getValue(),
                                            period_.getValue()};
    // Relaxed stores keep each number whole but set no order among them, so a range that runs
    // during an edit may see some settings new and others old.
    for (int32_t i = 0; i < kPlayedCount; ++i)
        played_[size_t(i)].store(settings[i], std::memory_order_relaxed);
}

void PAutoPanner::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    setTimerInterval(kLookahead);
    // Without a host the effect is bound but its ports are not activated.
    if (host)
        activatePorts();
}

bool PAutoPanner::processEvent(PEvent* event)
{
    if (!event)
        return false;
    // Parameter events take the base class's path; any other event passes on through the slot.
    if (dynamic_cast<PParamEvent*>(event))
        return PMidiEffect::processEvent(event);
    return passOnThroughSlot(event, false);
}

int32_t PAutoPanner::processRange(double, double toTicks, int32_t)
{
    // The settings as last edited, taken up on this thread.
    oscillator_.setShape(played_[kPlayedType].load(std::memory_order_relaxed));
    oscillator_.setMinimum(played_[kPlayedMin].load(std::memory_order_relaxed));
    oscillator_.setMaximum(played_[kPlayedMax].load(std::memory_order_relaxed));
    oscillator_.setStep(played_[kPlayedStep].load(std::memory_order_relaxed));
    oscillator_.setPeriod(played_[kPlayedLength].load(std::memory_order_relaxed));
    oscillator_.setEnvelopeLength(double(played_[kPlayedPeriod].load(std::memory_order_relaxed)) * kQuarter);
    const auto number = uint8_t(played_[kPlayedNumber].load(std::memory_order_relaxed) & 0x7F);
    const int32_t step = oscillator_.getStep();
    const auto channel = uint8_t(getMidiChannel() & 0x0F);
    // On a send the host's channel replaces the track's; -1 means that the event keeps the channel
    // of its status byte.
    const int32_t sendChannel = isSend() && getHost() ? getHost()->getSendChannel(getIndex()) : -1;
    int32_t made = 0;
    double t = next_;
    // Starts from next_ instead of the range's start, so successive ranges neither repeat nor drop
    // a point. A point at or past toTicks is left for a later call.
    for (double g = oscillator_.nextStep(t); g < toTicks; g = oscillator_.nextStep(t)) {
        const int32_t v = oscillator_.valueAt(g);
        // When no event can be made, the point is skipped and the grid still advances.
        if (PMidiEvent* event = makeMidiEvent(uint8_t(0xB0 | channel), number, uint8_t(v & 0xFF))) {
            event->setFlag(PEvent::kTransportTimeFlag, true);
            event->setTime(g);
            event->setLength(0.0);
            if (sendChannel >= 0)
                event->setChannel(uint8_t(sendChannel));
            emit(event);
            // Gives up this method's own reference once the event has been emitted.
            event->release();
            ++made;
        }
        t += step;
    }
    next_ = t;
    return made;
}

void PAutoPanner::onLocated(const TBarPosition& signature)
{
    oscillator_.setOrigin(signature.barStart);
    // On the bar's grid from the position on: the points already behind it would all go out
    // at once.
    next_ = std::max(double(signature.barStart), getPosition());
}

void PAutoPanner::onCycleJump(double leftTicks, double, const TBarPosition& signature)
{
    // Playback has gone back to the left edge; if next_ stayed near the cycle's end, the points
    // before it would be missed on the new pass.
    next_ = leftTicks;
    oscillator_.setOrigin(signature.barStart);
}

bool PAutoPanner::onStopped()
{
    // next_ is left alone here; locating or a cycle jump sets it again.
    oscillator_.setOrigin(getPosition());
    return true;
}

UValue* PAutoPanner::queryParameterKind5(int32_t tag)
{
    // Local id 0x2007 gives index 7, the first switch; ids outside the fifteen values answer null.
    const int32_t index = localIdForTag(tag) - kFirstId;
    if (index < 0 || index >= kTagCount)
        return nullptr;
    // The owner is attached on each request, before the value is handed out.
    values_[size_t(index)]->setOwner(this, kFirstId + index);
    return values_[size_t(index)];
}

UValue* PAutoPanner::getParameterTag(const char* name)
{
    if (name)
        for (int32_t tag = 0; tag < kTagCount; ++tag)
            if (std::strcmp(name, kValueNames[tag]) == 0)
                return queryParameterKind5(kFirstId + tag);
    return PMidiEffect::getParameterTag(name);
}

bool PAutoPanner::parameterChanged(UValue* value, double)
{
    const int32_t tag = value ? value->getTag() - kFirstId : -1;
    if (tag < 0 || tag >= kTagCount)
        return true;
    // A waveform's switch chooses it; the choice alone leaves the switches as they are.
    if (tag >= kFirstSwitch) {
        // The switch's own value is not looked at, so turning off the lit one chooses it again and
        // showChoice lights it. Tag 9 gives type 2, "Ramp Down".
        type_.setValue(tag - kFirstSwitch);
        showChoice();
    }
    // Comes last so that the playing thread also gets a type chosen through a switch.
    refreshPlayed();
    return true;
}

UView* PAutoPanner::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiAutoPannerView", "MidiAutoPannerView", mode, title);
}

UView* PAutoPanner::createCustomView(UIElement* element, UIDescription*) { return preset_.makeView(element); }

bool PAutoPanner::writeBlock(FByteStream& stream) const
{
    bool ok = effectblocks::writeHead(stream, kTag, kVersion);
    // This order is the stored format and must match the list in readBlock. The switches are left
    // out because showChoice derives them from the type.
    for (int32_t tag : {kType, kMinValue, kMaxValue, kNumber, kQuantize, kLength, kPeriod})
        ok = ok && stream.writeInt32(value(tag).getValue());
    return ok;
}

bool PAutoPanner::readBlock(FByteStream& stream, FArchive* archive)
{
    // Kept so that the caller's byte order can be put back whether or not the head is accepted.
    const int16_t order = stream.byteOrder;
    if (effectblocks::readHead(stream, archive, kTag, kVersion, true)) {
        for (int32_t tag : {kType, kMinValue, kMaxValue, kNumber, kQuantize, kLength, kPeriod})
            value(tag).setValue(effectblocks::readValue(stream));
        // Built after the loop because it needs the values just read; the envelope length is set
        // separately, with a period of 8 giving 3840 ticks.
        oscillator_ = PpqOscillator(type_.getValue(), length_.getValue(), quantize_.getValue(), minValue_.getValue(),
                                    maxValue_.getValue(), 0.0);
        oscillator_.setEnvelopeLength(double(period_.getValue()) * kQuarter);
        showChoice();
        refreshPlayed();
    }
    stream.byteOrder = order;
    return true;
}

bool PAutoPanner::write(FArchive& archive) { return effectblocks::write(*this, archive); }

bool PAutoPanner::read(FArchive& archive) { return effectblocks::read(*this, archive); }

FMemoryStream* PAutoPanner::createPresetData() const { return effectblocks::makePreset(*this); }

bool PAutoPanner::applyPresetData(CmObject* object) { return effectblocks::applyPreset(*this, object); }

void registerAutoPannerClass() { registerBuiltinClass<PAutoPanner>(PMidiEffect::classRecord()); }

} // namespace lumetra
