#pragma once
// The ZOV host's skin controls: the effect-type menu that lists the plug-ins fitting a
// slot kind by their folders, and the channel meter whose click toggles the mixer's meter
// hold; and the start-up hook "ZOVControls" that registers the mixer's control classes as
// skin types.

#include <cstdint>
#include <string>

#include "mixer/ui/ZOVMenuControls.h"
#include "ui/controls/UBitmapScale.h"

namespace lumetra {

class ANEffect;
class UMenu;
class UMenuItem;

class ZOVFXTypeMenu : public ZOVMenuControl {
    LUMETRA_DECLARE_CLASS(ZOVFXTypeMenu, ZOVMenuControl)
public:
    // A folder beginning with this holds at most this many entries a level.
    static constexpr int32_t kShellCap = 28;

    ZOVFXTypeMenu() = default;
    ZOVFXTypeMenu(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset, int32_t slotKind,
                  int32_t justification);

    int32_t slotKind() const { return slotKind_; }
    bool onMouseDown(const UPoint& where) override;

    // The menu of the plug-ins that fit the slot kind (the caller's reference); null
    // without a plug-in manager. Item tags are list index + 1, 0 the empty slot.
    static UMenu* buildMenu(int32_t slotKind, int32_t current);
    // Places a plug-in's item by its folder path; the new item, or null.
    static UMenuItem* insertByFolder(UMenu& menu, const char* name, const std::string& path, int32_t tag);
    static UMenuItem* insertSubMenuSorted(UMenu& menu, const char* title, UMenu* subMenu);
    static UMenuItem* insertItemSorted(UMenu& menu, const char* name, int32_t tag);

private:
    int32_t slotKind_ = 0;
};

// One item per active output, named with its side; the value is the output's number.
class ZOVMultiChannelBusMenuControl : public ZOVMenuControl {
    LUMETRA_DECLARE_CLASS(ZOVMultiChannelBusMenuControl, ZOVMenuControl)
public:
    using ZOVMenuControl::ZOVMenuControl;
    bool onMouseDown(const UPoint& where) override;
};

// An effect window's "File" button: loads and saves the effect's banks and programs.
class ZOVFileMenu : public UView {
    LUMETRA_DECLARE_CLASS(ZOVFileMenu, UView)
public:
    static constexpr int32_t kFramed = 1;
    enum Choice : int32_t { kLoadBank = 1, kSaveBank = 2, kLoadProgram = 3, kSaveProgram = 4 };

    ZOVFileMenu() = default;
    // The effect is not counted (the window outlives the menu).
    ZOVFileMenu(const URect& frame, ANEffect* effect, int32_t style);
    virtual void setFont(const UFont& font) { font_ = font; }
    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    // The menu's titles for the effect's slot kind.
    static UMenu* buildMenu(int32_t slotKind);

private:
    ANEffect* effect_ = nullptr;
    int32_t style_ = 0;
    UFont font_;
};

class ZOVMeterControl : public UBitmapScale {
    LUMETRA_DECLARE_CLASS(ZOVMeterControl, UBitmapScale)
public:
    using UBitmapScale::UBitmapScale;
    // Toggles the ZOV mixer's "Meter Hold".
    bool onMouseDown(const UPoint& where) override;
};

void registerZOVControlClasses();
// The skin control types of the mixer's controls.
void registerZOVControls();

} // namespace lumetra
