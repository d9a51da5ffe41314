#pragma once
// Where the labels of a view tree's value boxes fall: a label that runs under its box's
// arrows, is cut by the box's own frame, runs into a view beside it, or reaches past an
// enclosing view (which clips it) is a fault, named with the label and what it meets.

#include "ui/controls/UValueBox.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {

namespace valueboxlabels {

struct Span {
    int32_t left;
    int32_t right;
    std::string owner;
};

inline void collect(UView* view, int32_t x, const std::vector<UView*>& siblings, std::vector<Span>& enclosing,
                    std::vector<std::string>& faults)
{
    const URect frame = view->getFrame();
    const int32_t left = x + frame.left;
    if (auto* box = dynamic_cast<UValueBox*>(view); box && !box->getName().isEmpty()) {
        const std::string name = box->getName().text();
        const int32_t width = measureTextWidth(box->getLabelFont(), name.c_str());
        const URect area = box->getLabelArea(box->getLabelBox());
        const bool atLeft = (box->getStyle() & UTextDisplay::kBoxAtRight) != 0;
        // Frame coordinates of what the label covers.
        const int32_t from = atLeft ? area.right - width : area.left;
        const int32_t to = from + width;
        if (width > area.getWidth())
            faults.push_back("\"" + name + "\" lacks " + std::to_string(width - area.getWidth()) +
                             " pixels in its box's frame");
        if (!(box->getStyle() & UValueBox::kNoArrows)) {
            const URect arrows = box->getArrowColumn();
            const int32_t overlap = std::min(to, arrows.right) - std::max(from, arrows.left);
            if (overlap > 0)
                faults.push_back("\"" + name + "\" lies " + std::to_string(overlap) + " pixels under its arrows");
        }
        // In the parent's content coordinates, as the siblings' frames are.
        const URect label(frame.left + from, frame.top + area.top, frame.left + to, frame.top + area.bottom);
        for (UView* other : siblings) {
            const URect at = other->getFrame();
            const bool shown = (other->getFlags() & UView::kVisible) != 0;
            const int32_t across = std::min(label.right, at.right) - std::max(label.left, at.left);
            if (other != view && shown && across > 0 && label.top < at.bottom && at.top < label.bottom)
                faults.push_back("\"" + name + "\" runs " + std::to_string(across) + " pixels into the " +
                                 other->getClassName() + " beside it");
        }
        for (const Span& outer : enclosing) {
            if (left + to > outer.right)
                faults.push_back("\"" + name + "\" reaches " + std::to_string(left + to - outer.right) +
                                 " pixels past " + outer.owner);
            if (left + from < outer.left)
                faults.push_back("\"" + name + "\" starts " + std::to_string(outer.left - left - from) +
                                 " pixels before " + outer.owner);
        }
    }
    std::vector<UView*> children;
    view->getChildren(children);
    if (children.empty())
        return;
    // Children are placed in the view's content area and clipped to it.
    const URect bounds = view->getBounds();
    enclosing.push_back({left + bounds.left, left + bounds.right, view->getClassName()});
    for (UView* child : children)
        collect(child, left + bounds.left, children, enclosing, faults);
    enclosing.pop_back();
}

} // namespace valueboxlabels

// Every fault of the labels of the value boxes at and below the root (the root's frame
// at 0: a window's content view, or a dialog view drawn alone).
inline std::vector<std::string> valueBoxLabelFaults(UView* root)
{
    std::vector<std::string> faults;
    std::vector<valueboxlabels::Span> enclosing;
    if (root)
        valueboxlabels::collect(root, -root->getFrame().left, {}, enclosing, faults);
    return faults;
}

} // namespace lumetra::testing
