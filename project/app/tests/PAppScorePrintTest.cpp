// A score window printed as a user prints it: File > "Print..." while the score window is in
// front, the print dialog answered with a PDF file; the file has the score's page, which
// pdftoppm draws as the golden, and the window is back in edit mode; a cancelled dialog
// prints nothing and leaves edit mode too, as does a print asked of a window that shows no
// score. The saved project carries the score settings and the page format.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "persistence/files/FPath.h"
#include "platform/dialogs/PrintDialog.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/PdfPages.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/draw/ScorePrinting.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScorePrintTask.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPageSetupDialog.h"
#include "ui/print/UPrintDialog.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "platform/ui/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ScorePrintingInTheProgram : public AppTest {};

dialogs::PrintDialogAnswer everyPageTo(const std::string& pdf)
{
    dialogs::PrintDialogAnswer answer;
    answer.output = dialogs::PrintDialogAnswer::Output::pdfFile;
    answer.path = pdf;
    return answer;
}

TEST_F(ScorePrintingInTheProgram, PrintWritesTheScoresPagesAndTheWindowIsInEditModeAfterwards)
{
    if (runCommand("command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null") != 0)
        GTEST_SKIP() << "pdfinfo and pdftoppm (poppler-utils) are not installed";
    dialogs::ScriptedPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    const std::string pdf = (folders.root() / "score.pdf").string();
    ScoreEditController* unit = nullptr;
    UScoreView* editView = nullptr;
    std::string saved;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            if (!settledScoreFrame(host) || openScoreWindows().empty())
                return false;
            unit = openScoreWindows().front().unit;
            editView = unit->getScoreView();
            printDialogs.confirm(everyPageTo(pdf));
            return host.scriptMenuChoice({"File", "Print..."});
        },
        [&] {
            if (!scriptPlayed(host) || printDialogs.pending() != 0 || !std::filesystem::exists(pdf))
                return false;
            // The mode comes back at the next notification round.
            if (ScStatusSet::global().printMode || unit->getScoreView() == editView)
                return false;
            ScoreFrame* frame = unit->getScoreView()->getScoreFrame();
            if (!frame || !frame->getScore())
                return false;
            EXPECT_FALSE(frame->getScore()->pageMode()) << "edit mode after printing";
            EXPECT_EQ(printDialogs.requests().size(), 1u);
            const int32_t offered = printDialogs.requests().front().maxPage;
            EXPECT_GE(offered, 1);
            EXPECT_EQ(runCommand("pdfinfo " + testing::quoted(std::filesystem::path(pdf)) + " | grep -q '^Pages: *" + std::to_string(offered) + "$'"), 0)
                << "pdfinfo counts the pages the dialog offered";
            // The pages are vectors, not pictures of the pages.
            const auto pages = readPdfPages(pdf);
            EXPECT_TRUE(pages && !pages->empty());
            if (pages)
                for (const PdfPage& page : *pages) {
                    EXPECT_EQ(page.pictures, 0);
                    EXPECT_GT(page.count("c"), 0) << "the symbols' curves";
                }
            const std::filesystem::path page = folders.root() / "page";
            EXPECT_EQ(runCommand("pdftoppm -png -singlefile -r 72 -f 1 -l 1 " + testing::quoted(std::filesystem::path(pdf)) + " " + testing::quoted(page)), 0);
            const std::optional<raster::PixelMap> first = raster::readPngFile(page.string() + ".png");
            EXPECT_TRUE(first.has_value());
            if (first)
                expectGolden(*first, LUMETRA_APP_TEST_DATA, "score-printed-page-1");
            // Cancelled: nothing printed, edit mode again.
            std::filesystem::remove(pdf);
            editView = unit->getScoreView();
            printDialogs.cancel();
            return host.scriptMenuChoice({"File", "Print..."});
        },
        [&] {
            if (!scriptPlayed(host) || printDialogs.pending() != 0 || printDialogs.requests().size() != 2)
                return false;
            if (ScStatusSet::global().printMode || unit->getScoreView() == editView)
                return false;
            ScoreFrame* frame = unit->getScoreView()->getScoreFrame();
            if (!frame || !frame->getScore())
                return false;
            EXPECT_FALSE(frame->getScore()->pageMode());
            EXPECT_FALSE(std::filesystem::exists(pdf)) << "a cancelled dialog prints nothing";
            // A window that shows no score prints nothing and still leaves page mode.
            editView = unit->getScoreView();
            UWindow* project = projectWindowOf(activeProjectOf(*application));
            EXPECT_NE(project, nullptr);
            if (project) {
                EXPECT_EQ(ScorePrintTask::printWindow(*project), -1);
            }
            EXPECT_FALSE(ScStatusSet::global().printMode);
            EXPECT_EQ(printDialogs.requests().size(), 2u) << "no dialog without a score";
            return true;
        },
        [&] {
            // The window shows its score in edit mode, whether the panes made in page mode for
            // the print came back in a round before this step or come back now.
            if (!unit->getScoreView() || !unit->getScoreView()->getScoreFrame())
                return false;
            Score* score = unit->getScoreView()->getScoreFrame()->getScore();
            if (!score || score->pageMode())
                return false;
            return host.scriptMenuChoice({"File", "Save"});
        },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            if (!scriptPlayed(host) || !document || document->needsSave())
                return false;
            if (FNPath* path = document->getDocumentPath())
                saved = path->nativePath();
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
    // The project's file holds both records by their class names.
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("ScSetupWrapper"), std::string::npos);
    EXPECT_NE(bytes.find("USavePrinterSettings"), std::string::npos);
}

// The print dialog the program shows, as a user answers it: File > "Print..." and Return, which
// prints to the file the dialog offers (Print.pdf in the home folder, here the test's own) on
// the test's own printer of 300 dpi. The file's pages are vectors, and each drawn back matches
// the picture of the same page that File > Export makes at 300 dpi: every ink pixel of one has
// ink of the other within two pixels and the amounts of ink agree within 1 % (an edge through a
// pixel is decided by pixel centres on the raster page and by coverage in poppler, a pixel; the
// pictures' text is hinted to whole pixels, the PDF's is the font's outlines, one more).
TEST_F(ScorePrintingInTheProgram, ThePrintDialogsPdfIsVectorPagesThatMatchThePicturesOfThePages)
{
    if (runCommand("command -v pdftoppm >/dev/null") != 0)
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    ToolkitPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    print::setPrinters({print::Printer{"Test PDF", {{300, 300}}, true}});
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", folders.root().c_str(), 1);
    const std::filesystem::path pdf = folders.root() / "Print.pdf";
    const std::filesystem::path pictures = folders.root() / "pictures.png";
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    const auto dialogShown = [] {
        return dynamic_cast<UPrintDialog*>(UController::getController()->getDesktop()->getModalDialog()) != nullptr;
    };
    ScoreEditController* unit = nullptr;
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            if (!settledScoreFrame(host) || openScoreWindows().empty())
                return false;
            unit = openScoreWindows().front().unit;
            if (!host.scriptMenuChoice({"File", "Print..."}))
                return false;
            // The dialog runs modally from the program's idle time, where no step runs: the
            // Return that confirms it waits in the input until the dialog is up.
            host.hold(1000).key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || dialogShown() || !std::filesystem::exists(pdf) || ScStatusSet::global().printMode)
                return false;
            UWindow* window = unit->getScoreView()->getWindow();
            EXPECT_NE(window, nullptr);
            if (window) {
                EXPECT_GE(ScorePrintTask::exportWindow(*window, ScoreExportJob{pictures.string(), true, 300}), 1);
            }
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
    print::resetPrinters();
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");

    const auto pages = readPdfPages(pdf.string());
    ASSERT_TRUE(pages);
    ASSERT_FALSE(pages->empty());
    // A4 with its border of 18 points: the printable area from 75 pixels at 300 dpi.
    constexpr int kBorder = 75;
    for (size_t page = 1; page <= pages->size(); ++page) {
        SCOPED_TRACE(page);
        const PdfPage& content = (*pages)[page - 1];
        EXPECT_EQ(content.pictures, 0) << "no picture of the page";
        EXPECT_GT(content.count("f"), 0) << "filled paths";
        EXPECT_GT(content.count("c"), 0) << "the symbols' curves";
        const auto picture = raster::readPngFile((folders.root() / ("pictures-" + std::to_string(page) + ".png")).string());
        ASSERT_TRUE(picture) << "a picture for every page";
        const auto drawn = renderPdfArea(pdf.string(), int(page), 300, kBorder, kBorder, picture->width(),
                                         picture->height(), (folders.root() / ("drawn-" + std::to_string(page))).string());
        ASSERT_TRUE(drawn);
        const InkComparison ink = compareInk(*picture, *drawn, 2);
        EXPECT_GT(ink.inkA, picture->width()) << "a page of staves";
        EXPECT_EQ(ink.unmatched, 0) << "in columns " << ink.left << " to " << ink.right << ", rows " << ink.top << " to "
                                    << ink.bottom;
        EXPECT_LE(std::abs(ink.inkA - ink.inkB) * 100, ink.inkA) << ink.inkA << " ink pixels against " << ink.inkB;
    }
    EXPECT_FALSE(std::filesystem::exists(folders.root() / ("pictures-" + std::to_string(pages->size() + 1) + ".png")))
        << "a picture for every page, no more";
}

// File > "Page Setup..." with the score window in front runs the page setup dialog; the paper
// chosen there is the printer's page format, and the saved project's 'Prnt' holds it.
TEST_F(ScorePrintingInTheProgram, PageSetupChoosesThePaperAndTheSavedProjectKeepsIt)
{
    UPrinter::resetForTesting();
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    constexpr int32_t kLetterLandscape = 3;
    UPageSetupDialog* dialog = nullptr;
    std::vector<uint8_t> chosen;
    std::string saved;
    const auto modalSetup = [] {
        for (UWindow* window : UDesktop::getDesktop()->getWindows(UDesktop::kModalPlane))
            if (auto* setup = dynamic_cast<UPageSetupDialog*>(window))
                return setup;
        return static_cast<UPageSetupDialog*>(nullptr);
    };
    std::vector<AppStep> steps = {
        [&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
        [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
        [&] {
            if (!settledScoreFrame(host) || openScoreWindows().empty())
                return false;
            return host.scriptMenuChoice({"File", "Page Setup..."});
        },
        [&] {
            dialog = modalSetup();
            if (!dialog || !dialog->isShown())
                return false;
            UOptionMenu* paper = dialog->getPaperMenu();
            EXPECT_NE(paper, nullptr);
            return paper && scriptOptionMenuChoice(host, paper, paper->getValue(), kLetterLandscape);
        },
        [&] {
            if (!scriptPlayed(host) || dialog->getPaperMenu()->getValue()->getValue() != kLetterLandscape)
                return false;
            host.key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&] {
            if (!scriptPlayed(host) || modalSetup())
                return false;
            const print::PageFormat* format = UPrinter::getPageFormat();
            EXPECT_NE(format, nullptr);
            if (format) {
                EXPECT_EQ(format->paperWidth, 612);
                EXPECT_EQ(format->paperHeight, 792);
                EXPECT_EQ(format->orientation, print::Orientation::landscape);
                chosen = format->flatten();
            }
            return host.scriptMenuChoice({"File", "Save"});
        },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            if (!scriptPlayed(host) || !document || document->needsSave())
                return false;
            if (FNPath* path = document->getDocumentPath())
                saved = path->nativePath();
            return true;
        },
    };
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    UPrinter::resetForTesting();
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(chosen.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t record = bytes.find("USavePrinterSettings");
    ASSERT_NE(record, std::string::npos);
    EXPECT_NE(bytes.find(std::string(chosen.begin(), chosen.end()), record), std::string::npos)
        << "the page format follows the record's class";
}

}} // namespace
} // namespace lumetra::testing
