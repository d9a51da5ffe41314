// The toolkit's print dialog running modally on the headless window server: the range
// typed, an empty "to" for every page, the output and printer chosen, and Cancel.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPrintDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/draw/UPhysicalDrawDevice.h"

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs one step against the modal print dialog from a timer.
class Stepper : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UPrintDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (dialog && step) {
            step(*dialog);
            step = nullptr;
        }
        return true;
    }
    std::function<void(UPrintDialog&)> step;
};

class PrintDialog : public WindowTest {
protected:
    PrintDialog() { timer = controller->createTimer(&stepper, 0, 100); }
    ~PrintDialog() override { controller->releaseTimer(timer); }
    dialogs::PrintDialogAnswer runDialog(std::function<void(UPrintDialog&)> step, uint8_t closingKey)
    {
        stepper.step = std::move(step);
        host.hold(500).key(closingKey);
        dialogs::PrintDialogRequest request;
        request.minPage = 1;
        request.maxPage = 10;
        request.printers = {"Office", "Studio"};
        ToolkitPrintDialogs backend;
        return backend.run(request);
    }
    Stepper stepper;
    UTimer* timer = nullptr;
};

TEST_F(PrintDialog, TheRangeTheOutputAndThePrinterAreTheAnswer)
{
    const auto answer = runDialog(
        [](UPrintDialog& d) {
            d.getField(UPrintDialog::kFrom)->setText("3");
            d.getField(UPrintDialog::kTo)->setText("5");
            d.getField(UPrintDialog::kPath)->setText("/tmp/sheet.png");
            d.getOutputMenu()->getValue()->changeValue(1);
            d.getPrinterMenu()->getValue()->changeValue(1);
        },
        ui::kKeyReturn);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(answer.firstPage, 3);
    EXPECT_EQ(answer.lastPage, 5);
    EXPECT_EQ(answer.output, dialogs::PrintDialogAnswer::Output::pngFiles);
    EXPECT_EQ(answer.path, "/tmp/sheet.png");
    EXPECT_EQ(answer.printer, "Studio");
}

TEST_F(PrintDialog, AnEmptyOrUnreadableToPrintsEveryPage)
{
    struct Case {
        const char* from;
        const char* to;
        int32_t first, last;
    };
    const Case cases[] = {{"2", "", 2, 9999}, {"x", "pages", 1, 9999}, {"7", "4", 7, 7}, {"0", "1", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        const auto answer = runDialog(
            [&c](UPrintDialog& d) {
                d.getField(UPrintDialog::kFrom)->setText(c.from);
                d.getField(UPrintDialog::kTo)->setText(c.to);
            },
            ui::kKeyReturn);
        ASSERT_TRUE(answer.confirmed);
        EXPECT_EQ(answer.firstPage, c.first);
        EXPECT_EQ(answer.lastPage, c.last);
        EXPECT_EQ(answer.output, dialogs::PrintDialogAnswer::Output::pdfFile);
    }
}

// Output, File and Printer show their whole texts: every choice, the path and every printer's
// name fits its box with the framed text's room on both sides, the name after the box fits
// beside it, and each field lies inside the dialog clear of the buttons, for short texts, a
// long printer name and a long home folder.
TEST_F(PrintDialog, OutputFileAndPrinterFitTheirTexts)
{
    struct Case {
        const char* what;
        std::vector<std::string> printers;
        std::string home;
    };
    const std::string longHome = "/home/" + std::string(60, 'w') + "/documents";
    const Case cases[] = {
        {"short texts", {"Office", "Studio"}, "/tmp"},
        {"no printer", {}, "/tmp"},
        {"a long printer name", {"Office", "Large Format Plotter on the Second Floor by the Stairs"}, "/tmp"},
        {"a long home folder", {"Office"}, longHome},
    };
    const char* savedHome = std::getenv("HOME");
    const std::string restore = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("HOME", c.home.c_str(), 1);
        std::vector<std::string> problems;
        bool looked = false;
        stepper.step = [&](UPrintDialog& d) {
            looked = true;
            const URect dialog(0, 0, d.getWidth(), d.getHeight());
            std::vector<URect> buttons;
            std::vector<UView*> children;
            d.getChildren(children);
            for (UView* child : children)
                if (!dynamic_cast<UTextDisplay*>(child))
                    buttons.push_back(child->getFrame());
            auto fits = [&](UTextDisplay* field, const std::vector<std::string>& texts) {
                const std::string name = field->getName().text();
                const int32_t room = field->getTextBox().getWidth() - 6;
                for (const std::string& text : texts)
                    if (measureTextWidth(field->getEffectiveFont(), text.c_str()) > room)
                        problems.push_back(name + ": \"" + text + "\" is cut off");
                if (field->getLabelShortfall() != 0)
                    problems.push_back(name + ": its name is cut off");
                const URect frame = field->getFrame();
                if (frame.left < 0 || frame.right > dialog.right || frame.bottom > dialog.bottom)
                    problems.push_back(name + ": outside the dialog");
                for (const URect& button : buttons)
                    if (frame.left < button.right && button.left < frame.right && frame.top < button.bottom &&
                        button.top < frame.bottom)
                        problems.push_back(name + ": over a button");
            };
            fits(d.getOutputMenu(), {"PDF File", "PNG Pages", "Printer"});
            fits(d.getField(UPrintDialog::kPath), {c.home + "/Print.pdf"});
            fits(d.getPrinterMenu(), c.printers);
        };
        host.hold(500).key(ui::kKeyEscape);
        dialogs::PrintDialogRequest request;
        request.minPage = 1;
        request.maxPage = 10;
        request.printers = c.printers;
        ToolkitPrintDialogs backend;
        backend.run(request);
        EXPECT_TRUE(looked);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    }
    ::setenv("HOME", restore.c_str(), 1);
}

// What a run of the dialog showed: its frame on the desktop, each field's frame, box and the
// text it shows, and the answer OK gave.
struct Shown {
    struct Field {
        URect frame;
        int32_t room = 0;
        std::string shown;
        int32_t shownWidth = 0;
    };
    URect dialog;
    raster::PixelMap picture; // the screen with the dialog
    Field output, path, printer;
    dialogs::PrintDialogAnswer answer;
};

class PrintDialogOnAScreen : public PrintDialog {
protected:
    Shown runOn(int32_t screenWidth, const std::string& home, const std::string& printer)
    {
        host.backend().setScreens({raster::rect(0, 0, screenWidth, 480)});
        host.server().screensChanged();
        const char* savedHome = std::getenv("HOME");
        const std::string restore = savedHome ? savedHome : "";
        ::setenv("HOME", home.c_str(), 1);
        Shown result;
        stepper.step = [&](UPrintDialog& d) {
            result.dialog = d.getFrame();
            // The whole screen: the dialog with its title bar, and where it stands.
            const raster::PixelMap& desktop = host.server().composite();
            result.picture = raster::PixelMap(std::min(desktop.width(), screenWidth), 480, 32);
            for (int y = 0; y < result.picture.height(); ++y)
                for (int x = 0; x < result.picture.width(); ++x)
                    result.picture.setColor(x, y, desktop.color(x, y));
            const auto look = [](UTextDisplay* field) {
                Shown::Field f;
                f.frame = field->getFrame();
                f.room = field->getTextBox().getWidth() - 6;
                CmStr text;
                field->getShownText(text);
                f.shown = text.text();
                f.shownWidth = measureTextWidth(field->getEffectiveFont(), f.shown.c_str());
                return f;
            };
            result.output = look(d.getOutputMenu());
            result.path = look(d.getField(UPrintDialog::kPath));
            result.printer = look(d.getPrinterMenu());
        };
        host.hold(500).key(ui::kKeyReturn);
        dialogs::PrintDialogRequest request;
        request.minPage = 1;
        request.maxPage = 10;
        request.printers = {printer};
        ToolkitPrintDialogs backend;
        result.answer = backend.run(request);
        ::setenv("HOME", restore.c_str(), 1);
        return result;
    }
};

// On a small screen a very long home folder and printer name keep the dialog on the screen:
// the path and the printer show cut in the middle (their starts and their ends in sight), each
// inside its box, every field inside the dialog; OK answers the whole path and printer.
TEST_F(PrintDialogOnAScreen, LongTextsOnASmallScreenShowCutInTheMiddleAndTheDialogStaysOnIt)
{
    const std::string home = "/home/" + std::string(150, 'w') + "/documents";
    const std::string printer = "Large Format Plotter " + std::string(120, 'p') + " by the Stairs";
    const Shown shown = runOn(640, home, printer);
    EXPECT_GE(shown.dialog.left, 0);
    EXPECT_LE(shown.dialog.right, 640);
    EXPECT_LE(shown.dialog.getWidth(), 640 - 40);
    for (const auto& [name, field, whole] :
         {std::tuple{"Output", shown.output, std::string("PDF File")}, std::tuple{"File", shown.path, home + "/Print.pdf"},
          std::tuple{"Printer", shown.printer, printer}}) {
        SCOPED_TRACE(name);
        EXPECT_LE(field.frame.right, shown.dialog.getWidth() - 10);
        EXPECT_LE(field.shownWidth, field.room);
        if (whole == "PDF File") {
            EXPECT_EQ(field.shown, whole);
            continue;
        }
        const size_t cut = field.shown.find("...");
        ASSERT_NE(cut, std::string::npos) << field.shown;
        const std::string head = field.shown.substr(0, cut), tail = field.shown.substr(cut + 3);
        EXPECT_EQ(whole.compare(0, head.size(), head), 0) << field.shown;
        EXPECT_EQ(whole.compare(whole.size() - tail.size(), tail.size(), tail), 0) << field.shown;
        // Cut in the middle: as much kept of either end, give or take a character.
        EXPECT_LE(std::abs(int(head.size()) - int(tail.size())), 1) << field.shown;
        EXPECT_GT(head.size(), 10u) << field.shown;
    }
    expectGolden(shown.picture, LUMETRA_PRINT_TEST_DATA, "print-dialog-small-screen");
    EXPECT_TRUE(shown.answer.confirmed);
    EXPECT_EQ(shown.answer.path, home + "/Print.pdf");
    EXPECT_EQ(shown.answer.printer, printer);
}

// The bound is the screen's width less its margins: a screen on which the printer's name just
// fits shows it whole, one pixel narrower cuts it, one wider leaves it whole.
TEST_F(PrintDialogOnAScreen, ThePrintersNameIsCutOnlyOnAScreenNarrowerThanItNeeds)
{
    const std::string printer = "Large Format Plotter on the Second Floor by the Stairs, Room " + std::string(40, '4');
    const Shown wide = runOn(4000, "/tmp", printer);
    ASSERT_EQ(wide.printer.shown, printer);
    // The dialog's width its texts ask for, and the screen that holds it with the margins.
    const int32_t fitting = wide.dialog.getWidth() + 40;
    struct Case {
        int32_t screen;
        bool whole;
    };
    for (const Case& c : {Case{fitting - 1, false}, Case{fitting, true}, Case{fitting + 1, true}}) {
        SCOPED_TRACE(c.screen);
        const Shown shown = runOn(c.screen, "/tmp", printer);
        EXPECT_LE(shown.dialog.getWidth(), c.screen - 40);
        EXPECT_LE(shown.dialog.right, c.screen);
        EXPECT_EQ(shown.printer.shown == printer, c.whole) << shown.printer.shown;
        EXPECT_LE(shown.printer.shownWidth, shown.printer.room);
        EXPECT_EQ(shown.answer.printer, printer);
    }
}

TEST_F(PrintDialog, CancelAnswersNothing)
{
    const auto answer = runDialog([](UPrintDialog& d) { d.getField(UPrintDialog::kTo)->setText("4"); }, ui::kKeyEscape);
    EXPECT_FALSE(answer.confirmed);
    EXPECT_TRUE(answer.path.empty());
}

}} // namespace
} // namespace lumetra::testing
