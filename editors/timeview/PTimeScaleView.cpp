/*
 * Draws an editor's time ruler and turns mouse work on it into locating, cycle changes and
 * zooming, with a pop-up menu for the display format. Painting goes from background through cycle
 * band and ticks to the locator handles. Mouse moves set a hover state that helps decide what the
 * next click drags; during a drag a temporary time stands in for the dragged locator until release
 * writes it. Locator times come from values given to the view, else from the transport device,
 * else from the transport. A small button view opens the same menu for another view.
 */
#include "editors/timeview/PTimeScaleView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GPreference.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// The preference made in startTimeScaleViews gets the address of this byte, so it has to stay a
// global of this type.
uint8_t gZoomWhileLocating = 1;
constexpr const char* kPreferenceSection = "PTimeScaleView";
constexpr int32_t kLevelCount = 3;
constexpr int32_t kMinTickDistance = 5;
constexpr int32_t kTrackSlop = 10;
constexpr int32_t kSecondaryClick = 4;
constexpr uint32_t kLabelOptionBit = 0x1;
// The controller's locating and locator-drag state bits.
constexpr uint32_t kLocating = 0x2;
// While this is set, a locating drag ends with a RestartPreview message to the controller instead
// of a locate on the transport.
constexpr uint32_t kRestartPreview = 0x10;
constexpr uint32_t kDraggingLocator = 0x20;

// Named colours of the tick levels 1..3 in both looks.
constexpr int32_t kNormalTicks[4] = {0, 8, 10, 0};
// Entry 0 is only a filler: tickColor clamps the level to 1..3 before it reads either table.
constexpr int32_t kDarkTicks[4] = {0, 7, 4, 1};

// May be null; callers then fall back on TGTransport or leave the step out.
MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

bool isFrameFormat(int32_t id) { return id >= 2 && id <= 7; }

bool endsWith(const CmStr& text, const char* tail)
{
    const size_t n = std::strlen(text.text()), m = std::strlen(tail);
    return n >= m && std::strcmp(text.text() + n - m, tail) == 0;
}

// Counts bytes, not characters. A text no longer than count becomes empty.
void dropLast(CmStr& text, size_t count)
{
    // Copied up to the new end (GCC 12 warns falsely, -Wrestrict, on shrinking a copy).
    const char* all = text.text();
    const size_t length = std::strlen(all);
    const std::string kept(all, length > count ? length - count : 0);
    text = kept.c_str();
}

// A tick of a bar with whether it carries a label.
struct BarTick {
    int32_t index;
    int32_t level;
    int32_t x;
    bool labelled;
};

// Checks the nearest labelled tick on each side; both gaps must be larger than kMinLabelGap, an
// equal gap is too small. The ticks must be in ascending x, or the nearest neighbour by index
// would not be the nearest on screen.
bool farFromLabels(const std::vector<BarTick>& ticks, size_t at)
{
    for (size_t j = at; j-- > 0;)
        if (ticks[j].labelled) {
            if (ticks[at].x - ticks[j].x <= PTimeScaleView::kMinLabelGap)
                return false;
            break;
        }
    for (size_t j = at + 1; j < ticks.size(); ++j)
        if (ticks[j].labelled) {
            if (ticks[j].x - ticks[at].x <= PTimeScaleView::kMinLabelGap)
                return false;
            break;
        }
    return true;
}

} // namespace

// --- PTimeScaleView ------------------------------------------------------------------------

bool PTimeScaleView::isZoomWhileLocating() { return gZoomWhileLocating != 0; }
void PTimeScaleView::setZoomWhileLocating(bool on) { gZoomWhileLocating = on ? 1 : 0; }

PTimeScaleView::PTimeScaleView() { init(); }

PTimeScaleView::PTimeScaleView(const URect& frame, int32_t options) : PTimeView(frame, "TimeScale")
{
    init();
    setOptions(options);
}

void PTimeScaleView::init()
{
    setMinGridLevel(0);
    setViewerFlag(kNoInsertClick, true);
    // onMouseDown opens the format menu on a secondary click, so the ruler asks for those clicks.
    setFlag(kContextClicks, true);
}

// The locator values, the device and the unit all refer to this view from outside, so these ties
// are cut before the object goes.
PTimeScaleView::~PTimeScaleView()
{
    releaseLocators();
    leaveUnit();
}

void PTimeScaleView::leaveUnit()
{
    // The ruler's unit holds it without an edit frame around it: it leaves the unit itself.
    if (GEditUnitController* unit = getController())
        unit->removeSubController(this);
}

void PTimeScaleView::onDetached(UView* parent)
{
    leaveUnit();
    PTimeView::onDetached(parent);
}

// Each value is left as a dependency before the reference is given up, since that reference keeps
// it alive for the call. Pointers and flag are cleared, so a second call finds nothing to undo.
void PTimeScaleView::releaseLocators()
{
    for (TTimeValue** value : {&left_, &right_})
        if (*value) {
            (*value)->removeDependent(this);
            (*value)->release();
            *value = nullptr;
        }
    if (transportLocators_)
        if (MTransportDeviceHook* device = transportDevice())
            device->removeLocatorListener(this);
    transportLocators_ = false;
}

// Values given through setLocatorValues take precedence: with a left value present the device is
// not listened to. Switching kShowLocators off drops those values too, so switching it on again
// attaches the ruler to the device. Repeating the same options registers nothing twice.
void PTimeScaleView::setOptions(int32_t options)
{
    if ((options & kShowLocators) && !transportLocators_ && !left_) {
        // The transport device's locator values (tags 4032, 4033), read through its hook.
        transportLocators_ = true;
        if (MTransportDeviceHook* device = transportDevice())
            device->addLocatorListener(this);
    } else if (!(options & kShowLocators)) {
        releaseLocators();
    }
    options_ = options;
}

// Replaces whatever source was in use, including the device listener. With null for both, the
// ruler has no listener left until setOptions is called with kShowLocators.
void PTimeScaleView::setLocatorValues(TTimeValue* left, TTimeValue* right)
{
    releaseLocators();
    for (auto [field, value] : {std::pair{&left_, left}, std::pair{&right_, right}})
        if (value) {
            value->retain();
            value->addDependent(this);
            *field = value;
        }
}

// While this locator is dragged the drag time comes first, so that painting follows the mouse
// although the end position is stored only on release.
TTime PTimeScaleView::getLeftLocatorTime() const
{
    if (dragging_ && !draggingRight_)
        return dragTime_;
    if (left_)
        return left_->getTime();
    if (MTransportDeviceHook* device = transportDevice())
        return device->getLocator(MTransportDeviceHook::kLeftLocatorTag);
    return TGTransport::instance().getLeftLocator();
}

// Same order of sources as for the left locator, with the drag time used only while the right one
// is dragged.
TTime PTimeScaleView::getRightLocatorTime() const
{
    if (dragging_ && draggingRight_)
        return dragTime_;
    if (right_)
        return right_->getTime();
    if (MTransportDeviceHook* device = transportDevice())
        return device->getLocator(MTransportDeviceHook::kRightLocatorTag);
    return TGTransport::instance().getRightLocator();
}

void PTimeScaleView::setLocatorTime(bool right, const TTime& time)
{
    TTimeValue* value = right ? right_ : left_;
    if (value) {
        value->setTimeAndNotify(time);
        return;
    }
    const int32_t tag = right ? MTransportDeviceHook::kRightLocatorTag : MTransportDeviceHook::kLeftLocatorTag;
    // Without a device the transport takes both locators in one call, so the one that is not meant
    // to change is read and handed back.
    if (MTransportDeviceHook* device = transportDevice())
        device->setLocator(tag, time);
    else if (right)
        TGTransport::instance().setLocators(TGTransport::instance().getLeftLocator(), time);
    else
        TGTransport::instance().setLocators(time, TGTransport::instance().getRightLocator());
}

void PTimeScaleView::setPositionMode(int32_t mode)
{
    if (mode == positionMode_)
        return;
    positionMode_ = mode;
    // When the new mode makes the ruler passive, its handles are gone. onMouseMove would not clear
    // the old hover state, because locatorPixels fails before it gets that far, so bits and cursor
    // are reset here.
    if (isPassive() && getHoverState() != 0) {
        setViewerFlags(getViewerFlags() & ~kHoverBits);
        setCursorShape(-1);
    }
}

// False leaves both outputs as they were. On success the pixels are neither clipped nor sorted:
// left lies beyond right when the locators are reversed.
bool PTimeScaleView::locatorPixels(int32_t& left, int32_t& right) const
{
    PTimeScale* scale = getTimeScale();
    if (!scale || !(options_ & kShowLocators) || isPassive())
        return false;
    scale->timeToPixel(getLeftLocatorTime(), left);
    scale->timeToPixel(getRightLocatorTime(), right);
    return true;
}

int32_t PTimeScaleView::tickColor(int32_t level) const
{
    // A grid point of level 0 is drawn in the colour of level 1.
    level = std::clamp(level, 1, 3);
    return (options_ & kDarkLook) ? kDarkTicks[level] : kNormalTicks[level];
}

void PTimeScaleView::drawScale(UDrawDevice& port, const URect& area)
{
    if (options_ & kDarkLook)
        port.setBrushColor(0);
    else
        port.setBrush(getBackgroundBrush());
    port.fillRect(area);
    // drawCycle raises this flag only when there is a scale with visible locators, which
    // drawHandles relies on. The handles come last so that ticks do not cross the triangles.
    bool handles = false;
    drawCycle(port, area, handles);
    drawTicks(port, area);
    if (handles)
        drawHandles(port, area);
}

void PTimeScaleView::draw(const URect& area)
{
    {
        // The block ends the port's life before the mouse line and cursor are drawn on top.
        UDrawPort port(this);
        drawScale(port, area);
    }
    drawMouseLine(area, getMouseLineX());
    drawCursor(area, getCursorX());
}

// Reversed locators are swapped for drawing, and only the colour tells them apart. The band is two
// pixels high around a quarter of the height: a ruler of 32 has it from 7 to 9.
void PTimeScaleView::drawCycle(UDrawDevice& port, const URect& area, bool& handles)
{
    int32_t xl = 0, xr = 0;
    if (!locatorPixels(xl, xr))
        return;
    const bool inverse = xr < xl;
    if (inverse)
        std::swap(xl, xr);
    const int32_t h = getHeight();
    const URect band(xl, h / 4 - 1, xr, h / 4 + 1);
    // Set before the test for an empty band: two locators on one pixel give no band but still need
    // their handles.
    handles = xr >= area.left && xl < area.right;
    URect shown = band;
    shown.intersect(area);
    if (shown.isEmpty())
        return;
    PTimeScale* scale = getTimeScale();
    PTimeEditController* controller = scale->getController();
    // A missing or detached controller makes the range local, and that colour wins over the
    // inverse one. The fallback colours do not distinguish inverse.
    const bool local = !controller || controller->isDetached();
    const char* name = local ? "cycleRangeLocal" : inverse ? "cycleRangeInverse" : "cycleRange";
    UColor colour;
    UScheme* scheme = getScheme();
    if (scheme && scheme->findSkinColor(name, colour))
        port.setBrush(UBrush(colour));
    else
        port.setBrushColor(local ? kLocalCycleFallback : kCycleFallback);
    port.fillRect(band);
}

void PTimeScaleView::drawHandles(UDrawDevice& port, const URect& area)
{
    PTimeScale* scale = getTimeScale();
    int32_t xl = 0, xr = 0;
    scale->timeToPixel(getLeftLocatorTime(), xl);
    scale->timeToPixel(getRightLocatorTime(), xr);
    // For a height of 32 this gives bottom 16 and reach 8. A left locator at 100 points to 108 and
    // a right one at 200 to 192, so the tips face each other; reversed locators point apart.
    const int32_t top = 0, bottom = getHeight() / 2, reach = (bottom - top) / 2, middle = (top + bottom) / 2;
    for (const auto& [x, tip] : {std::pair{xl, xl + reach}, std::pair{xr, xr - reach}}) {
        // One pixel larger to the right and below, so the framed outline is counted when testing
        // against the area.
        const URect box(std::min(x, tip), top, std::max(x, tip) + 1, bottom + 1);
        URect met = box;
        met.intersect(area);
        if (met.isEmpty())
            continue;
        UPolygon triangle;
        triangle.moveTo(UPoint(x, top));
        triangle.lineTo(UPoint(x, bottom));
        triangle.lineTo(UPoint(tip, middle));
        triangle.lineTo(UPoint(x, top));
        port.setBrushColor(kHandleFill);
        port.fillPolygon(triangle);
        port.setPenColor(kHandleFrame);
        port.framePolygon(triangle);
    }
}

void PTimeScaleView::drawTicks(UDrawDevice& port, const URect& area)
{
    PTimeScale* scale = getTimeScale();
    // The musical branch divides by the grid step, so a step of zero or less must not get through.
    if (!scale || scale->getGridStep() <= 0)
        return;
    // Both branches return here even when they give up early, so the start is put back. A return
    // placed between these two calls would leave the scale shifted for everyone who uses it.
    const TTime saved = scale->beginOriginDrawing();
    if (scale->getDisplayDomain().isMusical())
        drawMusicalTicks(port, area);
    else
        drawLinearTicks(port, area);
    scale->endOriginDrawing(saved);
}

// Walks bar by bar from the left edge. With a label interval of 1 each bar shows its inner grid
// and gets as many labels as fit; with a larger interval only every so many bars get a line and a
// number.
void PTimeScaleView::drawMusicalTicks(UDrawDevice& port, const URect& area)
{
    PTimeScale* scale = getTimeScale();
    TSignatureMap* map = scale->getSignatureMap();
    UScheme* scheme = getScheme();
    if (!map || !scheme)
        return;
    const int32_t h = getHeight(), e = h / 8;
    const TTimeDomain& display = scale->getDisplayDomain();
    const TTimeDomain& linear = scale->getScaleDomain();
    UFont barFont = scheme->getFont(2);
    barFont.setColor(UColor((options_ & kDarkLook) ? 1 : 0));
    UFont beatFont = scheme->getFont(3);
    beatFont.setColor(UColor(tickColor(2)));
    auto tick = [&](int32_t x, int32_t level) {
        port.setPenColor(tickColor(level));
        port.moveTo(UPoint(x, 0));
        // Higher levels reach further down: in a ruler of 32 an eighth is 4, so level 1 ends at 7
        // and level 3 at 15.
        port.lineTo(UPoint(x, (level + 1) * e - 1));
    };
    auto label = [&](const char* text, int32_t x, const UFont& font) {
        port.setFont(font);
        port.drawText(text, UPoint(x, h));
    };
    auto pixelOfTicks = [&](int32_t ticks) {
        int32_t x = 0;
        scale->timeToPixel(TTime(display, double(ticks)), x);
        return x;
    };
    (void)linear;
    TTime t(display, 0.0);
    scale->pixelToTime(area.left - 4, t);
    TBarPosition position;
    const double at = t.convertInto(display);
    // Times before zero start at the first bar. Large ones are capped before the cast, since
    // converting a double outside the int range is undefined.
    if (!map->getBarPosition(at > 0 ? int32_t(std::min<double>(at, INT32_MAX - 1)) : 0, position))
        return;
    const int32_t labelInterval = scale->getLabelInterval();
    const int32_t interval = labelInterval > 0 ? labelInterval : 1;
    // Rounded down to a multiple of the interval, so the same bars stay labelled while scrolling:
    // with interval 4, bar index 10 starts at 8, which is labelled 9.
    int32_t bar = position.bar - position.bar % interval;
    const double step = scale->getGridStep();
    std::vector<BarTick> ticks;
    ticks.reserve(kTickRecordBuffer);
    char text[32];
    for (int32_t steps = 0; steps < PTimeScale::kMaxTickSteps; ++steps) {
        const int32_t startTicks = map->barToTicks(bar, 0, 0);
        // INT32_MAX from the map means that the bar has no tick position an int can hold, so the
        // walk ends.
        if (startTicks == INT32_MAX)
            break;
        const int32_t x0 = pixelOfTicks(startTicks);
        if (x0 > area.right)
            break;
        // Saturates instead of overflowing; the check at the end of the loop then stops the walk.
        const int32_t next = bar > INT32_MAX - interval ? INT32_MAX : bar + interval;
        const int32_t nextTicks = map->barToTicks(next, 0, 0);
        const int32_t x1 = pixelOfTicks(nextTicks);
        if (x1 >= area.left) {
            if (interval == 1) {
                TBarPosition split;
                map->getBarPosition(startTicks, split);
                // The threshold comes from the width and signature of this very bar, so a bar in
                // another metre or of another width can show different levels.
                const int32_t threshold = scale->getMusicalLevelThreshold(x1 - x0, split.numerator, split.denominator);
                // The end index belongs to the next bar and is drawn in its turn: start 1920, next
                // 3840 and step 480 give indices 4 to 7 here.
                const int32_t first = int32_t(std::trunc(startTicks / step));
                const int32_t end = int32_t(std::trunc(nextTicks / step));
                ticks.clear();
                for (int32_t i = first; i < end && i - first < PTimeScale::kMaxTickSteps; ++i) {
                    int32_t x = 0, level = 0;
                    scale->getGridPoint(i, x, level);
                    if (level < threshold)
                        continue;
                    tick(x, level);
                    ticks.push_back({i, level, x, i == first});
                }
                // The next bar's start bounds the labels of this bar.
                ticks.push_back({end, kLevelCount, x1, true});
                // Level 2 is labelled before level 1, from left to right, and each new label at
                // once limits its neighbours. If level 2 gets no label, level 1 is not tried, so
                // finer labels do not appear without coarser ones.
                for (int32_t level = 2; level >= 1; --level) {
                    bool any = false;
                    for (size_t k = 0; k + 1 < ticks.size(); ++k)
                        if (ticks[k].level == level && !ticks[k].labelled && farFromLabels(ticks, k)) {
                            ticks[k].labelled = true;
                            any = true;
                        }
                    if (!any)
                        break;
                }
                // Stops one short of the end, because the last entry is only the boundary and the
                // next bar draws its own label.
                for (size_t k = 0; k + 1 < ticks.size(); ++k) {
                    if (!ticks[k].labelled)
                        continue;
                    TBarPosition p;
                    map->getBarPosition(int32_t(ticks[k].index * step), p);
                    // Positions count from zero and are shown from one: beat 1 with tick 240 reads
                    // 2.3, since 240 / 120 + 1 is 3. The start of a beat shows the beat alone, the
                    // start of a bar the bar number.
                    if (p.tick >= 1) {
                        std::snprintf(text, sizeof text, "%d.%d", p.beat + 1, p.tick / PTimeScale::kMusicalStep + 1);
                        label(text, ticks[k].x, beatFont);
                    } else if (p.beat >= 1) {
                        std::snprintf(text, sizeof text, "%d", p.beat + 1);
                        label(text, ticks[k].x, beatFont);
                    } else {
                        std::snprintf(text, sizeof text, "%d", p.bar + 1);
                        label(text, ticks[k].x, barFont);
                    }
                }
            } else if (x0 >= area.left) {
                tick(x0, kLevelCount);
                std::snprintf(text, sizeof text, "%d", bar + 1);
                label(text, x0, barFont);
            }
        }
        // The line at a saturated bar is not drawn, and going on would repeat the same bar.
        if (next == INT32_MAX)
            break;
        bar = next;
    }
}

// Walks grid indices from left to right, starting at a top-level tick at or before the left edge
// where one is found. The label format is a setting shared by all time values, so it is changed
// for the walk and put back at the end.
void PTimeScaleView::drawLinearTicks(UDrawDevice& port, const URect& area)
{
    PTimeScale* scale = getTimeScale();
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    const int32_t h = getHeight(), e = h / 8;
    const TTimeDomain& display = scale->getDisplayDomain();
    const uint32_t options = TTimeValue::getShowSubframes();
    // shortenLabel needs to know whether subframes were asked for before this function forced them
    // on.
    const bool alreadySet = (options & kLabelOptionBit) != 0;
    TTimeValue::setShowSubframes(options | kLabelOptionBit);
    UFont font = scheme->getFont(2);
    font.setColor(UColor((options_ & kDarkLook) ? 1 : 0));
    port.setFont(font);
    TTimeValue value(display, true);
    TTime t(display, 0.0);
    scale->pixelToTime(area.left, t);
    int32_t i = 0;
    scale->timeToIndex(t, i);
    // Steps back so that a label which begins left of the area and runs into it is painted as
    // well. Index 0, a top-level tick or the step limit ends the search.
    for (int32_t steps = 0; i != 0 && scale->getIndexLevel(i) < kLevelCount && steps < PTimeScale::kMaxTickSteps;
         ++steps)
        --i;
    const int32_t interval = scale->getLabelInterval();
    // In 64 bits the first comparison can add the distance without overflow and is met by any
    // pixel.
    int64_t last = std::numeric_limits<int64_t>::min();
    CmStr text;
    for (int32_t steps = 0; steps < PTimeScale::kMaxTickSteps; ++steps, ++i) {
        int32_t x = 0, level = 0;
        scale->getGridPoint(i, x, level);
        if (x >= area.right)
            break;
        // A tick must be at least 6 pixels from the last one drawn: after 100, 105 is dropped and
        // 106 is drawn. A dropped tick loses its label too.
        if (level >= getMinGridLevel() && int64_t(x) > last + kMinTickDistance) {
            port.setPenColor(tickColor(level));
            port.moveTo(UPoint(x, 0));
            port.lineTo(UPoint(x, (std::clamp(level, 1, 3) + 1) * e - 1));
            last = x;
            // The index itself is tested, not a running count, so labels stay on the same ticks
            // while scrolling: interval 5 labels 0, 5 and 10. An interval of zero or less draws
            // none.
            if (interval == 1 || (interval > 0 && i % interval == 0)) {
                TTime time(display, 0.0);
                scale->indexToTime(i, time);
                value.setTime(time);
                value.getDisplayText(text);
                shortenLabel(text, display.getId(), alreadySet);
                port.drawText(text.text(), UPoint(x, h));
            }
        }
        // Leaves before the loop's increment could overflow the index.
        if (i == std::numeric_limits<int32_t>::max())
            break;
    }
    // No return may be added between the change above and this line, or other time displays would
    // keep the forced option.
    TTimeValue::setShowSubframes(options);
}

// Removes a fraction of zero together with its separator: seconds ending in 12.000 become 12,
// frames ending in 10.00 become 10. Frame labels keep the zeros when subframes were already
// switched on.
void PTimeScaleView::shortenLabel(CmStr& text, int32_t domainId, bool optionWasSet)
{
    if (domainId == kDomainSeconds && endsWith(text, "000"))
        dropLast(text, 4);
    else if (isFrameFormat(domainId) && !optionWasSet && endsWith(text, "00"))
        dropLast(text, 3);
}

// --- Mouse ------------------------------------------------------------------------------------

void PTimeScaleView::setCursorShape(int32_t number)
{
    setCursor(number < 0 ? UCursor::createStandard() : UCursor::getThemeCursor(number));
}

bool PTimeScaleView::onMouseMove(const UPoint& where)
{
    PTimeScale* scale = getTimeScale();
    PTimeEditController* controller = scale ? scale->getController() : nullptr;
    int32_t xl = 0, xr = 0;
    // Without locators on show, or while a locating drag runs, the base class handles the move and
    // the hover state stays as it is.
    if (!controller || (controller->getState() & kLocating) || !locatorPixels(xl, xr))
        return PTimeView::onMouseMove(where);
    const int32_t half = getHeight() / 2;
    // The sensitive areas reach further inward than the drawn triangles: at a height of 32 a left
    // locator at 100 has a triangle to 108 but reacts from 99 up to 117.
    const URect leftArea(xl - 1, 0, xl + half + 1, half), rightArea(xr - half - 1, 0, xr + 1, half);
    const bool nearLeft = leftArea.pointInside(where), nearRight = rightArea.pointInside(where);
    // The strip that starts a new cycle is three pixels high, but only two next to a handle, which
    // leaves more of the handle to grab.
    const bool top = where.y < ((nearLeft || nearRight) ? 2 : 3);
    uint32_t state = 0;
    if (top)
        state = kInTopStrip;
    else if ((nearLeft && nearRight) || ((nearLeft || nearRight) && xl == xr))
        state = kNearRightHandle;
    else
        state = (nearLeft ? kNearLeftHandle : 0) | (nearRight ? kNearRightHandle : 0);
    // The cursor is set only when the state changes, not on every move.
    if (state != getHoverState()) {
        setViewerFlags((getViewerFlags() & ~kHoverBits) | state);
        setCursorShape(top ? kTopStripCursor : state ? kHandleCursor : -1);
    }
    return true;
}

bool PTimeScaleView::onMouseLeave(const UPoint& where)
{
    if (getHoverState() != 0) {
        setViewerFlags(getViewerFlags() & ~kHoverBits);
        setCursorShape(-1);
    }
    return PTimeView::onMouseLeave(where);
}

// Lets a ruler without a controller set a cursor position. Letting go within reach of the ruler
// sets the cursor and notifies dependents; letting go further away cancels.
bool PTimeScaleView::trackWithoutController(const UPoint& where)
{
    UController* application = UController::getController();
    if (!hasViewerFlag(kCursorVisible) || !application)
        return true;
    URect reach;
    getLocalRect(reach);
    reach.inset(-kTrackSlop, -kTrackSlop);
    // Stands for no line. It cannot be mistaken for a position, because those are clamped to
    // 0..width.
    constexpr int32_t kHidden = std::numeric_limits<int32_t>::min();
    // A 2-pixel inverted line follows the mouse while it is near the ruler.
    auto invert = [this](int32_t x) {
        UDrawPort port(this);
        port.invertRect(URect(x - 1, 0, x + 1, getHeight()));
    };
    int32_t shown = kHidden;
    UPoint mouse = where;
    for (bool down = true; down;) {
        down = getMouseButtons() != 0;
        getMousePosition(mouse);
        // Once the button is up the target becomes kHidden, so the last pass erases the line
        // before the loop ends.
        const int32_t x = down && reach.pointInside(mouse) ? std::clamp(mouse.x, 0, getWidth()) : kHidden;
        if (x != shown) {
            if (shown != kHidden)
                invert(shown);
            if (x != kHidden)
                invert(x);
            shown = x;
        }
        if (down && !application->runOnce())
            break;
    }
    // Needed when runOnce ended the loop early with the line still on screen.
    if (shown != kHidden)
        invert(shown);
    if (reach.pointInside(mouse)) {
        setCursorPosition(std::clamp(mouse.x, 0, getWidth()), true);
        changed(0);
    }
    return true;
}

bool PTimeScaleView::trackZoom(const UPoint& where)
{
    PTimeScale* scale = getTimeScale();
    PTimeEditController* controller = scale->getController();
    UController* application = UController::getController();
    TTime anchor;
    // Taken once at the click, so zooming keeps referring to the same time however far the mouse
    // moves.
    pixelToTime(where.x, anchor);
    controller->setZooming(true);
    UPoint previous = where, mouse = where;
    while (application && getMouseButtons() && application->runOnce()) {
        getMousePosition(mouse);
        const int32_t dy = mouse.y - previous.y;
        // Only movement above or below the ruler zooms. The previous position is updated inside it
        // too, so crossing the edge does not cause a jump.
        if (dy != 0 && (mouse.y < -2 || mouse.y > getHeight())) {
            // Ten pixels upward pass the factor 1.5 and ten downward 1 / 1.5, so equal steps there
            // and back cancel out.
            const float f = 1.0f + float(std::abs(dy)) / 20.0f;
            controller->zoomBy(anchor, dy > 0 ? 1.0f / f : f, true, false);
        }
        previous = mouse;
    }
    controller->setZooming(false);
    return true;
}

// Chooses what to drag, follows the mouse until the button goes up, then commits. A dragged
// locator is held in dragTime_ and stored at the end; a locating drag moves the controller's
// position on the way and ends with a locate or a preview restart.
bool PTimeScaleView::trackDrag(const UPoint& where, uint32_t modifiers)
{
    PTimeScale* scale = getTimeScale();
    PTimeEditController* controller = scale->getController();
    UController* application = UController::getController();
    MTransportDeviceHook* device = transportDevice();
    const bool running = device ? device->isRunning() : TGTransport::instance().getPlayState() == TGTransport::kRunning;
    // A stopped transport is shown the position during the drag, but only if the editor is
    // attached to it and no preview is to be restarted.
    const bool restart = !running && !controller->isDetached() && !(controller->getState() & kRestartPreview);
    controller->setStateBits(kDraggingLocator, false);
    TTime end;
    scale->getEnd(end);
    // Keeps a time between zero and the scale's end. In the drag it runs after snapping, because
    // rounding can carry a time past either limit.
    auto clampTime = [&](TTime& t) {
        if (t.getValue() < 0.0)
            t.setValue(0.0);
        if (t.isGreater(end))
            t.setTime(end);
    };
    enum { kLocate, kLeft, kRight } target = kLocate;
    const bool hasLocators = (options_ & kShowLocators) != 0;
    // The modifier keys come before the hover state, so a locator can be dragged from anywhere on
    // the ruler. Option wins if both keys are down.
    if ((modifiers & UKeyCode::kOption) && hasLocators) {
        target = kLeft;
    } else if ((modifiers & UKeyCode::kCommand) && hasLocators) {
        target = kRight;
    } else if (getHoverState() & kInTopStrip) {
        // A new cycle starts at the click.
        TTime t;
        pixelToTime(where.x, t);
        if (isSnapOn())
            scale->snapTime(t, 0, true);
        clampTime(t);
        // The device or transport gets both locators at the click, so the new cycle starts empty.
        // With own values only the left one is set now; the right one follows on release.
        if (!left_) {
            if (device) {
                device->setLocator(MTransportDeviceHook::kLeftLocatorTag, t);
                device->setLocator(MTransportDeviceHook::kRightLocatorTag, t);
            } else {
                TGTransport::instance().setLocators(t, t);
            }
        } else {
            left_->setTimeAndNotify(t);
        }
        target = kRight;
    } else if (getHoverState() & kNearRightHandle) {
        target = kRight;
    } else if (getHoverState() & kNearLeftHandle) {
        target = kLeft;
    }
    if (target != kLocate) {
        controller->setStateBits(kDraggingLocator, true);
        dragging_ = true;
        draggingRight_ = target == kRight;
        dragTime_ = draggingRight_ ? getRightLocatorTime() : getLeftLocatorTime();
    }
    // Minus one second cannot equal a clamped time, so the first pass sets the position in any
    // case.
    TTime t, lastLocated(gSecondsDomain, -1.0);
    UPoint previous = where, mouse = where;
    bool first = true;
    // The first pass needs neither a pressed button nor an event, so a short click that is already
    // over still acts once.
    while (application && (first || getMouseButtons())) {
        if (!first && !application->runOnce())
            break;
        getMousePosition(mouse);
        if (first || mouse != previous) {
            pixelToTime(mouse.x, t);
            // Locators snap while they move. Locating runs freely and snaps at most once, on
            // release, if the scale asks for it.
            if (isSnapOn() && target != kLocate)
                scale->snapTime(t, 0, true);
            clampTime(t);
            if (target != kLocate) {
                dragTime_ = t;
                URect visible;
                getVisibleRect(visible);
                // Scrolls to a point a tenth of the visible width ahead in the direction of
                // travel: 80 pixels for a width of 800. This brings hidden time into view before
                // the mouse reaches the edge.
                const int32_t ahead = visible.getWidth() / 10 * (mouse.x >= previous.x ? 1 : -1);
                scrollPointIntoView(UPoint(std::clamp(mouse.x + ahead, 0, getWidth()), 0));
                invalidateAll();
            } else {
                controller->setStateBits(kLocating, true);
                // Vertical movement or a repeated clamped time gives the same position, which is
                // not sent again.
                if (!t.isEqual(lastLocated)) {
                    controller->setTransportPosition(t);
                    if (restart && device)
                        device->showPosition(t);
                    lastLocated = t;
                }
                const int32_t dy = std::abs(mouse.y - previous.y);
                // Movements of one or two pixels count only at even y, which thins out slow
                // motion; larger ones count at once. The first pass has no earlier position to
                // compare with and does not zoom.
                if (isZoomWhileLocating() && !first && (mouse.y < -2 || mouse.y > getHeight()) &&
                    (dy > 2 || (dy > 0 && mouse.y % 2 == 0))) {
                    controller->setZooming(true);
                    const float f = 1.0f + float(dy) / 20.0f;
                    controller->zoomBy(t, mouse.y > previous.y ? 1.0f / f : f, true, false);
                }
            }
            previous = mouse;
        }
        first = false;
    }
    // Must come before the comparisons below: while it is true the getters answer the drag time,
    // which would look unchanged and not be stored.
    dragging_ = false;
    if (target == kLeft) {
        // An unchanged position is not written to the device or transport, but an own value is set
        // and notified even then.
        if (!t.isEqual(getLeftLocatorTime()) || left_)
            setLocatorTime(false, t);
    } else if (target == kRight) {
        if (!t.isEqual(getRightLocatorTime()) || right_)
            setLocatorTime(true, t);
    } else if (controller->getState() & kLocating) {
        // An attached editor locates the transport, and one with a preview sends it the new time.
        // A detached editor without a preview needs neither: the loop has already set its
        // position.
        if (!(controller->getState() & kRestartPreview) && !controller->isDetached()) {
            if (isSnapOn() && (scale->getFlags() & PTimeScale::kSnapLocate)) {
                scale->snapTime(t, 0, true);
                controller->setTransportPosition(t);
            }
            if (device)
                device->locate(t);
            else
                TGTransport::instance().locate(t);
        } else if (controller->getState() & kRestartPreview) {
            FMessage message("RestartPreview");
            message.setObject("Time", new TTime(t), 1);
            controller->handleMessage(&message);
        }
    }
    // Cleared only now, because the branch above reads kLocating to tell that a locating drag took
    // place.
    controller->setStateBits(kLocating | kDraggingLocator, false);
    if (!controller->isDetached() && application && application->isDoubleClick() && modifiers == 0 &&
        !PTimeEditController::isStationaryCursors()) {
        // Asked again instead of using the state from before the drag, since events handled in the
        // loop may have started or stopped the transport.
        const bool runningNow = device ? device->isRunning() : running;
        if (device)
            runningNow ? device->stop() : device->start();
    }
    // Zooming may have been switched on inside the loop and has no other end there.
    if (controller->isZooming())
        controller->setZooming(false);
    invalidateAll();
    return true;
}

// The order of the tests decides what remains possible: the format menu comes before the locating
// and recording checks, and zooming before the passive check, so a passive ruler can still be
// zoomed.
bool PTimeScaleView::onMouseDown(const UPoint& where)
{
    PTimeScale* scale = getTimeScale();
    PTimeEditController* controller = scale ? scale->getController() : nullptr;
    if (!getTimeEditController() && !controller)
        return trackWithoutController(where);
    // The view has a controller but its scale has none: the click is used up without effect.
    if (!controller)
        return true;
    UController* application = UController::getController();
    // A secondary click (the right button, or Control with the primary one).
    if (application && application->getClickButton() == kSecondaryClick) {
        UPoint global = where;
        localToGlobal(global);
        showFormatMenu(this, global);
        return true;
    }
    const uint32_t modifiers = application ? application->getModifiers() : 0;
    if ((controller->getState() & kLocating) && !(modifiers & (UKeyCode::kOption | UKeyCode::kCommand)))
        return false;
    MTransportDeviceHook* device = transportDevice();
    // While recording is on, only Shift on its own passes; Shift with another key is refused too.
    if (device && device->isRecordOn() && modifiers != UKeyCode::kShift)
        return false;
    if (modifiers & UKeyCode::kShift)
        return trackZoom(where);
    // Another project's ruler neither locates nor moves the active project's locators.
    if (isPassive())
        return true;
    return trackDrag(where, modifiers);
}

void PTimeScaleView::update(CmObject* sender, int32_t hint)
{
    // A moved locator changes nothing but the picture, so the base class is not told.
    if (sender && ((left_ && sender == left_) || (right_ && sender == right_) ||
                   (transportLocators_ && transportDevice() && transportDevice()->isLocatorValue(sender)))) {
        invalidateAll();
        return;
    }
    PTimeView::update(sender, hint);
}

bool PTimeScaleView::setTimeScale(PTimeScale* scale)
{
    const bool done = PTimeView::setTimeScale(scale);
    // Applies the scale's present state at once instead of waiting for its next change.
    if (scale)
        update(scale, 1);
    return done;
}

// Makes the resolution at which the whole range just fits the visible width the upper limit of
// zooming out.
bool PTimeScaleView::sizeToTimeRange()
{
    PTimeScale* scale = getTimeScale();
    if (scale) {
        // The visible width: the client area of the scroll view the ruler scrolls in.
        int32_t w = getWidth();
        for (UView* up = getParent(); up; up = up->getParent())
            if (up->isA("UScrollView")) {
                w = static_cast<UScrollView*>(up)->getClientRect().getWidth();
                break;
            }
        TTime start, end;
        scale->getStart(start);
        scale->getEnd(end);
        const double len = end.convertInto(scale->getScaleDomain()) - start.convertInto(scale->getScaleDomain());
        if (w > 0 && len > 0) {
            // A range of 3600 units in 900 pixels gives 4 units per pixel. A coarser resolution is
            // pulled down to 4; a finer one stays, but its zoom value must be matched to the new
            // limit.
            const double ratio = len / w;
            // If even the lowest resolution shows the range with room to spare, the limits are
            // left alone, so the maximum does not drop below the minimum.
            if (ratio >= scale->getMinResolution()) {
                if (ratio != scale->getMaxResolution())
                    scale->setMaxResolution(ratio);
                if (scale->getResolution() > ratio)
                    scale->setResolution(ratio);
                else
                    scale->syncZoomValue();
            }
        }
    }
    return PTimeView::sizeToTimeRange();
}

bool PTimeScaleView::handleMessage(FMessage* message)
{
    // Both action messages are answered here with 0 and false and do not reach the base class.
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        setMessageAnswer(message, 0);
        return false;
    }
    if (message && message->isID(2005)) {
        setMessageAnswer(message, -1);
        return true;
    }
    return PTimeView::handleMessage(message);
}

// The caller owns the menu and releases it. marked is the position of the checked format, or -1;
// it can differ from the format index because entries without a name are skipped, so the index
// travels in the item's tag.
UMenu* PTimeScaleView::createFormatMenu(PTimeView* view, int32_t& marked)
{
    marked = -1;
    PTimeScale* scale = view ? view->getTimeScale() : nullptr;
    if (!scale)
        return nullptr;
    auto* menu = new UMenu();
    TTimeDomainValue list;
    const TTimeDomain& shown = scale->getDisplayDomain();
    for (int32_t i = list.getMin(); i <= list.getMax(); ++i) {
        CmStr name;
        list.getStringForValue(i, name);
        if (name.isEmpty())
            continue;
        const TTimeDomain domain = TTimeDomainValue::domainOfIndex(i);
        UMenuItem* item = menu->appendItem(name.text(), kFormatItemBase + i);
        // Musical domains count as the same format whatever their ids.
        if (domain.getId() == shown.getId() || (domain.isMusical() && shown.isMusical())) {
            item->setChecked(true);
            marked = menu->countItems() - 1;
        }
    }
    if (scale->getFlags() & PTimeScale::kOffersLinearMode) {
        menu->addSeparator();
        menu->appendItem(tr("Time Linear"), kTimeLinearTag)->setChecked(scale->isTimeLinear());
        menu->appendItem(tr("Bars+Beats Linear"), kBarsBeatsLinearTag)->setChecked(!scale->isTimeLinear());
    }
    return menu;
}

void PTimeScaleView::chooseFormat(PTimeView* view, int32_t tag, uint32_t modifiers)
{
    PTimeScale* scale = view ? view->getTimeScale() : nullptr;
    if (!scale)
        return;
    // The two linear tags are tested before the format range, which has no upper end.
    if (tag == kTimeLinearTag) {
        scale->setTimeLinear();
    } else if (tag == kBarsBeatsLinearTag) {
        scale->setBarsBeatsLinear(nullptr, nullptr);
    } else if (tag >= kFormatItemBase) {
        const int32_t index = tag - kFormatItemBase;
        // Any modifier key makes the choice apply to the transport; without one only this view's
        // scale changes.
        if (modifiers != 0) {
            // Every editor that follows the transport changes with its format value.
            if (CmObject* format = TGTransport::instance().getTimeFormatValue(); format && format->isA("UValue"))
                static_cast<UValue*>(format)->changeValue(index);
            else if (MTransportDeviceHook* device = transportDevice())
                device->setTimeFormat(TTimeDomainValue::domainOfIndex(index).getId());
        } else {
            scale->setDisplayFormat(TTimeDomainValue::domainOfIndex(index).getId());
        }
    }
}

void PTimeScaleView::showFormatMenu(PTimeView* view, const UPoint& where)
{
    int32_t marked = -1;
    UMenu* menu = createFormatMenu(view, marked);
    if (!menu)
        return;
    int32_t tag = 0;
    const int32_t chosen = menu->popUp(where, marked, &tag);
    // The tag has been copied out, so the menu can go before the choice is carried out. Modifiers
    // are read after the pop-up has closed, so a key held while choosing counts.
    menu->release();
    UController* application = UController::getController();
    if (chosen >= 0)
        chooseFormat(view, tag, application ? application->getModifiers() : 0);
}

// --- PTimeScaleMenu -----------------------------------------------------------------------

PTimeScaleMenu::PTimeScaleMenu(const URect& frame, PTimeView* view) : UView(frame, "TimeScaleMenu"), view_(view)
{
    value_ = new UValue();
    // The tag lets update recognise the button's value among other senders.
    value_->setOwner(this, kButtonTag);
    button_ = new UUpDownBox(URect(0, 0, frame.getWidth(), frame.getHeight()), 8, value_, nullptr);
    button_->setSizeMode(0xF00);
    addChild(button_);
}

PTimeScaleMenu::~PTimeScaleMenu()
{
    if (value_) {
        // The owner is cleared first, so a value that outlives this reference does not report to a
        // destroyed view.
        value_->setOwner(nullptr, 0);
        value_->release();
    }
}

void PTimeScaleMenu::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UValue")) {
        auto* value = static_cast<UValue*>(sender);
        // Only a non-zero value opens the menu; the return to zero goes to the base class, as does
        // a press when there is no view.
        if (value->getTag() == kButtonTag && value->getValue() != 0 && view_) {
            UPoint corner(-kMenuOffset, getHeight());
            localToGlobal(corner);
            PTimeScaleView::showFormatMenu(view_, corner);
            return;
        }
    }
    UView::update(sender, hint);
}

// --- Registration ----------------------------------------------------------------------------

namespace {

bool startTimeScaleViews()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // Without a preference manager the start still answers true and zooming while locating keeps
    // its initial setting, on.
    if (!manager)
        return true;
    const char* transport[] = {tr("Transport"), nullptr};
    auto* zoom = new GPrefBoolValue(tr("Zoom while Locating in Time Scale"), &gZoomWhileLocating);
    zoom->setKey(kPreferenceSection, "Zoom while Locating in Time Scale");
    manager->addPreference(zoom, transport, nullptr);
    return true;
}

} // namespace

// The static object is built by the first call only, so calling this again does not add the start
// function twice.
void registerTimeScaleViewHooks() { static FInitializer start(&startTimeScaleViews, "PTimeScaleView", nullptr, FHookScope::kProgram); }

void registerTimeScaleViewClasses()
{
    registerClass<PTimeScaleView>(PTimeView::classRecord(), &createDefaultInstance<PTimeScaleView>);
    registerClass<PTimeScaleMenu>(UView::classRecord(), &createDefaultInstance<PTimeScaleMenu>);
}

} // namespace lumetra
