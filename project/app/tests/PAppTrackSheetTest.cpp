// Project > "Track Sheet..." in the program: the sheet of the open project in its own
// window, paged by the arrow and page keys.

#include "project/app/tests/AppFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/CmStr.h"
#include "model/MRoot.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/PdfPages.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "project/window/PTrackSheet.h"
#include "project/window/PTrackSheetView.h"
#include "project/window/PTrackSheetWindow.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "platform/dialogs/PrintDialog.h"
#include "ui/controls/UScale.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "platform/print/PrintSession.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/print/UPrintDialog.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kKeyPageDown = 0x79;
constexpr uint8_t kKeyPageUp = 0x74;

// The page count pdfinfo reads from the file; -1 when it cannot.
int pdfPages(const std::string& path)
{
    const std::string command = "pdfinfo '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    int pages = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "Pages: %d", &pages) == 1)
            break;
    pclose(pipe);
    return pages;
}

// A fixed moment for the page headers' date.
std::time_t fixedClock() { return std::time_t(1767225600); }

class TrackSheetWindowTest : public AppTest {
protected:
    TrackSheetWindowTest()
    {
        folders.installProgramSkin();
        PTrackSheetView::setClock(&fixedClock);
    }
    ~TrackSheetWindowTest() override { PTrackSheetView::setClock(nullptr); }
    void play() { ASSERT_TRUE(host.runUntilIdle()); }

    // The page boxes' titles, the Y box's first.
    static std::vector<std::string> boxTitles(PTrackSheetWindow* window)
    {
        std::vector<std::string> titles;
        std::vector<UView*> parts, controls;
        window->getChildren(parts);
        for (UView* part : parts) {
            part->getChildren(controls);
            for (UView* control : controls)
                if (control->isA("UValueBox") && std::string(control->getName().text()).find(" Page (") == 1)
                    titles.emplace_back(control->getName().text());
        }
        return titles;
    }
    PTrackSheetWindow* frontSheet() const
    {
        UDesktop* desktop = UController::getController()->getDesktop();
        return dynamic_cast<PTrackSheetWindow*>(desktop->getFrontDocumentWindow());
    }
    // The program on the demo project: the body runs in the program's loop once the project
    // is open, with its document.
    template <class Body>
    void runOnTheDemo(Body&& body)
    {
        const std::string project = makeDemoProject(folders.root() / "demo");
        ASSERT_FALSE(project.empty());
        auto* application = new PApplication();
        application->setStartupProjects({project});
        stepThroughTheProgramsLoop();
        runApplication(*application, 5, [&] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            ASSERT_NE(document, nullptr);
            play();
            body(document);
        });
        host.setStep([] {});
        application->release();
    }
    // The window as the screen shows it, the pointer out of the way.
    void expectWindowGolden(UWindow* window, const char* name)
    {
        host.moveTo(raster::pt(1200, 780));
        play();
        host.server().flush();
        UPoint corner(0, 0);
        window->frameToGlobal(corner);
        expectGolden(croppedPicture(host.server().composite(), corner.x, corner.y, window->getFrame().getWidth(),
                                    window->getFrame().getHeight()),
                     LUMETRA_APP_TEST_DATA, name);
    }
};

// The demo project has its audio on "Audio 01" from 1.0 s: the sheet shows the piece's
// start row, with its name, and its end row. Five more audio tracks take the columns past
// the printable width, so a second X page holds the sixth; the keys page through them and
// stop at either end.
TEST_F(TrackSheetWindowTest, TheProjectMenuOpensTheSheetOfTheProjectAndTheKeysPageIt)
{
    runOnTheDemo([&](PArrangement* document) {
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        PTrackSheetWindow* window = frontSheet();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getRoot(), document->getRoot());
        EXPECT_STREQ(window->getName().text(), "Track Sheet of Project - Demo.lpr");
        PTrackSheetView* view = window->getSheetView();
        PTrackSheet* sheet = view->getSheet();
        EXPECT_EQ(sheet->getFlags() & (PTrackSheet::kDirty | PTrackSheet::kBuilding), 0);
        EXPECT_EQ(boxTitles(window), (std::vector<std::string>{"Y Page (1)", "X Page (1)"}));
        ASSERT_EQ(sheet->getColumnCount(), 1);
        ASSERT_EQ(sheet->getRowCount(), 2);
        EXPECT_DOUBLE_EQ(sheet->getRow(0)->getTime(), 1.0);
        EXPECT_NE(sheet->getRow(0)->getCell(0).event, nullptr);
        EXPECT_EQ(sheet->getRow(1)->getCell(0).state, SheetCellEnd);
        // Asking again brings the same window forward rather than a second one.
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        EXPECT_EQ(frontSheet(), window);

        // As large as the page's top, so that the golden shows the header and the rows.
        window->setFrame(URect(20, 40, 20 + 900, 40 + 640));
        expectWindowGolden(window, "track-sheet-window");

        // One X and one Y page: the keys leave both at their only page.
        UIntValue* xPage = view->getXPage();
        UIntValue* yPage = view->getYPage();
        for (uint8_t key : {ui::kKeyRight, kKeyPageDown, ui::kKeyLeft, kKeyPageUp}) {
            host.key(key);
            play();
            EXPECT_EQ(xPage->getValue(), 1) << int(key);
            EXPECT_EQ(yPage->getValue(), 1) << int(key);
        }
        window->bringToFront();
        const int32_t audioTracks = PAddTracks::countTracks(document, "MAudioTrackEvent");
        for (int i = 0; i < 5; ++i) {
            PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            ASSERT_NE(unit, nullptr);
            projectWindowOf(document)->bringToFront();
            play();
            ASSERT_TRUE(host.chooseMenuItem({"Project", "Add Track", "Audio"}));
            play();
            // A refused track would leave the sheet right to keep its one column.
            ASSERT_EQ(PAddTracks::countTracks(document, "MAudioTrackEvent"), audioTracks + i + 1);
        }
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        ASSERT_EQ(frontSheet(), window);
        ASSERT_EQ(sheet->getColumnCount(), 6);
        // 100 + 5 x 120 = 700 layout units stay inside the 760 of A4 at 10 mm; the sixth
        // track's right edge at 820 begins the second page.
        EXPECT_EQ(view->countXPages(), 2);
        EXPECT_EQ(view->firstColumnOfXPage(2), 6);
        EXPECT_EQ(xPage->getMax(), 2);
        struct Step {
            uint8_t key;
            int32_t x, y;
        };
        for (const Step& step : {Step{ui::kKeyRight, 2, 1}, Step{ui::kKeyRight, 2, 1}, Step{kKeyPageDown, 2, 1},
                                 Step{ui::kKeyLeft, 1, 1}, Step{ui::kKeyLeft, 1, 1}}) {
            host.key(step.key);
            play();
            EXPECT_EQ(xPage->getValue(), step.x) << int(step.key);
            EXPECT_EQ(yPage->getValue(), step.y) << int(step.key);
        }
        EXPECT_EQ(boxTitles(window), (std::vector<std::string>{"Y Page (1)", "X Page (2)"}));

        // Rows past the first page's 37 give a second Y page (38 rows: pieces of the demo's
        // event added to the sheet here, which the menu could not add in a test's time);
        // PgDown and PgUp reach it and do not pass either end.
        MEvent* piece = sheet->getRow(0)->getCell(0).event;
        for (int32_t r = 0; r < 18; ++r)
            sheet->insert(piece, 1.0, 10.0 + r, CmStr("start"), 11.0 + r, CmStr("end"), 1);
        ASSERT_EQ(sheet->getRowCount(), 38);
        view->refreshPageCounts();
        ASSERT_EQ(yPage->getMax(), 2);
        for (const Step& step : {Step{kKeyPageDown, 1, 2}, Step{kKeyPageDown, 1, 2}, Step{kKeyPageUp, 1, 1},
                                 Step{kKeyPageUp, 1, 1}}) {
            host.key(step.key);
            play();
            EXPECT_EQ(xPage->getValue(), step.x) << int(step.key);
            EXPECT_EQ(yPage->getValue(), step.y) << int(step.key);
        }
        EXPECT_EQ(boxTitles(window), (std::vector<std::string>{"Y Page (2)", "X Page (2)"}));

        // The times print in the display format the project window shows, as the transport's
        // format menu sets it: a sheet opened after a change takes the new format.
        auto* format = dynamic_cast<TTimeDomainValue*>(gTransport().getTimeFormatValue());
        ASSERT_NE(format, nullptr);
        const int32_t shown = gTransport().getDisplayDomain().getId();
        EXPECT_EQ(sheet->getDomain().getId(), shown);
        auto choose = [&](int32_t id) {
            format->changeValue(id == kDomainSamples ? TTimeDomainValue::kSamplesIndex : id);
            play();
        };
        const int32_t other = shown == kDomainSamples ? kDomainSeconds : kDomainSamples;
        window->close();
        play();
        choose(other);
        ASSERT_EQ(gTransport().getDisplayDomain().getId(), other);
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        window = frontSheet();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getSheetView()->getSheet()->getDomain().getId(), other);
        EXPECT_EQ(window->getSheetView()->getMinTimeValue()->getDomain().getId(), other)
            << "the short-end time shows in it too";
        choose(shown);
        window->close();
    });
}


// The window's panel and its commands: "More..." shows the lower rows and "Less..." takes
// them back; the Heading typed into its field becomes the project's and every page's;
// File > "Print..." while the sheet is in front prints its Y pages to a PDF, all of them or
// the dialog's range; the window keeps its settings, so that the next sheet opens with the
// lower rows shown.
TEST_F(TrackSheetWindowTest, ThePanelShowsItsLowerRowsTakesTheHeadingAndPrintsThePagesTheDialogAsks)
{
    dialogs::ScriptedPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    runOnTheDemo([&](PArrangement* document) {
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        PTrackSheetWindow* window = frontSheet();
        ASSERT_NE(window, nullptr);
        window->setFrame(URect(20, 40, 20 + 900, 40 + 640));
        play();
        // The menu bar asks its items' state when it is pressed: the host's own choice
        // would go by the state the last press left, from before the sheet was in front.
        auto chooseAsAUserDoes = [&](const std::vector<std::string>& path) {
            const std::vector<raster::Point> points = host.menuPoints(path);
            ASSERT_EQ(points.size(), path.size());
            for (const raster::Point& point : points)
                host.click(point);
            play();
        };
        auto centre = [](UView* view) {
            UPoint point(view->getFrame().getWidth() / 2, view->getFrame().getHeight() / 2);
            view->frameToGlobal(point);
            return raster::pt(point.x, point.y);
        };
        UView* panel = window->getMoreLessButton()->getParent();
        const URect panelBefore = panel->getFrame();
        std::vector<UView*> parts;
        window->getChildren(parts);
        ASSERT_EQ(parts.size(), 2u);
        const URect containerBefore = parts[1]->getFrame();
        URect limitsBefore;
        window->getSizeLimits(limitsBefore);
        EXPECT_STREQ(window->getMoreLessButton()->getName().text(), "More...");
        ASSERT_GT(window->getExtraHeight(), 0);

        host.click(centre(window->getMoreLessButton()));
        play();
        EXPECT_STREQ(window->getMoreLessButton()->getName().text(), "Less...");
        expectWindowGolden(window, "track-sheet-window-more");
        EXPECT_EQ(panel->getFrame().bottom, panelBefore.bottom + window->getExtraHeight());
        EXPECT_EQ(parts[1]->getFrame().top, containerBefore.top + window->getExtraHeight());
        URect limits;
        window->getSizeLimits(limits);
        EXPECT_EQ(limits.top, limitsBefore.top + window->getExtraHeight());
        host.click(centre(window->getMoreLessButton()));
        play();
        EXPECT_STREQ(window->getMoreLessButton()->getName().text(), "More...");
        EXPECT_EQ(panel->getFrame(), panelBefore);
        EXPECT_EQ(parts[1]->getFrame(), containerBefore);
        window->getSizeLimits(limits);
        EXPECT_EQ(limits, limitsBefore);

        // The Heading, typed into its field, is the project's and heads the page.
        host.click(centre(window->getMoreLessButton()));
        play();
        std::vector<UView*> controls;
        panel->getChildren(controls);
        UView* heading = nullptr;
        for (UView* control : controls)
            if (control->getName().text() && std::string(control->getName().text()) == "Heading")
                heading = control;
        ASSERT_NE(heading, nullptr);
        host.click(centre(heading));
        host.type("Live at the Hall\r");
        play();
        EXPECT_STREQ(document->getCompany().text(), "Live at the Hall");

        // 38 rows: two Y pages on the one X page.
        PTrackSheetView* view = window->getSheetView();
        PTrackSheet* sheet = view->getSheet();
        MEvent* piece = sheet->getRow(0)->getCell(0).event;
        ASSERT_NE(piece, nullptr);
        for (int32_t r = 0; r < 18; ++r)
            sheet->insert(piece, 1.0, 10.0 + r, CmStr("start"), 11.0 + r, CmStr("end"), 0);
        ASSERT_EQ(sheet->getRowCount(), 38);
        view->refreshPageCounts();
        ASSERT_EQ(view->countYPages(), 2);
        ASSERT_EQ(view->countXPages(), 1);

        struct Case {
            int32_t first, last;
            int pages;
        };
        for (const Case c : {Case{1, 9999, 2}, Case{2, 2, 1}, Case{1, 1, 1}}) {
            dialogs::PrintDialogAnswer answer;
            answer.firstPage = c.first;
            answer.lastPage = c.last;
            answer.output = dialogs::PrintDialogAnswer::Output::pdfFile;
            answer.path = (folders.root() / ("sheet-" + std::to_string(c.first) + "-" + std::to_string(c.last) +
                                             ".pdf"))
                              .string();
            printDialogs.confirm(answer);
            chooseAsAUserDoes({"File", "Print..."});
            ASSERT_EQ(printDialogs.pending(), 0u);
            EXPECT_EQ(printDialogs.requests().back().maxPage, 2) << "the dialog offers the Y pages";
            EXPECT_EQ(pdfPages(answer.path), c.pages) << c.first << ".." << c.last;
        }
        // A cancelled dialog prints nothing.
        printDialogs.cancel();
        const size_t asked = printDialogs.requests().size();
        chooseAsAUserDoes({"File", "Print..."});
        EXPECT_EQ(printDialogs.requests().size(), asked + 1);
        // Page Setup is offered while the sheet is in front.
        EXPECT_FALSE(host.menuPoints({"File", "Page Setup..."}, true).empty());

        // The zoom sliders beside the scroll bar: the page's grows the page on the screen to
        // its largest, the table's shrinks the table to its smallest, fitting more lines a page.
        auto dragToEnd = [&](USlider* slider, bool right) {
            URect thumb;
            slider->getThumbRect(thumb, slider->getValue()->getNormalized());
            UPoint from((thumb.left + thumb.right) / 2, slider->getHeight() / 2);
            UPoint to(right ? slider->getWidth() + 40 : -40, from.y);
            slider->frameToGlobal(from);
            slider->frameToGlobal(to);
            host.drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 8, 160);
            play();
        };
        const int32_t linesBefore = view->linesPerPage();
        dragToEnd(window->getZoomSlider(), true);
        EXPECT_DOUBLE_EQ(view->getZoom()->getZoom(), 7.0);
        EXPECT_EQ(view->getFrame().getWidth(), 80 + int32_t(210.0f * 7.0f));
        dragToEnd(window->getDataZoomSlider(), false);
        EXPECT_DOUBLE_EQ(view->getDataZoom()->getZoom(), 0.55);
        EXPECT_GT(view->linesPerPage(), linesBefore);

        // Closed with its lower rows shown, the next sheet opens with them.
        window->close();
        play();
        ASSERT_EQ(frontSheet(), nullptr);
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        PTrackSheetWindow* again = frontSheet();
        ASSERT_NE(again, nullptr);
        EXPECT_STREQ(again->getMoreLessButton()->getName().text(), "Less...");
        again->close();
    });
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
}

// Looks at the print dialog while it is up: what of the Output, File and Printer texts and of
// their names is cut off.
class PrintDialogLook : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UPrintDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (!dialog || looked)
            return true;
        looked = true;
        auto fits = [&](UTextDisplay* field) {
            const std::string name = field->getName().text();
            std::vector<std::string> texts;
            if (auto* list = dynamic_cast<UStringListValue*>(field->getValue()))
                for (int32_t i = 0; i < list->countStrings(); ++i)
                    texts.emplace_back(list->getStringAt(i));
            else {
                CmStr text;
                field->getText(text);
                texts.emplace_back(text.text() ? text.text() : "");
            }
            for (const std::string& text : texts)
                if (measureTextWidth(field->getEffectiveFont(), text.c_str()) > field->getTextBox().getWidth() - 6)
                    cut.push_back(name + ": \"" + text + "\"");
            if (field->getLabelShortfall() != 0)
                cut.push_back(name + "'s name");
            if (field->getFrame().right > dialog->getWidth())
                cut.push_back(name + " past the dialog's edge");
        };
        fits(dialog->getOutputMenu());
        fits(dialog->getField(UPrintDialog::kPath));
        fits(dialog->getPrinterMenu());
        return true;
    }
    bool looked = false;
    std::vector<std::string> cut;
};

// File > "Print..." with the sheet in front shows the program's print dialog with every output
// choice, the offered file and a long printer name whole; Esc closes it and nothing is printed.
TEST_F(TrackSheetWindowTest, ThePrintDialogShowsItsOutputsFileAndPrinterWhole)
{
    ToolkitPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    print::setPrinters({print::Printer{"Large Format Plotter on the Second Floor", {{300, 300}}, true}});
    PrintDialogLook look;
    runOnTheDemo([&](PArrangement*) {
        UTimer* timer = UController::getController()->createTimer(&look, 0, 100);
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        ASSERT_NE(frontSheet(), nullptr);
        // The menu bar asks its items' state when pressed: a user's clicks, with the sheet in front.
        const std::vector<raster::Point> points = host.menuPoints({"File", "Print..."});
        ASSERT_EQ(points.size(), 2u);
        for (const raster::Point& point : points)
            host.click(point);
        // The dialog runs modally; the Esc that closes it waits in the input until it is up.
        host.hold(1000).key(ui::kKeyEscape).hold(100);
        play();
        EXPECT_EQ(UController::getController()->getDesktop()->getModalDialog(), nullptr);
        UController::getController()->releaseTimer(timer);
    });
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
    print::resetPrinters();
    EXPECT_TRUE(look.looked) << "no print dialog";
    EXPECT_TRUE(look.cut.empty()) << "cut off: " << ::testing::PrintToString(look.cut);
}

// Looks at the print dialog while it is up on a small screen: where it stands, and each field
// whose shown text does not fit its box or that reaches past the dialog.
class PrintDialogOnTheScreen : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UPrintDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (!dialog || looked)
            return true;
        looked = true;
        frame = dialog->getFrame();
        for (UTextDisplay* field : {static_cast<UTextDisplay*>(dialog->getOutputMenu()),
                                    static_cast<UTextDisplay*>(dialog->getField(UPrintDialog::kPath)),
                                    static_cast<UTextDisplay*>(dialog->getPrinterMenu())}) {
            CmStr text;
            field->getShownText(text);
            shown.emplace_back(text.text() ? text.text() : "");
            if (measureTextWidth(field->getEffectiveFont(), text.text()) > field->getTextBox().getWidth() - 6)
                faults.push_back(std::string(field->getName().text()) + ": \"" + shown.back() + "\" is wider than its box");
            if (field->getFrame().right > dialog->getWidth())
                faults.push_back(std::string(field->getName().text()) + " past the dialog's edge");
        }
        return true;
    }
    bool looked = false;
    URect frame;
    std::vector<std::string> shown; // Output, File, Printer
    std::vector<std::string> faults;
};

// On a 640-pixel screen, with a printer's name and a home folder longer than the screen is
// wide, File > "Print..." from the sheet shows the dialog on the screen: the file and the
// printer cut in the middle, their ends in sight.
TEST_F(TrackSheetWindowTest, OnASmallScreenThePrintDialogStaysOnItWithLongTextsCutInTheMiddle)
{
    host.backend().setScreens({raster::rect(0, 0, 640, 480)});
    host.server().screensChanged();
    ToolkitPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    const std::string printer = "Large Format Plotter " + std::string(100, 'p') + " on the Second Floor";
    print::setPrinters({print::Printer{printer, {{300, 300}}, true}});
    const std::string home = (folders.root() / ("home-" + std::string(120, 'h'))).string();
    const char* savedHome = std::getenv("HOME");
    const std::string restore = savedHome ? savedHome : "";
    PrintDialogOnTheScreen look;
    runOnTheDemo([&](PArrangement*) {
        UTimer* timer = UController::getController()->createTimer(&look, 0, 100);
        ASSERT_TRUE(host.chooseMenuItem({"Project", "Track Sheet..."}));
        play();
        ASSERT_NE(frontSheet(), nullptr);
        ::setenv("HOME", home.c_str(), 1);
        const std::vector<raster::Point> points = host.menuPoints({"File", "Print..."});
        ASSERT_EQ(points.size(), 2u);
        for (const raster::Point& point : points)
            host.click(point);
        host.hold(1000).key(ui::kKeyEscape).hold(100);
        play();
        ::setenv("HOME", restore.c_str(), 1);
        EXPECT_EQ(UController::getController()->getDesktop()->getModalDialog(), nullptr);
        UController::getController()->releaseTimer(timer);
    });
    ::setenv("HOME", restore.c_str(), 1);
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
    print::resetPrinters();
    ASSERT_TRUE(look.looked) << "no print dialog";
    EXPECT_TRUE(look.faults.empty()) << ::testing::PrintToString(look.faults);
    EXPECT_GE(look.frame.left, 0);
    EXPECT_LE(look.frame.right, 640);
    ASSERT_EQ(look.shown.size(), 3u);
    EXPECT_EQ(look.shown[0], "PDF File");
    for (const auto& [shown, whole] : {std::pair{look.shown[1], home + "/Print.pdf"}, std::pair{look.shown[2], printer}}) {
        const size_t cut = shown.find("...");
        ASSERT_NE(cut, std::string::npos) << shown;
        EXPECT_EQ(whole.compare(0, cut, shown, 0, cut), 0) << shown;
        const std::string tail = shown.substr(cut + 3);
        EXPECT_EQ(whole.compare(whole.size() - tail.size(), tail.size(), tail), 0) << shown;
    }
}

// File > "Print..." with the sheet in front, the output and the printer chosen in the program's
// print dialog by clicks and Return: a PDF file, and the same job through the printer (a
// stand-in spooler keeps the PDF it is handed). Each PDF's pages are vectors, the headers and
// cells real text, and each page drawn back matches the picture of the same page that "PNG
// Pages" prints at the printer's 300 dpi: every ink pixel of one has ink of the other within
// two pixels (an edge through a pixel is decided by pixel centres on the raster page and by
// coverage in poppler, a pixel; the pictures' text is hinted to whole pixels, the PDF's is the
// font's outlines, one more) and the amounts of ink agree within 5 %, as the vector device's
// own drawings do: a page of small text, whose strokes the raster hints to whole pixels.
TEST_F(TrackSheetWindowTest, PrintedAsAPdfItsPagesAreVectorsThatMatchThePicturesOfThePages)
{
    if (runCommand("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) read the printed file";
    const std::filesystem::path root = folders.root();
    const std::filesystem::path spooled = root / "spooled.pdf", spoolerArguments = root / "spooler-arguments";
    const std::filesystem::path spooler = root / "spooler.sh";
    {
        std::ofstream out(spooler);
        out << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; last=$a; done > " << quoted(spoolerArguments)
            << "\ncp \"$last\" " << quoted(spooled) << "\n";
    }
    std::filesystem::permissions(spooler, std::filesystem::perms::owner_all);
    print::PrintSession::setSpoolerForTesting(spooler.string());
    ToolkitPrintDialogs printDialogs;
    dialogs::setPrintDialogBackend(&printDialogs);
    UPrinter::resetForTesting();
    print::setPrinters({print::Printer{"Office Laser", {{300, 300}}, true}, print::Printer{"Test PDF", {{300, 300}}, true}});
    // The dialog offers Print.pdf in the home folder: the test's own.
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", root.c_str(), 1);
    const std::filesystem::path pdf = root / "Print.pdf";
    // The program's own fonts, as a user prints with them (the test font has no font file to set).
    struct RealFonts {
        bool saved = raster::testFontMode();
        RealFonts() { raster::setTestFontMode(false); }
        ~RealFonts() { raster::setTestFontMode(saved); }
    } realFonts;

    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    auto printDialog = [] {
        return dynamic_cast<UPrintDialog*>(UController::getController()->getDesktop()->getModalDialog());
    };
    auto picturesWritten = [&] {
        std::vector<std::filesystem::path> pictures;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.path().extension() == ".png")
                pictures.push_back(entry.path());
        std::sort(pictures.begin(), pictures.end());
        return pictures;
    };
    int32_t pagesOffered = 0;
    struct Job {
        int32_t output;             // the Output menu's entry: 0 PDF File, 1 PNG Pages, 2 Printer
        int32_t printer;            // the Printer menu's entry
        std::filesystem::path file; // what the job leaves
    };
    const Job jobs[] = {{0, 0, pdf}, {2, 1, spooled}, {1, 0, {}}};
    std::vector<AppStep> steps = {
        [&] { return host.scriptMenuChoice({"Project", "Track Sheet..."}); },
    };
    for (const Job& job : jobs) {
        steps.push_back([&] {
            if (!scriptPlayed(host) || !frontSheet())
                return false;
            // 38 rows: the sheet prints on two pages.
            PTrackSheetView* view = frontSheet()->getSheetView();
            PTrackSheet* sheet = view->getSheet();
            if (sheet->getRowCount() < 38) {
                MEvent* piece = sheet->getRow(0)->getCell(0).event;
                for (int32_t r = 0; piece && r < 18; ++r)
                    sheet->insert(piece, 1.0, 10.0 + r, CmStr("start"), 11.0 + r, CmStr("end"), 0);
                view->refreshPageCounts();
            }
            pagesOffered = view->countYPages();
            // The menu bar asks its items' state when pressed: a user's clicks, with the sheet in front.
            const std::vector<raster::Point> points = host.menuPoints({"File", "Print..."});
            if (points.size() != 2)
                return false;
            for (const raster::Point& point : points)
                host.click(point);
            return true;
        });
        steps.push_back([&] {
            UPrintDialog* dialog = printDialog();
            return dialog && scriptPlayed(host) &&
                   scriptOptionMenuClicks(host, dialog->getOutputMenu(), dialog->getOutputMenu()->getValue(), job.output);
        });
        steps.push_back([&] {
            UPrintDialog* dialog = printDialog();
            if (!dialog || !scriptPlayed(host))
                return false;
            EXPECT_EQ(dialog->answer().output, dialogs::PrintDialogAnswer::Output(job.output)) << "the output clicked";
            return scriptOptionMenuClicks(host, dialog->getPrinterMenu(), dialog->getPrinterMenu()->getValue(),
                                          job.printer);
        });
        steps.push_back([&] {
            UPrintDialog* dialog = printDialog();
            if (!dialog || !scriptPlayed(host))
                return false;
            EXPECT_EQ(dialog->answer().printer, job.printer == 1 ? "Test PDF" : "Office Laser") << "the printer clicked";
            host.key(ui::kKeyReturn).hold(100);
            return true;
        });
        steps.push_back([&] {
            if (!scriptPlayed(host) || printDialog())
                return false;
            return job.file.empty() ? !picturesWritten().empty() : std::filesystem::exists(job.file);
        });
    }
    runSteps(*application, steps);
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    dialogs::setPrintDialogBackend(nullptr);
    UPrinter::resetForTesting();
    print::resetPrinters();
    print::PrintSession::setSpoolerForTesting("lp");
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");

    std::ifstream arguments(spoolerArguments);
    std::string first, name;
    std::getline(arguments, first);
    std::getline(arguments, name);
    EXPECT_EQ(first + " " + name, "-d Test PDF") << "the job went to the printer chosen";
    const std::vector<std::filesystem::path> pictures = picturesWritten();
    ASSERT_EQ(pagesOffered, 2);
    ASSERT_EQ(pictures.size(), size_t(pagesOffered)) << "a picture for every page";
    // The header's date, as the sheet writes the fixed moment in local time.
    char date[16] = "";
    const std::time_t moment = fixedClock();
    std::tm local{};
    localtime_r(&moment, &local);
    std::strftime(date, sizeof date, "%d.%m.%Y", &local);
    // A4 with its border of 18 points: the printable area from 75 pixels at 300 dpi.
    constexpr int kBorder = 75;
    for (const std::filesystem::path& file : {pdf, spooled}) {
        SCOPED_TRACE(file.filename().string());
        const auto pages = readPdfPages(file.string());
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->size(), size_t(pagesOffered));
        for (size_t page = 1; page <= pages->size(); ++page) {
            SCOPED_TRACE(page);
            const PdfPage& content = (*pages)[page - 1];
            EXPECT_EQ(content.pictures, 0) << "no picture of the page";
            EXPECT_GT(content.count("Tj") + content.count("TJ"), 0) << "text";
            EXPECT_GT(content.count("l") + content.count("re"), 0) << "the grid's lines";
            FILE* pipe = ::popen(("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                  quoted(file) + " - 2>/dev/null")
                                     .c_str(),
                                 "r");
            ASSERT_NE(pipe, nullptr);
            std::string words;
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                words += buffer;
            ::pclose(pipe);
            for (const std::string& expected : {"Page " + std::to_string(page) + " - 1", std::string("Project: "),
                                                std::string("Track 1"), std::string(date)})
                EXPECT_NE(words.find(expected), std::string::npos) << "\"" << expected << "\" in " << words;
            const auto picture = raster::readPngFile(pictures[page - 1].string());
            ASSERT_TRUE(picture);
            const auto drawn = renderPdfArea(file.string(), int(page), 300, kBorder, kBorder, picture->width(),
                                             picture->height(),
                                             (root / ("drawn-" + file.stem().string() + "-" + std::to_string(page))).string());
            ASSERT_TRUE(drawn);
            const InkComparison ink = compareInk(*picture, *drawn, 2);
            EXPECT_GT(ink.inkA, picture->width()) << "a page of the sheet";
            EXPECT_EQ(ink.unmatched, 0) << "in columns " << ink.left << " to " << ink.right << ", rows " << ink.top
                                        << " to " << ink.bottom;
            EXPECT_LE(std::abs(ink.inkA - ink.inkB) * 20, ink.inkA) << ink.inkA << " ink pixels against " << ink.inkB;
        }
    }
}

}} // namespace
} // namespace lumetra::testing
