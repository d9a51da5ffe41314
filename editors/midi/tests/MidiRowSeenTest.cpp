// Two MIDI rows of the project window's event area as the headless server shows them: a
// part whose notes are lines with a controller sweep under them, and a drum-map part whose
// notes are diamonds with its own sweep. Compared with the parts drawn without contents
// and each line and diamond drawn alone where the test computes it from the row geometry.

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/midi/PMidiPartImage.h"
#include "editors/midi/PMidiTrackView.h"
#include "editors/midi/tests/MidiRowScene.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TTime.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MidiRowSeen : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        PMidiPartImage::resetSettings();
        // No part names over the contents, so that every content pixel is the image's.
        MEventImageScheme::setShowsNames(false);
    }
    void TearDown() override
    {
        MEventImageScheme::setShowsNames(true);
        PMidiPartImage::resetSettings();
        WindowTest::TearDown();
    }
    // The window's content as the headless server shows it.
    raster::PixelMap shot(UWindow* window)
    {
        window->invalidateAll();
        run();
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    }
};

// What one part's contents are, from the row's geometry: segments and diamond centres in
// row coordinates, computed here from the pitches, values and times alone.
struct Contents {
    std::vector<std::array<int32_t, 4>> segments;
    std::vector<UPoint> diamonds;
};

Contents expectedContents(PMidiTrackView* row, MMidiPartEvent* part, const URect& content, bool drums)
{
    Contents out;
    MEditContext* where = row->getContextFor(part);
    MContext inPart(*where, part);
    const int32_t top = content.top;
    const int32_t bottom = content.bottom;
    const int32_t height = bottom - top;
    const auto pixel = [row](double seconds) {
        int32_t x = 0;
        row->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    };
    MAccessor* accessor = part->createAccessor(MAccessor::kRead);
    while (MEvent* event = accessor->next()) {
        auto* midi = static_cast<MMidiEvent*>(event);
        const double t = inPart.eventStartToGlobal(event);
        const int32_t p = midi->getData1();
        if (midi->getStatus() != 0x90) {
            // z = 1: the bar is the value's share of the height.
            const auto y = int32_t(float(bottom) - float(height) * (float(midi->getValue()) / 127.0f));
            if (y != bottom)
                out.segments.push_back({pixel(t), y, pixel(t), bottom});
        } else if (drums) {
            // 58 pitches from 29 upwards, counted down from the part's top.
            const int32_t y = top + height * (p - 29) / 58;
            if (p >= 29 && p <= 87 && top < y && y < bottom)
                out.diamonds.push_back(UPoint(pixel(t), y));
        } else {
            // 128 pitches from 0 upwards, counted up from the bottom.
            const int32_t y = bottom - height * p / 128;
            const int32_t x1 = pixel(t);
            int32_t x2 = pixel(inPart.eventEndToGlobal(event));
            if (x2 == x1)
                x2 = x1 + 1;
            if (top < y && y < bottom)
                out.segments.push_back({x1, y, x2, y});
        }
    }
    accessor->release();
    return out;
}

TEST_F(MidiRowSeen, LinesAndDrumsWithControllersWhereTheGeometryPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    MidiRowScene scene;
    run();
    PTrackViewList* list = scene.list();
    ASSERT_EQ(list->countTrackViews(), 2);
    const raster::PixelMap seen = shot(scene.window());
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(seen, std::string(dump) + "-midi-rows.png");

    // The parts without contents.
    std::vector<PMidiTrackView*> rows;
    for (int32_t i = 0; i < 2; ++i) {
        rows.push_back(dynamic_cast<PMidiTrackView*>(list->getTrackView(i)));
        ASSERT_NE(rows.back(), nullptr);
        rows.back()->setEventImage(new MEventImage(rows.back()));
    }
    raster::PixelMap expected = shot(scene.window());

    const MMidiPartEvent* parts[2] = {scene.keysPart, scene.kitPart};
    int32_t drawnSegments = 0;
    int32_t drawnDiamonds = 0;
    for (int32_t i = 0; i < 2; ++i) {
        PMidiTrackView* row = rows[size_t(i)];
        auto* part = const_cast<MMidiPartEvent*>(parts[i]);
        URect partRect;
        ASSERT_TRUE(row->getEventRect(part, row->getContextFor(part), partRect));
        URect content;
        ASSERT_TRUE(MEventImageScheme::getScheme().getContentRect(partRect, content));
        const Contents contents = expectedContents(row, part, content, i == 1);
        drawnSegments += int32_t(contents.segments.size());
        drawnDiamonds += int32_t(contents.diamonds.size());

        // Each line and diamond alone on a white row-sized bitmap, copied in inside the
        // part's content.
        auto* bitmap = new UBitmap(UPoint(row->getWidth(), row->getHeight()));
        bitmap->fillColor(UColor(UColor::kWhite));
        auto* device = new UOffscreen(bitmap);
        device->focus();
        device->setBrushColor(PMidiPartImage::kDiamondColour);
        for (const UPoint& centre : contents.diamonds) {
            UPolygon diamond;
            diamond.moveTo(UPoint(centre.x - 3, centre.y));
            diamond.lineTo(UPoint(centre.x, centre.y - 3));
            diamond.lineTo(UPoint(centre.x + 3, centre.y));
            diamond.lineTo(UPoint(centre.x, centre.y + 3));
            diamond.lineTo(UPoint(centre.x - 3, centre.y));
            device->fillPolygon(diamond);
        }
        // The lines are gathered while the diamonds are filled, and drawn over them.
        UPen pen;
        pen.color = UColor(0);
        device->setPen(pen);
        for (auto segment : contents.segments)
            device->drawLines(segment.data(), 4);
        UPoint origin(0, 0);
        row->localToWindow(origin);
        const raster::PixelMap& alone = *bitmap->getPixels();
        const uint32_t white = alone.color(0, 0).packed();
        for (int32_t y = content.top; y < content.bottom; ++y)
            for (int32_t x = std::max(content.left, 0); x < std::min(content.right, row->getWidth()); ++x)
                if (alone.color(x, y).packed() != white)
                    expected.setColor(origin.x + x, origin.y + y, alone.color(x, y));
        device->release();
        bitmap->release();
    }
    // Both rows show contents of both kinds.
    EXPECT_GT(drawnSegments, 20);
    EXPECT_GT(drawnDiamonds, 15);
    for (PMidiTrackView* row : rows)
        row->setEventImage(new PMidiPartImage(row));
    expectGolden(seen, expected, "midi-rows");
}

}} // namespace
} // namespace lumetra::testing
