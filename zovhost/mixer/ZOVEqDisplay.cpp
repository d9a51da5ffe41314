/*
 * Draws a channel's EQ as a response curve with one draggable handle per active band, and hosts it
 * in a window. Changes to the followed values only mark the curve stale; the next idle message
 * recomputes it by multiplying the bands' magnitudes and turning the product into pixel rows,
 * which draw then reads. Mouse edits go the other way: pixels become gain, frequency or Q, which
 * are written to the channel and come back as change notices. The frequency axis is cubic and the
 * gain axis quadratic, and each has a pair of methods that must stay inverse to each other.
 */
#include "zovhost/mixer/ZOVEqDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/numeric/FilterResponse.h"
#include "transport/TGTransport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "zovhost/mixer/ZOVChannel.h"

namespace lumetra {

namespace {

constexpr int32_t kIdleMessage = 1000;
constexpr int32_t kContextMenuMessage = 2005;
constexpr int32_t kChanged = 1;
constexpr int32_t kGone = 2;
// The exponent the handles are placed with: the decimal, not an exact third.
constexpr double kHandleExponent = 0.333333;
// This is 20/24: multiplied by log10 of a magnitude it gives decibels as a fraction of 24, so +24
// dB becomes 1.
constexpr double kLevelScale = 0.8333333;
// Below this frequency the curve is read from one response table, from here on from another.
constexpr double kSplit = 1000.0;
constexpr uint32_t kShift = 1, kOption = 2, kCommand = 4;

UTranslatedString tEqGraphic{": EQ-Graphic"};

// Undoes v = t * |t| with the sign kept: -0.25 gives -0.5. It spreads small gains over more rows
// than large ones.
double signedRoot(double v) { return v < 0.0 ? -std::sqrt(-v) : std::sqrt(v); }

} // namespace

ZOVEqDisplay::ZOVEqDisplay(const URect& frame, UBitmap* background, const UPoint& offset, int32_t bandCount,
                           ZOVChannel* channel)
    : UView(frame, "ZOVEqDisplay"), channel_(channel), background_(background), offset_(offset),
      bands_(std::clamp(bandCount, 0, ZOVChannel::kBands))
{
    if (background_)
        background_->retain();
    // The row of 0 dB; boosts lie above it and cuts below.
    half_ = frame.getHeight() / 2 - 3;
    points_ = std::max(frame.getWidth() - 23, 0);
    curve_.assign(size_t(points_), 1.0);
    // Chosen so that the last point, index points_ - 1, falls exactly on kMaxFrequency in f =
    // kMinFrequency + step_ * i^3. The test for more than one point avoids dividing by zero.
    if (points_ > 1)
        step_ = (kMaxFrequency - kMinFrequency) / std::pow(double(points_ - 1), 3.0);
    handles_.assign(size_t(bands_), UPoint());
    shown_.assign(size_t(bands_), 0);
    filter_ = new FilterResponse(2, 2);
    filter_->qualityFloor = 0.33;
    filter_->qualityScale = 36.0;
    filter_->gainMinDb = -24.0;
    filter_->gainMaxDb = 24.0;
    low_.assign(size_t(points_), Complex());
    high_.assign(size_t(points_), Complex());
    // Registers with the channel's values, so the destructor must undo it while the channel still
    // exists.
    followValues(true);
    computeCurve();
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(this);
}

ZOVEqDisplay::~ZOVEqDisplay()
{
    // Sent before anything is torn down, so an owning window can drop its pointer to the display.
    changed(kGone);
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
    followValues(false);
    if (background_)
        background_->release();
    delete filter_;
}

void ZOVEqDisplay::followValues(bool follow)
{
    if (!channel_)
        return;
    // One helper serves both directions, so the set of values followed and the set released cannot
    // drift apart.
    auto each = [&](UValue& value) { follow ? value.addDependent(this) : value.removeDependent(this); };
    for (int32_t b = 0; b < bands_; ++b) {
        ZOVChannel::Band& band = channel_->bands_[size_t(b)];
        each(band.q);
        each(band.gain);
        each(band.frequency);
        each(band.on);
    }
    each(channel_->eqBypass_);
}

bool ZOVEqDisplay::isBandOn(int32_t band) const
{
    return channel_ && band >= 0 && band < bands_ && channel_->bands_[size_t(band)].on.getValue() != 0;
}

int32_t ZOVEqDisplay::frequencyAtX(int32_t x) const
{
    // Offsets at or left of the origin give the lowest frequency. There is no upper limit here, so
    // a mouse beyond the right edge yields more than kMaxFrequency and the caller must cap it. An
    // offset of 10 gives kMinFrequency + 1000 * step_.
    const int32_t d = x - kOriginX;
    if (d <= 0)
        return int32_t(kMinFrequency);
    return int32_t(kMinFrequency + step_ * double(d) * double(d) * double(d));
}

int32_t ZOVEqDisplay::gainAtY(int32_t y) const
{
    // A view too low to have rows above the middle answers 0 dB, which also avoids dividing by
    // zero.
    if (half_ <= kTopRow)
        return 16383;
    // t is 1 on the top row, 0 in the middle and -1 on the mirrored bottom row. Halfway up, t =
    // 0.5 gives v = 0.25 and a gain of 20479. Rows outside that span are not clamped.
    const double t = double(half_ - y) / double(half_ - kTopRow);
    const double v = t * std::fabs(t);
    return int32_t(16383.0 * (1.0 + v) + 0.5);
}

int32_t ZOVEqDisplay::xOfFrequency(double frequency) const
{
    if (step_ <= 0.0)
        return kOriginX;
    // The floor at 0 keeps a frequency under the minimum from giving pow a negative base, whose
    // fractional power is not a number.
    const double base = std::max((frequency - kMinFrequency) / step_, 0.0);
    return kOriginX + int32_t(std::pow(base, kHandleExponent));
}

int32_t ZOVEqDisplay::yOfGain(int32_t gain) const
{
    // Inverse of gainAtY: 16383 sits on the middle row, and 20479 gives a root of about 0.5,
    // halfway to the top row.
    const double s = signedRoot((double(gain) - 16383.0) / 16383.0);
    return half_ - int32_t(s * double(half_ - kTopRow) + 0.5);
}

double ZOVEqDisplay::rowOfMagnitude(double magnitude) const
{
    // A magnitude of 1 gives 0 and the middle row. Boosts over 24 dB stick to the top row and cuts
    // slightly over 24 dB to the bottom row. Past -1.05, about -26.5 dB, the point is marked as
    // below range instead. A magnitude of 0 ends there too, since its logarithm is minus infinity.
    const double m = kLevelScale * std::log10(magnitude);
    const double s = signedRoot(m);
    if (s > 1.0)
        return kTopRow;
    if (s < -1.05)
        return kBelowRange;
    if (s < -1.0)
        return 2 * half_ - kTopRow;
    return int32_t(double(half_) - s * double(half_ - kTopRow) + 0.5);
}

int32_t ZOVEqDisplay::qFromDrag(const UPoint& start, const UPoint& mouse, int32_t q0)
{
    // Small movements count as none. Beyond the zone its width is subtracted, so Q starts moving
    // from its old value without a jump.
    auto dead = [](int32_t d) {
        if (std::abs(d) < kQDeadZone)
            return 0;
        return d > 0 ? d - kQDeadZone : d + kQDeadZone;
    };
    // Dragging left or down raises Q, right or up lowers it. The two directions add up, so left
    // and up by the same amount cancel out.
    const int32_t dx = dead(start.x - mouse.x);
    const int32_t dy = dead(mouse.y - start.y);
    return std::clamp(q0 + kQPerPixel * (dx + dy), 0, 32767);
}

bool ZOVEqDisplay::isHandleShown(int32_t band) const
{
    return band >= 0 && band < bands_ && shown_[size_t(band)] != 0;
}

UPoint ZOVEqDisplay::getHandle(int32_t band) const
{
    return band >= 0 && band < bands_ ? handles_[size_t(band)] : UPoint();
}

void ZOVEqDisplay::computeCurve()
{
    ++computations_;
    // Bands act in series, so their magnitudes multiply and 1.0 is the neutral start. Two bands
    // that each double the level give 4.
    std::fill(curve_.begin(), curve_.end(), 1.0);
    // Only the flags are cleared; a band that is off keeps its old handle position, so check the
    // flag before using the handle.
    std::fill(shown_.begin(), shown_.end(), 0);
    if (!channel_ || !hasCurve()) {
        redraw();
        return;
    }
    const double sr = double(gTransport().getSampleRate());
    const double ny = sr / 2.0;
    // Solves the cubic axis for the Nyquist frequency and gives the last point at or below it. It
    // is -1 when no point qualifies.
    const int32_t lastPoint = ny > kMinFrequency ? int32_t(std::cbrt((ny - kMinFrequency) / step_)) : -1;
    const int32_t n = points_;
    for (int32_t b = 0; b < bands_; ++b) {
        ZOVChannel::Band& band = channel_->bands_[size_t(b)];
        if (band.on.getValue() == 0)
            continue;
        const double f = std::min(double(band.frequency.getFrequency()), ny);
        const int32_t g = band.gain.getValue();
        const int32_t q = band.q.getValue();
        const int32_t type = band.type.getValue();
        // Placed before the type is checked, so a band without a defined curve still gets a handle
        // to grab.
        handles_[size_t(b)] = UPoint(xOfFrequency(std::trunc(f + 0.5)), yOfGain(g));
        shown_[size_t(b)] = 1;
        // A type-0 band has no defined curve: it is drawn flat.
        if (type < FilterResponse::kPeak || type > FilterResponse::kLowPass)
            continue;
        filter_->sampleRate = sr;
        // Gain 0 to 32767 becomes -4 to +4, and Q becomes 0.33 to 36 divided by 36. So q = 0
        // passes about 0.009 and q = 32767 passes 1, in line with the quality floor and scale set
        // in the constructor.
        filter_->configure(type, float(f), float(8.0 * (double(g) / 32767.0 - 0.5)),
                           float((0.33 + 35.67 * double(q) / 32767.0) / 36.0));
        double lo = 0.0, hi = 0.0;
        // Each table has n entries, one for the range below kSplit and one for the range above. A
        // single table over the whole range would leave few entries for the low frequencies, which
        // the cubic axis stretches widest. Limits are given as fractions of the sample rate.
        filter_->computeCurve(low_.data(), kMinFrequency / sr, kSplit / sr, n, lo, hi);
        filter_->computeCurve(high_.data(), kSplit / sr, kMaxFrequency / sr, n, lo, hi);
        for (int32_t i = 0; i < n; ++i) {
            // The same cubic as in frequencyAtX, but untruncated; the two must change together.
            const double fi = kMinFrequency + step_ * double(i) * double(i) * double(i);
            const bool lower = fi < kSplit;
            // Turns the frequency into a fractional table index, with entries taken as evenly
            // spaced in hertz. With n = 101, a frequency midway between kMinFrequency and kSplit
            // gives 50.
            const double u = lower ? double(n - 1) * (fi - kMinFrequency) / (kSplit - kMinFrequency)
                                   : double(n - 1) * (fi - kSplit) / (kMaxFrequency - kSplit);
            const std::vector<Complex>& table = lower ? low_ : high_;
            const int32_t j = int32_t(u);
            const double w = u - double(j);
            double magnitude;
            // The last entry has no right neighbour, so it is taken as it is; interpolating there
            // would read past the table. Elsewhere the two neighbours are blended: u = 12.25 takes
            // 0.75 of entry 12 and 0.25 of entry 13.
            if (j >= n - 1)
                magnitude = table[size_t(n - 1)].magnitude();
            else
                magnitude = (1.0 - w) * table[size_t(j)].magnitude() + w * table[size_t(j + 1)].magnitude();
            curve_[size_t(i)] *= magnitude;
        }
    }
    // From here curve_ holds rows instead of magnitudes, converted in place. It must follow the
    // band loop, since rows cannot be multiplied.
    for (int32_t i = 0; i < n; ++i)
        curve_[size_t(i)] = i > lastPoint ? kAboveNyquist : rowOfMagnitude(curve_[size_t(i)]);
    URect local;
    getLocalRect(local);
    update(local);
}

void ZOVEqDisplay::update(CmObject* sender, int32_t hint)
{
    // Only sets a flag, so a burst of value changes costs one computation at the next idle
    // message. Notices from the channel itself do not count.
    if (hint == kChanged && sender != static_cast<CmObject*>(channel_))
        dirty_ = true;
    UView::update(sender, hint);
}

bool ZOVEqDisplay::handleMessage(FMessage* message)
{
    // Reported as handled, so the message goes no further.
    if (message && message->isID(kContextMenuMessage))
        return true;
    if (message && message->isID(kIdleMessage) && dirty_) {
        // Cleared before the computation, so a change that arrives during it stays noted for the
        // next idle pass.
        dirty_ = false;
        computeCurve();
    }
    return UView::handleMessage(message);
}

bool ZOVEqDisplay::update(const URect& area)
{
    // A hidden view draws nothing, and a deferred one only records the area. Otherwise the area is
    // erased and painted at once.
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    UDrawPort port(this);
    port.eraseRect(area);
    draw(area);
    return true;
}

void ZOVEqDisplay::draw(const URect&)
{
    UDrawPort port(this);
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (background_)
        port.drawBitmap(background_, URect(offset_.x, offset_.y, offset_.x + w, offset_.y + h), URect(0, 0, w, h), 4);
    if (!channel_ || !hasCurve())
        return;
    const bool bypass = channel_->eqBypass_.getValue() != 0;
    const int32_t pen = bypass ? 7 : 15;
    const int32_t fill = bypass ? 18 : 19;
    const int32_t label = bypass ? 4 : 3;
    // The top row mirrored about the middle, the same row rowOfMagnitude uses for the deepest
    // visible cut.
    const int32_t bottom = 2 * half_ - kTopRow;
    port.setPenColor(pen);
    auto row = [&](double entry) { return entry <= kBelowRange ? bottom : int32_t(entry); };
    port.moveTo(UPoint(kOriginX, row(curve_[0])));
    for (int32_t i = 1; i < points_; ++i) {
        const double entry = curve_[size_t(i)];
        // Below range the pen moves along the bottom without drawing. The next visible point is
        // then joined by a line rising from there.
        if (entry <= kBelowRange)
            port.moveTo(UPoint(kOriginX + i, bottom));
        else
            port.lineTo(UPoint(kOriginX + i, int32_t(entry)));
    }
    UScheme* scheme = getScheme();
    for (int32_t b = 0; b < bands_; ++b) {
        if (!shown_[size_t(b)])
            continue;
        const UPoint p = handles_[size_t(b)];
        const URect square(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
        port.setBrushColor(b == selected_ ? 12 : fill);
        port.fillRect(square);
        if (scheme)
            draw3DFrame(scheme, &port, URect(square.left - 1, square.top - 1, square.right + 1, square.bottom + 1), true);
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(b + 1));
        // The number stands to the right of the handle unless it would cross the view's edge. In a
        // view 200 wide, a handle at 192 would need 201, so its number goes to the left.
        const URect box = p.x + 9 > w ? URect(p.x - 7, p.y - 3, p.x - 3, p.y + 2) : URect(p.x + 5, p.y - 3, p.x + 9, p.y + 2);
        if (scheme) {
            UFont font = scheme->getFont(2);
            font.setColor(UColor(int(label)));
            port.setFont(font);
        }
        port.drawTextInRect(number, box, 0, 0);
    }
}

int32_t ZOVEqDisplay::bandToBringIn(int32_t x) const
{
    static constexpr double kBounds[4] = {500.0, 5000.0, 10000.0, 20000.0};
    static constexpr double kMiddles[4] = {0.0, 2750.0, 7500.0, 0.0};
    // Each band is at home in one region, bounded above by 500, 5000, 10000 and 20000 Hz. From
    // 20000 Hz on, or where the region has no band, nothing is offered.
    const double f = frequencyAtX(x);
    int32_t region = -1;
    for (int32_t r = 0; r < 4; ++r)
        if (kBounds[r] > f) {
            region = r;
            break;
        }
    if (region < 0 || region >= bands_)
        return -1;
    if (!isBandOn(region))
        return region;
    // With the home band already on, the search works outward and begins on the side the click is
    // nearer to. At 2000 Hz the region is 1 and lies below 2750, so the order is band 0, then 2,
    // then 3. Indexes outside the bands are skipped.
    const bool downFirst = region == 3 || ((region == 1 || region == 2) && f < kMiddles[region]);
    for (int32_t d = 1; d < bands_; ++d)
        for (int32_t sign : {downFirst ? -1 : 1, downFirst ? 1 : -1}) {
            const int32_t j = region + sign * d;
            if (j >= 0 && j < bands_ && !isBandOn(j))
                return j;
        }
    return -1;
}

bool ZOVEqDisplay::onMouseDown(const UPoint& where)
{
    if (!channel_ || !hasCurve())
        return false;
    int32_t nearest = -1;
    int64_t best = 1000000;
    int32_t bringIn = -1;
    bool proposed = false;
    for (int32_t b = 0; b < bands_; ++b) {
        if (shown_[size_t(b)]) {
            const int64_t dx = where.x - handles_[size_t(b)].x;
            const int64_t dy = where.y - handles_[size_t(b)].y;
            // Squared distances are compared, which saves the root; kHitDistance below is
            // therefore squared as well. On a tie the lower band wins.
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = b;
            }
        } else if (!proposed) {
            // The proposal depends only on the click's position, so it is worked out once, at the
            // first band that is not shown.
            proposed = true;
            bringIn = bandToBringIn(where.x);
        }
    }
    UController* controller = UController::getController();
    if (nearest >= 0 && best < kHitDistance) {
        // A double click on a handle switches its band off, inside its own edit bracket, and
        // starts no drag.
        if (controller && controller->isDoubleClick()) {
            UValue& on = channel_->bands_[size_t(nearest)].on;
            on.beginEdit();
            on.changeValue(0);
            on.endEdit();
            return true;
        }
        selected_ = nearest;
        dragBand(nearest, handles_[size_t(nearest)]);
        return true;
    }
    const int32_t buttons = controller ? controller->getMouseButtons() : 1;
    if (bringIn >= 0 && (buttons & 1)) {
        selected_ = bringIn;
        // Shows the handle under the mouse right away; the curve itself follows once dragBand has
        // switched the band on and an idle pass has run.
        handles_[size_t(bringIn)] = where;
        shown_[size_t(bringIn)] = 1;
        dragBand(bringIn, where);
        return true;
    }
    selected_ = -1;
    return false;
}

void ZOVEqDisplay::dragBand(int32_t index, const UPoint& startPoint)
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    ZOVChannel::Band& band = channel_->bands_[size_t(index)];
    // Q is computed from this starting value plus the whole distance dragged, so rounding does not
    // pile up from pass to pass.
    const int32_t q0 = band.q.getValue();
    UPoint start = startPoint;
    const URect around(-kOutside, -kOutside, getWidth() + kOutside, getHeight() + kOutside);
    // Frequencies above half the sample rate cannot be realised, so the drag stops there.
    const double nyquist = std::trunc(double(gTransport().getSampleRate()) / 2.0);
    int32_t mode = -1;
    bool onEdited = false;
    bool touchedQ = false, touchedGain = false, touchedFrequency = false;
    // A position no mouse can have, so the first pass is never taken for an unmoved mouse.
    UPoint last(INT32_MIN, INT32_MIN);
    // Opens or closes the edits of the values a mode changes: 1 is Q, 2 gain, 3 frequency, 4 gain
    // and frequency together. Other modes touch nothing.
    auto brackets = [&](int32_t m, bool begin) {
        auto edit = [begin](UValue& v) { begin ? v.beginEdit() : v.endEdit(); };
        if (m == 1)
            edit(band.q);
        if (m == 2 || m == 4)
            edit(band.gain);
        if (m == 3 || m == 4)
            edit(band.frequency);
    };
    // Before a value's first change in the drag its present value is set once; the flag keeps
    // later passes from repeating it.
    auto touch = [](UValue& v, bool& touched) {
        if (!touched) {
            touched = true;
            v.changeValue(v.getValue());
        }
    };
    while (controller->getMouseButtons() != 0) {
        const uint32_t keys = controller->getModifiers();
        UPoint mouse;
        getMousePosition(mouse);
        // With the mouse still, the pass ends before the keys are looked at, so a modifier pressed
        // meanwhile takes effect at the next movement.
        if (mouse == last) {
            // A pass of the event loop lets the display recompute and the mouse move on.
            if (!controller->runOnce())
                break;
            continue;
        }
        const bool first = last.x == INT32_MIN;
        last = mouse;
        const int32_t buttons = getMouseButtons();
        const bool inside = around.pointInside(mouse) || (keys & kShift);
        int32_t now = 0;
        // Shift wins over Command, Command over Option. Without a modifier, button state 4 edits
        // gain alone and 1 edits gain and frequency.
        if (keys & kShift)
            now = 1;
        else if ((keys & kCommand) || buttons == 4)
            now = 2;
        else if (keys & kOption)
            now = 3;
        else if (buttons == 1)
            now = 4;
        // Dragging a handle well outside the view switches its band off and coming back switches
        // it on again. The edit is opened once, however often the border is crossed, and closed
        // after the loop.
        if (now == 4 && mode == 4 && isBandOn(index) != inside) {
            if (!onEdited) {
                onEdited = true;
                band.on.beginEdit();
            }
            band.on.changeValue(inside ? 1 : 0);
        }
        if (now != mode) {
            // The old mode's edits close before the new ones open, so no value is left with an
            // unpaired begin.
            if (mode > 0)
                brackets(mode, false);
            brackets(now, true);
            // During a Q drag the mouse leaves the handle, but gain and frequency follow the
            // mouse's absolute position. The cursor is therefore put back on the handle when one
            // of those modes takes over. The first pass has no earlier mode to return from.
            if (!first && mode >= 0 && (now == 4 || ((now == 2 || now == 3) && mode != 4)) && mode != 0) {
                UPoint handle = handles_[size_t(index)];
                localToGlobal(handle);
                controller->moveCursorTo(handle);
            }
            mode = now;
        }
        // The first pass of a click that brings a band in switches it on.
        if (first && now == 4 && !isBandOn(index) && inside) {
            onEdited = true;
            band.on.beginEdit();
            band.on.changeValue(1);
        }
        switch (mode) {
        case 1:
            touch(band.q, touchedQ);
            // start stays fixed here while the other modes move it along, so Q is measured from
            // where the mouse last was when Shift took over.
            band.q.changeValue(qFromDrag(start, mouse, q0));
            break;
        case 2:
            touch(band.gain, touchedGain);
            band.gain.changeValue(gainAtY(mouse.y));
            start = mouse;
            break;
        case 3:
            touch(band.frequency, touchedFrequency);
            band.frequency.changeFrequency(float(std::min(double(frequencyAtX(mouse.x)), nyquist)));
            start = mouse;
            break;
        case 4:
            touch(band.gain, touchedGain);
            touch(band.frequency, touchedFrequency);
            band.gain.changeValue(gainAtY(mouse.y));
            band.frequency.changeFrequency(float(std::min(double(frequencyAtX(mouse.x)), nyquist)));
            start = mouse;
            break;
        default:
            break;
        }
        if (!controller->runOnce())
            break;
    }
    // The loop can end in any mode, so the edits still open are closed here. Modes left earlier
    // were closed when they changed.
    if (mode > 0) {
        brackets(mode, false);
        if (mode == 1)
            band.q.changeValue(band.q.getValue());
        if (mode == 2 || mode == 4)
            band.gain.changeValue(band.gain.getValue());
        if (mode == 3 || mode == 4)
            band.frequency.changeFrequency(band.frequency.getFrequency());
    }
    // True only if an edit of the switch was begun, which keeps begin and end paired.
    if (onEdited) {
        band.on.endEdit();
        band.on.changeValue(band.on.getValue());
    }
}

bool ZOVEqDisplay::onMouseUp(const UPoint&)
{
    selected_ = -1;
    redraw();
    return true;
}

// ---- The EQ window ---------------------------------------------------------------------

ZOVEQGraphikWindow::ZOVEQGraphikWindow(ZOVChannel* channel) : UDocWindow(URect(100, 100, 101, 101), kStyle)
{
    // Without a channel the title is just the suffix.
    CmStr title(channel ? channel->getName().text() : "");
    title += tEqGraphic.getText();
    setName(title.text());
    UIDescription* skin = UIWizard::instance().getDescription();
    UBitmap* bitmap = skin ? skin->findBitmap("bmZOVEQGraphic") : nullptr;
    // A missing skin or picture gives an empty frame, so the window is still built, with no size.
    const URect frame = bitmap ? URect(0, 0, bitmap->getWidth(), bitmap->getHeight()) : URect(0, 0, 0, 0);
    display_ = new ZOVEqDisplay(frame, bitmap, UPoint(0, 0), ZOVChannel::kBands, channel);
    display_->addDependent(this);
    // The display keeps the picture's size (it has no children to size itself to).
    addChild(display_);
    setSize(UPoint(frame.getWidth(), frame.getHeight()));
    // The constructor already computed the curve before the display had a parent; this pass paints
    // it in its final place.
    display_->computeCurve();
}

ZOVEQGraphikWindow::~ZOVEQGraphikWindow()
{
    // Null when the display went first and said so through update.
    if (display_)
        display_->removeDependent(this);
}

void ZOVEQGraphikWindow::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == static_cast<CmObject*>(display_)) {
        // The display is being destroyed, so the pointer must be dropped here or the destructor
        // would use a dead object. Other notices are passed on as the window's own change.
        if (hint == kGone) {
            display_->removeDependent(this);
            display_ = nullptr;
        } else {
            changed(kChanged);
        }
        return;
    }
    UDocWindow::update(sender, hint);
}

void registerEqDisplayClasses()
{
    // Each class is registered with its base's record and a function that makes a default
    // instance.
    registerClass<ZOVEqDisplay>(UView::classRecord(), &createDefaultInstance<ZOVEqDisplay>);
    registerClass<ZOVEQGraphikWindow>(UDocWindow::classRecord(), &createDefaultInstance<ZOVEQGraphikWindow>);
    registerClass<ZOVEqStrip>(PChannelView::classRecord(), &createDefaultInstance<ZOVEqStrip>);
}

} // namespace lumetra
