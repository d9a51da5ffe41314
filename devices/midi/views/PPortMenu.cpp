/*
 * Makes a port menu for a skin element and wraps its mouse handling in portMenuMouseDown. An
 * element whose name the client answers with no value gets no menu at all.
 */
#include "devices/midi/views/PPortMenu.h"

#include "devices/ui/PPortValue.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {
UView* makePortMenu(UIControlElement* element, UDescriptionClient* client)
{
    if (!element || !client)
        return nullptr;
    UValue* value = client->getValue(element->getName().text());
    if (!value)
        return nullptr;
    auto* menu = new PPortMenu(getSkinViewRect(element), PPortMenu::kSkinStyle, value, element->title.text(), 0);
    menu->setToolTip(element->tip.text());
    return menu;
}
} // namespace

PPortMenu::PPortMenu(const URect& frame, uint32_t style, UValue* value, const char* title, int32_t inset)
    : UOptionMenu(frame, style, value, title, inset)
{
}

bool PPortMenu::onMouseDown(const UPoint& where)
{
    // The base class's own mouse handling is passed in as a callback, so portMenuMouseDown decides
    // when it runs. The callback holds a reference to where and must not be kept after this call.
    return portMenuMouseDown(getValue(), [this, &where] { return UOptionMenu::onMouseDown(where); });
}

bool registerPortMenuControlClass()
{
    UIWizard::registerControlClass("PPortMenu", &makePortMenu);
    return true;
}

void registerPortMenuClasses()
{
    registerClass<PPortMenu>(UOptionMenu::classRecord(), &createDefaultInstance<PPortMenu>);
}

// The static hook is constructed on the first call; later calls add nothing.
void registerPortMenuHooks() { static FInitializer hook(&registerPortMenuControlClass, "PPortMenu"); }

} // namespace lumetra
