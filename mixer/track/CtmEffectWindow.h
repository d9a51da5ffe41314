#pragma once
// The face of "Track Control": the device menu, Reset and Off, and a panel of the chosen
// instrument's controls (pop-up menus first, then knobs and faders in three columns), as a
// view to embed and in a window of its own.

#include "ui/windows/UDocWindow.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CtmEffect;
class UMenuValue;

class CtmEffectView : public UView {
    LUMETRA_DECLARE_CLASS(CtmEffectView, UView)
public:
    static constexpr int32_t kWidth = 152;
    static constexpr int32_t kHeight = 342;
    static constexpr int32_t kPanelTop = 42;

    CtmEffectView() = default;
    CtmEffectView(CtmEffect* effect, const UPoint& where);
    ~CtmEffectView() override;

    CtmEffect* getEffect() const { return effect_; }
    // The device menu's items again and the chosen device's controls.
    void rebuild();
    UView* getPanel() const { return panel_; }
    UMenuValue* getDeviceChoice() const { return deviceChoice_; }
    UView* getDeviceMenu() const { return deviceMenu_; }
    // The device menu's choice: the effect takes the device, then every control goes to
    // its default and is sent.
    void update(CmObject* sender, int32_t hint) override;

private:
    void buildDeviceMenu();
    void buildPanel();

    CtmEffect* effect_ = nullptr; // not counted: the effect closes its views first
    UMenuValue* deviceChoice_ = nullptr;
    UView* deviceMenu_ = nullptr;
    UView* panel_ = nullptr;
};

class CtmEffectWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(CtmEffectWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 8690;

    CtmEffectWindow() = default;
    CtmEffectWindow(CtmEffect* effect, const char* title);
    ~CtmEffectWindow() override;

    CtmEffect* getEffect() const { return effect_; }
    CtmEffectView* getView() const { return view_; }
    // "Rebuilt All" rebuilds the panel; "ModelCompare" holds for its effect.
    bool handleMessage(FMessage* message) override;
    // The effect going away closes the window.
    void update(CmObject* sender, int32_t hint) override;
    // Right and Left step the effect's value of tag 4000, where it has one.
    bool onKeyDown(const UKeyCode& key) override;
    void close() override;
    // For the effect that goes: closes without calling back.
    void closeForEffect();

private:
    void forget();

    CtmEffect* effect_ = nullptr; // not counted: a dependent of the effect
    CtmEffectView* view_ = nullptr;
};

// The opener of the effect's editors and the rebuild of its faces (the mixer's start-up).
void installTrackControlEditors();
void registerTrackControlViewClasses();

} // namespace lumetra
