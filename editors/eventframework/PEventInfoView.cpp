/*
 * Shows the properties of the selection as a row of controls, each under its label. The
 * constructor obtains an MEventController for the selection and asks it for a title and a control
 * per property, laid out left to right; without a controller or properties it sets kNothingToShow.
 * The controls are child views, while the labels are kept as text and painted by draw. Later
 * changes reach the fields through setDomain and update, which walk the children and test the type
 * of each value.
 */
#include "editors/eventframework/PEventInfoView.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "foundation/containers/CmContainer.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "transport/values/TRelativeTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

UValue* valueOf(UView* child)
{
    return child->isA("UTextDisplay") ? static_cast<UTextDisplay*>(child)->getValue() : nullptr;
}

} // namespace

// The fields take the lower half because draw puts the labels in the upper one: with m 4 and
// height 40 the first field runs from y 20 to 38 and starts at x 4.
URect PEventInfoView::firstFieldRect(int32_t m, int32_t height)
{
    return URect(m, height / 2, m + kFieldWidth, height - 2);
}

void PEventInfoView::resetForTesting()
{
    timeFieldWidth_ = 0;
    timeFieldMeasured_ = false;
}

PEventInfoView::PEventInfoView(const URect& rect, CmContainer* selection, MEditContextHolder* holder)
    : UView(rect, "event info")
{
    flags_ |= kWantFocus;
    root_ = holder ? holder->currentRoot() : nullptr;
    measureTimeField();

    // One element gets a controller of its own, several share a multi controller. A null or empty
    // selection leaves controller_ null and ends at kNothingToShow.
    if (CmObject* element = selection && selection->getCount() == 1 ? selection->at(0) : nullptr) {
        controller_ = MEventController::createFor(element);
        if (controller_ && element->isA("MEvent")) {
            auto* event = static_cast<MEvent*>(element);
            controller_->setEvent(event);
            // When the controller does not own the event, the view keeps it alive; heldEvent_
            // records the reference that the destructor has to give back.
            if (!controller_->ownsEvent()) {
                event->retain();
                heldEvent_ = event;
            }
            if (holder)
                controller_->setContext(holder->findContext(event));
        }
    } else if (selection && selection->getCount() > 1) {
        controller_ = MEventController::createMultiController(selection, holder);
    }
    if (!controller_) {
        state_ |= kNothingToShow;
        return;
    }
    const int32_t count = controller_->getInfoCount();
    if (count <= 0) {
        state_ |= kNothingToShow;
        return;
    }
    URect next = firstFieldRect(controlScheme(*this).getMetric(0), getHeight());
    for (int32_t i = 0; i < count; ++i)
        addField(i, next);
}

PEventInfoView::~PEventInfoView()
{
    // The fields go first: their values may still speak to the controller.
    std::vector<UView*> children;
    // The loop runs over a separate list because removeChild changes the view's own children.
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    if (controller_)
        controller_->release();
    // A field's value may still have read the event until here.
    if (heldEvent_)
        heldEvent_->release();
}

void PEventInfoView::measureTimeField()
{
    // Measures once; later calls reuse the width until resetForTesting clears the flag.
    if (timeFieldMeasured_)
        return;
    timeFieldMeasured_ = true;
    UScheme& scheme = controlScheme(*this);
    TTimeValue seconds(gSecondsDomain, false);
    CmStr text;
    seconds.getText(text);
    const int32_t width = measureTextWidth(scheme.getFont(kFieldFont), text.text()) + 3 * scheme.getMetric(0);
    // The existing width acts as a minimum: a text of 60 pixels with a metric of 4 gives 72, which
    // replaces a smaller value and leaves a larger one alone.
    if (width > timeFieldWidth_)
        timeFieldWidth_ = width;
}

void PEventInfoView::addField(int32_t index, URect& next)
{
    const int32_t m = controlScheme(*this).getMetric(0);
    const char* title = controller_->getInfoTitle(index);
    // The three label arrays grow together, since draw reads them with one index. The width
    // entered here is provisional and is replaced once the control's value type is known.
    labels_.emplace_back(title ? title : "");
    labelLefts_.push_back(next.left);
    labelWidths_.push_back(next.getWidth());
    UView* control = controller_->createInfoControl(index);
    if (!control)
        return;
    control->setFrame(next, false);
    addChild(control);

    UScheme& scheme = controlScheme(*this);
    if (control->isA("UTextDisplay")) {
        auto* display = static_cast<UTextDisplay*>(control);
        display->setTextBrush(scheme.getBrush(kTextBrush));
        display->setAlignment(UTextDisplay::kAlignLeft);
        UFont font = scheme.getFont(kFieldFont);
        font.setColor(scheme.getColor(kTextColour));
        display->setFont(font);
    }
    int32_t width = kFieldWidth;
    UValue* value = valueOf(control);
    // The relative type must be tested first: as the cast shows, it is a TTimeValue too, and the
    // second test would give it the wide time field.
    if (value && value->isTypeOf("TRelativeTimeValue")) {
        static_cast<TTimeValue*>(value)->setTrimmed(true);
    } else if (value && value->isA("TTimeValue")) {
        width = timeFieldWidth_;
    }
    URect frame = control->getFrame();
    frame.right = frame.left + width;
    control->setFrame(frame, false);
    labelWidths_.back() = width;
    // Moves the left edge past this field and one margin, keeping the default width: a field at 4
    // that is 90 wide with m 4 puts the next one at 98.
    next.offset(width + m, 0);
}

MEvent* PEventInfoView::getShownEvent() const { return controller_ ? controller_->getEvent() : nullptr; }

void PEventInfoView::setDomain(const TTimeDomain& domain)
{
    domain_ = domain;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        // Children that are not text displays have no value here and are skipped.
        UValue* value = valueOf(child);
        if (!value)
            continue;
        if (value->isA("TTimeValue"))
            static_cast<TTimeValue*>(value)->setDomain(domain);
        else if (value->isA("MRelativeTimeValue"))
            static_cast<MRelativeTimeValue*>(value)->setDomain(domain);
    }
}

void PEventInfoView::update(CmObject* sender, int32_t hint)
{
    if (!root_ || !sender)
        return;
    const bool fromRoot = sender == root_;
    // Messages matter from three senders: the root, its tempo track and its signature track.
    // Others are dropped before any field is touched.
    if (!fromRoot && sender != root_->getTempoTrack() && sender != root_->getSignatureTrack())
        return;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (UValue* value = valueOf(child); value && value->isA("MRelativeTimeValue"))
            // A relative value follows its root's maps; it reads a tempo or signature
            // change as one of the root.
            value->update(root_, hint);
    // Unlike the relative values, the controller receives the real sender and can tell a track
    // from the root.
    if (controller_)
        controller_->update(sender, hint);
}

void PEventInfoView::draw(const URect& area)
{
    UView::draw(area);
    if (labels_.empty())
        return;
    UDrawPort port(this);
    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(kLabelFont);
    font.setColor(scheme.getColor(kTextColour));
    port.setFont(font);
    // Halved as in firstFieldRect, so the labels end where the fields begin.
    const int32_t half = getHeight() / 2;
    for (size_t i = 0; i < labels_.size(); ++i)
        port.drawTextInRect(labels_[i].text(), URect(labelLefts_[i], 0, labelLefts_[i] + labelWidths_[i], half), 1,
                            0);
}

} // namespace lumetra
