/*
 * Shows and edits a track's time signatures as one row of markers on a time view. Mouse presses,
 * edit messages and changes of the selected-bar value become commands on the track's node, and
 * update() redraws the row when the track reports a change. Columns and ticks are converted by
 * tickToPixel() and pixelToTick(), while nearestBarStart() puts added and dragged signatures on
 * bar starts. The manipulator moves a sprite during a drag and issues at most one command at its
 * end. eventToSelect_ carries a signature across a command, so that the next track update can
 * select it again.
 */
#include "editors/mastertrack/PSignatureView.h"

#include <algorithm>
#include <cstdio>

#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MTempoCommand.h"
#include "transport/TTime.h"
#include "transport/values/TTempoValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"
#include "foundation/text/UTranslatedString.h"
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kEditActionMessage = 2000;
// Differs from the 0 and 1 of deleteSignatures(), so the answer tells a selection change from a
// deletion.
constexpr int32_t kAnswerSelection = 2;

const UColor& selectionColour()
{
    static const UColor colour(12);
    return colour;
}

} // namespace

PSignatureView::PSignatureView() { init(nullptr); }

PSignatureView::PSignatureView(const URect& frame, MRoot* root) : PTimeView(frame, "PSignatureView") { init(root); }

// Shared by both constructors. Without a root there is no track, and signatures() then returns an
// empty list, so drawing and hit testing find no markers.
void PSignatureView::init(MRoot* root)
{
    root_ = root;
    setViewerFlag(0x1, true);
    if (!root)
        return;
    domain_.setMaps(root->getTempoMap(), root->getSignatureMap());
    track_ = root->getSignatureTrack();
    if (track_) {
        static_cast<MEvent*>(track_)->retain();
        // Being a dependent of the node brings track changes to update(); the destructor undoes
        // both this and the retain.
        if (MDataNode* node = track_->getNode())
            node->addDependent(this);
    }
}

// Takes its own reference to the shared value and track and registers itself with both, because
// the destructor gives these back for a clone too. syncing_ and changing_ are not copied: they
// describe a call in progress in the other view and start false here.
PSignatureView::PSignatureView(const PSignatureView& other)
    : PTimeView(other.getFrame(), other.getName().text()), domain_(other.domain_), selectedBar_(other.selectedBar_),
      track_(other.track_), selectionShown_(other.selectionShown_), eventToSelect_(other.eventToSelect_),
      root_(other.root_)
{
    setViewerFlags(other.getViewerFlags());
    setTimeScale(other.getTimeScale());
    if (selectedBar_) {
        selectedBar_->retain();
        selectedBar_->addDependent(this);
    }
    if (track_) {
        static_cast<MEvent*>(track_)->retain();
        if (MDataNode* node = track_->getNode())
            node->addDependent(this);
    }
}

PSignatureView::~PSignatureView()
{
    if (selectedBar_) {
        // A clone shares the value but does not own it.
        if (selectedBar_->getOwner() == this)
            selectedBar_->setOwner(nullptr, 0);
        selectedBar_->removeDependent(this);
        selectedBar_->release();
    }
    if (track_) {
        if (MDataNode* node = track_->getNode())
            node->removeDependent(this);
        track_->release();
    }
}

// Builds the list afresh on each call, so it reflects the track at that moment. Events of other
// classes are skipped. Callers that stop early at a position depend on the ascending order of the
// list.
std::vector<MTimeSignatureEvent*> PSignatureView::signatures() const
{
    std::vector<MTimeSignatureEvent*> list;
    MSignatureTrackNode* node = track_ ? track_->getSignatureNode() : nullptr;
    if (!node)
        return list;
    MAccessor* reader = node->createAccessor(MAccessor::kRead);
    if (!reader)
        return list;
    reader->first();
    while (MEvent* event = reader->next())
        if (auto* signature = dynamic_cast<MTimeSignatureEvent*>(event))
            list.push_back(signature);
    reader->release();
    return list;
}

// Matches the exact tick position. `without` keeps a dragged signature from counting as the
// occupant of its own bar.
MTimeSignatureEvent* PSignatureView::signatureAtPosition(int32_t position, const MTimeSignatureEvent* without) const
{
    for (MTimeSignatureEvent* event : signatures())
        if (event != without && event->getPosition() == position)
            return event;
    return nullptr;
}

int32_t PSignatureView::tickToPixel(int32_t ticks) const
{
    int32_t x = 0;
    timeToPixel(TTime(domain_, double(ticks)), x);
    return x;
}

// Adds a half and truncates, so 479.5 becomes 480 and 479.4 stays 479. Negative times and a failed
// conversion give 0, and the upper clamp keeps the cast within int32_t.
int32_t PSignatureView::pixelToTick(int32_t x) const
{
    TTime time(domain_, 0.0);
    if (!pixelToTime(x, time))
        return 0;
    const double ticks = time.convertInto(domain_);
    return ticks <= 0.0 ? 0 : int32_t(std::min(ticks + 0.5, 2147483647.0));
}

// Counts whole bars from the last signature at or before the ticks. In 3/4 a bar is 3 * 1920 / 4 =
// 1440 ticks: with that signature at 0, tick 2159 leaves 719 and goes to 1440, while 2160 leaves
// 720 and goes to 2880. If the list has no signature up to the ticks, 4/4 from tick 0 applies.
int32_t PSignatureView::nearestBarStart(int32_t ticks, const MTimeSignatureEvent* without) const
{
    // The signature in force at the ticks, without the one being moved, decides the bar.
    int32_t start = 0, numerator = 4, denominator = 4;
    for (MTimeSignatureEvent* event : signatures()) {
        if (event == without)
            continue;
        if (event->getPosition() > ticks)
            break;
        start = event->getPosition();
        numerator = event->getNumerator();
        denominator = event->getDenominator();
    }
    // A denominator of zero gives a bar of 0 instead of a division by zero, and the signature's
    // own position is returned. The 64-bit type keeps the product and the later sum from
    // overflowing before the clamp.
    const int64_t bar = denominator > 0 ? int64_t(numerator) * kTicksPerWhole / denominator : 0;
    if (bar <= 0 || ticks <= start)
        return std::max(start, 0);
    const int64_t offset = int64_t(ticks) - start;
    int64_t bars = offset / bar;
    // Adding 1 matters for odd bar lengths: a 1/128 bar has 15 ticks and needs a remainder of 8 to
    // go up.
    if (offset - bars * bar >= (bar + 1) / 2)
        ++bars;
    return int32_t(std::min<int64_t>(start + bars * bar, 2147483647));
}

// A marker at column 50 gets columns 40 to 80, more to the right because the text stands there.
// Hit testing, the selection frame and the drag sprite share this rectangle.
URect PSignatureView::eventRect(int32_t x) const { return URect(x - kHitLeft, 1, x + kHitRight, getHeight() - 1); }

void PSignatureView::drawSignature(UDrawDevice& port, MTimeSignatureEvent* event, int32_t x, bool framed)
{
    const int32_t h = getHeight();
    UFont font = controlScheme(*this).getFont(kFont);
    font.setColor(UColor(0));
    port.setFont(font);
    port.setPen(UPen(0));
    port.moveTo(UPoint(x, 0));
    port.lineTo(UPoint(x, h / 2));
    port.lineTo(UPoint(x + kMarkerLength, h / 2));
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", int(event->getNumerator()), int(event->getDenominator()));
    port.drawText(text, UPoint(x + kTextOffsetX, h / 2 + kTextOffsetY));
    if (framed) {
        port.setPen(UPen(selectionColour()));
        port.frameRect(eventRect(x));
    }
}

void PSignatureView::draw(const URect& area)
{
    UDrawPort port(this);
    port.setBrush(getBackgroundBrush());
    port.fillRect(area);
    GSelection* selection = peekSelection();
    // A marker left of the area is still drawn when its text could reach in: with area.left at
    // 300, one at column 200 is drawn and one at 199 is not.
    for (MTimeSignatureEvent* event : signatures()) {
        const int32_t x = tickToPixel(event->getPosition());
        if (x > area.right)
            break;
        if (x >= area.left - kDrawReach)
            drawSignature(port, event, x, selectionShown_ && selection && selection->contains(event));
    }
    // In a window, redraw() merely invalidates, so the selected-bar value catches up with the
    // selection here.
    if (selectionShown_)
        syncSelectedBar();
    drawCursor(area, getCursorX());
}

// A null from peekSelection() counts as an empty selection, and selected objects of other classes
// are left out.
std::vector<MTimeSignatureEvent*> PSignatureView::selectedSignatures()
{
    std::vector<MTimeSignatureEvent*> list;
    GSelection* selection = peekSelection();
    if (!selection)
        return list;
    for (int32_t i = 0; i < selection->getCount(); ++i)
        if (auto* event = dynamic_cast<MTimeSignatureEvent*>(selection->at(i)))
            list.push_back(event);
    return list;
}

// syncing_ is set around the setters so that a notification they cause is dropped in update()
// instead of leading to a command.
void PSignatureView::syncSelectedBar()
{
    if (!selectedBar_)
        return;
    const std::vector<MTimeSignatureEvent*> selected = selectedSignatures();
    // Showing the selected signature is not the user's change of it.
    syncing_ = true;
    if (selected.size() == 1) {
        selectedBar_->setEnabled(true);
        selectedBar_->setFraction(selected[0]->getNumerator(), selected[0]->getDenominator());
    } else {
        selectedBar_->setEnabled(false);
    }
    syncing_ = false;
}

// Outside a window no draw() follows to bring the selected-bar value up to date, so it is done
// directly.
void PSignatureView::redraw()
{
    if (isInWindow())
        invalidateAll();
    else
        syncSelectedBar();
}

void PSignatureView::hideSelection(GSelection*)
{
    selectionShown_ = false;
    if (isInWindow())
        invalidateAll();
}

void PSignatureView::showSelection(GSelection*)
{
    selectionShown_ = true;
    redraw();
}

// Binds to the value once. A later call, or a call on a clone that already shares a value, returns
// early and leaves the owner as it is. The value stays disabled until syncSelectedBar() finds
// exactly one selected signature.
void PSignatureView::setController(GEditUnitController* unit)
{
    PTimeView::setController(unit);
    if (selectedBar_ || !unit)
        return;
    auto* value = dynamic_cast<TSignatureValue*>(unit->getValue("selectedBar"));
    if (!value)
        return;
    value->retain();
    selectedBar_ = value;
    selectedBar_->setOwner(this, kSelectedBarTag);
    selectedBar_->addDependent(this);
    selectedBar_->setEnabled(false);
}

MTimeSignatureEvent* PSignatureView::findEventAtPoint(const UPoint& point)
{
    const int32_t ticks = pixelToTick(point.x);
    for (MTimeSignatureEvent* event : signatures()) {
        const int32_t x = tickToPixel(event->getPosition());
        // Tested before the position, because the rectangle begins 10 columns left of the marker:
        // a point at 92 hits a marker at 100 although that signature lies later than the point.
        // Where rectangles overlap, the earlier signature wins.
        if (eventRect(x).pointInside(point))
            return event;
        if (event->getPosition() > ticks)
            break;
    }
    return nullptr;
}

CmObject* PSignatureView::getObjectAt(const UPoint& where) { return findEventAtPoint(where); }

// Compares tick positions with the left and right edges, both inclusive. The rectangle's height
// and the width of a marker play no part.
bool PSignatureView::collectEventsInRect(const URect& rect, CmContainer& list)
{
    const int32_t from = pixelToTick(rect.left), to = pixelToTick(rect.right);
    bool any = false;
    for (MTimeSignatureEvent* event : signatures()) {
        if (event->getPosition() > to)
            break;
        // add() stands first in the expression so that it runs for each event in range; with `any`
        // first, the short circuit would stop adding after one success.
        if (event->getPosition() >= from)
            any = list.add(event) || any;
    }
    return any;
}

bool PSignatureView::collectObjectsInRect(const URect& rect, CmContainer& list) { return collectEventsInRect(rect, list); }

bool PSignatureView::getObjectRect(CmObject* object, URect& rect)
{
    auto* event = dynamic_cast<MTimeSignatureEvent*>(object);
    if (!event)
        return false;
    rect = eventRect(tickToPixel(event->getPosition()));
    return true;
}

// The base is asked first. If it has no answer for a selection list, the union of the marker
// rectangles is built, and false means that no signature was among the objects.
bool PSignatureView::getSelectionRect(GSelection* selection, URect& rect)
{
    if (PTimeView::getSelectionRect(selection, rect))
        return true;
    if (!dynamic_cast<GSelectionList*>(selection))
        return false;
    bool any = false;
    for (int32_t i = 0; i < selection->getCount(); ++i) {
        URect one;
        if (!getObjectRect(selection->at(i), one))
            continue;
        // The first rectangle is copied rather than joined, so the initial content of `rect` does
        // not enter the union.
        if (any)
            rect.join(one);
        else
            rect = one;
        any = true;
    }
    return any;
}

// When the source is a drag, its signature is left out of the grid, so the bars are those of the
// signature before it. y becomes 0, as only the column matters.
bool PSignatureView::snapPoint(UPoint& point, CmObject* source)
{
    const MTimeSignatureEvent* moved = nullptr;
    if (auto* manip = dynamic_cast<PSignatureMoveManip*>(source))
        moved = manip->getEvent();
    point.y = 0;
    point.x = tickToPixel(nearestBarStart(pixelToTick(point.x), moved));
    return true;
}

// Notifications are off while the selection changes, and the view then refreshes itself once
// instead of per signature. Selecting all includes the first signature, though deleteSignatures()
// passes over it.
void PSignatureView::selectAll(bool all)
{
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    if (!all) {
        hideSelection(selection);
        selection->removeAll();
    } else {
        for (MTimeSignatureEvent* event : signatures())
            selection->add(event);
    }
    selection->setNotifying(true);
    if (all)
        showSelection(selection);
    else
        syncSelectedBar();
}

// An "Object" attribute names a single signature and takes precedence over the selection; an
// unsuitable object gives 0 with no fallback. The first signature is kept in both cases, so a
// deletion does not leave the track without one.
int32_t PSignatureView::deleteSignatures(GAction* action)
{
    MSignatureTrackNode* node = track_ ? track_->getSignatureNode() : nullptr;
    if (!node || !action)
        return 0;
    const std::vector<MTimeSignatureEvent*> all = signatures();
    MTimeSignatureEvent* first = all.empty() ? nullptr : all.front();
    static UTranslatedString removeText{"Remove Signature"};
    static UTranslatedString deleteText{"Delete Signatures"};
    if (CmObject* object = action->getAttribute("Object")) {
        auto* event = dynamic_cast<MTimeSignatureEvent*>(object);
        if (!event || event == first || std::find(all.begin(), all.end(), event) == all.end())
            return 0;
        auto* command = new MRemoveCommand(event, node);
        command->attachToAction(action, removeText.getText(), root_);
        command->release();
        return 1;
    }
    std::vector<MTimeSignatureEvent*> doomed;
    for (MTimeSignatureEvent* event : selectedSignatures())
        if (event != first && std::find(all.begin(), all.end(), event) != all.end())
            doomed.push_back(event);
    if (doomed.empty())
        return 0;
    // Emptied before the removals run, so that the selection does not refer to signatures already
    // taken out; `doomed` keeps the pointers meanwhile.
    GSelection* selection = getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    selection->setNotifying(true);
    // Each removal is executed here and collected, and the macro is then registered with the
    // action once, so several deletions go under one text.
    auto* macro = new MMacroCommand();
    for (MTimeSignatureEvent* event : doomed) {
        auto* command = new MRemoveCommand(event, node);
        command->executeNow();
        macro->addCommand(command);
    }
    macro->registerPerformedWithAction(action, deleteText.getText(), root_, true);
    macro->release();
    return 1;
}

void PSignatureView::addSignatureAt(const UPoint& point)
{
    MSignatureTrackNode* node = track_ ? track_->getSignatureNode() : nullptr;
    if (!node)
        return;
    const int32_t position = nearestBarStart(pixelToTick(point.x + kColumnOffset), nullptr);
    if (MTimeSignatureEvent* there = signatureAtPosition(position, nullptr)) {
        GSelection* selection = getSelection();
        selection->setNotifying(false);
        selection->removeAll();
        selection->add(there);
        selection->setNotifying(true);
        showSelection(selection);
        return;
    }
    auto* event = new MTimeSignatureEvent(position, 4, 4);
    auto* command = new MInsertCommand(event, node);
    static UTranslatedString addText{"Add Signature"};
    // Marked only if the command succeeded. The next update() from the track selects the signature
    // and clears the mark.
    if (command->perform(addText.getText(), root_))
        eventToSelect_ = event;
    command->release();
}

// Null from findObjectAt(), as for a press with shift or a plain click on a marker, leaves the
// press to the time view.
GManipulator* PSignatureView::createManipulator(GTool* tool, const UPoint& where)
{
    if (GManipulator* made = findObjectAt(tool, where))
        return made;
    return PTimeView::createManipulator(tool, where);
}

GManipulator* PSignatureView::findObjectAt(GTool* tool, const UPoint& point)
{
    if (!tool)
        return nullptr;
    if (tool->isA("GDrawTool")) {
        addSignatureAt(point);
        return new GNullManipulator(true);
    }
    if (!tool->isA("GSelectTool"))
        return nullptr;
    const uint32_t modifiers = tool->getModifiers();
    if (modifiers & UKeyCode::kShift)
        return nullptr;
    UController* controller = UController::getController();
    if (MTimeSignatureEvent* event = findEventAtPoint(point)) {
        GSelection* selection = getSelection();
        // A press on a selected signature keeps the whole selection; otherwise it is reduced to
        // this one. This comes before the wait for a drag, so a click without movement selects
        // too.
        if (!selection->contains(event)) {
            selection->setNotifying(false);
            selection->removeAll();
            selection->add(event);
            selection->setNotifying(true);
            showSelection(selection);
        }
        // The signature at tick 0 can be selected but not dragged; finish() keeps the same rule.
        if (event->getPosition() == 0)
            return new GNullManipulator(false);
        if (controller && controller->waitForDrag())
            return new PSignatureMoveManip(this, point, event);
        return nullptr;
    }
    // Reached only when no marker was hit, so a press on an existing signature does not add one.
    if ((modifiers & UKeyCode::kOption) || (controller && controller->isDoubleClick())) {
        addSignatureAt(point);
        return new GNullManipulator(true);
    }
    return nullptr;
}

// An answer of -1 means that none of the three actions matched, and the message goes on to the
// base. A Delete that removed nothing is answered with 0 and returns false without asking the
// base.
bool PSignatureView::handleMessage(FMessage* message)
{
    if (message && message->isID(kEditActionMessage))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action")))
            if (action->getCategory().compare("Edit") == 0) {
                const CmStr& name = action->getName();
                int32_t answer = -1;
                if (name.compare("Select All") == 0) {
                    selectAll(true);
                    answer = kAnswerSelection;
                } else if (name.compare("Select None") == 0) {
                    selectAll(false);
                    answer = kAnswerSelection;
                } else if (name.compare("Delete") == 0) {
                    answer = deleteSignatures(action);
                }
                if (answer >= 0) {
                    setMessageAnswer(message, answer);
                    return answer != 0;
                }
            }
    return PTimeView::handleMessage(message);
}

void PSignatureView::update(CmObject* sender, int32_t hint)
{
    const bool fromTrack = sender && track_ && (sender == track_->getNode() || sender == static_cast<CmObject*>(static_cast<MEvent*>(track_)));
    if (fromTrack || (sender && std::strcmp(sender->getClassName(), "TTempoTrack") == 0)) {
        // A track change drops the old selection and selects again just the marked signature,
        // provided the track holds that very event at its position. The mark is cleared either
        // way, so it lasts for one update.
        if (fromTrack) {
            GSelection* selection = getSelection();
            selection->setNotifying(false);
            selection->removeAll();
            if (eventToSelect_ && signatureAtPosition(eventToSelect_->getPosition(), nullptr) == eventToSelect_)
                selection->add(eventToSelect_);
            eventToSelect_ = nullptr;
            selection->setNotifying(true);
            selectionShown_ = true;
        }
        // Bars and beats keep their columns when signatures change; other domains do not.
        PTimeScale* scale = getTimeScale();
        // A track change redraws in any case; a tempo change is passed over when the scale
        // displays the domain with ID 0.
        if (!scale || scale->getDisplayDomain().getId() != 0 || fromTrack)
            redraw();
        return;
    }
    if (sender && sender == selectedBar_) {
        // syncing_ marks a value being set by the view, changing_ a command already under way from
        // here. Without them, a notification could lead back into a second command.
        if (syncing_ || changing_)
            return;
        changing_ = true;
        const std::vector<MTimeSignatureEvent*> selected = selectedSignatures();
        MSignatureTrackNode* node = track_ ? track_->getSignatureNode() : nullptr;
        int32_t numerator = 0, denominator = 0;
        selectedBar_->getFraction(numerator, denominator);
        // The view's own showing of the signature comes back here too: not a change.
        if (selected.size() == 1 && node &&
            (numerator != selected[0]->getNumerator() || denominator != selected[0]->getDenominator())) {
            auto* command = new MTimeSignatureCommand(selected[0], node, int16_t(numerator), int16_t(denominator));
            static UTranslatedString modifyText{"Modify Signature"};
            command->perform(modifyText.getText(), root_);
            command->release();
            // The track's update empties the selection, so the modified signature is marked to
            // stay selected.
            eventToSelect_ = selected[0];
        }
        changing_ = false;
        return;
    }
    PTimeView::update(sender, hint);
}

// --- PSignatureMoveManip -------------------------------------------------------------------

namespace {

// Reaches the painter as an integer through the sprite's user data. It lives on the stack of
// track(), so the sprite must not be painted after that method returns.
struct SpriteImage {
    PSignatureView* view;
    MTimeSignatureEvent* event;
};

// The inset of 10 equals kHitLeft, the distance by which eventRect() starts left of its column.
// For column 50 the rectangle starts at 40 and the marker stands at 50 again.
void paintSignatureSprite(UDrawPort& port, USprite& sprite)
{
    const auto* image = reinterpret_cast<const SpriteImage*>(sprite.getUserData());
    const URect& r = sprite.getRect();
    port.setBrush(UBrush(PSignatureView::kSpriteColor));
    port.fillRect(r);
    const int32_t x = r.left + PSignatureView::kSpriteMarkerInset;
    const int32_t mid = r.top + (r.getHeight() + 2) / 2;
    port.setPen(UPen(0));
    port.moveTo(UPoint(x, r.top - 1));
    port.lineTo(UPoint(x, mid));
    port.lineTo(UPoint(x + PSignatureView::kMarkerLength, mid));
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", int(image->event->getNumerator()), int(image->event->getDenominator()));
    port.drawText(text, UPoint(x + PSignatureView::kTextOffsetX, mid + PSignatureView::kTextOffsetY));
}

} // namespace

PSignatureMoveManip::PSignatureMoveManip(PSignatureView* view, const UPoint& point, MTimeSignatureEvent* event)
    : GManipulator(view, point, 0), event_(event)
{
}

// Runs the whole drag in one call: nextPass() supplies mouse positions until it ends, then
// finish() decides on the move. The selection is emptied at the start, so it has to be restored
// afterwards, by finish() or by the track's update.
bool PSignatureMoveManip::track()
{
    auto* view = static_cast<PSignatureView*>(getView());
    if (!view || !event_)
        return true;
    // The track keeps the signature while it is dragged: the published map stays whole,
    // and snapping leaves the dragged signature out of its own bar grid.
    GSelection* selection = view->getSelection();
    selection->setNotifying(false);
    selection->removeAll();
    selection->setNotifying(true);
    view->showSelection(selection);
    SpriteImage image{view, event_};
    const URect start = view->eventRect(view->tickToPixel(event_->getPosition()));
    // The sprite is drawn on the window, so the view's rectangle is shifted by the view's origin
    // there.
    UPoint origin;
    view->localToWindow(origin);
    URect inWindow = start;
    inWindow.offset(origin.x, origin.y);
    auto* sprite = new USprite(inWindow, int32_t(0), &paintSignatureSprite, inWindow.topLeft(),
                               reinterpret_cast<uintptr_t>(&image));
    UWindow* window = view->getWindow();
    URect visible;
    if (window)
        window->getLocalRect(visible);
    auto show = [&] {
        if (!window)
            return;
        UDrawPort port(window);
        sprite->show(port, visible);
    };
    auto hide = [&] {
        if (!window)
            return;
        UDrawPort port(window);
        sprite->hide(port);
    };
    show();
    UPoint last(view->tickToPixel(event_->getPosition()), 0);
    UPoint mouse;
    while (nextPass(mouse)) {
        URect local;
        view->getLocalRect(local);
        mouse.x = std::clamp(mouse.x, local.left, local.right);
        mouse.y = std::clamp(mouse.y, local.top, local.bottom);
        UPoint snapped = mouse;
        view->snapPoint(snapped, this);
        URect seen;
        if (view->getVisibleRect(seen)) {
            seen.inset(PSignatureView::kScrollMargin, 0);
            // Scrolling starts before the edge is reached: with columns 0 to 400 visible, a mouse
            // at 385 is past 380, and columns 365 to 405 are asked for. The sprite is hidden
            // meanwhile, so its image is not on screen while the contents move.
            if (mouse.x < seen.left || mouse.x > seen.right) {
                hide();
                const int32_t margin = PSignatureView::kScrollMargin;
                view->scrollRectIntoView(URect(mouse.x - margin, 0, mouse.x + margin, 1));
                show();
            }
        }
        // Mouse moves that snap to the same column leave the sprite alone. `last` therefore holds
        // a snapped column, not the raw mouse position.
        if (snapped.x != last.x) {
            last = snapped;
            URect at = view->eventRect(snapped.x);
            // Scrolling moves the view within the window.
            origin = UPoint();
            view->localToWindow(origin);
            at.offset(origin.x, origin.y);
            hide();
            sprite->setPosition(at.topLeft());
            show();
        }
    }
    // The sprite is taken away before finish(), whose command changes what the view shows beneath
    // it.
    hide();
    sprite->release();
    finish(last);
    return true;
}

void PSignatureMoveManip::finish(const UPoint& last)
{
    auto* view = static_cast<PSignatureView*>(getView());
    MSignatureTrackEvent* track = view ? view->getSignatureTrack() : nullptr;
    MSignatureTrackNode* node = track ? track->getSignatureNode() : nullptr;
    if (!node || !event_)
        return;
    const int32_t old = event_->getPosition();
    // Converted to ticks and snapped again, since one pixel can cover many ticks. At 10 ticks per
    // pixel the offset of 2 adds about 20, far below half of a 1920-tick bar, so the same bar
    // start results.
    const int32_t position = view->nearestBarStart(view->pixelToTick(last.x + PSignatureView::kColumnOffset), event_);
    // Set before the command, so that a track update finds the mark even if it arrives during
    // perform().
    view->setEventToSelect(event_);
    // A bar keeps one signature: a drop onto another leaves this one where it was.
    if (old == 0 || position == old || position == 0 || view->signatureAtPosition(position, event_)) {
        // No command runs on this path, so no track update would restore the selection that
        // track() emptied. The mark is cleared so that a later change does not act on it.
        GSelection* selection = view->getSelection();
        selection->add(event_);
        view->setEventToSelect(nullptr);
        view->showSelection(selection);
        return;
    }
    auto* command = new MSimpleMoveCommand(event_, node, double(position));
    static UTranslatedString moveText{"Move Signature"};
    command->perform(moveText.getText(), view->getRoot());
    command->release();
}

void registerSignatureViewClasses()
{
    registerClass<PSignatureView>(PTimeView::classRecord(), &createDefaultInstance<PSignatureView>);
}

} // namespace lumetra
