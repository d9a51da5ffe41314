/*
 * Keeps the score window's menu items in step with the program: it turns menu actions into change
 * notices, sets check marks from the status set, and takes the items out of the menu and puts them
 * back. Actions arrive in handleMessage, which acts only while a score window is in front. The
 * menu, its first item and the hidden items live in one static record shared by the static
 * methods. Constructing a ScoreMenu clears that record, so setMenu has to come after it.
 */
#include "score/ui/ScoreMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreFilters.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// The menu with the score window's items, where they start, and the items while hidden
// (one reference each).
struct ScoreItems {
    UMenu* menu = nullptr;
    int32_t first = 0;
    std::vector<UMenuItem*> hidden;
    bool isHidden = false;

    // Gives up the references taken while hiding, without putting the items back into the menu.
    // The menu pointer and the first index stay, so callers reset those themselves.
    void forget()
    {
        for (UMenuItem* item : hidden)
            item->release();
        hidden.clear();
        isHidden = false;
    }
};

ScoreItems& scoreItems()
{
    static ScoreItems items;
    return items;
}

UMenu*& menuHandle() { return scoreItems().menu; }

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
    int16_t unit; // the status set's "Ruler" the item stands for
};
// One row ties a command name to its notice and unit: with the status set's ruler at 4, rulerPT
// gets the check mark and the other three lose theirs.
constexpr RulerAction kRulerActions[] = {
    {"rulerOFF", ScoreMenu::kRulerOff, 6},
    {"rulerPT", ScoreMenu::kRulerPoints, 4},
    {"rulerIN", ScoreMenu::kRulerInches, 0},
    {"rulerCM", ScoreMenu::kRulerCentimetres, 1},
};

// The item's check mark as the status set has it; items of other commands keep theirs.
void markItem(UMenuItem& item)
{
    // An item with a submenu gets no mark itself; the walk goes down to the items that carry
    // commands.
    if (UMenu* sub = item.getSubMenu()) {
        for (int32_t i = 0; i < sub->countItems(); ++i)
            if (UMenuItem* each = sub->getItem(i))
                markItem(*each);
        return;
    }
    auto* command = dynamic_cast<GCommand*>(item.getTarget());
    if (!command)
        return;
    const ScStatusSet& status = ScStatusSet::global();
    if (named(command->getCategory(), ScoreMenu::kRulerCategory)) {
        for (const RulerAction& ruler : kRulerActions)
            if (named(command->getName(), ruler.name))
                item.setChecked(status.ruler == ruler.unit);
    } else if (named(command->getCategory(), ScoreFilters::kCategory)) {
        if (const ScFilterDescriptor* filter = ScoreFilters::find(command->getName().text()))
            item.setChecked(ScoreFilters::isShown(*filter));
    }
}

void redrawMenuBar()
{
    if (UController* controller = UController::getController())
        if (UMenuBar* bar = controller->getMenuBar())
            bar->update();
}

} // namespace

ScoreMenu::ScoreMenu()
{
    scoreItems().forget();
    menuHandle() = nullptr;
    currentMenu() = this;
}

ScoreMenu::~ScoreMenu()
{
    // An older instance that is no longer current must leave the shared record alone, since it now
    // serves the newer one.
    if (currentMenu() == this) {
        currentMenu() = nullptr;
        // The program's menu goes with it: the items it hid go too.
        scoreItems().forget();
        scoreItems().menu = nullptr;
    }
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
    // Both message kinds take the same path: a query only learns whether the action is handled or
    // enabled, while a perform also notifies the dependents.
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
        // Asked as the menu is about to show: its marks follow the unit too.
        refreshMarks();
        if (!perform)
            return enabled_;
        changed(ruler.notice);
        // Marked a second time because the dependents may have changed the ruler unit while
        // handling the notice.
        refreshMarks();
        return true;
    }
    return false;
}

void ScoreMenu::refreshMarks()
{
    ScoreItems& items = scoreItems();
    if (!items.menu)
        return;
    // Hidden items are no longer in the menu, so they are marked in the list and come back up to
    // date.
    if (items.isHidden) {
        for (UMenuItem* item : items.hidden)
            markItem(*item);
        return;
    }
    for (int32_t i = items.first; i < items.menu->countItems(); ++i)
        if (UMenuItem* item = items.menu->getItem(i))
            markItem(*item);
}

void ScoreMenu::setMenu(UMenu* menu, int32_t first)
{
    ScoreItems& items = scoreItems();
    items.forget();
    items.menu = menu;
    items.first = first < 0 ? 0 : first;
}

UMenu* ScoreMenu::getMenu() { return menuHandle(); }

void ScoreMenu::hideScoreMenu()
{
    ScoreItems& items = scoreItems();
    if (!items.menu || items.isHidden)
        return;
    // The index stays the same because each removal moves the next item up: with first 2 and five
    // items, index 2 is removed three times. Retaining before removal keeps the item alive once
    // the menu lets go of it.
    while (items.menu->countItems() > items.first) {
        UMenuItem* item = items.menu->getItem(items.first);
        item->retain();
        items.menu->removeItem(item);
        items.hidden.push_back(item);
    }
    items.isHidden = true;
    redrawMenuBar();
}

void ScoreMenu::showScoreMenu()
{
    ScoreItems& items = scoreItems();
    if (!items.menu || !items.isHidden)
        return;
    // The menu takes over each item's reference.
    for (UMenuItem* item : items.hidden)
        items.menu->addItem(item);
    // Only emptied, not released through forget, because the references now belong to the menu.
    items.hidden.clear();
    // Cleared before refreshMarks, which would otherwise walk the emptied list instead of the
    // menu.
    items.isHidden = false;
    refreshMarks();
    redrawMenuBar();
}

bool ScoreMenu::isScoreMenuShown() { return scoreItems().menu && !scoreItems().isHidden; }

void registerScoreMenuClasses()
{
    registerClass<ScoreMenu>(CmObject::classRecord(), &createDefaultInstance<ScoreMenu>);
}

} // namespace lumetra
