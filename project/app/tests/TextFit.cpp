#include "project/app/tests/TextFit.h"

#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

#include <algorithm>
#include <typeinfo>

namespace lumetra::testing {

namespace {

std::string textOf(const CmStr& text) { return text.isEmpty() ? std::string() : std::string(text.text()); }

void add(std::vector<DrawnText>& out, const UView& view, const std::string& text, const UFont& font, int32_t room)
{
    if (text.empty())
        return;
    out.push_back({view.getClassName(), text, measureTextWidth(font, text.c_str()), room});
}

int32_t windowLeft(const UView& view)
{
    UPoint at(0, 0);
    view.localToWindow(at);
    return at.x;
}

// The room a text that starts `left` pixels into its view has before it leaves an
// enclosing view or runs under a sibling standing to its right on its line: a view that
// sizes itself to its text may pass its neighbours, and what is under them is not seen.
int32_t roomInSight(const UView& view, int32_t left)
{
    const int32_t start = windowLeft(view) + left;
    int32_t limit = start + 100000;
    for (const UView* up = view.getParent(); up; up = up->getParent())
        limit = std::min(limit, windowLeft(*up) + up->getWidth());
    if (const UView* parent = view.getParent()) {
        const URect own = view.getFrame();
        std::vector<UView*> siblings;
        parent->getChildren(siblings);
        for (const UView* other : siblings) {
            const URect at = other->getFrame();
            if (other != &view && other->isShown() && at.left > own.left &&
                at.top < own.bottom && own.top < at.bottom && !at.isEmpty())
                limit = std::min(limit, windowLeft(*parent) + at.left);
        }
    }
    return limit - start;
}

// What each kind of view draws, where its drawing puts it.
void measure(UView* view, std::vector<DrawnText>& out)
{
    if (auto* label = dynamic_cast<ULabel*>(view)) {
        // Drawn in the whole frame.
        add(out, *view, textOf(label->getName()), label->getFont(),
            std::min(label->getFrame().getWidth(), roomInSight(*view, 0)));
    } else if (auto* button = dynamic_cast<UTextButton*>(view)) {
        const URect caption = button->getCaptionRect();
        add(out, *view, textOf(button->getName()), button->getCaptionFont(),
            std::min(caption.getWidth(), roomInSight(*view, caption.left)));
    } else if (auto* box = dynamic_cast<UCheckBoxBase*>(view)) {
        // Left-aligned after the box.
        const int32_t left = box->getBoxWidth() + UCheckBoxBase::kLabelGap;
        add(out, *view, textOf(box->getName()), controlScheme(*box).getFont(SchemeFont::kLabelFont),
            std::min(box->getFrame().getWidth() - left, roomInSight(*view, left)));
    } else if (auto* display = dynamic_cast<UTextDisplay*>(view)) {
        // Its label beside the box; a display that shows a value only (no pop-up, no edit
        // field) is a static text too.
        add(out, *view, textOf(display->getName()), display->getLabelFont(),
            display->getLabelArea(display->getLabelBox()).getWidth());
        if (typeid(*display) == typeid(UTextDisplay) || typeid(*display) == typeid(UTransparentTextDisplay)) {
            CmStr shown;
            display->getShownText(shown);
            std::string text = textOf(shown);
            if (!text.empty() && !display->getUnit().isEmpty())
                text += " " + textOf(display->getUnit());
            const bool centred = (display->getAlignment() & 0x03) == UTextDisplay::kAlignCentre;
            const int32_t inset =
                (display->getAlignment() & UTextDisplay::kAlignLeft) && (display->getStyle() & UTextDisplay::kFramed)
                    ? 3
                    : 1;
            add(out, *view, text, display->getEffectiveFont(), display->getWidth() - (centred ? 0 : inset));
        }
    }
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        measure(child, out);
}

} // namespace

std::vector<DrawnText> drawnTexts(UView* root)
{
    std::vector<DrawnText> out;
    if (root)
        measure(root, out);
    return out;
}

} // namespace lumetra::testing
