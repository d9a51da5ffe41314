/*
 * Builds a time table of a project's audio tracks in two walks over the track tree: the first
 * counts the columns and events, the second reads each track's heard pieces and merges them one at
 * a time into the sorted rows. The ends of short pieces are then taken out of the finished table
 * if that option is on. Changes of the project or the display domain do not touch the rows; they
 * set the dirty flag and notify the owner, who calls rebuild and then clearDirty. Cells point at
 * events without retaining them, so the rows are usable only while those events live.
 */
#include "project/window/PTrackSheet.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "platform/dialogs/Progress.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"

namespace lumetra {

// --- Rows --------------------------------------------------------------------------------

PTrackSheetRow::PTrackSheetRow(const CmStr& text, double time, int32_t columns)
    : text_(text), time_(time), cells_(size_t(std::max(columns, 0)))
{
}

// Growing the array may move the cells, so a reference from an earlier call must not be used after
// a call with a higher index.
TrackSheetCell& PTrackSheetRow::getCell(int32_t i)
{
    i = std::max(i, 0);
    if (size_t(i) >= cells_.size())
        cells_.resize(size_t(i) + 1);
    return cells_[size_t(i)];
}

// --- The sheet -----------------------------------------------------------------------------

namespace {

// Rows that print alike are one time; otherwise the times order them (the texts alone would
// put negative times backwards), the text on a tie.
int32_t compareRow(const PTrackSheetRow& row, double time, const CmStr& text)
{
    // The result is negative when the row sorts before the given time. Times 1.0001 and 1.0004
    // that both print as "1.000" compare as 0, although the seconds differ.
    const int32_t byText = std::strcmp(row.getTimeText().text(), text.text());
    if (byText == 0)
        return 0;
    if (row.getTime() != time)
        return row.getTime() < time ? -1 : 1;
    return byText < 0 ? -1 : 1;
}

// The watch while it lives, when there is a controller to show it.
class WatchCursor {
public:
    // The controller is looked up once and kept, so the cursor is reset on the same one that was
    // set; a null controller makes both steps do nothing.
    explicit WatchCursor(bool on) : controller_(on ? UController::getController() : nullptr)
    {
        if (controller_)
            controller_->setBusyCursor(true);
    }
    ~WatchCursor()
    {
        if (controller_)
            controller_->setBusyCursor(false);
    }
    // A copy would switch the busy cursor off a second time.
    WatchCursor(const WatchCursor&) = delete;
    WatchCursor& operator=(const WatchCursor&) = delete;

private:
    UController* controller_;
};

bool holds(const std::vector<MEvent*>& events, const MEvent* event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

// Without a domain source the sheet stays in seconds.
PTrackSheet::PTrackSheet(MRoot* root, TTimeValue* domainSource, CmObject* owner)
    : root_(root), domainSource_(domainSource), domain_(gSecondsDomain), owner_(owner)
{
    if (root_)
        root_->addDependent(this);
    if (domainSource_) {
        domainSource_->retain();
        domainSource_->addDependent(this);
        domain_ = domainSource_->getDomain();
    }
}

// Being a dependent is tied to the object, so the copy signs up with the root and the source
// itself and takes its own reference on the source. Its destructor undoes exactly these steps. The
// copied cells still point at the same events.
PTrackSheet::PTrackSheet(const PTrackSheet& other)
    : CmObject(other), root_(other.root_), domainSource_(other.domainSource_), domain_(other.domain_),
      columnCount_(other.columnCount_), owner_(other.owner_), minTime_(other.minTime_), flags_(other.flags_)
{
    rows_.reserve(other.rows_.size());
    for (const PTrackSheetRow* row : other.rows_)
        rows_.push_back(new PTrackSheetRow(*row));
    if (root_)
        root_->addDependent(this);
    if (domainSource_) {
        domainSource_->retain();
        domainSource_->addDependent(this);
    }
}

PTrackSheet::~PTrackSheet()
{
    if (root_)
        root_->removeDependent(this);
    if (domainSource_) {
        // The sheet leaves the dependents before giving up its reference, since the release may be
        // the last one and destroy the source.
        domainSource_->removeDependent(this);
        domainSource_->release();
    }
    clearRows();
}

void PTrackSheet::clearRows()
{
    for (PTrackSheetRow* row : rows_)
        row->release();
    rows_.clear();
}

PTrackSheetRow* PTrackSheet::getRow(int32_t index) const
{
    return index >= 0 && index < getRowCount() ? rows_[size_t(index)] : nullptr;
}

// The value is set up in seconds and then switched to the sheet's domain, so the text follows the
// display while the rows go on being ordered by seconds.
CmStr PTrackSheet::textOf(double seconds) const
{
    TTimeValue value(TTime(gSecondsDomain, seconds), true);
    value.setDomain(domain_);
    CmStr text;
    value.getText(text);
    return text;
}

// Walks the rows once, first placing the start and then, from that point on, the end. With column
// 0 playing from 0 to 4 and a piece of column 1 from 2 to 5, the rows 0 and 4 become 0, 2, 4 and
// 5: row 2 gets column 0 sounding and column 1 starting, row 4 gets column 1 sounding, and row 5
// its end. The rows must already be in compareRow's order.
void PTrackSheet::insert(MEvent* event, double length, double start, const CmStr& startText, double end,
                         const CmStr& endText, int32_t column)
{
    // A cell without an event reads as empty, so a piece of none would leave its start row
    // free for the next piece and mark the rows between as sounding nothing.
    if (!event)
        return;
    // The helpers below capture this flag by reference, so setting it switches them from the
    // start's time, text and state to the end's.
    bool placingEnd = false;
    auto makeRow = [&] {
        return new PTrackSheetRow(placingEnd ? endText : startText, placingEnd ? end : start, columnCount_);
    };
    auto mark = [&](PTrackSheetRow* row) {
        TrackSheetCell& cell = row->getCell(column);
        cell.event = event;
        cell.state = placingEnd ? SheetCellEnd : SheetCellStart;
    };
    // The other columns' pieces that go on through a new row, read from its neighbour.
    auto carry = [&](PTrackSheetRow* from, PTrackSheetRow* to, bool skipOwn, uint8_t unless) {
        for (int32_t c = 0; c < columnCount_; ++c) {
            const TrackSheetCell& cell = from->getCell(c);
            // The state to leave out depends on the neighbour's side: a piece that ends in the row
            // before does not reach the new row, and one that starts in the row after has not
            // begun there yet.
            if ((skipOwn && c == column) || !cell.event || cell.state == unless)
                continue;
            TrackSheetCell& copy = to->getCell(c);
            copy.event = cell.event;
            copy.state = SheetCellSounding;
        }
    };
    // The rows before the piece's start have nothing to change: the walk begins at the first
    // row that does not sort before it (the rows are kept in that order).
    size_t at = size_t(std::partition_point(rows_.begin(), rows_.end(), [&](const PTrackSheetRow* row) {
                           return compareRow(*row, start, startText) < 0;
                       }) -
                       rows_.begin());
    while (at < rows_.size()) {
        PTrackSheetRow* row = rows_[at];
        const int32_t order = compareRow(*row, placingEnd ? end : start, placingEnd ? endText : startText);
        TrackSheetCell& cell = row->getCell(column);
        if (order == 0) {
            // A row where the column's previous piece ends keeps that end. Pieces from 0 to 4 and
            // from 4 to 6 thus give two rows with the text of 4, the end first and the new start
            // after it.
            if (cell.event && cell.state == SheetCellEnd) {
                ++at;
                continue;
            }
            // Several rows of this text: a piece of the column goes after the last of them,
            // or it would come before (and overwrite) a piece that ends in a later one.
            if (cell.event && at + 1 < rows_.size() &&
                compareRow(*rows_[at + 1], placingEnd ? end : start, placingEnd ? endText : startText) == 0) {
                ++at;
                continue;
            }
            // The new row follows the existing one, so sounding and starting pieces of the other
            // columns carry on into it. If the cell is free, the row is shared and no row is
            // added.
            PTrackSheetRow* target = row;
            if (cell.event) {
                // Another piece of the column at this time: a row of its own after it.
                target = makeRow();
                carry(row, target, true, SheetCellEnd);
                mark(target);
                rows_.insert(rows_.begin() + std::ptrdiff_t(at) + 1, target);
                ++at;
            } else {
                mark(row);
            }
            if (placingEnd)
                return;
            target->getCell(column).length = length;
            placingEnd = true;
            // Moving past the start row keeps the end out of it: a piece whose start and end print
            // alike still gets two rows.
            ++at;
            continue;
        }
        // The walk has passed the place where the time belongs, so a new row goes in before this
        // one. Whatever sounds or ends in this row must already be sounding in the new one.
        if (order > 0) {
            PTrackSheetRow* added = makeRow();
            carry(row, added, false, SheetCellStart);
            mark(added);
            rows_.insert(rows_.begin() + std::ptrdiff_t(at), added);
            ++at; // still on the row after the new one
            if (placingEnd)
                return;
            added->getCell(column).length = length;
            placingEnd = true;
            continue;
        }
        // Rows between the start and the end show the piece going on.
        if (placingEnd) {
            cell.event = event;
            cell.state = SheetCellSounding;
        }
        ++at;
    }
    // No row follows, so no other piece can reach past this point and there is nothing to carry
    // over.
    PTrackSheetRow* last = makeRow();
    mark(last);
    rows_.push_back(last);
    if (placingEnd)
        return;
    last->getCell(column).length = length;
    auto* endRow = new PTrackSheetRow(endText, end, columnCount_);
    TrackSheetCell& ending = endRow->getCell(column);
    ending.event = event;
    ending.state = SheetCellEnd;
    rows_.push_back(endRow);
}

// With a shortest length of 1.0, column 0 playing from 0 to 8 and column 1 from 3 to 3.4, the row
// at 3.4 holds only an end of 0.4 seconds and a sounding cell, so it goes and the start at 3 is
// marked as having a hidden end. Had column 0 ended at 3.4 too, the row would stay. A piece of
// exactly the shortest length keeps its end.
void PTrackSheet::hideShortEventEnds()
{
    if (rows_.empty() || columnCount_ == 0 || !(flags_ & kHideShortEnds) || !(minTime_ > 0.0))
        return;
    // The row count is read anew on each pass, because rows after this one may be removed below.
    for (size_t r = 0; r + 1 < rows_.size(); ++r) {
        PTrackSheetRow* row = rows_[r];
        std::vector<MEvent*> shortOnes;
        for (int32_t c = 0; c < columnCount_; ++c) {
            const TrackSheetCell& cell = row->getCell(c);
            if (cell.event && cell.state == SheetCellStart && cell.length < minTime_)
                shortOnes.push_back(cell.event);
        }
        if (shortOnes.empty())
            continue;
        std::vector<MEvent*> pending = shortOnes;
        std::vector<size_t> doomed;
        for (size_t r2 = r + 1; r2 < rows_.size() && !pending.empty(); ++r2) {
            bool stays = false;
            for (int32_t c = 0; c < columnCount_; ++c) {
                TrackSheetCell& cell = rows_[r2]->getCell(c);
                if (!cell.event)
                    continue;
                if (!holds(shortOnes, cell.event)) {
                    // A start or an end of another piece needs this row for its time; a piece
                    // merely sounding does not.
                    stays = stays || cell.state != SheetCellSounding;
                    continue;
                }
                if (cell.state == SheetCellEnd)
                    pending.erase(std::find(pending.begin(), pending.end(), cell.event), pending.end());
                cell = TrackSheetCell{};
            }
            // Emptied, or only others sounding on: the row was there for the short pieces.
            if (!stays)
                doomed.push_back(r2);
        }
        for (int32_t c = 0; c < columnCount_; ++c)
            if (TrackSheetCell& cell = row->getCell(c); cell.event && holds(shortOnes, cell.event))
                cell.state = SheetCellStartHiddenEnd;
        // Removing from the back keeps the remaining indices right.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
            rows_[*it]->release();
            rows_.erase(rows_.begin() + std::ptrdiff_t(*it));
        }
    }
}

// Switching on can work on the rows as they stand, as it only takes ends away. Switching off needs
// a rebuild, since the removed rows and cells are stored nowhere.
bool PTrackSheet::setShortEventOption(bool on, double seconds)
{
    const bool current = (flags_ & kHideShortEnds) != 0;
    if (on != current) {
        flags_ = on ? uint16_t(flags_ | kHideShortEnds) : uint16_t(flags_ & ~kHideShortEnds);
        if (on) {
            minTime_ = seconds;
            WatchCursor watch(true);
            hideShortEventEnds();
        } else {
            // The hidden ends come back.
            rebuild();
        }
        return true;
    }
    // A changed threshold may bring ends back: going from 2.0 to 1.0 must show the end of a piece
    // of 1.5 seconds again, which only a rebuild can do.
    if (on && seconds != minTime_) {
        minTime_ = seconds;
        rebuild();
        return true;
    }
    return false;
}

// Adds to the caller's event count and returns the columns. Its walk must accept the same tracks
// as fillRows, or the column numbers given out there would not fit the count.
int32_t PTrackSheet::countTracks(const MContext& context, int32_t& events)
{
    MDataNode* node = context.getNode();
    int32_t columns = 0;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        // The first event that is not a track ends the walk of this level; those after it are not
        // looked at.
        if (!event || !event->isTrackEvent())
            break;
        if (event->isA("MAudioTrackEvent")) {
            ++columns;
            if (MDataNode* own = event->getNode())
                events += own->getEventCount();
            continue;
        }
        // A folder's audio tracks stand in its place; other tracks hold none.
        auto* inner = new MContext(context, event);
        columns += countTracks(*inner, events);
        inner->release();
    }
    return columns;
}

// Goes depth first, handing the next free column through the recursion: a folder with two audio
// tracks entered at column 1 fills 1 and 2 and returns 3 for the track after it.
int32_t PTrackSheet::fillRows(const MContext& context, int32_t column, bool progress, int32_t& done, int32_t total)
{
    MDataNode* node = context.getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (!event || !event->isTrackEvent())
            break;
        auto* inner = new MContext(context, event);
        if (event->isA("MAudioTrackEvent")) {
            // An event from 0 to 10 with a later one from 4 to 6 on top yields three pieces, 0 to
            // 4, 4 to 6 and 6 to 10, so one event can have several starts in its column.
            PTrackSheetEventSource source(inner);
            while (PEvent* piece = source.next()) {
                // A piece whose source is not an MEvent places nothing, yet it is released and
                // counted as done.
                auto* played = dynamic_cast<MEvent*>(piece->getSource());
                const double start = piece->getTime(), end = piece->getEnd();
                if (played)
                    insert(played, piece->getLength(), start, textOf(start), end, textOf(end), column);
                piece->release();
                ++done;
                if (progress)
                    dialogs::progressBackend().setFraction(total > 0 ? double(done) / double(total) : 1.0);
            }
            ++column;
        } else {
            column = fillRows(*inner, column, progress, done, total);
        }
        inner->release();
    }
    return column;
}

// Without a root this leaves an empty sheet of no columns. The building flag is set for the whole
// run, and the dirty flag is not changed.
void PTrackSheet::rebuild()
{
    flags_ |= kBuilding;
    clearRows();
    columnCount_ = 0;
    if (root_) {
        auto* context = new MContext(root_);
        int32_t events = 0;
        // The column count must be known before the first insert, which sizes new rows by it and
        // carries over only columns below it.
        columnCount_ = countTracks(*context, events);
        const bool progress = events > kWatchEvents;
        {
            WatchCursor watch(events > kQuietEvents && !progress);
            if (progress) {
                dialogs::ProgressRequest request;
                request.title = tr("Track Sheet");
                dialogs::progressBackend().begin(request);
                dialogs::progressBackend().setText(tr("Constructing Track Sheet"));
                dialogs::progressBackend().setFraction(0.0);
            }
            int32_t done = 0;
            fillRows(*context, 0, progress, done, events);
            hideShortEventEnds();
            if (progress)
                dialogs::progressBackend().end();
        }
        context->release();
    }
    flags_ &= uint16_t(~kBuilding);
}

void PTrackSheet::markDirty()
{
    flags_ |= kDirty;
    if (owner_)
        owner_->update(this, 1);
}

void PTrackSheet::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // The sheet hears the root and the domain source through the same call and tells them apart by
    // the sender's pointer.
    if (sender == root_) {
        // A project being recorded into leaves the sheet as it is until the take is done.
        if (root_->canResize())
            markDirty();
        return;
    }
    if (sender == domainSource_) {
        const TTimeDomain domain = domainSource_->getDomain();
        if (!domain.isSameDomain(domain_)) {
            // The new domain is stored before the owner is told, so an owner that rebuilds from
            // within the notice gets the new texts. The rows have to be made anew, as times that
            // print alike in one domain may differ in another.
            domain_ = domain;
            markDirty();
        }
        return;
    }
    CmObject::update(sender, hint);
}

// --- One track's pieces ----------------------------------------------------------------------

PTrackSheetEventSource::PTrackSheetEventSource(MContext* trackContext)
    : PLayeredSegmentReader(this), context_(trackContext)
{
    if (context_)
        context_->retain();
}

PTrackSheetEventSource::~PTrackSheetEventSource()
{
    if (context_)
        context_->release();
}

// A null previous restarts the reading at the track's first event; otherwise only the stored index
// decides what comes next, so one source serves one reading at a time.
PRankedSegment* PTrackSheetEventSource::nextAfter(PRankedSegment* previous)
{
    if (!previous)
        next_ = 0;
    MDataNode* node = context_ ? context_->getNode() : nullptr;
    if (!node || next_ >= node->getEventCount())
        return nullptr;
    MEvent* event = node->getEvent(next_);
    auto* segment = new PRankedSegment;
    // Event times are relative to their track, while the sheet compares tracks with each other, so
    // both ends are converted to global time.
    segment->setTime(context_->eventStartToGlobal(event));
    segment->setEnd(context_->eventEndToGlobal(event));
    segment->setSource(event);
    // The later event of the track plays where two overlap.
    segment->setRank(next_);
    ++next_;
    return segment;
}

// The source passed on here is what fillRows casts back to the event for the cell.
PEvent* PTrackSheetEventSource::createSegment(PRankedSegment* segment)
{
    auto* piece = new PEvent;
    piece->setSource(segment->getSource());
    return piece;
}

// Both classes can be built without arguments, which their registered factory functions need.
void registerTrackSheetClasses()
{
    registerClass<PTrackSheet>(CmObject::classRecord(), &createDefaultInstance<PTrackSheet>);
    registerClass<PTrackSheetRow>(CmObject::classRecord(), &createDefaultInstance<PTrackSheetRow>);
}

} // namespace lumetra
