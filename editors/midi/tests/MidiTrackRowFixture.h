#pragma once
// MIDI tracks in the project window's event area: the track view list harness with real
// MIDI track events, parts and notes, and a recording device that keeps the pens and
// brushes it is given, so that the part image's lines and diamonds can be read back.

#include "editors/midi/PMidiPartImage.h"
#include "editors/midi/PMidiTrackView.h"
#include "editors/tracklist/tests/TrackViewListFixture.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <array>
#include <sstream>

namespace lumetra::testing {

// What reached the device as segments (x1, y1, x2, y2) and diamonds (their centres).
class PenDevice : public RecordingDevice {
public:
    UPen& getPen() override { return pen; }
    UBrush& getBrush() override { return brush; }
    void setPen(const UPen& p) override
    {
        pen = p;
        penColours.push_back(p.color);
    }
    void setBrushColor(int32_t index) override { brushColours.push_back(index); }

    std::vector<std::array<int32_t, 4>> segments() const
    {
        std::vector<std::array<int32_t, 4>> out;
        for (const std::string& call : calls) {
            if (call.rfind("drawLines", 0) != 0)
                continue;
            std::istringstream in(call.substr(9));
            std::array<int32_t, 4> s{};
            while (in >> s[0] >> s[1] >> s[2] >> s[3])
                out.push_back(s);
        }
        return out;
    }
    // The first point of each filled polygon is the diamond's left tip (x - 3, y).
    std::vector<UPoint> diamonds() const
    {
        std::vector<UPoint> out;
        for (const std::string& call : calls) {
            if (call.rfind("fillPolygon ", 0) != 0)
                continue;
            int32_t x = 0;
            int32_t y = 0;
            if (std::sscanf(call.c_str() + 12, "%d,%d", &x, &y) == 2)
                out.push_back(UPoint(x + 3, y));
        }
        return out;
    }
    int32_t flushes() const
    {
        return int32_t(std::count_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.rfind("drawLines", 0) == 0; }));
    }

    UPen pen;
    UBrush brush;
    std::vector<UColor> penColours;
    std::vector<int32_t> brushColours;
};

class MidiTrackRowTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        PMidiSetup::resetForTesting();
        PMidiPartImage::resetSettings();
        // The start-up hook's components, once for the process.
        static const bool started = PMidiTrackView::registerComponents();
        (void)started;
        TrackViewListTest::SetUp();
    }
    void TearDown() override
    {
        TrackViewListTest::TearDown();
        PMidiPartImage::resetSettings();
        PTimeEditController::setQuickZoom(false);
        PMidiSetup::resetForTesting();
    }

    MMidiTrackEvent* addMidiTrack(const char* name)
    {
        auto* track = new MMidiTrackEvent(root, PortReference(), name);
        root->getNode()->addEvent(track); // the node takes the reference
        rebuild();
        return track;
    }
    // A part in seconds from `start` for `length` seconds.
    static MMidiPartEvent* addPart(MMidiTrackEvent* track, double start, double length)
    {
        auto* part = new MMidiPartEvent("Part", TTimeDomain());
        part->setStart(start);
        part->setLength(length);
        track->getNode()->addEvent(part);
        return part;
    }
    // Times are seconds from the part's start.
    static MMidiNote* addNote(MMidiPartEvent* part, double at, double length, int32_t pitch)
    {
        auto* note = new MMidiNote(pitch, 100);
        note->setStart(at);
        note->setLength(length);
        part->getNode()->addEvent(note);
        return note;
    }
    static MMidiController* addController(MMidiPartEvent* part, double at, int32_t number, int32_t value)
    {
        auto* controller = new MMidiController;
        controller->setStart(at);
        controller->setData1(number);
        controller->setValue(value);
        part->getNode()->addEvent(controller);
        return controller;
    }
    PMidiTrackView* rowOf(MTrackEvent* track) const
    {
        for (int32_t i = 0; i < view->countTrackViews(); ++i)
            if (view->getTrackView(i)->getTrackEvent() == track)
                return dynamic_cast<PMidiTrackView*>(view->getTrackView(i));
        return nullptr;
    }
    PMidiPartImage* imageOf(MTrackEvent* track) const
    {
        PMidiTrackView* row = rowOf(track);
        return row ? dynamic_cast<PMidiPartImage*>(row->getEventImage()) : nullptr;
    }
    // The part's contents in `rect`, updating `area` (the part's rectangle when empty).
    void drawPart(PenDevice& device, MTrackEvent* track, MEvent* part, const URect& rect, URect area = URect())
    {
        PMidiTrackView* row = rowOf(track);
        ASSERT_NE(row, nullptr);
        if (area.isEmpty())
            area = rect;
        imageOf(track)->drawContent(part, row->getContextFor(part), device, rect, area, rect);
    }
};

} // namespace lumetra::testing
