#pragma once
// Finds, in a view tree a skin built, the control that shows a given value.

#include <vector>

#include "ui/controls/UControl.h"
#include "ui/windows/UView.h"

namespace lumetra::testing {

// The first control inside `root` (itself included, depth first) bound to `value`; none.
inline UControl* controlBoundTo(UView* root, const UValue* value)
{
    if (!root || !value)
        return nullptr;
    if (root->isA("UControl") && static_cast<UControl*>(root)->getValue() == value)
        return static_cast<UControl*>(root);
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (UControl* found = controlBoundTo(child, value))
            return found;
    return nullptr;
}

} // namespace lumetra::testing
