// The alert, the progress dialog and a form layout as the headless window server shows
// them, each compared with a picture the test paints: the dialog background, and every
// child drawn alone (in a scratch dialog) at the rect the layout rules give, the progress
// bar drawn by the scheme's value bar at its fraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/raster/CopyBits.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/UNewLayoutDialog.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Written out here instead of read from the scheme, so a changed metric shows up as a difference
// and doesn't move the expected picture along.
constexpr int32_t m = 8, kButtonHeight = 24, kButtonWidth = 80, kCheckBox = 18;

// The scheme the controls draw with.
UScheme& scheme() { return currentControlScheme(); }

// The progress bar's look without the bar: the sunken frame and the value bar inside it.
class ValueBarPainting : public UView {
public:
    ValueBarPainting(const URect& frame, float fraction, const char* text)
        : UView(frame, "bar"), fraction_(fraction), text_(text)
    {
    }
    // Paints everything whatever the update rectangle. For the 384 x 25 bar below, the frame takes
    // the outer two pixels and the value bar gets (2, 2, 382, 23).
    void draw(const URect&) override
    {
        UDrawPort port(this);
        draw3DFrame(&controlScheme(*this), &port, URect(0, 0, getWidth(), getHeight()), false);
        controlScheme(*this).drawDefaultValueBar(&port, URect(2, 2, getWidth() - 2, getHeight() - 2), fraction_, text_);
    }

private:
    float fraction_;
    // Only the pointer is kept, so the text must outlive the view; a string literal does.
    const char* text_;
};

class SmallDialogsSeen : public DialogSeenTest {};

TEST_F(SmallDialogsSeen, AnAlertWithThreeButtonsAndTheCheckBox)
{
    const raster::PixelMap shown = runAlertScene(host.server(), screen);

    // The sizes by the alert's rules.
    const UFont font = scheme().getFont(0);
    int32_t widths[3], sum = 0;
    for (int i = 0; i < 3; ++i) {
        // Text plus 20, rounded up to a multiple of 8, and at least 80: a 65-pixel title gives 85
        // and so 88, a 50-pixel one gives 72 and so 80.
        widths[i] = std::max((measureTextWidth(font, kAlertButtons[i]) + 20 + m - 1) / m * m, kButtonWidth);
        sum += widths[i];
    }
    // The message plus three margins, at most 450, but never narrower than the buttons together:
    // 300 pixels of text give 324, 500 give 450.
    const int32_t w = std::max(std::min(measureTextWidth(font, kAlertMessage) + 3 * m, 450), sum);
    // The text wraps 10 pixels short of the area's width, and the area is at least as high as the
    // 48-pixel icon.
    const int32_t h = std::max(measureWrappedHeight(kAlertMessage, w - 10, font) + 3 * m, 48);
    // Across: icon, text and three margins, so w = 324 gives 396. Down: the text area, three
    // margins, the button row, half a margin and the check box, so h = 48 gives 118.
    const int32_t W = w + 48 + 3 * m, H = h + 3 * m + kButtonHeight + m / 2 + kCheckBox;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    // Made with the alert's own size and style, so the views are drawn under the same conditions
    // as in the real one.
    ScratchDialog scratch(host.server(), W, H, UAlert::kAlertStyle, screen);
    {
        auto* icon = new UFrame(URect(m, m, m + 48, m + 48), 3, nullptr);
        auto* mark = new ULabel(URect(0, 0, 48, 48), "?", 0, 0);
        UFont big = scheme().getFont(6);
        // Sized on a local copy, which leaves the scheme's font 6 as it was.
        big.setSize(36);
        mark->setFont(big);
        icon->addChild(mark);
        scratch.paintAlone(icon, expected);
    }
    const URect textFrame(2 * m + 48, m, 2 * m + 48 + w, m + h);
    {
        auto* frame = new UFrame(textFrame, 3, nullptr);
        // Placed in the frame's own coordinates: one margin in at the left, top and bottom, but
        // reaching the right edge.
        auto* text = new UTextView(URect(m, m, textFrame.getWidth(), textFrame.getHeight() - m), kAlertMessage, 1);
        text->setFont(font);
        frame->addChild(text);
        scratch.paintAlone(frame, expected);
    }
    const int32_t boxTop = textFrame.bottom + m / 2;
    scratch.paintAlone(new UCheckBox(URect(textFrame.left, boxTop, W - m, boxTop + kCheckBox), nullptr,
                                     "Do not show this message again"),
                       expected);
    // The row of three buttons and two gaps ends one margin from the right. With W = 396 and three
    // buttons of 80 it starts at 132, and the others follow at 220 and 308.
    int32_t left = W - m - sum - 2 * m;
    for (int i = 0; i < 3; ++i) {
        const URect at(left, H - m - kButtonHeight, left + widths[i], H - m);
        UView* button = scheme().createControl(0, at, 1, nullptr, kAlertButtons[i]);
        ASSERT_NE(button, nullptr);
        scratch.paintAlone(button, expected, [i](lumetra::UModalDialog& dialog, UView& view) {
            if (i == 0) {
                // The first button is both the default and the focus. The focus is set in the
                // dialog and in the controller, the same two places paintAlone clears afterwards.
                dialog.setDefaultButton(static_cast<UControl*>(&view));
                dialog.setFocusView(&view);
                UController::getController()->setFocusView(&view);
            }
        });
        left += widths[i] + m;
    }
    // The comparison below would also pass if both pictures were empty; over 1000 pixels must
    // differ from the bare background.
    EXPECT_GT(compareImages(shown, dialogBackground(shown.width(), shown.height()), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "alert-seen");
}

// The layout name dialog: the framed area above the button row with the name field in its
// middle, its label in the 150-pixel column, OK (the default) and Cancel at the right.
TEST_F(SmallDialogsSeen, TheLayoutNameDialog)
{
    constexpr int32_t W = 350, H = 90, kField = 20, kFrameStyle = 3;
    const raster::PixelMap shown = runLayoutNameScene(host.server(), screen);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, UNewLayoutDialog::kStyle | lumetra::UModalDialog::kStyleReturnToDialog, screen);
    // Here (8, 8, 342, 50), 42 high, so the 20-pixel field starts at y = 11 inside it.
    const URect content(m, m, W - m, H - kButtonHeight - m - m);
    const int32_t y = (content.getHeight() - kField) / 2;
    {
        auto* frame = new UFrame(content, kFrameStyle, nullptr);
        auto* field = new UTextEdit(URect(m, y, content.getWidth() - m, y + kField), UTextDisplay::kFramed, kLayoutName,
                                    "Layout Name", UNewLayoutDialog::kLabelWidth);
        field->setAlignment(UTextDisplay::kAlignLeft);
        frame->addChild(field);
        // The frame is painted with the field as its child, but the focus goes to the field, as it
        // does when the dialog opens.
        scratch.paintAlone(frame, expected, [field](lumetra::UModalDialog& dialog, UView&) {
            dialog.setFocusView(field);
            UController::getController()->setFocusView(field);
        });
    }
    const URect ok(W - m - kButtonWidth, H - m - kButtonHeight, W - m, H - m);
    scratch.paintAlone(scheme().createControl(0, ok, 0, nullptr, "OK"), expected,
                       [](lumetra::UModalDialog& dialog, UView& view) {
                           dialog.setDefaultButton(static_cast<UControl*>(&view));
                       });
    URect cancel = ok;
    // Moves 88 to the left: OK spans 262 to 342, Cancel 174 to 254.
    cancel.offset(-(kButtonWidth + m), 0);
    scratch.paintAlone(scheme().createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    EXPECT_GT(compareImages(shown, dialogBackground(shown.width(), shown.height()), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "layout-name-seen");
}

TEST_F(SmallDialogsSeen, AProgressDialogAtFortyPercentWithItsTimeLine)
{
    constexpr int32_t W = 400, H = 140;
    auto* dialog = new UProgressDialog(nullptr, nullptr, UProgressDialog::kTimeEstimate);
    dialog->show();
    dialog->setText("Reading \"Drums.wav\"");
    // 600 ticks are 10 seconds. The clock has to move before the progress is set, because the
    // estimate is worked out from the time passed so far.
    host.backend().virtualClock().advance(10 * 60);
    dialog->setProgress(40);
    // 10 s for 40 %: 0.5 + 25 - 10 = 15 s remaining.
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    const raster::PixelMap shown = contentOf(screen(), dialog);
    // Closed only after the picture is taken, and before the scratch dialog comes up.
    dialog->close();

    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, uint32_t(-2), screen);
    scratch.paintAlone(new UTextView(URect(m, 30, W - m, 50), "Reading \"Drums.wav\"", 1), expected);
    // The same 40 percent as a fraction, with the text the dialog writes in its bar.
    scratch.paintAlone(new ValueBarPainting(URect(m, 50, W - m, 75), 0.4f, "40 %"), expected);
    scratch.paintAlone(new UTextView(URect(m, 85, W - m, 105), "Estimated Time Remaining: 15sec", 1), expected);
    EXPECT_GT(compareImages(shown, dialogBackground(shown.width(), shown.height()), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "progress-seen");
}

TEST_F(SmallDialogsSeen, ARightAlignedFormLayout)
{
    constexpr int32_t W = 300, H = 100;
    const char* label = "Bounce to file";
    auto* dialog = new lumetra::UModalDialog(URect(0, 0, W, H), 0, "Bounce");
    UFormLayouter form(dialog);
    form.setAlignment(UFormLayouter::kRight);
    // Aligned to the right, the first button added ends up outermost: OK spans 212 to 292 and
    // Cancel 124 to 204.
    form.addButton("OK");
    form.addButton("Cancel");
    form.newRow();
    form.addLabel(label);
    dialog->show();
    controller->beginModalSession(dialog);
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    const raster::PixelMap shown = contentOf(screen(), dialog);
    // The session ends and the dialog is gone before the scratch dialog opens, so neither can
    // cover the other in a picture.
    controller->endModalSession(dialog);
    desktop->removeWindow(dialog);
    dialog->release();

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    scratch.paintAlone(new UTextButton(URect(W - m - kButtonWidth, m, W - m, m + kButtonHeight), 0, nullptr, "OK"),
                       expected);
    scratch.paintAlone(new UTextButton(URect(W - 2 * m - 2 * kButtonWidth, m, W - 2 * m - kButtonWidth,
                                             m + kButtonHeight),
                                       0, nullptr, "Cancel"),
                       expected);
    // The label's left edge depends on its text, so the width is measured: 90 pixels would put it
    // at 300 - 8 - 90 = 202.
    const int32_t width = measureTextWidth(scheme().getFont(1), label);
    // The second row starts one margin below the buttons, at 8 + 24 + 8 = 40.
    const int32_t top = m + kButtonHeight + m, fieldHeight = scheme().getMetric(SchemeMetric::kDataFieldHeight);
    scratch.paintAlone(new ULabel(URect(W - m - width, top, W - m, top + fieldHeight), label, 1, ULabel::kAutoSize),
                       expected);
    EXPECT_GT(compareImages(shown, dialogBackground(shown.width(), shown.height()), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "form-seen");
}

}} // namespace
} // namespace lumetra::testing
