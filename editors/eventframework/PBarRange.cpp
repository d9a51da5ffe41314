/*
 * Shows a length in ticks as a filled part of a bar and lets the mouse edit it. The chosen range
 * sets the maximum of the value, and the normalized value times the bar's width gives the pixel
 * edge; a click runs the same conversion backwards. The optional menu is a child whose value
 * reports back through update, which changes the range, the maxima and the drawing together. With
 * a second value the bar runs from that value to the first. drawBarRange paints the same picture
 * without a control, sharing the tick line code.
 */
#include "editors/eventframework/PBarRange.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <limits>

namespace lumetra {

namespace {

constexpr int32_t kMenuFont = 2;
constexpr int32_t kMenuTextColor = 10;
constexpr int32_t kMenuTextMargin = 6;
constexpr int32_t kFrameInset = 2;
constexpr int32_t kMaxDivisions = 24;

// The order must follow the range indices from kQuarterBar to kFourBars, because the menu's value
// is used directly as the range index.
UTranslatedString gRangeNames[] = {{"1/4 Bar"}, {"Bar"}, {"2 Bars"}, {"4 Bars"}};

// The translated menu texts, ending with an empty entry; made on first use.
const char* const* rangeTexts()
{
    static const char* texts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (!texts[0])
        for (int i = 0; i < 4; ++i)
            texts[i] = gRangeNames[i].getText();
    return texts;
}

// Cuts towards zero: half of 101 pixels is 50. Fill and background get their common edge from one
// such result, so they meet without a gap.
int32_t truncatedProduct(int32_t length, float normalized) { return int32_t(float(length) * normalized); }

// Beat and sub-beat lines across [left, right) from top to bottom; black on every s-th
// line when enabled, else all in the frame's grey.
void drawTickLines(UDrawDevice& port, int32_t left, int32_t width, int32_t top, int32_t bottom, int32_t numerator,
                   int32_t denominator, bool enabled)
{
    // 4/4 gives 16 divisions with a strong line at 4, 8 and 12. The product is formed in 64 bits
    // because two int32 factors can exceed 32.
    int64_t divisions = int64_t(numerator) * denominator;
    int64_t strong = denominator;
    if (divisions <= 0) // a zero or negative signature has no beats to mark
        return;
    // Both numbers are halved together to keep the beats in place: 7/8 goes from 56 and 8 to 28
    // and 4, then 14 and 2. The strong step can reach 0, as with 100/1, which is why it is tested
    // before the modulo below.
    while (divisions > kMaxDivisions) {
        divisions /= 2;
        strong /= 2;
    }
    const float step = float(width) / float(divisions);
    for (int64_t i = 1; i < divisions; ++i) {
        const int32_t x = left + int32_t(float(i) * step);
        if (enabled)
            port.setPenColor(strong > 0 && i % strong == 0 ? UColor::kBlack : UColor::kGray70);
        port.moveTo(UPoint(x, top));
        port.lineTo(UPoint(x, bottom));
    }
}

} // namespace

PBarRange::PBarRange() : barColor_(UColor::kBlack), backgroundColor_(UColor::kBlack) {}

PBarRange::PBarRange(const URect& frame, int32_t options, UValue* value, int32_t rangeIndex, UValue* secondValue)
    : UControl(frame, nullptr, value), options_(options), rangeIndex_(rangeIndex), secondValue_(secondValue)
{
    // Called from a constructor, this runs PBarRange's own version even when a subclass overrides
    // it.
    initDefaults();
}

PBarRange::~PBarRange() = default;

int32_t PBarRange::rangeTicks(int32_t index, int32_t numerator, int32_t denominator)
{
    switch (index) {
    case kQuarterBar: return 480;
    case kBar: return kTicksPerBar;
    case kTwoBars: return 2 * kTicksPerBar;
    case kFourBars: return 4 * kTicksPerBar;
    case kCustom: {
        if (denominator == 0)
            return 0;
        // 3/4 gives 3 * 1920 / 4 = 1440 ticks, and so does 6/8. Widening comes before the
        // multiplication, so a large numerator does not overflow.
        const int64_t ticks = int64_t(numerator) * kTicksPerBar / denominator;
        // A length is never negative; one that does not fit is the longest there is.
        return int32_t(std::clamp<int64_t>(ticks, 0, std::numeric_limits<int32_t>::max()));
    }
    default: return 0;
    }
}

bool PBarRange::initDefaults()
{
    barColor_ = UColor(UColor::kBlue);
    backgroundColor_ = UColor(UColor::kGray20);
    setMin(0);
    applyRangeMaximum();
    updateBounds();
    if (options_ & kRangeMenu) {
        const char* const* texts = rangeTexts();
        UScheme& scheme = controlScheme(*this);
        UFont font = scheme.getFont(kMenuFont);
        menuWidth_ = kMinMenuWidth;
        // The widest text decides, but never below the minimum: texts of 30 and 50 pixels give 40
        // first and then 56.
        for (int i = 0; texts[i]; ++i)
            menuWidth_ = std::max(menuWidth_, measureTextWidth(font, texts[i]) + kMenuTextMargin);
        URect local;
        getLocalRect(local);
        // Takes exactly the strip that barRect leaves out on the right, so menu and bar adjoin.
        local.left = local.right - menuWidth_;
        auto* list = new UStringListValue(texts);
        menu_ = new UOptionToggle(local, 0, list, nullptr, 0);
        menu_->setIntValue(rangeIndex_);
        // This tag is how update recognises a choice made in the menu.
        menu_->setOwner(this, kMenuTag);
        font.setColor(scheme.getColor(kMenuTextColor));
        menu_->setFont(font);
        addChild(menu_);
        list->release();  // the toggle holds it
    }
    return true;
}

// Must follow every change of the range, before redrawing: with a minimum of 0, a value of 960
// fills half the bar at 1920 ticks but a quarter at 3840.
void PBarRange::applyRangeMaximum()
{
    const int32_t ticks = getRangeTicks();
    setMax(ticks);
    if (secondValue_)
        secondValue_->setMax(ticks);
}

void PBarRange::setRange(int32_t index, int32_t numerator, int32_t denominator)
{
    if (index == rangeIndex_)
        return;
    rangeIndex_ = index;
    numerator_ = numerator;
    denominator_ = denominator;
    applyRangeMaximum();
    redrawBar();
}

URect PBarRange::barRect() const
{
    URect r;
    getLocalRect(r);
    if (options_ & kRangeMenu)
        r.right -= menuWidth_;
    return r;
}

void PBarRange::redrawBar() { update(barRect()); }

void PBarRange::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Only the menu's own value changes the range; whatever else reports here goes on to the base
    // class.
    if (value && menu_ && value == menu_->getValue() && value->getTag() == kMenuTag) {
        rangeIndex_ = value->getValue();
        applyRangeMaximum();
        redrawBar();
        return;
    }
    UControl::update(sender, hint);
}

void PBarRange::updateBounds()
{
    UControl::updateBounds();
    // Bounds are local and start at 0, 0. A framed control of 100 by 20 gets 2, 2, 98, 18, and
    // drawBackground widens that again by the same inset to place the frame.
    bounds_ = URect(0, 0, frame_.getWidth(), frame_.getHeight());
    if (options_ & kFramed)
        bounds_.inset(kFrameInset);
}

bool PBarRange::drawBackground(const URect& area)
{
    if (options_ & kFramed) {
        UDrawPort port(this);
        URect around = getBounds();
        around.inset(-kFrameInset);
        draw3DFrame(&controlScheme(*this), &port, around, false);
    }
    return UControl::drawBackground(area);
}

void PBarRange::draw(const URect& area)
{
    UControl::draw(area);
    UDrawPort port(this);
    const URect r = barRect();
    UValue* value = getValue();
    const bool enabled = value->isEnabled();
    // The right edge serves as the width, which relies on the local rectangle starting at x = 0.
    const int32_t x2 = truncatedProduct(r.right, value->getNormalized());
    port.setBrush(UBrush(backgroundColor_));
    // With a single value the bar covers everything left of x2, so only the rest needs background.
    // With two values the bar can start anywhere, so the whole area is filled first.
    port.fillRect(secondValue_ ? r : URect(x2, r.top, r.right, r.bottom));
    const int32_t x1 = secondValue_ ? truncatedProduct(r.right, secondValue_->getNormalized()) : 0;
    port.setBrush(enabled ? UBrush(barColor_) : UBrush(UColor(UColor::kGray50)));
    port.fillRect(URect(x1, r.top, x2, r.bottom));
    // When the control is disabled, drawTickLines does not set a pen colour and draws with this
    // one.
    port.setPenColor(enabled ? UColor::kBlack : UColor::kGray70);
    port.frameRect(r);
    drawTickLines(port, 0, r.right, 1, r.bottom - 1, numerator_, denominator_, enabled);
}

void PBarRange::drawBarRange(const URect& q, UDrawDevice& port, UValue* value, UValue* secondValue,
                             int32_t numerator, int32_t denominator)
{
    if (!value)
        return;
    // Drawing also changes the values passed in: their maximum becomes the length of this
    // signature, and the normalized positions below depend on it.
    const int32_t ticks = rangeTicks(kCustom, numerator, denominator);
    value->setMax(ticks);
    if (secondValue)
        secondValue->setMax(ticks);
    const bool enabled = value->isEnabled();
    const int32_t width = q.getWidth();
    // The rectangle may lie anywhere in the device, so its left edge is added to each position.
    const int32_t x2 = q.left + truncatedProduct(width, value->getNormalized());
    const int32_t x1 = secondValue ? q.left + truncatedProduct(width, secondValue->getNormalized()) : q.left;
    port.setBrush(UBrush(UColor(UColor::kGray20)));
    port.fillRect(secondValue ? q : URect(x2, q.top, q.right, q.bottom));
    port.setBrush(UBrush(UColor(enabled ? UColor::kBlue : UColor::kGray50)));
    port.fillRect(URect(x1, q.top, x2, q.bottom));
    port.setPenColor(enabled ? UColor::kBlack : UColor::kGray70);
    port.frameRect(q);
    drawTickLines(port, q.left, width, q.top + 1, q.bottom - 1, numerator, denominator, enabled);
}

bool PBarRange::update(const URect& area)
{
    if (!isShown())
        return false;
    URect bar = barRect();
    // An area that misses the bar needs no redraw here and still counts as success; only a hidden
    // control answers false.
    if (!bar.intersect(area))
        return true;
    return UControl::update(bar);
}

bool PBarRange::onMouseDown(const UPoint& where)
{
    UValue* value = getValue();
    if (!value->isEnabled())
        return true;
    const int32_t width = barRect().right;
    // To the right of the bar lies the menu, so such a click is left to the base class.
    if (where.x > width)
        return UControl::onMouseDown(where);
    if (width <= 0) // no bar to click on
        return true;
    const auto normalized = [width](int32_t x) { return float(x) / float(width); };
    // Both ends start at the pressed point, so a new range begins empty and grows from there.
    if (secondValue_)
        secondValue_->setNormalized(normalized(where.x));
    value->setNormalized(normalized(where.x));
    UController* controller = UController::getController();
    while (controller && controller->getMouseButtons() != 0 && controller->processUpdates()) {
        UPoint mouse;
        getMousePosition(mouse);
        // Clamping keeps the normalized value within 0 to 1 when the mouse leaves the bar.
        const int32_t x = std::clamp(mouse.x, 0, width);
        // Right of the press the mouse moves the end, left of it the start. On a 200 pixel bar
        // pressed at 50, moving to 100 sets the end to 0.5, and moving to 20 sets the start to
        // 0.1.
        if (!secondValue_ || x >= where.x) {
            value->setNormalized(normalized(x));
        } else {
            secondValue_->setNormalized(normalized(x));
            // Moving the start leaves value as it was, so value has to announce the change itself.
            value->changed(UValue::kHintChanged);
        }
    }
    return true;
}

void registerBarRangeClasses()
{
    registerClass<PBarRange>(UControl::classRecord(), &createDefaultInstance<PBarRange>);
}

} // namespace lumetra
