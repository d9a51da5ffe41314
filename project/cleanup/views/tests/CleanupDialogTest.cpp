// The clean-up dialog on the headless window server: its controls before a scan, what Start,
// Cancel, Select All and Delete do, and the dialog after a scan of a small tree as seen.
#include "project/cleanup/views/PCleanupDialog.h"
#include "project/cleanup/views/tests/CleanupDialogScene.h"

#include "platform/dialogs/Alerts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

// GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&& in optimised trees.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace lumetra::testing {
namespace {

namespace fs = std::filesystem;

// Installs scripted alerts for the length of a test, so that a delete question is answered without
// a user. The members are built before the constructor body and destroyed after the destructor
// body, so the backend pointer refers to a live object for as long as it is set.
class CleanupDialogTest : public DialogSeenTest {
protected:
    CleanupDialogTest()
    {
        dialogs::setAlertBackend(&alerts);
        fs::create_directories(folders.root() / "tree");
    }
    // Unset here because alerts dies right after this body.
    ~CleanupDialogTest() override { dialogs::setAlertBackend(nullptr); }
    static bool enabled(PCleanupDialog& dialog, int32_t tag) { return dialog.getButton(tag)->isEnabled(); }
    static std::string title(PCleanupDialog& dialog, int32_t tag) { return dialog.getButton(tag)->getName().text(); }

    UserFolders folders;
    dialogs::ScriptedAlerts alerts;
};

TEST_F(CleanupDialogTest, BeforeAScanItOffersTheHomeFolderAndOnlyStart)
{
    auto* dialog = new PCleanupDialog();
    EXPECT_EQ(std::string(dialog->getName().text()), "Cleanup Lumetra Kiv Project Folders");
    EXPECT_EQ((std::vector<int32_t>{dialog->getWidth(), dialog->getHeight()}), (std::vector<int32_t>{500, 480}));
    EXPECT_STREQ(dialog->getSearchFolderText(), "Home");
    // The display says "Home", but the scan holds the resolved path, so the expected one is
    // resolved the same way before comparing.
    EXPECT_EQ(dialog->getScan().getSearchFolder(), fs::weakly_canonical(PCleanupScan::homeFolder()).string());
    EXPECT_STREQ(dialog->getHintText(), "Press 'Start' to scan for unreferenced files");
    for (const auto& [tag, name, on] :
        std::vector<std::tuple<int32_t, const char*, bool>>{{PCleanupDialog::kCloseTag, "Close", true},
            {PCleanupDialog::kStartTag, "Start", true}, {PCleanupDialog::kSelectAllTag, "Select All", false},
            {PCleanupDialog::kDeleteTag, "Delete", false}, {PCleanupDialog::kSearchFolderTag, "Search Folder", true}}) {
        EXPECT_EQ(title(*dialog, tag), name) << tag;
        EXPECT_EQ(enabled(*dialog, tag), on) << tag;
        // The value carries the same tag as its button; the tests below press buttons by changing
        // that value.
        EXPECT_EQ(dialog->getButton(tag)->getValue()->getTag(), tag);
    }
    UColumnList* columns = dialog->getMatrixView()->getColumnList();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->countColumns(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const UColumn* column = columns->getColumnAt(i);
        // Width first, then minimum width: the path column can shrink from 380 to 100, the size
        // column from 100 to 10.
        EXPECT_EQ((std::vector<int32_t>{column->getWidth(), column->getMinWidth()}),
            (i == 0 ? std::vector<int32_t>{380, 100} : std::vector<int32_t>{100, 10}));
        EXPECT_STREQ(column->getName().text(), i == 0 ? "Path" : "Size");
    }
    EXPECT_TRUE(dialog->canClose());
    dialog->release();
}

TEST_F(CleanupDialogTest, AScanListsTheFilesAndDeleteMovesTheSelectedOnesToTheTrash)
{
    // Removes the "tree" folder the constructor made and builds it anew with one orphan image and
    // one unreadable pool file.
    const std::string search = makeCleanupTree((folders.root() / "tree").string());
    auto* dialog = new PCleanupDialog(search);
    EXPECT_EQ(std::string(dialog->getSearchFolderText()), search);
    dialog->start();
    // start() only begins the scan: no message has been dispatched yet, so the expectations up to
    // runScanOf() see the dialog in its scanning state.
    EXPECT_TRUE(dialog->isScanning());
    EXPECT_FALSE(dialog->canClose()) << "no closing while a scan runs";
    EXPECT_FALSE(enabled(*dialog, PCleanupDialog::kStartTag));
    EXPECT_FALSE(enabled(*dialog, PCleanupDialog::kSearchFolderTag));
    EXPECT_EQ(title(*dialog, PCleanupDialog::kCloseTag), "Cancel");
    EXPECT_STREQ(dialog->getHintText(), "Searching projects...");
    // Calls start() a second time on the running dialog; the expectations after it hold only if
    // that leaves the running scan alone.
    runScanOf(*dialog);
    EXPECT_FALSE(dialog->isScanning());
    EXPECT_EQ(title(*dialog, PCleanupDialog::kCloseTag), "Close");
    EXPECT_TRUE(enabled(*dialog, PCleanupDialog::kStartTag));
    EXPECT_STREQ(dialog->getHintText(), "Unreferenced Files:");
    ASSERT_EQ(dialog->getMatrixView()->getRowCount(), 2);
    // 96 bytes of image and 2000 of pool.
    EXPECT_EQ(dialog->getScan().getTotalSize(), 2096);
    // The expected size goes through the same formatter as the dialog's text, so this checks the
    // total and the label, not the number format.
    EXPECT_EQ(std::string(dialog->getStatusText()), "Diskspace used: " + cleanupSizeText(2096));
    EXPECT_TRUE(enabled(*dialog, PCleanupDialog::kSelectAllTag));
    EXPECT_FALSE(enabled(*dialog, PCleanupDialog::kDeleteTag)) << "nothing selected";

    // Selecting through the definition has to reach the dialog as well: Delete is enabled with one
    // row selected and disabled again once the selection is empty.
    dialog->getDefinition()->selectRow(1);
    EXPECT_TRUE(enabled(*dialog, PCleanupDialog::kDeleteTag));
    dialog->getDefinition()->deselectRow(1);
    EXPECT_FALSE(enabled(*dialog, PCleanupDialog::kDeleteTag));

    // Select All and Delete through their buttons' values; the alert is answered Cancel
    // first, then agreed.
    dialog->getButton(PCleanupDialog::kSelectAllTag)->getValue()->changeValue(1);
    EXPECT_EQ(dialog->getDefinition()->getSelection().size(), 2u);
    // The answer has to be scripted before the press, because the alert is run while the value
    // changes. Declining leaves both rows in the list.
    alerts.press("Cancel");
    dialog->getButton(PCleanupDialog::kDeleteTag)->getValue()->changeValue(1);
    EXPECT_EQ(dialog->getMatrixView()->getRowCount(), 2);
    // Copies the paths while the results still hold them; after the delete the list is empty and
    // there would be nothing left to look up on disk.
    const std::vector<std::string> listed{
        dialog->getScan().getResults()[0].path, dialog->getScan().getResults()[1].path};
    // Selects again, so that the second delete does not depend on whether the declined one kept
    // the selection.
    dialog->selectAll();
    alerts.press("Move to Trash");
    dialog->deleteSelected();
    EXPECT_EQ(dialog->getMatrixView()->getRowCount(), 0);
    // An empty list alone would not prove the delete; the files must also be gone from their old
    // places.
    for (const std::string& path : listed)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_FALSE(enabled(*dialog, PCleanupDialog::kSelectAllTag));
    // Each alert that came up had a scripted answer, so no further question was asked on the way.
    EXPECT_TRUE(alerts.unscripted().empty());
    dialog->release();
}

TEST_F(CleanupDialogTest, CancelEndsTheScanAndShowsTheStartHintAgain)
{
    auto* dialog = new PCleanupDialog(makeCleanupTree((folders.root() / "tree").string()));
    dialog->start();
    // While a scan runs the close button acts as Cancel. The press comes before any dispatch, so
    // the scan is cancelled before its message has been handled.
    dialog->getButton(PCleanupDialog::kCloseTag)->getValue()->changeValue(1);
    EXPECT_TRUE(dialog->getScan().isCancelled());
    // Cancelling marks the scan, but the dialog leaves its scanning state only once the messages
    // are delivered. The start() inside must not clear the mark, or the two files would be listed.
    runScanOf(*dialog);
    EXPECT_FALSE(dialog->isScanning());
    EXPECT_STREQ(dialog->getHintText(), "Press 'Start' to scan for unreferenced files");
    EXPECT_EQ(dialog->getMatrixView()->getRowCount(), 0);
    EXPECT_TRUE(enabled(*dialog, PCleanupDialog::kStartTag));
    EXPECT_TRUE(dialog->canClose());
    dialog->release();
}

TEST_F(CleanupDialogTest, TheDialogAfterAScanAsSeen)
{
    // A fixed folder instead of folders.root(), because the paths are drawn in the list and
    // compared pixel by pixel.
    const raster::PixelMap shown = showScannedCleanupDialog("/tmp/lumetra-cleanup-seen", screen);
    ASSERT_EQ(shown.width(), PCleanupDialog::kWidth);
    ASSERT_EQ(shown.height(), PCleanupDialog::kHeight);
    // Counts the pixels that differ from a bare dialog background. This catches an empty dialog
    // even if the stored picture were just as empty.
    EXPECT_GT(compareImages(shown, dialogBackground(shown.width(), shown.height()), 0).count, 1000)
        << "the children show";
    expectGolden(shown, LUMETRA_CLEANUP_TEST_DATA, "cleanup-dialog");
}

} // namespace
} // namespace lumetra::testing
