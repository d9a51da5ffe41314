/*
 * Maps times to pixels for a time view and chooses, draws and snaps to the grid that suits the
 * current zoom. Two domains work side by side: pixels are linear in scaleDomain_, with resolution_
 * as units per pixel, while grid steps and snapping count in displayDomain_. A change of
 * resolution, display domain or linear mode leads to updateGrid(), which derives step_, major_,
 * medium_ and labelInterval_; drawing and grid snapping read these, so they must be rebuilt first.
 * Dependents learn of a change through changed(1) and the change bits in flags_, which a scale
 * also reads from its master in update(). PTimeSnapper applies the snap value of a controller's
 * scale to times and pixel positions.
 */
#include "editors/timeview/PTimeScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GEditUnitController.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

// One zoom stage of a grid: step is the distance of two lines in display units, and each major-th
// line is of level 3, each medium-th of level 2. A medium of 0 means that no line gets level 2.
struct GridEntry {
    double step;
    int32_t major;
    int32_t medium; // -1: major / 2 when major is even
};

// Each table must ascend by step, because searchTable() stops at the first entry that is large
// enough. Steps here are seconds; the frame rate tables count in frames, and this one also serves
// them once a step has to span more than a second.
constexpr GridEntry kSecondsTable[] = {
    {0.001, 10, -1}, {0.01, 10, -1}, {0.1, 10, -1}, {1, 10, -1},   {2, 5, -1},    {5, 12, -1},
    {10, 6, -1},     {20, 6, -1},    {30, 8, -1},   {60, 10, -1},  {120, 5, -1},  {300, 12, -1},
    {600, 6, -1},    {1200, 6, -1},  {1800, 8, -1}, {3600, 6, -1},
};
constexpr GridEntry k24fpsTable[] = {{0.0125, 10, 5}, {0.1, 10, 5}, {1, 24, 6}, {6, 4, 0}, {24, 5, 0}};
constexpr GridEntry k25fpsTable[] = {{0.0125, 10, 5}, {0.1, 10, 5}, {1, 25, 5}, {5, 5, 0}, {25, 5, 0}};
constexpr GridEntry k30fpsTable[] = {{0.0125, 10, 5}, {0.1, 10, 5}, {1, 30, 10}, {10, 3, 1}, {30, 5, 0}};
constexpr GridEntry k16mmTable[] = {
    {1, 10, -1},      {2, 10, -1},      {8, 10, -1},       {10, 8, -1},       {20, 8, -1},
    {80, 10, -1},     {200, 10, -1},    {400, 10, -1},     {800, 10, -1},     {2000, 10, -1},
    {4000, 10, -1},   {8000, 10, -1},   {16000, 10, -1},   {32000, 10, -1},   {64000, 10, -1},
    {128000, 10, -1}, {256000, 10, -1}, {512000, 10, -1},  {1024000, 10, -1}, {2048000, 10, -1},
    {4096000, 10, -1}, {8192000, 10, -1},
};
constexpr GridEntry k35mmTable[] = {
    {1, 8, -1},        {2, 8, -1},        {4, 8, -1},       {8, 8, -1},        {16, 8, -1},
    {64, 10, -1},      {320, 10, -1},     {640, 10, -1},    {1280, 10, -1},    {2560, 10, -1},
    {6400, 10, -1},    {12800, 10, -1},   {25600, 10, -1},  {64000, 10, -1},   {128000, 10, -1},
    {256000, 10, -1},  {640000, 10, -1},  {1280000, 10, -1}, {2560000, 10, -1},
};

// Zero for an odd major count, since no line lies halfway between two major ones; 12 gives 6, 5
// gives 0.
int32_t halfIfEven(int32_t major) { return major % 2 == 0 ? major / 2 : 0; }

// The first entry whose step is greater than the span; false past the table.
template <size_t N>
bool searchTable(const GridEntry (&table)[N], double span, double& step, int32_t& major, int32_t& medium)
{
    // With a span of 0.05 s the seconds table yields step 0.1, major 10 and medium 5. A NaN span
    // compares false with each entry and so ends up as not found.
    for (const GridEntry& entry : table)
        if (entry.step > span) {
            step = entry.step;
            major = entry.major;
            medium = entry.medium < 0 ? halfIfEven(entry.major) : entry.medium;
            return true;
        }
    return false;
}

// Named colours of the grid levels 1..3; one table for every scale.
int32_t gLevelColors[4] = {0, 5, 6, 7};

// Converting a double outside the 32-bit range to int32_t is undefined behaviour in C++, and times
// far outside the view do produce such values. They saturate here, and NaN becomes 0.
int32_t toInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Rounding to 1/k and to q, with the offset of the direction.
double roundTo(double w, double k, double f) { return std::floor(w * k + f) / k; }
// The offset f turns floor into the wanted direction: for q = 10, the value 26 gives 20 with f =
// 0, and 30 with f = 0.5 or 1. With f = 1 a value already on a multiple moves on to the next one,
// so 20 gives 30.
double roundToMultiple(double w, double q, double f) { return std::floor(w / q + f) * q; }

double directionOffset(int32_t direction)
{
    switch (direction) {
    case 1:
        return 0.0;
    case 2:
        return 1.0;
    default: // nearest, and every mode that is no direction
        return 0.5;
    }
}

// Level 3 is the start of a bar, 2 the start of another beat, 1 anything between.
int32_t barLevel(const TBarPosition& position)
{
    if (position.tick != 0)
        return 1;
    return position.beat == 0 ? 3 : 2;
}

} // namespace

// With a controller the scale follows the display format value and takes its present setting at
// once through update(). Without one it takes the transport's display format a single time and
// registers nowhere.
PTimeScale::PTimeScale(PTimeEditController* controller) : displayDomain_(gSecondsDomain)
{
    start_ = TTime(gSecondsDomain, 0.0);
    end_ = TTime(gSecondsDomain, 0.0);
    origin_ = TTime(gSecondsDomain, 0.0);
    setResolution(kInitialResolution);
    flags_ |= kSnapLocate;
    if (controller) {
        controller_ = controller;
        formatValue_ = displayFormatValue();
        if (formatValue_) {
            formatValue_->addDependent(this);
            update(formatValue_, 1);
        }
    } else {
        setDisplayFormat(TGTransport::instance().getDisplayDomain().getId());
    }
    // The setup above raises change bits; they are cleared so that a new scale does not report its
    // initial state as a change.
    flags_ &= ~kChangeBits;
}

// The copy takes its own references to the maps and its own registration at the format value,
// which the destructor gives back. The master, the zoom and snap values and the followed
// controller are not taken over, so the copy does not follow the other scale's master.
PTimeScale::PTimeScale(const PTimeScale& other)
    : FShared(),
      controller_(other.controller_),
      displayDomain_(other.displayDomain_),
      scaleDomain_(other.scaleDomain_),
      start_(other.start_),
      end_(other.end_),
      origin_(other.origin_),
      tempoMap_(other.tempoMap_),
      signatureMap_(other.signatureMap_),
      quantizer_(other.quantizer_),
      sampleRate_(other.sampleRate_),
      flags_(other.flags_),
      resolution_(other.resolution_),
      step_(other.step_),
      major_(other.major_),
      medium_(other.medium_),
      labelInterval_(other.labelInterval_),
      maxResolution_(other.maxResolution_),
      minResolution_(other.minResolution_),
      minLabelDistance_(other.minLabelDistance_)
{
    if (tempoMap_)
        tempoMap_->addRef();
    if (signatureMap_)
        signatureMap_->addRef();
    if (other.formatValue_) {
        formatValue_ = other.formatValue_;
        formatValue_->addDependent(this);
    }
}

PTimeScale::~PTimeScale()
{
    // formatValue_ is held without a reference, so only the registration is undone. The maps and
    // the master were referenced when they were stored and are released here.
    if (formatValue_)
        formatValue_->removeDependent(this);
    if (master_) {
        master_->removeDependent(this);
        master_->release();
    }
    if (zoomValue_)
        zoomValue_->release();
    if (snapValue_)
        snapValue_->release();
    if (tempoMap_)
        tempoMap_->release();
    if (signatureMap_)
        signatureMap_->release();
}

CmObject* PTimeScale::displayFormatValue() const { return TGTransport::instance().getTimeFormatValue(); }

void PTimeScale::setFollowController(PTimeEditController* controller)
{
    if (controller == follow_)
        return;
    PTimeEditController* before = follow_;
    // follow_ is changed before either controller is told, so a call back into the scale already
    // sees the new one. The old controller stops before the new one starts.
    follow_ = controller;
    if (before)
        before->followTransport(false);
    if (follow_)
        follow_->followTransport(true);
}

void PTimeScale::setController(PTimeEditController* controller)
{
    if (controller == controller_)
        return;
    // Only the change between no controller and some controller touches the registration. Going
    // from one controller to another keeps it, because the format value comes from the transport
    // and not from the controller.
    if (!controller_ && controller) {
        formatValue_ = displayFormatValue();
        if (formatValue_)
            formatValue_->addDependent(this);
    } else if (controller_ && !controller && formatValue_) {
        formatValue_->removeDependent(this);
        formatValue_ = nullptr;
    }
    controller_ = controller;
}

void PTimeScale::setMaster(PTimeScale* master)
{
    // Setting the same master again must stop here: the code below releases the old master before
    // it retains the new one, which could drop the last reference.
    if (master == master_)
        return;
    if (master_) {
        master_->removeDependent(this);
        master_->release();
    }
    master_ = master;
    if (master_) {
        master_->retain();
        master_->addDependent(this);
    }
}

void PTimeScale::setMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap)
{
    // The new maps are referenced before the old ones are released, so a map that is passed in
    // again does not lose its last reference in between.
    if (tempoMap)
        tempoMap->addRef();
    if (signatureMap)
        signatureMap->addRef();
    if (tempoMap_)
        tempoMap_->release();
    if (signatureMap_)
        signatureMap_->release();
    tempoMap_ = tempoMap;
    signatureMap_ = signatureMap;
    if (tempoMap_ && signatureMap_) {
        // The null arguments select the maps just stored, so having both maps makes the pixel
        // scale bars-and-beats linear. The display domain is rebuilt only if it is musical
        // already, because it refers to the maps it was built with.
        setBarsBeatsLinear(nullptr, nullptr);
        if (displayDomain_.isMusical())
            setDisplayDomain(TTimeDomain(tempoMap_, signatureMap_));
    }
}

void PTimeScale::setQuantizer(PTimeQuantizer* quantizer)
{
    // The quantizer is stored without a reference, so it has to outlive its use here or be
    // replaced by null first. The snap value is told because choice 2 of the musical format uses
    // the quantizer when there is one.
    quantizer_ = quantizer;
    if (snapValue_)
        snapValue_->update(this, 1);
}

void PTimeScale::setSampleRate(double rate)
{
    if (rate == sampleRate_)
        return;
    sampleRate_ = rate;
    if (displayDomain_.getId() == kDomainSamples && rate > 0)
        displayDomain_.setType(kDomainSamples, rate);
}

double PTimeScale::getRangeLimit() const
{
    // The units per pixel at which the whole range from start_ to end_ just fills the positive
    // 32-bit pixel range. For a range of 3600 s that is about 0.0000017 s per pixel; a finer
    // resolution would push the end beyond the largest pixel.
    return (end_.convertInto(scaleDomain_) - start_.convertInto(scaleDomain_)) / 2147483647.0;
}

double PTimeScale::getLowResolution() const
{
    // The finest zoom permitted now. It depends on start_ and end_, so a longer range can raise it
    // above minResolution_.
    return std::max({minResolution_, getRangeLimit(), kResolutionFloor});
}

// Small values mean zoomed in. The upper bound is applied last and therefore wins if the range
// forces the lower bound above it.
void PTimeScale::setResolution(double resolution)
{
    const double lo = getLowResolution();
    double r = resolution;
    if (!(r >= lo)) // below the bound, and NaN
        r = lo;
    if (r > maxResolution_)
        r = maxResolution_;
    if (r != resolution_)
        flags_ |= kResolutionChanged;
    resolution_ = r;
    // The grid is rebuilt even for an unchanged resolution, because setDisplayDomain() calls this
    // with the present value to get steps in the new units. Notification depends on the flag and
    // not on this call alone, so a bit still set from before also notifies.
    updateGrid(0);
    if (flags_ & kResolutionChanged) {
        syncZoomValue();
        changed(1);
    }
}

void PTimeScale::copyResolution(PTimeScale* other)
{
    if (!other)
        return;
    if (other->isBarsBeatsLinear() == isBarsBeatsLinear()) {
        setResolution(other->getResolution());
        return;
    }
    // The scales measure pixels in different units, so the resolution is converted as a time
    // counted from zero. Where the tempo varies, the result follows from the conversion at that
    // place and not at the visible range.
    setResolution(TTime(other->scaleDomain_, other->getResolution()).convertInto(scaleDomain_));
}

void PTimeScale::setMinResolution(double resolution)
{
    // Zero, negative and NaN values, values not below the maximum and the present value are
    // ignored.
    if (!(resolution > 0.0) || resolution >= maxResolution_ || resolution == minResolution_)
        return;
    minResolution_ = resolution;
    const double limit = getRangeLimit();
    if (limit > resolution) {
        if (resolution_ >= limit)
            syncZoomValue();
        else
            setResolution(resolution);
    }
}

namespace {
// The exponent of the zoom curve: the value's middle shows 1/35 of the resolution range.
const double kZoomExponent = std::log(1.0 / 35.0) / std::log(0.5);
} // namespace

// The value is created on first use and brought up to date before each return. Its changes come
// back to update(), which turns them into a zoom.
PTimeScaleValue* PTimeScale::getZoomValue()
{
    if (!zoomValue_) {
        zoomValue_ = new PTimeScaleValue(this);
        zoomValue_->setOwner(this, 0);
    }
    syncZoomValue();
    return zoomValue_;
}

void PTimeScale::syncZoomValue()
{
    // While the value is being edited it must keep what the user sets, so it is not overwritten
    // with the resolution that results from the edit.
    if (!zoomValue_ || zoomValue_->isEditing())
        return;
    const double lo = getLowResolution(), hi = maxResolution_;
    float n = 0.0f;
    // The inverse of the curve in update(): 1 is the finest resolution and 0 the coarsest. With lo
    // = 0 and hi = 35, a resolution of 1 gives 1/35 under the root and thus a value of 0.5. The
    // clamp keeps pow() from a negative base, which would give NaN.
    if (hi > lo)
        n = float(1.0 - std::pow(std::clamp((resolution_ - lo) / (hi - lo), 0.0, 1.0), 1.0 / kZoomExponent));
    zoomValue_->setNormalized(n);
}

void PTimeScale::setDisplayFormat(int32_t id)
{
    if (!isTimeDomainId(id))
        return;
    TGTransport& transport = TGTransport::instance();
    // The scale's own maps come before the transport's, so an editor with a tempo of its own shows
    // its own bars. Samples likewise prefer the rate set on the scale, if positive, to the
    // transport's.
    if (id == kDomainMusical) {
        if (tempoMap_ && signatureMap_)
            setDisplayDomain(TTimeDomain(tempoMap_, signatureMap_));
        else
            setDisplayDomain(transport.getMusicalDomain());
    } else if (id == kDomainSamples) {
        setDisplayDomain(TTimeDomain(id, sampleRate_ > 0 ? sampleRate_ : double(transport.getSampleRate())));
    } else {
        TTimeDomain domain;
        domain.setType(id);
        setDisplayDomain(domain);
    }
}

void PTimeScale::setDisplayDomain(const TTimeDomain& domain)
{
    if (domain.getId() == displayDomain_.getId() && domain.isSameDomain(displayDomain_))
        return;
    displayDomain_ = domain;
    // The resolution stays, but step_ and the level counts are in display units and have to be
    // derived again. This comes after the new domain is stored, since updateGrid() reads it.
    setResolution(resolution_);
    flags_ |= kOriginChanged;
    changed(1);
    // The snap choices mean different units in each format, so the snap value has to follow the
    // domain.
    if (snapValue_)
        snapValue_->update(this, 1);
}

int32_t PTimeScale::unitsToPixel(double units) const
{
    const double s = start_.convertInto(scaleDomain_);
    // Adding 0.5 before floor rounds to the nearest pixel in the same way on both sides of the
    // start. With start 10 and resolution 0.5, unit 12.5 lies at pixel 5. Far positions saturate
    // in toInt32().
    return toInt32(std::floor((units - s) / resolution_ + 0.5));
}

bool PTimeScale::timeToPixel(const TTime& time, int32_t& x) const
{
    x = unitsToPixel(time.convertInto(scaleDomain_));
    return true;
}

bool PTimeScale::pixelToTime(int32_t x, TTime& time) const
{
    // The result is handed over in the scale domain; callers such as updateGrid() pass a time
    // built in the display domain and read its value in display units afterwards.
    time.setTime(TTime(scaleDomain_, double(x) * resolution_ + start_.convertInto(scaleDomain_)));
    return true;
}

bool PTimeScale::indexToTime(int32_t index, TTime& time) const
{
    time.setTime(TTime(displayDomain_, double(index) * step_));
    return true;
}

bool PTimeScale::timeToIndex(const TTime& time, int32_t& index) const
{
    // Rounds toward zero, so a time between two lines after zero gives the earlier one. Without a
    // grid, step_ is 0 and the index is 0 instead of the result of a division by zero.
    index = step_ > 0 ? toInt32(std::trunc(displayValue(time) / step_)) : 0;
    return true;
}

bool PTimeScale::getGridPoint(int32_t index, int32_t& x, int32_t& level)
{
    x = unitsToPixel(TTime(displayDomain_, double(index) * step_).convertInto(scaleDomain_));
    level = getIndexLevel(index);
    return true;
}

TSignatureMap* PTimeScale::getSignatureMap() const
{
    if (TSignatureMap* map = displayDomain_.getSignatureMap())
        return map;
    return signatureMap_;
}

int32_t PTimeScale::getIndexLevel(int32_t index) const
{
    if (displayDomain_.isMusical()) {
        TSignatureMap* map = getSignatureMap();
        const double ticks = double(index) * step_;
        TBarPosition position;
        // Times before zero, or a musical format with no signature map, have no bars to look up
        // and count as the lowest level.
        if (!map || ticks < 0 || !map->getBarPosition(toInt32(ticks), position))
            return 1;
        return barLevel(position);
    }
    // Major is tested first because a major line is often a medium one too. With major 10 and
    // medium 5, index 20 gives 3, index 15 gives 2 and index 13 gives 1.
    if (major_ != 0 && index % major_ == 0)
        return 3;
    if (medium_ > 0 && index % medium_ == 0)
        return 2;
    return 1;
}

// Measures how much display time ten pixels cover from x on and picks a step greater than that, so
// neighbouring lines of a linear grid lie more than ten pixels apart. The musical grid has a fixed
// step instead; its density is decided later by labelInterval_ and musicalThreshold().
void PTimeScale::updateGrid(int32_t x)
{
    double step = 1.0;
    int32_t major = major_, medium = medium_;
    TTime t0(displayDomain_, 0.0), t1(displayDomain_, 0.0);
    pixelToTime(x, t0);
    pixelToTime(x + 10, t1);
    const double span = t1.getValue() - t0.getValue();
    const int32_t id = displayDomain_.getId();
    bool found = true;
    switch (id) {
    case kDomainMusical:
        step = kMusicalStep;
        major = 8;
        medium = 4;
        break;
    case kDomainSeconds:
        found = searchTable(kSecondsTable, span, step, major, medium);
        break;
    case kDomainFilm16mm:
        found = searchTable(k16mmTable, span, step, major, medium);
        break;
    case kDomainFilm35mm:
        found = searchTable(k35mmTable, span, step, major, medium);
        break;
    case kDomainSamples:
        major = 10;
        // Picks 2, 5 or 10 times a power of ten. A span of 30 becomes m = 3 with n = 1, so the
        // step is 50 samples with major 5 and, as 5 is odd, no medium lines. A span of at most one
        // sample keeps step 1 and major 10.
        if (span > 1) {
            double m = span;
            int32_t n = 0;
            while (m > 10) {
                m /= 10;
                ++n;
            }
            const double power = std::pow(10.0, n);
            if (m > 5) {
                step = power * 10;
                major = 10;
            } else if (m > 2) {
                step = 5 * power;
                major = 5;
            } else {
                step = 2 * power;
                major = 5;
            }
        }
        medium = halfIfEven(major);
        break;
    default: { // the frame rates
        const double fps = 1.0 / displayDomain_.getPeriod();
        if (span <= fps) {
            if (id == kDomain24fps)
                found = searchTable(k24fpsTable, span, step, major, medium);
            else if (id == kDomain25fps)
                found = searchTable(k25fpsTable, span, step, major, medium);
            else
                found = searchTable(k30fpsTable, span, step, major, medium);
        } else {
            // Beyond one second the span is looked up in seconds and the step turned back into
            // frames. At 25 fps a span of 50 frames is 2 s; the first greater step is 5 s, which
            // makes 125 frames with major 12 and medium 6.
            found = searchTable(kSecondsTable, span / fps, step, major, medium);
            step *= std::round(fps);
            medium = halfIfEven(major);
        }
        break;
    }
    }
    // A step of 0 marks that there is no grid: drawGrid() draws nothing and snapTime() leaves the
    // time alone. The other grid fields keep their former values, so step_ has to be tested before
    // they are used.
    if (!found || !(span == span)) {
        step_ = 0.0;
        return;
    }
    step_ = step;
    major_ = major;
    medium_ = medium;
    updateLabelInterval();
}

void PTimeScale::updateLabelInterval()
{
    if (displayDomain_.isMusical()) {
        TSignatureMap* map = getSignatureMap();
        TBarPosition position;
        if (!map || !map->getBarPosition(std::max(0, toInt32(displayValue(start_))), position)) {
            labelInterval_ = 1;
            return;
        }
        // Finds the pixel of a bar's start by way of its grid index. The result is widened to 64
        // bits so that the difference of two saturated pixels cannot overflow.
        auto barPixel = [&](int32_t bar) {
            const int32_t ticks = map->barToTicks(bar, 0, 0);
            int32_t px = 0, level = 0;
            getGridPoint(toInt32(std::trunc(double(ticks) / step_)), px, level);
            return int64_t(px);
        };
        // Bars are measured from the one at the start of the range, and n doubles until n bars
        // cover at least 40 pixels. Bars 12 pixels wide give 12, 24 and then 48 pixels, so the
        // interval is 4.
        const int32_t b = position.bar;
        const int64_t xb = barPixel(b);
        int32_t n = 1;
        // Bounded by n itself: a late range start must not double n past the 32-bit range.
        while (n <= 1000 && barPixel(int32_t(std::min<int64_t>(int64_t(b) + n, INT32_MAX))) - xb < 40)
            n *= 2;
        labelInterval_ = n;
        return;
    }
    int32_t x0 = 0, level = 0;
    getGridPoint(0, x0, level);
    int32_t medium = 0, major = 0;
    for (int32_t n = 1; n <= 1000000; ++n) {
        int32_t xn = 0;
        getGridPoint(n, xn, level);
        const int64_t distance = int64_t(xn) - x0;
        // Lines more than 90 pixels apart have room for a label each.
        if (n == 1 && distance > 90) {
            labelInterval_ = 1;
            return;
        }
        if (distance >= minLabelDistance_) {
            if (level == 2 && medium == 0)
                medium = n;
            if (level == 3) {
                major = n;
                break;
            }
        }
    }
    // The medium interval is taken only if it divides the major one; otherwise the labels would
    // miss major lines. If neither was found the interval becomes 1, which keeps it usable as a
    // divisor.
    labelInterval_ = (medium > 0 && major % medium == 0) ? medium : major;
    if (labelInterval_ <= 0)
        labelInterval_ = 1;
}

bool PTimeScale::isFollowingTransport() const { return controller_ && !controller_->isDetached(); }

void PTimeScale::getOrigin(TTime& time) const
{
    if (isFollowingTransport())
        time.setTime(TGTransport::instance().getTimeOffset());
    else
        time.setTime(origin_);
}

bool PTimeScale::setOrigin(const TTime& time)
{
    // While the scale follows the transport, getOrigin() returns the transport's offset, so an
    // origin of its own would have no effect and is refused.
    if (isFollowingTransport())
        return false;
    origin_.setTime(time);
    flags_ |= kOriginChanged;
    changed(1);
    return true;
}

// Changes the unit that pixels are linear in. All three resolutions are converted from the old
// domain before any field is written, and they are stored directly, because setResolution() would
// compare values of different units halfway through.
void PTimeScale::takeLinearMode(const TTimeDomain& domain)
{
    const TTimeDomain old = scaleDomain_;
    const double resolution = TTime(old, resolution_).convertInto(domain);
    const double maximum = TTime(old, maxResolution_).convertInto(domain);
    const double minimum = TTime(old, minResolution_).convertInto(domain);
    scaleDomain_ = domain;
    resolution_ = resolution;
    maxResolution_ = maximum;
    minResolution_ = minimum;
    updateGrid(0);
    syncZoomValue();
    // Both bits are raised, so a scale that has this one as its master takes over the mode and the
    // resolution.
    flags_ |= kResolutionChanged | kLinearModeChanged;
    changed(1);
}

void PTimeScale::setTimeLinear()
{
    if (!isTimeLinear())
        takeLinearMode(gSecondsDomain);
}

void PTimeScale::setBarsBeatsLinear(TTempoMap* tempoMap, TSignatureMap* signatureMap)
{
    // A null argument stands for the stored map. If either map is still lacking, the scale stays
    // as it is.
    TTempoMap* tempo = tempoMap ? tempoMap : tempoMap_;
    TSignatureMap* signatures = signatureMap ? signatureMap : signatureMap_;
    if (!tempo || !signatures)
        return;
    const TTimeDomain musical(tempo, signatures);
    // Being musical is not enough to stop here: a domain with other maps converts differently and
    // has to be taken over.
    if (scaleDomain_.isMusical() && scaleDomain_.isSameDomain(musical))
        return;
    takeLinearMode(musical);
}

PTimeScaleSnapValue* PTimeScale::getSnapValue()
{
    if (!snapValue_)
        snapValue_ = new PTimeScaleSnapValue(this);
    return snapValue_;
}

void PTimeScale::loadSnapSettings(FDefaults& section)
{
    // The settings belong to the snap value, which exists only after getSnapValue() was called;
    // until then loading, saving and resetting do nothing.
    if (!snapValue_)
        return;
    snapValue_->loadSettings(section);
    snapValue_->update(this, 1);
}

void PTimeScale::saveSnapSettings(FDefaults& section)
{
    if (snapValue_)
        snapValue_->saveSettings(section);
}

void PTimeScale::resetSnapSettings(FDefaults& section)
{
    if (snapValue_)
        snapValue_->initSettings(section);
}

int32_t PTimeScale::getSnapChoice() const
{
    if (snapValue_)
        return snapValue_->getValue();
    // Without a snap value the choice is 0 for a musical format, which snaps to bars, and 3 for
    // the others, which is for instance one second or one frame.
    return displayDomain_.isMusical() ? 0 : 3;
}

bool PTimeScale::snapTime(TTime& time, int32_t direction, bool useSnapValue)
{
    // The snap value goes first if the caller asks for it and it exists, and a quantizer takes
    // over in a musical format even if the caller does not. The visible grid is used otherwise.
    if ((useSnapValue && snapValue_) || (quantizer_ && displayDomain_.isMusical()))
        return snapToSnapValue(time, direction);
    if (displayDomain_.isMusical()) {
        snapMusicalGrid(time, direction);
        return true;
    }
    if (step_ <= 0) // no grid: the time stays
        return true;
    int32_t i = 0;
    timeToIndex(time, i);
    const double v = displayValue(time);
    // With step 0.1, the time 0.26 lies between 0.2 and 0.3; it is 0.04 from the upper line and
    // 0.06 from the lower, so nearest gives 0.3. A tie goes up, and direction 2 moves a time that
    // is on a line to the next one.
    const double lo = double(i) * step_, hi = (double(i) + 1) * step_;
    double result = lo;
    if (direction == 2)
        result = hi;
    else if (direction != 1)
        result = hi - v <= v - lo ? hi : lo;
    time.setTime(TTime(displayDomain_, result));
    return true;
}

// Returns the lowest level that has room in a bar of the given pixel width. In 4/4, nd is 16, so
// from 112 pixels on (7 for each sixteenth) level 1 fits, from 40 on (10 for each beat) level 2,
// and below that only bars. Tolerant accepts a bar one pixel narrower, as rounding to pixels can
// make it; drawing uses that, snapping does not.
int32_t PTimeScale::musicalThreshold(int32_t distance, int32_t numerator, int32_t denominator, bool tolerant) const
{
    const int32_t nd = numerator * denominator;
    if (nd > 0 && (distance / nd >= 7 || (tolerant && (distance + 1) / nd >= 7)))
        return 1;
    if (numerator > 0 && (distance / numerator >= 10 || (tolerant && (distance + 1) / numerator >= 10)))
        return 2;
    return 3;
}

void PTimeScale::snapMusicalGrid(TTime& time, int32_t direction)
{
    TSignatureMap* map = getSignatureMap();
    TBarPosition position;
    const double ticks = displayValue(time);
    // With no bar position to be had the time stays as it is.
    if (!map || !map->getBarPosition(std::max(0, toInt32(ticks)), position))
        return;
    int32_t xt = 0;
    timeToPixel(time, xt);
    // i0 and i1 are the grid lines at the start of the bar that holds the time and of the next
    // bar; the result is one of the lines from i0 to i1.
    const int32_t i0 = toInt32(std::trunc(position.barStart / step_));
    const int32_t i1 = toInt32(std::trunc(map->barToTicks(position.bar + 1, 0, 0) / step_));
    int32_t x0 = 0, x1 = 0, level = 0;
    getGridPoint(i0, x0, level);
    getGridPoint(i1, x1, level);
    int32_t chosen = i0;
    // An interval of 1 means that the lines inside a bar may be visible, so candidates are
    // filtered with the threshold. With wider intervals only the two bar lines are considered.
    if (labelInterval_ == 1) {
        const int32_t threshold = musicalThreshold(x1 - x0, position.numerator, position.denominator, false);
        if (direction == 1) {
            // Runs backwards so that the first hit is the last visible line at or before the time;
            // i0 remains if there is none.
            for (int32_t i = i1; i >= i0; --i) {
                int32_t x = 0;
                getGridPoint(i, x, level);
                if (level >= threshold && x <= xt) {
                    chosen = i;
                    break;
                }
            }
        } else if (direction == 2) {
            chosen = i1;
            for (int32_t i = i0; i <= i1; ++i) {
                int32_t x = 0;
                getGridPoint(i, x, level);
                if (level >= threshold && x >= xt) {
                    chosen = i;
                    break;
                }
            }
        } else {
            // The bar's start is the first candidate, and the strict comparison keeps the earlier
            // line on a tie.
            int64_t best = int64_t(xt) - x0;
            for (int32_t i = i0 + 1; i <= i1; ++i) {
                int32_t x = 0;
                getGridPoint(i, x, level);
                const int64_t distance = std::abs(int64_t(x) - xt);
                if (level >= threshold && distance < best) {
                    best = distance;
                    chosen = i;
                }
            }
        }
    } else if (direction == 2) {
        chosen = i1;
    } else if (direction != 1) {
        chosen = int64_t(xt) - x0 < int64_t(x1) - xt ? i0 : i1;
    }
    indexToTime(chosen, time);
}

// Goes back from the step that holds the ticks to the nearest line of at least the given level, so
// it rounds down. Level 0 accepts the first step, and index 0 ends the search whatever its level.
int32_t PTimeScale::musicalSnapIndex(double ticks, int32_t level) const
{
    TSignatureMap* map = getSignatureMap();
    int32_t i = std::max(0, toInt32(std::trunc(ticks / kMusicalStep)));
    auto levelOf = [&](int32_t index) {
        TBarPosition position;
        if (!map || !map->getBarPosition(toInt32(double(index) * kMusicalStep), position))
            return 1;
        return barLevel(position);
    };
    while (i > 0 && levelOf(i) < level)
        --i;
    return i;
}

// Snaps by the chosen unit and not by the lines on the screen, so the result does not depend on
// the zoom. A choice that the format does not know leaves the value unrounded, though a result
// below zero still becomes 0.
bool PTimeScale::snapToSnapValue(TTime& time, int32_t direction)
{
    const int32_t c = getSnapChoice();
    const double f = directionOffset(direction);
    const int32_t id = displayDomain_.getId();
    const double v = displayValue(time);
    if (id == kDomainMusical) {
        TSignatureMap* map = getSignatureMap();
        double result = v;
        if (quantizer_ && map && c == 2) {
            result = quantizer_->quantize(v, map, direction);
        } else {
            const double u = getSnapUnitLength();
            // The rounding further down goes downwards, so the direction is put in beforehand:
            // nothing for direction 1, a whole unit for 2 and half a unit for nearest. With a
            // grain of 240, the tick 370 becomes 490 and then 480, while 350 becomes 470 and then
            // 240.
            double w = v;
            if (direction == 2)
                w += u;
            else if (direction != 1)
                w += u / 2;
            // Indexed by the choice: 0 asks for bars, 1 for beats and 3 for any step. The zeros in
            // both tables hold the places of choices that the other table handles.
            static constexpr int32_t kLevels[] = {3, 2, 0, 1};
            static constexpr double kGrains[] = {0, 0, 240, 0, 60, 30};
            if (c == 0 || c == 1 || c == 3)
                result = double(musicalSnapIndex(w, kLevels[c])) * kMusicalStep;
            else if (c == 2 || c == 4 || c == 5)
                result = std::trunc(w / kGrains[c]) * kGrains[c];
        }
        time.setTime(TTime(displayDomain_, std::max(0.0, result)));
        return true;
    }
    TTime originTime(displayDomain_, 0.0);
    getOrigin(originTime);
    const double o = originTime.getValue();
    // Rounding takes place on the time as displayed, with the origin added, and the origin is
    // removed again at the end. With origin 0.25 s and whole seconds, 1.5 s is shown as 1.75,
    // rounds to 2 and is stored as 1.75 s.
    const double w = v + o;
    double rounded = w;
    switch (id) {
    case kDomainSeconds:
        // Choice 0 rounds to thousandths and choice 3 to whole seconds, since the factor is 1000
        // for 0 and 1 for 3.
        if (c >= 0 && c <= 3)
            rounded = roundTo(w, std::pow(10.0, 3 - c), f);
        break;
    case kDomainFilm16mm:
    case kDomainFilm35mm: {
        static constexpr double k16mm[] = {0.25, 0.5, 1, 2, 16};
        static constexpr double k35mm[] = {1, 2, 4, 8, 64};
        if (c >= 0 && c <= 4)
            rounded = roundToMultiple(w, id == kDomainFilm16mm ? k16mm[c] : k35mm[c], f);
        break;
    }
    case kDomainSamples: {
        // The last entry is the number of samples in a second, which depends on the domain's rate;
        // the table can therefore not be static.
        const double q[] = {1, 10, 100, 1.0 / displayDomain_.getPeriod()};
        if (c >= 0 && c <= 3)
            rounded = roundToMultiple(w, q[c], f);
        break;
    }
    default: // the frame rates
        // Choice 5 snaps to whole seconds and is worked out in seconds, origin included, and not
        // as a number of frames.
        if (c == 5) {
            const double os = originTime.convertInto(gSecondsDomain);
            const double seconds = std::floor(f + os + time.convertInto(gSecondsDomain)) - os;
            time.setTime(TTime(gSecondsDomain, std::max(0.0, seconds)));
            return true;
        }
        if (c >= 0 && c <= 4) {
            static constexpr double kFrames[] = {0.0125, 0.25, 0.5, 1, 2};
            rounded = roundToMultiple(w, kFrames[c], f);
        }
        break;
    }
    time.setTime(TTime(displayDomain_, std::max(0.0, rounded - o)));
    return true;
}

// The length of one snap unit in display units, or 0 for a choice that the format does not know.
// The choices must keep the meaning they have in snapToSnapValue(), which uses this length for its
// musical rounding.
double PTimeScale::getSnapUnitLength()
{
    const int32_t c = getSnapChoice();
    const int32_t id = displayDomain_.getId();
    switch (id) {
    case kDomainMusical: {
        TSignatureMap* map = getSignatureMap();
        // Asking for the next position after tick 1 yields the quantizer's first grid position,
        // which serves as the length of its unit.
        if (c == 2 && quantizer_)
            return map ? quantizer_->quantize(1.0, map, 2) : 0.0;
        if (c == 0 || c == 1 || c == 3) {
            // Bars and beats have no fixed length, so it is measured from time zero to the first
            // step of the required level. Choice 3 needs only level 1 and ends at the first step;
            // the search gives up after 1000 steps.
            const int32_t required = c == 0 ? 3 : c == 1 ? 2 : 1;
            for (int32_t n = 1; n <= 1000; ++n) {
                TBarPosition position;
                const int32_t level =
                    map && map->getBarPosition(n * kMusicalStep, position) ? barLevel(position) : 1;
                if (level >= required)
                    return double(n) * kMusicalStep;
            }
            return 1000.0 * kMusicalStep;
        }
        static constexpr double kGrains[] = {0, 0, 240, 0, 60, 30};
        return c == 2 || c == 4 || c == 5 ? kGrains[c] : 0.0;
    }
    case kDomainSeconds:
        return c >= 0 && c <= 3 ? TTime(gSecondsDomain, std::pow(10.0, c - 3)).convertInto(displayDomain_) : 0.0;
    case kDomainFilm16mm:
    case kDomainFilm35mm: {
        // The 35 mm units are four times these, which gives the 1, 2, 4, 8 and 64 used for
        // rounding.
        static constexpr double kFilm[] = {0.25, 0.5, 1, 2, 16};
        return c >= 0 && c <= 4 ? kFilm[c] * (id == kDomainFilm35mm ? 4 : 1) : 0.0;
    }
    case kDomainSamples: {
        static constexpr double kSamples[] = {1, 10, 100};
        if (c >= 0 && c <= 2)
            return kSamples[c];
        return c == 3 ? 1.0 / displayDomain_.getPeriod() : 0.0;
    }
    default: {
        static constexpr double kFrames[] = {0.0125, 0.25, 0.5, 1, 2};
        if (c >= 0 && c <= 4)
            return kFrames[c];
        return c == 5 ? TTime(gSecondsDomain, 1.0).convertInto(displayDomain_) : 0.0;
    }
    }
}

// Levels outside 1 to 3 take the nearest valid entry, so entry 0 of the table is not read.
int32_t PTimeScale::getLevelColor(int32_t level) { return gLevelColors[std::clamp(level, 1, 3)]; }

void PTimeScale::resetLevelColorsForTesting() { gLevelColors[3] = 7; }

// Shifts start_ by the origin, so that lines fall on round displayed times: with origin 0.25 s,
// the line for 2 s appears at the time 1.75 s, where snapping puts it too. The caller must put the
// returned start back. A musical display that follows the transport is not shifted.
TTime PTimeScale::beginOriginDrawing()
{
    const TTime saved = start_;
    if (!(displayDomain_.isMusical() && isFollowingTransport())) {
        TTime origin(start_.getDomain(), 0.0);
        getOrigin(origin);
        start_.add(origin);
    }
    return saved;
}

bool PTimeScale::drawGrid(UDrawDevice& port, const URect& area, int32_t minimumLevel)
{
    if (step_ <= 0)
        return true;
    const bool musical = displayDomain_.isMusical();
    const TTime savedStart = beginOriginDrawing();
    if (musical)
        drawMusicalGrid(port, area, minimumLevel);
    else
        drawLinearGrid(port, area, minimumLevel);
    // Pixel conversion reads start_, so the shifted value must not outlast the drawing; both kinds
    // of grid return to this line.
    start_ = savedStart;
    return true;
}

void PTimeScale::drawLinearGrid(UDrawDevice& port, const URect& area, int32_t minimumLevel)
{
    TTime t(displayDomain_, 0.0);
    // Starts 20 pixels early, so that rounding the index toward zero does not lose the first line;
    // lines left of the area are skipped in the loop.
    pixelToTime(area.left - 20, t);
    int32_t i = 0;
    timeToIndex(t, i);
    int64_t last = std::numeric_limits<int64_t>::min();
    int32_t pen = -1;
    for (int32_t steps = 0; steps < kMaxTickSteps; ++steps, ++i) {
        int32_t x = 0, level = 0;
        getGridPoint(i, x, level);
        if (x >= area.right)
            break;
        // A line at most 5 pixels after the last one drawn is dropped. The 64-bit start value of
        // last lets the first line through and leaves room for the addition.
        if (x < area.left || level < minimumLevel || int64_t(x) <= last + 5)
            continue;
        // The pen is set only when the level changes, which saves a call for most lines.
        if (level != pen) {
            port.setPenColor(getLevelColor(level));
            pen = level;
        }
        port.moveTo(UPoint(x, area.top));
        port.lineTo(UPoint(x, area.bottom - 1));
        last = x;
        if (i == std::numeric_limits<int32_t>::max())
            break;
    }
}

void PTimeScale::drawMusicalGrid(UDrawDevice& port, const URect& area, int32_t)
{
    // The colour table is shared, so from here on level 3 has this colour in linear grids as well,
    // until the table is reset.
    gLevelColors[3] = 8;
    TSignatureMap* map = getSignatureMap();
    if (!map)
        return;
    TTime t(displayDomain_, 0.0);
    pixelToTime(area.left - 20, t);
    TBarPosition position;
    if (!map->getBarPosition(std::max(0, toInt32(t.getValue())), position))
        return;
    const int32_t interval = labelInterval_ > 0 ? labelInterval_ : 1;
    // Starting on a multiple of the interval keeps the same bars marked while the view scrolls:
    // with interval 4, a view that begins in bar 10 starts from bar 8.
    int32_t bar = position.bar - position.bar % interval;
    auto pixelOfTicks = [&](int32_t ticks) {
        return unitsToPixel(TTime(displayDomain_, double(ticks)).convertInto(scaleDomain_));
    };
    auto line = [&](int32_t x, int32_t level) {
        port.setPenColor(getLevelColor(level));
        port.moveTo(UPoint(x, area.top));
        port.lineTo(UPoint(x, area.bottom - 1));
    };
    for (int32_t steps = 0; steps < kMaxTickSteps; ++steps) {
        const int32_t startTicks = map->barToTicks(bar, 0, 0);
        // The largest tick count stands for a bar beyond the 32-bit range, so there is nothing
        // more to draw.
        if (startTicks == INT32_MAX)
            break;
        const int32_t x0 = pixelOfTicks(startTicks);
        if (x0 >= area.right)
            break;
        // Tested before the addition, because a signed overflow is undefined; the saturated bar
        // ends the loop after it was handled.
        const int32_t next = bar > INT32_MAX - interval ? INT32_MAX : bar + interval;
        const int32_t nextTicks = map->barToTicks(next, 0, 0);
        const int32_t x1 = pixelOfTicks(nextTicks);
        if (x1 >= area.left) {
            if (labelInterval_ == 1) {
                TBarPosition split;
                map->getBarPosition(startTicks, split);
                // The density is decided for each bar by itself, as its signature and, with a
                // varying tempo, its width may differ from its neighbour's.
                const int32_t threshold = musicalThreshold(x1 - x0, split.numerator, split.denominator, true);
                const int32_t first = toInt32(std::trunc(startTicks / step_));
                const int32_t end = toInt32(std::trunc(nextTicks / step_));
                // The end is left out because the next bar draws that line as its own first one.
                for (int32_t i = first; i < end && i - first < kMaxTickSteps; ++i) {
                    int32_t x = 0, level = 0;
                    getGridPoint(i, x, level);
                    if (level >= threshold && x >= area.left && x < area.right)
                        line(x, level);
                }
            } else if (x0 >= area.left) {
                line(x0, 3);
            }
        }
        if (next == INT32_MAX)
            break;
        bar = next;
    }
}

// Handles three senders: the zoom value, the display format value and the master scale.
void PTimeScale::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (sender == zoomValue_) {
        const double lo = getLowResolution(), hi = maxResolution_;
        if (hi <= lo || !controller_)
            return;
        const double n = zoomValue_->getNormalized();
        // Turns the slider position into a resolution with the curve that syncZoomValue() inverts.
        // A change of at most a ten-thousandth is ignored, so the value's rounding to float does
        // not cause another zoom.
        const double r = lo + (hi - lo) * std::pow(1.0 - n, kZoomExponent);
        if (std::abs(r - resolution_) <= resolution_ / 10000)
            return;
        // The zoom is centred on the insert position if that is enabled, else on the transport
        // position of a detached controller, else on the global one. The controller carries out
        // the zoom; resolution_ is not set here.
        TTime anchor(gSecondsDomain, 0.0);
        if (controller_->isInsertPositionEnabled())
            anchor.setTime(controller_->getInsertPosition());
        else if (controller_->isDetached())
            anchor.setTime(controller_->getTransportPosition());
        else
            anchor.setTime(TGTransport::instance().getPosition());
        controller_->zoomAround(anchor, true, false, float(r));
        return;
    }
    if (formatValue_ && sender == formatValue_) {
        // Hint 2 makes the scale forget the value, so the destructor does not touch it again.
        if (hint == 2) {
            formatValue_ = nullptr;
            return;
        }
        // This bit makes the scale skip exactly one format change, after which it follows again.
        if (flags_ & kIgnoreNextFormat) {
            flags_ &= ~kIgnoreNextFormat;
            return;
        }
        if (sender->isA("UValue"))
            setDisplayFormat(static_cast<UValue*>(sender)->getValue());
        return;
    }
    if (sender == master_) {
        const int32_t masterFlags = master_->getFlags();
        // The mode is taken over before the resolution, so that copyResolution() can normally copy
        // the number as it is. If this scale lacks maps and cannot become musical, the modes still
        // differ and the resolution is converted instead.
        if (masterFlags & kLinearModeChanged) {
            if (master_->isBarsBeatsLinear())
                setBarsBeatsLinear(nullptr, nullptr);
            else
                setTimeLinear();
        }
        if (masterFlags & kResolutionChanged)
            copyResolution(master_);
    }
}

// The class is checked by name before the cast, so a unit with another kind of controller counts
// as having none.
PTimeEditController* PTimeSnapper::getEditController() const
{
    if (!unit_)
        return nullptr;
    GEditController* controller = unit_->getController();
    return controller && controller->isA("PTimeEditController") ? static_cast<PTimeEditController*>(controller)
                                                                  : nullptr;
}

bool PTimeSnapper::snapTime(TTime& time, CmObject*, int32_t direction)
{
    PTimeEditController* controller = getEditController();
    if (!controller)
        return false;
    // Every direction other than 1 and 2 is passed as 0, which means nearest. The snap value is
    // used directly, so the visible grid and the scale's own choice between the two are bypassed.
    controller->getTimeScale()->snapToSnapValue(time, direction == 1 || direction == 2 ? direction : 0);
    return true;
}

bool PTimeSnapper::snapPoint(int32_t& x, CmObject* context)
{
    // False tells the caller that no snapping applies in shuffle mode. Without a controller or
    // with snap off the answer is true and x stays unchanged.
    if (isShuffleMode())
        return false;
    PTimeEditController* controller = getEditController();
    if (!controller || !controller->isSnapOn())
        return true;
    PTimeScale* scale = controller->getTimeScale();
    // The pixel is turned into a time, snapped there and turned back, so x ends on the pixel
    // nearest to the snapped time.
    TTime t(scale->getDisplayDomain(), 0.0);
    scale->pixelToTime(x, t);
    snapTime(t, context, 0);
    scale->timeToPixel(t, x);
    return true;
}

void registerTimeScaleClasses()
{
    registerClass<PTimeScale>(FShared::classRecord(), &createDefaultInstance<PTimeScale>);
    registerClass<PTimeSnapper>(FShared::classRecord(), &createDefaultInstance<PTimeSnapper>);
}

} // namespace lumetra
