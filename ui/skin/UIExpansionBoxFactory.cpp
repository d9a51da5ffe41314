// The skin's control class "ExpansionBox": a plus/minus box over the client's value of the
// element's name.
#include "ui/skin/SkinRegistration.h"

#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UExpandableView.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {

UView* createExpansionBox(UIControlElement* element, UDescriptionClient* client)
{
    if (!element)
        return nullptr;
    UValue* value = client ? client->getValue(element->getName().text()) : nullptr;
    int32_t style = UExpansionBox::kOpaque;
    const CmStr look = getSkinAttribute(element, "boxStyle");
    if (!look.isEmpty()) {
        if (look.find("transparent") >= 0)
            style = UExpansionBox::kTransparent;
        if (look.find("plus") >= 0)
            style |= UExpansionBox::kAlwaysPlus;
        else if (look.find("minus") >= 0)
            style |= UExpansionBox::kAlwaysMinus;
    }
    auto* box = new UExpansionBox(getSkinViewRect(element), value, style);
    if (element->attributes) {
        UColor color;
        // A transparent box has no fill; its sign still takes the pen colour.
        if (!(style & UExpansionBox::kTransparent) && getSkinColorAttribute(*element->attributes, "backCol", color))
            box->setBackgroundColor(color);
        if (getSkinColorAttribute(*element->attributes, "penCol", color))
            box->setPenColor(color);
    }
    return box;
}

} // namespace

void registerExpansionBoxControlClass() { UIWizard::registerControlClass("ExpansionBox", &createExpansionBox); }

} // namespace lumetra
