/*
 * Ties the editor framework into the class registry and the context menus. One table lists the
 * registration functions and names the application framework's table as its dependency; running it
 * performs them. Two of the functions are defined here: one hands the context menus their
 * callbacks, the other registers the tool button classes.
 */
#include "framework/editors/EditorsRegistration.h"

#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/application/ApplicationRegistration.h"
#include "framework/application/GApplication.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/GView.h"
#include "ui/windows/UContextMenu.h"

namespace lumetra {

namespace {

// True only for a GAction whose perform() gives more than 0, so a null object, another class, or
// an answer of 0 or -1 all count as not performed.
bool performContextAction(CmObject* action)
{
    return action && action->isA("GAction") && static_cast<GAction*>(action)->perform() > 0;
}

// A context menu's command item: the command's key shown, the command executed.
UMenuItem* appendContextCommand(UMenu* menu, const char* category, const char* name, const char* title)
{
    GApplication* application = GApplication::instance();
    // Without an application there is nothing to look the command up in, so no item is added and
    // the result is null.
    return application ? application->appendCommandItem(menu, category, name, title, -1) : nullptr;
}

void registerContextMenuActions()
{
    UContextMenu::setActionPerformer(&performContextAction);
    UContextMenu::setCommandAppender(&appendContextCommand);
}

void registerToolButtonClasses()
{
    registerClass<GToolButton>(UIconSwitch::classRecord(), &createDefaultInstance<GToolButton>);
    // This class and the next name GToolButton's record as their parent, so they follow its
    // registration.
    registerClass<GOptionToolButton>(GToolButton::classRecord(), &createDefaultInstance<GOptionToolButton>);
    registerClass<GMultiToolButton>(GToolButton::classRecord(), &createDefaultInstance<GMultiToolButton>);
    registerClass<GToolGroup>(URadioGroup::classRecord(), &createDefaultInstance<GToolGroup>);
    registerClass<GToolPopup>(UPopupWindow::classRecord(), &createDefaultInstance<GToolPopup>);
}

} // namespace

RegistrationTable& editorsRegistrationTable()
{
    // A local static, so the table is built on the first call and every later call returns the
    // same one.
    static RegistrationTable table("framework_editors", {&applicationFrameworkRegistrationTable()},
                                   {
                                       &registerModelViewClasses,
                                       &registerContextMenuActions,
                                       &registerSizeManipulator,
                                       &registerEditControllerClasses,
                                       &registerToolButtonClasses,
                                   });
    return table;
}

void registerEditors() { editorsRegistrationTable().run(); }

} // namespace lumetra
