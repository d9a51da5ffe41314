/*
 * Draws the level scale beside a waveform and the small corner that names its unit. Drawing asks
 * the viewer for channels and zoom, divides the height into lanes, and lets the static label
 * functions work out positions and texts without a window. A menu command changes the mode and
 * redraws scale and corner, while hovering must have entered the scroll zone before a press can
 * drag. The corner opens the unit menu, but its items report to the scale, which alone holds the
 * mode.
 */
#include "audio/sampleeditor/PAudioScaleView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UMenu.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr int32_t kLineColour = 9;
constexpr int32_t kShadowColour = 1;
constexpr char kInfinity = char(0xB0); // in the application's encoding
constexpr int32_t kRightAligned = 2;

// A text in the scheme's tiny label font, first its shadow one pixel down and right, then in
// black. The font and its colour are set each time: a window's views share one drawing
// device, whose font is otherwise the one the view drawn before it left there.
void drawShadowedText(UDrawPort& port, UFont font, const char* text, const URect& box, int32_t flags, int32_t inset)
{
    URect shadow = box;
    shadow.offset(1, 1);
    font.setColor(UColor(kShadowColour));
    port.setFont(font);
    port.drawTextInRect(text, shadow, flags, inset);
    font.setColor(UColor(UColor::kBlack));
    port.setFont(font);
    port.drawTextInRect(text, box, flags, inset);
}

UFont labelFont(const UView& view)
{
    UScheme* scheme = view.getScheme();
    return scheme ? scheme->getFont(SchemeFont::kTinyLabelFont) : UFont();
}

} // namespace

PAudioScaleView::PAudioScaleView(const URect& frame, PSampleViewer* viewer) : UView(frame, "PAudioScaleView"), viewer_(viewer) {}

// The corner draws the unit's name, so it has to be redrawn along with the scale.
void PAudioScaleView::setMode(int32_t mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    invalidate(getBounds());
    if (corner_)
        corner_->invalidate(corner_->getBounds());
}

// The result is the largest doubling that still leaves kLabelSpacing pixels between labels, in
// percent started from 5 once five labels fit. With p = 300 twelve labels fit: percent gives 5,
// then 10, at 30 pixels each, and decibels give 8. Below 25 pixels it is 0, which leaves a lane
// its centre label only.
int32_t PAudioScaleView::labelCount(int32_t p, int32_t unit)
{
    int32_t n = p / kLabelSpacing;
    if (n <= 0)
        return 0;
    int32_t s = 1;
    if (unit == kPercent && n >= kPercentGroup) {
        s = kPercentGroup;
        n /= kPercentGroup;
    }
    while (n / 2 > 0) {
        s *= 2;
        n /= 2;
    }
    return s;
}

std::string PAudioScaleView::labelText(double level, int32_t unit, bool below)
{
    char text[32];
    if (unit == kPercent) {
        const long percent = std::lround(level * 100.0);
        // Zero takes no sign, so a level below the centre that rounds to nothing does not read
        // "-0".
        std::snprintf(text, sizeof text, "%s%ld", below && percent != 0 ? "-" : "", percent);
        return text;
    }
    // The display value counts 0 .. 128 for silence .. full level.
    const long value = std::lround(level * 128.0);
    // Returning here keeps zero out of the logarithm. It also catches levels that round to no step
    // at all, such as 0.003, which is 0.384 of a step.
    if (value <= 0)
        return std::string("-") + kInfinity;
    double db = 20.0 * std::log10(double(value) / 128.0);
    // Below -10 dB values are rounded to half decibels: level 0.25 is step 32, -12.04 dB, and
    // becomes "-12.0". Level 0.5 is -6.02 dB and skips this, printing "-6.0"; level 0.0625 goes
    // from -24.08 to -24 and prints "-24".
    if (db < -10.0)
        db = std::round(db * 2.0) / 2.0;
    if (db <= -20.0)
        std::snprintf(text, sizeof text, "%d", int(db)); // whole decibels, toward zero
    else
        std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

// Scroll moves the centre m, and zoom stretches the distance p from there to full level, possibly
// past the lane. A lane of 0 to 200 at zoom 2 in percent has m = 100, p = 200 and s = 5, so y runs
// -100, -60, -20, 20, 60. With a text height of 10 the first three fall away and "40" and "20"
// remain above the centre.
std::vector<PAudioScaleView::Label> PAudioScaleView::laneLabels(int32_t top, int32_t bottom, double zoom,
                                                                int32_t scroll, int32_t unit, int32_t textHeight)
{
    std::vector<Label> labels;
    const int32_t h = bottom - top;
    const int32_t m = top + h / 2 - scroll;
    const int32_t p = int32_t(zoom * double(h / 2));
    const int32_t s = labelCount(p, unit);
    std::vector<Label> lower;
    for (int32_t k = 0; k < s; ++k) {
        // Multiplying before dividing keeps each label's rounding under a pixel instead of adding
        // it up over the steps.
        const int32_t y = m - p + k * p / s;
        const double level = 1.0 - double(k) / double(s);
        if (y > top - textHeight)
            labels.push_back({y, labelText(level, unit, false)});
        const int32_t mirrored = m + (m - y);
        if (mirrored < bottom + textHeight)
            lower.push_back({mirrored, labelText(level, unit, true)});
    }
    labels.push_back({m, labelText(0.0, unit, false)});
    // The mirrored labels were collected from the outermost inwards, so they are reversed to run
    // on downwards from the centre.
    labels.insert(labels.end(), lower.rbegin(), lower.rend());
    return labels;
}

void PAudioScaleView::draw(const URect& area)
{
    PAudioClip* clip = viewer_ ? viewer_->getClip() : nullptr;
    UDrawPort port(this);
    port.setBrushColor(UColor::kWhite);
    port.fillRect(area);
    const int32_t channels = clip ? clip->getNumChannels() : 0;
    if (channels <= 0)
        return;
    const UFont font = labelFont(*this);
    port.setFont(font);
    int32_t metrics[4] = {};
    port.getFontMetrics(metrics);
    const int32_t h = std::max(metrics[0], 1);
    const int32_t w = getWidth();
    const int32_t laneHeight = getHeight() / channels;
    for (int32_t i = 0; i < channels; ++i) {
        const int32_t top = laneHeight * i;
        // Lanes have whole pixel heights, and the last one reaches a pixel further: 201 pixels for
        // two channels give 0 to 100 and 100 to 201.
        const int32_t bottom = laneHeight * (i + 1) + (i + 1 == channels ? 1 : 0);
        port.setPenColor(kLineColour);
        if (i > 0) {
            port.moveTo(UPoint(0, top));
            port.lineTo(UPoint(w, top));
        }
        if (i + 1 == channels) {
            port.moveTo(UPoint(0, bottom));
            port.lineTo(UPoint(w, bottom));
        }
        for (const Label& label : laneLabels(top, bottom, viewer_->getVerticalScale(), scrollValue_ ? scrollValue_->getValue() : 0, mode_, h)) {
            port.setPenColor(kShadowColour);
            port.moveTo(UPoint(w - 4, label.y + 1));
            port.lineTo(UPoint(w + 1, label.y + 1));
            port.setPenColor(kLineColour);
            port.moveTo(UPoint(w - kTickWidth, label.y));
            port.lineTo(UPoint(w, label.y));
            const URect box(0, label.y - h / 2, w - kTickWidth, label.y - h / 2 + h);
            drawShadowedText(port, font, label.text.c_str(), box, kRightAligned, 1);
        }
    }
}

PAudioScaleView::~PAudioScaleView()
{
    setShowValue(nullptr);
    setScrollValue(nullptr);
}

void PAudioScaleView::setScrollValue(UValue* value) { retainInto(scrollValue_, value); }

// Runs on moves as well as on entry, so a scroll value that gains a range under the pointer is
// noticed at the next move. Once entered, the zone holds until the mouse leaves.
void PAudioScaleView::updateHover()
{
    if (hoverZone_ == kScrollZone || !scrollValue_ || scrollValue_->getMin() == scrollValue_->getMax())
        return;
    hoverZone_ = kScrollZone;
    setCursor(UCursor::getThemeCursor(kScrollCursor));
}

bool PAudioScaleView::onMouseMove(const UPoint&)
{
    updateHover();
    return true;
}

bool PAudioScaleView::onMouseEnter(const UPoint&)
{
    updateHover();
    return true;
}

bool PAudioScaleView::onMouseLeave(const UPoint&)
{
    hoverZone_ = 0;
    return true;
}

bool PAudioScaleView::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    if (hoverZone_ != kScrollZone || !scrollValue_ || !controller || controller->getClickButton() != 1)
        return true;
    // The loop below handles other events, which may drop the last outside reference to this view;
    // its own reference keeps the members valid until the drag ends.
    retain();
    const int32_t start = scrollValue_->getValue();
    int32_t last = where.y;
    UPoint at = where;
    while (getMouseButtons() != 0 && controller->processUpdates()) {
        getMousePosition(at);
        if (at.y != last) {
            last = at.y;
            // Each value is counted from the press, not from the previous one, so a limit met on
            // the way adds no drift: from 10, a move from y 100 to 80 gives 30.
            scrollValue_->changeValue(start + (where.y - at.y));
        }
    }
    release();
    return true;
}

void PAudioScaleView::setShowValue(UValue* value) { retainInto(showValue_, value); }

const char* PAudioScaleView::unitText(int32_t unit)
{
    switch (unit) {
    case kPercent: return tr("%");
    case kDecibels: return "dB";
    default: return "";
    }
}

void PAudioScaleView::appendUnitMenu(UContextMenu& menu)
{
    // The tags are the mode numbers themselves, which is what lets handleMessage pass a tag
    // straight to setMode.
    for (int32_t unit : {kPercent, kDecibels})
        if (UMenuItem* item = menu.appendItem(unitText(unit), unit, this))
            item->setChecked(unit == mode_);
    if (showValue_) {
        menu.appendItem(UMenuItem::kSeparator, 0);
        menu.appendItem(tr("Hide"), kHideTag, this);
    }
}

bool PAudioScaleView::handleMessage(FMessage* message)
{
    if (message && message->isID(UContextMenu::kContextMenuMessage)) {
        if (auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu")))
            appendUnitMenu(*menu);
        setMessageAnswer(message, 1);
        return true;
    }
    if (message && message->isID(UController::kMenuCommandMessage)) {
        const int32_t tag = message->getInt("Tag");
        if (tag == kPercent || tag == kDecibels) {
            setMode(tag);
            return true;
        }
        if (tag == kHideTag) {
            if (showValue_)
                showValue_->changeValue(0);
            return true;
        }
    }
    return UView::handleMessage(message);
}

PAudioScaleCorner::PAudioScaleCorner(const URect& frame, PAudioScaleView* scale) : UView(frame, "UView"), scale_(scale)
{
    // The scale is retained while its pointer back to the corner is not, so the two do not keep
    // each other alive.
    if (scale_) {
        scale_->retain();
        scale_->setCorner(this);
    }
}

PAudioScaleCorner::~PAudioScaleCorner()
{
    if (scale_) {
        // The pointer back goes first: the release may destroy the scale, and a scale that lives
        // on must not redraw a corner that is gone.
        scale_->setCorner(nullptr);
        scale_->release();
    }
}

void PAudioScaleCorner::draw(const URect& area)
{
    // On the frame's own background.
    if (!scale_ || area.isEmpty())
        return;
    UDrawPort port(this);
    const URect local(0, 0, getWidth(), getHeight());
    constexpr int32_t kCentred = 0; // neither edge named: centred both ways
    drawShadowedText(port, labelFont(*this), PAudioScaleView::unitText(scale_->getMode()), local, kCentred, 0);
}

bool PAudioScaleCorner::onMouseDown(const UPoint&)
{
    // The menu stays in front until it is closed; it then redraws the unit chosen.
    UContextMenu menu(nullptr, this);
    menu.popUp(this, false);
    invalidate(getBounds());
    return true;
}

bool PAudioScaleCorner::handleMessage(FMessage* message)
{
    if (scale_ && message && message->isID(UContextMenu::kContextMenuMessage)) {
        if (auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu")))
            scale_->appendUnitMenu(*menu);
        setMessageAnswer(message, 1);
        return true;
    }
    return UView::handleMessage(message);
}

void registerAudioScaleViewClasses()
{
    // A view made by default has no viewer; until setViewer is called, draw only fills its area
    // with white.
    registerClass<PAudioScaleView>(UView::classRecord(), &createDefaultInstance<PAudioScaleView>);
}

} // namespace lumetra
