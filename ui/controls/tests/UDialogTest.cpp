// Dialog windows on the headless window server: the modal dialog's standard buttons and
// their geometry, Return pressing the default button from a text field, Esc asking to
// close, the stored size and location, and the non-modal dialog's plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Modal = lumetra::UModalDialog;

// Runs a dialog: notes the tags of the buttons it hears and closes the dialog on OK or
// Cancel.
class Runner : public CmObject {
public:
    // Called when a button's value reports to its owner side. The hint plays no part; a sender
    // that is no UValue is noted as tag 0 and closes nothing.
    void update(CmObject* sender, int32_t) override
    {
        const auto* value = dynamic_cast<const UValue*>(sender);
        tags.push_back(value ? value->getTag() : 0);
        if (dialog && value && (value->getTag() == Modal::kOkTag || value->getTag() == Modal::kCancelTag))
            dialog->close();
    }
    // Has to be set before the modal loop starts, since otherwise the runner notes the tags but
    // never closes the dialog.
    Modal* dialog = nullptr;
    std::vector<int32_t> tags;
};

class Dialogs : public WindowTest {
protected:
    // Turns a point of a view into the global point that the test host needs for a click.
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
};

TEST_F(Dialogs, TheStandardButtonsSitAtTheBottomRightWithOkTheDefault)
{
    auto* dialog = new Modal(URect(0, 0, 300, 150), 0, "Settings");
    EXPECT_EQ(dialog->getStyle(), Modal::kStyleAdded);
    UPoint topLeft;
    dialog->addOkCancelButtons(Modal::kOkTag, Modal::kCancelTag, &topLeft);
    ASSERT_EQ(dialog->getChildCount(), 2);
    // Cancel is the first child and OK the last, the reverse of their order in the call.
    auto* cancel = dynamic_cast<UTextButton*>(dialog->getFirstChild());
    auto* ok = dynamic_cast<UTextButton*>(dialog->getLastChild());
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_STREQ(ok->getName().text(), "OK");
    EXPECT_STREQ(cancel->getName().text(), "Cancel");
    // Margin 8, height 24, width 80.
    EXPECT_EQ(ok->getFrame(), URect(212, 118, 292, 142));
    // Cancel ends one margin left of OK: 212 - 8 = 204, and 204 - 80 = 124. The corner handed back
    // is that of the leftmost button, so a caller can place other things beside the row.
    EXPECT_EQ(cancel->getFrame(), URect(124, 118, 204, 142));
    EXPECT_EQ(topLeft, UPoint(124, 118));
    EXPECT_EQ(ok->getSizeMode(), 0xC00u);
    EXPECT_EQ(cancel->getSizeMode(), 0xC00u);
    EXPECT_EQ(ok->getValue()->getTag(), 1);
    EXPECT_EQ(cancel->getValue()->getTag(), -1);
    // The dialog owns the values of its buttons' clicks, which is how a press reaches it.
    EXPECT_EQ(ok->getValue()->getOwner(), dialog);
    EXPECT_EQ(dialog->getDefaultButton(), ok);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    // Another default button takes the mark.
    dialog->setDefaultButton(cancel);
    // The dialog has one default button at a time, so marking Cancel must unmark OK.
    EXPECT_FALSE(ok->isDefault());
    EXPECT_TRUE(cancel->isDefault());
    dialog->release();

    auto* alone = new Modal(URect(0, 0, 300, 150), UWindow::kStyleGrowBox, "Alone");
    // kNoCancel leaves out the second button, and a tag other than the usual one, here 7, goes to
    // OK's value unchanged.
    alone->addOkCancelButtons(7, Modal::kNoCancel);
    ASSERT_EQ(alone->getChildCount(), 1);
    // The grow box keeps the button 16 pixels further left.
    EXPECT_EQ(alone->getFirstChild()->getFrame(), URect(196, 118, 276, 142));
    EXPECT_EQ(static_cast<UControl*>(alone->getFirstChild())->getValue()->getTag(), 7);
    alone->release();
}

TEST_F(Dialogs, ReturnInAFieldCommitsAndPressesTheDefaultButton)
{
    auto* dialog = new Modal(URect(0, 0, 300, 150), Modal::kStyleReturnToDialog, "Number");
    Runner runner;
    runner.dialog = dialog;
    // The dialog passes its button presses on to the runner, which decides when to close.
    dialog->setRunner(&runner);
    dialog->addOkCancelButtons();
    UIntValue number(0, 100);
    auto* field = new UTextEdit(URect(10, 10, 110, 30), UTextDisplay::kFramed | UTextDisplay::kFixedFrame, &number,
                                nullptr, 0);
    dialog->addChild(field);
    // The dialog is centred when shown; the clicks wait until then.
    host.hold(500).click(global(field, 20, 8)).type("12");
    // The input is scripted in advance because runModal() returns only after the dialog has
    // closed.
    host.key(ui::kKeyReturn);
    EXPECT_TRUE(dialog->runModal());
    // The typed text must reach the value before the default button is pressed; nothing else in
    // this test writes 12 to it.
    EXPECT_EQ(number.getValue(), 12);
    // Exactly one entry: the button was pressed once, and the field's own change did not reach the
    // runner.
    EXPECT_EQ(runner.tags, std::vector<int32_t>{Modal::kOkTag});
    EXPECT_FALSE(field->isEditing());
    // The field lets go of the local value before the dialog is released.
    field->setValue(nullptr);
    dialog->release();
}

TEST_F(Dialogs, EscAsksToCloseAndCloseStoresSizeAndLocation)
{
    auto* dialog =
        new Modal(URect(0, 0, 240, 120), UWindow::kStyleKeepSize | UWindow::kStyleKeepPosition, "Stored");
    host.hold(200).key(ui::kKeyEscape);
    // True after Esc as well as after OK, so the result does not tell the two apart.
    EXPECT_TRUE(dialog->runModal());
    EXPECT_FALSE(controller->isModalLoopRunning());
    // Both points are stored under the class name, because the two keep styles are set. The size
    // is that of the frame, 240 by 120.
    auto* size = dynamic_cast<UPoint*>(FDefaultPool::getObject("UModalDialog", "Size", "UPoint", 0));
    auto* location = dynamic_cast<UPoint*>(FDefaultPool::getObject("UModalDialog", "Location", "UPoint", 0));
    ASSERT_NE(size, nullptr);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(*size, UPoint(240, 120));
    // Compared with the dialog's present position, since showing it centres it and the corner
    // given at creation no longer holds.
    EXPECT_EQ(*location, dialog->getPosition());
    // Closing does not release: the dialog is still there to read.
    EXPECT_EQ(dialog->getWidth(), 240);
    dialog->release();
}

TEST_F(Dialogs, ANonModalDialogLivesInTheDocumentPlane)
{
    auto* dialog = new lumetra::UDialog(URect(50, 80, 250, 180), 0, "Find");
    EXPECT_EQ(dialog->getStyle(), lumetra::UDialog::kStyleAdded);
    const std::vector<UWindow*> documents = desktop->getWindows(UDesktop::kDocumentPlane);
    EXPECT_NE(std::find(documents.begin(), documents.end(), dialog), documents.end());
    // The server window exists from construction on; show() has not been called.
    EXPECT_NE(dialog->getWindowRef(), nullptr);
}

TEST_F(Dialogs, AModalDialogsStyleFromWhatItWasGiven)
{
    struct Case {
        uint32_t given;
        uint32_t style;
        bool plain;
    };
    // The styles can be traced as bits: 0 gains 0x400F2. The value -3 is 0xFFFFFFFD, which with
    // 0x400F2 added is 0xFFFFFFFF and without 0xF0 is 0xFFFFFF0F. The value -2 is not read as bits
    // at all but stands for a fixed style, 0x40040.
    const Case cases[] = {
        {0, 0x400F2, false},
        {uint32_t(-2), 0x40040, false},
        // Frameless: the bits 0xF0 go again.
        {uint32_t(-3), 0xFFFFFF0Fu, true},
        {UWindow::kStyleFrameless, UWindow::kStyleFrameless | 0x40002, true},
        // Resizable brings the grow box.
        {UWindow::kStyleResizable, 0x400F3 | UWindow::kStyleGrowBox, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto* dialog = new Modal(URect(0, 0, 200, 100), c.given, "Style");
        EXPECT_EQ(dialog->getStyle(), c.style);
        auto* native = static_cast<ui::Window*>(dialog->getWindowRef());
        ASSERT_NE(native, nullptr);
        // The native window has to agree with the style: plain exactly where the frame is missing.
        EXPECT_EQ((native->attributes() & ui::kWindowPlain) != 0, c.plain);
        dialog->release();
    }
}

TEST_F(Dialogs, APanelFloatsWithACollapseBoxAndItsStandardState)
{
    auto* unnamed = new lumetra::UPanel(URect(60, 80, 260, 180), 0, "");
    auto* named = new lumetra::UPanel(URect(300, 80, 400, 180), UWindow::kStyleCloseBox, "Mixer");
    // An empty name is replaced by a default one, while a given name stays.
    EXPECT_STREQ(unnamed->getName().text(), "Panel");
    EXPECT_STREQ(named->getName().text(), "Mixer");
    EXPECT_EQ(unnamed->getStyle(), UWindow::kStyleCollapseBox);
    // The collapse box is added to the styles given and does not replace them.
    EXPECT_EQ(named->getStyle(), UWindow::kStyleCloseBox | UWindow::kStyleCollapseBox);
    const URect& desk = UDesktop::getDesktopRect();
    URect standard;
    unnamed->getStandardState(standard);
    EXPECT_EQ(standard, URect(desk.left + 2, desk.top + 2 + 20, desk.right - 3, desk.bottom - 3));
    const std::vector<UWindow*> panels = desktop->getWindows(UDesktop::kFloatingPlane);
    // The document windows and dialogs of other planes do not count here, only the two panels.
    EXPECT_EQ(panels.size(), 2u);
    EXPECT_NE(std::find(panels.begin(), panels.end(), unnamed), panels.end());
    EXPECT_NE(std::find(panels.begin(), panels.end(), named), panels.end());
    auto* native = static_cast<ui::Window*>(named->getWindowRef());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->windowClass(), ui::WindowClass::floating);
    EXPECT_NE(native->attributes() & ui::kWindowCollapseBox, 0u);
    EXPECT_NE(native->attributes() & ui::kWindowCloseBox, 0u);
}

TEST_F(Dialogs, AFullScreenWindowLiesBehindTheLastPanel)
{
    auto* document = new lumetra::UDialog(URect(40, 60, 240, 160), 0, "Song");
    document->show();
    auto* first = new lumetra::UPanel(URect(60, 80, 160, 180), 0, "Transport");
    auto* second = new lumetra::UPanel(URect(200, 80, 300, 180), 0, "Tools");
    first->show();
    second->show();
    // Widened to 32 bits, -1 keeps its sign and becomes 0xFFFFFFFF, the style found below.
    auto* full = new lumetra::UFullScreenWindow(int16_t(-1));
    // Shown last, and yet it must not come to the front: the plane decides the order before the
    // time of showing does.
    full->show();
    EXPECT_EQ(full->getStyle(), 0xFFFFFFFFu);
    EXPECT_STREQ(full->getName().text(), "FullScreen");
    EXPECT_EQ(full->getFrame(), UDesktop::getDesktopRect());
    const std::vector<UWindow*> plane = desktop->getWindows(UDesktop::kFullScreenPlane);
    EXPECT_EQ(plane, std::vector<UWindow*>{full});

    // Front to back: both panels, the full-screen window, then the document.
    std::vector<ui::Window*> order;
    for (const auto& info : host.listWindows())
        order.push_back(info.window);
    // The position in the list from front to back, so a smaller rank is nearer the front. A window
    // that is not listed gets the size of the list.
    auto rank = [&](UWindow* w) {
        return std::find(order.begin(), order.end(), static_cast<ui::Window*>(w->getWindowRef())) - order.begin();
    };
    EXPECT_LT(rank(first), rank(full));
    EXPECT_LT(rank(second), rank(full));
    EXPECT_LT(rank(full), rank(document));
    auto* native = static_cast<ui::Window*>(full->getWindowRef());
    EXPECT_NE(native->attributes() & ui::kWindowPlain, 0u);
}

}} // namespace
} // namespace lumetra::testing
