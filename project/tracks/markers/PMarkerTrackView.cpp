/*
 * Lays out, draws and hit-tests the marker track's row. The view stores no marker positions: its
 * walks take a read accessor from the current context, and markerSpan turns an event's times into
 * an x span. Drawing runs from drawEvents to the event image, which paints a cycle or a point.
 * Mouse presses start in the image's findManipulator, which asks the view's eventAt for the marker
 * and may change the selection, the locators or the transport before the base picks the
 * manipulator.
 */
#include "project/tracks/markers/PMarkerTrackView.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "ui/windows/UController.h"
#include "model/MAccessor.h"
#include "project/tracks/markers/MarkerWalk.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "transport/TTime.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

using markers::AccessorHold;
using markers::asMarker;
using markers::isCycle;

namespace {

constexpr const char* kControlsTemplate = "MarkerTrackControls";
constexpr const char* kBackgroundColour = "MarkerTrackBackground";
// Text placements of drawTextInRect.
constexpr int32_t kTopLeft = 0x11;
constexpr int32_t kBaselineLeft = 0x21;
constexpr int32_t kBaselineRight = 0x22;
// The controller's modifier bits.
constexpr uint32_t kShiftModifier = 0x1;
constexpr uint32_t kOptionModifier = 0x2;
constexpr uint32_t kCommandModifier = 0x4;

} // namespace

// --- The view
// ----------------------------------------------------------------------------

PMarkerTrackView::PMarkerTrackView(MMarkerTrackEvent* track, MEditContext* context) : PTrackView(track, context)
{
    setEventImage(new PMarkerEventImage(this));
}

PMarkerTrackView::PMarkerTrackView(const PMarkerTrackView& other) : PTrackView(other)
{
    // The image answers getViewer() with the view it was made for, so the copy needs its own;
    // drawing and hit tests through a shared one would reach `other`.
    setEventImage(new PMarkerEventImage(this));
}

CmObject* PMarkerTrackView::clone() const { return new PMarkerTrackView(*this); }

// Answers 0 without a time scale, which looks like a real x of 0; markerSpan and
// selectBetweenMarkers therefore check for the scale first.
int32_t PMarkerTrackView::xOfGlobal(double seconds) const
{
    int32_t x = 0;
    if (PTimeScale* scale = getTimeScale())
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
    return x;
}

// On false, left and right stay untouched. A point marker at x 100 spans 100 to 110 at any zoom; a
// cycle ends at its end time, without kCycleEndSlack.
bool PMarkerTrackView::markerSpan(MMarkerEvent* marker, MEditContext* context, int32_t& left, int32_t& right) const
{
    if (!marker || !context || !getTimeScale())
        return false;
    left = xOfGlobal(context->eventStartToGlobal(marker));
    right = isCycle(marker) ? xOfGlobal(context->eventEndToGlobal(marker)) : left + kPointWidth;
    return true;
}

MMarkerEvent* PMarkerTrackView::eventAt(const UPoint& point)
{
    MEditContext* context = currentContext();
    AccessorHold hold(context ? createEventIterator(MAccessor::kRead, context) : nullptr);
    if (!hold.accessor)
        return nullptr;
    // Walking back from the last event makes the first hit the later of two overlapping markers.
    // The hold releases the accessor on the early return too.
    hold.accessor->last();
    for (MEvent* event = hold.accessor->current(); event; event = hold.accessor->previous()) {
        int32_t left = 0, right = 0;
        // Both ends count, so a point marker at x 100 is hit from 100 to 110 inclusive. markerSpan
        // refuses the null asMarker gives for other events, which is what makes the cast below
        // valid.
        if (markerSpan(asMarker(event), context, left, right) && point.x >= left && point.x <= right)
            return static_cast<MMarkerEvent*>(event);
    }
    return nullptr;
}

bool PMarkerTrackView::findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context)
{
    event = eventAt(point);
    context = event ? currentContext() : nullptr;
    return event != nullptr;
}

bool PMarkerTrackView::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    MMarkerEvent* marker = asMarker(event);
    int32_t left = 0, right = 0;
    // A cycle from x 100 to 200 gets a right edge of 202, which takes in the end bar drawCycle
    // paints beyond the end.
    if (!marker || !markerSpan(marker, context, left, right))
        return PTrackView::getEventRect(event, context, rect, display);
    rect = URect(left, kEventInset, isCycle(marker) ? right + kCycleEndSlack : right, getHeight() - kEventInset);
    return true;
}

bool PMarkerTrackView::getSelectionRect(GSelection* selection, URect& rect)
{
    rect = URect();
    if (!selection)
        selection = getSelection();
    MEditContext* context = currentContext();
    AccessorHold hold(selection && context ? createEventIterator(MAccessor::kRead, context) : nullptr);
    if (!hold.accessor)
        return false;
    bool any = false;
    int32_t left = 0, right = 0;
    hold.accessor->first();
    while (MEvent* event = hold.accessor->next()) {
        MMarkerEvent* marker = asMarker(event);
        int32_t from = 0, to = 0;
        if (!marker || !selection->contains(marker) || !markerSpan(marker, context, from, to))
            continue;
        if (!any)
            left = from;
        // A later marker need not reach further: a cycle from 100 to 300 and a point at 200 give
        // max(302, 210) = 302. The first marker ignores the initial 0, so one ending at x -40
        // yields -40.
        right = std::max(any ? right : to, isCycle(marker) ? to + kCycleEndSlack : to);
        any = true;
    }
    if (any)
        rect = URect(left, 0, right, getHeight());
    return any;
}

void PMarkerTrackView::drawEvents(UDrawDevice& port, const URect& area)
{
    MEditContext* context = currentContext();
    AccessorHold hold(context ? createEventIterator(MAccessor::kRead, context) : nullptr);
    if (!hold.accessor)
        return;
    URect visible;
    getVisibleRect(visible);
    URect rect(0, kEventInset, getWidth(), getHeight() - kEventInset);
    hold.accessor->first();
    while (MEvent* event = hold.accessor->next()) {
        MMarkerEvent* marker = asMarker(event);
        int32_t left = 0, right = 0;
        if (!markerSpan(marker, context, left, right))
            continue;
        // Start order lets the walk stop here. Markers starting left of the area are not skipped,
        // since a long cycle may still reach into it.
        if (left > area.right)
            break;
        rect.left = left;
        if (isCycle(marker))
            rect.right = right;
        drawEvent(marker, context, port, rect, area, visible);
    }
}

bool PMarkerTrackView::selectBetweenMarkers(const UPoint& point)
{
    auto* list = dynamic_cast<PTrackViewList*>(getParent());
    MEditContext* context = currentContext();
    AccessorHold hold(list && context ? createEventIterator(MAccessor::kRead, context) : nullptr);
    if (!hold.accessor || !getTimeScale())
        return false;
    double before = 0.0;
    hold.accessor->first();
    while (MEvent* event = hold.accessor->next()) {
        if (!asMarker(event))
            continue;
        const double start = context->eventStartToGlobal(event);
        // With markers at 4 s (x 100) and 8 s (x 200), a click at x 150 selects 4 to 8 s, one at x
        // 50 selects 0 to 4 s, and one at x 250 selects nothing.
        if (xOfGlobal(start) > point.x)
            return list->selectTimeRange(TTime(gSecondsDomain, before), TTime(gSecondsDomain, start), true);
        before = start;
    }
    return false;
}

void PMarkerTrackView::update(CmObject* sender, int32_t hint)
{
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    // Only the node behind the current context is handled here. The null test keeps a null sender
    // from matching the null node of a view without a context.
    if (!sender || sender != node) {
        PTrackView::update(sender, hint);
        return;
    }
    double start = 0.0, end = 0.0;
    if (!node->getChangedRange(start, end))
        return;
    URect visible;
    getVisibleRect(visible);
    // The range is in the node's own time, hence localToGlobal. With 0 to 800 visible, a change at
    // x 300 redraws 300 to 800, one at -50 starts at 0, and one at 900 leaves an empty strip.
    const int32_t from = std::max(xOfGlobal(context->localToGlobal(start)), visible.left);
    const URect strip(from, 0, visible.right, getHeight());
    if (!strip.isEmpty())
        PTrackView::update(strip);
}

CmObject* PMarkerTrackView::create(CmObject* track, CmObject* context)
{
    if (!track || !track->isA("MMarkerTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PMarkerTrackView(static_cast<MMarkerTrackEvent*>(track), static_cast<MEditContext*>(context));
}

CmObject* PMarkerTrackView::createControls(CmObject* track, CmObject*)
{
    if (!track || !track->isA("MMarkerTrackEvent"))
        return nullptr;
    UView* panel = PTrackControls::createPanel(static_cast<MTrackEvent*>(track), kControlsTemplate);
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    UColor colour(uint32_t(0xA0A0A0));
    // The brush is set only when a current scheme has the colour; otherwise the controls keep the
    // background they were created with.
    if (UScheme* scheme = UScheme::getCurrentScheme(); scheme && scheme->findSkinColor(kBackgroundColour, colour))
        controls->setBackgroundBrush(UBrush(colour));
    return controls;
}

bool PMarkerTrackView::startup()
{
    FComponentManager::registerViewComponent("MMarkerTrackEvent", "Track View", "marker Track View",
                                             &PMarkerTrackView::create);
    FComponentManager::registerViewComponent("MMarkerTrackEvent", "Track Control View", "Marker Track Controls",
                                             &PMarkerTrackView::createControls);
    return true;
}

// --- One marker
// --------------------------------------------------------------------------

bool PMarkerEventImage::hasRoomForHandles(const URect& rect)
{
    // Two handles of 8 pixels fill a width of 16 exactly, so the width must exceed it: 17 by 16
    // shows handles with a pixel between them, 16 by 16 shows none.
    return rect.getHeight() >= kHandleRoom && rect.getWidth() > kHandleRoom;
}

// Cut to `size` and terminated by snprintf. The callers' 16 bytes hold the longest number,
// -2147483648, with its terminator (12 bytes).
void PMarkerEventImage::formatId(int32_t id, char* text, size_t size) { std::snprintf(text, size, "%d", id); }

bool PMarkerEventImage::drawEvent(MEvent* event, MEditContext*, UDrawDevice& port, const URect& eventRect,
                                  const URect& drawRect, const URect&, const MEventDisplay*)
{
    MMarkerEvent* marker = asMarker(event);
    MTimeView* viewer = getViewer();
    if (!marker || !viewer)
        return false;
    UFont font;
    if (UScheme* scheme = viewer->getScheme())
        font = scheme->getFont(2);
    // Set on the port before the branch, because drawCycle and drawPoint draw text without
    // choosing a font.
    font.setColor(UColor(kTextColour));
    port.setFont(font);
    const bool selected = isShownSelected(marker);
    if (isCycle(marker))
        drawCycle(marker, port, eventRect, drawRect, selected);
    else
        drawPoint(marker, port, eventRect, selected);
    return true;
}

void PMarkerEventImage::drawCycle(MMarkerEvent* marker, UDrawDevice& port, const URect& rect, const URect& visible,
                                  bool selected)
{
    port.setBrushColor(selected ? kSelectedColour : kCycleColour);
    port.fillRect(URect(rect.left, rect.top, rect.left + 2, rect.bottom));
    port.fillRect(URect(rect.right, rect.top, rect.right + 2, rect.bottom));
    const int32_t middle = (rect.top + rect.bottom) / 2;
    port.fillRect(URect(rect.left, middle - 1, rect.right, middle + 1));

    // Becomes true only when the left handle is painted, and then moves the number clear of it.
    bool startHandle = false;
    if (selected && hasRoomForHandles(rect)) {
        const URect squares[2] = {URect(rect.left, rect.bottom - kHandleSize, rect.left + kHandleSize, rect.bottom),
                                  URect(rect.right - kHandleSize, rect.bottom - kHandleSize, rect.right, rect.bottom)};
        port.setPenColor(kSelectedColour);
        for (int32_t side = 0; side < 2; ++side) {
            const URect& square = squares[side];
            if (!square.overlaps(visible))
                continue;
            startHandle = startHandle || side == 0;
            // For a span from x 100 to 200 with bottom 30, the left handle has a line from 100 to
            // 104 at y 26 and a dot over 104 to 108 by 24 to 30; the right one has a line from 199
            // to 196 and a dot over 193 to 197.
            const int32_t cy = square.top + kHandleSize / 2;
            const int32_t cx = square.left + kHandleSize / 2;
            // From the outer edge to the centre, then a dot in the inner half.
            port.moveTo(UPoint(side == 0 ? square.left : square.right - 1, cy));
            port.lineTo(UPoint(cx, cy));
            const int32_t shift = side == 0 ? 0 : 1;
            const URect dot = side == 0
                                  ? URect(cx, square.top + kHandleSize / 4, square.right, square.bottom)
                                  : URect(square.left + shift, square.top + kHandleSize / 4, cx + shift, square.bottom);
            port.fillOval(dot);
        }
    }

    URect clip;
    port.getClipRect(clip);
    URect text(rect.left + 3, rect.top + 1, rect.right, rect.bottom);
    URect clipped = text;
    // Intersecting cuts a long name at the cycle's end without widening the clip the port already
    // had.
    clipped.intersect(clip);
    port.setClipRect(clipped);
    port.drawTextInRect(marker->getName(), text, kTopLeft, 0);
    char id[16];
    formatId(marker->getID(), id, sizeof id);
    // The name is already drawn, so only the number shifts: from 3 to 14 pixels right of the
    // start, past the 8-pixel handle.
    if (startHandle)
        text.left += kHandleSize + 3;
    port.drawTextInRect(id, text, kBaselineLeft, 0);
    // Put back, or the markers drawn next through this port would be cut to this one's text box.
    port.setClipRect(clip);
}

void PMarkerEventImage::drawPoint(MMarkerEvent* marker, UDrawDevice& port, const URect& rect, bool selected)
{
    // The cast to MCycleEvent further down relies on this test. Selection outranks the locator
    // colour.
    const bool locator = marker->isTypeOf("MCycleEvent");
    port.setBrushColor(selected ? kSelectedColour : locator ? kLocatorColour : kPositionColour);
    const int32_t x = rect.left;
    port.fillRect(URect(x, rect.top, x + 2, rect.bottom));
    const URect right(x + 3, rect.top + 1, x + 3 + kTextBoxWidth, rect.bottom);
    if (!locator) {
        char id[16];
        formatId(marker->getID(), id, sizeof id);
        port.drawTextInRect(id, right, kBaselineLeft, 0);
        port.drawTextInRect(marker->getName(), right, kTopLeft, 0);
        return;
    }
    const int32_t index = static_cast<MCycleEvent*>(marker)->getIndex();
    const char* word = tr(index == MCycleEvent::kLeftLocator ? "Left" : "Right");
    // "Left" is shown as "L" except in Japanese, where the whole word is; an empty translation
    // gives an empty string.
    const std::string shown = UFont::isJapanese() ? std::string(word) : std::string(word, word[0] ? 1 : 0);
    // The text keeps to the outer side of its bar: at x 100 a left locator's box is 49 to 99,
    // right-aligned, and a right locator's is 103 to 153.
    if (index == MCycleEvent::kLeftLocator)
        port.drawTextInRect(shown.c_str(), URect(x - 1 - kTextBoxWidth, rect.top + 1, x - 1, rect.bottom),
                            kBaselineRight, 0);
    else
        port.drawTextInRect(shown.c_str(), right, kBaselineLeft, 0);
}

bool PMarkerEventImage::doubleClickMarker(MMarkerEvent* marker, MEditContext* context, bool option,
                                          PTimeEditController* editor)
{
    if (!marker || !context)
        return false;
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    const TTime start(gSecondsDomain, context->eventStartToGlobal(marker));
    if (isCycle(marker)) {
        if (option)
            return editor &&
                   editor->zoomToRange(start, TTime(gSecondsDomain, context->eventEndToGlobal(marker)), true, true);
        MCycleEvent::writeLocator(MTransportDeviceHook::kLeftLocatorTag, start);
        MCycleEvent::writeLocator(MTransportDeviceHook::kRightLocatorTag,
                                  TTime(gSecondsDomain, context->eventEndToGlobal(marker)));
        return true;
    }
    // An installed transport hook takes the call; the transport singleton serves when there is
    // none.
    if (device)
        device->locate(start);
    else
        TGTransport::instance().locate(start);
    return true;
}

GManipulator* PMarkerEventImage::findManipulator(GTool* tool, const UPoint& point)
{
    if (!tool)
        return nullptr;
    auto* view = dynamic_cast<PMarkerTrackView*>(getViewer());
    const bool select = tool->isTypeOf("GSelectTool");
    if (!view || (!select && !tool->isA("PRangeSelectTool")))
        return MEventImage::findManipulator(tool, point);
    UController* application = UController::getController();
    const uint32_t modifiers = application ? application->getModifiers() : 0;
    const bool doubleClick = application && application->isDoubleClick();
    // The range tool hits no marker: its double-click picks the span between them.
    MMarkerEvent* hit = select ? view->eventAt(point) : nullptr;
    if (!hit) {
        // Shift does not block this. Once a range is selected the null manipulator is returned and
        // the base is not asked; otherwise the press goes on to the base.
        if (doubleClick && !(modifiers & (kOptionModifier | kCommandModifier)) && view->selectBetweenMarkers(point))
            return new GNullManipulator(true);
        return MEventImage::findManipulator(tool, point);
    }
    // Shift skips the double-click action as well as the selection change.
    if (!(modifiers & kShiftModifier)) {
        // A marker already selected keeps the whole selection, so a press on one of three selected
        // markers leaves all three.
        if (GSelection* selection = view->getSelection(); selection && !selection->contains(hit)) {
            selection->removeAll();
            selection->add(hit);
        }
        // The result is ignored: the base picks the manipulator even when nothing was done.
        if (doubleClick)
            doubleClickMarker(hit, view->currentContext(), modifiers & kOptionModifier, view->getTimeEditController());
    }
    return MEventImage::findManipulator(tool, point);
}

void registerMarkerViewClasses()
{
    registerClass<PMarkerTrackView>(PTrackView::classRecord(), &createDefaultInstance<PMarkerTrackView>);
    registerClass<PMarkerEventImage>(MEventImage::classRecord(), &createDefaultInstance<PMarkerEventImage>);
    // A function-local static: one initializer is made however often this runs.
    static FInitializer start(&PMarkerTrackView::startup, "PMarkerTrackView");
}

} // namespace lumetra
