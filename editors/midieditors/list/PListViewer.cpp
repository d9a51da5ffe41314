/*
 * Shows the rows of a list as bars on a time ruler and lets them be selected, drawn, sized and
 * stepped through. The list's row tops give a bar its vertical place, the time scale its
 * horizontal one. The selection exists twice, as entries of the list and as events of the display;
 * syncSelection copies it either way, and kCopyingSelection in state_ keeps a copy from setting
 * off another. The event image draws the bars and tells which end the mouse can size, and the
 * accessor hands out events in the order of the rows.
 */
#include "editors/midieditors/list/PListViewer.h"

#include "editors/midieditors/list/PListEditController.h"
#include "editors/midi/PMidiStepInput.h"
#include "foundation/containers/CmLinkedList.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midi/PMidiColorMenu.h"
#include "editors/midi/PMidiViewer.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MRoot.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSnapper.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "project/browser/PArrInformer.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/trees/GTreeIterator.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "project/browser/PArrBrowseLink.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

// Pen numbers for setPenColor. Muted and selected bars have frame pens of their own, and a bar
// that is both takes kMutedSelectedPen.
constexpr int32_t kFramePen = 0;
constexpr int32_t kMutedFramePen = 4;
constexpr int32_t kSelectedPen = 12;
constexpr int32_t kMutedSelectedPen = 13;
constexpr int32_t kSelectedInnerPen = 1; // white
constexpr int32_t kMutedShadowPen = 7;

// Every MIDI event but a note is a point in time.
bool hasNoLength(const MEvent* event)
{
    // An event that is not a MIDI event at all answers false and so keeps its length on the ruler.
    return dynamic_cast<const MMidiEvent*>(event) && !dynamic_cast<const MMidiNote*>(event);
}

} // namespace

PListViewer::PListViewer(GFolderViewer* list, const MEditContextHolder& holder)
    : MEventViewer(URect(), holder), list_(list)
{
    if (list_) {
        list_->retain();
        list_->addDependent(this);
        // The pointer is kept because update recognises messages of the list's selection by
        // comparing the sender with it. It is retained apart from the list and given back in the
        // destructor.
        listSelection_ = list_->getSelection();
        if (listSelection_) {
            listSelection_->retain();
            listSelection_->addDependent(this);
        }
    }
    // The image works back through its viewer: it asks it for bar rectangles, the visible area and
    // the event colours.
    setEventImage(new MListEditEventImage(this));
}

PListViewer::~PListViewer()
{
    // Feedback started for this viewer is ended first, while the viewer, its context and its list
    // are all still there.
    if (isMidiFeedbackFrom(this))
        playMidiFeedback(false, nullptr, false, false, currentContext(), this);
    if (listSelection_) {
        listSelection_->removeDependent(this);
        listSelection_->release();
    }
    if (list_) {
        list_->removeDependent(this);
        list_->release();
    }
    if (colorSource_)
        colorSource_->release();
}

void PListViewer::setColorSource(PMidiColorMenu* source)
{
    // The new source is retained before the old one is released: if both are the same object and
    // this is its last reference, the other order would destroy it.
    if (source)
        source->retain();
    if (colorSource_)
        colorSource_->release();
    colorSource_ = source;
}

UColor PListViewer::getEventColor(MEvent* event, MEditContext* context, int32_t velocity) const
{
    return colorSource_ ? colorSource_->getEventColor(event, context, velocity) : UColor(kRowLineColour);
}

bool PListViewer::colorsFollowValues() const
{
    return colorSource_ && colorSource_->getColorMode() == PMidiColorMenu::kVelocity;
}

bool PListViewer::drawGrid(UDrawDevice& port, const URect& area)
{
    // The base grid is drawn only when the quantize grid does not apply; the row lines go over
    // either one.
    if (!drawQuantizeGrid(port, area))
        MEventViewer::drawGrid(port, area);
    drawRowLines(port, area);
    return true;
}

// Draws a line at each bar and, between bars, at the quantize positions that have room. False
// means the grid does not apply and nothing was drawn; true is also the answer when no bar is
// found at the area's left edge.
bool PListViewer::drawQuantizeGrid(UDrawDevice& port, const URect& area)
{
    PTimeScale* scale = getTimeScale();
    MMidiQuantize* quantize = PMidiSetup::get().getQuantize();
    if (viewKind_ != kMidiPartView || !scale || !scale->getDomain().isMusical() || !isSnapOn() || !quantize)
        return false;
    const TTimeDomain& domain = scale->getDomain();
    MRoot* root = currentRoot();
    // The root's signatures come before those of the scale's own domain, which serve only when
    // there is no root or it has no map.
    TSignatureMap* signatures = root && root->getSignatureMap() ? root->getSignatureMap() : domain.getSignatureMap();
    if (!signatures)
        return false;
    const MSignatureBarProvider bars(*signatures);
    auto xOf = [&](double ticks) {
        int32_t x = 0;
        scale->timeToPixel(TTime(domain, ticks), x);
        return x;
    };
    auto line = [&](int32_t x, int32_t pen) {
        // The walk starts with the bar that holds the left edge, so its first lines can lie before
        // the area. Lines beyond the right edge end the loops instead.
        if (x < area.left)
            return;
        port.setPenColor(pen);
        port.moveTo(UPoint(x, area.top));
        port.lineTo(UPoint(x, area.bottom));
    };
    TTime left(domain, 0.0);
    scale->pixelToTime(area.left, left);
    double start = 0.0, end = 0.0;
    // The left edge can lie before time zero; the tick is raised to 0 before the bar is looked up.
    if (!bars.getBar(int32_t(std::max(0.0, left.convertInto(domain))), start, end))
        return true;
    // A bar's positions end at its next bar; the quantize walks no further than this.
    constexpr int32_t kMaxPositions = 256;
    constexpr int32_t kMaxBars = 100000;
    for (int32_t bar = 0; bar < kMaxBars; ++bar) {
        const int32_t barX = xOf(start);
        if (barX > area.right)
            break;
        line(barX, kGroupPen);
        int32_t previous = barX;
        for (int32_t i = 1; i < kMaxPositions; ++i) {
            // Offsets count from the bar's start. With positions 240 ticks apart in a bar of 960,
            // lines fall at 240, 480 and 720; 960 is left to the next bar's own line. A position
            // that does not advance ends the bar as well.
            const double offset = quantize->getGridPosition(i);
            if (offset <= quantize->getGridPosition(i - 1) || start + offset >= end)
                break;
            const int32_t x = xOf(start + offset);
            if (x > area.right)
                break;
            // The distance is taken from the last line drawn, not from the last position, so a
            // crowded grid thins out instead of vanishing. With a spacing of 8 and positions every
            // 5 pixels, lines appear at 10, 20, 30.
            if (x - previous < kGridSpacing)
                continue;
            line(x, kPointPen);
            previous = x;
        }
        // The end of this bar is the tick that finds the next one, and getBar then replaces both
        // start and end. A bar that does not advance would repeat for ever, so it stops the walk.
        if (end <= start || !bars.getBar(int32_t(end), start, end))
            break;
    }
    return true;
}

void PListViewer::drawRowLines(UDrawDevice& port, const URect& area)
{
    // The distance between the first two row tops serves as the height of every row, so the lines
    // fit only rows of equal height. Without a list it is 0 and nothing is drawn.
    const int32_t height = list_ ? list_->getRowTop(1) - list_->getRowTop(0) : 0;
    if (height <= 0)
        return;
    port.setPenColor(kRowLineColour);
    // A line under each row; a row's neighbours beyond the area are drawn too, as its line
    // may reach into it.
    for (int32_t row = 1, rows = list_->getRowCount(); row <= rows; ++row) {
        // Row numbers start at 1 here, so y is the bottom of a row: with a height of 18 the lines
        // lie at 18, 36, 54.
        const int32_t y = row * height;
        if (y < area.top - height)
            continue;
        if (y > area.bottom + height)
            break;
        port.moveTo(UPoint(area.left, y));
        port.lineTo(UPoint(area.right, y));
    }
}

int32_t PListViewer::rowOfEvent(const MEvent* event) const
{
    // The search writes row only on a hit, but the result is checked as well, so an event without
    // a row gives -1.
    int32_t row = -1;
    return findEntryForObject(event, &row) ? row : -1;
}

// Works out the bar of an event in this view's coordinates: left and right from its time, top and
// bottom from its row. On false, rect is left as it was; that happens in the project view, without
// a list or time scale, and for an event that has no row.
bool PListViewer::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay*)
{
    if (viewKind_ == kProjectView || !event || !context || !list_)
        return false;
    int64_t row = -1;
    // A copy of a row's link that goes takes the number with it; the list still knows the row.
    if (!event->getAttributes().getInt64(PArrBrowseLink::rowNumberKey(), row) || row < 0)
        row = rowOfEvent(event);
    if (row < 0)
        return false;
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    // An event's start counts in its part's time; the context turns it into seconds on the global
    // line, which is what the scale is given.
    const double start = context->localToGlobal(event->getStart());
    int32_t left = 0, right = 0;
    scale->timeToPixel(TTime(gSecondsDomain, start), left);
    // A point in time would have no width, so it gets a fixed kPointWidth whatever the zoom.
    if (hasNoLength(event))
        right = left + kPointWidth;
    else
        scale->timeToPixel(TTime(gSecondsDomain, start + context->eventLengthToGlobal(event)), right);
    rect = URect(left, list_->getRowTop(int32_t(row)), right, list_->getRowTop(int32_t(row) + 1));
    return true;
}

// Looks only at the row under the point, then checks the point against the bar's left and right
// edges, both of which count as inside. On false, event is null, but context may already be set.
bool PListViewer::findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context)
{
    event = nullptr;
    context = currentContext();
    if (!list_ || !context)
        return false;
    RowPosition position;
    position.index = list_->getRowAt(point.y);
    if (!list_->locateRow(position))
        return false;
    auto* link = position.entry ? dynamic_cast<PArrBrowseLink*>(position.entry->getDataObject()) : nullptr;
    // A row can carry a link without an event; such a row cannot be hit.
    MEvent* item = link ? link->getEvent() : nullptr;
    URect rect;
    if (!item || !getEventRect(item, context, rect))
        return false;
    if (point.x < rect.left || point.x > rect.right)
        return false;
    event = item;
    return true;
}

// Tells the senders apart: a change of the list's selection is copied, to the display as a rule
// but from the display while the list restores its own, and a change of the list itself redraws
// the bars. Other senders go to the base class.
void PListViewer::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == listSelection_) {
        // The list rebuilt its rows after an edit (here or in another editor) and selected
        // its current row for want of a selection: the events stay selected as they were,
        // and the list follows them, so that the next function works on what the user chose.
        syncSelection(list_ && list_->isRestoringSelection());
        return;
    }
    if (sender == list_) {
        // A change of the list can move any bar to another row, so the whole frame is redrawn, not
        // single bars.
        const URect f = getFrame();
        invalidate(URect(0, 0, f.getWidth(), f.getHeight()));
        return;
    }
    MEventViewer::update(sender, hint);
}

PArrInformer* PListViewer::informer() const
{
    return list_ ? dynamic_cast<PArrInformer*>(list_->getInformer()) : nullptr;
}

GSelection* PListViewer::listSelection() const { return listSelection_; }

// Walks the rows from the top until a link holds the object, so the cost grows with the number of
// rows. Row is written only on a hit. The iterator belongs to this method, which deletes it on
// every way out.
GTreeEntry* PListViewer::findEntryForObject(const CmObject* object, int32_t* row) const
{
    GTreeIterator* rows = list_ && object ? list_->newRowIterator() : nullptr;
    GTreeEntry* found = nullptr;
    int32_t index = 0;
    for (GTreeEntry* entry = rows ? rows->next() : nullptr; entry; entry = rows->next(), ++index) {
        auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject());
        if (link && link->getObject() == object) {
            found = entry;
            if (row)
                *row = index;
            break;
        }
    }
    delete rows;
    return found;
}

// Appends the events of the rows selected in the list. If the list's selection is not a
// GTreeSelection, the vector stays as it was, which callers see as nothing selected.
void PListViewer::collectListEvents(std::vector<MEvent*>& events) const
{
    auto* selection = dynamic_cast<GTreeSelection*>(listSelection_);
    if (!selection)
        return;
    CmIterator* it = selection->getEntries().newIterator();
    while (CmObject* element = it->next()) {
        auto* entry = dynamic_cast<GTreeEntry*>(element);
        // The root is the part itself, kept selected while no row is: no event of the list.
        if (!entry || !entry->getParent())
            continue;
        auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject());
        if (MEvent* event = link ? link->getEvent() : nullptr)
            events.push_back(event);
    }
    delete it;
}

// Copies the selection between display and list, to the list if fromDisplay is set, else from it.
// It does nothing while another copy runs or when one side is missing or of another kind. Each
// direction compares the two sides first, so an equal selection raises no messages.
void PListViewer::syncSelection(bool fromDisplay)
{
    GSelection* mine = getSelection();
    auto* theirs = dynamic_cast<GTreeSelection*>(listSelection_);
    if (!mine || mine->getKind() != GSelection::kKindList || !theirs || !list_ || (state_ & kCopyingSelection))
        return;
    std::vector<MEvent*> listed;
    collectListEvents(listed);
    if (fromDisplay) {
        // The visible rows whose events the display selects, in list order.
        CmLinkedList entries;
        std::vector<MEvent*> shown;
        GTreeIterator* rows = list_->newRowIterator();
        for (GTreeEntry* entry = rows ? rows->next() : nullptr; entry; entry = rows->next()) {
            auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject());
            MEvent* event = link ? link->getEvent() : nullptr;
            if (event && mine->contains(event)) {
                entries.add(entry);
                shown.push_back(event);
            }
        }
        delete rows;
        // The display yields row order and the list its own selection order, so sorted copies are
        // compared: {A, B} and {B, A} count as equal. The entries keep their row order for the
        // list.
        std::vector<MEvent*> a = shown, b = listed;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a == b)
            return;
        // Selecting the entries can make the list's selection report to update, and so call
        // syncSelection again in the other direction; the flag turns that call away.
        state_ |= kCopyingSelection;
        list_->selectEntries(entries, true);
        state_ &= uint16_t(~kCopyingSelection);
        return;
    }
    // From the list: nothing when the display already selects just those events.
    int32_t same = 0;
    for (MEvent* event : listed)
        same += mine->contains(event) ? 1 : 0;
    // Both tests are needed. With two events listed and both selected here, same is 2; if the
    // display holds a third, its count of 3 differs and the copy goes on to drop it.
    if (same == int32_t(listed.size()) && mine->getCount() == same)
        return;
    state_ |= kCopyingSelection;
    // The selection is silent while it is emptied and refilled. The old events are hidden before
    // they leave it and the new ones shown once they are in; with the flag set, both overrides
    // leave the list alone and post nothing.
    mine->setNotifying(false);
    hideSelection(mine);
    mine->removeAll();
    for (MEvent* event : listed)
        mine->add(event);
    mine->setNotifying(true);
    showSelection(mine);
    if (!listed.empty())
        revealOnRuler(listed.front());
    // The flag must be down before the note is auditioned, since auditionEntry stays silent while
    // it is set.
    state_ &= uint16_t(~kCopyingSelection);
    // A row chosen alone in the list: its note is heard (the list posts no "Entry Selected").
    if (listed.size() == 1)
        auditionEntry(listed.front());
    postSelectionChanged(*this);
}

// Shows the selection and passes it on to the list. A null selection stands for the display's own;
// another selection gets only the base class's part.
void PListViewer::showSelection(GSelection* selection)
{
    MEventViewer::showSelection(selection);
    if (selection && selection != getSelection())
        return;
    // A change the display made itself goes to the list and to the other editors; one
    // copied from the list is told by the copy.
    const bool own = !(state_ & kCopyingSelection) && !answering_;
    // This call raises and clears the copying flag itself, which is why own was worked out before
    // it.
    syncSelection(true);
    if (own)
        postSelectionChanged(*this);
}

// Hiding the display's own selection also empties the list's, and showSelection fills it again
// from the events selected by then. During a copy only the base class's part runs, as the list is
// then the source or is already being set.
void PListViewer::hideSelection(GSelection* selection)
{
    MEventViewer::hideSelection(selection);
    if ((selection && selection != getSelection()) || (state_ & kCopyingSelection) || !list_)
        return;
    auto* theirs = dynamic_cast<GTreeSelection*>(listSelection_);
    if (!theirs || theirs->getEntries().getCount() == 0)
        return;
    CmLinkedList none;
    // Without the flag, the emptied list would be copied back and would clear the events that are
    // only being hidden.
    state_ |= kCopyingSelection;
    list_->selectEntries(none, false);
    state_ &= uint16_t(~kCopyingSelection);
}

// Scrolls the nearest enclosing scroll view until the top of the event's row lies where the point
// was. With a row top of 200, a point at 180 and a scroll value of 50, the value becomes 70.
// Nothing happens for an event without a bar.
void PListViewer::scrollRowToPoint(const UPoint& point, MEvent* event)
{
    URect rect;
    MEditContext* context = currentContext();
    if (!event || !context || !getEventRect(event, context, rect))
        return;
    for (UView* view = getParent(); view; view = view->getParent())
        if (auto* scroll = dynamic_cast<UScrollView*>(view)) {
            if (UValue* value = scroll->getVScrollValue())
                value->setValue(value->getValue() + rect.top - point.y);
            return;
        }
}

void PListViewer::showMousePosition(const UPoint& where)
{
    PTimeEditController* editor = getTimeEditController();
    auto* readout = editor ? dynamic_cast<TTimeValue*>(editor->getNamedValue("mouseTimeValue")) : nullptr;
    TTime time;
    if (!readout || !pixelToTime(where.x, time))
        return;
    // The time shown is the snapped one, found by the same call as in insertItemAt, so the readout
    // announces where a drawn item would start.
    readout->setTime(TTime(gSecondsDomain, snapGlobalTime(time.convertInto(gSecondsDomain), where.y, nullptr)));
    // onMouseLeave disables the readout, so the first move back into the view has to enable it
    // again.
    if (!readout->isEnabled())
        readout->setEnabled(true);
}

bool PListViewer::onMouseMove(const UPoint& where)
{
    MEventViewer::onMouseMove(where);
    showMousePosition(where);
    return true;
}

bool PListViewer::onMouseLeave(const UPoint& where)
{
    PTimeEditController* editor = getTimeEditController();
    if (UValue* readout = editor ? editor->getNamedValue("mouseTimeValue") : nullptr)
        readout->setEnabled(false);
    return MEventViewer::onMouseLeave(where);
}

// Moves the ruler only when the event's start lies outside the visible range, whose end does not
// count as visible. An event in view leaves the ruler as it is.
void PListViewer::revealOnRuler(MEvent* event)
{
    PTimeEditController* editor = getTimeEditController();
    MEditContext* context = currentContext();
    TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
    if (!editor || !context || !event || !editor->getVisibleRange(from, to))
        return;
    const double start = from.convertInto(gSecondsDomain), end = to.convertInto(gSecondsDomain);
    const double at = context->localToGlobal(event->getStart());
    if (at >= start && at < end)
        return;
    // The same zoom, the event's start a tenth of the width in from the left.
    const double width = end - start;
    // With 20 to 30 seconds visible and an event at 50, the width is 10 and the new range 49 to
    // 59. An event at 0.5 would give -0.5, which is raised to 0.
    const double left = std::max(0.0, at - width / 10.0);
    editor->setVisibleRange(TTime(gSecondsDomain, left), TTime(gSecondsDomain, left + width), true, false);
}

// Follows the chain from the root's attributes to the MIDI editor settings and their length snap.
// Each link may be absent, and the answer is then null, which callers take as no length snapping.
PMidiLengthSnap* PListViewer::lengthSnap() const
{
    MRoot* root = currentRoot();
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    PLengthSnapValue* value = settings ? settings->getLengthSnap() : nullptr;
    return value ? value->getLengthSnap() : nullptr;
}

// Answers the snapper only when it has a say of its own: snapping is on, it has a mode, and that
// mode is neither grid nor shuffle. On null the callers snap by quantize or by the ruler.
PSnapper* PListViewer::activeSnapper() const
{
    CmObject* object = getSnapper();
    auto* snapper = object && object->isA("PSnapper") ? static_cast<PSnapper*>(object) : nullptr;
    if (!snapper || !isSnapOn() || !snapper->getModeValue())
        return nullptr;
    const int32_t mode = snapper->getMode();
    return mode == PSnapper::kGrid || mode == PSnapper::kShuffle ? nullptr : snapper;
}

// Snaps a length drawn from start, both in the part's time, and returns it in that time. Without a
// length snap it comes back unchanged.
double PListViewer::snapNewLength(double start, double length) const
{
    PMidiLengthSnap* snap = lengthSnap();
    // With snapping off a positive length passes as drawn, but zero or less still goes on, so that
    // a usable length can be found for it.
    if (!snap || (!isSnapOn() && length > 0.0))
        return length;
    // An active snapper, and rows of other kinds, snap the end on the ruler.
    PSnapper* snapper = activeSnapper();
    if (viewKind_ == kMidiPartView && !snapper)
        return snapMidiLength(snap, isSnapOn(), currentContext(), getTimeScale(), start, length);
    MEditContext* context = currentContext();
    if (!context)
        return length;
    // An end before the start is first put one unit after it, so that the snapping below starts
    // from a point behind the start.
    if (length < 0.0)
        length = 1.0;
    TTime end(gSecondsDomain, context->localToGlobal(start + length));
    TTime snapped = end;
    if (snapper)
        snapper->snapTime(snapped, nullptr, 0);
    else if (PTimeScale* scale = getTimeScale())
        scale->snapTime(snapped, 0, true);
    double result = context->globalToLocal(snapped.convertInto(gSecondsDomain)) - start;
    // The snapped end can fall on the start or before it. With start 100 and length 10, an end of
    // 110 snapped to 100 leaves 0; the unsnapped 110 is then put to the grid again with kUpper.
    if (result <= 0.0)
        if (PTimeScale* scale = getTimeScale()) {
            snapped = end;
            scale->snapToGrid(snapped, MMidiQuantize::kUpper);
            result = context->globalToLocal(snapped.convertInto(gSecondsDomain)) - start;
        }
    return result;
}

// Snaps a time in place; false means that it was not snapped. The end of a sized item comes first,
// since there the length decides, then the quantize grid for MIDI parts, and last the base class.
bool PListViewer::snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction)
{
    if (auto* sizer = dynamic_cast<GSizeManipulator*>(manipulator)) {
        const uint32_t mode = sizer->getFlags();
        if (mode & GSizeManipulator::kRightEdge) {
            if (PSnapper* snapper = activeSnapper())
                return snapper->snapTime(time, manipulator, direction);
            // The end of an item being sized: its length snaps, not the end itself.
            auto* event = dynamic_cast<MEvent*>(sizer->getObject());
            MEditContext* context = event ? findContext(event) : nullptr;
            if (!isSnapOn() || !event || !context)
                return false;
            // The end is turned into a length from the event's own start, snapped as a length, and
            // turned back into a global time. The start may lie off the grid and then the end does
            // too.
            const double local = context->globalToLocal(time.convertInto(gSecondsDomain));
            const double length = snapNewLength(event->getStart(), local - event->getStart());
            time.setTime(TTime(gSecondsDomain, context->localToGlobal(event->getStart() + length)));
            return true;
        }
        // A sizing that holds neither edge keeps its time as it is, and true tells the caller that
        // the matter is settled. A left edge goes on to the snapping below.
        if (!(mode & (GSizeManipulator::kRightEdge | GSizeManipulator::kLeftEdge)))
            return true;
    }
    if (!isSnapOn())
        return false;
    // If the quantize snap declines, the base class still gets its turn.
    if (viewKind_ == kMidiPartView && !activeSnapper() &&
        snapByQuantize(time, getTimeScale(), PMidiSetup::get().getQuantize(), currentContext(), direction))
        return true;
    return MEventViewer::snapTime(time, y, manipulator, direction);
}

bool PListViewer::isEditFeedbackOn() const
{
    MRoot* root = currentRoot();
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    return settings && settings->getEditFeedback() && settings->getEditFeedback()->getValue() > 0;
}

// Plays a note once, if edit feedback is on and the view shows a MIDI part. Other objects, null
// included, are ignored, as is a call during a selection copy, so events that are merely copied
// across stay silent.
void PListViewer::auditionEntry(CmObject* object)
{
    auto* note = dynamic_cast<MMidiNote*>(object);
    if (viewKind_ != kMidiPartView || !note || (state_ & kCopyingSelection) || !isEditFeedbackOn())
        return;
    playMidiFeedback(true, note, true, false, currentContext(), this);
}

bool PListViewer::handleMessage(FMessage* message)
{
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery)))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"))) {
            const char* category = action->getCategory().text();
            // The arrow keys step from row to row: up and left to the previous, down and
            // right to the next (never a change of pitch, as in the note displays).
            // While the editor's step input runs, the arrows move its position instead.
            if (category && std::string_view(category) == "Navigate")
                if (auto* unit = dynamic_cast<PListEditController*>(getController());
                    unit && unit->getStepInput() && unit->getStepInput()->isActive())
                    return unit->handleMessage(message);
            // A query gets the same answer as a performed function, but only the latter moves the
            // selection. A name that parseNavigation does not know leaves the answer at -1; the
            // message ends here in both cases.
            if (category && std::string_view(category) == "Navigate") {
                uint8_t direction = 0;
                bool extend = false;
                int32_t answer = -1;
                if (GEditUnitController::parseNavigation(action->getName().text(), direction, extend)) {
                    answer = 1;
                    if (message->isID(kActionPerform))
                        stepSelection(direction == kRight || direction == kDown, extend);
                }
                setMessageAnswer(message, answer);
                return true;
            }
            // MIDI functions run from the list use its length snap.
            if (category && std::string_view(category) == "MIDI")
                if (PMidiLengthSnap* snap = lengthSnap())
                    action->setAttribute("Length Snap", snap, true);
        }
    // The quantize grid comes and goes with snapping.
    if (message && message->is("Snap OnOff")) {
        // The quantize grid is drawn only on a musical scale, so on any other the switch changes
        // nothing to redraw.
        if (getTimeScale() && getTimeScale()->getDomain().isMusical())
            invalidateAll();
        setMessageAnswer(message, 1);
        return true;
    }
    // Another editor of the same part changed the events' selection: the list follows it,
    // and tells nobody.
    if (message && message->is("Selection Changed")) {
        CmObject* initiator = message->getObject("Initiator");
        auto* model = dynamic_cast<CmContainer*>(message->getObject("Model"));
        // This viewer posts the same message through postSelectionChanged, so its own must be
        // passed over here.
        if (initiator && initiator != this && model && editsSamePart(*this, *model)) {
            invalidateAll();
            if (GSelection* selection = peekSelection())
                selection->update(this, 1);
            // While this is set, showSelection does not take a change for the display's own and
            // posts no message; otherwise two editors of one part could go on answering each
            // other.
            answering_ = true;
            syncSelection(true);
            answering_ = false;
        }
        return MEventViewer::handleMessage(message);
    }
    if (message && message->is("Entry Selected")) {
        // A selection in some other list sounds nothing here, though the message is still answered
        // with 1.
        if (list_ && message->getObject("Viewer") == list_)
            if (auto* entry = dynamic_cast<GTreeEntry*>(message->getObject("Entry")))
                if (auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject()))
                    auditionEntry(link->getObject());
        setMessageAnswer(message, 1);
        return true;
    }
    return MEventViewer::handleMessage(message);
}

// Inserts an item at the point, selects it, and lets the mouse draw its length before returning.
// Null means that nothing was inserted and the caller may try something else. After an insertion
// the answer is a GNullManipulator, as the drag has already been carried out here.
GManipulator* PListViewer::insertItemAt(const UPoint& where)
{
    PArrInformer* rows = informer();
    MEditContext* context = currentContext();
    GTree* tree = list_ ? list_->getTree() : nullptr;
    GTreeEntry* shown = list_ ? list_->getShownFolder() : nullptr;
    if (!shown)
        shown = tree ? tree->getRoot() : nullptr;
    if (!rows || !context || !shown || !shown->getDataObject())
        return nullptr;
    TTime clicked(gSecondsDomain, 0.0);
    pixelToTime(where.x, clicked);
    // Snapped on the ruler, then through the part's own time and back, as the part stores it.
    const double snapped = snapGlobalTime(clicked.convertInto(gSecondsDomain), where.y, nullptr);
    const double start = context->localToGlobal(context->globalToLocal(snapped));
    auto* item = dynamic_cast<MEvent*>(rows->insertNewAt(shown, TTime(gSecondsDomain, start)));
    if (!item)
        return nullptr;
    // The new item may have no row yet. Its entry is then looked up below the folder and shown,
    // because the bar's rectangle and the scrolling both need a row.
    if (GTreeEntry* entry = findEntryForObject(item); !entry)
        if (GTreeEntry* hidden = rows->findEntry(shown, item))
            rows->showEntry(hidden);
    // The old selection is hidden while its events are still in it, then replaced and shown;
    // showSelection also carries the new item over to the list.
    if (GSelection* selection = getSelection(); selection && selection->getKind() == GSelection::kKindList) {
        hideSelection(selection);
        selection->removeAll();
        selection->add(item);
        showSelection(selection);
    }
    scrollRowToPoint(where, item);
    URect rect;
    if (!getEventRect(item, context, rect) || !item->canResize())
        return new GNullManipulator(true);
    // A drawn note sounds while its end follows the mouse, until the button goes up.
    auto* note = dynamic_cast<MMidiNote*>(item);
    const bool feedback = note && isEditFeedbackOn();
    if (feedback)
        playMidiFeedback(true, note, false, false, context, this);
    auto* sizing = new GSizeManipulator(this, UPoint(rect.right, where.y), kNewItemMode, rect,
                                        URect(rect.left, rect.top, getWidth(), rect.bottom), item);
    // The drag runs inside this call. The note is stopped and the new size read only after it
    // returns, and the manipulator is released once its result has been copied.
    sizing->track();
    if (feedback)
        playMidiFeedback(false, nullptr, false, false, context, this);
    URect result;
    sizing->getNewSize(result);
    sizing->release();
    // A click without a drag leaves the rectangle equal, and the item then keeps the length it was
    // inserted with. A width of zero or less is dropped too.
    if (result != rect && result.right > result.left) {
        TTime end(gSecondsDomain, 0.0);
        pixelToTime(result.right, end);
        // The length drawn, by the length snap as a drawn note's in the key editor.
        const double local = item->getStart();
        const double length = snapNewLength(local, context->globalToLocal(end.convertInto(gSecondsDomain)) - local);
        // Inserted a moment ago by its own undo step, which keeps the length drawn.
        if (length > 0.0) {
            context->setEventEndFromGlobal(item, context->localToGlobal(local + length));
            context->markEventChanged(item, true);
            if (MDataNode* part = item->getParentNode())
                part->changed(1);
        }
    }
    return new GNullManipulator(true);
}

// With the draw tool, a press on an empty place inserts an item and a press on a bar sizes it.
// Other tools and the project view are left to the base class, as is a press where nothing could
// be inserted.
GManipulator* PListViewer::findObjectAt(GTool* tool, const UPoint& where)
{
    if (!tool || std::string_view(tool->getClassName()) != "GDrawTool" || viewKind_ == kProjectView)
        return MEventViewer::findObjectAt(tool, where);
    MEvent* item = nullptr;
    MEditContext* context = nullptr;
    if (!findEventAt(where, item, context)) {
        if (GManipulator* inserted = insertItemAt(where))
            return inserted;
        return MEventViewer::findObjectAt(tool, where);
    }
    GSelection* selection = getSelection();
    // An event that is already selected leaves the selection alone, so several selected events
    // stay selected when one of them is sized.
    if (selection && selection->getKind() == GSelection::kKindList && !selection->contains(item)) {
        hideSelection(selection);
        selection->removeAll();
        selection->add(item);
        showSelection(selection);
    }
    URect rect;
    if (!getEventRect(item, context, rect) || !item->canResize())
        return new GNullManipulator(false);
    UController* application = UController::getController();
    // Modifier bit 0x4 picks kItemStartMode in place of kItemEndMode. The limits begin at 0 rather
    // than at the bar's left edge, as the start may move to the left.
    const bool command = application && (application->getModifiers() & 0x4);
    return new PSizeEventManipulator(this, where, command ? kItemStartMode : kItemEndMode, rect,
                                     URect(0, rect.top, getWidth(), rect.bottom), item, true);
}

// Reading the current context yields the events in row order. Any other flags or another context
// go to the base class, as does a viewer without a list.
MAccessor* PListViewer::newEventAccessor(int32_t flags, MEditContext* context)
{
    MEditContext* current = currentContext();
    if (flags != MAccessor::kRead || (context && context != current) || !current || !list_)
        return MEventViewer::newEventAccessor(flags, context);
    std::vector<GTreeEntry*> entries;
    list_->collectRows(0, std::numeric_limits<int32_t>::max(), entries);
    return new MListEditAccessor(rowEvents(entries));
}

MAccessor* PListViewer::newDrawAccessor(MEditContext* context, const URect& drawRect)
{
    // Only the current context has rows in this list; the events of any other are found by the
    // base class.
    if (!list_ || !context || context != currentContext())
        return MEventViewer::newDrawAccessor(context, drawRect);
    std::vector<GTreeEntry*> entries;
    // The bottom edge is exclusive, hence the 1 taken off: with rows 18 high, an area from 18 to
    // 36 collects row 1 alone. An empty area collects no rows, and the accessor then has no
    // events.
    if (drawRect.bottom > drawRect.top)
        list_->collectRows(list_->getRowAt(drawRect.top), list_->getRowAt(drawRect.bottom - 1), entries);
    return new MListEditAccessor(rowEvents(entries));
}

// Rows without an event are left out, so an index into the result can be smaller than the row's
// number in the list.
std::vector<MEvent*> PListViewer::rowEvents(const std::vector<GTreeEntry*>& entries)
{
    std::vector<MEvent*> events;
    events.reserve(entries.size());
    for (GTreeEntry* entry : entries)
        if (auto* link = dynamic_cast<PArrBrowseLink*>(entry->getDataObject()); link && link->getEvent())
            events.push_back(link->getEvent());
    return events;
}

// Hands out the current event and only then steps on. With no current event it returns null and
// stays where it is, so repeated calls at the end are harmless.
MEvent* MListEditAccessor::next()
{
    MEvent* taken = current();
    if (taken)
        ++position_;
    return taken;
}

// Hands out the current event before stepping back, just as next does; it does not first move to
// the one before.
MEvent* MListEditAccessor::previous()
{
    MEvent* taken = current();
    if (taken)
        --position_;
    return taken;
}

void MListEditAccessor::setCurrent(MEvent* event)
{
    const int32_t index = indexOf(event);
    // An event that is not among the rows puts the position behind the last one, an index for
    // which at gives null.
    position_ = index >= 0 ? index : int32_t(rows_.size());
}

int32_t MListEditAccessor::indexOf(MEvent* event) const
{
    const auto at = std::find(rows_.begin(), rows_.end(), event);
    return at == rows_.end() ? -1 : int32_t(at - rows_.begin());
}

// Takes any index; those outside the rows, such as -1 or the row count, give null.
MEvent* MListEditAccessor::at(int32_t index) const
{
    return index >= 0 && index < int32_t(rows_.size()) ? rows_[size_t(index)] : nullptr;
}

// A quarter of the bar, but at least one pixel and at most kWidestZone. A bar 3 wide would get 3 /
// 4 = 0 and is raised to 1.
int32_t MListEditEventImage::zoneWidth(int32_t barWidth) { return std::clamp(barWidth / 4, 1, kWidestZone); }

// Tells which end of a bar the point can size: 0 for none, else kStartSide or kEndSide, with
// kAwayFromEdge added when that end lies outside the visible area. If the bar can be sized at all,
// out gets its full rectangle, even when the point then misses both zones.
int32_t MListEditEventImage::hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& p, URect* out)
{
    MTimeView* viewer = getViewer();
    if (!viewer || !event || !context)
        return 0;
    const MEvent* part = context->getEvent();
    // A bar of an event without a length is a mark of its position: nothing to size.
    if ((part && part->isLocked()) || !event->canResize() || hasNoLength(event) || event->hasFlag(MEvent::kSizeLocked) ||
        (event->hasFlag(MEvent::kPositionLocked) && viewer->getSelectToolOption() != 0))
        return 0;
    URect r;
    if (!viewer->getEventRect(event, context, r) || r.getWidth() < kNarrowestSized)
        return 0;
    if (out)
        *out = r;
    if (p.y < r.top || p.y >= r.bottom)
        return 0;
    const int32_t w = zoneWidth(r.getWidth());
    URect visible;
    viewer->getVisibleRect(visible);
    // An end outside the visible area is sized from the zone at the area's edge.
    const bool startAway = r.left < visible.left;
    const int32_t startLeft = startAway ? visible.left : r.left;
    // For a bar from 100 to 200 with the visible area starting at 150 and a zone 6 wide, x from
    // 150 to 155 sizes the start. This zone is tested first, so it wins where a thin visible strip
    // makes the two overlap.
    if (p.x >= startLeft && p.x < startLeft + w)
        return startAway ? kAwayFromEdge + kStartSide : kStartSide;
    const bool endAway = r.right > visible.right;
    const int32_t endRight = endAway ? visible.right : r.right;
    // The end zone includes the right edge itself: with the edge at 200 and a width of 6 it covers
    // 195 to 200.
    if (p.x > endRight - w && p.x <= endRight)
        return endAway ? kAwayFromEdge + kEndSide : kEndSide;
    return 0;
}

bool MListEditEventImage::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                                    const URect&, const URect&, const MEventDisplay* display)
{
    if (!getViewer() || !event)
        return false;
    const bool selected = isShownSelected(event);
    // A mute state handed over by the display outranks the event's own.
    const bool muted = display && display->muted ? *display->muted : event->isMuted();
    // A MIDI part's events in the colour mode's colours, other items in their own.
    auto* list = dynamic_cast<PListViewer*>(getViewer());
    // The cast gives null for a viewer of another class, and the bar then takes the image's own
    // colour for the event.
    const bool midi = list && list->getViewKind() == PListViewer::kMidiPartView && dynamic_cast<MMidiEvent*>(event);
    port.setBrush(UBrush(midi ? list->getEventColor(event, context, kFullVelocity) : getEventColor(event, context)));
    port.fillRect(eventRect);
    port.setPenColor(selected ? (muted ? kMutedSelectedPen : kSelectedPen) : (muted ? kMutedFramePen : kFramePen));
    port.frameRect(eventRect);
    // The selection's frame is red, the colour of loud notes' bars: a white line inside it
    // shows the selection on any fill.
    if (URect inner(eventRect.left + 1, eventRect.top + 1, eventRect.right - 1, eventRect.bottom - 1);
        selected && inner.right > inner.left && inner.bottom > inner.top) {
        port.setPenColor(kSelectedInnerPen);
        port.frameRect(inner);
    }
    // A shadow along the bottom and right edges, each line kept one pixel short of the corner
    // where it would meet the left or top edge.
    port.setPenColor(muted ? kMutedShadowPen : kFramePen);
    port.moveTo(UPoint(eventRect.left + 1, eventRect.bottom));
    port.lineTo(UPoint(eventRect.right, eventRect.bottom));
    port.lineTo(UPoint(eventRect.right, eventRect.top + 1));
    return true;
}

void registerListViewerClasses()
{
    registerClass<PListViewer>(MEventViewer::classRecord(), &createDefaultInstance<PListViewer>);
    registerClass<MListEditEventImage>(MEventImage::classRecord(), &createDefaultInstance<MListEditEventImage>);
}

} // namespace lumetra
