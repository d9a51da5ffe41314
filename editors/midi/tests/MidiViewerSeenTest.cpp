// The note display with its quantize grid and notes over a velocity lane, as a window shows
// them, against a map the test paints from the geometry: each view's backdrop, the grid
// lines at the sixteenths the 5-pixel rule keeps (every second one at 3 pixels) in the
// colours of bar, beat and other lines, the notes at their rectangles, and each velocity
// bar at its rectangle with its frame.
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/midi/tests/MidiViewerScene.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/data/MMidiEvent.h"
#include "mixer/ui/tests/WindowContent.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TTime.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class NoteViewerRule : public UView {
public:
    NoteViewerRule(const URect& frame, const MidiViewerScene& scene) : UView(frame, nullptr), scene_(scene) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        UScheme& scheme = currentControlScheme();
        for (const URect& frame : {kNoteViewerFrame, kVelocityLaneFrame}) {
            port.setClipRect(frame);
            port.setBrush(UBrush(18));
            port.fillRect(frame);
            // Every second sixteenth (240 ticks, 6 pixels): bars 8, beats 6, the others 5.
            for (int32_t ticks = 0; ticks / int32_t(kTicksPerPixel) < frame.getWidth(); ticks += 240) {
                const int32_t x = frame.left + ticks / int32_t(kTicksPerPixel);
                port.setPen(scheme.getPen(ticks % 1920 == 0 ? 8 : ticks % 480 == 0 ? 6 : 5));
                port.moveTo(UPoint(x, frame.top));
                port.lineTo(UPoint(x, frame.top + frame.getHeight()));
            }
        }
        port.setClipRect(kNoteViewerFrame);
        for (MMidiNote* note : scene_.notes) {
            URect r = noteRect(*scene_.viewer, *note, *scene_.partContext);
            r.offset(kNoteViewerFrame.left, kNoteViewerFrame.top);
            port.setBrush(UBrush(13));
            port.fillRect(r);
        }
        port.setClipRect(kVelocityLaneFrame);
        for (MMidiNote* note : scene_.notes) {
            URect r;
            scene_.lane->getEventRect(note, scene_.partContext, r);
            r.offset(kVelocityLaneFrame.left, kVelocityLaneFrame.top);
            port.setBrush(UBrush(UColor(1)));
            port.fillRect(r);
            port.setPen(scheme.getPen(11));
            port.frameRect(r);
        }
        port.setClipRect(URect(0, 0, getWidth(), getHeight()));
    }

private:
    const MidiViewerScene& scene_;
};

class MidiViewerSeen : public WindowTest {};

TEST_F(MidiViewerSeen, GridNotesAndVelocitiesShowWhereTheRulesPutThem)
{
    MidiViewerScene scene;
    const URect frame = kNoteWindowFrame;
    UDocWindow* seen = open<UDocWindow>(frame, "notes");
    scene.show(seen);
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    rule->addChild(new NoteViewerRule(URect(0, 0, frame.getWidth(), frame.getHeight()), scene));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    // The geometry itself: a velocity of 127 reaches the band's top (y 2), 1 its bottom.
    URect loud, quiet;
    ASSERT_TRUE(scene.lane->getEventRect(scene.notes[0], scene.partContext, loud));
    ASSERT_TRUE(scene.lane->getEventRect(scene.notes[4], scene.partContext, quiet));
    EXPECT_EQ(loud, URect(0, 2, 4, kVelocityLaneFrame.getHeight() + 1));
    EXPECT_EQ(quiet.top, int32_t(80.0 - 80.0 / 127.0) + 2);
    const uint32_t bar = currentControlScheme().getPen(8).color.getRGB();
    EXPECT_EQ(shown.color(kNoteViewerFrame.left + 48, kNoteViewerFrame.top + 1).packed(), bar) << "the second bar line";
    // Key 96 from 0 to 0.5 s is rows 16..20, columns 0..24; its velocity bar fills 1..3.
    EXPECT_EQ(shown.color(kNoteViewerFrame.left + 10, kNoteViewerFrame.top + 17).packed(), UColor::getNamedRGB(13));
    EXPECT_EQ(shown.color(kVelocityLaneFrame.left + 2, kVelocityLaneFrame.top + 40).packed(), UColor::getNamedRGB(1));
    EXPECT_EQ(shown.color(kVelocityLaneFrame.left + 2, kVelocityLaneFrame.top + 1).packed(), UColor::getNamedRGB(18))
        << "above the band";
    expectGolden(shown, expected, "note-viewer-rule", 0);

    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
