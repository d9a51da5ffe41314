/*
 * Turns a mouse click on a preset control into a rename, the hierarchical preset menu or the plain
 * option pop-up. Values that are not a UPresetListValue, and trees without sub-lists, go to the
 * base class. The double-click query and the pop-up are virtual, so a subclass can replace both
 * without touching the decision.
 */
#include "framework/presets/UPresetOptionMenu.h"

#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "framework/presets/UPresetListValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

UPresetOptionMenu::UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value)
    : UOptionMenu(frame, style | kMenuBelow, value, "", 0)
{
}

bool UPresetOptionMenu::isDoubleClick()
{
    UController* controller = UController::getController();
    return controller && controller->isDoubleClick();
}

void UPresetOptionMenu::popUpMenu(UMenu* menu, const UPoint& screenPoint) { menu->popUp(screenPoint.x, screenPoint.y); }

bool UPresetOptionMenu::onMouseDown(const UPoint& where)
{
    UValue* value = getValue();
    if (!value || !value->isA("UPresetListValue"))
        return UOptionMenu::onMouseDown(where);
    auto* presets = static_cast<UPresetListValue*>(value);
    URect extent;
    getFrameExtent(extent);
    // The double-click query comes last, so it is asked only for a click inside on a modifiable
    // preset.
    if (extent.pointInside(where) && presets->isPresetModifiable() && isDoubleClick()) {
        presets->renamePreset();
        return true;
    }
    if (!presets->getRoot() || presets->getRoot()->getSubListCount() == 0)
        return UOptionMenu::onMouseDown(where);
    // The local origin becomes the screen position; for a control 24 high, kMenuBelow moves it 24
    // down.
    UPoint corner(0, 0);
    localToGlobal(corner);
    if (getStyle() & kMenuBelow)
        corner.y += getFrame().getHeight();
    // Kept while the menu runs: a choice may make the owner let go of the value.
    presets->retain();
    UMenu* menu = presets->createMenu();
    popUpMenu(menu, corner);
    menu->release();
    presets->release();
    return true;
}

void registerPresetOptionMenuClasses()
{
    registerClass<UPresetOptionMenu>(UOptionMenu::classRecord(), &createDefaultInstance<UPresetOptionMenu>);
}

} // namespace lumetra
