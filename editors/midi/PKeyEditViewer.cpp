/*
 * Draws and edits notes as bars on lanes laid out like a piano's keys, pitch rising from the
 * bottom edge and time running to the right. The static geometry functions turn pitches into
 * pixels and back at a given zoom; drawing, hit testing and the insertion paths build on them.
 * Notes are added by a click with a length drag, by a paint stroke fed through paintStep, or by a
 * drawn curve walked in applyCurve. The last two gather commands in a macro so that one gesture is
 * one undo step. The paint stroke keeps its state in a process-wide struct, so its press must come
 * before its drags and its release.
 */
#include "editors/midi/PKeyEditViewer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/PCurveTool.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/MMidiEventImage.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "audio/fades/MInterpolator.h"
#include "framework/GAction.h"
#include "foundation/messaging/FMessage.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString gInsertNote{"Insert Note"};
// Names the undo step of both the paint stroke and the curve.
UTranslatedString gPaintEvents{"Paint Events"};

// A pitch's lane in half white keys from the octave's C.
constexpr int32_t kLaneHalves[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
// The semitone of each of an octave's 28 quarters of a white key.
constexpr int32_t kQuarterSemitone[28] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4,  4,  4,  5,  5,
                                          5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11};

// The paint stroke: one at a time in the process, reset by each press.
struct PaintStroke {
    std::vector<MMidiNote*> painted; // inserted by the stroke's macro
    UPoint previous;
    MMacroCommand* macro = nullptr;
    MMidiNote* last = nullptr;
    // Tells whether last was created by this stroke, in which case its length may be set directly,
    // or was found in the part, in which case a change to it needs a command.
    bool lastMade = false;
    // -1 means that the stroke has no pitch yet, so the next column makes a note unless it finds
    // one.
    int32_t lastPitch = -1;
    // Local time of the last column handled; further pixels that give the same time are skipped
    // against it.
    double lastColumnTime = -1.0;
    double lastStart = -1.0;
    // Local end of the note being extended, kept here because length commands wait in a list while
    // the columns are walked.
    double lastEnd = -1.0;
    // Gives up the stroke's own reference to the macro. last is not retained, so it is cleared
    // along with the rest.
    void reset()
    {
        painted.clear();
        if (macro)
            macro->release();
        macro = nullptr;
        last = nullptr;
        lastMade = false;
        lastPitch = -1;
        lastColumnTime = lastStart = lastEnd = -1.0;
    }
};

PaintStroke& paintStroke()
{
    static PaintStroke* state = new PaintStroke; // never destroyed
    return *state;
}

} // namespace

int32_t PKeyEditViewer::contentHeight(double zoom) { return int32_t(kHeightAtZoom1 * zoom); }

// The result is the middle of the pitch's lane in pixels from the top, while lanes count up from
// the bottom. Pitch 60 is octave 5, semitone 0, lane 35, so its centre lies 35.5 white keys above
// the bottom edge. Pitch 61 has lane 35.5 and so sits on the edge between C and D.
int32_t PKeyEditViewer::centreOf(int32_t pitch, int32_t viewHeight, double zoom)
{
    const double h = kWhiteKeyHeight * zoom;
    // Floor division keeps the octave of a negative pitch below C.
    const int32_t octave = pitch >= 0 ? pitch / 12 : -((11 - pitch) / 12);
    // Stays within 0..11 for negative pitches too, which the table lookup needs: pitch -1 gives
    // octave -1 and semitone 11.
    const int32_t semitone = pitch - 12 * octave;
    const double lane = 7.0 * octave + kLaneHalves[semitone] / 2.0;
    return int32_t(viewHeight - (std::trunc(lane * h) + 0.5 * h));
}

// Works in quarters of a white key, so that a black key takes a quarter from each of its two
// neighbours. A point 1.3 white keys above an octave's C gives quarter 5, which is D; at 0.8 it
// gives quarter 3, which is C sharp. The result is not limited to the MIDI range, so callers clamp
// it.
int32_t PKeyEditViewer::pitchAt(int32_t y, int32_t viewHeight, double zoom)
{
    const double h = kWhiteKeyHeight * zoom;
    const double fromBottom = double(viewHeight - y);
    const int32_t octave = int32_t(std::trunc(fromBottom / h / 7.0));
    // The clamp guards the table against rounding at an octave's edge and against points below the
    // bottom, where the quarter would be negative.
    const int32_t quarter = std::clamp(int32_t(std::trunc(28.0 * (fromBottom - octave * 7.0 * h) / (7.0 * h))), 0, 27);
    return 12 * octave + kQuarterSemitone[quarter];
}

// A bar is half a white key high and centred on the lane: with h 16 and centre 100 it runs from 96
// to 104. Deriving bottom from the truncated top keeps the height from varying with the centre.
void PKeyEditViewer::barOf(int32_t centre, double zoom, int32_t& top, int32_t& bottom)
{
    const double h = kWhiteKeyHeight * zoom;
    top = int32_t(std::trunc(centre - h / 4.0));
    bottom = int32_t(std::trunc(top + h / 2.0));
}

// k counts white-key edges upwards from the bottom. Edge 0 of an octave lies below its C and edge
// 3 between E and F, the places where two white keys meet with no black key between them.
int32_t PKeyEditViewer::linePenOf(int32_t k, bool& lightAbove)
{
    lightAbove = false;
    // The second modulo brings a negative k into 0..6, since % keeps the sign: -1 becomes 6.
    switch (((k % 7) + 7) % 7) {
    case 0:
        lightAbove = true;
        return kOctaveLinePen;
    case 3:
        return kEFLinePen;
    default:
        return kLinePen;
    }
}

PKeyEditViewer::PKeyEditViewer() { setEventImage(new MMidiEventImage(this)); }

// Takes over the holder's contexts in their order, before the event image is set.
PKeyEditViewer::PKeyEditViewer(const MEditContextHolder& holder)
{
    for (int32_t i = 0; i < holder.countContexts(); ++i)
        addContext(holder.contextAt(i));
    setEventImage(new MMidiEventImage(this));
}

// The zoom scale is the observed object; the result is null when nothing is observed or the object
// is of another type.
UScale* PKeyEditViewer::getZoomScale() const { return dynamic_cast<UScale*>(getObserved()); }

double PKeyEditViewer::getZoom() const
{
    UScale* scale = getZoomScale();
    return scale ? scale->getZoom() : 1.0;
}

bool PKeyEditViewer::yToValue(int32_t y, int32_t& pitch) const
{
    // Allows 128, one above the highest MIDI note, whereas the insertion paths stop at 127.
    pitch = std::clamp(pitchAt(y, getFrame().getHeight(), getZoom()), 0, 128);
    return true;
}

bool PKeyEditViewer::valueToY(int32_t pitch, int32_t& y) const
{
    y = centreOf(std::clamp(pitch, 0, 128), getFrame().getHeight(), getZoom());
    return true;
}

// Fails when displayedNote yields no note to show. The start and pitch come from that call and may
// reflect the display passed in, but the length is read from the event through its context.
bool PKeyEditViewer::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    double start = 0.0;
    int32_t pitch = 0;
    if (!displayedNote(event, context, display, start, pitch))
        return false;
    PTimeScale* scale = getTimeScale();
    const double length = context->eventLengthToGlobal(event);
    int32_t x1 = 0, x2 = 0;
    scale->timeToPixel(TTime(gSecondsDomain, start), x1);
    scale->timeToPixel(TTime(gSecondsDomain, start + length), x2);
    int32_t top = 0, bottom = 0;
    barOf(centreOf(pitch, getFrame().getHeight(), getZoom()), getZoom(), top, bottom);
    // Keeps a very short note at least one pixel wide, so that it can still be seen and hit.
    rect = URect(x1, top, std::max(x2, x1 + 1), bottom);
    return true;
}

void PKeyEditViewer::drawBackdropHook(UDrawDevice& port, const URect& area) { drawLaneLines(port, area); }

void PKeyEditViewer::drawLaneLines(UDrawDevice& port, const URect& r)
{
    const double h = kWhiteKeyHeight * getZoom();
    const int32_t height = getFrame().getHeight();
    int32_t pen = -1;
    // Sets the pen again only when it differs from the last one used in this call.
    auto usePen = [&](int32_t wanted) {
        if (pen != wanted)
            port.setPen(UPen(wanted));
        pen = wanted;
    };
    // Starts at the lowest edge that can touch the area and moves up, so y falls as k grows. With
    // a height of 1000, h 20 and an area bottom of 900, the first k is 5, at y 900.
    for (int32_t k = std::max(0, int32_t((height - r.bottom) / h)); k <= kWhiteKeys; ++k) {
        const int32_t y = int32_t(height - k * h);
        // Edges further up have a still smaller y, so the walk can end here; the margin of one key
        // allows for rounding.
        if (y < r.top - h)
            break;
        if (y > r.bottom + h)
            continue;
        bool light = false;
        const int32_t linePen = linePenOf(k, light);
        if (light) {
            usePen(kOctaveLightPen);
            port.moveTo(UPoint(r.left, y - 1));
            port.lineTo(UPoint(r.right, y - 1));
        }
        usePen(linePen);
        port.moveTo(UPoint(r.left, y));
        port.lineTo(UPoint(r.right, y));
    }
}

void PKeyEditViewer::update(CmObject* sender, int32_t hint)
{
    // A change of the zoom scale is handled here completely and does not reach the base class.
    if (sender && sender == getZoomScale()) {
        applyZoom();
        return;
    }
    PMidiViewer::update(sender, hint);
}

void PKeyEditViewer::applyZoom()
{
    // The lambda captures nothing and so gets the viewer back as a parameter. It gives the
    // keyboard beside the notes the same key height and total height, without which keys and lanes
    // would drift apart.
    setContentHeight(contentHeight(getZoom()), [](PMidiViewer& display, int32_t height) {
        auto& self = static_cast<PKeyEditViewer&>(display);
        if (self.scaleView_)
            if (PKeyboardView* keyboard = self.scaleView_->getKeyboard()) {
                keyboard->keySize = kWhiteKeyHeight * self.getZoom();
                const URect k = keyboard->getFrame();
                keyboard->setFrame(URect(k.left, k.top, k.right, k.top + height), true);
            }
    });
}

void PKeyEditViewer::onResized(const URect& oldBounds)
{
    if (UScale* scale = getZoomScale())
        if (UScrollView* scroll = MMidiEditController::scrollViewOf(this)) {
            // Raises the lowest zoom until the content is at least as high as the scroll view's
            // client area, so that zooming out leaves no empty strip, but never below kMinZoom.
            const double lowest = std::max(scroll->getClientRect().getHeight() / double(kHeightAtZoom1), kMinZoom);
            scale->setZoomLimits(lowest, scale->getMaxZoom());
        }
    PMidiViewer::onResized(oldBounds);
}

// Returns null when there is no context, node or time scale, when the point has no time, or when
// the transaction does not commit. On success the new note is the sole selection. The caller gets
// no reference of its own and must retain the note to hold it across further work.
MMidiNote* PKeyEditViewer::insertNoteAt(const UPoint& where)
{
    MEditContext* context = currentContext();
    PTimeScale* scale = getTimeScale();
    if (!context || !context->getNode() || !scale)
        return nullptr;
    TTime time(gSecondsDomain, 0.0);
    if (!scale->pixelToTime(where.x, time))
        return nullptr;
    // Snapping works on the global time, so it has to come before the conversion to the part's
    // local time.
    if (isSnapOn())
        MTimeView::snapTime(time, where.y, nullptr, 0);
    const double local = context->globalToLocal(time.convertInto(gSecondsDomain));
    const double length = insertLengthAt(local);
    // Above the keyboard's top or below its bottom the formula leaves 0..127.
    const int32_t pitch = std::clamp(pitchAt(where.y, getFrame().getHeight(), getZoom()), 0, 127);
    auto* note = new MMidiNote(pitch, getInsertVelocity());
    note->setStart(local);
    note->setLength(length);
    note->setChannel(getMidiChannel());
    MEditTransaction transaction(context->getRoot());
    transaction.addCommand(new MInsertCommand(note, context->getNode()));
    if (!transaction.commit(gInsertNote.getText()))
        return nullptr;
    if (GSelection* selection = getSelection()) {
        hideSelection(selection);
        selection->removeAll();
        selection->add(note);
        setViewerFlag(kSelectionShown, true);
        showSelection(selection);
    }
    return note;
}

// Carries out the whole gesture before it returns: inserts the note, follows the mouse, then sets
// the length. If the insertion fails it returns null.
GManipulator* PKeyEditViewer::insertAndDragLength(const UPoint& where)
{
    MMidiNote* note = insertNoteAt(where);
    MEditContext* context = currentContext();
    URect bar;
    if (!note || !context || !getEventRect(note, context, bar))
        return nullptr;
    // The drag belongs to the insert: the length is set directly, inside its undo step.
    note->retain();
    // The note stays retained while the mouse is tracked, and its reference is given back at the
    // end.
    auto* sizer = new PSizeEventManipulator(this, where, MEventImage::kSizeEnd, bar, getBounds(), note, false);
    const bool feedback = isEditFeedbackOn();
    if (feedback)
        playFeedback(true, note, false, false);
    sizer->track();
    const URect dragged = sizer->getCurrentRect();
    // A click without a drag leaves the right edge where it was, and the note keeps the length it
    // was inserted with.
    if (dragged.right != bar.right) {
        TTime end(gSecondsDomain, 0.0);
        if (PTimeScale* scale = getTimeScale(); scale && scale->pixelToTime(dragged.right, end)) {
            const double length =
                snapLength(note->getStart(), context->globalToLocal(end.convertInto(gSecondsDomain)) - note->getStart());
            // Dragging back to the start or beyond gives no positive length, and the note then
            // keeps its old one.
            if (length > 0.0) {
                note->setLength(length);
                // The length was set without a command, so the node has to be told of the change
                // here.
                if (MDataNode* node = context->getNode())
                    node->changed(1);
            }
        }
    }
    sizer->release();
    if (feedback)
        playFeedback(false, nullptr, false, false);
    note->release();
    // The drag is already over, so the tool receives a manipulator with nothing left to do.
    return new GNullManipulator(true);
}

// Insertion starts from the curve tool in draw mode, or from the select tool on an empty spot with
// Option as the sole modifier. Other presses go to the base class, except those of the other curve
// tool modes. In draw mode a press on an existing note resizes it instead of inserting one.
GManipulator* PKeyEditViewer::findObjectAt(GTool* tool, const UPoint& where)
{
    const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
    bool insert = false;
    if (auto* curve = dynamic_cast<PCurveTool*>(tool)) {
        // The other modes handle the press themselves.
        if (curve->getMode() != PCurveTool::kDraw)
            return nullptr;
        insert = true;
    } else if (tool && tool->isA("GSelectTool") && modifiers == UKeyCode::kOption) {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        insert = !MTimeView::findEventAt(where, event, context) || !event;
    }
    if (!insert)
        return PMidiViewer::findObjectAt(tool, where);

    MEvent* event = nullptr;
    MEditContext* context = nullptr;
    uint32_t mode = MEventImage::kSizeEnd | MEventImage::kSizeSelection;
    if (MTimeView::findEventAt(where, event, context) && event) {
        // A note that is already selected leaves the selection alone, so that a selection of
        // several notes survives the press.
        if (GSelection* selection = getSelection(); selection && !selection->contains(event)) {
            hideSelection(selection);
            selection->removeAll();
            selection->add(event);
            showSelection(selection);
        }
        // Command moves the note's start instead of its end.
        if (modifiers & UKeyCode::kCommand)
            mode = MEventImage::kSizeStart | MEventImage::kSizeSelection;
    } else {
        return insertAndDragLength(where);
    }
    URect bar;
    if (!event || !getEventRect(event, context, bar))
        return nullptr;
    return new PSizeEventManipulator(this, where, mode, bar, getBounds(), event, false);
}

// Searches the node's events in order and returns the first match, or null. The start is compared
// exactly, so a note that is off the given time by even a rounding error is not found.
MMidiNote* PKeyEditViewer::noteStartingAt(MEditContext* context, double local, int32_t pitch) const
{
    MDataNode* node = context ? context->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)); note && note->getKey() == pitch &&
                                                                      note->getStart() == local)
            return note;
    return nullptr;
}

void PKeyEditViewer::manipulate(GManipulator* manipulator, const UPoint& point)
{
    auto* curve = dynamic_cast<PCurveTool*>(getTool());
    if (!manipulator || !manipulator->isA("GDirectManipulator") || !curve || curve->getMode() != PCurveTool::kPaint) {
        PMidiViewer::manipulate(manipulator, point);
        return;
    }
    const int32_t state = manipulator->getState();
    // Maps the manipulator's state to a paint step: 2 while dragging, 3 at the end, and 1 for any
    // other state, which begins a new stroke.
    paintStep(state == GManipulator::kDragging ? 2 : state == GManipulator::kEnding ? 3 : 1, point);
}

// Step 1 begins a stroke and at once paints its first point, step 2 paints from the previous point
// to this one, and step 3 registers the macro and clears the state. Returns 0 when the tool is not
// in paint mode or the stroke lacks a node, scale or macro.
int32_t PKeyEditViewer::paintStep(int32_t step, const UPoint& point)
{
    auto* curve = dynamic_cast<PCurveTool*>(getTool());
    if (!curve || curve->getMode() != PCurveTool::kPaint)
        return 0;
    PaintStroke& s = paintStroke();
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    PTimeScale* scale = getTimeScale();
    const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
    const bool snap = isSnapOn();
    // With snapping on, fine lets a change of pitch within one grid column make another note, and
    // Shift turns that off. grid makes each new column start its own note, and Option turns that
    // off so that a steady pitch extends the last note. Command holds the stroke's pitch.
    const bool fine = snap && !(modifiers & UKeyCode::kShift);
    const bool grid = snap && !(modifiers & UKeyCode::kOption);
    const bool hold = modifiers & UKeyCode::kCommand;
    if (step == 1) {
        s.reset();
        s.previous = point;
        s.macro = new MMacroCommand();
        if (GSelection* selection = getSelection()) {
            hideSelection(selection);
            selection->removeAll();
        }
        setViewerFlag(kSelectionShown, true);
    }
    if (step == 1 || step == 2) {
        if (!node || !scale || !s.macro)
            return 0;
        // Orders the two points by x, since the loop walks left to right whichever way the mouse
        // moved; rightwards keeps the real direction.
        const UPoint a = s.previous.x <= point.x ? s.previous : point;
        const UPoint b = s.previous.x <= point.x ? point : s.previous;
        const bool rightwards = point.x > s.previous.x;
        const bool jump = b.x - a.x > 2 || b.y - a.y > 2;
        const int32_t viewHeight = getFrame().getHeight();
        const double zoom = getZoom();
        auto pitchOf = [&](int32_t y) { return std::clamp(pitchAt(y, viewHeight, zoom), 0, 127); };
        int32_t pitch = hold && s.lastPitch >= 0 ? s.lastPitch : pitchOf(point.y);
        std::vector<MCommand*> pending; // executed together once the columns are walked
        MMidiNote* placed = nullptr;    // the last note this step makes
        for (int32_t x = a.x; x <= b.x; ++x) {
            TTime at(gSecondsDomain, 0.0);
            if (!scale->pixelToTime(x, at))
                continue;
            if (snap)
                MTimeView::snapTime(at, point.y, nullptr, 0);
            const double t = context->globalToLocal(at.convertInto(gSecondsDomain));
            bool pitchChanged = false;
            if (jump && !(hold && s.lastPitch >= 0)) {
                // The stroke's straight line between the two points, column by column.
                const double y = b.x == a.x ? double(b.y) : a.y + double(b.y - a.y) * (x - a.x) / (b.x - a.x);
                // From (10, 100) to (20, 150), the column at x 15 takes the pitch at y 125.
                pitch = pitchOf(int32_t(y));
            }
            if (fine)
                pitchChanged = pitch != s.lastPitch;
            // Many pixels can snap to one grid time; if several give 1.0, the first handles it and
            // the rest are skipped unless the pitch has changed in fine mode.
            if (t == s.lastColumnTime && !pitchChanged)
                continue;
            s.lastColumnTime = t;
            // Painting over a note that already starts here at this pitch adopts it instead of
            // putting a duplicate on top.
            if (snap)
                if (MMidiNote* found = noteStartingAt(context, t, pitch)) {
                    s.last = found;
                    s.lastMade = false;
                    s.lastPitch = pitch;
                    continue;
                }
            if (s.lastPitch < 0 || pitch != s.lastPitch || grid || !s.last) {
                auto* note = new MMidiNote(pitch, getInsertVelocity());
                note->setStart(t);
                note->setLength(insertLengthAt(t));
                note->setChannel(getMidiChannel());
                s.painted.push_back(note);
                placed = note;
                pending.push_back(new MInsertCommand(note, node));
                // Without snapping, a stroke to the right ends the last note where the new one
                // begins: a start of 1.0 and a new note at 1.04 give a length of 0.04.
                if (s.last && !snap && rightwards && t > s.last->getStart()) {
                    // A note made by the stroke is undone by undoing its insertion, so its length
                    // can be set directly; a note from before needs a command to get its old
                    // length back.
                    if (s.lastMade)
                        s.last->setLength(t - s.last->getStart());
                    else
                        pending.push_back(new MLengthCommand(s.last, node, t - s.last->getStart()));
                }
                s.last = note;
                s.lastMade = true;
                s.lastPitch = pitch;
                s.lastStart = t;
                s.lastEnd = t + note->getLength();
            } else {
                // At the same pitch the note grows by one insert length once the stroke reaches
                // its end. A note from 1.0 to 1.25 with insert length 0.25 becomes 0.5 long when a
                // column falls on 1.25.
                if (s.lastEnd <= t && rightwards) {
                    const double length = s.last->getLength() + insertLengthAt(s.lastStart);
                    pending.push_back(new MLengthCommand(s.last, node, length));
                    s.lastEnd = s.lastStart + length;
                } else if (t < s.lastStart) {
                    // A stroke to the left at a steady pitch pulls the note's start back instead
                    // of adding notes.
                    pending.push_back(new MSizeStartCommand(s.last, *context, t));
                    s.lastStart = t;
                }
            }
        }
        // What this step added takes effect at once; the macro is registered on release.
        for (MCommand* command : pending) {
            // Each command takes effect before it joins the macro, so the next step's search for
            // existing notes sees what this one inserted.
            command->execute();
            s.macro->addCommand(command);
        }
        // The note placed last sounds, as a drawn note does.
        if (placed && isEditFeedbackOn())
            playFeedback(true, placed, false, true);
        invalidateAll();
        s.previous = point;
        return 1;
    }
    // A stroke that changed nothing leaves no undo step. The commands have already been executed,
    // so the macro is registered as performed and not run again.
    if (s.macro && !s.macro->isEmpty() && node) {
        node->changed(1);
        s.macro->registerPerformed(gPaintEvents.getText(), currentRoot(), true);
    }
    s.reset();
    playFeedback(false, nullptr, false, false);
    return 1;
}

bool PKeyEditViewer::handleMessage(FMessage* message)
{
    if (message && message->isID(kActionPerform))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && action->is("Edit", "CurveManipulation")) {
            setMessageAnswer(message, applyCurve(action));
            return true;
        }
    return PMidiViewer::handleMessage(message);
}

// Turns a finished curve drag into a row of notes whose pitches follow the curve. Returns -1 when
// the manipulator, node or time scale is missing, and otherwise 1, even if no note was made.
int32_t PKeyEditViewer::applyCurve(GAction* action)
{
    auto* manipulator = action ? dynamic_cast<PTimeCurveManipulator*>(action->getAttribute("Manipulator")) : nullptr;
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    PTimeScale* scale = getTimeScale();
    if (!manipulator || !node || !scale)
        return -1;
    const PTimeCurveManipulator::Drag drag = manipulator->fittedDrag();
    const UPoint from = drag.from, to = drag.to;
    const double dragStart = drag.start, dragEnd = drag.end;
    const bool rising = to.y < from.y;
    const bool leftwards = to.x < from.x;
    MInterpolator* curve = drag.curve;
    const double width = drag.width, height = drag.height;
    // The walk runs left to right; the curve is measured from where the drag began.
    const int32_t leftX = std::min(from.x, to.x), rightX = std::max(from.x, to.x);
    const double walkStart = leftwards ? dragEnd : dragStart, walkEnd = leftwards ? dragStart : dragEnd;
    const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
    const bool snap = isSnapOn();
    const bool fine = snap && !(modifiers & UKeyCode::kOption);
    const int32_t viewHeight = getFrame().getHeight();
    const double zoom = getZoom();

    auto* macro = new MMacroCommand();
    std::vector<MMidiNote*> made; // created here: their lengths are set directly
    MMidiNote* previous = nullptr;
    double lastLength = -1.0;
    // Ignores a missing note and lengths of zero or less. Notes in made are not yet in the node
    // and carry their length into the insertion; for others the change goes into the macro.
    auto setLength = [&](MMidiNote* note, double length) {
        if (!note || length <= 0.0)
            return;
        lastLength = length;
        if (std::find(made.begin(), made.end(), note) != made.end())
            note->setLength(length);
        else
            macro->addCommand(new MLengthCommand(note, node, length));
    };
    double grid = walkStart;
    double previousTime = -1.0;
    int32_t previousPitch = -1;
    for (int32_t x = leftX; x <= rightX; ++x) {
        TTime at(gSecondsDomain, 0.0);
        if (!scale->pixelToTime(x, at))
            continue;
        double t = at.convertInto(gSecondsDomain);
        if (snap) {
            // Advances the grid by insert lengths, measured in local time, to the last step not
            // after t. From 1.0 with steps of 0.5 and t 2.2 it goes to 1.5 and 2.0 and stops,
            // because 2.5 is too far. The test for next <= grid prevents an endless loop when the
            // length is zero.
            for (;;) {
                const double local = context->globalToLocal(grid);
                const double next = context->localToGlobal(local + insertLengthAt(local));
                if (next > t || next <= grid)
                    break;
                grid = next;
            }
            t = grid;
        }
        // The end is exclusive, with a small tolerance for rounding, so that no note begins where
        // the curve stops.
        if (t > walkEnd || std::abs(t - walkEnd) < 1e-6)
            break;
        if (t == previousTime)
            continue;
        previousTime = t;
        // Time from the drag's start, growing in the drag's direction. The tiny offset moves the
        // sample just to the right of t in both directions, so a jump in the curve exactly at t
        // gives the value inside the note that starts there.
        const double u = leftwards ? dragStart - t - 1e-12 : t - dragStart + 1e-12;
        // Without a curve the line is straight: with width 2, height 100 and u 0.5, v is 25
        // pixels. A zero width gives 0 and avoids the division.
        const double v = curve ? curve->getValue(u) : (width > 0.0 ? height * u / width : 0.0);
        const int32_t y = int32_t(rising ? from.y - v : from.y + v);
        // Above the keyboard's top or below its bottom the formula leaves 0..127.
        const int32_t pitch = std::clamp(pitchAt(y, viewHeight, zoom), 0, 127);
        const double local = context->globalToLocal(t);
        // An existing note at this time and pitch is kept and becomes the one to continue from,
        // and the note before it is fitted to end at its start.
        if (MMidiNote* found = noteStartingAt(context, local, pitch)) {
            if (previous)
                setLength(previous, found->getStart() - previous->getStart());
            previous = found;
        } else if (pitch == previousPitch && !fine && previous) {
            // While the pitch stays the same, the previous note grows by one insert length instead
            // of being followed by a repeat; fine mode skips this and makes separate notes.
            setLength(previous, previous->getLength() + insertLengthAt(previous->getStart()));
        } else {
            auto* note = new MMidiNote(pitch, getInsertVelocity());
            note->setStart(local);
            note->setLength(insertLengthAt(local));
            note->setChannel(getMidiChannel());
            macro->addCommand(new MInsertCommand(note, node));
            made.push_back(note);
            // Ends the previous note exactly where this one starts, leaving neither gap nor
            // overlap.
            if (previous)
                setLength(previous, local - previous->getStart());
            previous = note;
        }
        previousPitch = pitch;
    }
    // The last note has no successor to set its length, so without snapping it takes the length
    // most recently set and matches its neighbours.
    if (!snap && lastLength > 0.0 && previous)
        setLength(previous, lastLength);
    // The new notes enter the node here, when the macro is performed; an empty macro is dropped
    // without an undo step.
    if (!macro->isEmpty())
        macro->performWithAction(action, gPaintEvents.getText(), currentRoot());
    macro->release();
    return 1;
}

// Registers the class under PMidiViewer with a factory that uses the default constructor, so that
// constructor must remain.
void registerKeyEditViewerClasses()
{
    registerClass<PKeyEditViewer>(PMidiViewer::classRecord(), &createDefaultInstance<PKeyEditViewer>);
}

} // namespace lumetra
