/*
 * Keeps a menu's items in a vector and translates between the 1-based numbers callers use and its
 * 0-based positions.
 */
#include "platform/ui/Menu.h"

namespace lumetra::ui {

int Menu::append(MenuItem item)
{
    items_.push_back(std::move(item));
    return int(items_.size());
}

// The new item gets number after + 1 and later items move up by one. Out-of-range values are
// clamped: with 3 items, 9 appends and -1 inserts first.
void Menu::insert(MenuItem item, int after)
{
    const size_t at = size_t(std::clamp(after, 0, int(items_.size())));
    items_.insert(items_.begin() + std::ptrdiff_t(at), std::move(item));
}

void Menu::remove(int number)
{
    if (number >= 1 && number <= int(items_.size()))
        items_.erase(items_.begin() + (number - 1));
}

// The pointer goes into the vector, so it must not be kept across append, insert, remove or clear.
MenuItem* Menu::item(int number) { return number >= 1 && number <= int(items_.size()) ? &items_[size_t(number - 1)] : nullptr; }

const MenuItem* Menu::item(int number) const
{
    return number >= 1 && number <= int(items_.size()) ? &items_[size_t(number - 1)] : nullptr;
}

int Menu::find(const std::string& text) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text)
            return int(i + 1);
    return 0;
}

} // namespace lumetra::ui
