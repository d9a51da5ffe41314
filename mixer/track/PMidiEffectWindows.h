#pragma once
// The editor windows of the MIDI effects: a built-in effect's skin layout, or a MIDI module's
// own described editor, in a panel of its own, one window per effect.

#include "ui/windows/UDocWindow.h"

namespace lumetra {

class PMidiEffectBase;

class PMidiEffectWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PMidiEffectWindow, UDocWindow)
public:
    PMidiEffectWindow() = default;
    // A module's editor window: 0xD2 with the window taking no focus of its own (0x100).
    static constexpr uint32_t kModuleStyle = 0xD2 | UWindow::kStyleNoAutoFocus;
    PMidiEffectWindow(PMidiEffectBase* effect, UView* content, const char* title,
                      uint32_t style = UWindow::kStyleCloseBox);
    PMidiEffectBase* getEffect() const { return effect_; }
    // "ModelCompare" holds for its effect.
    bool handleMessage(FMessage* message) override;
    // The slot's edit switch goes off with it.
    void close() override;
    // For the effect that goes: closes without calling back.
    void closeForEffect();

private:
    PMidiEffectBase* effect_ = nullptr; // not counted: the effect closes its windows first
};

// Installs the builder and closer of the effects' editors (the mixer's start-up).
void installMidiEffectEditors();
void registerMidiEffectWindowClass();

} // namespace lumetra
