/*
 * Shows a tempo track as a curve with a handle per event, and turns clicks, drags and bound
 * control values into tempo changes. Rows and BPM convert through tempoToRow and tempoAtRow,
 * columns and ticks through tickToPixel and pixelToTicks, so drawing, hit tests and edits share
 * one mapping. findObjectAt picks what a press does; for the draw tool manipulate then runs the
 * gesture step by step, keeping its progress in the shared DrawState. Control values are written
 * by refreshValues and read back in update, with refreshing_ keeping the two from answering each
 * other. In rehearsal mode, which isOff reports, one fixed tempo stands in for the curve.
 */
#include "editors/mastertrack/PTempoViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "editors/eventframework/MEventImageScheme.h"
#include "editors/mastertrack/PTempoScale.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MTempoCommand.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {


// The one drawing gesture there can be at a time, shared by every tempo viewer.
struct DrawState {
    // Column of the previous step. The next step clears removable events between it and the new
    // column, so a fast stroke leaves no old events in the columns the mouse skipped.
    int32_t lastColumn = 0;
    // Column from which the spacing between drawn events is measured. It stays put while the last
    // event is merely being replaced, so that several small moves add up to one spacing.
    int32_t anchorColumn = 0;
    MTempoEvent* lastInserted = nullptr; // held by the macro's insert command
    // Set from the press until the gesture ends, and null otherwise; drawStep does nothing without
    // it. Its commands have already been executed when they are added.
    MMacroCommand* macro = nullptr;
};

// A function-local static is built on the first call, so it does not depend on the order in which
// other globals are initialised.
DrawState& drawState()
{
    static DrawState state;
    return state;
}

// The draw tool's label: the time and the tempo under the pen.
class TempoDrawFeedback : public GFeedbackTextProvider {
public:
    bool getText(GViewer* view, const UPoint& point, CmStr& text) override
    {
        auto* viewer = dynamic_cast<PTempoViewer*>(view);
        // There is no drag pack while drawing, hence the null; a view of another class gives no
        // label.
        return viewer && viewer->getTempoDragText(point, nullptr, text);
    }
};

} // namespace

PTempoViewer::PTempoViewer() { init(nullptr); }

PTempoViewer::PTempoViewer(const URect& frame, MEditContext* context)
    : MEventViewer(frame, context, nullptr)
{
    init(context);
}

// Shared by both ordinary constructors. Without a context or root the track stays null, which the
// rest of the class accepts as an empty viewer. With a track, the viewer keeps a reference and
// becomes a dependent of its node, so that changes to the node arrive in update; the destructor
// undoes both.
void PTempoViewer::init(MEditContext* context)
{
    setMinGridLevel(1);
    setViewerFlag(kViewerFlags, true);
    setOptions(kViewerOptions);
    MRoot* root = context ? context->getRoot() : nullptr;
    track_ = root ? root->getTempoTrack() : nullptr;
    if (track_) {
        static_cast<MEvent*>(track_)->retain();
        if (MDataNode* node = track_->getNode())
            node->addDependent(this);
    }
}

// The copied pointers need references of their own, because each viewer's destructor releases what
// it holds. The copy is also registered with the track node in its own right, but it does not take
// over the ownership of the values, which stays with the viewer that bound them.
PTempoViewer::PTempoViewer(const PTempoViewer& other)
    : MEventViewer(other), mouseBPM_(other.mouseBPM_), tempoKind_(other.tempoKind_),
      newTempoKind_(other.newTempoKind_), tempo_(other.tempo_), tempoScale_(other.tempoScale_), track_(other.track_)
{
    for (UValue* value : std::initializer_list<UValue*>{mouseBPM_, tempoKind_, newTempoKind_, tempo_})
        if (value)
            value->retain();
    if (track_) {
        static_cast<MEvent*>(track_)->retain();
        if (MDataNode* node = track_->getNode())
            node->addDependent(this);
    }
}

PTempoViewer::~PTempoViewer()
{
    auto drop = [this](UValue*& value) {
        if (!value)
            return;
        // Ownership is given up only if this viewer has it: a copy shares the values without
        // owning them, and must not cut off the viewer that still does. It comes before the
        // release, so that a value living on elsewhere does not keep a pointer to a destroyed
        // owner.
        if (value->getOwner() == this)
            value->setOwner(nullptr, 0);
        value->release();
        value = nullptr;
    };
    // The array holds copies of the pointers, so drop clears the array slots and not the members;
    // those are set to null separately below.
    UValue* values[] = {mouseBPM_, tempoKind_, newTempoKind_, tempo_};
    for (UValue*& value : values)
        drop(value);
    mouseBPM_ = nullptr;
    tempoKind_ = newTempoKind_ = nullptr;
    tempo_ = nullptr;
    if (track_) {
        if (MDataNode* node = track_->getNode())
            node->removeDependent(this);
        static_cast<MEvent*>(track_)->release();
        track_ = nullptr;
    }
}

// --- Vertical mapping -------------------------------------------------------------------------

int32_t PTempoViewer::tempoToRow(double bpm, int32_t height)
{
    // Linear, with 300 BPM at row 0 and 0 BPM at the row equal to the height. At a height of 600,
    // 150 BPM gives 600 - 0.5 * 600 = row 300. Tempos above 300 give negative rows, and the cast
    // cuts fractions towards zero.
    return int32_t(double(height) - (bpm / kTopTempo) * double(height));
}

// The inverse of tempoToRow, rounded to a step that suits the zoom, so that a tall view offers
// fractions of a BPM and a low one round numbers. The result is at least 1, also for rows below
// the view; rows above it give more than 300.
double PTempoViewer::tempoAtRow(int32_t y, int32_t height)
{
    // A view without height shows no tempo: the lowest one stands for every row.
    if (height <= 0)
        return 1.0;
    const double h = height;
    const double b = double(kTopTempo) * (h - double(y)) / h;
    if (b < 1.0)
        return 1.0;
    // Pixels per BPM. Above 4, fine is the number of parts a BPM is divided into; at 4 or less it
    // stays 0 and whole steps of 1, 5, 10 or 30 BPM are used.
    const double p = h / kTopTempo;
    int32_t fine = 0;
    if (p > 100)
        fine = 100;
    else if (p > 50)
        fine = 50;
    else if (p > 20)
        fine = 20;
    else if (p > 10)
        fine = 10;
    else if (p > 4)
        fine = 4;
    double result = 0.0;
    if (fine) {
        // Adding half a part before cutting rounds to the nearest one. At a height of 3000, p is
        // 10 and fine is 4: row 1798 stands for 120.2, trunc(4 * 120.325) is 481, and the result
        // is 120.25.
        result = std::trunc(fine * (b + 0.5 / fine)) / fine;
    } else {
        const double q = 1.0 / p;
        // q is the BPM covered by one pixel, and the step is chosen to suit it. At a height of
        // 150, q is 2 and the step 5: row 91 stands for 118, (118 + 2.5) / 5 is cut to 24, and the
        // result is 120.
        const double s = q < 1 ? 1.0 : q < 5 ? 5.0 : q < 10 ? 10.0 : 30.0;
        result = std::trunc((b + s / 2) / s) * s;
    }
    // Coarse steps round the lowest rows down to 0 BPM, which no tempo event can hold.
    return std::max(1.0, result);
}

double PTempoViewer::tempoAtRow(int32_t y) const { return tempoAtRow(y, getHeight()); }

bool PTempoViewer::yToKey(int32_t y, int32_t& key) const
{
    // Keys are hundredths of a BPM, rounded to the nearest: 120.25 BPM becomes 12025. keyToY and
    // getEventRect divide by 100 again, so all three must keep the same factor.
    key = int32_t(tempoAtRow(y) * 100.0 + 0.5);
    return true;
}

bool PTempoViewer::keyToY(int32_t key, int32_t& y) const
{
    y = tempoToRow(key / 100.0, getHeight());
    return true;
}

// --- The track ----------------------------------------------------------------------------------

MTempoTrackEvent* PTempoViewer::getTempoTrack() const { return track_; }

// Null without a track. Callers test this before making commands, or reach it only after finding
// an event in the track.
MTempoTrackNode* PTempoViewer::getDataNode() const { return track_ ? track_->getTempoNode() : nullptr; }

// Taken from the first edit context, so it is null for a viewer without contexts. The tick and
// pixel conversions then answer 0.
MRoot* PTempoViewer::getRoot() const
{
    MEditContext* context = countContexts() > 0 ? contextAt(0) : nullptr;
    return context ? context->getRoot() : nullptr;
}

// True implies that track_ is set, which is why code behind a true answer uses track_ without
// testing it again.
bool PTempoViewer::isOff() const { return track_ && track_->getRehearsalMode(); }

// Fills the list with a snapshot in track order, skipping events of other types. The reader is
// released before returning, so callers can remove events from the track while they walk the list;
// after such a change they must call this again. Without a track node the list is empty.
void PTempoViewer::tempoEvents(std::vector<MTempoEvent*>& list) const
{
    list.clear();
    MTempoTrackNode* node = getDataNode();
    MAccessor* reader = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!reader)
        return;
    reader->first();
    while (MEvent* event = reader->next())
        if (auto* tempo = dynamic_cast<MTempoEvent*>(event))
            list.push_back(tempo);
    reader->release();
}

// Goes through a musical time built from the tempo and signature maps, so the column follows the
// time scale's display, whichever domain it uses. Without a root the answer is 0.
int32_t PTempoViewer::tickToPixel(double ticks) const
{
    int32_t x = 0;
    MRoot* root = getRoot();
    if (root)
        timeToPixel(TTime(root->getTempoMap(), root->getSignatureMap(), ticks), x);
    return x;
}

// The inverse of tickToPixel, rounded to a whole tick and held at 0 or later. It also gives 0 when
// the column cannot be converted, so 0 does not prove that the column lies at the start.
double PTempoViewer::pixelToTicks(int32_t x) const
{
    MRoot* root = getRoot();
    if (!root)
        return 0.0;
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    TTime time(musical, 0.0);
    if (!pixelToTime(x, time))
        return 0.0;
    return std::max(0.0, std::round(time.convertInto(musical)));
}

// The rectangle is centred on the event's point on the curve, and drawEvent finds that point again
// by averaging the edges; the margins must therefore stay equal on opposite sides. A display can
// replace start and key, which gives a place for the event without changing it. Events that are
// not tempo events have no rectangle.
bool PTempoViewer::getEventRect(MEvent* event, MEditContext*, URect& rect, const MEventDisplay* display)
{
    auto* tempo = dynamic_cast<MTempoEvent*>(event);
    if (!tempo)
        return false;
    const double start = display && display->start ? *display->start : tempo->getStart();
    const double bpm = display && display->key ? *display->key / 100.0 : tempo->getTempo();
    const int32_t x = tickToPixel(start);
    const int32_t y = tempoToRow(bpm, getHeight());
    rect = URect(x - kHandle, y - kHandle, x + kHandle, y + kHandle);
    return true;
}

// --- Drawing ------------------------------------------------------------------------------------

bool PTempoViewer::drawGrid(UDrawDevice& port, const URect& area)
{
    // The time grid shows whatever the program-wide switch says.
    if (PTimeScale* scale = getTimeScale())
        scale->drawGrid(port, area, 1);
    return true;
}

void PTempoViewer::drawBackdropHook(UDrawDevice& port, const URect& r)
{
    const int32_t h = getHeight();
    PTempoScale* scale = tempoScale_ ? tempoScale_->getTempoScale() : nullptr;
    // The ruler's step keeps the lines level with its ticks. The lower bound of 1 protects the
    // division below.
    const int32_t s = std::max(1, scale ? scale->getStep() : kDefaultGridStep);
    const int32_t n = kTopTempo / s;
    for (int32_t i = 1; i < n; ++i) {
        // The product is formed in 64 bits so that a tall, zoomed view cannot overflow it. With a
        // step of 5, n is 60, and at a height of 600 the lines lie 10 rows apart.
        const int32_t y = int32_t((int64_t(h) * i) / n);
        if (y < r.top || y > r.bottom)
            continue;
        // Line i stands for 300 - s * i BPM, and as 300 is a multiple of 10, testing s * i is
        // enough. With a step of 5, i = 1 is 295 and gets the fine colour, i = 2 is 290 and gets
        // the main one.
        port.setPen(UPen((s * i) % 10 == 0 ? kGridColor : kFineGridColor));
        port.moveTo(UPoint(r.left, y));
        port.lineTo(UPoint(r.right, y));
    }
}

// When shown comes back true a selection exists, so the caller can use it without a null test.
const UColor& PTempoViewer::selectionColorIfShown(bool& shown)
{
    GSelection* selection = peekSelection();
    shown = selection && hasViewerFlag(kSelectionShown);
    return getSelectionColor();
}

void PTempoViewer::drawEvents(UDrawDevice& port, const URect& area)
{
    GSelection* selection = peekSelection();
    if (selection && (selection->getFlags() & 0x1))
        refreshValues();
    MEventViewer::drawEvents(port, area);
    // The fixed tempo's line is drawn after the events, so it lies on top of the greyed curve
    // across the whole area.
    if (isOff() && getHeight() > 0) {
        const int32_t y = tempoToRow(track_->getRehearsalTempo(), getHeight());
        UPen pen(kFixedTempoColor);
        pen.width = 2;
        port.setPen(pen);
        port.moveTo(UPoint(area.left, y));
        port.lineTo(UPoint(area.right, y));
    }
}

// Draws the stretch of curve from this event to the next, and then this event's handle. The shape
// comes from the next event's kind, since a kind tells how the curve arrives at its event. After
// the last event the line runs level to the right edge of the visible area.
void PTempoViewer::drawEvent(MEvent* event, MEditContext*, UDrawDevice& port, const URect& eventRect,
                             const URect& drawRect, const URect& visibleRect, const MEventDisplay*)
{
    auto* tempo = dynamic_cast<MTempoEvent*>(event);
    const int32_t h = getHeight();
    if (!tempo || h <= 0)
        return;
    const int32_t x = (eventRect.left + eventRect.right) / 2;
    const int32_t y = (eventRect.top + eventRect.bottom) / 2;
    auto* next = dynamic_cast<MTempoEvent*>(tempo->nextEvent());
    const int32_t e = (next ? tickToPixel(next->getStart()) : visibleRect.right) + 1;
    const int32_t kind = next ? next->getType() : MTempoEvent::kJump;
    bool shown = false;
    const UColor& selected = selectionColorIfShown(shown);
    GSelection* selection = peekSelection();
    const bool thisSelected = shown && selection->contains(tempo);
    UPen pen(kind == MTempoEvent::kRamp ? kRampColor : kJumpColor);
    // A stretch takes the selection colour when the events at both its ends are selected, matching
    // what a press on the curve selects. In rehearsal mode the off colour wins over everything.
    if (isOff())
        pen = UPen(kOffColor);
    else if (thisSelected && next && selection->contains(next))
        pen = UPen(selected);
    pen.width = 2;
    port.setPen(pen);
    const int32_t nextY = next ? tempoToRow(next->getTempo(), h) : y;
    if (kind == MTempoEvent::kJump || !next) {
        port.moveTo(UPoint(x, y));
        port.lineTo(UPoint(e, y));
        if (next)
            port.lineTo(UPoint(e, nextY));
    } else {
        port.moveTo(UPoint(x, y));
        PTimeScale* scale = getTimeScale();
        // Where columns are proportional to ticks a ramp is a straight line, and its two ends are
        // enough.
        if (!scale || scale->isBarsBeatsLinear()) {
            port.lineTo(UPoint(e, nextY));
        } else {
            // Linear in time, a ramp in ticks bends: one row per column, only where it shows.
            const int32_t from = std::max(x, drawRect.left);
            const int32_t to = std::min(e, drawRect.right);
            MRoot* root = getRoot();
            const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
            for (int32_t column = from; column <= to; ++column) {
                TTime time(musical, 0.0);
                pixelToTime(column, time);
                const int32_t row = tempoToRow(track_->getTempoAtTicks(time.convertInto(musical)), h);
                // If the ramp starts left of the drawn area, the pen must jump to the first
                // visible column, or a stray line would run there from the event's point. If it
                // starts inside, the pen already stands at that point and simply goes on.
                if (column == from && from > x)
                    port.moveTo(UPoint(column, row));
                else
                    port.lineTo(UPoint(column, row));
            }
        }
    }
    // In rehearsal mode the handles are left out, as the events cannot be edited then.
    if (isOff())
        return;
    port.setBrush(UBrush(thisSelected ? selected : UColor(kHandleColor)));
    port.fillRect(eventRect);
    MEventImageScheme::getScheme().drawBevel(port, eventRect);
}

// --- Values -------------------------------------------------------------------------------------

void PTempoViewer::setController(GEditUnitController* unit)
{
    MEventViewer::setController(unit);
    bindValues(unit);
}

// Takes effect once: a later call finds mouseBPM_ or tempo_ set and leaves, so no value is
// retained twice. Values the unit does not have, or has with another type, stay null, and the
// users of each one test for that.
void PTempoViewer::bindValues(GEditUnitController* unit)
{
    if (!unit || mouseBPM_ || tempo_)
        return;
    auto bind = [this](UValue* value, int32_t tag) {
        if (!value)
            return;
        value->retain();
        // A user's change reaches the owner; the viewer's own settings do not come back.
        if (tag)
            value->setOwner(this, tag);
    };
    mouseBPM_ = dynamic_cast<UIntValue*>(unit->getValue("mouseBPM"));
    // Tag 0 leaves the owner alone: the viewer writes this value but does not act on changes to
    // it.
    bind(mouseBPM_, 0);
    tempoKind_ = dynamic_cast<UStringListValue*>(unit->getValue("tempoKind"));
    bind(tempoKind_, kTempoKindTag);
    newTempoKind_ = dynamic_cast<UStringListValue*>(unit->getValue("newTempoKind"));
    bind(newTempoKind_, kNewTempoKindTag);
    tempo_ = dynamic_cast<UFloatValue*>(unit->getValue("tempo"));
    bind(tempo_, kTempoTag);
    if (tempo_)
        tempo_->setEnabled(false);
    refreshValues();
}

// Gives the selected events, latest first, if they are two or more neighbours without a gap, and
// otherwise an empty list. It finds the last selected event and walks back as many events as the
// selection counts. With events 0 to 5 and 2, 3 and 4 selected, the run is 4, 3, 2; with 1, 3 and
// 4 selected the walk meets 2 and the run is emptied.
void PTempoViewer::selectedRun(std::vector<MTempoEvent*>& run)
{
    run.clear();
    GSelection* selection = peekSelection();
    if (!selection || selection->getKind() != GSelection::kKindList || !hasViewerFlag(kSelectionShown))
        return;
    const int32_t size = selection->getCount();
    if (size < 2)
        return;
    std::vector<MTempoEvent*> events;
    tempoEvents(events);
    int32_t latest = -1;
    for (int32_t i = int32_t(events.size()) - 1; i >= 0; --i)
        if (selection->contains(events[size_t(i)])) {
            latest = i;
            break;
        }
    // Fewer events up to the latest one than the selection counts means that it holds something
    // besides tempo events. Leaving here also keeps the walk below from going under index 0, and
    // covers the case where no event was found.
    if (latest + 1 < size)
        return;
    for (int32_t i = latest; i > latest - size; --i) {
        if (!selection->contains(events[size_t(i)])) {
            run.clear();
            return;
        }
        run.push_back(events[size_t(i)]);
    }
}

// Brings tempo_ and tempoKind_ in line with the track and selection. The tempo can be edited in
// rehearsal mode or with exactly one event selected, the kind with an unbroken run. While
// refreshing_ is set, update ignores both values, so showing a tempo is not taken for a user's
// edit; each way out after setting it must clear it again.
void PTempoViewer::refreshValues()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    if (isOff()) {
        if (tempo_) {
            tempo_->setEnabled(true);
            tempo_->setFloatValue(track_->getRehearsalTempo());
        }
        if (tempoKind_)
            tempoKind_->setEnabled(false);
        refreshing_ = false;
        return;
    }
    GSelection* selection = peekSelection();
    const bool list = selection && selection->getKind() == GSelection::kKindList && hasViewerFlag(kSelectionShown);
    if (tempo_) {
        MTempoEvent* one = nullptr;
        if (list && selection->getCount() == 1) {
            std::vector<MTempoEvent*> events;
            tempoEvents(events);
            for (MTempoEvent* event : events)
                if (selection->contains(event))
                    one = event;
        }
        tempo_->setEnabled(one != nullptr);
        if (one)
            tempo_->setFloatValue(one->getTempo());
    }
    if (tempoKind_) {
        std::vector<MTempoEvent*> run;
        selectedRun(run);
        tempoKind_->setEnabled(!run.empty());
        // The front of the run is its latest event, and its kind shapes the last stretch. A run of
        // mixed kinds is shown by that one alone.
        if (!run.empty())
            tempoKind_->setValue(run.front()->getType());
    }
    refreshing_ = false;
}

// Changes the kind within the selected run as one command, and makes it the kind for new events
// too. Without a run the second part still happens.
void PTempoViewer::setKinds(int32_t kind)
{
    std::vector<MTempoEvent*> run;
    selectedRun(run);
    MTempoTrackNode* node = getDataNode();
    if (run.size() >= 2 && node) {
        auto* macro = new MMacroCommand();
        // The kind of an event tells how the curve arrives at it: the earliest of the run
        // keeps its own.
        for (size_t i = 0; i + 1 < run.size(); ++i)
            if (run[i]->getType() != kind)
                macro->addCommand(new MTempoTypeCommand(run[i], node, kind));
        static UTranslatedString kindText{"Set Tempo Kind"};
        if (macro->getCommandCount() > 0)
            macro->perform(kindText.getText(), getRoot());
        macro->release();
    }
    if (newTempoKind_)
        newTempoKind_->setValue(kind);
}

void PTempoViewer::update(CmObject* sender, int32_t hint)
{
    // A null sender has to leave first: it would compare equal to any value member that is null,
    // and the branch below would then use that member.
    if (!sender) {
        MEventViewer::update(sender, hint);
        return;
    }
    const bool fromTrack = track_ && (sender == track_->getNode() || sender == static_cast<CmObject*>(static_cast<MEvent*>(track_)));
    if (fromTrack) {
        GSelection* selection = peekSelection();
        if (!isOff() && selection && selection->getKind() == GSelection::kKindList)
            selection->update(this, 1);
        if (isInWindow())
            invalidateAll();
        return;
    }
    if (sender == tempoKind_) {
        if (refreshing_)
            return;
        // Without a run this only chooses the kind of the next inserted events.
        const int32_t kind = tempoKind_->getValue();
        if (!isOff() && (kind == 0 || kind == 1))
            setKinds(kind);
        return;
    }
    if (sender == tempo_) {
        if (refreshing_)
            return;
        const float bpm = tempo_->getFloatValue();
        if (isOff()) {
            track_->setRehearsalTempo(bpm);
            if (isInWindow())
            invalidateAll();
            return;
        }
        GSelection* selection = peekSelection();
        if (!selection || selection->getKind() != GSelection::kKindList || selection->getCount() != 1)
            return;
        std::vector<MTempoEvent*> events;
        tempoEvents(events);
        for (MTempoEvent* event : events)
            if (selection->contains(event)) {
                // The tempo goes through a command here, unlike the rehearsal tempo above, which
                // is set on the track directly.
                auto* command = new MSetTempoCommand(event, getDataNode(), bpm);
                static UTranslatedString setText{"Set Tempo"};
                command->perform(setText.getText(), getRoot());
                command->release();
                break;
            }
        return;
    }
    // These two need no reaction: newTempoKind_ is read when an event is inserted, and mouseBPM_
    // is just a display.
    if (sender == newTempoKind_ || sender == mouseBPM_)
        return;
    if (sender == getObserved() && sender->isA("UScale")) {
        relayout(static_cast<UScale*>(sender)->getZoom());
        return;
    }
    MEventViewer::update(sender, hint);
}

// relayout clears kResizeNotify around its own resizing, so this branch runs for size changes from
// elsewhere and does not call back into relayout.
void PTempoViewer::onResized(const URect& oldBounds)
{
    if (getFlags() & kResizeNotify) {
        CmObject* observed = getObserved();
        if (observed && observed->isA("UScale"))
            relayout(static_cast<UScale*>(observed)->getZoom());
    }
    MEventViewer::onResized(oldBounds);
}

// Makes the viewer and its ruler as high as the scroll view times the zoom: 400 rows at a zoom of
// 2.5 give 1000. If the viewer already has that height, just the ruler is brought into line.
// Nothing happens outside a scroll view or while no part is visible.
void PTempoViewer::relayout(double zoom)
{
    auto* scroll = dynamic_cast<UScrollView*>(getScrollView());
    URect visible;
    if (!scroll || !getVisibleRect(visible))
        return;
    const int32_t height = int32_t(double(scroll->getHeight()) * zoom);
    PTempoScale* ruler = tempoScale_ ? tempoScale_->getTempoScale() : nullptr;
    if (height == getHeight()) {
        if (ruler && ruler->getHeight() != height) {
            resizeKeepingTop(ruler, height);
            ruler->invalidateAll();
        }
        return;
    }
    // The same tempo stays in the middle of the view: keep the normalised position, or the
    // middle while there was nothing to scroll.
    UValue* position = scroll->getVScrollValue();
    float normalised = position ? position->getNormalized() : 0.0f;
    if (position && normalised == 0.0f && position->getMax() <= position->getMin())
        normalised = 0.5f;
    UWindow* window = getWindow();
    // The earlier state is remembered and put back, so that a caller who has already deferred the
    // window's updates keeps them deferred, and the update below runs only if nobody else is
    // holding it back.
    const bool wasDeferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    // The viewer's own resize handling would lay it out a second time.
    const bool notify = (getFlags() & kResizeNotify) != 0;
    setFlag(kResizeNotify, false);
    resizeKeepingTop(this, height);
    setFlag(kResizeNotify, notify);
    if (ruler && ruler->getHeight() != height)
        resizeKeepingTop(ruler, height);
    if (isInWindow()) {
        invalidateAll();
        if (ruler)
            ruler->invalidateAll();
    }
    // Set after the resizing, because the range that the normalised position refers to has changed
    // with the new height.
    if (position)
        position->setNormalized(normalised);
    FDependencies::getTable().flushDeferred(nullptr);
    if (window) {
        window->setUpdateDeferred(wasDeferred);
        if (!wasDeferred)
            window->handleUpdateEvent();
    }
}

void PTempoViewer::resizeKeepingTop(UView* view, int32_t height)
{
    URect f = view->getFrame();
    f.bottom = f.top + height;
    // Through the parent, so that a scroll view's bars follow.
    if (UView* parent = view->getParent())
        parent->setChildFrame(view, f, true);
    else
        view->setFrame(f, true);
}

// --- The mouse ----------------------------------------------------------------------------------

void PTempoViewer::updateMouseTempo(const UPoint& where)
{
    if (!mouseBPM_)
        return;
    mouseBPM_->setEnabled(true);
    // Cut to whole BPM, so 120.75 shows as 120, while the drag label shows two decimals.
    mouseBPM_->setValue(int32_t(tempoAtRow(where.y)));
}

bool PTempoViewer::onMouseMove(const UPoint& where)
{
    const bool handled = MEventViewer::onMouseMove(where);
    updateMouseTempo(where);
    return handled;
}

bool PTempoViewer::onMouseLeave(const UPoint& where)
{
    const bool handled = MEventViewer::onMouseLeave(where);
    if (mouseBPM_)
        mouseBPM_->setEnabled(false);
    return handled;
}

void PTempoViewer::clickToLocate(GManipulator* manipulator, const UPoint& where)
{
    MEventViewer::clickToLocate(manipulator, where);
    updateMouseTempo(where);
}

// Extends the inherited label with the tempo of the row, for example " / 120.25 bpm". If the base
// class has no text, neither the label nor the mouse tempo changes. Both the draw tool's feedback
// and drop feedback come through here.
bool PTempoViewer::getTempoDragText(const UPoint& where, UDragPack* drag, CmStr& text)
{
    CmStr base;
    if (!getDragText(where, drag, base))
        return false;
    updateMouseTempo(where);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " / %.2lf bpm", tempoAtRow(where.y));
    text = base;
    text += buffer;
    return true;
}

bool PTempoViewer::getDropText(const UPoint& where, CmObject* drag, CmStr& text)
{
    if (drag && drag->isA("UDragPack"))
        return getTempoDragText(where, static_cast<UDragPack*>(drag), text);
    return MEventViewer::getDropText(where, drag, text);
}

// --- Snapping -----------------------------------------------------------------------------------

bool PTempoViewer::snapPoint(UPoint& point, CmObject* source)
{
    if (isOff())
        return true;
    if (source && source->isA("UDragPack")) {
        std::vector<MTempoEvent*> events;
        tempoEvents(events);
        GSelection* selection = peekSelection();
        // A dragged selection that holds the first event is pinned to column 0 wherever the mouse
        // goes; its row is left free.
        if (!events.empty() && selection && selection->contains(events.front())) {
            point.x = 0;
            return true;
        }
    }
    if (point.x < 0)
        point.x = 0;
    if (isSnapOn()) {
        TTime time;
        if (pixelToTime(point.x, time) && snapTime(time, point.y, source, 0))
            timeToPixel(time, point.x);
    }
    return true;
}

// Moves a time to the scale's own grid, or to the nearest bar when the display is musical. False
// means that the time was left alone because snapping is off, rehearsal mode is on, or there is no
// scale or root.
bool PTempoViewer::snapTime(TTime& time, int32_t, CmObject*, int32_t direction)
{
    if (isOff() || !isSnapOn())
        return false;
    PTimeScale* scale = getTimeScale();
    MRoot* root = getRoot();
    if (!scale || !root)
        return false;
    if (!scale->getDisplayDomain().isMusical())
        return scale->snapTime(time, direction, true) || true;
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    // The calculation is done in ticks, but the time goes back in the domain it came in, so
    // callers can use it as before.
    const TTimeDomain original = time.getDomain();
    time = TTime(musical, nearestBarStart(time.convertInto(musical)));
    time.setDomain(original);
    return true;
}

double PTempoViewer::nearestBarStart(double ticks) const
{
    MRoot* root = getRoot();
    // The signature in force decides the bar: half a bar or more goes to the next one.
    double start = 0.0;
    int32_t numerator = 4, denominator = 4;
    if (MSignatureTrackEvent* signatures = root ? root->getSignatureTrack() : nullptr)
        if (MSignatureTrackNode* node = signatures->getSignatureNode())
            if (MAccessor* reader = node->createAccessor(MAccessor::kRead)) {
                reader->first();
                while (MEvent* event = reader->next()) {
                    auto* signature = dynamic_cast<MTimeSignatureEvent*>(event);
                    if (!signature || signature->getPosition() > ticks)
                        break;
                    start = signature->getPosition();
                    numerator = signature->getNumerator();
                    denominator = signature->getDenominator();
                }
                reader->release();
            }
    // A 4/4 bar has 1920 ticks, and 3/4 and 6/8 have 1440 each. The lower bounds keep both
    // divisions from meeting zero.
    const double bar = std::max(1.0, double(numerator) * 1920.0 / std::max(1, denominator));
    // Bars are counted from the signature's own start. With 3/4 from tick 3840, tick 4600 is 0.53
    // bars in; adding 0.5 and flooring gives 1, so the answer is 5280. Tick 4500 is 0.46 bars in
    // and goes back to 3840.
    const double bars = std::floor((ticks - start) / bar + 0.5);
    return start + std::max(0.0, bars) * bar;
}

bool PTempoViewer::getSnapOffset(const UPoint&, UDragPack*, UPoint& offset)
{
    offset = getTempoSnapOffset();
    return true;
}

// --- Pressing -----------------------------------------------------------------------------------

bool PTempoViewer::insertTempoAt(const UPoint& point)
{
    MTempoTrackNode* node = getDataNode();
    MRoot* root = getRoot();
    if (!node || !root)
        return false;
    TTime time;
    if (!pixelToTime(point.x, time))
        return false;
    snapTime(time, point.y, nullptr, 0);
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    const double ticks = std::max(0.0, std::round(time.convertInto(musical)));
    const int32_t kind = newTempoKind_ ? newTempoKind_->getValue() : 0;
    GSelection* selection = getSelection();
    hideSelection(selection);
    // Notices are off while the old selection is emptied, so dependents are not told of the moment
    // in between.
    selection->setNotifying(false);
    selection->removeAll();
    selection->setNotifying(true);
    auto* macro = new MMacroCommand();
    std::vector<MTempoEvent*> events;
    tempoEvents(events);
    for (MTempoEvent* event : events)
        if (std::fabs(event->getStart() - ticks) < 1e-5) {
            // Two events never share a tick: a removable one gives way, the first one stays.
            if (!event->canRemove()) {
                macro->release();
                showSelection(selection);
                return false;
            }
            macro->addCommand(new MRemoveCommand(event, node));
        }
    auto* event = new MTempoEvent(ticks, float(tempoAtRow(point.y)), kind);
    macro->addCommand(new MInsertCommand(event, node));
    static UTranslatedString insertText{"Insert Tempo"};
    const bool done = macro->perform(insertText.getText(), root);
    macro->release();
    // The insert command holds the new event.
    if (done)
        selection->add(event);
    showSelection(selection);
    return done;
}

// Decides what a press starts. Rehearsal mode is handled first, since its drags set the fixed
// tempo and must not reach the event editing below. After that come the draw tool, the select tool
// with the option key, which inserts, and the plain select tool, which looks for the curve. Null
// means that this method does not claim the press.
GManipulator* PTempoViewer::findObjectAt(GTool* tool, const UPoint& where)
{
    if (!tool)
        return nullptr;
    const bool select = tool->isA("GSelectTool");
    if (isOff()) {
        if (tool->isA("PEraseTool"))
            return new GNullManipulator(false);
        // Dragging sets the fixed tempo.
        if (select || tool->isA("GDrawTool"))
            return new GDirectManipulator(this, where, 0, nullptr);
    }
    if (tool->isA("GDrawTool")) {
        drawState() = DrawState();
        auto* manipulator = new GDirectManipulator(this, where, kDrawManipulatorFlags, nullptr);
        manipulator->addHook(new GStringFeedbackManipHook(new TempoDrawFeedback()));
        return manipulator;
    }
    if (select && (tool->getModifiers() & UKeyCode::kOption)) {
        if (findEventAtPoint(where))
            return nullptr;
        if (insertTempoAt(where)) {
            // The new event is dragged at once when the mouse moves on.
            FDependencies::getTable().flushDeferred(nullptr);
            UController* controller = UController::getController();
            if (controller && controller->waitForDrag()) {
                GSelection* selection = getSelection();
                auto* drag = new UDragPack(selection, this, 0);
                URect outline;
                if (getSelectionRect(selection, outline))
                    drag->setDragRect(outline);
                drag->track();
                drag->release();
            }
        }
        return new GNullManipulator(true);
    }
    if (!select)
        return nullptr;
    // A press on the curve selects the two events bounding it there; on a jump's riser, the
    // jump and the event before it.
    const int32_t h = getHeight();
    const double ticks = pixelToTicks(where.x);
    // Compares the pressed row with the curve's row at that column, allowing kCurveReach pixels
    // either way. On a riser the column has just one tempo, so most of the vertical line fails
    // this test and is looked for separately below.
    const bool onCurve = track_ && std::abs(where.y - tempoToRow(track_->getTempoAtTicks(ticks), h)) <= kCurveReach;
    std::vector<MTempoEvent*> events;
    tempoEvents(events);
    MTempoEvent* hit = nullptr;
    MTempoEvent* before = nullptr;
    for (size_t i = 0; i < events.size(); ++i) {
        URect rect;
        getEventRect(events[i], nullptr, rect);
        // A press on a handle belongs to that event and is not treated as one on the curve.
        if (rect.pointInside(where))
            return nullptr;
        MTempoEvent* previous = i ? events[i - 1] : nullptr;
        if (!onCurve && previous && events[i]->getType() == MTempoEvent::kJump) {
            const int32_t x = tickToPixel(events[i]->getStart());
            const int32_t y1 = tempoToRow(previous->getTempo(), h), y2 = tempoToRow(events[i]->getTempo(), h);
            if (std::abs(where.x - x) <= kCurveReach && where.y >= std::min(y1, y2) && where.y <= std::max(y1, y2)) {
                hit = events[i];
                before = previous;
                break;
            }
        }
        // The first event after the pressed tick ends the stretch. With events at 0, 1920 and
        // 3840, a press at tick 2000 picks 3840 and 1920. Beyond the last event there is no such
        // end, and the press is not claimed.
        if (onCurve && events[i]->getStart() > ticks) {
            hit = events[i];
            before = previous;
            break;
        }
    }
    if (!hit)
        return nullptr;
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    selection->add(hit);
    // The two neighbours form a run for selectedRun, so tempoKind_ can then change the kind of the
    // pressed stretch.
    if (before)
        selection->add(before);
    selection->setNotifying(true);
    showSelection(selection);
    return new GNullManipulator(true);
}

// The tick for a drawn event: snapped, rounded to a whole tick and not below 0. Without a root, or
// if the column cannot be converted, it is 0.
double PTempoViewer::pointTicks(const UPoint& point)
{
    MRoot* root = getRoot();
    TTime time;
    if (!root || !pixelToTime(point.x, time))
        return 0.0;
    snapTime(time, point.y, nullptr, 0);
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    return std::max(0.0, std::round(time.convertInto(musical)));
}

// Removes the event at once, so the stroke is visible as it goes, and adds the command to the
// gesture's macro. The event leaves the selection first, while it is still in the track. Needs a
// running macro.
void PTempoViewer::removeDrawn(MTempoEvent* event)
{
    DrawState& d = drawState();
    selectEvent(event, false);
    auto* command = new MRemoveCommand(event, getDataNode());
    command->executeNow();
    d.macro->addCommand(command);
}

// One step of a stroke: clears the columns swept since the last step, then puts a new event under
// the pen. The last event follows the pen until it is kDrawSpacing from the anchor; then it stays
// and a new one begins. If the spacing were 8 and the press at 100, steps to 103 and 106 would
// each replace the event, and a step to 109 would keep the one at 106 and move the anchor to 109.
void PTempoViewer::drawStep(const UPoint& point, bool moved)
{
    DrawState& d = drawState();
    MTempoTrackNode* node = getDataNode();
    if (!d.macro || !node)
        return;
    const double ticks = pointTicks(point);
    const float bpm = float(tempoAtRow(point.y));
    const int32_t kind = newTempoKind_ ? newTempoKind_->getValue() : 0;
    bool removedLast = false;
    std::vector<MTempoEvent*> events;
    if (moved) {
        // The stroke can go either way, so the range is put in order first.
        const int32_t from = std::min(d.lastColumn, point.x), to = std::max(d.lastColumn, point.x);
        const bool keepLast = std::abs(point.x - d.anchorColumn) >= kDrawSpacing;
        tempoEvents(events);
        for (MTempoEvent* event : events) {
            const int32_t x = tickToPixel(event->getStart());
            if (x < from || x > to || !event->canRemove())
                continue;
            if (event == d.lastInserted) {
                if (keepLast)
                    continue;
                removedLast = true;
            }
            removeDrawn(event);
        }
        // Moved on before the checks below can leave, so the next sweep starts here even if this
        // step inserts nothing.
        d.lastColumn = point.x;
    }
    // Read again, since the sweep may have removed events. This second check is needed because
    // snapping can put the tick outside the swept columns, onto an event that the sweep did not
    // see.
    tempoEvents(events);
    for (MTempoEvent* event : events)
        if (std::fabs(event->getStart() - ticks) < 1e-5) {
            // The first event cannot go: nothing is drawn on its tick.
            if (!event->canRemove())
                return;
            removedLast = removedLast || event == d.lastInserted;
            removeDrawn(event);
            break;
        }
    auto* event = new MTempoEvent(ticks, bpm, kind);
    auto* command = new MInsertCommand(event, node);
    command->executeNow();
    d.macro->addCommand(command);
    selectEvent(event, true);
    d.lastInserted = event;
    // If the last event was replaced, the anchor stays, so the distance from it keeps growing;
    // moving it at each step would keep a slow stroke from ever leaving an event behind.
    if (!removedLast)
        d.anchorColumn = point.x;
}

// Runs a gesture by the manipulator's state: any state but dragging and ending starts a new
// stroke, dragging continues it and ending closes it. In rehearsal mode each call just sets the
// fixed tempo from the row and no stroke is kept.
void PTempoViewer::manipulate(GManipulator* manipulator, const UPoint& point)
{
    updateMouseTempo(point);
    if (isOff()) {
        if (track_)
            track_->setRehearsalTempo(float(tempoAtRow(point.y)));
        refreshValues();
        if (isInWindow())
            invalidateAll();
        return;
    }
    DrawState& d = drawState();
    const int32_t state = manipulator ? manipulator->getState() : 0;
    if (state == GManipulator::kEnding) {
        if (d.macro) {
            static UTranslatedString drawText{"Insert Tempi"};
            // The commands were executed one by one during the stroke, so the macro is registered
            // as performed; performing it would carry them out a second time. A macro without
            // commands is released unregistered.
            if (d.macro->getCommandCount() > 0)
                d.macro->registerPerformed(drawText.getText(), getRoot(), true);
            d.macro->release();
        }
        d = DrawState();
    } else if (state == GManipulator::kDragging) {
        drawStep(point, true);
    } else {
        // A macro left from a stroke that got no ending is released before the state is reset,
        // since the reset would lose the pointer.
        if (d.macro)
            d.macro->release();
        d = DrawState();
        GSelection* selection = getSelection();
        selection->removeAll();
        showSelection(selection);
        d.macro = new MMacroCommand();
        // Both columns start at the press, so the first move sweeps from there and measures its
        // spacing from there.
        d.lastColumn = d.anchorColumn = point.x;
        drawStep(point, false);
    }
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

void registerTempoViewerClasses()
{
    registerClass<PTempoViewer>(MEventViewer::classRecord(), &createDefaultInstance<PTempoViewer>);
}

} // namespace lumetra
