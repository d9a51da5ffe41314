#pragma once
// The option menu over a port value: before it pops up, and again after the choice, the
// value is synchronised with its port's connection, so the row it shows is the one its
// users made. Skins make it by the control class "PPortMenu".

#include <cstdint>

#include "ui/controls/UOptionMenu.h"

namespace lumetra {

class PPortMenu : public UOptionMenu {
    LUMETRA_DECLARE_CLASS(PPortMenu, UOptionMenu)
public:
    // The style skins give it.
    static constexpr uint32_t kSkinStyle = 0x40;

    PPortMenu() = default;
    PPortMenu(const URect& frame, uint32_t style, UValue* value, const char* title, int32_t inset);
    CmObject* clone() const override { return nullptr; }

    bool onMouseDown(const UPoint& where) override;
};

void registerPortMenuClasses();
// The start-up hook "PPortMenu": the control class for skins.
void registerPortMenuHooks();
bool registerPortMenuControlClass();

} // namespace lumetra
