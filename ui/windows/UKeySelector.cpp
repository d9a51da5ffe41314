/*
 * Selects a list entry from the first characters of its text as they are typed. handleKey looks
 * for an entry that starts with the prefix matched so far plus the new character, and selects it
 * through selection_. The first match also makes the object an idle receiver, so that idle
 * messages can end the search once more than kResetMs has passed. Prefix, time and registration
 * belong together, and endSearch clears all three.
 */
#include "ui/windows/UKeySelector.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

UKeySelector::~UKeySelector()
{
    // A selector destroyed mid-search must not stay an idle receiver.
    if (isSearching())
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
}

void UKeySelector::endSearch()
{
    // Read before the reset below, because the receiver is removed just for a search that was
    // running.
    const bool searching = isSearching();
    prefix_ = "";
    lastKeyMs_ = -1;
    if (searching)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
}

void UKeySelector::idle()
{
    if (isSearching() && UController::getMilliseconds() - lastKeyMs_ > kResetMs)
        endSearch();
}

bool UKeySelector::handleMessage(FMessage* message)
{
    if (message && message->getID() == UController::kIdleMessage) {
        idle();
        return true;
    }
    return FShared::handleMessage(message);
}

bool UKeySelector::matches(const char* text, int32_t length, char typed) const
{
    // The zero test stops at the end of a shorter text. With prefix "sa" and typed 'v', "Save"
    // matches and "Sa" does not.
    for (int32_t i = 0; i < length; ++i)
        if (!text[i] || lower(text[i]) != lower(prefix_[i]))
            return false;
    return text[length] && lower(text[length]) == typed;
}

bool UKeySelector::handleKey(const UKeyCode& key)
{
    if (key.virtualKey != 0 || key.character == 0 || !selection_) {
        endSearch();
        return false;
    }
    const char typed = lower(char(key.character));
    const int32_t current = selection_->getSelectedIndex();
    const int32_t length = prefix_.length();
    // A new search starts below the selected entry, a longer prefix at the entry itself: with
    // entry 4 selected, "s" starts at 5, and a following "a" may stay on 4.
    int32_t index = current < 0 ? 0 : length == 0 ? current + 1 : current;
    bool wrapped = false;
    if (index != 0 && !selection_->getItemText(index)) {
        index = 0;
        wrapped = true;
    }
    for (;;) {
        const char* text = selection_->getItemText(index);
        if (!text) {
            // One wrap to the top, and only when entries above the current one are left.
            if (!wrapped && current >= 1) {
                wrapped = true;
                index = 0;
                continue;
            }
            return false;
        }
        if (matches(text, length, typed))
            break;
        if (wrapped && index == current - 1) {
            // Every entry tried: the prefix stays and counts from now.
            if (isSearching())
                lastKeyMs_ = UController::getMilliseconds();
            return false;
        }
        ++index;
    }
    if (!isSearching())
        if (UController* controller = UController::getController())
            controller->addIdleReceiver(this);
    lastKeyMs_ = UController::getMilliseconds();
    // The prefix grows on a match alone, so a character that fits no entry is dropped and the next
    // key extends the old prefix.
    prefix_ += typed;
    if (index != current)
        selection_->selectIndex(index);
    return true;
}

void registerKeySelectorClasses()
{
    registerClass<UKeySelector>(FShared::classRecord(), &createDefaultInstance<UKeySelector>);
}

} // namespace lumetra
