#pragma once
// What the deck's setup page and dialogs share: the scheme they are laid out with and the
// release of the values they own.

#include <cstddef>
#include <cstdint>

#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

namespace lumetra::deckdialogs {

// The view's scheme, else the current one, else the standard one given.
inline UScheme* schemeOf(const UView& view, UScheme& standard)
{
    if (UScheme* scheme = view.getScheme())
        return scheme;
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return scheme;
    return &standard;
}

// Lets go of the values a dialog owns (they no longer tell it of changes) and clears them.
template <typename Value, size_t N> void releaseOwned(Value* (&values)[N])
{
    for (Value*& value : values)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
            value = nullptr;
        }
}

// The item of a table kept by tag from `first` on; null for a tag outside it.
template <typename Item, size_t N> Item* byTag(Item* const (&items)[N], int32_t tag, int32_t first)
{
    return tag >= first && tag - first < int32_t(N) ? items[tag - first] : nullptr;
}

} // namespace lumetra::deckdialogs
