// The track list's zoom actions: row counts of the selected tracks, the common height,
// every row to a count, a number of tracks filling the row scroll view, and the zoom
// tool's rubber band ("Zoom Vertical") with its undo.

#include "project/model/PTrackList.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// The kind picks the path in zoomAction. RowCount and TrackCount need a view that lies in a row
// scroll view, while SelectedRows and Vertical run without that test.
enum class Zoom { None, SelectedRows, Vertical, RowCount, TrackCount };

// How count is read depends on the kind. Vertical uses only its sign, and TrackCount takes 0 as
// every entry. SelectedRows ignores it and compares the name again in zoomSelectedRows, so a
// renamed action has to change in both places.
struct ZoomName {
    const char* name;
    Zoom kind;
    int32_t count; // rows or tracks; -1 asks for the number
};

constexpr ZoomName kZoomNames[] = {
    {"Zoom In Tracks", Zoom::SelectedRows, 1},
    {"Zoom Out Tracks", Zoom::SelectedRows, -1},
    {"Zoom Tracks Exclusive", Zoom::SelectedRows, 0},
    {"Zoom Out Vertical", Zoom::Vertical, -1},
    {"Zoom In Vertical", Zoom::Vertical, 1},
    {"Zoom Tracks Minimal", Zoom::RowCount, 0},
    {"Zoom Tracks 1 Row", Zoom::RowCount, 1},
    {"Zoom Tracks 2 Rows", Zoom::RowCount, 2},
    {"Zoom Tracks 3 Rows", Zoom::RowCount, 3},
    {"Zoom Tracks N Rows", Zoom::RowCount, -1},
    {"Zoom Tracks Full", Zoom::TrackCount, 0},
    {"Zoom 4 Tracks", Zoom::TrackCount, 4},
    {"Zoom 8 Tracks", Zoom::TrackCount, 8},
    {"Zoom N Tracks", Zoom::TrackCount, -1},
};

const ZoomName* findZoom(const char* name)
{
    for (const ZoomName& zoom : kZoomNames)
        if (std::strcmp(zoom.name, name) == 0)
            return &zoom;
    return nullptr;
}

// Two stages: the first exclusive zoom takes a selected row to the lower count, a repeat to the
// higher one.
constexpr int32_t kExclusiveRows = 10;
constexpr int32_t kExclusiveMoreRows = 18;
constexpr int32_t kDefaultRowsAsked = 4;
constexpr int32_t kDefaultTracksAsked = 8;

void deliverDeferred() { FDependencies::getTable().flushDeferred(nullptr); }

} // namespace

// Both ends of a span count, so a shared edge belongs to the upper entry: with two rows of 36
// pixels, pixel 36 gives entry 0 and pixel 37 entry 1. Negative pixels and those past the last row
// give -1.
int32_t PTrackList::entryAtPixel(int32_t pixel) const
{
    int64_t y = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int64_t bottom = y + entries_[i]->getHeight();
        if (pixel >= y && pixel <= bottom)
            return int32_t(i);
        y = bottom;
    }
    return -1;
}

int32_t PTrackList::zoomAction(FMessage* message, GAction* action, bool perform)
{
    const ZoomName* zoom = findZoom(action->getName().text() ? action->getName().text() : "");
    if (!zoom)
        return 0;
    PTrackListHooks& hooks = PTrackList::hooks();
    CmObject* view = action->getAttribute("View");
    // Tested before perform is looked at, so a mere query is refused as well. The area read here
    // is dropped; the zoom methods fetch it again.
    if (zoom->kind == Zoom::RowCount || zoom->kind == Zoom::TrackCount) {
        int32_t top, height;
        if (!view || !hooks.getRowArea(view, top, height))
            return -1;
    }
    (void)message;
    if (!perform)
        return 1;
    switch (zoom->kind) {
    case Zoom::SelectedRows:
        return zoomSelectedRows(zoom->name);
    case Zoom::Vertical:
        if (zoom->count > 0)
            heightValue_->increment();
        else
            heightValue_->decrement();
        return 1;
    case Zoom::RowCount: {
        int32_t rows = zoom->count;
        // A cancelled dialog changes nothing (its 0 would shrink every row).
        if (rows < 0 && !hooks.askNumber("Type in number of rows", "Rows", kDefaultRowsAsked, 0, kMaxRows, rows))
            return 1;
        return zoomRowCount(view, rows);
    }
    case Zoom::TrackCount: {
        int32_t tracks = zoom->count;
        // The entry count passes through the same lower limit as a typed number, so a list with a
        // single entry is refused.
        if (tracks == 0)
            return zoomTrackCount(view, getEntryCount(), true);
        if (tracks < 0) {
            // Fewer than two entries leave the dialog no range to offer.
            if (getEntryCount() < 2)
                return -1;
            // Cancelling leaves 0, which zoomTrackCount answers with -1 before it touches a row.
            if (!hooks.askNumber("Type in number of tracks", "Tracks", kDefaultTracksAsked, 2, getEntryCount(),
                                 tracks))
                tracks = 0;
        }
        return zoomTrackCount(view, tracks, false);
    }
    case Zoom::None:
        break;
    }
    return 0;
}

int32_t PTrackList::zoomSelectedRows(const char* name)
{
    PTrackListHooks& hooks = PTrackList::hooks();
    PTrackListEntry* first = entries_.empty() ? nullptr : entries_.front();
    // The window is found through the first entry's first view. Without one the action counts as
    // done and no row changes.
    CmObject* window = first && first->getViewCount() > 0 ? hooks.getWindow(first->getView(0)) : nullptr;
    if (!window)
        return 1;
    const bool exclusive = std::strcmp(name, "Zoom Tracks Exclusive") == 0;
    const int32_t step = std::strcmp(name, "Zoom In Tracks") == 0 ? 1 : -1;
    const bool wasDeferred = hooks.deferUpdates(window);
    bool changed = false;
    scale_->setNotifying(false);
    for (PTrackListEntry* entry : entries_) {
        const int32_t rows = entry->getRows();
        int32_t wanted = rows;
        // Exclusive zoom also shrinks the rows that are not selected, to 1 row. A selected row of
        // 2 rows goes to 10, one of 12 rows to 18.
        if (exclusive)
            wanted = entry->isSelected() ? (rows >= kExclusiveRows ? kExclusiveMoreRows : kExclusiveRows) : 1;
        else if (entry->isSelected())
            wanted = std::max(0, rows + step);
        // setRows stands left of the "or" so that it still runs once changed is true; swapped,
        // only the first row would be resized.
        if (wanted != rows)
            changed = entry->setRows(wanted) || changed;
    }
    scale_->setNotifying(true);
    if (changed) {
        relayout(false);
        deliverDeferred();
    }
    // The deferral is put back even when nothing changed, but a redraw is asked for only after a
    // change.
    hooks.restoreUpdates(window, wasDeferred, changed);
    return 1;
}

int32_t PTrackList::zoomRowCount(CmObject* view, int32_t rows)
{
    PTrackListHooks& hooks = PTrackList::hooks();
    int32_t top = 0, height = 0;
    if (!view || !hooks.getRowArea(view, top, height) || rows < 0)
        return -1;
    // Looked up before the loop, because top is in the old row coordinates. The index stays valid
    // while the heights change.
    const int32_t found = entryAtPixel(top);
    int64_t y = 0, selectedY = -1, foundY = -1;
    scale_->setNotifying(false);
    for (size_t i = 0; i < entries_.size(); ++i) {
        PTrackListEntry* entry = entries_[i];
        entry->setRows(rows);
        if (selectedY < 0 && entry->isSelected())
            selectedY = y;
        if (int32_t(i) == found)
            foundY = y;
        // Adds the height the entry really took, so selectedY and foundY are positions in the new
        // layout.
        y += entry->getHeight();
    }
    CmObject* window = hooks.getWindow(view);
    const bool wasDeferred = window && hooks.deferUpdates(window);
    scale_->setNotifying(true);
    relayout(false);
    deliverDeferred();
    // The first selected row wins over the one that was at the top of the view. With neither, the
    // scroll position stays as it is.
    if (selectedY >= 0 || foundY >= 0)
        scrollValue_->changeValue(int32_t(selectedY >= 0 ? selectedY : foundY));
    deliverDeferred();
    if (window)
        hooks.restoreUpdates(window, wasDeferred, true);
    return 1;
}

int32_t PTrackList::zoomTrackCount(CmObject* view, int32_t tracks, bool full)
{
    PTrackListHooks& hooks = PTrackList::hooks();
    int32_t top = 0, height = 0;
    if (!view || !hooks.getRowArea(view, top, height) || tracks <= 1)
        return -1;
    int32_t n = std::min(tracks, getEntryCount());
    const int32_t found = entryAtPixel(top);
    // Rows whose height cannot change lower the divisor, but only those up to the row at the
    // view's top, or all when no row is there. With 8 tracks asked and two such rows, n is 6.
    const size_t walked = found < 0 ? entries_.size() : size_t(found) + 1;
    for (size_t i = 0; i < walked; ++i)
        if (entries_[i]->getMinHeight() == entries_[i]->getMaxHeight())
            --n;
    // Also keeps the division below from a zero divisor.
    if (n <= 0)
        return -1;
    const double target = double(height) / double(n);
    double carry = 0.0;
    int64_t y = 0, selectedY = -1, foundY = -1;
    scale_->setNotifying(false);
    for (size_t i = 0; i < entries_.size(); ++i) {
        PTrackListEntry* entry = entries_[i];
        const bool fixed = entry->getMinHeight() == entry->getMaxHeight();
        if (!fixed)
            entry->setHeight(int32_t(target + carry));
        const int32_t h = entry->getHeight();
        if (selectedY < 0 && entry->isSelected())
            selectedY = y;
        if (int32_t(i) == found)
            foundY = y;
        // Carries the lost fraction, and whatever the entry's limits withheld, into the next row.
        // For 101 pixels and 2 rows the target is 50.5: the first row gets 50, the second 50.5 +
        // 0.5 = 51.
        if (!fixed)
            carry += target - h;
        y += h;
    }
    CmObject* window = hooks.getWindow(view);
    const bool wasDeferred = window && hooks.deferUpdates(window);
    scale_->setNotifying(true);
    relayout(false);
    deliverDeferred();
    if (full)
        scrollValue_->changeValue(0);
    else if (selectedY >= 0 || foundY >= 0)
        scrollValue_->changeValue(int32_t(selectedY >= 0 ? selectedY : foundY));
    deliverDeferred();
    if (window)
        hooks.restoreUpdates(window, wasDeferred, !wasDeferred);
    return 1;
}

int32_t PTrackList::zoomVertical(FMessage* message)
{
    PTrackListHooks& hooks = PTrackList::hooks();
    CmObject* view = message->getObject("View");
    int32_t visibleTop = 0, height = 0;
    if (!view || !hooks.getRowArea(view, visibleTop, height))
        return -1;
    // A message that already carries a snapshot restores it instead of zooming. Heights are
    // matched by row index, not by track.
    if (auto* snapshot = dynamic_cast<UScale*>(message->getObject("UndoObject"))) {
        // Rows added since the zoom keep their height: the snapshot has none for them.
        const int32_t rows = std::min(snapshot->getSizeCount(), getEntryCount());
        scale_->setNotifying(false);
        for (int32_t i = 0; i < rows; ++i)
            entries_[size_t(i)]->setHeight(snapshot->getEntrySize(i));
        scale_->setNotifying(true);
        relayout(false);
        deliverDeferred();
        scrollValue_->changeValue(snapshot->getDefaultSize());
        deliverDeferred();
        return 1;
    }
    const int32_t top = message->getInt("Top");
    const int32_t bottom = message->getInt("Bottom");
    if (top >= bottom || entries_.empty())
        return -1;
    auto* snapshot = new UScale(1.0, 0.0, 1.0);
    // The default size slot holds the scroll position from before the zoom; the restoring branch
    // reads it back from there.
    snapshot->setDefaultSize(scrollValue_->getValue());
    message->setObject("UndoObject", snapshot, 1);
    // The band is stretched to the view's height: 100 pixels of view over a band from 75 to 125
    // give factor 2. The test above keeps the divisor positive, and subtracting as doubles avoids
    // integer overflow.
    const double factor = double(height) / (double(bottom) - double(top));
    int64_t oldSum = 0, newSum = 0, position = 0;
    scale_->setNotifying(false);
    for (size_t i = 0; i < entries_.size(); ++i) {
        PTrackListEntry* entry = entries_[i];
        const int32_t h = entry->getHeight();
        // Must come before setHeight, since the snapshot needs the old height.
        snapshot->setRowSize(int32_t(i), h);
        oldSum += h;
        // Capped before the cast, because converting a double beyond the int32_t range is
        // undefined.
        entry->setHeight(int32_t(std::min(double(h) * factor, double(INT32_MAX))));
        const int32_t a = entry->getHeight();
        // Position example with factor 2, rows of 50 and top 75: at the second row oldSum is 100
        // and newSum 200, so position is 200 - 100 / 50 * 25 = 150. Using a / h instead of factor
        // keeps this right for a row stopped by its limits.
        newSum += a;
        // The first row reaching below the band's top fixes the position.
        if (position == 0 && top < oldSum && h > 0)
            position = newSum - int64_t(double(a) / double(h) * double(oldSum - top));
    }
    scale_->setNotifying(true);
    relayout(false);
    deliverDeferred();
    // Set only after the new layout is delivered, as position is in the new row coordinates. It is
    // 0 when the band starts below the last row.
    scrollValue_->changeValue(int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
    deliverDeferred();
    return 1;
}

} // namespace lumetra
