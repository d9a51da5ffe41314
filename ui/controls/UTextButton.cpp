/*
 * Draws a push button through the platform theme and turns a click or the Return key into a change
 * of its value. The pressed look lives in the kHilited bit of flags_: mouse tracking flips it and
 * calls redrawNow, which goes through update to the window's update event and so back to draw,
 * where getThemeState reads the bit. Because that round trip runs at once unless updates are
 * deferred, the button can change its look while onMouseDown is still looping.
 */
#include "ui/controls/UTextButton.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "platform/raster/Port.h"
#include "platform/raster/Theme.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// A state other than kInactive or kPressed falls through to Active.
raster::ThemeState themeStateOf(int32_t state)
{
    return state == UTextButton::kInactive  ? raster::ThemeState::Inactive
           : state == UTextButton::kPressed ? raster::ThemeState::Pressed
                                            : raster::ThemeState::Active;
}

// The scheme's factory signature carries a number that is dropped here; the button gets kind 0.
UView* makeTextButton(const URect& rect, int32_t, UValue* value, const char* name)
{
    return new UTextButton(rect, 0, value, name);
}

} // namespace

UTextButton::UTextButton() { setWantsFocus(true); }

UTextButton::UTextButton(const URect& frame, int32_t kind, UValue* value, const char* name)
    : UDialogControl(frame, name, value), kind_(kind)
{
    setWantsFocus(true);
}

UTextButton::~UTextButton() = default;

void UTextButton::update(CmObject* sender, int32_t hint) { UControl::update(sender, hint); }

bool UTextButton::handleMessage(FMessage* message)
{
    if (message && message->is("Wheel"))
        return false;
    return UControl::handleMessage(message);
}

// Disabled wins over hilited, so a button disabled while pressed is drawn inactive.
int32_t UTextButton::getThemeState() const
{
    if (!isEnabled())
        return kInactive;
    return (flags_ & kHilited) ? kPressed : kActive;
}

URect UTextButton::getButtonRect() const
{
    const URect& b = bounds_;
    return URect(b.left + 1, b.top + 2, b.right - 1, b.bottom - 2);
}

URect UTextButton::getCaptionRect() const
{
    // The top sits one pixel lower than the button's: bounds 0,0,80,20 give a button of 1,2,79,18
    // and a caption of 1,3,79,18.
    const URect& b = bounds_;
    return URect(b.left + 1, b.top + 3, b.right - 1, b.bottom - 2);
}

UFont UTextButton::getCaptionFont() const
{
    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(SchemeFont::kMessageFont);
    // Compares the client height, not the frame's; a button exactly as high as the scheme's metric
    // keeps the full size.
    if (bounds_.getHeight() < scheme.getMetric(SchemeMetric::kButtonHeight))
        font.setSize(font.size - 2);
    return font;
}

void UTextButton::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const int32_t state = getThemeState();
    raster::Rect r;
    // Without a platform port the theme part is skipped and the caption is still drawn.
    if (raster::Port* platform = themePort(&port, getButtonRect(), r)) {
        // Saved and put back so that what the theme call changes in the port does not carry over
        // into the caption drawing below.
        const raster::ThemeDrawingState saved = raster::saveThemeDrawingState(*platform);
        raster::drawThemeButton(*platform, r, raster::ThemeButtonKind::PushButton, themeStateOf(state));
        raster::restoreThemeDrawingState(*platform, saved);
    }
    UFont font = getCaptionFont();
    const raster::Rgb text = raster::themeTextColor(isEnabled() ? raster::ThemeTextColor::PushButtonActive
                                                                : raster::ThemeTextColor::PushButtonInactive);
    font.setColor(UColor(text.packed()));
    // An opaque mode would paint a text background over the button face just drawn.
    font.setMode(UFont::kTransparent);
    port.setFont(font);
    port.drawTextInRect(getName().text(), getCaptionRect(), 0, 0);
}

bool UTextButton::drawBackground(const URect&) { return true; }

bool UTextButton::invalidate(const URect& area) { return UView::invalidate(area); }

// Invalidates, then has the window handle its update event at once, so the new look is on screen
// when this returns. A hidden button does nothing, and deferred updates stop after the
// invalidation.
bool UTextButton::update(const URect& area)
{
    if (!isShown())
        return true;
    invalidate(area);
    if (isUpdateDeferred())
        return true;
    if (UWindow* window = getWindow())
        window->handleUpdateEvent();
    return true;
}

void UTextButton::redrawNow()
{
    URect all;
    getLocalRect(all);
    update(all);
}

// Tracks the mouse in a loop of its own until the buttons are up, so the call returns after the
// release. Dragging out lifts the pressed look and dragging back restores it; the value changes if
// the release is inside.
bool UTextButton::onMouseDown(const UPoint&)
{
    UValue* value = getValue();
    if (!value)
        return false;
    if (!value->isEnabled())
        return true;
    setFlag(kHilited, true);
    redrawNow();
    UController* controller = UController::getController();
    UPoint at;
    // Right and bottom edges are outside: at a width of 80, x counts from 0 to 79.
    auto inside = [this](const UPoint& p) { return p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight(); };
    while (controller && controller->getMouseButtons() != 0) {
        getMousePosition(at);
        const uint32_t before = flags_;
        setFlag(kHilited, inside(at));
        // Redraws when the pointer crosses the edge, not on each pass of the loop.
        if (flags_ != before)
            redrawNow();
        controller->processUpdates();
    }
    // Read again because the pointer may have moved between the last pass and the release. With no
    // controller there was no tracking, and the press counts as a click.
    if (controller)
        getMousePosition(at);
    const bool released = !controller || inside(at);
    // The pressed look goes before the value changes, so the owner reacts to a button already at
    // rest. No member is used after changeValue.
    setFlag(kHilited, false);
    redrawNow();
    if (released)
        value->changeValue(value->getMax());
    return true;
}

bool UTextButton::onKeyDown(const UKeyCode& key)
{
    UValue* value = getValue();
    if (key.virtualKey != UKeyCode::kReturn || !value)
        return false;
    // A disabled value swallows the key as it swallows clicks.
    if (value->isEnabled())
        value->changeValue(value->getMax());
    return true;
}

void UTextButton::onFocusGained() {}
void UTextButton::onFocusLost() {}

void UTextButton::setName(const char* name)
{
    UDialogControl::setName(name);
    redrawNow();
}

void UTextButton::setFrame(const URect& frame, bool invalidate)
{
    // This has to run before UView::setFrame, since it works from the old bounds_ and the old
    // place in the window.
    if (frame != frame_ && isShown()) {
        // What the theme painted around the old button goes first (the focus ring too).
        const raster::Rect b{int16_t(bounds_.top), int16_t(bounds_.left), int16_t(bounds_.bottom),
                             int16_t(bounds_.right)};
        const raster::Rect around = raster::themeButtonBackgroundBounds(
            b, raster::ThemeButtonKind::PushButton, themeStateOf(getThemeState()),
            isFocus() ? raster::ThemeButtonAdornment::Focus : raster::ThemeButtonAdornment::None);
        UPoint offset(0, 0);
        getWindowOffset(offset);
        URect area(around.left, around.top, around.right, around.bottom);
        // Moves the theme's rect from bounds_ coordinates to the window's: with bounds_.left 4,
        // around.left 1 and a window offset of 50, the area starts at 47.
        area.offset(offset.x - bounds_.left, offset.y - bounds_.top);
        if (UWindow* window = getWindow())
            window->invalidate(area);
    }
    UView::setFrame(frame, invalidate);
}

void UTextButton::onMoved() {}
void UTextButton::onResized(const URect&) {}

void UTextButton::sizeToChildren(int32_t, int32_t)
{
    if (getName().isEmpty())
        return;
    // Measured in the full-size message font even when the caption is drawn smaller. A 40-pixel
    // name asks for 40 + 25 + 2 = 67.
    const int32_t c =
        measureTextWidth(controlScheme(*this).getFont(SchemeFont::kMessageFont), getName().text()) + kCaptionMargin;
    const int32_t w = c + kButtonMargin;
    widenToWidth(*this, w);
}

void UTextButton::onDetached(UView* parent)
{
    setNativeControl(nullptr);
    UView::onDetached(parent);
}

void UTextButton::onAttached(UView*) {}

void UTextButton::setDefault(bool isDefault) { default_ = isDefault; }

void UTextButton::setEnabled(bool enabled) { UControl::setEnabled(enabled); }

void registerTextButtonClasses()
{
    registerClass<UTextButton>(UDialogControl::classRecord(), &createDefaultInstance<UTextButton>);
    UScheme::registerControlFactory(0, &makeTextButton);
}

} // namespace lumetra
