// The synchronisation dialog as the headless window server shows it, against a picture
// the test paints: the dialog background, each group drawn alone at the place the margin
// rules give, and the OK and Cancel buttons the scheme makes at theirs; and against the
// checked-in golden.
#include <gtest/gtest.h>

#include <vector>

#include "devices/midi/PMidiDevice.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/midi/views/TSyncDialog.h"
#include "devices/midi/views/tests/SyncDialogScene.h"
#include "devices/ui/PMidiPortSelector.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Port.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SyncDialogSeen : public DialogSeenTest {};

TEST_F(SyncDialogSeen, TheGroupsAndButtonsAtTheirMargins)
{
    SyncDialogStudio studio;
    const raster::PixelMap shown = showSyncDialog(screen);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);

    // A second dialog over the same studio gives up its groups to be drawn alone.
    auto* dialog = new TSyncDialog();
    std::vector<UView*> children;
    dialog->getChildren(children);
    std::vector<UFrame*> groups;
    for (UView* child : children)
        if (auto* frame = dynamic_cast<UFrame*>(child))
            groups.push_back(frame);
    ASSERT_EQ(groups.size(), 3u);
    const URect source = groups[0]->getFrame(), reader = groups[1]->getFrame(), clock = groups[2]->getFrame();
    // Side by side at the margin, equally high; the clock ports below, as wide as both.
    EXPECT_EQ((std::vector<int32_t>{source.left, source.top}), (std::vector<int32_t>{m, m}));
    EXPECT_EQ((std::vector<int32_t>{reader.left, reader.top, reader.bottom}),
              (std::vector<int32_t>{source.right + m, m, source.bottom}));
    EXPECT_EQ((std::vector<int32_t>{clock.left, clock.top, clock.right}),
              (std::vector<int32_t>{m, source.bottom + m, reader.right}));
    // The reader's menu and the clock ports' list are inside their frames.
    ASSERT_NE(dialog->getReaderView(), nullptr);
    EXPECT_EQ(dialog->getReaderView()->getParent(), groups[1]);
    EXPECT_EQ(dialog->getSelector()->getParent(), groups[2]);
    EXPECT_EQ(dialog->getSelector()->getSizeMode(), UView::kSizeModeMask);
    // The dialog is its children with the margins (m, m1 + 2m).
    const int32_t W = clock.right + m, H = clock.bottom + m1 + 2 * m;
    ASSERT_EQ(dialog->getWidth(), W);
    ASSERT_EQ(dialog->getHeight(), H);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, TSyncDialog::kStyle, screen);
        for (UFrame* group : groups) {
            group->retain();
            dialog->removeChild(group);
            scratch.paintAlone(group, expected);
        }
        scratch.paintOkCancel(expected, W, H);
    }
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "sync-dialog-seen");
    expectGolden(shown, LUMETRA_MIDI_VIEWS_TEST_DATA, "sync-dialog");
}

// The clock ports' check cells, painted by their rules over the row background the capture
// shows: a square as high as the cell less 2 above and below, centred, filled in colour 1
// and framed in colour 0; for a chosen port ("In B", the second row) a cross 2 inside it
// in colour 18, 2 pixels wide.
TEST_F(SyncDialogSeen, TheClockPortCellsAsTheirRulesDrawThem)
{
    SyncDialogStudio studio;
    const raster::PixelMap shown = showSyncDialog(screen);
    auto* dialog = new TSyncDialog();
    UView* rows = dialog->getSelector()->getMatrixClient();
    ASSERT_EQ(dialog->getSelector()->getRowCount(), 3);
    constexpr int32_t kCell = 25, kRow = 16;
    UPoint origin(0, 0);
    rows->localToWindow(origin);
    dialog->release();

    raster::PixelMap expected = copyOf(shown);
    raster::Port port(expected);
    const auto named = [](int32_t n) { return raster::Rgb::fromPacked(UColor::getNamedRGB(n)); };
    for (int32_t row = 0; row < 3; ++row) {
        const int32_t top = origin.y + row * kRow, left = origin.x;
        port.setForeColor(shown.color(left + 1, top + 1));
        port.paintRect(raster::rect(left, top, left + kCell, top + kRow));
        const int32_t side = kRow - 4;
        const int32_t boxLeft = left + (kCell - side) / 2, boxTop = top + 2;
        port.setForeColor(named(1));
        port.paintRect(raster::rect(boxLeft, boxTop, boxLeft + side, boxTop + side));
        port.setForeColor(named(0));
        port.frameRect(raster::rect(boxLeft, boxTop, boxLeft + side, boxTop + side));
        if (row == 1) {
            // The pen hangs below and right of its point: set back by half its width.
            const int32_t a = boxLeft + 2 - 1, b = boxTop + 2 - 1, c = boxLeft + side - 2 - 1, d = boxTop + side - 2 - 1;
            port.setForeColor(named(18));
            port.setPenSize(2, 2);
            port.moveTo(a, b);
            port.lineTo(c, d);
            port.moveTo(a, d);
            port.lineTo(c, b);
            port.penNormal();
        }
    }
    raster::PixelMap cells(kCell, 3 * kRow, 32), painted(kCell, 3 * kRow, 32);
    const raster::Rect area = raster::rect(origin.x, origin.y, origin.x + kCell, origin.y + 3 * kRow);
    raster::copyBits(shown, cells, area, cells.bounds(), raster::CopyMode::SrcCopy);
    raster::copyBits(expected, painted, area, painted.bounds(), raster::CopyMode::SrcCopy);
    // The cross shows: the cell's centre is colour 18 in the chosen row only.
    EXPECT_EQ(cells.color(kCell / 2, kRow + kRow / 2).packed(), UColor::getNamedRGB(18));
    EXPECT_NE(cells.color(kCell / 2, kRow / 2).packed(), UColor::getNamedRGB(18));
    expectGolden(cells, painted, "sync-dialog-clock-cells");
}

}} // namespace
} // namespace lumetra::testing
