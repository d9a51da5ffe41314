/*
 * Draws the events of a MIDI part inside the part's rectangle and keeps the display settings for
 * it. drawContent picks the style and may put off the work during a quick zoom; drawPartData then
 * walks the events and maps time to x and pitch or controller value to y. The settings are
 * file-level variables shared by all part images, and preferenceChanged copies them to and from
 * the preference values and redraws the editors after a change.
 */
#include "editors/midi/PMidiPartImage.h"

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MTrackEvent.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/ULineBatch.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

int32_t gPartDataStyle = PMidiPartImage::kLines;
uint8_t gShowPartControllers = 1;
uint8_t gEditAsDrums = 1;

constexpr double kMinContentZoom = 1.0;
constexpr double kMaxContentZoom = 15.0;

// The lowest pitch of the note range and of the score and drum range at z = 1.
constexpr int32_t kNoteCentre = 64;
constexpr int32_t kScoreCentre = 58;

bool drawsAsDrums(MEditContext* context)
{
    // Each cast passes a null on, so a missing context, track event or track, or one that is not a
    // MIDI track, ends as false.
    auto* track = context ? dynamic_cast<MTrackEvent*>(context->getTrackEvent()) : nullptr;
    MTrack* device = track ? track->getTrack() : nullptr;
    auto* midi = dynamic_cast<MMidiTrack*>(device);
    return midi && midi->hasStatus(MMidiTrack::kDrumMapActive);
}

} // namespace

int32_t PMidiPartImage::getPartDataStyle() { return gPartDataStyle; }
// Out-of-range styles are limited, not rejected: 7 is stored as 3.
void PMidiPartImage::setPartDataStyle(int32_t style) { gPartDataStyle = std::clamp(style, 0, 3); }
bool PMidiPartImage::isShowPartControllers() { return gShowPartControllers != 0; }
void PMidiPartImage::setShowPartControllers(bool on) { gShowPartControllers = on ? 1 : 0; }
bool PMidiPartImage::isEditAsDrums() { return gEditAsDrums != 0; }
void PMidiPartImage::setEditAsDrums(bool on) { gEditAsDrums = on ? 1 : 0; }

// Writes the variables directly and redraws nothing; a caller that needs the change on screen has
// to redraw.
void PMidiPartImage::resetSettings()
{
    gPartDataStyle = kLines;
    gShowPartControllers = 1;
    gEditAsDrums = 1;
}

// The zoom applies only when the viewer sits directly in a PTrackViewList; anywhere else it is 1.
// A list zoom of 20 gives 15, one of 0.5 gives 1.
double PMidiPartImage::getContentZoom() const
{
    MTimeView* viewer = getViewer();
    UView* parent = viewer ? viewer->getParent() : nullptr;
    auto* list = dynamic_cast<PTrackViewList*>(parent);
    if (!list)
        return kMinContentZoom;
    return std::clamp(list->getVerticalZoom(), kMinContentZoom, kMaxContentZoom);
}

void PMidiPartImage::drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& rect,
                                 const URect& drawRect, const URect&)
{
    MTimeView* viewer = getViewer();
    MDataNode* node = event ? event->getNode() : nullptr;
    if (!viewer || !context || !node || node->getEventCount() == 0)
        return;
    // Parts with more than kQuickZoomEventLimit events are not drawn while a zoom is under way;
    // the controller gets its kRedrawAfterZoom bit set instead.
    if (PTimeEditController::isQuickZoom() && node->getEventCount() > kQuickZoomEventLimit)
        if (PTimeEditController* controller = viewer->getTimeEditController(); controller && controller->isZooming()) {
            controller->setStateBits(PTimeEditController::kRedrawAfterZoom, true);
            return;
        }
    // Works on a copy, so the drum override for tracks with an active drum map leaves the user's
    // setting alone. kNoData is tested first and so stays empty even on such tracks.
    int32_t style = gPartDataStyle;
    if (style != kNoData && gEditAsDrums && drawsAsDrums(context))
        style = kDrums;
    if (style != kNoData)
        drawPartData(style, event, context, port, rect, drawRect);
}

// Returns the number of events read, which includes skipped ones and the one past the window that
// ends the loop, or 0 when nothing could be read.
int32_t PMidiPartImage::drawPartData(int32_t style, MEvent* part, MEditContext* context, UDrawDevice& port,
                                     const URect& rect, const URect& drawRect)
{
    MTimeView* viewer = getViewer();
    if (!viewer || !part || !context)
        return 0;
    const int32_t top = rect.top;
    const int32_t bottom = rect.bottom;
    const int32_t height = bottom - top;

    UColor colour(kPlainColour);
    // The background flag outranks everything else, and a muted part keeps the plain colour
    // instead of its content colour.
    if (viewer->hasViewerFlag(kBackgroundDrawing))
        colour = UColor(kBackgroundColour);
    else if (!part->isMuted())
        colour = getContentColor(part, context);
    UPen pen;
    pen.color = colour;
    ULineBatch lines(port);
    lines.setPen(pen);

    // Events in the part are converted through partContext, but the part's own start goes through
    // the outer context, because the part is itself an event there.
    MContext partContext(*context, part);
    const double partStart = context->eventStartToGlobal(part);

    const auto secondsAt = [viewer](int32_t x) {
        TTime time;
        viewer->pixelToTime(x, time);
        return time.convertInto(gSecondsDomain);
    };
    const auto pixelAt = [viewer](double seconds) {
        int32_t x = 0;
        viewer->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    };
    // The time window is the overlap of the part and the area to redraw, widened by one pixel on
    // each side so that events on the border are not lost.
    const double tStart = std::max(secondsAt(drawRect.left - 1), secondsAt(rect.left - 1));
    const double tEnd = std::min(secondsAt(drawRect.right + 1), secondsAt(rect.right + 1));

    MAccessor* accessor = part->createAccessor(MAccessor::kRead);
    if (!accessor)
        return 0;
    // Scores and drums mark only a note's start, so reading can begin at the window. Lines must
    // read from the beginning, since a long note that started earlier may reach into the window.
    if (style == kScores || style == kDrums)
        accessor->seekTime(partContext.globalToLocal(tStart));

    // A higher zoom shows fewer pitches around the centre. At z = 1 range is 128 and covers 0 to
    // 128; at z = 2 it is 64 and covers 32 to 96. For scores and drums z = 1 gives rangeD 58 with
    // pitches 29 to 87, and z = 2 gives 29 with 44 to 72.
    const double z = getContentZoom();
    const int32_t range = int32_t(128.0 / z);
    const int32_t low = kNoteCentre - range / 2;
    const int32_t high = kNoteCentre + range / 2;
    const int32_t rangeD = int32_t(116.0 / (2.0 * z));
    const int32_t lowD = kScoreCentre - rangeD / 2;
    const int32_t highD = kScoreCentre + rangeD / 2;

    UPolygon diamond;
    if (style == kDrums) {
        diamond.moveTo(UPoint(-3, 0));
        diamond.lineTo(UPoint(0, -3));
        diamond.lineTo(UPoint(3, 0));
        diamond.lineTo(UPoint(0, 3));
        diamond.lineTo(UPoint(-3, 0));
        port.setBrushColor(kDiamondColour);
    }

    int32_t visited = 0;
    while (MEvent* event = accessor->next()) {
        ++visited;
        auto* midi = dynamic_cast<MMidiEvent*>(event);
        if (!midi || event->isMuted())
            continue;
        const double t = partContext.eventStartToGlobal(event);
        // Leaves out events before the part's start, with a small tolerance so that rounding does
        // not drop one lying exactly on it.
        if (t < partStart && std::fabs(t - partStart) > kStartTolerance)
            continue;
        // Stopping here relies on the accessor delivering events in order of their start.
        if (t > tEnd)
            break;
        const int32_t pitch = midi->getData1();
        if (midi->getStatus() == 0x90) {
            if (style == kScores || style == kDrums) {
                if (!(t > tStart || std::fabs(t - tStart) <= kWindowTolerance) || pitch < lowD || pitch > highD ||
                    rangeD <= 0)
                    continue;
                const int32_t x = pixelAt(t);
                if (style == kScores) {
                    // With a height of 58 at z = 1, pitch 60 lies 58 * 31 / 58 = 31 pixels above
                    // the bottom. The strict test below drops marks that would fall on the top or
                    // bottom edge.
                    const int32_t y = bottom - (height * (pitch - lowD)) / rangeD;
                    if (top < y && y < bottom) {
                        // Three lines form a small note head; pitches below the centre get a stem
                        // upwards on its right, the others one downwards on its left.
                        lines.addLine(x, y, x + 4, y);
                        lines.addLine(x + 1, y + 1, x + 3, y + 1);
                        lines.addLine(x + 1, y - 1, x + 3, y - 1);
                        if (pitch < kScoreCentre)
                            lines.addLine(x + 3, y, x + 3, y - 7);
                        else
                            lines.addLine(x, y + 1, x, y + 8);
                    }
                    lines.flush();
                } else {
                    // Counted from the part's top, so that every row shows its own.
                    const int32_t y = top + (height * (pitch - lowD)) / rangeD;
                    if (top < y && y < bottom) {
                        // One polygon serves every note, so it must be moved back after each fill
                        // or the offsets would add up.
                        diamond.offset(x, y);
                        port.fillPolygon(diamond);
                        diamond.offset(-x, -y);
                    }
                }
            } else {
                // The end decides here, not the start: a note that began before the window is
                // drawn if it still sounds inside it.
                const double tE = partContext.eventEndToGlobal(event);
                if (!(tE > tStart))
                    continue;
                const int32_t x1 = pixelAt(t);
                int32_t x2 = std::min(pixelAt(tE), drawRect.right);
                // A note shorter than one pixel still gets a line one pixel long.
                if (x1 == x2)
                    x2 = x1 + 1;
                if (x2 > x1 && low <= pitch && pitch <= high && range > 0) {
                    const int32_t y = bottom - (height * (pitch - low)) / range;
                    if (top < y && y < bottom)
                        lines.addLine(x1, y, x2, y);
                }
            }
        } else if (gShowPartControllers && !(t < tStart)) {
            const int32_t x = pixelAt(t);
            // The zoom also stretches controller bars, capped at the full height. With a height of
            // 40, a value of 0.5 gives 20 pixels at z = 1 and all 40 from z = 2 on. A value of 0
            // leaves y at the bottom and draws nothing.
            const float f = std::min(float(z) * midi->getNormalizedValue(), 1.0f);
            const auto y = int32_t(float(bottom) - float(height) * f);
            if (y != bottom)
                lines.addLine(x, bottom, x, y);
        }
    }
    // The loop is left only by its end or by break, so this release is reached whenever an
    // accessor was created.
    accessor->release();
    return visited;
}

void PMidiPartImage::preferenceChanged(UValue* value, int32_t direction)
{
    if (!value)
        return;
    const int32_t tag = value->getTag();
    // Filling copies a setting into the preference value and returns before the redraw, as nothing
    // has changed. In the other direction the value goes into the setting, and an unknown tag
    // returns without redrawing.
    if (direction == GPreferenceValue::kFill) {
        if (tag == kDataStyleTag)
            value->setValue(gPartDataStyle);
        else if (tag == kShowControllersTag)
            value->setValue(gShowPartControllers);
        return;
    }
    switch (tag) {
    case kDataStyleTag:
        setPartDataStyle(value->getValue());
        break;
    case kShowControllersTag:
        setShowPartControllers(value->getValue() != 0);
        break;
    case kEditAsDrumsTag:
        setEditAsDrums(value->getValue() != 0);
        break;
    default:
        return;
    }
    PTimeEditController::redrawAllEditorWindows();
}

bool PMidiPartImage::registerPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    const char* page[] = {tr("Event Display"), tr("MIDI"), nullptr};
    // The position in this list serves as the style number, so the order has to follow the styles
    // 0 to 3 that setPartDataStyle accepts.
    const char* styles[] = {tr("No Data"), tr("Lines"), tr("Scores"), tr("Drums"), nullptr};
    auto* style = new GPreferenceValue(2, tr("Part Data Mode"), &preferenceChanged, kDataStyleTag,
                                       new UStringListValue(styles));
    style->setKey(kPreferenceSection, "Data Style");
    manager->addPreference(style, page, nullptr);
    auto* controllers =
        new GPreferenceValue(0, tr("Show Controllers"), &preferenceChanged, kShowControllersTag, new UValue);
    controllers->setKey(kPreferenceSection, "Show Controllers");
    manager->addPreference(controllers, page, nullptr);
    return true;
}

void registerMidiPartImageClasses()
{
    registerClass<PMidiPartImage>(MEventImage::classRecord(), &createDefaultInstance<PMidiPartImage>);
    // The preferences go into each program's own preferences.
    static FInitializer start(&PMidiPartImage::registerPreferences, "PMidiPartImage", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
