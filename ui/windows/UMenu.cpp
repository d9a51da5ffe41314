#include "ui/windows/UMenu.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

UTranslatedString kAboutTitle{"About"};
UTranslatedString kQuitTitle{"Quit"};

// Server menu numbers; 0 means none.
int16_t nextIdentity()
{
    static int16_t next = 128;
    if (next == INT16_MAX)
        next = 128;
    return next++;
}

ui::WindowServer* server() { return ui::WindowServer::hasInstance() ? &ui::WindowServer::instance() : nullptr; }

// The server's mark character of a checked item.
constexpr uint8_t kCheckMark = 0x12;

ui::MenuItem serverItem(const UMenuItem& item)
{
    ui::MenuItem out;
    out.text = item.isSeparator() ? "-" : item.getTitle();
    const UKeyCode& key = item.getKey();
    // The server shows command keys of plain characters only.
    if (!key.virtualKey && key.character > 0 && key.modifiers == UKeyCode::kCommand)
        out.commandKey = uint8_t(key.character >= 'a' && key.character <= 'z' ? key.character - 32 : key.character);
    out.enabled = item.isEnabled() && !item.isSeparator();
    out.subMenu = item.getSubMenu() ? item.getSubMenu()->getIdentity() : 0;
    out.mark = item.isChecked() ? kCheckMark : 0;
    return out;
}

bool sendMenuMessage(UMenuItem* item, uint32_t id)
{
    CmObject* target = item->getTarget();
    if (!target)
        target = UApplication::getApplication();
    if (!target)
        return false;
    FMessage* message = new FMessage(id);
    message->setObject("MenuItem", item, 0);
    message->setInt("Tag", item->getTag());
    const bool handled = target->handleMessage(message);
    message->release();
    return handled;
}

} // namespace

// --- UMenuItem ---------------------------------------------------------------------------

UMenuItem::UMenuItem(const char* title, int32_t tag, const UKeyCode& key, CmObject* target, uint32_t flags)
    : title_(title ? title : ""), tag_(tag), key_(key), flags_(flags), target_(target)
{
}

UMenuItem::~UMenuItem()
{
    if (subMenu_)
        subMenu_->release();
}

void UMenuItem::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (menu_)
        menu_->showItem(this);
}

void UMenuItem::setChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    if (menu_)
        menu_->showItem(this);
}

void UMenuItem::setSubMenu(UMenu* menu)
{
    if (menu)
        menu->retain();
    if (subMenu_)
        subMenu_->release();
    subMenu_ = menu;
}

void UMenuItem::updateEnabled()
{
    if (subMenu_)
        subMenu_->update();
    if (isSeparator() || (flags_ & kNoUpdate) || subMenu_)
        return;
    setEnabled(sendMenuMessage(this, 1003));
}

bool UMenuItem::execute() { return sendMenuMessage(this, 1002); }

// --- UMenu -------------------------------------------------------------------------------

UMenu::UMenu(const char* title, uint32_t flags) : title_(title ? title : ""), flags_(flags) {}

UMenu::~UMenu()
{
    remove();
    for (UMenuItem* item : items_) {
        item->menu_ = nullptr;
        item->release();
    }
}

UMenuItem* UMenu::addItem(UMenuItem* item)
{
    if (!item)
        return nullptr;
    item->menu_ = this;
    items_.push_back(item);
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->append(serverItem(*item));
    return item;
}

UMenuItem* UMenu::addItem(const char* title, int32_t tag, const UKeyCode& key, CmObject* target, uint32_t flags)
{
    return addItem(new UMenuItem(title, tag, key, target, flags));
}

void UMenu::addSeparator() { addItem(UMenuItem::kSeparator, 0); }

UMenuItem* UMenu::insertItem(UMenuItem* item, int32_t number)
{
    if (!item)
        return nullptr;
    if (number < 1 || number > countItems())
        return addItem(item);
    item->menu_ = this;
    items_.insert(items_.begin() + (number - 1), item);
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->insert(serverItem(*item), int(number - 1));
    return item;
}

void UMenu::removeAllItems()
{
    std::vector<UMenuItem*> items;
    items.swap(items_);
    for (UMenuItem* item : items) {
        item->menu_ = nullptr;
        item->release();
    }
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->clear();
}

UMenuItem* UMenu::getItem(int32_t number) const
{
    return number >= 1 && number <= countItems() ? items_[size_t(number - 1)] : nullptr;
}

UMenuItem* UMenu::findItemByTag(int32_t tag) const
{
    for (UMenuItem* item : items_) {
        if (!item->isSeparator() && item->getTag() == tag)
            return item;
        if (UMenu* sub = item->getSubMenu())
            if (UMenuItem* found = sub->findItemByTag(tag))
                return found;
    }
    return nullptr;
}

UMenuItem* UMenu::findItemByKey(const UKeyCode& key) const
{
    for (UMenuItem* item : items_) {
        if (UMenu* sub = item->getSubMenu()) {
            if (UMenuItem* found = sub->findItemByKey(key))
                return found;
            continue;
        }
        const UKeyCode& k = item->getKey();
        if (!item->isSeparator() && (k.character || k.virtualKey) && k.equals(key))
            return item;
    }
    return nullptr;
}

void UMenu::update()
{
    for (UMenuItem* item : items_)
        item->updateEnabled();
}

void UMenu::install(int16_t beforeIdentity)
{
    ui::WindowServer* s = server();
    if (!s || identity_)
        return;
    // Sub-menus first, so that their items can name them.
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            sub->install(-1);
    identity_ = nextIdentity();
    ui::Menu* m = s->newMenu(identity_, title_);
    for (UMenuItem* item : items_)
        m->append(serverItem(*item));
    s->insertMenu(m, beforeIdentity);
}

void UMenu::remove()
{
    if (!identity_)
        return;
    if (ui::WindowServer* s = server()) {
        s->deleteMenu(identity_);
        if (ui::Menu* m = s->menu(identity_))
            s->disposeMenu(m);
    }
    identity_ = 0;
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            sub->remove();
}

UMenuItem* UMenu::appendSubMenu(const char* title, UMenu* menu)
{
    auto* item = new UMenuItem(title, 0);
    item->setSubMenu(menu);
    if (menu)
        menu->release();
    return addItem(item);
}

const UMenu* UMenu::findByIdentity(int16_t identity) const
{
    if (identity_ == identity)
        return this;
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            if (const UMenu* found = sub->findByIdentity(identity))
                return found;
    return nullptr;
}

UMenuItem* UMenu::popUp(int32_t left, int32_t top)
{
    ui::WindowServer* s = server();
    if (!s)
        return nullptr;
    const bool wasShown = identity_ != 0;
    if (!wasShown)
        install(-1);
    ui::Menu* m = s->menu(identity_);
    const int32_t choice = m ? s->popUpMenuSelect(m, top, left, 0) : 0;
    UMenuItem* chosen = nullptr;
    if (const UMenu* menu = findByIdentity(int16_t(uint32_t(choice) >> 16))) {
        const int32_t number = choice & 0xFFFF;
        chosen = menu->getItem(number);
    }
    // Kept while it executes: the target may release the menu.
    retain();
    if (!wasShown)
        remove();
    if (chosen && !chosen->isSeparator() && chosen->isEnabled())
        chosen->execute();
    else
        chosen = nullptr;
    release();
    return chosen;
}

void UMenu::showItem(const UMenuItem* item)
{
    if (!identity_)
        return;
    ui::WindowServer* s = server();
    ui::Menu* m = s ? s->menu(identity_) : nullptr;
    if (!m)
        return;
    auto at = std::find(items_.begin(), items_.end(), item);
    if (at == items_.end())
        return;
    if (ui::MenuItem* shown = m->item(int(at - items_.begin()) + 1))
        *shown = serverItem(*item);
    s->drawMenuBar();
}

// --- UMenuBar ----------------------------------------------------------------------------

UMenuBar::UMenuBar() : applicationMenu_(new UMenu(UController::getAppName(), UMenu::kNeverDisabled))
{
    applicationMenu_->addItem(kAboutTitle.getText(), 16);
    applicationMenu_->addSeparator();
    applicationMenu_->addItem(kQuitTitle.getText(), 7, UKeyCode('q', 0, UKeyCode::kCommand));
}

UMenuBar::~UMenuBar()
{
    if (UController* controller = UController::getController())
        controller->forgetMenuBar(this);
    remove();
    applicationMenu_->release();
    for (UMenu* menu : menus_)
        menu->release();
    if (fixedMenu_)
        fixedMenu_->release();
}

void UMenuBar::addMenu(UMenu* menu)
{
    if (!menu)
        return;
    menus_.push_back(menu);
    if (installed_)
        menu->install(0);
}

UMenu* UMenuBar::getMenu(int32_t index) const
{
    return index >= 0 && index < countMenus() ? menus_[size_t(index)] : nullptr;
}

std::vector<UMenu*> UMenuBar::allMenus() const
{
    std::vector<UMenu*> all{applicationMenu_};
    all.insert(all.end(), menus_.begin(), menus_.end());
    if (fixedMenu_)
        all.push_back(fixedMenu_);
    return all;
}

UMenu* UMenuBar::findMenuByIdentity(int16_t identity) const
{
    if (!identity)
        return nullptr;
    for (UMenu* menu : allMenus()) {
        if (menu->getIdentity() == identity)
            return menu;
        for (int32_t i = 1; i <= menu->countItems(); ++i)
            if (UMenu* sub = menu->getItem(i)->getSubMenu())
                if (sub->getIdentity() == identity)
                    return sub;
    }
    return nullptr;
}

void UMenuBar::addFixedMenu(UMenu* menu)
{
    if (fixedMenu_) {
        fixedMenu_->remove();
        fixedMenu_->release();
    }
    fixedMenu_ = menu;
    if (installed_ && menu)
        menu->install(0);
}

UMenuItem* UMenuBar::findItemByTag(int32_t tag) const
{
    for (UMenu* menu : allMenus())
        if (UMenuItem* item = menu->findItemByTag(tag))
            return item;
    return nullptr;
}

void UMenuBar::install()
{
    if (installed_)
        return;
    installed_ = true;
    for (UMenu* menu : allMenus())
        menu->install(0);
    if (ui::WindowServer* s = server())
        s->drawMenuBar();
}

void UMenuBar::remove()
{
    if (!installed_)
        return;
    installed_ = false;
    for (UMenu* menu : allMenus())
        menu->remove();
}

void UMenuBar::update()
{
    flags_ &= ~kUpdatePending;
    for (UMenu* menu : allMenus())
        menu->update();
}

bool UMenuBar::handleKey(const UKeyCode& key)
{
    if (blocked_)
        return false;
    for (UMenu* menu : allMenus()) {
        UMenuItem* item = menu->findItemByKey(key);
        if (!item)
            continue;
        item->updateEnabled();
        if (!item->isEnabled())
            return false;
        item->execute();
        return true;
    }
    return false;
}

bool UMenuBar::handleMenuSelect(int16_t identity, int32_t number)
{
    if (blocked_)
        return false;
    if (UController* controller = UController::getController())
        if (controller->handleEditMenuItem(identity, number))
            return true;
    UMenu* menu = findMenuByIdentity(identity);
    UMenuItem* item = menu ? menu->getItem(number) : nullptr;
    if (!item || item->isSeparator() || !item->isEnabled())
        return false;
    item->execute();
    return true;
}

} // namespace lumetra
