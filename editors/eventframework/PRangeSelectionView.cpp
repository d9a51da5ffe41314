/*
 * Shows a range selection as editable fields and writes edits back to it. The constructor builds
 * one value and one control per field, and update() sorts what comes in by sender: the time scale
 * changes the display domain, the range refreshes the fields through showRange(), and a field goes
 * to applyEdit(). The fields show the range's times plus a fixed offset, which must be taken off
 * again on the way back. Rows count from 0 in the range and from 1 in the track boxes.
 */
#include "editors/eventframework/PRangeSelectionView.h"

#include <algorithm>

#include "editors/eventframework/TTimeControl.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "transport/TTime.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr const char* kLabels[3] = {"Start Position", "End", "Length"};

// The amount is added in the units of the time's own domain, so the caller must pass it in that
// domain.
TTime shifted(const TTime& time, double by) { return TTime(time.getDomain(), time.getValue() + by); }

} // namespace

URect PRangeSelectionView::labelRect(int32_t index, int32_t height)
{
    // The labels take the upper half of the panel: at a height of 30 they reach from 0 to 15.
    static constexpr int32_t lefts[3] = {5, 100, 195}, rights[3] = {100, 195, 290};
    return URect(lefts[index], 0, rights[index], height / 2);
}

URect PRangeSelectionView::controlRect(int32_t index, int32_t height)
{
    // Start, end, length, first track, last track.
    static constexpr int32_t lefts[5] = {5, 100, 195, 295, 340}, rights[5] = {95, 190, 285, 335, 380};
    // The time fields lie in the lower half under their labels, while the track boxes have no
    // label and sit near the middle. At a height of 30 a time field spans 15 to 29 and a track box
    // 7 to 27.
    if (index < 3)
        return URect(lefts[index], height / 2, rights[index], height - 1);
    return URect(lefts[index], height / 4, rights[index], height / 4 + 2 * height / 3);
}

PRangeSelectionView* PRangeSelectionView::create(const URect& rect, PRangeSelection* range, double offset)
{
    return new PRangeSelectionView(rect, range, offset);
}

PRangeSelectionView::PRangeSelectionView(const URect& rect, PRangeSelection* range, double offset)
    : UView(rect, "range selection"), offset_(offset)
{
    if (!range)
        return;
    range_ = range;
    // The panel both registers with the range and holds a reference to it. The destructor undoes
    // both, unlinking first while its reference still keeps the range alive.
    PRangeSelection::link(range_, this);
    range_->retain();

    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(kFieldFont);
    font.setColor(scheme.getColor(kTextColour));
    const UBrush brush = scheme.getBrush(kTextBrush);
    const int32_t h = rect.getHeight();
    auto dress = [&](UTextDisplay* control) {
        control->setFont(font);
        control->setAlignment(1);
        control->setTextBrush(brush);
        addChild(control);
    };

    const TTime& s = range_->getStart();
    const TTime& e = range_->getEnd();
    // The panel gives up its own reference once the control has the value, so start_ and the other
    // value pointers are only borrowed. They stay useful for telling senders apart in update().
    start_ = new TTimeValue(shifted(s, offset_), true);
    start_->setOwner(this, 0);
    dress(new TTimeControl(controlRect(0, h), 0, start_, "", 0));
    start_->release();
    // Start and end may be in different domains. The end is converted into the start's domain
    // first, because the offset is added in that one.
    end_ = new TTimeValue(TTime(s.getDomain(), e.convertInto(s.getDomain()) + offset_), true);
    end_->setOwner(this, 0);
    dress(new TTimeControl(controlRect(1, h), 0, end_, "", 0));
    end_->release();
    length_ = new TDiffTimeValue(start_->getTime(), end_->getTime());
    length_->setOwner(this, 0);
    dress(new UTextEdit(controlRect(2, h), 2, length_, "", 0));
    length_->release();

    // Both track values are created together or not at all, which is why later code tests only
    // firstTrack_ before using either.
    if (range_->getRowScale()) {
        const bool all = range_->hasFlag(PRangeSelection::kAllTracks);
        firstTrack_ = new UInverseIntValue(kMinTrack, kMaxTrack);
        firstTrack_->setOwner(this, 0);
        // Row 4 appears as track 5. When the range covers all tracks the first box shows 1,
        // whatever first row the range holds.
        firstTrack_->setValue(all ? 1 : range_->firstTrack() + 1);
        dress(new UValueBox(controlRect(3, h), 0, firstTrack_, "", 0));
        firstTrack_->release();
        lastTrack_ = new UInverseIntValue(kMinTrack, kMaxTrack);
        lastTrack_->setOwner(this, 0);
        lastTrack_->setValue(range_->lastTrack() + 1);
        dress(new UValueBox(controlRect(4, h), 0, lastTrack_, "", 0));
        lastTrack_->release();
    }
}

PRangeSelectionView::~PRangeSelectionView()
{
    // This matters when the panel is destroyed without having been detached. onDetached() clears
    // the pointer, so the dependent is not removed twice.
    if (observedScale_)
        observedScale_->removeDependent(this);
    if (range_) {
        PRangeSelection::unlink(range_, this);
        range_->release();
    }
    // The values belong to the controls, which the view's children release.
    start_ = end_ = nullptr;
    length_ = nullptr;
    firstTrack_ = lastTrack_ = nullptr;
}

PTimeScale* PRangeSelectionView::viewScale() const
{
    // Null when there is no range or when the range is in no view. Callers must expect both.
    PTimeView* view = range_ ? range_->getView() : nullptr;
    return view ? view->getTimeScale() : nullptr;
}

void PRangeSelectionView::draw(const URect& area)
{
    UView::draw(area);
    UDrawPort port(this);
    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(kLabelFont);
    font.setColor(scheme.getColor(kTextColour));
    port.setFont(font);
    for (int32_t i = 0; i < 3; ++i)
        port.drawTextInRect(UTranslator::instance().translate(kLabels[i]), labelRect(i, getHeight()), 1, 0);
}

void PRangeSelectionView::onAttached(UView* parent)
{
    if (PTimeScale* scale = viewScale()) {
        // The scale is remembered because viewScale() asks the range anew each time and might give
        // a different answer at detach. Removal has to go to the scale that was registered with.
        observedScale_ = scale;
        scale->addDependent(this);
        // Called directly because the display domain may have been set before the panel began to
        // listen, and no notification would follow for that.
        update(scale, 1);
    }
    UView::onAttached(parent);
}

void PRangeSelectionView::onDetached(UView* parent)
{
    if (observedScale_) {
        observedScale_->removeDependent(this);
        observedScale_ = nullptr;
    }
    UView::onDetached(parent);
}

void PRangeSelectionView::showRange()
{
    // An empty range shows plain zeros without the offset, and 0 in the track boxes, which is no
    // track number.
    if (range_->isEmptyRange()) {
        start_->setTime(TTime(start_->getTime().getDomain(), 0.0));
        end_->setTime(TTime(end_->getTime().getDomain(), 0.0));
        length_->setTimes(0.0, 0.0);
        if (firstTrack_) {
            firstTrack_->setValue(0);
            lastTrack_->setValue(0);
        }
        return;
    }
    const TTime& s = range_->getStart();
    const TTime start = shifted(s, offset_);
    const TTime end(s.getDomain(), range_->getEnd().convertInto(s.getDomain()) + offset_);
    start_->setTime(start);
    end_->setTime(end);
    // The length is taken from the two shifted times. Both carry the same offset, so it cancels
    // out.
    length_->setTimes(start, end);
    if (firstTrack_) {
        firstTrack_->setValue(range_->hasFlag(PRangeSelection::kAllTracks) ? 1 : range_->firstTrack() + 1);
        lastTrack_->setValue(range_->lastTrack() + 1);
    }
}

// Works in three steps: take the old range off the screen, change the part that belongs to the
// sender, then show the new range. The old rectangle must be invalidated before the change, since
// afterwards the range can report only the new one.
void PRangeSelectionView::applyEdit(CmObject* sender)
{
    PRangeSelection* range = range_;
    PTimeView* view = range->getView();
    // Holds redrawing back until both the old and the new place are marked. Without a view the
    // panel itself serves for this.
    UpdateDeferral deferral(view ? static_cast<const UView&>(*view) : static_cast<const UView&>(*this));
    URect rect;
    // An extended range is refreshed by invalidating its rectangle, a mere position by hiding and
    // showing it. The state is read again after the edit, because the edit can turn one into the
    // other.
    if (range->getState() == PRangeSelection::kRange) {
        if (view && range->getRect(rect))
            view->invalidate(rect);
    } else if (range->getState() == PRangeSelection::kPosition) {
        range->hide();
    }

    if (sender == start_) {
        const TTime s = range->getStart(), e = range->getEnd();
        // The field may be in the display domain, so the typed time is converted to the range's
        // domain before the offset comes off.
        const TTime typed(s.getDomain(), start_->getTime().convertInto(s.getDomain()) - offset_);
        range->setStart(typed);
        // A new start moves the whole range and keeps its length. With an offset of 2, a range
        // from 4 to 6 shows as 6 to 8, and typing 10 gives 8 to 10.
        range->setEnd(TTime(s.getDomain(), typed.getValue() + e.minus(s)));
    } else if (sender == end_) {
        const TTime& typed = end_->getTime();
        range->setEnd(TTime(typed.getDomain(), typed.getValue() - offset_));
    } else if (sender == firstTrack_) {
        range->setFlag(PRangeSelection::kAllTracks, false);
        // A first track beyond the last pulls the last along: with rows 1 to 2, entering 5 selects
        // row 4 alone. The lower bound of 0 catches an entry of 0.
        int32_t first = firstTrack_->getValue() - 1;
        int32_t last = std::max(range->lastTrack(), first);
        first = std::max(first, 0);
        range->setTracks(first, last);
    } else if (sender == lastTrack_) {
        range->setFlag(PRangeSelection::kAllTracks, false);
        const int32_t last = lastTrack_->getValue() - 1;
        // The mirror case: a last track above the first pulls the first up. With rows 3 to 6,
        // entering 2 selects row 1 alone.
        const int32_t first = std::max(std::min(range->firstTrack(), last), 0);
        range->setTracks(first, std::max(last, first));
    } else if (sender == length_) {
        TTime s, e;
        length_->getTimes(s, e);
        range->setRange(shifted(s, -offset_), shifted(e, -offset_));
    }

    range->setShown(true);
    if (range->getState() == PRangeSelection::kRange) {
        if (view && range->getRect(rect))
            view->invalidate(rect);
    } else if (range->getState() == PRangeSelection::kPosition) {
        range->show();
    }
    deferral.endAndRedraw();
}

void PRangeSelectionView::update(CmObject* sender, int32_t hint)
{
    // A value on its way out may still send a notice, which must not be taken for an edit. Without
    // a range the constructor made no values, so there is nothing to update either.
    if (hint == UValue::kHintDestroyed || !range_)
        return;
    if (sender && sender == viewScale()) {
        // Only the fields change their format here. The range is not written, so switching the
        // display cannot alter it through rounding.
        const TTimeDomain& domain = viewScale()->getDisplayDomain();
        start_->setDomain(domain);
        end_->setDomain(domain);
        length_->setDomain(domain);
        return;
    }
    if (sender == range_) {
        showRange();
        return;
    }
    if (sender && (sender == start_ || sender == end_ || sender == length_ ||
                   (firstTrack_ && (sender == firstTrack_ || sender == lastTrack_))))
        applyEdit(sender);
}

void registerRangeSelectionViewClasses()
{
    // The panel has no default constructor, so only its integer value is registered for creation
    // by class name.
    registerClass<UInverseIntValue>(UIntValue::classRecord(), &createDefaultInstance<UInverseIntValue>);
}

} // namespace lumetra
