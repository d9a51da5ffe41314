#pragma once
// The fixture of the note display and lane tests: an editor window whose unit shows a
// note display with 4-pixel key rows (key 127 at the top) over one MIDI part of a MIDI
// track in a project root, the track's output heard by a listening port and sounded
// through the real MIDI player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

class RowViewer : public PMidiViewer {
public:
    using PMidiViewer::PMidiViewer;
    static constexpr int32_t kRow = 4;
    bool yToValue(int32_t y, int32_t& value) const override
    {
        if (y < 0 || y >= 128 * kRow)
            return false;
        value = 127 - y / kRow;
        return true;
    }
    bool valueToY(int32_t value, int32_t& y) const override
    {
        y = (127 - value) * kRow;
        return true;
    }
};

// A fresh MIDI setup and one plain scheme for every role, as the editor tests start.
inline void resetMidiSetupAndSchemes()
{
    PMidiSetup::resetForTesting();
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
}

// A scripted drag from one point of the view to the other, tracked by a time curve
// manipulator over the curve as the curve tool's press makes it (the caller releases it and
// runs the host after).
inline PTimeCurveManipulator* scriptCurveDrag(ui::UiTestHost& host, PTimeView* view, UPoint from, UPoint to,
                                              MInterpolator* curve)
{
    auto global = [view](UPoint p) {
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    };
    host.press(global(from)).moveTo(global(to), 30).hold(30).release();
    ui::EventRecord down;
    EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    UPoint press(down.where.h, down.where.v);
    view->globalToLocal(press);
    auto* manipulator = new PTimeCurveManipulator(view, press, curve, nullptr);
    EXPECT_TRUE(manipulator->track());
    return manipulator;
}

struct Heard {
    uint8_t status;
    uint8_t key;
    uint8_t velocity;
    double length;
    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << std::hex << int(h.status) << std::dec << " " << int(h.key) << " " << int(h.velocity) << " "
               << h.length;
}

class HeardPort : public PMidiInputHandler {
public:
    HeardPort() : port(new PMidiInput(nullptr, "Heard", this)) {}
    ~HeardPort() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        heard.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->getLength()});
    }
    PMidiInput* port;
    std::vector<Heard> heard;
};

// The note display over all 128 rows in a scroll view that scrolls both ways.
class MidiViewerUnit : public MEditUnitController {
public:
    using MEditUnitController::MEditUnitController;
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        view = new RowViewer(URect(0, 0, kClientWidth, 128 * RowViewer::kRow), nullptr, nullptr);
        scroll = new lumetra::UScrollView(URect(0, 0, kClientWidth, 100),
                                          lumetra::UScrollView::kVerticalBar, view, 16);
        frame->addChild(scroll);
        addSubController(view);
        return frame;
    }
    RowViewer* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
};

class MidiViewerTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        resetMidiSetupAndSchemes();
        openProject();
        MMidiTrack::setPlayer(&player);
        trackEvent = new MMidiTrackEvent(root, PortReference(), "Keys");
        rootNode->addEvent(trackEvent);
        track = trackEvent->getMidiTrack();
        heard.port->connect(track->getOutputPort());
        trackContext = new MEditContext(context, trackEvent);
        part = new MMidiPartEvent("Riff", TTimeDomain());
        part->setLength(60.0);
        trackEvent->getNode()->addEvent(part);
        partContext = new MEditContext(trackContext, part);
        unit = new MidiViewerUnit(partContext);
        openEditor(unit);
        view = unit->view;
        view->addContext(partContext);
        settings()->getEditFeedback()->setValue(1);
        run();
    }
    void TearDown() override
    {
        view->playFeedback(false, nullptr, false, false);
        view->setFeedbackNote(nullptr);
        view->removeAllContexts();
        closeEditor();
        heard.port->disconnectAll();
        track->flushQueue();
        partContext->release();
        trackContext->release();
        MMidiTrack::setPlayer(nullptr);
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    PMidiEditSettings* settings() { return getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()); }
    MMidiNote* note(double start, double length, int32_t key, int32_t velocity = 100)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(length);
        part->getNode()->addEvent(made); // the node takes the reference
        return made;
    }
    template <class Event>
    Event* place(Event* event, double start)
    {
        event->setStart(start);
        part->getNode()->addEvent(event);
        return event;
    }
    void setTempo(float bpm)
    {
        root->getTempoTrack()->setRehearsalMode(true);
        root->getTempoTrack()->setRehearsalTempo(bpm);
    }
    int32_t sendAction(CmObject* to, const char* category, const char* name)
    {
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(to, &message);
        action->release();
        return answer;
    }

    MMidiPlayer player;
    HeardPort heard;
    MMidiTrackEvent* trackEvent = nullptr;
    MMidiTrack* track = nullptr;
    MEditContext* trackContext = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* partContext = nullptr;
    MidiViewerUnit* unit = nullptr;
    RowViewer* view = nullptr;
};

} // namespace lumetra::testing
