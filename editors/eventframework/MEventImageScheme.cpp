/*
 * Draws what events have in common in a time view, through virtual methods of one global scheme
 * object that is created on demand and can be exchanged. The body step shrinks the caller's
 * rectangle in place, while overlaps, range tint and labels each start from the full event
 * rectangle and inset it by two pixels, so they land on the area the body fills. Whether names are
 * drawn is a file-wide flag kept apart from the scheme object, so exchanging the scheme leaves it
 * unchanged.
 */
#include "editors/eventframework/MEventImageScheme.h"

#include <string>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "foundation/containers/CmLinkedList.h"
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

MEventImageScheme* gScheme = nullptr;
// The preference built in initialize is given this variable's address, so it has to stay a static
// of this type. The setters here store 0 or 1.
uint8_t gShowNames = 1;

// Right and top.
constexpr int32_t kMarksAlignment = 0x12;
constexpr int32_t kLeftAlignment = 1;
constexpr int32_t kLockTransfer = 4;

URect inset(const URect& r, int32_t dx, int32_t dy) { return URect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy); }

UFont labelFont(int16_t mode, int32_t colour)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    UFont font = scheme ? scheme->getFont(2) : UFont();
    font.setMode(mode);
    font.setColor(UColor(colour));
    return font;
}

// Draws inside the clip intersected with the current one; the clip is restored after.
template <class Draw>
void clipped(UDrawDevice& port, const URect& clip, Draw draw)
{
    URect saved;
    port.getClipRect(saved);
    URect area = clip;
    // If the two areas don't meet, draw is not called and the clip was not changed, so there is
    // nothing to restore.
    if (area.intersect(saved)) {
        port.setClipRect(area);
        draw();
        port.setClipRect(saved);
    }
}

void showNamesChanged(UValue* value, int32_t direction)
{
    // Runs in two directions: for kFill the stored flag goes into the control, otherwise the
    // control's value is taken over. Any nonzero value counts as 1, so a 2 equals a stored 1 and
    // causes no redraw.
    if (direction == GPreferenceValue::kFill) {
        value->setValue(gShowNames);
        return;
    }
    const uint8_t on = value->getValue() != 0 ? 1 : 0;
    if (on == gShowNames)
        return;
    gShowNames = on;
    PTimeEditController::redrawAllEditorWindows();
}

} // namespace

MEventImageScheme& MEventImageScheme::getScheme()
{
    if (!gScheme)
        gScheme = new MEventImageScheme();
    return *gScheme;
}

void MEventImageScheme::setScheme(MEventImageScheme* scheme)
{
    // Setting the current scheme again must stop here, or the delete below would leave gScheme
    // pointing to a destroyed object. A new scheme has to come from new, as it is deleted here
    // later; references obtained from getScheme before a change dangle after it.
    if (scheme == gScheme)
        return;
    delete gScheme;
    gScheme = scheme;
}

bool MEventImageScheme::showsNames() { return gShowNames != 0; }
// Changes the flag without redrawing; showNamesChanged is the path that also repaints the editor
// windows.
void MEventImageScheme::setShowsNames(bool on) { gShowNames = on ? 1 : 0; }

// A width of 6 shrinks to 4 inside the frame and to 2 inside the bevel, so the fill is drawn. A
// width of 5 ends at 1 and stops after the bevel; a width of 3 stops after the frame. The
// rectangle stays shrunk even when the answer is false.
bool MEventImageScheme::drawBody(UDrawDevice& port, bool selected, bool muted, URect& rect, const UColor& colour)
{
    port.setPenColor(selected ? (muted ? 13 : 12) : (muted ? 7 : 0));
    port.frameRect(rect);
    rect = inset(rect, 1, 1);
    if (rect.getWidth() < 2)
        return false;
    drawBevel(port, rect);
    rect = inset(rect, 1, 1);
    if (rect.getWidth() < 2)
        return false;
    port.setBrush(muted ? UBrush(6) : UBrush(colour));
    port.fillRect(rect);
    return true;
}

void MEventImageScheme::drawBevel(UDrawDevice& port, const URect& rect)
{
    // Right and bottom are treated as exclusive, so the last pixels inside lie at right - 1 and
    // bottom - 1. The first stroke ends one short of the right edge and leaves that corner to the
    // second.
    const int32_t r = rect.right - 1, b = rect.bottom - 1;
    port.setPenColor(3);
    port.moveTo(UPoint(rect.left, b));
    port.lineTo(UPoint(rect.left, rect.top));
    port.lineTo(UPoint(r - 1, rect.top));
    port.setPenColor(9);
    port.moveTo(UPoint(rect.left + 1, b));
    port.lineTo(UPoint(r, b));
    port.lineTo(UPoint(r, rect.top));
}

bool MEventImageScheme::getContentRect(const URect& eventRect, URect& content)
{
    content = URect(eventRect.left, eventRect.top + 2, eventRect.right, eventRect.bottom - 2);
    return true;
}

void MEventImageScheme::drawOverlaps(UDrawDevice& port, MTimeView* viewer, const URect& eventRect)
{
    CmLinkedList* drawn = viewer ? viewer->getDrawnRects() : nullptr;
    if (!drawn)
        return;
    const URect inner = inset(eventRect, 2, 2);
    port.setBrush(UBrush(9));
    CmIterator* it = drawn->newIterator();
    while (CmObject* object = it->next()) {
        URect common;
        // Each listed rectangle is cut first to the event and then to its inner area, so frame and
        // bevel stay visible. The cast is unchecked: the list must hold URect objects only.
        if (!URect::intersection(*static_cast<URect*>(object), eventRect, common))
            continue;
        if (common.intersect(inner))
            port.fillRect(common);
    }
    delete it;
}

void MEventImageScheme::drawRangeSelection(UDrawDevice& port, MTimeView* viewer, const URect& eventRect,
                                           const URect& drawRect, bool)
{
    URect range;
    if (!viewer || !viewer->getRangeSelectionRect(range))
        return;
    URect inner = inset(eventRect, 2, 2);
    inner.right += 1;
    range.intersect(inner);
    range.intersect(drawRect);
    if (range.isEmpty())
        return;
    port.setBrush(viewer->getRangeSelectionBrush());
    port.fillRect(range);
}

void MEventImageScheme::drawLabels(UDrawDevice& port, MTimeView*, MEvent* event, MEditContext*, bool,
                                   const URect& eventRect, const URect&)
{
    const URect inner = inset(eventRect, 2, 2);
    std::string marks;
    if (MDataNode* node = event->getNode(); node && node->getUserCount() > 1)
        marks += tr("shared")[0];
    if (event->hasFlag(MEvent::kGroupMember))
        marks += tr("grouped")[0];
    // An empty translation yields a NUL as its first character. Cutting at the first NUL leaves
    // what c_str would show, so the test below sees an empty string when there is nothing to draw.
    marks.erase(marks.find('\0') == std::string::npos ? marks.size() : marks.find('\0'));
    if (!marks.empty()) {
        port.setFont(labelFont(0, 3));
        clipped(port, inner, [&] { port.drawTextInRect(marks.c_str(), inner, kMarksAlignment, 0); });
    }
    const char* name = event->getName();
    if (name && *name && showsNames()) {
        std::string text;
        int32_t offset = 0;
        if (event->isPartEvent()) {
            port.setFont(labelFont(1, 0));
            port.setBrush(UBrush(5));
            // The spaces are measured with the name, so the text bounds include them; other events
            // get their gap from offset instead.
            text = std::string("  ") + name + " ";
        } else {
            port.setFont(labelFont(0, 1));
            text = name;
            offset = 2;
        }
        URect bounds;
        port.getTextBounds(text.c_str(), bounds);
        const URect placed(inner.left + offset, inner.top, inner.left + offset + bounds.getWidth(),
                           inner.top + bounds.getHeight());
        clipped(port, inset(inner, 1, 0), [&] { port.drawTextInRect(text.c_str(), placed, kLeftAlignment, 0); });
    }
    if (event->isLocked()) {
        UIDescription* skin = UIDescription::getCurrent();
        if (UBitmap* lock = skin ? skin->findBitmap("bmEventLock") : nullptr)
            port.drawBitmapAt(lock, UPoint(inner.right - lock->getWidth(), inner.bottom - lock->getHeight()),
                              kLockTransfer);
    }
}

bool MEventImageScheme::getHandleRect(const URect& eventRect, int32_t side, URect& handle)
{
    // A side other than 1 or 2 keeps the whole event rectangle, which the height test refuses for
    // any event higher than zero. The corner handles are 8 by 8, so an event of 17 by 16 passes
    // and one of 16 by 16 does not.
    handle = eventRect;
    if (side == 1) {
        handle.top = handle.bottom - kHandleSize;
        handle.right = handle.left + kHandleSize;
    } else if (side == 2) {
        handle.top = handle.bottom - kHandleSize;
        handle.left = handle.right - kHandleSize;
    }
    if (eventRect.getHeight() < 2 * handle.getHeight())
        return false;
    return eventRect.getWidth() > 2 * handle.getWidth();
}

void MEventImageScheme::drawHandle(UDrawDevice& port, const URect& handle, int32_t, bool muted)
{
    port.setBrush(UBrush(muted ? 13 : 12));
    port.fillRect(handle);
}

bool MEventImageScheme::getDefaultColor(UColor& out)
{
    out = UColor(7);
    return true;
}

bool MEventImageScheme::initialize()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* preference = new GPrefBoolValue(tr("Show Event Names"), &gShowNames);
    preference->setChangeCallback(&showNamesChanged, kShowNamesTag);
    preference->setKey("Event Image", "Show Names");
    const char* folder[] = {tr("Event Display"), nullptr};
    manager->addPreference(preference, folder, nullptr);
    return true;
}

bool MEventImageScheme::terminate()
{
    setScheme(nullptr);
    return true;
}

void registerEventImageSchemeHooks()
{
    // Function-local statics are constructed on the first call only, so calling this again adds no
    // second pair of hooks.
    static FInitializer start(&MEventImageScheme::initialize, "MEventImageScheme", nullptr, FHookScope::kProgram);
    static FTerminator stop(&MEventImageScheme::terminate, "MEventImageScheme", FHookScope::kProgram);
}

} // namespace lumetra
