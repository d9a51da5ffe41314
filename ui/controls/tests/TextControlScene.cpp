/*
 * Adds two text fields, three buttons and four steppers to a window in fixed states, then moves
 * the focus to the second field so that it is the one shown in editing.
 */
#include "ui/controls/tests/TextControlScene.h"

#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

void buildTextControlScene(UView* window)
{
    constexpr uint32_t style = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
    window->addChild(new UTextEdit(kIdleFieldFrame, style, "Idle", nullptr, 0));
    auto* editing = new UTextEdit(kEditFieldFrame, style, "Edit", nullptr, 0);
    window->addChild(editing);
    const char* captions[3] = {"OK", "Off", "Down"};
    // Button 0 stays as made, button 1 is disabled through its value and button 2 is drawn pressed
    // by its highlight alone, with no click.
    for (int i = 0; i < 3; ++i) {
        auto* button = new UTextButton(kButtonFrames[i], 0, nullptr, captions[i]);
        window->addChild(button);
        if (i == 1)
            button->getValue()->setEnabled(false);
        if (i == 2)
            button->setHilite(true);
    }
    window->addChild(new UUpDownBox(kStackedFrame, UUpDownBox::kStacked, nullptr, nullptr));
    window->addChild(new UUpDownBox(kSideFrame, UUpDownBox::kSideBySide, nullptr, nullptr));
    window->addChild(new UUpDownBox(kOneButtonFrame, UUpDownBox::kArrowUp, nullptr, nullptr));
    window->addChild(new UUpDownBox(kLedStackedFrame, UUpDownBox::kStacked | UUpDownBox::kLedLook, nullptr, nullptr));
    // Comes last, when the field is already in the window; without a controller no field gets the
    // focus.
    if (UController* controller = UController::getController())
        controller->setFocusView(editing);
}

} // namespace lumetra::testing
