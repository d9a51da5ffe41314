/*
 * Each test runs a real editor against a fake transport. SetUp registers the device with the
 * shared model services, builds the scene and keeps raw pointers to its parts. Tests then set the
 * device's state or offer messages to the editor, and read the outcome from the visible range, the
 * scroll value or the pixels of a capture. The services and two static switches outlive a test, so
 * TearDown puts them back.
 */
#pragma once
// The fixture of the time editor tests: an editor window on the headless server whose one
// unit shows a time view in a scroll view, over a transport device the test drives. The
// view shows 0 .. 40 s over its 400 pixels at first (0.1 s a pixel).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/tests/TimeViewScene.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MModelServices.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

// A transport device whose running state the test sets.
class FakeTransportDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    // Accepts any position and makes it both the real and the displayed one. Listeners hear
    // nothing of it, and the running state stays as it was.
    bool locate(const TTime& position) override
    {
        position_ = position;
        return true;
    }
    TTime getPositionTime() override { return position_; }
    TTime getDisplayedPositionTime() const override { return position_; }
    bool isRunning() const override { return running; }
    bool isEditModeOn() const override { return editMode; }
    void addListener(CmObject* listener) override { listeners.push_back(listener); }
    // Erases every equal entry, so a listener added twice is gone after one call.
    void removeListener(CmObject* listener) override { std::erase(listeners, listener); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }

    // Plain fields: setting one calls no listener, so a test that needs a notification has to send
    // it through the list below.
    bool running = false;
    bool editMode = false;
    std::vector<CmObject*> listeners;

private:
    TTime position_;
};

class TimeEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        // Registered before the scene is built, so the device is already in place while the editor
        // is constructed.
        MModelServices::instance().transportDevice = &device;
        scene = std::make_unique<TimeViewScene>(false);
        editor = scene->editor();
        unit = scene->unit();
        window = scene->window();
        scale = editor->getTimeScale();
    }
    void TearDown() override
    {
        // The scene goes first, while the device is still registered; the raw pointers taken from
        // it in SetUp must not be used after this.
        scene.reset();
        MModelServices::resetForTesting();
        UWindowManager::setLayoutInProgress(false);
        PTimeEditController::setStationaryCursors(false);
    }

    static TTime seconds(double s) { return TTime(gSecondsDomain, s); }
    // The window as the server shows it.
    raster::PixelMap capture()
    {
        host.server().flush();
        return host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
    }
    // A pixel of a capture at a point of the time view.
    uint32_t viewPixel(const raster::PixelMap& shot, int32_t x, int32_t y) const
    {
        const auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        // A capture starts at the corner of the window's structure, while localToWindow gives a
        // point relative to its content. With content 4 right of and 20 below that corner, window
        // point (10, 5) is read at (14, 25).
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        UPoint at(x, y);
        unit->view->localToWindow(at);
        return shot.color(content.left - structure.left + at.x, content.top - structure.top + at.y).packed();
    }
    double visibleStart()
    {
        TTime start, end;
        editor->getVisibleRange(start, end);
        return start.convertInto(gSecondsDomain);
    }
    double visibleEnd()
    {
        TTime start, end;
        editor->getVisibleRange(start, end);
        return end.convertInto(gSecondsDomain);
    }
    int32_t scrollPosition() const { return editor->getScrollValue()->getValue(); }
    // Returns what offerMessage answers; with query set, the same action is sent as a question
    // instead of a command.
    int32_t perform(const char* category, const char* name, bool query = false)
    {
        GAction* action = new GAction(category, name);
        FMessage message(query ? kActionQuery : kActionPerform);
        message.setObject("Action", action, 1);
        return offerMessage(editor, &message);
    }
    void locate(double s)
    {
        FMessage message("Locate");
        message.setObject("Time", new TTime(gSecondsDomain, s), 1);
        offerMessage(editor, &message);
    }

    // Declared before the scene, so it is also destroyed after it.
    FakeTransportDevice device;
    std::unique_ptr<TimeViewScene> scene;
    PTimeEditController* editor = nullptr;
    TimeUnit* unit = nullptr;
    UWindow* window = nullptr;
    PTimeScale* scale = nullptr;
};

} // namespace lumetra::testing
