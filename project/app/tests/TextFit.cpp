#include "project/app/tests/TextFit.h"

#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"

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

// What each kind of view draws, where its drawing puts it.
void measure(UView* view, std::vector<DrawnText>& out)
{
    if (auto* label = dynamic_cast<ULabel*>(view)) {
        // Drawn in the whole frame.
        add(out, *view, textOf(label->getName()), label->getFont(), label->getFrame().getWidth());
    } else if (auto* button = dynamic_cast<UTextButton*>(view)) {
        add(out, *view, textOf(button->getName()), button->getCaptionFont(), button->getCaptionRect().getWidth());
    } else if (auto* box = dynamic_cast<UCheckBoxBase*>(view)) {
        // Left-aligned after the box.
        add(out, *view, textOf(box->getName()), controlScheme(*box).getFont(SchemeFont::kLabelFont),
            box->getFrame().getWidth() - box->getBoxWidth() - UCheckBoxBase::kLabelGap);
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
