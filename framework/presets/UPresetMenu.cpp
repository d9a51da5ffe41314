/*
 * Gives the presets in a tree of lists consecutive flat numbers and builds menus whose items carry
 * them. The walk function defines the order, and resolving, offsets and counting build on it. The
 * static createMenu repeats that order with its own queue, so the two loops must change together.
 * An instance can also pop up its menu, receive the chosen number as a message and return that
 * preset's object.
 */
#include "framework/presets/UPresetMenu.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "ui/windows/UMenu.h"

#include <deque>
#include <utility>

namespace lumetra {

UPresetMenu::UPresetMenu(const char* listName, bool fileBacked, int32_t selected)
    : list_(FPresetPool::getFileList(listName, fileBacked)), selected_(selected)
{
}

// The destructor relinquishes the list whichever constructor supplied it, so a list passed in must
// be acquired here.
UPresetMenu::UPresetMenu(FPresetList* list, int32_t selected) : list_(list ? list->acquire() : nullptr), selected_(selected)
{
}

UPresetMenu::~UPresetMenu()
{
    if (list_)
        list_->relinquish();
}

// The visitor gets each list with the flat number of its first preset, and returns false to end
// the walk early.
void UPresetMenu::walk(FPresetList* root, const std::function<bool(FPresetList*, int32_t)>& visit)
{
    if (!root)
        return;
    // Breadth first: a root with 3 presets and sub-lists A with 2 and B with 4 gives the root 0 to
    // 2, A 3 to 4 and B 5 to 8. Lists inside A start at 9, after B.
    std::deque<FPresetList*> queue{root};
    int32_t first = 0;
    while (!queue.empty()) {
        FPresetList* list = queue.front();
        queue.pop_front();
        if (!visit(list, first))
            return;
        first += list->getPresetCount();
        for (int32_t i = 0; i < list->getSubListCount(); ++i)
            if (FPresetList* sub = list->getSubList(i))
                queue.push_back(sub);
    }
}

bool UPresetMenu::resolveNumber(FPresetList* root, int32_t number, FPresetList*& list, int32_t& index)
{
    list = nullptr;
    index = -1;
    if (!root || number < 0)
        return false;
    // The root is numbered first, so a number below its count is already the index and no walk is
    // needed.
    if (root->getSubListCount() == 0 || number < root->getPresetCount()) {
        list = root;
        index = number;
        return true;
    }
    walk(root, [&](FPresetList* candidate, int32_t first) {
        // With the lists above, number 6 lies in B, which starts at 5, and gives index 1. An empty
        // list matches no number.
        if (number >= first && number < first + candidate->getPresetCount()) {
            list = candidate;
            index = number - first;
            return false;
        }
        return true;
    });
    return list != nullptr;
}

bool UPresetMenu::resolveNumber(FPresetList*& list, int32_t& index) const
{
    return resolveNumber(list_, selected_, list, index);
}

int32_t UPresetMenu::getListOffset(FPresetList* root, const FPresetList* list)
{
    int32_t offset = -1;
    walk(root, [&](FPresetList* candidate, int32_t first) {
        if (candidate != list)
            return true;
        offset = first;
        return false;
    });
    return offset;
}

int32_t UPresetMenu::countPresets(FPresetList* root)
{
    int32_t count = 0;
    walk(root, [&](FPresetList* list, int32_t) {
        count += list->getPresetCount();
        return true;
    });
    return count;
}

UMenu* UPresetMenu::createMenu(FPresetList* root, int32_t selected, UMenu* menu, bool separatorFirst,
                               CmObject* receiver)
{
    UMenu* top = menu ? menu : new UMenu();
    if (!root)
        return top;
    bool separatorDue = separatorFirst;
    // The separator is added at most once, just before the first entry that goes into the top
    // menu, so a tree without entries leaves no stray line.
    auto separate = [&](UMenu* into) {
        if (separatorDue && into == top) {
            top->addSeparator();
            separatorDue = false;
        }
    };
    // The same breadth-first order as the numbering: each list's sub-menus first, then its
    // presets.
    std::deque<std::pair<FPresetList*, UMenu*>> queue{{root, top}};
    int32_t number = 0;
    while (!queue.empty()) {
        auto [list, into] = queue.front();
        queue.pop_front();
        for (int32_t i = 0; i < list->getSubListCount(); ++i) {
            FPresetList* sub = list->getSubList(i);
            // walk skips a null sub-list too, which keeps the item numbers in step with
            // resolveNumber.
            if (!sub)
                continue;
            separate(into);
            auto* subMenu = new UMenu(sub->getName().text());
            into->appendSubMenu(sub->getName().text(), subMenu);
            queue.emplace_back(sub, subMenu);
        }
        for (int32_t i = 0; i < list->getPresetCount(); ++i, ++number) {
            separate(into);
            const char* name = list->getPresetName(i);
            UMenuItem* item = into->addItem(name ? name : "", number, UKeyCode(), receiver);
            if (number == selected)
                item->setChecked(true);
        }
    }
    return top;
}

UMenu* UPresetMenu::createMenu(UMenu* menu, bool separatorFirst, CmObject* receiver) const
{
    return createMenu(list_, selected_, menu, separatorFirst, receiver);
}

FShared* UPresetMenu::popUp(int32_t left, int32_t top)
{
    UMenu* menu = createMenu(nullptr, false, this);
    // Cleared only after the menu was built, so the earlier choice is still checked in it. If the
    // menu closes without a choice, -1 remains and the result is null; otherwise handleMessage
    // must have set the number before popUp returns.
    selected_ = -1;
    menu->popUp(left, top);
    menu->release();
    FPresetList* list = nullptr;
    int32_t index = -1;
    if (!resolveNumber(list, index))
        return nullptr;
    return list->getPresetObject(index);
}

bool UPresetMenu::handleMessage(FMessage* message)
{
    if (message && message->getID() == 1002)
        selected_ = message->getInt("Tag");
    return true;
}

} // namespace lumetra
