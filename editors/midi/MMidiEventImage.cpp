/*
 * Draws a note as a filled bar with frame, shadow and name, and finds the resize zone under a
 * point. drawEvent gathers the note's state from the viewer and the optional display overrides,
 * then leaves the choice of colours to colorsFor and nameColorFor. hitSizeHandle asks the viewer
 * for the bar and the visible area, and findSizeZone compares the point with both. The static
 * helpers work on their arguments alone, so they need no viewer.
 */
#include "editors/midi/MMidiEventImage.h"

#include <algorithm>

#include "editors/midi/PMidiViewer.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiValues.h"
#include "ui/draw/UDrawAttributes.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

// Muted is tested first, so a muted note stays white even when selected.
MMidiEventImage::Colors MMidiEventImage::colorsFor(bool muted, bool selected, bool inEditedPart, bool colorMode)
{
    Colors c{};
    if (muted)
        c.fill = UColor::kWhite;
    else if (inEditedPart)
        c.fill = selected ? UColor::kBlack : -1;
    else
        c.fill = selected ? UColor::kBlack : UColor::kGray30;
    if (colorMode && selected)
        c.frame = muted ? UColor::kGray90 : UColor::kGray30;
    else
        c.frame = muted ? UColor::kGray20 : UColor::kBlack;
    // The frame must be chosen before this, because a selected muted note in the edited part
    // reuses it as its shadow: kGray90 in colour mode, kGray20 otherwise.
    if (!inEditedPart)
        c.shadow = UColor::kGray30;
    else if (!muted)
        c.shadow = UColor::kBlack;
    else
        c.shadow = selected ? c.frame : UColor::kGray50;
    return c;
}

int32_t MMidiEventImage::nameColorFor(const UColor& fill)
{
    int32_t h = 0, l = 0, s = 0;
    fill.getHLS(h, l, s);
    return l < kDarkFill ? UColor::kWhite : UColor::kBlack;
}

bool MMidiEventImage::drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& r,
                                const URect&, const URect&, const MEventDisplay* display)
{
    MTimeView* viewer = getViewer();
    if (!viewer || !event)
        return false;
    // With a viewer of another kind colour mode is off, and a fill of -1 ends up white.
    auto* midiViewer = dynamic_cast<PMidiViewer*>(viewer);
    const bool colorMode = midiViewer && midiViewer->hasEventColors();
    const bool selected = isShownSelected(event);
    const bool inEdited = context && context == viewer->currentContext();
    // A muted state given by the caller wins over the event's own.
    const bool muted = display && display->muted ? *display->muted : event->isMuted();
    const Colors colors = colorsFor(muted, selected, inEdited, colorMode);

    UColor fill(colors.fill < 0 ? 0 : colors.fill);
    if (colors.fill < 0)
        fill = midiViewer ? midiViewer->getEventColor(event, context, PMidiViewer::kMaxValue) : UColor(UColor::kWhite);
    port.setBrush(UBrush(fill));
    port.fillRect(r);

    if (UScheme* scheme = UScheme::getCurrentScheme()) {
        UFont font = scheme->getFont(2);
        // The bar must be strictly taller than the font: at size 10 a bar of height 10 stays
        // without a name and one of 11 gets it.
        if (r.bottom - r.top > font.size) {
            auto* midi = dynamic_cast<MMidiEvent*>(event);
            CmStr name;
            PMidiNoteValue::textFor(midi ? midi->getKey() : 0, name);
            font.mode = UFont::kTransparent;
            font.color = UColor(nameColorFor(fill));
            URect textRect = r;
            textRect.left += 2;
            // The name is kept one unit inside the bar and within the clip already set, which is
            // put back afterwards. If nothing is left of that area, the port's clip is not touched
            // at all.
            URect clip = r;
            clip.inset(1, 1);
            URect previous;
            port.getClipRect(previous);
            clip.intersect(previous);
            if (!clip.isEmpty()) {
                port.setFont(font);
                port.setClipRect(clip);
                port.drawTextInRect(name.text() ? name.text() : "", textRect, 1, 0);
                port.setClipRect(previous);
            }
        }
    }

    port.setPen(UPen(UColor(colors.frame)));
    port.frameRect(r);
    port.setPen(UPen(UColor(colors.shadow)));
    port.moveTo(UPoint(r.left + 1, r.bottom));
    port.lineTo(UPoint(r.right, r.bottom));
    port.lineTo(UPoint(r.right, r.top + 1));
    return true;
}

// Widths 4 to 7 give 1, 8 to 11 give 2, and from 12 on the result is 3.
int32_t MMidiEventImage::zoneWidth(int32_t barWidth)
{
    if (barWidth < kMinZoneWidth)
        return 0;
    return std::clamp(barWidth / 4, 1, kMaxZone);
}

// Zones are half-open, and the start is tested first, so it wins where both overlap. For a bar
// from 10 to 50 seen through 20 to 100 the width is 3: x 20 to 22 returns kZoneStartAtEdge and x
// 47 to 49 returns kZoneEnd.
int32_t MMidiEventImage::findSizeZone(const URect& bar, const URect& visible, const UPoint& q)
{
    const int32_t z = zoneWidth(bar.getWidth());
    if (z == 0)
        return kZoneNone;
    auto inside = [&](int32_t left, int32_t right) {
        return q.x >= left && q.x < right && q.y >= bar.top && q.y < bar.bottom;
    };
    const bool startMoved = bar.left < visible.left;
    const int32_t startLeft = startMoved ? visible.left : bar.left;
    if (inside(startLeft, startLeft + z))
        return startMoved ? kZoneStartAtEdge : kZoneStart;
    const bool endMoved = bar.right > visible.right;
    const int32_t endRight = endMoved ? visible.right : bar.right;
    if (inside(endRight - z, endRight))
        return endMoved ? kZoneEndAtEdge : kZoneEnd;
    return kZoneNone;
}

int32_t MMidiEventImage::hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& point, URect* out)
{
    MTimeView* viewer = getViewer();
    if (!viewer || !event || !context)
        return kZoneNone;
    if ((context->getEvent() && context->getEvent()->isLocked()) || !event->canResize())
        return kZoneNone;
    URect bar;
    if (!viewer->getEventRect(event, context, bar) || bar.getWidth() < kMinZoneWidth)
        return kZoneNone;
    // The bar is handed out before the zone is looked up, so the caller has it even when the
    // result is kZoneNone. The earlier returns leave it untouched.
    if (out)
        *out = bar;
    URect visible;
    if (!viewer->getVisibleRect(visible))
        visible = viewer->getBounds();
    return findSizeZone(bar, visible, point);
}

void registerMidiEventImageClasses()
{
    registerClass<MMidiEventImage>(MEventImage::classRecord(), &createDefaultInstance<MMidiEventImage>);
}

} // namespace lumetra
