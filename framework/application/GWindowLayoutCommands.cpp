// The window manager's "Window Layout" commands reach the command manager from here: the
// window layer below knows neither actions nor commands nor the application.
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "framework/application/GApplication.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

// Lets the window layer read an action it knows only as a CmObject. For null or another class the
// answer is false and both texts stay as they were.
bool readAction(CmObject* object, CmStr& category, CmStr& name)
{
    if (!object || !object->isA("GAction"))
        return false;
    auto* action = static_cast<GAction*>(object);
    category = action->getCategory();
    name = action->getName();
    return true;
}

void registerCommands(UWindowManager* manager)
{
    GCommandManager& commands = GCommandManager::instance();
    // Paired with unregisterCommands(), which takes the same manager out again.
    commands.addCommandTarget(manager);
    GKeyTableEntry table[UWindowManager::kKeyCount];
    // Translates the window manager's key records one by one into the command manager's entries,
    // all under one category; both arrays share kKeyCount, so the indices match.
    for (int32_t i = 0; i < UWindowManager::kKeyCount; ++i) {
        const UWindowManager::KeyRecord& k = UWindowManager::kKeyTable[i];
        table[i] = {UWindowManager::kCategory, k.command, UKeyCode(int8_t(k.character), k.virtualKey, k.modifiers)};
    }
    commands.registerKeyTable(table, UWindowManager::kKeyCount);
}

void unregisterCommands(UWindowManager* manager) { GCommandManager::instance().removeCommandTarget(manager); }

// Without an application the item is left unbound.
void bindMenuItem(UMenuItem* item, const char* category, const char* command)
{
    if (GApplication* application = GApplication::instance())
        application->bindMenuItem(item, category, command);
}

} // namespace

void registerWindowLayoutCommands()
{
    // Starts from the hooks already set and replaces four of them, so any others keep their value.
    // Must run before the window manager needs these commands.
    UWindowManager::Hooks hooks = UWindowManager::getHooks();
    hooks.readAction = &readAction;
    hooks.registerCommands = &registerCommands;
    hooks.unregisterCommands = &unregisterCommands;
    hooks.bindMenuItem = &bindMenuItem;
    UWindowManager::setHooks(hooks);
}

} // namespace lumetra
