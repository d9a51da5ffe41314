/*
 * Draws and edits one value lane of MIDI events, such as controllers, pitch bend or note
 * velocities, below an owning PMidiViewer. The kind and number set by setLaneKind decide which
 * events the lane's filter lets through, how a value maps to a height and which event class a new
 * or pasted event gets. valueAtY and yOfValue are the two directions of that mapping; drawing and
 * the mouse read-out rest on them. A velocity lane shares the owner's selection, while lanes of
 * other kinds keep their own. Time scale, snapping, quantize and channel come from the owner, and
 * a lane without one falls back on MEventViewer or skips the step.
 */
#include "editors/midi/PMidiControllerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/editors/GManipulator.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PControllerValue.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEventClassFilter.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

// Shared by all lanes and null until setSysexOpener is called; while it is null, the Open action
// changes nothing.
PMidiControllerView::SysexOpener gSysexOpener = nullptr;

// The array order must match the numbers of the lane kinds: 0 gives notes, 1 pitch bend, 6
// controllers. Any other number gives null, which leaves the lane without a class filter.
const char* filterClassOf(int32_t kind)
{
    static const char* const kClasses[] = {"MMidiNote",          "MMidiPitchBend", "MMidiAfterTouch",
                                           "MMidiPolyPressure",  "MMidiProgramChange", "MMidiSysex",
                                           "MMidiController"};
    return kind >= 0 && kind <= 6 ? kClasses[kind] : nullptr;
}

// Expects a status without channel bits, so 0xB0 rather than 0xB3. Notes reach the default case
// and count as velocity, as does any status not listed.
int32_t kindOfStatus(uint8_t status)
{
    switch (status) {
    case 0xC0: return PMidiControllerView::kProgramChange;
    case 0xA0: return PMidiControllerView::kPolyPressure;
    case 0xB0: return PMidiControllerView::kController;
    case 0xE0: return PMidiControllerView::kPitchBend;
    case 0xD0: return PMidiControllerView::kAfterTouch;
    case 0xF0: return PMidiControllerView::kSysex;
    default: return PMidiControllerView::kVelocity;
    }
}

// Category and name must match exactly, including case; a null name accepts every action of the
// category.
bool isAction(const GAction& action, const char* category, const char* name)
{
    return std::strcmp(action.getCategory().text(), category) == 0 &&
           (!name || std::strcmp(action.getName().text(), name) == 0);
}

} // namespace

PMidiControllerView::PMidiControllerView() : PMidiControllerView(nullptr) {}

// A null owner is allowed: the lane then starts without a context and without the owner's time
// scale. The filter starts with notes, to suit a velocity lane.
PMidiControllerView::PMidiControllerView(PMidiViewer* owner)
    : MEventViewer(URect(), owner ? owner->currentContext() : nullptr, nullptr), owner_(owner),
      filter_(std::make_unique<MEventClassFilter>("MMidiNote"))
{
    setOption(kNoLanes, true);
    setOption(kNoDragOutline, true);
    if (owner_) {
        // The reference taken here is given back in the destructor, unless ownerGone has cleared
        // owner_ first.
        owner_->retain();
        owner_->addLane(this);
        setTimeScale(owner_->getTimeScale());
    }
}

PMidiControllerView::~PMidiControllerView()
{
    if (owner_) {
        // The lane leaves the owner's list before the reference goes, since the release may
        // destroy the owner.
        owner_->removeLane(this);
        owner_->release();
    }
    if (valueDisplay_)
        valueDisplay_->release();
}

// Afterwards the lane behaves like one built without an owner, and its destructor neither calls
// removeLane nor releases. A call for some other viewer is ignored.
void PMidiControllerView::ownerGone(PMidiViewer* owner)
{
    // The owner is going: its last reference is not ours, so nothing is released here.
    if (owner == owner_)
        owner_ = nullptr;
}

// Switches what the lane shows. Both arguments count for the early return, so controller 7 to
// controller 10 is a full change although the kind stays 6.
void PMidiControllerView::setLaneKind(int32_t kind, int32_t number)
{
    if (kind == kind_ && number == number_)
        return;
    // The lane's own selection holds events the new filter may no longer show, so it is hidden and
    // emptied while kind_ still has the old value. A velocity lane's selection may be the owner's
    // and is left alone.
    if (kind_ != kVelocity) {
        GSelection* own = peekSelection();
        if (own && !own->isEmpty()) {
            hideSelection(own);
            own->removeAll();
        }
    }
    filter_.reset();
    // Only poly pressure and controller lanes narrow the filter by number: kind 6 with number 7
    // passes controller 7 alone, whereas a pitch bend lane ignores the number.
    if (const char* name = filterClassOf(kind))
        filter_ = std::make_unique<MEventClassFilter>(
            name, kind == kPolyPressure || kind == kController ? number : MEventClassFilter::kAnyByte);
    setOption(kDistinctMoves, kind != kVelocity);
    kind_ = int16_t(kind);
    number_ = int16_t(number);
    if (getWindow())
        invalidateAll();
}

void PMidiControllerView::setValueDisplay(UIntValue* value)
{
    // Retaining before releasing keeps the value alive when the same object is set again.
    if (value)
        value->retain();
    if (valueDisplay_)
        valueDisplay_->release();
    valueDisplay_ = value;
}

// --- Values -----------------------------------------------------------------------------------

bool PMidiControllerView::isCentred() const
{
    return kind_ == kPitchBend || (kind_ == kController && number_ == kPanController);
}

bool PMidiControllerView::isSwitch() const { return kind_ == kController && isSwitchController(number_); }

int32_t PMidiControllerView::getMaxValue() const { return kind_ == kPitchBend ? 16383 : 127; }

double PMidiControllerView::centre() const { return kind_ == kPitchBend ? kPitchBendCentre : kPanCentre; }

// Inverse of yOfValue, up to rounding. With a band of 100, a point 25 pixels below the top margin
// gives f = 0.75, hence 95 in a 0 to 127 lane and 12287 in a pitch bend lane.
int32_t PMidiControllerView::valueAtY(int32_t y) const
{
    const int32_t h = band();
    // A lane without a band has no values to read.
    if (h <= 0)
        return 0;
    // The clamp lets a drag run above or below the band: the result stays at the maximum or at 0.
    const double f = std::clamp(double(h - (y - kBandMargin)) / double(h), 0.0, 1.0);
    if (kind_ == kPitchBend)
        return int32_t(16383.0 * f);
    // Switch controllers know two values only; exactly half height still reads as 0.
    if (isSwitch())
        return f > 0.5 ? 127 : 0;
    return int32_t(127.0 * f);
}

// High values lie near the top, so y falls as the value rises. With a band of 100, value 127 gives
// the margin itself, 0 gives 100 plus the margin and 95 gives 25 plus the margin.
int32_t PMidiControllerView::yOfValue(int32_t value) const
{
    const double h = band();
    double ratio = double(value) / double(getMaxValue());
    // Stored switch values between the extremes are drawn as fully on or off: 63 lies at the
    // bottom, 64 at the top.
    if (isSwitch())
        ratio = value > 63 ? 1.0 : 0.0;
    return int32_t(h - ratio * h) + kBandMargin;
}

// Centred lanes show the distance from the centre, so the centre itself reads 0 and lower values
// are negative. This is for display only; events keep the raw value.
int32_t PMidiControllerView::displayValue(int32_t value) const
{
    return isCentred() ? int32_t(double(value) - centre()) : value;
}

// --- Events -----------------------------------------------------------------------------------

bool PMidiControllerView::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay*)
{
    // Without a MIDI event, a context or a time scale there is no position, and rect stays
    // untouched.
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    PTimeScale* scale = getTimeScale();
    if (!midi || !context || !scale)
        return false;
    int32_t left = 0;
    scale->timeToPixel(TTime(gSecondsDomain, context->eventStartToGlobal(event)), left);
    int32_t right = left;
    const int32_t h = getHeight();
    // Notes and sysex get a fixed pixel width whatever the zoom. Events of the other kinds hold
    // their value until the next one of the same kind, so their bar reaches to its start.
    if (kind_ == kVelocity) {
        right = left + kVelocityWidth;
    } else if (kind_ == kSysex) {
        right = left + kSysexWidth;
    } else if (MMidiEvent* next = midi->nextOfSameKind()) {
        scale->timeToPixel(TTime(gSecondsDomain, context->eventStartToGlobal(next)), right);
    } else {
        // The last event has no successor, so its bar runs past the visible right edge and its end
        // is not seen. The rectangle therefore depends on the scroll position.
        URect visible;
        if (!getVisibleRect(visible))
            getLocalRect(visible);
        right = visible.right + kPastVisibleRight;
    }
    int32_t top = 0, bottom = h;
    if (kind_ != kSysex) {
        const int32_t v = midi->getValue();
        // Centred lanes grow bars up or down from the middle. The rounding differs on purpose of
        // side: at height 100 an upper bar ends at 50 and a lower one starts at 49; at height 101
        // both use 50.
        if (isCentred()) {
            if (double(v) > centre()) {
                bottom = int32_t(double(h) + 0.5) / 2;
                top = yOfValue(v);
            } else {
                top = int32_t(double(h) - 0.5) / 2;
                bottom = yOfValue(v);
            }
        } else {
            top = yOfValue(v);
        }
    }
    // The extra pixel at the bottom gives a bar some height even when top and bottom coincide.
    rect = URect(left, top, right, bottom + 1);
    return true;
}

void PMidiControllerView::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& r,
                                    const URect&, const URect&, const MEventDisplay*)
{
    UScheme* scheme = &controlScheme(*this);
    // Null while the selection is not shown, so selected events are then painted like the others.
    GSelection* selection = hasViewerFlag(kSelectionShown) ? getSelection() : nullptr;
    const bool selected = selection && selection->contains(event);
    if (kind_ == kSysex) {
        const int32_t middle = r.top + (r.bottom - r.top) / 2;
        // The outline is a flag: a pole three pixels wide over the full height, with a cloth that
        // fills the upper half.
        UPolygon flag;
        flag.moveTo(UPoint(r.left, r.bottom));
        flag.lineTo(UPoint(r.left, r.top));
        flag.lineTo(UPoint(r.right, r.top));
        flag.lineTo(UPoint(r.right, middle));
        flag.lineTo(UPoint(r.left + 3, middle));
        flag.lineTo(UPoint(r.left + 3, r.bottom));
        flag.lineTo(UPoint(r.left, r.bottom));
        port.setBrush(scheme->getBrush(kSysexFlagColor));
        port.fillPolygon(flag);
        port.setPen(scheme->getPen(selected ? kSysexSelectedOutline : kPlainPen));
        port.framePolygon(flag);
        auto* sysex = dynamic_cast<MMidiSysex*>(event);
        PSysexChunk* chunk = sysex ? sysex->getChunk() : nullptr;
        if (!chunk)
            return;
        const UFont& font = scheme->getFont(2);
        port.setFont(font);
        port.setPen(scheme->getPen(kPlainPen));
        // The list ends at the data's end, at 20 bytes, or at the flag's lower edge.
        const int32_t count = std::min(chunk->getLength(), kMaxSysexBytes);
        // The limit r.getHeight() / 2 can be compared with y directly because getEventRect gives
        // sysex events a top of 0.
        int32_t y = r.top + font.size + 3;
        for (int32_t i = 0; i < count && y < r.getHeight() / 2; ++i, y += font.size + 2) {
            // Two hexadecimal digits and the terminator fit; a byte of 10 is written as 0A.
            char text[4];
            std::snprintf(text, sizeof text, "%02X", unsigned(chunk->getByte(i)));
            port.drawText(text, UPoint(r.left + 5, y));
        }
        return;
    }
    if (selected) {
        port.setBrush(scheme->getBrush(0));
        port.fillRect(r);
        port.setPen(scheme->getPen(kSelectedPen));
    } else {
        // The owner chooses the colour and is given the lane's maximum, since a pitch bend value
        // runs to 16383 rather than 127.
        const UColor color = owner_ ? owner_->getEventColor(event, context, getMaxValue()) : UColor(1);
        port.setBrush(UBrush(color));
        port.fillRect(r);
        port.setPen(scheme->getPen(kUnselectedPen));
    }
    // In lanes where the width follows time, a bar of three pixels or less gets no frame, which
    // would cover nearly all of its fill.
    if (kind_ == kVelocity || r.getWidth() > 3)
        port.frameRect(r);
}

bool PMidiControllerView::drawGrid(UDrawDevice& port, const URect& area)
{
    drawMidiGrid(port, area, getTimeScale(), isSnapOn(), owner_ ? owner_->getQuantize() : nullptr,
                 getMinGridLevel());
    return true;
}

bool PMidiControllerView::isSnapOn() const { return owner_ ? owner_->isSnapOn() : MEventViewer::isSnapOn(); }

// Going through the owner makes the lane snap to the same positions as the owner's own view.
bool PMidiControllerView::snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction)
{
    if (owner_)
        return owner_->snapTime(time, y, manipulator, direction);
    return MEventViewer::snapTime(time, y, manipulator, direction);
}

// A velocity lane edits the notes the owner shows, so it works on the owner's selection. If the
// owner has none to give, or for the other kinds, the base class supplies the lane's own.
GSelection* PMidiControllerView::getSelection()
{
    if (kind_ == kVelocity && owner_)
        if (GSelection* shared = owner_->getSelection())
            return shared;
    return MEventViewer::getSelection();
}

// Shows the selection here and, for velocity lanes, in the owner too. The owner is skipped while
// its kPassingSelection flag is set, as the call then comes out of its own pass and would go round
// in a circle. hideSelection follows the same pattern.
void PMidiControllerView::showSelection(GSelection* selection)
{
    state_ |= kPassing;
    MEventViewer::showSelection(selection);
    if (kind_ == kVelocity && owner_ && !(owner_->getState() & PMidiViewer::kPassingSelection))
        owner_->showSelection(selection);
    state_ &= ~kPassing;
}

void PMidiControllerView::hideSelection(GSelection* selection)
{
    state_ |= kPassing;
    MEventViewer::hideSelection(selection);
    if (kind_ == kVelocity && owner_ && !(owner_->getState() & PMidiViewer::kPassingSelection))
        owner_->hideSelection(selection);
    state_ &= ~kPassing;
}

void PMidiControllerView::prepareAccessor(MAccessor* accessor, MEditContext* context)
{
    if (!accessor)
        return;
    // Every accessor gets a combination of its own: a walk inside another walk must not
    // change the first one's filters.
    auto combined = std::make_shared<MCombinedEventFilter>();
    // An event must suit the lane's kind and also the filters added next; velocity lanes add the
    // owner's extra filter, so that they follow what the owner filters.
    combined->add(filter_.get());
    if (kind_ == kVelocity && owner_)
        combined->add(owner_->getExtraEventFilter());
    // The accessor's present filter has to join the combination before adoptFilter puts the
    // combination in its place, or the caller's restriction would be lost.
    combined->add(accessor->getFilter());
    accessor->adoptFilter(combined);
    MEventViewer::prepareAccessor(accessor, context);
}

// Takes a context only while the lane has none; false means that nothing was attached.
bool PMidiControllerView::attachContext(MEditContext* context)
{
    if (currentContext() || !context)
        return false;
    addContext(context);
    return true;
}

bool PMidiControllerView::acceptsObject(CmObject* drag, CmObject* object)
{
    if (auto* midi = dynamic_cast<MMidiEvent*>(object)) {
        if (kind_ == kVelocity)
            return midi->getStatus() == 0x90;
        if (kind_ == kSysex)
            return midi->getStatus() == 0xF0;
        // The remaining lanes take any MIDI event except sysex, notes included, because
        // convertTransfer can turn it into the lane's kind.
        return midi->getStatus() != 0xF0;
    }
    return MEventViewer::acceptsObject(drag, object);
}

// Rebuilds pasted or dropped events as the lane's kind. The first object alone decides whether to
// refuse, to leave the transfer to the default or to convert; target is filled only in the last
// case.
PMidiControllerView::Transfer PMidiControllerView::convertTransfer(const CmContainer& source, CmContainer& target)
{
    if (source.isEmpty())
        return Transfer::kRefused;
    auto* first = dynamic_cast<MMidiEvent*>(source.at(0));
    if (!first)
        return Transfer::kRefused;
    const int32_t sourceKind = kindOfStatus(first->getStatus());
    const bool numbered = sourceKind == kPolyPressure || sourceKind == kController;
    // A matching kind needs no conversion, but numbered kinds must match in number too: controller
    // 7 dropped on a controller 10 lane is rebuilt with number 10.
    if (sourceKind == kind_ && (!numbered || first->getData1() == number_))
        return Transfer::kDefault;
    if (kind_ == kVelocity || kind_ == kSysex || sourceKind == kSysex || kind_ > kController)
        return Transfer::kDefault;
    for (int32_t i = 0; i < source.getCount(); ++i) {
        auto* from = dynamic_cast<MMidiEvent*>(source.at(i));
        if (!from)
            continue;
        const uint8_t status = from->getStatus();
        // Program change and aftertouch carry their value in the first data byte; from other kinds
        // the second is taken. A note thus gives its velocity and a pitch bend its upper seven
        // bits.
        const int32_t value = status == 0xC0 || status == 0xD0 ? from->getData1() : from->getData2();
        MMidiEvent* made = nullptr;
        switch (kind_) {
        case kProgramChange: made = new MMidiProgramChange(value); break;
        case kAfterTouch: made = new MMidiAfterTouch(value); break;
        case kPolyPressure: made = new MMidiPolyPressure(number_, value); break;
        case kController: made = new MMidiController(number_, value); break;
        // The 7-bit value becomes the upper half of the bend: 95 gives 95 * 128 = 12160.
        case kPitchBend: made = new MMidiPitchBend(0, value); break;
        default: break;
        }
        if (!made)
            continue;
        // Start and channel are copied, so a converted event keeps its place in time and its
        // channel.
        made->setStart(from->getStart());
        made->setChannel(from->getChannel());
        target.add(made);
    }
    return Transfer::kConverted;
}

bool PMidiControllerView::drawsWithTool(const GTool* tool) const { return drawsInLanes(tool); }

GManipulator* PMidiControllerView::findObjectAt(GTool* tool, const UPoint& where)
{
    // The stroke tool draws wherever it is pressed, so it gets a manipulator before the base class
    // can look for an event under the mouse.
    if (tool && std::strcmp(tool->getClassName(), "PStrokeTool") == 0)
        return new GDirectManipulator(this, where, 0, nullptr);
    return MEventViewer::findObjectAt(tool, where);
}

// Makes an event of the lane's kind at the given time, without adding it to a part. A velocity
// lane returns null, as a value alone does not make a note; callers must allow for that.
MMidiEvent* PMidiControllerView::createEvent(double time, int32_t value) const
{
    MMidiEvent* made = nullptr;
    switch (kind_) {
    // The 14-bit value is split into two 7-bit bytes, low one first: 12287 becomes 127 and 95.
    case kPitchBend: made = new MMidiPitchBend(value & 0x7F, value >> 7); break;
    case kAfterTouch: made = new MMidiAfterTouch(value); break;
    case kPolyPressure: made = new MMidiPolyPressure(number_, value); break;
    case kProgramChange: made = new MMidiProgramChange(value); break;
    case kController: made = new MMidiController(number_, value); break;
    case kSysex: {
        // The shortest complete sysex message, start and end byte with nothing between; value is
        // not used.
        const uint8_t bytes[] = {0xF0, 0xF7};
        made = new MMidiSysex(bytes, 2);
        break;
    }
    default: return nullptr;
    }
    made->setStart(time);
    if (kind_ != kSysex && owner_) {
        const int32_t channel = owner_->getMidiChannel();
        // An owner channel outside 0 to 15 is not a real channel, so the event keeps the one it
        // was made with.
        if (channel >= 0 && channel <= 15)
            made->setChannel(channel);
    }
    return made;
}

void PMidiControllerView::showMousePosition(const UPoint& where)
{
    PTimeEditController* controller = owner_ ? owner_->getTimeEditController() : getTimeEditController();
    auto* readout = controller ? dynamic_cast<TTimeValue*>(controller->getNamedValue("mouseTimeValue")) : nullptr;
    TTime time;
    if (readout && pixelToTime(where.x, time)) {
        // The read-out shows the snapped time, where an edit would land, rather than the raw mouse
        // position.
        readout->setTime(TTime(gSecondsDomain, snapGlobalTime(time.convertInto(gSecondsDomain), where.y, nullptr)));
        if (!readout->isEnabled())
            readout->setEnabled(true);
    }
    if (!valueDisplay_)
        return;
    valueDisplay_->setValue(displayValue(valueAtY(where.y)));
    if (!valueDisplay_->isEnabled())
        valueDisplay_->setEnabled(true);
}

bool PMidiControllerView::onMouseMove(const UPoint& where)
{
    MEventViewer::onMouseMove(where);
    showMousePosition(where);
    return true;
}

void PMidiControllerView::onManipulation(GManipulator* manipulator, const UPoint& where)
{
    // During a curve drag the read-outs follow the manipulator's position; other manipulators
    // leave them as they are.
    if (manipulator && manipulator->isA("PTimeCurveManipulator"))
        showMousePosition(where);
    MEventViewer::onManipulation(manipulator, where);
}

// Disables the two read-outs that showMousePosition enables; their last values stay in place until
// the mouse returns.
bool PMidiControllerView::onMouseLeave(const UPoint& where)
{
    const bool answer = MEventViewer::onMouseLeave(where);
    PTimeEditController* controller = owner_ ? owner_->getTimeEditController() : getTimeEditController();
    if (UValue* readout = controller ? controller->getNamedValue("mouseTimeValue") : nullptr)
        readout->setEnabled(false);
    if (valueDisplay_)
        valueDisplay_->setEnabled(false);
    return answer;
}

void PMidiControllerView::onResized(const URect& oldBounds)
{
    // Heights stand for values, so a new height moves every bar. A change of width alone leaves
    // the vertical mapping as it was.
    if (oldBounds.getHeight() != getHeight())
        invalidateAll();
    MEventViewer::onResized(oldBounds);
}

void PMidiControllerView::setSysexOpener(SysexOpener opener) { gSysexOpener = opener; }

// Returns kPassOn to let the base class try, 0 to decline without asking it, and a positive number
// when the action is done. Queries also get kPassOn, as only kActionPerform is handled here.
int32_t PMidiControllerView::actionAnswer(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action || !message->isID(kActionPerform))
        return kPassOn;
    if (isAction(*action, "Edit", "CurveManipulation")) {
        applyCurve(action);
        return 1;
    }
    if (isAction(*action, "Edit", "Select All")) {
        // With the owner's selection in use the lane declines, because selecting everything is
        // then a matter for the owner, not for one lane.
        if (kind_ == kVelocity && owner_ && owner_->peekSelection() && getSelection() == owner_->peekSelection())
            return 0;
        selectAll(true);
        return 1;
    }
    if (isAction(*action, "Edit", "Open")) {
        GSelection* selection = kind_ == kSysex ? peekSelection() : nullptr;
        auto* event = selection && !selection->isEmpty() ? dynamic_cast<MMidiEvent*>(selection->at(0)) : nullptr;
        if (event && gSysexOpener) {
            MEditContext* context = findContext(event);
            // The opener returns a changed chunk, or null when there is nothing to apply. The
            // chunk comes with a reference that is released below, after the command has run.
            if (PSysexChunk* changed = gSysexOpener(event, context)) {
                if (context) {
                    auto* command = new MMidiSysexCommand(event, context->getNode(), changed);
                    command->perform(UTranslator::instance().translate("Edit Sysex"), context->getRoot());
                    command->release();
                }
                changed->release();
                invalidateAll();
            }
        }
        // Open counts as done in every lane, even with no sysex event selected, so the base class
        // does not see it.
        return 1;
    }
    if (isAction(*action, "MIDI", "Quantize"))
        return 0;
    return kPassOn;
}

bool PMidiControllerView::handleMessage(FMessage* message)
{
    // The grid is drawn according to the snap state, so a switch of snap needs a full repaint.
    if (message->is("Snap OnOff")) {
        invalidateAll();
        setMessageAnswer(message, 2);
        return true;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        const int32_t answer = actionAnswer(message);
        if (answer != kPassOn) {
            setMessageAnswer(message, answer);
            // An answer of 0 is recorded in the message but returned as false, so the sender sees
            // it as not handled.
            return answer != 0;
        }
    }
    return MEventViewer::handleMessage(message);
}

void PMidiControllerView::update(CmObject* sender, int32_t hint)
{
    // A change in the owner's quantize shifts the grid lines; the repaint is limited to times when
    // snap is on.
    if (owner_ && sender && sender == static_cast<CmObject*>(owner_->getQuantize()) && isSnapOn())
        invalidateAll();
    MEventViewer::update(sender, hint);
}

void registerMidiControllerViewClasses()
{
    // Instances made through the class registry use the default constructor and so have no owner.
    registerClass<PMidiControllerView>(MEventViewer::classRecord(), &createDefaultInstance<PMidiControllerView>);
}

} // namespace lumetra
