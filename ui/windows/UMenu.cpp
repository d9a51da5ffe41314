/*
 * Keeps a tree of menu entries, menus and a menu bar in memory and mirrors it into the window
 * server while it is shown. A menu's identity is 0 until install() makes its server copy; from
 * then on adding, removing or changing entries also edits that copy, and remove() drops it. Keys
 * and server choices are searched down the tree to an entry, which sends a message to its target,
 * or to the application without one. The update pass walks the same tree, asks each target whether
 * its entry is available and carries a sub-menu's state up to the entry that opens it. Containers
 * own one reference to what they hold, while the links back to menu and parent entry are plain
 * pointers.
 */
#include "ui/windows/UMenu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "foundation/containers/CmBitSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UBitmap.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

UTranslatedString kAboutTitle{"About"};
UTranslatedString kQuitTitle{"Quit"};

// The menu IDs in use, by ID - kFirstMenuID.
CmBitSet& menuIDs()
{
    // Allocated once and not destroyed at exit, so a menu destroyed late in shutdown can still
    // give its ID back.
    static CmBitSet* ids = new CmBitSet(UMenu::kMenuIDGrowth);
    return *ids;
}

// Null when no window server runs. Callers then skip the server half of their work, so menus can
// be built, searched and executed without a display.
ui::WindowServer* server() { return ui::WindowServer::hasInstance() ? &ui::WindowServer::instance() : nullptr; }

// The server's mark character of a checked item.
constexpr uint8_t kCheckMark = 0x12;

// The menus the server shows, by identity (the painter finds the entries it draws here).
std::map<int16_t, UMenu*>& shownMenus()
{
    // Holds plain pointers: install() enters a menu and remove(), which the destructor calls too,
    // takes it out, so no entry outlives its menu. Like the ID set, the map is not destroyed at
    // exit.
    static auto* menus = new std::map<int16_t, UMenu*>;
    return *menus;
}

// Translates an entry into the server's form. The result is a snapshot, so a later change to the
// entry shows only when showItem() builds a new one.
ui::MenuItem serverItem(const UMenuItem& item)
{
    ui::MenuItem out;
    out.text = item.isSeparator() ? "-" : item.getTitle();
    const UKeyCode& key = item.getKey();
    // A character is the item's command; a named key without one shows its glyph, or only
    // the modifiers when it has none.
    if (!key.virtualKey || key.character) {
        // The server gets the key in upper case: 'q' becomes 'Q'. An entry with neither character
        // nor named key also comes this way and keeps the default command key.
        if (key.character > 0)
            out.commandKey = uint8_t(std::toupper(uint8_t(key.character)));
    } else {
        out.glyph = UMenuItem::getMenuGlyph(key.virtualKey);
        // The glyph doubles as the command key, so the test below also produces key text for a
        // named key. With glyph 0 there is no key text, though the modifiers are still passed on.
        out.commandKey = out.glyph;
    }
    out.modifiers = UMenuItem::getMenuModifiers(key.modifiers);
    if (out.commandKey)
        out.keyText = key.getText(true);
    // A separator goes out disabled whatever its own enabled flag says.
    out.enabled = item.isEnabled() && !item.isSeparator();
    // Reads the sub-menu's identity as it is now, which is 0 until the sub-menu is installed.
    // Sub-menus must therefore be installed before the entries that open them are translated.
    out.subMenu = item.getSubMenu() ? item.getSubMenu()->getIdentity() : 0;
    out.mark = item.isChecked() ? kCheckMark : 0;
    return out;
}

// The target's answer to the menu message: the value it set, else 1 when it handled the
// message and 0 when not (or when there is no one to ask).
int32_t sendMenuMessage(UMenuItem* item, uint32_t id)
{
    CmObject* target = item->getTarget();
    if (!target)
        target = UApplication::getApplication();
    if (!target)
        return 0;
    // The message starts with one reference, owned here and given up after the answer is in hand.
    FMessage* message = new FMessage(id);
    message->setObject("MenuItem", item, 0);
    message->setInt("Tag", item->getTag());
    const int32_t answer = offerMessage(target, message);
    message->release();
    return answer;
}

} // namespace

// --- UMenuItem ---------------------------------------------------------------------------

UMenuItem::UMenuItem(const char* title, int32_t tag, const UKeyCode& key, CmObject* target, uint32_t flags)
    : title_(limitTitle(title)), tag_(tag), key_(key), flags_(flags), target_(target)
{
}

std::string UMenuItem::limitTitle(const char* title)
{
    // Null gives an empty title, which the constructor accepts; setTitle() filters null out before
    // it gets here.
    if (!title)
        return std::string();
    const size_t length = std::strlen(title);
    // A title of exactly 100 characters stays whole. One of 101 is cut to 96 plus three dots, 99
    // in all, so the result never exceeds the limit.
    if (length <= kMaxTitle)
        return std::string(title, length);
    return std::string(title, kCutTitle) + "...";
}

void UMenuItem::setTitle(const char* title)
{
    if (!title)
        return;
    title_ = limitTitle(title);
    if (menu_)
        menu_->showItem(this);
}

bool UMenuItem::keyMatches(const UKeyCode& entry, const UKeyCode& key)
{
    // An entry with a named key and no character is never chosen by a key.
    if (!entry.character)
        return false;
    // Only the character ignores case. An entry with 'q' and Command takes 'Q' with Command, but
    // not when Shift is held as well, because the modifiers must be equal.
    return std::tolower(uint8_t(entry.character)) == std::tolower(uint8_t(key.character)) &&
           entry.virtualKey == key.virtualKey && entry.modifiers == key.modifiers;
}

void UMenuItem::setKey(const UKeyCode& key)
{
    key_ = key;
    if (menu_)
        menu_->showItem(this);
}

uint8_t UMenuItem::getMenuGlyph(uint8_t namedKey)
{
    static constexpr struct {
        uint8_t key, glyph;
    } kGlyphs[] = {
        {UKeyCode::kTab, ui::kMenuTabRightGlyph},     {UKeyCode::kEnter, ui::kMenuEnterGlyph},
        {UKeyCode::kSpace, ui::kMenuSpaceGlyph},      {UKeyCode::kDelete, ui::kMenuDeleteRightGlyph},
        {UKeyCode::kReturn, ui::kMenuReturnGlyph},    {UKeyCode::kEscape, ui::kMenuEscapeGlyph},
        {UKeyCode::kClear, ui::kMenuClearGlyph}, {UKeyCode::kPageUp, ui::kMenuPageUpGlyph},
        {UKeyCode::kLeft, ui::kMenuLeftArrowGlyph},   {UKeyCode::kRight, ui::kMenuRightArrowGlyph},
        {UKeyCode::kHelp, ui::kMenuHelpGlyph},        {UKeyCode::kUp, ui::kMenuUpArrowGlyph},
        {UKeyCode::kDown, ui::kMenuDownArrowGlyph},   {UKeyCode::kPageDown, ui::kMenuPageDownGlyph},
    };
    // The twelve function keys are computed rather than listed, which relies on key codes and
    // glyphs both running in sequence: kF1 + 2 gives kMenuF1Glyph + 2.
    if (namedKey >= UKeyCode::kF1 && namedKey < UKeyCode::kF1 + 12)
        return uint8_t(ui::kMenuF1Glyph + (namedKey - UKeyCode::kF1));
    for (const auto& g : kGlyphs)
        if (g.key == namedKey)
            return g.glyph;
    return 0;
}

uint8_t UMenuItem::getMenuModifiers(uint8_t modifiers)
{
    // The server's set marks the absence of Command, not its presence, so a key without modifiers
    // yields kMenuNoCommandModifier and Command alone yields kMenuNoModifiers.
    uint8_t out = (modifiers & UKeyCode::kCommand) ? ui::kMenuNoModifiers : ui::kMenuNoCommandModifier;
    if (modifiers & UKeyCode::kShift)
        out |= ui::kMenuShiftModifier;
    if (modifiers & UKeyCode::kOption)
        out |= ui::kMenuOptionModifier;
    if (modifiers & UKeyCode::kControl)
        out |= ui::kMenuControlModifier;
    return out;
}

void UMenuItem::setIcon(UBitmap* icon)
{
    if (icon == icon_)
        return;
    // The new icon is retained before the old one is released, so it survives even if the old one
    // held the last reference to it.
    if (icon)
        icon->retain();
    if (icon_)
        icon_->release();
    icon_ = icon;
    if (menu_)
        menu_->showItem(this);
}

UMenuItem::~UMenuItem()
{
    if (icon_)
        icon_->release();
    if (subMenu_)
        subMenu_->release();
}

void UMenuItem::setEnabled(bool enabled)
{
    // An unchanged state returns early, which spares the redraw of the menu bar that showItem()
    // does. The update pass calls this for many entries whose state stays the same.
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
    if (menu) {
        // The entry takes a reference of its own and the caller keeps the one it had;
        // appendSubMenu() gives the caller's up.
        menu->retain();
        menu->parentItem_ = this;
    }
    if (subMenu_) {
        if (subMenu_->parentItem_ == this)
            subMenu_->parentItem_ = nullptr;
        subMenu_->release();
    }
    subMenu_ = menu;
}

bool UMenuItem::update()
{
    // A target takes precedence: an entry that has both a target and a sub-menu asks the target,
    // and the sub-menu's entries are not updated through it.
    if (!target_ && subMenu_)
        return subMenu_->updateItems();
    // Only 1 enables: a command that is not available answers -1, and handling the
    // question says nothing by itself.
    return sendMenuMessage(this, UController::kMenuEnableMessage) == 1;
}

void UMenuItem::updateEnabled()
{
    if (isSeparator() || (flags_ & kNoUpdate))
        return;
    // For an entry without target that opens a sub-menu, this call recurses into updateItems(),
    // whose setEnabled() already reaches back to this entry through parentItem_.
    if (update())
        setEnabled(true);
    else if (!subMenu_) // the sub-menu's own pass has set it
        setEnabled(false);
}

bool UMenuItem::execute()
{
    // The title of the bar menu that holds the entry flashes first.
    const UMenu* top = menu_;
    // Climbs from menu to opening entry to the menu holding that entry, and stops at a menu that
    // no entry in a menu opens. An entry two levels down thus flashes the title of its bar menu.
    while (top && top->parentItem_ && top->parentItem_->menu_)
        top = top->parentItem_->menu_;
    // Menus used as pop-ups and bars that are not installed have no title to flash, so they skip
    // the 100 ms wait too.
    if (top && top->inBar_ && top->identity_)
        if (ui::WindowServer* s = server()) {
            s->hiliteMenu(top->identity_);
            UController::delayMilliseconds(100);
            s->hiliteMenu(0);
        }
    // Any answer but 0 counts as done here, -1 included, whereas update() accepts only 1.
    return sendMenuMessage(this, UController::kMenuCommandMessage) != 0;
}

// --- UMenu -------------------------------------------------------------------------------

UMenu::UMenu(const char* title, uint32_t flags)
    : title_(title ? title : ""), flags_((flags & ~kKeepState) | kEnabled), menuID_(int16_t(takeMenuID()))
{
}

UMenu::~UMenu()
{
    // The application drops the menu from the lists that hold it.
    if (UApplication* application = UApplication::getApplication())
        application->unregisterWindowFactory(this);
    // Must come before the entries are released: remove() walks them to take the sub-menus' server
    // copies down.
    remove();
    for (UMenuItem* item : items_) {
        // Someone else may still hold the entry. Without this its setters would call showItem() on
        // a destroyed menu.
        item->menu_ = nullptr;
        item->release();
    }
    // Freed last, since the ID is also the server's number for the menu. Freed before remove(), it
    // could go to a new menu while the old copy still stood under it.
    freeMenuID(menuID_);
}

int32_t UMenu::takeMenuID()
{
    // Finds the lowest clear bit a word at a time, skipping full words. With bits 0 to 2 taken the
    // first word is 0x7, the search stops at bit 3 and the ID is 13. The value of bit stays at
    // size when no clear bit is found.
    CmBitSet& ids = menuIDs();
    const uint32_t* words = ids.getWords();
    const int32_t size = ids.getSize();
    int32_t bit = size;
    for (int32_t w = 0; w < ids.getWordCount() && bit == size; ++w)
        if (words[w] != 0xFFFFFFFFu)
            for (int32_t b = 0; b < 32; ++b)
                if (!(words[w] & (1u << b))) {
                    // The last word may reach past the end of the set. A clear bit found out there
                    // is capped to size, which means full.
                    bit = std::min(size, w * 32 + b);
                    break;
                }
    // IDs are 16-bit: when none is left the menu gets none.
    if (bit + kFirstMenuID > INT16_MAX)
        return 0;
    // A full set grows by 256 and the first new bit is taken: with bits 0 to 255 in use the next
    // ID is 266. The range test above comes first, so a refused request neither grows the set nor
    // marks a bit.
    if (bit == size)
        ids.resize(size + kMenuIDGrowth);
    ids.set(bit);
    return bit + kFirstMenuID;
}

void UMenu::freeMenuID(int32_t id)
{
    // The inverse of takeMenuID(): ID 13 clears bit 3. The 0 of a menu that got no ID falls below
    // the first ID and is ignored.
    if (id >= kFirstMenuID)
        menuIDs().clear(id - kFirstMenuID);
}

bool UMenu::setEnabled(bool enabled)
{
    // The refusal leaves the flags and the opening entry as they were, so even an empty menu of
    // this kind stays enabled through the update pass.
    if (!enabled && (flags_ & kNeverDisabled))
        return false;
    flags_ = enabled ? flags_ | kEnabled : flags_ & ~kEnabled;
    if (parentItem_)
        parentItem_->setEnabled(enabled);
    return true;
}

void UMenu::setBlocked(bool blocked) { flags_ = blocked ? flags_ | kBlocked : flags_ & ~kBlocked; }

bool UMenu::updateItems()
{
    if (flags_ & kBlocked)
        return false;
    if (flags_ & kKeepState)
        return isEnabled();
    // Entries go first, each pulling its own sub-menu's pass along. Their states do not decide the
    // menu's: outside the bar a menu whose entries are all disabled is still enabled, and a bar
    // menu's flag is left alone.
    for (UMenuItem* item : items_)
        item->updateEnabled();
    if (!inBar_)
        setEnabled(!items_.empty());
    return isEnabled();
}

bool UMenu::handleKey(const UKeyCode& key)
{
    UMenuItem* item = findItemByKey(key);
    if (!item)
        return false;
    // The entry's answer is ignored: a matching key counts as used even if the target declines, so
    // the bar tries no further menu.
    item->execute();
    return true;
}

void UMenu::installSubMenuOf(UMenuItem& item)
{
    // An entry added to a shown menu names its sub-menu's server copy, which must exist.
    if (UMenu* sub = item.getSubMenu(); sub && identity_ && !sub->identity_)
        sub->install(-1);
}

UMenuItem* UMenu::addItem(UMenuItem* item)
{
    if (!item)
        return nullptr;
    item->menu_ = this;
    items_.push_back(item);
    // Must precede serverItem() below, which copies the sub-menu's identity; in the other order
    // the server's entry would name no sub-menu.
    installSubMenuOf(*item);
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->append(serverItem(*item));
    return item;
}

void UMenu::setTitle(const char* title)
{
    if (!title)
        return;
    title_ = title;
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->setTitle(title_);
}

UMenuItem* UMenu::addItem(const char* title, int32_t tag, const UKeyCode& key, CmObject* target, uint32_t flags)
{
    return addItem(new UMenuItem(title, tag, key, target, flags));
}

UMenuItem* UMenu::appendItem(const char* title, int32_t tag, CmObject* target, UBitmap* icon)
{
    if (!title)
        return nullptr;
    auto* item = new UMenuItem(title, tag, UKeyCode(), target);
    item->setIcon(icon);
    return addItem(item);
}

void UMenu::addSeparator() { addItem(UMenuItem::kSeparator, 0); }

UMenuItem* UMenu::insertItem(UMenuItem* item, int32_t number)
{
    if (!item)
        return nullptr;
    // A number equal to the count still inserts, placing the item before the present last one;
    // only count + 1 and beyond, or 0 and below, append.
    if (number < 1 || number > countItems())
        return addItem(item);
    item->menu_ = this;
    // Number 2 inserts at begin() + 1, so the former second entry becomes the third, and the
    // server is given position 1.
    items_.insert(items_.begin() + (number - 1), item);
    installSubMenuOf(*item);
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->insert(serverItem(*item), int(number - 1));
    return item;
}

bool UMenu::removeItem(UMenuItem* item)
{
    auto at = std::find(items_.begin(), items_.end(), item);
    if (!item || at == items_.end())
        return false;
    // Worked out before erase(), which invalidates the iterator. The server numbers entries from
    // 1, hence the + 1.
    const int number = int(at - items_.begin()) + 1;
    items_.erase(at);
    if (identity_)
        if (ui::WindowServer* s = server())
            if (ui::Menu* m = s->menu(identity_))
                m->remove(number);
    item->menu_ = nullptr;
    // Drops the menu's reference, which may be the last, so a caller that wants to use the entry
    // afterwards must retain it beforehand.
    item->release();
    return true;
}

bool UMenu::executeSelection(int16_t identity, int32_t number)
{
    // The second test keeps identity 0 from matching, as every menu that is not shown has identity
    // 0.
    if (identity == identity_ && identity_) {
        UMenuItem* item = getItemByNumber(number);
        if (!item || item->isSeparator())
            return false;
        // Returns right after this without touching the entries again, since the target may have
        // changed or released the menu.
        item->execute();
        return true;
    }
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            if (sub->executeSelection(identity, number))
                return true;
    return false;
}

void UMenu::removeAllItems()
{
    std::vector<UMenuItem*> items;
    // The menu is emptied before anything is released, so the loop runs over a list that no side
    // effect of a release can alter.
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

UMenu* UMenu::findShownMenu(int16_t identity)
{
    auto at = shownMenus().find(identity);
    return at == shownMenus().end() ? nullptr : at->second;
}

UMenuItem* UMenu::getItem(int32_t index) const
{
    return index >= 0 && index < countItems() ? items_[size_t(index)] : nullptr;
}

UMenuItem* UMenu::findItemByTag(int32_t tag) const
{
    for (UMenuItem* item : items_) {
        // Separators are passed over because addSeparator() gives them tag 0, which a search for 0
        // would otherwise find. An entry is tested before its own sub-menu, so the outer one wins
        // when tags repeat.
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
        // An entry that opens a sub-menu only leads the search inward; a key of its own is never
        // matched.
        if (UMenu* sub = item->getSubMenu()) {
            if (UMenuItem* found = sub->findItemByKey(key))
                return found;
            continue;
        }
        if (!item->isSeparator() && UMenuItem::keyMatches(item->getKey(), key))
            return item;
    }
    return nullptr;
}

void UMenu::install(int16_t beforeIdentity)
{
    ui::WindowServer* s = server();
    // Calling this on a shown menu does nothing, so callers need not check first. In this code
    // sub-menus and pop-ups pass -1 as the position, and bar menus 0.
    if (!s || identity_)
        return;
    // Sub-menus first, so that their items can name them.
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            sub->install(-1);
    // A menu without an ID cannot be shown, since 0 as identity means not shown.
    if (!menuID_)
        return;
    identity_ = menuID_;
    shownMenus()[identity_] = this;
    ui::Menu* m = s->newMenu(identity_, title_);
    for (UMenuItem* item : items_)
        m->append(serverItem(*item));
    s->insertMenu(m, beforeIdentity);
}

void UMenu::remove()
{
    if (!identity_)
        return;
    shownMenus().erase(identity_);
    if (ui::WindowServer* s = server()) {
        // Two steps: the menu leaves the server's list, then its copy is looked up and disposed
        // of. Both need the number, so identity_ is cleared only afterwards.
        s->deleteMenu(identity_);
        if (ui::Menu* m = s->menu(identity_))
            s->disposeMenu(m);
    }
    identity_ = 0;
    for (UMenuItem* item : items_)
        if (UMenu* sub = item->getSubMenu())
            sub->remove();
}

CmObject* UMenu::clone() const
{
    // Bar menus are refused even while the bar is not installed.
    if (identity_ != 0 || inBar_)
        return nullptr;
    auto* copy = new UMenu(title_.c_str());
    // Copied directly because the constructor would drop kKeepState and force kEnabled.
    copy->flags_ = flags_;
    for (const UMenuItem* item : items_) {
        UMenuItem* entry = nullptr;
        if (UMenu* sub = item->getSubMenu()) {
            auto* subCopy = static_cast<UMenu*>(sub->clone());
            if (!subCopy) {
                // Gives up the half-built copy together with the entries and sub-menus already
                // placed in it.
                copy->release();
                return nullptr;
            }
            entry = copy->appendSubMenu(item->getTitle().c_str(), subCopy);
        } else {
            entry = copy->addItem(item->getTitle().c_str(), item->getTag(), item->getKey(), item->getTarget(),
                                  item->getFlags());
            // The icon is shared, not copied; each entry holds its own reference to the bitmap.
            entry->setIcon(item->getIcon());
        }
        entry->setEnabled(item->isEnabled());
        entry->setChecked(item->isChecked());
    }
    return copy;
}

UMenuItem* UMenu::appendSubMenu(const char* title, UMenu* menu)
{
    auto* item = new UMenuItem(title, 0);
    item->setSubMenu(menu);
    // setSubMenu() has taken its own reference, so giving up the caller's leaves the entry as the
    // holder.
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
    // A menu that is already shown stays shown afterwards; otherwise the server copy lasts only
    // for this call.
    const bool wasShown = identity_ != 0;
    if (!wasShown)
        install(-1);
    ui::Menu* m = s->menu(identity_);
    const int32_t choice = m ? s->popUpMenuSelect(m, top, left, 0) : 0;
    UMenuItem* chosen = nullptr;
    // The choice packs the menu's identity into the upper 16 bits and the entry number into the
    // lower: 0x000D0002 is entry 2 of menu 13. A choice of 0 has number 0, which getItemByNumber()
    // turns into null.
    if (const UMenu* menu = findByIdentity(int16_t(uint32_t(choice) >> 16))) {
        const int32_t number = choice & 0xFFFF;
        chosen = menu->getItemByNumber(number);
    }
    // Kept while it executes: the target may release the menu.
    retain();
    // Here the server copy is gone before the entry executes; the other popUp() removes it after.
    if (!wasShown)
        remove();
    if (chosen && !chosen->isSeparator() && chosen->isEnabled())
        chosen->execute();
    else
        chosen = nullptr;
    release();
    return chosen;
}

UPoint UMenu::placePopUp(const UPoint& where, const URect& screen, int32_t height)
{
    URect room = screen;
    // On a screen from 0 to 768 a menu 200 high lowers the limit by 206 to 562, so a point at y
    // 700 moves up to 562. A menu 800 high does not fit and uses 72, giving 696. The std::max
    // calls below keep std::clamp's upper bound from dropping under its lower one when the rect is
    // too small.
    room.bottom -= height + 6 < screen.getHeight() ? height + 6 : 72;
    // Clamped with the edges included.
    return UPoint(std::clamp(where.x, room.left, std::max(room.left, room.right)),
                  std::clamp(where.y, room.top, std::max(room.top, room.bottom)));
}

int32_t UMenu::popUp(const UPoint& where, int32_t marked, int32_t* tag)
{
    if (marked != -1)
        if (UMenuItem* item = getItem(marked))
            item->setChecked(true);
    ui::WindowServer* s = server();
    if (items_.empty() || !s)
        return -1;
    const bool wasShown = identity_ != 0;
    if (!wasShown)
        install(-1);
    ui::Menu* m = s->menu(identity_);
    if (!m)
        return -1;
    UPoint at = where;
    if (UDesktop* desktop = UDesktop::getDesktop()) {
        URect screen;
        desktop->getScreenRect(desktop->getScreenIndexAt(where), screen);
        // Only the pane's height is used, to work out the final position.
        const ui::MenuPane pane = s->menuPane(*m, raster::pt(where.x, where.y));
        at = placePopUp(where, screen, pane.frame.bottom - pane.frame.top);
    }
    // The server counts entries from 1, so marked + 1 turns -1 into 0 for none.
    const int32_t choice = s->popUpMenuSelect(m, at.y, at.x, marked + 1);
    UMenuItem* chosen = nullptr;
    if (const UMenu* menu = findByIdentity(int16_t(uint32_t(choice) >> 16)))
        chosen = menu->getItemByNumber(choice & 0xFFFF);
    if (chosen && (chosen->isSeparator() || !chosen->isEnabled()))
        chosen = nullptr;
    int32_t index = -1;
    // Kept while it executes: the target may release the menu.
    retain();
    if (chosen) {
        const std::vector<UMenuItem*>& items = chosen->menu_->items_;
        // The index is counted in the menu that holds the entry, which may be a sub-menu of this
        // one. Index and tag are both read before execute(), as the target may change the entries.
        index = int32_t(std::find(items.begin(), items.end(), chosen) - items.begin());
        if (tag)
            *tag = chosen->getTag();
        chosen->execute();
    }
    if (!wasShown)
        remove();
    ui::InitCursor();
    release();
    return index;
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
    // Replaces the server's whole entry, so every setter can share this path whichever field it
    // changed.
    if (ui::MenuItem* shown = m->item(int(at - items_.begin()) + 1))
        *shown = serverItem(*item);
    s->drawMenuBar();
}

// --- UMenuBar ----------------------------------------------------------------------------

UMenuBar::UMenuBar() : applicationMenu_(new UMenu(UController::getAppName(), UMenu::kNeverDisabled))
{
    // Marks the menu as belonging to the bar: its title flashes on execute() and updateItems()
    // leaves its enabled flag alone.
    applicationMenu_->inBar_ = true;
    applicationMenu_->addItem(kAboutTitle.getText(), 16);
    applicationMenu_->addSeparator();
    applicationMenu_->addItem(kQuitTitle.getText(), 7, UKeyCode('q', 0, UKeyCode::kCommand));
}

UMenuBar::~UMenuBar()
{
    // Done first, so the controller no longer refers to the bar while it is being taken apart.
    if (UController* controller = UController::getController())
        controller->forgetMenuBar(this);
    // Must run while the menus are still held, since it goes through all of them.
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
    menu->inBar_ = true;
    menus_.push_back(menu);
    if (isInstalled())
        menu->install(0);
}

UMenu* UMenuBar::getMenu(int32_t index) const
{
    return index >= 0 && index < countMenus() ? menus_[size_t(index)] : nullptr;
}

std::vector<UMenu*> UMenuBar::allMenus() const
{
    // Bar order is application menu, added menus, fixed menu, and each search and pass follows it,
    // so the application menu wins when a key or tag repeats. The result is a copy, so adding a
    // menu during a loop does not disturb it, but it holds no references.
    std::vector<UMenu*> all{applicationMenu_};
    all.insert(all.end(), menus_.begin(), menus_.end());
    if (fixedMenu_)
        all.push_back(fixedMenu_);
    return all;
}

UMenu* UMenuBar::findMenuByIdentity(int16_t identity) const
{
    // Menus that are not shown all have identity 0, so the first of them would match.
    if (!identity)
        return nullptr;
    for (UMenu* menu : allMenus()) {
        if (menu->getIdentity() == identity)
            return menu;
        // Looks one level below the bar menus; sub-menus nested deeper are not searched.
        for (int32_t i = 1; i <= menu->countItems(); ++i)
            if (UMenu* sub = menu->getItemByNumber(i)->getSubMenu())
                if (sub->getIdentity() == identity)
                    return sub;
    }
    return nullptr;
}

void UMenuBar::addFixedMenu(UMenu* menu)
{
    if (fixedMenu_) {
        // Taken down explicitly because release() alone would leave the old menu on display while
        // someone else holds a reference.
        fixedMenu_->remove();
        fixedMenu_->release();
    }
    fixedMenu_ = menu;
    if (menu) {
        menu->inBar_ = true;
        // The update pass then answers this menu's enabled flag without asking its entries, which
        // keep the states they were given.
        menu->setFlags(menu->getFlags() | UMenu::kKeepState);
    }
    if (isInstalled() && menu)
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
    if (isInstalled())
        return;
    // Set even when no server runs, so menus added later still go through install(), which does
    // nothing in that case.
    flags_ |= kInstalled;
    for (UMenu* menu : allMenus())
        menu->install(0);
    if (ui::WindowServer* s = server())
        s->drawMenuBar();
}

void UMenuBar::remove()
{
    if (!isInstalled())
        return;
    flags_ &= ~kInstalled;
    for (UMenu* menu : allMenus())
        menu->remove();
}

void UMenuBar::update()
{
    // Cleared before the pass, so a request for another update that a target raises while
    // answering stays pending.
    flags_ &= ~kUpdatePending;
    for (UMenu* menu : allMenus())
        menu->updateItems();
}

void UMenuBar::setBlocked(bool blocked)
{
    // Two separate stops: blocked_ turns keys and choices away at the bar, and each menu's own
    // flag ends its update pass. Sub-menus need no flag here, as both reach them through the bar
    // menus.
    blocked_ = blocked;
    for (UMenu* menu : allMenus())
        menu->setBlocked(blocked);
}

bool UMenuBar::handleKey(const UKeyCode& key)
{
    if (blocked_)
        return false;
    // Enabled states are not consulted: the receiver of message 1002 decides.
    for (UMenu* menu : allMenus())
        if (menu->handleKey(key))
            return true;
    return false;
}

bool UMenuBar::handleMenuSelect(int16_t identity, int32_t number)
{
    if (blocked_)
        return false;
    // The controller is asked before the installed test, so its own items work even on a bar that
    // is not shown.
    if (UController* controller = UController::getController())
        if (controller->handleEditMenuItem(identity, number))
            return true;
    if (!isInstalled())
        return false;
    for (UMenu* menu : allMenus())
        if (menu->executeSelection(identity, number))
            return true;
    return false;
}

} // namespace lumetra
