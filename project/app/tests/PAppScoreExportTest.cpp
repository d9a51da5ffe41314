// A score window exported as a user exports it: File > Export > "Score..." while the score
// window is in front, the dialog's resolution chosen from its pop-up, the switch of one picture
// per page clicked, OK, a name typed into the file dialog, which opens in the project's folder,
// and OK; every page is a PNG of the printable page at that resolution. Then the switch off and
// a resolution typed: the PDF has as many pages as there were pictures, drawn at 300 dpi at
// least. The window is in edit mode afterwards.
// (24 bars of three staves: more than one page.)
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "persistence/files/FPath.h"
#include "platform/raster/Png.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/PdfPages.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreExportDialog.h"
#include "score/editor/ScoreExportView.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPrinter.h"
#include "ui/controls/UDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ScoreExportInTheProgram : public AppTest {
protected:
    ~ScoreExportInTheProgram() override { dialogs::setBackend(nullptr); }
};

// The pictures "NAME-1.png", "NAME-2.png", … in the folder, in page order, up to the first
// page missing.
std::vector<std::filesystem::path> picturesOf(const std::filesystem::path& folder, const std::string& name)
{
    std::vector<std::filesystem::path> pages;
    for (int page = 1;; ++page) {
        const std::filesystem::path path = folder / (name + "-" + std::to_string(page) + ".png");
        if (!std::filesystem::exists(path))
            return pages;
        pages.push_back(path);
    }
}

TEST_F(ScoreExportInTheProgram, TheDialogsChoicesWriteAPicturePerPageAtTheResolutionOrAPdf)
{
    const bool poppler = runCommand("command -v pdfinfo >/dev/null") == 0;
    UPrinter::resetForTesting();
    UExportView::exportResolution() = UExportView::kMinResolution;
    UExportView::exportSwitch() = false;
    installToolkitFileDialogs();
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreEditController* unit = nullptr;
    UScoreView* editView = nullptr;
    std::filesystem::path projectFolder, startFolder;
    std::vector<std::filesystem::path> pictures;
    bool dialogSeen = false;
    // The dialog of the export, shown.
    const auto shownDialog = [] {
        ScoreExportDialog* dialog = ScoreExportDialog::getRunning();
        UModalDialog* window = dialog ? dialog->getDialog() : nullptr;
        return window && window->isShown() && (window->getState() & UWindow::kStateDrawn) ? dialog : nullptr;
    };
    const auto clickOk = [&](ScoreExportDialog& dialog) {
        host.click(centreOf(dialog.getDialog()->getDefaultButton())).hold(200);
    };
    // A name typed into the file dialog's name field, then its OK.
    const auto nameTheFile = [&](const char* name) {
        UFileDialog* files = UFileDialog::getRunning();
        if (!files || !(files->getState() & UWindow::kStateDrawn))
            return false;
        startFolder = files->getFolder();
        host.click(centreOf(files->getNameField())).hold(100);
        host.key(keyOf('a'), ui::kCommand).hold(50);
        host.type(name).hold(100);
        host.click(centreOf(files->getDefaultButton())).hold(200);
        return true;
    };
    // The window back in edit mode after the export that made the file.
    const auto exportedAndBack = [&](const std::filesystem::path& file) {
        if (!scriptPlayed(host) || UFileDialog::getRunning() || !std::filesystem::exists(file))
            return false;
        if (ScStatusSet::global().printMode || unit->getScoreView() == editView)
            return false;
        ScoreFrame* frame = unit->getScoreView()->getScoreFrame();
        if (!frame || !frame->getScore())
            return false;
        EXPECT_FALSE(frame->getScore()->pageMode()) << "edit mode after the export";
        return true;
    };
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            if (!settledScoreFrame(host) || openScoreWindows().empty())
                return false;
            unit = openScoreWindows().front().unit;
            editView = unit->getScoreView();
            if (FNPath* path = activeProjectOf(*application)->getDocumentPath())
                projectFolder = std::filesystem::path(path->nativePath()).parent_path();
            return host.scriptMenuChoice({"File", "Export", "Score..."});
        },
        // 100 dpi from the pop-up, the pictures' switch on.
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!dialog)
                return false;
            dialogSeen = true;
            UExportView* view = dialog->getExportView();
            EXPECT_NE(view, nullptr) << "the description makes the export view";
            if (!view)
                return false;
            return scriptOptionMenuChoice(host, view->getMenu(), view->getMenu()->getValue(), 2);
        },
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!scriptPlayed(host) || !dialog)
                return false;
            UExportView* view = dialog->getExportView();
            EXPECT_EQ(UExportView::exportResolution(), 100);
            CmStr shown;
            view->getField()->getText(shown);
            EXPECT_STREQ(shown.text(), "100");
            UControl* pictures = controlOf(dialog->getDialog(), view->getSwitchValue());
            EXPECT_NE(pictures, nullptr) << "the description shows the export switch";
            if (!pictures)
                return false;
            host.click(centreOf(pictures)).hold(200);
            return true;
        },
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!scriptPlayed(host) || !dialog)
                return false;
            EXPECT_TRUE(UExportView::exportSwitch());
            host.moveTo(raster::pt(1200, 780)).hold(100); // no help tag over the dialog
            return true;
        },
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!scriptPlayed(host) || !dialog)
                return false;
            host.server().flush();
            expectGolden(cropped(host.server().composite(), dialog->getDialog()->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-export-dialog");
            clickOk(*dialog);
            return true;
        },
        [&] { return scriptPlayed(host) && nameTheFile("score"); },
        [&] {
            if (!exportedAndBack(startFolder / "score-1.png"))
                return false;
            pictures = picturesOf(startFolder, "score");
            editView = unit->getScoreView();
            return host.scriptMenuChoice({"File", "Export", "Score..."});
        },
        // The switch off again and 150 typed into the field: a PDF.
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!dialog)
                return false;
            UExportView* view = dialog->getExportView();
            EXPECT_EQ(view->getSwitchValue()->getValue(), 1) << "the switch keeps its state";
            host.click(centreOf(controlOf(dialog->getDialog(), view->getSwitchValue()))).hold(200);
            host.click(centreOf(view->getField())).hold(100);
            host.key(keyOf('a'), ui::kCommand).hold(50);
            host.type("150").hold(50);
            host.key(ui::kKeyTab).hold(100);
            return true;
        },
        [&] {
            ScoreExportDialog* dialog = shownDialog();
            if (!scriptPlayed(host) || !dialog)
                return false;
            UExportView* view = dialog->getExportView();
            EXPECT_FALSE(UExportView::exportSwitch());
            EXPECT_EQ(UExportView::exportResolution(), 150);
            EXPECT_EQ(view->getMenu()->getValue()->getValue(), 3) << "150 shows the row of 200";
            clickOk(*dialog);
            return true;
        },
        [&] { return scriptPlayed(host) && nameTheFile("score.pdf"); },
        [&] { return exportedAndBack(startFolder / "score.pdf"); },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    UPrinter::resetForTesting();

    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(startFolder, projectFolder) << "the file dialog opens beside the project";
    EXPECT_GE(pictures.size(), 2u) << "24 bars of three staves fill more than a page";
    ASSERT_FALSE(pictures.empty());
    // The printable page of A4 (559 by 806 points) at 100 dpi.
    for (const std::filesystem::path& page : pictures) {
        const std::optional<raster::PixelMap> picture = raster::readPngFile(page.string());
        ASSERT_TRUE(picture.has_value()) << page;
        EXPECT_EQ(picture->width(), 776) << page;
        EXPECT_EQ(picture->height(), 1119) << page;
        if (page == pictures.front())
            expectGolden(*picture, LUMETRA_APP_TEST_DATA, "score-exported-picture-1");
    }
    EXPECT_FALSE(std::filesystem::exists(startFolder / "score.png")) << "the name is the pictures' base";
    if (!poppler)
        GTEST_SKIP() << "pdfinfo (poppler-utils) reads the exported PDF";
    const std::string pdf = testing::quoted(startFolder / "score.pdf");
    EXPECT_EQ(runCommand("pdfinfo " + pdf + " | grep -q '^Pages: *" + std::to_string(pictures.size()) + "$'"), 0)
        << "the PDF has a page per picture";
    // 150 dpi typed: the PDF's pages are vectors all the same, no pictures of the pages.
    const auto pages = readPdfPages((startFolder / "score.pdf").string());
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->size(), pictures.size());
    for (const PdfPage& page : *pages) {
        EXPECT_EQ(page.pictures, 0);
        EXPECT_GT(page.count("c"), 0) << "the symbols' curves";
    }
}

}} // namespace
} // namespace lumetra::testing
