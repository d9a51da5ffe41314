#pragma once
// An effect of this test program with its editor open on the headless surface: the artwork
// comes from the effect's built bundle, the editor's clock follows the surface's, and the
// host's gesture and automation calls are recorded in order.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/framework/editor/ZovClock.h"
#include "effects/framework/gui/CParamDisplay.h"
#include "effects/framework/gui/CView.h"
#include "effects/framework/tests/TestSupport.h"
#include "effects/shared/testing/EffectHarness.h"
#include "platform/raster/Fonts.h"

namespace effecttest {

inline lumetra::HeadlessSurface*& editorClockSurface() {
    static lumetra::HeadlessSurface* surface = nullptr;
    return surface;
}
inline uint32_t editorClock() { return editorClockSurface() ? editorClockSurface()->nowMs() : 0; }

template <class PlugIn, class Editor>
struct EditorHarness {
    struct Automation {
        int32_t index;
        float value;
    };

    explicit EditorHarness(const std::string& bundleRoot) : scope(bundleRoot) {
        lumetra::raster::setTestFontMode(true);
        fx = std::make_unique<StartedEffect<PlugIn>>();
        ERect* r = nullptr;
        EXPECT_EQ(fx->host.dispatch(effEditGetRect, 0, 0, &r), 1);
        width = r ? r->right - r->left : 0;
        height = r ? r->bottom - r->top : 0;
        surface = std::make_unique<lumetra::HeadlessSurface>(width > 0 ? width : 1, height > 0 ? height : 1);
        editorClockSurface() = surface.get();
        zovclock::setSource(&editorClock);
        surface->advance(1000);
        open();
    }
    ~EditorHarness() {
        close();
        fx.reset();
        zovclock::setSource(nullptr);
        editorClockSurface() = nullptr;
        lumetra::raster::setTestFontMode(false);
    }

    bool open() {
        const bool opened = fx->host.dispatch(effEditOpen, 0, 0, surface->parent()) == 1;
        fx->host.calls.clear();
        return opened;
    }
    void close() {
        if (fx && fx->host.effect()) fx->host.dispatch(effEditClose);
    }

    Editor* editor() const { return dynamic_cast<Editor*>(fx->plugIn()->getEditorPtr()); }
    CFrame* frame() const { return editor() ? editor()->getCFrame() : nullptr; }
    CDrawContext* context() const { return frame() ? frame()->getFrameContext() : nullptr; }
    COpcodesBasis* table() const { return fx->table(); }
    PlugIn* plugIn() const { return fx->plugIn(); }

    // The mouse is at (h, v) with these buttons and modifiers now; later states one per pump.
    void at(int32_t h, int32_t v, int32_t buttons = kZovButtonLeft, int32_t modifiers = 0) {
        surface->setInput({h, v, buttons, modifiers});
    }
    void then(int32_t h, int32_t v, int32_t buttons = kZovButtonLeft, int32_t modifiers = 0) {
        surface->queueInput({h, v, buttons, modifiers});
    }
    // A click at the current state through the host's mouse opcode.
    void click() {
        int32_t h = 0, v = 0;
        surface->surface()->getMouse(surface->surface(), &h, &v);
        fx->host.dispatch(effEditMouse, h, v);
    }
    // A press at (h, v), a drag through the points, and the release at the last one.
    void drag(CPoint from, const std::vector<CPoint>& through, int32_t modifiers = 0) {
        at(from.h, from.v, kZovButtonLeft, modifiers);
        for (const CPoint& p : through) then(p.h, p.v, kZovButtonLeft, modifiers);
        const CPoint last = through.empty() ? from : through.back();
        then(last.h, last.v, 0, modifiers);
        click();
    }
    void draw() { fx->host.dispatch(effEditDraw); }
    void idle() {
        surface->advance(200);
        fx->host.dispatch(effEditIdle);
    }

    // "begin 3", "end 3": the gesture calls the host got, in order.
    std::vector<std::string> gestures() const {
        std::vector<std::string> out;
        for (const lumetra::ZovHostCall& c : fx->host.calls) {
            if (c.opcode == audioMasterBeginEdit) out.push_back("begin " + std::to_string(c.index));
            if (c.opcode == audioMasterEndEdit) out.push_back("end " + std::to_string(c.index));
        }
        return out;
    }
    std::vector<Automation> automations() const {
        std::vector<Automation> out;
        for (const lumetra::ZovHostCall& c : fx->host.callsOf(audioMasterAutomate)) out.push_back({c.index, c.opt});
        return out;
    }
    // The indexes the host heard automated, in order, each once per run of calls.
    std::vector<int32_t> automatedIndexes() const {
        std::vector<int32_t> out;
        for (const Automation& a : automations())
            if (out.empty() || out.back() != a.index) out.push_back(a.index);
        return out;
    }
    // The last value the host heard for a parameter; NaN when none.
    float automated(int32_t index) const {
        float v = NAN;
        for (const Automation& a : automations())
            if (a.index == index) v = a.value;
        return v;
    }
    uint32_t pixel(int32_t x, int32_t y) const { return surface->pixel(x, y); }
    const typename Editor::Controls& c() const { return editor()->controls(); }
    bool shown(CView* view) const { return frame() && frame()->isChild(view); }
    static std::string text(CTextEdit* field) { return field ? field->text() : "(none)"; }

    zovtest::BundleScope scope;
    std::unique_ptr<StartedEffect<PlugIn>> fx;
    std::unique_ptr<lumetra::HeadlessSurface> surface;
    int32_t width = 0;
    int32_t height = 0;
};

inline uint32_t rgba(CColor c) {
    return uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | 0xFF;
}

}  // namespace effecttest
