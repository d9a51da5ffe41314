/*
 * Carries the behaviour of a note view: grid, snapping, audible feedback, selection display and
 * messages between views. Times snap through free functions that take scale and context as
 * arguments, using the quantize in musical time and the scale's own grid otherwise. Notes started
 * during a drag are recorded in gSounding, which all views share, so a new one first stops the
 * old; whole notes go to the track as shortened copies instead. Selection changes are broadcast by
 * selectionChanged, and the kHandlingBroadcast mark keeps a view from echoing a change it
 * received.
 */
#include "editors/midi/PMidiViewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "devices/core/PMidiEvent.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PMidiEditInput.h"
#include "foundation/object/FClass.h"
#include "devices/core/PPort.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/midi/PMidiColorMenu.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GSizeManipulator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventClassFilter.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "transport/TSignatureMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/ULineBatch.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The drag feedback of every note display: at most one note sounds in the program.
struct SoundingFeedback {
    PMidiEvent* event = nullptr; // counted
    // Identifies who started the note. It is used only for comparing addresses.
    const void* starter = nullptr;
};
SoundingFeedback gSounding;

// Indexed by the quantize's step kind, 0 to 3.
constexpr int32_t kGridPens[4] = {4, 5, 6, 8};
constexpr int32_t kBarLinePen = 8;
constexpr double kBeatTicks = 480.0;

// The map of the context's root is preferred; the domain's own serves when there is no context,
// root or map. The result may still be null.
TSignatureMap* signaturesOf(const MEditContext* context, const TTimeDomain& domain)
{
    if (MRoot* root = context ? context->getRoot() : nullptr)
        if (TSignatureMap* map = root->getSignatureMap())
            return map;
    return domain.getSignatureMap();
}

// Seconds of a time, through its own domain.
double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }

} // namespace

// Finds how many grid indices to advance per drawn line so that lines are not crowded. From each
// kept position it counts the entries up to the next one at least kMinGridSpacing pixels away and
// rounds that up to a power of two: 3 becomes 4. The largest value found applies to the whole bar.
// The positions must ascend.
int32_t midiGridStep(const std::vector<int32_t>& xs)
{
    int32_t step = 1;
    const int32_t n = int32_t(xs.size());
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && xs[j] - xs[i] < PMidiViewer::kMinGridSpacing)
            ++j;
        // Covers an empty list as well as a tail too narrow to reach the spacing; such a tail does
        // not raise the step.
        if (j >= n)
            break;
        int32_t taken = j - i, power = 1;
        while (power < taken)
            power *= 2;
        step = std::max(step, power);
        i = j;
    }
    return step;
}

// Draws the quantize's lines bar by bar, starting with the bar that holds the area's left edge.
// Outside musical time, with snapping off, or without a quantize or signatures, the scale draws
// its own grid instead.
void drawMidiGrid(UDrawDevice& port, const URect& area, PTimeScale* scale, bool snapping, MMidiQuantize* quantize,
                  int32_t option)
{
    if (!scale)
        return;
    const TTimeDomain& domain = scale->getDomain();
    TSignatureMap* signatures = domain.getSignatureMap();
    if (!domain.isMusical() || !snapping || !quantize || !signatures) {
        scale->drawGrid(port, area, option);
        return;
    }
    const MSignatureBarProvider bars(*signatures);
    TTime left;
    scale->pixelToTime(area.left, left);
    double barStart = 0.0, barEnd = 0.0;
    // Bars are looked up by tick position, with anything left of zero treated as zero.
    if (!bars.getBar(int32_t(std::max(0.0, left.getValue())), barStart, barEnd))
        return;
    UScheme* scheme = &currentControlScheme();
    ULineBatch lines(port);
    auto xOf = [&](double ticks) {
        int32_t x = 0;
        scale->timeToPixel(TTime(domain, ticks), x);
        return x;
    };
    int32_t x = xOf(barStart);
    int32_t currentPen = -1;
    auto usePen = [&](int32_t pen) {
        if (pen == currentPen || !scheme)
            return;
        // Lines already collected belong to the old pen, so they must be drawn before the pen
        // changes.
        lines.flush();
        lines.setPen(scheme->getPen(pen));
        currentPen = pen;
    };
    // A bar's grid has at most this many positions; the quantize walks no further either.
    constexpr int32_t kMaxIndices = 256;
    for (int32_t guard = 0; x <= area.right && guard < 100000; ++guard) {
        const int32_t nextX = xOf(barEnd);
        const int32_t limit = std::min(nextX, area.right);
        std::vector<int32_t> xs;
        for (int32_t i = 0; i < kMaxIndices; ++i) {
            const int32_t px = xOf(barStart + quantize->getGridPosition(i));
            // The list closes at the bar's end, at the right edge or where the grid positions stop
            // rising. Adding the limit lets midiGridStep measure the last gap too.
            if (px >= limit || (i > 0 && quantize->getGridPosition(i) <= quantize->getGridPosition(i - 1))) {
                xs.push_back(limit);
                break;
            }
            xs.push_back(px);
        }
        // Computed for each bar separately, since signatures and pixel widths can differ from bar
        // to bar.
        const int32_t step = midiGridStep(xs);
        for (int32_t i = 0; i < kMaxIndices; i += step) {
            const double position = quantize->getGridPosition(i);
            if (i > 0 && position <= quantize->getGridPosition(i - step < 0 ? 0 : i - 1))
                break;
            const int32_t px = xOf(barStart + position);
            if (px >= nextX || px > area.right)
                break;
            if (px >= area.left) {
                int32_t pen = kBarLinePen;
                // Index 0 is the start of the bar and gets the bar line pen, whatever its step
                // kind.
                if (i > 0) {
                    double at = 0.0;
                    int32_t kind = quantize->getStepKind(i, at);
                    // A plain step that falls on a quarter note is drawn as a beat: 960 ticks
                    // qualifies, 720 does not.
                    if (kind == MMidiQuantize::kStepPlain && std::fmod(position, kBeatTicks) == 0.0)
                        kind = MMidiQuantize::kStepBeat;
                    pen = kGridPens[std::clamp(kind, 0, 3)];
                }
                usePen(pen);
                lines.addLine(px, area.top, px, area.bottom);
            }
        }
        // A bar without width on screen would not move x forward, so drawing ends here.
        if (nextX <= x)
            break;
        barStart = barEnd;
        // The end of one bar is the start of the next, so looking it up yields the following bar.
        if (!bars.getBar(int32_t(barStart), barStart, barEnd))
            break;
        x = nextX;
    }
    lines.flush();
}

// --- Construction -----------------------------------------------------------------------------

PMidiViewer::PMidiViewer() : PMidiViewer(URect(), nullptr, nullptr) {}

PMidiViewer::PMidiViewer(MEditContext* context) : PMidiViewer(URect(), context, nullptr) {}

// The other two constructors delegate here, so init runs exactly once for each of them.
PMidiViewer::PMidiViewer(const URect& frame, MEditContext* context, CmObject* model)
    : MEventViewer(frame, context, model)
{
    init();
}

void PMidiViewer::init()
{
    // Kept as a preset reference because update recognises quantize changes by comparing the
    // sender with it.
    quantize_.set(PMidiSetup::get().getQuantize(), this);
    setOption(kOffersNudge, true);
}

PMidiViewer::~PMidiViewer()
{
    // A note started by this view must stop with it; one started by another view is left sounding.
    if (gSounding.starter == this)
        playFeedback(false, nullptr, false, false);
    // The call above returns early without a context or output port and then leaves the starter
    // set. Clearing it keeps a later object at the same address from being taken for the starter.
    if (gSounding.starter == this)
        gSounding.starter = nullptr;
    setFeedbackNote(nullptr);
    if (colorValue_)
        colorValue_->release();
    if (lengthSnap_)
        lengthSnap_->release();
    // The list holds uncounted pointers in both directions, so the lanes are told before this view
    // is gone.
    for (PMidiControllerView* lane : lanes_)
        lane->ownerGone(this);
    lanes_.clear();
    quantize_.setPreset(nullptr);
}

// --- Settings ---------------------------------------------------------------------------------

void PMidiViewer::setLengthSnap(PMidiLengthSnap* snap)
{
    // Retained before the old one is released, so setting the same snap again cannot drop its last
    // reference.
    if (snap)
        snap->retain();
    if (lengthSnap_)
        lengthSnap_->release();
    lengthSnap_ = snap;
}

void PMidiViewer::setColorValue(PMidiColorMenu* value)
{
    if (value)
        value->retain();
    if (colorValue_)
        colorValue_->release();
    colorValue_ = value;
}

bool PMidiViewer::hasEventColors() const
{
    if (!colorValue_)
        return false;
    // Event colours are off without a colour value and in the modes -1 and -2. getEventColor does
    // not test the mode, so callers ask here first.
    const int32_t mode = colorValue_->getColorMode();
    return mode != -1 && mode != -2;
}

UColor PMidiViewer::getEventColor(MEvent* event, MEditContext* context, int32_t maxValue) const
{
    if (!colorValue_)
        return UColor(1);
    return colorValue_->getEventColor(event, context, maxValue);
}

// Null when there is no preset or it is of another class; the callers check for that.
MMidiQuantize* PMidiViewer::getQuantize() const { return dynamic_cast<MMidiQuantize*>(quantize_.getPreset()); }

// Gives the start in global seconds and the pitch at which a note is to be shown. Values in
// display replace the event's own, each on its own, so a changed pitch can go with an unchanged
// start. The outputs are written only when the answer is true.
bool PMidiViewer::displayedNote(MEvent* event, MEditContext* context, const MEventDisplay* display, double& start,
                                int32_t& pitch) const
{
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    if (!midi || !context || !getTimeScale())
        return false;
    start = display && display->start ? context->localToGlobal(*display->start) : context->eventStartToGlobal(event);
    pitch = display && display->key ? *display->key : midi->getKey();
    return true;
}

TSignatureMap* PMidiViewer::getSignatureMap() const
{
    PTimeScale* scale = getTimeScale();
    return scale ? signaturesOf(currentContext(), scale->getDomain()) : nullptr;
}

MMidiTrack* PMidiViewer::getCurrentTrack() const { return midiTrackOf(currentContext()); }

// Answers -1 when the current context has no MIDI track.
int32_t PMidiViewer::getMidiChannel() const
{
    MMidiTrack* track = getCurrentTrack();
    return track ? track->getMidiChannel() : -1;
}

int32_t PMidiViewer::getInsertVelocity() const
{
    MRoot* root = currentRoot();
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    // The default stands in when there is no root, no settings or no velocity value.
    return settings && settings->getInsertVelocity() ? settings->getInsertVelocity()->getValue()
                                                     : kDefaultInsertVelocity;
}

// Missing settings count as off, so without a root nothing is played.
bool PMidiViewer::isEditFeedbackOn() const
{
    MRoot* root = currentRoot();
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    return settings && settings->getEditFeedback() && settings->getEditFeedback()->getValue() != 0;
}

// --- Lanes ------------------------------------------------------------------------------------

void PMidiViewer::addLane(PMidiControllerView* lane)
{
    // Null and lanes already listed are ignored, so one removeLane is enough to undo repeated
    // adds.
    if (lane && std::find(lanes_.begin(), lanes_.end(), lane) == lanes_.end())
        lanes_.push_back(lane);
}

void PMidiViewer::removeLane(PMidiControllerView* lane)
{
    lanes_.erase(std::remove(lanes_.begin(), lanes_.end(), lane), lanes_.end());
}

// Only velocity lanes are redrawn here; lanes of other kinds keep what they show.
void PMidiViewer::redrawVelocityLanes()
{
    for (PMidiControllerView* lane : lanes_)
        if (lane->getLaneKind() == PMidiControllerView::kVelocity)
            lane->invalidateAll();
}

// --- Time -------------------------------------------------------------------------------------

bool PMidiViewer::drawGrid(UDrawDevice& port, const URect& area)
{
    drawMidiGrid(port, area, getTimeScale(), isSnapOn(), getQuantize(), getMinGridLevel());
    return true;
}

// Snaps a time for the given manipulator and writes the result back into it. A right edge snaps
// the event's length, while a left edge or no size manipulator snaps the position; other size
// modes leave the time alone and answer true. False means that snapping is off and nothing was
// changed, or that a right edge had no event or context.
bool PMidiViewer::snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction)
{
    if (auto* sizer = dynamic_cast<GSizeManipulator*>(manipulator)) {
        const uint32_t mode = sizer->getFlags();
        if (mode & GSizeManipulator::kRightEdge) {
            auto* event = dynamic_cast<MEvent*>(sizer->getObject());
            MEditContext* context = event ? findContext(event) : nullptr;
            if (!isSnapOn() || !event || !context)
                return false;
            const double start = event->getStart();
            const double local = context->globalToLocal(secondsOf(time));
            // The length is snapped rather than the end, so an event that starts off the grid can
            // keep a full grid length. The result is turned back into global seconds for the
            // caller.
            const double length = snapLength(start, local - start);
            TTime snapped(gSecondsDomain, context->localToGlobal(start + length));
            time.setTime(snapped);
            return true;
        }
        if (!(mode & GSizeManipulator::kLeftEdge))
            return true;
    }
    PTimeScale* scale = getTimeScale();
    if (!isSnapOn()) {
        // Even without snapping a position may not lie before zero, and the correction counts as a
        // change.
        if (time.getValue() < 0.0) {
            time.setValue(0.0);
            return true;
        }
        return false;
    }
    // Answers false only when the scale does not count in musical time, and then the scale's own
    // grid is used below.
    if (snapByQuantize(time, scale, quantizeAt(y), currentContext(), direction))
        return true;
    if (scale)
        scale->snapToGrid(time, direction);
    return true;
}

// Gives the size of one grid step measured from zero, in the scale's domain if that is musical and
// otherwise in the domain of the time passed in. False leaves the time unchanged.
bool PMidiViewer::getSnapUnit(TTime& time) const
{
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    if (scale->getDomain().isMusical()) {
        MMidiQuantize* quantize = getQuantize();
        TSignatureMap* signatures = signaturesOf(currentContext(), scale->getDomain());
        if (!currentContext() || !quantize || !signatures)
            return false;
        const MSignatureBarProvider bars(*signatures);
        // If rounding up from zero stays at zero, the position of grid index 1 gives the unit
        // instead.
        const double unit = quantize->quantize(0.0, bars, MMidiQuantize::kUpper) > 0.0
                                ? quantize->quantize(0.0, bars, MMidiQuantize::kUpper)
                                : quantize->getGridPosition(1);
        time.setTime(TTime(scale->getDomain(), unit));
        return true;
    }
    TTime zero(time.getDomain(), 0.0);
    scale->snapToGrid(zero, MMidiQuantize::kUpper);
    time.setTime(zero);
    return true;
}

double PMidiViewer::insertLengthAt(double local) const
{
    // A quarter note in ticks when the editor gives no length.
    constexpr double kFallbackLength = 480.0;
    // A length of zero asks the snap for its own length even while snapping is off, because
    // snapMidiLength returns early only for positive lengths then.
    const double length = snapLength(local, 0.0);
    return length > 0.0 ? length : kFallbackLength;
}

// Changes the view's height without visible jumps. The optional callback resizes whatever must
// follow, after the new frame is set but before the scroll bars are updated. Without a scroll view
// only the frame and the callback are needed.
void PMidiViewer::setContentHeight(int32_t height, void (*alongside)(PMidiViewer&, int32_t))
{
    UScrollView* scroll = MMidiEditController::scrollViewOf(this);
    const URect f = getFrame();
    if (!scroll) {
        setFrame(URect(f.left, f.top, f.right, f.top + height), true);
        if (alongside)
            alongside(*this, height);
        return;
    }
    // Read before the frame changes, since resizing can move it; it is put back after the bars
    // know the new range.
    const int32_t position = scroll->getVScrollPosition();
    UWindow* window = getWindow();
    // Updates are held back while frame, bars and position disagree. The earlier state is restored
    // at the end, so a caller that had already deferred them stays in control.
    const bool wasDeferred = window ? window->isUpdateDeferred() : true;
    if (window)
        window->setUpdateDeferred(true);
    setFrame(URect(f.left, f.top, f.right, f.top + height), true);
    invalidateAll();
    if (alongside)
        alongside(*this, height);
    scroll->updateScrollBars();
    scroll->setVScrollPosition(position);
    FDependencies::getTable().flushDeferred(nullptr);
    if (window) {
        window->setUpdateDeferred(wasDeferred);
        // Paints the finished state at once, unless an outer caller is still holding updates back.
        if (!wasDeferred)
            window->handleUpdateEvent();
    }
}

// Snaps a length at a local start, in the context's own units. It comes back unchanged without a
// snap, context, scale or signatures, and also when snapping is off and the length is positive.
double snapMidiLength(const PMidiLengthSnap* snap, bool snapping, MEditContext* context, PTimeScale* scale, double start,
                      double length)
{
    if (!snap)
        return length;
    if (!snapping && length > 0.0)
        return length;
    if (!context || !scale)
        return length;
    // A linked length follows the visible grid. In time that is not musical this means snapping
    // the end on the scale and taking the distance back to the start.
    if (!scale->getDomain().isMusical() && snap->getSetting() == PMidiLengthSnap::kLinked) {
        if (length < 0.0)
            length = 1.0;
        TTime end(gSecondsDomain, context->localToGlobal(start + length));
        TTime nearest = end;
        scale->snapToGrid(nearest, MMidiQuantize::kNearest);
        double snapped = context->globalToLocal(secondsOf(nearest)) - start;
        // The nearest line can lie at or before the start, which would leave no length. With lines
        // a second apart, a start at 0 and a length of 0.3 s, nearest gives 0 and rounding up
        // gives 1 s.
        if (snapped <= 0.0) {
            TTime up = end;
            scale->snapToGrid(up, MMidiQuantize::kUpper);
            snapped = context->globalToLocal(secondsOf(up)) - start;
        }
        return snapped;
    }
    TSignatureMap* signatures = signaturesOf(context, scale->getDomain());
    if (!signatures)
        return length;
    const MSignatureBarProvider bars(*signatures);
    // A musical part already counts in ticks; only the start must be shifted by the part's origin,
    // because the bars are counted from the beginning of the song.
    if (context->getDomain().isMusical())
        return snap->apply(context->addOrigin(start), bars, length);
    // Other parts are converted to ticks at both ends, snapped there and converted back, so tempo
    // changes inside the length are respected.
    const double startTicks = context->secondsToPPQ(context->localToGlobal(start));
    const double endTicks = context->secondsToPPQ(context->localToGlobal(start + length));
    const double snapped = snap->apply(startTicks, bars, endTicks - startTicks);
    return context->globalToLocal(context->ppqToSeconds(startTicks + snapped)) - start;
}

// Answers whether the quantize is responsible for this scale, not whether the time moved. False
// tells the caller to use the scale's own grid.
bool snapByQuantize(TTime& time, PTimeScale* scale, MMidiQuantize* quantize, const MEditContext* context,
                    int32_t direction)
{
    if (!scale || !scale->getDomain().isMusical())
        return false;
    TSignatureMap* signatures = signaturesOf(context, scale->getDomain());
    // In musical time without a quantize or signatures the time stays as it is, and true keeps the
    // caller from snapping it another way.
    if (!quantize || !signatures)
        return true;
    const MSignatureBarProvider bars(*signatures);
    if (time.getDomain().isMusical()) {
        time.setValue(quantize->quantize(time.getValue(), bars, direction));
    } else {
        const TTimeDomain& musical = scale->getDomain();
        // A time in another domain is converted to ticks, quantized and written back through
        // setTime.
        TTime ticks(musical, time);
        ticks.setValue(quantize->quantize(ticks.getValue(), bars, direction));
        time.setTime(ticks);
    }
    return true;
}

double PMidiViewer::snapLength(double start, double length) const
{
    return snapMidiLength(lengthSnap_, isSnapOn(), currentContext(), getTimeScale(), start, length);
}

// --- Feedback ---------------------------------------------------------------------------------

int32_t PMidiViewer::getSoundingKey() { return gSounding.event ? gSounding.event->getData1() : -1; }

MEditContext* PMidiViewer::firstContext() const { return currentContext(); }

namespace {

// A copy of the note whose length ends at 1920 ticks and then 5 s after its start.
MMidiNote* limitedCopy(const MMidiNote& note, MEditContext& context)
{
    auto* copy = static_cast<MMidiNote*>(note.clone());
    const double start = note.getStart();
    double length = note.getLength();
    if (context.getDomain().isMusical()) {
        // Ticks are limited first, then seconds. At 60 beats a minute 1920 ticks last 4 s and
        // stay; at 40 they would last 6 s and are cut to 5 s.
        length = std::min(length, PMidiViewer::kFeedbackMaxTicks);
        const double startSeconds = context.localToGlobal(start);
        const double endSeconds = context.localToGlobal(start + length);
        if (endSeconds - startSeconds > PMidiViewer::kFeedbackMaxSeconds)
            length = context.globalToLocal(startSeconds + PMidiViewer::kFeedbackMaxSeconds) - start;
    } else {
        // The same two limits for a part that does not count in ticks, so the tick limit has to go
        // through the tempo map.
        const double startSeconds = context.localToGlobal(start);
        const double startTicks = context.secondsToPPQ(startSeconds);
        const double endTicks = context.secondsToPPQ(context.localToGlobal(start + length));
        if (endTicks - startTicks > PMidiViewer::kFeedbackMaxTicks)
            length = context.globalToLocal(context.ppqToSeconds(startTicks + PMidiViewer::kFeedbackMaxTicks)) - start;
        const double endSeconds = context.localToGlobal(start + length);
        if (endSeconds - startSeconds > PMidiViewer::kFeedbackMaxSeconds)
            length = context.globalToLocal(startSeconds + PMidiViewer::kFeedbackMaxSeconds) - start;
    }
    copy->setLength(length);
    // The caller owns the copy and must release it; the note in the part is not altered.
    return copy;
}

} // namespace

// Starts or stops audible feedback on the context's track. Off ends the note in gSounding, whole
// plays a shortened copy through the track, and otherwise a single note-on is sent that sounds
// until it is stopped. Without a context, track or output port nothing happens, not even a stop.
void playMidiFeedback(bool on, MMidiNote* note, bool whole, bool retrigger, MEditContext* context, const void* starter)
{
    MMidiTrack* track = midiTrackOf(context);
    PPort* output = track ? track->getOutputPort() : nullptr;
    if (!context || !output)
        return;
    if (!on) {
        if (PMidiEvent* sounding = gSounding.event) {
            // The reference moves to the local variable, and the shared state is cleared before
            // the event is sent.
            gSounding.event = nullptr;
            gSounding.starter = nullptr;
            // The note-on event itself is turned into the note-off, so key and channel are sure to
            // match.
            sounding->setStatus(0x80);
            sounding->setTime(-1.0);
            output->sendEvent(sounding);
            sounding->release();
        }
        return;
    }
    if (whole) {
        if (!note)
            return;
        MMidiNote* copy = limitedCopy(*note, *context);
        track->playEventNow(copy, *context);
        copy->release();
        return;
    }
    if (!note)
        return;
    // The part's transpose is added so that the feedback sounds like playback. gSounding and
    // getSoundingKey therefore hold the transposed key.
    int32_t key = note->getKey();
    if (auto* part = dynamic_cast<MMidiPartEvent*>(context->getEvent()))
        key += part->getTranspose();
    // A transposed key outside the MIDI range has no note to sound.
    if (key < 0 || key > 127)
        return;
    const int32_t channel = track->getMidiChannel();
    auto* event = new PMidiEvent(0x90, uint8_t(key), uint8_t(note->getData2()));
    // A track channel from 0 to 15 wins; any other value means that the note's own channel is
    // used.
    event->setChannel(uint8_t(channel >= 0 && channel <= 15 ? channel : note->getChannel()));
    event->setTime(-1.0);
    // The same key keeps sounding, so dragging within one pitch does not strike it again and
    // again.
    if (gSounding.event && gSounding.event->getData1() == key && !retrigger) {
        event->release();
        return;
    }
    // Stops the previous note, whichever view started it, before the new one is sent.
    playMidiFeedback(false, nullptr, false, false, context, starter);
    // One reference is for gSounding; the one from creation is given up at the end.
    event->retain();
    output->sendEvent(event);
    gSounding.event = event;
    gSounding.starter = starter;
    event->release();
}

bool isMidiFeedbackFrom(const void* starter) { return starter && gSounding.starter == starter; }

void PMidiViewer::playFeedback(bool on, MMidiNote* note, bool whole, bool retrigger)
{
    playMidiFeedback(on, note, whole, retrigger, currentContext(), this);
}

// Keeps a reference to the note that drag feedback takes its velocity and channel from. Null
// clears it, and setting the same note again does nothing.
void PMidiViewer::setFeedbackNote(MMidiNote* note)
{
    if (note == feedbackNote_)
        return;
    if (note)
        note->retain();
    if (feedbackNote_)
        feedbackNote_->release();
    feedbackNote_ = note;
}

// Plays the clicked note together with the notes that start at nearly the same time. The accessor
// covers a wider window around the start, and the narrower tolerance then picks the chord.
void PMidiViewer::playChord(MMidiNote* clicked, MEditContext& context)
{
    MAccessor* accessor = newEventAccessor(MAccessor::kRead, &context);
    if (!accessor)
        return;
    auto notes = std::make_shared<MEventClassFilter>("MMidiNote");
    accessor->adoptFilter(notes);
    const double clickedStart = clicked->getStart();
    const double startSeconds = context.localToGlobal(clickedStart);
    // Turns a span of seconds after the clicked start into local units, as events are compared in
    // the part's units.
    auto localAfter = [&](double seconds) { return context.globalToLocal(startSeconds + seconds) - clickedStart; };
    const double search = localAfter(kChordSearchSeconds);
    // Measured on its own, because at a tempo change the same seconds cover different local
    // lengths before and after the start.
    const double before = clickedStart - context.globalToLocal(startSeconds - kChordSearchSeconds);
    const double equal = localAfter(kChordEqualSeconds);
    std::vector<MMidiNote*> chord;
    accessor->seekTime(clickedStart - before);
    while (MEvent* event = accessor->next()) {
        if (event->getStart() > clickedStart + search)
            break;
        if (std::fabs(event->getStart() - clickedStart) <= equal)
            if (auto* note = dynamic_cast<MMidiNote*>(event))
                chord.push_back(note);
    }
    accessor->release();
    // Played only after the accessor is released, and each as a whole note, so they sound together
    // instead of replacing one another.
    for (MMidiNote* note : chord)
        playFeedback(true, note, true, false);
}

// Remembers the clicked note for later drags and plays it if feedback is on. A null object clears
// the remembered note, while an object that is not a note leaves it unchanged.
bool PMidiViewer::objectClicked(CmObject* object, bool chord)
{
    auto* note = dynamic_cast<MMidiNote*>(object);
    if (!object) {
        setFeedbackNote(nullptr);
        return true;
    }
    if (!note)
        return true;
    setFeedbackNote(note);
    if (!isEditFeedbackOn())
        return true;
    MEditContext* context = findContext(note);
    if (chord && context)
        playChord(note, *context);
    else
        playFeedback(true, note, true, false);
    return true;
}

// --- Events -----------------------------------------------------------------------------------

bool PMidiViewer::acceptsObject(CmObject* drag, CmObject* object)
{
    // MIDI events are accepted only with note-on status 0x90; for anything else the base class
    // decides.
    if (auto* midi = dynamic_cast<MMidiEvent*>(object))
        return midi->getStatus() == 0x90;
    return MEventViewer::acceptsObject(drag, object);
}

// Narrows the accessor to notes without losing the filter it already has, by combining the two.
void PMidiViewer::prepareAccessor(MAccessor* accessor, MEditContext* context)
{
    if (!accessor)
        return;
    auto combined = std::make_shared<MCombinedEventFilter>();
    auto notes = std::make_shared<MEventClassFilter>("MMidiNote");
    combined->add(accessor->getFilter());
    combined->add(notes.get());
    // The combined filter is given only a plain pointer to the note filter, so the accessor adopts
    // that one as well to keep it alive.
    accessor->adoptFilter(notes);
    accessor->adoptFilter(combined);
    MEventViewer::prepareAccessor(accessor, context);
}

bool PMidiViewer::moveVertical(int32_t step, const char* description)
{
    if (step == 0)
        return false;
    // The base class moves first, so the feedback below plays the first selected note as the move
    // left it. Its result is also the answer.
    const bool moved = MEventViewer::moveVertical(step, description);
    GSelection* selection = peekSelection();
    auto* first = selection ? dynamic_cast<MMidiNote*>(selection->at(0)) : nullptr;
    if (first) {
        setFeedbackNote(first);
        if (isEditFeedbackOn())
            playFeedback(true, first, true, false);
    }
    return moved;
}

bool PMidiViewer::onDragEnter(const UPoint& where, UDragPack* drag)
{
    // Set for a drag that began in this view: the grabbed note was already heard on the click and
    // should not sound again until the pitch changes.
    if (drag && drag->isSource(this))
        state_ |= kDragOnGrabbedKey;
    else
        state_ &= ~kDragOnGrabbedKey;
    return MEventViewer::onDragEnter(where, drag);
}

bool PMidiViewer::onDragOver(const UPoint& where, UDragPack* drag)
{
    const bool fromHere = drag && drag->isSource(this);
    if (isEditFeedbackOn() && feedbackNote_) {
        // For a drag from this view the reference height is used rather than the mouse itself, so
        // the pitch belongs to what is dragged and not to where it was grabbed.
        const int32_t y = fromHere ? dragReferenceY(where, drag) : where.y;
        int32_t pitch = 0;
        if (yToValue(y, pitch)) {
            // Silent until the drag first leaves the grabbed pitch; after that the pitch sounds
            // again too. Grabbing 60, moving to 62 and returning to 60 plays 62 and then 60.
            const bool onGrabbed = (state_ & kDragOnGrabbedKey) && pitch == feedbackNote_->getKey();
            if (!onGrabbed) {
                state_ &= ~kDragOnGrabbedKey;
                // A temporary note carries the pitch under the drag with the grabbed note's
                // channel and velocity. The feedback builds its own event from it, so it can be
                // released at once.
                auto* note = new MMidiNote(pitch, kDragVelocity);
                note->setChannel(feedbackNote_->getChannel());
                note->setData2(feedbackNote_->getData2());
                playFeedback(true, note, false, false);
                note->release();
            }
        }
    }
    return MEventViewer::onDragOver(where, drag);
}

bool PMidiViewer::onDragLeave(const UPoint& where, UDragPack* drag)
{
    // A drag note has no end of its own, so leaving the view must stop it; dropping does the same.
    playFeedback(false, nullptr, false, false);
    return MEventViewer::onDragLeave(where, drag);
}

bool PMidiViewer::onDrop(const UPoint& where, UDragPack* drag)
{
    playFeedback(false, nullptr, false, false);
    return MEventViewer::onDrop(where, drag);
}

// Shows or hides the selection here and in the velocity lanes. The base class call comes first,
// and lanes that are passing the change on themselves are skipped.
void PMidiViewer::passSelectionDisplay(GSelection* selection, bool shown)
{
    // The two marks keep the notes and a velocity lane from calling each other back.
    state_ |= kPassingSelection;
    if (shown)
        MEventViewer::showSelection(selection);
    else
        MEventViewer::hideSelection(selection);
    for (PMidiControllerView* lane : lanes_) {
        if (lane->getLaneKind() != PMidiControllerView::kVelocity || (lane->getState() & PMidiControllerView::kPassing))
            continue;
        if (shown)
            lane->showSelection(selection);
        else
            lane->hideSelection(selection);
    }
    state_ &= ~kPassingSelection;
    // Set whether the selection was shown or hidden, so the refresh covers both.
    setViewerFlag(kRefreshPending, true);
}

void PMidiViewer::hideSelection(GSelection* selection) { passSelectionDisplay(selection, false); }

void PMidiViewer::showSelection(GSelection* selection) { passSelectionDisplay(selection, true); }

// Extends the selection to the notes with the pitch of its first event. Answers -1 only when no
// accessor is available; without a first MIDI event nothing is selected, but the answer is still
// 1.
int32_t PMidiViewer::pitchSelection()
{
    GSelection* selection = getSelection();
    auto* first = selection ? dynamic_cast<MMidiEvent*>(selection->at(0)) : nullptr;
    MAccessor* accessor = newEventAccessor(MAccessor::kRead, firstContext());
    if (!accessor)
        return -1;
    if (first) {
        const int32_t key = first->getKey();
        accessor->adoptFilter(std::make_shared<MEventClassFilter>("MMidiNote", key));
        // Hidden before it grows and shown afterwards, so the marks of old and new notes are drawn
        // from one state.
        hideSelection(selection);
        while (MEvent* event = accessor->next()) {
            if (!selection->contains(event))
                selection->add(event);
        }
        showSelection(selection);
    }
    accessor->release();
    return 1;
}

// Scrolls so that the notes of all contexts are centred, unless the highest and the lowest are
// both visible already. Without notes it centres kEmptyCentreKey.
void PMidiViewer::scrollToNotes()
{
    // Start values are reversed so that the first note sets both limits; they are not used while
    // any is false.
    int32_t lowest = 127, highest = 0;
    bool any = false;
    for (int32_t c = 0; c < countContexts(); ++c) {
        MEditContext* context = contextAt(c);
        MAccessor* accessor = newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            continue;
        while (MEvent* event = accessor->next()) {
            if (auto* note = dynamic_cast<MMidiNote*>(event)) {
                lowest = std::min<int32_t>(lowest, note->getKey());
                highest = std::max<int32_t>(highest, note->getKey());
                any = true;
            }
        }
        accessor->release();
    }
    // The part of the view inside its scroll view (empty while the view is hidden).
    URect visible;
    getVisibleRect(visible);
    int32_t yHigh = 0, yLow = 0;
    // Only the two extremes need testing, since every other note lies between them. An empty
    // visible area fails the test and leads to scrolling.
    if (any && valueToY(highest, yHigh) && valueToY(lowest, yLow) && yHigh >= visible.top && yHigh < visible.bottom &&
        yLow >= visible.top && yLow < visible.bottom)
        return;
    // Centres the middle of the range and not the average of the notes: 48 and 72 give 60, however
    // many notes lie at either end.
    const int32_t middle = any ? (lowest + highest) / 2 : kEmptyCentreKey;
    int32_t y = 0;
    if (valueToY(middle, y))
        scrollToMiddle(y, visible);
}

void PMidiViewer::scrollToMiddle(int32_t y, const URect& visible)
{
    auto* access = dynamic_cast<UScrollViewAccess*>(getScrollView());
    int32_t position = 0, unit = 0;
    if (!access || !access->getScrollPosition(UScrollViewAccess::kVertical, position, unit))
        return;
    // With y at 600 and 200 pixels visible the target is 500; a scroll unit of 10 pixels makes
    // that position 50. Near the top the target is held at 0.
    const int32_t target = std::max(0, y - visible.getHeight() / 2);
    access->changeScrollPosition(UScrollViewAccess::kVertical, unit > 0 ? target / unit : target);
}

// --- Messages ---------------------------------------------------------------------------------

int32_t PMidiViewer::actionAnswer(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action)
        return -1;
    // The length is set through the controller's named value, so whatever else uses that value
    // follows.
    if (std::strcmp(action->getCategory().text(), "Set Insert Length") == 0) {
        PTimeEditController* controller = getTimeEditController();
        if (UValue* value = controller ? controller->getNamedValue("lengthSnap") : nullptr)
            value->setString(action->getName().text());
        return 1;
    }
    if (std::strcmp(action->getCategory().text(), "MIDI") == 0) {
        // A query only reports that the command is available; the selection changes when it is
        // performed.
        if (std::strcmp(action->getName().text(), "Pitch Selection") == 0)
            return message->isID(kActionQuery) ? 1 : pitchSelection();
        // Other MIDI actions go on to the base class with this view's length snap attached for
        // whoever carries them out.
        if (lengthSnap_)
            action->setAttribute("Length Snap", lengthSnap_, true);
    }
    return kPassOn;
}

bool PMidiViewer::handleMessage(FMessage* message)
{
    if (message->is("Snap OnOff")) {
        // Snapping affects the drawn grid only in musical time; otherwise the scale draws the same
        // grid either way.
        if (getTimeScale() && getTimeScale()->getDomain().isMusical())
            invalidateAll();
        setMessageAnswer(message, 2);
        return true;
    }
    if (message->is("Selection Changed")) {
        auto* initiator = message->getObject("Initiator");
        auto* model = dynamic_cast<CmContainer*>(message->getObject("Model"));
        // Broadcasts from this view itself are ignored, as it already shows its own change.
        if (initiator && initiator != this && model) {
            state_ |= kHandlingBroadcast;
            if (editsSamePart(*this, *model)) {
                invalidateAll();
                redrawVelocityLanes();
                if (GSelection* selection = peekSelection())
                    selection->update(this, 1);
                setViewerFlag(kRefreshPending, true);
            } else {
                // The mark stays until the idle pass that this refresh announces, so
                // that the change is not broadcast back to where it came from.
                state_ &= ~kHandlingBroadcast;
            }
        }
        return MEventViewer::handleMessage(message);
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        const int32_t answer = actionAnswer(message);
        if (answer == kPassOn)
            return MEventViewer::handleMessage(message);
        setMessageAnswer(message, answer);
        return true;
    }
    if (message->is("Redraw Events")) {
        invalidateAll();
        redrawVelocityLanes();
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->is("Play Feedback")) {
        GSelection* selection = peekSelection();
        // The first selected note becomes the feedback note; without one, the note remembered
        // earlier is played.
        if (auto* first = selection ? dynamic_cast<MMidiNote*>(selection->at(0)) : nullptr)
            setFeedbackNote(first);
        if (feedbackNote_ && isEditFeedbackOn())
            playFeedback(true, feedbackNote_, true, false);
        setMessageAnswer(message, 1);
        return true;
    }
    return MEventViewer::handleMessage(message);
}

void PMidiViewer::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == quantize_.getPreset()) {
        // With snapping off the grid does not come from the quantize, so the notes need no redraw.
        // The lanes are told in either case and decide for themselves.
        if (isSnapOn())
            invalidateAll();
        for (PMidiControllerView* lane : lanes_)
            lane->update(sender, hint);
        MEventViewer::update(sender, hint);
        return;
    }
    if (sender && sender == peekSelection()) {
        // Only marks the refresh, so many selection changes in a row lead to one update.
        setViewerFlag(kRefreshPending, true);
        return;
    }
    if (sender && sender == currentRoot()) {
        MEventViewer::update(sender, hint);
        // An edit of an edited part may have changed what the selection shows.
        for (int32_t c = 0; c < countContexts(); ++c) {
            MDataNode* node = contextAt(c)->getNode();
            double start = 0.0, end = 0.0;
            // An empty range means that the part was not touched; one changed part is enough to
            // ask for the refresh.
            if (node && node->getChangedRange(start, end) && end > start) {
                setViewerFlag(kRefreshPending, true);
                break;
            }
        }
        return;
    }
    if (sender && sender == getTimeScale()) {
        PTimeEditController* controller = getTimeEditController();
        if (auto* readout =
                controller ? dynamic_cast<TTimeValue*>(controller->getNamedValue("mouseTimeValue")) : nullptr)
            readout->setTime(TTime(getTimeScale()->getDomain(), readout->getTime()));
    }
    MEventViewer::update(sender, hint);
}

// Tells the other views, through the desktop, which parts this view edits. It is posted rather
// than sent, so they react after the current change is finished.
void postSelectionChanged(MTimeView& view)
{
    UWindow* window = view.getWindow();
    FMessenger* messenger = FMessenger::getMessenger();
    UDesktop* desktop = UDesktop::getDesktop();
    // Only a view in the active window broadcasts, which keeps views in the background from
    // answering with messages of their own.
    if (!window || !window->isActive() || !messenger || !desktop)
        return;
    auto* model = new CmLinkedList();
    model->setOwnershipMode(CmContainer::kModeShared);
    for (int32_t c = 0; c < view.countContexts(); ++c)
        model->add(view.contextAt(c));
    auto* message = new FMessage("Selection Changed");
    message->setObject("Initiator", &view, 0);
    message->setObject("Model", model, 1);
    messenger->post(desktop, message);
}

// Compares part events and not contexts, since two views can reach one part through different
// contexts. Contexts without an event never match.
bool editsSamePart(const MTimeView& view, const CmContainer& contexts)
{
    for (int32_t c = 0; c < view.countContexts(); ++c)
        for (int32_t i = 0; i < contexts.getCount(); ++i)
            if (auto* other = dynamic_cast<MEditContext*>(contexts.at(i)))
                if (other->getEvent() && other->getEvent() == view.contextAt(c)->getEvent())
                    return true;
    return false;
}

void PMidiViewer::selectionChanged()
{
    // A change that answered another view's broadcast is not sent back.
    const bool answering = (state_ & kHandlingBroadcast) != 0;
    // The mark is good for one change only; left set, it would silence the next change made in
    // this view.
    state_ &= ~kHandlingBroadcast;
    if (!answering)
        postSelectionChanged(*this);
    PTimeEditController* controller = getTimeEditController();
    auto* info = controller ? dynamic_cast<PSelectionInfoView*>(controller->getInfoView()) : nullptr;
    if (info && info->isShown())
        info->setSelection(peekSelection(), this);
}

// Switches the edited part and lets the controller swap its lane setup around it. Choosing the
// current context again skips both messages.
bool PMidiViewer::setCurrentContext(MEditContext* context)
{
    if (context == currentContext())
        return MEventViewer::setCurrentContext(context);
    GEditUnitController* unit = getController();
    if (unit) {
        // "Update ControllerLanes" hashes as this does: the mark tells them apart.
        FMessage store("Store ControllerLanes");
        store.setInt("Store", 1);
        // Delivered at once, while the old context is still current, so the lanes are stored for
        // the part being left.
        offerMessage(unit, &store);
    }
    const bool answer = MEventViewer::setCurrentContext(context);
    FMessenger* messenger = FMessenger::getMessenger();
    // Posted, so the lanes are updated after this call, when the new context is in place.
    if (unit && messenger)
        messenger->post(unit, new FMessage("Update ControllerLanes"));
    return answer;
}

UValue* PMidiViewer::getMouseNoteValue() const
{
    GEditUnitController* unit = getController();
    // The class check limits this to controllers that are MIDI editors; elsewhere the pitch
    // read-out is skipped.
    return unit && unit->isA("MMidiEditController") ? unit->getValue("mouseNoteValue") : nullptr;
}

void PMidiViewer::showMousePosition(const UPoint& where)
{
    if (UValue* pitch = getMouseNoteValue()) {
        int32_t value = 0;
        if (yToValue(where.y, value)) {
            // A height that matches no pitch leaves the read-out at its last value.
            pitch->setValue(value);
            pitch->setEnabled(true);
        }
    }
    PTimeEditController* controller = getTimeEditController();
    auto* readout = controller ? dynamic_cast<TTimeValue*>(controller->getNamedValue("mouseTimeValue")) : nullptr;
    if (!readout)
        return;
    TTime time;
    if (!pixelToTime(where.x, time))
        return;
    // The read-out shows the snapped time, which is where an edit at this point would land, and
    // not the raw mouse time.
    const double snapped = snapGlobalTime(secondsOf(time), where.y, nullptr);
    readout->setTime(TTime(gSecondsDomain, snapped));
    if (!readout->isEnabled())
        readout->setEnabled(true);
}

bool PMidiViewer::onMouseMove(const UPoint& where)
{
    MEventViewer::onMouseMove(where);
    showMousePosition(where);
    return true;
}

bool PMidiViewer::onMouseLeave(const UPoint& where)
{
    const bool answer = MEventViewer::onMouseLeave(where);
    // The read-outs are disabled but keep their values; the next mouse move in the view enables
    // them again.
    if (UValue* pitch = getMouseNoteValue())
        pitch->setEnabled(false);
    PTimeEditController* controller = getTimeEditController();
    if (UValue* readout = controller ? controller->getNamedValue("mouseTimeValue") : nullptr)
        readout->setEnabled(false);
    return answer;
}

void PMidiViewer::onManipulation(GManipulator*, const UPoint& where)
{
    // Editing notes never locates: the read-outs follow the mouse instead.
    showMousePosition(where);
}

void registerMidiViewerClasses()
{
    registerClass<PMidiViewer>(MEventViewer::classRecord(), &createDefaultInstance<PMidiViewer>);
}

} // namespace lumetra
