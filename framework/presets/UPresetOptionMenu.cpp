#include "framework/presets/UPresetOptionMenu.h"

#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "framework/presets/UPresetListValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

UPresetOptionMenu::UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value)
    : UControl(frame, nullptr, value), style_(style | kMenuBelow)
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
        return UControl::onMouseDown(where);
    auto* presets = static_cast<UPresetListValue*>(value);
    URect extent;
    getFrameExtent(extent);
    if (extent.pointInside(where) && presets->isPresetModifiable() && isDoubleClick()) {
        presets->renamePreset();
        return true;
    }
    if (!presets->getRoot())
        return UControl::onMouseDown(where);
    UPoint corner(0, 0);
    localToGlobal(corner);
    if (style_ & kMenuBelow)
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
    registerClass<UPresetOptionMenu>(UControl::classRecord(), &createDefaultInstance<UPresetOptionMenu>);
}

} // namespace lumetra
