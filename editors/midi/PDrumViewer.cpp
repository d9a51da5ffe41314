/*
 * Shows MIDI notes as diamonds on drum rows, where the drum map decides which pitch a row stands
 * for. Vertical positions pass through rowAt and pitchAtRow on the way in and through rowOfPitch
 * on the way out, so the mouse, the drawing and transposing share the map's display order. Grid
 * lines and grid times come from the quantize of the row's sound, or from the common one when
 * useGlobalQuantize_ is set or there is no map. The map is retained and followed as a dependent:
 * its updates repaint the view, while those of the zoom scale change the content height.
 */
#include "editors/midi/PDrumViewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midi/MDrumEditController.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TSignatureMap.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString gInsertNote{"Insert Note"};

// One pitch for every drum display: the velocity lanes show the selected row's notes.
class DrumPitchFilter : public MEventFilter {
public:
    // Events that are not MIDI events are refused, whatever their vertical position.
    bool accept(MEvent* event) override
    {
        auto* midi = dynamic_cast<MMidiEvent*>(event);
        return midi && midi->getKey() == pitch;
    }
    int32_t pitch = 0;
};

// The filter is shared, so its pitch is whatever the last caller wrote. Set it right before use
// and do not keep the pointer for a later pass.
DrumPitchFilter& pitchFilter()
{
    static DrumPitchFilter* filter = new DrumPitchFilter; // one for the process, never destroyed
    return *filter;
}

// A grid point left of the next bar or a positions list that stopped growing ends a bar.
constexpr int32_t kMaxGridPoints = 256;

} // namespace

// --- Geometry -------------------------------------------------------------------------------

int32_t PDrumViewer::rowTop(int32_t row, double rh) { return int32_t(std::trunc(row * rh)); }

// Positions above the first or below the last row are clamped to that row, and a height of zero or
// less counts as 1 so that the division holds. With a height of 17.5, y 60 gives 3.43 and so row
// 3.
int32_t PDrumViewer::rowAt(int32_t y, double rh)
{
    return std::clamp(int32_t(std::trunc(y / (rh > 0.0 ? rh : 1.0))), 0, kRows - 1);
}

// The product is truncated once, at the end, so fractions of the row height do not add up over the
// rows: row 3 at 17.5 gives 61.25 and so 61.
int32_t PDrumViewer::rowCentre(int32_t row, double rh) { return int32_t(std::trunc(rh * row + 0.5 * rh)); }

URect PDrumViewer::eventSquare(int32_t row, int32_t x, double rh)
{
    // The side is made even so that x lies exactly in the middle: a row height of 17.5 gives 17,
    // then 16, and the square runs from x - 8 to x + 8.
    int32_t side = int32_t(std::trunc(rh));
    if (side % 2 != 0)
        --side;
    const int32_t top = rowTop(row, rh);
    return URect(x - side / 2, top, x + side / 2, top + side);
}

URect PDrumViewer::diamondBox(const URect& square)
{
    URect d = square;
    d.inset(2, 2);
    // An even height puts the side corners of the diamond exactly halfway down. The width shrinks
    // along with it, which keeps a square box square.
    if (d.getHeight() % 2 != 0) {
        --d.right;
        --d.bottom;
    }
    if (d.getHeight() > kMaxDiamond) {
        // Half of the excess comes off each side, so a large diamond stays centred on its row and
        // time.
        const int32_t by = (d.getHeight() - kMaxDiamond) / 2;
        d.inset(by, by);
    }
    return d;
}

// Keeps every step-th point counted from the first, so the first point survives any thinning. The
// positions must be ascending, because the loop stops at the first one beyond the right edge.
std::vector<int32_t> PDrumViewer::thinnedGrid(const std::vector<int32_t>& xs, int32_t right)
{
    std::vector<int32_t> shown;
    const int32_t step = midiGridStep(xs);
    for (size_t i = 0; i < xs.size() && xs[i] <= right; i += size_t(step))
        shown.push_back(xs[i]);
    return shown;
}

// --- Construction ---------------------------------------------------------------------------

PDrumViewer::PDrumViewer() = default;

PDrumViewer::PDrumViewer(PDrumMap* map, const MEditContextHolder& holder)
{
    for (int32_t i = 0; i < holder.countContexts(); ++i)
        addContext(holder.contextAt(i));
    setDrumMap(map);
}

// The dependency goes before the reference, since the release may destroy the map.
PDrumViewer::~PDrumViewer()
{
    if (map_) {
        FDependencies::getTable().removeDependent(map_, this);
        map_->release();
    }
}

void PDrumViewer::setDrumMap(PDrumMap* map)
{
    // Null does not clear the map: the viewer keeps the one it has.
    if (!map)
        return;
    if (map != map_) {
        if (map_) {
            FDependencies::getTable().removeDependent(map_, this);
            map_->release();
        }
        map_ = map;
        map_->retain();
        FDependencies::getTable().addDependent(map_, this);
        // A length snap bound to drum sounds has to move to the new map too; it keeps its pitch.
        if (auto* snap = dynamic_cast<PDrumMapLengthSnap*>(getLengthSnap()))
            snap->setDrumMap(map_, snap->getPitch());
    }
    invalidateAll();
}

MDrumEditController* PDrumViewer::getDrumController() const
{
    return dynamic_cast<MDrumEditController*>(getController());
}

UScale* PDrumViewer::getZoomScale() const { return dynamic_cast<UScale*>(getObserved()); }

double PDrumViewer::getZoom() const
{
    UScale* scale = getZoomScale();
    return scale ? scale->getZoom() : 1.0;
}

// Without a map the rows are simply the pitches in ascending order.
int32_t PDrumViewer::pitchAtRow(int32_t row) const
{
    return map_ ? map_->getPitchAtRow(row) : std::clamp(row, 0, kRows - 1);
}

int32_t PDrumViewer::rowOfPitch(int32_t pitch) const
{
    pitch = std::clamp(pitch, 0, kRows - 1);
    if (!map_)
        return pitch;
    // The map is only asked from row to pitch, so the reverse is a search over the rows. A pitch
    // that no row shows falls back to the row of its own number.
    for (int32_t row = 0; row < kRows; ++row)
        if (map_->getPitchAtRow(row) == pitch)
            return row;
    return pitch;
}

// The sound's own channel wins; a negative one means the sound sets none, and the current track's
// channel is used, raised to 0 if negative. Without a track either, the answer stays negative.
int32_t PDrumViewer::soundChannel(int32_t pitch) const
{
    const PDrumMapEntry* sound = map_ ? map_->getSoundForNote(pitch, PDrumMap::kModePitch) : nullptr;
    const int32_t channel = sound ? sound->channel : -1;
    if (channel >= 0)
        return channel;
    if (MMidiTrack* track = getCurrentTrack())
        return std::max(0, track->getMidiChannel());
    return channel;
}

MMidiNote* PDrumViewer::newDrumNote(double local, int32_t pitch) const
{
    if (!currentContext())
        return nullptr;
    // The snap has to know the map and pitch before insertLengthAt is called below, so that a
    // length taken from the drum sound is the one for this pitch and not for the pitch used
    // before.
    if (auto* snap = dynamic_cast<PDrumMapLengthSnap*>(getLengthSnap()))
        snap->setDrumMap(map_, pitch);
    auto* note = new MMidiNote(std::clamp(pitch, 0, kRows - 1), getInsertVelocity());
    note->setChannel(soundChannel(pitch));
    note->setLength(insertLengthAt(local));
    note->setStart(local);
    return note;
}

// A negative y means no row under the mouse; the controller's selected row then supplies the
// pitch. With no selected row the pitch stays -1, which quantizeOfPitch answers with the common
// quantize.
MMidiQuantize* PDrumViewer::quantizeAt(int32_t y) const
{
    if (useGlobalQuantize_ || !map_)
        return getQuantize();
    int32_t pitch = -1;
    if (y >= 0)
        pitch = pitchAtRow(rowAt(y, rowHeight()));
    else if (MDrumEditController* controller = getDrumController(); controller && controller->getSelectedRow() >= 0)
        pitch = controller->getSelectedPitch();
    return quantizeOfPitch(pitch);
}

// A sound without a quantize of its own also falls back to the common one.
MMidiQuantize* PDrumViewer::quantizeOfPitch(int32_t pitch) const
{
    MMidiQuantize* quantize = !useGlobalQuantize_ && map_ && pitch >= 0 ? map_->getSoundQuantize(pitch) : nullptr;
    return quantize ? quantize : getQuantize();
}

// The time is snapped in seconds on the project's side first and only then made local to the
// context. On failure local is left untouched.
bool PDrumViewer::snappedTimeAt(const UPoint& where, double& local) const
{
    MEditContext* context = currentContext();
    PTimeScale* scale = getTimeScale();
    TTime time(gSecondsDomain, 0.0);
    if (!context || !scale || !scale->pixelToTime(where.x, time))
        return false;
    // The y goes along so that the snap can depend on the row that was hit.
    const_cast<PDrumViewer*>(this)->snapTime(time, where.y, nullptr, 0);
    local = context->globalToLocal(time.convertInto(gSecondsDomain));
    return true;
}

// Lists the grid points between two x positions as local seconds, bar by bar, because grid
// positions count from a bar's start. Take a bar from 1920 to 3840, a grid of 480 and a range of
// 2000 to 3000: 1920 lies before the range, 2400 and 2880 are kept, and 3360 ends the bar. The
// list is empty when the scale is not musical or the quantize is not a grid.
std::vector<double> PDrumViewer::gridTimesBetween(int32_t y, int32_t x1, int32_t x2) const
{
    std::vector<double> times;
    MEditContext* context = currentContext();
    PTimeScale* scale = getTimeScale();
    TSignatureMap* signatures = getSignatureMap();
    auto* grid = dynamic_cast<MGridQuantize*>(quantizeAt(y));
    if (!context || !scale || !signatures || !grid || !scale->getDomain().isMusical())
        return times;
    const TTimeDomain& musical = scale->getDomain();
    TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
    if (!scale->pixelToTime(x1, from) || !scale->pixelToTime(x2, to))
        return times;
    const double a = std::max(0.0, TTime(musical, from).getValue());
    const double b = TTime(musical, to).getValue();
    const MSignatureBarProvider bars(*signatures);
    double barStart = 0.0, barEnd = 0.0;
    if (!bars.getBar(int32_t(a), barStart, barEnd))
        return times;
    while (barStart <= b && barEnd > barStart) {
        for (int32_t i = 0; i < kMaxGridPoints; ++i) {
            const double tick = barStart + grid->getGridPosition(i);
            // A point on the next bar's start belongs to that bar, which prevents listing it
            // twice.
            if (tick >= barEnd || tick > b)
                break;
            if (tick >= a)
                times.push_back(context->globalToLocal(TTime(musical, tick).convertInto(gSecondsDomain)));
        }
        const double next = barEnd;
        // A lookup that answers a bar starting before the end of the last one makes no progress;
        // stopping here keeps the loop finite.
        if (!bars.getBar(int32_t(next), barStart, barEnd) || barStart < next)
            break;
    }
    return times;
}

// Moves through the display order, not through the pitches: with rows showing 36, 42, 38, one row
// down from 36 gives 42. A move past either end leaves the pitch as it was instead of clamping it.
int32_t PDrumViewer::transposeByRows(int32_t pitch, int32_t rows) const
{
    if (!map_)
        return pitch + rows;
    const int32_t row = rowOfPitch(pitch) + rows;
    return row >= 0 && row < kRows ? pitchAtRow(row) : pitch;
}

int32_t PDrumViewer::getVerticalTarget(MEvent* event, MEditContext*, int32_t steps)
{
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    // A step up is a row up: the rows count downwards.
    return midi ? transposeByRows(midi->getKey(), -steps) : event->getVertical() + steps;
}

void PDrumViewer::showUsedRows()
{
    // Rows count downwards, so the smallest row number is the topmost used row. The search starts
    // at the last row, and the flag tells a note found there from no notes at all.
    int32_t lowest = kRows - 1;
    bool any = false;
    for (int32_t c = 0; c < countContexts(); ++c) {
        MEditContext* context = contextAt(c);
        MDataNode* node = context ? context->getNode() : nullptr;
        if (!node)
            return;
        for (int32_t e = 0; e < node->getEventCount(); ++e)
            if (auto* midi = dynamic_cast<MMidiEvent*>(node->getEvent(e))) {
                lowest = std::min(lowest, rowOfPitch(midi->getKey()));
                any = true;
            }
    }
    URect visible;
    if (!any || !getVisibleRect(visible))
        return;
    // Nothing scrolls while the top of that row is already in sight.
    const int32_t y = rowTop(lowest, rowHeight());
    if (y >= visible.top && y < visible.bottom)
        return;
    scrollToMiddle(y, visible);
}

// --- Pitch axis and layout ------------------------------------------------------------------

bool PDrumViewer::yToValue(int32_t y, int32_t& pitch) const
{
    pitch = pitchAtRow(rowAt(y, rowHeight()));
    return true;
}

bool PDrumViewer::valueToY(int32_t pitch, int32_t& y) const
{
    // The row's centre rather than its top, so that the answer lies well inside the row.
    y = rowCentre(rowOfPitch(pitch), rowHeight());
    return true;
}

bool PDrumViewer::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    double start = 0.0;
    int32_t pitch = 0;
    if (!displayedNote(event, context, display, start, pitch))
        return false;
    // The square is centred on the start time; the note's length plays no part in it.
    int32_t x = 0;
    getTimeScale()->timeToPixel(TTime(gSecondsDomain, start), x);
    rect = eventSquare(rowOfPitch(pitch), x, rowHeight());
    return true;
}

bool PDrumViewer::getDrawMargins(int32_t& left, int32_t& right) const
{
    // A diamond reaches to both sides of its start time, hence the same margin left and right.
    left = kDrawMargin;
    right = kDrawMargin;
    return true;
}

void PDrumViewer::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                            const URect&, const URect&, const MEventDisplay* display)
{
    if (!event)
        return;
    const bool colorMode = hasEventColors();
    GSelection* selection = getSelection();
    const bool selected = hasViewerFlag(kSelectionShown) && selection && selection->contains(event);
    const bool inEdited = context && context == currentContext();
    // A display's mute state, where it gives one, takes precedence over the event's own.
    const bool muted = display && display->muted ? *display->muted : event->isMuted();
    const URect d = diamondBox(eventRect);
    UColor fill(UColor::kBlack);
    // Without event colours a selected note is filled black. With them the fill stays the event's
    // colour, and the red outline below marks the selection instead. Notes outside the edited
    // context are grey in either case unless that black applies.
    if (!(selected && !colorMode))
        fill = inEdited ? getEventColor(event, context, kMaxValue) : UColor(UColor::kGray30);
    const int32_t w = d.getWidth() / 2, h = d.getHeight() / 2;
    UPolygon diamond;
    diamond.moveTo(UPoint(d.left + w, d.top));
    diamond.lineTo(UPoint(d.right, d.top + h));
    diamond.lineTo(UPoint(d.left + w, d.bottom));
    diamond.lineTo(UPoint(d.left, d.top + h));
    diamond.lineTo(UPoint(d.left + w, d.top));
    port.setBrush(UBrush(fill));
    port.fillPolygon(diamond);
    int32_t outline = muted ? UColor::kGray20 : UColor::kBlack;
    if (colorMode && selected)
        outline = muted ? UColor::kLightRed : UColor::kRed;
    port.setPen(UPen(UColor(outline)));
    port.framePolygon(diamond);
}

void PDrumViewer::drawLaneLines(UDrawDevice& port, const URect& r)
{
    const double rh = rowHeight();
    port.setPen(UPen(kRowLinePen));
    // The loop runs to kRows inclusive, so the last row gets its closing line. The first row found
    // may begin above the rectangle: at height 17.5 and top 40 it is row 2 at y 35, which is
    // skipped.
    for (int32_t row = int32_t(r.top / (rh > 0.0 ? rh : 1.0)); row <= kRows; ++row) {
        const int32_t y = int32_t(rh * row);
        if (y < r.top)
            continue;
        if (y > r.bottom)
            break;
        port.moveTo(UPoint(r.left, y));
        port.lineTo(UPoint(r.right, y));
    }
}

bool PDrumViewer::drawGrid(UDrawDevice& port, const URect& r)
{
    PTimeScale* scale = getTimeScale();
    TSignatureMap* signatures = getSignatureMap();
    // Rows differ in their grid only when snapping is on and each sound uses its own quantize on a
    // musical scale; in any other case the base class draws one grid for all.
    if (!scale || !scale->getDomain().isMusical() || !isSnapOn() || useGlobalQuantize_ || !map_ || !signatures)
        return PMidiViewer::drawGrid(port, r);
    const TTimeDomain& musical = scale->getDomain();
    const MSignatureBarProvider bars(*signatures);
    auto xOf = [&](double ticks) {
        int32_t x = 0;
        scale->timeToPixel(TTime(musical, ticks), x);
        return x;
    };
    TTime left;
    scale->pixelToTime(r.left, left);
    double firstStart = 0.0, firstEnd = 0.0;
    // The bar at the left edge is looked up once, as each row starts from it.
    if (!bars.getBar(int32_t(std::max(0.0, TTime(musical, left).getValue())), firstStart, firstEnd))
        return true;
    const double rh = rowHeight();
    // The extra pixel at the top and the extra row at the bottom cover rows that only touch the
    // rectangle.
    for (int32_t row = std::max(0, int32_t((r.top - 1) / (rh > 0.0 ? rh : 1.0)));
         row < kRows && rowTop(row, rh) < r.bottom + rh; ++row) {
        MMidiQuantize* quantize = map_->getSoundQuantize(pitchAtRow(row));
        if (!quantize)
            continue;
        const int32_t top = rowTop(row, rh), bottom = int32_t(std::trunc(top + rh));
        double barStart = firstStart, barEnd = firstEnd;
        // The bar must have a length and the number of bars is bounded, so an odd signature map
        // cannot hold up drawing for good.
        for (int32_t guard = 0; xOf(barStart) <= r.right && barEnd > barStart && guard < 100000; ++guard) {
            const int32_t nextX = xOf(barEnd);
            std::vector<int32_t> xs;
            for (int32_t i = 0; i < kMaxGridPoints; ++i) {
                const double position = quantize->getGridPosition(i);
                // Positions must grow; the first that does not marks the end of the quantize's
                // points. The test skips index 0, which has no predecessor.
                if (i > 0 && position <= quantize->getGridPosition(i - 1))
                    break;
                const int32_t x = xOf(barStart + position);
                if (x >= nextX || x > r.right)
                    break;
                xs.push_back(x);
            }
            const std::vector<int32_t> shown = thinnedGrid(xs, r.right);
            for (size_t i = 0; i < shown.size(); ++i) {
                // Points left of the rectangle are dropped only after thinning, so index 0 remains
                // the bar's first point and gets the span pen even in a partial redraw.
                if (shown[i] < r.left)
                    continue;
                port.setPen(UPen(i == 0 ? kSpanLinePen : kGridLinePen));
                port.moveTo(UPoint(shown[i], top));
                port.lineTo(UPoint(shown[i], bottom));
            }
            const double next = barEnd;
            if (!bars.getBar(int32_t(next), barStart, barEnd) || barStart < next)
                break;
        }
    }
    return true;
}

// The selected pitch is written into the shared filter at each call, so the filter follows the
// selection only as callers ask again. Without a drum controller it lets through pitch 0.
MEventFilter* PDrumViewer::getExtraEventFilter() const
{
    MDrumEditController* controller = getDrumController();
    pitchFilter().pitch = controller ? controller->getSelectedPitch() : 0;
    return &pitchFilter();
}

// --- Messages and mouse ---------------------------------------------------------------------

void PDrumViewer::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == getZoomScale()) {
        // The list beside the view is laid out for the new zoom before the content height changes.
        if (MDrumEditController* controller = getDrumController())
            controller->relayoutList();
        setContentHeight(int32_t(kHeightAtZoom1 * getZoom()), nullptr);
        return;
    }
    if (sender && sender == map_) {
        invalidateAll();
        // The window handles its update at once, so the changed map shows without waiting for the
        // next event.
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return;
    }
    PMidiViewer::update(sender, hint);
}

bool PDrumViewer::handleMessage(FMessage* message)
{
    if (!message || !message->is(kQuantizeChanged))
        return PMidiViewer::handleMessage(message);
    PTimeScale* scale = getTimeScale();
    if (scale && scale->getDomain().isMusical() && !useGlobalQuantize_) {
        // A negative row stands for all rows.
        const int32_t row = message->getInt("Row");
        if (row >= 0) {
            const double rh = rowHeight();
            // The band extends one pixel beyond the row on both sides to take in its border lines:
            // at height 20, row 3 covers 59 to 81.
            URect band(0, int32_t(rh * row - 1), getFrame().getWidth(), int32_t(rh * (row + 1) + 1));
            URect visible;
            if (getVisibleRect(visible))
                band.intersect(visible);
            invalidate(band);
        } else {
            invalidateAll();
        }
        for (PMidiControllerView* lane : getLanes())
            lane->invalidateAll();
    }
    // The message counts as answered even when nothing needed repainting, and the base class does
    // not see it.
    setMessageAnswer(message, 1);
    return true;
}

bool PDrumViewer::setCurrentContext(MEditContext* context)
{
    // The base class switches first, so the controller refreshes its drum map with the new context
    // in place. The refresh happens even if the context did not change.
    const bool changed = PMidiViewer::setCurrentContext(context);
    if (MDrumEditController* controller = getDrumController())
        controller->refreshDrumMap();
    return changed;
}

GManipulator* PDrumViewer::findObjectAt(GTool* tool, const UPoint& where)
{
    // A press with the stroke tool selects the row under it and starts no manipulation. The class
    // name must match exactly, while the select tool below also matches through its subclasses.
    if (tool && std::strcmp(tool->getClassName(), PStrokeTool::typeNames.name) == 0) {
        if (MDrumEditController* controller = getDrumController())
            controller->selectRow(rowAt(where.y, rowHeight()));
        return nullptr;
    }
    const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
    // Option must be the only modifier held; any combination with another key goes to the base
    // class.
    if (!tool || !tool->isA("GSelectTool") || modifiers != UKeyCode::kOption)
        return PMidiViewer::findObjectAt(tool, where);
    MEvent* event = nullptr;
    MEditContext* found = nullptr;
    // An Option-click on an existing event belongs to the base class; only empty space gets a new
    // note.
    if (MTimeView::findEventAt(where, event, found) && event)
        return PMidiViewer::findObjectAt(tool, where);
    MEditContext* context = currentContext();
    double local = 0.0;
    if (!context || !context->getNode() || !snappedTimeAt(where, local))
        return nullptr;
    MMidiNote* note = newDrumNote(local, pitchAtRow(rowAt(where.y, rowHeight())));
    if (!note)
        return nullptr;
    // The insertion runs as a transaction on the context's root. If the commit fails, the
    // selection remains as it was.
    MEditTransaction transaction(context->getRoot());
    transaction.addCommand(new MInsertCommand(note, context->getNode()));
    if (!transaction.commit(gInsertNote.getText()))
        return nullptr;
    if (GSelection* selection = getSelection()) {
        if (!selection->isEmpty()) {
            // The old selection is hidden while it still holds its events; emptied first, it would
            // leave nothing to hide.
            hideSelection(selection);
            selection->removeAll();
        }
        selection->add(note);
        setViewerFlag(kSelectionShown, true);
        showSelection(selection);
    }
    return new GNullManipulator(true);
}

void registerDrumViewerClasses()
{
    // Instances from the class factory are built by the default constructor, which sets no map;
    // setDrumMap has to follow.
    registerClass<PDrumViewer>(PMidiViewer::classRecord(), &createDefaultInstance<PDrumViewer>);
}

} // namespace lumetra
