// The processing history window with three entries as the headless window server shows it,
// against the checked-in golden: the numbers, names, starts counted from 1 and lengths of
// the Samples display, the selected first row, both status pictures on the middle entry
// (the padlock before the crossed bin) and the disabled entry buttons.
#include <gtest/gtest.h>

#include "audio/editing/openers/tests/HistoryPanelScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using HistoryPanelSeen = DialogSeenTest;

TEST_F(HistoryPanelSeen, ThreeEntriesWithTheirStatusPictures)
{
    const raster::PixelMap shown = showHistoryPanel(screen);
    ASSERT_GT(shown.width(), 300);
    expectGolden(shown, LUMETRA_OPENERS_TEST_DATA, "history-panel");
}

}} // namespace
} // namespace lumetra::testing
