/*
 * Keeps a menu's entries as marked-up texts with a parallel list of check marks, and lets the user
 * pick one through the host's pop-up. A click runs mouse, then takeFocus, which has appendItems
 * turn the entries and their submenus into one tree of platform menus. The host answers with a
 * menu number and an item number; findMenu maps the first back to an object here, and that
 * object's setValue takes the second. The listener then hears of the menu that was chosen from,
 * which may be a submenu. entries and check must stay the same length, and the submenus are held
 * by counted references.
 */
#include "effects/framework/gui/COptionMenu.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {
// A null text becomes an empty entry, and a long one is cut at kMaxEntryLength bytes, the limit
// that getEntry and getCurrent rely on when they copy into a caller's buffer.
std::string bounded(const char* text)
{
    return text ? std::string(text, std::min(std::strlen(text), COptionMenu::kMaxEntryLength)) : std::string();
}

// The shortcut after a tab: modifier words anywhere, then a named key or the last character.
void parseShortcut(const std::string& shortcut, ZovMenuItem& item)
{
    // The words are matched with their case and in any position. "Ctrl+S" gives kZovModCommand and
    // the key 'S'; "Shift+Del" gives kZovModShift and the delete glyph. The key chain stops at its
    // first match, so an item gets a glyph or a character, not both.
    auto has = [&](const char* word) { return shortcut.find(word) != std::string::npos; };
    item.modifiers = 0;
    if (has("Ctrl"))
        item.modifiers |= kZovModCommand;
    if (has("Alt"))
        item.modifiers |= kZovModOption;
    if (has("Shift"))
        item.modifiers |= kZovModShift;
    if (has("Apple"))
        item.modifiers |= kZovModControl;
    if (has("Del"))
        item.glyph = kZovGlyphDelete;
    else if (has("Left"))
        item.glyph = kZovGlyphLeft;
    else if (has("Right"))
        item.glyph = kZovGlyphRight;
    else if (has("Up"))
        item.glyph = kZovGlyphUp;
    else if (has("Down"))
        item.glyph = kZovGlyphDown;
    else if (!shortcut.empty())
        item.commandKey = uint8_t(shortcut.back());
}
}

// The platform menus of one pop-up: they live until the pop-up is over.
struct COptionMenu::MenuTree {
    // Deques rather than vectors, because the platform records point into these containers: adding
    // at the end of a deque leaves earlier elements where they are, while a growing vector would
    // move them and leave text, submenu and item pointers dangling.
    std::deque<std::string> texts;
    std::deque<std::vector<ZovMenuItem>> items;
    std::deque<ZovMenu> menus;
    int32_t nextId = 1;
    int32_t depth = 0;
};

COptionMenu::COptionMenu(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, CBitmap* whenClick,
                         const int32_t st)
    : CParamDisplay(s, bitmap, st)
{
    listener = l;
    tag = t;
    swapCounted(bgWhenClick, whenClick);
}

COptionMenu::~COptionMenu()
{
    removeAllEntry();
    if (bgWhenClick)
        bgWhenClick->forget();
}

bool COptionMenu::addEntry(const char* text, int32_t index)
{
    if (int32_t(entries.size()) >= kMaxEntries)
        return false;
    // An allocation failure is answered with false instead of leaving as an exception.
    try {
        if (entries.size() == entries.capacity()) {
            entries.reserve(entries.size() + 32);
            check.reserve(check.size() + 32);
        }
        // A negative index appends and one past the end is clamped: with three entries, both -1
        // and 7 give at = 3.
        size_t at = index < 0 ? entries.size() : std::min(size_t(index), entries.size());
        entries.insert(entries.begin() + std::ptrdiff_t(at), bounded(text));
        check.insert(check.begin() + std::ptrdiff_t(at), uint8_t(0));
        // Keeps the same entry current when another goes in at or before it: with entry 2 current,
        // an insertion at 1 makes it 3.
        if (currentIndex >= int32_t(at) && index >= 0)
            ++currentIndex;
    } catch (const std::exception&) {
        return false;
    }
    // The first entry added to an empty menu becomes the current one.
    if (currentIndex < 0)
        currentIndex = 0;
    return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const char* name)
{
    if (int32_t(entries.size()) >= kMaxEntries || !submenu || !name)
        return false;
    // The submenu is listed before its entry is added, so a failure of either step can be undone
    // by pop_back. The reference is taken last, once nothing can fail, and removeAllEntry gives it
    // back.
    try {
        if (submenus.size() == submenus.capacity())
            submenus.reserve(submenus.size() + 10);
        submenus.push_back(submenu);
    } catch (const std::exception&) {
        return false;
    }
    // The marker counts towards the length limit, so at most 253 bytes of the name survive.
    std::string entry = "-M" + bounded(name);
    if (!addEntry(entry.substr(0, kMaxEntryLength).c_str())) {
        submenus.pop_back();
        return false;
    }
    submenu->remember();
    return true;
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    entries.erase(entries.begin() + index);
    check.erase(check.begin() + index);
    // Removing an entry before the current one shifts the index so that the same text stays
    // current: with 3 current, removing 1 leaves 2. An emptied menu has no current entry, written
    // as -1.
    if (entries.empty())
        currentIndex = -1;
    else if (currentIndex >= index)
        --currentIndex;
    return true;
}

bool COptionMenu::removeAllEntry()
{
    entries.clear();
    check.clear();
    for (COptionMenu* m : submenus)
        m->forget();
    submenus.clear();
    currentIndex = -1;
    return true;
}

bool COptionMenu::getEntry(int32_t index, char* text)
{
    if (index < 0 || index >= int32_t(entries.size()) || !text)
        return false;
    // The caller's buffer needs kMaxEntryLength + 1 bytes. The text is copied with its markers and
    // shortcut.
    std::strcpy(text, entries[size_t(index)].c_str());
    return true;
}

bool COptionMenu::setEntry(int32_t index, const char* text)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    entries[size_t(index)] = bounded(text);
    return true;
}

int32_t COptionMenu::getIndex(const char* text)
{
    if (!text)
        return -1;
    // Compares the whole stored text, markers and shortcut included; among duplicates the first
    // one wins.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text)
            return int32_t(i);
    return -1;
}

int32_t COptionMenu::getCurrent(char* text, bool countSeparator)
{
    if (currentIndex < 0 || currentIndex >= int32_t(entries.size()))
        return -1;
    if (text)
        std::strcpy(text, entries[size_t(currentIndex)].c_str());
    if (countSeparator)
        return currentIndex;
    // Counts the entries before the current one, leaving out separators and titles. With "A", "-",
    // "B" and B current the answer is 1, or 2 when separators count. Disabled entries are counted
    // either way.
    int32_t n = 0;
    for (int32_t i = 0; i < currentIndex; ++i)
        if (!isSeparator(i) && !isTitle(i))
            ++n;
    return n;
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparator)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    if (countSeparator) {
        if (isSeparator(index))
            return false;
        currentIndex = index;
    } else {
        // The inverse of the count in getCurrent: for "A", "-", "B", index 1 finds B at position
        // 2. n advances only on entries that count, because the tests before it cut the expression
        // short.
        int32_t n = 0, found = -1;
        for (int32_t i = 0; i < int32_t(entries.size()) && found < 0; ++i)
            if (!isSeparator(i) && !isTitle(i) && n++ == index)
                found = i;
        if (found < 0)
            return false;
        currentIndex = found;
    }
    setDirty();
    return true;
}

void COptionMenu::setValue(float val)
{
    int32_t i = int32_t(val);
    // The sign test on val is needed besides the one on i, since -0.5 truncates to 0 and would
    // pick the first entry. A value outside the list leaves the current entry alone but is still
    // stored.
    if (val >= 0.0f && i >= 0 && i < int32_t(entries.size())) {
        currentIndex = i;
        // Picking an entry in this style flips its mark, so a second pick takes it off again.
        if (style & kMultipleCheckStyle)
            check[size_t(i)] = !check[size_t(i)];
    }
    value = val;
    setDirty();
}

bool COptionMenu::checkEntry(int32_t index, bool checked)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    check[size_t(index)] = checked;
    return true;
}

bool COptionMenu::checkEntryAlone(int32_t index)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    std::fill(check.begin(), check.end(), uint8_t(0));
    check[size_t(index)] = 1;
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index)
{
    return index >= 0 && index < int32_t(entries.size()) && check[size_t(index)];
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const
{
    return index >= 0 && index < int32_t(submenus.size()) ? submenus[size_t(index)] : nullptr;
}

void COptionMenu::draw(CDrawContext* context)
{
    if (currentIndex >= 0 && currentIndex < int32_t(entries.size()))
        drawText(context, entries[size_t(currentIndex)].c_str());
    else
        setDirty(false);
}

void COptionMenu::mouse(CDrawContext* context, CPoint&)
{
    if (!mouseEnabled || !context || !parent)
        return;
    lastButton = context->getMouseButtons();
    if (!(lastButton & (kLButton | kRButton | kApple)))
        return;
    beginEditNew();
    // The click artwork has to be drawn before takeFocus, which does not return until the pop-up
    // has answered.
    if (bgWhenClick && currentIndex >= 0 && currentIndex < int32_t(entries.size()))
        drawText(context, entries[size_t(currentIndex)].c_str(), bgWhenClick);
    parent->setEditView(this);
    takeFocus(context);
    endEditNew();
}

const ZovMenu* COptionMenu::appendItems(MenuTree& tree)
{
    // A submenu that contains itself would recurse forever; the depth bound stops it.
    if (tree.depth > 32)
        return nullptr;
    // Numbers run from 1 in the order the menus are reached, parent before child, and findMenu
    // looks them up after the pop-up.
    menuID = int16_t(tree.nextId++);
    std::vector<ZovMenuItem>& items = tree.items.emplace_back();
    size_t nextSubmenu = 0;
    // Each entry yields exactly one item, separators and titles too, so the item number the host
    // answers is also the index into entries.
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        ZovMenuItem item{};
        std::string shown = entry;
        if (entry == "-") {
            item.flags |= kZovMenuItemSeparator;
            shown.clear();
        } else {
            // The shortcut is cut off before the marker is read: "-GPaste\tCtrl+V" becomes a
            // disabled "Paste" with the command modifier and the key 'V'.
            size_t tab = shown.find('\t');
            if (tab != std::string::npos) {
                parseShortcut(shown.substr(tab + 1), item);
                shown.erase(tab);
            }
            if (shown.rfind("-T", 0) == 0) {
                shown.erase(0, 2);
            } else if (shown.rfind("-G", 0) == 0) {
                shown.erase(0, 2);
                item.flags |= kZovMenuItemDisabled;
            } else if (shown.rfind("-M", 0) == 0) {
                shown.erase(0, 2);
                // Submenus are matched by order: the first "-M" entry opens submenus[0], the
                // second submenus[1]. A marked entry beyond the list stays a plain item.
                if (nextSubmenu < submenus.size()) {
                    ++tree.depth;
                    item.submenu = submenus[nextSubmenu++]->appendItems(tree);
                    --tree.depth;
                }
            }
        }
        if ((style & kMultipleCheckStyle) ? check[i] != 0 : ((style & kCheckStyle) && int32_t(i) == currentIndex))
            item.flags |= kZovMenuItemChecked;
        item.text = tree.texts.emplace_back(std::move(shown)).c_str();
        items.push_back(item);
    }
    // The item pointer is taken only after the last push_back, as growth of the vector would move
    // the items.
    return &tree.menus.emplace_back(ZovMenu{menuID, int32_t(items.size()), items.data()});
}

COptionMenu* COptionMenu::findMenu(int32_t id)
{
    if (menuID == id)
        return this;
    for (COptionMenu* m : submenus)
        if (COptionMenu* found = m != this ? m->findMenu(id) : nullptr)
            return found;
    return nullptr;
}

int32_t COptionMenu::placePopup(int32_t count, int32_t current, int32_t itemHeight, int32_t screenBottom, int32_t& v)
{
    if (count <= 0 || itemHeight <= 0)
        return 0;
    int32_t height = count * itemHeight;
    if (v + height <= screenBottom - itemHeight / 2)
        return 0;
    // With items 18 high and a bottom of 600, ten items at v = 500 would reach 680, so v becomes
    // 600 - 18 - 180 = 402. With 33 items the same sum gives -12, which is raised to 0.
    if (height <= screenBottom) {
        v = screenBottom - itemHeight - height;
        if (v < 0)
            v = 0;
        return 0;
    }
    // Forty such items need 720 and cannot fit; with entry 5 current the anchor is min(40, 7) - 1
    // = 6, and v is left as it was.
    return std::min(count, current + 2) - 1;
}

void COptionMenu::takeFocus(CDrawContext* context)
{
    lastResult = -1;
    lastMenu = nullptr;
    if (!parent)
        return;
    if (entries.empty()) {
        if (parent->getEditView() == this)
            parent->setEditView(nullptr);
        return;
    }
    ZovSurface* window = parent->getWindow();
    CPoint offset = context ? context->offset : CPoint();
    int32_t h = size.left + offset.h;
    int32_t v = ((style & kPopupStyle) ? size.top : size.bottom) + offset.v;
    int32_t screenBottom = 0;
    if (window && window->pixels)
        window->pixels(window, nullptr, &screenBottom, nullptr);

    MenuTree tree;
    const ZovMenu* root = nullptr;
    // If building the tree fails, root stays null and the pop-up counts as cancelled, so the
    // clean-up at the end still runs.
    try {
        root = appendItems(tree);
    } catch (const std::exception&) {
        root = nullptr;
    }
    int32_t anchor = placePopup(int32_t(entries.size()), currentIndex, kPopupItemHeight, screenBottom, v);
    int32_t chosenMenu = 0, chosenItem = -1;
    // The tree is a local of this method, so the host must be done with its pointers when
    // popupMenu returns.
    bool chosen = root && window && window->popupMenu &&
                  window->popupMenu(window, root, h, v, anchor, &chosenMenu, &chosenItem) != 0;
    lastResult = chosen ? chosenItem : -1;
    if (chosen && lastResult >= 0) {
        // The choice may lie in a submenu: that menu takes the value and is handed to the
        // listener, while this menu's own current entry stays as it was.
        if (COptionMenu* menu = findMenu(chosenMenu)) {
            lastMenu = menu;
            menu->setValue(float(lastResult));
            if (listener)
                listener->valueChanged(context, menu);
            if (bgWhenClick)
                setDirty();
        }
    }
    doIdleStuff();
    setDirty(false);
    if (parent && parent->getEditView() == this)
        parent->setEditView(nullptr);
}

// appendItems hands out numbers from 1 up, so 0 marks a menu that has none.
void COptionMenu::looseFocus(CDrawContext*) { menuID = 0; }
