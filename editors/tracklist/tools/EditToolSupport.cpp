/*
 * Matches held modifier keys against entries in the global pool, turns pointer positions into
 * rectangles for object searches, and sends one-object actions. The start-up functions of the
 * tools file their default keys through addModifierDefault(); during a gesture the tools ask
 * isVariantActive(), which reads the keys at the moment of the call.
 */
#include "editors/tracklist/tools/EditToolSupport.h"

#include <algorithm>
#include <string_view>

#include "framework/GAction.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GViewer.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/windows/UController.h"

namespace lumetra::edittools {

uint32_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

void addModifierDefault(const char* group, const char* entry, int32_t bits)
{
    GEditModifierPool& pool = GEditModifierPool::getGlobal();
    GEditModifiers* modifiers = pool.findGroup(group);
    if (!modifiers) {
        modifiers = new GEditModifiers(group);
        pool.addGroup(modifiers);
    }
    // A nameless entry is skipped, because a string_view must not be built from null.
    for (int32_t i = 0; i < modifiers->getCount(); ++i)
        if (modifiers->getEntryName(i) && std::string_view(modifiers->getEntryName(i)) == entry)
            return;
    modifiers->addEntry(entry, bits);
}

bool isVariantActive(const char* group, const char* entry)
{
    const GEditModifiers* modifiers = GEditModifierPool::getGlobal().findGroup(group);
    const uint32_t held = currentModifiers();
    // Without the test for zero, an entry with no keys assigned would count as active whenever
    // nothing is held.
    return modifiers && held != 0 && held == uint32_t(modifiers->getEntry(entry));
}

UPoint clipTo(const UPoint& point, const URect& area)
{
    // std::clamp needs its low bound not above its high one; for an inverted area the max makes
    // both equal to left or top.
    return UPoint(std::clamp(point.x, area.left, std::max(area.left, area.right)),
                  std::clamp(point.y, area.top, std::max(area.top, area.bottom)));
}

URect spanOf(const UPoint& a, const UPoint& b)
{
    // From (10, 5) to (4, 5) this gives (4, 5, 11, 6): seven pixels wide and one high.
    return URect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
}

int32_t sendObjectAction(GViewer* view, const char* name, CmObject* object)
{
    auto* action = new GAction("Edit", name);
    action->addAttribute("Object", object, false);
    const int32_t answer = sendActionToView(view, action);
    action->release();
    return answer;
}

} // namespace lumetra::edittools
