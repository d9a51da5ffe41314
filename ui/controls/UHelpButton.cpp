#include "ui/controls/UHelpButton.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

UView* makeHelpButton(const URect& rect, int32_t style, UValue*, const char* name)
{
    return new UHelpButton(rect, style, nullptr, name);
}

} // namespace

UHelpButton::UHelpButton(const URect& frame, int32_t tag, const char* title, const char* topic)
    : UTextButton(frame, 0, nullptr, title && *title ? title : tr("Help")), topic_(topic ? topic : "")
{
    setTag(tag);
}

void registerHelpButtonClasses()
{
    registerClass<UHelpButton>(UTextButton::classRecord(), &createDefaultInstance<UHelpButton>);
    UScheme::registerControlFactory(1, &makeHelpButton);
}

} // namespace lumetra
