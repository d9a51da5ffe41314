/*
 * Draws audio events in a time view: waveforms, fades and crossfades, the volume line, handles and
 * the sync point. The content drawing computes the pixel positions of the fades once per event,
 * and the drawing steps share that geometry; an audio part goes another way and repeats this for
 * the events inside it. Waveforms come from the clip's image; if one is unfinished, this object
 * becomes its dependent and has the view redrawn when the image reports back. Wave style and curve
 * display are settings for the whole program, which the preference callback reads and changes.
 */
#include "audio/editing/eventimage/PAudioEventImage.h"

#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MTimeView.h"
#include "model/MDataNode.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "transport/TTime.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <memory>

namespace lumetra {

namespace {

// Stays within 0 to 2: the setter and the preference callback both clamp it.
int32_t gWaveImageStyle = 0;
int32_t gAwaitedImages = 0; // the sum of every image's awaited list
bool gShowVolumeCurvesAlways = true;
// Null until a hook is set, hence the test before the call.
void (*gSampleEditorWaveStyle)(int32_t) = nullptr;

int32_t pixelOf(const MTimeView* viewer, double seconds)
{
    int32_t x = 0;
    viewer->timeToPixel(TTime(gSecondsDomain, seconds), x);
    return x;
}

// A copy of the curve over the ranges, or null without a curve.
std::unique_ptr<MInterpolator> rangedCopy(const MInterpolator* curve, double x0, double x1, double y0, double y1)
{
    if (!curve)
        return nullptr;
    // The curve belongs to an event or a crossfade, so the pixel ranges are set on a clone and the
    // original keeps its own.
    std::unique_ptr<MInterpolator> copy(static_cast<MInterpolator*>(curve->clone()));
    copy->setRanges(x0, x1, y0, y1);
    return copy;
}

} // namespace

// Finds the inner ends of both fades in pixels. The event's own fades come first; a crossfade on
// either side then replaces the end and the pending flag of that side. Without event, context or
// viewer the flags stay 0 and the two ends are left as they were, so readers must ask isValid
// first.
void PFadeGeometry::compute(const MTimeView* viewer, const URect& contentRect, bool keepNeighbours)
{
    rightPartner = nullptr;
    leftOwner = nullptr;
    flags = 0;
    if (!event || !context || !viewer)
        return;
    flags |= kValid;
    if (event->getFadeIn() && event->getFadeIn()->isRenderPending())
        flags |= kLeftPending;
    if (event->getFadeOut() && event->getFadeOut()->isRenderPending())
        flags |= kRightPending;
    const double fadeIn = event->getFadeInLength();
    const double fadeOut = event->getFadeOutLength();
    // Without a fade the end falls on the content's border. The drawing takes that position to
    // mean that the side has no curve.
    fadeInEnd = fadeIn > 0.0 ? pixelOf(viewer, context->eventPositionToGlobal(event, fadeIn)) : contentRect.left;
    fadeOutStart = fadeOut > 0.0 ? pixelOf(viewer, context->eventPositionFromEndToGlobal(event, fadeOut)) : contentRect.right;

    // The earlier event holds the crossfade, so on the left the owner's object and length count,
    // measured from this event's start.
    if (MAudioEvent* owner = event->getPreviousPartner()) {
        leftOwner = owner;
        // The event's own fade-in no longer matters here: its flag is cleared before the
        // crossfade's state is put in.
        flags = uint16_t((flags & ~kLeftPending) | (owner->getCrossFade()->isRenderPending() ? kLeftPending : 0));
        fadeInEnd = pixelOf(viewer, context->eventStartToGlobal(event) + owner->getCrossFadeLength(*context));
        // The ends must not cross. With a crossfade up to pixel 120 and a fade-out from 100, the
        // fade-out start moves to 120.
        fadeOutStart = std::max(fadeOutStart, fadeInEnd);
        // At the same vertical position only one event of the pair keeps the other as its
        // neighbour and draws the overlap: the one of higher priority or, as this test is strict
        // and the one for the right side is not, the later one when both are equal. The computed
        // fade end remains either way.
        if (!keepNeighbours && owner->getPriority() > event->getPriority() &&
            owner->getVertical() == event->getVertical())
            leftOwner = nullptr;
    }
    if (MAudioEvent* partner = event->getCrossFadeNext()) {
        rightPartner = partner;
        flags = uint16_t((flags & ~kRightPending) | (event->getCrossFade()->isRenderPending() ? kRightPending : 0));
        fadeOutStart = pixelOf(viewer, context->eventEndToGlobal(event) - event->getCrossFadeLength(*context));
        fadeInEnd = std::min(fadeInEnd, fadeOutStart);
        if (!keepNeighbours && partner->getPriority() >= event->getPriority() &&
            partner->getVertical() == event->getVertical())
            rightPartner = nullptr;
    }
}

// The awaited images know this object as a dependent, so it has to leave them before it goes. Each
// is released only after that call, since this may be its last reference.
PAudioEventImage::~PAudioEventImage()
{
    for (PAudioImage* image : awaited_) {
        image->removeDependent(this);
        image->release();
    }
    gAwaitedImages -= int32_t(awaited_.size());
}

int32_t PAudioEventImage::countAllAwaitedImages() { return gAwaitedImages; }

// Waits for an unfinished image. Finished ones and those already on the list are passed over, so
// an image is retained and counted once per waiting object. The reference keeps the pointer usable
// until update or the destructor gives it back.
void PAudioEventImage::awaitImage(PAudioImage* image)
{
    if (image->isValid() || std::find(awaited_.begin(), awaited_.end(), image) != awaited_.end())
        return;
    image->retain();
    image->addDependent(this);
    awaited_.push_back(image);
    ++gAwaitedImages;
}

void PAudioEventImage::update(CmObject* sender, int32_t hint)
{
    // The sender is compared by address only; one that is not on the list is left to the base
    // class.
    const auto found = std::find(awaited_.begin(), awaited_.end(), sender);
    if (found == awaited_.end()) {
        MEventImage::update(sender, hint);
        return;
    }
    // Taken out of the list before the erase, which makes the iterator unusable.
    PAudioImage* image = *found;
    awaited_.erase(found);
    --gAwaitedImages;
    image->removeDependent(this);
    image->release();
    // The redraw fetches the image again, and if it is still unfinished the drawing puts it back
    // on the list.
    if (MTimeView* viewer = getViewer())
        viewer->invalidateAll();
}

int32_t PAudioEventImage::getWaveImageStyle() { return gWaveImageStyle; }
void PAudioEventImage::setWaveImageStyle(int32_t style) { gWaveImageStyle = std::clamp(style, 0, 2); }
bool PAudioEventImage::isShowVolumeCurvesAlways() { return gShowVolumeCurvesAlways; }
void PAudioEventImage::setShowVolumeCurvesAlways(bool on) { gShowVolumeCurvesAlways = on; }
void PAudioEventImage::resetSettings()
{
    gWaveImageStyle = 0;
    gShowVolumeCurvesAlways = true;
}

bool PAudioEventImage::isLargeEnough(const URect& rect)
{
    return rect.getHeight() >= kMinimumSize && rect.getWidth() >= kMinimumSize;
}

// Volume 1 lies on the top edge and 0 on the bottom one. With top 10 and height 100, a volume of
// 0.75 gives 0.25 * 100 + 10 = 35. Louder volumes stay at the top.
int32_t PAudioEventImage::volumeY(float volume, const URect& contentRect)
{
    const float v = std::min(volume, 1.0f);
    return int32_t((1.0f - v) * float(contentRect.getHeight()) + float(contentRect.top));
}

// Style 1 also takes a bit away, while the others only add: flags of 0x1 become 0x21 for style 0,
// 0x10 for style 1 and 0x31 for style 2. Any other style leaves the flags as they are.
int32_t PAudioEventImage::styleFlagsFor(int32_t waveStyle, int32_t flags)
{
    switch (waveStyle) {
    case 0: return flags | 0x20;
    case 1: return (flags & ~0x1) | 0x10;
    case 2: return flags | 0x30;
    default: return flags;
    }
}

// An edge that is part of a crossfade gets no size handle. Events other than audio events keep
// both.
bool PAudioEventImage::wantsSizeHandle(MEvent* event, int32_t side) const
{
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    if (!audio)
        return true;
    if (side == kStartSide)
        return audio->getPreviousPartner() == nullptr;
    if (side == kEndSide)
        return audio->getCrossFadeNext() == nullptr;
    return true;
}

// In a view that does not show the selection no event counts as selected, so the handles and
// markers that depend on it stay away.
bool PAudioEventImage::isSelected(MEvent* event) const
{
    MTimeView* viewer = getViewer();
    if (!viewer || !viewer->hasViewerFlag(PTimeView::kSelectionShown))
        return false;
    GSelection* selection = viewer->getSelection();
    return selection && selection->contains(event);
}

// Returns why a waveform cannot be drawn, or null if it can. The checks build on each other: a
// clip, then channels and a present file, then a channel count that suits the track. After a null
// result drawWaveform uses the event and its clip without testing them again.
const char* PAudioEventImage::messageFor(MAudioEvent* event, const MContext* context)
{
    PAudioClip* clip = event ? event->getClip() : nullptr;
    if (!clip)
        return "Invalid event";
    const int32_t channels = clip->getChannelCount();
    if (channels <= 0 || clip->getFileStatus() != PAudioClip::kStatusPresent)
        return "Invalid file";
    auto* track = context ? dynamic_cast<MAudioTrackEvent*>(context->getTrackEvent()) : nullptr;
    // Two truth values are compared: a clip with two channels needs a stereo track, and one with
    // any other count needs a track that is not stereo. Without an audio track nothing is
    // compared.
    if (track && (channels == 2) != track->isStereo())
        return "Mono/stereo mismatch";
    return nullptr;
}

// Draws the visible waveform from the outside in: crossfades, then plain fades, then the middle.
// range is the stretch still to be drawn and startPixel the distance of its left edge from the
// start of the content. Whatever takes pixels off the left of range must add the same number to
// startPixel, or the rest of the wave is drawn out of place.
void PAudioEventImage::drawWaveform(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect,
                                    double verticalScale, int32_t colour)
{
    MAudioEvent* event = geometry.event;
    MTimeView* viewer = getViewer();
    if (!viewer)
        return;
    // A clip whose file is missing leaves the event's frame empty.
    if (PAudioClip* clip = event ? event->getClip() : nullptr;
        clip && clip->getFileStatus() == PAudioClip::kStatusMissing)
        return;
    if (const char* message = messageFor(event, geometry.context)) {
        // The message is drawn twice, in red one pixel lower and to the right, then in white on
        // top, which gives it a shadow.
        URect shifted = contentRect;
        shifted.offset(1, 1);
        port.setPenColor(UColor::kRed);
        port.drawTextInRect(message, shifted, 0x21, 5);
        port.setPenColor(UColor::kWhite);
        port.drawTextInRect(message, contentRect, 0x21, 5);
        return;
    }
    if (PTimeEditController::isQuickZoom())
        if (PTimeEditController* controller = viewer->getTimeEditController(); controller && controller->isZooming()) {
            // No waveform is drawn while a quick zoom is going on; this bit asks the controller
            // for the redraw afterwards.
            controller->setStateBits(PTimeEditController::kRedrawAfterZoom, true);
            return;
        }
    PAudioClip* clip = event->getClip();
    PAudioImage* image = clip->getImage(true);
    if (!image)
        return;
    // Drawn while it is still being made (the drawing asks for that): drawn again once done.
    struct AwaitWhenLeft {
        // The destructor runs at whichever return comes next, and so after the drawing has had its
        // chance to ask for the image.
        PAudioEventImage* owner;
        PAudioImage* image;
        ~AwaitWhenLeft() { owner->awaitImage(image); }
    } awaitWhenLeft{this, image};
    // The event's volume is part of the scale, so at volume 0.5 the wave is drawn at half the
    // scale.
    PAudioImageStyle style(styleFlagsFor(gWaveImageStyle, PAudioImageStyle::kZeroLines),
                           verticalScale * double(event->getVolume()));
    // The waveform in the colour chosen for the event (grey when muted, lighter behind).
    style.pen = UPen(colour);
    style.lineColor = UColor(colour);
    URect range = contentRect;
    // Only the redrawn columns are worked on; what is cut off at the left goes into startPixel
    // below.
    range.left = std::max(range.left, geometry.clipRect.left);
    range.right = std::min(range.right, geometry.clipRect.right);
    if (range.left >= range.right)
        return;
    const MContext& context = *geometry.context;
    // With the content starting at pixel 40, the event at 100 and 20 pixels cut off at the left,
    // the result is 100 - 40 + 20 = 80.
    double startPixel = double(pixelOf(viewer, context.eventStartToGlobal(event)) -
                               pixelOf(viewer, context.eventContentStartToGlobal(event)) +
                               (range.left - contentRect.left));
    // The scale's resolution is in its own domain (musical in the project window): the
    // seconds a pixel spans are measured over the event's width.
    double secondsPerPixel = 0.0;
    if (contentRect.getWidth() > 0) {
        TTime first(gSecondsDomain, 0.0), last(gSecondsDomain, 0.0);
        viewer->pixelToTime(contentRect.left, first);
        viewer->pixelToTime(contentRect.right, last);
        secondsPerPixel = (last.convertInto(gSecondsDomain) - first.convertInto(gSecondsDomain)) /
                          double(contentRect.getWidth());
    }
    // For example, 0.01 seconds per pixel at 44100 Hz are 441 frames per pixel. Content without
    // width leaves this at 0 and nothing is drawn.
    const double framesPerPixel = secondsPerPixel * clip->getSampleRate();
    if (framesPerPixel <= 0.0)
        return;

    const URect& update = geometry.clipRect;
    // Inside a crossfade both waveforms are drawn together, each under its curve.
    const auto overlap = [&](MAudioEvent* neighbour, bool right) {
        // At another vertical position the two waveforms do not share the area, so range stays
        // whole.
        if (!neighbour || neighbour->getVertical() != event->getVertical())
            return;
        // The crossfade hangs on the earlier event of the pair, which is this one for the right
        // side and the neighbour for the left.
        MCrossFade* crossfade = right ? event->getCrossFade() : neighbour->getCrossFade();
        URect area = contentRect;
        if (right)
            area.left = geometry.fadeOutStart;
        else
            area.right = geometry.fadeInEnd;
        PAudioClip* other = neighbour->getClip();
        PAudioImage* otherImage = other ? other->getImage(true) : nullptr;
        if (crossfade && !area.isEmpty() && area.right > update.left && area.left < update.right && otherImage &&
            other->getChannelCount() == clip->getChannelCount()) {
            URect cut = area;
            cut.left = std::max(cut.left, update.left);
            cut.right = std::min(cut.right, update.right);
            // cut.left is turned into a distance from range.left, because startPixel belongs to
            // that edge.
            const double ownStart = startPixel + (cut.left - range.left);
            // Found in the same way for the neighbour: the pixels from its content start to its
            // event start, plus those from there to the cut.
            const double otherStart = double(pixelOf(viewer, context.eventStartToGlobal(neighbour)) -
                                             pixelOf(viewer, context.eventContentStartToGlobal(neighbour)) +
                                             (cut.left - pixelOf(viewer, context.eventStartToGlobal(neighbour))));
            // The earlier event fades out under the left curve, the later one in under the right.
            PAudioImage* first = right ? image : otherImage;
            PAudioImage* second = right ? otherImage : image;
            auto leftCurve = rangedCopy(crossfade->getLeftCurve(), area.left, area.right, 0.0, 1.0);
            auto rightCurve = rangedCopy(crossfade->getRightCurve(), area.left, area.right, 0.0, 1.0);
            PAudioImageStyle shared = style;
            // The style carries the volume of the earlier event and secondScale that of the later
            // one. They have to be swapped in step with first and second and with the two start
            // positions.
            shared.verticalScale = verticalScale * double(right ? event->getVolume() : neighbour->getVolume());
            const double secondScale = verticalScale * double(right ? neighbour->getVolume() : event->getVolume());
            PAudioImage::drawCrossfade(first, second, port, cut, area, shared, right ? ownStart : otherStart,
                                       right ? otherStart : ownStart, leftCurve.get(), rightCurve.get(),
                                       framesPerPixel, secondScale);
        }
        // The overlap leaves range even if it was not redrawn, so that the later steps do not draw
        // into it. On the left, moving the edge from 100 to 130 adds 30 to startPixel.
        if (right) {
            range.right = std::min(range.right, geometry.fadeOutStart);
        } else if (range.left < geometry.fadeInEnd) {
            startPixel += geometry.fadeInEnd - range.left;
            range.left = geometry.fadeInEnd;
        }
    };
    overlap(geometry.rightPartner, true);
    overlap(geometry.leftOwner, false);
    if (range.left >= range.right)
        return;

    // The plain fade-in, for an event without a neighbour to draw on the left. If the event has no
    // curve, the stretch stays in range and is drawn with the middle at full gain.
    if (geometry.isValid() && !geometry.leftOwner && geometry.fadeInEnd > contentRect.left &&
        range.left < geometry.fadeInEnd) {
        if (auto curve = rangedCopy(event->getFadeInCurve(), contentRect.left, geometry.fadeInEnd, 0.0, 1.0)) {
            URect fade = range;
            fade.right = std::min(range.right, geometry.fadeInEnd);
            PAudioImageStyle faded = style;
            // A bare pointer: curve must live until the drawing is done, which the shared block
            // ensures.
            faded.gainCurve = curve.get();
            image->drawPeaks(port, fade, startPixel, framesPerPixel, faded);
            // Uses the old left edge and so must come before the next line. With range starting at
            // 100 and the fade ending at 130, startPixel grows by 30.
            startPixel += fade.right - range.left;
            range.left = fade.right;
        }
    }
    if (geometry.isValid() && !geometry.rightPartner && geometry.fadeOutStart < contentRect.right &&
        range.right > geometry.fadeOutStart && range.left < range.right) {
        if (auto curve = rangedCopy(event->getFadeOutCurve(), geometry.fadeOutStart, contentRect.right, 0.0, 1.0)) {
            URect fade = range;
            fade.left = std::max(range.left, geometry.fadeOutStart);
            PAudioImageStyle faded = style;
            faded.gainCurve = curve.get();
            // The fade-out begins further right in range, so the distance is added for this call
            // only. Afterwards range loses its right end and startPixel still fits.
            image->drawPeaks(port, fade, startPixel + (fade.left - range.left), framesPerPixel, faded);
            range.right = fade.left;
        }
    }
    if (range.left >= range.right)
        return;
    range.top -= 1;
    // At least 1, as it is used as a divisor.
    const int32_t channels = std::max(1, clip->getChannelCount());
    // The plain draw is meant for strips only a few pixels wide at a wide zoom. At 300 frames per
    // pixel a stereo range of 18 pixels gives 9 per channel and takes it; one of 40 pixels gives
    // 20 and goes to drawPeaks, provided the whole event is at least 10 wide.
    if (framesPerPixel > 250.0 && (contentRect.getWidth() < 10 || range.getWidth() / channels <= 10))
        image->draw(port, range, startPixel, framesPerPixel, style);
    else
        image->drawPeaks(port, range, startPixel, framesPerPixel, style);
}

// Draws the curves of one side between the content's border and the inner end of the fade. A plain
// fade has one curve, shown if the setting or the selection asks for it. A crossfade is shown
// regardless of both, with the curves of both events, each scaled by its own volume, a frame
// around the area and a line at its inner end.
void PAudioEventImage::drawSideCurves(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect,
                                      bool left, bool selected)
{
    MAudioEvent* event = geometry.event;
    MAudioEvent* neighbour = left ? geometry.leftOwner : geometry.rightPartner;
    MCrossFade* crossfade = neighbour ? (left ? neighbour->getCrossFade() : event->getCrossFade()) : nullptr;
    if (!crossfade && !gShowVolumeCurvesAlways && !selected)
        return;
    const URect& update = geometry.clipRect;
    const int32_t x0 = left ? contentRect.left : geometry.fadeOutStart;
    const int32_t x1 = left ? geometry.fadeInEnd : contentRect.right;
    const bool pending = (geometry.flags & (left ? PFadeGeometry::kLeftPending : PFadeGeometry::kRightPending)) != 0;
    // Draws a curve column by column, with its values scaled to pixels above the bottom edge. With
    // top 10, height 100 and volume 0.75, yVol is 35 and hVol 75: a value of 0 lands at 110, the
    // bottom, and the full 75 at 35, where the volume line runs.
    const auto polyline = [&](const MInterpolator* source, float volume, int32_t from, int32_t to, int32_t colour) {
        const int32_t h = contentRect.getHeight();
        const int32_t yVol = volumeY(volume, contentRect);
        const float v = std::min(volume, 1.0f);
        const int32_t hVol = int32_t(float(h) * v);
        auto curve = rangedCopy(source, x0, x1, 0.0, hVol);
        // When the side lies outside the redrawn columns, from ends up beyond to. Leaving here
        // also keeps the size below positive.
        if (!curve || from > to)
            return;
        // The size has to fit into 16 bits, hence the limit: 40000 columns would ask for 80000.
        UPolygon line(uint16_t(std::min(2 * (to - from + 1), 60000)));
        for (int32_t x = from; x <= to; ++x) {
            const UPoint p(x, yVol + hVol - int32_t(curve->getValueAt(x)));
            if (x == from)
                line.moveTo(p);
            else
                line.lineTo(p);
        }
        port.setPenColor(colour);
        port.drawPolyline(line);
    };
    // Only the redrawn columns are visited, however wide the fade is.
    const int32_t from = std::max({x0 + (crossfade ? 1 : 0), update.left});
    const int32_t to = std::min(x1, update.right);
    // On the left this event is the later one and fades in under the right curve; on the right it
    // is the earlier one under the left curve. The waveform drawing pairs them in the same way.
    const MInterpolator* own = crossfade ? (left ? crossfade->getRightCurve() : crossfade->getLeftCurve())
                                         : (left ? event->getFadeInCurve() : event->getFadeOutCurve());
    // Red tells that the audio of this fade or crossfade has yet to be rendered.
    polyline(own, event->getVolume(), from, to, pending ? UColor::kRed : crossfade ? UColor::kGray30 : UColor::kLightBlue);
    if (!crossfade)
        return;
    const MInterpolator* theirs = left ? crossfade->getLeftCurve() : crossfade->getRightCurve();
    if (!theirs)
        return;
    polyline(theirs, neighbour->getVolume(), from, std::min(to, x1 - 1), pending ? UColor::kRed : UColor::kGray30);
    const URect area = left ? URect(contentRect.left + 1, contentRect.top + 1, x1, contentRect.bottom - 1)
                            : URect(x0 + 1, contentRect.top + 1, contentRect.right, contentRect.bottom - 1);
    if (area.right > update.left && area.left < update.right) {
        port.setPenColor(UColor::kLightBlue);
        port.frameRect(area);
    }
    // The inner end of the crossfade, which lies on the right of a left side and on the left of a
    // right side.
    const int32_t edge = left ? x1 : x0;
    if (edge >= update.left && edge <= update.right) {
        port.setPenColor(UColor::kBlack);
        port.moveTo(UPoint(edge, contentRect.top - 1));
        port.lineTo(UPoint(edge, contentRect.bottom));
    }
}

// Without the view's flag everything is drawn. With it the neighbours decide and the event's own
// selection is not asked: between two crossfades both neighbours must be selected, so one of them
// alone gives false, and an event without neighbours shows nothing. The viewer is used untested,
// as drawContent has checked it before.
bool PAudioEventImage::wantsFadesAndVolume(const PFadeGeometry& geometry) const
{
    MTimeView* viewer = getViewer();
    if (!viewer->hasViewerFlag(kFadesBesideSelectedOnly))
        return true;
    GSelection* selection = viewer->getSelection();
    if (!selection)
        return false;
    MAudioEvent* owner = geometry.leftOwner;
    MAudioEvent* partner = geometry.rightPartner;
    if (owner && partner)
        return selection->contains(owner) && selection->contains(partner);
    if (owner)
        return selection->contains(owner);
    if (partner)
        return selection->contains(partner);
    return false;
}

// Draws the volume line between the fades, the handles and the curves of both sides. A muted event
// gets none of these, and neither does one whose geometry was not computed. Handles need a
// selected event that is not locked.
void PAudioEventImage::drawFadesAndVolume(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect)
{
    MAudioEvent* event = geometry.event;
    MTimeView* viewer = getViewer();
    if (!geometry.isValid() || !viewer || event->isMuted())
        return;
    const int32_t yVol = volumeY(event->getVolume(), contentRect);
    const bool selected = isSelected(event);
    const bool locked = event->hasFlag(MEvent::kOtherLocked);
    const URect& update = geometry.clipRect;
    GSelection* shownSelection = viewer->getSelection();
    const bool rangeSelection = shownSelection && shownSelection->getKind() == GSelection::kKindRange;
    // At full volume the line would lie on the top edge and is left out. It covers only the
    // stretch between the fades, since the curves bring the volume to its height on either side.
    if (yVol > contentRect.top && (gShowVolumeCurvesAlways || selected || rangeSelection)) {
        port.setPenColor(UColor::kLightBlue);
        port.moveTo(UPoint(geometry.fadeInEnd, yVol));
        port.lineTo(UPoint(geometry.fadeOutStart - 1, yVol));
    }
    // The volume handle needs more than 28 pixels between the fades. With ends at 100 and 200 the
    // middle is 150 and the handle covers 147 up to 154.
    if (selected && !locked && geometry.fadeOutStart - geometry.fadeInEnd > 28) {
        const int32_t mid = (geometry.fadeInEnd + geometry.fadeOutStart) / 2;
        port.setBrushColor(UColor::kBlue);
        port.fillRect(URect(mid - 3, yVol, mid + 4, yVol + kHandleSize));
    }
    // A fade handle hangs from the volume line and points into the event: dx is positive at the
    // fade-in and negative at the fade-out.
    const auto triangle = [&](int32_t x, int32_t dx, bool pending) {
        UPolygon shape;
        shape.moveTo(UPoint(x, yVol));
        shape.lineTo(UPoint(x + dx, yVol));
        shape.lineTo(UPoint(x, yVol + kHandleSize));
        port.setBrushColor(pending ? UColor::kRed : UColor::kBlue);
        port.fillPolygon(shape);
    };
    // A side with a crossfade to draw has no fade handle. The comparisons with update skip a
    // handle that lies wholly outside the redrawn columns.
    if (selected && !geometry.leftOwner && !locked && update.left <= geometry.fadeInEnd + kHandleSize &&
        update.right >= geometry.fadeInEnd)
        triangle(geometry.fadeInEnd, kHandleSize, geometry.flags & PFadeGeometry::kLeftPending);
    // An end on the content's border means that there is no fade on this side. The same holds for
    // the right side below.
    if (geometry.fadeInEnd != contentRect.left)
        drawSideCurves(geometry, port, contentRect, true, selected);
    if (selected && !geometry.rightPartner && !locked && update.left <= geometry.fadeOutStart &&
        update.right >= geometry.fadeOutStart - kHandleSize)
        triangle(geometry.fadeOutStart - 1, -kHandleSize, geometry.flags & PFadeGeometry::kRightPending);
    if (geometry.fadeOutStart != contentRect.right)
        drawSideCurves(geometry, port, contentRect, false, selected);
}

// Marks the sync point with a double line and a box holding an S, or with a thin blue line where
// that marker is not wanted or does not fit.
void PAudioEventImage::drawSyncPoint(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect)
{
    MAudioEvent* event = geometry.event;
    MTimeView* viewer = getViewer();
    if (!event || !viewer)
        return;
    // Held within the event, so that a sync point beyond its length is shown at its end.
    const double syncPos = std::clamp(event->getSnapPoint(), 0.0, event->getLength());
    // The large marker is for selected events in views other than a PTrackView.
    bool marked = isSelected(event) && !viewer->isA("PTrackView");
    // Measured from the event's start: a sync point anywhere but there is shown.
    if (syncPos == 0.0 && !marked)
        return;
    const int32_t x = pixelOf(viewer, geometry.context->eventPositionToGlobal(event, syncPos));
    // Under 24 pixels of height the box does not fit and the thin line takes its place. As the
    // test above has already been passed, a selected event then shows the line even for a sync
    // point at its start.
    if (contentRect.getHeight() < 24)
        marked = false;
    const URect& update = geometry.clipRect;
    if (marked) {
        // The box reaches to x + 12, so the marker can still be partly visible when x itself is
        // left of the redrawn area.
        if (x + 12 < update.left || x > update.right || x + 12 < contentRect.left || x > contentRect.right)
            return;
        // The marker is clipped to the content so that the box does not run over the event's
        // border; the former clip must be back before the return.
        URect kept;
        port.getClipRect(kept);
        port.setClipRect(contentRect);
        port.setPenColor(UColor::kBlack);
        port.moveTo(UPoint(x, contentRect.top));
        port.lineTo(UPoint(x, contentRect.bottom));
        port.setPenColor(UColor::kBlue);
        port.moveTo(UPoint(x + 1, contentRect.top));
        port.lineTo(UPoint(x + 1, contentRect.bottom));
        const int32_t mid = contentRect.top + contentRect.getHeight() / 2;
        const URect box(x + 1, mid - 6, x + 12, mid + 6);
        port.setPenColor(UColor::kBlack);
        port.frameRect(box);
        URect inside = box;
        inside.inset(1, 1);
        port.setBrushColor(UColor::kGray20);
        port.fillRect(inside);
        UScheme* scheme = UScheme::getCurrentScheme();
        UFont font = scheme ? scheme->getFont(SchemeFont::kSmallLabelFont) : UFont();
        font.setMode(UFont::kTransparent);
        font.setColor(UColor(UColor::kBlack));
        port.setFont(font);
        port.drawTextInRect("S", box, 0x11, 0);
        port.setClipRect(kept);
        return;
    }
    if (x >= update.left && x <= update.right && x >= contentRect.left && x <= contentRect.right) {
        port.setPenColor(UColor::kBlue);
        port.moveTo(UPoint(x, contentRect.top + 2));
        port.lineTo(UPoint(x, contentRect.bottom - 2));
    }
}

// Draws the events inside an audio part as framed waveforms. A context nested in the part's own
// one turns their positions into project time. It is released at the end, where the clip is
// restored as well, so a return added in between would have to do both.
void PAudioEventImage::drawPartContent(MEvent* part, MEditContext* context, UDrawDevice& port,
                                       const URect& contentRect, const URect& updateRect)
{
    MTimeView* viewer = getViewer();
    MDataNode* node = part->getNode();
    if (!node || node->getEventCount() == 0 || contentRect.getWidth() < 1)
        return;
    URect kept;
    port.getClipRect(kept);
    auto* partContext = new MEditContext(context, part);
    TTime rightTime;
    viewer->pixelToTime(updateRect.right, rightTime);
    const double rightEdge = rightTime.convertInto(gSecondsDomain);
    const URect band(contentRect.left, contentRect.top + 1, contentRect.right, contentRect.bottom - 2);
    URect update = updateRect;
    if (update.getWidth() == 0)
        update.right = update.left + 1; // an empty update still shows its column
    // The bodies and frames of the events keep two pixels away from the part's left and right
    // border.
    URect innerClip(contentRect.left + 2, contentRect.top, contentRect.right - 2, contentRect.bottom + 1);
    innerClip.intersect(update);
    const bool background = viewer->hasViewerFlag(kBackgroundDrawing);
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    // The part's mute is shown on its events through the display state, never written to them.
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        auto* audio = dynamic_cast<MAudioEvent*>(node->getEvent(i));
        if (!audio)
            continue;
        const double start = partContext->eventStartToGlobal(audio);
        const int32_t xs = pixelOf(viewer, start);
        const int32_t xe = pixelOf(viewer, partContext->eventEndToGlobal(audio));
        const bool muted = part->isMuted() || audio->isMuted();
        // Events that end before the part or the redrawn area begins are skipped; those beyond the
        // right edge are dealt with at the end of the loop.
        if (xe > contentRect.left && xe > updateRect.left) {
            port.setClipRect(innerClip);
            URect frame(xs, band.top, xe, band.bottom);
            frame.inset(-2, -2);
            // In background drawing the body is left out, and only frame and waveform show.
            if (!background)
                scheme.drawBody(port, false, muted, frame, muted ? UColor(UColor::kGray40) : getEventColor(audio, partContext));
            port.setPenColor(UColor::kGray80);
            port.frameRect(URect(xs - 1, band.top, xe + 1, band.bottom + 1));
            // The waveform may go only where the event's band, the redrawn area and the clip found
            // on entry meet, so a neighbour or the part's surroundings are not painted over.
            URect inner(xs, band.top, xe, band.bottom);
            inner.intersect(updateRect);
            inner.intersect(kept);
            port.setClipRect(inner);
            PFadeGeometry geometry;
            geometry.event = audio;
            geometry.context = partContext;
            geometry.clipRect = updateRect;
            const URect eventBand(xs, band.top, xe, band.bottom);
            // An event of six pixels or less is too narrow to have its fades worked out.
            if (xe - xs > 6)
                geometry.compute(viewer, eventBand, viewer->hasViewerFlag(kNoSelectionDisplay));
            const int32_t colour = background ? UColor::kGray70 : muted ? UColor::kGray50 : UColor::kBlack;
            port.setPenColor(colour);
            // Inside a part an event gets its waveform only, without volume line, handles or sync
            // point.
            drawWaveform(geometry, port, eventBand, 1.0, colour);
            port.setClipRect(kept);
        }
        // Relies on the node keeping its events in order of their start: one that begins earlier
        // but comes later in the list would not be drawn.
        if (start >= rightEdge)
            break; // the rest starts beyond what is redrawn
    }
    partContext->release();
    port.setClipRect(kept);
}

// Picks the way to draw by the kind of event: a part goes to drawPartContent, an audio event is
// drawn here, and anything else stays empty. The waveform comes first, so that curves, handles and
// the sync point lie on top of it.
void PAudioEventImage::drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& contentRect,
                                   const URect& updateRect, const URect&)
{
    MTimeView* viewer = getViewer();
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    if (viewer && context && !audio && event && event->isA("MAudioPartEvent")) {
        drawPartContent(event, context, port, contentRect, updateRect);
        return;
    }
    if (!viewer || !audio || !context)
        return;
    URect kept;
    port.getClipRect(kept);
    URect clip = contentRect;
    clip.intersect(updateRect);
    port.setClipRect(clip);
    PFadeGeometry geometry;
    geometry.event = audio;
    geometry.context = context;
    geometry.clipRect = updateRect;
    // In an event of six pixels or less the fades are not worked out, so its waveform is drawn in
    // one piece and drawFadesAndVolume returns at once.
    if (contentRect.getWidth() > 6)
        geometry.compute(viewer, contentRect, viewer->hasViewerFlag(kNoSelectionDisplay));
    if (contentRect.getWidth() >= 1) {
        const bool background = viewer->hasViewerFlag(kBackgroundDrawing);
        const int32_t colour = background ? UColor::kGray70 : audio->isMuted() ? UColor::kGray50 : UColor::kBlack;
        port.setPenColor(colour);
        drawWaveform(geometry, port, contentRect, 1.0, colour);
        // The extras are left out in background drawing, when the options ask for the waveform
        // alone, and in content too small to hold them.
        if (!background && !(options_ & kWaveformOnly) && isLargeEnough(contentRect)) {
            if (wantsFadesAndVolume(geometry))
                drawFadesAndVolume(geometry, port, contentRect);
            if (contentRect.getWidth() > 4)
                drawSyncPoint(geometry, port, contentRect);
        }
    }
    port.setClipRect(kept);
}

void PAudioEventImage::setSampleEditorWaveStyleHook(void (*hook)(int32_t)) { gSampleEditorWaveStyle = hook; }

// Serves both directions for both settings, told apart by the value's tag. Filling copies the
// setting into the value; otherwise the value is taken over. An unknown tag or an unchanged value
// returns early, so the windows are redrawn only after a real change.
void PAudioEventImage::preferenceChanged(UValue* value, int32_t direction)
{
    if (!value)
        return;
    const int32_t tag = value->getTag();
    if (direction == GPreferenceValue::kFill) {
        if (tag == kWaveStyleTag)
            value->setValue(gWaveImageStyle);
        else if (tag == kShowVolumeCurvesTag)
            value->setValue(gShowVolumeCurvesAlways ? 1 : 0);
        return;
    }
    if (tag == kWaveStyleTag) {
        // Clamped before the comparison: a value of 5 counts as 2 and causes no redraw if the
        // style is already 2.
        const int32_t style = std::clamp(value->getValue(), 0, 2);
        if (style == gWaveImageStyle)
            return;
        gWaveImageStyle = style;
        // The sample editor follows the same setting and is told before the windows are redrawn.
        if (gSampleEditorWaveStyle)
            gSampleEditorWaveStyle(style);
    } else if (tag == kShowVolumeCurvesTag) {
        const bool on = value->getValue() != 0;
        if (on == gShowVolumeCurvesAlways)
            return;
        gShowVolumeCurvesAlways = on;
    } else {
        return;
    }
    PTimeEditController::redrawAllEditorWindows();
}

bool PAudioEventImage::registerPreferences()
{
    // Without a manager there is nowhere to put the preferences; that is not treated as a failure.
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    const char* page[] = {tr("Event Display"), tr("Audio"), nullptr};
    // The names stand in the order of the style numbers 0, 1 and 2 that styleFlagsFor expects, so
    // a new style goes at the end and needs its case there, and the clamps must be raised too.
    const char* styles[] = {tr("Solid"), tr("Framed"), tr("Solid & Framed"), nullptr};
    auto* style = new GPreferenceValue(2, tr("Wave Image Style"), &preferenceChanged, kWaveStyleTag,
                                       new UStringListValue(styles));
    // Unlike the titles, the keys are not translated, so a setting keeps its key in every
    // language.
    style->setKey(kPreferenceSection, "Wave Style");
    manager->addPreference(style, page, nullptr);
    auto* curves = new GPreferenceValue(0, tr("Show Event Volume Curves Always"), &preferenceChanged,
                                        kShowVolumeCurvesTag, new UValue);
    curves->setKey(kPreferenceSection, "Show Volume Curves Always");
    manager->addPreference(curves, page, nullptr);
    return true;
}

void registerAudioEventImageClasses()
{
    // The initializer below is a static local and is built on the first call only, so calling this
    // again does not enter the preferences a second time.
    registerClass<PAudioEventImage>(MEventImage::classRecord(), &createDefaultInstance<PAudioEventImage>);
    // The preferences go into each program's own preferences.
    static FInitializer start(&PAudioEventImage::registerPreferences, "PAudioEventImage", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
