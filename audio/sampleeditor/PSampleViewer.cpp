/*
 * Draws a clip's waveform with selection, played range, event flags, sync point and hitpoints, and
 * answers the sample editor's commands. Positions pass through two numbers: firstColumn_, the clip
 * column at x 0, and samplesPerPixel_, the frames per column; followScale derives both from the
 * time scale. Peaks are cached by clip column, so scrolling extends the cache while a new zoom,
 * clip or length starts it over. The selection is kept in project time and turned into clip frames
 * by way of the edit context's origin. Clip notices arrive in update, which renews no more of the
 * cache than the change asks for.
 */
#include "audio/sampleeditor/PSampleViewer.h"

#include "ui/controls/UScale.h"

#include <algorithm>
#include <cstring>
#include <cmath>

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "model/MMarkerEvent.h"
#include "audio/images/AudioImage.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "transport/TTime.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

namespace {

// One style shared by all viewers: 1 is framed, 2 is solid and framed, and other values count as
// solid.
int32_t gWaveImageStyle = 0;

constexpr int32_t kPlayedColour = 18;
constexpr int32_t kSolidAndFramedBackground = 6;
// The style bits of the three wave image styles.
constexpr int32_t kSolidBits = PAudioImageStyle::kFilledOutline;
constexpr int32_t kFramedBits = PAudioImageStyle::kOutline;

constexpr int32_t kHitpointTriangle = 6;
constexpr int32_t kDisabledTriangle = 4;

// The scheme's font 2, which labels the flags.
UFont flagFont()
{
    // Without a current scheme a default font serves, with the same mode and colour.
    UScheme* scheme = UScheme::getCurrentScheme();
    UFont font = scheme ? scheme->getFont(2) : UFont();
    font.mode = UFont::kTransparent;
    font.color = UColor(UColor::kBlack);
    return font;
}

double rateOf(MEditContext* context) { return sampleRateOf(context ? context->getRoot() : nullptr); }

} // namespace

double sampleRateOf(const MRoot* root)
{
    // A missing root or a rate of 0 or less gives 44100, so callers can divide by the result.
    return root && root->getSampleRate() > 0 ? double(root->getSampleRate()) : 44100.0;
}

PSampleViewer::PSampleViewer() = default;

PSampleViewer::PSampleViewer(const URect& frame, PAudioClip* clip, MEditContext* context)
    : MTimeView(frame, context, nullptr), clip_(clip)
{
    // The controller passes the clip's notifications on.
    if (clip_)
        clip_->retain();
    // The range counts in samples at the rate of the moment; followSampleRate has to renew the
    // domain when the project's rate changes.
    auto* range = new PRangeSelection(this, nullptr);
    range->setDomain(TTimeDomain(kDomainSamples, rateOf(context)));
    setSelection(range);
}

PSampleViewer::~PSampleViewer()
{
    // Pencil and region are dropped while the clip is still held.
    dropPencil();
    setCurrentRegion(nullptr, false);
    if (clip_)
        clip_->release();
}

PAudioClip* PSampleViewer::getClip() const { return clip_; }

void PSampleViewer::setClip(PAudioClip* clip)
{
    if (clip == clip_)
        return;
    // Selection and region refer to the old clip and go while it is still the current one.
    setSelectedFrames(-1, 0);
    setCurrentRegion(nullptr, false);
    if (clip)
        clip->retain();
    if (clip_)
        clip_->release();
    clip_ = clip;
    // Runs after the swap because it sizes the cache from getClip().
    resetPeakCache();
    invalidate(getBounds());
}

int32_t PSampleViewer::channels() const
{
    PAudioClip* clip = getClip();
    return clip ? std::max(clip->getNumChannels(), 0) : 0;
}

// --- Zoom and columns ------------------------------------------------------------------------

void PSampleViewer::setSamplesPerPixel(double spp)
{
    // Zero stands for no zoom, and a NaN ends there too, since it fails the comparison. The cache
    // starts over, because its columns covered other frames.
    samplesPerPixel_ = spp > 0.0 ? spp : 0.0;
    resetPeakCache();
}

int64_t PSampleViewer::getClipColumns() const
{
    PAudioClip* clip = getClip();
    if (!clip || samplesPerPixel_ <= 0.0)
        return 0;
    // A part of a column counts as a whole one: 1001 frames at 500 per column take 3.
    return int64_t(std::ceil(double(clip->getLength()) / samplesPerPixel_));
}

int64_t PSampleViewer::getFirstColumn() const { return firstColumn_; }

// The cache stays valid, being indexed by clip column and not by x. Nothing is redrawn from here.
void PSampleViewer::setFirstColumn(int64_t column) { firstColumn_ = column; }

int64_t PSampleViewer::frameAtX(int32_t x) const
{
    // With first column 100 and 500 frames per column, x 20 is frame 60000. Below one frame per
    // column several x share a frame: at 0.25 and first column 0, x 0 to 3 give frame 0.
    return int64_t(double(firstColumn_ + x) * samplesPerPixel_);
}

int32_t PSampleViewer::xOfFrame(int64_t frame) const
{
    if (samplesPerPixel_ <= 0.0)
        return 0;
    const double column = double(frame) / samplesPerPixel_ - double(firstColumn_);
    // The inverse of frameAtX: frame 60000 comes back as x 20. The limits keep far positions
    // within int32_t, so that edges off screen can still be compared.
    return int32_t(std::clamp(column, -1.0e9, 1.0e9));
}

// --- Peak cache ------------------------------------------------------------------------------

void PSampleViewer::resetPeakCache()
{
    // fillPeakCache takes an end that is not above the first column as an empty cache.
    cacheFirst_ = kNoCachedColumn;
    cacheEnd_ = 0;
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    if (samplesPerPixel_ < 1.0 || !image) {
        // shrink_to_fit asks for the memory back as well, which clear alone leaves allocated.
        peakCache_.clear();
        peakCache_.shrink_to_fit();
        cacheInUse_ = false;
        return;
    }
    const int64_t size = cacheBytesFor(getClipColumns(), channels());
    // Clips too long for the limit are drawn from the image each time. A clip without channels
    // gets no cache either, since fillPeakCache divides by the channel count.
    if (size > kMaxCacheBytes || channels() == 0) {
        peakCache_.clear();
        peakCache_.shrink_to_fit();
        cacheInUse_ = false;
        return;
    }
    peakCache_.assign(size_t(size), 0);
    cacheInUse_ = true;
}

// Sees to it that the columns from first up to end hold valid peaks. The valid part is one
// unbroken range, cacheFirst_ to cacheEnd_, that grows at either side: with 100 to 200 valid,
// asking for 50 to 250 computes 50 to 100 and 200 to 250. A false answer means the caller has to
// draw from the image.
bool PSampleViewer::fillPeakCache(int64_t first, int64_t end)
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    if (!cacheInUse_ || !image)
        return false;
    // A column takes 2 bytes per channel; in stereo column 10 starts at byte 40.
    const int64_t limit = int64_t(peakCache_.size()) / (2 * channels());
    first = std::clamp<int64_t>(first, 0, limit);
    end = std::clamp<int64_t>(end, first, limit);
    const size_t columnBytes = size_t(2 * channels());
    // An empty stretch counts as done, so asking for nothing is no failure.
    auto compute = [&](int64_t from, int64_t to) {
        return to <= from ||
               image->getColumnValues(peakCache_.data() + size_t(from) * columnBytes, double(from), int32_t(to - from),
                                      samplesPerPixel_);
    };
    if (cacheEnd_ <= cacheFirst_) {
        if (!compute(first, end))
            return false;
        cacheFirst_ = first;
        cacheEnd_ = end;
        return true;
    }
    bool ok = true;
    // Computed up to cacheFirst_ even if the asked columns end well before it, which keeps the
    // range unbroken. After a failure the old bound stands.
    if (first < cacheFirst_) {
        if (compute(first, cacheFirst_))
            cacheFirst_ = first;
        else
            ok = false;
    }
    if (cacheEnd_ < end) {
        // A gap between the valid columns and the asked ones is filled with them.
        if (compute(cacheEnd_, end))
            cacheEnd_ = end;
        else
            ok = false;
    }
    return ok;
}

void PSampleViewer::refreshPeakCache(int64_t startFrame, int64_t endFrame)
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    if (!cacheInUse_ || !image || samplesPerPixel_ <= 0.0)
        return;
    // Columns outside the valid range are left out; fillPeakCache computes them when they are
    // asked for. The frames widen to whole columns: 1200 to 2600 at 500 per column is 2 up to 6,
    // the end not included.
    const int64_t first = std::max(int64_t(double(startFrame) / samplesPerPixel_), cacheFirst_);
    const int64_t end = std::min(int64_t(std::ceil(double(endFrame) / samplesPerPixel_)), cacheEnd_);
    if (end > first)
        image->getColumnValues(peakCache_.data() + size_t(first) * size_t(2 * channels()), double(first),
                               int32_t(end - first), samplesPerPixel_);
}

// --- Selection and audition ------------------------------------------------------------------

bool PSampleViewer::getSelectedFrames(int64_t& start, int64_t& count) const
{
    // Callers find 0 and 0 here when the answer is false.
    start = 0;
    count = 0;
    PAudioClip* clip = getClip();
    auto* range = dynamic_cast<PRangeSelection*>(const_cast<PSampleViewer*>(this)->getSelection());
    if (!clip || !range || range->isEmptyRange())
        return false;
    // The range holds project times, as the range tool's drag sets them; frames count from
    // the clip's first, and a drag's fractions round to whole frames.
    const TTimeDomain samples(kDomainSamples, rateOf(currentContext()));
    const double origin = clipOriginSamples();
    // With the origin at sample 44100, a range from 44200.4 to 44300 gives frames 100 to 200.
    const int64_t first = std::llround(range->getStart().convertInto(samples) - origin);
    const int64_t last = std::llround(range->getEnd().convertInto(samples) - origin);
    if (last < first)
        return false;
    const int64_t length = clip->getLength();
    // A selection reaching outside the clip is cut to it: -50 to 30 becomes start 0 with count 30.
    // A position gives count 0, and so does a range wholly past the end.
    start = std::clamp<int64_t>(first, 0, length);
    const int64_t end = std::clamp<int64_t>(last, start, length);
    count = range->getState() == PRangeSelection::kRange ? end - start : 0;
    return true;
}

double PSampleViewer::clipOriginSamples() const
{
    MEditContext* context = currentContext();
    // Subtracted when the selection is read and added when it is set, so that both sides agree on
    // where the clip's first frame lies.
    return context ? context->getOrigin().convertInto(TTimeDomain(kDomainSamples, rateOf(context))) : 0.0;
}

// A negative start removes the selection, and a negative count is taken as 0. The clip's length is
// not checked here; getSelectedFrames cuts to it when reading.
void PSampleViewer::setSelectedFrames(int64_t start, int64_t count)
{
    if (auto* range = dynamic_cast<PRangeSelection*>(getSelection())) {
        const TTimeDomain samples(kDomainSamples, rateOf(currentContext()));
        const double origin = clipOriginSamples();
        if (start < 0)
            range->removeAll();
        else
            range->setRange(TTime(samples, origin + double(start)),
                            TTime(samples, origin + double(start + std::max<int64_t>(count, 0))));
    }
    invalidate(getBounds());
}

void PSampleViewer::setPlayedRange(int64_t start, int64_t length)
{
    playedStart_ = start;
    // The end is the first frame after the range. With a negative start drawContent paints no
    // played range.
    playedEnd_ = start + std::max<int64_t>(length, 0);
    invalidate(getBounds());
}

void PSampleViewer::clearPlayedRange()
{
    // Saves a redraw when no range is shown.
    if (playedStart_ < 0)
        return;
    playedStart_ = -1;
    playedEnd_ = -1;
    invalidate(getBounds());
}

// --- Display ---------------------------------------------------------------------------------

void PSampleViewer::setViewFlag(uint32_t flag, bool on) { viewFlags_ = on ? viewFlags_ | flag : viewFlags_ & ~flag; }

void PSampleViewer::setDisplayOption(int32_t option, bool on)
{
    const int32_t before = options_;
    options_ = on ? options_ | option : options_ & ~option;
    if (before != options_)
        invalidate(getBounds());
}

void PSampleViewer::setVerticalScale(double scale)
{
    // With a row scale the scale holds the zoom, and update copies it to verticalScale_, redraws
    // and tells the controller. Setting the field here as well would make update see no change and
    // skip all that.
    if (UScale* zoom = getRowScale()) {
        zoom->setZoom(scale); // comes back through update
        return;
    }
    if (scale == verticalScale_)
        return;
    verticalScale_ = scale;
    invalidate(getBounds());
}

bool PSampleViewer::setObserved(CmObject* model)
{
    // The present zoom is read as the scale is attached; update sees to later changes.
    if (auto* zoom = dynamic_cast<UScale*>(model))
        verticalScale_ = zoom->getZoom();
    return MTimeView::setObserved(model);
}

// Redraws nothing, so open views keep the old style until their next draw.
void PSampleViewer::setWaveImageStyle(int32_t style) { gWaveImageStyle = style; }

int32_t PSampleViewer::getWaveImageStyle() { return gWaveImageStyle; }

int32_t PSampleViewer::styleFlags() const
{
    int32_t flags = PAudioImageStyle::kSeparators | PAudioImageStyle::kSampleDots;
    switch (gWaveImageStyle) {
    case 1: flags |= kFramedBits; break;
    case 2: flags |= kSolidBits | kFramedBits; break;
    default: flags |= kSolidBits; break;
    }
    if (showsZeroAxis())
        flags |= PAudioImageStyle::kZeroLines;
    if (showsHalfLevelAxis())
        flags |= PAudioImageStyle::kHalfLevelLines;
    return flags;
}

void PSampleViewer::fillImageStyle(PAudioImageStyle& style) const
{
    style.styleFlags = styleFlags();
    style.verticalScale = verticalScale_;
    // The scroll offset is passed on negated; without a controller the waveform is not shifted.
    style.verticalOffset = controller_ ? -controller_->getVerticalScrollOffset() : 0;
    style.pen = UPen(UColor(UColor::kBlack));
}

void PSampleViewer::draw(const URect& area)
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    if (!clip || !image)
        return;
    // Zoom and first column must match the time scale before drawContent turns frames into x.
    followScale();
    UDrawPort port(this);
    drawContent(port, area);
    // A pencil stroke shows the waveform alone.
    if (!(viewFlags_ & kPencilStroke))
        drawCursor(URect(area.left, 0, area.right, getHeight()), getCursorX());
}

// Paints from back to front: background, selection, the grey outside the event, the played range,
// the waveform and the elements. Without a clip or its image it returns false with nothing
// painted.
bool PSampleViewer::drawContent(UDrawDevice& port, const URect& area)
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    if (!image)
        return false;
    // A pencil stroke draws what the working copy holds, without selection and elements.
    const bool stroke = (viewFlags_ & kPencilStroke) != 0;
    if (PAudioImage* working = strokeImage())
        image = working;
    // The clip's length may change before its notice reaches the viewer (an edit of the
    // event's context redraws first): a cache sized for the old length is set up again.
    if (cacheInUse_ && int64_t(peakCache_.size()) != cacheBytesFor(getClipColumns(), channels()))
        resetPeakCache();
    const URect drawn(area.left, 0, area.right, getHeight());
    port.setBrushColor(gWaveImageStyle == 2 ? kSolidAndFramedBackground : UColor::kWhite);
    port.fillRect(drawn);
    int64_t selStart = 0, selCount = 0;
    URect selected(0, 0, 0, 0);
    if (!stroke && getSelectedFrames(selStart, selCount) && selCount > 0) {
        // Cut to the drawn area; a selection off screen ends with right not above left and fills
        // nothing.
        selected = URect(std::max(drawn.left, xOfFrame(selStart)), 0,
                         std::min(drawn.right, xOfFrame(selStart + selCount)), getHeight());
        if (selected.right > selected.left) {
            port.setBrush(UBrush(getSelectionColor()));
            port.fillRect(selected);
        }
    }
    drawOutsideEvent(port, drawn, selected);
    if (playedStart_ >= 0) {
        URect played(std::max(drawn.left, xOfFrame(playedStart_)), 0, std::min(drawn.right, xOfFrame(playedEnd_)),
                     getHeight());
        if (played.right > played.left) {
            port.setBrushColor(kPlayedColour);
            port.fillRect(played);
        }
    }
    PAudioImageStyle style(styleFlags(), verticalScale_);
    fillImageStyle(style);
    // The renderer's rectangle includes its right column; only the clip's own columns have
    // a waveform.
    const int64_t clipLeft = -firstColumn_, clipRight = getClipColumns() - firstColumn_;
    const URect wave(int32_t(std::max<int64_t>(drawn.left, clipLeft)), 0,
                     int32_t(std::min<int64_t>(drawn.right, clipRight)) - 1, getHeight());
    if (wave.right >= wave.left) {
        // wave.right is itself drawn, so + 1 would be the end; one more column after it is asked
        // for, and fillPeakCache cuts the request to the cache's size.
        if (cacheInUse_ && fillPeakCache(firstColumn_ + wave.left, firstColumn_ + wave.right + 2))
            image->renderColumns(port, wave, peakCache_.data(), int32_t(firstColumn_ + wave.left), style);
        else if (samplesPerPixel_ > 0.0)
            image->draw(port, wave, double(firstColumn_ + wave.left), samplesPerPixel_, style);
    }
    if (!stroke)
        drawElements(port, drawn);
    return true;
}

// --- Elements --------------------------------------------------------------------------------

int32_t PSampleViewer::classifyElement(const CmObject* element)
{
    if (!element)
        return kNoElement;
    // The first match decides: hitpoints and region markers are picked out before the isA tests
    // get their turn.
    if (element->isTypeOf("MHitPointEvent"))
        return kHitpointElement;
    if (element->isTypeOf("MRegionMarker"))
        return kRegionElement;
    if (element->isA("MMarkerEvent"))
        return kRangeMarkerElement;
    if (element->isA("MMidiEvent"))
        return kDetectedNoteElement;
    if (element->isA("MAudioEvent"))
        return kEventElement;
    return kNoElement;
}

bool PSampleViewer::isElementShown(int32_t kind, const MEvent* element) const
{
    const bool hitpoints = getDisplayOption(kShowHitpoints);
    const bool event = getDisplayOption(kShowEvent) && controller_ && controller_->getEvent();
    switch (kind) {
    case kHitpointElement: {
        const auto* hitpoint = dynamic_cast<const MHitPointEvent*>(element);
        PAudioClip* clip = getClip();
        // A locked hitpoint shows whatever its level; others must reach the clip's threshold.
        return hitpoints && hitpoint && clip &&
               (hitpoint->isLocked() || hitpoint->getLevel() >= clip->getHitpointThreshold());
    }
    case kEventElement: return event;
    case kSyncPointElement:
        // Hitpoints and sync point exclude each other. While an event is edited, the sync point
        // also depends on the option that shows the event.
        return !hitpoints && (!(controller_ && controller_->getEvent()) || getDisplayOption(kShowEvent));
    default: return false;
    }
}

bool PSampleViewer::getEventFrames(int64_t& start, int64_t& end) const
{
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    if (!event)
        return false;
    start = std::llround(event->getOffset());
    // The sum is rounded, not each part: offset 99.4 and length 100.4 end at 200, where rounding
    // the parts would give 199.
    end = std::llround(event->getOffset() + event->getLength());
    return true;
}

bool PSampleViewer::getSyncPointFrame(int64_t& frame) const
{
    // The event's snap position goes before the clip's own sync marker. On a false answer frame is
    // left as it was.
    if (MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr) {
        frame = std::llround(event->getSnapPosition());
        return true;
    }
    PAudioClip* clip = getClip();
    if (!clip)
        return false;
    MAudioClipAccessor accessor(clip, MAudioClipAccessor::kRead);
    MMarkerEvent* marker = accessor.findMarker(PAudioClip::kSyncPoint);
    if (!marker)
        return false;
    frame = int64_t(marker->getStart());
    return true;
}

// Gives the place of an element's handle, or an empty rectangle when there is none. The start flag
// extends right from its column and the end flag left from its own; startSide chooses between them
// and matters for kEventElement alone.
URect PSampleViewer::getElementRect(const MEvent* element, int32_t kind, bool startSide) const
{
    switch (kind) {
    case kHitpointElement: {
        if (!element)
            break;
        const int32_t x = xOfFrame(int64_t(element->getStart()));
        return URect(x - kHitpointHandleWidth / 2, 0, x + kHitpointHandleWidth / 2, kHandleHeight);
    }
    case kEventElement: {
        int64_t start = 0, end = 0;
        if (!getEventFrames(start, end))
            break;
        const UFont font = flagFont();
        // A flag being dragged stands at its drag column.
        const Hover& hover = getHover();
        // The viewer is compared too, so that a hover belonging to another viewer does not move
        // the flags here.
        const bool dragged = (viewFlags_ & kDraggingElement) && hover.viewer == this && hover.kind == kEventElement;
        const int32_t startLeft = dragged && !hover.endSide ? hover.column : xOfFrame(start);
        // The labels are measured as translated, so the flags' widths vary with the language.
        const int32_t startWidth = flagWidth(measureTextWidth(font, tr("Event Start")));
        if (startSide)
            return URect(startLeft, 0, startLeft + startWidth, kHandleHeight);
        const int32_t endRight = dragged && hover.endSide ? hover.column : xOfFrame(end);
        const int32_t endWidth = flagWidth(measureTextWidth(font, tr("Event End")));
        // endFlagDrops judges by the present columns of both flags, drag included, so the end flag
        // can change its row during a drag.
        const int32_t top = endFlagDrops(startLeft, endRight - endWidth, endWidth) ? kHandleHeight : 0;
        return URect(endRight - endWidth, top, endRight, top + kHandleHeight);
    }
    case kSyncPointElement: {
        int64_t frame = 0;
        if (!getSyncPointFrame(frame))
            break;
        // A sync point being dragged stands at its drag column.
        const Hover& hover = getHover();
        const bool dragged = (viewFlags_ & kDraggingElement) && hover.viewer == this && hover.kind == kSyncPointElement;
        const int32_t x = dragged ? hover.column : xOfFrame(frame), middle = getHeight() / 2;
        return URect(x, middle - kHandleHeight / 2, x + kHandleHeight, middle + kHandleHeight / 2);
    }
    default: break;
    }
    return URect(0, 0, 0, 0);
}

void PSampleViewer::drawOutsideEvent(UDrawDevice& port, const URect& drawn, const URect& selected)
{
    int64_t start = 0, end = 0;
    if (!isElementShown(kEventElement, nullptr) || !getEventFrames(start, end))
        return;
    // With x 0 to 500 drawn and the event at 100 to 400, the grey covers 0 to 100 and 400 to 500.
    const URect outside[] = {URect(drawn.left, 0, std::min(drawn.right, xOfFrame(start)), getHeight()),
                             URect(std::max(drawn.left, xOfFrame(end)), 0, drawn.right, getHeight())};
    for (const URect& area : outside) {
        if (area.right <= area.left)
            continue;
        port.setBrushColor(kOutsideEventColour);
        port.fillRect(area);
        // The grey has just covered the selection there, so that part is painted again.
        const URect inside(std::max(area.left, selected.left), 0, std::min(area.right, selected.right), getHeight());
        if (inside.right > inside.left) {
            port.setBrush(UBrush(getSelectionColor()));
            port.fillRect(inside);
        }
    }
}

void PSampleViewer::drawLines(UDrawDevice& port, int32_t x, int32_t beside, int32_t colour)
{
    port.setPenColor(UColor::kBlack);
    port.moveTo(UPoint(x, 0));
    port.lineTo(UPoint(x, getHeight()));
    port.setPenColor(colour);
    port.moveTo(UPoint(beside, 0));
    port.lineTo(UPoint(beside, getHeight()));
}

// Lines first, the box over them, the label last. x is the flag's outer edge, and inside lies one
// column towards its middle.
void PSampleViewer::drawFlag(UDrawDevice& port, const URect& handle, int32_t x, int32_t inside, int32_t lineColour,
                             int32_t boxColour, const char* label)
{
    drawLines(port, x, inside, lineColour);
    port.setBrushColor(boxColour);
    port.fillRect(handle);
    port.setPenColor(UColor::kBlack);
    port.frameRect(handle);
    // The port's font is the window's: the next views draw with it.
    const UFont kept = port.getFont();
    port.setFont(flagFont());
    port.drawTextInRect(label, handle, 0x11, 0);
    port.setFont(kept);
}

void PSampleViewer::drawHitpoint(UDrawDevice& port, const MEvent* element)
{
    // The cast relies on drawElements, which calls this for kHitpointElement alone.
    const auto* hitpoint = static_cast<const MHitPointEvent*>(element);
    const int32_t x = xOfFrame(int64_t(hitpoint->getStart()));
    // A triangle pointing down from the top edge.
    const auto triangle = [](int32_t centre, int32_t half) {
        UPolygon shape;
        shape.moveTo(UPoint(centre - half, 0));
        shape.lineTo(UPoint(centre + half, 0));
        shape.lineTo(UPoint(centre, half));
        shape.lineTo(UPoint(centre - half, 0));
        return shape;
    };
    if (hitpoint->isDisabled()) {
        // A small grey mark, no line: the hitpoint does not count.
        port.setBrushColor(kOutsideEventColour);
        port.setPenColor(kOutsideEventColour);
        // Reaches from x - 6 to x + 2 and is 4 high.
        port.fillPolygon(triangle(x - 2, kDisabledTriangle));
        return;
    }
    drawLines(port, x, x + 1, kFlagColour);
    const UPolygon mark = triangle(x, kHitpointTriangle);
    port.setBrushColor(kFlagColour);
    port.fillPolygon(mark);
    port.setPenColor(UColor::kBlack);
    port.framePolygon(mark);
}

void PSampleViewer::drawElements(UDrawDevice& port, const URect& area)
{
    // Touching edges count as meeting, since a flag's line stands on the edge of its handle.
    const auto meets = [&](const URect& handle) { return handle.right >= area.left && handle.left <= area.right; };
    if (PAudioClip* clip = getClip()) {
        // The clip's events stand in position order: the walk ends at the first handle right
        // of the area.
        for (MEvent* element = clip->getEventList().firstEvent(); element; element = element->nextEvent()) {
            const int32_t kind = classifyElement(element);
            if (element == hiddenElement_ || !isElementShown(kind, element))
                continue;
            const URect handle = getElementRect(element, kind, true);
            if (handle.left > area.right)
                break;
            if (meets(handle) && kind == kHitpointElement)
                drawHitpoint(port, element);
        }
    }
    if (isElementShown(kEventElement, nullptr)) {
        // The end flag is drawn first, so the start flag lies on top where the two overlap.
        const URect end = getElementRect(nullptr, kEventElement, false);
        const URect start = getElementRect(nullptr, kEventElement, true);
        if (meets(end))
            drawFlag(port, end, end.right, end.right - 1, UColor::kGray20, kFlagColour, tr("Event End"));
        if (meets(start))
            drawFlag(port, start, start.left, start.left + 1, UColor::kGray20, kFlagColour, tr("Event Start"));
    }
    if (isElementShown(kSyncPointElement, nullptr)) {
        const URect sync = getElementRect(nullptr, kSyncPointElement, true);
        // Without a sync point the rectangle is empty at x 0, which could still meet an area
        // beginning there; hence the test of its width.
        if (sync.right > sync.left && meets(sync))
            drawFlag(port, sync, sync.left, sync.left + 1, kSyncLineColour, kSyncBoxColour, "S");
    }
}

void PSampleViewer::onResized(const URect& oldFrame)
{
    MTimeView::onResized(oldFrame);
    followScale();
    // A change of width alone needs no new vertical scroll range and skips this.
    if (controller_ && oldFrame.getHeight() != getHeight()) {
        controller_->updateVerticalScroll(true);
        invalidate(getBounds());
    }
}

// Returns true when the rate had changed and the range's domain was renewed; with the same rate
// nothing is touched.
bool PSampleViewer::followSampleRate()
{
    auto* range = dynamic_cast<PRangeSelection*>(getSelection());
    const TTimeDomain samples(kDomainSamples, rateOf(currentContext()));
    if (!range || range->getDomain().isSameDomain(samples))
        return false;
    range->setDomain(samples);
    // The same seconds per column hold another number of frames at the new rate.
    followScale();
    invalidate(getBounds());
    return true;
}

void PSampleViewer::followScale()
{
    PTimeScale* scale = getTimeScale();
    PAudioClip* clip = getClip();
    // A musical scale leaves zoom and first column as they are.
    if (!scale || !clip || scale->getScaleDomain().isMusical())
        return;
    const double seconds = TTime(scale->getScaleDomain(), scale->getResolution()).convertInto(gSecondsDomain);
    // Written as a negation so that a NaN stops here too.
    if (!(seconds > 0.0))
        return;
    // The view starts at the editor's range start; the clip's first frame lies at the edit
    // context's origin in the project.
    MEditContext* context = currentContext();
    TTime rangeStart(gSecondsDomain, 0.0);
    scale->getStart(rangeStart);
    const TTime origin(gSecondsDomain, context ? context->getOrigin().convertInto(gSecondsDomain) : 0.0);
    int32_t x0 = 0, xOrigin = 0;
    scale->timeToPixel(rangeStart, x0);
    scale->timeToPixel(origin, xOrigin);
    // With the range start at pixel 0 and the origin at pixel -300 the first column is 300. An
    // origin at pixel 120 gives -120, and the clip starts 120 columns into the view.
    firstColumn_ = int64_t(x0) - int64_t(xOrigin);
    // 0.01 seconds per column at a rate of 44100 gives 441 frames.
    const double spp = seconds * rateOf(context);
    // This runs on each draw, and setSamplesPerPixel starts the peak cache over, so an unchanged
    // zoom must not get there.
    if (spp != samplesPerPixel_)
        setSamplesPerPixel(spp);
}

// Commands come in two forms: a query asks whether a command is possible and must change nothing,
// a perform carries it out. The three handlers asked last return 0 for a command they do not
// answer, which sends it on to the next and in the end to MTimeView.
bool PSampleViewer::handleMessage(FMessage* message)
{
    const bool query = message && message->isID(kActionQuery);
    auto* action = message && (query || message->isID(kActionPerform)) ? dynamic_cast<GAction*>(message->getObject("Action"))
                                                                         : nullptr;
    if (action && action->is("Edit", "Select Event")) {
        MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
        int32_t answer = event && getClip() ? 1 : -1;
        if (answer > 0 && !query) {
            // The event's offset and length are frames of its clip; whole frames, rounded.
            const int64_t first = std::llround(std::max(event->getOffset(), 0.0));
            // Cut to the clip at both ends: an offset of -50 with length 200 selects the frames 0
            // to 150, the end not included.
            const int64_t end = std::min<int64_t>(std::llround(event->getOffset() + event->getLength()), getClip()->getLength());
            if (end > first)
                setSelectedFrames(first, end - first);
            else
                answer = -1;
        }
        setMessageAnswer(message, answer);
        return true;
    }
    if (action && action->is("Hitpoints", "Calculate")) {
        setMessageAnswer(message, calculateHitpoints(query));
        return true;
    }
    // The other hitpoint commands ("Create Audio Slices", "Divide Audio Events", "Create
    // Groove Quantize") work on the clip of this view's one edit context.
    if (action && std::strcmp(action->getCategory().text(), "Hitpoints") == 0) {
        // Without a clip the answer is -1. kPassOn leaves the command to the handlers below.
        const int32_t answer = getClip() ? MAudioEventOperations::get().handleAction(*this, *action, query) : -1;
        if (answer != MAudioEventOperations::kPassOn) {
            setMessageAnswer(message, answer);
            return true;
        }
    }
    if (action) {
        if (const int32_t answer = handleSelectionAction(action, query)) {
            setMessageAnswer(message, answer);
            return true;
        }
        if (const int32_t answer = handleEditAction(action, query)) {
            setMessageAnswer(message, answer);
            return true;
        }
        if (const int32_t answer = handleProcessAction(action, query)) {
            setMessageAnswer(message, answer);
            return true;
        }
    }
    return MTimeView::handleMessage(message);
}

void PSampleViewer::update(CmObject* sender, int32_t hint)
{
    if (UScale* zoom = getRowScale(); zoom && sender == zoom && hint != 2) {
        // A notice that brings no new zoom causes no redraw.
        if (zoom->getZoom() != verticalScale_) {
            verticalScale_ = zoom->getZoom();
            invalidate(getBounds());
            if (controller_)
                controller_->verticalZoomChanged();
        }
        return;
    }
    PAudioClip* clip = getClip();
    if (hint == 2 || !clip || sender != clip) {
        MTimeView::update(sender, hint);
        return;
    }
    const uint32_t flags = clip->getChangeFlags();
    // Changes of the clip outside these three kinds end here without a redraw.
    if (!(flags & (PAudioClip::kChangedAudioRange | PAudioClip::kChangedClipEvents | PAudioClip::kChangedWaveform)))
        return;
    int64_t first = 0, count = 0;
    const bool known = clip->getChangedRange(first, count);
    // Another length changes the number of columns and with it the size of the cache, so renewing
    // single columns would not do.
    if ((flags & PAudioClip::kChangedAudioLength) &&
        (flags & (PAudioClip::kChangedAudioRange | PAudioClip::kChangedWaveform))) {
        resetPeakCache();
        invalidate(getBounds());
        return;
    }
    // The length is the same here: cached columns within the changed frames are renewed and the
    // others kept.
    if (known && (flags & (PAudioClip::kChangedAudioRange | PAudioClip::kChangedWaveform)))
        refreshPeakCache(first, first + count);
    if (flags & PAudioClip::kChangedClipEvents)
        followCurrentRegion();
    invalidate(getBounds());
}

// Drops the current region once the clip no longer holds it. The region is compared by address and
// not looked into, because the change may have removed it.
void PSampleViewer::followCurrentRegion()
{
    PAudioClip* clip = getClip();
    if (!currentRegion_ || !clip)
        return;
    MAudioClipAccessor accessor(clip, MAudioClipAccessor::kRead);
    accessor.first();
    while (MEvent* event = accessor.next())
        if (event == currentRegion_)
            return;
    setCurrentRegion(nullptr, false);
}

void registerSampleViewerClasses()
{
    registerClass<PSampleViewer>(MTimeView::classRecord(), &createDefaultInstance<PSampleViewer>);
}

} // namespace lumetra
