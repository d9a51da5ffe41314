/*
 * Keeps the template builder and the control query in function-local statics, which are set up on
 * first use and so can be filled in during static initialisation. The forwarding functions test
 * the hook before each call.
 */
#include "ui/controls/USkinTemplates.h"

namespace lumetra {

namespace {

USkinTemplateBuilder& builderSlot()
{
    static USkinTemplateBuilder builder = nullptr;
    return builder;
}

} // namespace

static USkinControlQuery& querySlot()
{
    static USkinControlQuery query;
    return query;
}

void setSkinTemplateBuilder(USkinTemplateBuilder builder) { builderSlot() = builder; }

// Copies the whole struct, so both function pointers change together and a default-constructed
// query removes both.
void setSkinControlQuery(const USkinControlQuery& query) { querySlot() = query; }

bool getSkinControlClass(const UIElement* element, CmStr& out)
{
    return element && querySlot().getControlClass && querySlot().getControlClass(element, out);
}

URect getSkinControlRect(const UIElement* element)
{
    return element && querySlot().getRect ? querySlot().getRect(element) : URect();
}

UView* createSkinTemplateView(const char* templateName, UDescriptionClient* client)
{
    if (!builderSlot() || !templateName || !*templateName)
        return nullptr;
    return builderSlot()(templateName, client);
}

} // namespace lumetra
