/*
 * Shows where a split would fall while the pointer moves, and sends the split action on a press.
 * mouseMoved() draws straight into the view and remembers the covered areas in lineRect_ and
 * labelRect_, so that the next move, or the pointer leaving, can have them redrawn. mouseDown()
 * first removes this feedback, then gathers the objects under the pointer, and possibly selected
 * ones at the same position, into one action. A press on empty space starts a selection band
 * instead.
 */
#include "editors/tracklist/tools/PSplitTool.h"

#include <algorithm>

#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "editors/tracklist/tools/EditToolSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GViewer.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

// The union of the rectangles that are not empty.
URect unionOfShown(const URect& a, const URect& b)
{
    // An empty rectangle is left out of the join, so that a default one cannot stretch the area to
    // be redrawn.
    if (a.isEmpty())
        return b.isEmpty() ? URect() : b;
    if (b.isEmpty())
        return a;
    URect both = a;
    both.join(b);
    return both;
}

bool contains(const CmLinkedList& list, const CmObject* object)
{
    for (int32_t i = 0, n = list.getCount(); i < n; ++i)
        if (list.at(i) == object)
            return true;
    return false;
}

// The display text of the view's snapped time at x.
bool snappedTimeText(PTimeView* view, int32_t x, CmStr& text)
{
    PTimeScale* scale = view->getTimeScale();
    if (!scale)
        return false;
    TTime time;
    scale->pixelToTime(x, time);
    view->snapTime(time, 0, nullptr, 0);
    auto* value = new TTimeValue(time, false);
    value->getDisplayText(text);
    value->release();
    return !text.isEmpty();
}

} // namespace

UCursor* PSplitTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* PSplitTool::getTitle() const { return UTranslator::instance().translate("Split"); }

void PSplitTool::setView(UView* view)
{
    // The feedback must go before the base class changes the view, because mouseMoved() still
    // needs the old view to have its area redrawn.
    if (!view)
        mouseMoved(UPoint(), false);
    GTool::setView(view);
}

void PSplitTool::mouseMoved(const UPoint& where, bool inside)
{
    UView* view = getView();
    // The old areas are taken before either rectangle is changed below; afterwards they could no
    // longer be redrawn.
    const URect refresh = unionOfShown(lineRect_, labelRect_);
    if (!view || !inside) {
        if (view && !refresh.isEmpty())
            view->update(refresh);
        lineRect_ = URect();
        labelRect_ = URect();
        return;
    }
    auto* viewer = view->isA("GViewer") ? static_cast<GViewer*>(view) : nullptr;
    const bool hadLine = !lineRect_.isEmpty();
    lineRect_ = URect();
    UPoint snapped = where;
    if (CmObject* object = viewer ? viewer->getObjectAt(where) : nullptr) {
        URect rect;
        viewer->getObjectRect(object, rect);
        viewer->snapPoint(snapped, nullptr);
        // Snapping can move the point onto the object's edge or out of it, where there is nothing
        // to divide. For an object from 100 to 200, a snapped x of 150 gives a line from 150 to
        // 151, while 100 and 200 give none.
        if (rect.left < snapped.x && snapped.x < rect.right)
            lineRect_ = URect(snapped.x, rect.top, snapped.x + 1, rect.bottom);
    }
    if (view->isA("MTimeView")) {
        CmStr text;
        // The old feedback is updated before the new is drawn. The line is made by inverting
        // pixels, so inverting it again over itself would wipe it out.
        if (!refresh.isEmpty())
            view->update(refresh);
        labelRect_ = URect();
        if (snappedTimeText(static_cast<PTimeView*>(view), snapped.x, text)) {
            UDrawPort port(view);
            port.setFont(feedbackFont(*view));
            labelRect_ = placeFeedbackLabel(port, text.text(),
                                            UPoint(where.x + kLabelOffsetX, where.y + kLabelOffsetY), kLabelMargin);
            drawFeedbackLabel(port, labelRect_, text.text(), feedbackFont(*view));
            if (!lineRect_.isEmpty())
                port.invertRect(lineRect_);
        }
        return;
    }
    if (hadLine && !refresh.isEmpty())
        view->update(refresh);
    if (!lineRect_.isEmpty()) {
        UDrawPort port(view);
        port.invertRect(lineRect_);
    }
}

GManipulator* PSplitTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    // Passing false clears the line and label before the action can change what the view shows.
    mouseMoved(where, false);
    if (!viewer)
        return nullptr;
    CmLinkedList hits;
    viewer->collectObjectsInRect(edittools::pixelAt(where), hits);
    GSelection* selection = viewer->getSelection();
    if (hits.isEmpty()) {
        if (!selection)
            return nullptr;
        // Shift held alone keeps the selection so that the band can add to it; with other keys, or
        // none, it is emptied first.
        if (edittools::currentModifiers() != UKeyCode::kShift) {
            viewer->hideSelection(selection);
            selection->removeAll();
        }
        return new GSelectManipulator(viewer, where, reinterpret_cast<uintptr_t>(selection));
    }
    // The action holds the list, so that a handler that keeps the action keeps it too.
    auto* objects = new CmLinkedList;
    for (int32_t i = 0, n = hits.getCount(); i < n; ++i)
        objects->add(hits.at(i));
    bool hitSelected = false;
    if (selection && !selection->isEmpty())
        for (int32_t i = 0, n = hits.getCount(); i < n && !hitSelected; ++i)
            hitSelected = selection->contains(hits.at(i));
    // If one of the objects hit is selected, the split extends to the selected objects that the
    // pointer's x lies strictly inside. At x = 150, one from 100 to 200 joins in and one from 150
    // to 250 does not. Objects already in the list are not added twice.
    if (hitSelected) {
        std::unique_ptr<CmIterator> it(selection->newIterator());
        while (CmObject* object = it->next()) {
            URect rect;
            if (viewer->getObjectRect(object, rect) && rect.left < where.x && where.x < rect.right &&
                !contains(*objects, object))
                objects->add(object);
        }
    }
    auto* action = new GAction("Edit", "Split");
    action->addAttribute("Objects", objects, true);
    action->addAttribute("Point", new UPoint(where), true);
    // The count is taken after selected objects have joined, so the variant works only when
    // exactly one object is to be split.
    if (edittools::isVariantActive(kModifierGroup, kRepeated) && objects->getCount() == 1)
        action->addIntAttribute("Equal Parts", 1);
    objects->release();
    sendActionToView(viewer, action);
    action->release();
    // The press is consumed here whatever the view made of the action.
    return new GNullManipulator(true);
}

void registerSplitToolClasses() { registerClass<PSplitTool>(GTool::classRecord(), &createDefaultInstance<PSplitTool>); }

bool startSplitTool()
{
    edittools::addModifierDefault(PSplitTool::kModifierGroup, PSplitTool::kRepeated, 2);
    return true;
}

void registerSplitToolHooks() { static FInitializer start(&startSplitTool, "PSplitTool"); }

} // namespace lumetra
