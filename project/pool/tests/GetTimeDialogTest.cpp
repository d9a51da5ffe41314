// The time dialog: its layout from the scheme's metrics, the time it starts with, and what
// each button tag does to the cancelled flag.
#include "project/pool/PGetTimeDialog.h"

#include "editors/eventframework/TTimeControl.h"
#include "foundation/object/FAutoRelease.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the closes the buttons ask for.
class CountedTimeDialog : public PGetTimeDialog {
public:
    using PGetTimeDialog::PGetTimeDialog;
    // The base close is not called, so a test can still ask the dialog for its flag after the
    // button.
    void close() override { ++closes; }
    int closes = 0;
};

class GetTimeDialogTest : public WindowTest {
protected:
    // The schemes must stand before a dialog is made, because its layout is computed from the
    // current scheme's metrics.
    GetTimeDialogTest()
    {
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
    }
    ~GetTimeDialogTest() override { UScheme::resetSchemes(); }
};

TEST_F(GetTimeDialogTest, StandsInAFrameWithThePositionField)
{
    FReleasedPtr<CountedTimeDialog> dialog(new CountedTimeDialog(nullptr, "Insert Media at Position"));
    UScheme* scheme = UScheme::getCurrentScheme();
    ASSERT_NE(scheme, nullptr);
    const int32_t m = scheme->getMetric(0), h1 = scheme->getMetric(1), h3 = scheme->getMetric(3);
    EXPECT_EQ(dialog->getWidth(), 250);
    EXPECT_EQ(dialog->getHeight(), 5 * h1);
    EXPECT_STREQ(dialog->getName().text(), "Insert Media at Position");
    EXPECT_TRUE(dialog->isCancelled());

    TTimeControl* control = dialog->getTimeControl();
    ASSERT_NE(control, nullptr);
    UView* frame = control->getParent();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), dialog.get());
    // The frame keeps m on the left, top and right and ends at 4 * h1 - 2 * m. With m = 8 and h1 =
    // 24 that is 80 of the dialog's 120.
    EXPECT_EQ(frame->getFrame(), URect(m, m, 250 - m, 5 * h1 - h1 - 2 * m));
    EXPECT_EQ(frame->getSizeMode(), UView::kSizeModeMask);
    const int32_t inner = frame->getHeight() - 2 * m;
    // Centred in the frame's inner height. Both halves are integer divisions made separately, so
    // an odd height loses its half pixel before the subtraction.
    const int32_t top = m + inner / 2 - h3 / 2;
    EXPECT_EQ(control->getFrame(), URect(m, top, m + 190, top + h3));
    EXPECT_STREQ(control->getName().text(), "Position");
    EXPECT_EQ(control->getInset(), 110);
    EXPECT_EQ(control->getAlignment(), 0);
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 0);
    EXPECT_EQ(dialog->getFocusView(), control);
    // The same object, compared by pointer: an edit in the control is at once the dialog's time.
    EXPECT_EQ(control->getValue(), dialog->getTimeValue());
    EXPECT_EQ(dialog->getTimeValue()->getRetainCount(), 1) << "the control holds the value alone";
    ASSERT_NE(dialog->getDefaultButton(), nullptr);
}

TEST_F(GetTimeDialogTest, StartsAtTheGivenTimeOrAtZeroSeconds)
{
    FReleasedPtr<PGetTimeDialog> plain(new PGetTimeDialog(nullptr, "Time"));
    const TTime& zero = plain->getTimeValue()->getTime();
    EXPECT_EQ(zero.getDomain().getId(), gSecondsDomain.getId());
    EXPECT_EQ(zero.getValue(), 0.0);

    const TTime earlier(gSecondsDomain, -2.5);
    FReleasedPtr<PGetTimeDialog> given(new PGetTimeDialog(&earlier, "Time"));
    EXPECT_EQ(given->getTimeValue()->getTime().getValue(), -2.5) << "negative times are kept";
    // A later raw value is not held at zero or at the starting time either.
    given->getTimeValue()->setRawValue(-10.0);
    EXPECT_EQ(given->getTimeValue()->getRawValue(), -10.0);
}

TEST_F(GetTimeDialogTest, ButtonTagsDecideTheCancelledFlag)
{
    struct Case {
        int32_t tag;
        bool cancelled;
        int closes;
    };
    // Tags 0 and 1 confirm and close, -1 closes with the flag still at its starting true, and 2
    // and -2, just outside that range, change nothing. Each case gets a new dialog, as the flag
    // would carry over.
    for (const Case c : {Case{-1, true, 1}, Case{0, false, 1}, Case{1, false, 1}, Case{2, true, 0}, Case{-2, true, 0}}) {
        SCOPED_TRACE(c.tag);
        FReleasedPtr<CountedTimeDialog> dialog(new CountedTimeDialog(nullptr, "Time"));
        // An edit does not confirm the dialog.
        dialog->getTimeValue()->setRawValue(12.0);
        // A loose value with the right tag plays the button; no real button has to be found and
        // clicked.
        UValue button;
        button.setTag(c.tag);
        dialog->update(&button, 0);
        EXPECT_EQ(dialog->isCancelled(), c.cancelled);
        EXPECT_EQ(dialog->closes, c.closes);
    }
}

}} // namespace
} // namespace lumetra::testing
