#include "score/ui/ScoreMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <cstring>

namespace lumetra {

namespace {

UMenu*& menuHandle()
{
    static UMenu* menu = nullptr;
    return menu;
}

bool scoreWindowInFront()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    return front && front->isA("ScoreWindow");
}

ScoreMenu*& currentMenu()
{
    static ScoreMenu* menu = nullptr;
    return menu;
}

bool named(const CmStr& text, const char* name) { return text.text() && std::strcmp(text.text(), name) == 0; }

struct RulerAction {
    const char* name;
    ScoreMenu::Notice notice;
};
constexpr RulerAction kRulerActions[] = {
    {"rulerOFF", ScoreMenu::kRulerOff},
    {"rulerPT", ScoreMenu::kRulerPoints},
    {"rulerIN", ScoreMenu::kRulerInches},
    {"rulerCM", ScoreMenu::kRulerCentimetres},
};

void redrawMenuBar()
{
    if (UController* controller = UController::getController())
        if (UMenuBar* bar = controller->getMenuBar())
            bar->update();
}

} // namespace

ScoreMenu::ScoreMenu()
{
    menuHandle() = nullptr;
    currentMenu() = this;
}

ScoreMenu::~ScoreMenu()
{
    if (currentMenu() == this)
        currentMenu() = nullptr;
}

ScoreMenu* ScoreMenu::current() { return currentMenu(); }

bool ScoreMenu::handleMessage(FMessage* message)
{
    if (!message || !(message->isID(kActionPerform) || message->isID(kActionQuery)))
        return false;
    CmObject* object = message->getObject("Action");
    auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
    if (!action || !scoreWindowInFront())
        return false;
    const bool perform = message->isID(kActionPerform);
    if (named(action->getCategory(), kScoresCategory)) {
        if (!named(action->getName(), "Toggle Mode"))
            return false;
        if (perform)
            changed(kToggleMode);
        return true;
    }
    if (!named(action->getCategory(), kRulerCategory))
        return false;
    for (const RulerAction& ruler : kRulerActions) {
        if (!named(action->getName(), ruler.name))
            continue;
        if (!perform)
            return enabled_;
        changed(ruler.notice);
        return true;
    }
    return false;
}

void ScoreMenu::setMenu(UMenu* menu) { menuHandle() = menu; }

UMenu* ScoreMenu::getMenu() { return menuHandle(); }

void ScoreMenu::hideScoreMenu()
{
    if (UMenu* menu = menuHandle()) {
        menu->remove();
        redrawMenuBar();
    }
}

void ScoreMenu::showScoreMenu()
{
    if (UMenu* menu = menuHandle()) {
        menu->install(0);
        redrawMenuBar();
    }
}

void registerScoreMenuClasses()
{
    registerClass<ScoreMenu>(CmObject::classRecord(), &createDefaultInstance<ScoreMenu>);
}

} // namespace lumetra
