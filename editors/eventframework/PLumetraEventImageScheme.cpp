/*
 * Paints an event in layers: drawBody frames and fills it and adds the shadow through drawBevel,
 * then drawLabels lays the name bar, the range tint, the icons and the name over it.
 * getContentRect ties the two together, since both the body fill and the height of the bar follow
 * from its rect. Two file-wide flags, transparency and data on small heights, steer the layout;
 * optionChanged sets them from the preferences that initialize adds and has the editors redrawn.
 * Colours come from the current skin where it has them, with fixed fallbacks.
 */
#include "editors/eventframework/PLumetraEventImageScheme.h"

#include <algorithm>
#include <string>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"

namespace lumetra {

namespace {

// Bytes at file scope, because the preferences and optionChanged reach them through uint8_t
// pointers.
uint8_t gTransparent = 0;
uint8_t gShowData = 0;

constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 1;
constexpr int32_t kGray10 = 3;
constexpr int32_t kGray30 = 5;
constexpr int32_t kGray40 = 6;
constexpr int32_t kGray50 = 7;
constexpr int32_t kGray70 = 9;
constexpr int32_t kGray80 = 10;
constexpr int32_t kNameFont = 2;
constexpr int32_t kIconInset = 3;
constexpr int32_t kTallOverlay = 13;
constexpr int32_t kTallNameRect = 17;
constexpr int32_t kLightMode = 4;
constexpr int32_t kDarkMode = 3;

URect inset(const URect& r, int32_t dx, int32_t dy) { return URect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy); }
// Frames and name bars reach one pixel past the event's right edge: an event from 10 to 60 is
// framed from 10 to 61.
URect widened(const URect& r) { return URect(r.left, r.top, r.right + 1, r.bottom); }

bool skinColor(const char* name, UColor& out)
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin && skin->getSchemeColor(name, out);
}

UColor skinColorOr(const char* name, const UColor& fallback)
{
    // The lookup writes to a local, so a failed one cannot disturb the fallback.
    UColor found;
    return skinColor(name, found) ? found : fallback;
}

void useSelectedPen(UDrawDevice& port)
{
    if (UScheme* scheme = UScheme::getCurrentScheme())
        port.setPen(scheme->getPen(PLumetraEventImageScheme::kSelectedPen));
    else
        port.setPenColor(kBlack);
}

void line(UDrawDevice& port, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    port.moveTo(UPoint(x0, y0));
    port.lineTo(UPoint(x1, y1));
}

UBitmap* skinBitmap(const char* name)
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin ? skin->findBitmap(name) : nullptr;
}

} // namespace

PLumetraEventImageScheme::PLumetraEventImageScheme()
{
    // These colours are held by PRangeSelection, not by the scheme, so constructing another scheme
    // sets them anew from the skin current at that time.
    PRangeSelection::setRangeObjectColor(skinColorOr("rangeObject", UColor(kRangeObjectDefault)));
    PRangeSelection::setRangeBackColor(skinColorOr("rangeBack", UColor(kRangeBackDefault)));
}

bool PLumetraEventImageScheme::isTransparent() { return gTransparent != 0; }
bool PLumetraEventImageScheme::showsDataOnSmall() { return gShowData != 0; }
// Unlike optionChanged, the two setters do not redraw the editors.
void PLumetraEventImageScheme::setTransparent(bool on) { gTransparent = on ? 1 : 0; }
void PLumetraEventImageScheme::setShowsDataOnSmall(bool on) { gShowData = on ? 1 : 0; }

bool PLumetraEventImageScheme::drawBody(UDrawDevice& port, bool selected, bool muted, URect& rect,
                                        const UColor& colour)
{
    const URect plus = widened(rect);
    // A transparent event gets neither fill nor shadow here, and a frame only while it is
    // selected.
    if (isTransparent()) {
        if (selected) {
            useSelectedPen(port);
            port.frameRect(plus);
        }
        return true;
    }
    if (selected)
        useSelectedPen(port);
    else
        port.setPenColor(kBlack);
    port.frameRect(plus);
    drawBevel(port, plus);
    // At width 1 the frame is 2 pixels wide and nothing remains inside it to fill.
    if (rect.getWidth() < 2)
        return false;
    URect body;
    // The result is not tested, as body is written even when it is false. An event 20 high at top
    // 0 gives rows 1 to 5, one 10 high gives 1 to 0, which is why the fill below is guarded.
    getContentRect(rect, body);
    if (body.intersect(inset(plus, 1, 1)) && !body.isEmpty()) {
        port.setBrush(muted ? UBrush(kGray40) : UBrush(colour));
        port.fillRect(body);
    }
    return true;
}

void PLumetraEventImageScheme::drawBevel(UDrawDevice& port, const URect& rect)
{
    if (isTransparent())
        return;
    port.setPenColor(kBlack);
    // The shadow starts one pixel in and lies on rect.bottom and rect.right: for 10, 10, 60, 40 it
    // runs from (11, 40) to (60, 40) and then up to (60, 11).
    line(port, rect.left + 1, rect.bottom, rect.right, rect.bottom);
    // Continues from where line left the pen, so nothing may move the pen in between.
    port.lineTo(UPoint(rect.right, rect.top + 1));
}

bool PLumetraEventImageScheme::getContentRect(const URect& eventRect, URect& content)
{
    const int32_t bar = std::min(eventRect.getHeight(), kNameBarHeight);
    content = URect(eventRect.left, eventRect.top + 1, eventRect.right, eventRect.bottom - bar);
    // An event has to be at least 27 pixels high to pass: less the 15 of the bar and the top row,
    // 27 leaves 11, while 26 leaves exactly 10 and fails.
    if (content.bottom - content.top > kMinDataHeight)
        return true;
    if (!showsDataOnSmall())
        return false;
    // The data now runs under the name, and content has been rewritten for the whole height of the
    // event.
    content = URect(eventRect.left, eventRect.top + 1, eventRect.right, eventRect.bottom - 1);
    return true;
}

void PLumetraEventImageScheme::drawLabels(UDrawDevice& port, MTimeView* viewer, MEvent* event,
                                          MEditContext* context, bool selected, const URect& eventRect, const URect&)
{
    if (!event)
        return;
    const bool muted = event->isMuted();
    URect bar(eventRect.left, eventRect.bottom - std::min(eventRect.getHeight(), kNameBarHeight), eventRect.right + 1,
              eventRect.bottom);
    if (isTransparent())
        bar.bottom += 1;
    URect data;
    const bool hasData = getContentRect(eventRect, data);
    // Data above the bar ends 15 pixels over the event's bottom, so an edge only 1 pixel up can
    // come only from the small-height case.
    const bool overlay = hasData && data.bottom == eventRect.bottom - 1;
    if (!hasData || overlay)
        bar.top = eventRect.top;

    UColor barColour(kGray30);
    getDefaultColor(barColour);
    // The event's own colour, where there is one, wins over the default just fetched.
    if (UColor own; MEventImage::lookupEventColor(own, event, context))
        barColour = own;
    // Over data the bar stays unpainted, or its fill would hide what was drawn there.
    if (!overlay) {
        port.setBrush(UBrush(barColour));
        port.fillRect(inset(bar, 1, 1));
    }
    int32_t hue = 0, lightness = 0, saturation = 0;
    barColour.getHLS(hue, lightness, saturation);
    bool lightText = lightness < kLightTextBelow;
    if (selected && !overlay) {
        port.setBrush(UBrush(kBlack));
        // One pixel deeper than the fill above, which leaves a rim of the bar colour round the
        // black. From here lightText matters only for the lock icon, as selected names have
        // colours of their own.
        port.fillRect(inset(bar, 2, 2));
        lightText = true;
    }
    // A range selection over the event tints its name bar as it tints the body above.
    if (viewer) {
        // drawRangeSelection takes one pixel off each side, so the bar is grown first: 0 to 100
        // becomes -1 to 101 and comes back as 0 to 100, plus one pixel on the right. The tint
        // comes before the icons and the name, which therefore stay on top.
        const URect grown(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1);
        drawRangeSelection(port, viewer, grown, grown, muted);
    }
    if (!overlay) {
        port.setPenColor(muted ? kGray40 : kBlack);
        const bool below = bar.top != eventRect.top;
        if (isTransparent() && selected) {
            if (below)
                line(port, bar.left + 1, bar.top, bar.right - 1, bar.top);
            useSelectedPen(port);
            line(port, bar.left + 1, bar.bottom - 1, bar.right - 1, bar.bottom - 1);
        } else if (isTransparent()) {
            port.frameRect(bar);
        } else if (below) {
            line(port, bar.left + 1, bar.top, bar.right - 1, bar.top);
        }
    }

    URect saved;
    port.getClipRect(saved);
    URect clip = inset(bar, 1, 1);
    // The clip is still untouched here, so this return needs no restore. Code below must run on to
    // the last line, which puts the saved clip back.
    if (!clip.intersect(saved))
        return;
    port.setClipRect(clip);
    const int32_t middle = (bar.top + bar.bottom) / 2;
    int32_t used = 0;
    // The icon also appears when the context's track event is locked, even if the event itself is
    // not.
    const bool locked = event->isLocked() || (context && context->getTrackEvent() && context->getTrackEvent()->isLocked());
    if (UBitmap* lock = locked ? skinBitmap("bmEventLock") : nullptr) {
        UPoint at(bar.right - (lock->getWidth() + kIconInset), middle - lock->getHeight() / 2);
        if (overlay && bar.getHeight() > kTallOverlay)
            at.y = bar.bottom - lock->getHeight() - kIconInset;
        // Data lies behind the icon in this case, so a patch of the bar colour goes under it.
        if (overlay) {
            port.setBrush(UBrush(barColour));
            port.fillRect(URect(at.x - 1, at.y - 1, at.x + lock->getWidth() + 1, at.y + lock->getHeight() + 1));
        }
        port.drawBitmapAt(lock, at, lightText ? kLightMode : kDarkMode);
        // Moves the shared mark clear of the lock: with both icons 9 wide and the bar ending at
        // 200, the lock starts at 188 and the mark covers 178 to 187.
        used = lock->getWidth() + 1;
    }
    MDataNode* node = event->getNode();
    // A node with more than one user counts as shared, which also sets the name in italics below.
    const bool shared = node && node->getUserCount() > 1;
    if (UBitmap* mark = shared ? skinBitmap("bmEventShared") : nullptr)
        port.drawBitmapAt(mark, UPoint(bar.right - used - (mark->getWidth() + kIconInset), middle - mark->getHeight() / 2),
                          kDarkMode);
    const char* name = event->getName();
    if (showsNames() && name && *name) {
        UScheme* scheme = UScheme::getCurrentScheme();
        UFont font = scheme ? scheme->getFont(kNameFont) : UFont();
        // A bar lower than the font shrinks it to fit: a height of 12 gives size 10.
        if (bar.getHeight() < font.size)
            font.setSize(bar.getHeight() - 2);
        if (shared)
            font.addStyle(UFont::kItalic);
        if (selected) {
            font.setColor(UColor(muted ? kGray70 : kGray10));
            font.setMode(overlay ? UFont::kOpaque : UFont::kTransparent);
            if (overlay)
                port.setBrush(UBrush(kBlack));
        } else if (muted) {
            font.setColor(UColor(kGray70));
            font.setMode(UFont::kOpaque);
            port.setBrush(UBrush(kGray50));
        } else {
            font.setColor(UColor(lightText ? kWhite : kBlack));
            font.setMode(UFont::kOpaque);
            port.setBrush(UBrush(barColour));
        }
        port.setFont(font);
        URect where(bar.left + 2, bar.top, bar.right, bar.bottom);
        int32_t alignment = 1;
        if (overlay && where.getHeight() > kTallNameRect) {
            alignment = 0x21;
            where.bottom -= 4;
        }
        // Cut down by the earlier clip, so that setting this narrower one does not open up area
        // outside the caller's.
        URect textClip = inset(bar, 1, 2);
        if (textClip.intersect(clip) && !textClip.isEmpty()) {
            port.setClipRect(textClip);
            // The spaces give the opaque background a margin on both sides of the name.
            const std::string text = std::string(" ") + name + " ";
            port.drawTextInRect(text.c_str(), where, alignment, 0);
        }
    }
    port.setClipRect(saved);
}

void PLumetraEventImageScheme::drawRangeSelection(UDrawDevice& port, MTimeView* viewer, const URect& eventRect,
                                                  const URect& drawRect, bool)
{
    URect range;
    if (!viewer || !viewer->getRangeSelectionRect(range))
        return;
    URect inner = inset(eventRect, 1, 1);
    // Follows the frame, which stands one pixel wider than the event on the right.
    inner.right += 1;
    if (!range.intersect(inner) || !range.intersect(drawRect) || range.isEmpty())
        return;
    port.setBrush(UBrush(PRangeSelection::getRangeObjectColor()));
    port.fillRect(range);
}

void PLumetraEventImageScheme::drawHandle(UDrawDevice& port, const URect& handle, int32_t, bool)
{
    port.setBrush(UBrush(kWhite));
    port.fillRect(handle);
    port.setPenColor(kGray80);
    port.frameRect(URect(handle.left, handle.top, handle.right + 1, handle.bottom + 1));
}

bool PLumetraEventImageScheme::getDefaultColor(UColor& out)
{
    out = skinColorOr("eventBack", UColor(kGray30));
    return true;
}

void PLumetraEventImageScheme::optionChanged(UValue* value, int32_t direction)
{
    // The tag alone decides which flag is meant, and a value with another tag is left alone. The
    // value must not be null.
    uint8_t* flag = value->getTag() == kShowDataTag ? &gShowData : value->getTag() == kTransparentTag ? &gTransparent
                                                                                                      : nullptr;
    if (!flag)
        return;
    if (direction == GPreferenceValue::kFill) {
        value->setValue(*flag);
        return;
    }
    // Reduced to 0 or 1, so that 5 and 1 compare as the same and cause no needless redraw.
    const uint8_t on = value->getValue() != 0 ? 1 : 0;
    if (on == *flag)
        return;
    *flag = on;
    PTimeEditController::redrawAllEditorWindows();
}

bool PLumetraEventImageScheme::initialize()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // Without a manager the options are not added and the flags stay as they are; the result is
    // still true.
    if (!manager)
        return true;
    const struct {
        const char* title;
        uint8_t* flag;
        int32_t tag;
        const char* key;
    } options[] = {
        {"Transparent Events", &gTransparent, kTransparentTag, "Transparent"},
        {"Show Data on Small Track Heights ", &gShowData, kShowDataTag, "Show Data"},
    };
    const char* folder[] = {tr("Event Display"), nullptr};
    for (const auto& option : options) {
        auto* preference = new GPrefBoolValue(tr(option.title), option.flag);
        // One callback serves both options and tells them apart by the tag given here.
        preference->setChangeCallback(&optionChanged, option.tag);
        preference->setKey(kSection, option.key);
        manager->addPreference(preference, folder, nullptr);
    }
    return true;
}

bool PLumetraEventImageScheme::terminate() { return true; }

void registerLumetraEventImageSchemeHooks()
{
    // Function statics are built on the first call only, so calling this again registers nothing
    // twice.
    static FInitializer start(&PLumetraEventImageScheme::initialize, "PLumetraEventImageScheme", nullptr, FHookScope::kProgram);
    static FTerminator stop(&PLumetraEventImageScheme::terminate, "PLumetraEventImageScheme", FHookScope::kProgram);
}

} // namespace lumetra
