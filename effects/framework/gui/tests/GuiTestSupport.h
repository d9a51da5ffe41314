#pragma once
// An editor on the headless surface for the view-library tests: a frame of 200 x 100 pixels, a
// listener that records each change and automates the parameter of the control's tag, and the
// host calls of the gestures in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/framework/gui/CControl.h"
#include "effects/framework/tests/TestSupport.h"

namespace guitest {

struct Change {
    int32_t tag;
    float value;
};

class GuiEditor : public AEffGUIEditor, public CControlListener {
public:
    explicit GuiEditor(ZovEffect* effect) : AEffGUIEditor(effect)
    {
        rect = ERect{0, 0, 100, 200};
    }
    intptr_t open(void* window) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    CFrame* guiFrame() const { return static_cast<CFrame*>(frame); }

    std::vector<Change> changes;
    std::vector<CControl*> changedControls;
};

// Virtual time follows the surface's clock, so idling and double clicks are deterministic.
struct Gui {
    zovtest::InProcess p;
    lumetra::HeadlessSurface surface{200, 100};
    GuiEditor* editor = nullptr;

    Gui();
    ~Gui();
    CFrame* frame() const { return editor->guiFrame(); }
    CDrawContext* context() const { return frame()->getFrameContext(); }

    // The mouse is at (h, v) with these buttons (kZovButton*) and modifiers (kZovMod*) now.
    void at(int32_t h, int32_t v, int32_t buttons = kZovButtonLeft, int32_t modifiers = 0);
    // Later states, one per pump.
    void then(int32_t h, int32_t v, int32_t buttons = kZovButtonLeft, int32_t modifiers = 0);
    // Clicks at the current state through the host's mouse opcode.
    void click();
    void key(uint8_t virt, int32_t character = 0, uint8_t modifiers = 0);
    void draw();

    // "begin 3", "automate 3", "end 3": the gesture calls the host got, in order.
    std::vector<std::string> gestures() const;
    uint32_t pixel(int32_t x, int32_t y) const { return surface.pixel(x, y); }
};

// "begin 3", "automate 3", "end 3": the gesture calls among the host calls, in order.
std::vector<std::string> gesturesOf(const std::vector<lumetra::ZovHostCall>& calls);

// A solid bitmap of w x h in one colour, optionally with a second colour below row split.
CBitmap* solidBitmap(int32_t w, int32_t h, CColor top, CColor bottom, int32_t split = -1);

inline uint32_t rgba(CColor c) { return uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | 0xFF; }

}
