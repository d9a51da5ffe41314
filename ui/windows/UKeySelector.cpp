#include "ui/windows/UKeySelector.h"

#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

void UKeySelector::idle()
{
    if (!prefix_.empty() && UController::getMilliseconds() - lastMatchMs_ > kResetMs)
        prefix_.clear();
}

bool UKeySelector::matches(int32_t index, char typed) const
{
    const char* text = selection_->getItemText(index);
    if (!text)
        return false;
    size_t i = 0;
    for (; i < prefix_.size(); ++i) {
        if (!text[i] || lower(text[i]) != prefix_[i])
            return false;
    }
    return text[i] && lower(text[i]) == typed;
}

bool UKeySelector::handleKey(const UKeyCode& key)
{
    if (key.modifiers != 0 || key.character == 0 || !selection_) {
        prefix_.clear();
        return false;
    }
    // A pause without idle passes counts as well.
    idle();
    const char typed = lower(char(key.character));
    const int32_t count = selection_->getItemCount();
    const int32_t selected = selection_->getSelectedIndex();
    int32_t start = 0;
    if (selected >= 0)
        start = prefix_.empty() ? selected + 1 : selected;
    if (start >= count)
        start = 0;
    int32_t found = -1;
    for (int32_t i = start; i < count && found < 0; ++i)
        if (matches(i, typed))
            found = i;
    for (int32_t i = 0; i < start && found < 0; ++i)
        if (matches(i, typed))
            found = i;
    if (found < 0)
        return false;
    prefix_ += typed;
    lastMatchMs_ = UController::getMilliseconds();
    if (found != selected)
        selection_->selectIndex(found);
    return true;
}

} // namespace lumetra
