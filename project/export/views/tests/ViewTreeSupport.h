#pragma once
// Finding the parts of an engine's view in the tests: every view of a class, a titled group
// box, the list value of a frame's one menu, and the text a list value shows.
#include "foundation/text/CmStr.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

#include <string>
#include <vector>

namespace lumetra::testing {

// Every view of a tree of the given class, in order.
template <class View>
inline std::vector<View*> allOf(UView* view)
{
    std::vector<View*> found;
    if (auto* v = dynamic_cast<View*>(view))
        found.push_back(v);
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        for (View* v : allOf<View>(child))
            found.push_back(v);
    return found;
}

// The titled group boxes of a view, by title.
inline UFrame* frameTitled(UView* view, const char* title)
{
    for (UFrame* frame : allOf<UFrame>(view))
        if (frame->getName().compare(title) == 0)
            return frame;
    return nullptr;
}

inline UStringListValue* menuOf(UFrame* frame)
{
    auto menus = allOf<UOptionMenu>(frame);
    return menus.size() == 1 ? dynamic_cast<UStringListValue*>(menus[0]->getValue()) : nullptr;
}

inline std::string chosen(UStringListValue* value)
{
    CmStr text;
    value->getString(text);
    return text.text();
}

} // namespace lumetra::testing
