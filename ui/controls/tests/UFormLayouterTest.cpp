// The form layouter's arithmetic on a view of the default scheme, and the helper that
// gives views one width.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The default scheme: margin, button height and width; the field height is read.
constexpr int32_t m = 8, bh = 24, bw = 80;
// The view sits at (0, 0), so expected edges are plain view coordinates: inside the margins x runs
// from 8 to 292 and y from 8 to 192.
constexpr int32_t W = 300, H = 200;

class FormLayouter : public WindowTest {};

// Each case drives a fresh layouter through a few steps, then compares the rectangles handed out
// and the position where the next item would go.
TEST_F(FormLayouter, TheArithmeticOfRowsAlignmentsAndTheBottomRow)
{
    const int32_t fh = UScheme().getMetric(SchemeMetric::kDataFieldHeight);
    using Steps = std::function<void(UFormLayouter&, std::vector<URect>&)>;
    // Rectangles are collected in call order, so an expected list also fixes which item was placed
    // first.
    const auto place = [](UFormLayouter& f, std::vector<URect>& out, int32_t width) {
        URect r;
        f.allocate(width, r);
        out.push_back(r);
    };
    const auto remaining = [](UFormLayouter& f, std::vector<URect>& out) {
        URect r;
        f.getRemainingRect(r);
        out.push_back(r);
    };
    // The expected list stays empty for steps that only move the position; x and y are what getX()
    // and getY() must report after the last step.
    struct Case {
        const char* name;
        Steps steps;
        std::vector<URect> expected;
        int32_t x, y;
    };
    // Placing moves x past the item and one margin, in the direction of the alignment. Right
    // aligned, a width of 50 gives 242 to 292, the following 30 gives 204 to 234, and x ends at
    // 196. Centred, half the width goes to each side in whole pixels, so 51 becomes 25 + 25 and
    // the rectangle is 50 wide. A bottom row of height 24 starts at 200 - 8 - 24 = 168, yet a
    // rectangle allocated in it keeps the field height.
    const std::vector<Case> cases = {
        {"reset: left, at the margins, field height",
         [&](UFormLayouter& f, std::vector<URect>& o) { place(f, o, 50); place(f, o, 30); },
         {URect(m, m, m + 50, m + fh), URect(m + 50 + m, m, m + 50 + m + 30, m + fh)}, m + 50 + m + 30 + m, m},
        {"right: from the right edge inwards",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.setAlignment(2); place(f, o, 50); place(f, o, 30); },
         {URect(W - m - 50, m, W - m, m + fh), URect(W - m - 50 - m - 30, m, W - m - 50 - m, m + fh)},
         W - m - 50 - m - 30 - m, m},
        {"centred: around the middle, x stays",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.setAlignment(0); place(f, o, 51); },
         {URect(W / 2 - 25, m, W / 2 + 25, m + fh)}, W / 2, m},
        {"centred labels: the same x",
         [&](UFormLayouter& f, std::vector<URect>&) { f.setAlignment(3); }, {}, W / 2, m},
        {"an unknown alignment changes nothing",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.setAlignment(2); f.setAlignment(4); place(f, o, 10); },
         {URect(W - m - 10, m, W - m, m + fh)}, W - m - 10 - m, m},
        {"a new row: down by the row height and a margin, x again for the alignment",
         [&](UFormLayouter& f, std::vector<URect>& o) { place(f, o, 40); f.newRow(); place(f, o, 40); },
         {URect(m, m, m + 40, m + fh), URect(m, m + fh + m, m + 40, m + 2 * fh + m)}, m + 40 + m, m + fh + m},
        {"advance: down by the amount",
         [&](UFormLayouter& f, std::vector<URect>&) { f.setAlignment(2); f.advance(13); }, {}, W - m, m + 13},
        {"before any bottom row the rest reaches the bottom margin",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.newRow(); remaining(f, o); },
         {URect(m, m + fh + m, W - m, H - m)}, m, m + fh + m},
        {"the bottom row of the row height, and the space above it",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.newRow(); f.toBottom(); remaining(f, o); },
         {URect(m, m + fh + m, W - m, H - m - fh - m)}, m, H - m - fh},
        {"a bottom row of a given height",
         [&](UFormLayouter& f, std::vector<URect>& o) { f.toBottom(bh); place(f, o, bw); },
         {URect(m, H - m - bh, m + bw, H - m - bh + fh)}, m + bw + m, H - m - bh},
    };
    // Steps change alignment, position and row height, so every case needs its own view and
    // layouter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = new UView(URect(0, 0, W, H), "form");
        UFormLayouter form(view);
        EXPECT_EQ(form.getArea(), URect(0, 0, W, H));
        // The row height is set before anything is placed, which is why a case may call newRow()
        // first and still move down by a full field height.
        EXPECT_EQ(form.getRowHeight(), fh);
        std::vector<URect> rects;
        c.steps(form, rects);
        // Comparing whole vectors also catches a missing or surplus rectangle.
        EXPECT_EQ(rects, c.expected);
        EXPECT_EQ(form.getX(), c.x);
        EXPECT_EQ(form.getY(), c.y);
        view->release();
    }
}

TEST_F(FormLayouter, ButtonsAndLabelsTakeTheirRowsAndGoIntoTheView)
{
    const int32_t fh = UScheme().getMetric(SchemeMetric::kDataFieldHeight);
    auto* view = new UView(URect(0, 0, W, H), "form");
    UFormLayouter form(view);
    // With right alignment the first button added ends up rightmost: OK spans 212 to 292 and
    // Cancel 124 to 204.
    form.setAlignment(2);
    UTextButton* ok = form.addButton("OK", 0x0C00, 1);
    UTextButton* cancel = form.addButton("Cancel");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->getFrame(), URect(W - m - bw, m, W - m, m + bh));
    EXPECT_EQ(cancel->getFrame(), URect(W - m - bw - m - bw, m, W - m - bw - m, m + bh));
    // The second argument of addButton() comes back as the button's size mode.
    EXPECT_EQ(ok->getSizeMode(), 0xC00u);
    EXPECT_EQ(form.getRowHeight(), bh) << "the last kind placed";
    EXPECT_STREQ(cancel->getName().text(), "Cancel");

    // The row just left held buttons, so the step down is 24 + 8 and y becomes 40, whatever the
    // field height is.
    form.newRow();
    EXPECT_EQ(form.getY(), m + bh + m);
    // Going back to left alignment puts x at the left margin again, where the label must start.
    form.setAlignment(1);
    const char* text = "Sample Rate";
    ULabel* label = form.addLabel(text);
    ASSERT_NE(label, nullptr);
    // The width is measured with the scheme's font, so the expected x follows the font instead of
    // a fixed number.
    const int32_t width = measureTextWidth(UScheme().getFont(1), text);
    EXPECT_EQ(label->getFrame().left, m);
    // The label sizes itself to its text within the row.
    EXPECT_GE(label->getFrame().top, m + bh + m);
    EXPECT_LE(label->getFrame().bottom, m + bh + m + fh);
    // Adding the label switches the row height from the button's back to the field's.
    EXPECT_EQ(form.getRowHeight(), fh);
    EXPECT_EQ(form.getX(), m + width + m);
    EXPECT_EQ(label->getParent(), view);
    // Both buttons and the label were attached by the add calls themselves; the test never calls
    // addChild().
    EXPECT_EQ(view->getChildCount(), 3);

    // Without a view nothing is made.
    UFormLayouter empty;
    EXPECT_EQ(empty.addButton("OK"), nullptr);
    EXPECT_EQ(empty.addLabel("x"), nullptr);
    view->release();
}

// Each case passes parentless views through a list and checks their frames, their new parent and
// the returned edge.
TEST_F(FormLayouter, EqualizeWidthsGivesEveryViewTheWidestWidth)
{
    // The minimum is a lower bound for the common width, and right is the value equalizeWidths()
    // must return: the right edge of the rightmost frame after widening.
    struct Case {
        std::vector<URect> frames;
        int32_t minimum;
        std::vector<URect> expected;
        int32_t right;
    };
    // Widths 40 and 80 with no minimum both become 80, so the first frame ends at 90; a minimum of
    // 100 widens both, to 110 and 200. The single views of 79, 80 and 81 test either side of a
    // minimum of 80.
    const std::vector<Case> cases = {
        {{URect(10, 0, 50, 20), URect(100, 30, 180, 50)}, 0, {URect(10, 0, 90, 20), URect(100, 30, 180, 50)}, 180},
        {{URect(10, 0, 50, 20), URect(100, 30, 180, 50)}, 100, {URect(10, 0, 110, 20), URect(100, 30, 200, 50)}, 200},
        {{URect(0, 0, 79, 10)}, 80, {URect(0, 0, 80, 10)}, 80},
        {{URect(0, 0, 80, 10)}, 80, {URect(0, 0, 80, 10)}, 80},
        {{URect(0, 0, 81, 10)}, 80, {URect(0, 0, 81, 10)}, 81},
    };
    for (const Case& c : cases) {
        auto* parent = new UView(URect(0, 0, 400, 100), "parent");
        CmLinkedList list;
        // The list only refers to the views, since they end up belonging to the parent.
        list.setOwnershipMode(CmContainer::kModeNone);
        std::vector<UView*> views;
        for (const URect& frame : c.frames) {
            views.push_back(new UView(frame, "v"));
            list.addLast(views.back());
        }
        EXPECT_EQ(equalizeWidths(list.newIterator(), parent, c.minimum), c.right);
        // Only the right edges may move; left, top and bottom stay as they were made.
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->getFrame(), c.expected[i]);
            EXPECT_EQ(views[i]->getParent(), parent);
        }
        // The views are children by now, so they are not released one by one.
        parent->release();
    }
}

}} // namespace
} // namespace lumetra::testing
