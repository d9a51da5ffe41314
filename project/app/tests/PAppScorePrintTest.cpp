// A score window printed as a user prints it: File > "Print..." while the score window is in
// front, the print dialog answered with a PDF file; the file has the score's page, which
// pdftoppm draws as the golden, and the window is back in edit mode; a cancelled dialog
// prints nothing and leaves edit mode too, as does a print asked of a window that shows no
// score. The saved project carries the score settings and the page format.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "persistence/files/FPath.h"
#include "platform/dialogs/PrintDialog.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScorePrintTask.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPageSetupDialog.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UDesktop.h"
#include "platform/ui/KeyCodes.h"

#include <gtest/gtest.h>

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
    if (runCommand("command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null && command -v pdfimages >/dev/null") != 0)
        GTEST_SKIP() << "pdfinfo, pdfimages and pdftoppm (poppler-utils) are not installed";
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
            // The pages' pictures at 300 dpi, not the screen's 72.
            EXPECT_EQ(runCommand("pdfimages -list " + testing::quoted(std::filesystem::path(pdf)) +
                                 " | awk 'NR > 2 && ($13 != 300 || $14 != 300) { bad = 1 } NR > 2 { seen = 1 } END { exit bad || !seen }'"),
                      0);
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
            // The panes made in page mode for it come back in edit mode at the next round.
            if (unit->getScoreView() == editView || !unit->getScoreView()->getScoreFrame())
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
