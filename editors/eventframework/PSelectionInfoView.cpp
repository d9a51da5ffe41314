/*
 * Keeps one content view inside a framed line and replaces it when something of a different shape
 * is selected. setObject() and setSelection() are the two ways in, and each clears what the other
 * stored, so a non-null object_ means that a range panel is showing. setSelection() first tries to
 * keep the present fields by comparing the first element and the count with what is shown.
 * Otherwise the old content is dropped, new fields or a text are added, and the colour is set by
 * the count.
 */
#include "editors/eventframework/PSelectionInfoView.h"

#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/text/UTranslator.h"
#include "model/MEvent.h"
#include "transport/TTime.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

// --- PInfoView -------------------------------------------------------------------------------

PInfoView::PInfoView(const URect& rect, int32_t style, const char* name) : UFrame(rect, style, name)
{
    // While this constructor runs, the call reaches PInfoView's own version even when a derived
    // object is being built.
    updateBounds();
}

bool PInfoView::setDomain(const TTimeDomain& domain)
{
    domain_ = domain;
    return true;
}

bool PInfoView::setObject(CmObject* object, const TTime&, bool force)
{
    if (object == object_ && !force)
        return true;
    object_ = object;
    // Object and selection exclude each other. The derived class relies on this when it tests
    // object_ to learn which of the two is showing.
    selection_ = nullptr;
    context_ = nullptr;
    return false;
}

bool PInfoView::setSelection(CmContainer* selection, MEditContextHolder* context)
{
    selection_ = selection;
    context_ = context;
    object_ = nullptr;
    return false;
}

bool PInfoView::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    const URect r(0, 0, getFrame().getWidth() + 1, getFrame().getHeight());
    controlScheme(*this).drawElement(&port, r, getStyle(), nullptr);
    return true;
}

void PInfoView::updateBounds()
{
    const URect& f = getFrame();
    // A frame 200 wide and 24 high gives content from 2, 2 to 199, 22.
    bounds_ = URect(2, 2, f.getWidth() - 1, f.getHeight() - 2);
}

// --- PSelectionInfoView ----------------------------------------------------------------------

PSelectionInfoView::PSelectionInfoView(const URect& rect, const char* name) : PInfoView(rect, kFrameStyle, name) {}

PSelectionInfoView::~PSelectionInfoView() { dropContent(); }

void PSelectionInfoView::dropContent()
{
    if (!content_)
        return;
    // The view leaves the child list before its reference is dropped, so the list does not keep a
    // pointer to a released view.
    removeChild(content_);
    content_->release();
    content_ = nullptr;
}

void PSelectionInfoView::fill(UView* view)
{
    URect bounds;
    getLocalRect(bounds);
    view->setFrame(bounds, false);
    view->setSizeMode(int16_t(kSizeModeMask));
    addChild(view);
    content_ = view;
}

void PSelectionInfoView::showText(const char* text)
{
    URect bounds;
    getLocalRect(bounds);
    bounds.left += controlScheme(*this).getMetric(0);
    auto* label = new ULabel(bounds, UTranslator::instance().translate(text), 0x01, 0);
    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(kTextFont);
    font.setColor(scheme.getColor(kTextColour));
    label->setFont(font);
    label->setSizeMode(int16_t(kSizeModeMask));
    addChild(label);
    content_ = label;
}

bool PSelectionInfoView::setDomain(const TTimeDomain& domain)
{
    // The base stores the domain even when no event fields are showing, and setSelection() hands
    // it to the next fields it builds. A range panel is left out because it follows the time scale
    // of its range's view.
    PInfoView::setDomain(domain);
    if (content_ && content_->isA("PEventInfoView"))
        static_cast<PEventInfoView*>(content_)->setDomain(domain);
    return true;
}

bool PSelectionInfoView::setObject(CmObject* range, const TTime& time, bool force)
{
    if (range == object_ && !force)
        return true;
    // Forced, because the test above has already decided to rebuild, and the base would otherwise
    // skip the same object and keep the old selection.
    PInfoView::setObject(range, time, true);
    // Forgetting the element prevents the next setSelection() from taking its short way and
    // keeping content that no longer shows an event.
    firstElement_ = nullptr;
    UpdateDeferral deferral(*this);
    dropContent();
    if (range && range->isA("PRangeSelection")) {
        auto* selection = static_cast<PRangeSelection*>(range);
        URect bounds;
        getLocalRect(bounds);
        // The panel adds its offset to the range's times as a plain number, so the time must first
        // be converted into the range's domain.
        fill(PRangeSelectionView::create(bounds, selection, time.convertInto(selection->getDomain())));
    } else {
        // Anything but a range is not an object this line can show.
        object_ = nullptr;
        showText(kNothingText);
    }
    deferral.endAndRedraw();
    return false;
}

bool PSelectionInfoView::setSelection(CmContainer* selection, MEditContextHolder* context)
{
    auto* eventView =
        content_ && content_->isA("PEventInfoView") ? static_cast<PEventInfoView*>(content_) : nullptr;
    // A null selection counts as an empty one from here on.
    const int32_t count = selection ? selection->getCount() : 0;
    CmObject* first = count > 0 ? selection->at(0) : nullptr;

    // The same first element and the same kind of selection keep the fields.
    if (!object_ && selection && firstElement_ && first == firstElement_) {
        // The count may change only among several: from 3 to 5 elements with the same first one
        // the fields stay, from 1 to 2 they are rebuilt.
        const bool single = shownCount_ == 1 && count <= 1;
        const bool several = shownCount_ > 1 && count != 1;
        bool same = single || several;
        // For a single element the fields must also be showing that very event. A text in the
        // line, or an element that is not an MEvent, leads to a rebuild.
        if (single) {
            CmObject* resolved = first && first->isA("MEvent") ? first : nullptr;
            same = eventView && resolved && eventView->getShownEvent() == resolved;
        }
        if (same) {
            selection_ = selection;
            context_ = context;
            // Only the case of several gets here with a different count. The fields remain on
            // screen, so the colour change has to redraw them.
            if (count != shownCount_) {
                shownCount_ = count;
                applyColours(true);
            }
            return true;
        }
    }
    // Empty after empty needs no work. shownCount_ starts at -1, so the first empty selection
    // still builds its text.
    if (!object_ && shownCount_ == 0 && count == 0)
        return true;

    PInfoView::setSelection(selection, context);
    firstElement_ = first;
    UpdateDeferral deferral(*this);
    dropContent();
    if (count == 0) {
        showText(kNothingText);
    } else {
        URect bounds;
        getLocalRect(bounds);
        // Whether there is anything to show is known only after the fields are built. An empty set
        // is released without ever becoming a child, and a text takes its place.
        auto* fields = new PEventInfoView(bounds, selection, context);
        if (fields->isEmpty()) {
            fields->release();
            showText(count == 1 ? kUnknownText : kSeveralText);
        } else {
            fields->setDomain(domain_);
            fill(fields);
        }
    }
    // Must be set before applyColours(), which chooses the colour by this count.
    shownCount_ = count;
    // New fields come in the single colour; several need theirs even when the count
    // stayed what it was.
    applyColours(false);
    deferral.endAndRedraw();
    return false;
}

void PSelectionInfoView::applyColours(bool redraw)
{
    // A count below 1 means that no selected elements are shown: either the text for an empty
    // selection or nothing chosen yet.
    if (!content_ || shownCount_ < 1)
        return;
    UScheme& scheme = controlScheme(*this);
    const UColor colour = shownCount_ == 1 ? scheme.getColor(kTextColour) : UColor(kSeveralColour);
    std::vector<UView*> children;
    content_->getChildren(children);
    for (UView* child : children) {
        if (!child->isA("UTextDisplay"))
            continue;
        auto* display = static_cast<UTextDisplay*>(child);
        // Starting from the font in use changes the colour alone and keeps the face and size of
        // each field.
        UFont font = display->getEffectiveFont();
        font.setColor(colour);
        display->setFont(font);
        if (redraw)
            display->invalidate(URect(0, 0, display->getWidth(), display->getHeight()));
    }
}

void PSelectionInfoView::update(CmObject* sender, int32_t hint)
{
    // The line holds at most one content view, so the first child is the content. Before the first
    // selection there is none and the call has no effect.
    std::vector<UView*> children;
    getChildren(children);
    if (!children.empty())
        children.front()->update(sender, hint);
}

void PSelectionInfoView::draw(const URect& area)
{
    {
        // The inner block ends the port's life before UView::draw() paints, so the background lies
        // beneath the content and no second port is open on this view.
        UDrawPort port(this);
        port.setBrush(controlScheme(*this).getBrush(kBackBrush));
        port.fillRect(area);
    }
    UView::draw(area);
}

} // namespace lumetra
