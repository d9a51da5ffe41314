/*
 * Holds the values of the hitpoint controls and ties them to the clip in the editor. The
 * constructor fills them from the clip; later changes arrive in update, which passes the effect on
 * to the threshold and the viewer, to the loop tempo and the ruler, or to the hitpoints' soft
 * flags. Bars, beats, signature and loop length together give the tempo. Without a clip the
 * attribute and loop readers fall back to defaults. A separate filter at the end turns an audio
 * event into a copy of its range of samples.
 */
#include "audio/sampleeditor/PHitpointControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "foundation/object/FInitializer.h"
#include "foundation/object/FClass.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "transport/TTempoMap.h"
#include "transport/values/TTempoValue.h"
#include "ui/controls/URationalValueBox.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"

namespace lumetra {

namespace {

// The note filter's grids; the first entry leaves the sensitivity alone.
const char* const kFilterEntries[] = {"1/4", "1/8", "1/16", "1/32"};
constexpr double kTicksPerQuarter = 480.0;

} // namespace

PHitpointControls::PHitpointControls(PSampleEditController* editor)
    : editor_(editor),
      sensitivity_(new UFloatValue(0.0f, 100.0f)),
      signature_(new TSignatureValue()),
      bars_(new UIntValue(0, kMaxBars)),
      beats_(new UIntValue(0, kMaxBeats)),
      tempo_(new UFloatValue(0.0f, kMaxTempo)),
      filter_(new UStringListValue())
{
    // The spelling is the stored entry's own.
    filter_->appendString(tr("Sensivity"));
    for (const char* entry : kFilterEntries)
        filter_->appendString(entry);
    tempo_->setPrecision(2);
    PAudioClip* edited = clip();
    double threshold = edited ? edited->getHitpointThreshold() : -1.0;
    // A negative threshold counts as none set; the first one is written to the clip as well, so
    // control and clip agree from the start.
    if (threshold < 0.0) {
        threshold = kFirstThreshold;
        if (edited)
            edited->setHitpointThreshold(threshold);
    }
    // Sensitivity is the threshold turned round: 0.25 shows as 75. The sensitivity branch in
    // update applies the reverse.
    sensitivity_->setFloatValue(float(100.0 * (1.0 - threshold)));
    signature_->setFraction(attribute(kNumeratorKey, 4), attribute(kDenominatorKey, 4));
    bars_->setValue(attribute(kBarsKey, 1));
    beats_->setValue(attribute(kBeatsKey, 0));
    filter_->setValue(attribute(kFilterKey, 0));
    for (UValue* value : {static_cast<UValue*>(sensitivity_), static_cast<UValue*>(signature_), static_cast<UValue*>(bars_),
                          static_cast<UValue*>(beats_), static_cast<UValue*>(tempo_), static_cast<UValue*>(filter_)}) {
        // Joined only after the start values are in, so that setting them does not come back
        // through update and write to the clip or its hitpoints.
        value->setOwner(this, 0);
        value->addDependent(this);
    }
}

PHitpointControls::~PHitpointControls()
{
    for (UValue* value : {static_cast<UValue*>(sensitivity_), static_cast<UValue*>(signature_), static_cast<UValue*>(bars_),
                          static_cast<UValue*>(beats_), static_cast<UValue*>(tempo_), static_cast<UValue*>(filter_)}) {
        value->removeDependent(this);
        // A value that has passed to another owner meanwhile keeps it; otherwise the pointer to
        // this object is cleared before the reference is given up.
        if (value->getOwner() == static_cast<CmObject*>(this))
            value->setOwner(nullptr, 0);
        value->release();
    }
}

PAudioClip* PHitpointControls::clip() const { return editor_ ? editor_->getClip() : nullptr; }

int32_t PHitpointControls::attribute(const char* key, int32_t missing) const
{
    PAudioClip* edited = clip();
    int64_t value = 0;
    return edited && edited->getAttributes().getInt64(key, value) ? int32_t(value) : missing;
}

void PHitpointControls::setAttribute(const char* key, int32_t value)
{
    if (PAudioClip* edited = clip())
        edited->getAttributes().setInt64(key, value);
}

int64_t PHitpointControls::loopStart() const
{
    PAudioClip* edited = clip();
    const int64_t start = edited ? edited->getMarkerPosition(PAudioClip::kLoopLeft) : -1;
    // A negative position counts as no marker, and the loop then starts at the clip's first frame.
    return start >= 0 ? start : 0;
}

int64_t PHitpointControls::loopEnd() const
{
    PAudioClip* edited = clip();
    const int64_t end = edited ? edited->getMarkerPosition(PAudioClip::kLoopRight) : -1;
    // Without a marker the loop runs to the clip's end, and without a clip it ends at 0.
    return end >= 0 ? end : edited ? edited->getLength() : 0;
}

void PHitpointControls::setEnabled(bool enabled)
{
    for (UValue* value : {static_cast<UValue*>(sensitivity_), static_cast<UValue*>(signature_), static_cast<UValue*>(bars_),
                          static_cast<UValue*>(beats_), static_cast<UValue*>(tempo_), static_cast<UValue*>(filter_)})
        value->setEnabled(enabled);
}

// The value is lent without a reference: a caller that wants it beyond the life of these controls
// has to retain it.
UValue* PHitpointControls::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "sensitivity") == 0)
        return sensitivity_;
    if (std::strcmp(name, "bars") == 0)
        return bars_;
    if (std::strcmp(name, "beats") == 0)
        return beats_;
    if (std::strcmp(name, "signature") == 0)
        return signature_;
    if (std::strcmp(name, "tempo") == 0)
        return tempo_;
    if (std::strcmp(name, "filter") == 0)
        return filter_;
    return nullptr;
}

UView* PHitpointControls::verifyView(UView* view, UIElement* element)
{
    auto* box = dynamic_cast<URationalValueBox*>(view);
    if (box && element && std::strcmp(element->getName().text(), "signature") == 0) {
        if (UValue* numerator = box->getNumeratorValue())
            numerator->setMin(1);
        if (UValue* denominator = box->getDenominatorValue()) {
            denominator->setMax(TSignatureValue::kMaxDenominator);
            denominator->setMin(TSignatureValue::kMinDenominator);
        }
    }
    return view;
}

// Divides the loop's quarter notes by its length to get beats a minute; -1 stands for no usable
// tempo. One bar and 2 beats of 4/4 in 3 seconds are 4 + 2 = 6 quarters of 0.5 seconds, so 120.
// Results outside kLowestTempo to kHighestTempo count as none too.
double PHitpointControls::tempoOf(double seconds, int32_t bars, int32_t beats, int32_t numerator, int32_t denominator)
{
    // A stored denominator of 0 gives no length in quarter notes.
    if (!(seconds > 0.0) || denominator == 0 || (bars <= 0 && beats == 0))
        return -1.0;
    const double quarters = (4.0 / double(denominator)) * double(bars) * double(numerator) + double(beats);
    if (!(quarters > 0.0))
        return -1.0;
    const double tempo = 60.0 / (seconds / quarters);
    return tempo >= kLowestTempo && tempo <= kHighestTempo ? tempo : -1.0;
}

double PHitpointControls::computeTempo() const
{
    PAudioClip* edited = clip();
    if (!edited || !editor_->getViewer())
        return -1.0;
    const double rate = sampleRateOf(editor_->getRoot());
    const double seconds = double(loopEnd() - loopStart()) / rate;
    return tempoOf(seconds, bars_->getValue(), beats_->getValue(), signature_->getNumerator(),
                   signature_->getDenominator());
}

void PHitpointControls::refreshTempo()
{
    // Narrowed to float here so that the comparison with the box's value below is between equal
    // types and an unchanged tempo tests equal.
    const float tempo = float(computeTempo());
    PAudioClip* edited = clip();
    // With no usable tempo the clip's loop tempo becomes 0, and the box is disabled with its last
    // number left in it.
    if (tempo <= 0.0f) {
        tempo_->setEnabled(false);
        if (edited)
            edited->setLoopTempo(0.0);
        return;
    }
    if (edited)
        edited->setLoopTempo(tempo);
    if (editor_)
        editor_->setRulerTempo(tempo);
    if (tempo_->getFloatValue() != tempo) {
        tempo_->setFloatValue(tempo);
        tempo_->setEnabled(true);
    }
}

// Switches on hitpoints that lie close to a note grid inside the loop, at most one for each grid
// position, and switches the others off. A negative mode takes the filter value's own entry.
void PHitpointControls::applyNoteFilter(int32_t mode)
{
    PAudioClip* edited = clip();
    MRoot* root = editor_ ? editor_->getRoot() : nullptr;
    if (!edited || !root)
        return;
    const int32_t k = mode < 0 ? filter_->getValue() : mode;
    // Gathered first, so that the marking does not walk the event list while eventChanged reports
    // changes to it.
    std::vector<MHitPointEvent*> hitpoints;
    for (MEvent* event = edited->getEventList().firstEvent(); event; event = event->nextEvent())
        if (auto* hitpoint = dynamic_cast<MHitPointEvent*>(event))
            hitpoints.push_back(hitpoint);
    // Each changed hitpoint joins the clip's changed range, which its views then redraw.
    bool changed = false;
    const auto setState = [&](MHitPointEvent* hitpoint, uint16_t soft) {
        if (hitpoint->getSoftFlags() == soft)
            return;
        hitpoint->setSoftFlags(soft);
        edited->eventChanged(hitpoint, true);
        changed = true;
    };
    // Its destructor covers each return below, so this pass announces a single change of the clip
    // at its end, and none when no flag changed.
    struct Announce {
        PAudioClip* clip;
        bool& changed;
        ~Announce()
        {
            if (changed)
                clip->changed(1);
        }
    } announce{edited, changed};
    if (k <= kFilterSensitivity) {
        for (MHitPointEvent* hitpoint : hitpoints)
            setState(hitpoint, 0);
        return;
    }
    if (k > kFilterThirtySecond)
        return;
    TTempoMap* tempo = root->getTempoMap();
    const double rate = sampleRateOf(root);
    // Entries 1 to 4 give 1, 2, 4 and 8 positions.
    const double grid = std::ldexp(1.0, k) / 2.0; // positions per quarter note
    const int64_t start = loopStart(), end = loopEnd();
    MHitPointEvent* passing = nullptr;
    // Starts below the first position, so that a hitpoint right at the loop start, position 0, can
    // pass.
    int64_t passingIndex = -1;
    double passingDeviation = 1.0;
    for (MHitPointEvent* hitpoint : hitpoints) {
        const int64_t p = int64_t(hitpoint->getStart());
        const double seconds = double(p - start) / rate;
        // Without a tempo map 120 beats a minute are assumed, two quarter notes a second.
        const double ticks = tempo ? tempo->secondsToTicks(seconds) : seconds * 2.0 * kTicksPerQuarter;
        const double q = grid * ticks / kTicksPerQuarter;
        const int64_t n = int64_t(q + 0.5);
        // The deviation from the nearest position, in grid steps. On the eighth grid at 120 a
        // hitpoint 0.51 seconds into the loop has q = 2.04, so n = 2 and d = 0.04.
        double d = std::abs(q - double(n));
        // A position of a coarser grid counts as closer.
        for (int32_t u = 1; u < k; ++u) {
            const double f = std::ldexp(1.0, u) / (2.0 * grid);
            if (n == 0) {
                d *= f;
                break;
            }
            const int64_t m = int64_t(q * f + 0.5);
            if (m > 0 && n % m == 0) {
                d *= f;
                break;
            }
        }
        const bool inLoop = p >= start && p <= end;
        // This counts on hitpoints in time order: each one that passes raises passingIndex, and a
        // later one at the same position is not taken by this branch.
        if (d < kGridTolerance && n > passingIndex && inLoop) {
            setState(hitpoint, MHitPointEvent::kSoftOn);
            passing = hitpoint;
            passingIndex = n;
            passingDeviation = d;
        } else if (n == passingIndex && d < passingDeviation && passing && inLoop) {
            // Two hitpoints at one position: the closer one replaces the last that passed. Being
            // smaller than that one's deviation, d is within the tolerance already.
            setState(passing, MHitPointEvent::kSoftOff);
            setState(hitpoint, MHitPointEvent::kSoftOn);
            passing = hitpoint;
            passingDeviation = d;
        } else {
            setState(hitpoint, MHitPointEvent::kSoftOff);
            passing = nullptr;
        }
    }
}

void PHitpointControls::update(CmObject* sender, int32_t hint)
{
    // A sender that reports its own destruction must not be read any more.
    if (!sender || hint == UValue::kHintDestroyed)
        return;
    PAudioClip* edited = clip();
    if (sender == static_cast<CmObject*>(sensitivity_)) {
        if (edited)
            edited->setHitpointThreshold(1.0 - double(sensitivity_->getFloatValue()) / 100.0);
        if (PSampleViewer* viewer = editor_ ? editor_->getViewer() : nullptr)
            viewer->invalidate(viewer->getBounds());
        return;
    }
    if (edited && sender == static_cast<CmObject*>(edited)) {
        if (edited->getChangeFlags() & PAudioClip::kChangedClipEvents)
            refreshTempo();
        return;
    }
    if (sender == static_cast<CmObject*>(bars_) || sender == static_cast<CmObject*>(beats_) ||
        sender == static_cast<CmObject*>(signature_)) {
        if (sender == static_cast<CmObject*>(bars_))
            setAttribute(kBarsKey, bars_->getValue());
        else if (sender == static_cast<CmObject*>(beats_))
            setAttribute(kBeatsKey, beats_->getValue());
        else {
            setAttribute(kNumeratorKey, signature_->getNumerator());
            setAttribute(kDenominatorKey, signature_->getDenominator());
            if (editor_)
                editor_->setRulerSignature(int16_t(signature_->getNumerator()), int16_t(signature_->getDenominator()));
        }
        refreshTempo();
        return;
    }
    if (sender == static_cast<CmObject*>(filter_)) {
        setAttribute(kFilterKey, filter_->getValue());
        applyNoteFilter(-1);
        return;
    }
    // A changed tempo applies the note grid again; with the sensitivity entry, 0, there is no grid
    // to apply.
    if (sender == static_cast<CmObject*>(tempo_) && filter_->getValue() > 0)
        applyNoteFilter(-1);
}

bool UClusterFilter::canConvert(CmObject* object)
{
    // The isA test makes the static_cast valid. An event without a clip is refused here, so that
    // convert can use its clip unchecked.
    auto* event = object && object->isA("MAudioEvent") ? static_cast<MAudioEvent*>(object) : nullptr;
    return event && event->getClip();
}

CmObject* UClusterFilter::convert(CmObject* object)
{
    if (!canConvert(object))
        return nullptr;
    auto* event = static_cast<MAudioEvent*>(object);
    AudioCluster* audio = event->getClip()->getAudio();
    // The event counts its offset and length in frames of its clip.
    const int64_t start = int64_t(event->getOffset()), count = int64_t(event->getLength());
    // Null rather than an empty cluster when the clip has no audio or the event no length.
    return audio && count > 0 ? audio->copyRange(start, count) : nullptr;
}

bool UClusterFilter::registerFilter()
{
    UConverter::getConverter().addObjectFilter(new UClusterFilter);
    return true;
}

void registerClusterFilterClasses()
{
    registerClass<UClusterFilter>(UObjectFilter::classRecord(), &createDefaultInstance<UClusterFilter>, 0);
    // A static local is built once, so a repeated call does not create a second hook for the
    // filter.
    static FInitializer hook(&UClusterFilter::registerFilter, "UClusterFilter");
}

} // namespace lumetra
