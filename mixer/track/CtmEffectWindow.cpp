/*
 * Shows the device menu, switches and controls of a CtmEffect, as an embedded view or in a window.
 * The effect gets openEditor and rebuildFaces as hooks. A choice in the device menu arrives in
 * CtmEffectView::update, which hands the device to the effect and then resets the controls.
 * rebuildFaces reaches views without a window through liveViews, and windows by sending them
 * "Rebuilt All". A window is a dependent of its effect and must detach, through forget, before it
 * closes or dies.
 */
#include "mixer/track/CtmEffectWindow.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

// The embedded views, so that a device chosen anywhere rebuilds every face of the effect.
std::vector<CtmEffectView*>& liveViews()
{
    // Built on first use. It holds bare pointers: the constructor that takes an effect adds the
    // view and the destructor takes it out, so a default-made view is not listed.
    static std::vector<CtmEffectView*> views;
    return views;
}

// A menu is 16 high, which leaves 4 pixels between two of them.
constexpr int32_t kPopupStep = 20;
constexpr int32_t kColumns = 3;
constexpr int32_t kCellWidth = 51;
constexpr int32_t kRowHeight = 74;
// The last top at which a row of cells may still start. Without pop-ups the rows start at 0, 74,
// 148, 222 and 296; 370 is past the limit.
constexpr int32_t kLastRowStart = 351;

} // namespace

// --- CtmEffectView ----------------------------------------------------------------------------

CtmEffectView::CtmEffectView(CtmEffect* effect, const UPoint& where)
    : UView(URect(where.x, where.y, where.x + kWidth, where.y + kHeight), "CtmEffectView"), effect_(effect)
{
    liveViews().push_back(this);
    // Both switches work directly on values the effect owns, so the effect must not be null here,
    // although rebuild accepts null.
    addChild(new UTextSwitch(URect(83, 28, 143, 41), nullptr, "Reset", USwitchBase::kPush, &effect->resetValue()));
    addChild(new UTextSwitch(URect(3, 28, 63, 41), nullptr, "Off", USwitchBase::kPush, &effect->offValue()));
    rebuild();
}

CtmEffectView::~CtmEffectView()
{
    auto& views = liveViews();
    // A view left in the list would be called by the next rebuildFaces after its death.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (deviceChoice_) {
        // The owner goes first, so that the value keeps no pointer to this view should something
        // else still hold it.
        deviceChoice_->setOwner(nullptr, 0);
        deviceChoice_->release();
    }
}

void CtmEffectView::rebuild()
{
    if (!effect_)
        return;
    // The menu comes before the panel; an instance without an effect builds neither.
    buildDeviceMenu();
    buildPanel();
    invalidate(getBounds());
}

void CtmEffectView::buildDeviceMenu()
{
    // The menu and its value stay while the view lives and only their items change: the
    // menu's own choice is what rebuilds the view.
    if (!deviceChoice_) {
        auto* menu = new UMenu();
        deviceChoice_ = new UMenuValue(menu, false);
        // The value has the menu by now and hands it back through getMenu() on later rebuilds, so
        // the local reference can go.
        menu->release();
        // Fixed frames: sized to their titles, the menus would run out of the view.
        deviceMenu_ = new UOptionMenu(URect(3, 12, 143, 25), UTextDisplay::kFixedFrame, deviceChoice_, "device", 0);
        addChild(deviceMenu_);
    }
    const CTMDeviceLibrary& library = CTMDeviceLibrary::instance();
    UMenu* menu = deviceChoice_->getMenu();
    menu->removeAllItems();
    int32_t count = 0;
    // The item tags are library indices and "Off" takes the next number: with three devices the
    // tags are 0, 1 and 2, and "Off" is 3.
    for (; count < library.getCount(); ++count)
        menu->appendItem(library.getDevice(count)->name.c_str(), count);
    menu->appendItem("Off", count);
    deviceChoice_->syncWithMenu();
    effect_->deviceSelector().setMax(count + 1);
    const int32_t chosen = effect_->deviceSelector().getValue();
    // Without an owner, setting the value cannot come back through update, which would choose the
    // device again and reset its controls in the middle of a rebuild.
    deviceChoice_->setOwner(nullptr, 0);
    // An index outside the library shows as "Off": with three devices, both -1 and 7 select item
    // 3.
    deviceChoice_->setValue(chosen >= 0 && chosen < count ? chosen : count);
    deviceChoice_->setOwner(this, CtmEffect::kDeviceTag);
    deviceMenu_->invalidate(deviceMenu_->getBounds());
}

void CtmEffectView::buildPanel()
{
    // The whole panel is replaced, so no control view of the former device stays behind.
    if (panel_) {
        removeChild(panel_);
        panel_->release();
    }
    panel_ = new UView(URect(0, kPanelTop, kWidth, kHeight), "controls");
    addChild(panel_);
    // The pop-up menus of the first twelve controls, one every 20 pixels.
    int32_t top = 0;
    for (int32_t i = 0; i < CtmEffect::kAutomatedControls; ++i) {
        CTMGenericValue& control = effect_->control(i);
        const CTMValueDef* definition = control.getDefinition();
        // The first control without a definition ends the pass, so the definitions must be filled
        // from index 0 without gaps.
        if (!definition)
            break;
        if (definition->getControlKind() != CTMValueDef::kPopup)
            continue;
        panel_->addChild(new UOptionMenu(URect(2, top, 150, top + 16), UTextDisplay::kFixedFrame, &control,
                                         definition->getLongName().c_str(), 0));
        // This also sets where the cells begin: after three pop-ups top is 60.
        top += kPopupStep;
    }
    // Below them the others, three cells a row; only knobs and faders take a cell of their own.
    int32_t column = 0;
    for (int32_t i = 0; i < CtmEffect::kControls; ++i) {
        CTMGenericValue& control = effect_->control(i);
        const CTMValueDef* definition = control.getDefinition();
        // The limit is tested against the row's start. After three pop-ups the rows start at 60,
        // 134, 208 and 282; the next would start at 356, so the pass ends.
        if (!definition || top > kLastRowStart)
            break;
        const int16_t kind = definition->getControlKind();
        if (kind == CTMValueDef::kPopup)
            continue;
        // The columns start at 2, 53 and 104.
        const int32_t x = 2 + kCellWidth * column;
        panel_->addChild(new UTextView(URect(x, top, x + kCellWidth, top + 14), definition->getLongName().c_str(), 0));
        if (kind == CTMValueDef::kKnob) {
            panel_->addChild(new UKnob(URect(x, top + 16, x + 36, top + 52), 0, &control));
        } else if (kind == CTMValueDef::kFader) {
            auto* slider = new USlider(URect(x + 4, top + 16, x + 30, top + 56), USlider::kVertical, &control);
            slider->setDefaultValue(definition->getDefaultValue());
            panel_->addChild(slider);
        }
        // The box shares its value object with the knob or fader above it, so both edit the same
        // control.
        panel_->addChild(new UValueBox(URect(x, top + 58, x + kCellWidth, top + 72), 0, &control, nullptr, 0));
        if (kind != CTMValueDef::kKnob && kind != CTMValueDef::kFader)
            continue;
        if (++column == kColumns) {
            column = 0;
            top += kRowHeight;
        }
    }
}

void CtmEffectView::update(CmObject* sender, int32_t hint)
{
    if (!effect_ || !deviceChoice_ || sender != deviceChoice_) {
        UView::update(sender, hint);
        return;
    }
    const int32_t index = deviceChoice_->getValue();
    // "Off" sits one past the last device and goes to the effect as -1: with three devices, 2
    // stays 2 and 3 becomes -1.
    effect_->chooseDevice(index < CTMDeviceLibrary::instance().getCount() ? index : -1);
    // The new device's controls start from their defaults, sent to the instrument.
    effect_->resetControls(false);
}

// --- CtmEffectWindow --------------------------------------------------------------------------

CtmEffectWindow::CtmEffectWindow(CtmEffect* effect, const char* title)
    : UDocWindow(URect(20, 44, 210, 433), kStyle, title), effect_(effect)
{
    // The program's skin defines no generic control strip for effect windows: the view
    // alone fills the window.
    view_ = new CtmEffectView(effect, UPoint(20, 30));
    addChild(view_);
    // As a dependent the window gets the effect's closing hint in update.
    effect->addDependent(this);
}

// A window destroyed without close() must still leave the effect's dependents.
CtmEffectWindow::~CtmEffectWindow() { forget(); }

// Clearing effect_ makes a second call do nothing, so close() followed by the destructor detaches
// just once.
void CtmEffectWindow::forget()
{
    if (effect_)
        effect_->removeDependent(this);
    effect_ = nullptr;
}

bool CtmEffectWindow::handleMessage(FMessage* message)
{
    if (message && message->is("Rebuilt All")) {
        if (view_ && effect_)
            view_->rebuild();
        return true;
    }
    // After forget() this answers false, so a window that is closing no longer matches its effect.
    if (message && message->is("ModelCompare"))
        return effect_ && message->getObject("Model") == effect_;
    return UDocWindow::handleMessage(message);
}

void CtmEffectWindow::update(CmObject* sender, int32_t hint)
{
    if (effect_ && sender == effect_ && hint == CtmEffect::kClosingHint) {
        close();
        return;
    }
    UDocWindow::update(sender, hint);
}

bool CtmEffectWindow::onKeyDown(const UKeyCode& key)
{
    if (effect_ && (key.virtualKey == UKeyCode::kRight || key.virtualKey == UKeyCode::kLeft)) {
        // An effect without this value leaves the arrow keys to the base class.
        if (UValue* value = effect_->getValueForTag(4000)) {
            if (key.virtualKey == UKeyCode::kRight)
                value->increment();
            else
                value->decrement();
            return true;
        }
    }
    return UDocWindow::onKeyDown(key);
}

void CtmEffectWindow::close()
{
    // The pointer is copied because forget() clears the member. Detaching first keeps the effect
    // from reaching this window during the close, and a second close() finds no effect to call
    // back. The qualified call runs the base version of closeEditors, whatever the effect
    // overrides.
    CtmEffect* effect = effect_;
    forget();
    UDocWindow::close();
    if (effect)
        effect->PMidiEffectBase::closeEditors();
}

void CtmEffectWindow::closeForEffect()
{
    forget();
    UDocWindow::close();
}

namespace {

// Mode 0 returns a new view for the caller to embed. Mode 1 works on a window and returns null
// even on success, so null does not mean failure.
UView* openEditor(CtmEffect& effect, int32_t mode, const char* title)
{
    if (mode == 0)
        return new CtmEffectView(&effect, UPoint(0, 0));
    if (mode != 1)
        return nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    // One window per effect: an open one is shown and raised instead of making a second.
    if (UWindow* open = desktop ? desktop->findWindowForModel("CtmEffectWindow", &effect) : nullptr) {
        open->show();
        open->bringToFront();
        return nullptr;
    }
    CmStr text = "Track Control ";
    text += title ? title : "";
    auto* window = new CtmEffectWindow(&effect, text.text());
    effect.setEditorOpen(true);
    window->show();
    return nullptr;
}

void rebuildFaces(CtmEffect& effect)
{
    // The list must not change during this loop; rebuild() makes only menus, controls and a panel,
    // never another CtmEffectView.
    for (CtmEffectView* view : liveViews())
        if (view->getEffect() == &effect && !view->getWindow())
            view->rebuild();
    if (UDesktop* desktop = UDesktop::getDesktop()) {
        std::vector<UWindow*> windows;
        desktop->collectWindows("CtmEffectWindow", windows);
        FMessage rebuilt("Rebuilt All");
        // The cast relies on the class name given to collectWindows.
        for (UWindow* window : windows)
            if (static_cast<CtmEffectWindow*>(window)->getEffect() == &effect)
                window->handleMessage(&rebuilt);
    }
}

} // namespace

void installTrackControlEditors()
{
    CtmEffect::setEditorOpener(&openEditor);
    CtmEffect::setRebuildHook(&rebuildFaces);
}

void registerTrackControlViewClasses()
{
    // Instances made through the class record use the default constructor and have no effect,
    // hence the null tests on effect_.
    registerClass<CtmEffectView>(UView::classRecord(), &createDefaultInstance<CtmEffectView>);
    registerClass<CtmEffectWindow>(UDocWindow::classRecord(), &createDefaultInstance<CtmEffectWindow>);
}

} // namespace lumetra
