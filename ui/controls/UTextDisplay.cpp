/*
 * Paints a value's text, with its unit, into a text box and puts the frame and label around it.
 * Layout comes first: updateBounds derives bounds_ from the frame, style_ and inset_, and the
 * background, label and text code all measure from that box. drawText is the shared painting path,
 * reached from draw after a fill and from update without one. Brush and font are taken from the
 * scheme or from the display's members, depending on ownFlags_ and the LED look.
 */
#include "ui/controls/UTextDisplay.h"

#include <algorithm>
#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
constexpr int32_t kLedLabelNamedColor = 3;
constexpr int32_t kLedFrameNamedColor = 8;
constexpr int32_t kBrushLed = SchemeElement::kDataFieldLedBack; // 34
constexpr int32_t kBrushData = SchemeElement::kDataFieldBack;   // 9
constexpr int32_t kFontData = SchemeFont::kSmallDataFont;       // 5
constexpr int32_t kFontLed = SchemeFont::kSmallLabelFont;       // 2
constexpr int32_t kFontLabel = SchemeFont::kLabelFont;          // 1
} // namespace

UTextDisplay::UTextDisplay() = default;

UTextDisplay::UTextDisplay(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
    : UControl(frame, name, value), style_(style), inset_(inset)
{
    if (!value) {
        auto* own = new UStringValue();
        setValue(own);
        // Gives up the creating reference; the control's own hold keeps the value alive.
        own->release();
    }
    // Virtual calls made during construction stop at this class, so a subclass's initDefaults or
    // updateBounds does not run here.
    initDefaults();
}

UTextDisplay::~UTextDisplay() = default;

bool UTextDisplay::initDefaults()
{
    UScheme* scheme = &controlScheme(*this);
    brush_ = scheme->getBrush(isLed() ? kBrushLed : kBrushData);
    font_ = scheme->getFont(isLed() ? kFontLed : kFontData);
    font_.setColor(scheme->getColor(SchemeElement::kDataFieldFore));
    font_.setMode(UFont::kOpaque);
    if (!getName().isEmpty() && inset_ < 0) {
        // Leaves at least 20 pixels beside the box for the label: a frame 90 wide gives 70, one
        // 200 wide gives the cap of 100. An unnamed display keeps its negative inset, which
        // updateBounds treats as the full width.
        inset_ = std::min(100, frame_.getWidth() - 20);
        alignment_ = kAlignLeft;
    }
    updateBounds();
    return true;
}

// Takes the frame's border off first, then cuts the box to inset_. A framed, non-LED display of
// 120 by 20 with a border of 2 gives 2,2,118,18; an inset of 70 makes that 2 to 72, or 48 to 118
// with kBoxAtRight. An inset of 0 or less leaves the whole width. Changes to frame, style or inset
// show up in bounds_ once this has run.
void UTextDisplay::updateBounds()
{
    URect box(0, 0, frame_.getWidth(), frame_.getHeight());
    if (isFramed()) {
        if (isLed()) {
            // Keeps one pixel free at the right and bottom for the lines drawBackground puts
            // there.
            box.right -= 1;
            box.bottom -= 1;
        } else {
            const int32_t m = controlScheme(*this).getMetric(SchemeMetric::kDataFieldBorder);
            box.inset(m, m);
        }
    }
    if (inset_ > 0) {
        if (style_ & kBoxAtRight)
            box.left = box.right - inset_;
        else
            box.right = box.left + inset_;
    }
    bounds_ = box;
}

bool UTextDisplay::valueEnabled() const { return getValue() && getValue()->isEnabled(); }

// The flag makes getEffectiveFont use this font instead of the scheme's. The mode is forced to
// opaque because update repaints without erasing and relies on the text covering what was there.
void UTextDisplay::setFont(const UFont& font)
{
    font_ = font;
    font_.setMode(UFont::kOpaque);
    setOwnFlag(kOwnFont, true);
}

void UTextDisplay::setTextBrush(const UBrush& brush)
{
    brush_ = brush;
    setOwnFlag(kOwnBrush, true);
}

void UTextDisplay::setInset(int32_t width)
{
    inset_ = std::min(width, frame_.getWidth());
    updateBounds();
}

// A disabled value reads as empty text unless the style has kShowDisabled.
void UTextDisplay::getText(CmStr& text) const
{
    if (!valueEnabled() && !(style_ & kShowDisabled)) {
        text = "";
        return;
    }
    getValue()->getString(text);
}

void UTextDisplay::setText(const char* text)
{
    // Text for a missing or disabled value is dropped.
    if (valueEnabled())
        getValue()->setString(text);
}

// Looks the brush up in the scheme on each call unless one was set, so brush_ from initDefaults
// does not decide what is painted here.
const UBrush& UTextDisplay::getEffectiveBrush() const
{
    if (ownFlags_ & kOwnBrush)
        return brush_;
    return controlScheme(*this).getBrush(isLed() ? kBrushLed : kBrushData);
}

void UTextDisplay::applyBrush(UDrawDevice& port) const { port.setBrush(getEffectiveBrush()); }
void UTextDisplay::applyFont(UDrawDevice& port) const { port.setFont(getEffectiveFont()); }

// A copy each time: callers may keep or change it without touching other displays.
UFont UTextDisplay::getEffectiveFont() const
{
    UScheme* scheme = &controlScheme(*this);
    // An LED display takes font_ as initDefaults left it; a plain one without a font of its own
    // asks the scheme each time.
    const bool schemeFont = !(ownFlags_ & kOwnFont) && !isLed();
    UFont font = schemeFont ? scheme->getFont(kFontData) : font_;
    // The inactive colour goes on last and so also covers an own or LED font.
    if ((style_ & kShowDisabled) && !valueEnabled()) {
        font.setColor(scheme->getColor(SchemeElement::kLabelColorInactive));
        font.setMode(UFont::kOpaque);
    } else if (schemeFont) {
        font.setColor(scheme->getColor(SchemeElement::kDataFieldFore));
        font.setMode(UFont::kOpaque);
    }
    return font;
}

// Builds the line in a fixed order: text, unit, shortening, then padding. Shortening has to see
// the unit, since both share the width, and has to come before the padding, whose spaces would
// count as text. A value "12" with the unit "dB" becomes "12 dB".
void UTextDisplay::drawText(UDrawDevice& port, const URect& rect)
{
    CmStr text;
    getShownText(text);
    if ((valueEnabled() || (style_ & kShowDisabled)) && !unit_.isEmpty()) {
        text += " ";
        text += unit_;
    }
    applyBrush(port);
    // The font first: the shortening measures in it.
    applyFont(port);
    if (style_ & kShorten)
        shortenTextToWidth(port, text, rect);
    const int32_t horizontal = alignment_ & 0x03;
    const bool centre = horizontal == 0;
    std::string buffer;
    // Left-aligned text gets 74 spaces after it, right-aligned text 74 before it, and centred text
    // both.
    if ((alignment_ & kAlignRight) || centre)
        buffer.append(size_t(kPadding), ' ');
    // The limit of 200 covers the unit too, so a very long text can lose its unit; the padding
    // comes on top.
    buffer.append(text.text(), size_t(std::min(text.length(), kMaxDrawnText)));
    if ((alignment_ & kAlignLeft) || centre)
        buffer.append(size_t(kPadding), ' ');
    const int32_t inset = (alignment_ & kAlignLeft) && isFramed() ? 3 : 1;
    port.drawTextInRect(buffer.c_str(), rect, alignment_, inset);
}

void UTextDisplay::draw(const URect& area)
{
    UDrawPort port(this);
    URect all;
    getLocalRect(all);
    port.setBrush(getEffectiveBrush());
    port.fillRect(all);
    drawText(port, all);
    UView::draw(area);
}

// Draws what lies outside the text box, working outwards from bounds_, so it depends on
// updateBounds having reserved the same margins.
bool UTextDisplay::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    URect r = bounds_;
    if (isFramed()) {
        if (isLed()) {
            port.setPen(UPen(kLedFrameNamedColor));
            // Runs along the bottom and up the right side, on the pixels left free for the LED
            // look.
            port.moveTo(UPoint(r.left, r.bottom));
            port.lineTo(UPoint(r.right, r.bottom));
            port.lineTo(UPoint(r.right, r.top));
        } else {
            const int32_t m = controlScheme(*this).getMetric(SchemeMetric::kDataFieldBorder);
            // Undoes the inset from updateBounds: a box of 2,2,72,18 with a border of 2 grows back
            // to 0,0,74,20.
            r.inset(-m, -m);
            controlScheme(*this).drawElement(&port, r, valueEnabled() ? 6 : 7, nullptr);
        }
    }
    if (!getName().isEmpty())
        drawLabel(port, getLabelBox());
    return true;
}

// The LED label takes the skin's "ledLabelColor" or else a fixed named colour, and looks the same
// whether the value is enabled or not. The plain label switches to the inactive colour.
UFont UTextDisplay::getLabelFont() const
{
    UScheme* scheme = &controlScheme(*this);
    UFont font = scheme->getFont(isLed() ? kFontLed : kFontLabel);
    if (isLed()) {
        UColor colour;
        if (!scheme->findSkinColor("ledLabelColor", colour))
            colour = UColor(kLedLabelNamedColor);
        font.setColor(colour);
    } else {
        font.setColor(scheme->getColor(valueEnabled() ? SchemeElement::kLabelColor : SchemeElement::kLabelColorInactive));
    }
    return font;
}

// With the box at the right starting at 48 and a border of 2, the label's area ends at 48 + 2 - 3
// = 47. With the box at the left ending at 72, it starts at 75; the max keeps its width from going
// negative when the box reaches the frame's edge.
URect UTextDisplay::getLabelArea(const URect& box) const
{
    if (style_ & kBoxAtRight)
        return URect(0, 0, box.left + controlScheme(*this).getMetric(SchemeMetric::kDataFieldBorder) - 3, box.getHeight());
    return URect(box.right + 3, 0, std::max(box.right + 3, frame_.getWidth()), box.getHeight());
}

int32_t UTextDisplay::getLabelShortfall() const
{
    if (getName().isEmpty())
        return 0;
    // A label 60 pixels wide in an area of 47 lacks 13.
    return std::max(0, measureTextWidth(getLabelFont(), getName().text()) - getLabelArea(getLabelBox()).getWidth());
}

void UTextDisplay::drawLabel(UDrawDevice& port, const URect& box) const
{
    port.setFont(getLabelFont());
    const char* name = getName().text();
    const URect area = getLabelArea(box);
    // Right-aligned against the box, or left-aligned after it.
    if (style_ & kBoxAtRight)
        port.drawTextInRect(name, area, kAlignRight, 0);
    else
        port.drawTextInRect(name, area, kAlignLeft, 0);
}

// Paints straight over the old text with no fill and no background pass, which works because
// drawText is opaque and padded. Frame and label are not repainted here, so changes to them need
// invalidateFrame.
bool UTextDisplay::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    UDrawPort port(this);
    URect all;
    getLocalRect(all);
    drawText(port, all);
    return true;
}

bool UTextDisplay::handleMessage(FMessage* message)
{
    if (message && message->is("Wheel"))
        return false;
    return UControl::handleMessage(message);
}

// UView gets the click first. Otherwise the value's owner is told by a posted message, with the
// value's tag to show which display was hit; with no owner or a disabled value the click is
// refused.
bool UTextDisplay::onMouseDown(const UPoint& where)
{
    if (UView::onMouseDown(where))
        return true;
    UValue* value = getValue();
    if (!value || !value->getOwner() || !value->isEnabled())
        return false;
    auto* message = new FMessage(kMouseDownMessage);
    message->setInt("Tag", value->getTag());
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(value->getOwner(), message);
    else
        message->release();
    return true;
}

void UTextDisplay::drawFocusFrame(bool) {}

void UTextDisplay::setEnabled(bool enabled)
{
    const bool before = !(flags_ & kDisabled);
    UControl::setEnabled(enabled);
    const bool after = !(flags_ & kDisabled);
    // The label's colour depends on the enabled state and lies outside the client area, so the
    // whole frame is invalidated, and just when the flag really changed.
    if (before != after && isShown() && !getName().isEmpty())
        invalidateFrame();
}

void UTextDisplay::setName(const char* name)
{
    // Invalidated on both sides of the change: first to clear the old label, then to show the new
    // one. Either may be empty.
    if (!getName().isEmpty())
        invalidateFrame();
    UControl::setName(name);
    if (!getName().isEmpty())
        invalidateFrame();
}

void UTextDisplay::setFrame(const URect& frame, bool invalidate)
{
    // With kFixedFrame the box takes up the whole change and the label keeps its room: a frame
    // going from 120 to 150 turns an inset of 70 into 100. It must come before the base call,
    // while frame_ still holds the old width.
    if ((style_ & kFixedFrame) && frame.getWidth() != frame_.getWidth())
        inset_ += frame.getWidth() - frame_.getWidth();
    UControl::setFrame(frame, invalidate);
}

void UTextDisplay::onResized(const URect& oldBounds)
{
    UControl::onResized(oldBounds);
    // Left-aligned text stays where it was; centred or right-aligned text moves with the box and
    // needs a full repaint.
    if (oldBounds != bounds_ && (alignment_ & 0x03) != kAlignLeft) {
        URect all;
        getLocalRect(all);
        invalidate(all);
    }
}

void UTextDisplay::applyFittedFrame(const URect& frame)
{
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, false);
}

void UTextDisplay::sizeToChildren(int32_t, int32_t)
{
    if (getName().isEmpty())
        return;
    // The box is brought up to date first because the width below starts from it.
    updateBounds();
    UScheme* scheme = &controlScheme(*this);
    // A box of 70, a label of 50 and a border of 2 on each side give 70 + 50 + 4 + 4 = 128. The
    // edge on the label's side then moves, so the text box keeps its place.
    int32_t w = bounds_.getWidth() + measureTextWidth(scheme->getFont(isLed() ? kFontLed : kFontLabel), getName().text()) + 4;
    if (isFramed())
        w += isLed() ? 1 : 2 * scheme->getMetric(SchemeMetric::kDataFieldBorder);
    if (w == frame_.getWidth())
        return;
    URect f = frame_;
    if (style_ & kBoxAtRight)
        f.left = f.right - w;
    else
        f.right = f.left + w;
    applyFittedFrame(f);
}

// --- UTransparentTextDisplay -------------------------------------------------------------

UTransparentTextDisplay::~UTransparentTextDisplay() = default;

void UTransparentTextDisplay::draw(const URect& area)
{
    UDrawPort port(this);
    URect all;
    getLocalRect(all);
    drawText(port, all);
    UView::draw(area);
}

UFont UTransparentTextDisplay::getEffectiveFont() const
{
    UFont font = UTextDisplay::getEffectiveFont();
    // Set after the base call, which may have made the font opaque.
    font.setMode(UFont::kTransparent);
    return font;
}

// Transparent text cannot cover its predecessor, so instead of drawing directly this invalidates
// and lets the window repaint what lies behind before the new text.
bool UTransparentTextDisplay::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    invalidate(area);
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
    return true;
}

void registerTextDisplayClasses()
{
    // UTransparentTextDisplay is not registered: it has no class record of its own and no default
    // constructor.
    registerClass<UTextDisplay>(UControl::classRecord(), &createDefaultInstance<UTextDisplay>);
}

} // namespace lumetra
