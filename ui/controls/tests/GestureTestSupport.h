#pragma once
// Fixtures of the tests of dragged controls (sliders, knobs, value boxes): a document
// window on the headless server whose controls take a press the script delivers, on the
// virtual clock, and a value that notes each change with its time.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/messaging/FDependencies.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

// Notes every change call as (milliseconds, value) and the brackets as "begin" / "end".
class TimedValue : public UIntValue {
public:
    TimedValue(int32_t min, int32_t max) : UIntValue(min, max) {}
    void changeValue(int32_t value) override
    {
        changes.emplace_back(UController::getMilliseconds(), value);
        journal.push_back("change " + std::to_string(value));
        UIntValue::changeValue(value);
    }
    void beginEdit() override
    {
        journal.push_back("begin");
        UIntValue::beginEdit();
    }
    void endEdit() override
    {
        journal.push_back("end");
        UIntValue::endEdit();
    }
    void clear()
    {
        changes.clear();
        journal.clear();
    }
    // The values the changes set, in order, without repeats of the one before.
    std::vector<int32_t> distinct() const
    {
        std::vector<int32_t> out;
        for (const auto& [ms, v] : changes)
            if (out.empty() || out.back() != v)
                out.push_back(v);
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> changes;
    std::vector<std::string> journal;
};

class GestureTest : public WindowTest {
protected:
    GestureTest()
    {
        window = open<UDocWindow>(URect(40, 60, 440, 360), "gestures");
        run();
        UControlModes::setKnobMode(UControlModes::kCircular);
        UControlModes::setSliderMode(UControlModes::kJump);
    }
    ~GestureTest() override
    {
        UControlModes::setKnobMode(UControlModes::kCircular);
        UControlModes::setSliderMode(UControlModes::kJump);
    }
    template <class T>
    T* place(T* control)
    {
        window->addChild(control);
        return control;
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // The control takes the next press of the script as the controller hands it, at the
    // local point, then the rest of the script plays.
    bool take(UView* control, int32_t x, int32_t y)
    {
        ui::EventRecord down;
        EXPECT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
        UController::getEventRecord() = down;
        controller->setClickButton((down.modifiers & ui::controlKey) ? 4 : 1);
        const bool handled = control->onMouseDown(UPoint(x, y));
        run();
        return handled;
    }
    // A press at (x, y) held for holdMs, then let go there.
    bool click(UView* control, int32_t x, int32_t y, int32_t holdMs = 50)
    {
        host.hold(100).press(global(control, x, y)).hold(holdMs).release();
        return take(control, x, y);
    }

    // The colour (0xRRGGBB) the window shows at a local point of the view, after the
    // pending drawing.
    uint32_t shownAt(const UView* view, int32_t x, int32_t y)
    {
        host.server().flush();
        ui::Window* shown = window->server();
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        UPoint p(x, y);
        view->localToWindow(p);
        return capture.color(content.left - structure.left + p.x, content.top - structure.top + p.y).packed();
    }
    // The deferred change notifications go out.
    static void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

    UDocWindow* window = nullptr;
};

} // namespace lumetra::testing
